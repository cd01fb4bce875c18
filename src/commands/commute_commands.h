// The Commute command (reverses the selected sum, product or dot product; step 11) and the
// replay of a recorded drag of a run of terms or factors (step 1035).
#pragma once

#include <cstdint>

struct Obj;
struct Sel;
struct oPoint;
struct CommandContext;
struct DrawContext;
class Notebook;
class oPane;

// Manipulate item 16 (0x700B).
void DoCommute(CommandContext& ctx);
// Replays a recorded drag: run is the re-found container with the run packed as start << 16 |
// end; data[0] is the destination. 13270 when the container is no longer a sum or product or
// the destination is out of range; 13254 when the destination lies inside the run or the move
// is not allowed.
void ReCommute(Obj** conclusion, Sel* run, const int32_t* data, int32_t count);

// The drag form: nb's selected term or factor (or run of them) dragged to another place in its
// sum or product. act 0 answers whether where lies on an allowed place and makes its band the
// drag highlight; act 1 moves the run there in a new conclusion (step 1035) and selects it.
bool TryCommute(DrawContext& dc, Notebook& nb, oPane* view, oPoint* where, uint8_t act);

// Registers DoCommute, step 11, the replay slot ReCommute and the commute drop handler.
void InstallCommuteCommands();
