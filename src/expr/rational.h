// Exact fractions of two 32-bit integers, and the overflow-checked integer sum and product
// they are built on. Every operation that could overflow reports it (returns false) instead of
// wrapping, so the caller can fall back to reals.
#pragma once

#include <cstdint>

// A fraction. Normalised: den > 0 and gcd(|num|, den) = 1; or den = 0 with num the sign of
// the value (1, -1 or 0), which is what a division by a zero fraction gives.
struct rt {
  int32_t num;
  int32_t den;
};

// Always stores the wrapped sum. False when the true sum does not fit, and also when it is
// exactly INT32_MAX (the integer paths keep that value free).
bool intAdd(int32_t a, int32_t b, int32_t* sum);
// Stores a * b and returns true when it fits; false, product untouched, when it does not or
// when either operand is INT32_MIN (its magnitude has no int32_t).
bool intMult(int32_t a, int32_t b, int32_t* product);

// Greatest common divisor of |a| and |b|; 0 when b is 0. Defined for INT32_MIN operands too
// (the magnitude 2^31 is handled unsigned); a result of 2^31 is given as INT32_MIN.
int32_t intGCD(int32_t a, int32_t b);

rt raRational(int32_t n);
// den/num with the sign on the numerator. False when that needs the negation of INT32_MIN.
bool raRecip(rt f, rt* out);
// Normalises in place. False (f unchanged) when that would negate INT32_MIN.
bool raNormalize(rt* f);
// Each gives the normalised result in out and returns true, or returns false on overflow
// (out is then not to be used).
bool raAdd(rt a, rt b, rt* out);
bool raSub(rt a, rt b, rt* out);
bool raMult(rt a, rt b, rt* out);
bool raDiv(rt a, rt b, rt* out);
