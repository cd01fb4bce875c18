// Layout of sums, differences, negations, products, ranges, cross and dot products and
// relations: operands on one math axis with a sign between them; collapsed sums and products
// show one term with markers where terms are hidden.
#include <algorithm>

#include "algebra/derivation_steps.h"
#include "expr/obj.h"
#include "typeset/display.h"
#include "typeset/draw_context.h"
#include "typeset/expr_layout.h"
#include "typeset/graph_port.h"
#include "typeset/size_draw.h"
#include "typeset/typeset_hooks.h"

namespace {

int32_t Space(DrawContext& dc, int32_t sixteenths, int32_t L) { return (sixteenths * dc.dSize[L] + 8) / 16; }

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

int32_t SignWidth(DrawContext& dc, const char* sign, int32_t L) {
  if (!*sign) return 0;
  oZone s{};
  SizeTxt(dc, L, dc.dPlain, sign, &s);
  return s.right - s.left;
}

// The sign lies between x and end (the next operand's left, or beyond the node when none
// follows). One outside the area being drawn is passed over: a statement nested thousands of
// levels deep draws nearly all of its signs off the window, and a repaint then costs the window,
// not the statement's width. The margin covers a glyph's overhang.
void DrawSign(DrawContext& dc, const char* sign, int32_t x, int32_t end, int32_t L) {
  if (!*sign) return;
  const oZone& a = dc.VisDrawArea;
  const int32_t margin = dc.dEight;
  if (x - margin >= a.right || end + margin <= a.left) return;
  oZone z{x, dc.tWhere.top, x, dc.tWhere.bottom, dc.tWhere.math, 0};
  DrawTxt(dc, L, dc.dPlain, sign, &z);
}

}  // namespace

void SizeInfix(DrawContext& dc, Obj** node, const char* sign, int32_t before, int32_t after) {
  const int32_t L = dc.theSize, pb = Space(dc, before, L), pa = Space(dc, after, L);
  const int32_t sw = SignWidth(dc, sign, L);
  const Shown r = ShownRange(node);
  const int32_t count = (*node)->count;
  int32_t up = 0, dn = 0;
  for (int32_t i = 0; i < count; ++i) {
    Obj** c = SubObj(node, i);
    if (!c) continue;
    if (i < r.first || i >= r.last) {
      (*c)->flags |= kFlagHidden;
      (*c)->flags &= static_cast<uint8_t>(~kFlagSizeValid);
      ObjZone(c) = oZone{};
      continue;
    }
    SizeObj(dc, c);
    up = std::max(up, dc.tMath);
    dn = std::max(dn, dc.tHeight - dc.tMath);
  }
  (*node)->flags &= static_cast<uint8_t>(~kFlagHidden);
  int32_t x = r.first > 0 ? dc.dDoubleSize[L] : 0;
  for (int32_t i = r.first; i < r.last; ++i) {
    Obj** c = SubObj(node, i);
    if (!c) continue;
    if (SignBefore(node, i)) x += pb + sw + pa;
    if (NumberFactor(node, i)) x += dc.dQuarterSize[L];
    const oZone& z = ObjZone(c);
    const int32_t w = z.right - z.left;
    OffsetObj(c, x, up - z.math);
    x += w;
  }
  if (r.last < count) x += pb + sw + pa + dc.dDoubleSize[L];
  dc.tWidth = x;
  dc.tHeight = up + dn;
  dc.tMath = up;
}

void DrawInfix(DrawContext& dc, Obj** node, const char* sign, int32_t before) {
  const Shown r = ShownRange(node);
  for (int32_t i = r.first; i < r.last; ++i)
    if (Obj** c = SubObj(node, i)) DrawObj(dc, c);
  SetupDraw(dc, node);
  const int32_t L = dc.theSize, pb = Space(dc, before, L);
  const oZone w = dc.tWhere;
  int32_t x = w.left;
  if (r.first > 0) {
    DrawCollapsed(dc, w.top + w.math - dc.dOne, w.left, dc.dDoubleSize[L]);
    x += dc.dDoubleSize[L];
  }
  for (int32_t i = r.first; i < r.last; ++i) {
    Obj** c = SubObj(node, i);
    if (!c) continue;
    if (SignBefore(node, i)) {
      x += pb;
      DrawSign(dc, sign, x, w.left + ObjZone(c).left - ExtraParens(dc, node, c), L);
    }
    if (NumberFactor(node, i)) {
      dc.DrawPort->startLine(dc.dOne);
      dc.DrawPort->dotAt(x + dc.dOne, w.top + w.math - dc.dTwo);
      dc.DrawPort->endLine();
    }
    x = w.left + ObjZone(c).right + ExtraParens(dc, node, c);
  }
  if (r.last < (*node)->count) {
    x += pb;
    DrawSign(dc, sign, x, w.right, L);
    DrawCollapsed(dc, w.top + w.math - dc.dOne, w.right - dc.dDoubleSize[L], dc.dDoubleSize[L]);
  }
}

namespace {
// The sign of an equation: an arrow or 0xC8 in a conclusion made by row reduction or numeric
// solving, else "=".
const char* EquationSign(Obj** n) {
  Obj** parent = (*n)->parent;
  if (parent && (*parent)->type == oKind::Conclusion) {
    const int32_t kind = DecisiveStepKind(parent);
    if (kind == 1) return "\xAE";
    if (kind == 2) return "\xC8";
  }
  return "=";
}
}  // namespace

void sMult(DrawContext& dc, Obj** n) { SizeInfix(dc, n, "", 0, 0); }
void dMult(DrawContext& dc, Obj** n) { DrawInfix(dc, n, "", 0); }
void sAdd(DrawContext& dc, Obj** n) { SizeInfix(dc, n, "+", 2, 2); }
void dAdd(DrawContext& dc, Obj** n) { DrawInfix(dc, n, "+", 2); }
void sSub(DrawContext& dc, Obj** n) { SizeInfix(dc, n, "-", 2, 2); }
void dSub(DrawContext& dc, Obj** n) { DrawInfix(dc, n, "-", 2); }
void sRange(DrawContext& dc, Obj** n) { SizeInfix(dc, n, "...", 3, 3); }
void dRange(DrawContext& dc, Obj** n) { DrawInfix(dc, n, "...", 3); }
void sCrossProd(DrawContext& dc, Obj** n) { SizeInfix(dc, n, "\xA6", 2, 2); }
void dCrossProd(DrawContext& dc, Obj** n) { DrawInfix(dc, n, "\xA6", 2); }
void sDotProd(DrawContext& dc, Obj** n) { SizeInfix(dc, n, "\xA5", 2, 2); }
void dDotProd(DrawContext& dc, Obj** n) { DrawInfix(dc, n, "\xA5", 2); }
void sLt(DrawContext& dc, Obj** n) { SizeInfix(dc, n, "<", 4, 4); }
void dLt(DrawContext& dc, Obj** n) { DrawInfix(dc, n, "<", 4); }
void sGt(DrawContext& dc, Obj** n) { SizeInfix(dc, n, ">", 4, 4); }
void dGt(DrawContext& dc, Obj** n) { DrawInfix(dc, n, ">", 4); }
void sLe(DrawContext& dc, Obj** n) { SizeInfix(dc, n, "\xB2", 4, 4); }
void dLe(DrawContext& dc, Obj** n) { DrawInfix(dc, n, "\xB2", 4); }
void sNe(DrawContext& dc, Obj** n) { SizeInfix(dc, n, "\xAD", 4, 4); }
void dNe(DrawContext& dc, Obj** n) { DrawInfix(dc, n, "\xAD", 4); }
void sGe(DrawContext& dc, Obj** n) { SizeInfix(dc, n, "\xB3", 4, 4); }
void dGe(DrawContext& dc, Obj** n) { DrawInfix(dc, n, "\xB3", 4); }
void sEq(DrawContext& dc, Obj** n) { SizeInfix(dc, n, EquationSign(n), 4, 4); }
void dEq(DrawContext& dc, Obj** n) { DrawInfix(dc, n, EquationSign(n), 4); }

bool ReadsBelowChild(Obj** node, Obj** child) {
  // A product puts a dot before a factor that is a power or quotient of numbers.
  return (*node)->type == oKind::Product && ((*child)->type == oKind::Power || (*child)->type == oKind::Quotient);
}

bool WidensAsARow(Obj** node, Obj** child, int32_t* childLevel) {
  if ((*node)->flags & (kFlagCollapsed | kFlagFresh)) return false;
  *childLevel = StoredLevel(node);
  switch (static_cast<oKind>((*node)->type)) {
    case oKind::Power:
    case oKind::Subscript:
    case oKind::Call:
      return ScriptWidensAsARow(node, child, childLevel);
    case oKind::Product:
      return !ReadsBelowChild(node, child);
    case oKind::Sum:
    case oKind::Negate:
    case oKind::Range:
    case oKind::Cross:
    case oKind::Dot:
    case oKind::Less:
    case oKind::Equal:
    case oKind::Greater:
    case oKind::LessEqual:
    case oKind::NotEqual:
    case oKind::GreaterEqual:
    case oKind::Parens:  // sParen: as wide as its child
      return true;
    default:
      return false;
  }
}
