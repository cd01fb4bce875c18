// Layout of sums, differences, negations, products, ranges, cross and dot products and
// relations: operands on one math axis with a sign between them; collapsed sums and products
// show one term with markers where terms are hidden.
#include <algorithm>

#include "expr/obj.h"
#include "typeset/display.h"
#include "typeset/display_metrics.h"
#include "typeset/expr_layout.h"
#include "typeset/graph_port.h"
#include "typeset/size_draw.h"
#include "typeset/typeset_hooks.h"

namespace {

int32_t Space(int32_t sixteenths, int32_t L) { return (sixteenths * Metrics.dSize[L] + 8) / 16; }

struct Shown {
  int32_t first, last;  // [first, last) of the children
};

Shown ShownRange(Obj** n) {
  const int32_t count = (*n)->count;
  if (!((*n)->flags & kFlagCollapsed) || count == 0) return Shown{0, count};
  const int32_t i = std::min<int32_t>((*n)->level, count - 1);
  return Shown{i, i + 1};
}

bool SignBefore(Obj** n, int32_t i) {
  const uint8_t kind = (*n)->type;
  Obj** c = SubObj(n, i);
  if (kind == oKind::Sum && c && (*c)->type == oKind::Negate) return false;
  if (kind == oKind::Negate) return true;
  return i > 0;
}

bool IsNumberLeaf(Obj** c) { return c && IsCon(c); }

// A product factor that is shown with a dot before it: a number, a power of a number, a
// quotient of numbers.
bool NumberFactor(Obj** n, int32_t i) {
  if ((*n)->type != oKind::Product || i == 0) return false;
  Obj** c = SubObj(n, i);
  if (!c) return false;
  if (IsNumberLeaf(c)) return true;
  if ((*c)->type == oKind::Power) return (*c)->count > 0 && IsNumberLeaf(SubObj(c, 0));
  if ((*c)->type == oKind::Quotient)
    return (*c)->count > 1 && IsNumberLeaf(SubObj(c, 0)) && IsNumberLeaf(SubObj(c, 1));
  return false;
}

int32_t SignWidth(const char* sign, int32_t L) {
  if (!*sign) return 0;
  oZone s{};
  SizeTxt(L, Metrics.dPlain, sign, &s);
  return s.right - s.left;
}

void DrawSign(const char* sign, int32_t x, int32_t L) {
  if (!*sign) return;
  oZone z{x, Metrics.tWhere.top, x, Metrics.tWhere.bottom, Metrics.tWhere.math, 0};
  DrawTxt(L, Metrics.dPlain, sign, &z);
}

}  // namespace

void SizeInfix(Obj** node, const char* sign, int32_t before, int32_t after) {
  const int32_t L = Metrics.theSize, pb = Space(before, L), pa = Space(after, L);
  const int32_t sw = SignWidth(sign, L);
  const Shown r = ShownRange(node);
  const int32_t count = (*node)->count;
  int32_t up = 0, dn = 0;
  for (int32_t i = 0; i < count; ++i) {
    Obj** c = SubObj(node, i);
    if (!c) continue;
    if (i < r.first || i >= r.last) {
      (*c)->flags |= kFlagHidden;
      (*c)->flags &= static_cast<uint8_t>(~kFlagSizeValid);
      (*c)->zone = oZone{};
      continue;
    }
    SizeObj(c);
    up = std::max(up, Metrics.tMath);
    dn = std::max(dn, Metrics.tHeight - Metrics.tMath);
  }
  (*node)->flags &= static_cast<uint8_t>(~kFlagHidden);
  int32_t x = r.first > 0 ? Metrics.dDoubleSize[L] : 0;
  for (int32_t i = r.first; i < r.last; ++i) {
    Obj** c = SubObj(node, i);
    if (!c) continue;
    if (SignBefore(node, i)) x += pb + sw + pa;
    if (NumberFactor(node, i)) x += Metrics.dQuarterSize[L];
    const oZone& z = (*c)->zone;
    const int32_t w = z.right - z.left;
    OffsetObj(c, x, up - z.math);
    x += w;
  }
  if (r.last < count) x += pb + sw + pa + Metrics.dDoubleSize[L];
  Metrics.tWidth = x;
  Metrics.tHeight = up + dn;
  Metrics.tMath = up;
}

void DrawInfix(Obj** node, const char* sign, int32_t before) {
  const Shown r = ShownRange(node);
  for (int32_t i = r.first; i < r.last; ++i)
    if (Obj** c = SubObj(node, i)) DrawObj(c);
  SetupDraw(node);
  const int32_t L = Metrics.theSize, pb = Space(before, L);
  const oZone w = Metrics.tWhere;
  int32_t x = w.left;
  if (r.first > 0) {
    DrawCollapsed(w.top + w.math - Metrics.dOne, w.left, Metrics.dDoubleSize[L]);
    x += Metrics.dDoubleSize[L];
  }
  for (int32_t i = r.first; i < r.last; ++i) {
    Obj** c = SubObj(node, i);
    if (!c) continue;
    if (SignBefore(node, i)) {
      x += pb;
      DrawSign(sign, x, L);
    }
    if (NumberFactor(node, i)) {
      Metrics.DrawPort->startLine(Metrics.dOne);
      Metrics.DrawPort->dotAt(x + Metrics.dOne, w.top + w.math - Metrics.dTwo);
      Metrics.DrawPort->endLine();
    }
    x = w.left + (*c)->zone.right + ExtraParens(node, c);
  }
  if (r.last < (*node)->count) {
    x += pb;
    DrawSign(sign, x, L);
    DrawCollapsed(w.top + w.math - Metrics.dOne, w.right - Metrics.dDoubleSize[L], Metrics.dDoubleSize[L]);
  }
}

namespace {
// The sign of an equation: an arrow or 0xC8 in a conclusion made by row reduction or numeric
// solving, else "=".
const char* EquationSign(Obj** n) {
  Obj** parent = (*n)->parent;
  if (parent && (*parent)->type == oKind::Conclusion && TypesetHooks().decisiveStepKind) {
    const int32_t kind = TypesetHooks().decisiveStepKind(parent);
    if (kind == 1) return "\xAE";
    if (kind == 2) return "\xC8";
  }
  return "=";
}
}  // namespace

void sMult(Obj** n) { SizeInfix(n, "", 0, 0); }
void dMult(Obj** n) { DrawInfix(n, "", 0); }
void sAdd(Obj** n) { SizeInfix(n, "+", 2, 2); }
void dAdd(Obj** n) { DrawInfix(n, "+", 2); }
void sSub(Obj** n) { SizeInfix(n, "-", 2, 2); }
void dSub(Obj** n) { DrawInfix(n, "-", 2); }
void sRange(Obj** n) { SizeInfix(n, "...", 3, 3); }
void dRange(Obj** n) { DrawInfix(n, "...", 3); }
void sCrossProd(Obj** n) { SizeInfix(n, "\xA6", 2, 2); }
void dCrossProd(Obj** n) { DrawInfix(n, "\xA6", 2); }
void sDotProd(Obj** n) { SizeInfix(n, "\xA5", 2, 2); }
void dDotProd(Obj** n) { DrawInfix(n, "\xA5", 2); }
void sLt(Obj** n) { SizeInfix(n, "<", 4, 4); }
void dLt(Obj** n) { DrawInfix(n, "<", 4); }
void sGt(Obj** n) { SizeInfix(n, ">", 4, 4); }
void dGt(Obj** n) { DrawInfix(n, ">", 4); }
void sLe(Obj** n) { SizeInfix(n, "\xB2", 4, 4); }
void dLe(Obj** n) { DrawInfix(n, "\xB2", 4); }
void sNe(Obj** n) { SizeInfix(n, "\xAD", 4, 4); }
void dNe(Obj** n) { DrawInfix(n, "\xAD", 4); }
void sGe(Obj** n) { SizeInfix(n, "\xB3", 4, 4); }
void dGe(Obj** n) { DrawInfix(n, "\xB3", 4); }
void sEq(Obj** n) { SizeInfix(n, EquationSign(n), 4, 4); }
void dEq(Obj** n) { DrawInfix(n, EquationSign(n), 4); }
