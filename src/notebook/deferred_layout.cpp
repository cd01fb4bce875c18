// Sizing a long notebook as it is seen: the statements below what the window shows wait.
#include "notebook/deferred_layout.h"

#include <algorithm>
#include <unordered_map>
#include <utility>
#include <vector>

#include "expr/obj.h"
#include "expr/tree_ops.h"
#include "notebook/hilite.h"
#include "notebook/notebook.h"
#include "notebook/session.h"
#include "typeset/theory_layout.h"

namespace {

// What waits in a notebook: the first statement not sized (0: none), and whether the views'
// scroll extent is still the estimate made before a paint sized more.
struct Wait {
  int32_t from = 0;
  bool extentOwed = false;
};

// The notebooks where something waits.
std::unordered_map<const Notebook*, Wait>& Waiting() {
  static std::unordered_map<const Notebook*, Wait> waiting;
  return waiting;
}

Wait WaitOf(const Notebook& nb) {
  const auto found = Waiting().find(&nb);
  return found == Waiting().end() ? Wait{} : found->second;
}

void SetWait(const Notebook& nb, const Wait& w) {
  if (w.from == 0 && !w.extentOwed) Waiting().erase(&nb);
  else Waiting()[&nb] = w;
}

void SetDeferredFrom(const Notebook& nb, int32_t from) {
  Wait w = WaitOf(nb);
  w.from = from;
  SetWait(nb, w);
}

void SetExtentOwed(const Notebook& nb, bool owed) {
  Wait w = WaitOf(nb);
  w.extentOwed = owed;
  SetWait(nb, w);
}

// Gives back the boxes of statement and everything in it: a statement read from a file may
// hold boxes that the reading asked for, and a statement that waits holds none.
void DropBoxes(Obj** statement) {
  std::vector<Obj**> pending{statement};
  while (!pending.empty()) {
    Obj** n = pending.back();
    pending.pop_back();
    DropObjZone(n);
    (*n)->flags &= static_cast<uint8_t>(~kFlagSizeValid);
    for (int32_t i = FirstSubObj(n); i < (*n)->count; ++i)
      if (Obj** child = SubObj(n, i)) pending.push_back(child);
  }
}

// The bottom of the rows sized so far, in the coordinates of the views' panorama.
int32_t SizedBottom(const Notebook& nb) {
  Obj** main = nb.mainTheory;
  const int32_t top = HasObjZone(main) ? ObjZone(main).top : 0;
  for (int32_t i = std::min(DeferredFrom(nb), (*main)->count) - 1; i >= FirstProp(main); --i) {
    Obj** s = SubObj(main, i);
    if (s && !((*s)->flags & kFlagHidden) && HasObjZone(s)) return top + ObjZone(s).bottom;
  }
  return top;
}

// The view that shows nb's highlight: the front view when nb is in front.
oPane* HighlightView(const Notebook& nb) {
  return Session.ActiveNotebook == &nb ? Session.ActiveView : nullptr;
}

// Whether an entry of nb's selection lies in a statement that waits: its highlight is not shown
// until the statement is sized, and must be shown then.
bool SelectionWaits(const Notebook& nb) {
  for (int32_t i = 0; i < kSelPairs && nb.sel[i].obj; ++i)
    if (InDeferredStatement(nb.sel[i].obj)) return true;
  return false;
}

// Lets the statements from DeferredFrom(nb) up to (not including) end be sized.
void Release(Notebook& nb, int32_t end) {
  Obj** main = nb.mainTheory;
  end = std::min(end, (*main)->count);
  for (int32_t i = DeferredFrom(nb); i < end; ++i)
    if (Obj** s = SubObj(main, i)) (*s)->flags &= static_cast<uint8_t>(~(kFlagDeferred | kFlagHidden));
  SetDeferredFrom(nb, end < (*main)->count ? end : 0);
  (*main)->flags &= static_cast<uint8_t>(~kFlagSizeValid);
}

// Releases and sizes slices while more(): each slice is sized before the next is weighed, and
// the rows sized before stay where they were. With extent, the views' scroll extent follows. A
// highlight in a statement that waited was left out while the statement had no place: it is
// taken off before and shown again after, so that it is shown where the statement now lies.
template <typename More>
void SizeSlices(Notebook& nb, bool extent, int32_t step, More more) {
  const Wait wait = WaitOf(nb);
  if ((wait.from == 0 && !wait.extentOwed) || nb.mainTheory == nullptr) return;
  if (!extent && (wait.from == 0 || !more())) return;
  // Sized as the notebook's own work: what sizing reads of the working notebook (the digits
  // numbers are shown with, typed math) is this one's, whichever event asked.
  oWorkingNotebook working(&nb, OwnView(nb));
  oPane* view = HighlightView(nb);
  const bool rehighlight = view && nb.hilite.on && SelectionWaits(nb);
  if (rehighlight) HiliteSel(nb, view, 0);
  while (DeferredFrom(nb) != 0 && more()) {
    Release(nb, DeferredFrom(nb) + step);
    ResizeKeepingPlace(nb, false);
  }
  // A paint does not change the extent of the view it draws: the next idle turn does.
  SetExtentOwed(nb, !extent);
  if (extent) ResizeKeepingPlace(nb, true);
  if (rehighlight) HiliteSel(nb, view, 1);
}

}  // namespace

int32_t DeferredFrom(const Notebook& nb) { return WaitOf(nb).from; }

void ForgetDeferredLayout(const Notebook& nb) { Waiting().erase(&nb); }

bool InDeferredStatement(Obj** node) {
  for (Obj** p = node; p; p = (*p)->parent)
    if ((*p)->flags & kFlagDeferred) return true;
  return false;
}

void DeferLayout(Notebook& nb, oPane* view) {
  Obj** main = nb.mainTheory;
  if (main == nullptr || view == nullptr || DeferredFrom(nb) != 0) return;
  const int32_t first = FirstProp(main);
  if ((*main)->count - first <= kDeferLayoutAbove) return;
  // A window opened scrolled down shows a place that depends on the whole notebook's height.
  if (VisibleZone(view).top > 0) return;
  for (int32_t i = first + kShownFirst; i < (*main)->count; ++i) {
    Obj** s = SubObj(main, i);
    if (s == nullptr) continue;
    // Sizing reaches a node through its statement, so a statement without a box has none below
    // it: reading a file sizes nothing, and the walk is needed only for what was sized before.
    if (HasObjZone(s)) DropBoxes(s);
    (*s)->flags |= kFlagDeferred | kFlagHidden;
  }
  SetDeferredFrom(nb, first + kShownFirst);
}

void SizeDeferredForView(Notebook& nb, oPane* view) {
  if (view == nullptr) return;
  const oZone shown = VisibleZone(view);
  const int32_t bottom = shown.bottom + (shown.bottom - shown.top);
  SizeSlices(nb, true, kDeferredSlice, [&] { return SizedBottom(nb) < bottom; });
}

void SizeDeferredForPaint(Notebook& nb, const oZone& zone) {
  SizeSlices(nb, false, kDeferredSlice, [&] { return SizedBottom(nb) < zone.bottom; });
}

bool SizeDeferredSlice(Notebook& nb) {
  const Wait wait = WaitOf(nb);
  if ((wait.from == 0 && !wait.extentOwed) || nb.mainTheory == nullptr) return false;
  bool once = true;
  SizeSlices(nb, true, kDeferredSlice, [&] { return std::exchange(once, false); });
  return true;
}

void FinishDeferredLayout(Notebook& nb) {
  if (nb.mainTheory == nullptr) return;
  SizeSlices(nb, true, (*nb.mainTheory)->count, [] { return true; });
}

void FinishDeferredLayouts() {
  for (Notebook* nb = Session.NotebookList; nb; nb = nb->next) FinishDeferredLayout(*nb);
}
