// The one conversion of a double to a 32-bit integer. Converting an out-of-range double with a
// plain cast is undefined behaviour, so every such conversion in the program goes through here.
#pragma once

#include <cstdint>

// Truncates toward zero. NaN and values whose truncation lies outside the int32_t range give
// INT32_MIN, as the design's hardware conversion did: callers that treat INT32_MIN as "no
// integer" need no second test, and callers that need another out-of-range answer check the
// range before converting.
constexpr int32_t oRealToInt32(double x) {
  if (!(x > -2147483649.0 && x < 2147483648.0)) return INT32_MIN;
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
