// One level of undo: each notebook's journal of the changes its last command made to its
// statements (UndoJournal, notebook_state.h). Undo plays it backwards, the next Undo forwards
// again, alternately. The functions without a notebook journal into the working notebook's.
#pragma once

#include <cstdint>

#include "notebook/notebook_state.h"

struct Obj;
class Notebook;

inline constexpr int16_t kErrUndoIncomplete = 13329;

enum : uint8_t { kUndoReplaced = 2, kUndoDeleted = 3, kUndoInserted = 4 };

void ResetUndo(Notebook& nb);
void ResetUndo();
void UndoSave(Obj** parent, int32_t index);
void SingleUndoSave(Obj** obj);
void UndoSavePropDel(Obj** prop);
void UndoSavePropIns(Obj** prop);
void ElevateUndo(Obj** node);
void DoUndo();
// The working notebook's journal; null with no notebook.
UndoJournal* WorkingJournal();
// Drops the entries whose parent is tree or lies inside it, before tree's contents are
// replaced wholesale (a replayed conclusion): their parents would be freed nodes afterwards.
void ForgetUndoInside(Obj** tree);
