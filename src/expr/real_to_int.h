// The one conversion of a double to a 32-bit integer in the expression layer. A plain cast of
// a double outside the int32_t range (or of NaN) is undefined behaviour, so every such
// conversion goes through here.
#pragma once

#include <cstdint>

// Truncates toward zero. NaN and values whose truncation lies outside the int32_t range give
// INT32_MIN, as the design's hardware conversion did, so callers that treat INT32_MIN as "no
// integer" (NewReal keeps such a value as a real) need no second test.
constexpr int32_t RealToInt32(double x) {
  if (!(x > -2147483649.0 && x < 2147483648.0)) return INT32_MIN;
  return static_cast<int32_t>(x);
}
