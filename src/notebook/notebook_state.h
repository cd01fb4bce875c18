// What a notebook keeps of its own editing besides its tree, selection and preferences: the undo
// journal of its last command, the highlight and caret blink of its selection, Apply mode, the
// comment being edited and the bookkeeping of the command being run on it.
#pragma once

#include <cstdint>
#include <memory>

#include "core/geometry.h"

struct Obj;
struct oXorRegion;
class oPane;

inline constexpr int32_t kUndoEntries = 251;

// One level of undo (undo.h): the changes the last command made, as four parallel arrays of
// nmods entries. Undo plays them backwards, the next Undo forwards again (undoundo says which).
struct UndoJournal {
  Obj** saved[kUndoEntries] = {};   // the saved tree of an entry (null for an insertion)
  Obj** parent[kUndoEntries] = {};  // where the entry's node sits
  int32_t index[kUndoEntries] = {};
  uint8_t mode[kUndoEntries] = {};  // kUndoReplaced, kUndoDeleted, kUndoInserted, ...
  // kUndoMoved: where the statement at parent/index goes back to, and its outline level there.
  Obj** otherParent[kUndoEntries] = {};
  int32_t otherIndex[kUndoEntries] = {};
  uint8_t otherLevel[kUndoEntries] = {};
  int32_t nmods = 0;
  uint8_t undoundo = 0;
  // The last command changed more than the journal could hold (or changed what it could not
  // record): the journal keeps nothing of it, and Undo says that it cannot take it back.
  uint8_t unrecorded = 0;
};

// The selection's highlight and the caret region that blinks (hilite.h).
struct HiliteState {
  uint8_t on = 0;                      // the highlight is shown in the notebook's view
  std::unique_ptr<struct oXorRegion> blink;  // the caret region; null when no caret is shown
  uint8_t blinkThere = 0;              // the caret region is inverted on the screen now
  HiliteState();
  ~HiliteState();
};

// What keys typed while more keys were queued left to do (owed_layout.h): one statement of the
// main theory marked for sizing, and the highlight and scrolling the keys did not show.
struct OwedLayout {
  Obj** statement = nullptr;  // null: no sizing owed
  int32_t index = 0;          // its place in the main theory when it was marked
  oZone drawnAt{1, 1, -1, -1, 0, 0};  // where it was drawn then; empty: not known
  uint8_t selection = 0;      // the highlight is to be shown again
  uint8_t birddog = 0;        // the view is to scroll to the selection
  oPane* view = nullptr;      // the view the keys were typed in; null: the first view
};

// Apply mode (commands/apply_commands.h): typed commands recorded as one step.
struct ApplyState {
  uint8_t mode = 0;         // typed commands are recorded for the Apply step
  uint8_t interrupted = 0;  // a manipulation closed Apply mode; it resumes afterwards
  uint8_t replaying = 0;    // an Apply step is being replayed
  Obj** prop = nullptr;     // the conclusion the Apply step is recorded on
  Obj** origEq = nullptr;   // the object selected when Apply began
};

// The command being run on the notebook.
struct CommandState {
  uint8_t changeThisTime = 0;     // the command changed the notebook: scroll the change into view
  uint8_t wasMultiSelection = 0;  // it was typed at two or more places
  // The statement a command that acts on one statement works on ("SelectInComment"); set by
  // the caller just before it runs the command.
  Obj** commandObject = nullptr;
};
