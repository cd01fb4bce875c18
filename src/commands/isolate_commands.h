// The Isolate and Move Over commands on the selection, and their replay: the relation holding
// the selected part is copied as a new conclusion and rewritten around the part (the engine is
// algebra/isolate.cpp); a split puts each case in a case theory of its own.
#pragma once

#include <cstdint>

struct Obj;
struct oPoint;
struct CommandContext;
struct DrawContext;
class Notebook;
class oPane;

// Manipulate item 11, Ctrl+5 (0x7009): isolate the selection (steps 9).
void DoIsolate(CommandContext& ctx);
// Manipulate item 18 (0x700A): move the selection to the other side (steps 10).
void DoMoveOver(CommandContext& ctx);
// On nb's selection (view: the view of the event); flip: leave an isolated part on the right;
// isolate: isolate (1) or move over (0).
void DoUnWrap(Notebook& nb, oPane* view, uint8_t flip, uint8_t isolate);
// Replays a recorded step on a conclusion; data are the step's words.
void ReUnWrap(Obj** conclusion, const int32_t* data, int32_t count, bool isolate);

// The drag form. The drop zones of the relation holding the selected part: 0 a strip the
// width of an icon at the statement's left, 1 the left side, 2 the right side, 3 a strip the
// width of an icon just right of the right side. The side holding the part is no zone, nor the
// strip beside it when the part is that whole side; a quadratic pair or an absolute value takes
// only the strips. act 0 answers whether where lies in an allowed zone and makes it (with a bar
// from the part to it) the drag highlight; act 1 moves the part over (zones 1 and 2) or isolates
// it (0, and 3 which leaves it on the right).
bool TryIsolate(DrawContext& dc, Notebook& nb, oPane* view, oPoint* where, uint8_t act);

// Registers DoIsolate, DoMoveOver, the replay slots ReIsolate and ReMoveOver and the isolate
// drop handler.
void InstallIsolateCommands();
