// Factorial and Gamma: consistency of the series, the reflection and the complex function.
#include "numeric/gamma.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/math_constants.h"
#include "core/special_reals.h"

namespace {

TEST(Gamma, FactorialsAreExactThenProducts) {
  int32_t expected = 1;
  for (int32_t n = 0; n <= 12; ++n) {
    if (n > 0) expected *= n;
    FactValue f = FactorialOf(n);
    ASSERT_TRUE(f.isLong) << n;
    EXPECT_EQ(f.l, expected) << n;
  }
  double p = 479001600.0;
  for (int32_t n = 13; n <= 170; ++n) {
    p *= n;
    EXPECT_EQ(FactorialOf(n).r, p) << n;
  }
}

TEST(Gamma, IntegerArgumentsFollowTheFactorial) {
  EXPECT_EQ(GammaOfInteger(5).l, 24);
  EXPECT_TRUE(GammaOfInteger(13).isLong);
  EXPECT_FALSE(GammaOfInteger(14).isLong);
  EXPECT_EQ(GammaOfInteger(14).r, 6227020800.0);
  // Beyond the long range: positive gives +infinity, negative the sign of (x - 1)! by parity.
  EXPECT_EQ(GammaOfInteger(2147483648.0).r, oInfinity);
  EXPECT_EQ(GammaOfInteger(-2147483648.0).r, oInfinity);
  EXPECT_EQ(GammaOfInteger(-2147483649.0).r, oNegInfinity);
  EXPECT_EQ(GammaOfInteger(-1e300).r, oInfinity);
}

// Gamma(x + 1) = x Gamma(x) across the reflection boundary and the series. The six-term series
// holds about 1e-13 for moderate arguments; its error bound, 2e-10, is approached for large ones.
TEST(Gamma, Recurrence) {
  for (double x = -6.75; x < 25; x += 0.5) {
    double lhs = Gamma(x + 1.0), rhs = x * Gamma(x);
    EXPECT_NEAR(lhs / rhs, 1.0, std::fabs(x) < 10 ? 1e-12 : 2e-10) << x;
  }
}

TEST(Gamma, ComplexAgreesWithRealOnTheAxisAndIsSymmetric) {
  for (double x = -4.3; x < 12; x += 0.7) {
    cx g = cGamma(cx{x, 0.0});
    EXPECT_NEAR(g.re / Gamma(x), 1.0, 1e-12) << x;
    EXPECT_NEAR(g.im, 0.0, 1e-12 * std::fabs(g.re)) << x;
  }
  // Gamma(conj z) = conj Gamma(z), and |Gamma(1/2 + iy)|^2 = pi / cosh(pi y).
  for (double y = 0.25; y < 4; y += 0.5) {
    cx a = cGamma(cx{0.5, y}), b = cGamma(cx{0.5, -y});
    EXPECT_NEAR(a.re, b.re, 1e-14);
    EXPECT_NEAR(a.im, -b.im, 1e-14);
    EXPECT_NEAR((a.re * a.re + a.im * a.im) / (oPi / std::cosh(oPi * y)), 1.0, 2e-10) << y;
  }
}

}  // namespace
