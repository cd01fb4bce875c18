// What declarations, theories and the outline operations need from the layers above: asking
// what an undeclared name is, marking a notebook changed, dropping cached sizes and measuring
// names, knowledge. The engine never reads or changes a notebook's selection: what it finds it
// returns or reports, and the notebook selects it. Each group's head names who fills it at start-up; the dialogs of names and
// the variable lists of dialogs are the commands' own (commands/name_dialogs.h,
// commands/var_list_box.h), and the layout of a theory as rows and its drawing the
// typesetter's (typeset/theory_layout.h).
// Calling one that is unset logs its name and raises 13134.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/geometry.h"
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
  // ---- asking: the commands (InstallCommandDispatch) ----
  // Asks what the undeclared name sym is, declares it as answered (re-sizing to show the new
  // declaration when resize) and answers sym's kind after ('v', or ''' when left undeclared).
  std::function<uint8_t(Obj** sym, bool resize)> AskWhatNameIs;

  // ---- notebook and arbitrary constants: the notebook (InstallNotebookHooks) ----
  std::function<void(Notebook* nb)> ChangeNotebook;  // marks a notebook changed
  std::function<std::string(int32_t kind)> ConstantName;  // 'r', 'i' or other
  std::function<int32_t()> ConstantCounter;
  std::function<void(int32_t n)> SetConstantCounter;

  // ---- cached sizes: the typesetter (ConnectTheoryDisplay) ----
  std::function<void(Obj** obj)> DeSizeObj;
  std::function<void(Obj** obj)> DeDrawObj;
  std::function<void()> DeSizeNotebook;
  // A declaration has just been put into a theory (for the undo journal of a running command).
  std::function<void(Obj** decl)> DeclarationInserted;
  // Measures name at size level with port (null: a private screen port); fills its zone.
  std::function<void(Obj** name, int32_t level, oGraphPort* port, oZone* zone)> MeasureName;

  // ---- knowledge: the knowledge install (InstallKnowledge; IsSameThing InitAlgebraTables) ----
  std::function<void()> SetReCompile;  // ReCompile and ReMiniCompile
  std::function<void*(Obj** var)> GetVarKnowledge;  // raises 13180 when none
  std::function<Obj**(void* knowledge)> KnowledgeIndep;  // the 'I' statement named, or null
  std::function<bool(Obj** obj)> IsKnowable;
  std::function<std::vector<oKnownVar>(Obj** theory)> KnownVars;
  std::function<bool(Obj** a, Obj** b)> IsSameThing;
  std::function<bool()> QueryForNewNames;  // the preference: ask about new names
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
