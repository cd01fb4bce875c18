// Substitute: the command on a selection, the drop of dragged definitions and the replay.
#include "commands/substitute_commands.h"

#include <vector>

#include "algebra/conclusions.h"
#include "algebra/definitions.h"
#include "algebra/knowledge.h"
#include "algebra/simplify.h"
#include "algebra/substitute.h"
#include "core/errors.h"
#include "core/memory.h"
#include "core/messages.h"
#include "expr/error_obj.h"
#include "expr/kinds.h"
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
#include "notebook/session.h"
#include "notebook/shown_notebook.h"
#include "platform/graphics.h"
#include "typeset/display_metrics.h"
#include "typeset/invalidate.h"
#include "typeset/size_draw.h"
#include "typeset/zone.h"

namespace {

// Matches outlined one by one while dragging; beyond them only a thinning few and the union.
constexpr int32_t kOutlinedMatches = 256;
// Bounds the search behind the drag highlight, so that a very large expression cannot hold up the
// dragging; the drop itself does not use it.
constexpr int32_t kMatchLimit = 16384;

oZone AbsZone(DrawContext& dc, Obj** n) { return NodeZone(dc, n); }

bool Hidden(Obj** n) { return ((*n)->flags & kFlagHidden) != 0; }

// An equation that is the whole expression of an assumption or conclusion.
bool IsDefinitionEntry(const Sel& e) {
  Obj** o = e.obj;
  if (!o || (*o)->type != oKind::Equal) return false;
  Obj** p = (*o)->parent;
  // The equation has to be the statement's own expression. One nested deeper is an ordinary
  // target.
  return p && IsEquation(p) && SubObj(p, 0) == o;
}

// Definitions and targets of a selection, at most 32 of each.
void ReadSubstSelection(Sel* sel, oSubstitution& s, std::vector<Sel>& targets) {
  // The list ends at the first entry without an object or at the size limit, and a null list reads
  // as empty.
  for (int32_t i = 0; sel && sel[i].obj && i < kMaxSelEntries; ++i) {
    if (static_cast<int32_t>(s.defs.size()) >= kMaxSubstDefinitions ||
        static_cast<int32_t>(targets.size()) >= kMaxSubstDefinitions)
      break;
    // Definitions are tested first, so a whole equation among the selected entries supplies a
    // definition and does not become a target.
    if (IsDefinitionEntry(sel[i]))
      AddSubstDefinition(s, (*sel[i].obj)->parent);
    else if (!EmptyRunOrCaret(sel[i].where))
      targets.push_back(sel[i]);
  }
}

// The side of the relation holding obj: its highest ancestor below the nearest relation or
// statement (a relation stands for itself).
Obj** SideOf(Obj** obj) {
  // For x in y = 2(x + 1) the climb stops at 2(x + 1), the node directly below the equation.
  if (IsRelational(obj)) return obj;
  Obj** side = obj;
  while ((*side)->parent && !IsRelational((*side)->parent) && !IsProp((*side)->parent)) side = (*side)->parent;
  return side;
}

// Slot path from a statement down to node, so that a side can be found again after other
// replacements moved its handle.
std::vector<int32_t> PathFrom(Obj** statement, Obj** node) {
  std::vector<int32_t> path;
  // Slots are put in at the front, so the path reads from the top down: the right side of a
  // statement's equation is {0, 1}. The statement itself gives an empty path.
  for (Obj** n = node; n && n != statement; n = (*n)->parent) path.insert(path.begin(), (*n)->index);
  return path;
}

Obj** Follow(Obj** statement, const std::vector<int32_t>& path) {
  Obj** n = statement;
  for (int32_t i : path) {
    // A replacement may have left fewer children than the path expects; null then tells the caller
    // that the place is gone.
    if (!n || i < 0 || i >= (*n)->count) return nullptr;
    n = SubObj(n, i);
  }
  return n;
}

void RecordPairs(Obj** statement, const oSubstitution& s) {
  const int32_t n = static_cast<int32_t>(s.defs.size());
  for (int32_t j = 0; j < n; ++j) {
    RememberStepContingent(statement, s.defs[static_cast<size_t>(j)].statement);
    // Bit 0 says backward and bit 1 marks the last pair. Three forward definitions give 0, 0, 2
    // and three backward ones 1, 1, 3. ReSubstitute depends on the last mark to know when to act.
    int32_t flag = (s.backward ? 1 : 0) | (j == n - 1 ? 2 : 0);
    RememberAdditionalStepData(&flag, 1);
  }
}

std::vector<Obj**> Contingencies(const oSubstitution& s) {
  std::vector<Obj**> c;
  for (const oSubstDefinition& d : s.defs) c.push_back(d.value);
  return c;
}

// Steps through nested parentheses to their content, so a drop on ((x)) replaces x and leaves the
// parentheses standing.
Obj** Descend(Obj** node) {
  while ((*node)->type == oKind::Parens && (*node)->count > 0 && SubObj(node, 0)) node = SubObj(node, 0);
  return node;
}

}  // namespace

oZone NodeZone(DrawContext& dc, Obj** n) {
  // SettWhere writes its answer into the context. The old zone comes back when this guard ends,
  // after the return value has been copied.
  ScopedValue<oZone> keep(dc.tWhere);
  SettWhere(dc, n);
  return dc.tWhere;
}

bool EmptyRunOrCaret(uint32_t where) {
  if (where == kCaretBefore || where == kCaretAfter) return true;
  // A run whose start equals its end covers no term, so there is nothing in it to substitute into.
  return IsRunCode(where) && RunStart(where) == RunEnd(where) && RunStart(where) < 4096;
}

// Finds the innermost equation statement under the point by going down through theories. Over a
// comment, or between statements, it gives null.
Obj** PropUnderPoint(DrawContext& dc, Obj** theory, const oPoint& point) {
  oCheckStack();
  if (!theory) return nullptr;
  for (int32_t i = FirstProp(theory); i < (*theory)->count; ++i) {
    Obj** s = SubObj(theory, i);
    if (!s || Hidden(s)) continue;
    oZone z = AbsZone(dc, s);
    if (!oPtInZone(&z, &point)) continue;
    if (IsEquation(s)) return s;
    // A theory that holds the point but has no equation there does not end the search; its later
    // siblings are still tried.
    if (IsTheory(s))
      if (Obj** inner = PropUnderPoint(dc, s, point)) return inner;
  }
  return nullptr;
}

// Walks down one level at a time into the first visible child whose zone holds the point. When no
// child does, the node reached is the answer, so the starting node itself can come back; its own
// zone is not tested.
Obj** GetPointedToSubexpr(DrawContext& dc, Obj** node, const oPoint& point) {
  for (;;) {
    Obj** next = nullptr;
    for (int32_t i = FirstSubObj(node); i < (*node)->count && !next; ++i) {
      Obj** c = SubObj(node, i);
      if (!c || Hidden(c)) continue;
      oZone z = AbsZone(dc, c);
      if (oPtInZone(&z, &point)) next = c;
    }
    if (!next) return node;
    node = next;
  }
}

void autosimplify(Obj** anchor, Obj** obj) {
  if (!AutoSimplifyMode || !obj || IsProp(obj) || (*obj)->type == oKind::Integral) return;
  // The theory comes from anchor and not from obj, so callers pass a node that is still in the
  // tree.
  SetTheory(GetObjTheory(anchor));
  Obj** side = SideOf(obj);
  // The work is done on a duplicate, and SetMe is reached only when it succeeds. A failed
  // simplification is reported and dropped, and the substitution already made stays.
  int16_t err = oCatchError([&] { SetMe(side, DoAutoSimplify(DupObj(side))); });
  if (err) {
    oErrorDialog(err);
    oDropError();
  }
  SetTheory(nullptr);
}

Obj** DoSubOnSel(const oSubstitution& s, Obj** obj, uint32_t where) {
  // Parent and slot are noted first because obj may no longer be the node in that slot after the
  // replacement.
  Obj** p = (*obj)->parent;
  int32_t k = (*obj)->index;
  Obj** place = GetObjTheory(obj);
  // Clears the current theory on every way out, including an error raised by the substitution.
  struct Reset {
    ~Reset() { SetTheory(nullptr); }
  } reset;
  SetTheory(place);
  Obj** part = ExtrSel(obj, where, 0);
  if (!part) ErrorNObj(kErrStepPath, obj);
  Obj** result = SubstituteInPart(s, part, place);
  // The old node leaves its slot before InsertSel rebuilds it, since the node that comes back may
  // be a different one. Callers have to go on with the returned node and not with obj.
  TakeObj(p, k);
  Obj** n = InsertSel(obj, where, result);
  SetObj(p, k, n);
  return n;
}

void DoSubstitute(CommandContext& ctx) {
  if (!ctx.notebook) return;
  Notebook& nb = ctx.nb();
  oPane* view = ctx.view;
  // Command and Option held together ask for the change in place; either key alone does not.
  ManipInPlace() = mCommandModifier && mOptionModifier ? 1 : 0;
  StopApplying(nb);
  HiliteSel(nb, view, 0);
  CheckReCompile();
  oSubstitution s;
  std::vector<Sel> targets;
  ReadSubstSelection(nb.sel, s, targets);
  // The selection is still untouched here, so its highlight is put back before the error is
  // raised.
  if (s.defs.empty() || targets.empty()) {
    HiliteSel(nb, view, 1);
    oError(kErrNothingToSubstitute);
  }
  ZeroTheSel(nb, view);
  // The empty entry ends the list, both for MakeConclusions and for the loop below.
  targets.push_back(Sel{nullptr, 0});
  std::vector<Obj**> contingencies = Contingencies(s);
  // The entries are used below as this call leaves them, pointing into the new conclusions;
  // handles read from the selection earlier must not be mixed in.
  MakeConclusions(nb, targets.data(), contingencies.data(), static_cast<int32_t>(contingencies.size()), 0);
  ChangeNotebook(nb);
  s.backward = 0;
  // The changed sides, as (statement, slot path), found again at the end.
  std::vector<std::pair<Obj**, std::vector<int32_t>>> sides;
  Obj** last = nullptr;
  int16_t err = 0;
  for (size_t t = 0; targets[t].obj && !err; ++t) {
    Obj** obj = targets[t].obj;
    uint32_t where = targets[t].where;
    // A statement selected as a whole stands for its expression, because the statement node itself
    // cannot be replaced.
    if (IsProp(obj)) {
      obj = SubObj(obj, 0);
      where = kWhole;
    }
    Obj** statement = GetObjProp(obj);
    last = statement;
    SetTheConclusion(statement);
    // The selection is recorded before the substitution, while obj and where still describe the
    // place.
    RememberStepSelection(statement, obj, where);
    // An error is held back so that the step is closed and the highlight restored. It stops the
    // loop, and the last line of the function raises it again.
    err = oCatchError([&] {
      Obj** r = DoSubOnSel(s, obj, where);
      LiteDeSize(r);
      std::pair<Obj**, std::vector<int32_t>> side{statement, PathFrom(statement, SideOf(r))};
      // Two targets within one side are entered once, so that side is simplified once.
      bool met = false;
      for (const auto& known : sides) met = met || known == side;
      if (!met) sides.push_back(side);
    });
    RecordPairs(statement, s);
    RememberStep(kStepSubstitute, statement);
    SetTheConclusion(nullptr);
  }
  // Simplification waits until all targets are done, because it replaces whole sides and would
  // leave the handles of later targets stale.
  for (const auto& [statement, path] : sides) {
    if (Obj** side = Follow(statement, path)) autosimplify(statement, side);
    Select(nb, statement, kWhole);
  }
  if (last) DeSizeNDraw(last);
  ScrollToCurrentSel(nb, view);
  HiliteSel(nb, view, 1);
  if (err) oError(err);
}

// Replays the pairs that RecordPairs wrote, each a contingent number and a flag word. Words {1, 0,
// 2, 2} gather two definitions and substitute both forward on reaching the second pair.
void ReSubstitute(Obj** con, Sel* target, const int32_t* words, int32_t count) {
  oSubstitution s;
  for (int32_t i = 0; i + 1 < count; i += 2) {
    if (static_cast<int32_t>(s.defs.size()) >= kMaxSubstDefinitions) break;
    Obj** statement = GetStepContingent(con, words[i]);
    Obj** e = SubObj(statement, 0);
    // The statement may have been edited since the step was made, so its form is checked again;
    // the error points at the expression, or at the statement when there is none.
    if (!e || (*e)->type != oKind::Equal) ErrorNObj(kErrSubstNotEquation, e ? e : statement);
    AddSubstDefinition(s, statement);
    s.backward = (words[i + 1] & 1) ? 1 : 0;
    // Only the pair marked last triggers the work, so all definitions are applied together and not
    // one after another.
    if (words[i + 1] & 2) {
      if (!target || !target->obj) ErrorNObj(kErrStepPath, SubObj(con, 0));
      autosimplify(con, DoSubOnSel(s, target->obj, target->where));
      return;
    }
  }
  // No pair said it was the last: the step's data are damaged.
  ErrorNObj(kErrStepPath, SubObj(con, 0));
}

namespace {

// The definitions a drag carries; false when anything but definitions is selected.
bool ReadDraggedDefinitions(Sel* sel, oSubstitution& s) {
  std::vector<Sel> targets;
  ReadSubstSelection(sel, s, targets);
  return targets.empty() && !s.defs.empty();
}

bool IsOneOfTheDefinitions(const oSubstitution& s, Obj** e) {
  for (const oSubstDefinition& d : s.defs)
    if (d.forbidden == e) return true;
  return false;
}

// The outermost match under the point, searched from node (hidden nodes skipped).
Obj** MatchAtPoint(DrawContext& dc, const oSubstitution& s, Obj** node, Obj** place, const oPoint& point, int32_t* which) {
  oCheckStack();
  if (!node || Hidden(node)) return nullptr;
  oZone z = AbsZone(dc, node);
  if (!oPtInZone(&z, &point)) return nullptr;
  // The node is tested before its children, so the outermost match wins even when a smaller one
  // lies under the point.
  int32_t j = MatchSubstDefinition(s, node, place);
  if (j >= 0) {
    *which = j;
    return node;
  }
  // Of an integral over a defined name only the limits (of a limit a = 0 only its value).
  const bool bound = SubstBoundIntegral(s, node);
  for (int32_t i = FirstSubObj(node) + (bound ? 1 : 0); i < (*node)->count; ++i) {
    Obj** child = SubObj(node, i);
    if (bound && child && (*child)->type == oKind::Equal) child = (*child)->count == 2 ? SubObj(child, 1) : nullptr;
    if (Obj** m = MatchAtPoint(dc, s, child, place, point, which)) return m;
  }
  return nullptr;
}

// Makes the new conclusion of a drop on target and selects it whole; returns the target's
// place in the copy.
Obj** DropConclusion(Notebook& nb, oPane* view, Obj** target, std::vector<Obj**> contingencies) {
  StopApplying(nb);
  CheckReCompile();
  HiliteSel(nb, view, 0);
  ZeroTheSel(nb, view);
  Sel sel[2] = {{target, kWhole}, {nullptr, 0}};
  MakeConclusions(nb, sel, contingencies.data(), static_cast<int32_t>(contingencies.size()), 0);
  // MakeConclusions has put the copy in the place of the target, so the new conclusion is found
  // from this entry.
  Obj** copyTarget = sel[0].obj;
  Obj** conclusion = GetObjProp(copyTarget);
  Select(nb, conclusion, kWhole);
  HiliteSel(nb, view, 1);
  ChangeNotebook(nb);
  return copyTarget;
}

void Finish(Notebook& nb, oPane* view, Obj** conclusion) {
  DeSizeNDraw(conclusion);
  ScrollToCurrentSel(nb, view);
}

bool TryOneTheory(DrawContext& dc, Notebook& nb, oPane* view, oSubstitution& s, const oPoint& point, uint8_t act) {
  Obj** statement = PropUnderPoint(dc, nb.mainTheory, point);
  if (!statement) return false;
  Obj** e = SubObj(statement, 0);
  if (!e || IsOneOfTheDefinitions(s, e)) return false;
  Obj** place = (*statement)->parent;
  int32_t which = -1;
  Obj** node = MatchAtPoint(dc, s, e, place, point, &which);
  // Clears the theory whether or not a match was found, so that a mere drag leaves none set.
  SetTheory(nullptr);
  if (!node) return false;
  // While dragging, only the highlight is filled in; no conclusion is made and the tree stays as
  // it is.
  if (act == 0) {
    DropTarget().region = {AbsZone(dc, node)};
    DropTarget().row = 2;
    DropTarget().col = 3;
    return true;
  }
  node = Descend(node);
  Obj** copy = DropConclusion(nb, view, node, {s.defs[static_cast<size_t>(which)].value});
  Obj** conclusion = GetObjProp(copy);
  oSubstitution one;
  // Only the definition that matched takes part: of three dragged with which at 1, the second
  // alone is applied and recorded.
  one.defs.push_back(s.defs[static_cast<size_t>(which)]);
  one.backward = s.backward;
  SetTheConclusion(conclusion);
  RememberStepSelection(conclusion, copy, kWhole);
  // SetMe may replace the copy, so its place is kept and the replacement is read back from it.
  Obj** p = (*copy)->parent;
  int32_t k = (*copy)->index;
  // The match is made again on the copy, so that the bindings are the copy's.
  SetTheory(place);
  if (MatchSubstDefinition(one, copy, place) >= 0) SetMe(copy, SubstBound(one, 0));
  SetTheory(nullptr);
  Obj** replacement = SubObj(p, k);
  LiteDeSize(replacement);
  RecordPairs(conclusion, one);
  RememberStep(kStepDropSubstitute, conclusion);
  SetTheConclusion(nullptr);
  autosimplify(conclusion, replacement);
  Finish(nb, view, conclusion);
  return true;
}

// The drag feedback of a multiple substitution: frame's outline, each match inverted (beyond
// 256 a thinning few), and the union of those beyond 256.
void MultiHilite(DrawContext& dc, const oSubstitution& s, Obj** frame, Obj** searched, Obj** place) {
  oZone z = AbsZone(dc, frame);
  oZone inner = z;
  // A statement's frame leaves room for its icon on the left; a side of an equation gets a border
  // one unit wide all round.
  inner.left += IsProp(frame) ? dc.dIconSize : 1;
  inner.top += 1;
  inner.right -= 1;
  inner.bottom -= 1;
  DropTarget().region = {z, inner};
  int32_t count = 0, scatterI = 0, scatterN = 1;
  oZone rest{};
  ForEachSubstMatch(
      s, searched, place, false,
      [&](Obj** match, int32_t) {
        oZone m = AbsZone(dc, match);
        if (count < kOutlinedMatches) {
          DropTarget().region.push_back(m);
        } else {
          if (count == kOutlinedMatches) rest = m;
          else oUnionZone(&rest, &m, &rest);
          // The gaps grow by one each time: counted from 0, matches 256, 257, 259 and 262 are
          // drawn, and the union takes in those left out.
          if (scatterI == 0) DropTarget().region.push_back(m);
          if (++scatterI >= scatterN) {
            scatterI = 0;
            ++scatterN;
          }
        }
        ++count;
        return true;
      },
      kMatchLimit);
  SetTheory(nullptr);
  if (count > kOutlinedMatches - 1) DropTarget().region.push_back(rest);
  DropTarget().row = 2;
  DropTarget().col = 3;
}

bool HasMatch(const oSubstitution& s, Obj** node, Obj** place) {
  bool found = false;
  ForEachSubstMatch(s, node, place, true, [&](Obj**, int32_t) {
    found = true;
    // Returning false ends the search at the first match, where the highlight returns true to see
    // them all.
    return false;
  });
  SetTheory(nullptr);
  return found;
}

void MultiDoIt(Notebook& nb, oPane* view, const oSubstitution& s, Obj** target, Obj** place) {
  target = Descend(target);
  Obj** copy = DropConclusion(nb, view, target, Contingencies(s));
  Obj** conclusion = GetObjProp(copy);
  SetTheConclusion(conclusion);
  RememberStepSelection(conclusion, copy, kWhole);
  // SubstituteEverywhere may replace the copy itself, so everything after it goes through this
  // parent and slot.
  Obj** p = (*copy)->parent;
  int32_t k = (*copy)->index;
  SetTheory(place);
  SubstituteEverywhere(s, copy, place);
  SetTheory(nullptr);
  LiteDeSize(SubObj(p, k));
  RecordPairs(conclusion, s);
  RememberStep(kStepDropSubstitute, conclusion);
  SetTheConclusion(nullptr);
  autosimplify(conclusion, SubObj(p, k));
  Finish(nb, view, conclusion);
}

bool TryMultiTheory(DrawContext& dc, Notebook& nb, oPane* view, oSubstitution& s, const oPoint& point, uint8_t act) {
  Obj** statement = PropUnderPoint(dc, nb.mainTheory, point);
  if (!statement) return false;
  Obj** e = SubObj(statement, 0);
  if (!e || IsOneOfTheDefinitions(s, e)) return false;
  Obj** place = (*statement)->parent;
  Obj** target = nullptr;
  Obj** frame = nullptr;
  if ((*e)->type == oKind::Equal && (*e)->count >= 2) {
    // The side under the pointer is preferred. If it has no match, the whole equation is tried
    // below, so pointing at the left side can still reach matches on the right.
    for (int32_t i = 0; i < 2 && !target; ++i) {
      Obj** side = SubObj(e, i);
      oZone z = AbsZone(dc, side);
      if (oPtInZone(&z, &point) && HasMatch(s, side, place)) target = frame = side;
    }
  }
  if (!target && HasMatch(s, e, place)) {
    target = e;
    frame = statement;
  }
  if (!target) return false;
  if (act == 0)
    MultiHilite(dc, s, frame, target, place);
  else
    MultiDoIt(nb, view, s, target, place);
  return true;
}

}  // namespace

bool TrySubstitute(DrawContext& dc, Notebook& nb, oPane* view, oPoint* where, uint8_t act) {
  oSubstitution s;
  // A selection that holds anything besides definitions is not a substitution drag.
  if (!ReadDraggedDefinitions(nb.sel, s)) return false;
  struct Reset {
    ~Reset() { SetTheory(nullptr); }
  } reset;
  s.backward = 0;
  // A single match under the pointer is tried forward, then backward, and only then are all
  // matches in the side or statement taken, forward only. The first that applies ends the search,
  // so the order decides what a drop does.
  if (TryOneTheory(dc, nb, view, s, *where, act)) return true;
  s.backward = 1;
  if (TryOneTheory(dc, nb, view, s, *where, act)) return true;
  s.backward = 0;
  return TryMultiTheory(dc, nb, view, s, *where, act);
}

void InstallSubstituteCommands() {
  RegisterCommand("DoSubstitute", DoSubstitute);
  // The wrapper fits ReSubstitute to the replay table's signature and leaves out the last
  // argument.
  ReplayTable().ReSubstitute = [](Obj** con, Sel* sel, const int32_t* d, int32_t n, int32_t) {
    ReSubstitute(con, sel, d, n);
  };
  DropHandlers()[kDropSubstitute] = [](Notebook& nb, oPane* view, oPoint* where, uint8_t act) {
    return TrySubstitute(ViewContext(nb, view), nb, view, where, act);
  };
}
