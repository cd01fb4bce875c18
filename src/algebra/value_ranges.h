// The values an expression can take when its names keep to the bounds the theory states for
// them (a > 0, 1 <= n <= 5): interval arithmetic over sums, products, quotients, powers, roots
// and absolute values, rounded outward, so that a relation it decides holds for every value the
// bounds allow. It answers the conditions of rules on declared constants.
#pragma once

#include <cstdint>

struct Obj;

// An interval of reals; an open end is not reached (an infinite end is always open).
struct ValueRange {
  double lo, hi;
  bool loOpen, hiOpen;
};

// The range of e's values; false when it cannot be told (a name without a real value, a
// function the ranges do not know, a quotient by something that may be 0).
bool RangeOfValues(Obj** e, ValueRange* out);

enum class Truth : uint8_t { kUnknown, kTrue, kFalse };
// Whether a relation (<, >, <=, >=, =, <>) holds for every value its sides can take, fails for
// every one, or neither is known.
Truth RelationTruth(Obj** relation);
