// Invalidation of cached boxes and of the views' areas.
#include "typeset/invalidate.h"

#include <algorithm>

#include "core/assertion_log.h"
#include "expr/handlers.h"
#include "expr/obj.h"
#include "expr/rows.h"
#include "expr/tree_ops.h"
#include "typeset/display.h"
#include "typeset/display_metrics.h"
#include "typeset/graph_port.h"
#include "typeset/size_draw.h"
#include "typeset/typeset_hooks.h"
#include "typeset/zone.h"

namespace {

constexpr int32_t kChainLimit = 30;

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

void DropPixCache(Obj** node) {
  if (ExprHooks().DePxCache) ExprHooks().DePxCache(node);
}

bool ZoneEmpty(const oZone& z) { return z.bottom <= z.top || z.right <= z.left; }

void ClearBits(Obj** n, uint8_t bits) { (*n)->flags &= static_cast<uint8_t>(~bits); }

struct ChainEntry {
  Obj** node;
  oZone zone;
};

}  // namespace

void DeDrawObj(Obj** node) {
  if (node == nullptr) {
    _oAssertionFailure(__FILE__, __LINE__, "obj");
    return;
  }
  ClearBits(node, kFlagDrawn);
  Notebook* nb = ActiveNb();
  if (nb) {
    if (node == MainTheoryOf(nb)) {
      InvalidateViews(nb, nullptr);
    } else {
      SettWhere(node);
      const oZone z = Metrics.tWhere;
      if (!ZoneEmpty(z)) InvalidateViews(nb, &z);
    }
  }
  bool declaration = false;
  for (Obj** n = node; n; n = (*n)->parent) {
    if ((*n)->type == 'V') declaration = true;
    if (IsCached(n)) DropPixCache(n);
  }
  if (declaration) {
    DeSizeNotebook(nb);
    if (TypesetHooks().LayoutNamesInPalette) TypesetHooks().LayoutNamesInPalette();
  }
}

void DeSizeObj(Obj** node) {
  if (node == nullptr) {
    _oAssertionFailure(__FILE__, __LINE__, "start");
    return;
  }
  DeDrawObj(node);
  Obj** parent = (*node)->parent;
  if (parent && (*parent)->type == 'N' && (*node)->index == 1) return;
  ChainEntry chain[kChainLimit];
  int32_t n = 0;
  for (Obj** p = node; p && n < kChainLimit; p = (*p)->parent) {
    ClearBits(p, kFlagSizeValid);
    chain[n++] = ChainEntry{p, (*p)->zone};
  }
  Notebook* nb = ActiveNb();
  oGraphPort* view = ActiveViewPort();
  if (!view || !nb) return;
  if (n >= kChainLimit) {
    DeSizeNotebook(nb);
    return;
  }
  Obj** main = MainTheoryOf(nb);
  if (!main) return;
  const int32_t left = (*main)->zone.left, top = (*main)->zone.top;
  if (TypesetHooks().notebookPrefs) SetUpdatePrefs(TypesetHooks().notebookPrefs(nb));
  SetSizePort(view);
  SizeTree(main, 0);
  OffsetObj(main, left - (*main)->zone.left, top - (*main)->zone.top);
  for (int32_t k = n - 2; k >= 0; --k) {
    Obj** e = chain[k].node;
    Obj** P = (*e)->parent;
    if (!P) continue;
    const oZone& before = chain[k].zone;
    const oZone& now = (*e)->zone;
    const bool rightChanged = before.right != now.right;
    const bool bottomChanged = before.bottom != now.bottom;
    if (DrawsLeftToRight(P)) {
      if (bottomChanged) {
        DeDrawObj(P);
        return;
      }
      if (rightChanged) {
        ClearBits(P, kFlagDrawn);
        SettWhere(P);
        oZone area = Metrics.tWhere;
        area.left = Metrics.tWhere.left + std::min(before.left, now.left);
        if (!ZoneEmpty(area)) InvalidateViews(nb, &area);
        for (int32_t i = (*e)->index; i < (*P)->count; ++i)
          if (Obj** c = SubObj(P, i)) ClearBits(c, kFlagDrawn);
      }
    } else if (IsProp(e)) {
      if (rightChanged) DeDrawTheory(P, (*e)->index, 1);
      if (bottomChanged) DeDrawTheory(P, (*e)->index, 0);
    } else if (rightChanged || bottomChanged) {
      DeDrawObj(P);
    }
  }
}

void DeDrawTheory(Obj** theory, int32_t index, uint8_t acrossRow) {
  ClearBits(theory, kFlagDrawn);
  oGraphPort* view = ActiveViewPort();
  const oZone V = view ? view->portZone : oZone{};
  SettWhere(theory);
  oZone Z = Metrics.tWhere;
  Obj** S = index < (*theory)->count ? SubObj(theory, index) : nullptr;
  const oZone s = S ? (*S)->zone : oZone{};
  if (acrossRow) {
    Obj** next = S && TypesetHooks().NextPropRow ? TypesetHooks().NextPropRow(S) : nullptr;
    if (next) Z.bottom = Z.top + (*next)->zone.top;
    Z.top += s.top;
    Z.left += s.left;
    Z.right = std::max(Z.right + s.left, V.right);
  } else {
    Z.top += s.top;
    Z.left = V.left;
    Z.right = V.right;
    Z.bottom = std::max(V.bottom, Z.top);
  }
  // Every view of the notebook shows the theory, so every view gets the strip.
  InvalidateViews(ActiveNb(), &Z);
  for (int32_t i = index; i < (*theory)->count; ++i)
    if (Obj** c = SubObj(theory, i)) ClearBits(c, kFlagDrawn);
}

void LiteDeSize(Obj** node) {
  if (node == nullptr) return;
  Obj** n = node;
  for (; n && !IsProp(n); n = (*n)->parent) ClearBits(n, kFlagSizeValid);
  if (!n) return;
  DropPixCache(n);
  for (; n; n = (*n)->parent) ClearBits(n, kFlagSizeValid);
}

void DeSizeNDraw(Obj** node) {
  oGraphPort* view = ActiveViewPort();
  const oZone savedArea = Metrics.VisDrawArea;
  const int32_t savedStyle = Metrics.tParenStyle;
  Obj** A = node;
  oZone old{};
  if (view) {
    SetDrawPort(view);
    if (!IsTheory((*A)->parent)) {
      for (int32_t step = 0; step < 2; ++step) {
        Obj** p = (*A)->parent;
        if (!p || IsTheory(p) || IsProp(p)) break;
        A = p;
        if (IsTheory((*A)->parent)) break;
      }
      if ((*A)->parent && !IsTheory((*A)->parent)) A = (*A)->parent;
    }
    SettWhere(A);
    old = Metrics.tWhere;
  }
  DeSizeObj(node);
  if (!view) {
    Metrics.tParenStyle = savedStyle;
    return;
  }
  SettWhere(A);
  const oZone N = Metrics.tWhere;
  view->eraseZone(&old);
  if (!oZoneInZone(&old, &N)) view->eraseZone(&N);
  Metrics.VisDrawArea = N;
  Metrics.tParenStyle = StoredParenStyle(A);
  const int32_t dh = N.left - (*A)->zone.left, dv = N.top - (*A)->zone.top;
  OffsetObj(A, dh, dv);
  DrawTree(A);
  OffsetObj(A, -dh, -dv);
  Metrics.VisDrawArea = savedArea;
  Metrics.tParenStyle = savedStyle;
}

void dsd(Obj** node, void*) { ClearBits(node, kFlagSizeValid | kFlagDrawn); }

void DeSizeDown(Obj** node) {
  if (node) TravObj(node, [](Obj** n, void* d) { dsd(n, d); }, [](Obj** n, void* d) { nothing(n, d); });
}

void changeit(Obj** node, void*) {
  ClearBits(node, kFlagSizeValid | kFlagDrawn);
  if ((*node)->type == 'V') KindRecord<VarDefData>(node)->sizesValid = 0;
  if ((*node)->type == 'Q' && TypesetHooks().DeSizeComment) TypesetHooks().DeSizeComment(node);
}

void dpn(Obj** theory) {
  for (int32_t i = FirstProp(theory); i < (*theory)->count; ++i) {
    Obj** s = SubObj(theory, i);
    if (!s) continue;
    DropPixCache(s);
    if (IsTheory(s)) dpn(s);
  }
}

namespace {
void ChangeAll(Notebook* nb) {
  Obj** main = MainTheoryOf(nb);
  if (main)
    TravObj(main, [](Obj** n, void* d) { changeit(n, d); }, [](Obj** n, void* d) { nothing(n, d); });
}
}  // namespace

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
