// One level of undo: a journal of the changes the last command made to the statements of one
// notebook. Undo plays it backwards, the next Undo forwards again, alternately.
#pragma once

#include <cstdint>

struct Obj;
class Notebook;

inline constexpr int32_t kUndoEntries = 251;
inline constexpr int16_t kErrUndoIncomplete = 13329;

enum : uint8_t { kUndoReplaced = 2, kUndoDeleted = 3, kUndoInserted = 4 };

void ResetUndo();
void UndoSave(Obj** parent, int32_t index);
void SingleUndoSave(Obj** obj);
void UndoSavePropDel(Obj** prop);
void UndoSavePropIns(Obj** prop);
void ElevateUndo(Obj** node);
void DoUndo();
// Called when a notebook is deleted: a journal of it is reset so that no stale handle can be
// replayed into a later notebook.
void ForgetUndoOf(Notebook* nb);
// Drops the entries whose parent is tree or lies inside it, before tree's contents are
// replaced wholesale (a replayed conclusion): their parents would be freed nodes afterwards.
void ForgetUndoInside(Obj** tree);
// Frees the journal's arrays (tests and program end).
void FreeUndoJournal();
