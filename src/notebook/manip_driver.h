// The manipulation driver: a step function run on each selected part turns the equation that
// holds it into a new conclusion under its source, records the step and its place, and puts
// the result back selected; conclusions the step did not change are removed again.
#pragma once

#include <cstdint>

#include "notebook/selection.h"

struct Obj;
class Notebook;
class oPane;
using ManipFunction = Obj** (*)(Obj** part);

inline constexpr int16_t kErrManipNothingSelected = 13242;
inline constexpr int16_t kErrOnlyBlank = 13243;
inline constexpr int16_t kErrCannotCopyOut = 13244;
inline constexpr int16_t kErrNotManipulable = 13292;
inline constexpr int16_t kErrNoMathSelected = 13391;  // a comment, a graph or a page break
// The commands beside the manipulations that refuse in words when they would change nothing.
inline constexpr int16_t kErrNotADefinition = 13392;    // Make Plain Definition
inline constexpr int16_t kErrNotAMatrix = 13393;        // Row Reduce
inline constexpr int16_t kMsgNothingOutOfDate = 13394;  // Re-derive Marked Conclusions
inline constexpr int16_t kErrNothingDepends = 13395;    // Make Independent
inline constexpr int16_t kMsgNothingToChange = 13257;  // "^0 leaves the selection as it is ..."

void InitManips();
void ExitManips();
// Runs fn on each entry of nb's selection as step code: each statement holding one is copied
// as a new conclusion under it, the entry replaced by fn's result there and selected; copies
// fn left as they were go again. view is the view of the event (highlight and scrolling). The
// form without a notebook runs on the working notebook.
void SingleManipulate(Notebook& nb, oPane* view, ManipFunction fn, int32_t code);
void SingleManipulate(ManipFunction fn, int32_t code);
// Copies the statement of each entry of sel as a new conclusion of nb (depending also on the
// statements of contingencies; keep: the copy's equation is kept whole instead of becoming
// "old = new") and points the entries at the same places in the copies.
void MakeConclusions(Notebook& nb, Sel* sel, Obj*** contingencies, int32_t count, uint8_t keep);
void MakeConclusions(Sel* sel, Obj*** contingencies, int32_t count, uint8_t keep);
void ElimConclusions(Sel* sel);
void ElimAllConclusions(Sel* sel);
Obj** InsideObj(Obj** root, Obj** node, Obj** twin);
// The copy made from source statement j of the last MakeConclusions (tests).
Obj** NewConclusionAt(int32_t j);

// A command run from a menu, a key or a script that made exactly one manipulation, and that
// manipulation changed nothing, says so in an information alert naming the command. The
// registry brackets every outermost command with these two; a command that already gave its
// own message for the case calls StartCommandManips again so that nothing more is said.
void StartCommandManips();
void SayIfManipChangedNothing();
// The last manipulation of the running command left its selection as it was. A command made of
// several manipulations stops there when its first one had nothing to change: it then made
// exactly one manipulation, so the registry says so.
bool LastManipChangedNothing();
// The user declined a question the running command asked (a large expansion, a formula): what
// the command then leaves unchanged is the user's choice, and nothing more is said about it.
void NoteQuestionDeclined();

// Fills the algebra and numeric layers' SingleManipulate hooks.
void InstallManipHooks();

// The manipulation under way replaces its source in place (Ctrl and Alt held when it began).
uint8_t& ManipInPlace();
