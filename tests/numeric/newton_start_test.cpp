// The scan that starts Newton's method: where it stops on a sign change, the second scan of a
// step that hides a turn, and the bound on the number of scans.
#include "numeric/newton_start.h"

#include <gtest/gtest.h>

namespace {

TEST(NewtonStart, StopsBeforeTheFirstSignChange) {
  struct Case {
    const char* name;
    double a, b;
    SolveFunction g, dg;
    double start;
  };
  const double step = 3.0 / 230;
  const Case cases[] = {
      // x^2 - 2 rises through 0 between points 108 and 109.
      {"rise", 0, 3, [](double x) { return x * x - 2; }, [](double x) { return 2 * x; }, 108 * step},
      // The same range written backward.
      {"backward", 3, 0, [](double x) { return x * x - 2; }, [](double x) { return 2 * x; }, 108 * step},
      // 2 - x^2 falls through 0 at the same place.
      {"fall", 0, 3, [](double x) { return 2 - x * x; }, [](double x) { return -2 * x; }, 108 * step},
      // No change of sign: the lower end.
      {"none", 0, 3, [](double x) { return x * x + 1; }, [](double x) { return 2 * x; }, 0},
      // Equal ends scan [a, a + 1]: x - 2.5 on [2, 3] changes sign at point 115 of 230.
      {"equal ends", 2, 2, [](double x) { return x - 2.5; }, [](double) { return 1.0; }, 2 + 114.0 / 230},
  };
  for (const Case& c : cases) {
    int32_t count = 0;
    EXPECT_NEAR(FindGoodInterval(c.a, c.b, kNumSolveScanPoints, c.g, c.dg, count), c.start, 1e-12) << c.name;
    EXPECT_EQ(count, 1) << c.name;
  }
}

// (x - 1)(x - 1.006): the scan's point 77 lies between the roots, where g has fallen but its
// derivative is already positive, so that step is scanned again and the start lands just
// before 1.
TEST(NewtonStart, StepHidingATurnIsScannedAgain) {
  auto g = [](double x) { return (x - 1) * (x - 1.006); };
  auto dg = [](double x) { return 2 * x - 2.006; };
  int32_t count = 0;
  double start = FindGoodInterval(0, 3, kNumSolveScanPoints, g, dg, count);
  EXPECT_EQ(count, 2);
  double fine = (3.0 / 230) / 230;
  EXPECT_LE(start, 1.0);
  EXPECT_GT(start, 1.0 - 1.5 * fine);
  // Past five scans the range's first end is taken as it is.
  count = 6;
  EXPECT_EQ(FindGoodInterval(0.25, 3, kNumSolveScanPoints, g, dg, count), 0.25);
  EXPECT_EQ(count, 6);
}

}  // namespace
