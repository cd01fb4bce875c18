// The quadrature engine on plain C++ integrands: known antiderivatives at random bounds, infinite
// ranges, the retry of an undefined interval and the depth limit.
#include "numeric/quadrature.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "core/special_reals.h"

namespace {

cx Real(double x) { return cx{x, 0}; }

struct Antiderivative {
  const char* name;
  double (*f)(double);
  double (*F)(double);
};

const Antiderivative kFunctions[] = {
    {"x^3 - 2x", [](double x) { return x * x * x - 2 * x; }, [](double x) { return x * x * x * x / 4 - x * x; }},
    {"cos", [](double x) { return std::cos(x); }, [](double x) { return std::sin(x); }},
    {"e^x", [](double x) { return std::exp(x); }, [](double x) { return std::exp(x); }},
    {"1/(1+x^2)", [](double x) { return 1 / (1 + x * x); }, [](double x) { return std::atan(x); }},
    {"x e^(-x^2)", [](double x) { return x * std::exp(-x * x); }, [](double x) { return -std::exp(-x * x) / 2; }},
};

TEST(Quadrature, KnownAntiderivativesAtRandomBounds) {
  std::mt19937 rng(51);
  std::uniform_real_distribution<double> bound(-4, 4);
  oQuadSettings s;
  for (const Antiderivative& a : kFunctions) {
    for (int32_t trial = 0; trial < 20; ++trial) {
      double lo = bound(rng), hi = bound(rng);
      cx r = IntegrateLimits([&](double x) { return Real(a.f(x)); }, lo, hi, s);
      double want = a.F(hi) - a.F(lo);
      // Each refinement test allows about 1e-8 of the integrand's size per piece.
      EXPECT_NEAR(r.re, want, 1e-8 * (1 + std::fabs(want))) << a.name << " on " << lo << ", " << hi;
      EXPECT_EQ(r.im, 0.0);
    }
  }
}

TEST(Quadrature, ComplexIntegrandKeepsBothParts) {
  // e^(ix) over [0, 2]: sin 2 + i (1 - cos 2).
  cx r = IntegrateLimits([](double x) { return cx{std::cos(x), std::sin(x)}; }, 0, 2, oQuadSettings{});
  EXPECT_NEAR(r.re, std::sin(2.0), 1e-10);
  EXPECT_NEAR(r.im, 1 - std::cos(2.0), 1e-10);
}

TEST(Quadrature, InfiniteRangesSplitWhereThePartSays) {
  struct Case {
    double lo, hi;
    double want;
    std::vector<double> splits;  // interval ends that must appear
  };
  std::vector<double> seen;
  auto f = [&](double x) {
    seen.push_back(x);
    return Real(std::exp(-x * x));
  };
  const double pi = std::acos(-1.0);
  const Case cases[] = {
      {oNegInfinity, oInfinity, std::sqrt(pi), {-3, 3}},
      {0, oInfinity, std::sqrt(pi) / 2, {3}},
      {1.5, oInfinity, std::sqrt(pi) / 2 * std::erfc(1.5), {3}},
      {oNegInfinity, -0.5, std::sqrt(pi) / 2 * std::erfc(0.5), {-1}},
      {oInfinity, 0, -std::sqrt(pi) / 2, {3}},
  };
  for (const Case& c : cases) {
    seen.clear();
    cx r = IntegrateLimits(f, c.lo, c.hi, oQuadSettings{});
    EXPECT_NEAR(r.re, c.want, 1e-8 * std::fabs(c.want)) << c.lo << " " << c.hi;
    // Gauss nodes never touch an interval's end, so the finite pieces' ends show as the
    // boundary between the points met in the direct and in the reciprocal form.
    for (double split : c.splits) {
      bool below = false, above = false;
      for (double x : seen) {
        below = below || (x < split && x > split - 0.01);
        above = above || (x > split && x < split + 0.01);
      }
      EXPECT_TRUE(below && above) << c.lo << " " << c.hi << " split " << split;
    }
  }
  // x^(-2) from 1: [1, 2] direct and [2, infinity) through 1/x.
  cx r = IntegrateLimits([](double x) { return Real(1 / (x * x)); }, 1, oInfinity, oQuadSettings{});
  EXPECT_NEAR(r.re, 1.0, 1e-8);
}

TEST(Quadrature, LimitsThatAreEqualOrNaN) {
  auto one = [](double) { return Real(1); };
  EXPECT_EQ(IntegrateLimits(one, 5, 5, oQuadSettings{}).re, 0.0);
  EXPECT_EQ(IntegrateLimits(one, oInfinity, oInfinity, oQuadSettings{}).re, 0.0);
  EXPECT_EQ(IntegrateLimits(one, oNegInfinity, oNegInfinity, oQuadSettings{}).re, 0.0);
  EXPECT_TRUE(std::isnan(IntegrateLimits(one, oNAN, 1, oQuadSettings{}).re));
  EXPECT_TRUE(std::isnan(IntegrateLimits(one, 0, oNAN, oQuadSettings{}).re));
}

// sin(x)/x is undefined at 0, the middle node of [-1, 1]: the interval is retried split at
// 0.512345 a + 0.487655 b, whose halves never meet 0.
TEST(Quadrature, UndefinedPointIsRetriedSplitOffCentre) {
  std::vector<double> seen;
  auto f = [&](double x) {
    seen.push_back(x);
    return Real(std::sin(x) / x);
  };
  cx r = IntegrateLimits(f, -1, 1, oQuadSettings{});
  EXPECT_NEAR(r.re, 1.892166140734366, 1e-8);
  double p = 0.512345 * -1 + 0.487655 * 1;
  bool leftMiddle = false, rightMiddle = false;
  for (double x : seen) {
    leftMiddle = leftMiddle || x == (-1 + p) / 2;
    rightMiddle = rightMiddle || x == (p + 1) / 2;
  }
  EXPECT_TRUE(leftMiddle && rightMiddle);
}

// A pole inside the interval never settles: the depth limit makes the interval undefined, and it
// stays undefined after the split.
TEST(Quadrature, DepthLimitGivesNaN) {
  oQuadSettings s;
  s.maxDepth = 12;
  int32_t calls = 0;
  cx r = IntegrateLimits([&](double x) {
    ++calls;
    return Real(1 / (x - 0.3));
  }, 0, 1, s);
  EXPECT_TRUE(std::isnan(r.re));
  EXPECT_GT(calls, 0);
}

// The accepted value is the finer estimate: on sqrt over [0, 1], whose derivative is unbounded
// at 0, the error stays near 1e-9 (an extrapolated value is some ten times worse).
TEST(Quadrature, AcceptsTheFinerEstimate) {
  cx r = IntegrateLimits([](double x) { return Real(std::sqrt(x)); }, 0, 1, oQuadSettings{});
  EXPECT_LT(std::fabs(r.re - 2.0 / 3.0), 2e-9);
}

TEST(Quadrature, ToleranceFactorOfEachLevel) {
  const double mine[3] = {1e-6, 1e-3, 1e-30};
  EXPECT_EQ(NumIntFactor(mine, 1), 1e-6);
  EXPECT_EQ(NumIntFactor(mine, 2), 1e-3);
  EXPECT_EQ(NumIntFactor(mine, 7), 1e-20);  // level 3 and beyond; below 1e-20 raised to it
  EXPECT_EQ(NumIntFactor(nullptr, 1), 1e-20);
}

}  // namespace
