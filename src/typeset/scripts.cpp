// Layout of powers, subscripts, function calls, fractions, derivative operators, roots,
// conditionals, absolute values, factorials and adjoints.
#include <algorithm>

#include "expr/obj.h"
#include "typeset/display.h"
#include "typeset/display_metrics.h"
#include "typeset/expr_layout.h"
#include "typeset/graph_port.h"
#include "typeset/size_draw.h"

namespace {

struct Box {
  int32_t left, top, right, bottom, width, height, math;
};

// The box of child i as its node's zone has it (all zero for a missing child).
Box ChildBox(Obj** n, int32_t i) {
  Obj** c = i < (*n)->count ? SubObj(n, i) : nullptr;
  if (!c) return Box{};
  const oZone& z = (*c)->zone;
  return Box{z.left, z.top, z.right, z.bottom, z.right - z.left, z.bottom - z.top, z.math};
}

void SizeChild(Obj** n, int32_t i, int32_t level) {
  Obj** c = i < (*n)->count ? SubObj(n, i) : nullptr;
  if (!c) return;
  const int32_t saved = Metrics.theSize;
  Metrics.theSize = level;
  SizeObj(c);
  Metrics.theSize = saved;
}

void Move(Obj** n, int32_t i, int32_t dh, int32_t dv) {
  if (Obj** c = i < (*n)->count ? SubObj(n, i) : nullptr) OffsetObj(c, dh, dv);
}

void DrawChild(Obj** n, int32_t i) {
  if (Obj** c = i < (*n)->count ? SubObj(n, i) : nullptr) DrawObj(c);
}
void DrawChildren(Obj** n) {
  for (int32_t i = 0; i < (*n)->count; ++i) DrawChild(n, i);
}

int32_t T16(int32_t L) { return Metrics.d16thSize[L]; }

// Level of an exponent (and a root's index): one below, and once more for a leaf.
int32_t ScriptLevel(Obj** n, int32_t L) {
  int32_t level = LowerSize(L);
  Obj** e = (*n)->count > 1 ? SubObj(n, 1) : nullptr;
  if (e && (*e)->count == 0) level = LowerSize(level);
  return level;
}

void SizeBaseAndScript(Obj** n) {
  const int32_t L = Metrics.theSize;
  SizeChild(n, 0, L);
  SizeChild(n, 1, ScriptLevel(n, L));
}

void Bar(int32_t t) {
  Metrics.DrawPort->startLine(t);
  Metrics.DrawPort->moveTo(Metrics.tWhere.left + t, Metrics.tWhere.top + Metrics.tWhere.math);
  Metrics.DrawPort->lineTo(Metrics.tWhere.right - 2 * t, Metrics.tWhere.top + Metrics.tWhere.math);
  Metrics.DrawPort->endLine();
}

bool IsNumberLeaf(Obj** c) { return c && IsCon(c); }

}  // namespace

void sPow(Obj** n) {
  SizeBaseAndScript(n);
  const Box B = ChildBox(n, 0), E = ChildBox(n, 1);
  Metrics.tMath = std::max(B.math + E.math / 2, E.height);
  Metrics.tHeight = Metrics.tMath + B.height - B.math;
  Metrics.tWidth = B.width + E.width;
  Move(n, 0, 0, Metrics.tMath - B.math);
  Move(n, 1, B.width, 0);
}
void dPow(Obj** n) { DrawChildren(n); }

void sIndex(Obj** n) {
  SizeBaseAndScript(n);
  const Box B = ChildBox(n, 0), S = ChildBox(n, 1);
  Metrics.tHeight = std::max(B.height + S.height - S.math, B.math + S.height);
  Metrics.tMath = B.math;
  Metrics.tWidth = B.width + S.width;
  Move(n, 1, B.width, Metrics.tHeight - S.height);
}
void dIndex(Obj** n) { DrawChildren(n); }

void sFcall(Obj** n) {
  SizeChild(n, 0, Metrics.theSize);
  SizeChild(n, 1, Metrics.theSize);
  const Box F = ChildBox(n, 0), A = ChildBox(n, 1);
  Metrics.tMath = std::max(F.math, A.math);
  Metrics.tHeight = Metrics.tMath + std::max(F.height - F.math, A.height - A.math);
  Metrics.tWidth = F.width + A.width;
  Move(n, 0, 0, Metrics.tMath - F.math);
  Move(n, 1, F.width, Metrics.tMath - A.math);
}
void dFcall(Obj** n) { DrawChildren(n); }

void sDiv(Obj** n) {
  const int32_t L = Metrics.theSize, t = T16(L);
  Obj** num = (*n)->count > 0 ? SubObj(n, 0) : nullptr;
  Obj** den = (*n)->count > 1 ? SubObj(n, 1) : nullptr;
  const int32_t level = IsNumberLeaf(num) && IsNumberLeaf(den) ? 2 : L;
  SizeChild(n, 0, level);
  SizeChild(n, 1, level);
  const Box N = ChildBox(n, 0), D = ChildBox(n, 1);
  Metrics.tWidth = 2 * t + std::max(N.width, D.width);
  Metrics.tHeight = N.height + D.height + 3 * t;
  Metrics.tMath = N.height + t;
  Move(n, 0, (Metrics.tWidth - N.width) / 2, 0);
  Move(n, 1, (Metrics.tWidth - D.width) / 2, N.height + 3 * t);
}
void dDiv(Obj** n) {
  DrawChildren(n);
  SetupDraw(n);
  Bar(T16(Metrics.theSize));
}

namespace {
bool TwoChildDerivative(Obj** n) {
  const int32_t v = DerivVariant(n);
  return v == 'u' || v == 'v';
}
const char* DerivSign(Obj** n) {
  const int32_t v = DerivVariant(n);
  return v == 'd' || v == 'u' ? "d" : "\xA4";
}
oZone SignZone(Obj** n, int32_t L) {
  oZone s{};
  SizeTxt(L, Metrics.dPlain, DerivSign(n), &s);
  return s;
}
}  // namespace

void sPartial(Obj** n) {
  const int32_t L = Metrics.theSize, t = T16(L);
  const oZone s = SignZone(n, L);
  const int32_t sw = t + (s.right - s.left), sh = s.bottom - s.top;
  if (!TwoChildDerivative(n)) {
    SizeChild(n, 0, L);
    const Box x = ChildBox(n, 0);
    Metrics.tWidth = t + sw + x.width;
    Metrics.tMath = t + sh;
    const int32_t r = Metrics.tMath + 2 * t + std::max(s.math, x.math);
    Metrics.tHeight = r + std::max(x.height - x.math, Metrics.tMath - Metrics.dOne - s.math);
    Move(n, 0, sw, r - x.math);
    return;
  }
  SizeChild(n, 0, L);
  SizeChild(n, 1, L);
  const Box x = ChildBox(n, 0), f = ChildBox(n, 1);
  Metrics.tWidth = sw + std::max(x.width, f.width);
  Metrics.tMath = t + f.height;
  Metrics.tHeight = f.height + x.height + 3 * t;
  Move(n, 0, (sw + Metrics.tWidth - x.width) / 2, f.height + 3 * t);
  Move(n, 1, (sw + Metrics.tWidth - f.width) / 2, 0);
}

void dPartial(Obj** n) {
  DrawChildren(n);
  SetupDraw(n);
  const int32_t L = Metrics.theSize, t = T16(L);
  const oZone where = Metrics.tWhere;
  Bar(t);
  const char* sign = DerivSign(n);
  const oZone s = SignZone(n, L);
  const int32_t sw = t + (s.right - s.left);
  if (!TwoChildDerivative(n)) {
    const Box x = ChildBox(n, 0);
    oZone lower{where.left + t, where.top + x.top, 0, 0, x.math, 0};
    DrawTxt(L, Metrics.dPlain, sign, &lower);
    oZone upper{where.left + t + x.left / 2, where.top, 0, 0, Metrics.dHalfSize[L] + Metrics.dQuarterSize[L], 0};
    DrawTxt(L, Metrics.dPlain, sign, &upper);
    return;
  }
  Obj** xc = SubObj(n, 0);
  Obj** fc = (*n)->count > 1 ? SubObj(n, 1) : nullptr;
  const Box x = ChildBox(n, 0), f = ChildBox(n, 1);
  const int32_t px = xc ? ExtraParens(n, xc) : 0, pf = fc ? ExtraParens(n, fc) : 0;
  oZone before_x{where.left + x.left - sw - px, where.top + x.top, 0, 0, x.math, 0};
  DrawTxt(L, Metrics.dPlain, sign, &before_x);
  const int32_t m = Metrics.dHalfSize[L] + Metrics.dQuarterSize[L];
  oZone before_f{where.left + f.left - sw - pf, where.top + f.top + f.math - m, 0, 0, m, 0};
  DrawTxt(L, Metrics.dPlain, sign, &before_f);
}

void sSqrt(Obj** n) {
  SizeChild(n, 0, Metrics.theSize);
  const int32_t g = 2 * T16(Metrics.theSize);
  const Box R = ChildBox(n, 0);
  Metrics.tWidth = R.height / 2 + R.width + Metrics.dFour;
  Metrics.tHeight = R.height + g;
  Metrics.tMath = R.math + g;
  Move(n, 0, R.height / 2 + Metrics.dTwo, g);
}
void dSqrt(Obj** n) {
  DrawChildren(n);
  SetupDraw(n);
  const int32_t t = T16(Metrics.theSize), q = Metrics.tHeight / 4;
  const oZone& w = Metrics.tWhere;
  oGraphPort* p = Metrics.DrawPort;
  p->startLine(t);
  p->moveTo(w.right - t - Metrics.dOne, w.top);
  p->lineTo(w.left + 2 * q, w.top);
  p->lineTo(w.left + q, w.bottom - t);
  p->lineTo(w.left + q / 2, w.top + w.math);
  p->line(-(q / 2), q / 2);
  p->endLine();
}

void sRoot(Obj** n) {
  const int32_t L = Metrics.theSize, t = T16(L), s = 2 * t;
  SizeChild(n, 0, L);
  SizeChild(n, 1, ScriptLevel(n, L));
  const Box R = ChildBox(n, 0), I = ChildBox(n, 1);
  const int32_t q = R.height / 4;
  const int32_t k = q > 3 ? q : 3, m = q > 3 ? R.height / 8 : 1, h2 = R.height / 2;
  // Two empty boxes would divide by zero.
  const int32_t u = I.height + h2 != 0 ? (k * R.height) / (I.height + h2) : 0;
  const int32_t a = std::max(I.width - 2 * u, 0), b = std::max(I.height - h2, 0);
  const int32_t e = R.height <= 10 ? 10 : 0;
  int32_t xi;
  if (I.width > s + 2 * u && I.width > 2 * k) {
    xi = u + k + m - I.width + a;
    Metrics.tWidth = R.width + I.width + k - u + 3 * s + Metrics.dTwo + e;
  } else {
    xi = k + m - I.width / 2 - s + a;
    Metrics.tWidth = R.width + 2 * k + m + 2 * s + a + Metrics.dTwo + e;
  }
  int32_t yr = 2 * s, yi = 0;
  if (I.height < h2 + 2 * s) {
    Metrics.tHeight = R.height + 3 * s + b;
    yi = h2 - I.height + s;
  } else if (I.height == h2 + 2 * s) {
    Metrics.tHeight = R.height + 3 * s + b;
  } else {
    Metrics.tHeight = I.height + h2 + 4 * s;
  }
  Metrics.tMath = Metrics.tHeight - h2;
  const int32_t xk = 2 * k + m > 9 ? 2 * k + m : 8;
  Move(n, 0, xk + a + 2 * Metrics.dTwo, b + yr);
  Move(n, 1, xi + s, yi);
}
void dRoot(Obj** n) {
  DrawChildren(n);
  SetupDraw(n);
  const int32_t t = T16(Metrics.theSize);
  const Box R = ChildBox(n, 0);
  const oZone& w = Metrics.tWhere;
  const int32_t X = w.left + R.left, B = w.top + R.bottom, q = R.height / 4;
  const int32_t k = R.width <= 10 || q < 4 ? 3 : q;
  oGraphPort* p = Metrics.DrawPort;
  p->startLine(t);
  p->moveTo(w.right - t, w.top + Metrics.dTwo + 2 * t);
  p->lineTo(w.right - t, w.top + 2 * t);
  p->lineTo(X - 2 * t - Metrics.dTwo, w.top + 2 * t);
  p->lineTo(X - k - 2 * t - Metrics.dTwo, B - t);
  p->lineTo(X - 2 * k - 2 * t - Metrics.dTwo, B - t - R.height / 2);
  if (q / 2 <= 1) p->line(-1, 1);
  else p->line(-(q / 2) / 2, q / 4);
  p->endLine();
}

void sConditional(Obj** n) {
  SizeChild(n, 0, Metrics.theSize);
  const Box Q = ChildBox(n, 0);
  Metrics.tWidth = Q.width + 9;
  Metrics.tHeight = Q.height + Metrics.dTwo;
  Metrics.tMath = Q.math + Metrics.dOne;
  Move(n, 0, 9, Metrics.dOne);
}
void dConditional(Obj** n) {
  DrawChildren(n);
  SetupDraw(n);
  const oZone& w = Metrics.tWhere;
  const int32_t mid = (w.top + w.bottom) / 2;
  oGraphPort* p = Metrics.DrawPort;
  p->startLine(Metrics.dOne);
  p->moveTo(w.left + Metrics.dEight, w.top);
  p->line(-Metrics.dTwo, 0);
  p->line(-Metrics.dTwo, Metrics.dTwo);
  p->lineTo(w.left + Metrics.dFour, mid - Metrics.dTwo);
  p->line(-Metrics.dFour, Metrics.dTwo);
  p->line(Metrics.dFour, Metrics.dTwo);
  p->lineTo(w.left + Metrics.dFour, w.bottom - 3);
  p->line(Metrics.dTwo, Metrics.dTwo);
  p->line(Metrics.dTwo, 0);
  p->endLine();
}

void sAbs(Obj** n) {
  SizeChild(n, 0, Metrics.theSize);
  const Box A = ChildBox(n, 0);
  Metrics.tWidth = A.width + 10;
  Metrics.tHeight = A.height + Metrics.dTwo;
  Metrics.tMath = A.math + Metrics.dOne;
  Move(n, 0, 5, Metrics.dOne);
}
void dAbs(Obj** n) {
  DrawChildren(n);
  SetupDraw(n);
  const int32_t t = T16(Metrics.theSize);
  const oZone& w = Metrics.tWhere;
  oGraphPort* p = Metrics.DrawPort;
  p->startLine(t);
  p->moveTo(w.left + 1, w.top);
  p->lineTo(w.left + 1, w.bottom - t);
  p->moveTo(w.right - t - 1, w.top);
  p->lineTo(w.right - t - 1, w.bottom - t);
  p->endLine();
}

void sFact(Obj** n) {
  SizeChild(n, 0, Metrics.theSize);
  const Box A = ChildBox(n, 0);
  oZone bang{};
  SizeTxt(Metrics.theSize, Metrics.dPlain, "!", &bang);
  Metrics.tWidth = A.width + (bang.right - bang.left);
  Metrics.tHeight = A.height;
  Metrics.tMath = A.math;
}
void dFact(Obj** n) {
  DrawChildren(n);
  SetupDraw(n);
  Obj** a = SubObj(n, 0);
  const int32_t x = Metrics.tWhere.left + (a ? ExtraParens(n, a) + (*a)->zone.right : 0);
  oZone z{x, Metrics.tWhere.top, x, Metrics.tWhere.bottom, Metrics.tWhere.math, 0};
  DrawTxt(Metrics.theSize, Metrics.dPlain, "!", &z);
}

void sAdjoint(Obj** n) {
  SizeChild(n, 0, Metrics.theSize);
  const Box A = ChildBox(n, 0);
  Metrics.tWidth = A.width + Metrics.dHalfSize[Metrics.theSize];
  Metrics.tHeight = A.height;
  Metrics.tMath = A.math;
}
void dAdjoint(Obj** n) {
  DrawChildren(n);
  SetupDraw(n);
  const int32_t L = Metrics.theSize, q = Metrics.dQuarterSize[L], h = (q + 1) / 2;
  const oZone& w = Metrics.tWhere;
  oGraphPort* p = Metrics.DrawPort;
  p->startLine(Metrics.dHalf);
  p->moveTo(w.right - q - h, w.top + h);
  p->line(2 * h, 0);
  p->moveTo(w.right - q, w.top);
  p->line(0, Metrics.dHalfSize[L]);
  p->endLine();
}
