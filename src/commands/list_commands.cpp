// The list commands and their replay.
#include "commands/list_commands.h"

#include <vector>

#include "algebra/conclusions.h"
#include "algebra/definitions.h"
#include "algebra/knowledge.h"
#include "algebra/lists.h"
#include "core/errors.h"
#include "core/messages.h"
#include "expr/error_obj.h"
#include "expr/kinds.h"
#include "expr/leaves.h"
#include "expr/theories.h"
#include "expr/tree_ops.h"
#include "commands/apply_commands.h"
#include "notebook/command_registry.h"
#include "notebook/hilite.h"
#include "notebook/manip_driver.h"
#include "notebook/manip_replay.h"
#include "notebook/manip_steps.h"
#include "notebook/notebook.h"
#include "notebook/session.h"
#include "notebook/shown_notebook.h"
#include "notebook/undo.h"
#include "platform/graphics.h"
#include "typeset/invalidate.h"

namespace {

Obj** ExpressionOf(const Sel& entry) { return OperandOf(entry).expr; }

bool Combinable(const Sel& entry) {
  const SelOperand operand = OperandOf(entry);
  Obj** e = operand.expr;
  if (!e) return false;
  if (operand.statement) return IsRelational(e) || (*e)->type == oKind::VarRef;
  return (*e)->type == oKind::Equal || (*e)->type == oKind::VarRef || IsRelational(e);
}

// Puts result in place of the target (an equation gets it as its right side); answers the
// node that now holds the result, as a target that was replaced is gone.
Obj** PutResult(Obj** target, uint32_t where, Obj** result) {
  if ((*target)->type == oKind::Equal && (*target)->count >= 2) {
    SetObj(target, 1, result);
    LiteDeSize(SubObj(target, 1));
    return target;
  }
  Obj** p = (*target)->parent;
  int32_t k = (*target)->index;
  TakeObj(p, k);
  Obj** n = InsertSel(target, where, result);
  SetObj(p, k, n);
  LiteDeSize(n);
  return n;
}

// Whether e carries a list the combining takes: a list, or an equation with a list on its
// right side (or on either side where the list goes through Union's own step).
bool CarriesList(Obj** e, bool eitherSide) {
  if (IsList(e)) return true;
  if ((*e)->type != oKind::Equal || (*e)->count < 2) return false;
  return IsList(SubObj(e, 1)) || (eitherSide && IsList(SubObj(e, 0)));
}

// What the selected entries must be, checked before anything changes: the first entry that is
// not a name carries the list to start from; for every kind but Select (whose further entries
// are conditions) so does every further one. A selection of names alone has nothing to combine.
bool CombinableLists(const Sel* entries, int32_t n, int32_t kind) {
  const bool eitherSide = kind == kListXGivenY || (kind == kListUnion && n == 1);
  bool first = true;
  for (int32_t i = 0; i < n; ++i) {
    Obj** e = ExpressionOf(entries[i]);
    if ((*e)->type == oKind::VarRef) continue;
    if ((first || kind != kListSelect) && !CarriesList(e, eitherSide)) return false;
    first = false;
  }
  return !first;
}

}  // namespace

void DoProcessList(CommandContext& ctx, int32_t kind) {
  if (!ctx.notebook) return;
  Notebook& nb = ctx.nb();
  oPane* view = ctx.view;
  Sel* sel = nb.sel;
  ManipInPlace() = mCommandModifier && mOptionModifier ? 1 : 0;
  StopApplying(nb);
  HiliteSel(nb, view, 0);
  CheckReCompile();
  const int32_t n = SelSize(sel);
  if (n == 0) {
    HiliteSel(nb, view, 1);
    oError(kErrManipNothingSelected);
  }
  bool combinable = true;
  for (int32_t i = 0; i < n && combinable; ++i) combinable = Combinable(sel[i]);
  if (!combinable || !CombinableLists(sel, n, kind)) {
    HiliteSel(nb, view, 1);
    oErrorDialog(kErrNotAList);
    return;
  }
  int32_t m = -1;
  for (int32_t i = 0; i < n && m < 0; ++i)
    if ((*ExpressionOf(sel[i]))->type == oKind::VarRef) m = i;
  if (kind == kListUnion && n == 1) {
    HiliteSel(nb, view, 1);
    SingleManipulate(nb, view, UnionList, kListUnion);
    return;
  }
  // The lists and their statements as the user selected them.
  std::vector<Sel> saved(sel, sel + n);
  std::vector<Obj**> sources;
  for (const Sel& e : saved) sources.push_back(GetObjProp(e.obj));
  std::vector<Sel> made;
  if (n > 1)
    made.assign(saved.begin() + (m >= 0 ? m : n - 1), saved.end());
  else
    made = saved;
  made.push_back(Sel{nullptr, 0});
  MakeConclusions(nb, made.data(), nullptr, 0, m < 0 ? 1 : 0);
  Sel target = made[0];
  ZeroTheSel(nb, view);
  ChangeNotebook(nb);
  if (OperandOf(target).statement) target = Sel{ExpressionOf(target), kWhole};
  Obj** s = GetObjProp(target.obj);
  if (m < 0 && s && (*s)->type == oKind::Conclusion) {
    // The combination is the whole derivation.
    DeFrockConclusion(s);
    EqData(s)->flags = static_cast<uint8_t>((EqFlags(s) & ~kEquationOutOfDate) | kEquationWasAssumption);
    EqData(s)->error = 0;
    NoteDerivationChange();
  }
  Obj** result = nullptr;
  int16_t err = oCatchError([&] {
    for (size_t i = 0; i < saved.size(); ++i) {
      result = ProcessList(result, DupObj(ExpressionOf(saved[i])), kind);
      if (!result) {
        result = NewUnk();
        break;
      }
      if (IsUnk(result)) break;
    }
  });
  if (!result) result = NewUnk();
  if (m >= 0) {
    const bool replaced = (*target.obj)->type != oKind::Equal;
    Obj** holder = PutResult(target.obj, target.where, result);
    if (replaced) target = Sel{holder, kWhole};
  } else {
    SetObj(s, 0, result);
    LiteDeSize(SubObj(s, 0));
    target = Sel{SubObj(s, 0), kWhole};
  }
  SetTheConclusion(s);
  RememberStepSelection(s, target.obj, target.where);
  for (Obj** source : sources) RememberStepContingent(s, source);
  const int32_t end = -1;
  RememberAdditionalStepData(&end, 1);
  RememberStep(kind, s);
  SetTheConclusion(nullptr);
  DeSizeNDraw(s);
  Select(nb, s, kWhole);
  ScrollToCurrentSel(nb, view);
  HiliteSel(nb, view, 1);
  if (err) oError(err);
}

void ReProcessList(Obj** con, Sel* target, const int32_t* words, int32_t count, int32_t kind) {
  CheckReCompile();
  int32_t i = 0;
  while (i < count && words[i] != -1) ++i;
  // The contingencies end with -1 within the step's data.
  if (i == count) ErrorNObj(kErrStepPath, SubObj(con, 0));
  if (i == 0) return;
  Obj** A = nullptr;
  for (int32_t k = 0; k < i; ++k) {
    Obj** source = GetStepContingent(con, words[k]);
    A = ProcessList(A, DupObj(SubObj(source, 0)), kind);
    if (!A) return;
  }
  if (!target || !target->obj) {
    DisposeObj(A);
    ErrorNObj(kErrStepPath, SubObj(con, 0));
  }
  SetTheory(GetObjTheory(target->obj));
  PutResult(target->obj, target->where, A);
  SetTheory(nullptr);
}

void DoConvertTableToList(CommandContext& ctx) {
  if (!ctx.notebook) return;
  Notebook& nb = ctx.nb();
  oPane* view = ctx.view;
  if (nb.sel[0].obj == nullptr) oError(kErrManipNothingSelected);
  // A field of a table is selected as often as the table itself: the statement decides.
  Obj** table = GetObjProp(nb.sel[0].obj);
  if (!table || (*table)->type != oKind::Table) {
    oErrorDialog(kErrNotAList);
    return;
  }
  HiliteSel(nb, view, 0);
  Obj** prop = NewAssum(ConvertTableToList(DupObj(table)));
  InsertProp(prop, table);
  (*prop)->level = (*table)->level;
  ZeroTheSel(nb, view);
  ResetUndo(nb);
  UndoSavePropIns(prop);
  DeSizeNDraw(prop);
  Select(nb, prop, kWhole);
  ScrollToCurrentSel(nb, view);
  HiliteSel(nb, view, 1);
  ChangeNotebook(nb);
}

void DoUnionList(CommandContext& ctx) { DoProcessList(ctx, kListUnion); }
void DoIntersectList(CommandContext& ctx) { DoProcessList(ctx, kListIntersect); }
void DoXGivenYList(CommandContext& ctx) { DoProcessList(ctx, kListXGivenY); }
void DoJoinList(CommandContext& ctx) { DoProcessList(ctx, kListJoin); }
void DoSelectInList(CommandContext& ctx) { DoProcessList(ctx, kListSelect); }
void DoSortList(CommandContext& ctx) {
  if (!ctx.notebook) return;
  Notebook& nb = ctx.nb();
  if (nb.sel[0].obj == nullptr) oError(kErrManipNothingSelected);
  // Sort orders numbers: anything else is refused before a conclusion is made.
  Obj** list = ExpressionOf(nb.sel[0]);
  if (list == nullptr || !IsNumberList(list)) {
    oErrorDialog(kErrNotNumberList);
    return;
  }
  SingleManipulate(nb, ctx.view, SortList, kListSort);
}
void DoFlattenList(CommandContext& ctx) {
  if (ctx.notebook) SingleManipulate(ctx.nb(), ctx.view, FlattenList, kListFlatten);
}

void InstallListCommands() {
  RegisterCommand("DoUnionList", DoUnionList);
  RegisterCommand("DoIntersectList", DoIntersectList);
  RegisterCommand("DoXGivenYList", DoXGivenYList);
  RegisterCommand("DoJoinList", DoJoinList);
  RegisterCommand("DoSelectInList", DoSelectInList);
  RegisterCommand("DoSortList", DoSortList);
  RegisterCommand("DoFlattenList", DoFlattenList);
  RegisterCommand("DoConvertTableToList", DoConvertTableToList);
  oReplayTable& t = ReplayTable();
  t.step[kListUnion] = UnionList;
  t.step[kListSort] = SortList;
  t.step[kListFlatten] = FlattenList;
  t.step[kListTable] = ConvertTableToList;
  t.ReProcessList = [](Obj** con, Sel* sel, const int32_t* d, int32_t n, int32_t code) {
    ReProcessList(con, sel, d, n, code);
  };
}
