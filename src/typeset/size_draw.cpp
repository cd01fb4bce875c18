// The size and draw passes, parentheses, matrices, the main theory and statement icons.
#include "typeset/size_draw.h"

#include <algorithm>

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

void UnSizeChildren(Obj** node, int32_t from, int32_t to) {
  for (int32_t i = from; i < to && i < (*node)->count; ++i) {
    Obj** c = SubObj(node, i);
    if (c) UnSizeParens(node, c);
  }
}

uint64_t boxesStored = 0;

// Step 6 of sizing: the box goes into the node's zone at the origin.
void StoreBox(Obj** node) {
  ++boxesStored;
  oZone& z = (*node)->zone;
  z.top = 0;
  z.bottom = Metrics.tHeight;
  z.math = Metrics.tMath;
  SetStoredLevel(node, Metrics.theSize);
  SetStoredParenStyle(node, Metrics.tParenStyle);
  Obj** parent = (*node)->parent;
  if (NeedsParens(parent, node)) Metrics.tWidth += 2 * ExtraParens(parent, node);
  (*node)->zone.left = 0;
  (*node)->zone.right = Metrics.tWidth;
  (*node)->flags |= kFlagSizeValid;
}

void SetupChild(Obj** node, int32_t i, int32_t* w, int32_t* h, int32_t* m) {
  Obj** c = i < (*node)->count ? SubObj(node, i) : nullptr;
  if (c == nullptr) {
    *w = *h = *m = 0;
    return;
  }
  const oZone& z = (*c)->zone;
  *w = ZoneWidth(z);
  *h = ZoneHeight(z);
  *m = z.math;
}

bool tablesReady = false;

}  // namespace

uint64_t BoxesStored() { return boxesStored; }
void NoteBoxStored() { ++boxesStored; }

int32_t StoredLevel(Obj** node) { return ((*node)->flags2 & kFlags2SizeLevelMask) >> 2; }
int32_t StoredParenStyle(Obj** node) { return (*node)->flags2 & kFlags2ParenMask; }

void SizeObj(Obj** node) {
  if (node == nullptr) {
    oTsAssert("obj");
    return;
  }
  oCheckStack();
  const uint8_t kind = (*node)->type;
  Obj** parent = (*node)->parent;
  if (((*node)->flags & kFlagSizeValid) && StoredLevel(node) == Metrics.theSize) {
    const oZone& z = (*node)->zone;
    Metrics.tHeight = ZoneHeight(z);
    Metrics.tWidth = ZoneWidth(z);
    Metrics.tMath = z.math;
    StoreBox(node);
    return;
  }
  if (IsStatementKind(kind)) {
    if (IsKeptStatement(node) && KeptTextOf(node)) sKept(node);
    else SizeMsg[kind](node);
    const int32_t first = FirstSubObj(node);
    const int32_t last = IsTheory(node) ? FirstProp(node) : (*node)->count;
    UnSizeChildren(node, first, last);
    StoreBox(node);
    return;
  }
  if (((*node)->flags & kFlagCollapsed) && !IsNary(node)) {
    Metrics.tWidth = Metrics.dDoubleSize[Metrics.theSize];
    Metrics.tHeight = Metrics.dSize[Metrics.theSize];
    Metrics.tMath = Metrics.dHalfSize[Metrics.theSize];
    for (int32_t i = FirstSubObj(node); i < (*node)->count; ++i)
      if (Obj** c = SubObj(node, i)) (*c)->flags |= kFlagHidden;
    StoreBox(node);
    return;
  }
  const bool parens = NeedsParens(parent, node);
  if (parens) Metrics.tParenStyle = (Metrics.tParenStyle + 1) % 3;
  SizeMsg[kind](node);
  oTakeABreath();
  if (parens) Metrics.tParenStyle = (Metrics.tParenStyle + 2) % 3;
  if ((*node)->flags & kFlagFresh) {
    (*node)->flags &= static_cast<uint8_t>(~kFlagFresh);
    if (Metrics.UpdatePrefs && Metrics.UpdatePrefs->autoCollapse &&
        (Metrics.tWidth > 32 * Metrics.dSixteen || Metrics.tHeight > 16 * Metrics.dSixteen) && !IsRelational(node)) {
      (*node)->flags |= kFlagCollapsed;
      (*node)->flags &= static_cast<uint8_t>(~kFlagSizeValid);
      SizeObj(node);  // stores the collapsed box itself
      return;
    }
  }
  UnSizeChildren(node, FirstSubObj(node), (*node)->count);
  StoreBox(node);
}

void DrawObj(Obj** node) {
  if (node == nullptr) {
    oTsAssert("DrawObj");
    return;
  }
  oCheckStack();
  const oZone savedWhere = Metrics.tWhere;
  const int32_t savedSize = Metrics.theSize;
  oZone where = (*node)->zone;
  oOffsetZone(&where, Metrics.here.h, Metrics.here.v);
  Metrics.tWhere = where;
  Metrics.theSize = StoredLevel(node);
  const oZone& a = Metrics.VisDrawArea;
  if (where.left < a.right && where.right > a.left && where.bottom > a.top && where.top < a.bottom) {
    const uint8_t kind = (*node)->type;
    if (((*node)->flags & kFlagCollapsed) && !IsStatementKind(kind) && !IsNary(node)) {
      Metrics.DrawPort->startLine(Metrics.dTwo);
      for (int32_t i = 0; i < Metrics.dDoubleSize[Metrics.theSize]; i += 5)
        Metrics.DrawPort->dotAt(where.left + i, where.top + where.math - Metrics.dOne);
      Metrics.DrawPort->endLine();
    } else {
      const int32_t dh = (*node)->zone.left, dv = (*node)->zone.top;
      Metrics.here.h += dh;
      Metrics.here.v += dv;
      if (IsKeptStatement(node) && KeptTextOf(node)) dKept(node);
      else DrawMsg[kind](node);
      Metrics.here.h -= dh;
      Metrics.here.v -= dv;
      Metrics.tWhere = where;
      Metrics.theSize = StoredLevel(node);
      DrawParens((*node)->parent, node);
    }
  }
  Metrics.tWhere = savedWhere;
  Metrics.theSize = savedSize;
  (*node)->flags |= kFlagDrawn;
  (*node)->flags &= static_cast<uint8_t>(~kFlagHidden);
}

void SizeTree(Obj** root, int32_t level) {
  InitTypesetTables();
  const int32_t saved = Metrics.theSize;
  Metrics.theSize = level;
  Metrics.tParenStyle = 0;
  SizeObj(root);
  UnSizeParens((*root)->parent, root);
  Metrics.theSize = saved;
}

void DrawTree(Obj** root) {
  InitTypesetTables();
  const oPoint savedHere = Metrics.here;
  const oZone savedWhere = Metrics.tWhere;
  const int32_t savedSize = Metrics.theSize;
  Metrics.here = oPoint{0, 0};
  DrawObj(root);
  Metrics.here = savedHere;
  Metrics.tWhere = savedWhere;
  Metrics.theSize = savedSize;
}

void SettWhere(Obj** node) {
  int32_t left = 0, top = 0;
  for (Obj** n = node; n; n = (*n)->parent) {
    if (!((*n)->flags & kFlagSizeValid)) {
      Metrics.tWhere = oZone{1, 1, -1, -1, 0, 0};
      return;
    }
    left += (*n)->zone.left;
    top += (*n)->zone.top;
  }
  const oZone& z = (*node)->zone;
  Metrics.tWhere = oZone{left, top, left + ZoneWidth(z), top + ZoneHeight(z), z.math, z.base};
}

void OffsetObj(Obj** node, int32_t dh, int32_t dv) { oOffsetZone(&(*node)->zone, dh, dv); }

void SetupUn(Obj** n) { SetupChild(n, 0, &Metrics.e0Width, &Metrics.e0Height, &Metrics.e0Math); }
void SetupBin(Obj** n) {
  SetupUn(n);
  SetupChild(n, 1, &Metrics.e1Width, &Metrics.e1Height, &Metrics.e1Math);
}
void SetupTrin(Obj** n) {
  SetupBin(n);
  SetupChild(n, 2, &Metrics.e2Width, &Metrics.e2Height, &Metrics.e2Math);
}
void SetupQuad(Obj** n) {
  SetupTrin(n);
  SetupChild(n, 3, &Metrics.e3Width, &Metrics.e3Height, &Metrics.e3Math);
}

void SetupDraw(Obj** node) {
  Metrics.tHeight = ZoneHeight(Metrics.tWhere);
  Metrics.tWidth = ZoneWidth(Metrics.tWhere);
  Metrics.tMath = Metrics.tWhere.math;
  Metrics.theSize = StoredLevel(node);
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

int32_t ExtraParens(Obj** parent, Obj** child) {
  if (!NeedsParens(parent, child)) return 0;
  return ZoneHeight((*child)->zone) / 16 + Metrics.dFour;
}

void UnSizeParens(Obj** parent, Obj** child) {
  if (!NeedsParens(parent, child)) return;
  const int32_t m = ExtraParens(parent, child);
  (*child)->zone.left += m;
  (*child)->zone.right -= m;
}

void DrawParens(Obj** parent, Obj** child) {
  if (!NeedsParens(parent, child)) return;
  const int32_t m = ExtraParens(parent, child);
  const int32_t style = StoredParenStyle(child);
  const oZone& w = Metrics.tWhere;
  if (m > 8) {
    static const int32_t kFence[3] = {1, 7, 2};
    const int32_t code = style >= 0 && style < 3 ? kFence[style] : 1;
    const int32_t size = Metrics.dSize[StoredLevel(child)];
    oZone left{w.left - m + 1, w.top, w.left, w.bottom, w.math, w.base};
    oZone right{w.right, w.top, w.right + m - 1, w.bottom, w.math, w.base};
    auto& fence = TypesetHooks().drawFence;
    if (fence) {
      fence(Metrics.DrawPort, &left, code, size, false);
      fence(Metrics.DrawPort, &right, code, size, true);
    } else {
      oTsAssert("fence");
    }
    return;
  }
  Metrics.DrawPort->startLine(Metrics.dHalf);
  oZone left{w.left - m, w.top, w.left, w.bottom, w.math, w.base};
  oZone right{w.right, w.top, w.right + m, w.bottom, w.math, w.base};
  DrawOneScreenParen(&left, 0, style, w.math);
  DrawOneScreenParen(&right, 1, style, w.math);
  Metrics.DrawPort->endLine();
}

void DrawOneScreenParen(const oZone* z, uint8_t rightSide, int32_t style, int32_t math) {
  const int32_t d = Metrics.dHalf, t = z->top, b = z->bottom - d;
  const int32_t w = (z->right - d) - (z->left + d), h = w / 2;
  const int32_t xs = rightSide ? z->left : z->right - d;
  const int32_t xe = rightSide ? z->right - 2 * d : z->left + d;
  const int32_t xm = rightSide ? xs + h : xs - h;
  oGraphPort* p = Metrics.DrawPort;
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

void DrawCollapsed(int32_t v, int32_t h, int32_t length) {
  Metrics.DrawPort->startLine(Metrics.dTwo);
  for (int32_t i = 0; i < length; i += 5) Metrics.DrawPort->dotAt(h + i, v);
  Metrics.DrawPort->endLine();
}

bool IsDrawable(Obj** node) {
  oZone z = (*node)->zone;
  oOffsetZone(&z, Metrics.here.h, Metrics.here.v);
  const oZone& a = Metrics.VisDrawArea;
  return z.left < a.right && z.right > a.left && z.bottom > a.top && z.top < a.bottom;
}

void sParen(Obj** node) {
  SizeObj(SubObj(node, 0));
  SetupUn(node);
  Metrics.tWidth = Metrics.e0Width;
  Metrics.tHeight = Metrics.e0Height;
  Metrics.tMath = Metrics.e0Math;
}

void dParen(Obj** node) { DrawObj(SubObj(node, 0)); }

void sMatrix(Obj** node) {
  int32_t rows, cols;
  GetDimensions(node, &rows, &cols);
  if (rows <= 1) {
    SizeInfix(node, ",", 0, 2);
    return;
  }
  const int32_t saved = Metrics.theSize;
  Metrics.theSize = LowerSize(Metrics.theSize);
  int32_t widest = 0, up = 0, down = 0;
  const int32_t n = std::min(rows * cols, (*node)->count);
  for (int32_t i = 0; i < n; ++i) {
    Obj** e = SubObj(node, i);
    if (!e) continue;
    SizeObj(e);
    widest = std::max(widest, Metrics.tWidth);
    up = std::max(up, Metrics.tMath);
    down = std::max(down, Metrics.tHeight - Metrics.tMath);
  }
  Metrics.theSize = saved;
  const int32_t W = widest + Metrics.dFour, A = up + Metrics.dOne, B = down, R = A + B + Metrics.dOne;
  auto cap = [](int64_t v) { return static_cast<int32_t>(std::min<int64_t>(v, 16000)); };
  for (int32_t i = 0; i < n; ++i) {
    Obj** e = SubObj(node, i);
    if (!e) continue;
    const int32_t r = i / cols, c = i % cols;
    const oZone& z = (*e)->zone;
    OffsetObj(e, cap(int64_t{c} * W + (W - ZoneWidth(z)) / 2),
              cap(int64_t{A} - z.math + int64_t{r} * R));
  }
  Metrics.tWidth = cap(int64_t{W} * cols);
  Metrics.tHeight = cap(int64_t{R} * rows);
  Metrics.tMath = rows % 2 == 0 ? Metrics.tHeight / 2 : (Metrics.tHeight - R) / 2 + A;
}

void dMatrix(Obj** node) {
  int32_t rows, cols;
  GetDimensions(node, &rows, &cols);
  if (rows <= 1) {
    DrawInfix(node, ",", 0);
    return;
  }
  for (int32_t i = 0; i < (*node)->count; ++i)
    if (Obj** e = SubObj(node, i)) DrawObj(e);
}

void DrawMainTheory(Obj** theory, const oPoint* at) {
  SizeTree(theory, 0);
  OffsetObj(theory, at->h, at->v);
  DrawTree(theory);
  SettWhere(theory);
  auto& hooks = TypesetHooks();
  if (!hooks.newEraseArea) return;
  void* area = hooks.newEraseArea(&Metrics.VisDrawArea);
  for (int32_t i = FirstProp(theory); i < (*theory)->count; ++i) {
    Obj** s = SubObj(theory, i);
    if (!s || ((*s)->flags & kFlagHidden)) continue;
    oZone z = (*s)->zone;
    oOffsetZone(&z, Metrics.tWhere.left, Metrics.tWhere.top);
    if (z.bottom <= Metrics.VisDrawArea.top || z.top >= Metrics.VisDrawArea.bottom) continue;
    oZone common;
    if (oSectZone(&z, &Metrics.VisDrawArea, &common) && hooks.xorEraseArea) hooks.xorEraseArea(area, &common);
  }
  Metrics.DrawPort->eraseArea(area);
  if (hooks.disposeEraseArea) hooks.disposeEraseArea(area);
}

void SizePropIcon(oZone* z) {
  z->right = z->left + Metrics.dIconSize;
  z->bottom = z->top + Metrics.dIconSize;
  z->math = Metrics.dIconHalf;
}

namespace {
int32_t ChosenImage(int32_t i0, int32_t i1, int32_t i2) {
  return Metrics.dIconIndex == 0 ? i0 : Metrics.dIconIndex == 1 ? i1 : i2;
}
}  // namespace

void DrawPropIcon(int32_t image0, int32_t image1, int32_t image2, const oZone* z) {
  if (!Metrics.dShowIcons) return;
  if constexpr (screenDrawingWithPDF) {
    // Two icons as line art: a rounded frame and a loop.
    oGraphPort* p = Metrics.DrawPort;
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
  Metrics.DrawPort->stretchImage(ChosenImage(image0, image1, image2), z);
}

void DrawGraphIcon(int32_t image0, int32_t image1, int32_t image2, const oZone* z) {
  if (Metrics.gShowIcons || Metrics.dShowIcons) Metrics.DrawPort->stretchImage(ChosenImage(image0, image1, image2), z);
}

namespace {

// Draws a copy of the node attached to an error in the dialog's zone, centred.
// A copy larger than the zone is centred over both edges.
void PaintErrorObj(oGraphPort* port, oZone* zone, Obj** node) { DrawExprInZone(port, *zone, node, nullptr, false); }

}  // namespace

void DrawExprInZone(oGraphPort* port, const oZone& zone, Obj** node, oZone* drawn, bool fromCorner) {
  if (!node || !port) return;
  // A copy, so that the boxes cached in the original stay as the notebook sized them.
  ObjHolder copy(DupObjQuiet(node));
  if (!copy) return;
  Obj** c = copy.get();
  struct Restore {
    oGraphPort* port = Metrics.DrawPort;
    oMeasurePort* sizePort = Metrics.SizePort;
    oZone area = Metrics.VisDrawArea;
    int32_t parenStyle = Metrics.tParenStyle;
    ~Restore() {
      Metrics.VisDrawArea = area;
      Metrics.tParenStyle = parenStyle;
      if (sizePort) SetSizePort(sizePort);
      Metrics.SizePort = sizePort;
      Metrics.DrawPort = port;
    }
  } restore;
  SetDrawPort(port);
  SizeTree(c, 0);
  const oZone& z = (*c)->zone;
  const int32_t w = z.right - z.left, h = z.bottom - z.top;
  int32_t dh = (zone.right - zone.left - w) / 2, dv = (zone.bottom - zone.top - h) / 2;
  if (fromCorner) {
    dh = std::max(0, dh);
    dv = std::max(0, dv);
  }
  OffsetObj(c, zone.left - z.left + dh, zone.top - z.top + dv);
  if (drawn) *drawn = (*c)->zone;
  Metrics.VisDrawArea = port->portZone;
  DrawTree(c);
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
  SizeMsg.SetFallback([](Obj**) {
    oTsAssert("UnSize");
    Metrics.tWidth = Metrics.tHeight = Metrics.tMath = 0;
  });
  SetErrorObjPainter(PaintErrorObj);
}

void ResetTypesetState() {
  Metrics.tWidth = Metrics.tHeight = Metrics.tMath = 0;
  Metrics.theSize = 0;
  Metrics.tParenStyle = 0;
  Metrics.tWhere = oZone{};
  Metrics.here = oPoint{};
  Metrics.VisDrawArea = oZone{};
  tablesReady = false;
  InitTypesetTables();
}
