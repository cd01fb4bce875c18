// Layout of powers, subscripts, function calls, fractions, derivative operators, roots,
// conditionals, absolute values, factorials and adjoints.
#include <algorithm>

#include "expr/obj.h"
#include "typeset/display.h"
#include "typeset/draw_context.h"
#include "typeset/expr_layout.h"
#include "typeset/graph_port.h"
#include "typeset/size_draw.h"

namespace {

// A copy of a child's zone, taken after sizing. Moving the child afterwards does not change it, so
// a handler can place several children from the same figures.
struct Box {
  int32_t left, top, right, bottom, width, height, math;
};

// The box of child i as its node's zone has it (all zero for a missing child).
Box ChildBox(Obj** n, int32_t i) {
  Obj** c = i < (*n)->count ? SubObj(n, i) : nullptr;
  if (!c) return Box{};
  const oZone& z = ObjZone(c);
  return Box{z.left, z.top, z.right, z.bottom, z.right - z.left, z.bottom - z.top, z.math};
}

// A missing child is skipped, which leaves ChildBox all zero for it. The level is restored on
// return, so siblings and the parent's own measures are not affected.
void SizeChild(DrawContext& dc, Obj** n, int32_t i, int32_t level) {
  Obj** c = i < (*n)->count ? SubObj(n, i) : nullptr;
  if (!c) return;
  ScopedValue atLevel(dc.theSize, level);
  SizeObj(dc, c);
}

// Moves by an offset from where sizing left the child, not to a position; two calls for one child
// add up.
void Move(Obj** n, int32_t i, int32_t dh, int32_t dv) {
  if (Obj** c = i < (*n)->count ? SubObj(n, i) : nullptr) OffsetObj(c, dh, dv);
}

void DrawChild(DrawContext& dc, Obj** n, int32_t i) {
  if (Obj** c = i < (*n)->count ? SubObj(n, i) : nullptr) DrawObj(dc, c);
}
void DrawChildren(DrawContext& dc, Obj** n) {
  for (int32_t i = 0; i < (*n)->count; ++i) DrawChild(dc, n, i);
}

int32_t T16(DrawContext& dc, int32_t L) { return dc.d16thSize[L]; }

// Level of an exponent (and a root's index): one below, and once more for a leaf.
int32_t ScriptLevel(Obj** n, int32_t L) {
  int32_t level = LowerSize(L);
  // A childless exponent goes down twice: the 2 in x^2 is lowered two steps, a sum in its place
  // only one.
  Obj** e = (*n)->count > 1 ? SubObj(n, 1) : nullptr;
  if (e && (*e)->count == 0) level = LowerSize(level);
  return level;
}

void SizeBaseAndScript(DrawContext& dc, Obj** n) {
  const int32_t L = dc.theSize;
  SizeChild(dc, n, 0, L);
  SizeChild(dc, n, 1, ScriptLevel(n, L));
}

// Draws at the axis of dc.tWhere, so SetupDraw must have run for the node itself. With t 1 and a
// box 40 wide, the line goes from left + 1 to left + 38.
void Bar(DrawContext& dc, int32_t t) {
  dc.DrawPort->startLine(t);
  dc.DrawPort->moveTo(dc.tWhere.left + t, dc.tWhere.top + dc.tWhere.math);
  dc.DrawPort->lineTo(dc.tWhere.right - 2 * t, dc.tWhere.top + dc.tWhere.math);
  dc.DrawPort->endLine();
}

bool IsNumberLeaf(Obj** c) { return c && IsCon(c); }

}  // namespace

// The exponent stays at the top and the base moves down to the axis. With base height 14 and axis
// 8, and exponent height 10 and axis 5, the axis is max(8 + 2, 10) = 10, the height 16, and the
// base drops by 2.
void sPow(DrawContext& dc, Obj** n) {
  SizeBaseAndScript(dc, n);
  const Box B = ChildBox(n, 0), E = ChildBox(n, 1);
  dc.tMath = std::max(B.math + E.math / 2, E.height);
  dc.tHeight = dc.tMath + B.height - B.math;
  dc.tWidth = B.width + E.width;
  Move(n, 0, 0, dc.tMath - B.math);
  Move(n, 1, B.width, 0);
}
void dPow(DrawContext& dc, Obj** n) { DrawChildren(dc, n); }

// childLevel must be the level the sizing handler would give that child, so a change of levels in
// sPow, sIndex or sFcall belongs here too. With any count but two the answer is false and
// childLevel is left untouched.
bool ScriptWidensAsARow(Obj** n, Obj** child, int32_t* childLevel) {
  // sPow, sIndex and sFcall put the second child right after the first, and their heights and
  // axes follow the children's heights and axes alone.
  const int32_t L = StoredLevel(n);
  if ((*n)->count != 2) return false;
  *childLevel = (*n)->type != oKind::Call && (*child)->index == 1 ? ScriptLevel(n, L) : L;
  return true;
}

void sIndex(DrawContext& dc, Obj** n) {
  SizeBaseAndScript(dc, n);
  const Box B = ChildBox(n, 0), S = ChildBox(n, 1);
  // The first term puts the subscript's axis on the base's bottom edge, the second keeps its top
  // from rising above the base's axis. Base height 14 and axis 8 with subscript height 10 and axis
  // 5 give max(19, 18) = 19, and the subscript moves down 9.
  dc.tHeight = std::max(B.height + S.height - S.math, B.math + S.height);
  dc.tMath = B.math;
  dc.tWidth = B.width + S.width;
  Move(n, 1, B.width, dc.tHeight - S.height);
}
void dIndex(DrawContext& dc, Obj** n) { DrawChildren(dc, n); }

void sFcall(DrawContext& dc, Obj** n) {
  SizeChild(dc, n, 0, dc.theSize);
  SizeChild(dc, n, 1, dc.theSize);
  const Box F = ChildBox(n, 0), A = ChildBox(n, 1);
  // Both children share one axis, so the parts above and below it are maximised separately.
  // Heights 14 and 20 with axes 8 and 12 give axis 12 and height 12 + 8 = 20; the first child
  // moves down 4.
  dc.tMath = std::max(F.math, A.math);
  dc.tHeight = dc.tMath + std::max(F.height - F.math, A.height - A.math);
  dc.tWidth = F.width + A.width;
  Move(n, 0, 0, dc.tMath - F.math);
  Move(n, 1, F.width, dc.tMath - A.math);
}
void dFcall(DrawContext& dc, Obj** n) { DrawChildren(dc, n); }

void sDiv(DrawContext& dc, Obj** n) {
  const int32_t L = dc.theSize, t = T16(dc, L);
  Obj** num = (*n)->count > 0 ? SubObj(n, 0) : nullptr;
  Obj** den = (*n)->count > 1 ? SubObj(n, 1) : nullptr;
  // Only when both parts are numbers do they shrink to level 2; otherwise both keep the fraction's
  // own level.
  const int32_t level = IsNumberLeaf(num) && IsNumberLeaf(den) ? 2 : L;
  SizeChild(dc, n, 0, level);
  SizeChild(dc, n, 1, level);
  const Box N = ChildBox(n, 0), D = ChildBox(n, 1);
  dc.tWidth = 2 * t + std::max(N.width, D.width);
  // The three t are the bar and its spacing. With heights 10 and 12 and t 1, the bar lies at 11,
  // the denominator starts at 13 and the whole is 25 high.
  dc.tHeight = N.height + D.height + 3 * t;
  dc.tMath = N.height + t;
  Move(n, 0, (dc.tWidth - N.width) / 2, 0);
  Move(n, 1, (dc.tWidth - D.width) / 2, N.height + 3 * t);
}
void dDiv(DrawContext& dc, Obj** n) {
  DrawChildren(dc, n);
  // Drawing the children sets dc up for them, so it is set up for this node again before its own
  // strokes. The other draw handlers here that add strokes or text keep the same order.
  SetupDraw(dc, n);
  Bar(dc, T16(dc, dc.theSize));
}

namespace {
// Variants 'u' and 'v' hold two children, the lower part first and the upper part second; the
// others are laid out with child 0 below the bar alone.
bool TwoChildDerivative(Obj** n) {
  const int32_t v = DerivVariant(n);
  return v == 'u' || v == 'v';
}
const char* DerivSign(Obj** n) {
  const int32_t v = DerivVariant(n);
  return v == 'd' || v == 'u' ? "d" : "\xA4";
}
// Sizing and drawing both measure the sign here, so the room reserved and the offset used when
// drawing agree.
oZone SignZone(DrawContext& dc, Obj** n, int32_t L) {
  oZone s{};
  SizeTxt(dc, L, dc.dPlain, DerivSign(n), &s);
  return s;
}
}  // namespace

void sPartial(DrawContext& dc, Obj** n) {
  const int32_t L = dc.theSize, t = T16(dc, L);
  const oZone s = SignZone(dc, n, L);
  const int32_t sw = t + (s.right - s.left), sh = s.bottom - s.top;
  if (!TwoChildDerivative(n)) {
    SizeChild(dc, n, 0, L);
    const Box x = ChildBox(n, 0);
    dc.tWidth = t + sw + x.width;
    dc.tMath = t + sh;
    // r is the axis shared by the sign and the child below the bar. With t 1, sign height 10 and
    // axis 6, and child axis 8, the bar is at 11, r is 21 and the child starts at 13.
    const int32_t r = dc.tMath + 2 * t + std::max(s.math, x.math);
    dc.tHeight = r + std::max(x.height - x.math, dc.tMath - dc.dOne - s.math);
    Move(n, 0, sw, r - x.math);
    return;
  }
  SizeChild(dc, n, 0, L);
  SizeChild(dc, n, 1, L);
  const Box x = ChildBox(n, 0), f = ChildBox(n, 1);
  dc.tWidth = sw + std::max(x.width, f.width);
  dc.tMath = t + f.height;
  dc.tHeight = f.height + x.height + 3 * t;
  // Each child is centred together with the sign before it. With sw 8 and widths 12 and 20, the
  // total is 28 and the lower child starts at 12; its sign starts at 4, leaving 4 free on either
  // side.
  Move(n, 0, (sw + dc.tWidth - x.width) / 2, f.height + 3 * t);
  Move(n, 1, (sw + dc.tWidth - f.width) / 2, 0);
}

void dPartial(DrawContext& dc, Obj** n) {
  DrawChildren(dc, n);
  SetupDraw(dc, n);
  const int32_t L = dc.theSize, t = T16(dc, L);
  const oZone where = dc.tWhere;
  Bar(dc, t);
  const char* sign = DerivSign(n);
  const oZone s = SignZone(dc, n, L);
  const int32_t sw = t + (s.right - s.left);
  if (!TwoChildDerivative(n)) {
    const Box x = ChildBox(n, 0);
    oZone lower{where.left + t, where.top + x.top, 0, 0, x.math, 0};
    DrawTxt(dc, L, dc.dPlain, sign, &lower);
    // The upper sign has no child of its own, so its place is derived from the left edge of the
    // lower one.
    oZone upper{where.left + t + x.left / 2, where.top, 0, 0, dc.dHalfSize[L] + dc.dQuarterSize[L], 0};
    DrawTxt(dc, L, dc.dPlain, sign, &upper);
    return;
  }
  Obj** xc = SubObj(n, 0);
  Obj** fc = (*n)->count > 1 ? SubObj(n, 1) : nullptr;
  const Box x = ChildBox(n, 0), f = ChildBox(n, 1);
  // Parentheses around a child take up room outside its zone, so the sign moves further left by
  // that much.
  const int32_t px = xc ? ExtraParens(dc, n, xc) : 0, pf = fc ? ExtraParens(dc, n, fc) : 0;
  oZone before_x{where.left + x.left - sw - px, where.top + x.top, 0, 0, x.math, 0};
  DrawTxt(dc, L, dc.dPlain, sign, &before_x);
  const int32_t m = dc.dHalfSize[L] + dc.dQuarterSize[L];
  // The top is chosen so that adding m lands on the upper child's axis, which puts sign and child
  // on one line.
  oZone before_f{where.left + f.left - sw - pf, where.top + f.top + f.math - m, 0, 0, m, 0};
  DrawTxt(dc, L, dc.dPlain, sign, &before_f);
}

void sSqrt(DrawContext& dc, Obj** n) {
  SizeChild(dc, n, 0, dc.theSize);
  const int32_t g = 2 * T16(dc, dc.theSize);
  const Box R = ChildBox(n, 0);
  // The radical takes half the radicand's height in width, so it widens as the radicand grows;
  // dFour leaves dTwo on either side of the radicand.
  dc.tWidth = R.height / 2 + R.width + dc.dFour;
  dc.tHeight = R.height + g;
  dc.tMath = R.math + g;
  Move(n, 0, R.height / 2 + dc.dTwo, g);
}
void dSqrt(DrawContext& dc, Obj** n) {
  DrawChildren(dc, n);
  SetupDraw(dc, n);
  const int32_t t = T16(dc, dc.theSize), q = dc.tHeight / 4;
  const oZone& w = dc.tWhere;
  oGraphPort* p = dc.DrawPort;
  p->startLine(t);
  // One stroke from the right end of the overbar back to the hook. With a height of 40, q is 10:
  // the overbar stops at left + 20, the foot is at left + 10, the hook turns at left + 5 and ends
  // at the left edge.
  p->moveTo(w.right - t - dc.dOne, w.top);
  p->lineTo(w.left + 2 * q, w.top);
  p->lineTo(w.left + q, w.bottom - t);
  p->lineTo(w.left + q / 2, w.top + w.math);
  p->line(-(q / 2), q / 2);
  p->endLine();
}

void sRoot(DrawContext& dc, Obj** n) {
  const int32_t L = dc.theSize, t = T16(dc, L), s = 2 * t;
  SizeChild(dc, n, 0, L);
  SizeChild(dc, n, 1, ScriptLevel(n, L));
  const Box R = ChildBox(n, 0), I = ChildBox(n, 1);
  const int32_t q = R.height / 4;
  // k and m are widths within the radical. They follow the radicand's height but have floors of 3
  // and 1, so the sign keeps its shape beside a low radicand.
  const int32_t k = q > 3 ? q : 3, m = q > 3 ? R.height / 8 : 1, h2 = R.height / 2;
  // Two empty boxes would divide by zero.
  const int32_t u = I.height + h2 != 0 ? (k * R.height) / (I.height + h2) : 0;
  // How far the index sticks out to the left and above. Both are 0 when it fits, and the radicand
  // moves by them further down.
  const int32_t a = std::max(I.width - 2 * u, 0), b = std::max(I.height - h2, 0);
  const int32_t e = R.height <= 10 ? 10 : 0;
  int32_t xi;
  // A wide index sets the total width itself; a narrower one is placed against the radical, whose
  // own parts then set the width.
  if (I.width > s + 2 * u && I.width > 2 * k) {
    xi = u + k + m - I.width + a;
    dc.tWidth = R.width + I.width + k - u + 3 * s + dc.dTwo + e;
  } else {
    xi = k + m - I.width / 2 - s + a;
    dc.tWidth = R.width + 2 * k + m + 2 * s + a + dc.dTwo + e;
  }
  int32_t yr = 2 * s, yi = 0;
  // An index lower than this is pushed down towards the radical. With radicand height 20, s 2 and
  // index height 6, the height is 26 and the index starts at 6; an index 16 high sets the height
  // itself, at 16 + 10 + 8 = 34.
  if (I.height < h2 + 2 * s) {
    dc.tHeight = R.height + 3 * s + b;
    yi = h2 - I.height + s;
  } else if (I.height == h2 + 2 * s) {
    dc.tHeight = R.height + 3 * s + b;
  } else {
    dc.tHeight = I.height + h2 + 4 * s;
  }
  // The axis lies half the radicand's height above the bottom, however far the index rises.
  dc.tMath = dc.tHeight - h2;
  const int32_t xk = 2 * k + m > 9 ? 2 * k + m : 8;
  Move(n, 0, xk + a + 2 * dc.dTwo, b + yr);
  Move(n, 1, xi + s, yi);
}
void dRoot(DrawContext& dc, Obj** n) {
  DrawChildren(dc, n);
  SetupDraw(dc, n);
  const int32_t t = T16(dc, dc.theSize);
  const Box R = ChildBox(n, 0);
  const oZone& w = dc.tWhere;
  // The radical is drawn from where sRoot placed the radicand, so the index layout need not be
  // worked out again.
  const int32_t X = w.left + R.left, B = w.top + R.bottom, q = R.height / 4;
  const int32_t k = R.width <= 10 || q < 4 ? 3 : q;
  oGraphPort* p = dc.DrawPort;
  p->startLine(t);
  p->moveTo(w.right - t, w.top + dc.dTwo + 2 * t);
  p->lineTo(w.right - t, w.top + 2 * t);
  p->lineTo(X - 2 * t - dc.dTwo, w.top + 2 * t);
  p->lineTo(X - k - 2 * t - dc.dTwo, B - t);
  p->lineTo(X - 2 * k - 2 * t - dc.dTwo, B - t - R.height / 2);
  // For a low radicand the quotients would shrink the hook to almost nothing, so it gets a fixed
  // step of one.
  if (q / 2 <= 1) p->line(-1, 1);
  else p->line(-(q / 2) / 2, q / 4);
  p->endLine();
}

void sConditional(DrawContext& dc, Obj** n) {
  SizeChild(dc, n, 0, dc.theSize);
  const Box Q = ChildBox(n, 0);
  // The 9 on the left is the brace's column, and the child moves right by the same 9.
  dc.tWidth = Q.width + 9;
  dc.tHeight = Q.height + dc.dTwo;
  dc.tMath = Q.math + dc.dOne;
  Move(n, 0, 9, dc.dOne);
}
void dConditional(DrawContext& dc, Obj** n) {
  DrawChildren(dc, n);
  SetupDraw(dc, n);
  const oZone& w = dc.tWhere;
  const int32_t mid = (w.top + w.bottom) / 2;
  oGraphPort* p = dc.DrawPort;
  p->startLine(dc.dOne);
  // The brace runs from its upper right end to the tip at the left edge, halfway down, and back
  // out. Most strokes are relative to the pen, so changing one shifts those after it until the
  // next lineTo.
  p->moveTo(w.left + dc.dEight, w.top);
  p->line(-dc.dTwo, 0);
  p->line(-dc.dTwo, dc.dTwo);
  p->lineTo(w.left + dc.dFour, mid - dc.dTwo);
  p->line(-dc.dFour, dc.dTwo);
  p->line(dc.dFour, dc.dTwo);
  p->lineTo(w.left + dc.dFour, w.bottom - 3);
  p->line(dc.dTwo, dc.dTwo);
  p->line(dc.dTwo, 0);
  p->endLine();
}

void sAbs(DrawContext& dc, Obj** n) {
  SizeChild(dc, n, 0, dc.theSize);
  const Box A = ChildBox(n, 0);
  // Five units on either side hold the bars; the child moves right by 5 to match.
  dc.tWidth = A.width + 10;
  dc.tHeight = A.height + dc.dTwo;
  dc.tMath = A.math + dc.dOne;
  Move(n, 0, 5, dc.dOne);
}
void dAbs(DrawContext& dc, Obj** n) {
  DrawChildren(dc, n);
  SetupDraw(dc, n);
  const int32_t t = T16(dc, dc.theSize);
  const oZone& w = dc.tWhere;
  oGraphPort* p = dc.DrawPort;
  p->startLine(t);
  p->moveTo(w.left + 1, w.top);
  p->lineTo(w.left + 1, w.bottom - t);
  // The right bar and both lower ends also step back by t, which keeps the thickness of the line
  // within the box.
  p->moveTo(w.right - t - 1, w.top);
  p->lineTo(w.right - t - 1, w.bottom - t);
  p->endLine();
}

void sFact(DrawContext& dc, Obj** n) {
  SizeChild(dc, n, 0, dc.theSize);
  const Box A = ChildBox(n, 0);
  oZone bang{};
  SizeTxt(dc, dc.theSize, dc.dPlain, "!", &bang);
  // The child stays where it was sized and the sign only adds width; height and axis are the
  // child's.
  dc.tWidth = A.width + (bang.right - bang.left);
  dc.tHeight = A.height;
  dc.tMath = A.math;
}
void dFact(DrawContext& dc, Obj** n) {
  DrawChildren(dc, n);
  SetupDraw(dc, n);
  Obj** a = SubObj(n, 0);
  // The sign goes after any closing parenthesis, which lies outside the child's zone. Without a
  // child it starts at the left edge.
  const int32_t x = dc.tWhere.left + (a ? ExtraParens(dc, n, a) + ObjZone(a).right : 0);
  oZone z{x, dc.tWhere.top, x, dc.tWhere.bottom, dc.tWhere.math, 0};
  DrawTxt(dc, dc.theSize, dc.dPlain, "!", &z);
}

void sAdjoint(DrawContext& dc, Obj** n) {
  SizeChild(dc, n, 0, dc.theSize);
  const Box A = ChildBox(n, 0);
  // Half a font size on the right is kept for the cross that dAdjoint draws.
  dc.tWidth = A.width + dc.dHalfSize[dc.theSize];
  dc.tHeight = A.height;
  dc.tMath = A.math;
}
void dAdjoint(DrawContext& dc, Obj** n) {
  DrawChildren(dc, n);
  SetupDraw(dc, n);
  // h is half the crossbar, rounded up so that a q of 1 still gives a visible bar. With q 5, h is
  // 3 and the bar runs from right - 8 to right - 2, centred on the upright at right - 5.
  const int32_t L = dc.theSize, q = dc.dQuarterSize[L], h = (q + 1) / 2;
  const oZone& w = dc.tWhere;
  oGraphPort* p = dc.DrawPort;
  p->startLine(dc.dHalf);
  p->moveTo(w.right - q - h, w.top + h);
  p->line(2 * h, 0);
  p->moveTo(w.right - q, w.top);
  p->line(0, dc.dHalfSize[L]);
  p->endLine();
}
