// Declared names by number, and their insertion from the names palette.
#include "commands/name_commands.h"

#include "core/assertion_log.h"
#include "expr/constructors.h"
#include "expr/kinds.h"
#include "expr/leaves.h"
#include "expr/obj.h"
#include "expr/tree_ops.h"
#include "notebook/command_registry.h"
#include "notebook/new_leaves.h"
#include "notebook/notebook.h"
#include "notebook/notebook_hooks.h"
#include "notebook/session.h"

// Works on the global main theory. Without one it logs an assertion and answers an empty list, so
// callers need no null check of their own.
std::vector<Obj**> NotebookDeclarations() {
  if (!MainTheory) {
    _oAssertionFailure(__FILE__, __LINE__, "GetNameFromKeyNum");
    return {};
  }
  return NotebookDeclarations(MainTheory);
}

std::vector<Obj**> NotebookDeclarations(Obj** mainTheory) {
  std::vector<Obj**> out;
  if (!mainTheory) return out;
  // Counting starts at the theory's first statement, so that whatever children precede it are not
  // taken for declarations.
  const int32_t first = FirstProp(mainTheory);
  for (int32_t i = first; i < (*mainTheory)->count; ++i) {
    Obj** s = SubObj(mainTheory, i);
    if (!s) break;
    if ((*s)->type == oKind::Declaration) out.push_back(s);
  }
  return out;
}

// isFunction is cleared before any test, so each early return leaves it false. A negative number,
// one past the last declaration, or a declaration whose first child is no plain symbol gives null.
Obj** GetNameFromKeyNum(int32_t n, bool* isFunction) {
  *isFunction = false;
  const std::vector<Obj**> decls = NotebookDeclarations();
  if (n < 0 || n >= static_cast<int32_t>(decls.size())) return nullptr;
  Obj** decl = decls[static_cast<size_t>(n)];
  Obj** name = SubObj(decl, 0);
  if (!name || (*name)->type != oKind::Symbol) return nullptr;
  *isFunction = KindRecord<VarDefData>(decl)->classPopup.value == 5;
  return name;
}

std::string GetNameFromKey(int32_t n, bool* isFunction) {
  Obj** name = GetNameFromKeyNum(n, isFunction);
  return name ? std::string(LeafText(name)) : std::string();
}

void DoName(Sel* pair, int32_t code) {
  bool isFunction = false;
  // The low byte is the declaration number: code 0x5602 asks for declaration 2, the third one.
  Obj** name = GetNameFromKeyNum(code & 0xFF, &isFunction);
  if (!name || !pair) return;
  // The name found still belongs to its declaration, so a copy is inserted.
  Obj** copy = DupObj(name);
  if (!isFunction) {
    AttachLeaf(copy, pair, copy, kWhole);
    return;
  }
  // With nothing selected, or only a placeholder, the call gets a fresh placeholder as its
  // argument; otherwise the selected part is extracted and wrapped.
  const bool empty = pair->obj == nullptr || (*pair->obj)->type == oKind::Unknown;
  Obj** argument = empty ? NewUnk() : ExtrSel(pair->obj, pair->where, 0);
  Obj** call = nFFcall(copy, argument);
  AttachLeaf(call, pair, argument, kWhole);
}

void InstallNameCommands() {
  RegisterCommand("DoName", [](CommandContext& ctx) {
    if (ctx.notebook) DoName(&ctx.sel()[0], ctx.code());
    return 0;
  });
  NotebookHooks().DoName = DoName;
}
