// The Isolate and Move Over commands and their replay.
#include "commands/isolate_commands.h"

#include <string>
#include <utility>
#include <vector>

#include "algebra/conclusions.h"
#include "algebra/definitions.h"
#include "algebra/equiv.h"
#include "algebra/isolate.h"
#include "algebra/knowledge.h"
#include "algebra/simplify.h"
#include "core/errors.h"
#include "core/memory.h"
#include "core/messages.h"
#include "core/not_built.h"
#include "expr/constructors.h"
#include "expr/error_obj.h"
#include "expr/kinds.h"
#include "expr/leaves.h"
#include "expr/theories.h"
#include "expr/tree_ops.h"
#include "commands/apply_commands.h"
#include "notebook/command_registry.h"
#include "notebook/drag_manipulate.h"
#include "notebook/hilite.h"
#include "notebook/manip_driver.h"
#include "notebook/manip_replay.h"
#include "notebook/manip_steps.h"
#include "notebook/notebook.h"
#include "notebook/selection.h"
#include "notebook/session.h"
#include "commands/substitute_commands.h"
#include "notebook/shown_notebook.h"
#include "notebook/undo.h"
#include "platform/graphics.h"
#include "typeset/display_metrics.h"
#include "typeset/invalidate.h"
#include "typeset/zone.h"

namespace {

constexpr int32_t kStepIsolate = 9;
constexpr int32_t kStepMoveOver = 10;
// Added to the step's form word when the result was turned around (the part dropped to the right
// of the relation): the replay turns its result around the same way.
constexpr int32_t kFormFlipped = 16;
// Added when the part was a variable: its name follows the form word (its length, then one
// character a word), so the replay isolates that variable wherever the edit has put it.
constexpr int32_t kFormNamed = 32;

void RememberVariableName(const std::string& name) {
  std::vector<int32_t> words{static_cast<int32_t>(name.size())};
  for (unsigned char c : name) words.push_back(c);
  RememberAdditionalStepData(words.data(), static_cast<int32_t>(words.size()));
}

// The name recorded at w (bounded by end); 13270 for a record that cannot hold one.
const int32_t* ReadVariableName(const int32_t* w, const int32_t* end, std::string* name) {
  if (w >= end || *w < 1 || *w >= kLeafTextSize || *w > end - w - 1) oError(kErrStepPath);
  const int32_t n = *w++;
  for (int32_t i = 0; i < n; ++i, ++w) {
    if (*w < 1 || *w > 255) oError(kErrStepPath);
    name->push_back(static_cast<char>(*w));
  }
  return w;
}

// Why a selection cannot be isolated or moved over.
constexpr int16_t kErrUnwrapWholeRelation = 13272;  // a whole relation or statement
constexpr int16_t kErrMoveOverNeedsCases = 13276;   // a square pair or an absolute value with Move Over
constexpr int16_t kErrNotSquarePair = 13284;        // two parts that are no variable and its square

// The message for a selection CheckWrap or RelationAbove turned down: a blank, a whole relation
// or statement, two parts that make no pair to complete the square with, or a part in no
// relation.
int16_t UnwrapRefusal(Obj** part, Obj** second) {
  if (IsUnk(part) && !second) return kErrOnlyBlank;
  if ((ObjMap[(*part)->type - 32] & kMapStatement) || IsUnwrapRelation(part)) return kErrUnwrapWholeRelation;
  if (second && !(ObjMap[(*second)->type - 32] & kMapStatement)) return kErrNotSquarePair;
  if (second) return kErrUnwrapWholeRelation;
  return kErrNotInRelation;
}

// True when part already stands alone on the left of its relation and isolating it would
// give the relation back unchanged (after the automatic simplification the result gets).
bool AloneOnLeft(Obj** part, const Sel& first, const oUnwrapState& probe) {
  if (probe.quadratic || probe.absValue || (*part)->type == oKind::Parens) return false;
  // A run inside the side's sum or product is less than the whole side.
  if (IsRunCode(first.where) && IsNary(first.obj) &&
      (RunStart(first.where) > 0 || RunEnd(first.where) < (*first.obj)->count))
    return false;
  Obj** rel = RelationAbove(part);
  if (!rel || (*part)->parent != rel || (*part)->index != 0) return false;
  if (!AutoSimplifyMode) return true;
  Obj** simplified = SimplifyCaseRelation(DupObj(rel));
  const bool same = Equivalent(simplified, rel);
  DisposeObj(simplified);
  return same;
}

// The automatic-casing setting and the current theory and conclusion, put back on every exit.
struct CommandScope {
  uint8_t casing = AutoCasing();
  ~CommandScope() {
    AutoCasing() = casing;
    SetTheory(nullptr);
    SetTheConclusion(nullptr);
  }
};

// A selected run inside a sum or product becomes one node first; returns the node to unwrap.
Obj** MakeOneNode(Obj** o, uint32_t where) {
  if (!o || where == kWhole || where == kWholeParens || !IsRunCode(where)) return o;
  if ((*o)->type == oKind::Matrix) {
    int32_t rows = 0, cols = 0;
    GetDimensions(o, &rows, &cols);
    oZone z;
    GetSelMat(o, where, &z);
    // A single element selected: that element.
    if (z.bottom == z.top + 1 && z.right == z.left + 1 && z.top >= 0 && z.left >= 0 && z.bottom <= rows &&
        z.right <= cols)
      return SubObj(o, z.top * cols + z.left);
    return o;
  }
  if (!IsNary(o)) return o;
  int32_t start = RunStart(where), end = RunEnd(where);
  if (start == 0 && end >= (*o)->count) return o;
  if (end - start == 1) return SubObj(o, start);
  Obj** part = ExtrSel(o, where, 1);
  if (!part) oError(kErrCannotCopyOut);
  Obj** p = (*o)->parent;
  int32_t k = (*o)->index;
  TakeObj(p, k);
  Obj** n = InsertSel(o, where, part);
  SetObj(p, k, n);
  return part;
}

// The words of a case path, latest level first: the pairs up to and including the first of
// one case, at most kMaxCaseLevels pairs.
std::vector<int32_t> PathWords(const std::vector<std::pair<int32_t, int32_t>>& path) {
  std::vector<int32_t> w;
  for (const auto& [c, n] : path) {
    if (static_cast<int32_t>(w.size()) / 2 >= kMaxCaseLevels) break;
    w.push_back(c);
    w.push_back(n);
    if (n == 1) break;
  }
  return w;
}

void FinishCase(Notebook& nb, Obj** rel, uint8_t flip, uint8_t isolate) {
  Obj** statement = GetObjProp(rel);
  if (AutoSimplifyMode) {
    Obj** simplified = SimplifyCaseRelation(DupObj(rel));
    SetMe(rel, simplified);
    rel = simplified;
  }
  Select(nb, rel, kWhole);
  if (flip && isolate && IsRelational(rel)) FlipRelational(rel);
  DeSizeNDraw(statement);
}

// The drop zone of the selection's relation holding point, or -1; zone and bar are its
// highlight.
int32_t IsolateZoneAt(DrawContext& dc, const Sel* sel, const oPoint& point, oZone* zone, oZone* bar) {
  Sel first = sel[0];
  Sel second = sel[1].obj ? sel[1] : Sel{nullptr, 0};
  oUnwrapState probe;
  Obj** part = CheckWrap(probe, first.obj, second.obj);
  Obj** rel = part ? RelationAbove(part) : nullptr;
  if (!rel || (*rel)->count < 2) return -1;
  Obj** statement = GetObjProp(rel);
  if (!statement || ((*statement)->type != oKind::Assumption && (*statement)->type != oKind::Conclusion)) return -1;
  Obj** side = part;
  while ((*side)->parent != rel) side = (*side)->parent;
  const int32_t sideIndex = (*side)->index;
  // A run inside the side's top sum or product is less than the whole side.
  const bool partial = IsRunCode(first.where) && IsNary(first.obj) && (RunStart(first.where) > 0 ||
                                                                      RunEnd(first.where) < (*first.obj)->count);
  const bool wholeSide = side == part && !partial;
  const bool stripsOnly = probe.quadratic || probe.absValue;
  const oZone rz = NodeZone(dc, rel), sz = NodeZone(dc, statement), left = NodeZone(dc, SubObj(rel, 0)),
              right = NodeZone(dc, SubObj(rel, 1));
  const int32_t icon = dc.dIconSize;
  const oZone zones[4] = {{sz.left, rz.top, sz.left + icon, rz.bottom, 0, 0},
                          left,
                          right,
                          {right.right, rz.top, right.right + icon, rz.bottom, 0, 0}};
  for (int32_t z = 0; z < 4; ++z) {
    if (stripsOnly && (z == 1 || z == 2)) continue;
    if (z == sideIndex + 1) continue;
    if (wholeSide && z == (sideIndex == 0 ? 0 : 3)) continue;
    if (!oPtInZone(&zones[z], &point)) continue;
    *zone = zones[z];
    // A bar two units high from the part to the zone, halfway between their middles.
    const oZone pz = NodeZone(dc, part);
    const int32_t v = ((pz.top + pz.bottom) / 2 + (zone->top + zone->bottom) / 2) / 2;
    int32_t from = pz.right, to = zone->left;
    if (zone->right <= pz.left) {
      from = zone->right;
      to = pz.left;
    } else if (zone->left < pz.right) {
      from = (zone->left + zone->right) / 2;
      to = (pz.left + pz.right) / 2;
      if (from > to) std::swap(from, to);
    }
    *bar = oZone{from, v - 1, to, v + 1, 0, 0};
    return z;
  }
  return -1;
}

}  // namespace

bool TryIsolate(DrawContext& dc, Notebook& nb, oPane* view, oPoint* where, uint8_t act) {
  if (!nb.sel[0].obj || !where) return false;
  oZone zone{}, bar{};
  const int32_t z = IsolateZoneAt(dc, nb.sel, *where, &zone, &bar);
  if (z < 0) return false;
  if (!act) {
    DropTarget().region = {zone, bar};
    DropTarget().row = 0;
    DropTarget().col = z;
    return true;
  }
  DoUnWrap(nb, view, z > 1 ? 1 : 0, z == 0 || z == 3 ? 1 : 0);
  return true;
}

void DoUnWrap(Notebook& nb, oPane* view, uint8_t flip, uint8_t isolate) {
  if (!nb.sel[0].obj) oError(kErrManipNothingSelected);
  CommandScope scope;
  Sel first = nb.sel[0];
  Sel second = nb.sel[1].obj ? nb.sel[1] : Sel{nullptr, 0};
  {
    oUnwrapState probe;
    Obj** part = CheckWrap(probe, first.obj, second.obj);
    if (!part) oError(UnwrapRefusal(first.obj, second.obj));
    if ((probe.quadratic || probe.absValue) && !isolate) oError(kErrMoveOverNeedsCases);
    if (!RelationAbove(part)) oError(UnwrapRefusal(part, nullptr));
    if (isolate && !flip && !second.obj && AloneOnLeft(part, first, probe)) {
      oInfoDialogNaming(kMsgNothingToChange, RunningCommandTitle().empty() ? "Isolate" : RunningCommandTitle());
      return;
    }
  }
  ManipInPlace() = mCommandModifier && mOptionModifier ? 1 : 0;
  CheckReCompile();
  StopApplying(nb);
  HiliteSel(nb, view, 0);
  std::vector<Sel> saved(kSelPairs);
  SaveSel(nb, saved.data());
  ZeroTheSel(nb, view);
  MakeConclusions(nb, saved.data(), nullptr, 0, 0);
  oUnwrapState st;
  st.autoCasing = AutoCasing();
  st.inserted = [](Obj** s) { UndoSavePropIns(s); };
  st.deleting = [](Obj** s) { UndoSavePropDel(s); };
  st.moved = [](Obj** s, Obj** was, int32_t from, uint8_t level) { UndoSavePropMove(s, was, from, level); };
  Obj** part = nullptr;
  int32_t* pending = nullptr;
  int16_t err = oCatchError([&] {
    Obj** one = MakeOneNode(saved[0].obj, saved[0].where);
    Obj** other = second.obj && saved[1].obj ? MakeOneNode(saved[1].obj, saved[1].where) : nullptr;
    part = CheckWrap(st, one, other);
    if (!part) oError(kErrStepPath);
    if (st.quadratic || st.absValue) AutoCasing() = st.autoCasing = 1;
    if ((*part)->type == oKind::Parens && (*part)->count > 0 && !st.quadratic && !st.absValue) part = SubObj(part, 0);
    Obj** statement = GetObjProp(part);
    SetTheConclusion(statement);
    SetTheory(GetObjTheory(part));
    RememberStepSelection(statement, part, kWhole);
    int32_t form = st.quadratic ? 2 : (st.absValue ? 3 : 1);
    if (flip && isolate) form |= kFormFlipped;
    const std::string name = StepVariableName(part);
    if (!name.empty()) form |= kFormNamed;
    RememberAdditionalStepData(&form, 1);
    if (!name.empty()) RememberVariableName(name);
    if (st.quadratic) RememberStepSelection(statement, other && other != one ? other : one, kWhole);
    if (st.absValue) RememberStepSelection(statement, part, kWhole);
    SaveRemember(&pending);
    EssentialUnWrap(st, part, isolate != 0);
  });
  if (err) {
    if (pending) _oDisposeMem(pending);
    ElimConclusions(nb.sel);
    HiliteSel(nb, view, 1);
    oError(err);
  }
  if (st.outcome != oUnwrapState::Outcome::kCases) {
    // No conclusion to draw: none holds (no real solution), or the relation holds for every
    // value. The copy goes again and the source keeps its selection.
    if (pending) _oDisposeMem(pending);
    ForgetAdditionalStepData();
    ElimAllConclusions(saved.data());
    RestoreSel(nb, view, saved.data());
    HiliteSel(nb, view, 1);
    oInfoDialog(st.outcome == oUnwrapState::Outcome::kNoSolution ? kErrNoSolution : kErrEveryValue);
    return;
  }
  bool split = st.frontier.size() > 1 || st.madeTheories > 0;
  for (const auto& c : st.frontier) {
    Obj** statement = GetObjProp(c.relation);
    RestoreRemember(&pending);
    std::vector<int32_t> words = PathWords(c.path);
    if (!words.empty()) RememberAdditionalStepData(words.data(), static_cast<int32_t>(words.size()));
    RememberStep(isolate ? kStepIsolate : kStepMoveOver, statement);
    FinishCase(nb, c.relation, flip, isolate);
    // A statement marked as a definition defines again what it says now.
    if (IsEquation(statement) && (EqFlags(statement) & kEquationDefinition)) MakeDefinition(statement, 1, 1);
  }
  if (pending) _oDisposeMem(pending);
  ForgetAdditionalStepData();
  ChangeNotebook(nb);
  if (split) {
    Compile(nb.mainTheory);
    DeDrawNotebook(&nb);
  }
  if (st.error && st.error != kErrMoveBlocked) oErrorDialog(st.error);
  ScrollToCurrentSel(nb, view);
  HiliteSel(nb, view, 1);
}

void DoIsolate(CommandContext& ctx) {
  if (ctx.notebook) DoUnWrap(ctx.nb(), ctx.view, 0, 1);
}
void DoMoveOver(CommandContext& ctx) {
  if (ctx.notebook) DoUnWrap(ctx.nb(), ctx.view, 0, 0);
}

void ReUnWrap(Obj** con, const int32_t* data, int32_t count, bool isolate) {
  CommandScope scope;
  SetTheory(GetObjTheory(con));
  oUnwrapState st;
  st.replaying = true;
  st.autoCasing = AutoCasing();
  const int32_t* end = data + count;
  Sel sel{};
  bool variableLost = false;
  const int32_t* w = GetStepSelection(con, data, &sel, &variableLost);
  if (w >= end) oError(kErrStepPath);
  int32_t form = *w++;
  const bool flipped = (form & kFormFlipped) != 0;
  std::string name;
  if (form & kFormNamed) w = ReadVariableName(w, end, &name);
  form &= ~(kFormFlipped | kFormNamed);
  if (!name.empty() && (variableLost || StepVariableName(sel.obj) != name)) {
    // The edit moved the variable (or put another part where it stood, or around it): the step
    // isolates the variable it named, when the relation holds it once; else the step no longer
    // applies.
    std::vector<Obj**> found;
    FindVariablesNamed(SubObj(con, 0), name, &found);
    if (found.size() != 1) ErrorNObj(kErrStepPath, SubObj(con, 0));
    sel = Sel{found[0], kWhole};
  } else if (name.empty() && variableLost) {
    ErrorNObj(kErrStepPath, sel.obj);
  }
  Sel other{};
  if ((form == 2 || form == 3) && w < end) w = GetStepSelection(con, w, &other);
  Obj** one = MakeOneNode(sel.obj, sel.where);
  Obj** part = CheckWrap(st, one, form == 2 ? other.obj : nullptr);
  if (!part || (form == 2 && !st.quadratic)) oError(kErrStepPath);
  if (st.quadratic || st.absValue) AutoCasing() = st.autoCasing = 1;
  if ((*part)->type == oKind::Parens && (*part)->count > 0 && !st.quadratic && !st.absValue) part = SubObj(part, 0);
  // The recorded case path, latest level first, ends at its first pair of one case.
  std::vector<std::pair<int32_t, int32_t>> path;
  for (; w + 1 < end && static_cast<int32_t>(path.size()) < kMaxCaseLevels; w += 2) {
    if (w[1] <= 1) break;
    path.emplace_back(w[0], w[1]);
  }
  st.replayPath.assign(path.rbegin(), path.rend());
  SetTheConclusion(con);
  EssentialUnWrap(st, part, isolate);
  // The source changed so that its relation has no solution any more: nothing follows.
  if (st.outcome == oUnwrapState::Outcome::kNoSolution) oError(kErrNoSolution);
  // A split the recorded path still names did not happen: the first case goes on as the only
  // one, a later case no longer exists (it must not take the first case's result as its own).
  for (size_t i = st.replayNext; i < st.replayPath.size(); ++i)
    if (st.replayPath[i].first > 0) ErrorNObj(kErrReplayCaseGone, SubObj(con, 0));
  // As the command finished each case: simplified, then turned around when it was.
  for (const auto& c : st.frontier) {
    Obj** rel = c.relation;
    if (!rel) continue;
    if (AutoSimplifyMode) {
      Obj** simplified = SimplifyCaseRelation(DupObj(rel));
      SetMe(rel, simplified);
      rel = simplified;
    }
    if (flipped && isolate && IsRelational(rel)) FlipRelational(rel);
  }
}

void InstallIsolateCommands() {
  RegisterCommand("DoIsolate", DoIsolate);
  RegisterCommand("DoMoveOver", DoMoveOver);
  ReplayTable().ReIsolate = [](Obj** con, const int32_t* d, int32_t n) { ReUnWrap(con, d, n, true); };
  ReplayTable().ReMoveOver = [](Obj** con, const int32_t* d, int32_t n) { ReUnWrap(con, d, n, false); };
  DropHandlers()[kDropIsolate] = [](Notebook& nb, oPane* view, oPoint* where, uint8_t act) {
    return TryIsolate(ViewContext(nb, view), nb, view, where, act);
  };
}
