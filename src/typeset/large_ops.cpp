// Layout of the operators that carry limits: sums, products over a range, integrals,
// evaluation bars and limits. A missing limit counts as an empty box.
#include <algorithm>

#include "core/messages.h"
#include "expr/obj.h"
#include "typeset/display.h"
#include "typeset/expr_layout.h"
#include "typeset/graph_port.h"
#include "typeset/size_draw.h"

namespace {

struct Box {
  bool present;
  int32_t left, top, right, bottom, width, height, math;
};

Obj** Child(Obj** n, int32_t i) { return i < (*n)->count ? SubObj(n, i) : nullptr; }

Box ChildBox(Obj** n, int32_t i) {
  Obj** c = Child(n, i);
  if (!c) return Box{};
  const oZone& z = (*c)->zone;
  return Box{true, z.left, z.top, z.right, z.bottom, z.right - z.left, z.bottom - z.top, z.math};
}

void SizeChild(Obj** n, int32_t i, int32_t level) {
  Obj** c = Child(n, i);
  if (!c) return;
  const int32_t saved = theSize;
  theSize = level;
  SizeObj(c);
  theSize = saved;
}

void Move(Obj** n, int32_t i, int32_t dh, int32_t dv) {
  if (Obj** c = Child(n, i)) OffsetObj(c, dh, dv);
}

void DrawChildren(Obj** n) {
  for (int32_t i = 0; i < (*n)->count; ++i)
    if (Obj** c = SubObj(n, i)) DrawObj(c);
}

// The lower row of index (or variable) V, a middle sign of width ew and lower limit T.
struct Row {
  int32_t width, up, dn;
};

Row LowerRow(const Box& V, const Box& T, int32_t ew) {
  const int32_t ht = dTinySize / 2;
  if (!T.present)
    return Row{V.width, V.math, V.height - V.math};
  return Row{V.width + 2 * ew + T.width, std::max({V.math, ht, T.math}),
             std::max({V.height - V.math, ht, T.height - T.math})};
}

void PlaceRow(Obj** n, int32_t vi, int32_t ti, int32_t W, int32_t W1, int32_t axis) {
  const Box V = ChildBox(n, vi), T = ChildBox(n, ti);
  if (V.present) Move(n, vi, (W - W1) / 2, axis - V.math);
  if (T.present) Move(n, ti, (W + W1) / 2 - T.width, axis - T.math);
}

// The middle sign of a lower row, between V and T.
void DrawMiddleSign(Obj** n, int32_t vi, int32_t ti, const char* sign, int32_t font) {
  const Box V = ChildBox(n, vi), T = ChildBox(n, ti);
  DrawPort->drawString(sign, font, tWhere.left + (3 * V.right + T.left) / 4,
                       tWhere.top + V.top + V.math + dTwo);
}

int32_t EqualsWidth() { return SizePort->stringWidth("=", dTinyFont); }

}  // namespace

void sSum(Obj** n) {
  const int32_t L = theSize;
  for (int32_t i = 0; i < 3; ++i) SizeChild(n, i, 2);
  const Box V = ChildBox(n, 0), T = ChildBox(n, 1), U = ChildBox(n, 2);
  const int32_t sw = SizePort->stringWidth("\xE5", dSymbol[L]);
  const Row r = LowerRow(V, T, EqualsWidth());
  const int32_t ht = dTinySize / 2;
  const int32_t W = std::max({sw, r.width, U.width});
  tWidth = W;
  tHeight = U.height + dSize[L] + ht + r.up + r.dn;
  tMath = U.height + dHalfSize[L] + ht;
  PlaceRow(n, 0, 1, W, r.width, tMath + dHalfSize[L] + r.up);
  Move(n, 2, (W - U.width) / 2, dQuarterSize[L]);
}

void dSum(Obj** n) {
  DrawChildren(n);
  SetupDraw(n);
  const int32_t L = theSize;
  const oZone& w = tWhere;
  DrawPort->drawString("\xE5", dSymbol[L], (w.left + w.right - dSize[L]) / 2 + dEighthSize[L],
                       w.top + w.math + dQuarterSize[L]);
  if (Child(n, 1)) DrawMiddleSign(n, 0, 1, "=", dTinyFont);
}

void sProd(Obj** n) {
  const int32_t L = theSize;
  SizeChild(n, 0, L);
  for (int32_t i = 1; i < 4; ++i) SizeChild(n, i, 2);
  const Box B = ChildBox(n, 0), V = ChildBox(n, 1), T = ChildBox(n, 2), U = ChildBox(n, 3);
  const int32_t pw = SizePort->stringWidth("\xD5", dSymbol[L]);
  const Row r = LowerRow(V, T, EqualsWidth());
  const int32_t ht = dTinySize / 2;
  const int32_t W = std::max({pw, r.width, U.width});
  tHeight = U.height + dSize[L] + ht + r.up + r.dn;
  tMath = std::max(dHalfSize[L] + U.height + ht, B.math);
  const int32_t axis = tMath + dHalfSize[L] + r.up;
  PlaceRow(n, 1, 2, W, r.width, axis);
  Move(n, 3, (W - U.width) / 2 + dEighthSize[L], (axis - T.math) - (dSize[L] + U.height + dQuarterSize[L]));
  tWidth = W + dFour + B.width;
  tHeight = tMath + std::max(tHeight - tMath, B.height - B.math) + dOne;
  Move(n, 0, tWidth - B.width - dTwo, tMath - B.math);
}

void dProd(Obj** n) {
  DrawChildren(n);
  SetupDraw(n);
  const int32_t L = theSize;
  const Box B = ChildBox(n, 0);
  const oZone& w = tWhere;
  DrawPort->drawString("\xD5", dSymbol[L], w.left + (B.left - dSize[L]) / 2,
                       w.top + w.math + dQuarterSize[L]);
  if (Child(n, 2)) DrawMiddleSign(n, 1, 2, "=", dTinyFont);
}

namespace {
// An integral has its integrand (which carries its differential), then its lower and upper
// limits; the form with four slots names its variable of integration in the second slot, and
// that variable is shown after the integrand as its differential d x.
struct IntegralSlots {
  int32_t variable, lower, upper;
};
IntegralSlots SlotsOf(Obj** n) {
  if ((*n)->count >= 4) return IntegralSlots{1, 2, 3};
  return IntegralSlots{-1, 1, 2};
}

// The "d" before a named variable of integration is set as the differential's name is in an
// integrand: the room of a one-letter name, the letter drawn with an operator name's doubled
// left pad.
int32_t DifferentialWidth(int32_t L) { return TxtWidth(L, dItalic, "d", 1) + 2 * dEighthSize[L] + 2 + dOne; }
int32_t DifferentialPad(int32_t L) { return 2 * (dEighthSize[L] + 1); }
}  // namespace

void sInteg(Obj** n) {
  const int32_t L = theSize;
  const IntegralSlots s = SlotsOf(n);
  SizeChild(n, 0, L);
  if (s.variable > 0) SizeChild(n, s.variable, L);
  SizeChild(n, s.lower, LowerSize(L));
  SizeChild(n, s.upper, LowerSize(L));
  const Box E = ChildBox(n, 0), A = ChildBox(n, s.lower), Z = ChildBox(n, s.upper);
  const Box V = s.variable > 0 ? ChildBox(n, s.variable) : Box{};
  const int32_t tail = V.present ? DifferentialWidth(L) + V.width : 0;
  const int32_t S = dSize[L], h = S / 2, k = h / 4;
  tWidth = 2 * h + std::max(k + Z.width, A.width - k) + E.width + tail;
  tMath = std::max({S + Z.math, E.math, V.math});
  tHeight = tMath + std::max({E.height - E.math, V.height - V.math, S + A.height - A.math});
  Move(n, 0, tWidth - tail - E.width - h, tMath - E.math);
  if (V.present) Move(n, s.variable, tWidth - V.width - h, tMath - V.math);
  Move(n, s.lower, h - k, tHeight - A.height);
  Move(n, s.upper, h + k, 0);
}

void dInteg(Obj** n) {
  DrawChildren(n);
  SetupDraw(n);
  const int32_t L = theSize, S = dSize[L];
  const IntegralSlots s = SlotsOf(n);
  const Box A = ChildBox(n, s.lower), Z = ChildBox(n, s.upper);
  const oZone& w = tWhere;
  oZone sign{w.left, w.top + Z.math, w.left + dHalfSize[L], w.bottom - (A.height - A.math), 0, 0};
  DrawPort->integralSign(&sign, 0, 1, 0, std::max(S / 8, dTwo), 0);
  if (s.variable > 0 && Child(n, s.variable)) {
    // The variable's zone is its content; its own parentheses stand before it.
    const int32_t left = ChildBox(n, s.variable).left - ExtraParens(n, Child(n, s.variable));
    oZone d{w.left + left - DifferentialWidth(L) + DifferentialPad(L), w.top, 0, 0, w.math, 0};
    DrawTxt(L, dItalic, "d", &d);
  }
}

void sEvalAt(Obj** n) {
  const int32_t L = theSize, limits = LowerSize(LowerSize(L));
  SizeChild(n, 0, L);
  SizeChild(n, 1, limits);
  SizeChild(n, 2, limits);
  const Box E = ChildBox(n, 0), A = ChildBox(n, 1), Z = ChildBox(n, 2);
  const int32_t mw = std::max(A.width, Z.width);
  tWidth = dSixteen + mw + E.width;
  tMath = std::max(dOne + Z.height, E.math);
  tHeight = tMath + std::max(E.height - E.math, dOne + A.height);
  Move(n, 0, tWidth - E.width - dFour, tMath - E.math);
  Move(n, 1, mw - A.width, tHeight - A.height);
  Move(n, 2, mw - Z.width, 0);
}

void dEvalAt(Obj** n) {
  DrawChildren(n);
  SetupDraw(n);
  const Box E = ChildBox(n, 0);
  const oZone& w = tWhere;
  const int32_t x = w.left + E.left - dFour;
  oGraphPort* p = DrawPort;
  p->startLine(dTwo);
  p->moveTo(x - dTwo, w.top);
  p->lineTo(x - dFour, w.top);
  p->lineTo(x - dFour, w.bottom - dTwo);
  p->line(dTwo, 0);
  p->endLine();
}

namespace {
const char* LimitWord() {
  const char* word = GetOneString(181, kProgramMessages);
  return word ? word : "";
}
int32_t ArrowWidth() { return SizePort->stringWidth("\xAE", dSymbol[2]); }
}  // namespace

void sLimit(Obj** n) {
  const int32_t L = theSize;
  SizeChild(n, 0, 2);
  SizeChild(n, 1, 2);
  SizeChild(n, 2, L);
  const Box V = ChildBox(n, 0), T = ChildBox(n, 1), E = ChildBox(n, 2);
  const int32_t lw = SizePort->stringWidth(LimitWord(), dPlain[L]);
  const int32_t W1 = V.width + 2 * ArrowWidth() + T.width;
  const int32_t up = dOne + std::max({V.math, T.math, 0});
  const int32_t dn = std::max({V.height - V.math, T.height - T.math, 0});
  const int32_t W = std::max(W1, lw);
  tMath = std::max(dHalfSize[L], E.math);
  PlaceRow(n, 0, 1, W, W1, tMath + dHalfSize[L] + up);
  tWidth = W + 3 * dFour + E.width;
  tHeight = tMath + std::max(E.height - E.math, dOne + dHalfSize[L] + up + dn);
  Move(n, 2, tWidth - E.width, tMath - E.math);
}

void dLimit(Obj** n) {
  DrawChildren(n);
  SetupDraw(n);
  const int32_t L = theSize;
  const Box V = ChildBox(n, 0), T = ChildBox(n, 1), E = ChildBox(n, 2);
  const oZone& w = tWhere;
  DrawPort->drawString(LimitWord(), dPlain[L], w.left + (E.left - dSize[L]) / 2 - dTwo,
                       w.top + w.math + dQuarterSize[L]);
  DrawMiddleSign(n, 0, 1, "\xAE", dSymbol[2]);
  const int32_t dir = LimitDirection(n);
  if (dir != 0) {
    const char word[2] = {static_cast<char>(dir), 0};
    DrawPort->drawString(word, dPlain[0], w.left + T.right + dTwo, w.top + T.top + V.math / 2);
  }
}
