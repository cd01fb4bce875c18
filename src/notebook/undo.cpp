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
#include "notebook/key_edit.h"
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

bool Journal(const char* neverReset) {
  if (!Session.modobj) {
    _oAssertionFailure(__FILE__, __LINE__, neverReset);
    return false;
  }
  return Session.nmods < kUndoEntries;
}

void Add(uint8_t mode, Obj** saved, Obj** parent, int32_t index) {
  Session.modobj[Session.nmods] = saved;
  Session.modparent[Session.nmods] = parent;
  Session.modindex[Session.nmods] = index;
  Session.modmode[Session.nmods] = mode;
  ++Session.nmods;
  Session.modnotebook = Session.ActiveNotebook;
}

void Touched(Obj** obj) {
  DeSizeObj(obj);
  Obj** prop = GetObjProp(obj);
  if (!prop || (*prop)->type != 'C') ChangeObj(obj);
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
  for (int32_t k = 0; Session.TheSelection[k].obj;) {
    Obj** o = Session.TheSelection[k].obj;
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
  for (int32_t k = 0; Session.TheSelection[k].obj; ++k) {
    Obj** o = Session.TheSelection[k].obj;
    if (o != node && Below(o, node)) return;
  }
  UnselectInside(node);
  Select(node, kWhole);
}

void PlayEntry(int32_t i) {
  Obj** parent = Session.modparent[i];
  int32_t index = Session.modindex[i];
  switch (Session.modmode[i]) {
    case kUndoDeleted: {
      Obj** prop = Session.modobj[i];
      Session.modobj[i] = nullptr;
      InsertObj(parent, index, prop);
      DeSizeObj(prop);
      if ((*prop)->type != 'C') ChangeObj(prop);
      ScrollToSel(prop, kWhole);
      SelectRestored(prop);  // what Undo brings back is what the next command acts on
      Session.modmode[i] = kUndoInserted;
      break;
    }
    case kUndoInserted: {
      Obj** prop = SubObj(parent, index);
      for (int32_t k = 0; Session.TheSelection[k].obj; ++k) {
        Obj** o = Session.TheSelection[k].obj;
        if (o == prop || Below(prop, o)) gSelectionTakenAway = true;
      }
      UnselectInside(prop);
      PropFuneral(prop);
      LiteDeSize(prop);
      TakeObj(parent, index);
      DeleteObj(parent, index, index + 1);
      decodeobj(prop);
      Session.modobj[i] = prop;
      Session.modmode[i] = kUndoDeleted;
      break;
    }
    case kUndoReplaced: {
      ObjHolder zero(nZero());
      if (Equivalent(parent, zero.get())) break;
      // What goes back into the journal leaves the selection first.
      if (Obj** leaving = SubObj(parent, index)) UnselectInside(leaving);
      Obj** current = TakeObj(parent, index);
      Obj** saved = Session.modobj[i];
      SetObj(parent, index, saved);
      ScrollToSel(saved, kWhole);
      Touched(saved);
      SelectRestored(saved);
      decodeobj(current);
      Session.modobj[i] = current;
      break;
    }
    default:
      break;
  }
}

}  // namespace

void ResetUndo() {
  if (!Session.modobj) {
    Session.modobj = new Obj**[kUndoEntries]();
    Session.modparent = new Obj**[kUndoEntries]();
    Session.modindex = new int32_t[kUndoEntries]();
    Session.modmode = new uint8_t[kUndoEntries]();
  }
  for (int32_t i = 0; i < Session.nmods; ++i) {
    DisposeObjQuiet(Session.modobj[i]);
    Session.modobj[i] = nullptr;
  }
  Session.nmods = 0;
  Session.undoundo = 0;
  Session.modnotebook = nullptr;
  NBMAYBE(eResetUndo);
}

void FreeUndoJournal() {
  if (!Session.modobj) return;
  ResetUndo();
  delete[] Session.modobj;
  delete[] Session.modparent;
  delete[] Session.modindex;
  delete[] Session.modmode;
  Session.modobj = Session.modparent = nullptr;
  Session.modindex = nullptr;
  Session.modmode = nullptr;
}

void ForgetUndoOf(Notebook* nb) {
  if (Session.modnotebook == nb && Session.modobj) ResetUndo();
}

void ForgetUndoInside(Obj** tree) {
  if (!Session.modobj || !tree) return;
  auto inside = [tree](Obj** node) {
    for (; node; node = (*node)->parent)
      if (node == tree) return true;
    return false;
  };
  int32_t kept = 0;
  for (int32_t i = 0; i < Session.nmods; ++i) {
    if (inside(Session.modparent[i])) {
      DisposeObjQuiet(Session.modobj[i]);
      Session.modobj[i] = nullptr;
      continue;
    }
    Session.modobj[kept] = Session.modobj[i];
    Session.modparent[kept] = Session.modparent[i];
    Session.modindex[kept] = Session.modindex[i];
    Session.modmode[kept] = Session.modmode[i];
    ++kept;
  }
  for (int32_t i = kept; i < Session.nmods; ++i) Session.modobj[i] = nullptr;
  Session.nmods = kept;
}

void UndoSave(Obj** parent, int32_t index) {
  if (!Journal("UndoSave no reset")) return;
  if (Session.modnotebook && Session.modnotebook != Session.ActiveNotebook)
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
  if (Session.nmods >= kUndoEntries) _oAssertionFailure(__FILE__, __LINE__, "UndoSaveOflow");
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
  if (!Session.modobj || !(*node)->parent) return;
  for (int32_t i = 0; i < Session.nmods; ++i) {
    if (Session.modmode[i] != kUndoReplaced || Session.modparent[i] != node) continue;
    Obj** copy = DupObj(node);
    SetObj(copy, Session.modindex[i], Session.modobj[i]);
    decodeobj(copy);
    Session.modobj[i] = copy;
    Session.modparent[i] = (*node)->parent;
    Session.modindex[i] = (*node)->index;
    return;
  }
}

void DoUndo() {
  NBMAYBE(StopMovingGraphs);
  if (NotebookHooks().DoCommentUndo && NotebookHooks().DoCommentUndo()) return;
  if (!Session.ActiveNotebook || Session.modnotebook != Session.ActiveNotebook) return;
  if (Session.nmods >= kUndoEntries) oErrorDialog(kErrUndoIncomplete);
  DeDrawNotebook(Session.modnotebook);
  if (Session.nmods == 0) return;
  HiliteSel(0);
  ZeroTheSel();
  // Where a statement holding a restored part was taken away: the statement before it is
  // selected when nothing else is.
  gSelectionTakenAway = false;
  Obj** removedFrom = nullptr;
  int32_t removedAt = 0;
  auto play = [&](int32_t i) {
    const bool removes = Session.modmode[i] == kUndoInserted;
    PlayEntry(i);
    if (removes) {
      removedFrom = Session.modparent[i];
      removedAt = Session.modindex[i];
    }
  };
  if (Session.undoundo) {
    for (int32_t i = 0; i < Session.nmods; ++i) play(i);
  } else {
    for (int32_t i = Session.nmods - 1; i >= 0; --i) play(i);
  }
  // Whatever went back into the journal leaves the selection (the journal frees it later).
  for (int32_t k = 0; Session.TheSelection[k].obj;) {
    if (WentAway(&Session.TheSelection[k])) {
      for (int32_t m = k; Session.TheSelection[m].obj; ++m) Session.TheSelection[m] = Session.TheSelection[m + 1];
    } else {
      ++k;
    }
  }
  if (!Session.TheSelection[0].obj && gSelectionTakenAway && removedFrom && removedAt - 1 >= FirstProp(removedFrom) &&
      removedAt - 1 < (*removedFrom)->count)
    if (Obj** before = SubObj(removedFrom, removedAt - 1)) Select(before, kWhole);
  Compile(MainTheory);
  HiliteSel(1);
  Session.undoundo = !Session.undoundo;
}
