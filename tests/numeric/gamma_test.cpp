// Factorial and Gamma: recurrence, reflection, integers and poles, the complex function.
#include "numeric/gamma.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>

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

// Gamma(x + 1) = x Gamma(x) over the whole range where both are finite, through the poles' side.
TEST(Gamma, Recurrence) {
  for (double x = -170.75; x < 170; x += 1.7) {
    double lhs = Gamma(x + 1.0), rhs = x * Gamma(x);
    EXPECT_NEAR(lhs / rhs, 1.0, 2e-14) << x;
    EXPECT_NEAR(RealFactorial(x) / lhs, 1.0, 2e-14) << x;
  }
}

// At integers Gamma is the factorial, exactly; at the poles it has the factorial's infinities.
TEST(Gamma, IntegersAndPoles) {
  const struct {
    double x, gamma;
  } cases[] = {{1, 1}, {6, 120}, {13, 479001600}, {23, 1.1240007277776077e21},
               {0, oInfinity}, {-1, oNegInfinity}, {-2, oInfinity}, {-171, oNegInfinity}};
  for (const auto& c : cases) {
    EXPECT_EQ(Gamma(c.x), c.gamma) << c.x;
    EXPECT_EQ(RealFactorial(c.x - 1), c.gamma) << c.x;
  }
}

TEST(Gamma, ComplexAgreesWithRealOnTheAxisAndIsSymmetric) {
  for (double x = -4.3; x < 12; x += 0.7) {
    cx g = cGamma(cx{x, 0.0});
    EXPECT_EQ(g.re, Gamma(x)) << x;
    EXPECT_EQ(g.im, 0.0) << x;
    // Just off the axis the value is continuous with the real one.
    cx h = cGamma(cx{x, 1e-9});
    EXPECT_NEAR(h.re / Gamma(x), 1.0, 1e-14) << x;
  }
  // Gamma(conj z) = conj Gamma(z), and |Gamma(1/2 + iy)|^2 = pi / cosh(pi y).
  for (double y = 0.25; y < 40; y *= 1.7) {
    cx a = cGamma(cx{0.5, y}), b = cGamma(cx{0.5, -y});
    EXPECT_EQ(a.re, b.re);
    EXPECT_EQ(a.im, -b.im);
    EXPECT_NEAR((a.re * a.re + a.im * a.im) / (oPi / std::cosh(oPi * y)), 1.0, 3e-14) << y;
  }
}

// At random points: Gamma(z + 1) = z Gamma(z), z! = Gamma(z + 1), and the reflection
// Gamma(z) Gamma(1 - z) sin(pi z) = pi, checked in plain complex arithmetic.
TEST(Gamma, ComplexIdentitiesAtRandomPoints) {
  std::mt19937_64 rng(34);
  std::uniform_real_distribution<double> re(-60.0, 60.0), im(-60.0, 60.0), small(-4.0, 4.0);
  auto relErr = [](std::complex<double> a, std::complex<double> b) { return std::abs(a - b) / std::abs(b); };
  auto asStd = [](cx v) { return std::complex<double>(v.re, v.im); };
  for (int i = 0; i < 300; ++i) {
    std::complex<double> z(re(rng), im(rng));
    std::complex<double> g = asStd(cGamma(cx{z.real(), z.imag()}));
    std::complex<double> g1 = asStd(cGamma(cx{z.real() + 1.0, z.imag()}));
    if (std::abs(g) < 1e-290 || !std::isfinite(std::abs(g1))) continue;
    // z.real() + 1 rounds; the rounding moves Gamma by about |psi(z)| 1e-16.
    EXPECT_LT(relErr(g1, z * g), 4e-14) << z;
    EXPECT_LT(relErr(asStd(cFactorial(cx{z.real(), z.imag()})), g1), 4e-14) << z;
    std::complex<double> w(small(rng), small(rng));
    std::complex<double> gw = asStd(cGamma(cx{w.real(), w.imag()}));
    std::complex<double> g1w = asStd(cGamma(cx{1.0 - w.real(), -w.imag()}));
    EXPECT_LT(relErr(gw * g1w * std::sin(oPi * w), std::complex<double>(oPi, 0.0)), 1e-13) << w;
  }
}

}  // namespace
