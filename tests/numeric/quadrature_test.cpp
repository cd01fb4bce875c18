// The quadrature engine on plain C++ integrands: known antiderivatives at random bounds, infinite
// ranges, singular points and ends, and the error estimate, which must cover the actual error and
// say when the tolerance was missed.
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
    {"cos(20x)", [](double x) { return std::cos(20 * x); }, [](double x) { return std::sin(20 * x) / 20; }},
    {"|x - 0.3|", [](double x) { return std::fabs(x - 0.3); },
     [](double x) { return x < 0.3 ? -(0.3 - x) * (0.3 - x) / 2 : (x - 0.3) * (x - 0.3) / 2; }},
};

// At random bounds the value is right and the estimate covers the actual error, within the
// target max(tolerance, tolerance |value|), at the default and at a loose tolerance.
TEST(Quadrature, KnownAntiderivativesAtRandomBounds) {
  std::mt19937 rng(51);
  std::uniform_real_distribution<double> bound(-4, 4);
  for (double tolerance : {1e-8, 1e-3}) {
    oQuadSettings s;
    s.tolerance = tolerance;
    for (const Antiderivative& a : kFunctions) {
      for (int32_t trial = 0; trial < 20; ++trial) {
        double lo = bound(rng), hi = bound(rng);
        oQuadResult r = Integrate([&](double x) { return Real(a.f(x)); }, lo, hi, s);
        double want = a.F(hi) - a.F(lo);
        double actual = std::fabs(r.value.re - want);
        EXPECT_TRUE(r.met) << a.name << " on " << lo << ", " << hi;
        EXPECT_LE(actual, std::max(r.error, 1e-15 * std::fabs(want))) << a.name << " on " << lo << ", " << hi;
        EXPECT_LE(actual, std::max(tolerance, tolerance * std::fabs(want))) << a.name << " on " << lo << ", " << hi;
        EXPECT_EQ(r.value.im, 0.0);
      }
    }
  }
}

TEST(Quadrature, ComplexIntegrandKeepsBothParts) {
  // e^(ix) over [0, 2]: sin 2 + i (1 - cos 2); over [0, inf) e^((i - 1) x) is 1/(1 - i) = (1 + i)/2.
  oQuadResult r = Integrate([](double x) { return cx{std::cos(x), std::sin(x)}; }, 0, 2, oQuadSettings{});
  EXPECT_NEAR(r.value.re, std::sin(2.0), 1e-12);
  EXPECT_NEAR(r.value.im, 1 - std::cos(2.0), 1e-12);
  r = Integrate([](double x) { return cx{std::exp(-x) * std::cos(x), std::exp(-x) * std::sin(x)}; }, 0, oInfinity,
                oQuadSettings{});
  EXPECT_NEAR(r.value.re, 0.5, 1e-10);
  EXPECT_NEAR(r.value.im, 0.5, 1e-10);
  EXPECT_TRUE(r.met);
  // Limits in descending order negate both parts, on a finite and on an infinite range.
  r = Integrate([](double x) { return cx{std::cos(x), std::sin(x)}; }, 2, 0, oQuadSettings{});
  EXPECT_NEAR(r.value.re, -std::sin(2.0), 1e-12);
  EXPECT_NEAR(r.value.im, -(1 - std::cos(2.0)), 1e-12);
  r = Integrate([](double x) { return cx{std::exp(-x) * std::cos(x), std::exp(-x) * std::sin(x)}; }, oInfinity, 0,
                oQuadSettings{});
  EXPECT_NEAR(r.value.re, -0.5, 1e-10);
  EXPECT_NEAR(r.value.im, -0.5, 1e-10);
  // On the whole line (the sinh-sinh rule, whose second pass reads the recorded imaginary parts):
  // e^(-(x-1)^2) (1 + i x) integrates to sqrt(pi) (1 + i).
  r = Integrate([](double x) { return cx{std::exp(-(x - 1) * (x - 1)), x * std::exp(-(x - 1) * (x - 1))}; },
                oNegInfinity, oInfinity, oQuadSettings{});
  EXPECT_NEAR(r.value.re, std::sqrt(std::acos(-1.0)), 1e-10);
  EXPECT_NEAR(r.value.im, std::sqrt(std::acos(-1.0)), 1e-10);
  EXPECT_TRUE(r.met);
}

TEST(Quadrature, InfiniteRanges) {
  const double pi = std::acos(-1.0);
  struct Case {
    const char* name;
    double (*f)(double);
    double lo, hi;
    double want;
  } cases[] = {
      {"e^-x^2 on R", [](double x) { return std::exp(-x * x); }, oNegInfinity, oInfinity, std::sqrt(pi)},
      {"e^-x^2 from 1.5", [](double x) { return std::exp(-x * x); }, 1.5, oInfinity, std::sqrt(pi) / 2 * std::erfc(1.5)},
      {"e^-x^2 up to -0.5", [](double x) { return std::exp(-x * x); }, oNegInfinity, -0.5,
       std::sqrt(pi) / 2 * std::erfc(0.5)},
      {"limits reversed", [](double x) { return std::exp(-x * x); }, oInfinity, 0, -std::sqrt(pi) / 2},
      {"1/x^2 from 1", [](double x) { return 1 / (x * x); }, 1, oInfinity, 1},
      {"1/(1+x^2) on R", [](double x) { return 1 / (1 + x * x); }, oNegInfinity, oInfinity, pi},
      {"x^-3/2 from 1", [](double x) { return std::pow(x, -1.5); }, 1, oInfinity, 2},
      {"e^-x sin x from 0", [](double x) { return std::exp(-x) * std::sin(x); }, 0, oInfinity, 0.5},
  };
  for (const Case& c : cases) {
    oQuadResult r = Integrate([&](double x) { return Real(c.f(x)); }, c.lo, c.hi, oQuadSettings{});
    EXPECT_NEAR(r.value.re, c.want, 1e-8 * std::fabs(c.want)) << c.name;
    EXPECT_LE(std::fabs(r.value.re - c.want), std::max(r.error, 1e-15)) << c.name;
    EXPECT_TRUE(r.met) << c.name;
  }
}

TEST(Quadrature, LimitsThatAreEqualOrNaN) {
  auto one = [](double) { return Real(1); };
  EXPECT_EQ(Integrate(one, 5, 5, oQuadSettings{}).value.re, 0.0);
  EXPECT_EQ(Integrate(one, oInfinity, oInfinity, oQuadSettings{}).value.re, 0.0);
  oQuadResult r = Integrate(one, oNAN, 1, oQuadSettings{});
  EXPECT_TRUE(std::isnan(r.value.re));
  EXPECT_FALSE(r.met);
  EXPECT_TRUE(std::isnan(Integrate(one, 0, oNAN, oQuadSettings{}).value.re));
}

// Singular points and ends: a node that meets a point where the integrand is undefined makes its
// piece split off-centre; ends where it is infinite are reached; a kink inside is found by halving.
// Near an end other than 0 the nodes cannot come closer than the spacing of doubles there: the
// estimate then says that the tolerance was missed, and by how much.
TEST(Quadrature, SingularPointsAndEnds) {
  struct Case {
    const char* name;
    double (*f)(double);
    double lo, hi;
    double want;
    bool meets;
  } cases[] = {
      {"sin(x)/x through 0", [](double x) { return std::sin(x) / x; }, -1, 1, 1.892166140734366, true},
      {"ln x", [](double x) { return std::log(x); }, 0, 1, -1, true},
      {"x^-1/2", [](double x) { return 1 / std::sqrt(x); }, 0, 1, 2, true},
      {"x^-0.9", [](double x) { return std::pow(x, -0.9); }, 0, 1, 10, true},
      {"ln(1 - x) at the upper end", [](double x) { return std::log(1 - x); }, 0, 1, -1, true},
      {"(1-x)^-1/2 at the upper end", [](double x) { return 1 / std::sqrt(1 - x); }, 0, 1, 2, false},
      {"|x - 1| on [0, 2]", [](double x) { return std::fabs(x - 1); }, 0, 2, 1, true},
      {"sqrt |x - 1/3|", [](double x) { return std::sqrt(std::fabs(x - 1.0 / 3)); }, 0, 1,
       2.0 / 3 * (std::pow(1.0 / 3, 1.5) + std::pow(2.0 / 3, 1.5)), true},
  };
  for (const Case& c : cases) {
    oQuadResult r = Integrate([&](double x) { return Real(c.f(x)); }, c.lo, c.hi, oQuadSettings{});
    double actual = std::fabs(r.value.re - c.want);
    EXPECT_EQ(r.met, c.meets) << c.name;
    if (c.meets) {
      EXPECT_LE(actual, 1e-8 * std::fabs(c.want)) << c.name;
    }
    EXPECT_LE(actual, std::max(r.error, 1e-15)) << c.name;
  }
}

// Kinks at random places: the estimate covers the actual error to within a small factor. (A kink
// between the nodes can hide from the Kronrod estimate, QUADPACK's included, which then claims
// many more digits than it has for about one kink in fourteen.)
TEST(Quadrature, KinksAtRandomPlaces) {
  std::mt19937 rng(83);
  std::uniform_real_distribution<double> place(-1, 1), length(0.1, 3);
  for (int32_t trial = 0; trial < 200; ++trial) {
    double c = place(rng), lo = c - length(rng), hi = c + length(rng);
    oQuadResult r = Integrate([&](double x) { return Real(std::fabs(x - c)); }, lo, hi, oQuadSettings{});
    double want = ((c - lo) * (c - lo) + (hi - c) * (hi - c)) / 2;
    EXPECT_LE(std::fabs(r.value.re - want), std::max(10 * r.error, 1e-14 * want)) << c << " in " << lo << ", " << hi;
  }
}

// A kink where the range is halved leaves two smooth halves: their own estimates are trusted (a
// few values show that the halves have no kink between their nodes), so the cost stays about that
// of QUADPACK's 63 values. Jumps at random places, inside a half, are still found and covered.
TEST(Quadrature, KinksWhereTheRangeIsHalved) {
  struct Case {
    const char* name;
    double (*f)(double);
    double lo, hi, want;
  } cases[] = {
      {"|x - 1| on [0, 2]", [](double x) { return std::fabs(x - 1); }, 0, 2, 1},
      {"|x| x + x^2 on [-2, 2]", [](double x) { return std::fabs(x) * x + x * x; }, -2, 2, 16.0 / 3},
  };
  for (const Case& c : cases) {
    oQuadResult r = Integrate([&](double x) { return Real(c.f(x)); }, c.lo, c.hi, oQuadSettings{});
    EXPECT_NEAR(r.value.re, c.want, 1e-12) << c.name;
    EXPECT_TRUE(r.met) << c.name;
    EXPECT_LE(r.evaluations, 70) << c.name;
  }
  std::mt19937 rng(29);
  std::uniform_real_distribution<double> place(0.01, 1.99);
  for (int32_t trial = 0; trial < 100; ++trial) {
    double c = place(rng);
    oQuadResult r = Integrate([&](double x) { return Real(x < c ? 1.0 : 2.0); }, 0, 2, oQuadSettings{});
    double want = c + 2 * (2 - c);
    EXPECT_LE(std::fabs(r.value.re - want), std::max(10 * r.error, 1e-14 * want)) << "jump at " << c;
  }
}

// What cannot be integrated to the tolerance says so: a pole inside (no value), an integrand
// that oscillates ever faster near an end with few halvings allowed, and a piece that stays
// undefined at the deepest halving.
TEST(Quadrature, MissedToleranceSaysSo) {
  oQuadResult pole = Integrate([](double x) { return Real(1 / (x - 0.3)); }, 0, 1, oQuadSettings{});
  EXPECT_FALSE(pole.met);
  oQuadSettings shallow;
  shallow.maxDepth = 6;
  oQuadResult wild = Integrate([](double x) { return Real(std::sin(1 / x) / x); }, 0, 1, shallow);
  EXPECT_FALSE(wild.met);
  EXPECT_GT(wild.error, 1e-8);
  oQuadResult hole = Integrate([](double x) { return Real(x < 0.5 && x > 0.25 ? oNAN : x); }, 0, 1, shallow);
  EXPECT_TRUE(std::isnan(hole.value.re));
  EXPECT_FALSE(hole.met);
}

// A loose tolerance costs fewer values than the default, and is met.
TEST(Quadrature, ToleranceSetsTheWork) {
  auto f = [](double x) { return Real(std::sqrt(x)); };
  oQuadSettings loose, tight;
  loose.tolerance = 1e-3;
  oQuadResult r = Integrate(f, 0, 1, loose);
  EXPECT_LT(r.evaluations, Integrate(f, 0, 1, tight).evaluations);
  EXPECT_LE(std::fabs(r.value.re - 2.0 / 3), 1e-3);
}

TEST(Quadrature, ToleranceOfEachLevel) {
  const double mine[3] = {1e-6, 1e-3, 1e-30};
  EXPECT_EQ(NumIntFactor(mine, 1), 1e-6);
  EXPECT_EQ(NumIntFactor(mine, 2), 1e-3);
  EXPECT_EQ(NumIntFactor(mine, 7), 1e-14);  // level 3 and beyond; below 1e-14 raised to it
  EXPECT_EQ(NumIntFactor(nullptr, 1), 1e-14);
}

}  // namespace
