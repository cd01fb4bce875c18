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

// The position in this table is the mark number less one: DOT gives 1, BAR gives 6, DBA gives 11.
// The switches in sSym and dSymVar2 use those numbers, so reordering entries changes which mark is
// drawn.
const char kMarkSuffixes[11][4] = {"DOT", "DDT", "TIL", "VEC", "DVE", "BAR",
                                   "HAT", "ARC", "DDD", "BVE", "DBA"};

// One letter, optionally followed by primes, is set in the name font.
const int32_t* NameFonts(DrawContext& dc, const char* base) { return OneCharSym(base) ? dc.dItalic : dc.dPlain; }

// left and top are the dot's upper left corner, not its centre; the dot is dTwo wide and high.
void Dot(DrawContext& dc, int32_t left, int32_t top) {
  oZone z{left, top, left + dc.dTwo, top + dc.dTwo, 0, 0};
  dc.DrawPort->paintCircle(&z);
}

oZone ZoneAt(int32_t left, int32_t top, int32_t math) { return oZone{left, top, left, top, math, 0}; }

}  // namespace

// base receives the whole name before anything is cut, so it needs room for all of it and the
// terminator. mark becomes 1 to 11, or -1 without a suffix: "xBAR" gives "x" and 6, while "BAR"
// stays whole with -1.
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
      // One suffix is cut at most: "xDOTBAR" gives "xDOT" with mark 6, and the inner DOT remains
      // part of the name.
      break;
    }
  }
  return base;
}

// Measures the bare name first. A mark then changes height and axis by the same amount, so the
// part of the box below the axis stays as the name alone gave it.
void sSym(DrawContext& dc, Obj** n) {
  const int32_t L = dc.theSize;
  char base[kLeafTextSize];
  int32_t mark;
  CutOffSuffix(LeafText(n), base, &mark);
  const int32_t len = static_cast<int32_t>(std::strlen(base));
  oZone z{};
  SizeTxt(dc, L, NameFonts(dc, base), base, &z);
  // The padding is dEighthSize + 1 on both sides, with dOne or dTwo extra. dSym and dSymVar2 take
  // the same amounts off again when placing the name and its mark, so the three must change
  // together.
  dc.tWidth = z.right - z.left + 2 * dc.dEighthSize[L] + 2 + (len == 1 ? dc.dOne : dc.dTwo);
  dc.tHeight = z.bottom - z.top;
  dc.tMath = z.math;
  if (mark < 0) return;
  oZone nameZone, xZone;
  dc.SizePort->stringZone(base, dc.dMainFont, &nameZone);
  dc.SizePort->stringZone("X", dc.dMainFont, &xZone);
  int32_t cut = 0;
  // The test on sixteenPoints keeps the division from a zero divisor. With xZone.bottom 12,
  // nameZone.base 9, dOne 1 and sixteenPoints 16, cut is 3; a base beyond the X's bottom makes it
  // negative, which adds height.
  if (xZone.bottom != nameZone.base && dc.SizePort->sixteenPoints > 0)
    cut = (xZone.bottom - nameZone.base) * dc.dOne * 16 / dc.SizePort->sixteenPoints;
  dc.tHeight -= cut;
  dc.tMath -= cut;
  bool lastTall = false, firstTall = false;
  // A single letter with no cut skips these measurements, and both flags stay false.
  if (len > 1 || cut != 0) {
    const char last[2] = {base[len > 0 ? len - 1 : 0], 0};
    const char first[2] = {base[0], 0};
    oZone lz, fz;
    dc.SizePort->stringZone(last, dc.dMainFont, &lz);
    dc.SizePort->stringZone(first, dc.dMainFont, &fz);
    lastTall = lz.base >= nameZone.base;
    firstTall = fz.base >= nameZone.base;
  }
  int32_t room = 0;
  // This room must hold what dSymVar2 draws from the top of the box. The wave of mark 3 reaches
  // down dFour + dOne; arrowheads reach dFour, so marks 4, 5 and 10 get dTwo more when the letter
  // under a head is tall.
  switch (mark) {
    case 3: room = dc.dFour + dc.dOne; break;
    case 7: case 8: room = dc.dFour; break;
    case 4: room = dc.dTwo + dc.dOne + (lastTall ? dc.dTwo : 0); break;
    case 5: room = dc.dTwo + dc.dOne + (firstTall || lastTall ? dc.dTwo : 0); break;
    case 10: room = dc.dTwo + dc.dOne + (firstTall ? dc.dTwo : 0); break;
    default: room = dc.dTwo + dc.dOne; break;  // 1, 2, 6, 9, 11
  }
  dc.tHeight += room;
  dc.tMath += room;
}

// The node's text still carries the suffix, so it is cut again here exactly as sSym cut it.
void dSym(DrawContext& dc, Obj** n) {
  char base[kLeafTextSize];
  int32_t mark;
  CutOffSuffix(LeafText(n), base, &mark);
  dSymVar2(dc, base, dc.dEighthSize[StoredLevel(n)] + 1, mark);
}

// Draws into dc.tWhere, which must already hold the node's box. The name hangs from the box's
// axis, which sSym lowered for the mark, and the mark itself starts at the box's top.
void dSymVar2(DrawContext& dc, const char* name, int32_t leftPad, int32_t mark) {
  const int32_t L = dc.theSize;
  const oZone w = dc.tWhere;
  const int32_t x0 = w.left + leftPad + (std::strlen(name) != 1 ? dc.dTwo : 0);
  oZone tz = ZoneAt(x0, w.top, w.math);
  DrawTxt(dc, L, NameFonts(dc, name), name, &tz);
  if (mark < 0) return;
  // The mark spans x0 to x1, the name without its padding. With left 10, right 40, leftPad 2, dTwo
  // 2, dEighthSize 1 and a two-letter name, x0 is 14, x1 36, W 22 and xm 25.
  const int32_t T = w.top, x1 = w.right - 2 * dc.dEighthSize[L] - 2, W = x1 - x0, xm = (x0 + x1) / 2;
  oGraphPort* p = dc.DrawPort;
  p->startLine(dc.dOne);
  // The tip lies at x0 on the height of the bar that marks 5 and 10 draw at T + dTwo, so the head
  // and the bar meet.
  auto leftHead = [&] {
    p->moveTo(x0, T + dc.dTwo);
    p->move(dc.dTwo, dc.dTwo);
    p->line(-dc.dTwo, -dc.dTwo);
    p->line(dc.dTwo, -dc.dTwo);
  };
  auto bar = [&](int32_t y) {
    p->moveTo(x0, y);
    p->lineTo(x1, y);
  };
  switch (mark) {
    case 1: Dot(dc, xm, T); break;
    case 2: {
      const int32_t g = std::max(W / 3, dc.dOne);
      // The pair is inset by g only if it then still fits. With dOne 1 and dTwo 2, W 30 gives g 10
      // and dots at x0 + 10 and x0 + 22; W 6 gives g 2 and dots at x0 and x0 + 4.
      const int32_t a = W >= 2 * (g + dc.dTwo) ? x0 + g : x0;
      Dot(dc, a, T);
      Dot(dc, a + dc.dTwo + g, T);
      break;
    }
    case 3: {
      // A narrow name gets a wave of six short strokes, 6 * dOne wide; a wider one gets four arcs.
      if (W / 4 <= dc.dTwo) {
        p->moveTo(x0, T + dc.dTwo);
        p->line(dc.dOne, -dc.dOne);
        p->line(dc.dOne, 0);
        p->line(dc.dOne, dc.dOne);
        p->line(dc.dOne, dc.dOne);
        p->line(dc.dOne, 0);
        p->line(dc.dOne, -dc.dOne);
      } else {
        const int32_t a = dc.dTwo + dc.dOne, wd = a + dc.dOne;
        // Each arc's left edge derives from the one before, so the right edges are filled in as it
        // goes. With dOne 1 and dTwo 2 the arcs run from xm - 7 to xm - 3, xm - 4 to xm, xm - 1 to
        // xm + 3, and xm + 3 to xm + 7, centred on xm.
        oZone q1{xm - 2 * a - dc.dOne, T, 0, T + dc.dTwo + dc.dOne, 0, 0};
        q1.right = q1.left + wd;
        oZone q2{q1.right - dc.dOne, T, 0, q1.bottom, 0, 0};
        q2.right = q2.left + wd;
        oZone q3{q2.right - dc.dOne, T + dc.dTwo, 0, T + dc.dFour + dc.dOne, 0, 0};
        q3.right = q3.left + wd;
        oZone q4{q3.right, q3.top, q3.right + wd, q3.bottom, 0, 0};
        p->paintHorn(&q1, dc.dOne, 4, 1);
        p->paintHorn(&q2, dc.dOne, 3, 1);
        p->paintHorn(&q3, dc.dOne, 1, 1);
        p->paintHorn(&q4, dc.dOne, 2, 1);
      }
      break;
    }
    case 4:
    case 5:
      // The bar must come first: it leaves the pen at its right end, and the relative strokes of
      // the head start from there.
      bar(T + dc.dTwo);
      p->move(-dc.dTwo, -dc.dTwo);
      p->line(dc.dTwo, dc.dTwo);
      p->line(-dc.dTwo, dc.dTwo);
      if (mark == 5) leftHead();
      break;
    case 6: bar(T + dc.dTwo); break;
    case 7: {
      // Half the hat's width follows the name but stays between dTwo + dOne and dFour, so it
      // neither vanishes over a narrow letter nor stretches over a long name.
      const int32_t s = std::min(std::max(W / 2, dc.dTwo + dc.dOne), dc.dFour);
      p->moveTo(xm - s - dc.dOne, T + dc.dTwo + dc.dOne);
      p->lineTo(xm, T);
      p->lineTo(xm + s + dc.dOne, T + dc.dTwo + dc.dOne);
      break;
    }
    case 8: {
      const int32_t s = std::min(std::max(W / 2, dc.dTwo + dc.dOne), dc.dFour);
      oZone a{xm - s - dc.dOne, T, xm, T + dc.dFour, 0, 0};
      oZone b{xm, T, xm + dc.dFour, T + dc.dFour, 0, 0};
      p->paintHorn(&a, dc.dOne, 4, 1);
      p->paintHorn(&b, dc.dOne, 3, 1);
      break;
    }
    case 9: {
      const int32_t g = std::max(W / 4, 1);
      int32_t a;
      // The start shifts to suit the width. With dOne 1 and dTwo 2, W 20 has g 5 and starts at x0
      // + 4; W 12 has g 3 and starts at x0; W 8 has g 2 and starts one left of x0.
      if (W < g + 2 * (g + dc.dTwo) - dc.dOne) a = x0 - dc.dOne;
      else if (W >= g + 2 * (g + dc.dTwo)) a = x0 + g - dc.dOne;
      else a = x0;
      for (int k = 0; k < 3; ++k) Dot(dc, a + k * (dc.dTwo + g), T);
      break;
    }
    case 10:
      bar(T + dc.dTwo);
      leftHead();
      break;
    case 11:
      bar(T + dc.dTwo);
      bar(T);
      break;
    default: break;
  }
  // Closes the startLine made before the switch. Each case leaves by break to get here; a return
  // inside one would skip it.
  p->endLine();
}

namespace {
// Null covers a missing declaration, one without children and one whose first child is not a
// symbol. sVarRef and dVarRef both test for it.
Obj** DeclName(Obj** ref) {
  Obj** decl = VarRefDecl(ref);
  if (decl == nullptr || (*decl)->count < 1) return nullptr;
  Obj** name = SubObj(decl, 0);
  return name && (*name)->type == oKind::Symbol ? name : nullptr;
}
}  // namespace

// The name is not measured here: references take their box from sizes kept in the declaration's
// record, so one measurement serves them all.
void sVarRef(DrawContext& dc, Obj** n) {
  const int32_t L = dc.theSize;
  Obj** name = DeclName(n);
  if (name == nullptr) {
    dc.tWidth = dc.tHeight = dc.tMath = dc.dSize[L];
    return;
  }
  Obj** decl = VarRefDecl(n);
  if (!KindRecord<VarDefData>(decl)->sizesValid) {
    // Puts the paren style back after the hook, so the layout that asked for this reference
    // continues with its own.
    ScopedValue keepStyle(dc.tParenStyle);
    if (TypesetHooks().SetVarSizes) TypesetHooks().SetVarSizes(dc, decl, dc.SizePort);
  }
  const VarDefData* d = KindRecord<VarDefData>(decl);
  // Three entries per level, in the order height, width, axis: level 2 reads entries 6, 7 and 8.
  dc.tHeight = d->nameSizes[3 * L];
  dc.tWidth = d->nameSizes[3 * L + 1];
  dc.tMath = d->nameSizes[3 * L + 2];
}

void dVarRef(DrawContext& dc, Obj** n) {
  const int32_t L = StoredLevel(n);
  Obj** decl = VarRefDecl(n);
  int32_t pad = dc.dEighthSize[L] + 1;
  if (decl && KindRecord<VarDefData>(decl)->classPopup.value == 4) pad *= 2;
  Obj** name = DeclName(n);
  if (name) {
    char base[kLeafTextSize];
    int32_t mark;
    CutOffSuffix(LeafText(name), base, &mark);
    dSymVar2(dc, base, pad, mark);
    return;
  }
  oZone z = ZoneAt(dc.tWhere.left + pad, dc.tWhere.top, dc.tWhere.math);
  DrawTxt(dc, L, dc.dPlain, "??", &z);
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
  // The search stops at size - 1 characters, which leaves the last byte for the terminator.
  size_t n = strnlen(text, size - 1);
  std::memcpy(into, text, n);
  into[n] = 0;
}

// Text without the 0x90 mark is one zone. With it, the exponent is sized at level 2 whatever L is,
// and set against the mantissa's right edge, halfway between its top and its axis.
void LayOutNumber(DrawContext& dc, const char* text, int32_t L, NumberZones* nz) {
  const char* mark = std::strchr(text, static_cast<char>(0x90));
  if (!mark) {
    CopyText(nz->mantissa, text);
    SizeTxt(dc, L, dc.dPlain, nz->mantissa, &nz->m);
    nz->box = nz->m;
    return;
  }
  nz->hasExponent = true;
  const size_t mlen = static_cast<size_t>(mark - text) + 1;
  std::memcpy(nz->mantissa, text, mlen);
  nz->mantissa[mlen] = 0;
  CopyText(nz->exponent, mark + 1);
  SizeTxt(dc, L, dc.dPlain, nz->mantissa, &nz->m);
  SizeTxt(dc, 2, dc.dPlain, nz->exponent, &nz->e);
  oMathZone(&nz->e, nz->m.right, nz->m.top + nz->m.math / 2);
  const oZone& M = nz->m;
  const oZone& E = nz->e;
  nz->box.left = M.left;
  nz->box.right = E.right;
  // An exponent may rise above the mantissa. Axis and base count from the box's top, so they are
  // recomputed: with M.top 0, M.math 10 and E.top -4, the box's axis is 14.
  nz->box.top = std::min(M.top, E.top);
  nz->box.bottom = std::max(M.bottom, E.bottom);
  nz->box.math = M.top + M.math - nz->box.top;
  nz->box.base = M.top + M.base - nz->box.top;
}
}  // namespace

void sNumIntReal(DrawContext& dc, const char* text) {
  NumberZones nz;
  LayOutNumber(dc, text, dc.theSize, &nz);
  dc.tWidth = nz.box.right - nz.box.left;
  dc.tHeight = nz.box.bottom - nz.box.top;
  dc.tMath = nz.box.math;
  // Unless the preferences say that digits descend, the height ends at the base, leaving no space
  // below it. Missing preferences count as no descent.
  if (dc.UpdatePrefs == nullptr || !dc.UpdatePrefs->digitsDescend) dc.tHeight = nz.box.base;
}

void dNumIntReal(DrawContext& dc, const char* text) {
  const int32_t L = dc.theSize;
  if (!std::strchr(text, static_cast<char>(0x90))) {
    DrawTxt(dc, L, dc.dPlain, text, &dc.tWhere);
    return;
  }
  NumberZones nz;
  LayOutNumber(dc, text, L, &nz);
  // The layout is made again from the origin, then both zones move by the same offset, so the
  // exponent keeps its place beside the mantissa.
  const int32_t dh = dc.tWhere.left - nz.box.left, dv = dc.tWhere.top - nz.box.top;
  oOffsetZone(&nz.m, dh, dv);
  oOffsetZone(&nz.e, dh, dv);
  DrawTxt(dc, L, dc.dPlain, nz.mantissa, &nz.m);
  DrawTxt(dc, 2, dc.dPlain, nz.exponent, &nz.e);
}

void sNum(DrawContext& dc, Obj** n) { sNumIntReal(dc, LeafText(n)); }
void dNum(DrawContext& dc, Obj** n) {
  // dNumIntReal reads its level and place from dc, so they are set up for this node first.
  SetupDraw(dc, n);
  dNumIntReal(dc, LeafText(n));
}
void sInt(DrawContext& dc, Obj** n) {
  char text[64];
  FormatInt(IntValue(n), text);
  sNumIntReal(dc, text);
}
void dInt(DrawContext& dc, Obj** n) {
  char text[64];
  FormatInt(IntValue(n), text);
  SetupDraw(dc, n);
  dNumIntReal(dc, text);
}
void sReal(DrawContext& dc, Obj** n) {
  char text[64];
  // dReal must format with the same arguments, or the text drawn would not match the box measured
  // here.
  FormatReal(RealValue(n), text, false, 0);
  sNumIntReal(dc, text);
}
void dReal(DrawContext& dc, Obj** n) {
  char text[64];
  FormatReal(RealValue(n), text, false, 0);
  SetupDraw(dc, n);
  dNumIntReal(dc, text);
}

void sUnk(DrawContext& dc, Obj**) {
  const int32_t L = dc.theSize;
  oZone z{};
  SizeTxt(dc, L, dc.dWild, "?", &z);
  dc.tWidth = z.right - z.left;
  dc.tMath = z.math;
  // The height is built from the axis and half the font size, not from the measured bottom of the
  // text.
  dc.tHeight = z.math + dc.dHalfSize[L];
}

void dUnk(DrawContext& dc, Obj** n) {
  const int32_t L = StoredLevel(n);
  dc.DrawPort->drawString("?", dc.dWild[L], dc.tWhere.left, dc.tWhere.top + dc.tWhere.math + dc.dQuarterSize[L]);
}

namespace {
void WildText(Obj** n, char* text) {
  text[0] = static_cast<char>(WildLetter(n));
  text[1] = 0;
}
}  // namespace

void sWildCard(DrawContext& dc, Obj** n) {
  const int32_t L = dc.theSize;
  char text[2];
  WildText(n, text);
  oZone z{};
  SizeTxt(dc, L, dc.dWild, text, &z);
  // The 3 is for the outline: at d = 1 DrawWildCard's copies reach from -1 to +2 in both
  // directions.
  dc.tWidth = z.right - z.left + 3 + 2 * dc.dEighthSize[L] + 2;
  dc.tHeight = z.bottom - z.top + 3;
  dc.tMath = z.math;
}

void dWildCard(DrawContext& dc, Obj** n) {
  const int32_t L = StoredLevel(n);
  char text[2];
  WildText(n, text);
  oZone z = dc.tWhere;
  oOffsetZone(&z, dc.dEighthSize[L] + 1, 0);
  DrawWildCard(dc, text, &z, L);
}

// A negative level selects the big font with a doubled outline, and takes its measures from level
// 0 since the level serves as an index.
void DrawWildCard(DrawContext& dc, const char* text, const oZone* z, int32_t level) {
  const bool big = level < 0;
  const int32_t lv = big ? 0 : level;
  const int32_t font = big ? dc.dWildBig[0] : dc.dWild[lv];
  const int32_t d = big ? 2 : 1;
  const int32_t v = z->top + z->math + dc.dQuarterSize[lv], h = z->left;
  oGraphPort* p = dc.DrawPort;
  auto& ps = TypesetHooks().printingThroughPostScript;
  if (ps && ps()) {
    p->drawDeluxeString(text, font, h, v, &oBlack, 1);
    return;
  }
  // The nine offsets around the origin make the outline, and the last two thicken it at the lower
  // right as a shadow. The white letter goes on last, or the black copies would cover it.
  const int32_t offsets[11][2] = {{-d, -d}, {0, -d},    {d, -d}, {-d, 0},    {0, 0},     {d, 0},
                                  {-d, d},  {0, d},     {d, d},  {d, 2 * d}, {2 * d, 2 * d}};
  for (const auto& o : offsets) p->drawDeluxeString(text, font, h + o[0], v + o[1], &oBlack, 1);
  p->drawDeluxeString(text, font, h, v, &oWhite, 1);
}

