// The factoring commands on the selection.
#include "commands/factor_commands.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "algebra/commute.h"
#include "algebra/conclusions.h"
#include "algebra/definitions.h"
#include "algebra/factoring.h"
#include "algebra/isolate.h"
#include "algebra/knowledge.h"
#include "algebra/simplify.h"
#include "commands/apply_commands.h"
#include "core/errors.h"
#include "expr/kinds.h"
#include "expr/obj.h"
#include "expr/tree_ops.h"
#include "notebook/command_registry.h"
#include "notebook/hilite.h"
#include "notebook/manip_driver.h"
#include "notebook/manip_replay.h"
#include "notebook/manip_steps.h"
#include "notebook/notebook.h"
#include "notebook/selection.h"
#include "notebook/shown_notebook.h"
#include "platform/graphics.h"
#include "typeset/invalidate.h"

namespace {

// A drag of terms recorded as a step: the run's path, then the place it went to. Replayed by
// the Commute command's replay, so a conclusion of Factor Selected Terms replays its grouping.
constexpr int32_t kStepCommuteDrag = 1024 + 11;

// Automatic simplification off for the life of the object, put back on every exit.
struct NoAutoSimplify {
  uint8_t saved = AutoSimplifyMode;
  NoAutoSimplify() { AutoSimplifyMode = 0; }
  ~NoAutoSimplify() { AutoSimplifyMode = saved; }
  NoAutoSimplify(const NoAutoSimplify&) = delete;
  NoAutoSimplify& operator=(const NoAutoSimplify&) = delete;
};

// Runs a factoring step with automatic simplification off, putting the mode back on every exit.
void WithoutAutoSimplify(CommandContext& ctx, ManipFunction fn, int32_t code) {
  NoAutoSimplify off;
  SingleManipulate(ctx.nb(), ctx.view, fn, code);
}

bool IsSum(Obj** x) { return x && (*x)->type == oKind::Sum; }

// The term of a sum that a selected node stands for: the node itself, or the negation around
// it (a term -4y is chosen by clicking 4y). Null when the node is no term of a sum.
Obj** TermOf(Obj** o, Obj** sum) {
  if (!o || IsProp(o)) return nullptr;
  Obj** p = (*o)->parent;
  if (p && !IsProp(p) && (*p)->type == oKind::Negate && (*p)->parent == sum) return p;
  return p == sum ? o : nullptr;
}

// The sum and the terms of it that the selection picks: a run of its terms (or the whole sum),
// or whole terms picked one by one, all in the same sum, each counted once. False when the
// selection picks fewer than two terms of one sum.
bool SelectedTerms(const Sel* sel, Obj*** sum, std::vector<int32_t>* terms) {
  *sum = nullptr;
  terms->clear();
  for (int32_t i = 0; i < kMaxSelEntries && sel[i].obj; i++) {
    const uint32_t w = sel[i].where;
    if (w == kCaretBefore || w == kCaretAfter) return false;
    const SelOperand operand = OperandOf(sel[i]);
    // Terms are picked inside an expression, not as a whole statement.
    if (operand.statement) return false;
    Obj** o = operand.expr;
    const bool whole = operand.whole;
    if (IsSum(o) && (whole || IsRunCode(w)) && (!*sum || *sum == o)) {
      *sum = o;
      const int32_t n = (*o)->count;
      const int32_t start = whole ? 0 : std::max(RunStart(w), 0), end = whole ? n : std::min(RunEnd(w), n);
      for (int32_t k = start; k < end; k++) terms->push_back(k);
      continue;
    }
    if (!whole || !(*o)->parent) return false;
    Obj** p = (*o)->parent;
    Obj** owner = !IsProp(p) && (*p)->type == oKind::Negate ? (*p)->parent : p;
    if (!*sum && IsSum(owner)) *sum = owner;
    Obj** term = TermOf(o, *sum);
    if (!term) return false;
    terms->push_back((*term)->index);
  }
  std::sort(terms->begin(), terms->end());
  terms->erase(std::unique(terms->begin(), terms->end()), terms->end());
  return *sum && terms->size() >= 2;
}

// The group of terms as Factor gives it, consumed; null when Factor takes nothing out. A
// group with nothing to take out comes back a sum, at most with its terms in another order.
Obj** FactoredGroup(Obj** group) {
  Obj** result = Factor(group);
  if (IsSum(result)) {
    DisposeObj(result);
    return nullptr;
  }
  return result;
}

}  // namespace

std::vector<TermMove> GatherTermMoves(const std::vector<int32_t>& terms) {
  std::vector<TermMove> moves;
  for (size_t j = 1; j < terms.size(); j++) {
    const int32_t to = terms[0] + static_cast<int32_t>(j);
    if (terms[j] != to) moves.push_back({terms[j], to});
  }
  return moves;
}

Obj** FactorTermsOf(Obj** sum, const std::vector<int32_t>& terms) {
  ObjHolder owned(sum);
  for (const TermMove& m : GatherTermMoves(terms)) MoveRun(sum, m.from, m.from + 1, m.to);
  const int32_t start = terms.front(), end = start + static_cast<int32_t>(terms.size());
  NoAutoSimplify off;
  Obj** factored = FactoredGroup(ExtrObj(sum, start, end));
  if (!factored) return owned.release();
  return InsertSel(owned.release(), RunCode(start, end), factored);
}

void DoFactor(CommandContext& ctx) {
  if (ctx.notebook) WithoutAutoSimplify(ctx, Factor, kStepFactor);
}

void DoFactorNice(CommandContext& ctx) {
  if (ctx.notebook) SingleManipulate(ctx.nb(), ctx.view, FactorNice, kStepFactorNice);
}

void DoFactorOverReal(CommandContext& ctx) {
  if (ctx.notebook) SingleManipulate(ctx.nb(), ctx.view, FactorOverReal, kStepFactorOverReal);
}

// Brings the selected terms together at the first one's place, each move recorded as a drag of
// that term, then factors the group they form (a Factor step on that run of terms), all in
// one new conclusion (never in place: a refusal takes the conclusion away again, which an
// edit in place could not undo); the result is selected. Refused with a sentence, the
// notebook and the selection as they were, when fewer than two terms of one sum are selected
// or the group has nothing to take out. Factor runs once, so a question it asks (the cubic
// formula) is asked once.
void DoFactorSelect(CommandContext& ctx) {
  if (!ctx.notebook) return;
  Notebook& nb = ctx.nb();
  oPane* view = ctx.view;
  if (!nb.sel[0].obj) oError(kErrManipNothingSelected);
  Obj** sum = nullptr;
  std::vector<int32_t> terms;
  if (!SelectedTerms(nb.sel, &sum, &terms)) oError(kErrFactorSelectNeedsTerms);
  StopApplying(nb);
  ManipInPlace() = 0;
  HiliteSel(nb, view, 0);
  CheckReCompile();
  std::vector<Sel> saved(kSelPairs);
  SaveSel(nb, saved.data());
  Sel sel[2] = {{sum, kWhole}, {nullptr, 0}};
  ZeroTheSel(nb, view);
  const int32_t start = terms.front(), end = start + static_cast<int32_t>(terms.size());
  int16_t err = oCatchError([&] {
    MakeConclusions(nb, sel, nullptr, 0, 0);
    Obj** copy = sel[0].obj;
    Obj** conclusion = GetObjProp(copy);
    SetTheConclusion(conclusion);
    SetTheory(GetObjTheory(copy));
    struct Reset {
      ~Reset() {
        SetTheory(nullptr);
        SetTheConclusion(nullptr);
      }
    } reset;
    for (const TermMove& m : GatherTermMoves(terms)) {
      if (!CommuteMoveAllowed(copy, m.from, m.from + 1, m.to)) oError(kErrCommuteBlocked);
      RememberStepSelection(conclusion, copy, RunCode(m.from, m.from + 1));
      RememberAdditionalStepData(&m.to, 1);
      MoveRun(copy, m.from, m.from + 1, m.to);
      RememberStep(kStepCommuteDrag, conclusion);
    }
    const uint32_t run = RunCode(start, end);
    Obj** result = nullptr;
    {
      NoAutoSimplify off;
      RememberStepSelection(conclusion, copy, run);
      result = Factor(ExtrSel(copy, run, 1));
      RememberStep(kStepFactor, conclusion);
    }
    // A group with nothing to take out comes back a sum, at most with its terms in another order.
    if (IsSum(result)) {
      DisposeObj(result);
      oError(kErrFactorSelectNoFactor);
    }
    Obj** p = (*copy)->parent;
    const int32_t k = (*copy)->index;
    TakeObj(p, k);
    Obj** n = InsertSel(copy, run, result);
    SetObj(p, k, n);
    // The factored group is what is selected: one term of the sum, or the whole of what was
    // the sum when every term was in the group.
    if (n == copy && IsSum(n) && start < (*n)->count)
      Select(nb, SubObj(n, start), kWhole);
    else
      Select(nb, n, kWhole);
    ChangeNotebook(nb);
    DeSizeObj(n);
    DeSizeNDraw(conclusion);
  });
  if (err) {
    ForgetAdditionalStepData();
    ElimAllConclusions(nb.sel);
    ZeroTheSel(nb, view);
    RestoreSel(nb, view, saved.data());
    HiliteSel(nb, view, 1);
    oError(err);
  }
  ScrollToCurrentSel(nb, view);
  HiliteSel(nb, view, 1);
}

void InstallFactorCommands() {
  RegisterCommand("DoFactor", DoFactor);
  RegisterCommand("DoFactorNice", DoFactorNice);
  RegisterCommand("DoFactorOverReal", DoFactorOverReal);
  RegisterCommand("DoFactorSelect", DoFactorSelect);
  oReplayTable& t = ReplayTable();
  t.step[kStepFactor] = Factor;
  t.step[kStepFactorNice] = FactorNice;
  t.step[kStepFactorInsideRoot] = FactorInsideRoot;
  t.step[kStepFactorOverReal] = FactorOverReal;
}
