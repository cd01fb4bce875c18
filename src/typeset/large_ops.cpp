// Layout of the operators that carry limits: sums, products over a range, integrals,
// evaluation bars and limits. A missing limit counts as an empty box.
#include <algorithm>

#include "core/messages.h"
#include "expr/obj.h"
#include "typeset/display.h"
#include "typeset/display_metrics.h"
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
  const int32_t saved = Metrics.theSize;
  Metrics.theSize = level;
  SizeObj(c);
  Metrics.theSize = saved;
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
  const int32_t ht = Metrics.dTinySize / 2;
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
  Metrics.DrawPort->drawString(sign, font, Metrics.tWhere.left + (3 * V.right + T.left) / 4,
                       Metrics.tWhere.top + V.top + V.math + Metrics.dTwo);
}

int32_t EqualsWidth() { return Metrics.SizePort->stringWidth("=", Metrics.dTinyFont); }

}  // namespace

void sSum(Obj** n) {
  const int32_t L = Metrics.theSize;
  for (int32_t i = 0; i < 3; ++i) SizeChild(n, i, 2);
  const Box V = ChildBox(n, 0), T = ChildBox(n, 1), U = ChildBox(n, 2);
  const int32_t sw = Metrics.SizePort->stringWidth("\xE5", Metrics.dSymbol[L]);
  const Row r = LowerRow(V, T, EqualsWidth());
  const int32_t ht = Metrics.dTinySize / 2;
  const int32_t W = std::max({sw, r.width, U.width});
  Metrics.tWidth = W;
  Metrics.tHeight = U.height + Metrics.dSize[L] + ht + r.up + r.dn;
  Metrics.tMath = U.height + Metrics.dHalfSize[L] + ht;
  PlaceRow(n, 0, 1, W, r.width, Metrics.tMath + Metrics.dHalfSize[L] + r.up);
  Move(n, 2, (W - U.width) / 2, Metrics.dQuarterSize[L]);
}

void dSum(Obj** n) {
  DrawChildren(n);
  SetupDraw(n);
  const int32_t L = Metrics.theSize;
  const oZone& w = Metrics.tWhere;
  Metrics.DrawPort->drawString("\xE5", Metrics.dSymbol[L], (w.left + w.right - Metrics.dSize[L]) / 2 + Metrics.dEighthSize[L],
                       w.top + w.math + Metrics.dQuarterSize[L]);
  if (Child(n, 1)) DrawMiddleSign(n, 0, 1, "=", Metrics.dTinyFont);
}

void sProd(Obj** n) {
  const int32_t L = Metrics.theSize;
  SizeChild(n, 0, L);
  for (int32_t i = 1; i < 4; ++i) SizeChild(n, i, 2);
  const Box B = ChildBox(n, 0), V = ChildBox(n, 1), T = ChildBox(n, 2), U = ChildBox(n, 3);
  const int32_t pw = Metrics.SizePort->stringWidth("\xD5", Metrics.dSymbol[L]);
  const Row r = LowerRow(V, T, EqualsWidth());
  const int32_t ht = Metrics.dTinySize / 2;
  const int32_t W = std::max({pw, r.width, U.width});
  Metrics.tHeight = U.height + Metrics.dSize[L] + ht + r.up + r.dn;
  Metrics.tMath = std::max(Metrics.dHalfSize[L] + U.height + ht, B.math);
  const int32_t axis = Metrics.tMath + Metrics.dHalfSize[L] + r.up;
  PlaceRow(n, 1, 2, W, r.width, axis);
  Move(n, 3, (W - U.width) / 2 + Metrics.dEighthSize[L], (axis - T.math) - (Metrics.dSize[L] + U.height + Metrics.dQuarterSize[L]));
  Metrics.tWidth = W + Metrics.dFour + B.width;
  Metrics.tHeight = Metrics.tMath + std::max(Metrics.tHeight - Metrics.tMath, B.height - B.math) + Metrics.dOne;
  Move(n, 0, Metrics.tWidth - B.width - Metrics.dTwo, Metrics.tMath - B.math);
}

void dProd(Obj** n) {
  DrawChildren(n);
  SetupDraw(n);
  const int32_t L = Metrics.theSize;
  const Box B = ChildBox(n, 0);
  const oZone& w = Metrics.tWhere;
  Metrics.DrawPort->drawString("\xD5", Metrics.dSymbol[L], w.left + (B.left - Metrics.dSize[L]) / 2,
                       w.top + w.math + Metrics.dQuarterSize[L]);
  if (Child(n, 2)) DrawMiddleSign(n, 1, 2, "=", Metrics.dTinyFont);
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
int32_t DifferentialWidth(int32_t L) { return TxtWidth(L, Metrics.dItalic, "d", 1) + 2 * Metrics.dEighthSize[L] + 2 + Metrics.dOne; }
int32_t DifferentialPad(int32_t L) { return 2 * (Metrics.dEighthSize[L] + 1); }
}  // namespace

void sInteg(Obj** n) {
  const int32_t L = Metrics.theSize;
  const IntegralSlots s = SlotsOf(n);
  SizeChild(n, 0, L);
  if (s.variable > 0) SizeChild(n, s.variable, L);
  SizeChild(n, s.lower, LowerSize(L));
  SizeChild(n, s.upper, LowerSize(L));
  const Box E = ChildBox(n, 0), A = ChildBox(n, s.lower), Z = ChildBox(n, s.upper);
  const Box V = s.variable > 0 ? ChildBox(n, s.variable) : Box{};
  const int32_t tail = V.present ? DifferentialWidth(L) + V.width : 0;
  const int32_t S = Metrics.dSize[L], h = S / 2, k = h / 4;
  Metrics.tWidth = 2 * h + std::max(k + Z.width, A.width - k) + E.width + tail;
  Metrics.tMath = std::max({S + Z.math, E.math, V.math});
  Metrics.tHeight = Metrics.tMath + std::max({E.height - E.math, V.height - V.math, S + A.height - A.math});
  Move(n, 0, Metrics.tWidth - tail - E.width - h, Metrics.tMath - E.math);
  if (V.present) Move(n, s.variable, Metrics.tWidth - V.width - h, Metrics.tMath - V.math);
  Move(n, s.lower, h - k, Metrics.tHeight - A.height);
  Move(n, s.upper, h + k, 0);
}

void dInteg(Obj** n) {
  DrawChildren(n);
  SetupDraw(n);
  const int32_t L = Metrics.theSize, S = Metrics.dSize[L];
  const IntegralSlots s = SlotsOf(n);
  const Box A = ChildBox(n, s.lower), Z = ChildBox(n, s.upper);
  const oZone& w = Metrics.tWhere;
  oZone sign{w.left, w.top + Z.math, w.left + Metrics.dHalfSize[L], w.bottom - (A.height - A.math), 0, 0};
  Metrics.DrawPort->integralSign(&sign, 0, 1, 0, std::max(S / 8, Metrics.dTwo), 0);
  if (s.variable > 0 && Child(n, s.variable)) {
    // The variable's zone is its content; its own parentheses stand before it.
    const int32_t left = ChildBox(n, s.variable).left - ExtraParens(n, Child(n, s.variable));
    oZone d{w.left + left - DifferentialWidth(L) + DifferentialPad(L), w.top, 0, 0, w.math, 0};
    DrawTxt(L, Metrics.dItalic, "d", &d);
  }
}

void sEvalAt(Obj** n) {
  const int32_t L = Metrics.theSize, limits = LowerSize(LowerSize(L));
  SizeChild(n, 0, L);
  SizeChild(n, 1, limits);
  SizeChild(n, 2, limits);
  const Box E = ChildBox(n, 0), A = ChildBox(n, 1), Z = ChildBox(n, 2);
  const int32_t mw = std::max(A.width, Z.width);
  Metrics.tWidth = Metrics.dSixteen + mw + E.width;
  Metrics.tMath = std::max(Metrics.dOne + Z.height, E.math);
  Metrics.tHeight = Metrics.tMath + std::max(E.height - E.math, Metrics.dOne + A.height);
  Move(n, 0, Metrics.tWidth - E.width - Metrics.dFour, Metrics.tMath - E.math);
  Move(n, 1, mw - A.width, Metrics.tHeight - A.height);
  Move(n, 2, mw - Z.width, 0);
}

void dEvalAt(Obj** n) {
  DrawChildren(n);
  SetupDraw(n);
  const Box E = ChildBox(n, 0);
  const oZone& w = Metrics.tWhere;
  const int32_t x = w.left + E.left - Metrics.dFour;
  oGraphPort* p = Metrics.DrawPort;
  p->startLine(Metrics.dTwo);
  p->moveTo(x - Metrics.dTwo, w.top);
  p->lineTo(x - Metrics.dFour, w.top);
  p->lineTo(x - Metrics.dFour, w.bottom - Metrics.dTwo);
  p->line(Metrics.dTwo, 0);
  p->endLine();
}

namespace {
const char* LimitWord() {
  const char* word = GetOneString(181, kProgramMessages);
  return word ? word : "";
}
int32_t ArrowWidth() { return Metrics.SizePort->stringWidth("\xAE", Metrics.dSymbol[2]); }
}  // namespace

void sLimit(Obj** n) {
  const int32_t L = Metrics.theSize;
  SizeChild(n, 0, 2);
  SizeChild(n, 1, 2);
  SizeChild(n, 2, L);
  const Box V = ChildBox(n, 0), T = ChildBox(n, 1), E = ChildBox(n, 2);
  const int32_t lw = Metrics.SizePort->stringWidth(LimitWord(), Metrics.dPlain[L]);
  const int32_t W1 = V.width + 2 * ArrowWidth() + T.width;
  const int32_t up = Metrics.dOne + std::max({V.math, T.math, 0});
  const int32_t dn = std::max({V.height - V.math, T.height - T.math, 0});
  const int32_t W = std::max(W1, lw);
  Metrics.tMath = std::max(Metrics.dHalfSize[L], E.math);
  PlaceRow(n, 0, 1, W, W1, Metrics.tMath + Metrics.dHalfSize[L] + up);
  Metrics.tWidth = W + 3 * Metrics.dFour + E.width;
  Metrics.tHeight = Metrics.tMath + std::max(E.height - E.math, Metrics.dOne + Metrics.dHalfSize[L] + up + dn);
  Move(n, 2, Metrics.tWidth - E.width, Metrics.tMath - E.math);
}

void dLimit(Obj** n) {
  DrawChildren(n);
  SetupDraw(n);
  const int32_t L = Metrics.theSize;
  const Box V = ChildBox(n, 0), T = ChildBox(n, 1), E = ChildBox(n, 2);
  const oZone& w = Metrics.tWhere;
  Metrics.DrawPort->drawString(LimitWord(), Metrics.dPlain[L], w.left + (E.left - Metrics.dSize[L]) / 2 - Metrics.dTwo,
                       w.top + w.math + Metrics.dQuarterSize[L]);
  DrawMiddleSign(n, 0, 1, "\xAE", Metrics.dSymbol[2]);
  const int32_t dir = LimitDirection(n);
  if (dir != 0) {
    const char word[2] = {static_cast<char>(dir), 0};
    Metrics.DrawPort->drawString(word, Metrics.dPlain[0], w.left + T.right + Metrics.dTwo, w.top + T.top + V.math / 2);
  }
}
