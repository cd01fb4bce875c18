// Clicks, drags and highlighting in the edited expression: a press becomes a selection entry
// that follows the pointer while dragged; carets are one-unit inverted lines that blink, ranges
// are highlighted zones (three of them for a range over several lines of a paragraph).
#include "core/assertion_log.h"
#include "editor/edxstring.h"
#include "editor/editing.h"
#include "editor/esize.h"
#include "platform/graphics.h"
#include "platform/widget.h"
#include "typeset/display_metrics.h"

// Turns a press into draggingsel by letting the root node hit-test it, replaces that entry while
// the pointer moves, and on release offers it to the context's selection list. Marks are made by
// inverting, so the same call that shows one also removes it, and BlinkThere records whether the
// carets are showing. Hit tests read the shared eWhere box, so it is loaded with the root's box
// first and restored afterwards.
uint8_t BlinkThere = 0;
static esel draggingsel = {nullptr, 0, 0, 0, 0};
static oPoint downpt = {0, 0};

// Gives null when the expression's port is not a widget, which callers have to check.
static oWidget* Widget() { return dynamic_cast<oWidget*>(TheExprWidget); }

void SquelchNextVariation() {
  if (!TheExprContext) return;
  ZeroTypeStyle(&TheExprContext->defaultStyle);
  TheExprContext->colorOverride = -1;
}

// The node's box goes into eWhere and getHiliteArea narrows it to the selected part. A result
// without width or height is a caret and obeys caretOn; anything else obeys rangeOn, so blinking
// can leave ranges alone.
void eInvertSel(DrawContext& dc, esel* sel, uint8_t caretOn, uint8_t rangeOn) {
  oWidget* w = Widget();
  if (!sel || !sel->node || !w) return;
  eSetWhere(dc, sel->node);
  if (eWhere[1] > eWhere[3] || eWhere[0] > eWhere[2]) return;
  // Cleared before every call, since values left by an earlier selection would cut a simple range
  // into three zones.
  eUpperLeftExclusion[0] = eUpperLeftExclusion[1] = 0;
  eLowerRightExclusion[0] = eLowerRightExclusion[1] = 0;
  sel->node->getHiliteArea(dc, sel);
  w->clipToZone(nullptr);
  oZone z = {eWhere[0], eWhere[1], eWhere[2], eWhere[3], 0, 0};
  if (z.left == z.right) {
    if (!caretOn) return;
    z.right = z.left + 1;
    w->invertZone(&z);
  } else if (z.top == z.bottom) {
    if (!caretOn) return;
    z.bottom = z.top + 1;
    w->invertZone(&z);
  } else if (rangeOn) {
    if (eUpperLeftExclusion[1] == 0 && eLowerRightExclusion[1] == 0) {
      w->highlightZone(&z);
      return;
    }
    const int32_t ux = eUpperLeftExclusion[0], uy = eUpperLeftExclusion[1];
    const int32_t lx = eLowerRightExclusion[0], ly = eLowerRightExclusion[1];
    oZone first = {z.left + ux, z.top, z.right, z.top + uy, 0, 0};
    oZone middle = {z.left, z.top + uy, z.right, z.bottom - ly, 0, 0};
    oZone last = {z.left, z.bottom - ly, z.right - lx, z.bottom, 0, 0};
    for (oZone* p : {&first, &middle, &last})
      if (p->left < p->right && p->top < p->bottom) w->highlightZone(p);
  }
}

static bool SetUpHilite(DrawContext& dc) {
  ExprContext* ctx = TheExprContext;
  if (!ctx || !ctx->root || !TheExprWidget || eSelCount(ctx->sels) == 0) return false;
  dc.SizePort = TheExprWidget;
  // The context's modes must be in force before measuring, because sizes depend on them:
  // magnification, for one, doubles type sizes.
  SetGuideVars(ctx->guideMode, ctx->magnifyMode, ctx->rulerMode, ctx->pdfPreviewMode);
  return true;
}

// The highlight is measured on the edited expression's widget and inverted there.
void eHiliteBlink() {
  if (!TheExprContext || !TheExprContext->root) return;
  eWidgetContext dc;
  if (SetUpHilite(dc))
    for (esel* e = TheExprContext->sels; e->node; e++) eInvertSel(dc, e, 1, 0);
  // Flipped after the carets are inverted, so the flag again matches the screen.
  BlinkThere = !BlinkThere;
}

// Inverts ranges always but carets only if they are showing, so it takes off exactly what is
// visible; a second call puts it back.
void eHiliteToggle() {
  eWidgetContext dc;
  if (!SetUpHilite(dc)) return;
  for (esel* e = TheExprContext->sels; e->node; e++) eInvertSel(dc, e, BlinkThere, 1);
}

// Inverts carets whatever the blink phase says.
void eHiliteStiff() {
  eWidgetContext dc;
  if (!SetUpHilite(dc)) return;
  for (esel* e = TheExprContext->sels; e->node; e++) eInvertSel(dc, e, 1, 1);
}

static bool Empty(const esel& s) { return s.from == s.to || s.from2 == s.to2; }

static bool SameSel(const esel& a, const esel& b) {
  return a.node == b.node && a.from == b.from && a.to == b.to && a.from2 == b.from2 && a.to2 == b.to2;
}

static void InvertPart(DrawContext& dc, eExpr* node, int32_t from, int32_t to, int32_t from2, int32_t to2) {
  if (from > to) std::swap(from, to);
  if (from2 > to2) std::swap(from2, to2);
  esel part = {node, from, to, from2, to2};
  if (Empty(part)) return;
  eInvertSel(dc, &part, 0, 1);
}

// Loads only the edges, in widget coordinates: the root's zone shifted by eOrigin.
static void RootBox() {
  eExpr* root = TheExprContext->root;
  eWhere[0] = eOrigin[0] + root->zone.left;
  eWhere[1] = eOrigin[1] + root->zone.top;
  eWhere[2] = eOrigin[0] + root->zone.right;
  eWhere[3] = eOrigin[1] + root->zone.bottom;
}

static void Drag(DrawContext& dc, oPoint* pt) {
  ExprContext* ctx = TheExprContext;
  if (!ctx || !ctx->root) {
    _oAssertionFailure(__FILE__, __LINE__, "e drag");
    return;
  }
  int32_t saved[4] = {eWhere[0], eWhere[1], eWhere[2], eWhere[3]};
  RootBox();
  oPoint p = *pt;
  // A pointer outside the text is brought to the nearest place inside it.
  if (p.v >= eWhere[3])
    p = {eWhere[2] - 1, eWhere[3] - 1};
  else if (p.v <= eWhere[1])
    p = {eWhere[0], eWhere[1]};
  else if (p.h >= eWhere[2])
    p.h = eWhere[2] - 1;
  else if (p.h < eWhere[0])
    p.h = eWhere[0];
  esel fresh = {nullptr, 0, 0, 0, 0};
  // The selection is computed afresh from the original press to the pointer, not extended from the
  // last one, so dragging back shrinks it.
  ctx->root->click(dc, &downpt, &p, &fresh);
  for (int32_t i = 0; i < 4; i++) eWhere[i] = saved[i];
  esel old = draggingsel;
  // An unchanged selection must not be inverted again, or its highlight would vanish.
  if (SameSel(fresh, old)) return;
  if (fresh.node && fresh.node == old.node && fresh.from2 == old.from2 && fresh.to2 == old.to2 &&
      fresh.from != fresh.to && old.from != old.to) {
    if (fresh.to != old.to) InvertPart(dc, fresh.node, old.to, fresh.to, fresh.from2, fresh.to2);
    if (fresh.from != old.from) InvertPart(dc, fresh.node, old.from, fresh.from, fresh.from2, fresh.to2);
  } else if (fresh.node && fresh.node == old.node && fresh.from == old.from && fresh.to == old.to &&
             fresh.from2 != fresh.to2 && old.from2 != old.to2) {
    if (fresh.to2 != old.to2) InvertPart(dc, fresh.node, fresh.from, fresh.to, old.to2, fresh.to2);
    if (fresh.from2 != old.from2) InvertPart(dc, fresh.node, fresh.from, fresh.to, old.from2, fresh.from2);
  } else {
    if (old.node) eInvertSel(dc, &old, Empty(old), 1);
    if (fresh.node) eInvertSel(dc, &fresh, Empty(fresh), 1);
  }
  draggingsel = fresh;
}

static int32_t Release(DrawContext& dc) {
  esel* r = eSelectInContext(TheExprContext, &draggingsel);
  SquelchNextVariation();
  if (r) {
    esel removed = *r;
    // The dragged entry has been highlighted since the press, so inverting it takes that off. The
    // removed entry's caret is inverted only if the blink phase was showing it.
    eInvertSel(dc, &draggingsel, 1, 1);
    eInvertSel(dc, &removed, BlinkThere, 1);
    // A single click ends here with the old entry gone; a double click selects the new entry again
    // and restores its highlight.
    if (!oDoubleClick) return 0;
    eSelectInContext(TheExprContext, &draggingsel);
    eInvertSel(dc, &draggingsel, 1, 1);
  } else {
    // The new caret joins the blink: shown when the others are.
    eInvertSel(dc, &draggingsel, !BlinkThere, 0);
  }
  if (eHooks().setExprPaneFont) eHooks().setExprPaneFont(0);
  return 0;
}

void ExprClick(oPoint* pt) {
  downpt = *pt;
  if (mCommandModifier) {
    DoDragTweak(pt);
    return;
  }
  ExprContext* ctx = TheExprContext;
  if (!mShiftModifier && ctx) {
    // The old highlight has to come off while the list still names its entries. A null node ends
    // the list, so the next step empties it; with Shift held the entries are kept.
    eHiliteToggle();
    if (ctx->sels) ctx->sels[0].node = nullptr;
  }
  int32_t saved[4] = {eWhere[0], eWhere[1], eWhere[2], eWhere[3]};
  eWhere[0] = eOrigin[0];
  eWhere[1] = eOrigin[1];
  oWidget* w = Widget();
  if (ctx && ctx->root && w) {
    // The press is measured on the widget and its highlight inverted there.
    eWidgetContext dc;
    RootBox();
    draggingsel = {nullptr, 0, 0, 0, 0};
    // CharClick reads this flag to select a whole character. It is cleared once track returns, so
    // later hit tests are not taken for double clicks.
    eDoubleClick = oDoubleClick;
    // The right and bottom edges count as outside. A press out there leaves the node null, and no
    // drag is started.
    if (downpt.h >= eWhere[0] && downpt.h < eWhere[2] && downpt.v >= eWhere[1] && downpt.v < eWhere[3])
      ctx->root->click(dc, &downpt, &downpt, &draggingsel);
    for (int32_t i = 0; i < 4; i++) eWhere[i] = saved[i];
    if (draggingsel.node) {
      eInvertSel(dc, &draggingsel, Empty(draggingsel), 1);
      // Both callbacks hold dc by reference, so they may run only while this block is active.
      w->track([&dc](oPoint* p) { Drag(dc, p); }, [&dc](oPoint*) { return Release(dc); });
    }
    eDoubleClick = 0;
  }
  for (int32_t i = 0; i < 4; i++) eWhere[i] = saved[i];
}
