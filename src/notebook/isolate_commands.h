// The Isolate and Move Over commands on the selection, and their replay: the relation holding
// the selected part is copied as a new conclusion and rewritten around the part (the engine is
// algebra/isolate.cpp); a split puts each case in a case theory of its own.
#pragma once

#include <cstdint>

struct Obj;

// Manipulate item 11, Ctrl+5 (0x7009): isolate the selection (steps 9).
void DoIsolate();
// Manipulate item 18 (0x700A): move the selection to the other side (steps 10).
void DoMoveOver();
// flip: leave an isolated part on the right; isolate: isolate (1) or move over (0).
void DoUnWrap(uint8_t flip, uint8_t isolate);
// Replays a recorded step on a conclusion; data are the step's words.
void ReUnWrap(Obj** conclusion, const int32_t* data, int32_t count, bool isolate);

// Registers DoIsolate, DoMoveOver and the replay slots ReIsolate and ReMoveOver.
void InstallIsolateCommands();
