// Layout owed by keys typed while more keys are queued: marked as they are typed, sized once.
#include "notebook/owed_layout.h"

#include "expr/obj.h"
#include "expr/rows.h"
#include "expr/tree_ops.h"
#include "notebook/commands.h"
#include "notebook/hilite.h"
#include "notebook/notebook.h"
#include "notebook/session.h"
#include "notebook/shown_notebook.h"
#include "typeset/display_metrics.h"
#include "typeset/invalidate.h"

namespace {

// Sizes the statement the keys marked. It is sized where it stands when it is still the
// statement marked at its place and nothing sized it meanwhile; otherwise (moved, removed, or
// sized by something that did not repaint its old place) the whole notebook is sized and
// repainted, which is always right.
void SizeOwedStatement(Notebook& nb, const OwedLayout& owed) {
  Obj** main = nb.mainTheory;
  if (main == nullptr) return;
  Obj** s = owed.statement;
  const bool there = owed.index >= 0 && owed.index < (*main)->count && SubObj(main, owed.index) == s;
  if (there && !((*s)->flags & kFlagSizeValid)) {
    DeSizeStatementAt(ViewContext(nb, owed.view), s, owed.drawnAt);
    return;
  }
  DeSizeNotebookKeepCaches(&nb);
  DeSizeObj(main);
  DeDrawNotebook(&nb);
}

}  // namespace

void OweLayout(Notebook& nb, Obj** obj) {
  Obj** top = nullptr;
  oZone drawnAt{};
  LiteDeSizeBelowRoot(obj, &top, &drawnAt);
  if (top == nullptr || (*top)->parent != nb.mainTheory) {
    // Not in a statement of this notebook: sized and drawn at once, as when no key waits, and
    // repainted whole, since its old place was no longer known once it was marked.
    DeSizeNDraw(obj);
    DeDrawNotebook(&nb);
    return;
  }
  OwedLayout& owed = nb.owed;
  if (owed.statement == top) return;
  if (owed.statement != nullptr) {
    // A key moved on to another statement: the one before is sized now.
    const OwedLayout before = owed;
    owed.statement = nullptr;
    SizeOwedStatement(nb, before);
  }
  owed.statement = top;
  owed.index = (*top)->index;
  owed.drawnAt = drawnAt;
}

void OweSelectionShown(Notebook& nb, oPane* view, bool birddog) {
  nb.owed.selection = 1;
  nb.owed.view = view;
  if (birddog) nb.owed.birddog = 1;
}

void EnsureSized(Notebook& nb) {
  if (nb.owed.statement == nullptr && !nb.owed.selection) return;
  const OwedLayout owed = nb.owed;
  nb.owed = OwedLayout{};
  oPane* view = owed.view ? owed.view : nb.viewCount > 0 ? nb.views[0] : nullptr;
  oWorkingNotebook working(&nb, view);
  if (owed.statement) SizeOwedStatement(nb, owed);
  if (!owed.selection) return;
  SizeSelection();
  HiliteSel(nb, view, 1);
  Sel& first = nb.sel[0];
  if (owed.birddog && first.obj != nullptr) ResizeToBirddog(nb, view, first.obj, first.where, nullptr);
}
