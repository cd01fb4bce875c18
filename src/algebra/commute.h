// Commute: reversing the terms of a sum or the factors of a product or dot product, and moving
// a run of them to another place, only where the factors passed over commute and an operator
// stays (or stays not) the last factor.
#pragma once

#include <cstdint>

struct Obj;

// Whether x is a container Commute works in: a sum, a product or a dot product.
bool IsCommuteContainer(Obj** x);
// Whether moving the children [start, end) of container to position p (0..count, outside
// [start, end]) is allowed. Uses the current theory's classes.
bool CommuteMoveAllowed(Obj** container, int32_t start, int32_t end, int32_t p);
// Moves the children [start, end) of container to position p; returns where the run starts now.
int32_t MoveRun(Obj** container, int32_t start, int32_t end, int32_t p);
// Step function of the Commute command: consumes x and returns it with its children in reverse
// order. 13253 for anything but a sum, product or dot product; 13254 when a factor would pass
// one it does not commute with, or an operator would become or stop being the last factor.
Obj** CommuteManip(Obj** x);
