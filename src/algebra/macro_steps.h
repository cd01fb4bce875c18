// The step functions that only the macro manipulations use: factor pairs of a whole number and
// completing the square of a quadratic side, with the state the macros read between steps.
#pragma once

#include <cstdint>

struct Obj;

inline constexpr int16_t kErrNotQuadratic = 13299;
inline constexpr int16_t kErrNotWholeNumber = 13301;
inline constexpr int32_t kStepCompleteSquare = 27;
inline constexpr int32_t kStepFactorPairs = 36;

struct oFactorPairState {
  int32_t now = 0;       // the first member of the next pair
  int32_t numLast = 1;   // the number whose pairs were last listed to the end
  uint8_t foundIt = 0;   // a further divisor was found by the last step
};
oFactorPairState& FactorPairState();

// The next divisor of n below d that is not below the square root of n, or 0 when none: the
// divisors are the quotients n / k for k counting up to the integer square root, so no
// rounding of a square root decides what is listed, and the loop breathes.
int32_t NextPairDivisor(int32_t n, int32_t d);
// d x part / d (part consumed) with d the state's current member; moves the state on.
Obj** FactorPairs(Obj** part);

struct oCompleteSquareState {
  uint8_t done = 0;    // the last CompleteSquare completed a square
  uint8_t onLeft = 1;  // 1: built from the right side (the macro then moves terms over)
};
oCompleteSquareState& CompleteSquareState();
// An equation l = r with a quadratic side: (l - c) + q = (r - c) + q with q = (b / 2a)^2 a,
// simplified on the quadratic's side; anything else unchanged. Consumes part.
Obj** CompleteSquare(Obj** part);
