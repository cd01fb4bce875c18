// The undo journal. Saved trees hold plain names instead of variable references, so that a
// saved tree stays valid whatever happens to the declarations meanwhile; the compile after
// Undo turns the names into references again.
#include "notebook/undo.h"

#include "algebra/conclusions.h"
#include "algebra/equiv.h"
#include "algebra/knowledge.h"
#include "core/assertion_log.h"
#include "core/errors.h"
#include "core/messages.h"
#include "expr/constructors.h"
#include "expr/kinds.h"
#include "expr/obj.h"
#include "expr/theory_hooks.h"
#include "expr/tree_ops.h"
#include "expr/variables.h"
#include "notebook/hilite.h"
#include "notebook/notebook.h"
#include "notebook/notebook_hooks.h"
#include "notebook/selection.h"
#include "notebook/session.h"
#include "typeset/invalidate.h"

namespace {

void DecodeBelow(Obj** node, void*) {
  for (int32_t i = FirstSubObj(node); i < (*node)->count; ++i) {
    Obj** c = SubObj(node, i);
    if (c && (*c)->type == 'v') DecodeVar(c);
  }
}

// Turns every variable reference below the top node back into a plain name.
void decodeobj(Obj** tree) {
  if (tree) TravObj(tree, DecodeBelow, [](Obj**, void*) {});
}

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

UndoJournal* Journal(const char* noNotebook) {
  UndoJournal* j = Working();
  if (!j) {
    _oAssertionFailure(__FILE__, __LINE__, noNotebook);
    return nullptr;
  }
  return j->nmods < kUndoEntries ? j : nullptr;
}

void Add(UndoJournal& j, uint8_t mode, Obj** saved, Obj** parent, int32_t index) {
  j.saved[j.nmods] = saved;
  j.parent[j.nmods] = parent;
  j.index[j.nmods] = index;
  j.mode[j.nmods] = mode;
  ++j.nmods;
}

void Touched(Obj** obj) {
  DeSizeObj(obj);
  Obj** prop = GetObjProp(obj);
  if (!prop || (*prop)->type != oKind::Conclusion) ChangeObj(obj);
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
      if ((*prop)->type != oKind::Conclusion) ChangeObj(prop);
      ScrollToSel(prop, kWhole);
      j.mode[i] = kUndoInserted;
      break;
    }
    case kUndoInserted: {
      Obj** prop = SubObj(parent, index);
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
      Obj** current = TakeObj(parent, index);
      Obj** saved = j.saved[i];
      SetObj(parent, index, saved);
      ScrollToSel(saved, kWhole);
      Touched(saved);
      decodeobj(current);
      j.saved[i] = current;
      break;
    }
    default:
      break;
  }
}

}  // namespace

void ResetUndo(Notebook& nb) {
  UndoJournal& j = nb.undo;
  for (int32_t i = 0; i < j.nmods; ++i) {
    DisposeObjQuiet(j.saved[i]);
    j.saved[i] = nullptr;
  }
  j.nmods = 0;
  j.undoundo = 0;
}

void ResetUndo() {
  if (Notebook* nb = WorkingNotebook()) ResetUndo(*nb);
  NBMAYBE(eResetUndo);
}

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
    if (inside(j->parent[i])) {
      DisposeObjQuiet(j->saved[i]);
      j->saved[i] = nullptr;
      continue;
    }
    j->saved[kept] = j->saved[i];
    j->parent[kept] = j->parent[i];
    j->index[kept] = j->index[i];
    j->mode[kept] = j->mode[i];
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

void DoUndo() {
  NBMAYBE(StopMovingGraphs);
  if (NotebookHooks().DoCommentUndo && NotebookHooks().DoCommentUndo()) return;
  Notebook* nb = WorkingNotebook();
  if (!nb) return;
  UndoJournal& j = nb->undo;
  if (j.nmods >= kUndoEntries) oErrorDialog(kErrUndoIncomplete);
  DeDrawNotebook(nb);
  if (j.nmods == 0) return;
  HiliteSel(0);
  ZeroTheSel();
  if (j.undoundo) {
    for (int32_t i = 0; i < j.nmods; ++i) PlayEntry(j, i);
  } else {
    for (int32_t i = j.nmods - 1; i >= 0; --i) PlayEntry(j, i);
  }
  Compile(nb->mainTheory);
  HiliteSel(1);
  j.undoundo = !j.undoundo;
}
