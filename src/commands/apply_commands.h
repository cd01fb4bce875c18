// Apply mode and Take (the recording of the typed step is the notebook's, notebook/apply_mode.h). Apply copies a relation (or sum, product, quotient) as a new conclusion
// in which the user types one operation into both sides; the typed commands become one
// replayable step, and the replay of an inequality decides whether its direction turns. Take
// drops a dragged part onto a blank of an equation: the equation is copied as a conclusion
// with the part in the blank.
#pragma once

#include <cstdint>

#include "core/geometry.h"
#include "notebook/apply_mode.h"

struct Obj;
struct CommandContext;
struct DrawContext;
class Notebook;
class oPane;

inline constexpr int16_t kErrCannotApply = 13263;
inline constexpr int32_t kStepTake = 1041;
inline constexpr int32_t kStepMenuTake = 17;

// Manipulate item 12, Ctrl+6 (0x700D): starts Apply on the selection, or ends it when it is on.
void DoApply(CommandContext& ctx);
// Prepares obj for typing into both sides, selecting the blanks to type into, and turns nb's
// Apply mode on; 13263 for other kinds.
void BeginApply(Notebook& nb, oPane* view, Obj** obj);
// Replays an Apply step.
void ReApply(Obj** conclusion, const int32_t* words, int32_t count);

// The Take drop handler: nb's one selected part onto a blank under the point of view.
bool TryTake(DrawContext& dc, Notebook& nb, oPane* view, oPoint* where, uint8_t act);
// Replays a Take step (17 or 1041).
void ReTake(Obj** conclusion, const int32_t* words, int32_t count);

// Registers DoApply, ApplyMode, ApplyCommand and StopApplying, the replay slots and the Take
// drop handler.
void InstallApplyCommands();
