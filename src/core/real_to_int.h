// The one conversion of a double to a 32-bit integer. Converting an out-of-range double with a
// plain cast is undefined behaviour, so every such conversion in the program goes through here.
#pragma once

#include <cstdint>

// Truncates toward zero. Values beyond the 32-bit range saturate to INT32_MAX or INT32_MIN; NaN
// gives 0. Callers that must refuse such values check the range first.
constexpr int32_t oRealToInt32(double x) {
  if (!(x == x)) return 0;
  if (x >= 2147483647.0) return INT32_MAX;
  if (x <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(x);
}

// True, with n set, when x is an integer in -2147483647 .. 2147483647; otherwise n is left alone.
// -2147483648 is refused so that every accepted value can be negated; so are NaN and infinities.
constexpr bool oIsInt32Valued(double x, int32_t* n) {
  int32_t t = oRealToInt32(x);
  if (t == INT32_MIN || static_cast<double>(t) != x) return false;
  *n = t;
  return true;
}
