// The Taylor Series command and its replay.
#include "commands/taylor_commands.h"

#include <cstdlib>

#include "algebra/conclusions.h"
#include "algebra/equiv.h"
#include "algebra/knowledge.h"
#include "algebra/simplify.h"
#include "algebra/taylor.h"
#include "commands/declare_commands.h"
#include "core/messages.h"
#include "core/not_built.h"
#include "expr/error_obj.h"
#include "expr/kinds.h"
#include "expr/predef.h"
#include "expr/tree_ops.h"
#include "expr/variables.h"
#include "notebook/command_registry.h"
#include "notebook/manip_driver.h"
#include "notebook/manip_replay.h"
#include "notebook/manip_steps.h"

namespace {

using H = ObjHolder;

// The declaration a variable's contingent records: its own, or its base name's for a
// subscripted name; null for anything else.
Obj** DeclarationOf(Obj** v) {
  if (v && (*v)->type == oKind::Subscript && (*v)->count >= 1) v = SubObj(v, 0);
  if (v && (*v)->type == oKind::VarRef) {
    Obj** decl = VarRefDecl(v);
    if (decl && (*decl)->type == oKind::Declaration) return decl;
  }
  return nullptr;
}

// The variable rebuilt from contingent n of the conclusion (a declaration); null for a
// negative n. An index past the list raises 13270.
Obj** ContingentVariable(Obj** con, int32_t n) {
  if (n < 0) return nullptr;
  Obj** decl = GetStepContingent(con, n);
  if (decl == nullptr || (*decl)->type != oKind::Declaration) ErrorNObj(kErrStepPath, decl);
  return MakeVarRef(decl);
}

// The order text as a number; text that is no number counts as 0 (and becomes order 1).
int32_t OrderOf(const std::string& text) {
  const char* s = text.c_str();
  while (*s == ' ') ++s;
  char* end = nullptr;
  const long long v = std::strtoll(s, &end, 10);
  if (end == s) return 0;
  if (v < kTaylorMinOrder) return kTaylorMinOrder;
  if (v > kTaylorMaxOrder) return kTaylorMaxOrder;
  return static_cast<int32_t>(v);
}

// A recorded N (from a file) brought into the range the dialog gives: 2..100 terms.
int32_t ClampTerms(int32_t n) { return TaylorClampOrder(n - 1) + 1; }

}  // namespace

std::function<TaylorChoice(Obj**, Obj**, int32_t)>& TaylorDialogHook() {
  static std::function<TaylorChoice(Obj**, Obj**, int32_t)> hook;
  return hook;
}

Obj** Taylor(Obj** e) {
  H he(e);
  if (IsRelational(e)) ErrorNObj(kErrTaylorRelation, e);
  // Without a variable the expression is its own series, whatever the variable, point and order:
  // there is nothing to ask.
  if (GetAVariable(e, nullptr, nullptr, 2, false) == nullptr) return he.release();
  int32_t terms = kTaylorFirstOrder + 1;
  H variable, point;
  for (;;) {
    Obj** first = GetAVariable(e, nullptr, nullptr, 2, false);
    PreflightVarListBox(first);
    PrepVarListBox(true, true, false, false);
    auto& dialog = TaylorDialogHook();
    if (!dialog) oMissingHook("TaylorDialogHook");
    const TaylorChoice c = dialog(e, first, terms - 1);
    if (c.status == 0) {
      StartCommandManips();  // cancelled: the unchanged statement needs no message
      return he.release();
    }
    terms = TaylorClampOrder(OrderOf(c.order)) + 1;
    point.reset(c.radio == 1 && c.pointRow >= 0 ? GetVarListBox(c.pointRow) : nullptr);
    variable.reset(c.varRow >= 0 ? GetVarListBox(c.varRow) : nullptr);
    if (!variable) {
      oErrorDialog(kErrTaylorNoVariable);
      continue;
    }
    if (point && Equivalent(variable.get(), point.get())) {
      oErrorDialog(kErrTaylorVariableIsPoint);
      continue;
    }
    break;
  }
  H result(TaylorExpand(he.release(), terms, variable.get(), point.get()));
  const int32_t words[4] = {-1, terms, 0, -1};
  RememberAdditionalStepData(words, 4);
  RememberStepContingent(TheConclusion, point ? DeclarationOf(point.get()) : nullptr);
  RememberStepContingent(TheConclusion, DeclarationOf(variable.get()));
  return DoAutoSimplify(result.release());
}

Obj** ReTaylor(Obj** e, const int32_t* data, int32_t count, Obj** con) {
  H he(e);
  int32_t terms = 0, pointIndex = -1, varIndex = -1;
  if (count >= 6 && data[0] == -1) {
    terms = data[1];
    pointIndex = data[4];
    varIndex = data[5];
  } else if (count >= 3) {
    terms = data[0];
    pointIndex = data[1];
    varIndex = data[2];
  } else {
    oError(kErrStepPath);
  }
  terms = ClampTerms(terms);
  H point(ContingentVariable(con, pointIndex));
  H variable(ContingentVariable(con, varIndex));
  if (!variable) oError(kErrStepPath);
  if (point && Equivalent(variable.get(), point.get())) oErrorDialog(kErrTaylorVariableIsPoint);
  // Simplified as the command simplified it (the step's automatic mode is in force), so that a
  // replayed series reads as the one first derived.
  return DoAutoSimplify(TaylorExpand(he.release(), terms, variable.get(), point.get()));
}

void DoTaylor(CommandContext& ctx) {
  if (!ctx.notebook) return;
  NameQuestionsFor questions(ctx.nb());
  CheckReCompile();
  if (questions.cancelled()) return;
  SingleManipulate(ctx.nb(), ctx.view, Taylor, kStepTaylor);
}

void InstallTaylorCommands() {
  RegisterCommand("DoTaylor", DoTaylor);
  ReplayTable().ReTaylor = [](Obj** part, const int32_t* data, int32_t count, Obj** con) {
    return ReTaylor(part, data, count, con);
  };
}
