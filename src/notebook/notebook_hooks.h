// What the notebook layer needs from subsystems built on top of it or beside it (graphs,
// printing, comments, the editor's undo, menus, the palette, the keystroke table, clicking,
// replay, autosave, knowledge and algebra) and from the host (views, waiting for the user).
// Each owner fills its hooks at start-up; tests install doubles. An unfilled hook whose
// subject can simply be absent acts as if it were (no graph moving, no comment edited, no
// menu bar, no palette); the others raise 13134.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "core/geometry.h"
#include "expr/variables.h"

struct DrawContext;
struct Obj;
struct Sel;
class Notebook;
class oPane;
struct oFontSpec;

// Filled during NotebookStart (app/document_hooks.cpp): bgmanips by InstallManipHooks
// (notebook/manip_driver.cpp), bgsaving by InstallFileViews (notebook/file_view.cpp),
// ZeroComment and theComment by InstallComments (notebook/comments.cpp); the dialogs by InstallDialogSeams
// (app/dialog_start.cpp, the program's oApp().initDialogs); waiting for the user, the language
// category by InstallHostServices (app/host_services.cpp). The others are
// filled by graphs, printing, the comment editor, menus, palettes and matrix editing (FontMapping
// waits for the font's character mapping in notebook files, on the not-built list); the views'
// slots and SizeMainTheory and DefaultFont are overrides that stay empty in the program (the
// host pane, the typesetter and the host's fonts do the work).
struct oNotebookHooks {
  // ---- idle work (absent: nothing to do, answer 0) ----
  std::function<int32_t()> bgmanips;  // one idle turn of replaying queued conclusions
  std::function<int32_t(Notebook* nb)> bggraphs;  // images one of nb's queued graphs or one motion frame
  std::function<int32_t()> bgsaving;  // autosave
  // ---- graphs (absent: no graph moves) ----
  std::function<void()> StopMovingGraphs;
  std::function<void(Obj** graph)> StartAnimating;
  // Starts live rotation of graph after computing its limits; may raise.
  std::function<void(Obj** graph)> StartRotating;
  std::function<void()> StopRotating;  // after StartRotating raised
  // ---- printing (absent: no page breaks shown) ----
  std::function<void()> PageBreaksOff;
  // ---- comments and the editor (absent: no comment is being edited) ----
  std::function<void()> ZeroComment;
  std::function<void()> IdleComment;
  // Takes back pictures edited in another program (absent: none are sent out).
  std::function<void()> IdlePictureEdits;
  std::function<Obj**()> theComment;
  std::function<bool()> DoCommentUndo;  // true when the comment editor undid something
  std::function<void()> eResetUndo;
  // ---- menus and palette (absent: no menu bar, no palette) ----
  std::function<void(int32_t menu, int32_t item, bool checked)> CheckItem;
  std::function<void(int32_t menu, int32_t item, bool enabled)> EnableItem;
  std::function<void(oPane* view)> WindowMenuDelete;
  std::function<void(const char* title, oPane* view)> WindowMenuAppend;  // appended and checked
  std::function<bool()> PaletteShown;
  std::function<oPane*()> PalettePane;  // the palette's pane while it shows, else null
  std::function<void(int32_t design)> DoShowHidePalette;  // 0 hides
  std::function<void()> MakeRoomForPalette;
  std::function<bool()> OpeningFile;
  std::function<void()> InvalidatePalette;
  std::function<void()> DrawToggleModeButtons;
  std::function<void()> DeDrawAllGraphs;
  std::function<void()> DeQualifyAllGraphs;  // every graph recomputed when next shown
  std::function<void()> FlushPixCaches;      // the statements' cached pictures dropped
  // ---- dialogs (unfilled raise 13134) ----
  // The declare dialog about the undeclared name shown: nMeanings 0..3 (its built-in meanings)
  // picks the normal, special, special 2 or special 3 dialog; proposedClass sets its class.
  // The declare dialog for shown with nMeanings built-in meanings (their ids in order).
  std::function<oDeclareAnswer(Obj** shown, int32_t nMeanings, const std::array<int32_t, 3>& meanings,
                               int32_t proposedClass)>
      DoDeclareDialog;
  // The confirmation dialog 819 about a large result shown: returns 1 (item 1, expand), 0
  // (item 2, cancel) or 2 (item 3, the numeric choice, offered only when numeric is set) and
  // sets *remember when its check box (item 6) was ticked.
  std::function<int32_t(Obj** shown, uint8_t numeric, uint8_t* remember)> BigExpandDialog;
  // ---- clicking (unfilled raises 13134) ----
  std::function<Obj**(DrawContext& dc, oPoint p)> ClickSel;  // hit-tests on dc
  // ---- the user commands' parts that clicking and typing reach (filled by the commands
  // library: InstallTableCommands and InstallNameCommands; absent: plain clicks, no names) ----
  // A click or context click on a numeric table's fields and buttons; true when it took it.
  std::function<bool(DrawContext& dc, Obj** table, oPoint* anchor, oPoint* point, Sel* entry)> ClickTable;
  std::function<bool(DrawContext& dc, Obj** table, oPoint* anchor, oPoint* point, Sel* entry)> RClickTable;
  // Inserts the declared name of a names-palette code (0x56xx) at pair.
  std::function<void(Sel* pair, int32_t code)> DoName;
  // ---- symbolic matrices (filled by InstallMatrixCommands) ----
  std::function<Obj**(Obj** matrix, uint32_t where)> ExtrMatrix;
  std::function<void(Obj** matrix, uint32_t where, Obj** tree)> InsertMatrix;
  // ---- waiting for the user (absent: no wait, nobody anxious) ----
  std::function<void(int32_t ticks)> oBePatient;
  std::function<bool()> oUserAnxious;
  // ---- views (absent: the host pane does it) ----
  std::function<void(oPane* view, const oZone& z)> HighlightZone;
  std::function<void(oPane* view, const oZone& z)> InvertZone;
  std::function<void(oPane* view, const oZone* z)> Invalidate;
  std::function<void(oPane* view, int32_t w, int32_t h, const oPoint* p)> SetPanorama;
  std::function<oZone(oPane* view)> VisibleZone;  // in panorama coordinates
  std::function<bool(oPane* view)> ScrollContent;  // its window has the scroll-pane flag
  std::function<void(oPane* view)> Focus;
  // ---- sizing and fonts (absent: the typesetter and the host do it) ----
  std::function<void(DrawContext& dc, Obj** mainTheory)> SizeMainTheory;  // at size level 0, on dc
  std::function<void(char letter, oFontSpec* out)> DefaultFont;
  std::function<char()> LanguageCategory;  // absent: 'r'
  std::function<char(const char* family)> FontMapping;
};
void ResetNotebookHooks();

namespace notebook_hooks_detail {
[[noreturn]] void Unset(const char* name);
// The hooks, made on first use and never destroyed. Selecting and typing ask for them on every
// step, so the accessor is a test of a plain pointer rather than a function-local static.
extern oNotebookHooks* theNotebookHooks;
oNotebookHooks& Make();
}  // namespace notebook_hooks_detail
inline oNotebookHooks& NotebookHooks() {
  oNotebookHooks* hooks = notebook_hooks_detail::theNotebookHooks;
  return hooks ? *hooks : notebook_hooks_detail::Make();
}
template <class R, class... P, class... A>
R CallNotebookHook(const std::function<R(P...)>& hook, const char* name, A&&... args) {
  if (!hook) notebook_hooks_detail::Unset(name);
  return hook(std::forward<A>(args)...);
}
// Calls a hook that must be filled.
#define NBHOOK(name, ...) \
  CallNotebookHook(NotebookHooks().name, #name __VA_OPT__(, ) __VA_ARGS__)
// Calls a hook whose subject may be absent: nothing happens when it is unfilled.
#define NBMAYBE(name, ...) \
  do {                                                                     \
    if (NotebookHooks().name) NotebookHooks().name(__VA_ARGS__);          \
  } while (0)
