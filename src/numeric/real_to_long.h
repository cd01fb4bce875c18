// The one conversion of a double to a 32-bit integer: converting an out-of-range double with a
// plain cast is undefined behaviour, so every such conversion goes through here.
#pragma once

#include <cstdint>

// Truncates toward zero. Values beyond the 32-bit range saturate to INT32_MAX or INT32_MIN; NaN
// gives 0. Callers that must refuse such values check the range first.
constexpr int32_t cRealToLong(double x) {
  if (!(x == x)) return 0;
  if (x >= 2147483647.0) return INT32_MAX;
  if (x <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(x);
}
