// The commands that run the engine on the active notebook's selection.
#include "commands/engine_commands.h"

#include <utility>
#include <vector>

#include "algebra/conclusions.h"
#include "algebra/definitions.h"
#include "algebra/knowledge.h"
#include "algebra/number_guess.h"
#include "algebra/rules.h"
#include "algebra/simplify.h"
#include "algebra/transform.h"
#include "core/command_codes.h"
#include "core/errors.h"
#include "core/messages.h"
#include "expr/constructors.h"
#include "expr/error_obj.h"
#include "expr/kinds.h"
#include "expr/leaves.h"
#include "expr/rows.h"
#include "expr/theories.h"
#include "expr/tree_ops.h"
#include "notebook/commands.h"
#include "notebook/hilite.h"
#include "notebook/manip_driver.h"
#include "notebook/notebook.h"
#include "notebook/selection.h"
#include "notebook/session.h"
#include "notebook/undo.h"
#include "numeric/calc_notes.h"
#include "numeric/calculate.h"
#include "platform/dialog_items.h"
#include "typeset/invalidate.h"

// ---- manipulations ----

void DoSimplify() {
  // While Apply records, a Simplify with nothing selected is a step of no effect, not a fault.
  if (WorkingApply().mode && ActiveSelCount() <= 0) return;
  auto firstIsIntegral = [] {
    Obj** first = ActiveSelCount() > 0 ? WorkingSel()[0].obj : nullptr;
    return first != nullptr && (*first)->type == oKind::Integral;
  };
  bool integral = firstIsIntegral();
  SingleManipulate(SimplifyManip, kStepSimplify);
  if (integral && firstIsIntegral()) {
    oInfoDialog(kMsgIntegralStays);
    StartCommandManips();  // said already, in the integral's own words
  }
}

// A value that is a numeric estimate (a limit found by extrapolation, an integral that missed
// its tolerance) says so once the conclusion is made.
void DoCalculate() {
  ClearCalcNotes();
  SingleManipulate(CalculateIt, 4);
  oCalcNote note = TakeCalcNote();
  if (note.code == 0) return;
  oSetMessageArgument(note.code, note.text);
  oInfoDialog(note.code);
}

void DoUnCalculate() { SingleManipulate(UnCalculate, kStepUnCalculate); }

void DoTransform() { SingleManipulate(UserTransform, kStepTransform); }

void InitTransAmbigDialog() {
  oEnableDItem(kTransAmbigNextItem, TransAmbigNextPage() ? 1 : 0);
  oEnableDItem(kTransAmbigPreviousItem, TransAmbigPreviousPage() ? 1 : 0);
}

bool TransAmbigClickable(int32_t i) { return TransAmbigCandidate(i) != nullptr; }

// ---- number commands ----

void DoRoundIt() { tUserCommand(kCmdRound); }
void DoRoundItUp() { tUserCommand(kCmdRoundUp); }
void DoRoundItDown() { tUserCommand(kCmdRoundDown); }
void DoGetRealPart() { tUserCommand(kCmdRealPart); }
void DoGetImagPart() { tUserCommand(kCmdImaginaryPart); }
void DoGetComplexConjugate() { tUserCommand(kCmdComplexConjugate); }

// ---- definitions ----

void DoMakeDefinition(uint8_t make) {
  if (WorkingNotebook() == nullptr) return;
  CheckReCompile();
  std::vector<Obj**> statements;
  for (int32_t i = 0; i < ActiveSelCount(); ++i)
    if (Obj** s = GetObjProp(WorkingSel()[i].obj)) statements.push_back(s);
  if (statements.empty()) oError(kErrManipNothingSelected);
  // Taking the mark off needs a statement that has it; otherwise nothing would change.
  if (!make) {
    bool marked = false;
    for (Obj** s : statements) marked = marked || HasDefinitionMark(s);
    if (!marked) oError(kErrNotADefinition);
  }
  for (Obj** s : statements) MakeDefinition(s, make, 1);
  ChangeNotebook();
  CheckReCompile();
}

// ---- conclusions ----

void DoDeContingent() {
  int32_t n = ActiveSelCount();
  if (n == 0) oError(kErrNotConclusion);
  std::vector<Obj**> statements;
  for (int32_t i = 0; i < n; ++i) statements.push_back(GetObjProp(WorkingSel()[i].obj));
  for (Obj** s : statements) {
    if (s && (*s)->type == oKind::Conclusion) {
      DeContingentConclusion(s);
    } else if (s) {
      SetErrorNObj(s);
      oErrorDialog(kErrNotConclusion);
      ResetErrorNObj();
    }
  }
}

void DoDeDependent() {
  std::vector<Obj**> statements;
  for (int32_t i = 0; i < ActiveSelCount(); ++i)
    if (Obj** s = GetObjProp(WorkingSel()[i].obj)) statements.push_back(s);
  if (statements.empty()) oError(kErrManipNothingSelected);
  // Cutting a dependant loose is a change of derivations; none means nothing named a selected
  // statement among its sources.
  const uint32_t before = DerivationChanges;
  for (Obj** s : statements) DQScan(MainTheory, s, 1);
  if (DerivationChanges == before) oError(kErrNothingDepends);
  ResetUndo();
  ChangeNotebook();
}

bool cleanupdiversion(Obj** s) {
  Obj** parent = (*s)->parent;
  if (EqData(s)->error != 0) {
    int32_t from = (*s)->index;
    DeleteObj(parent, from, PropAndKids(parent, from));
    DeSizeObj(parent);
    return true;
  }
  if (EqData(s)->steps == nullptr && (*s)->type == oKind::Conclusion) DeContingentConclusion(s);
  DeSizeObj(s);
  DQScan(parent, s, 0);
  Select(s, kWhole);
  return false;
}

void DoDivertCascade() {
  if (ActiveSelCount() != 2) oError(kErrDivertSelection);
  Obj** a = GetObjProp(WorkingSel()[0].obj);
  Obj** b = GetObjProp(WorkingSel()[1].obj);
  if (a == nullptr || !IsEquation(a)) ErrorNObj(kErrDivertSelection, a ? a : WorkingSel()[0].obj);
  if (b == nullptr || !IsEquation(b) || b == a || (*b)->parent != (*a)->parent) {
    ErrorNObj(kErrDivertSelection, b ? b : WorkingSel()[1].obj);
  }
  if (((*b)->type == oKind::Conclusion && DependsOn(b, a)) || ((*a)->type == oKind::Conclusion && DependsOn(a, b))) {
    oError(kErrDivertDependent);
  }
  ResetUndo();
  if ((*a)->type != oKind::Conclusion) TxConclusion(a, nullptr);
  if ((*b)->type != oKind::Conclusion) TxConclusion(b, nullptr);
  EquationData* da = EqData(a);
  EquationData* db = EqData(b);
  std::swap(da->steps, db->steps);
  std::swap(da->contingencies, db->contingencies);
  std::swap(da->error, db->error);
  NoteDerivationChange();
  constexpr uint8_t kSwapped = kEquationDefinition | kEquationOutOfDate;
  uint8_t fa = da->flags, fb = db->flags;
  da->flags = static_cast<uint8_t>((fa & ~kSwapped) | (fb & kSwapped));
  db->flags = static_cast<uint8_t>((fb & ~kSwapped) | (fa & kSwapped));
  Obj** ea = TakeObj(a, 0);
  Obj** eb = TakeObj(b, 0);
  SetObj(a, 0, eb);
  SetObj(b, 0, ea);
  ZeroTheSel();
  bool aGone = cleanupdiversion(a);
  bool bGone = cleanupdiversion(b);
  if (!bGone) ScrollToSel(b, kWhole);
  else if (!aGone) ScrollToSel(a, kWhole);
}

// ---- New Rule ----

void dnr(Obj** pattern, Obj** replacement, Obj** row) {
  ObjHolder rule(NewRule(pattern, replacement));
  InsertProp(rule.get(), row);
  Obj** r = rule.release();
  UndoSavePropIns(r);
  DeSizeObj(r);
  Select(SubObj(r, 0), kWhole);
  ScrollToCurrentSel();
}

void DoNewRule() {
  HiliteSel(0);
  std::vector<Obj**> kept;
  for (int32_t i = 0, n = ActiveSelCount(); i < n; ++i) kept.push_back(WorkingSel()[i].obj);
  ZeroTheSel();
  ResetUndo();
  for (Obj** entry : kept) {
    Obj** row = GetObjProp(entry);
    Obj** eq = row && ((*row)->type == oKind::Assumption || (*row)->type == oKind::Conclusion) && (*row)->count >= 1
                   ? SubObj(row, FirstSubObj(row))
                   : nullptr;
    if (eq && (*eq)->type == oKind::Equal && (*eq)->count >= 2 && SubObj(eq, 0) && SubObj(eq, 1)) {
      Obj** left = DupObj(SubObj(eq, 0));
      ObjHolder l(left);
      Obj** right = DupObj(SubObj(eq, 1));
      dnr(l.release(), right, row);
    } else {
      dnr(NewUnk(), NewUnk(), row);
    }
  }
  if (kept.empty()) dnr(NewUnk(), NewUnk(), nullptr);
  HiliteSel(1);
}
