// The Commute command (reverses the selected sum, product or dot product; step 11) and the
// replay of a recorded drag of a run of terms or factors (step 1035).
#pragma once

#include <cstdint>

struct Obj;
struct Sel;

// Manipulate item 16 (0x700B).
void DoCommute();
// Replays a recorded drag: run is the re-found container with the run packed as start << 16 |
// end; data[0] is the destination. 13270 when the container is no longer a sum or product or
// the destination is out of range; 13254 when the destination lies inside the run or the move
// is not allowed.
void ReCommute(Obj** conclusion, Sel* run, const int32_t* data, int32_t count);

// Registers DoCommute, step 11 and the replay slot ReCommute.
void InstallCommuteCommands();
