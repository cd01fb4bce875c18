// Conversion of doubles to 32-bit integers with a defined result out of range: a plain cast of
// an out-of-range double is undefined behaviour.
#pragma once

#include <cmath>
#include <cstdint>

// x truncated toward zero when that fits -2147483647 .. 2147483647, else outOfRange (NaN too).
// -2147483648 is left out so that every accepted value can be negated.
inline int32_t oTruncToInt32(double x, int32_t outOfRange) {
  double t = std::trunc(x);
  if (!(t > -2147483648.0 && t < 2147483648.0)) return outOfRange;
  return static_cast<int32_t>(t);
}

// True, with n set, when x is an integer that oTruncToInt32 accepts.
inline bool oIsInt32Valued(double x, int32_t* n) {
  int32_t t = oTruncToInt32(x, 0);
  if (static_cast<double>(t) != x) return false;
  *n = t;
  return true;
}
