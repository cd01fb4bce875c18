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
#include "notebook/command_registry.h"
#include "notebook/commands.h"
#include "notebook/hilite.h"
#include "notebook/manip_driver.h"
#include "notebook/notebook.h"
#include "notebook/selection.h"
#include "notebook/session.h"
#include "notebook/shown_notebook.h"
#include "notebook/undo.h"
#include "numeric/calc_notes.h"
#include "numeric/calculate.h"
#include "platform/dialog_items.h"
#include "typeset/invalidate.h"

// ---- manipulations ----

void DoSimplify(CommandContext& ctx) {
  if (!ctx.notebook) return;
  Notebook& nb = ctx.nb();
  // While Apply records, a Simplify with nothing selected is a step of no effect, not a fault.
  if (nb.apply.mode && nb.sel[0].obj == nullptr) return;
  // Reads nb.sel afresh on each call, so the same test can be made on the selection as it stands
  // before the manipulation and on what is selected after it.
  auto firstIsIntegral = [&nb] {
    Obj** first = nb.sel[0].obj;
    return first != nullptr && (*first)->type == oKind::Integral;
  };
  bool integral = firstIsIntegral();
  SingleManipulate(nb, ctx.view, SimplifyManip, kStepSimplify);
  // Both tests must hold: an integral that became something else needs no message, and neither
  // does an integral that appears where none was selected.
  if (integral && firstIsIntegral()) {
    oInfoDialog(kMsgIntegralStays);
    StartCommandManips();  // said already, in the integral's own words
  }
}

// A value that is a numeric estimate (a limit found by extrapolation, an integral that missed
// its tolerance) says so once the conclusion is made.
void DoCalculate(CommandContext& ctx) {
  if (!ctx.notebook) return;
  // Emptied before the run, so a note left by an earlier calculation cannot be reported as if it
  // belonged to this one.
  ClearCalcNotes();
  SingleManipulate(ctx.nb(), ctx.view, CalculateIt, 4);
  oCalcNote note = TakeCalcNote();
  if (note.code == 0) return;
  // The argument is stored under the note's own code, so it has to be set before the dialog for
  // that code is shown.
  oSetMessageArgument(note.code, note.text);
  oInfoDialog(note.code);
}

void DoUnCalculate(CommandContext& ctx) {
  if (ctx.notebook) SingleManipulate(ctx.nb(), ctx.view, UnCalculate, kStepUnCalculate);
}

void DoTransform(CommandContext& ctx) {
  if (ctx.notebook) SingleManipulate(ctx.nb(), ctx.view, UserTransform, kStepTransform);
}

void InitTransAmbigDialog() {
  oEnableDItem(kTransAmbigNextItem, TransAmbigNextPage() ? 1 : 0);
  oEnableDItem(kTransAmbigPreviousItem, TransAmbigPreviousPage() ? 1 : 0);
}

bool TransAmbigClickable(int32_t i) { return TransAmbigCandidate(i) != nullptr; }

// ---- number commands ----

void DoRoundIt(CommandContext&) { tUserCommand(kCmdRound); }
void DoRoundItUp(CommandContext&) { tUserCommand(kCmdRoundUp); }
void DoRoundItDown(CommandContext&) { tUserCommand(kCmdRoundDown); }
void DoGetRealPart(CommandContext&) { tUserCommand(kCmdRealPart); }
void DoGetImagPart(CommandContext&) { tUserCommand(kCmdImaginaryPart); }
void DoGetComplexConjugate(CommandContext&) { tUserCommand(kCmdComplexConjugate); }

void DoInverse(CommandContext& ctx) {
  tUserCommand(kCmdPower);
  if (!ctx.notebook) return;
  Notebook& nb = ctx.nb();
  // Power fills a blank operand first: the caret is then in the base, and -1 typed there would
  // make (-1)^base.
  Obj** base = nb.sel[0].obj;
  // Only a lone selected placeholder counts. With a second entry, or a base already filled in,
  // power stays null and the keys below go wherever the Power command left the selection.
  Obj** power = base && IsUnk(base) && nb.sel[1].obj == nullptr ? (*base)->parent : nullptr;
  // A blank may sit in some other parent, so the parent must be a power with exactly two operands
  // and the blank must be the first of them.
  const bool blankBase = power && (*power)->type == oKind::Power && (*power)->count == FirstSubObj(power) + 2 &&
                         SubObj(power, FirstSubObj(power)) == base;
  if (blankBase) {
    // Moves the selection to the exponent, the operand right after the base, so that the two keys
    // typed next land there.
    ZeroTheSel(nb, ctx.view);
    Select(nb, SubObj(power, FirstSubObj(power) + 1), kWhole);
  }
  tUserCommand('-');
  tUserCommand('1');
  // The base is still an empty slot, so it is selected again and the next typing fills it.
  if (blankBase) {
    ZeroTheSel(nb, ctx.view);
    Select(nb, base, kWhole);
  }
}

// ---- definitions ----

void DoMakeDefinition(CommandContext& ctx) {
  if (ctx.notebook == nullptr) return;
  Notebook& nb = ctx.nb();
  const uint8_t make = static_cast<uint8_t>(ctx.code());
  CheckReCompile();
  std::vector<Obj**> statements;
  for (int32_t i = 0; nb.sel[i].obj; ++i)
    if (Obj** s = GetObjProp(nb.sel[i].obj)) statements.push_back(s);
  if (statements.empty()) oError(kErrManipNothingSelected);
  // Taking the mark off needs a statement that has it; otherwise nothing would change.
  if (!make) {
    bool marked = false;
    // One marked statement among those selected is enough to go on; MakeDefinition is then called
    // for the unmarked ones too.
    for (Obj** s : statements) marked = marked || HasDefinitionMark(s);
    if (!marked) oError(kErrNotADefinition);
  }
  for (Obj** s : statements) MakeDefinition(s, make, 1);
  ChangeNotebook(nb);
  // The marks have just changed what the knowledge rests on, so it is brought up to date here and
  // not left for the next command.
  CheckReCompile();
}

// ---- conclusions ----

void DoDeContingent(CommandContext& ctx) {
  if (!ctx.notebook) oError(kErrNotConclusion);
  const Sel* sel = ctx.sel();
  int32_t n = SelSize(ctx.sel());
  if (n == 0) oError(kErrNotConclusion);
  std::vector<Obj**> statements;
  for (int32_t i = 0; i < n; ++i) statements.push_back(GetObjProp(sel[i].obj));
  for (Obj** s : statements) {
    // GetObjProp can give null for an entry; such entries stay in the list and are passed over by
    // both branches.
    if (s && (*s)->type == oKind::Conclusion) {
      DeContingentConclusion(s);
    } else if (s) {
      SetErrorNObj(s);
      // Shows the error as a dialog and carries on, so in a mixed selection the conclusions are
      // still converted. The statement is set as the error's object only while the dialog is up.
      oErrorDialog(kErrNotConclusion);
      ResetErrorNObj();
    }
  }
}

void DoDeDependent(CommandContext& ctx) {
  if (!ctx.notebook) oError(kErrManipNothingSelected);
  Notebook& nb = ctx.nb();
  std::vector<Obj**> statements;
  for (int32_t i = 0; nb.sel[i].obj; ++i)
    if (Obj** s = GetObjProp(nb.sel[i].obj)) statements.push_back(s);
  if (statements.empty()) oError(kErrManipNothingSelected);
  // Cutting a dependant loose is a change of derivations; none means nothing named a selected
  // statement among its sources.
  const uint32_t before = DerivationChanges;
  for (Obj** s : statements) DQScan(nb.mainTheory, s, 1);
  // Tested before the undo record is reset, so a command that cut nothing loose leaves the earlier
  // undo in place.
  if (DerivationChanges == before) oError(kErrNothingDepends);
  ResetUndo(nb);
  ChangeNotebook(nb);
}

bool cleanupdiversion(Notebook& nb, Obj** s) {
  Obj** parent = (*s)->parent;
  // The error arrived with the swapped derivation. The statement goes together with its outline
  // children, counted by PropAndKids from its index, and the caller must not use it after a true
  // result.
  if (EqData(s)->error != 0) {
    int32_t from = (*s)->index;
    DeleteObj(parent, from, PropAndKids(parent, from));
    DeSizeObj(parent);
    return true;
  }
  // No steps means the statement received the derivation of one that was not derived, such as an
  // assumption DoDivertCascade had turned into a conclusion for the swap, so it becomes an
  // assumption.
  if (EqData(s)->steps == nullptr && (*s)->type == oKind::Conclusion) DeContingentConclusion(s);
  DeSizeObj(s);
  DQScan(parent, s, 0);
  Select(nb, s, kWhole);
  return false;
}

void DoDivertCascade(CommandContext& ctx) {
  if (!ctx.notebook) oError(kErrDivertSelection);
  Notebook& nb = ctx.nb();
  const Sel* sel = nb.sel;
  if (SelSize(nb.sel) != 2) oError(kErrDivertSelection);
  Obj** a = GetObjProp(sel[0].obj);
  Obj** b = GetObjProp(sel[1].obj);
  if (a == nullptr || !IsEquation(a)) ErrorNObj(kErrDivertSelection, a ? a : sel[0].obj);
  if (b == nullptr || !IsEquation(b) || b == a || (*b)->parent != (*a)->parent) {
    ErrorNObj(kErrDivertSelection, b ? b : sel[1].obj);
  }
  // If b were derived from a, the swap would hand a the derivation that cites a, making it its own
  // source. The test runs both ways.
  if (((*b)->type == oKind::Conclusion && DependsOn(b, a)) || ((*a)->type == oKind::Conclusion && DependsOn(a, b))) {
    oError(kErrDivertDependent);
  }
  ResetUndo(nb);
  // Both statements must be conclusions before the swap, so that each has derivation fields to
  // trade; cleanupdiversion turns back one that ends up without steps.
  if ((*a)->type != oKind::Conclusion) TxConclusion(a, nullptr);
  if ((*b)->type != oKind::Conclusion) TxConclusion(b, nullptr);
  EquationData* da = EqData(a);
  EquationData* db = EqData(b);
  std::swap(da->steps, db->steps);
  std::swap(da->contingencies, db->contingencies);
  std::swap(da->error, db->error);
  NoteDerivationChange();
  // These two bits describe the equation and travel with it; the other flag bits stay with the
  // row. If only a is marked as a definition, only b is afterwards.
  constexpr uint8_t kSwapped = kEquationDefinition | kEquationOutOfDate;
  uint8_t fa = da->flags, fb = db->flags;
  da->flags = static_cast<uint8_t>((fa & ~kSwapped) | (fb & kSwapped));
  db->flags = static_cast<uint8_t>((fb & ~kSwapped) | (fa & kSwapped));
  // Both equations are taken out before either is put back, so neither slot is overwritten while
  // it still holds its old equation.
  Obj** ea = TakeObj(a, 0);
  Obj** eb = TakeObj(b, 0);
  SetObj(a, 0, eb);
  SetObj(b, 0, ea);
  // Cleared before the clean-up, which may delete a statement the selection points into and
  // selects the ones that survive.
  ZeroTheSel(nb, ctx.view);
  bool aGone = cleanupdiversion(nb, a);
  bool bGone = cleanupdiversion(nb, b);
  if (!bGone) ScrollToSel(nb, ctx.view, b, kWhole);
  else if (!aGone) ScrollToSel(nb, ctx.view, a, kWhole);
}

// ---- New Rule ----

void dnr(Notebook& nb, oPane* view, Obj** pattern, Obj** replacement, Obj** row) {
  // The holder owns the new rule until InsertProp has put it in the tree; release then hands
  // ownership over, and r is used only as a reference.
  ObjHolder rule(NewRule(pattern, replacement));
  InsertProp(rule.get(), row);
  Obj** r = rule.release();
  UndoSavePropIns(r);
  DeSizeObj(r);
  Select(nb, SubObj(r, 0), kWhole);
  ScrollToCurrentSel(nb, view);
}

void DoNewRule(CommandContext& ctx) {
  Notebook& nb = ctx.nb();
  oPane* view = ctx.view;
  HiliteSel(nb, view, 0);
  std::vector<Obj**> kept;
  // The entries are copied because ZeroTheSel and the Select inside dnr both change nb.sel while
  // the rules are being made.
  for (int32_t i = 0; nb.sel[i].obj; ++i) kept.push_back(nb.sel[i].obj);
  ZeroTheSel(nb, view);
  // Reset once, ahead of the loop, since dnr only adds to the record: the rules made for several
  // rows are then journalled together.
  ResetUndo(nb);
  for (Obj** entry : kept) {
    Obj** row = GetObjProp(entry);
    Obj** eq = row && ((*row)->type == oKind::Assumption || (*row)->type == oKind::Conclusion) && (*row)->count >= 1
                   ? SubObj(row, FirstSubObj(row))
                   : nullptr;
    // A chain with more than two sides gives only its first two: x = y = z makes the rule x -> y.
    if (eq && (*eq)->type == oKind::Equal && (*eq)->count >= 2 && SubObj(eq, 0) && SubObj(eq, 1)) {
      Obj** left = DupObj(SubObj(eq, 0));
      // Holds the left copy while the right one is made, so it is not lost if that copy fails. The
      // rule gets duplicates, and the row keeps its own equation.
      ObjHolder l(left);
      Obj** right = DupObj(SubObj(eq, 1));
      dnr(nb, view, l.release(), right, row);
    } else {
      dnr(nb, view, NewUnk(), NewUnk(), row);
    }
  }
  if (kept.empty()) dnr(nb, view, NewUnk(), NewUnk(), nullptr);
  HiliteSel(nb, view, 1);
}
