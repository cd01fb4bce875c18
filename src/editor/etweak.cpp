// Nudges: moving selected parts of the edited expression by small offsets from where layout puts
// them, by command (about a point a press) or by a Command-drag, and removing them again.
#include <algorithm>

#include "editor/editing.h"
#include "editor/esize.h"
#include "editor/eword.h"
#include "platform/graphics.h"
#include "platform/widget.h"
#include "typeset/display_metrics.h"

static int32_t tweakamt[2] = {0, 0};
static uint8_t pleaseremove = 0;
static uint8_t dosuper = 0;
static oPoint twdist = {0, 0};
static oPoint dragOrigin = {0, 0};

// A nudge is kept within half an em each way.
static constexpr int32_t kMaxNudge = 32;

static void settweakproc(eExpr* node) {
  if (pleaseremove) {
    node->nudgeX = node->nudgeY = 0;
  } else {
    node->nudgeX = std::clamp(node->nudgeX + tweakamt[0], -kMaxNudge, kMaxNudge);
    node->nudgeY = std::clamp(node->nudgeY + tweakamt[1], -kMaxNudge, kMaxNudge);
  }
  node->desize();
}

static int32_t Em(eExpr* node) { return node->em > 0 ? node->em : 1; }

// The traversal of one entry: every selected item, or the selected characters of a word split
// off into a word of their own; the material visited is selected again.
static void TweakEntry(esel* e, uint8_t deep) {
  PreModify(e->node);
  e->node->traverseSel(e, 1, deep, settweakproc, nullptr, nullptr);
  esel visited = InsertedSel;
  eSelectSel(&visited);
  if (visited.node) PostModify(visited.node);
}

void DoTweak(esel* e, int32_t dx, int32_t dy) {
  if (!e || !e->node) return;
  const int32_t em = Em(e->node);
  const int32_t P = TheExprWidget ? TheExprWidget->sixteenPoints : 16;
  const int32_t step = std::max(1, (em / 2 + 4 * P) / em);
  tweakamt[0] = step * dx;
  tweakamt[1] = step * dy;
  pleaseremove = 0;
  TweakEntry(e, 0);
}

void DoUntweak(esel* e, uint8_t deep) {
  if (!e || !e->node) return;
  pleaseremove = 1;
  dosuper = deep;
  TweakEntry(e, deep);
  pleaseremove = 0;
}

void AllTweakGhosts(const oPoint* delta) {
  oWidget* w = dynamic_cast<oWidget*>(TheExprWidget);
  if (!w || !TheExprContext || !TheExprContext->sels) return;
  eWidgetContext dc;
  for (esel* e = TheExprContext->sels; e->node; e++) {
    eSetWhere(dc, e->node);
    esel s = *e;
    e->node->getHiliteArea(dc, &s);
    oZone z = {eWhere[0], eWhere[1], eWhere[2], eWhere[3], 0, 0};
    if (delta) w->scrollZone(&z, delta->h, delta->v);
    for (int32_t i = 0; i < 5; i++) {
      z = {z.left + 3 * twdist.h - 5, z.top + 3 * twdist.v - 5, z.right + 3 * twdist.h + 5,
           z.bottom + 3 * twdist.v + 5, 0, 0};
      w->outlineZone(&z, w->onePoint > 0 ? w->onePoint : 1);
    }
  }
}

static void twdrag(oPoint* p) {
  const DisplayStyle& style = TheDisplayStyle;
  const int32_t S = style.oScreenSixteenPoints > 0 ? style.oScreenSixteenPoints : 16;
  oPoint d = {(p->h - dragOrigin.h) / S, (p->v - dragOrigin.v) / S};
  if (d.h == twdist.h && d.v == twdist.v) return;
  AllTweakGhosts(nullptr);
  oPoint change = {d.h - twdist.h, d.v - twdist.v};
  twdist = d;
  AllTweakGhosts(&change);
}

// Applies the drag or the removal to every selection entry as one edit.
static void ApplyToSelection(const DisplayStyle& style, bool remove, uint8_t deep) {
  PrePreModify(0);
  const int32_t S = style.oScreenSixteenPoints > 0 ? style.oScreenSixteenPoints : 16;
  esel* saved = eSaveSel();
  for (esel* e = StartSavedSel; e < EndSavedSel && e->node; e++) {
    pleaseremove = remove ? 1 : 0;
    if (!remove) {
      const int32_t em = Em(e->node);
      tweakamt[0] = 4 * S * twdist.h / em;
      tweakamt[1] = 4 * S * twdist.v / em;
    }
    TweakEntry(e, deep);
  }
  pleaseremove = 0;
  eDisposeSel(saved);
  if (remove) UnifyWords();
  ClosePostModify();
}

static int32_t twrelease(oPoint*) {
  AllTweakGhosts(nullptr);
  ApplyToSelection(TheDisplayStyle, false, 0);
  return 0;
}

static void utwdrag(oPoint*) { AllTweakGhosts(nullptr); }

static int32_t utwrelease(oPoint*) {
  AllTweakGhosts(nullptr);
  dosuper = mCommandModifier && mShiftModifier && mOptionModifier ? 1 : 0;
  ApplyToSelection(TheDisplayStyle, true, dosuper);
  return 0;
}

void DoDragTweak(oPoint* where) {
  oWidget* w = dynamic_cast<oWidget*>(TheExprWidget);
  if (!w) return;
  twdist = {0, 0};
  if (mCommandModifier && mShiftModifier) {
    AllTweakGhosts(nullptr);
    w->track(utwdrag, utwrelease);
    return;
  }
  dragOrigin = *where;
  AllTweakGhosts(nullptr);
  w->track(twdrag, twrelease);
}
