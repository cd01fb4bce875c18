// Layout of the operators that carry limits: sums, products over a range, integrals,
// evaluation bars and limits. A missing limit counts as an empty box.
#include <algorithm>

#include "core/messages.h"
#include "expr/obj.h"
#include "typeset/display.h"
#include "typeset/draw_context.h"
#include "typeset/expr_layout.h"
#include "typeset/graph_port.h"
#include "typeset/size_draw.h"

namespace {

// Edges are in the parent's coordinates and math is measured down from top. A value-initialized
// Box is all zeros with present false, so the sums and maxima below need no test for a missing
// limit.
struct Box {
  bool present;
  int32_t left, top, right, bottom, width, height, math;
};

Obj** Child(Obj** n, int32_t i) { return i < (*n)->count ? SubObj(n, i) : nullptr; }

// Takes a copy of the child's zone: a later Move does not change it, so the sizing methods read
// each Box after SizeChild, and widths and heights stay usable while the children are being
// placed.
Box ChildBox(Obj** n, int32_t i) {
  Obj** c = Child(n, i);
  if (!c) return Box{};
  const oZone& z = ObjZone(c);
  return Box{true, z.left, z.top, z.right, z.bottom, z.right - z.left, z.bottom - z.top, z.math};
}

void SizeChild(DrawContext& dc, Obj** n, int32_t i, int32_t level) {
  Obj** c = Child(n, i);
  if (!c) return;
  ScopedValue atLevel(dc.theSize, level);
  SizeObj(dc, c);
}

// The shift is relative. The sizing methods pass the wanted left and top as the shift, which
// presumes that the freshly sized child lies at 0, 0.
void Move(Obj** n, int32_t i, int32_t dh, int32_t dv) {
  if (Obj** c = Child(n, i)) OffsetObj(c, dh, dv);
}

// The draw methods call this before SetupDraw because the children are drawn through the same dc;
// theSize and tWhere are read only after SetupDraw has run for n.
void DrawChildren(DrawContext& dc, Obj** n) {
  for (int32_t i = 0; i < (*n)->count; ++i)
    if (Obj** c = SubObj(n, i)) DrawObj(dc, c);
}

// The lower row of index (or variable) V, a middle sign of width ew and lower limit T.
struct Row {
  // up and dn are the extents above and below the row's own math line, not the operator's.
  int32_t width, up, dn;
};

// Without T no sign is drawn, so the row is just V. With T, twice the sign's width is reserved
// between them, half of it as space: V 10 wide, sign 6 and T 8 give 10 + 12 + 8 = 30. ht keeps
// room for the sign when both limits are flat.
Row LowerRow(DrawContext& dc, const Box& V, const Box& T, int32_t ew) {
  const int32_t ht = dc.dTinySize / 2;
  if (!T.present)
    return Row{V.width, V.math, V.height - V.math};
  return Row{V.width + 2 * ew + T.width, std::max({V.math, ht, T.math}),
             std::max({V.height - V.math, ht, T.height - T.math})};
}

// Centres a row of width W1 in the width W, with the math lines of V and T both on axis. With W
// 40, W1 30, V 10 wide and T 8 wide, V starts at 5 and T at 35 - 8 = 27.
void PlaceRow(Obj** n, int32_t vi, int32_t ti, int32_t W, int32_t W1, int32_t axis) {
  const Box V = ChildBox(n, vi), T = ChildBox(n, ti);
  if (V.present) Move(n, vi, (W - W1) / 2, axis - V.math);
  if (T.present) Move(n, ti, (W + W1) / 2 - T.width, axis - T.math);
}

// The middle sign of a lower row, between V and T.
void DrawMiddleSign(DrawContext& dc, Obj** n, int32_t vi, int32_t ti, const char* sign, int32_t font) {
  const Box V = ChildBox(n, vi), T = ChildBox(n, ti);
  // Starts a quarter of the way from V to T, which centres a sign half as wide as the gap: between
  // V ending at 15 and T starting at 27 it is (45 + 27) / 4 = 18, so a sign 6 wide has 3 free on
  // each side.
  dc.DrawPort->drawString(sign, font, dc.tWhere.left + (3 * V.right + T.left) / 4,
                       dc.tWhere.top + V.top + V.math + dc.dTwo);
}

// Must measure the font that dSum and dProd draw the sign in, or the gap left by LowerRow no
// longer fits it.
int32_t EqualsWidth(DrawContext& dc) { return dc.SizePort->stringWidth("=", dc.dTinyFont); }

}  // namespace

void sSum(DrawContext& dc, Obj** n) {
  const int32_t L = dc.theSize;
  for (int32_t i = 0; i < 3; ++i) SizeChild(dc, n, i, 2);
  const Box V = ChildBox(n, 0), T = ChildBox(n, 1), U = ChildBox(n, 2);
  const int32_t sw = dc.SizePort->stringWidth("\xE5", dc.dSymbol[L]);
  const Row r = LowerRow(dc, V, T, EqualsWidth(dc));
  const int32_t ht = dc.dTinySize / 2;
  const int32_t W = std::max({sw, r.width, U.width});
  dc.tWidth = W;
  // Stacks the upper limit, the sign and the lower row. With U 10 high, dSize 24, dHalfSize 12, ht
  // 4, up 6 and dn 3, the height is 47 and tMath 26; the row's axis is then 26 + 12 + 6 = 44, and
  // its bottom 47 meets the operator's.
  dc.tHeight = U.height + dc.dSize[L] + ht + r.up + r.dn;
  dc.tMath = U.height + dc.dHalfSize[L] + ht;
  PlaceRow(n, 0, 1, W, r.width, dc.tMath + dc.dHalfSize[L] + r.up);
  Move(n, 2, (W - U.width) / 2, dc.dQuarterSize[L]);
}

void dSum(DrawContext& dc, Obj** n) {
  DrawChildren(dc, n);
  SetupDraw(dc, n);
  const int32_t L = dc.theSize;
  const oZone& w = dc.tWhere;
  dc.DrawPort->drawString("\xE5", dc.dSymbol[L], (w.left + w.right - dc.dSize[L]) / 2 + dc.dEighthSize[L],
                       w.top + w.math + dc.dQuarterSize[L]);
  // Same condition as in LowerRow, which leaves no gap for a sign when the limit is missing.
  if (Child(n, 1)) DrawMiddleSign(dc, n, 0, 1, "=", dc.dTinyFont);
}

void sProd(DrawContext& dc, Obj** n) {
  const int32_t L = dc.theSize;
  SizeChild(dc, n, 0, L);
  for (int32_t i = 1; i < 4; ++i) SizeChild(dc, n, i, 2);
  const Box B = ChildBox(n, 0), V = ChildBox(n, 1), T = ChildBox(n, 2), U = ChildBox(n, 3);
  const int32_t pw = dc.SizePort->stringWidth("\xD5", dc.dSymbol[L]);
  const Row r = LowerRow(dc, V, T, EqualsWidth(dc));
  const int32_t ht = dc.dTinySize / 2;
  const int32_t W = std::max({pw, r.width, U.width});
  // Height of the sign with its limits alone; it is replaced below once the body in slot 0 is
  // counted in.
  dc.tHeight = U.height + dc.dSize[L] + ht + r.up + r.dn;
  dc.tMath = std::max(dc.dHalfSize[L] + U.height + ht, B.math);
  const int32_t axis = dc.tMath + dc.dHalfSize[L] + r.up;
  PlaceRow(n, 1, 2, W, r.width, axis);
  // Measured up from the lower row rather than from the top, so the upper limit follows the sign
  // when a tall body pushes tMath down.
  Move(n, 3, (W - U.width) / 2 + dc.dEighthSize[L], (axis - T.math) - (dc.dSize[L] + U.height + dc.dQuarterSize[L]));
  dc.tWidth = W + dc.dFour + B.width;
  dc.tHeight = dc.tMath + std::max(dc.tHeight - dc.tMath, B.height - B.math) + dc.dOne;
  Move(n, 0, dc.tWidth - B.width - dc.dTwo, dc.tMath - B.math);
}

void dProd(DrawContext& dc, Obj** n) {
  DrawChildren(dc, n);
  SetupDraw(dc, n);
  const int32_t L = dc.theSize;
  const Box B = ChildBox(n, 0);
  const oZone& w = dc.tWhere;
  // Centres the sign in the room left of the body, taking that room from the body's stored
  // position instead of working out the column width again.
  dc.DrawPort->drawString("\xD5", dc.dSymbol[L], w.left + (B.left - dc.dSize[L]) / 2,
                       w.top + w.math + dc.dQuarterSize[L]);
  if (Child(n, 2)) DrawMiddleSign(dc, n, 1, 2, "=", dc.dTinyFont);
}

namespace {
// An integral has its integrand (which carries its differential), then its lower and upper
// limits; the form with four slots names its variable of integration in the second slot, and
// that variable is shown after the integrand as its differential d x.
struct IntegralSlots {
  // variable is -1 when no slot names it; callers test for > 0, as slot 0 is the integrand.
  int32_t variable, lower, upper;
};
IntegralSlots SlotsOf(Obj** n) {
  if ((*n)->count >= 4) return IntegralSlots{1, 2, 3};
  return IntegralSlots{-1, 1, 2};
}

// The "d" before a named variable of integration is set as the differential's name is in an
// integrand: the room of a one-letter name, the letter drawn with an operator name's doubled
// left pad.
int32_t DifferentialWidth(DrawContext& dc, int32_t L) { return TxtWidth(dc, L, dc.dItalic, "d", 1) + 2 * dc.dEighthSize[L] + 2 + dc.dOne; }
// Equals everything in DifferentialWidth except the letter's TxtWidth and dOne, so the letter ends
// dOne before the variable.
int32_t DifferentialPad(DrawContext& dc, int32_t L) { return 2 * (dc.dEighthSize[L] + 1); }
}  // namespace

void sInteg(DrawContext& dc, Obj** n) {
  const int32_t L = dc.theSize;
  const IntegralSlots s = SlotsOf(n);
  SizeChild(dc, n, 0, L);
  if (s.variable > 0) SizeChild(dc, n, s.variable, L);
  SizeChild(dc, n, s.lower, LowerSize(L));
  SizeChild(dc, n, s.upper, LowerSize(L));
  const Box E = ChildBox(n, 0), A = ChildBox(n, s.lower), Z = ChildBox(n, s.upper);
  const Box V = s.variable > 0 ? ChildBox(n, s.variable) : Box{};
  const int32_t tail = V.present ? DifferentialWidth(dc, L) + V.width : 0;
  const int32_t S = dc.dSize[L], h = S / 2, k = h / 4;
  // The integrand starts at the further right edge of the two limits, and h stays free at the far
  // right. With S 24, h is 12 and k 3; limits Z 8 wide and A 10 wide end at 23 and 19, so an
  // integrand 30 wide starts at 23 and the width is 65.
  dc.tWidth = 2 * h + std::max(k + Z.width, A.width - k) + E.width + tail;
  // Keeps the upper limit's math line at least S above the integral's, as the next line keeps the
  // lower limit's at least S below it.
  dc.tMath = std::max({S + Z.math, E.math, V.math});
  dc.tHeight = dc.tMath + std::max({E.height - E.math, V.height - V.math, S + A.height - A.math});
  Move(n, 0, dc.tWidth - tail - E.width - h, dc.tMath - E.math);
  if (V.present) Move(n, s.variable, dc.tWidth - V.width - h, dc.tMath - V.math);
  Move(n, s.lower, h - k, dc.tHeight - A.height);
  Move(n, s.upper, h + k, 0);
}

void dInteg(DrawContext& dc, Obj** n) {
  DrawChildren(dc, n);
  SetupDraw(dc, n);
  const int32_t L = dc.theSize, S = dc.dSize[L];
  const IntegralSlots s = SlotsOf(n);
  const Box A = ChildBox(n, s.lower), Z = ChildBox(n, s.upper);
  const oZone& w = dc.tWhere;
  // The sign runs from the math line of the upper limit to that of the lower one; a missing limit
  // lets it reach the zone's edge.
  oZone sign{w.left, w.top + Z.math, w.left + dc.dHalfSize[L], w.bottom - (A.height - A.math), 0, 0};
  dc.DrawPort->integralSign(&sign, 0, 1, 0, std::max(S / 8, dc.dTwo), 0);
  if (s.variable > 0 && Child(n, s.variable)) {
    // The variable's zone is its content; its own parentheses stand before it.
    const int32_t left = ChildBox(n, s.variable).left - ExtraParens(dc, n, Child(n, s.variable));
    // Only left, top and math are filled in; math is an offset from top, as in tWhere.
    oZone d{w.left + left - DifferentialWidth(dc, L) + DifferentialPad(dc, L), w.top, 0, 0, w.math, 0};
    DrawTxt(dc, L, dc.dItalic, "d", &d);
  }
}

void sEvalAt(DrawContext& dc, Obj** n) {
  const int32_t L = dc.theSize, limits = LowerSize(LowerSize(L));
  SizeChild(dc, n, 0, L);
  SizeChild(dc, n, 1, limits);
  SizeChild(dc, n, 2, limits);
  const Box E = ChildBox(n, 0), A = ChildBox(n, 1), Z = ChildBox(n, 2);
  const int32_t mw = std::max(A.width, Z.width);
  dc.tWidth = dc.dSixteen + mw + E.width;
  // Each limit stays wholly on its own side of the math line, dOne away from it, so the two cannot
  // overlap even beside a flat expression.
  dc.tMath = std::max(dc.dOne + Z.height, E.math);
  dc.tHeight = dc.tMath + std::max(E.height - E.math, dc.dOne + A.height);
  Move(n, 0, dc.tWidth - E.width - dc.dFour, dc.tMath - E.math);
  // Both limits end at mw, flush right against the bar that dEvalAt draws between them and the
  // expression.
  Move(n, 1, mw - A.width, dc.tHeight - A.height);
  Move(n, 2, mw - Z.width, 0);
}

void dEvalAt(DrawContext& dc, Obj** n) {
  DrawChildren(dc, n);
  SetupDraw(dc, n);
  const Box E = ChildBox(n, 0);
  const oZone& w = dc.tWhere;
  const int32_t x = w.left + E.left - dc.dFour;
  oGraphPort* p = dc.DrawPort;
  // One open path: a short hook at the top, the bar down, and a hook back to the right. The last
  // step is relative, unlike the lineTo calls.
  p->startLine(dc.dTwo);
  p->moveTo(x - dc.dTwo, w.top);
  p->lineTo(x - dc.dFour, w.top);
  p->lineTo(x - dc.dFour, w.bottom - dc.dTwo);
  p->line(dc.dTwo, 0);
  p->endLine();
}

namespace {
// Shared by sLimit and dLimit so that the measured word is the drawn one; an absent message
// becomes an empty word of no letters.
const char* LimitWord() {
  const char* word = GetOneString(181, kProgramMessages);
  return word ? word : "";
}
// Font 2 whatever the operator's size, matching the level at which sLimit sizes the variable and
// its target.
int32_t ArrowWidth(DrawContext& dc) { return dc.SizePort->stringWidth("\xAE", dc.dSymbol[2]); }
}  // namespace

void sLimit(DrawContext& dc, Obj** n) {
  const int32_t L = dc.theSize;
  SizeChild(dc, n, 0, 2);
  SizeChild(dc, n, 1, 2);
  SizeChild(dc, n, 2, L);
  const Box V = ChildBox(n, 0), T = ChildBox(n, 1), E = ChildBox(n, 2);
  const int32_t lw = dc.SizePort->stringWidth(LimitWord(), dc.dPlain[L]);
  // Unlike LowerRow, the arrow's room is reserved even without a target, since dLimit draws the
  // arrow unconditionally.
  const int32_t W1 = V.width + 2 * ArrowWidth(dc) + T.width;
  const int32_t up = dc.dOne + std::max({V.math, T.math, 0});
  const int32_t dn = std::max({V.height - V.math, T.height - T.math, 0});
  const int32_t W = std::max(W1, lw);
  dc.tMath = std::max(dc.dHalfSize[L], E.math);
  PlaceRow(n, 0, 1, W, W1, dc.tMath + dc.dHalfSize[L] + up);
  dc.tWidth = W + 3 * dc.dFour + E.width;
  // dOne counts twice, in up and here, which leaves a margin under the row. With dHalfSize 12,
  // tMath 12, dOne 1, up 6 and dn 2, the row ends at 32 and the height is 33.
  dc.tHeight = dc.tMath + std::max(E.height - E.math, dc.dOne + dc.dHalfSize[L] + up + dn);
  Move(n, 2, dc.tWidth - E.width, dc.tMath - E.math);
}

void dLimit(DrawContext& dc, Obj** n) {
  DrawChildren(dc, n);
  SetupDraw(dc, n);
  const int32_t L = dc.theSize;
  const Box V = ChildBox(n, 0), T = ChildBox(n, 1), E = ChildBox(n, 2);
  const oZone& w = dc.tWhere;
  dc.DrawPort->drawString(LimitWord(), dc.dPlain[L], w.left + (E.left - dc.dSize[L]) / 2 - dc.dTwo,
                       w.top + w.math + dc.dQuarterSize[L]);
  DrawMiddleSign(dc, n, 0, 1, "\xAE", dc.dSymbol[2]);
  const int32_t dir = LimitDirection(n);
  // LimitDirection gives the character to show, or 0 for none. It goes just right of the target,
  // and sLimit counts no width for it beyond the gap before the expression.
  if (dir != 0) {
    const char word[2] = {static_cast<char>(dir), 0};
    dc.DrawPort->drawString(word, dc.dPlain[0], w.left + T.right + dc.dTwo, w.top + T.top + V.math / 2);
  }
}
