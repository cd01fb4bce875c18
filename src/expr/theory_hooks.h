// What declarations, theories and the outline operations need from the layers above: dialogs,
// asking what an undeclared name is, the selection of the notebook, dropping cached sizes and
// measuring names, compiling and knowledge, preferences. Filled at start-up by the layer that
// owns each: the dialogs by the application (InstallDialogSeams), the asking by the commands
// (InstallCommandDispatch), the selection and preferences by the notebook (InstallNotebookHooks,
// InstallCommandDispatch), the sizes by the typesetter (ConnectTheoryDisplay), compiling and
// knowledge by the knowledge install (InstallKnowledge, InitAlgebraTables). The layout of a
// theory as rows and its drawing are the typesetter's own (typeset/theory_layout.h).
// Calling one that is unset logs its name and raises 13134.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/zone.h"
#include "expr/obj.h"

class oGraphPort;
class Notebook;

// One subscripted element a variable's knowledge lists: key 1 an integer subscript k, key 2 a
// variable subscript var (the knowledge's own node, copied when listed).
struct oKnownElement {
  int32_t key;
  int32_t k;
  Obj** var;
};
// One variable the current theory knows, in knowledge order.
struct oKnownVar {
  Obj** name;  // the knowledge's own name node (copied when listed)
  int32_t cls;
  std::vector<oKnownElement> elements;
};

struct oTheoryHooks {
  // ---- dialogs ----
  // Asks what the undeclared name sym is, declares it as answered (re-sizing to show the new
  // declaration when resize) and answers sym's kind after ('v', or ''' when left undeclared).
  std::function<uint8_t(Obj** sym, bool resize)> AskWhatNameIs;
  std::function<int32_t()> DoConfirmPredefNameDialog;
  // Answer 1 confirm, 2 cancel; name receives the text typed (Mac Roman).
  std::function<int32_t(std::string& name)> DoChoosePredefNameDialog;
  // Text of item of the dialog being set up (Mac Roman); setting replaces it.
  std::function<std::string(int32_t item)> GetDialogItemText;
  std::function<void(int32_t item, const std::string& text)> SetDialogItemText;
  std::function<void(int32_t item, bool enabled)> EnableDialogItem;
  // Draws text (Mac Roman) centred in the confirm dialog's answer area.
  std::function<void(const std::string& text)> DrawCenteredInAnswer;
  // A list box on dialog item with rows rows of height rowHeight, selected row (-1 none).
  std::function<void(int32_t item, int32_t rows, int32_t rowHeight, int32_t selected)> oNewListBox;
  // Draws a list-box label (plain font, tiny size) and a line one point above the cell bottom.
  std::function<void(const std::string& label, const oZone& cell)> DrawListLabel;
  // Draws expr sized at level 0, centred in cell.
  std::function<void(Obj** expr, const oZone& cell)> DrawListEntry;
  std::function<int32_t()> ListRowHeight;  // 3 x descent + size of the main text level

  // ---- selection, undo, notebook ----
  std::function<int32_t()> SelCount;
  std::function<Obj**(int32_t i)> SelObj;
  std::function<int32_t(int32_t i)> SelRange;  // the entry's where word
  std::function<void(int32_t i, int32_t where)> SetSelRange;
  std::function<void()> ClearSelection;
  std::function<void(Obj** obj)> SelectObj;  // adds obj whole to the selection
  std::function<void()> ScrollToSelection;
  std::function<bool()> HasActiveNotebook;
  std::function<void(Notebook* nb)> ChangeNotebook;  // marks a notebook changed

  // ---- cached sizes ----
  std::function<void(Obj** obj)> DeSizeObj;
  std::function<void(Obj** obj)> DeDrawObj;
  std::function<void()> DeSizeNotebook;
  // Measures name at size level with port (null: a private screen port); fills its zone.
  std::function<void(Obj** name, int32_t level, oGraphPort* port, oZone* zone)> MeasureName;

  // ---- compiling and knowledge ----
  std::function<void(Obj** theory)> Compile;
  std::function<void()> SetReCompile;  // ReCompile and ReMiniCompile
  std::function<void*(Obj** var)> GetVarKnowledge;  // raises 13180 when none
  std::function<Obj**(void* knowledge)> KnowledgeIndep;  // the 'I' statement named, or null
  std::function<bool(Obj** obj)> IsKnowable;
  std::function<std::vector<oKnownVar>(Obj** theory)> KnownVars;
  std::function<bool(Obj** a, Obj** b)> IsSameThing;

  // ---- preferences, keys, host ----
  std::function<bool()> QueryForNewNames;
  std::function<std::string(int32_t kind)> ConstantName;  // 'r', 'i' or other
  std::function<int32_t()> ConstantCounter;
  std::function<void(int32_t n)> SetConstantCounter;
  std::function<std::string(const std::string& name)> VornToApostrophe;
  std::function<std::string(const std::string& text)> ApostropheToVorn;
  std::function<bool(uint8_t c)> IsSymbolicChar;
  std::function<char()> oGetLanguageCategory;
};
oTheoryHooks& TheoryHooks();
void ResetTheoryHooks();

namespace theory_hooks_detail {
[[noreturn]] void Unset(const char* name);
}
template <class R, class... P, class... A>
R CallTheoryHook(const std::function<R(P...)>& hook, const char* name, A&&... args) {
  if (!hook) theory_hooks_detail::Unset(name);
  return hook(std::forward<A>(args)...);
}
#define THOOK(name, ...) CallTheoryHook(TheoryHooks().name, #name __VA_OPT__(, ) __VA_ARGS__)
