// Apply mode and Take.
#include "commands/apply_commands.h"

#include <vector>

#include "algebra/conclusions.h"
#include "algebra/definitions.h"
#include "algebra/isolate.h"
#include "algebra/knowledge.h"
#include "algebra/simplify.h"
#include "core/command_codes.h"
#include "core/effects.h"
#include "core/assertion_log.h"
#include "core/errors.h"
#include "core/memory.h"
#include "algebra/constant_linear.h"
#include "expr/constructors.h"
#include "expr/error_obj.h"
#include "expr/kind_sets.h"
#include "expr/kinds.h"
#include "expr/leaves.h"
#include "expr/tree_ops.h"
#include "notebook/apply_mode.h"
#include "notebook/command_registry.h"
#include "notebook/commands.h"
#include "notebook/drag_manipulate.h"
#include "notebook/hilite.h"
#include "notebook/key_edit.h"
#include "notebook/manip_driver.h"
#include "notebook/manip_replay.h"
#include "notebook/manip_steps.h"
#include "notebook/notebook.h"
#include "notebook/notebook_hooks.h"
#include "notebook/session.h"
#include "notebook/shown_notebook.h"
#include "notebook/test_mode.h"
#include "commands/substitute_commands.h"
#include "platform/graphics.h"
#include "numeric/calculate.h"
#include "typeset/display_metrics.h"
#include "typeset/invalidate.h"
#include "typeset/size_draw.h"

namespace {

// Lets one operation be typed into two places of a copied statement, drops a selected part into a
// blank, and plays both steps back from recorded words. DoApply has MakeConclusions copy the
// statement, starts the Apply words with a marker and the path of the selection, and then
// BeginApply lays out the places to type into. ReApply checks such words, finds the place again,
// and runs the recorded codes after the same BeginApply. TakeAt records blank, source and part in
// the order ReTake reads them. The mode itself is kept in the notebook's ApplyState.
bool IsApplyRelation(uint8_t t) { return KindIn(t, {oKind::Equal, oKind::Less, oKind::Greater, oKind::LessEqual, oKind::GreaterEqual}); }

// The path words of a selection entry, as a step records them.
void AppendPath(Obj** statement, Obj** part, uint32_t where) {
  RememberStepSelection(statement, part, where);
}

Obj** Blank() { return NewUn('(', NewUnk()); }

// The blank inside a parenthesised blank.
Obj** Inner(Obj** paren) { return SubObj(paren, 0); }

// Codes that would leave the notebook or make new objects; never run from a recorded step.
bool RecordableCode(int32_t code) {
  // Dropping the low byte tests a whole family at once: 0x700D is judged as 0x7000.
  switch (code & 0xFF00) {
    case kCodesEdit: case kCodesStatements: case kCodesManipulation: case kCodesGraph: case kCodesNotebook: case kCodesGraphPrimitive:
      return false;
    default:
      return true;
  }
}

// The end of the path that starts at w, or null when the data end first.
const int32_t* PathEnd(const int32_t* w, const int32_t* end) {
  // A path is a run of word pairs whose second word is an index; a negative index closes the run,
  // and two more words follow it. With indices 3 and then -1, the path takes 2 + 2 + 2 = 6 words,
  // and the answer points at the seventh.
  for (;;) {
    if (end - w < 2) return nullptr;
    int32_t index = w[1];
    w += 2;
    if (index < 0) break;
  }
  return end - w < 2 ? nullptr : w + 2;
}

// Leaves prop and origEq as they are; callers go by mode to tell whether Apply is on.
void EndApplyState(ApplyState& a) {
  a.mode = 0;
  a.interrupted = 0;
  a.replaying = 0;
}

}  // namespace

void BeginApply(Notebook& nb, oPane* view, Obj** obj) {
  ZeroTheSel(nb, view);
  uint8_t t = (*obj)->type;
  // A negation that is a term of a sum stands for that whole sum. One standing elsewhere is first
  // wrapped in a sum of one term, so that both cases go on through the sum branch below.
  if (t == oKind::Negate) {
    Obj** p = (*obj)->parent;
    if (p && (*p)->type == oKind::Sum) {
      obj = p;
    } else {
      int32_t k = (*obj)->index;
      Obj** neg = TakeObj(p, k);
      Obj** sum = NewNary('+', 1);
      SetObj(sum, 0, neg);
      SetObj(p, k, sum);
      obj = sum;
    }
    t = '+';
  }
  if (IsApplyRelation(t)) {
    Select(nb, SubObj(obj, 0), kWhole);
    Select(nb, SubObj(obj, 1), kWhole);
  } else if (t == oKind::Quotient) {
    // The same factor typed above and below keeps the value: a/b becomes (?)a / (?)b.
    for (int32_t i = 0; i < 2; ++i) {
      Obj** side = TakeObj(obj, i);
      SetObj(obj, i, nTimes(Blank(), side));
    }
    Select(nb, Inner(SubObj(SubObj(obj, 0), 0)), kWhole);
    Select(nb, Inner(SubObj(SubObj(obj, 1), 0)), kWhole);
  } else if (t == oKind::Sum || t == oKind::Product) {
    // The old count is kept because the insertions raise it. For a + b it is 2, so the blanks land
    // at 2 and 3, giving a + b + (?) - (?); a product gets (?) and 1/(?) instead. The same entry
    // in both cancels out.
    int32_t n = (*obj)->count;
    InsertObj(obj, n, Blank());
    InsertObj(obj, n + 1, t == oKind::Sum ? nNegate(Blank()) : nRecip(Blank()));
    Select(nb, Inner(SubObj(obj, n)), kWhole);
    Obj** second = SubObj(obj, n + 1);
    // The negation holds its blank at index 0, while the reciprocal holds it at 1, below its
    // numerator.
    Select(nb, Inner(t == oKind::Sum ? SubObj(second, 0) : SubObj(second, 1)), kWhole);
  } else {
    oError(kErrCannotApply);
  }
  DeSizeObj(obj);
  // Set last, so a refused kind raises its error with the mode still off.
  nb.apply.mode = 1;
}

void DoApply(CommandContext& ctx) {
  if (!ctx.notebook) return;
  Notebook& nb = ctx.nb();
  ApplyState& a = nb.apply;
  if (a.mode) {
    StopApplying(nb);
    return;
  }
  ManipInPlace() = mCommandModifier && mOptionModifier ? 1 : 0;
  if (SelSize(nb.sel) != 1) oError(kErrCannotApply);
  Sel entry = nb.sel[0];
  Obj** obj = entry.obj;
  uint8_t t = (*obj)->type;
  bool relation = IsApplyRelation(t);
  if (!relation && !KindIn(t, {oKind::Sum, oKind::Negate, oKind::Product, oKind::Quotient})) oError(kErrCannotApply);
  // A relation must be the first child of its statement; one nested deeper in an expression is
  // refused.
  if (relation) {
    Obj** p = (*obj)->parent;
    if (!p || !IsEquation(p) || SubObj(p, 0) != obj) oError(kErrCannotApply);
  }
  if (!GetObjProp(obj) || !IsEquation(GetObjProp(obj))) oError(kErrCannotApply);
  a.origEq = obj;
  HiliteSel(nb, ctx.view, 0);
  MakeConclusions(nb, nb.sel, nullptr, 0, 0);
  // Read again because MakeConclusions has turned the selection entry towards the copy; origEq
  // above still names the original.
  entry = nb.sel[0];
  a.prop = GetObjProp(entry.obj);
  ApplyWords().assign(1, kApplyBegun);
  ForgetAdditionalStepData();
  AppendPath(a.prop, entry.obj, entry.where);
  std::vector<int32_t>& w = ApplyWords();
  // The path was gathered as pending data; it moves into the Apply words.
  int32_t* block = nullptr;
  // The first word of the block is its length and the path words follow it; the block is freed
  // here once they are copied.
  SaveRemember(&block);
  for (int32_t i = 0; i < block[0]; ++i) w.push_back(block[i + 1]);
  _oDisposeMem(block);
  // Comes after the path is stored, since it adds nodes to the tree. The replay resolves the path
  // in the tree as it was before that and then calls BeginApply itself.
  BeginApply(nb, ctx.view, entry.obj);
  ChangeNotebook(nb);
  CheckApplyItem(true);
  ScrollToCurrentSel(nb, ctx.view);
  HiliteSel(nb, ctx.view, 1);
}

void ReApply(Obj** con, const int32_t* words, int32_t count) {
  const int32_t* end = words + count;
  const int32_t* w = words;
  const bool resumed = words[0] == kApplyResumed;
  // A first word that is negative as a 16-bit number is a marker, and just the two known ones are
  // accepted. Otherwise the path starts at the first word.
  if (static_cast<int16_t>(words[0]) < 0) {
    if (words[0] != kApplyBegun && !resumed) oError(kErrApplyData);
    ++w;
  }
  // Every code is checked before anything runs: a step read from a file may hold any word.
  const int32_t* codes = PathEnd(w, end);
  // A resumed step stores two paths, one for each selected place, before its codes.
  if (codes && resumed) codes = PathEnd(codes, end);
  if (!codes) oError(kErrStepPath);
  for (const int32_t* c = codes; c < end && *c != 0; ++c)
    if (!RecordableCode(*c)) oError(kErrApplyData);
  Notebook& nb = HoldingNotebook(con);
  oPane* view = OwnView(nb);
  // The destructor runs on errors too, so a replay that fails halfway leaves neither Apply mode
  // nor its selection behind.
  struct Reset {
    Notebook& nb;
    oPane* view;
    ~Reset() {
      EndApplyState(nb.apply);
      ZeroTheSel(nb, view);
    }
  } reset{nb, view};
  Sel first{}, second{};
  w = GetStepSelection(con, w, &first);
  Obj** original = nullptr;
  if (resumed) {
    GetStepSelection(con, w, &second);
    // The places to type into already exist in a resumed step, so they are selected again and
    // BeginApply, which would add new ones, is skipped.
    ZeroTheSel(nb, view);
    Select(nb, first.obj, first.where);
    Select(nb, second.obj, second.where);
    nb.apply.mode = 1;
  } else {
    // Copies the left side before typing changes it, for the comparison that decides the direction
    // of an inequality.
    if ((*first.obj)->count > 0 && SubObj(first.obj, FirstSubObj(first.obj)))
      original = DupObj(SubObj(first.obj, FirstSubObj(first.obj)));
    BeginApply(nb, view, first.obj);
  }
  ObjHolder keep(original);
  nb.apply.prop = con;
  nb.apply.replaying = 1;
  bool check = false;
  for (const int32_t* c = codes; c < end && *c != 0; ++c) {
    tUserCommand(*c, 0);
    uint8_t op = Typing().lastOperator;
    // Adding or subtracting on both sides cannot turn an inequality, so these operators alone ask
    // for the check.
    if (IsInequality(SubObj(con, 0)) && (op == '*' || op == '/' || op == '^' || op == '%' || op == '$'))
      check = true;
  }
  // After a resumed step there is no side of the beginning to compare with.
  if (check && original) {
    Obj** rel = SubObj(con, 0);
    // New left side over old left side gives the factor applied. For x < 3 multiplied by -2 it is
    // -2x / x = -2, which is negative and real, so < becomes >.
    Obj** r = SimpOne(nDiv(DupObj(SubObj(rel, 0)), DupObj(original)));
    ObjHolder hold(r);
    if (IsKnowable(r) || IsConstant(r, nullptr)) {
      cx v{0, 0};
      int16_t err = oCatchError([&] { v = CalcToComplex(r); });
      // A ratio that cannot be calculated leaves the direction unchanged and does not fail the
      // replay.
      if (err) {
        oDropError();
      } else if (v.re < 0 && v.im == 0) {
        (*rel)->type = MirrorRelation((*rel)->type);
      }
    }
  }
}

namespace {

bool TakeAt(DrawContext& dc, Notebook& nb, oPane* view, const Sel& part, const oPoint& point, uint8_t act) {
  Obj** statement = PropUnderPoint(dc, nb.mainTheory, point);
  if (!statement || !SubObj(statement, 0)) return false;
  Obj** blank = GetPointedToSubexpr(dc, SubObj(statement, 0), point);
  if (!IsUnk(blank)) return false;
  // Act 0 just asks whether the drop would work: it marks the blank as the drop region and changes
  // nothing in the notebook.
  if (act == 0) {
    DropTarget().region = {NodeZone(dc, blank)};
    DropTarget().row = DropTarget().col = -1;
    return true;
  }
  Obj** source = GetObjProp(part.obj);
  StopApplying(nb);
  CheckReCompile();
  HiliteSel(nb, view, 0);
  ZeroTheSel(nb, view);
  // The list ends with a null entry, and MakeConclusions puts the blank of the copy into its first
  // one.
  Sel targets[2] = {{blank, kWhole}, {nullptr, 0}};
  Obj** contingencies[1] = {source};
  MakeConclusions(nb, targets, contingencies, 1, 1);
  ChangeNotebook(nb);
  Obj** copyBlank = targets[0].obj;
  Obj** conclusion = GetObjProp(copyBlank);
  SetTheConclusion(conclusion);
  // Recorded while the copied blank is still in place, because its path cannot be taken once SetMe
  // has replaced it.
  RememberStepSelection(conclusion, copyBlank, kWhole);
  RememberStepContingent(conclusion, source);
  RememberStepSelection(source, part.obj, part.where);
  Obj** taken = ExtrSel(part.obj, part.where, 1);
  // Parent and index are noted first, so that the node now at that place can be reached after the
  // replacement.
  Obj** p = (*copyBlank)->parent;
  int32_t k = (*copyBlank)->index;
  SetMe(copyBlank, taken);
  LiteDeSize(SubObj(p, k));
  RememberStep(kStepTake, conclusion);
  SetTheConclusion(nullptr);
  if ((*conclusion)->type == oKind::Conclusion)
    EqData(conclusion)->flags = static_cast<uint8_t>(EqFlags(conclusion) & ~kEquationWasAssumption);
  DeSizeNDraw(dc, conclusion);
  Select(nb, conclusion, kWhole);
  ScrollToCurrentSel(nb, view);
  return true;
}

}  // namespace

bool TryTake(DrawContext& dc, Notebook& nb, oPane* view, oPoint* where, uint8_t act) {
  if (!CanTake() || !nb.mainTheory || SelSize(nb.sel) != 1) return false;
  Sel entry = nb.sel[0];
  // Whole statements, blanks and empty selections or carets offer nothing to put into a blank.
  if (!entry.obj || IsProp(entry.obj) || IsUnk(entry.obj) || EmptyRunOrCaret(entry.where)) return false;
  // Only a part of an assumption or conclusion can be found again when the step replays.
  Obj** source = GetObjProp(entry.obj);
  if (!source || !IsEquation(source)) return false;
  return TakeAt(dc, nb, view, entry, *where, act);
}

void ReTake(Obj** con, const int32_t* words, int32_t count) {
  const int32_t* end = words + count;
  const int32_t* w = PathEnd(words, end);
  // The layout is the path of the blank, one word for the source statement, then the path of the
  // part; all of it is checked before any is used.
  if (!w || w >= end || !PathEnd(w + 1, end)) oError(kErrStepPath);
  Sel blank{}, part{};
  w = GetStepSelection(con, words, &blank);
  Obj** source = GetStepContingent(con, *w++);
  // The part is looked up in the source statement, not in the conclusion that holds the blank.
  GetStepSelection(source, w, &part);
  Obj** taken = ExtrSel(part.obj, part.where, 1);
  if (!taken) ErrorNObj(kErrStepPath, part.obj);
  Obj** p = (*blank.obj)->parent;
  int32_t k = (*blank.obj)->index;
  SetMe(blank.obj, taken);
  LiteDeSize(SubObj(p, k));
}

void InstallApplyCommands() {
  RegisterCommand("DoApply", DoApply);
  RegisterCommand("ApplyMode",
                  [](CommandContext& ctx) { return ctx.notebook ? static_cast<int32_t>(ctx.nb().apply.mode) : 0; });
  RegisterCommand("ApplyCommand", [](CommandContext& ctx) {
    if (ctx.notebook) ApplyCommand(ctx.nb(), ctx.code());
    return 0;
  });
  RegisterCommand("StopApplying", [](CommandContext& ctx) {
    if (ctx.notebook) StopApplying(ctx.nb());
    return 0;
  });
  // Recorded Apply and Take steps reach this code through these slots when they are replayed.
  oReplayTable& t = ReplayTable();
  t.ReApply = [](Obj** con, const int32_t* d, int32_t n) { ReApply(con, d, n); };
  t.ReTake = [](Obj** con, const int32_t* d, int32_t n) { ReTake(con, d, n); };
  DropHandlers()[kDropTake] = [](Notebook& nb, oPane* view, oPoint* where, uint8_t act) {
    return TryTake(ViewContext(nb, view), nb, view, where, act);
  };
}
