#include "core/real_to_int.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "core/special_reals.h"

namespace {

// Truncation toward zero inside the range; INT32_MIN for NaN and for everything whose truncation
// lies outside it.
TEST(RealToInt32, TruncatesOrGivesIntMin) {
  struct Case {
    double x;
    int32_t expected;
  } cases[] = {
      {0.0, 0},
      {-0.0, 0},
      {2.9, 2},
      {-2.9, -2},
      {2147483646.99, 2147483646},
      {2147483647.0, INT32_MAX},
      {2147483647.5, INT32_MAX},
      {2147483648.0, INT32_MIN},
      {1e300, INT32_MIN},
      {oInfinity, INT32_MIN},
      {-2147483647.99, -2147483647},
      {-2147483648.0, INT32_MIN},
      {-2147483648.99, INT32_MIN},
      {-2147483649.0, INT32_MIN},
      {-1e300, INT32_MIN},
      {oNegInfinity, INT32_MIN},
      {oNAN, INT32_MIN},
  };
  for (const Case& c : cases)
    EXPECT_EQ(oRealToInt32(c.x), c.expected) << c.x;
}

// Only integers that can also be negated count; a refused value leaves n alone.
TEST(RealToInt32, IntegerValuedTest) {
  struct Case {
    double x;
    bool accepted;
  } cases[] = {
      {0.0, true},           {-7.0, true},           {2147483647.0, true},
      {-2147483647.0, true}, {-2147483648.0, false}, {2147483648.0, false},
      {0.5, false},          {-1e-300, false},       {1e20, false},
      {oInfinity, false},    {oNAN, false},
  };
  for (const Case& c : cases) {
    int32_t n = 12345;
    EXPECT_EQ(oIsInt32Valued(c.x, &n), c.accepted) << c.x;
    EXPECT_EQ(n, c.accepted ? oRealToInt32(c.x) : 12345) << c.x;
  }
}

} // namespace
