// Layout of leaves: names with accent marks, references to declarations, numbers, the empty
// placeholder and wildcards.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "expr/leaves.h"
#include "expr/obj.h"
#include "typeset/display.h"
#include "typeset/expr_layout.h"
#include "typeset/graph_port.h"
#include "typeset/prefs.h"
#include "typeset/size_draw.h"
#include "typeset/typeset_hooks.h"

namespace {

const char kMarkSuffixes[11][4] = {"DOT", "DDT", "TIL", "VEC", "DVE", "BAR",
                                   "HAT", "ARC", "DDD", "BVE", "DBA"};

// One letter, optionally followed by primes, is set in the name font.
const int32_t* NameFonts(const char* base) { return OneCharSym(base) ? dItalic : dPlain; }

void Dot(int32_t left, int32_t top) {
  oZone z{left, top, left + dTwo, top + dTwo, 0, 0};
  DrawPort->paintCircle(&z);
}

oZone ZoneAt(int32_t left, int32_t top, int32_t math) { return oZone{left, top, left, top, math, 0}; }

}  // namespace

char* CutOffSuffix(const char* name, char* base, int32_t* mark) {
  std::strcpy(base, name);
  *mark = -1;
  const size_t len = std::strlen(name);
  for (int32_t i = 0; i < 11; ++i) {
    const size_t sl = std::strlen(kMarkSuffixes[i]);
    if (len > sl && std::strcmp(name + len - sl, kMarkSuffixes[i]) == 0) {
      base[len - sl] = 0;
      *mark = i + 1;
      break;
    }
  }
  return base;
}

void sSym(Obj** n) {
  const int32_t L = theSize;
  char base[kLeafTextSize];
  int32_t mark;
  CutOffSuffix(LeafText(n), base, &mark);
  const int32_t len = static_cast<int32_t>(std::strlen(base));
  oZone z{};
  SizeTxt(L, NameFonts(base), base, &z);
  tWidth = z.right - z.left + 2 * dEighthSize[L] + 2 + (len == 1 ? dOne : dTwo);
  tHeight = z.bottom - z.top;
  tMath = z.math;
  if (mark < 0) return;
  oZone nameZone, xZone;
  SizePort->stringZone(base, dMainFont, &nameZone);
  SizePort->stringZone("X", dMainFont, &xZone);
  int32_t cut = 0;
  if (xZone.bottom != nameZone.base && SizePort->sixteenPoints > 0)
    cut = (xZone.bottom - nameZone.base) * dOne * 16 / SizePort->sixteenPoints;
  tHeight -= cut;
  tMath -= cut;
  bool lastTall = false, firstTall = false;
  if (len > 1 || cut != 0) {
    const char last[2] = {base[len > 0 ? len - 1 : 0], 0};
    const char first[2] = {base[0], 0};
    oZone lz, fz;
    SizePort->stringZone(last, dMainFont, &lz);
    SizePort->stringZone(first, dMainFont, &fz);
    lastTall = lz.base >= nameZone.base;
    firstTall = fz.base >= nameZone.base;
  }
  int32_t room = 0;
  switch (mark) {
    case 3: room = dFour + dOne; break;
    case 7: case 8: room = dFour; break;
    case 4: room = dTwo + dOne + (lastTall ? dTwo : 0); break;
    case 5: room = dTwo + dOne + (firstTall || lastTall ? dTwo : 0); break;
    case 10: room = dTwo + dOne + (firstTall ? dTwo : 0); break;
    default: room = dTwo + dOne; break;  // 1, 2, 6, 9, 11
  }
  tHeight += room;
  tMath += room;
}

void dSym(Obj** n) {
  char base[kLeafTextSize];
  int32_t mark;
  CutOffSuffix(LeafText(n), base, &mark);
  dSymVar2(base, dEighthSize[StoredLevel(n)] + 1, mark);
}

void dSymVar2(const char* name, int32_t leftPad, int32_t mark) {
  const int32_t L = theSize;
  const oZone w = tWhere;
  const int32_t x0 = w.left + leftPad + (std::strlen(name) != 1 ? dTwo : 0);
  oZone tz = ZoneAt(x0, w.top, w.math);
  DrawTxt(L, NameFonts(name), name, &tz);
  if (mark < 0) return;
  const int32_t T = w.top, x1 = w.right - 2 * dEighthSize[L] - 2, W = x1 - x0, xm = (x0 + x1) / 2;
  oGraphPort* p = DrawPort;
  p->startLine(dOne);
  auto leftHead = [&] {
    p->moveTo(x0, T + dTwo);
    p->move(dTwo, dTwo);
    p->line(-dTwo, -dTwo);
    p->line(dTwo, -dTwo);
  };
  auto bar = [&](int32_t y) {
    p->moveTo(x0, y);
    p->lineTo(x1, y);
  };
  switch (mark) {
    case 1: Dot(xm, T); break;
    case 2: {
      const int32_t g = std::max(W / 3, dOne);
      const int32_t a = W >= 2 * (g + dTwo) ? x0 + g : x0;
      Dot(a, T);
      Dot(a + dTwo + g, T);
      break;
    }
    case 3: {
      if (W / 4 <= dTwo) {
        p->moveTo(x0, T + dTwo);
        p->line(dOne, -dOne);
        p->line(dOne, 0);
        p->line(dOne, dOne);
        p->line(dOne, dOne);
        p->line(dOne, 0);
        p->line(dOne, -dOne);
      } else {
        const int32_t a = dTwo + dOne, wd = a + dOne;
        oZone q1{xm - 2 * a - dOne, T, 0, T + dTwo + dOne, 0, 0};
        q1.right = q1.left + wd;
        oZone q2{q1.right - dOne, T, 0, q1.bottom, 0, 0};
        q2.right = q2.left + wd;
        oZone q3{q2.right - dOne, T + dTwo, 0, T + dFour + dOne, 0, 0};
        q3.right = q3.left + wd;
        oZone q4{q3.right, q3.top, q3.right + wd, q3.bottom, 0, 0};
        p->paintHorn(&q1, dOne, 4, 1);
        p->paintHorn(&q2, dOne, 3, 1);
        p->paintHorn(&q3, dOne, 1, 1);
        p->paintHorn(&q4, dOne, 2, 1);
      }
      break;
    }
    case 4:
    case 5:
      bar(T + dTwo);
      p->move(-dTwo, -dTwo);
      p->line(dTwo, dTwo);
      p->line(-dTwo, dTwo);
      if (mark == 5) leftHead();
      break;
    case 6: bar(T + dTwo); break;
    case 7: {
      const int32_t s = std::min(std::max(W / 2, dTwo + dOne), dFour);
      p->moveTo(xm - s - dOne, T + dTwo + dOne);
      p->lineTo(xm, T);
      p->lineTo(xm + s + dOne, T + dTwo + dOne);
      break;
    }
    case 8: {
      const int32_t s = std::min(std::max(W / 2, dTwo + dOne), dFour);
      oZone a{xm - s - dOne, T, xm, T + dFour, 0, 0};
      oZone b{xm, T, xm + dFour, T + dFour, 0, 0};
      p->paintHorn(&a, dOne, 4, 1);
      p->paintHorn(&b, dOne, 3, 1);
      break;
    }
    case 9: {
      const int32_t g = std::max(W / 4, 1);
      int32_t a;
      if (W < g + 2 * (g + dTwo) - dOne) a = x0 - dOne;
      else if (W >= g + 2 * (g + dTwo)) a = x0 + g - dOne;
      else a = x0;
      for (int k = 0; k < 3; ++k) Dot(a + k * (dTwo + g), T);
      break;
    }
    case 10:
      bar(T + dTwo);
      leftHead();
      break;
    case 11:
      bar(T + dTwo);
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
  return name && (*name)->type == '\'' ? name : nullptr;
}
}  // namespace

void sVarRef(Obj** n) {
  const int32_t L = theSize;
  Obj** name = DeclName(n);
  if (name == nullptr) {
    tWidth = tHeight = tMath = dSize[L];
    return;
  }
  Obj** decl = VarRefDecl(n);
  if (!KindRecord<VarDefData>(decl)->sizesValid) {
    const int32_t saved = tParenStyle;
    if (TypesetHooks().SetVarSizes) TypesetHooks().SetVarSizes(decl, SizePort);
    tParenStyle = saved;
  }
  const VarDefData* d = KindRecord<VarDefData>(decl);
  tHeight = d->nameSizes[3 * L];
  tWidth = d->nameSizes[3 * L + 1];
  tMath = d->nameSizes[3 * L + 2];
}

void dVarRef(Obj** n) {
  const int32_t L = StoredLevel(n);
  Obj** decl = VarRefDecl(n);
  int32_t pad = dEighthSize[L] + 1;
  if (decl && KindRecord<VarDefData>(decl)->classPopup.value == 4) pad *= 2;
  Obj** name = DeclName(n);
  if (name) {
    char base[kLeafTextSize];
    int32_t mark;
    CutOffSuffix(LeafText(name), base, &mark);
    dSymVar2(base, pad, mark);
    return;
  }
  oZone z = ZoneAt(tWhere.left + pad, tWhere.top, tWhere.math);
  DrawTxt(L, dPlain, "??", &z);
}

namespace {
// Zones of a number's mantissa (up to and including the exponent mark) and exponent, from the
// origin; returns the box's top.
struct NumberZones {
  char mantissa[kLeafTextSize + 8], exponent[kLeafTextSize + 8];
  oZone m{}, e{}, box{};
  bool hasExponent = false;
};

void LayOutNumber(const char* text, int32_t L, NumberZones* nz) {
  const char* mark = std::strchr(text, static_cast<char>(0x90));
  if (!mark) {
    std::snprintf(nz->mantissa, sizeof nz->mantissa, "%s", text);
    SizeTxt(L, dPlain, nz->mantissa, &nz->m);
    nz->box = nz->m;
    return;
  }
  nz->hasExponent = true;
  const size_t mlen = static_cast<size_t>(mark - text) + 1;
  std::memcpy(nz->mantissa, text, mlen);
  nz->mantissa[mlen] = 0;
  std::snprintf(nz->exponent, sizeof nz->exponent, "%s", mark + 1);
  SizeTxt(L, dPlain, nz->mantissa, &nz->m);
  SizeTxt(2, dPlain, nz->exponent, &nz->e);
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
  LayOutNumber(text, theSize, &nz);
  tWidth = nz.box.right - nz.box.left;
  tHeight = nz.box.bottom - nz.box.top;
  tMath = nz.box.math;
  if (UpdatePrefs == nullptr || !UpdatePrefs->digitsDescend) tHeight = nz.box.base;
}

void dNumIntReal(const char* text) {
  const int32_t L = theSize;
  if (!std::strchr(text, static_cast<char>(0x90))) {
    DrawTxt(L, dPlain, text, &tWhere);
    return;
  }
  NumberZones nz;
  LayOutNumber(text, L, &nz);
  const int32_t dh = tWhere.left - nz.box.left, dv = tWhere.top - nz.box.top;
  oOffsetZone(&nz.m, dh, dv);
  oOffsetZone(&nz.e, dh, dv);
  DrawTxt(L, dPlain, nz.mantissa, &nz.m);
  DrawTxt(2, dPlain, nz.exponent, &nz.e);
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
  const int32_t L = theSize;
  oZone z{};
  SizeTxt(L, dWild, "?", &z);
  tWidth = z.right - z.left;
  tMath = z.math;
  tHeight = z.math + dHalfSize[L];
}

void dUnk(Obj** n) {
  const int32_t L = StoredLevel(n);
  DrawPort->drawString("?", dWild[L], tWhere.left, tWhere.top + tWhere.math + dQuarterSize[L]);
}

namespace {
void WildText(Obj** n, char* text) {
  text[0] = static_cast<char>(WildLetter(n));
  text[1] = 0;
}
}  // namespace

void sWildCard(Obj** n) {
  const int32_t L = theSize;
  char text[2];
  WildText(n, text);
  oZone z{};
  SizeTxt(L, dWild, text, &z);
  tWidth = z.right - z.left + 3 + 2 * dEighthSize[L] + 2;
  tHeight = z.bottom - z.top + 3;
  tMath = z.math;
}

void dWildCard(Obj** n) {
  const int32_t L = StoredLevel(n);
  char text[2];
  WildText(n, text);
  oZone z = tWhere;
  oOffsetZone(&z, dEighthSize[L] + 1, 0);
  DrawWildCard(text, &z, L);
}

void DrawWildCard(const char* text, const oZone* z, int32_t level) {
  const bool big = level < 0;
  const int32_t lv = big ? 0 : level;
  const int32_t font = big ? dWildBig[0] : dWild[lv];
  const int32_t d = big ? 2 : 1;
  const int32_t v = z->top + z->math + dQuarterSize[lv], h = z->left;
  oGraphPort* p = DrawPort;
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
