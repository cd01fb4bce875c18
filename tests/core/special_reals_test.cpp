/*
 * Checks the tests for NaN and infinity, the limits of the real type, and the two functions that
 * move a real up or down by a small tolerance. "Wicked" covers NaN and both infinities, but not
 * the largest finite value.
 */
#include "core/special_reals.h"

#include <gtest/gtest.h>

#include <limits>

TEST(SpecialReals, BitPatternTests) {
  EXPECT_TRUE(oIsNAN(oNAN));
  EXPECT_FALSE(oIsNAN(oInfinity));
  EXPECT_TRUE(oIsWicked(oNAN));
  EXPECT_TRUE(oIsWicked(oInfinity));
  EXPECT_TRUE(oIsWicked(oNegInfinity));
  EXPECT_TRUE(oIsInfinity(oNegInfinity));
  EXPECT_TRUE(oIsInfinity(oInfinity));
  EXPECT_FALSE(oIsInfinity(oNAN));
  EXPECT_FALSE(oIsWicked(oMAXREAL));
  EXPECT_FALSE(oIsNAN(0.0));
  // A NaN produced by arithmetic is quiet too.
  EXPECT_TRUE(oIsNAN(std::numeric_limits<double>::quiet_NaN()));
  EXPECT_EQ(oMINREAL, std::numeric_limits<double>::min());
  EXPECT_EQ(oMAXREAL, std::numeric_limits<double>::max());
}

// The direction is along the number line, not away from zero: -1 moved higher becomes -1 + 1e-13.
// Zero stays put, and the infinities and NaN listed become oMINREAL.
TEST(SpecialReals, WideningByOneTolerance) {
  struct Case {
    double x;
    bool higher;
    double expected;
  } cases[] = {
      {0.0, true, 0.0},
      {1.0, true, 1.0 + 1e-13},
      {-1.0, true, -1.0 + 1e-13},
      {-1.0, false, -1.0 - 1e-13},
      {1.0, false, 1.0 - 1e-13},
      {oInfinity, true, oMINREAL},
      {oNegInfinity, false, oMINREAL},
      {oNAN, true, oMINREAL},
  };
  for (const Case& c : cases) {
    double x = c.x;
    if (c.higher)
      oNextHigherReal(x);
    else
      oNextLowerReal(x);
    EXPECT_EQ(x, c.expected) << "x=" << c.x << " higher=" << c.higher;
  }
}
