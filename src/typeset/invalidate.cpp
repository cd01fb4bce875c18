// Invalidation of cached boxes and of the views' areas.
#include "typeset/invalidate.h"

#include <algorithm>
#include <vector>

#include "core/assertion_log.h"
#include "expr/handlers.h"
#include "expr/obj.h"
#include "expr/rows.h"
#include "expr/tree_ops.h"
#include "expr/variables.h"
#include "typeset/display.h"
#include "typeset/display_metrics.h"
#include "typeset/graph_port.h"
#include "typeset/resize_path.h"
#include "typeset/shown_theory.h"
#include "typeset/size_draw.h"
#include "typeset/typeset_hooks.h"
#include "typeset/zone.h"

namespace {

Notebook* ActiveNb() {
  auto& h = TypesetHooks().activeNotebook;
  return h ? h() : nullptr;
}
oGraphPort* ActiveViewPort() {
  auto& h = TypesetHooks().activeView;
  return h ? h() : nullptr;
}
Obj** MainTheoryOf(Notebook* nb) {
  auto& h = TypesetHooks().notebookMainTheory;
  return nb && h ? h(nb) : nullptr;
}

// Invalidates area (null: everything) in every view of the notebook.
void InvalidateViews(Notebook* nb, const oZone* area) {
  auto& h = TypesetHooks();
  if (!nb || !h.viewCount || !h.invalidateView) return;
  const int32_t n = h.viewCount(nb);
  for (int32_t i = 0; i < n; ++i) h.invalidateView(nb, i, area);
}

// The active notebook as the hooks tell it, for callers that hand no notebook yet: sizing runs
// on dc.
ShownTheory ShownThroughHooks(DrawContext& dc, Notebook* nb) {
  ShownTheory shown;
  shown.mainTheory = MainTheoryOf(nb);
  shown.dc = &dc;
  shown.view = ActiveViewPort();
  if (nb && TypesetHooks().notebookPrefs) shown.prefs = TypesetHooks().notebookPrefs(nb);
  return shown;
}

void RepaintThroughHooks(Notebook* nb, const ShownTheory& shown) {
  for (const ShownTheory::Repaint& r : shown.repaints) InvalidateViews(nb, r.whole ? nullptr : &r.area);
}

void DropPixCache(Obj** node) {
  if (ExprHooks().DePxCache) ExprHooks().DePxCache(node);
}

bool ZoneEmpty(const oZone& z) { return z.bottom <= z.top || z.right <= z.left; }

void ClearBits(Obj** n, uint8_t bits) { (*n)->flags &= static_cast<uint8_t>(~bits); }

void ChangeTree(Obj** node);

using ChainEntry = PathNode;

// The main theory's width after statement s (now ending at sRight) narrowed from being as wide
// as the theory (width): another statement as wide keeps it, and is looked for next to s first,
// since replays and edits move down a notebook; otherwise the widest of all.
int32_t WidthAfterNarrowing(Obj** theory, Obj** s, int32_t sRight, int32_t width) {
  int32_t widest = std::max(0, sRight);
  const int32_t first = FirstProp(theory), at = (*s)->index;
  auto seen = [&](int32_t i) {
    Obj** t = SubObj(theory, i);
    if (!t || ((*t)->flags & kFlagHidden)) return false;
    widest = std::max(widest, ObjZone(t).right);
    return ObjZone(t).right >= width;
  };
  for (int32_t i = at + 1; i < (*theory)->count; ++i)
    if (seen(i)) return width;
  for (int32_t i = at - 1; i >= first; --i)
    if (seen(i)) return width;
  return widest;
}

// Sizes statement s of the main theory where it stands, as sizing the whole theory would, when
// that cannot move any other statement: the theory was sized before, s has a row of its own, and
// its height is what it was, so the next row (or the theory's bottom) still starts right below
// it. Only the theory's width can change, and it is the widest statement's right. False when the
// rows may move (s is sized then, and the whole theory must be).
bool SizeStatementInPlace(DrawContext& dc, Obj** main, const ChainEntry& entry, const oZone& mainBefore) {
  Obj** s = entry.node;
  const oZone before = entry.zone;
  if ((*s)->parent != main || ((*s)->flags & kFlagHidden) || (*s)->level == kInlineLevel)
    return false;
  const int32_t index = (*s)->index;
  Obj** next = index + 1 < (*main)->count ? SubObj(main, index + 1) : nullptr;
  if (index + 1 < (*main)->count && (!next || (*next)->level == kInlineLevel || ((*next)->flags & kFlagHidden)))
    return false;
  InitTypesetTables();
  InitObjTables();
  {
    ScopedValue<int32_t> size(dc.theSize, 0);
    dc.tParenStyle = 0;
    SizeObj(dc, s);
  }
  const int32_t w = ObjZone(s).right - ObjZone(s).left;
  const int32_t h = ObjZone(s).bottom - ObjZone(s).top;
  if (h != before.bottom - before.top) return false;
  const int32_t rowBottom = before.top + h + (((*s)->flags & kFlagCollapsed) ? 3 : 0);
  if (next ? ObjZone(next).top != rowBottom : mainBefore.bottom - mainBefore.top != rowBottom) return false;
  const int32_t right = before.left + w;
  const int32_t width = mainBefore.right - mainBefore.left;
  int32_t newWidth = width;
  if (right > width) newWidth = right;
  else if (right < width && before.right >= width) newWidth = WidthAfterNarrowing(main, s, right, width);
  oZone& z = ObjZone(s);
  z.left = before.left;
  z.top = before.top;
  z.right = right;
  z.bottom = before.top + h;
  ObjZone(main) = mainBefore;
  ObjZone(main).right = mainBefore.left + newWidth;
  (*main)->flags |= kFlagSizeValid;
  NoteBoxStored();
  return true;
}

// The strip of the views to repaint after statement index of theory (lying at theoryAt) changed:
// across its row when it only widened, from its row down when rows below may have moved. The
// statements from index on are marked as not drawn.
oZone TheoryStrip(oGraphPort* view, Obj** theory, const oZone& theoryAt, int32_t index, uint8_t acrossRow) {
  ClearBits(theory, kFlagDrawn);
  const oZone V = view ? view->portZone : oZone{};
  oZone Z = theoryAt;
  Obj** S = index < (*theory)->count ? SubObj(theory, index) : nullptr;
  const oZone s = S ? ObjZone(S) : oZone{};
  if (acrossRow) {
    // The first statement of the next row: S's inline neighbours and, when S is collapsed, its
    // hidden children belong to S's row.
    const int32_t nextIndex = S ? NextPropRow(theory, index) : (*theory)->count;
    Obj** next = nextIndex < (*theory)->count ? SubObj(theory, nextIndex) : nullptr;
    if (next) Z.bottom = Z.top + ObjZone(next).top;
    Z.top += s.top;
    Z.left += s.left;
    Z.right = std::max(Z.right + s.left, V.right);
  } else {
    Z.top += s.top;
    Z.left = V.left;
    Z.right = V.right;
    Z.bottom = std::max(V.bottom, Z.top);
  }
  for (int32_t i = index; i < (*theory)->count; ++i)
    if (Obj** c = SubObj(theory, i)) ClearBits(c, kFlagDrawn);
  return Z;
}

// Sizing a declaration drops the parentheses around its name (MeasureVarSizes). When the edit
// lies inside them, the nodes above it that re-sizing holds while it sizes (the chain up to the
// root, the node redrawn after) would include their disposed node: they are dropped before any
// is taken, and an edit on the parentheses themselves is then the name they held.
Obj** DropDeclaredNameParens(Obj** node) {
  for (Obj** p = node; p; p = (*p)->parent) {
    if ((*p)->type != oKind::Declaration) continue;
    const bool dropsNode = SubObj(p, 0) == node;
    if (DropNameParens(p) && dropsNode) node = SubObj(p, 0);
  }
  return node;
}

}  // namespace

void DeDrawShown(ShownTheory& shown, Obj** node) {
  if (node == nullptr) {
    _oAssertionFailure(__FILE__, __LINE__, "obj");
    return;
  }
  ClearBits(node, kFlagDrawn);
  if (shown.mainTheory && shown.dc) {
    if (node == shown.mainTheory) {
      shown.repaintAll();
    } else {
      SettWhere(*shown.dc, node);
      const oZone z = shown.dc->tWhere;
      if (!ZoneEmpty(z)) shown.repaint(z);
    }
  }
  bool declaration = false;
  for (Obj** n = node; n; n = (*n)->parent) {
    if ((*n)->type == oKind::Declaration) declaration = true;
    if (IsCached(n)) DropPixCache(n);
  }
  if (declaration) DeSizeTheory(shown);
}

void DeDrawObj(DrawContext& dc, Obj** node) {
  Notebook* nb = ActiveNb();
  ShownTheory shown = ShownThroughHooks(dc, nb);
  DeDrawShown(shown, node);
  RepaintThroughHooks(nb, shown);
}

void DeSizeObj(DrawContext& dc, Obj** node) {
  Notebook* nb = ActiveNb();
  ShownTheory shown = ShownThroughHooks(dc, nb);
  DeSizeShown(shown, node);
  RepaintThroughHooks(nb, shown);
}

void DeSizeShown(ShownTheory& shown, Obj** node) {
  if (node == nullptr) {
    _oAssertionFailure(__FILE__, __LINE__, "start");
    return;
  }
  node = DropDeclaredNameParens(node);
  DeDrawShown(shown, node);
  Obj** parent = (*node)->parent;
  if (parent && (*parent)->type == oKind::Table && (*node)->index == 1) return;
  Obj** activeMain = shown.mainTheory;
  const bool mainWasSized = activeMain && ((*activeMain)->flags & kFlagSizeValid);
  // Every node from this one up to the root, however deep: only they are sized again, so an
  // edit deep in a statement costs its depth, never the length of the notebook.
  std::vector<ChainEntry> chain;
  for (Obj** p = node; p; p = (*p)->parent) {
    const bool wasSized = ((*p)->flags & kFlagSizeValid) != 0;
    ClearBits(p, kFlagSizeValid);
    chain.push_back(ChainEntry{p, ObjZone(p), wasSized});
  }
  const auto n = static_cast<int32_t>(chain.size());
  oGraphPort* view = shown.view;
  Obj** main = shown.mainTheory;
  if (!view || !main || !shown.dc) return;
  DrawContext& dc = *shown.dc;
  const int32_t left = ObjZone(main).left, top = ObjZone(main).top;
  if (shown.prefs) SetUpdatePrefs(dc, shown.prefs);
  SetSizePort(dc, view);
  // The nodes between the edit and its statement are sized from the edit up, which stops where
  // a box comes out unchanged; the statement then finds them sized.
  if (chain[n - 1].node == main) SizeUpFromEdit(dc, chain.data(), n);
  // A statement that keeps its height is sized alone: re-sizing the whole theory for it would
  // make every edit, and every replay, cost the length of the notebook.
  if (!(mainWasSized && main == activeMain && n >= 2 && chain[n - 1].node == main &&
        SizeStatementInPlace(dc, main, chain[n - 2], chain[n - 1].zone))) {
    SizeTree(dc, main, 0);
    OffsetObj(main, left - ObjZone(main).left, top - ObjZone(main).top);
  }
  // Where each node of the chain now lies in the notebook, summed once from the root down, as
  // SettWhere finds it for one node by walking up: a walk per level would cost the square of
  // the depth.
  std::vector<oZone> where(static_cast<size_t>(n));
  std::vector<uint8_t> whereKnown(static_cast<size_t>(n));
  {
    bool known = true, sized = true;
    int32_t x = 0, y = 0;
    for (int32_t k = n - 1; k >= 0; --k) {
      Obj** e = chain[static_cast<size_t>(k)].node;
      known = known && (k == n - 1 || (*e)->parent == chain[static_cast<size_t>(k) + 1].node);
      sized = sized && ((*e)->flags & kFlagSizeValid);
      const oZone& z = ObjZone(e);
      x += z.left;
      y += z.top;
      where[static_cast<size_t>(k)] = sized ? oZone{x, y, x + (z.right - z.left), y + (z.bottom - z.top), z.math, z.base}
                                            : oZone{1, 1, -1, -1, 0, 0};
      whereKnown[static_cast<size_t>(k)] = known;
    }
  }
  auto whereOf = [&](int32_t k) {
    if (whereKnown[static_cast<size_t>(k)]) return where[static_cast<size_t>(k)];
    return WhereOf(dc, chain[static_cast<size_t>(k)].node);
  };
  // The areas to repaint nest (each lies within its parent's), so they are gathered into one
  // and the views told once: told per level, a deep edit made the views' regions cost the square
  // of the depth on every key.
  oZone dirty{1, 1, -1, -1, 0, 0};
  bool dirtyAll = false;
  auto repaint = [&](const oZone& area) {
    if (ZoneEmpty(area)) return;
    if (ZoneEmpty(dirty)) {
      dirty = area;
      return;
    }
    dirty.left = std::min(dirty.left, area.left);
    dirty.top = std::min(dirty.top, area.top);
    dirty.right = std::max(dirty.right, area.right);
    dirty.bottom = std::max(dirty.bottom, area.bottom);
  };
  // What DeDrawObj does for an ancestor, less what DeDrawObj(node) above did already for all of
  // them (their cached pictures dropped, a declaration's notebook re-sized).
  auto redrawAncestor = [&](int32_t k) {
    Obj** P = chain[static_cast<size_t>(k)].node;
    ClearBits(P, kFlagDrawn);
    if (P == main) dirtyAll = true;
    else repaint(whereOf(k));
  };
  for (int32_t k = n - 2; k >= 0; --k) {
    Obj** e = chain[static_cast<size_t>(k)].node;
    Obj** P = (*e)->parent;
    if (!P) continue;
    const bool linked = P == chain[static_cast<size_t>(k) + 1].node;
    const oZone& before = chain[static_cast<size_t>(k)].zone;
    const oZone& now = ObjZone(e);
    const bool rightChanged = before.right != now.right;
    const bool bottomChanged = before.bottom != now.bottom;
    if (DrawsLeftToRight(P)) {
      if (bottomChanged) {
        if (linked) redrawAncestor(k + 1);
        else DeDrawShown(shown, P);
        break;
      }
      if (rightChanged) {
        ClearBits(P, kFlagDrawn);
        oZone area = linked ? whereOf(k + 1) : WhereOf(dc, P);
        area.left += std::min(before.left, now.left);
        repaint(area);
        for (int32_t i = (*e)->index; i < (*P)->count; ++i)
          if (Obj** c = SubObj(P, i)) ClearBits(c, kFlagDrawn);
      }
    } else if (IsProp(e)) {
      const oZone theoryAt = linked ? whereOf(k + 1) : WhereOf(dc, P);
      if (rightChanged) repaint(TheoryStrip(view, P, theoryAt, (*e)->index, 1));
      if (bottomChanged) repaint(TheoryStrip(view, P, theoryAt, (*e)->index, 0));
    } else if (rightChanged || bottomChanged) {
      if (linked) redrawAncestor(k + 1);
      else DeDrawShown(shown, P);
    }
  }
  if (dirtyAll) shown.repaintAll();
  else if (!ZoneEmpty(dirty)) shown.repaint(dirty);
}

void DeDrawShownTheory(ShownTheory& shown, Obj** theory, int32_t index, uint8_t acrossRow) {
  if (!shown.dc) return;
  SettWhere(*shown.dc, theory);
  // Every view of the notebook shows the theory, so every view gets the strip.
  shown.repaint(TheoryStrip(shown.view, theory, shown.dc->tWhere, index, acrossRow));
}

void DeDrawTheory(DrawContext& dc, Obj** theory, int32_t index, uint8_t acrossRow) {
  Notebook* nb = ActiveNb();
  ShownTheory shown = ShownThroughHooks(dc, nb);
  DeDrawShownTheory(shown, theory, index, acrossRow);
  RepaintThroughHooks(nb, shown);
}

namespace {
// Where the last LiteDeSize started, and how many boxes had been stored then: it left every
// node from there up to the root marked for sizing, and they stay so while no box is stored
// and no link on that way up changes. Typing or pasting nested text marks node after node
// down one path; each then stops where the one before started instead of walking to the root.
struct LiteStart {
  Obj** node = nullptr;
  uint64_t boxes = 0;
};
LiteStart lastLite;
}  // namespace

void LiteDeSize(Obj** node) {
  if (node == nullptr) return;
  const uint64_t boxes = BoxesStored();
  Obj** const marked = lastLite.boxes == boxes && LinksUnchanged(lastLite.node) ? lastLite.node : nullptr;
  lastLite = LiteStart{node, boxes};
  WatchLinks(node);
  bool statementDone = false;
  for (Obj** n = node; n; n = (*n)->parent) {
    if (n == marked) {
      if (!statementDone)
        if (Obj** s = GetObjProp(n)) DropPixCache(s);
      return;
    }
    if (!statementDone && IsProp(n)) {
      DropPixCache(n);
      statementDone = true;
    }
    ClearBits(n, kFlagSizeValid);
  }
}

namespace {
// The same for LiteDeSizeBelowRoot, which also remembers the root's child it reached.
struct BelowRootStart {
  Obj** node = nullptr;
  Obj** top = nullptr;
  uint64_t boxes = 0;
};
BelowRootStart lastBelowRoot;
}  // namespace

void LiteDeSizeBelowRoot(Obj** node, Obj*** top, oZone* topWhere) {
  *top = nullptr;
  *topWhere = oZone{1, 1, -1, -1, 0, 0};
  if (node == nullptr) return;
  const uint64_t boxes = BoxesStored();
  const bool memo = lastBelowRoot.boxes == boxes && LinksUnchanged(lastBelowRoot.node);
  Obj** const marked = memo ? lastBelowRoot.node : nullptr;
  WatchLinks(node);
  bool statementDone = false;
  Obj** reached = nullptr;
  for (Obj** n = node; n; n = (*n)->parent) {
    if (n == marked) {
      if (!statementDone)
        if (Obj** s = GetObjProp(n)) DropPixCache(s);
      reached = lastBelowRoot.top;
      break;
    }
    if ((*n)->parent == nullptr) break;  // the root keeps its size
    if (!statementDone && IsProp(n)) {
      DropPixCache(n);
      statementDone = true;
    }
    if (Obj** root = (*n)->parent; (*root)->parent == nullptr) {
      reached = n;
      if (((*n)->flags & kFlagSizeValid) && ((*root)->flags & kFlagSizeValid)) {
        *topWhere = ObjZone(n);
        oOffsetZone(topWhere, ObjZone(root).left, ObjZone(root).top);
      }
    }
    ClearBits(n, kFlagSizeValid);
  }
  lastBelowRoot = BelowRootStart{node, reached, boxes};
  *top = reached;
}

void DeSizeShownStatementAt(ShownTheory& shown, Obj** statement, const oZone& drawnAt) {
  if (ZoneEmpty(drawnAt)) shown.repaintAll();
  else shown.repaint(drawnAt);
  DeSizeShown(shown, statement);
}

void DeSizeStatementAt(DrawContext& dc, Obj** statement, const oZone& drawnAt) {
  Notebook* nb = ActiveNb();
  ShownTheory shown = ShownThroughHooks(dc, nb);
  DeSizeShownStatementAt(shown, statement, drawnAt);
  RepaintThroughHooks(nb, shown);
}

void DeSizeNDraw(DrawContext& dc, Obj** node) {
  Notebook* nb = ActiveNb();
  ShownTheory shown = ShownThroughHooks(dc, nb);
  DeSizeNDrawShown(shown, node);
  RepaintThroughHooks(nb, shown);
}

void DeSizeNDrawShown(ShownTheory& shown, Obj** node) {
  oGraphPort* view = shown.view;
  if (!shown.dc) {
    DeSizeShown(shown, node);
    return;
  }
  DrawContext& dc = *shown.dc;
  ScopedValue<oZone> area(dc.VisDrawArea);
  ScopedValue<int32_t> style(dc.tParenStyle);
  node = DropDeclaredNameParens(node);
  Obj** A = node;
  oZone old{};
  if (view) {
    SetDrawPort(dc, view);
    if (!IsTheory((*A)->parent)) {
      for (int32_t step = 0; step < 2; ++step) {
        Obj** p = (*A)->parent;
        if (!p || IsTheory(p) || IsProp(p)) break;
        A = p;
        if (IsTheory((*A)->parent)) break;
      }
      if ((*A)->parent && !IsTheory((*A)->parent)) A = (*A)->parent;
    }
    SettWhere(dc, A);
    old = dc.tWhere;
  }
  DeSizeShown(shown, node);
  if (!view) return;
  SettWhere(dc, A);
  const oZone N = dc.tWhere;
  view->eraseZone(&old);
  if (!oZoneInZone(&old, &N)) view->eraseZone(&N);
  dc.VisDrawArea = N;
  dc.tParenStyle = StoredParenStyle(A);
  const int32_t dh = N.left - ObjZone(A).left, dv = N.top - ObjZone(A).top;
  OffsetObj(A, dh, dv);
  DrawTree(dc, A);
  OffsetObj(A, -dh, -dv);
}

void dsd(Obj** node, void*) { ClearBits(node, kFlagSizeValid | kFlagDrawn); }

void DeSizeDown(Obj** node) {
  if (node) TravObj(node, [](Obj** n, void* d) { dsd(n, d); }, [](Obj** n, void* d) { nothing(n, d); });
}

void changeit(Obj** node, void*) {
  ClearBits(node, kFlagSizeValid | kFlagDrawn);
  if ((*node)->type == oKind::Declaration) KindRecord<VarDefData>(node)->sizesValid = 0;
  if ((*node)->type == oKind::Comment && TypesetHooks().DeSizeComment) TypesetHooks().DeSizeComment(node);
}

void dpn(Obj** theory) {
  // Theories within theories, walked with a list of those still to do: the invalidation runs
  // after every reading and must not fail on cases nested however deep.
  std::vector<Obj**> pending{theory};
  while (!pending.empty()) {
    Obj** t = pending.back();
    pending.pop_back();
    for (int32_t i = FirstProp(t); i < (*t)->count; ++i) {
      Obj** s = SubObj(t, i);
      if (!s) continue;
      DropPixCache(s);
      if (IsTheory(s)) pending.push_back(s);
    }
  }
}

namespace {
// changeit on node and every node below it, parents before their kids. Walked directly rather
// than through TravObj's two calls per node: it runs over the whole notebook after every
// reading and every change of preferences. The order does not matter to changeit, so a plain
// stack of nodes still to visit does, in bounded stack, for trees of any depth.
void ChangeTree(Obj** node) {
  std::vector<Obj**> pending{node};
  while (!pending.empty()) {
    Obj** n = pending.back();
    pending.pop_back();
    changeit(n, nullptr);
    for (int32_t i = FirstSubObj(n); i < (*n)->count; ++i)
      if (Obj** child = SubObj(n, i)) pending.push_back(child);
  }
}

void ChangeAll(Notebook* nb) {
  if (Obj** main = MainTheoryOf(nb)) ChangeTree(main);
}
}  // namespace

void DeSizeUnshown(Obj** node) {
  ShownTheory none;
  DeSizeShown(none, node);
}

void DeDrawUnshown(Obj** node) {
  ShownTheory none;
  DeDrawShown(none, node);
}

void DeSizeTheory(ShownTheory& shown) {
  if (!shown.mainTheory) return;
  if (shown.dc) shown.repaintAll();
  dpn(shown.mainTheory);
  ChangeTree(shown.mainTheory);
}

void DeSizeNotebook(Notebook* nb) {
  if (nb == nullptr) return;
  InvalidateViews(nb, nullptr);
  if (Obj** main = MainTheoryOf(nb)) dpn(main);
  ChangeAll(nb);
}

void DeSizeNotebookKeepCaches(Notebook* nb) {
  if (nb == nullptr) return;
  ChangeAll(nb);
}

void DePixNotebook(Notebook* nb) {
  if (nb == nullptr) return;
  InvalidateViews(nb, nullptr);
  if (Obj** main = MainTheoryOf(nb)) dpn(main);
}

void DeDrawNotebook(Notebook* nb) {
  if (nb == nullptr) return;
  InvalidateViews(nb, nullptr);
}

