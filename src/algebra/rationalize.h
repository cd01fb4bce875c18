// The rationalizing step: a quotient multiplied above and below by a well-chosen form of one.
#pragma once

#include <cstdint>

struct Obj;

inline constexpr int32_t kStepRationalize = 20;

// N/D with D a sum: times the conjugate of D over itself (the terms holding a square root
// negated; when every term holds one, all but the first); D a square root (or its negation):
// times D over itself; D a product or another negation: N and D simplified twice and tried
// again. Anything else, and a/i, is returned unchanged. Consumes e.
Obj** MultiplyByOne(Obj** e);
