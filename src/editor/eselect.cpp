// The selection list of the current editing context and its maintenance.
#include "editor/eselect.h"

#include <cstring>

#include "core/assertion_log.h"
#include "core/memory.h"
#include "core/errors.h"
#include "core/not_built.h"
#include "editor/esize.h"
#include "editor/estring.h"
#include "editor/eword.h"
#include "typeset/graph_port.h"
#include "typeset/display_metrics.h"
#include "platform/graphics.h"

esel* eTheSelection = nullptr;
esel* StartSavedSel = nullptr;
esel* EndSavedSel = nullptr;
static esel oustedsel;

int32_t eSelCount(const esel* list) {
  int32_t n = 0;
  if (list)
    while (list[n].node) n++;
  return n;
}

void ResetContext(ExprContext* ctx, eExpr* root) {
  ctx->root = root;
  if (ctx->sels) ctx->sels[0].node = nullptr;
  ctx->background[0] = ctx->background[1] = ctx->background[2] = 255;
  ctx->transparent = 1;
  memset(&ctx->defaultStyle, 0, sizeof ctx->defaultStyle);
  ctx->colorOverride = -1;
}

bool eAreNested(eExpr* a, eExpr* b) {
  for (eExpr* x = b; x; x = x->parent)
    if (x == a) return true;
  return false;
}

esel* eSelectInContext(ExprContext* ctx, esel* s) {
  if (!ctx || !s->node) return nullptr;
  esel* list = ctx->sels;
  int32_t n = eSelCount(list);
  for (int32_t i = 0; i < n; i++) {
    eExpr* node = list[i].node;
    if (eAreNested(node, s->node) || eAreNested(s->node, node)) {
      oustedsel = list[i];
      int32_t first = 0;
      while (list[first].node != node) first++;
      memmove(&list[first], &list[first + 1], sizeof(esel) * static_cast<size_t>(n - first));
      return &oustedsel;
    }
  }
  if (n >= ctx->selCapacity - 1) {
    int32_t cap = ctx->selCapacity * 2;
    esel* grown = static_cast<esel*>(oAllocMem(sizeof(esel) * static_cast<size_t>(cap)));
    memcpy(grown, list, sizeof(esel) * static_cast<size_t>(n + 1));
    _oDisposeMem(list);
    ctx->sels = grown;
    ctx->selCapacity = cap;
    eTheSelection = grown;
    list = grown;
  }
  list[n] = *s;
  list[n + 1] = {nullptr, 0, 0, 0, 0};
  return nullptr;
}

void eSelectSel(esel* s) {
  if (s) eSelectInContext(TheExprContext, s);
}

void eSelect(eExpr* node, int32_t from, int32_t to, int32_t from2, int32_t to2) {
  esel s = {node, from, to, from2, to2};
  eSelectInContext(TheExprContext, &s);
}

esel* eSaveSel() {
  ExprContext* ctx = TheExprContext;
  if (!ctx) return nullptr;
  esel* copy = static_cast<esel*>(oAllocMem(sizeof(esel) * static_cast<size_t>(ctx->selCapacity)));
  int32_t n = eSelCount(ctx->sels);
  memcpy(copy, ctx->sels, sizeof(esel) * static_cast<size_t>(n + 1));
  StartSavedSel = copy;
  EndSavedSel = copy + n;
  ctx->sels[0].node = nullptr;
  return copy;
}

void eDisposeSel(esel* copy) {
  // Only the saved copy is ours to free; a foreign block is reported and left to its owner.
  if (copy != StartSavedSel) {
    _oAssertionFailure(__FILE__, __LINE__, "eDS");
    return;
  }
  _oDisposeMem(copy);
  StartSavedSel = nullptr;
  EndSavedSel = nullptr;
}

void ReformSelection(esel* e, eExpr* replacement) {
  e->node = replacement;
  if (!replacement) return;
  esel w;
  replacement->getWholeSel(&w);
  if (e->from > w.to) e->from = w.to;
  if (e->to > w.to) e->to = w.to;
  if (e->from2 > w.to2) e->from2 = w.to2;
  if (e->to2 > w.to2) e->to2 = w.to2;
}

void eReplaceSel(eExpr* old, eExpr* replacement) {
  if (StartSavedSel)
    for (esel* e = StartSavedSel; e < EndSavedSel; e++)
      if (e->node == old) ReformSelection(e, replacement);
  if (TheExprContext && TheExprContext->sels)
    for (esel* e = TheExprContext->sels; e->node; e++)
      if (e->node == old) {
        ReformSelection(e, replacement);
        if (!replacement) break;  // the entry now ends the list
      }
}

void eUnselect(ExprContext* ctx, eExpr* node) {
  int32_t n = eSelCount(ctx->sels);
  for (int32_t i = 0; i < n; i++)
    if (ctx->sels[i].node == node) {
      memmove(&ctx->sels[i], &ctx->sels[i + 1], sizeof(esel) * static_cast<size_t>(n - i));
      return;
    }
}

// Looks for target among start's node, parent and grandparent; each step up widens the entry to
// the child as one item of its parent.
static bool ClimbTo(esel* l, eExpr* target) {
  for (int32_t step = 0; step < 3 && l->node; step++) {
    if (l->node == target) return true;
    eExpr* n = l->node;
    *l = {n->parent, n->index, n->index + 1, n->index, n->index + 1};
  }
  return false;
}

// A caret (in a matrix also a row or column caret) marks a place that the caret a word hands its
// parent marks as well; a range is material that a Shift extension must keep.
static bool IsRange(const esel* e) {
  if (e->from == e->to) return false;
  return !(e->node->isMatrix() && e->from2 == e->to2);
}

esel* eShiftAnchor(esel* old) {
  return mShiftModifier && TheSel && TheSel->node && IsRange(TheSel) ? TheSel : old;
}

// Climbs a (up to its grandparent) until b, climbing likewise, reaches the same node; both are
// then entries on that node.
static bool CommonClimb(esel* a, esel* b) {
  esel la = *a;
  for (int32_t step = 0; step < 3 && la.node; step++) {
    esel lb = *b;
    if (ClimbTo(&lb, la.node)) {
      *a = la;
      *b = lb;
      return true;
    }
    eExpr* n = la.node;
    la = {n->parent, n->index, n->index + 1, n->index, n->index + 1};
  }
  return false;
}

void eArrowSel(eExpr* node, int32_t pos, int32_t pos2, esel* old) {
  esel s = {node, pos, pos, pos2, pos2};
  // A word at its edge hands its parent a caret beside it; the selection to extend is still the
  // entry the command works on, or a range would shrink to the caret's neighbour.
  old = old ? eShiftAnchor(old) : nullptr;
  if (mShiftModifier && old) {
    esel l = *old;
    esel m = s;
    if (ClimbTo(&l, node)) {
      s = {node, pos < l.from ? pos : l.from, pos > l.to ? pos : l.to,
           pos2 < l.from2 ? pos2 : l.from2, pos2 > l.to2 ? pos2 : l.to2};
    } else if (ClimbTo(&m, old->node)) {
      s = {old->node, m.from < old->from ? m.from : old->from, m.to > old->to ? m.to : old->to,
           m.from2 < old->from2 ? m.from2 : old->from2, m.to2 > old->to2 ? m.to2 : old->to2};
    } else if (l = *old, m = s, CommonClimb(&l, &m)) {
      // Neighbours (a two-byte word beside a word): both widened to items of the string that
      // holds them. As two entries, the next Shift-arrow would take the caret away again.
      s = {l.node, m.from < l.from ? m.from : l.from, m.to > l.to ? m.to : l.to,
           m.from2 < l.from2 ? m.from2 : l.from2, m.to2 > l.to2 ? m.to2 : l.to2};
    } else {
      eSelectSel(old);
    }
  }
  eSelectInContext(TheExprContext, &s);
  if (!TheExprWidget || !node) return;
  eWidgetContext dc;
  eSetWhere(dc, node);
  node->getHiliteArea(dc, &s);
  const oZone& v = TheExprWidget->portZone;
  if (eWhere[0] >= v.left && eWhere[2] <= v.right && eWhere[1] >= v.top && eWhere[3] <= v.bottom)
    return;
  PreModify(node);
  PostModify(node);
}

static void HiliteToggle() {
  if (!eHooks().hiliteToggle) oMissingHook("eHooks.hiliteToggle");
  eHooks().hiliteToggle();
}

void DoSelectAll() {
  ExprContext* ctx = TheExprContext;
  if (!ctx) return;
  HiliteToggle();
  if (ctx->sels) ctx->sels[0].node = nullptr;
  if (eExpr* text = ctx->root ? ctx->root->get(0) : nullptr) {
    esel w;
    text->getWholeSel(&w);
    eSelectSel(&w);
  }
  HiliteToggle();
}

void SetUpContext(ExprContext* ctx, eString* text, uint8_t guide, uint8_t magnify, uint8_t ruler,
                  uint8_t pdfPreview) {
  ctx->sels = static_cast<esel*>(oAllocMem(2 * sizeof(esel)));
  ctx->selCapacity = 2;
  ctx->sels[0] = {nullptr, 0, 0, 0, 0};
  ResetContext(ctx, eNewHeader(text, nullptr));
  ctx->guideMode = guide;
  ctx->magnifyMode = magnify;
  ctx->rulerMode = ruler;
  ctx->pdfPreviewMode = pdfPreview;
  // A lone placeholder is selected, ready to be typed over.
  if (text && text->count == 1 && text->get(0) && text->get(0)->isWord()) {
    eWord* w = static_cast<eWord*>(text->get(0));
    if (w->length == 1 && w->text()[0] == '?') {
      ExprContext* saved = TheExprContext;
      TheExprContext = ctx;
      eSelect(w, 0, 1);
      TheExprContext = saved;
    }
  }
}
