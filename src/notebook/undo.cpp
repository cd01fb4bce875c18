// The undo journal. Saved trees hold plain names instead of variable references, so that a
// saved tree stays valid whatever happens to the declarations meanwhile; the compile after
// Undo turns the names into references again.
#include "notebook/undo.h"

#include <utility>
#include <vector>

#include "algebra/conclusions.h"
#include "algebra/equiv.h"
#include "algebra/knowledge.h"
#include "algebra/knowledge_effects.h"
#include "core/assertion_log.h"
#include "core/errors.h"
#include "core/messages.h"
#include "core/not_built.h"
#include "expr/constructors.h"
#include "expr/kinds.h"
#include "expr/obj.h"
#include "expr/theory_hooks.h"
#include "expr/tree_ops.h"
#include "expr/variables.h"
#include "notebook/hilite.h"
#include "notebook/key_edit.h"
#include "notebook/manip_driver.h"
#include "notebook/manip_replay.h"
#include "notebook/notebook.h"
#include "notebook/notebook_hooks.h"
#include "notebook/selection.h"
#include "notebook/session.h"
#include "notebook/shown_notebook.h"
#include "typeset/invalidate.h"

namespace {

// Turns every variable reference below the top node back into a plain name.
void decodeobj(Obj** tree) { DecodeVarsBelow(tree); }

Obj** DecodedCopy(Obj** tree) {
  Obj** c = DupObj(tree);
  decodeobj(c);
  return c;
}

// The journal of the notebook being worked on; null with none.
UndoJournal* Working() {
  Notebook* nb = WorkingNotebook();
  return nb ? &nb->undo : nullptr;
}

// The command made of steps being run (UndoAsOneStep): how deeply such commands are nested,
// whether their journal has been started, and whether it has been given up.
struct OneStep {
  int32_t depth = 0;
  bool begun = false;
  bool lost = false;
} gOneStep;

void ClearJournal(UndoJournal& j) {
  for (int32_t i = 0; i < j.nmods; ++i) {
    DisposeObjQuiet(j.saved[i]);
    j.saved[i] = nullptr;
  }
  j.nmods = 0;
  j.undoundo = 0;
  j.unrecorded = 0;
}

void EmptyJournal() {
  if (UndoJournal* j = Working()) ClearJournal(*j);
  NBMAYBE(eResetUndo);
}

// The command made of steps changed what its journal cannot hold: the journal keeps nothing of
// it (a part of it would put back a notebook that never was) and adds nothing more.
void LoseOneStep() {
  EmptyJournal();
  if (UndoJournal* j = Working()) j->unrecorded = 1;
  gOneStep.lost = true;
}

// The journal to add one entry to, or null when it takes no more.
UndoJournal* Journal(const char* noNotebook) {
  UndoJournal* j = Working();
  if (!j) {
    _oAssertionFailure(__FILE__, __LINE__, noNotebook);
    return nullptr;
  }
  if (gOneStep.depth > 0) {
    if (gOneStep.lost) return nullptr;
    StartUndo();
    // Full is kept for a journal that ran over; the whole command either fits or is not kept.
    if (j->nmods + 1 >= kUndoEntries) {
      LoseOneStep();
      return nullptr;
    }
  }
  return j->nmods < kUndoEntries ? j : nullptr;
}

void Add(UndoJournal& j, uint8_t mode, Obj** saved, Obj** parent, int32_t index) {
  j.saved[j.nmods] = saved;
  j.parent[j.nmods] = parent;
  j.index[j.nmods] = index;
  j.mode[j.nmods] = mode;
  j.otherParent[j.nmods] = nullptr;
  j.otherIndex[j.nmods] = 0;
  j.otherLevel[j.nmods] = 0;
  ++j.nmods;
}

// Entry `from` moved down to `to` while the journal is compacted.
void KeepEntry(UndoJournal& j, int32_t from, int32_t to) {
  j.saved[to] = j.saved[from];
  j.parent[to] = j.parent[from];
  j.index[to] = j.index[from];
  j.mode[to] = j.mode[from];
  j.otherParent[to] = j.otherParent[from];
  j.otherIndex[to] = j.otherIndex[from];
  j.otherLevel[to] = j.otherLevel[from];
}

// An assumption or a conclusion: the statements whose kind data is EquationData.
bool IsEquationStatement(Obj** s) {
  return (*s)->type == oKind::Assumption || (*s)->type == oKind::Conclusion;
}

void Touched(Obj** obj) {
  DeSizeObj(obj);
  Obj** prop = GetObjProp(obj);
  if (!prop || (*prop)->type != oKind::Conclusion) {
    ChangeNotebook();
    ChangeObj(obj);
  }
}

// Set when a statement Undo takes away held a part Undo had selected (an edit inside a
// conclusion is undone by restoring the edited copy, then removing it).
bool gSelectionTakenAway = false;

// True when node lies below outer.
bool Below(Obj** outer, Obj** node) {
  for (Obj** p = (*node)->parent; p; p = (*p)->parent)
    if (p == outer) return true;
  return false;
}

// Drops the selection entries that lie in node or are node.
void UnselectInside(Obj** node) {
  for (int32_t k = 0; WorkingSel()[k].obj;) {
    Obj** o = WorkingSel()[k].obj;
    if (o == node || Below(node, o)) {
      Unselect(o);
      k = 0;
    } else {
      ++k;
    }
  }
}

// A restored part is selected, in place of the selected parts inside it, unless it lies in a
// part already selected.
void SelectRestored(Obj** node) {
  for (int32_t k = 0; WorkingSel()[k].obj; ++k) {
    Obj** o = WorkingSel()[k].obj;
    if (o != node && Below(o, node)) return;
  }
  UnselectInside(node);
  Select(node, kWhole);
}

// True when node lies in a notebook's main theory (not in a tree the journal holds).
bool InNotebook(Obj** node) {
  for (; node; node = (*node)->parent)
    if ((*node)->type == oKind::MainTheory) return true;
  return false;
}

// live (a statement in the notebook) and held (a detached tree) exchange their records: live
// keeps its handle and its place and holds what held held (outline level included), and the
// other way round.
void SwapRecords(Obj** live, Obj** held) {
  Obj** parent = (*live)->parent;
  const int32_t index = (*live)->index;
  ForgetAllOwners();
  std::swap(*live, *held);
  SwapObjZones(live, held);
  (*live)->parent = parent;
  (*live)->index = index;
  (*held)->parent = nullptr;
  (*held)->index = -1;
  for (Obj** h : {live, held})
    for (int32_t k = FirstSubObj(h); k < (*h)->count; ++k)
      if (Obj** c = SubObj(h, k)) (*c)->parent = h;
}

void PlayEntry(UndoJournal& j, int32_t i) {
  Obj** parent = j.parent[i];
  int32_t index = j.index[i];
  switch (j.mode[i]) {
    case kUndoDeleted: {
      Obj** prop = j.saved[i];
      j.saved[i] = nullptr;
      InsertObj(parent, index, prop);
      DeSizeObj(prop);
      if ((*prop)->type != oKind::Conclusion) {
        ChangeNotebook();
        ChangeObj(prop);
      }
      ScrollToSel(prop, kWhole);
      SelectRestored(prop);  // what Undo brings back is what the next command acts on
      j.mode[i] = kUndoInserted;
      break;
    }
    case kUndoInserted: {
      Obj** prop = SubObj(parent, index);
      for (int32_t k = 0; WorkingSel()[k].obj; ++k) {
        Obj** o = WorkingSel()[k].obj;
        if (o == prop || Below(prop, o)) gSelectionTakenAway = true;
      }
      UnselectInside(prop);
      PropFuneral(prop);
      LiteDeSize(prop);
      TakeObj(parent, index);
      DeleteObj(parent, index, index + 1);
      decodeobj(prop);
      j.saved[i] = prop;
      j.mode[i] = kUndoDeleted;
      break;
    }
    case kUndoReplaced: {
      ObjHolder zero(nZero());
      if (Equivalent(parent, zero.get())) break;
      // A place that is gone (the entry was written against statements a later change took
      // away) takes nothing back: the journal keeps its copy, which SetObj would dispose.
      if (index < FirstSubObj(parent) || index >= (*parent)->count) break;
      Obj** live = SubObj(parent, index);
      if (live && j.saved[i] && IsTheory(parent)) {
        // A whole statement (a manipulation made in place): the statement keeps its handle, which
        // the conclusions derived from it name, and takes back what it was.
        UnselectInside(live);
        if ((*live)->type == oKind::Conclusion) DeQueueReManipulate(live);
        SwapRecords(live, j.saved[i]);
        if ((*live)->type == oKind::Conclusion || (*j.saved[i])->type == oKind::Conclusion)
          NoteDerivationChange();
        if ((*live)->type == oKind::Conclusion && (EqFlags(live) & kEquationOutOfDate))
          QueueReManipulate(live);
        ScrollToSel(live, kWhole);
        Touched(live);
        SelectRestored(live);
        decodeobj(j.saved[i]);
        break;
      }
      // What goes back into the journal leaves the selection first.
      if (Obj** leaving = SubObj(parent, index)) UnselectInside(leaving);
      Obj** current = TakeObj(parent, index);
      Obj** saved = j.saved[i];
      SetObj(parent, index, saved);
      ScrollToSel(saved, kWhole);
      Touched(saved);
      SelectRestored(saved);
      decodeobj(current);
      j.saved[i] = current;
      break;
    }
    case kUndoDerivation: {
      // The statement keeps its place and its handle (what depends on it names the handle);
      // only what makes it a conclusion changes hands with the journal's node.
      Obj** live = SubObj(parent, index);
      Obj** held = j.saved[i];
      if (!live || !held || !IsEquationStatement(live) || !IsEquationStatement(held)) break;
      DeQueueReManipulate(live);
      const EquationData was = *EqData(live);
      *EqData(live) = *EqData(held);
      *EqData(held) = was;
      std::swap((*live)->type, (*held)->type);
      NoteDerivationChange();
      if ((*live)->type == oKind::Conclusion && (EqFlags(live) & kEquationOutOfDate))
        QueueReManipulate(live);
      DeSizeObj(live);
      break;
    }
    case kUndoMoved: {
      // The statement itself goes back, so conclusions and graphs that name it still do.
      Obj** back = j.otherParent[i];
      int32_t backAt = j.otherIndex[i];
      Obj** prop = index >= FirstProp(parent) && index < (*parent)->count ? SubObj(parent, index) : nullptr;
      if (!prop || !back || backAt < FirstProp(back) || backAt > (*back)->count) break;
      const uint8_t level = (*prop)->level;
      LiteDeSize(prop);
      TakeObj(parent, index);
      DeleteObj(parent, index, index + 1);
      (*prop)->level = j.otherLevel[i];
      InsertObj(back, backAt, prop);
      // Either end may be a case theory the journal holds for now (Undo takes a case away
      // before it moves the statements out of it, and Redo moves them in before the case
      // comes back): only what is in the notebook is laid out and selected.
      UnselectInside(prop);
      if (InNotebook(parent)) DeSizeObj(parent);
      if (InNotebook(back)) {
        InvalidateSizeUpward(prop);
        DeSizeObj(back);
        SelectRestored(prop);
      }
      j.otherParent[i] = parent;
      j.otherIndex[i] = index;
      j.otherLevel[i] = level;
      j.parent[i] = back;
      j.index[i] = backAt;
      break;
    }
    case kUndoGraph: {
      Obj** g = index >= FirstProp(parent) && index < (*parent)->count ? SubObj(parent, index) : nullptr;
      if (g && IsGraph(g) && KnowledgeEffects().DeQualifyGraph) KnowledgeEffects().DeQualifyGraph(g, 0);
      break;
    }
    default:
      break;
  }
}

// Drops the derivation entries whose saved conclusion names prop among its sources.
void DropDerivationsNaming(UndoJournal& j, Obj** prop) {
  int32_t kept = 0;
  for (int32_t i = 0; i < j.nmods; ++i) {
    if (j.mode[i] == kUndoDerivation && j.saved[i] && DependsOn(j.saved[i], prop)) {
      DisposeObjQuiet(j.saved[i]);
      j.saved[i] = nullptr;
      continue;
    }
    KeepEntry(j, i, kept);
    ++kept;
  }
  for (int32_t i = kept; i < j.nmods; ++i) j.saved[i] = nullptr;
  j.nmods = kept;
}

}  // namespace

void ResetUndo(Notebook& nb) { ClearJournal(nb.undo); }

void ResetUndo() {
  if (gOneStep.depth > 0) {
    if (!gOneStep.lost) LoseOneStep();
    return;
  }
  EmptyJournal();
}

void StartUndo() {
  if (gOneStep.depth == 0) {
    EmptyJournal();
    return;
  }
  if (gOneStep.begun || gOneStep.lost) return;
  gOneStep.begun = true;
  EmptyJournal();
}

UndoAsOneStep::UndoAsOneStep() {
  if (gOneStep.depth++ == 0) gOneStep = OneStep{1, false, false};
}

UndoAsOneStep::~UndoAsOneStep() { --gOneStep.depth; }

void ForgetUndoInside(Obj** tree) {
  UndoJournal* j = Working();
  if (!j || !tree) return;
  auto inside = [tree](Obj** node) {
    for (; node; node = (*node)->parent)
      if (node == tree) return true;
    return false;
  };
  int32_t kept = 0;
  for (int32_t i = 0; i < j->nmods; ++i) {
    if (inside(j->parent[i]) || (j->mode[i] == kUndoMoved && inside(j->otherParent[i]))) {
      DisposeObjQuiet(j->saved[i]);
      j->saved[i] = nullptr;
      continue;
    }
    KeepEntry(*j, i, kept);
    ++kept;
  }
  for (int32_t i = kept; i < j->nmods; ++i) j->saved[i] = nullptr;
  j->nmods = kept;
}

void UndoSave(Obj** parent, int32_t index) {
  UndoJournal* j = Journal("UndoSave no notebook");
  if (!j) return;
  Obj** copy = nullptr;
  Obj** child = SubObj(parent, index);
  // A cancel during a long copy must not leave a journal that restores only part of the
  // command: the journal is reset and the command goes on.
  int16_t err = oCatchError([&] { copy = child ? DecodedCopy(child) : nullptr; });
  if (err) {
    oDropError();
    ResetUndo();
    return;
  }
  Add(*j, kUndoReplaced, copy, parent, index);
  if (j->nmods >= kUndoEntries) _oAssertionFailure(__FILE__, __LINE__, "UndoSaveOflow");
}

void SingleUndoSave(Obj** obj) {
  ResetUndo();
  if ((*obj)->parent) UndoSave((*obj)->parent, (*obj)->index);
}

void UndoSavePropDel(Obj** prop) {
  UndoJournal* j = Journal("UndoSavePropDel");
  if (!j) return;
  Obj** copy = nullptr;
  int16_t err = oCatchError([&] { copy = DecodedCopy(prop); });
  if (err) {
    oDropError();
    ResetUndo();
    return;
  }
  Add(*j, kUndoDeleted, copy, (*prop)->parent, (*prop)->index);
}

void UndoSavePropIns(Obj** prop) {
  UndoJournal* j = Journal("UndoSavePropIns");
  if (!j) return;
  Add(*j, kUndoInserted, nullptr, (*prop)->parent, (*prop)->index);
}

void UndoSaveDeclarationIns(Obj** decl) {
  if (gOneStep.depth > 0 && !gOneStep.lost && (*decl)->parent) UndoSavePropIns(decl);
}

void UndoSaveAnsweredDeclaration(Obj** decl) {
  // Inside a command made of steps the insertion was journalled as it happened: a second entry
  // would take another statement out with it.
  if (gOneStep.depth == 0 && (*decl)->parent) UndoSavePropIns(decl);
}

void UndoSavePropMove(Obj** prop, Obj** was, int32_t from, uint8_t level) {
  UndoJournal* j = Journal("UndoSavePropMove");
  if (!j || !(*prop)->parent) return;
  Add(*j, kUndoMoved, nullptr, (*prop)->parent, (*prop)->index);
  j->otherParent[j->nmods - 1] = was;
  j->otherIndex[j->nmods - 1] = from;
  j->otherLevel[j->nmods - 1] = level;
  if (j->nmods >= kUndoEntries) _oAssertionFailure(__FILE__, __LINE__, "UndoSaveOflow");
}

void UndoSaveDependants(Obj** prop) {
  Obj** top = (*prop)->parent;
  if (!top) return;
  // The conclusions and graphs below prop's theory (in theories inside it too) that name prop.
  std::vector<Obj**> dependants;
  std::vector<Obj**> theories{top};
  if ((*top)->type == oKind::Conclusion && DependsOn(top, prop)) dependants.push_back(top);
  while (!theories.empty()) {
    Obj** t = theories.back();
    theories.pop_back();
    if (!IsTheory(t)) continue;
    for (int32_t i = FirstProp(t); i < (*t)->count; ++i) {
      Obj** s = SubObj(t, i);
      if (!s) continue;
      if (((*s)->type == oKind::Conclusion || IsGraph(s)) && DependsOn(s, prop)) dependants.push_back(s);
      if (IsTheory(s)) theories.push_back(s);
    }
  }
  if (dependants.empty()) return;
  UndoJournal* j = Journal("UndoSaveDependants");
  // Room for all of them and for prop's own entry, or none: an entry that restores a link to
  // a statement the journal does not hold would name a disposed one.
  if (!j || j->nmods + static_cast<int32_t>(dependants.size()) + 1 >= kUndoEntries) {
    if (j && gOneStep.depth > 0) LoseOneStep();
    return;
  }
  for (Obj** d : dependants) {
    if (IsGraph(d)) {
      Add(*j, kUndoGraph, nullptr, (*d)->parent, (*d)->index);
      continue;
    }
    Obj** copy = nullptr;
    int16_t err = oCatchError([&] { copy = DecodedCopy(d); });
    if (err) {
      oDropError();
      DropDerivationsNaming(*j, prop);
      return;
    }
    Add(*j, kUndoDerivation, copy, (*d)->parent, (*d)->index);
  }
}

void UndoTakePropDel(Obj** prop) {
  Obj** parent = (*prop)->parent;
  if (!parent) return;
  int32_t index = (*prop)->index;
  UndoJournal* j = Journal("UndoTakePropDel");
  if (!j) {
    if (UndoJournal* w = Working()) DropDerivationsNaming(*w, prop);
    DeleteObj(parent, index, index + 1);
    return;
  }
  TakeObj(parent, index);
  DeleteObj(parent, index, index + 1);
  decodeobj(prop);
  Add(*j, kUndoDeleted, prop, parent, index);
}

void UndoForgetInsertion(Obj** prop) {
  UndoJournal* j = Working();
  Obj** theory = prop ? (*prop)->parent : nullptr;
  if (!j || !theory || j->nmods == 0) return;
  const int32_t now = (*prop)->index;
  // True when node is prop or lies inside it.
  auto inProp = [prop](Obj** node) {
    for (; node; node = (*node)->parent)
      if (node == prop) return true;
    return false;
  };
  // What becomes of each entry when prop leaves the journal's history.
  enum Fate : uint8_t { kKeep, kShift, kDrop };
  std::vector<Fate> fate(static_cast<size_t>(j->nmods));
  // Follows prop from the insertion recorded by entry e through the entries after it: true when
  // it ends where prop is now, with fate saying what each later entry becomes. Insertions and
  // deletions in prop's theory move prop; an entry that names prop's place after it names one
  // place less without prop; an entry about prop itself or inside it goes with prop.
  auto follow = [&](int32_t e) {
    int32_t at = j->index[e];
    for (int32_t f = e + 1; f < j->nmods; ++f) {
      fate[static_cast<size_t>(f)] = kKeep;
      if (inProp(j->parent[f])) {
        fate[static_cast<size_t>(f)] = kDrop;
        continue;
      }
      if (j->mode[f] == kUndoMoved && (j->parent[f] == theory || j->otherParent[f] == theory)) return false;
      if (j->parent[f] != theory) continue;
      const int32_t k = j->index[f];
      switch (j->mode[f]) {
        case kUndoInserted:
          if (k <= at)
            ++at;
          else
            fate[static_cast<size_t>(f)] = kShift;
          break;
        case kUndoDeleted:
          if (k == at) return false;  // prop was deleted: the entry was another statement's
          if (k < at)
            --at;
          else
            fate[static_cast<size_t>(f)] = kShift;
          break;
        default:
          if (k == at)
            fate[static_cast<size_t>(f)] = kDrop;
          else if (k > at)
            fate[static_cast<size_t>(f)] = kShift;
          break;
      }
    }
    return at == now;
  };
  int32_t e = j->nmods - 1;
  for (; e >= 0; --e)
    if (j->mode[e] == kUndoInserted && j->parent[e] == theory && follow(e)) break;
  if (e < 0) {
    // Its insertion is not in the journal: the journal agrees with the deletion only when no
    // entry names a place in its theory or inside it.
    for (int32_t f = 0; f < j->nmods; ++f)
      if (j->parent[f] == theory || inProp(j->parent[f]) ||
          (j->mode[f] == kUndoMoved && j->otherParent[f] == theory)) {
        if (gOneStep.depth > 0)
          LoseOneStep();
        else
          EmptyJournal();
        return;
      }
    return;
  }
  fate[static_cast<size_t>(e)] = kDrop;
  int32_t kept = 0;
  for (int32_t f = 0; f < j->nmods; ++f) {
    const Fate what = f < e ? kKeep : fate[static_cast<size_t>(f)];
    if (what == kDrop) {
      DisposeObjQuiet(j->saved[f]);
      j->saved[f] = nullptr;
      continue;
    }
    if (what == kShift) --j->index[f];
    KeepEntry(*j, f, kept);
    ++kept;
  }
  for (int32_t f = kept; f < j->nmods; ++f) j->saved[f] = nullptr;
  j->nmods = kept;
}

void ElevateUndo(Obj** node) {
  UndoJournal* j = Working();
  if (!j || !(*node)->parent) return;
  for (int32_t i = 0; i < j->nmods; ++i) {
    if (j->mode[i] != kUndoReplaced || j->parent[i] != node) continue;
    Obj** copy = DupObj(node);
    SetObj(copy, j->index[i], j->saved[i]);
    decodeobj(copy);
    j->saved[i] = copy;
    j->parent[i] = (*node)->parent;
    j->index[i] = (*node)->index;
    return;
  }
}

UndoJournal* WorkingJournal() { return Working(); }

namespace {
// Plays nb's journal (backwards, or forwards again after an Undo) and leaves the selection on
// what came back, the notebook compiled.
void PlayJournal(Notebook& nb) {
  UndoJournal& j = nb.undo;
  ++nb.edits;
  ZeroTheSel();
  // Where a statement holding a restored part was taken away: the statement before it is
  // selected when nothing else is.
  gSelectionTakenAway = false;
  Obj** removedFrom = nullptr;
  int32_t removedAt = 0;
  auto play = [&](int32_t i) {
    const bool removes = j.mode[i] == kUndoInserted;
    const auto from = j.parent[i];
    const auto at = j.index[i];
    PlayEntry(j, i);
    if (removes) {
      removedFrom = from;
      removedAt = at;
    }
  };
  if (j.undoundo) {
    for (int32_t i = 0; i < j.nmods; ++i) play(i);
  } else {
    for (int32_t i = j.nmods - 1; i >= 0; --i) play(i);
  }
  // The journal turns as soon as its entries are played: compiling the notebook below may raise
  // (a name to be declared), and a journal left unturned would play the same way again.
  j.undoundo = !j.undoundo;
  // Whatever went back into the journal leaves the selection (the journal frees it later).
  Sel* sel = WorkingSel();
  for (int32_t k = 0; sel[k].obj;) {
    if (WentAway(&sel[k])) {
      for (int32_t m = k; sel[m].obj; ++m) sel[m] = sel[m + 1];
    } else {
      ++k;
    }
  }
  if (!sel[0].obj && gSelectionTakenAway && removedFrom && removedAt - 1 >= FirstProp(removedFrom) &&
      removedAt - 1 < (*removedFrom)->count)
    if (Obj** before = SubObj(removedFrom, removedAt - 1)) Select(before, kWhole);
  Compile(nb.mainTheory);
  HiliteSel(1);
}
}  // namespace

bool UndoTakeBackStep(Notebook* nb) {
  if (!nb || gOneStep.depth == 0 || gOneStep.lost) return false;
  if (!gOneStep.begun || nb->undo.nmods == 0) return true;
  nb->undo.undoundo = 0;
  HiliteSel(0);
  DeDrawNotebook(nb);
  PlayJournal(*nb);
  // What was taken back is no change to undo: the journal starts again at the next change.
  ClearJournal(nb->undo);
  gOneStep.begun = false;
  return true;
}

void DoUndo() {
  NBMAYBE(StopMovingGraphs);
  if (NotebookHooks().DoCommentUndo && NotebookHooks().DoCommentUndo()) return;
  Notebook* nb = WorkingNotebook();
  if (!nb) return;
  UndoJournal& j = nb->undo;
  if (j.nmods >= kUndoEntries) oErrorDialog(kErrUndoIncomplete);
  DeDrawNotebook(nb);
  if (j.nmods == 0) {
    // Nothing to take back is said, never passed over in silence.
    if (j.unrecorded)
      oInfoDialog(kInfoUndoUnrecorded);
    else
      oInfoDialogNaming(kMsgNothingToChange, RunningCommandTitle().empty() ? "Undo" : RunningCommandTitle());
    return;
  }
  HiliteSel(0);
  PlayJournal(*nb);
}
