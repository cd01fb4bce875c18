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
#include "typeset/invalidate.h"

Obj*** modobj = nullptr;
Obj*** modparent = nullptr;
int32_t* modindex = nullptr;
uint8_t* modmode = nullptr;
int32_t nmods = 0;
uint8_t undoundo = 0;
Notebook* modnotebook = nullptr;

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

bool Journal(const char* neverReset) {
  if (!modobj) {
    _oAssertionFailure(__FILE__, __LINE__, neverReset);
    return false;
  }
  return nmods < kUndoEntries;
}

void Add(uint8_t mode, Obj** saved, Obj** parent, int32_t index) {
  modobj[nmods] = saved;
  modparent[nmods] = parent;
  modindex[nmods] = index;
  modmode[nmods] = mode;
  ++nmods;
  modnotebook = ActiveNotebook;
}

void Touched(Obj** obj) {
  DeSizeObj(obj);
  Obj** prop = GetObjProp(obj);
  if (!prop || (*prop)->type != 'C') ChangeObj(obj);
}

void PlayEntry(int32_t i) {
  Obj** parent = modparent[i];
  int32_t index = modindex[i];
  switch (modmode[i]) {
    case kUndoDeleted: {
      Obj** prop = modobj[i];
      modobj[i] = nullptr;
      InsertObj(parent, index, prop);
      DeSizeObj(prop);
      if ((*prop)->type != 'C') ChangeObj(prop);
      ScrollToSel(prop, kWhole);
      modmode[i] = kUndoInserted;
      break;
    }
    case kUndoInserted: {
      Obj** prop = SubObj(parent, index);
      PropFuneral(prop);
      LiteDeSize(prop);
      TakeObj(parent, index);
      DeleteObj(parent, index, index + 1);
      decodeobj(prop);
      modobj[i] = prop;
      modmode[i] = kUndoDeleted;
      break;
    }
    case kUndoReplaced: {
      ObjHolder zero(nZero());
      if (Equivalent(parent, zero.get())) break;
      Obj** current = TakeObj(parent, index);
      Obj** saved = modobj[i];
      SetObj(parent, index, saved);
      ScrollToSel(saved, kWhole);
      Touched(saved);
      decodeobj(current);
      modobj[i] = current;
      break;
    }
    default:
      break;
  }
}

}  // namespace

void ResetUndo() {
  if (!modobj) {
    modobj = new Obj**[kUndoEntries]();
    modparent = new Obj**[kUndoEntries]();
    modindex = new int32_t[kUndoEntries]();
    modmode = new uint8_t[kUndoEntries]();
  }
  for (int32_t i = 0; i < nmods; ++i) {
    DisposeObjQuiet(modobj[i]);
    modobj[i] = nullptr;
  }
  nmods = 0;
  undoundo = 0;
  modnotebook = nullptr;
  NBMAYBE(eResetUndo);
}

void FreeUndoJournal() {
  if (!modobj) return;
  ResetUndo();
  delete[] modobj;
  delete[] modparent;
  delete[] modindex;
  delete[] modmode;
  modobj = modparent = nullptr;
  modindex = nullptr;
  modmode = nullptr;
}

void ForgetUndoOf(Notebook* nb) {
  if (modnotebook == nb && modobj) ResetUndo();
}

void ForgetUndoInside(Obj** tree) {
  if (!modobj || !tree) return;
  auto inside = [tree](Obj** node) {
    for (; node; node = (*node)->parent)
      if (node == tree) return true;
    return false;
  };
  int32_t kept = 0;
  for (int32_t i = 0; i < nmods; ++i) {
    if (inside(modparent[i])) {
      DisposeObjQuiet(modobj[i]);
      modobj[i] = nullptr;
      continue;
    }
    modobj[kept] = modobj[i];
    modparent[kept] = modparent[i];
    modindex[kept] = modindex[i];
    modmode[kept] = modmode[i];
    ++kept;
  }
  for (int32_t i = kept; i < nmods; ++i) modobj[i] = nullptr;
  nmods = kept;
}

void UndoSave(Obj** parent, int32_t index) {
  if (!Journal("UndoSave no reset")) return;
  if (modnotebook && modnotebook != ActiveNotebook)
    _oAssertionFailure(__FILE__, __LINE__, "UndoSaveNB");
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
  Add(kUndoReplaced, copy, parent, index);
  if (nmods >= kUndoEntries) _oAssertionFailure(__FILE__, __LINE__, "UndoSaveOflow");
}

void SingleUndoSave(Obj** obj) {
  ResetUndo();
  if ((*obj)->parent) UndoSave((*obj)->parent, (*obj)->index);
}

void UndoSavePropDel(Obj** prop) {
  if (!Journal("UndoSavePropDel")) return;
  Obj** copy = nullptr;
  int16_t err = oCatchError([&] { copy = DecodedCopy(prop); });
  if (err) {
    oDropError();
    ResetUndo();
    return;
  }
  Add(kUndoDeleted, copy, (*prop)->parent, (*prop)->index);
}

void UndoSavePropIns(Obj** prop) {
  if (!Journal("UndoSavePropIns")) return;
  Add(kUndoInserted, nullptr, (*prop)->parent, (*prop)->index);
}

void ElevateUndo(Obj** node) {
  if (!modobj || !(*node)->parent) return;
  for (int32_t i = 0; i < nmods; ++i) {
    if (modmode[i] != kUndoReplaced || modparent[i] != node) continue;
    Obj** copy = DupObj(node);
    SetObj(copy, modindex[i], modobj[i]);
    decodeobj(copy);
    modobj[i] = copy;
    modparent[i] = (*node)->parent;
    modindex[i] = (*node)->index;
    return;
  }
}

void DoUndo() {
  NBMAYBE(StopMovingGraphs);
  if (NotebookHooks().DoCommentUndo && NotebookHooks().DoCommentUndo()) return;
  if (!ActiveNotebook || modnotebook != ActiveNotebook) return;
  if (nmods >= kUndoEntries) oErrorDialog(kErrUndoIncomplete);
  DeDrawNotebook(modnotebook);
  if (nmods == 0) return;
  HiliteSel(0);
  ZeroTheSel();
  if (undoundo) {
    for (int32_t i = 0; i < nmods; ++i) PlayEntry(i);
  } else {
    for (int32_t i = nmods - 1; i >= 0; --i) PlayEntry(i);
  }
  Compile(MainTheory);
  HiliteSel(1);
  undoundo = !undoundo;
}
