// The manipulation driver and the making and removing of new conclusions.
#include "notebook/manip_driver.h"

#include <string>
#include <unordered_map>
#include <vector>

#include "algebra/algebra_hooks.h"
#include "algebra/conclusions.h"
#include "algebra/derivation_steps.h"
#include "algebra/definitions.h"
#include "algebra/equiv.h"
#include "algebra/knowledge.h"
#include "algebra/number_guess.h"
#include "algebra/simplify.h"
#include "algebra/transform.h"
#include "core/assertion_log.h"
#include "core/errors.h"
#include "core/memory.h"
#include "core/messages.h"
#include "core/not_built.h"
#include "expr/constructors.h"
#include "expr/kinds.h"
#include "expr/leaves.h"
#include "expr/obj.h"
#include "expr/rows.h"
#include "expr/theories.h"
#include "expr/tree_ops.h"
#include "notebook/apply_mode.h"
#include "notebook/commands.h"
#include "notebook/hilite.h"
#include "notebook/manip_replay.h"
#include "notebook/manip_steps.h"
#include "notebook/notebook_hooks.h"
#include "algebra/knowledge_effects.h"
#include "notebook/notebook.h"
#include "notebook/session.h"
#include "notebook/shown_notebook.h"
#include "notebook/undo.h"
#include "numeric/calculate.h"
#include "platform/dialog_engine.h"
#include "platform/graphics.h"
#include "typeset/invalidate.h"

namespace {

constexpr int32_t kTableRoom = kSelPairs;
// Manipulations made by the running command, and whether the last one changed nothing.
int32_t sCommandManips = 0;
bool sLastUnchanged = false;
bool sQuestionDeclined = false;
Obj*** sProps = nullptr;
Obj*** sNewProps = nullptr;
int32_t* sWhichProp = nullptr;
uint8_t* noDupToRHS = nullptr;
uint8_t* sEliminate = nullptr;

void EnsureTables() {
  if (!sProps) InitManips();
}

// Selection entry i's statement goes to copy sWhichProp[i]; chooses the copies.
void builduniqueprops(Sel* sel) {
  StartUndo();
  Session.sNProps = 0;
  std::vector<Obj**> saved;
  for (int32_t i = 0; sel[i].obj && i < kMaxSelEntries; i++) {
    Obj** s = GetSelProp(&sel[i]);
    if (s && ((*s)->type == oKind::Table || (*s)->type == oKind::Declaration)) oError(kErrNotManipulable);
    sWhichProp[i] = -1;
    if (!Session.inplace && s && IsEquation(s)) {
      int32_t j = 0;
      while (j < Session.sNProps && sProps[j] != s) j++;
      if (j == Session.sNProps) {
        // No copy yet: an error before the copies are made must not find the last command's.
        sNewProps[Session.sNProps] = nullptr;
        sProps[Session.sNProps++] = s;
      }
      sWhichProp[i] = j;
    } else if (s) {
      bool met = false;
      for (Obj** m : saved) met = met || m == s;
      if (!met && (*s)->parent) {
        saved.push_back(s);
        UndoSave((*s)->parent, (*s)->index);
        // The statement itself is about to change: what was derived from it is out of date
        // and is derived again from what it will say (marked now, replayed when idle).
        DQScan((*s)->parent, s, 0);
      }
    }
  }
}

void makenewconclusions(Notebook& nb, Obj*** contingencies, int32_t count, uint8_t keep) {
  for (int32_t j = 0; j < Session.sNProps; j++) {
    Obj** source = sProps[j];
    Obj** copy = DupObj(source);
    sNewProps[j] = copy;
    EqData(copy)->flags = static_cast<uint8_t>(EqData(copy)->flags & ~1u);
    Obj** e = SubObj(source, 0);
    noDupToRHS[j] = (e && IsRelational(e)) || keep ? 1 : 0;
    if (!noDupToRHS[j]) {
      Obj** ce = TakeObj(copy, 0);
      SetObj0(copy, nEqual(ce, DupObj(ce)));
    }
    TxConclusion(copy, source);
    if ((*source)->type == oKind::Conclusion) {
      for (ManipStep* s = EqData(source)->steps; s; s = s->next)
        if (StepOf(s)->kind) {
          if (EqData(copy)->steps) StepOf(EqData(copy)->steps)->kind = StepOf(s)->kind;
          break;
        }
    }
    Obj** theory = (*source)->parent;
    for (int32_t k = 0; k < count; k++) {
      if (!contingencies || !contingencies[k]) continue;
      Obj** cs = GetObjProp(contingencies[k]);
      if (!cs) continue;
      AppendConting(copy, cs);
      Obj** t = LCTheory(theory, (*cs)->parent);
      if (t) theory = t;
    }
    if (theory == (*source)->parent) {
      InsertProp(copy, source);
      (*copy)->level = static_cast<uint8_t>((*source)->level + 1);
      Obj** row = StartOfRowProp(source);
      if (row && ((*row)->flags & kFlagCollapsed) && !((*row)->flags & kFlagLocked)) {
        (*row)->flags = static_cast<uint8_t>((*row)->flags & ~kFlagCollapsed);
        (*copy)->flags = static_cast<uint8_t>((*copy)->flags & ~kFlagCollapsed);
        DeDrawNotebook(&nb);
      }
    } else {
      int32_t last = (*theory)->count - 1;
      if (last >= FirstProp(theory) && SubObj(theory, last)) {
        InsertProp(copy, SubObj(theory, last));
      } else {
        AppendProp(copy, theory);
      }
      (*copy)->level = 0;
    }
    UndoSavePropIns(copy);
  }
}

// The node of tree at the place of node within from (from being its root or an ancestor).
Obj** PlaceIn(Obj** from, Obj** node, Obj** tree) {
  if (node == from) return tree;
  Obj** parent = InsideObj(from, (*node)->parent, tree);
  return parent ? SubObj(parent, (*node)->index) : nullptr;
}

void reformsellist(Sel* sel) {
  for (int32_t i = 0; sel[i].obj && i < kMaxSelEntries; i++) {
    int32_t j = sWhichProp[i];
    if (j < 0) continue;
    Obj** source = sProps[j];
    Obj** copy = sNewProps[j];
    Obj** o = sel[i].obj;
    if (noDupToRHS[j]) {
      sel[i].obj = o == source ? copy : PlaceIn(source, o, copy);
    } else {
      Obj** e = SubObj(source, 0);
      Obj** rhs = SubObj(SubObj(copy, 0), 1);
      sel[i].obj = (o == source || o == e) ? rhs : PlaceIn(e, o, rhs);
    }
  }
}

// Entries inside a new conclusion about to be removed are pointed at the same place in its
// source. The conclusion is found from the entry itself, not from its position in the list: the
// list handed in is the selection the manipulations left, whose entries need not line up with
// the list the conclusions were made from.
void PointBack(Sel* sel) {
  for (int32_t i = 0; sel[i].obj && i < kMaxSelEntries; i++) {
    Obj** o = sel[i].obj;
    Obj** statement = GetObjProp(o);
    int32_t j = 0;
    while (j < Session.sNProps && !(sNewProps[j] && sNewProps[j] == statement)) j++;
    if (j == Session.sNProps || !sEliminate[j]) continue;
    Obj** source = sProps[j];
    Obj** copy = sNewProps[j];
    if (noDupToRHS[j]) {
      sel[i].obj = o == copy ? source : PlaceIn(copy, o, source);
    } else {
      Obj** rhs = SubObj(SubObj(copy, 0), 1);
      Obj** e = SubObj(source, 0);
      bool inside = false;
      for (Obj** p = o; p && !inside; p = (*p)->parent) inside = p == rhs;
      sel[i].obj = o == rhs || !inside ? e : PlaceIn(rhs, o, e);
    }
  }
}

void DeleteMarked() {
  // What the command derived may have been derived from a copy about to go (a copy of an
  // assumption is knowledge like its source while the command runs): such dependencies are
  // handed to the source first, so that no conclusion is left naming a disposed statement.
  std::unordered_map<Obj**, Obj**> moves;
  Obj** root = nullptr;
  for (int32_t j = 0; j < Session.sNProps; j++) {
    Obj** copy = sNewProps[j];
    if (!sEliminate[j] || !copy || !(*copy)->parent) continue;
    moves[copy] = sProps[j];
    if (!root)
      for (root = copy; (*root)->parent;) root = (*root)->parent;
  }
  RepointDependants(root, moves);
  for (int32_t j = 0; j < Session.sNProps; j++) {
    if (!sEliminate[j]) continue;
    Obj** copy = sNewProps[j];
    Obj** parent = (*copy)->parent;
    int32_t k = (*copy)->index;
    sNewProps[j] = nullptr;
    if (!parent) continue;
    // The copy goes as if it had never been made: the journal keeps the rest of the command.
    UndoForgetInsertion(copy);
    DeleteObj(parent, k, k + 1);
    if (k < (*parent)->count && SubObj(parent, k) && IsProp(SubObj(parent, k))) DeSizeObj(SubObj(parent, k));
  }
}

void do1manip(Notebook& nb, oPane* view, ManipFunction fn, Sel* entry, int32_t code) {
  Obj** o = entry->obj;
  uint32_t w = entry->where;
  Obj** statement = GetObjProp(o);
  SetTheConclusion(statement);
  SetTheory(GetObjTheory(o));
  struct Reset {
    ~Reset() {
      SetTheory(nullptr);
      SetTheConclusion(nullptr);
    }
  } reset;
  if (IsProp(o)) {
    if (!IsEquation(o)) {
      Select(nb, o, kWhole);
      return;
    }
    Obj** copy = DupObj(SubObj(o, 0));
    ObjHolder hold(copy);
    RememberStepSelection(o, SubObj(o, 0), kWhole);
    Obj** result = fn(hold.release());
    RememberStep(code, o);
    SetObj0(o, result);
    // The result is what is selected, not its statement: the next selection command (the
    // macros' "select the whole equation", a typed key) then works on the equation instead of
    // starting a new statement below it.
    Select(nb, SubObj(o, 0), kWhole);
    DeSizeNDraw(nb, view, o);
    return;
  }
  Obj** result = nullptr;
  int16_t err = oCatchError([&] {
    Obj** part = ExtrSel(o, w, 1);
    if (!part) oError(kErrCannotCopyOut);
    RememberStepSelection(statement, o, w);
    result = fn(part);
    RememberStep(code, statement);
  });
  if (err) {
    ForgetAdditionalStepData();
    oError(err);
  }
  Obj** p = (*o)->parent;
  int32_t k = (*o)->index;
  bool matrix = (*o)->type == oKind::Matrix;
  TakeObj(p, k);
  Obj** n = InsertSel(o, w, result);
  SetObj(p, k, n);
  if (matrix)
    Select(nb, n, w);
  else
    Select(nb, n, kWhole);
  DeSizeObj(nb, view, n);
  ChangeNotebook(nb);
  DeSizeNDraw(nb, view, GetObjProp(n));
}

}  // namespace

void InitManips() {
  if (sProps) return;
  sProps = static_cast<Obj***>(oAllocMem(static_cast<int32_t>(sizeof(Obj**)) * kTableRoom));
  sNewProps = static_cast<Obj***>(oAllocMem(static_cast<int32_t>(sizeof(Obj**)) * kTableRoom));
  sWhichProp = static_cast<int32_t*>(oAllocMem(static_cast<int32_t>(sizeof(int32_t)) * kTableRoom));
  noDupToRHS = static_cast<uint8_t*>(oAllocMem(kTableRoom));
  sEliminate = static_cast<uint8_t*>(oAllocMem(kTableRoom));
  Session.sNProps = 0;
}

void ExitManips() {
  if (!sProps) return;
  _oDisposeMem(sProps);
  _oDisposeMem(sNewProps);
  _oDisposeMem(sWhichProp);
  _oDisposeMem(noDupToRHS);
  _oDisposeMem(sEliminate);
  sProps = sNewProps = nullptr;
  sWhichProp = nullptr;
  noDupToRHS = sEliminate = nullptr;
  Session.sNProps = 0;
}

Obj** NewConclusionAt(int32_t j) { return j >= 0 && j < Session.sNProps ? sNewProps[j] : nullptr; }

Obj** InsideObj(Obj** root, Obj** node, Obj** twin) {
  if (node == root) return twin;
  if (!node || !(*node)->parent) {
    _oAssertionFailure(__FILE__, __LINE__, "InsideObj");
    return nullptr;
  }
  Obj** parent = InsideObj(root, (*node)->parent, twin);
  if (!parent) return nullptr;
  int32_t i = (*node)->index;
  if (i < 0 || i >= (*parent)->count) {
    _oAssertionFailure(__FILE__, __LINE__, "InsideObj");
    return nullptr;
  }
  return SubObj(parent, i);
}

void MakeConclusions(Notebook& nb, Sel* sel, Obj*** contingencies, int32_t count, uint8_t keep) {
  EnsureTables();
  builduniqueprops(sel);
  makenewconclusions(nb, contingencies, count, keep);
  reformsellist(sel);
}

void MakeConclusions(Sel* sel, Obj*** contingencies, int32_t count, uint8_t keep) {
  if (Notebook* nb = WorkingNotebook()) MakeConclusions(*nb, sel, contingencies, count, keep);
}

void ElimConclusions(Sel* sel) {
  EnsureTables();
  for (int32_t j = 0; j < Session.sNProps; j++) {
    Obj** copy = sNewProps[j];
    Obj** e = SubObj(sProps[j], 0);
    if (!copy) {
      sEliminate[j] = 0;
      continue;
    }
    Obj** ce = SubObj(copy, 0);
    Obj** other = noDupToRHS[j] ? ce : SubObj(ce, 1);
    sEliminate[j] = IsSameThing(e, other) ? 1 : 0;
  }
  PointBack(sel);
  DeleteMarked();
}

void ElimAllConclusions(Sel* sel) {
  EnsureTables();
  for (int32_t j = 0; j < Session.sNProps; j++) sEliminate[j] = sNewProps[j] ? 1 : 0;
  PointBack(sel);
  DeleteMarked();
}

void SingleManipulate(Notebook& nb, oPane* view, ManipFunction fn, int32_t code) {
  EnsureTables();
  Session.inplace = mCommandModifier && mOptionModifier ? 1 : 0;
  // A running Apply is closed for the time of the manipulation.
  InterruptApplying(nb);
  Sel* sel = nb.sel;
  if (!sel[0].obj) oError(kErrManipNothingSelected);
  // Only a caret in an equation: the manipulation acts on the equation's expression, as a
  // person typing "2+3" and choosing Calculate expects.
  Sel& first = sel[0];
  if (!sel[1].obj && IsCaretOrEmptyRun(first.where)) {
    Obj** statement = GetObjProp(first.obj);
    if (statement && IsEquation(statement) && SubObj(statement, 0)) {
      HiliteSel(nb, view, 0);
      ZeroTheSel(nb, view);
      Select(nb, SubObj(statement, 0), kWhole);
    }
  }
  if (IsUnk(sel[0].obj) && !sel[1].obj) oError(kErrOnlyBlank);
  // A comment, a graph or a page break selected whole holds no math to work on: each entry
  // like it would be passed over, so a selection of nothing else is refused in words.
  // (Declarations and tables have their own message, raised when the copies are made.)
  bool math = false;
  for (int32_t i = 0; i < kMaxSelEntries && sel[i].obj && !math; i++) {
    Obj** o = sel[i].obj;
    math = !IsProp(o) || IsEquation(o) || (*o)->type == oKind::Table || (*o)->type == oKind::Declaration;
  }
  if (!math) oError(kErrNoMathSelected);
  HiliteSel(nb, view, 0);
  CheckReCompile();
  std::vector<Sel> saved(kSelPairs);
  SaveSel(nb, saved.data());
  ZeroTheSel(nb, view);
  ++sCommandManips;
  sLastUnchanged = false;
  int16_t err = oCatchError([&] {
    MakeConclusions(nb, saved.data(), nullptr, 0, 0);
    for (int32_t i = 0; saved[static_cast<size_t>(i)].obj; i++) do1manip(nb, view, fn, &saved[static_cast<size_t>(i)], code);
    ElimConclusions(nb.sel);
    bool allRemoved = Session.sNProps > 0;
    for (int32_t j = 0; j < Session.sNProps; j++) allRemoved = allRemoved && sEliminate[j];
    sLastUnchanged = allRemoved;
  });
  if (err) {
    // The selection holds the results of the entries manipulated before the error; the saved
    // list still names the nodes those results replaced, so it is not the list to point back.
    ElimConclusions(nb.sel);
    HiliteSel(nb, view, 1);
    oError(err);
  }
  ResumeApplying(nb);
  if (Session.sNProps > 1) RepaintViews(nb);
  HiliteSel(nb, view, 1);
  ScrollToCurrentSel(nb, view);
}

void SingleManipulate(ManipFunction fn, int32_t code) {
  if (Notebook* nb = WorkingNotebook()) SingleManipulate(*nb, WorkingView(), fn, code);
}

bool LastManipChangedNothing() { return sLastUnchanged; }

void StartCommandManips() {
  sCommandManips = 0;
  sLastUnchanged = false;
  sQuestionDeclined = false;
}

void NoteQuestionDeclined() { sQuestionDeclined = true; }

void SayIfManipChangedNothing() {
  // While Apply records its step, the step is judged when Apply ends, not command by command.
  if (sCommandManips != 1 || !sLastUnchanged || sQuestionDeclined || (WorkingNotebook() && WorkingApply().mode)) {
    return;
  }
  StartCommandManips();
  std::string name = RunningCommandTitle();
  // The conclusion shown while the command ran is gone from the screen before the alert says
  // why.
  if (oDialogEngineHooks().drawPendingUpdates) oDialogEngineHooks().drawPendingUpdates();
  oInfoDialogNaming(kMsgNothingToChange, name.empty() ? "This command" : name);
}

void InstallManipHooks() {
  InitManips();
  StepModes() = StepModeSource{&Session.AutoCasingMode, &Session.BigExpandAnswerBits, kAnswerMarker};
  oKnowledgeEffects& k = KnowledgeEffects();
  k.QueueReManipulate = [](Obj** c) { QueueReManipulate(c); };
  k.DeQueueReManipulate = [](Obj** c) { DeQueueReManipulate(c); };
  AlgebraHooks().AskConfirmation = AskConfirmation;
  NotebookHooks().bgmanips = [] { return WorkingNotebook() && ReplayIdleTurn(WorkingNotebook()) ? 1 : 0; };
  InstallReplaySteps();
}

uint8_t& ManipInPlace() { return Session.inplace; }
