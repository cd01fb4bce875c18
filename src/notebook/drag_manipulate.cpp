// The drag manipulation of the selection. The outline of the dragged selection and the
// inverted drop target are both drawn by inversion, their own inverses, so taking them away
// leaves the window's pixels exactly as they were before the press.
#include "notebook/drag_manipulate.h"

#include "core/command_codes.h"
#include "core/errors.h"
#include "expr/kinds.h"
#include "expr/obj.h"
#include "notebook/click.h"
#include "notebook/command_registry.h"
#include "notebook/hilite.h"
#include "notebook/notebook.h"
#include "notebook/notebook_hooks.h"
#include "notebook/session.h"
#include "platform/busy.h"
#include "platform/graphics.h"
#include "platform/pane.h"
#include "typeset/display_metrics.h"
#include "typeset/invalidate.h"
#include "typeset/zone.h"

namespace {

std::array<DropHandler, kDropSlots> handlers;

bool SameRegion(const std::vector<oZone>& a, const std::vector<oZone>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].left != b[i].left || a[i].top != b[i].top || a[i].right != b[i].right ||
        a[i].bottom != b[i].bottom)
      return false;
  return true;
}

void OutlineGhost() {
  if (!WorkingView()) return;
  // The drag's ghost: outlined one screen point wide.
  for (const oZone& z : Session.ghostregion) WorkingView()->outlineZone(&z, TheDisplayStyle.oScreenOnePoint);
}

void InvertRegion(const std::vector<oZone>& r) {
  if (!WorkingView()) return;
  for (const oZone& z : r) {
    if (NotebookHooks().InvertZone)
      NotebookHooks().InvertZone(WorkingView(), z);
    else
      WorkingView()->invertZone(&z);
  }
}

// Takes the outline and the target highlight off and forgets the regions.
void FeedbackOff() {
  OutlineGhost();
  InvertRegion(Session.lastHiliteRegion);
  Session.ghostregion.clear();
  Session.lastHiliteRegion.clear();
  Session.ManHiliteRegion.clear();
}

bool AskHandlers(oPoint* p, uint8_t act) {
  Notebook* nb = WorkingNotebook();
  if (!nb) return false;
  for (DropHandler& h : handlers)
    if (h && h(*nb, WorkingView(), p, act)) return true;
  return false;
}

}  // namespace

std::array<DropHandler, kDropSlots>& DropHandlers() { return handlers; }

void SetManHiRgn(oPoint* p) {
  if (AskHandlers(p, 0)) return;
  Session.ManHiliteRegion.clear();
  Session.ManHiliteRow = Session.ManHiliteCol = -1;
}

void mandrag(oPoint* p) {
  if (p->h == Session.lastup.h && p->v == Session.lastup.v) return;
  OutlineGhost();
  const int32_t dh = p->h - Session.lastup.h, dv = p->v - Session.lastup.v;
  for (oZone& z : Session.ghostregion) oOffsetZone(&z, dh, dv);
  OutlineGhost();
  SetManHiRgn(p);
  if (!SameRegion(Session.ManHiliteRegion, Session.lastHiliteRegion)) {
    InvertRegion(Session.lastHiliteRegion);
    InvertRegion(Session.ManHiliteRegion);
    Session.lastHiliteRegion = Session.ManHiliteRegion;
    Session.lastHiliteRow = Session.ManHiliteRow;
    Session.lastHiliteCol = Session.ManHiliteCol;
  }
  Session.lastup = *p;
}

void manghost(oPoint*) {
  OutlineGhost();
  InvertRegion(Session.lastHiliteRegion);
}

int32_t manrelease(oPoint*) {
  FeedbackOff();
  Session.inplace = mCommandModifier && mOptionModifier ? 1 : 0;
  // The drop acts where the drag was last seen, not where the button came up.
  oPoint at = Session.lastup;
  HiliteSel(0);
  const bool dropped = AskHandlers(&at, 1);
  if (dropped && WorkingNotebook()) {
    DeSizeNotebook(WorkingNotebook());
    ChangeNotebook();
    ScrollToCurrentSel();
  }
  HiliteSel(1);
  return dropped ? 1 : 0;
}

void ClickManipulate(DrawContext& dc, oPoint* where) {
  if (oDoubleClick) {
    Session.inplace = mCommandModifier && mOptionModifier ? 1 : 0;
    if (ActiveSelCount() == 0) return;
    Obj** first = WorkingSel()[0].obj;
    if (IsProp(first) && WorkingSel()[0].where == kWhole)
      RunCommand("DoOutline", 0);
    else
      RunCommand("DoSimplify", kCmdSimplify);
    return;
  }
  struct oXorRegion* r = NewSelRegion(dc);
  Session.ghostregion = r->zones;
  delete r;
  OutlineGhost();
  Session.ManHiliteRegion.clear();
  SetManHiRgn(where);
  InvertRegion(Session.ManHiliteRegion);
  Session.lastHiliteRegion = Session.ManHiliteRegion;
  Session.lastHiliteRow = Session.ManHiliteRow;
  Session.lastHiliteCol = Session.ManHiliteCol;
  Session.lastup = *where;
  Session.manDragging = 1;
  const int32_t shown = mShownCursor();
  mSetCursor(kDraggingCursor);
  // An error while tracking or dropping takes the outline and the target highlight off first.
  const int16_t err = oCatchError([] { TrackInActiveView(mandrag, manrelease, manghost); });
  Session.manDragging = 0;
  mSetCursor(shown);
  if (err) {
    if (!Session.ghostregion.empty() || !Session.lastHiliteRegion.empty()) FeedbackOff();
    oError(err);
  }
}

void InstallDragManipulation() {
  handlers[kDropOutline] = [](Notebook& nb, oPane* view, oPoint* p, uint8_t act) {
    CommandContext ctx{&nb, view, CommandCall{p->h, p->v, act}};
    return RunCommand("TryOutline", ctx) != 0;
  };
}

DropTargetHighlight DropTarget() {
  return DropTargetHighlight{Session.ManHiliteRegion, Session.ManHiliteRow, Session.ManHiliteCol};
}
