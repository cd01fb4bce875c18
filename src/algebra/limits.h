// The value of a limit. First exactly: the expression becomes a series in the distance to the
// point (limit_series.h), so removable singularities cancel, standard forms such as
// (1 + a/x)^x give e^a, the side of a one-sided limit is honoured, and a limit whose two sides
// differ or that oscillates is known not to exist. Where the series cannot decide, a numeric
// estimate by Richardson extrapolation of values ever nearer the point, with an error bound,
// so that only the digits the bound supports are shown.
#pragma once

#include <cstdint>

struct Obj;

inline constexpr int16_t kErrLimitSidesDiffer = 13441;   // the two one-sided limits differ
inline constexpr int16_t kErrLimitOscillates = 13442;    // a bounded oscillation that stays
inline constexpr int16_t kErrLimitUndetermined = 13443;  // the values near the point do not settle
inline constexpr int16_t kMsgLimitEstimated = 13444;     // information: a numeric estimate

struct LimitResult {
  enum Kind { kValue, kPlusInfinity, kMinusInfinity, kSidesDiffer, kOscillates, kUndefined, kUnknown };
  Kind kind = kUnknown;
  double value = 0;       // kValue: the value, rounded to the digits it has when approximate
  bool approximate = false;
  double error = 0;       // approximate: a bound of the error of the unrounded estimate
  int32_t digits = 0;     // approximate: the significant digits shown
};

// The exact limit of f as v tends to target (a constant expression or +-infinity) from side
// '+' or '-', or from both sides (side 0). kUnknown when the exact route cannot decide.
LimitResult ExactLimit(Obj** v, Obj** target, Obj** f, int32_t side);
// The same one-sided limit (side '+' or '-') written out as an expression (a new tree), when the
// exact route finds a finite value made of fractions, pi, radicals and logarithms of integers
// and powers of e; null otherwise, with *kind saying what the exact route found (kUnknown also
// for a finite value that cannot be written out).
Obj** ExactLimitExpression(Obj** v, Obj** target, Obj** f, int32_t side, LimitResult::Kind* kind);
// A numeric estimate of the same (a is the point's value, +-infinity allowed).
LimitResult NumericLimit(Obj** v, double a, Obj** f, int32_t side);
// x rounded to `digits` significant digits.
double RoundToDigits(double x, int32_t digits);
// The significant digits of a value of size `size` known when its error is at most `error`: so
// many that one unit of the last of them is at least twice the error, so that the value rounded
// to them is within one unit of the truth. 0 or less when not even the first is known.
int32_t DigitsKnown(double size, double error);
