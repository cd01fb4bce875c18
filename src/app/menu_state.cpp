// Menu enabling, check marks and the Window menu, through the menu primitives.
#include "app/menu_state.h"

#include <vector>

#include "app/menu_commands.h"
#include "notebook/file_view.h"
#include "notebook/notebook.h"
#include "notebook/notebook_hooks.h"
#include "notebook/key_edit.h"
#include "notebook/key_handlers.h"
#include "notebook/new_leaves.h"
#include "notebook/selection.h"
#include "notebook/session.h"
#include "editor/eselect.h"
#include "expr/kinds.h"
#include "expr/obj.h"
#include "expr/rows.h"
#include "expr/statement_walk.h"
#include "expr/tree_ops.h"
#include "graphs/graph_draw.h"
#include "graphs/pixmap_cache.h"
#include "platform/app_hooks.h"
#include "platform/menu_model.h"
#include "platform/pixmap.h"

namespace {

// Without a notebook: Notebook, Graph, Manipulate and Math (typing math needs a statement),
// File's notebook items, and Edit's items but Edit Starter Library (the copies, comment
// styles, outline, selection and typing switches all act on a notebook).
constexpr int32_t kNotebookMenus[] = {138, 174, 162, 144};
constexpr int32_t kDocumentItems[] = {5, 7, 8, 9, 10, 13, 14};  // menu 129
constexpr int32_t kEditingItems[] = {1, 3, 4, 5, 6, 7, 8, 9, 11, 13, 14, 15, 16, 17, 18};  // menu 130

void EnableItem(int32_t menu, int32_t item, bool on) {
  if (!oAppMenus().Item(static_cast<int16_t>(menu), item)) return;
  if (on)
    if (const oMenuEntry* e = oFindMenuEntry(static_cast<int16_t>(menu), static_cast<int16_t>(item));
        e && oEntryNotBuilt(*e))
      return;
  oEnableMenu(oItemCode(menu, item), on ? 1 : 0);
}

// ---- items that act on what is in front ----------------------------------------------------

}  // namespace

bool HasGraph(Obj** main, bool undrawnOnly) {
  return !ForEachStatement(main, [undrawnOnly](Obj** s) {
    return !(IsGraph(s) && (!undrawnOnly || GetPxMap(s) == nullptr));
  });
}

namespace {

// Select In, First, Next, All Within and Statement act when a selected part can move (the test the
// selection code itself makes), and always in a comment being edited and in Apply mode, where
// the keys are taken by the comment and by the command being applied.
bool SelectionCanMove(const Notebook& nb, bool (*stays)(const Sel&)) {
  if (nb.editedComment || nb.apply.mode) return true;
  for (int32_t k = 0; k < kSelPairs && nb.sel[k].obj; ++k)
    if (!stays(nb.sel[k])) return true;
  return false;
}

// The comment a background colour goes on: the one being edited, else the statement selected.
bool CommentInFront(const Notebook& nb) {
  if (nb.editedComment) return true;
  Obj** s = nb.sel[0].obj;
  return s && (*s)->type == oKind::Comment;
}

// The comments a style or text colour goes on: the one being edited, else every comment among
// the statements that hold a selected part and the statements indented below them.
bool CommentsSelected(const Notebook& nb) {
  if (nb.editedComment) return true;
  for (int32_t k = 0; k < kSelPairs && nb.sel[k].obj; ++k) {
    Sel entry = nb.sel[k];
    Obj** row = GetSelProp(&entry);
    Obj** theory = row ? (*row)->parent : nullptr;
    if (!theory) continue;
    for (int32_t i = (*row)->index, end = PropAndKids(theory, (*row)->index); i < end; ++i)
      if (Obj** c = SubObj(theory, i); c && (*c)->type == oKind::Comment) return true;
  }
  return false;
}

// Text selected in the comment being edited (the picker starts from its colour).
bool CommentTextSelected(const Notebook& nb) {
  return nb.editedComment && eTheSelection && eTheSelection[0].node;
}

// Something to copy: any selection in the notebook, but text selected when a comment is being
// edited (its caret alone copies nothing).
bool SomethingToCopy(const Notebook& nb) {
  if (!nb.editedComment) return true;
  for (const esel* e = eTheSelection; e && e->node; ++e)
    if (e->from != e->to || e->from2 != e->to2) return true;
  return false;
}

// Expand Selection opens a selected part drawn collapsed (a statement's hidden outline kids, an
// expression drawn as dots); Collapse Selection closes a part that is open (a statement only
// when it has outline kids to hide). Locked statements and the notebook itself stay as they are.
bool SelectionCanCollapse(const Notebook& nb, bool collapse) {
  for (int32_t k = 0; k < kSelPairs && nb.sel[k].obj; ++k) {
    Obj** obj = nb.sel[k].obj;
    const bool collapsed = ((*obj)->flags & kFlagCollapsed) != 0;
    if (IsProp(obj)) {
      if (((*obj)->flags & kFlagLocked) || (*obj)->parent == nullptr) continue;
      if (collapse ? !collapsed && HasOutlineKids(obj) : collapsed) return true;
    } else if (collapse != collapsed) {
      return true;
    }
  }
  return false;
}

// Redraw All Graphs acts when a graph lacks its picture. The walk over the statements is kept
// with what it depends on (the notebook, its changes, which pictures are there), so an event
// that moved none of them costs nothing in proportion to the notebook.
bool GraphLacksPicture(const Notebook& nb) {
  struct Known {
    const Notebook* nb = nullptr;
    Obj** main = nullptr;
    uint32_t edits = 0, pictures = 0;
    int64_t purges = 0;
    bool lacks = false;
  };
  static Known known;
  const Known now{&nb, nb.mainTheory, nb.edits, PixCacheGeneration(), oPixMapPurges(), false};
  if (known.nb != now.nb || known.main != now.main || known.edits != now.edits || known.pictures != now.pictures ||
      known.purges != now.purges) {
    known = now;
    known.lacks = HasGraph(nb.mainTheory, true);
  }
  return known.lacks;
}

struct FrontCondition {
  int16_t menu;
  int16_t first, last;  // items
  bool (*can)(const Notebook& nb);
};

const FrontCondition kFrontConditions[] = {
    {130, 4, 6, SomethingToCopy},
    {131, 1, 2, SomethingToCopy},
    {131, 4, 5, SomethingToCopy},
    {132, 1, 5, CommentsSelected},
    {133, 1, 17, CommentsSelected},
    {133, 19, 19, CommentTextSelected},
    {134, 1, 17, CommentInFront},
    {134, 19, 19, CommentTextSelected},
    // The program's character set has no variant pi (the symbol font's variant pi maps to no character of it).
    {148, 18, 18, [](const Notebook&) { return false; }},
    {174, 6, 6, [](const Notebook& nb) { return gAnimatingGraph != nullptr || nb.pendingAnimation != nullptr; }},
    {180, 1, 1, GraphLacksPicture},
    {136, 1, 1, [](const Notebook& nb) { return SelectionCanMove(nb, SelInStays); }},
    {136, 3, 3, [](const Notebook& nb) { return SelectionCanMove(nb, SelInStays); }},
    {136, 4, 4, [](const Notebook& nb) { return SelectionCanMove(nb, SelectNextStays); }},
    {136, 5, 5, [](const Notebook& nb) { return SelectionCanMove(nb, SelectAllWithinStays); }},
    {135, 3, 3, [](const Notebook& nb) { return SelectionCanCollapse(nb, false); }},
    {135, 5, 5, [](const Notebook& nb) { return SelectionCanCollapse(nb, true); }},
    {136, 6, 6, [](const Notebook& nb) { return SelectionCanMove(nb, SelAllStays); }},
};

void AdjustMenusToFront() {
  const Notebook* nb = Session.ActiveNotebook;
  for (const FrontCondition& c : kFrontConditions)
    for (int16_t item = c.first; item <= c.last; ++item) {
      oMenuItem* it = oAppMenus().Item(c.menu, item);
      if (!it || it->separator) continue;
      const bool on = nb && c.can(*nb);
      if (it->enabled != on) EnableItem(c.menu, item, on);
    }
}

}  // namespace

void NBMenuEnable(uint8_t on, oAdHocCallback handler, void* view) {
  for (int32_t menu : kNotebookMenus)
    if (oAppMenus().Find(static_cast<int16_t>(menu))) oEnableMenu(menu, on);
  for (int32_t item : kDocumentItems) EnableItem(129, item, on != 0);
  for (int32_t item : kEditingItems) EnableItem(130, item, on != 0);
  if (view) oSetCheckMenuItem(0, handler, view, on);
}

void InstallMenuState() {
  oNotebookHooks& h = NotebookHooks();
  h.CheckItem = [](int32_t menu, int32_t item, bool checked) {
    if (oAppMenus().Item(static_cast<int16_t>(menu), item)) oCheckMenu(oItemCode(menu, item), checked ? 1 : 0);
  };
  h.EnableItem = EnableItem;
  // A window's item is checked while it is the front one (its activation checks it).
  h.WindowMenuAppend = [](const char* title, oPane* view) {
    if (oAdHocItem* r = oNewMenuItem(kWindowMenu, 0, title, WindowMenuItemHandler, view))
      if (oMenuItem* item = oAppMenus().Item(kWindowMenu, r->item)) item->checkItem = true;
    if (view == Session.ActiveNBView) oSetCheckMenuItem(0, WindowMenuItemHandler, view, 1);
  };
  h.WindowMenuDelete = [](oPane* view) { oDeleteMenuItem(0, view); };
  FileViewHooks().NBMenuEnable = [](uint8_t on) {
    NBMenuEnable(on, WindowMenuItemHandler, Session.ActiveNBView);
  };
  NBMenuEnable(0, nullptr, nullptr);
  oApp().adjustMenus = AdjustMenusToFront;
}
