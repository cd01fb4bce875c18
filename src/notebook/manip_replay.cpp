// Replay of manipulations.
#include "algebra/collect.h"
#include "algebra/expand.h"
#include "algebra/rationalize.h"
#include "notebook/manip_replay.h"

#include <chrono>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

#include "algebra/conclusions.h"
#include "algebra/definitions.h"
#include "algebra/knowledge.h"
#include "algebra/macro_steps.h"
#include "algebra/number_guess.h"
#include "algebra/rule_hooks.h"
#include "algebra/simplify.h"
#include "algebra/transform.h"
#include "core/assertion_log.h"
#include "core/effects.h"
#include "core/errors.h"
#include "core/memory.h"
#include "core/messages.h"
#include "expr/constructors.h"
#include "expr/error_obj.h"
#include "expr/kind_sets.h"
#include "expr/kinds.h"
#include "expr/leaves.h"
#include "expr/obj.h"
#include "expr/theories.h"
#include "expr/tree_ops.h"
#include "notebook/hilite.h"
#include "notebook/manip_driver.h"
#include "notebook/manip_steps.h"
#include "notebook/notebook.h"
#include "notebook/notebook_hooks.h"
#include "notebook/session.h"
#include "notebook/shown_notebook.h"
#include "platform/pane.h"
#include "platform/scroll_pane.h"
#include "notebook/undo.h"
#include "numeric/calculate.h"
#include "typeset/invalidate.h"


oReplayTable& ReplayTable() {
  static oReplayTable table;
  return table;
}

namespace {

constexpr int32_t kMaxSourceDepth = 100;

// Codes whose operation another layer owns; unregistered, their replay is refused.
bool HasOperation(int32_t code) {
  switch (code) {
    case 1: case 2: case 4: case 5: case 6: case 7: case 11: case 14: case 18: case 19: case 20:
    case 21: case 27: case 28: case 29: case 30: case 31: case 32: case 33: case 34: case 35:
    case 36: case 39: case 47: case 48: case 49: case 53: case 55:
      return true;
    default:
      return false;
  }
}

[[noreturn]] void Missing(const char* name) {
  _oAssertionFailure(__FILE__, __LINE__, name);
  oError(13134);
}

template <class Fn, class... Args>
void CallReplay(const Fn& fn, const char* name, Args&&... args) {
  if (!fn) Missing(name);
  fn(static_cast<Args&&>(args)...);
}

bool OutOfDate(Obj** c) { return (*c)->type == oKind::Conclusion && (EqFlags(c) & kEquationOutOfDate); }
void ClearOutOfDate(Obj** c) {
  EqData(c)->flags = static_cast<uint8_t>(EqFlags(c) & ~kEquationOutOfDate);
  NoteDerivationChange();
}

Obj** ChildAt(Obj** cur, int32_t index) {
  if (index < 0 || index >= (*cur)->count || !SubObj(cur, index)) ErrorNObj(kErrStepPath, cur);
  return SubObj(cur, index);
}

bool RemoveFirst(Notebook* nb, Obj** c) { return nb && nb->reManipQueue.remove(c); }

void rma(Obj** theory) {
  oCheckStack();
  for (int32_t i = FirstProp(theory); i < (*theory)->count; i++) {
    Obj** s = SubObj(theory, i);
    if (!s) continue;
    if (OutOfDate(s)) QueueReManipulate(s);
    else if (IsTheory(s)) rma(s);
  }
}

// While a conclusion replays in idle time nothing is shown or sounded: an error alert of a
// step marks the conclusion instead (its result is what the step gives when its error is only
// shown, as automatic simplification's), an information alert tells nothing the conclusion
// does not, and an alert that asks stops the replay as any dialog does (RefuseQuestionInReplay).
class QuietReplay {
 public:
  explicit QuietReplay(bool on) : on_(on) {
    if (!on_) return;
    oEffectHooks& e = oEffects();
    savedAlert_ = e.alert;
    savedBeep_ = e.beep;
    e.alert = [this](int16_t dialogId, int16_t code, const char*) -> int16_t {
      if (dialogId != kErrorDialogId && dialogId != kInfoDialogId) RefuseQuestionInReplay();
      if (dialogId == kErrorDialogId && error_ == 0) error_ = code;
      return 1;
    };
    e.beep = [](int16_t) {};
  }
  ~QuietReplay() {
    if (!on_) return;
    oEffects().alert = std::move(savedAlert_);
    oEffects().beep = std::move(savedBeep_);
  }
  QuietReplay(const QuietReplay&) = delete;
  QuietReplay& operator=(const QuietReplay&) = delete;
  // The code of the first error alert a step gave, or 0.
  int16_t error() const { return error_; }

 private:
  bool on_;
  int16_t error_ = 0;
  std::function<int16_t(int16_t, int16_t, const char*)> savedAlert_;
  std::function<void(int16_t)> savedBeep_;
};

}  // namespace

void RefuseQuestionInReplay() {
  if (!Session.ReManipulating || Session.ReplayMayAsk) return;
  Session.ReplayRefusedQuestion = 1;
  oError(kErrReplayAsks);
}

bool AskWaitingConclusion(Obj** c) {
  if (!c || (*c)->type != oKind::Conclusion || EqData(c)->error != kErrReplayAsks) return false;
  Notebook* nb = GetObjNotebook(c);
  if (!nb) return false;
  EqData(c)->flags |= kEquationOutOfDate;
  NoteDerivationChange();
  QueueReManipulate(c);
  nb->reManipQueue.asking = c;
  return true;
}

void QueueReManipulate(Obj** c) {
  Notebook* nb = GetObjNotebook(c);
  if (!nb) {
    _oAssertionFailure(__FILE__, __LINE__, "QueueReCompute");
    return;
  }
  nb->reManipQueue.push_front(c);
}

void DeQueueReManipulate(Obj** c) {
  // A statement that goes away must leave no entry behind in any queue (it may already be
  // detached from its notebook), nor in a kept walk.
  NoteDerivationChange();
  for (Notebook* nb = Session.NotebookList; nb; nb = nb->next) nb->reManipQueue.remove(c);
}

bool hasUnknown(Obj** tree) {
  oCheckStack();
  if (!tree) return false;
  if (IsUnk(tree)) return true;
  for (int32_t i = FirstSubObj(tree); i < (*tree)->count; i++)
    if (hasUnknown(SubObj(tree, i))) return true;
  return false;
}

Obj** GetStepContingent(Obj** con, int32_t n) {
  Obj** list = EqData(con)->contingencies;
  int32_t count = list ? ContingCount(list) : 0;
  if (n < 0 || n >= count) oError(kErrStepPath);
  Obj** e = ContingAt(list, n);
  if ((*e)->type == oKind::Conclusion && EqData(e)->error) ErrorNObj(kErrSourceInError, SubObj(e, 0));
  return e;
}

std::string StepVariableName(Obj** v) {
  if (!v) return {};
  if ((*v)->type == oKind::VarRef) {
    Obj** decl = VarRefDecl(v);
    v = decl && (*decl)->count > 0 ? SubObj(decl, 0) : nullptr;
    if (!v) return {};
  }
  if ((*v)->type != oKind::Symbol) return {};
  const char* text = LeafText(v);
  return std::string(text, strnlen(text, kLeafTextSize));
}

void FindVariablesNamed(Obj** tree, const std::string& name, std::vector<Obj**>* found) {
  oCheckStack();
  if (!tree) return;
  if (StepVariableName(tree) == name) {
    found->push_back(tree);
    return;
  }
  for (int32_t i = FirstSubObj(tree); i < (*tree)->count; i++) FindVariablesNamed(SubObj(tree, i), name, found);
}

const int32_t* GetStepSelection(Obj** con, const int32_t* w, Sel* out) {
  bool variableLost = false;
  const int32_t* rest = GetStepSelection(con, w, out, &variableLost);
  // The step worked on a variable and the path now leads to something else (a number, another
  // operation): acting on that would be another step than the one recorded.
  if (variableLost) ErrorNObj(kErrStepPath, out->obj);
  return rest;
}

namespace {

// Kinds that stand for the same part when one replaces the other at the user's place: a number
// however it is held (typed text, integer, real), a name bound or not yet bound.
int32_t KindFamily(int32_t kind) {
  const auto k = static_cast<uint8_t>(kind);
  if (KindIn(k, {oKind::Integer, oKind::Real, oKind::NumberText})) return KindCode(oKind::Integer);
  if (KindIn(k, {oKind::VarRef, oKind::Symbol})) return KindCode(oKind::VarRef);
  return kind;
}

bool IsVariableKind(int32_t kind) { return KindFamily(kind) == KindCode(oKind::VarRef); }

bool IsRelationKind(int32_t kind) {
  return KindIn(static_cast<uint8_t>(kind),
                {oKind::Equal, oKind::Less, oKind::Greater, oKind::LessEqual, oKind::NotEqual, oKind::GreaterEqual});
}

bool IsWholeWhere(int32_t hi, int32_t lo) {
  const int32_t where = static_cast<int32_t>((static_cast<uint32_t>(hi) << 16) | (static_cast<uint32_t>(lo) & 0xFFFFu));
  return where == static_cast<int32_t>(kWhole) || where == static_cast<int32_t>(kWholeParens);
}

// A step recorded on the whole expression, or on a whole side of a relation, takes the whole
// expression or that side as it is now, whatever its new shape: the user chose the whole, not
// the nodes that stood in it. Null for any other path.
Obj** WholeRecorded(Obj** root, const int32_t* w, const int32_t** rest, int32_t* kind) {
  if (!root || w[0] < 0) return nullptr;
  if (w[1] < 0) {
    if (!IsWholeWhere(w[2], w[3])) return nullptr;
    *rest = w + 4;
    *kind = (w[0] >> 8) & 0xFF;
    return root;
  }
  const int32_t side = w[1];
  // A side the recorded relation did not have is no recording of a side.
  if (w[2] < 0 || w[3] >= 0 || !IsWholeWhere(w[4], w[5]) || side >= (w[0] & 0xFF)) return nullptr;
  if (!IsRelationKind((w[0] >> 8) & 0xFF) || !IsRelational(root) || side < 0 || side >= (*root)->count) return nullptr;
  Obj** part = SubObj(root, side);
  if (!part) return nullptr;
  *rest = w + 6;
  *kind = (w[2] >> 8) & 0xFF;
  return part;
}

}  // namespace

const int32_t* GetStepSelection(Obj** con, const int32_t* w, Sel* out, bool* variableLost) {
  Obj** cur = SubObj(con, 0);
  Session.fuzziness = 0;
  *variableLost = false;
  {
    const int32_t* rest = nullptr;
    int32_t kind = 0;
    if (Obj** whole = WholeRecorded(cur, w, &rest, &kind)) {
      *variableLost = IsVariableKind(kind) && !IsVariableKind((*whole)->type);
      out->obj = whole;
      out->where = kWhole;
      return rest;
    }
  }
  int32_t N = 0;
  int32_t K = 0;
  int32_t desc = 0;
  bool matched = false;
  // The last recorded level was found only inside a node that now stands at its place.
  bool wrappedAtEnd = false;
  for (;;) {
    desc = *w++;
    int32_t index = *w++;
    K = (desc >> 8) & 0xFF;
    N = desc & 0xFF;
    // A number stays a number however it is held (typed text, integer, real), and a name a
    // name whether bound yet or not.
    matched = desc >= 0 && KindFamily((*cur)->type) == KindFamily(K);
    wrappedAtEnd = false;
    if (!matched && desc >= 0) {
      Obj** parent = cur;
      int32_t first = FirstSubObj(parent);
      for (int32_t j = first; j < (*parent)->count; j++) {
        Obj** child = SubObj(parent, j);
        if (child && KindFamily((*child)->type) == KindFamily(K)) {
          cur = child;
          Session.fuzziness += 2 * (j - first) + 2;
          matched = true;
          wrappedAtEnd = index < 0 && (*parent)->type != oKind::Parens;
          break;
        }
      }
    }
    if (!matched) {
      if (index < 0) {
        Session.fuzziness += 15;
        break;
      }
      Session.fuzziness += 4 * index + 4;
      continue;
    }
    if (index < 0) break;
    int32_t M = (*cur)->count;
    if (M > 199 || M == N) {
      cur = ChildAt(cur, index);
      continue;
    }
    uint8_t t = (*cur)->type;
    if ((M == N + 1 || N == M + 1) && (t == oKind::Product || t == oKind::Sum) && M > 0) {
      Obj** first = t == oKind::Product ? SubObj(cur, 0) : SubObj(cur, M - 1);
      int32_t v = t == oKind::Product ? index + M - N : index;
      v = std::clamp(v, 0, M);
      if (first && M == N + 1 && IsCoefficient(first)) {
        Session.fuzziness += 2;
        cur = ChildAt(cur, v);
        continue;
      }
      if (first && N == M + 1 && !IsCoefficient(first)) {
        Session.fuzziness += 8;
        cur = ChildAt(cur, v);
        continue;
      }
    }
    // A recorded count of 0 cannot be scaled from.
    if (N == 0) ErrorNObj(kErrStepPath, cur);
    int32_t placed = (N / 2 + index * M) / N;
    Session.fuzziness += (placed * (M - placed)) / 4 + 4;
    cur = ChildAt(cur, placed);
  }
  int32_t hi = *w++;
  int32_t lo = *w++;
  uint32_t where = (static_cast<uint32_t>(hi) << 16) | (static_cast<uint32_t>(lo) & 0xFFFFu);
  int32_t sw = static_cast<int32_t>(where);
  if (sw < -8 || sw > -1) {
    if ((*cur)->type == oKind::Matrix) {
      int32_t rows = 0, cols = 0;
      GetDimensions(cur, &rows, &cols);
      if (static_cast<int32_t>(where >> 24) > rows || static_cast<int32_t>((where >> 8) & 0xFF) > rows ||
          static_cast<int32_t>((where >> 16) & 0xFF) > cols || static_cast<int32_t>(where & 0xFF) > cols)
        ErrorNObj(kErrStepPath, cur);
    } else if (IsNary(cur)) {
      int32_t M = (*cur)->count;
      int32_t start = hi, end = lo & 32767;
      if (matched && N == M) {
        if (start < 0 || start > M || end < 0 || end > M) ErrorNObj(kErrStepPath, cur);
      } else {
        if (N == 0) ErrorNObj(kErrStepPath, cur);
        start = (start * M + N / 2) / N;
        end = (end * M + N / 2) / N;
        Session.fuzziness += ((M - start) * start + (M - end) * end) / 4 + 8;
        if (start < 0 || start > M || end < 0 || end > M) ErrorNObj(kErrStepPath, cur);
      }
      where = RunCode(start, end);
    }
  }
  if (Session.fuzziness > 30) ErrorNObj(kErrStepPath, cur);
  // What now stands at the user's place must be the part the user chose: something of another
  // kind there (a sum where a power was), or a node found only inside what now stands there (a
  // term of a sum that took the power's place), is a different part, and the step acting on it
  // would be a different step. A variable lost that way is the caller's to find by its name.
  // Paths of old files recorded no kinds.
  const bool otherPart = desc >= 0 && (wrappedAtEnd || KindFamily((*cur)->type) != KindFamily(K));
  if (otherPart) {
    if (!IsVariableKind(K)) ErrorNObj(kErrStepPath, cur);
    *variableLost = true;
  }
  *variableLost = *variableLost || (IsVariableKind(K) && !IsVariableKind((*cur)->type));
  out->obj = cur;
  out->where = where;
  return w;
}

void ReSingleManipulate(Obj** con, ManipStep* m) {
  StepRecord* s = StepOf(m);
  oReplayTable& t = ReplayTable();
  SetTheConclusion(con);
  SetTheory(GetObjTheory(con));
  struct Reset {
    ~Reset() {
      SetTheory(nullptr);
      SetTheConclusion(nullptr);
    }
  } reset;
  Sel sel{};
  const int32_t* rest = GetStepSelection(con, s->data, &sel);
  int32_t restCount = static_cast<int32_t>(s->data + s->count - rest);
  Obj** o = sel.obj;
  int32_t code = m->code;
  // A step's owner that has not registered is refused before anything changes.
  if (code == 3 && !t.ReTransform) Missing("ReTransform");
  if (code == 12 && !t.ReTaylor) Missing("ReTaylor");
  if (code == kStepSolveForEachFactor && !t.ReSolveForEachFactor) Missing("ReSolveForEachFactor");
  if (code >= 0 && code < 56 && HasOperation(code) && !t.step[code]) Missing("replay step");
  Obj** part = o ? ExtrSel(o, sel.where, 0) : nullptr;
  if (!part) ErrorNObj(kErrStepPath, o);
  Obj** result = part;
  if (code == 3) result = t.ReTransform(part, rest, restCount, con);
  else if (code == 12) result = t.ReTaylor(part, rest, restCount, con);
  else if (code == kStepSolveForEachFactor) result = t.ReSolveForEachFactor(part, rest, restCount, con);
  else if (code >= 0 && code < 56 && HasOperation(code)) result = t.step[code](part);
  Obj** p = (*o)->parent;
  int32_t k = (*o)->index;
  TakeObj(p, k);
  Obj** n = InsertSel(o, sel.where, result);
  SetObj(p, k, n);
  DeSizeObj(n);
}

bool ReManipulateInstant(Obj** con) {
  if (!OutOfDate(con)) return false;
  if (EqData(con)->error == kErrNoReplay) {
    ClearOutOfDate(con);
    return false;
  }
  if (MainTheory) CheckReMiniCompile();
  HiliteSel(0);
  if (Sel* sel = WorkingSel())
    for (int32_t i = 0; sel[i].obj; i++)
      if (GetObjProp(sel[i].obj) == con) sel[i] = Sel{con, kWhole};
  std::vector<Sel> saved(kSelPairs);
  SaveSel(saved.data());
  ZeroTheSel();
  ResetErrorNObj();
  // The steps replace the conclusion's expression: journal entries whose parent lies in it
  // would point at freed nodes. The rest of the journal (the edit that started the replay)
  // stays undoable.
  ForgetUndoInside(con);
  oReplayTable& t = ReplayTable();
  int16_t err = oCatchError([&] {
    for (ManipStep* m = EqData(con)->steps; m; m = m->next) {
      StepRecord* s = StepOf(m);
      AutoSimplifyMode = s->autoSimplify;
      Session.AutoCasingMode = s->autoCasing;
      Session.BigExpandAnswerBits = ReplayAnswerRegister(s->answers);
      Session.ReplayStepUnanswered = s->answers == 0 ? 1 : 0;
      const int32_t* d = s->data;
      int32_t n = s->count;
      switch (m->code) {
        case 9: case 1033: CallReplay(t.ReIsolate, "ReIsolate", con, d, n); break;
        case 10: case 1034: CallReplay(t.ReMoveOver, "ReMoveOver", con, d, n); break;
        case 13:
          if (n < 2) oError(kErrApplyData);
          CallReplay(t.ReApply, "ReApply", con, d, n);
          break;
        case 15: CallReplay(t.ReIntByParts, "ReIntByParts", con, d, n); break;
        case 46: CallReplay(t.ReIntByUSub, "ReIntByUSub", con, d, n); break;
        case 17: case 1041: CallReplay(t.ReTake, "ReTake", con, d, n); break;
        case 55: case 1079: CallReplay(t.ReNumSolve, "ReNumSolve", con, d, n); break;
        case 16: case 1040: case 1035: case 50: case 51: case 52: case 54: case 47: {
          Sel sel{};
          const int32_t* rest = GetStepSelection(con, d, &sel);
          int32_t restCount = static_cast<int32_t>(d + n - rest);
          // A union the driver made on one list (no contingencies after its path) is the step
          // function again; one that combined lists recombines them.
          if (m->code == 47 && !m->next && restCount == 0) {
            ReSingleManipulate(con, m);
            break;
          }
          if (m->code == 16 || m->code == 1040)
            CallReplay(t.ReSubstitute, "ReSubstitute", con, &sel, rest, restCount, m->code);
          else if (m->code == 1035)
            CallReplay(t.ReCommute, "ReCommute", con, &sel, rest, restCount, m->code);
          else
            CallReplay(t.ReProcessList, "ReProcessList", con, &sel, rest, restCount, m->code);
          break;
        }
        case 1021: {
          Obj** e = GetStepContingent(con, n > 0 ? d[0] : -1);
          Obj** x = SubObj(e, 0);
          if (!x || (*x)->type != oKind::Equal) ErrorNObj(kErrNotAnEquation, x);
          Obj** diff = nMinus(DupObj(SubObj(x, 0)), DupObj(SubObj(x, 1)));
          Obj** mine = SubObj(con, 0);
          if (mine && (*mine)->type == oKind::Equal && (*mine)->count >= 2) {
            SetObj(mine, 1, diff);
            EncodeAsCompiled(SubObj(mine, 1));
          } else {
            DisposeObj(diff);
            ErrorNObj(kErrNotAnEquation, mine);
          }
          break;
        }
        case 1022: case 1023: {
          Obj** e = GetStepContingent(con, n > 0 ? d[0] : -1);
          Obj** x = SubObj(e, 0);
          Obj** copy = IsRelational(x) ? DupObj(x) : nEqual(DupObj(x), DupObj(x));
          SetObj0(con, copy);
          // The source may still hold what is being typed into it (numbers as text, typed
          // parentheses): the steps act on it as they would once it is compiled, as they did
          // when they were first taken.
          EncodeAsCompiled(SubObj(con, 0));
          break;
        }
        default: ReSingleManipulate(con, m); break;
      }
      // Questions the user answered for this replay are the step's answers from now on.
      if (Session.ReplayMayAsk && Session.ReplayStepUnanswered && Session.BigExpandAnswerBits != kAnswerMarker)
        s->answers = StepAnswers(Session.BigExpandAnswerBits);
    }
  });
  RestoreSel(saved.data());
  EqData(con)->error = static_cast<uint16_t>(err);
  ClearOutOfDate(con);
  DeSizeObj(con);
  if (err) {
    oDropError();
    ResetErrorNObj();
  } else {
    HiliteSel(1);
  }
  return true;
}

void markcircerr(Obj** con, Notebook* nb) {
  EqData(con)->error = static_cast<uint16_t>(kErrCircular);
  ClearOutOfDate(con);
  DeSizeObj(con);
  if (!RemoveFirst(nb, con)) _oAssertionFailure(__FILE__, __LINE__, "markcircerr couldn't remove conc");
}

bool ReManipSomething(Obj** con, Notebook* nb) {
  if (!OutOfDate(con)) {
    if (nb) nb->reManipQueue.remove(con);
    return false;
  }
  QueueReManipulate(con);
  // A chain replays from its far end one conclusion a turn, and each turn's walk would climb the
  // whole chain again. Nothing the walk reads changes between turns but the flag of the one
  // replayed (DerivationChanges counts every such change), so a walk kept from the last turn is
  // taken up where it stood: the same conclusion is found as by a walk from the start.
  ReplayWalk local;
  ReplayWalk& w = nb ? nb->reManipQueue.walk : local;
  if (!(w.kept && w.from == con && w.changes == DerivationChanges && !w.path.empty())) {
    w = ReplayWalk{};
    w.from = con;
    w.path.push_back(con);
  }
  w.kept = false;
  for (;;) {
    Obj** cur = w.path.back();
    Obj** list = EqData(cur)->contingencies;
    int32_t n = list ? ContingCount(list) : 0;
    int32_t i = w.resume;
    while (i < n && !(ContingAt(list, i) && OutOfDate(ContingAt(list, i)))) i++;
    if (i >= n) break;
    Obj** d = ContingAt(list, i);
    QueueReManipulate(d);
    const size_t depth = w.path.size();
    if (depth > static_cast<size_t>(kMaxSourceDepth) && !w.beyond.insert(d).second) {
      // Met again beyond the depth limit: circular. Those met beyond it are marked in the
      // order met.
      std::vector<Obj**> marked(w.path.begin() + kMaxSourceDepth + 1, w.path.end());
      w = ReplayWalk{};
      for (Obj** c : marked) markcircerr(c, GetObjNotebook(c));
      return true;
    }
    w.path.push_back(d);
    w.at.push_back(i);
    w.resume = 0;
  }
  Obj** cur = w.path.back();
  // Waiting for a blank in the source: no work now; the conclusion stays queued.
  if (EqFlags(cur) & kEquationWasAssumption) {
    Obj** list = EqData(cur)->contingencies;
    int32_t n = list ? ContingCount(list) : 0;
    Obj** last = n ? ContingAt(list, n - 1) : nullptr;
    if (last && (*last)->type == oKind::Assumption && hasUnknown(SubObj(last, 0))) {
      w.resume = 0;
      w.changes = DerivationChanges;
      w.kept = true;
      return false;
    }
  }
  uint8_t simplify = AutoSimplifyMode, casing = Session.AutoCasingMode;
  Session.ReManipulating = 1;
  Notebook* home = GetObjNotebook(cur);
  const bool asking = home && home->reManipQueue.asking == cur;
  Session.ReplayMayAsk = asking ? 1 : 0;
  Session.ReplayRefusedQuestion = 0;
  const uint32_t before = DerivationChanges;
  int16_t err = oCatchError([&] {
    QuietReplay quiet(!asking);
    if (ReManipulateInstant(cur)) {
      uint16_t& word = EqData(cur)->error;
      const uint16_t was = word;
      if (Session.ReplayRefusedQuestion) word = static_cast<uint16_t>(kErrReplayAsks);
      if (quiet.error() && word == 0) word = static_cast<uint16_t>(quiet.error());
      // A question the user cancelled still waits for an answer.
      if (asking && word == kErrCancel) word = static_cast<uint16_t>(kErrReplayAsks);
      if (word != was) DeSizeObj(cur);
    }
    if (!RemoveFirst(GetObjNotebook(cur), cur)) _oAssertionFailure(__FILE__, __LINE__, "couldn't remove conc");
  });
  Session.ReplayMayAsk = 0;
  Session.ReplayRefusedQuestion = 0;
  // What the replayed steps left in the answer register is no answer of the next step taken.
  Session.BigExpandAnswerBits = kAnswerMarker;
  Session.ReplayStepUnanswered = 0;
  // The replay's one change is cur's out-of-date flag: the walk goes on in the list that led to
  // cur, after it. Any other change, and the walk starts again next turn.
  if (!err && DerivationChanges == before + 1 && w.path.size() > 1) {
    if (w.path.size() - 1 > static_cast<size_t>(kMaxSourceDepth)) w.beyond.erase(cur);
    w.path.pop_back();
    w.resume = w.at.back() + 1;
    w.at.pop_back();
    w.changes = DerivationChanges;
    w.kept = true;
  }
  HiliteSel(1);
  AutoSimplifyMode = simplify;
  Session.AutoCasingMode = casing;
  Session.ReManipulating = 0;
  if (err) oError(err);
  return true;
}

bool bgmanips(Notebook* nb) {
  if (!nb) return false;
  // Entries that only wait for a blank to be filled count as no work and stay queued.
  // The entries are tried in queue order up to the last one queued when the turn began. A try
  // that does no work removes at most its own entry and adds entries only at the front, so
  // walking the live queue meets the same entries as a copy taken at the start would.
  bool worked = false;
  if (!nb->reManipQueue.empty()) {
    Obj** last = nb->reManipQueue.back();
    for (auto it = nb->reManipQueue.begin(); it != nb->reManipQueue.end();) {
      Obj** c = *it++;
      if (ReManipSomething(c, nb)) {
        worked = true;
        break;
      }
      if (c == last) break;
    }
  }
  if (!worked) return false;
  if (nb->reManipQueue.empty() && WorkingView() && nb->mainTheory) {
    const oZone& z = ObjZone(nb->mainTheory);
    oNotebookHooks& h = NotebookHooks();
    if (h.SetPanorama)
      h.SetPanorama(WorkingView(), z.right, z.bottom, nullptr);
    else
      if (auto* sp = dynamic_cast<oScrollPane*>(WorkingView())) sp->setPanorama(z.right, z.bottom, nullptr, 0);
    if (h.Invalidate)
      h.Invalidate(WorkingView(), nullptr);
    else
      WorkingView()->invalidate(nullptr);
  }
  return true;
}

bool ReplayTurn(Notebook* nb, const std::function<bool()>& moreTime) {
  // Each bgmanips call replays the conclusion the walk from the queue's front reaches first, its
  // out-of-date sources before it, so a run of calls keeps the order of dependencies that a run
  // of turns keeps.
  bool worked = false;
  while (bgmanips(nb)) {
    worked = true;
    if (!moreTime()) break;
  }
  return worked;
}

bool ReplayIdleTurn(Notebook* nb) {
  const auto end = std::chrono::steady_clock::now() + kReplayTurnTime;
  return ReplayTurn(nb, [end] {
    if (std::chrono::steady_clock::now() >= end) return false;
    // A key or a click that arrived meanwhile ends the turn: it is handled before the next
    // replay.
    const auto& anxious = NotebookHooks().oUserAnxious;
    return !(anxious && anxious());
  });
}

void DoReManipulateAll(Notebook& nb) { rma(nb.mainTheory); }

void QueueOutOfDate(Notebook* nb) {
  if (!nb || !nb->mainTheory || !nb->prefs.liveUpdate || !nb->prefs.reManipulate) return;
  rma(nb->mainTheory);
}

void DoReDeriveMarked(Notebook& nb) {
  DoReManipulateAll(nb);
  // Replay runs from the queue in idle turns; an empty queue means nothing was out of date.
  if (nb.reManipQueue.empty()) oInfoDialog(kMsgNothingOutOfDate);
}

void InstallReplaySteps() {
  oReplayTable& t = ReplayTable();
  t.step[1] = SimplifyManip;
  t.step[4] = CalculateIt;
  t.step[14] = UnCalculate;
  t.step[kStepExpand] = Expand;
  t.step[kStepExpandShallow] = ExpandShallow;
  t.step[kStepCollect] = Collect;
  t.step[kStepRationalize] = MultiplyByOne;
  // Transform keeps the rule it used among the conclusion's contingencies; the word after the
  // step's path is that rule's index (-1: no rule was used).
  t.ReTransform = [](Obj** part, const int32_t* rest, int32_t count, Obj** con) {
    if (count < 1) {
      DisposeObj(part);
      oError(kErrStepPath);
    }
    int32_t index = rest[0];
    return ReTransform(part, &index, con);
  };
  RuleHooks().GetStepContingent = GetStepContingent;
}
