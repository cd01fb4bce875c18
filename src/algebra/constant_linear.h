// Whether an expression depends on a variable (IsConstant) and whether it is linear, that is
// affine, in it (IsLinear). Both dispatch per kind through IsConMsg and IsLinMsg and consult
// the knowledge of the current theory: names are followed into their definitions. They live
// beside the knowledge they ask, which answers through KnowHooks (tests put a stand-in there).
#pragma once

#include <cstdint>

#include "expr/obj.h"

// Raised by IsLinear, showing the symbol, for a name that names no variable.
inline constexpr int16_t kErrUnboundName = 13201;

// var may be null: then equality with it and independence of it are not asked.
bool IsConstant(Obj** expr, Obj** var);
bool IsLinear(Obj** expr, Obj** var);

// Registers the handlers of IsConMsg and IsLinMsg. Idempotent; the tests above call it.
void InitConstantTables();
