// New Case: a case theory made on the active notebook, empty or holding the selected
// statements, which are pulled over into it with their outline kids and what depends on them.
#include "commands/case_commands.h"

#include <algorithm>
#include <vector>

#include "algebra/conclusions.h"
#include "algebra/knowledge.h"
#include "core/effects.h"
#include "core/errors.h"
#include "core/memory.h"
#include "core/messages.h"
#include "expr/constructors.h"
#include "expr/kinds.h"
#include "expr/leaves.h"
#include "expr/rows.h"
#include "expr/theories.h"
#include "expr/tree_ops.h"
#include "notebook/hilite.h"
#include "notebook/command_registry.h"
#include "notebook/notebook.h"
#include "notebook/selection.h"
#include "notebook/session.h"
#include "notebook/shown_notebook.h"
#include "notebook/undo.h"
#include "typeset/invalidate.h"

void PullOver(Obj** prop, Obj** to) {
  oCheckStack();
  Obj** from = (*prop)->parent;
  if (from == nullptr || from == to) return;
  int32_t i = (*prop)->index;
  int32_t n = PropAndKids(from, i) - i;
  uint8_t L = (*prop)->level;
  // A theory cannot be pulled into itself: when to lies inside one of the statements that
  // would move (a case that is an outline kid of prop), nothing moves.
  for (Obj** t = to; t; t = (*t)->parent) {
    if ((*t)->parent == from && (*t)->index >= i && (*t)->index < i + n) {
      oBeep(10);
      return;
    }
  }
  std::vector<Obj**> moved;
  for (int32_t k = 0; k < n; ++k) {
    Obj** s = SubObj(from, i);
    const uint8_t level = (*s)->level;
    TakeObj(from, i);
    DeleteObj(from, i, i + 1);
    if ((*s)->level != kInlineLevel) (*s)->level = static_cast<uint8_t>((*s)->level - L);
    InsertObj(to, (*to)->count, s);
    // Journalled as a move of the statement itself: Undo puts this very statement back, so
    // the conclusions that name it (moved along or left behind) still do.
    UndoSavePropMove(s, from, i, level);
    InvalidateSizeUpward(s);
    moved.push_back(s);
  }
  if (L == kInlineLevel) (*prop)->level = 0;
  DeSizeObj(from);
  DeSizeObj(to);
  ChangeObjNotebook(to);
  for (Obj** m : moved) {
    for (int32_t j = FirstProp(from); j < (*from)->count;) {
      Obj** s = SubObj(from, j);
      if (s && (*s)->type == oKind::Conclusion && DependsOn(s, m)) {
        PullOver(s, to);
        continue;
      }
      if (s && IsTheory(s) && s != to) DQScan(s, m, 0);
      ++j;
    }
  }
}

namespace {

// How many statements PullOver would move for props: each with its outline kids, then the
// conclusions of the same theory derived from one moved, with their kids, and so on.
int32_t StatementsToMove(const std::vector<Obj**>& props) {
  std::vector<Obj**> moved;
  auto isMoved = [&](Obj** s) { return std::find(moved.begin(), moved.end(), s) != moved.end(); };
  std::vector<Obj**> pending(props.begin(), props.end());
  while (!pending.empty()) {
    Obj** p = pending.back();
    pending.pop_back();
    Obj** from = (*p)->parent;
    if (!from || isMoved(p)) continue;
    const int32_t i = (*p)->index;
    const int32_t stop = PropAndKids(from, i);
    for (int32_t k = i; k < stop; ++k) {
      Obj** m = SubObj(from, k);
      if (!m || isMoved(m)) continue;
      moved.push_back(m);
      if (moved.size() >= static_cast<size_t>(kUndoEntries)) return static_cast<int32_t>(moved.size());
      for (int32_t j = FirstProp(from); j < (*from)->count; ++j) {
        Obj** s = SubObj(from, j);
        if (s && (*s)->type == oKind::Conclusion && !isMoved(s) && DependsOn(s, m)) pending.push_back(s);
      }
    }
  }
  return static_cast<int32_t>(moved.size());
}

}  // namespace

void DoNewCase(CommandContext& ctx) {
  if (ctx.notebook == nullptr) return;
  Notebook& nb = ctx.nb();
  oPane* view = ctx.view;
  CheckReCompile();
  ObjHolder kase(NewTheory());
  ResetUndo(nb);
  HiliteSel(nb, view, 0);
  Obj** compileTheory = nullptr;
  int32_t n = SelSize(nb.sel);
  if (n == 0) {
    Obj** theory = nullptr;
    int32_t index = 0;
    int32_t level = 0;
    GetPropInfo(nullptr, &theory, &index, &level);
    if (theory == nullptr) oError(kErrNoTheory);
    Obj** k = kase.release();
    (*k)->level = static_cast<uint8_t>(level);
    InsertObj(theory, index, k);
    UndoSavePropIns(k);
    ZeroTheSel(nb, view);
    Obj** a = NewAssum(NewUnk());
    AppendProp(a, k);
    Select(nb, (*a)->count > 0 && SubObj(a, 0) ? SubObj(a, 0) : a, kWhole);
    compileTheory = k;
  } else {
    std::vector<Obj**> props;
    for (int32_t e = 0; e < n; ++e) {
      Obj** p = GetObjProp(nb.sel[e].obj);
      if (p && (*p)->parent && std::find(props.begin(), props.end(), p) == props.end()) {
        props.push_back(p);
      }
    }
    if (props.empty()) oError(kErrNoTheory);
    Obj** inner = (*props[0])->parent;
    Obj** outer = inner;
    for (Obj** p : props) {
      Obj** t = (*p)->parent;
      Obj** lc = LCTheory(inner, t);
      if (lc == nullptr) oError(kErrTheoriesDontNest);
      inner = lc;
      if (LCTheory(outer, t) == outer) outer = t;
    }
    Obj** first = nullptr;
    for (Obj** p : props) {
      if ((*p)->parent == inner && (first == nullptr || (*p)->index < (*first)->index)) first = p;
    }
    // Each statement moved takes an entry of the journal, and a journal that holds only some of
    // the moves would take the case away with the others inside: when they cannot all be
    // recorded, the user is told before anything moves, and the journal keeps none of them.
    const bool unrecorded = StatementsToMove(props) + 1 >= kUndoEntries;
    if (unrecorded) oInfoDialog(kInfoTooBigToUndo);
    Obj** k = kase.release();
    (*k)->level = RowLevel(first);
    InsertObj(inner, (*first)->index, k);
    UndoSavePropIns(k);
    for (Obj** p : props) {
      // A statement already moved as an outline kid of another travels with it.
      bool inCase = false;
      for (Obj** t = (*p)->parent; t; t = (*t)->parent) inCase = inCase || t == k;
      if (!inCase) PullOver(p, k);
    }
    if (unrecorded) ResetUndo(nb);
    compileTheory = outer;
    HiliteSel(nb, view, 1);
    DeSizeNDraw(k);
    Compile(compileTheory);
    ScrollToCurrentSel(nb, view);
    return;
  }
  HiliteSel(nb, view, 1);
  DeSizeNDraw(compileTheory);
  Compile(compileTheory);
  ScrollToCurrentSel(nb, view);
}

