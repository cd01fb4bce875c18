// The size and draw passes, parentheses, matrices, the main theory and statement icons.
#include "typeset/size_draw.h"

#include <algorithm>
#include <vector>

#include "core/assertion_log.h"
#include "core/effects.h"
#include "core/memory.h"
#include "expr/constructors.h"
#include "expr/error_obj.h"
#include "expr/handlers.h"
#include "expr/kept_text.h"
#include "expr/obj.h"
#include "expr/tree_ops.h"
#include "typeset/display.h"
#include "typeset/display_metrics.h"
#include "typeset/expr_layout.h"
#include "typeset/graph_port.h"
#include "typeset/prefs.h"
#include "typeset/resize_path.h"
#include "typeset/statements.h"
#include "typeset/typeset_hooks.h"
#include "typeset/zone.h"

#define oTsAssert(text) _oAssertionFailure(__FILE__, __LINE__, text)

namespace {

bool IsStatementKind(uint8_t kind) { return (KindMap(kind) & kMapStatement) != 0; }

void SetStoredLevel(Obj** n, int32_t level) {
  (*n)->flags2 = static_cast<uint8_t>(((*n)->flags2 & ~kFlags2SizeLevelMask) | ((level & 3) << 2));
}
void SetStoredParenStyle(Obj** n, int32_t style) {
  (*n)->flags2 = static_cast<uint8_t>(((*n)->flags2 & ~kFlags2ParenMask) | (style & 3));
}

int32_t ZoneWidth(const oZone& z) { return z.right - z.left; }
int32_t ZoneHeight(const oZone& z) { return z.bottom - z.top; }

void UnSizeChildren(DrawContext& dc, Obj** node, int32_t from, int32_t to) {
  for (int32_t i = from; i < to && i < (*node)->count; ++i) {
    Obj** c = SubObj(node, i);
    if (c) UnSizeParens(dc, node, c);
  }
}

uint64_t boxesStored = 0;

// Step 6 of sizing: the box goes into the node's zone at the origin.
void StoreBox(DrawContext& dc, Obj** node) {
  ++boxesStored;
  oZone& z = ObjZone(node);
  z.top = 0;
  z.bottom = dc.tHeight;
  z.math = dc.tMath;
  SetStoredLevel(node, dc.theSize);
  SetStoredParenStyle(node, dc.tParenStyle);
  Obj** parent = (*node)->parent;
  if (NeedsParens(parent, node)) dc.tWidth += 2 * ExtraParens(dc, parent, node);
  ObjZone(node).left = 0;
  ObjZone(node).right = dc.tWidth;
  (*node)->flags |= kFlagSizeValid;
}

// Moves the paren style stored in every node below root by `by`.
void ShiftParenStyles(Obj** root, int32_t by) {
  std::vector<Obj**> pending{root};
  while (!pending.empty()) {
    Obj** n = pending.back();
    pending.pop_back();
    SetStoredParenStyle(n, (StoredParenStyle(n) + by + 3) % 3);
    for (int32_t i = FirstSubObj(n); i < (*n)->count; ++i)
      if (Obj** c = SubObj(n, i)) pending.push_back(c);
  }
}

// A sized node reused where it now stands keeps its boxes, but the parens below it cycle their
// styles from the number of parens above them, which changes when a key wraps the node in one
// more (a power of it, a negation) or puts it where it needs parens no longer. Its children were
// all sized with the one style it gave them, so the first sized one tells by how much every
// style below it is off from what sizing it afresh here stores; then they all move by as much.
// Nothing is walked while the styles are right.
void KeepParenStylesInStep(DrawContext& dc, Obj** node) {
  const int32_t inside = (dc.tParenStyle + (NeedsParens((*node)->parent, node) ? 1 : 0)) % 3;
  int32_t by = 0;
  for (int32_t i = FirstSubObj(node); i < (*node)->count; ++i) {
    Obj** c = SubObj(node, i);
    if (c && ((*c)->flags & kFlagSizeValid)) {
      by = inside - StoredParenStyle(c);
      break;
    }
  }
  if (by == 0) return;
  for (int32_t i = FirstSubObj(node); i < (*node)->count; ++i)
    if (Obj** c = SubObj(node, i)) ShiftParenStyles(c, by);
}

void SetupChild(Obj** node, int32_t i, int32_t* w, int32_t* h, int32_t* m) {
  Obj** c = i < (*node)->count ? SubObj(node, i) : nullptr;
  if (c == nullptr) {
    *w = *h = *m = 0;
    return;
  }
  const oZone& z = ObjZone(c);
  *w = ZoneWidth(z);
  *h = ZoneHeight(z);
  *m = z.math;
}

bool tablesReady = false;

}  // namespace

uint64_t BoxesStored() { return boxesStored; }
void NoteBoxStored() { ++boxesStored; }

namespace {
uint64_t marksDrawn = 0;
}  // namespace

uint64_t MarksDrawn() { return marksDrawn; }
void NoteMarkDrawn() { ++marksDrawn; }

namespace {

// Kinds laid out as a row by SizeInfix (or, for parentheses, as their one operand) whose own
// marks, the signs between operands and the operands' parentheses, lie in the columns between
// the operands.
bool DrawsBesideOperands(uint8_t kind) {
  switch (static_cast<oKind>(kind)) {
    case oKind::Product: case oKind::Sum: case oKind::Negate: case oKind::Range: case oKind::Less:
    case oKind::Equal: case oKind::Greater: case oKind::LessEqual: case oKind::NotEqual:
    case oKind::GreaterEqual: case oKind::Cross: case oKind::Dot: case oKind::Parens:
      return true;
    default:
      return false;
  }
}

// Whether node, drawn at where, can show anything in the area being drawn: its box, or the
// parentheses beside it (as high as the box), with a pixel a pen may stray past them sideways.
// A repaint of a strip holding only a paren draws the paren.
bool Reaches(DrawContext& dc, Obj** node, const oZone& where) {
  const oZone& a = dc.VisDrawArea;
  if (where.bottom <= a.top || where.top >= a.bottom) return false;
  if (where.left < a.right && where.right > a.left) return true;
  const int32_t m = ExtraParens(dc, (*node)->parent, node) + 2;
  return where.left - m < a.right && where.right + m > a.left;
}

// The operand of node (drawn at where) whose columns, with its parentheses and less a margin
// for the overhang of a sign's glyph or a paren's pen, hold the whole width of the area being
// drawn: drawing node there draws that operand and nothing else. Null when the area reaches
// past one operand, or node is not such a row (a collapsed row draws markers over its width).
Obj** OperandHoldingArea(DrawContext& dc, Obj** node, const oZone& where) {
  if (!DrawsBesideOperands((*node)->type) || ((*node)->flags & kFlagCollapsed)) return nullptr;
  const oZone& a = dc.VisDrawArea;
  const int32_t margin = dc.dEight + 2;
  for (int32_t i = 0; i < (*node)->count; ++i) {
    Obj** c = SubObj(node, i);
    if (!c || ((*c)->flags & kFlagHidden)) continue;
    const oZone& z = ObjZone(c);
    const int32_t p = ExtraParens(dc, node, c);
    if (where.left + z.left - p + margin <= a.left && a.right <= where.left + z.right + p - margin) return c;
    if (where.left + z.right > a.left) return nullptr;  // the operands lie left to right
  }
  return nullptr;
}

}  // namespace

int32_t StoredLevel(Obj** node) { return ((*node)->flags2 & kFlags2SizeLevelMask) >> 2; }
int32_t StoredParenStyle(Obj** node) { return (*node)->flags2 & kFlags2ParenMask; }

void SizeObj(DrawContext& dc, Obj** node) {
  if (node == nullptr) {
    oTsAssert("obj");
    return;
  }
  oCheckStack();
  const uint8_t kind = (*node)->type;
  Obj** parent = (*node)->parent;
  if (((*node)->flags & kFlagSizeValid) && StoredLevel(node) == dc.theSize) {
    KeepParenStylesInStep(dc, node);
    const oZone& z = ObjZone(node);
    dc.tHeight = ZoneHeight(z);
    dc.tWidth = ZoneWidth(z);
    dc.tMath = z.math;
    StoreBox(dc, node);
    return;
  }
  NoteLayoutRun();
  if (IsStatementKind(kind)) {
    if (IsKeptStatement(node) && KeptTextOf(node)) sKept(dc, node);
    else SizeMsg[kind](dc, node);
    const int32_t first = FirstSubObj(node);
    const int32_t last = IsTheory(node) ? FirstProp(node) : (*node)->count;
    UnSizeChildren(dc, node, first, last);
    StoreBox(dc, node);
    return;
  }
  if (((*node)->flags & kFlagCollapsed) && !IsNary(node)) {
    dc.tWidth = dc.dDoubleSize[dc.theSize];
    dc.tHeight = dc.dSize[dc.theSize];
    dc.tMath = dc.dHalfSize[dc.theSize];
    for (int32_t i = FirstSubObj(node); i < (*node)->count; ++i)
      if (Obj** c = SubObj(node, i)) (*c)->flags |= kFlagHidden;
    StoreBox(dc, node);
    return;
  }
  const bool parens = NeedsParens(parent, node);
  if (parens) dc.tParenStyle = (dc.tParenStyle + 1) % 3;
  SizeMsg[kind](dc, node);
  oTakeABreath();
  if (parens) dc.tParenStyle = (dc.tParenStyle + 2) % 3;
  if ((*node)->flags & kFlagFresh) {
    (*node)->flags &= static_cast<uint8_t>(~kFlagFresh);
    if (dc.UpdatePrefs && dc.UpdatePrefs->autoCollapse &&
        (dc.tWidth > 32 * dc.dSixteen || dc.tHeight > 16 * dc.dSixteen) && !IsRelational(node)) {
      (*node)->flags |= kFlagCollapsed;
      (*node)->flags &= static_cast<uint8_t>(~kFlagSizeValid);
      SizeObj(dc, node);  // stores the collapsed box itself
      return;
    }
  }
  UnSizeChildren(dc, node, FirstSubObj(node), (*node)->count);
  StoreBox(dc, node);
}

void DrawObj(DrawContext& dc, Obj** node) {
  if (node == nullptr) {
    oTsAssert("DrawObj");
    return;
  }
  oCheckStack();
  ScopedValue keepHere(dc.here);
  oZone where = ObjZone(node);
  oOffsetZone(&where, dc.here.h, dc.here.v);
  // Rows that show nothing of their own in the area are passed through to the operand the area
  // lies in, without running their handlers: typing deep in nested text repaints the window's
  // few levels, not every level above them.
  for (Obj** c; Reaches(dc, node, where) && (c = OperandHoldingArea(dc, node, where));) {
    (*node)->flags |= kFlagDrawn;
    (*node)->flags &= static_cast<uint8_t>(~kFlagHidden);
    dc.here = oPoint{where.left, where.top};
    node = c;
    where = ObjZone(node);
    oOffsetZone(&where, dc.here.h, dc.here.v);
  }
  ScopedValue atWhere(dc.tWhere, where);
  ScopedValue atSize(dc.theSize, StoredLevel(node));
  if (Reaches(dc, node, where)) {
    ++dc.nodesDrawn;
    const uint8_t kind = (*node)->type;
    if (((*node)->flags & kFlagCollapsed) && !IsStatementKind(kind) && !IsNary(node)) {
      dc.DrawPort->startLine(dc.dTwo);
      for (int32_t i = 0; i < dc.dDoubleSize[dc.theSize]; i += 5)
        dc.DrawPort->dotAt(where.left + i, where.top + where.math - dc.dOne);
      dc.DrawPort->endLine();
    } else {
      {
        // The node's children are placed relative to its top-left.
        ScopedValue atNode(dc.here, oPoint{dc.here.h + ObjZone(node).left, dc.here.v + ObjZone(node).top});
        if (IsKeptStatement(node) && KeptTextOf(node)) dKept(dc, node);
        else DrawMsg[kind](dc, node);
      }
      dc.tWhere = where;
      dc.theSize = StoredLevel(node);
      DrawParens(dc, (*node)->parent, node);
    }
  }
  (*node)->flags |= kFlagDrawn;
  (*node)->flags &= static_cast<uint8_t>(~kFlagHidden);
}

void SizeTree(DrawContext& dc, Obj** root, int32_t level) {
  InitTypesetTables();
  ScopedValue atLevel(dc.theSize, level);
  dc.tParenStyle = 0;
  SizeObj(dc, root);
  UnSizeParens(dc, (*root)->parent, root);
}

void DrawTree(DrawContext& dc, Obj** root) {
  InitTypesetTables();
  ScopedValue atOrigin(dc.here, oPoint{0, 0});
  ScopedValue keepWhere(dc.tWhere);
  ScopedValue keepSize(dc.theSize);
  DrawObj(dc, root);
}

oZone PlaceOf(Obj** node) {
  int32_t left = 0, top = 0;
  for (Obj** n = node; n; n = (*n)->parent) {
    if (!((*n)->flags & kFlagSizeValid)) return oZone{1, 1, -1, -1, 0, 0};
    left += ObjZone(n).left;
    top += ObjZone(n).top;
  }
  const oZone& z = ObjZone(node);
  return oZone{left, top, left + ZoneWidth(z), top + ZoneHeight(z), z.math, z.base};
}

void SettWhere(DrawContext& dc, Obj** node) { dc.tWhere = PlaceOf(node); }

void OffsetObj(Obj** node, int32_t dh, int32_t dv) { oOffsetZone(&ObjZone(node), dh, dv); }

void SetupUn(DrawContext& dc, Obj** n) { SetupChild(n, 0, &dc.e0Width, &dc.e0Height, &dc.e0Math); }
void SetupBin(DrawContext& dc, Obj** n) {
  SetupUn(dc, n);
  SetupChild(n, 1, &dc.e1Width, &dc.e1Height, &dc.e1Math);
}
void SetupTrin(DrawContext& dc, Obj** n) {
  SetupBin(dc, n);
  SetupChild(n, 2, &dc.e2Width, &dc.e2Height, &dc.e2Math);
}
void SetupQuad(DrawContext& dc, Obj** n) {
  SetupTrin(dc, n);
  SetupChild(n, 3, &dc.e3Width, &dc.e3Height, &dc.e3Math);
}

void SetupDraw(DrawContext& dc, Obj** node) {
  dc.tHeight = ZoneHeight(dc.tWhere);
  dc.tWidth = ZoneWidth(dc.tWhere);
  dc.tMath = dc.tWhere.math;
  dc.theSize = StoredLevel(node);
}

bool NeedsParens(Obj** parent, Obj** child) {
  const uint8_t c = (*child)->type;
  if (c == 'm') return !(parent && ((*parent)->type == oKind::Parens || (*parent)->type == oKind::Conditional));
  if (parent == nullptr) return false;
  const uint8_t p = (*parent)->type;
  if (p == 'p') {
    const int32_t variant = DerivVariant(parent);
    if (variant == 'u' || variant == 'v') return (*child)->count > 1 || c == '?' || c == '(';
  }
  if (c == '(') return true;
  if ((p >= 'A' && p <= 'Z') || p == 'p' || p == 's' || p == ')' || p == '{' || p == '/' ||
      p == '|' || p == '%' || p == '$')
    return false;
  if ((p == '^' || p == '_' || p == 'x' || p == 'j') && (*child)->index != FirstSubObjType(p)) return false;
  if (p == ';' && (*child)->index == FirstSubObjType(p) + 1) return true;
  return GetPreced(c) <= GetPreced(p);
}

int32_t ExtraParens(DrawContext& dc, Obj** parent, Obj** child) {
  if (!NeedsParens(parent, child)) return 0;
  return ZoneHeight(ObjZone(child)) / 16 + dc.dFour;
}

void UnSizeParens(DrawContext& dc, Obj** parent, Obj** child) {
  if (!NeedsParens(parent, child)) return;
  const int32_t m = ExtraParens(dc, parent, child);
  ObjZone(child).left += m;
  ObjZone(child).right -= m;
}

void DrawParens(DrawContext& dc, Obj** parent, Obj** child) {
  if (!NeedsParens(parent, child)) return;
  const int32_t m = ExtraParens(dc, parent, child);
  const int32_t style = StoredParenStyle(child);
  const oZone& w = dc.tWhere;
  // A paren outside the area being drawn is passed over: in text nested thousands of levels
  // deep nearly all of them are, and drawing each (clipped away pixel by pixel) made every
  // repaint cost the statement's width instead of the window's.
  // The margin covers a pen that strays a pixel past the paren's zone.
  const oZone& a = dc.VisDrawArea;
  const int32_t g = 2;
  const bool rows = w.bottom + g > a.top && w.top - g < a.bottom;
  const bool leftShown = rows && w.left - m - g < a.right && w.left + g > a.left;
  const bool rightShown = rows && w.right - g < a.right && w.right + m + g > a.left;
  if (!leftShown && !rightShown) return;
  if (m > 8) {
    static const int32_t kFence[3] = {1, 7, 2};
    const int32_t code = style >= 0 && style < 3 ? kFence[style] : 1;
    const int32_t size = dc.dSize[StoredLevel(child)];
    oZone left{w.left - m + 1, w.top, w.left, w.bottom, w.math, w.base};
    oZone right{w.right, w.top, w.right + m - 1, w.bottom, w.math, w.base};
    auto& fence = TypesetHooks().drawFence;
    if (fence) {
      if (leftShown) fence(dc, dc.DrawPort, &left, code, size, false);
      if (rightShown) fence(dc, dc.DrawPort, &right, code, size, true);
      marksDrawn += (leftShown ? 1 : 0) + (rightShown ? 1 : 0);
    } else {
      oTsAssert("fence");
    }
    return;
  }
  dc.DrawPort->startLine(dc.dHalf);
  oZone left{w.left - m, w.top, w.left, w.bottom, w.math, w.base};
  oZone right{w.right, w.top, w.right + m, w.bottom, w.math, w.base};
  if (leftShown) DrawOneScreenParen(dc, &left, 0, style, w.math);
  if (rightShown) DrawOneScreenParen(dc, &right, 1, style, w.math);
  dc.DrawPort->endLine();
  marksDrawn += (leftShown ? 1 : 0) + (rightShown ? 1 : 0);
}

void DrawOneScreenParen(DrawContext& dc, const oZone* z, uint8_t rightSide, int32_t style, int32_t math) {
  const int32_t d = dc.dHalf, t = z->top, b = z->bottom - d;
  const int32_t w = (z->right - d) - (z->left + d), h = w / 2;
  const int32_t xs = rightSide ? z->left : z->right - d;
  const int32_t xe = rightSide ? z->right - 2 * d : z->left + d;
  const int32_t xm = rightSide ? xs + h : xs - h;
  oGraphPort* p = dc.DrawPort;
  switch (style) {
    case 1:
      p->moveTo(xs, t);
      p->lineTo(xe, t);
      p->lineTo(xe, b);
      p->lineTo(xs, b);
      break;
    case 0:
      p->moveTo(xs, t);
      p->lineTo(xm, t + h);
      if (b - t <= 4 * w) {
        p->lineTo(xe, (b + t) / 2);
      } else {
        p->lineTo(xe, t + 2 * w);
        p->lineTo(xe, b - 2 * w);
      }
      p->lineTo(xm, b - h);
      p->lineTo(xs, b);
      break;
    case 2: {
      int32_t y = t + math;
      if (y <= t + w || y >= b - w) y = (b + t) / 2;
      p->moveTo(xs, t);
      p->lineTo(xm, t + h);
      p->lineTo(xm, y - (w - h));
      p->lineTo(xe, y);
      p->lineTo(xm, y + (w - h));
      p->lineTo(xm, b - h);
      p->lineTo(xs, b);
      break;
    }
    default:
      oTsAssert("Bad Paren Style");
      break;
  }
}

void DrawCollapsed(DrawContext& dc, int32_t v, int32_t h, int32_t length) {
  dc.DrawPort->startLine(dc.dTwo);
  for (int32_t i = 0; i < length; i += 5) dc.DrawPort->dotAt(h + i, v);
  dc.DrawPort->endLine();
}

bool IsDrawable(DrawContext& dc, Obj** node) {
  oZone z = ObjZone(node);
  oOffsetZone(&z, dc.here.h, dc.here.v);
  const oZone& a = dc.VisDrawArea;
  return z.left < a.right && z.right > a.left && z.bottom > a.top && z.top < a.bottom;
}

void sParen(DrawContext& dc, Obj** node) {
  SizeObj(dc, SubObj(node, 0));
  SetupUn(dc, node);
  dc.tWidth = dc.e0Width;
  dc.tHeight = dc.e0Height;
  dc.tMath = dc.e0Math;
}

void dParen(DrawContext& dc, Obj** node) { DrawObj(dc, SubObj(node, 0)); }

void sMatrix(DrawContext& dc, Obj** node) {
  int32_t rows, cols;
  GetDimensions(node, &rows, &cols);
  if (rows <= 1) {
    SizeInfix(dc, node, ",", 0, 2);
    return;
  }
  int32_t widest = 0, up = 0, down = 0;
  const int32_t n = std::min(rows * cols, (*node)->count);
  {
    ScopedValue lower(dc.theSize, LowerSize(dc.theSize));
    for (int32_t i = 0; i < n; ++i) {
      Obj** e = SubObj(node, i);
      if (!e) continue;
      SizeObj(dc, e);
      widest = std::max(widest, dc.tWidth);
      up = std::max(up, dc.tMath);
      down = std::max(down, dc.tHeight - dc.tMath);
    }
  }
  const int32_t W = widest + dc.dFour, A = up + dc.dOne, B = down, R = A + B + dc.dOne;
  auto cap = [](int64_t v) { return static_cast<int32_t>(std::min<int64_t>(v, 16000)); };
  for (int32_t i = 0; i < n; ++i) {
    Obj** e = SubObj(node, i);
    if (!e) continue;
    const int32_t r = i / cols, c = i % cols;
    const oZone& z = ObjZone(e);
    OffsetObj(e, cap(int64_t{c} * W + (W - ZoneWidth(z)) / 2),
              cap(int64_t{A} - z.math + int64_t{r} * R));
  }
  dc.tWidth = cap(int64_t{W} * cols);
  dc.tHeight = cap(int64_t{R} * rows);
  dc.tMath = rows % 2 == 0 ? dc.tHeight / 2 : (dc.tHeight - R) / 2 + A;
}

void dMatrix(DrawContext& dc, Obj** node) {
  int32_t rows, cols;
  GetDimensions(node, &rows, &cols);
  if (rows <= 1) {
    DrawInfix(dc, node, ",", 0);
    return;
  }
  for (int32_t i = 0; i < (*node)->count; ++i)
    if (Obj** e = SubObj(node, i)) DrawObj(dc, e);
}

void DrawMainTheory(DrawContext& dc, Obj** theory, const oPoint* at) {
  SizeTree(dc, theory, 0);
  OffsetObj(theory, at->h, at->v);
  DrawTree(dc, theory);
  SettWhere(dc, theory);
  auto& hooks = TypesetHooks();
  if (!hooks.newEraseArea) return;
  void* area = hooks.newEraseArea(&dc.VisDrawArea);
  for (int32_t i = FirstProp(theory); i < (*theory)->count; ++i) {
    Obj** s = SubObj(theory, i);
    if (!s || ((*s)->flags & kFlagHidden)) continue;
    oZone z = ObjZone(s);
    oOffsetZone(&z, dc.tWhere.left, dc.tWhere.top);
    if (z.bottom <= dc.VisDrawArea.top || z.top >= dc.VisDrawArea.bottom) continue;
    oZone common;
    if (oSectZone(&z, &dc.VisDrawArea, &common) && hooks.xorEraseArea) hooks.xorEraseArea(area, &common);
  }
  dc.DrawPort->eraseArea(area);
  if (hooks.disposeEraseArea) hooks.disposeEraseArea(area);
}

void SizePropIcon(DrawContext& dc, oZone* z) {
  z->right = z->left + dc.dIconSize;
  z->bottom = z->top + dc.dIconSize;
  z->math = dc.dIconHalf;
}

namespace {
int32_t ChosenImage(DrawContext& dc, int32_t i0, int32_t i1, int32_t i2) {
  return dc.dIconIndex == 0 ? i0 : dc.dIconIndex == 1 ? i1 : i2;
}
}  // namespace

void DrawPropIcon(DrawContext& dc, int32_t image0, int32_t image1, int32_t image2, const oZone* z) {
  if (!dc.dShowIcons) return;
  if constexpr (screenDrawingWithPDF) {
    // Two icons as line art: a rounded frame and a loop.
    oGraphPort* p = dc.DrawPort;
    const int32_t q = (z->right - z->left) / 4;
    oZone a = *z;
    oOffsetZone(&a, 0, -(q / 8));
    p->startDeluxeLine(q / 4, &oBlack, kLineSolid, 1);
    if (image2 == 0x3980) {
      p->moveTo(a.left, a.top + 2 * q);
      p->arct(a.left + q / 8, a.top, a.left + 2 * q, a.top, q);
      p->arct(a.right, a.top, a.right, a.top + 2 * q, q);
      p->arct(a.right, a.bottom, a.left + 2 * q - q / 8, a.bottom, q);
      p->arct(a.left + q / 8, a.bottom, a.left + q / 8, a.top + 2 * q, q);
      p->lineTo(a.left, a.top + 2 * q);
    } else if (image2 == 0x39B0) {
      const int32_t r = q / 2, pp = q / 4;
      p->moveTo(a.left + 2 * q, a.bottom - pp);
      p->arct(a.right + pp, a.bottom - q / 8, a.left + 2 * q + r, a.top + q, r);
      p->arct(a.left + 2 * q, a.top - r, a.left + r, a.top + 2 * q + 3 * q / 4, r);
      p->arct(a.left - pp, a.bottom - q / 8, a.left + 2 * q, a.bottom - q / 8, r);
      p->lineTo(a.left + 2 * q, a.bottom - pp);
    }
    p->endLine();
    return;
  }
  dc.DrawPort->stretchImage(ChosenImage(dc, image0, image1, image2), z);
}

void DrawGraphIcon(DrawContext& dc, int32_t image0, int32_t image1, int32_t image2, const oZone* z) {
  if (dc.gShowIcons || dc.dShowIcons) dc.DrawPort->stretchImage(ChosenImage(dc, image0, image1, image2), z);
}

namespace {

// Draws a copy of the node attached to an error in the dialog's zone, centred.
// A copy larger than the zone is centred over both edges.
void PaintErrorObj(oGraphPort* port, oZone* zone, Obj** node) { DrawExprInDialog(port, *zone, node, nullptr, false); }

}  // namespace

void UseDialogDisplaySource(DrawContext& own, Obj** node) {
  const oTypesetHooks& h = TypesetHooks();
  Notebook* nb = node != nullptr ? GetObjNotebook(node) : nullptr;
  if (nb == nullptr && h.activeNotebook) nb = h.activeNotebook();
  Prefs* prefs = nb != nullptr && h.notebookPrefs ? h.notebookPrefs(nb) : nullptr;
  if (prefs) SetUpdatePrefs(own, prefs);
  else UseBuiltinDisplaySource(own);
}

void DrawExprInDialog(oGraphPort* port, const oZone& zone, Obj** node, oZone* drawn, bool fromCorner) {
  if (!node || !port) return;
  DrawContext own(TheDisplayStyle);
  UseDialogDisplaySource(own, node);
  DrawExprInZone(own, port, zone, node, drawn, fromCorner);
}

void DrawExprInZone(DrawContext& dc, oGraphPort* port, const oZone& zone, Obj** node, oZone* drawn,
                    bool fromCorner) {
  if (!node || !port) return;
  // A copy, so that the boxes cached in the original stay as the notebook sized them.
  ObjHolder copy(DupObjQuiet(node));
  if (!copy) return;
  Obj** c = copy.get();
  // The ports, the visible area and the paren-style counter are as before afterwards; the
  // sizing port's metrics are measured again from it.
  struct RestoreSizePort {
    DrawContext& dc;
    oMeasurePort* port;
    ~RestoreSizePort() {
      if (port) SetSizePort(dc, port);
      dc.SizePort = port;
    }
  } restoreSizePort{dc, dc.SizePort};
  ScopedValue keepDrawPort(dc.DrawPort);
  ScopedValue keepArea(dc.VisDrawArea);
  ScopedValue keepStyle(dc.tParenStyle);
  SetDrawPort(dc, port);
  SizeTree(dc, c, 0);
  const oZone& z = ObjZone(c);
  const int32_t w = z.right - z.left, h = z.bottom - z.top;
  int32_t dh = (zone.right - zone.left - w) / 2, dv = (zone.bottom - zone.top - h) / 2;
  if (fromCorner) {
    dh = std::max(0, dh);
    dv = std::max(0, dv);
  }
  OffsetObj(c, zone.left - z.left + dh, zone.top - z.top + dv);
  if (drawn) *drawn = ObjZone(c);
  dc.VisDrawArea = port->portZone;
  DrawTree(dc, c);
}

void InitTypesetTables() {
  if (tablesReady && SizeMsg.Has('+')) return;
  tablesReady = true;
  struct Entry {
    uint8_t kind;
    SizeHandler s;
    DrawHandler d;
  };
  const Entry entries[] = {
      {'\'', sSym, dSym},       {'v', sVarRef, dVarRef},    {'?', sUnk, dUnk},
      {0x60, sWildCard, dWildCard}, {'i', sInt, dInt},      {'n', sNum, dNum},
      {'r', sReal, dReal},      {'!', sFact, dFact},        {'$', sRoot, dRoot},
      {'%', sSqrt, dSqrt},      {'/', sDiv, dDiv},          {';', sFcall, dFcall},
      {'^', sPow, dPow},        {'_', sIndex, dIndex},      {'a', sAdjoint, dAdjoint},
      {'p', sPartial, dPartial}, {'{', sConditional, dConditional}, {'|', sAbs, dAbs},
      {')', sEvalAt, dEvalAt},  {'j', sInteg, dInteg},      {'l', sLimit, dLimit},
      {'s', sSum, dSum},        {'x', sProd, dProd},        {'*', sMult, dMult},
      {'+', sAdd, dAdd},        {'-', sSub, dSub},          {':', sRange, dRange},
      {'<', sLt, dLt},          {'=', sEq, dEq},            {'>', sGt, dGt},
      {'[', sLe, dLe},          {'\\', sNe, dNe},           {']', sGe, dGe},
      {'c', sCrossProd, dCrossProd}, {'d', sDotProd, dDotProd}, {'(', sParen, dParen},
      {'m', sMatrix, dMatrix},
  };
  for (const Entry& e : entries) {
    SizeMsg.Register(e.kind, e.s);
    DrawMsg.Register(e.kind, e.d);
  }
  InitStatementTables();
  // A kind without layout would leave the previous node's box in the results: log it and give
  // an empty box instead.
  SizeMsg.SetFallback([](DrawContext& dc, Obj**) {
    oTsAssert("UnSize");
    dc.tWidth = dc.tHeight = dc.tMath = 0;
  });
  SetErrorObjPainter(PaintErrorObj);
}

void ResetTypesetState(DrawContext& dc) {
  dc.tWidth = dc.tHeight = dc.tMath = 0;
  dc.theSize = 0;
  dc.tParenStyle = 0;
  dc.tWhere = oZone{};
  dc.here = oPoint{};
  dc.VisDrawArea = oZone{};
  tablesReady = false;
  InitTypesetTables();
}

oZone WhereOf(DrawContext& dc, Obj** node) {
  SettWhere(dc, node);
  return dc.tWhere;
}
