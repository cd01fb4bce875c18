// Layout of leaves: names with accent marks, references to declarations, numbers, the empty
// placeholder and wildcards.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "expr/leaves.h"
#include "expr/obj.h"
#include "typeset/display.h"
#include "typeset/display_metrics.h"
#include "typeset/expr_layout.h"
#include "typeset/graph_port.h"
#include "typeset/prefs.h"
#include "typeset/size_draw.h"
#include "typeset/typeset_hooks.h"

namespace {

const char kMarkSuffixes[11][4] = {"DOT", "DDT", "TIL", "VEC", "DVE", "BAR",
                                   "HAT", "ARC", "DDD", "BVE", "DBA"};

// One letter, optionally followed by primes, is set in the name font.
const int32_t* NameFonts(const char* base) { return OneCharSym(base) ? Metrics.dItalic : Metrics.dPlain; }

void Dot(int32_t left, int32_t top) {
  oZone z{left, top, left + Metrics.dTwo, top + Metrics.dTwo, 0, 0};
  Metrics.DrawPort->paintCircle(&z);
}

oZone ZoneAt(int32_t left, int32_t top, int32_t math) { return oZone{left, top, left, top, math, 0}; }

}  // namespace

char* CutOffSuffix(const char* name, char* base, int32_t* mark) {
  const size_t len = std::strlen(name);
  std::memcpy(base, name, len + 1);
  *mark = -1;
  // Every suffix has three letters: only a longer name can carry one, in its last three.
  if (len <= 3) return base;
  const char* tail = name + len - 3;
  for (int32_t i = 0; i < 11; ++i) {
    if (std::memcmp(tail, kMarkSuffixes[i], 3) == 0) {
      base[len - 3] = 0;
      *mark = i + 1;
      break;
    }
  }
  return base;
}

void sSym(Obj** n) {
  const int32_t L = Metrics.theSize;
  char base[kLeafTextSize];
  int32_t mark;
  CutOffSuffix(LeafText(n), base, &mark);
  const int32_t len = static_cast<int32_t>(std::strlen(base));
  oZone z{};
  SizeTxt(L, NameFonts(base), base, &z);
  Metrics.tWidth = z.right - z.left + 2 * Metrics.dEighthSize[L] + 2 + (len == 1 ? Metrics.dOne : Metrics.dTwo);
  Metrics.tHeight = z.bottom - z.top;
  Metrics.tMath = z.math;
  if (mark < 0) return;
  oZone nameZone, xZone;
  Metrics.SizePort->stringZone(base, Metrics.dMainFont, &nameZone);
  Metrics.SizePort->stringZone("X", Metrics.dMainFont, &xZone);
  int32_t cut = 0;
  if (xZone.bottom != nameZone.base && Metrics.SizePort->sixteenPoints > 0)
    cut = (xZone.bottom - nameZone.base) * Metrics.dOne * 16 / Metrics.SizePort->sixteenPoints;
  Metrics.tHeight -= cut;
  Metrics.tMath -= cut;
  bool lastTall = false, firstTall = false;
  if (len > 1 || cut != 0) {
    const char last[2] = {base[len > 0 ? len - 1 : 0], 0};
    const char first[2] = {base[0], 0};
    oZone lz, fz;
    Metrics.SizePort->stringZone(last, Metrics.dMainFont, &lz);
    Metrics.SizePort->stringZone(first, Metrics.dMainFont, &fz);
    lastTall = lz.base >= nameZone.base;
    firstTall = fz.base >= nameZone.base;
  }
  int32_t room = 0;
  switch (mark) {
    case 3: room = Metrics.dFour + Metrics.dOne; break;
    case 7: case 8: room = Metrics.dFour; break;
    case 4: room = Metrics.dTwo + Metrics.dOne + (lastTall ? Metrics.dTwo : 0); break;
    case 5: room = Metrics.dTwo + Metrics.dOne + (firstTall || lastTall ? Metrics.dTwo : 0); break;
    case 10: room = Metrics.dTwo + Metrics.dOne + (firstTall ? Metrics.dTwo : 0); break;
    default: room = Metrics.dTwo + Metrics.dOne; break;  // 1, 2, 6, 9, 11
  }
  Metrics.tHeight += room;
  Metrics.tMath += room;
}

void dSym(Obj** n) {
  char base[kLeafTextSize];
  int32_t mark;
  CutOffSuffix(LeafText(n), base, &mark);
  dSymVar2(base, Metrics.dEighthSize[StoredLevel(n)] + 1, mark);
}

void dSymVar2(const char* name, int32_t leftPad, int32_t mark) {
  const int32_t L = Metrics.theSize;
  const oZone w = Metrics.tWhere;
  const int32_t x0 = w.left + leftPad + (std::strlen(name) != 1 ? Metrics.dTwo : 0);
  oZone tz = ZoneAt(x0, w.top, w.math);
  DrawTxt(L, NameFonts(name), name, &tz);
  if (mark < 0) return;
  const int32_t T = w.top, x1 = w.right - 2 * Metrics.dEighthSize[L] - 2, W = x1 - x0, xm = (x0 + x1) / 2;
  oGraphPort* p = Metrics.DrawPort;
  p->startLine(Metrics.dOne);
  auto leftHead = [&] {
    p->moveTo(x0, T + Metrics.dTwo);
    p->move(Metrics.dTwo, Metrics.dTwo);
    p->line(-Metrics.dTwo, -Metrics.dTwo);
    p->line(Metrics.dTwo, -Metrics.dTwo);
  };
  auto bar = [&](int32_t y) {
    p->moveTo(x0, y);
    p->lineTo(x1, y);
  };
  switch (mark) {
    case 1: Dot(xm, T); break;
    case 2: {
      const int32_t g = std::max(W / 3, Metrics.dOne);
      const int32_t a = W >= 2 * (g + Metrics.dTwo) ? x0 + g : x0;
      Dot(a, T);
      Dot(a + Metrics.dTwo + g, T);
      break;
    }
    case 3: {
      if (W / 4 <= Metrics.dTwo) {
        p->moveTo(x0, T + Metrics.dTwo);
        p->line(Metrics.dOne, -Metrics.dOne);
        p->line(Metrics.dOne, 0);
        p->line(Metrics.dOne, Metrics.dOne);
        p->line(Metrics.dOne, Metrics.dOne);
        p->line(Metrics.dOne, 0);
        p->line(Metrics.dOne, -Metrics.dOne);
      } else {
        const int32_t a = Metrics.dTwo + Metrics.dOne, wd = a + Metrics.dOne;
        oZone q1{xm - 2 * a - Metrics.dOne, T, 0, T + Metrics.dTwo + Metrics.dOne, 0, 0};
        q1.right = q1.left + wd;
        oZone q2{q1.right - Metrics.dOne, T, 0, q1.bottom, 0, 0};
        q2.right = q2.left + wd;
        oZone q3{q2.right - Metrics.dOne, T + Metrics.dTwo, 0, T + Metrics.dFour + Metrics.dOne, 0, 0};
        q3.right = q3.left + wd;
        oZone q4{q3.right, q3.top, q3.right + wd, q3.bottom, 0, 0};
        p->paintHorn(&q1, Metrics.dOne, 4, 1);
        p->paintHorn(&q2, Metrics.dOne, 3, 1);
        p->paintHorn(&q3, Metrics.dOne, 1, 1);
        p->paintHorn(&q4, Metrics.dOne, 2, 1);
      }
      break;
    }
    case 4:
    case 5:
      bar(T + Metrics.dTwo);
      p->move(-Metrics.dTwo, -Metrics.dTwo);
      p->line(Metrics.dTwo, Metrics.dTwo);
      p->line(-Metrics.dTwo, Metrics.dTwo);
      if (mark == 5) leftHead();
      break;
    case 6: bar(T + Metrics.dTwo); break;
    case 7: {
      const int32_t s = std::min(std::max(W / 2, Metrics.dTwo + Metrics.dOne), Metrics.dFour);
      p->moveTo(xm - s - Metrics.dOne, T + Metrics.dTwo + Metrics.dOne);
      p->lineTo(xm, T);
      p->lineTo(xm + s + Metrics.dOne, T + Metrics.dTwo + Metrics.dOne);
      break;
    }
    case 8: {
      const int32_t s = std::min(std::max(W / 2, Metrics.dTwo + Metrics.dOne), Metrics.dFour);
      oZone a{xm - s - Metrics.dOne, T, xm, T + Metrics.dFour, 0, 0};
      oZone b{xm, T, xm + Metrics.dFour, T + Metrics.dFour, 0, 0};
      p->paintHorn(&a, Metrics.dOne, 4, 1);
      p->paintHorn(&b, Metrics.dOne, 3, 1);
      break;
    }
    case 9: {
      const int32_t g = std::max(W / 4, 1);
      int32_t a;
      if (W < g + 2 * (g + Metrics.dTwo) - Metrics.dOne) a = x0 - Metrics.dOne;
      else if (W >= g + 2 * (g + Metrics.dTwo)) a = x0 + g - Metrics.dOne;
      else a = x0;
      for (int k = 0; k < 3; ++k) Dot(a + k * (Metrics.dTwo + g), T);
      break;
    }
    case 10:
      bar(T + Metrics.dTwo);
      leftHead();
      break;
    case 11:
      bar(T + Metrics.dTwo);
      bar(T);
      break;
    default: break;
  }
  p->endLine();
}

namespace {
Obj** DeclName(Obj** ref) {
  Obj** decl = VarRefDecl(ref);
  if (decl == nullptr || (*decl)->count < 1) return nullptr;
  Obj** name = SubObj(decl, 0);
  return name && (*name)->type == oKind::Symbol ? name : nullptr;
}
}  // namespace

void sVarRef(Obj** n) {
  const int32_t L = Metrics.theSize;
  Obj** name = DeclName(n);
  if (name == nullptr) {
    Metrics.tWidth = Metrics.tHeight = Metrics.tMath = Metrics.dSize[L];
    return;
  }
  Obj** decl = VarRefDecl(n);
  if (!KindRecord<VarDefData>(decl)->sizesValid) {
    const int32_t saved = Metrics.tParenStyle;
    if (TypesetHooks().SetVarSizes) TypesetHooks().SetVarSizes(decl, Metrics.SizePort);
    Metrics.tParenStyle = saved;
  }
  const VarDefData* d = KindRecord<VarDefData>(decl);
  Metrics.tHeight = d->nameSizes[3 * L];
  Metrics.tWidth = d->nameSizes[3 * L + 1];
  Metrics.tMath = d->nameSizes[3 * L + 2];
}

void dVarRef(Obj** n) {
  const int32_t L = StoredLevel(n);
  Obj** decl = VarRefDecl(n);
  int32_t pad = Metrics.dEighthSize[L] + 1;
  if (decl && KindRecord<VarDefData>(decl)->classPopup.value == 4) pad *= 2;
  Obj** name = DeclName(n);
  if (name) {
    char base[kLeafTextSize];
    int32_t mark;
    CutOffSuffix(LeafText(name), base, &mark);
    dSymVar2(base, pad, mark);
    return;
  }
  oZone z = ZoneAt(Metrics.tWhere.left + pad, Metrics.tWhere.top, Metrics.tWhere.math);
  DrawTxt(L, Metrics.dPlain, "??", &z);
}

namespace {
// Zones of a number's mantissa (up to and including the exponent mark) and exponent, from the
// origin; returns the box's top.
struct NumberZones {
  char mantissa[kLeafTextSize + 8], exponent[kLeafTextSize + 8];
  oZone m{}, e{}, box{};
  bool hasExponent = false;
};

// Copies text into a buffer of size bytes, cut to fit and always terminated (a plain copy is
// much cheaper than formatting, and numbers are sized for every leaf of a notebook).
template <size_t size>
void CopyText(char (&into)[size], const char* text) {
  size_t n = strnlen(text, size - 1);
  std::memcpy(into, text, n);
  into[n] = 0;
}

void LayOutNumber(const char* text, int32_t L, NumberZones* nz) {
  const char* mark = std::strchr(text, static_cast<char>(0x90));
  if (!mark) {
    CopyText(nz->mantissa, text);
    SizeTxt(L, Metrics.dPlain, nz->mantissa, &nz->m);
    nz->box = nz->m;
    return;
  }
  nz->hasExponent = true;
  const size_t mlen = static_cast<size_t>(mark - text) + 1;
  std::memcpy(nz->mantissa, text, mlen);
  nz->mantissa[mlen] = 0;
  CopyText(nz->exponent, mark + 1);
  SizeTxt(L, Metrics.dPlain, nz->mantissa, &nz->m);
  SizeTxt(2, Metrics.dPlain, nz->exponent, &nz->e);
  oMathZone(&nz->e, nz->m.right, nz->m.top + nz->m.math / 2);
  const oZone& M = nz->m;
  const oZone& E = nz->e;
  nz->box.left = M.left;
  nz->box.right = E.right;
  nz->box.top = std::min(M.top, E.top);
  nz->box.bottom = std::max(M.bottom, E.bottom);
  nz->box.math = M.top + M.math - nz->box.top;
  nz->box.base = M.top + M.base - nz->box.top;
}
}  // namespace

void sNumIntReal(const char* text) {
  NumberZones nz;
  LayOutNumber(text, Metrics.theSize, &nz);
  Metrics.tWidth = nz.box.right - nz.box.left;
  Metrics.tHeight = nz.box.bottom - nz.box.top;
  Metrics.tMath = nz.box.math;
  if (Metrics.UpdatePrefs == nullptr || !Metrics.UpdatePrefs->digitsDescend) Metrics.tHeight = nz.box.base;
}

void dNumIntReal(const char* text) {
  const int32_t L = Metrics.theSize;
  if (!std::strchr(text, static_cast<char>(0x90))) {
    DrawTxt(L, Metrics.dPlain, text, &Metrics.tWhere);
    return;
  }
  NumberZones nz;
  LayOutNumber(text, L, &nz);
  const int32_t dh = Metrics.tWhere.left - nz.box.left, dv = Metrics.tWhere.top - nz.box.top;
  oOffsetZone(&nz.m, dh, dv);
  oOffsetZone(&nz.e, dh, dv);
  DrawTxt(L, Metrics.dPlain, nz.mantissa, &nz.m);
  DrawTxt(2, Metrics.dPlain, nz.exponent, &nz.e);
}

void sNum(Obj** n) { sNumIntReal(LeafText(n)); }
void dNum(Obj** n) {
  SetupDraw(n);
  dNumIntReal(LeafText(n));
}
void sInt(Obj** n) {
  char text[64];
  FormatInt(IntValue(n), text);
  sNumIntReal(text);
}
void dInt(Obj** n) {
  char text[64];
  FormatInt(IntValue(n), text);
  SetupDraw(n);
  dNumIntReal(text);
}
void sReal(Obj** n) {
  char text[64];
  FormatReal(RealValue(n), text, false, 0);
  sNumIntReal(text);
}
void dReal(Obj** n) {
  char text[64];
  FormatReal(RealValue(n), text, false, 0);
  SetupDraw(n);
  dNumIntReal(text);
}

void sUnk(Obj**) {
  const int32_t L = Metrics.theSize;
  oZone z{};
  SizeTxt(L, Metrics.dWild, "?", &z);
  Metrics.tWidth = z.right - z.left;
  Metrics.tMath = z.math;
  Metrics.tHeight = z.math + Metrics.dHalfSize[L];
}

void dUnk(Obj** n) {
  const int32_t L = StoredLevel(n);
  Metrics.DrawPort->drawString("?", Metrics.dWild[L], Metrics.tWhere.left, Metrics.tWhere.top + Metrics.tWhere.math + Metrics.dQuarterSize[L]);
}

namespace {
void WildText(Obj** n, char* text) {
  text[0] = static_cast<char>(WildLetter(n));
  text[1] = 0;
}
}  // namespace

void sWildCard(Obj** n) {
  const int32_t L = Metrics.theSize;
  char text[2];
  WildText(n, text);
  oZone z{};
  SizeTxt(L, Metrics.dWild, text, &z);
  Metrics.tWidth = z.right - z.left + 3 + 2 * Metrics.dEighthSize[L] + 2;
  Metrics.tHeight = z.bottom - z.top + 3;
  Metrics.tMath = z.math;
}

void dWildCard(Obj** n) {
  const int32_t L = StoredLevel(n);
  char text[2];
  WildText(n, text);
  oZone z = Metrics.tWhere;
  oOffsetZone(&z, Metrics.dEighthSize[L] + 1, 0);
  DrawWildCard(text, &z, L);
}

void DrawWildCard(const char* text, const oZone* z, int32_t level) {
  const bool big = level < 0;
  const int32_t lv = big ? 0 : level;
  const int32_t font = big ? Metrics.dWildBig[0] : Metrics.dWild[lv];
  const int32_t d = big ? 2 : 1;
  const int32_t v = z->top + z->math + Metrics.dQuarterSize[lv], h = z->left;
  oGraphPort* p = Metrics.DrawPort;
  auto& ps = TypesetHooks().printingThroughPostScript;
  if (ps && ps()) {
    p->drawDeluxeString(text, font, h, v, &oBlack, 1);
    return;
  }
  const int32_t offsets[11][2] = {{-d, -d}, {0, -d},    {d, -d}, {-d, 0},    {0, 0},     {d, 0},
                                  {-d, d},  {0, d},     {d, d},  {d, 2 * d}, {2 * d, 2 * d}};
  for (const auto& o : offsets) p->drawDeluxeString(text, font, h + o[0], v + o[1], &oBlack, 1);
  p->drawDeluxeString(text, font, h, v, &oWhite, 1);
}
