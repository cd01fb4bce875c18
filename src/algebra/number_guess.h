// Number recognition: exact forms (integers, fractions, quadratic surds, multiples of pi and e,
// roots of such forms) close to a double, and the UnCalculate command that puts them in place
// of the decimals of an expression.
#pragma once

#include <cstdint>

#include "numeric/complex.h"

struct Obj;

// A quadratic surd a + sqrt(b), or a - sqrt(b) when minus is set; a and b exact fractions.
struct Radicalish {
  int32_t aNum, aDen;
  int32_t bNum, bDen;
  uint8_t minus;
};

inline constexpr int32_t kStepUnCalculate = 14;

// An integer, a fraction or a quadratic surd equal to x within 1e-13; null when none (also for
// a non-finite x).
Obj** GetRationalGuess(double x);
// GetRationalGuess on x/pi, x, x/e and x^2 in turn; deep adds x/pi^2, ln x and x^3.
Obj** GuessRoundNumber(double x, uint8_t deep);
// re + im*i from the parts' guesses, one part dropped when negligible beside the other.
Obj** GuessRoundComplex(cx z);
// 1/(a +- sqrt(b)) as a surd; false on overflow or a zero denominator.
bool rshRecip(const Radicalish* in, Radicalish* out);
// sqrt(e), except that a square root sqrt(u) becomes u^(1/4). Consumes e.
Obj** mySqrt(Obj** e);
// Step function of UnCalculate: every decimal of e replaced by its deep guess; values below
// 1e-13 become 0.
Obj** UnCalculate(Obj** e);
Obj** UnCalcObj(Obj** e);
