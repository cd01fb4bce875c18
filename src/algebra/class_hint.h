// A class the encoder has just worked out, handed to GetClass so that it is not worked out again.
#pragma once

#include <cstdint>

struct Obj;

// The class of node, just computed by an encoding that has finished node: GetClass answers it
// without walking node's tree again until the hint is replaced or forgotten. The encoder keeps
// it only while node's tree stays as it was (it forgets it before encoding anything), so that
// classes of calls nested inside calls cost one step a level instead of the depth below.
void HintClass(Obj** node, uint8_t cls);
void ForgetClassHint();
