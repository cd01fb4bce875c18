// The style of the selection and of a typed character: the common style of the characters an
// entry covers (or of the place a caret stands), and the style and colour a character typed by
// the current command takes.
#include "core/assertion_log.h"
#include "core/memory.h"
#include "editor/echar.h"
#include "editor/esize.h"
#include "editor/editing.h"
#include "editor/estring.h"

static tsts styletocheck;
static uint8_t firsttime = 0;
static uint8_t doingslippery = 0;
static uint8_t emptysel = 0;

static void Collect(const tsts& own) {
  if (firsttime) {
    styletocheck = own;
    firsttime = 0;
  } else {
    SectTypeStyle(&styletocheck, &own);
  }
}

// In abstract mode the standard styles the collected style includes are taken out of it.
static void RemoveAbstract(DrawContext& dc) {
  if (!doingslippery) return;
  for (int32_t i = 1; i < kTypeStyleCount; i++) {
    const tsts& s = dc.style.TheTypeStyles[i];
    if (s.abstractStyle && IncludesTypeStyle(&styletocheck, &s)) DiffStyle(dc, &styletocheck, &s);
  }
}

static void sectfontproc(eChar* c) {
  if (emptysel) return;
  eWidgetContext dc;  // the edit's own context: the style state every context shares
  tsts own;
  UnpackTypeStyle(dc, &own, &c->style);
  Collect(own);
  RemoveAbstract(dc);
}

static void CollectPlace(eExpr* node, int32_t pos);

static void getStartOfStringFont(eExpr* s) {
  oCheckStack();
  if (!s->parent || s->count == 0) return;
  if (s->index == 0) {
    // The start of the comment's text or of a template slot: nothing stands before it.
    if (s->parent->isTemplate()) return;
    if (!s->parent->isString()) {
      _oAssertionFailure(__FILE__, __LINE__, "getStartOfStringFont");
      return;
    }
    getStartOfStringFont(s->parent);
    return;
  }
  CollectPlace(s->parent, s->index);
}

static void CollectPlace(eExpr* node, int32_t pos) {
  oCheckStack();
  if (node->isString()) {
    if (pos > 0) {
      eExpr* before = node->get(pos - 1);
      if (!before) return;
      uint8_t saved = emptysel;
      emptysel = 0;
      if (before->count == 0)
        before->traverseExpr(0, 0, nullptr, sectfontproc);
      emptysel = saved;
    } else {
      getStartOfStringFont(node);
    }
    return;
  }
  if (node->count == 0 && node->parent) {
    // A character node: at its start the place before it counts, else its own style.
    if (pos == 0 && node->parent->isString()) {
      CollectPlace(node->parent, node->index);
      return;
    }
    tsts own;
    UnpackTypeStyle(&own, &static_cast<eChar*>(node)->style);
    Collect(own);
  }
}

static void sectemptyproc(esel* place) {
  if (!place || !place->node) return;
  eWidgetContext dc;  // the edit's own context: the style state every context shares
  CollectPlace(place->node, place->from);
  RemoveAbstract(dc);
  if (TheExprContext) ImposeTypeStyle(dc, &styletocheck, &TheExprContext->defaultStyle);
}

void SectFont(esel* entry, tsts* style, uint8_t fresh, uint8_t abstract) {
  if (fresh)
    ZeroTypeStyle(&styletocheck);
  else
    styletocheck = *style;
  firsttime = fresh;
  doingslippery = abstract;
  if (entry && entry->node) {
    emptysel = (entry->node->isString() || entry->node->isWord()) && entry->from == entry->to;
    esel range = *entry;
    esel keep = InsertedSel;
    entry->node->traverseSel(&range, 0, 1, nullptr, sectfontproc, sectemptyproc);
    InsertedSel = keep;
  }
  emptysel = 0;
  *style = styletocheck;
}

void eGetAbstractFont(esel* entry, tsts* out) { SectFont(entry, out, 1, 1); }

static esel* CurrentEntry() {
  if (TheSel && TheSel->node) return TheSel;
  if (TheExprContext && TheExprContext->sels && TheExprContext->sels[0].node) return TheExprContext->sels;
  return nullptr;
}

void eGetTheCommandFont(DrawContext& dc, tsts* out, uint8_t* color) {
  esel* e = CurrentEntry();
  SectFont(e, out, 1, 1);
  CertifyTypeStyle(out);
  PleaseSquelch = 1;
  const int32_t bits = (TheCommand >> 12) & 7;
  if (bits == 1 || bits == 2) {
    const int32_t n = ((TheCommand >> 8) - 0x10) & 31;
    if (n == 0)
      ZeroTypeStyle(out);
    else
      ImposeTypeStyle(dc, out, &dc.style.TheTypeStyles[n]);
  }
  if (color) *color = GetSelColor(e);
}


eExpr* eTheCommandWord() {
  eWidgetContext dc;  // the edit's own context
  tsts style;
  uint8_t color = 0;
  eGetTheCommandFont(dc, &style, &color);
  return eNewChar(static_cast<uint8_t>(TheCommand & 0xFF), &style, color);
}
