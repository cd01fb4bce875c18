// The notebook document: one main theory, its selection, its own preferences, its undo journal,
// highlight, Apply mode and comment being edited, and the bookkeeping of autosave, replay and
// graph imaging, shown in up to four views. Code works on the notebook of the event being
// handled (WorkingNotebook), which the event fixes; the active notebook is only the front
// window's, which routes the menus and the palette.
#pragma once

#include <cstdint>
#include <list>
#include <memory>

#include "core/object_heap.h"
#include "core/geometry.h"
#include "notebook/notebook_state.h"
#include "notebook/replay_queue.h"
#include "notebook/selection.h"
#include "typeset/prefs.h"

struct DrawContext;
struct Obj;
class oPane;
class oGraphPort;
class oScrollPane;
class oMeasurePort;
class oFilename;

inline constexpr int32_t kMaxViews = 4;
inline constexpr int16_t kErrTooManyViews = 13342;

class Notebook : public oObject {
 public:
  Notebook();
  ~Notebook() override;

  void initNotebook();
  void marry(oPane* view);
  void divorce(oPane* view);
  void activate(oPane* view);
  void deactivate(oPane* view);
  void paint(const oZone* zone, oGraphPort* port);
  int32_t background();
  void blink();
  void keystroke(int32_t key);  // a key typed in one of its views (commands.cpp)
  // Writes the notebook to name (view: the window whose place is recorded, or null); false
  // after a failure, which has been shown and left the file as it was (file_view.cpp).
  bool save(const oFilename& name, oScrollPane* view);
  // Autosave in idle time: saves every view whose notebook's changes times this notebook's
  // idle turns passed the threshold; 0 while this notebook's autosave is off.
  int32_t bgsaving();

  Notebook* next = nullptr;
  oPane* views[kMaxViews] = {};
  int32_t viewCount = 0;
  // The drawing context each view owns, beside it (views[i] lays out and draws on
  // viewContexts[i]): made when the view is married, gone when it is divorced. Reached through
  // ViewContext.
  std::unique_ptr<DrawContext> viewContexts[kMaxViews];
  Obj** mainTheory = nullptr;
  SelEntry sel[kSelPairs] = {};
  Prefs prefs{};
  char* headerString1 = nullptr;
  char* headerString2 = nullptr;
  uint8_t changed = 0;
  int32_t idleRounds = 0;
  int32_t userActions = 0;
  // Counts every change (ChangeNotebook, Undo and Redo) and is never reset, unlike userActions:
  // what is computed from the statements is kept until it moves.
  uint32_t edits = 0;
  ReplayQueue reManipQueue;
  std::list<Obj**> graphQueue;
  Obj** pendingRotation = nullptr;
  Obj** pendingAnimation = nullptr;
  UndoJournal undo;
  HiliteState hilite;
  OwedLayout owed;
  ApplyState apply;
  CommandState command;
  Obj** editedComment = nullptr;  // the comment being edited in the notebook, or null
};

// The drawing context view owns as one of nb's views: its painting, sizing, hit-testing and the
// commands of its events lay out and draw on it. A context used for the first time (or whose
// port went away) takes nb's preferences and the view as its ports; every use takes the page
// width printing set. Null view: nb's first view. Raises 13134 when nb has no such view.
DrawContext& ViewContext(Notebook& nb, oPane* view);

// ---- the notebook an event works on --------------------------------------------------------
// A menu choice, a key, a click, a script line or a piece of idle work works on the notebook of
// its window. An oWorkingNotebook fixes that notebook and view for as long as it lives (nested
// ones restore the outer); a window coming to the front meanwhile changes neither. The engine's
// inputs (MainTheory, AutoSimplifyMode, the automatic casing mode) and the settings typing and
// number display read (typed math, displayed digits, graph pictures' PostScript) are the fixed
// notebook's, and only an oWorkingNotebook sets them: outside every one there is no main theory.
// With none alive there is no working notebook: code that needs one and runs outside an event
// (start-up, quit, a test) names its notebook with an oWorkingNotebook of its own.
class oWorkingNotebook {
 public:
  oWorkingNotebook(Notebook* nb, oPane* view);
  ~oWorkingNotebook();
  oWorkingNotebook(const oWorkingNotebook&) = delete;
  oWorkingNotebook& operator=(const oWorkingNotebook&) = delete;

  // A notebook being deleted: no working notebook goes back to it.
  static void Forget(Notebook* nb);

 private:
  static oWorkingNotebook*& Innermost();
  Notebook* savedNotebook_;
  oPane* savedView_;
  bool savedFixed_;
  Obj** savedTheory_;  // the engine's main theory before
  uint8_t savedSimplify_, savedCasing_;
  uint8_t savedTypedMath_, savedPostScript_;  // typed math and graph pictures' PostScript
  int32_t savedDigits_;                       // the digits numbers are shown with
  oWorkingNotebook* outer_;
};
// The notebook the event being handled works on; null outside every oWorkingNotebook.
Notebook* WorkingNotebook();
// The view the working notebook's event came from; null when none fixed one.
oPane* WorkingView();
// The working notebook's selection and preferences; null with no notebook.
inline Sel* WorkingSel() {
  Notebook* nb = WorkingNotebook();
  return nb ? nb->sel : nullptr;
}
inline Prefs* WorkingPrefs() {
  Notebook* nb = WorkingNotebook();
  return nb ? &nb->prefs : nullptr;
}
// The working notebook's command state, Apply mode, highlight and comment being edited; with no
// notebook, a scratch record that nothing reads back.
CommandState& WorkingCommand();
ApplyState& WorkingApply();
HiliteState& WorkingHilite();
Obj**& EditedComment();
// Sets the engine's MainTheory, AutoSimplifyMode and automatic casing from the fixed working
// notebook (none outside an oWorkingNotebook).
void FollowWorkingNotebook();
// The working notebook's record changed: typed math, the digits numbers are shown with and the
// PostScript of graph pictures follow it for the rest of the event (an oWorkingNotebook takes
// them from its notebook on entry and puts back the outer ones on exit).
void FollowWorkingPrefs();
// The same from nb's record, for an event that works on nb.
void FollowPrefs(const Notebook& nb);
// The automatic casing mode the manipulations work with (a replayed step or Isolate may switch
// it for its own steps).
uint8_t& AutoCasing();

// The notebook obj is in; raises 13134 for a node in none (a replayed step's conclusion is
// always in one).
Notebook& HoldingNotebook(Obj** obj);
// The view work on nb that came from no window of its own (idle work, replay) shows it in: the
// front window's view when nb is in front, else its first (null with none).
oPane* OwnView(const Notebook& nb);

// The front window's notebook (the active notebook): set by the window's activation. It only
// records which notebook the menus and the palette are for; it sets none of the engine's inputs.
void SetActiveNotebook(Notebook* nb);
void ResetActiveNotebook();
// nb changed: marked for saving, its page breaks to be found again, its running command's
// change to be scrolled into view.
void ChangeNotebook(Notebook& nb);
void ChangeNotebook();
void AutoSaveUserAction(int32_t count);
// Frees the trees that notebooks closed during a quit left to the end of the process: the quit
// was cancelled, and the process goes on.
void FreeTreesLeftToExit();

void WindowMenuItemHandler(void* view);
void ReLabelWindowsMenu(const char* title);

// where: a selection where code, or -1 for the whole object; zone: null, or the part to show
// relative to the object.
void ResizeToScrollPort(DrawContext& dc, oPane* pane, Notebook* nb, Obj** obj, uint32_t where,
                        const oZone* zone);
// Sizes nb's views after a change, scrolling view (the view of the event) to show where of obj
// (or zone of it); the forms without a notebook size the working notebook's.
void ResizeToBirddog(Notebook& nb, oPane* view, Obj** obj, uint32_t where, const oZone* zone);
void ResizeToBirddog(Obj** obj, uint32_t where, const oZone* zone);
void ScrollToSel(Notebook& nb, oPane* view, Obj** obj, uint32_t where);
void ScrollToSel(Obj** obj, uint32_t where);
// Invalidates z of a view (through the view hook when one is filled); the visible zone of a
// view in panorama coordinates.
void InvalidateView(oPane* view, const oZone* z);
oZone VisibleZone(oPane* pane);
// Scrolls view to the comment being edited or else to the first entry of nb's selection.
void ScrollToCurrentSel(Notebook& nb, oPane* view);
void ScrollToCurrentSel();
// Makes obj visible (ExposeThis) and scrolls the working notebook's view to its selection.
Obj** ExposeInView(Obj** obj);
// Makes obj visible and, in the working notebook, selects it whole alone (or the locked collapsed
// row that hides it).
void ExposeAndSelect(Obj** obj);
// Sizes nb's main theory for port (a view or a printer's page): sized at level 0 with the
// notebook's preferences and icon modes, then moved in by the margin, which is returned.
int32_t ResizeToPort(DrawContext& dc, oMeasurePort* port, Notebook* nb);

// Fills the expression and typesetting layers' hooks that this layer owns.
void InstallNotebookHooks();
