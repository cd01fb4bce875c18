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
// Said by Undo after a command whose changes the journal could not hold: it kept none of them.
inline constexpr int16_t kInfoUndoUnrecorded = 13324;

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
// Empties the working notebook's journal: what the command does next is not recorded, or is
// recorded anew. Inside an UndoAsOneStep the command's changes so far are then lost to Undo as
// well, so the journal keeps none of the command and Undo says so.
void ResetUndo();
// Starts the journal of a command that records everything it changes: a new, empty journal, as
// ResetUndo; inside an UndoAsOneStep the journal of the whole command goes on instead.
void StartUndo();

// A command made of several commands and manipulations (Solve by Factoring, Complete the
// Square, ...) is one undo step: while one of these lives, the steps add to one journal, which
// starts at the command's first change; so Undo takes the whole command back (and Redo puts it
// back whole), and a command that refuses before it changes anything leaves the last command's
// journal as it was. When the command changes more than the journal holds, or runs a step that
// cannot record its changes, the journal keeps nothing of it and Undo says so.
class UndoAsOneStep {
 public:
  UndoAsOneStep();
  ~UndoAsOneStep();
  UndoAsOneStep(const UndoAsOneStep&) = delete;
  UndoAsOneStep& operator=(const UndoAsOneStep&) = delete;
};

// The running command made of steps gives up: what it changed so far is taken back, and the
// journal holds nothing of it (Undo then has nothing to take back). False, changing nothing,
// when the journal could not hold the command's changes or no such command runs.
bool UndoTakeBackStep(Notebook* nb);

// prop, a statement whose insertion the running command journalled, is about to be deleted as
// if it had never been made (a new conclusion the manipulation left as its source was): its
// entry and those of changes inside it leave the journal, and the entries made after its
// insertion are renumbered as if it had never been there, so that the rest of the command can
// still be undone. When the journal cannot be made to agree with the deletion, it is emptied.
void UndoForgetInsertion(Obj** prop);
void UndoSave(Obj** parent, int32_t index);
void SingleUndoSave(Obj** obj);
void UndoSavePropDel(Obj** prop);
void UndoSavePropIns(Obj** prop);
// A declaration just put into a theory: a command made of steps journals it as an insertion, so
// that a name its steps declared goes with Undo, and the places its entries name stay right (a
// declaration goes in above the statements). Elsewhere the command that declares journals it.
void UndoSaveDeclarationIns(Obj** decl);
// A declaration the user's answer to the declare question just put in: journalled as an
// insertion, once (UndoSaveDeclarationIns journals it already inside a command made of steps).
void UndoSaveAnsweredDeclaration(Obj** decl);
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
