// One level of undo: each notebook's journal of the changes its last command made to its
// statements (UndoJournal, notebook_state.h). Undo plays it backwards, the next Undo forwards
// again, alternately. The functions without a notebook journal into the working notebook's.
#pragma once

#include <cstdint>

#include "notebook/notebook_state.h"

struct Obj;
class Notebook;

inline constexpr int16_t kErrUndoIncomplete = 13329;
// Said before a command whose changes the journal could not hold whole; it then keeps none.
inline constexpr int16_t kInfoTooBigToUndo = 13332;

// kUndoDerivation: the entry's saved node holds what a conclusion at parent/index was as a
// conclusion (kind, steps, sources); playing it swaps that with what the statement has now.
// kUndoMoved: the statement at parent/index was moved there from another place; playing it
// moves the statement itself back (what depends on it keeps naming it) and the entry then
// records the way forward again.
// kUndoGraph: the graph at parent/index was drawn from a statement the command removed; playing
// it either way has the graph computed again from what the notebook then holds.
enum : uint8_t {
  kUndoReplaced = 2,
  kUndoDeleted = 3,
  kUndoInserted = 4,
  kUndoDerivation = 5,
  kUndoMoved = 6,
  kUndoGraph = 7
};

void ResetUndo(Notebook& nb);
void ResetUndo();
void UndoSave(Obj** parent, int32_t index);
void SingleUndoSave(Obj** obj);
void UndoSavePropDel(Obj** prop);
void UndoSavePropIns(Obj** prop);
// Journals a move that has just happened: prop, now in its theory, was at index `from` of theory
// `was` with outline level `level`.
void UndoSavePropMove(Obj** prop, Obj** was, int32_t from, uint8_t level);
// Removing a statement turns the conclusions derived from it into assumptions and has the graphs
// drawn from it computed without it (PropFuneral): called before that, it journals what each of
// those conclusions is and which graphs those are, so that Undo gives the conclusions back their
// steps and their link to the statement, and draws the graphs from the statement again.
void UndoSaveDependants(Obj** prop);
// Takes prop out of its theory into the journal as it is, not as a copy: the conclusions
// journalled by UndoSaveDependants name this very statement. Without room in the journal prop
// is disposed, and the entries that would name it are dropped.
void UndoTakePropDel(Obj** prop);
void ElevateUndo(Obj** node);
void DoUndo();
// The working notebook's journal; null with no notebook.
UndoJournal* WorkingJournal();
// Drops the entries whose parent is tree or lies inside it, before tree's contents are
// replaced wholesale (a replayed conclusion): their parents would be freed nodes afterwards.
void ForgetUndoInside(Obj** tree);
