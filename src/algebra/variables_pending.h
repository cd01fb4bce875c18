// Stand-ins for the declarations layer until it is merged (binding, independence, finding a
// variable). Removed when expr provides them.
#pragma once

#include <cstdint>

struct Obj;

uint8_t EncodeVar(Obj** sym);
bool IsIndependent(Obj** a, Obj** b);
Obj** GetAVariable(Obj** expr, Obj** not1, Obj** not2, int32_t wanted, int32_t allowPredef);
