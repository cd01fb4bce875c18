// The stepping of initial-value problems on plain C++ slopes: closed-form solutions from random
// starts, the equation itself met by finite differences of the steps, the order of each method,
// and the rows given for one point and before an error.
#include "numeric/ode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <stdexcept>
#include <vector>

namespace {

using Values = std::vector<double>;
using Rows = std::vector<Values>;

constexpr int32_t kEuler = 1;

// Every row SolveODE gives, in order; a row out of order fails the test.
Rows Solve(int32_t algorithm, double first, double dx, int32_t n, const Values& start, const OdeSlopes& f) {
  Rows rows;
  SolveODE(algorithm, first, dx, n, start, f, [&](int32_t i, const double* v) {
    EXPECT_EQ(i, static_cast<int32_t>(rows.size()));
    rows.emplace_back(v, v + start.size());
  });
  return rows;
}

struct ClosedForm {
  const char* name;
  int32_t equations;
  void (*f)(double x, const double* y, double* slope);
  // The solution at x through y0 at x0.
  Values (*y)(double x0, const Values& y0, double x);
};

const ClosedForm kClosedForms[] = {
    {"y' = y", 1, [](double, const double* y, double* s) { s[0] = y[0]; },
     [](double x0, const Values& y0, double x) { return Values{y0[0] * std::exp(x - x0)}; }},
    // The slope depends on x, so a slope taken at the wrong x shows.
    {"y' = -2xy", 1, [](double x, const double* y, double* s) { s[0] = -2 * x * y[0]; },
     [](double x0, const Values& y0, double x) { return Values{y0[0] * std::exp(x0 * x0 - x * x)}; }},
    {"y'' = -y as y' = z, z' = -y", 2,
     [](double, const double* y, double* s) {
       s[0] = y[1];
       s[1] = -y[0];
     },
     [](double x0, const Values& y0, double x) {
       const double t = x - x0;
       return Values{y0[0] * std::cos(t) + y0[1] * std::sin(t), -y0[0] * std::sin(t) + y0[1] * std::cos(t)};
     }},
    {"logistic y' = y(1 - y)", 1, [](double, const double* y, double* s) { s[0] = y[0] * (1 - y[0]); },
     [](double x0, const Values& y0, double x) {
       return Values{1 / (1 + (1 / y0[0] - 1) * std::exp(x0 - x))};
     }},
};

TEST(ODE, RungeKuttaFollowsClosedFormsFromRandomStarts) {
  std::mt19937 rng(116);
  std::uniform_real_distribution<double> start(-1.5, 1.5), length(0.5, 2.5), y0(0.2, 1.8);
  std::uniform_int_distribution<int32_t> points(150, 400);
  for (const ClosedForm& c : kClosedForms) {
    SCOPED_TRACE(c.name);
    for (int32_t trial = 0; trial < 10; ++trial) {
      const double x0 = start(rng), span = length(rng);
      const int32_t n = points(rng);
      const double dx = span / (n - 1);
      Values init;
      for (int32_t j = 0; j < c.equations; ++j) init.push_back(y0(rng));
      const Rows rows = Solve(0, x0, dx, n, init, c.f);
      ASSERT_EQ(static_cast<int32_t>(rows.size()), n);
      EXPECT_EQ(rows[0], init);
      // A fourth-order method: the global error is about dx^4 times the span and the
      // solution's scale (dx <= 0.017 here); a second-order slip would be some 1e-4.
      for (int32_t i : {1, n / 3, n / 2, n - 1}) {
        const Values want = c.y(x0, init, x0 + i * dx);
        for (int32_t j = 0; j < c.equations; ++j)
          EXPECT_NEAR(rows[i][j], want[j], 1e-8 * (1 + std::fabs(want[j]))) << "x0 " << x0 << " row " << i;
      }
    }
  }
}

TEST(ODE, FiniteDifferencesOfTheStepsSatisfyTheEquation) {
  // Equations without a closed form: the central difference of the stored values must give the
  // slope the equation asks for at each point, to within the difference's own error (dx^2).
  const struct {
    const char* name;
    int32_t equations;
    void (*f)(double x, const double* y, double* slope);
    Values start;
  } cases[] = {
      {"y' = sin(xy)", 1, [](double x, const double* y, double* s) { s[0] = std::sin(x * y[0]); }, {1.3}},
      {"predator and prey", 2,
       [](double, const double* y, double* s) {
         s[0] = y[0] * (1 - y[1]);
         s[1] = y[1] * (y[0] - 1);
       },
       {0.5, 1.7}},
      {"y' = x - y^2 + cos(3x)", 1,
       [](double x, const double* y, double* s) { s[0] = x - y[0] * y[0] + std::cos(3 * x); }, {-0.4}},
  };
  for (int32_t algorithm : {0, kEuler}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      const double dx = algorithm == kEuler ? 1e-4 : 0.005;
      const int32_t n = algorithm == kEuler ? 20001 : 401;
      const Rows rows = Solve(algorithm, -0.7, dx, n, c.start, c.f);
      double slope[2];
      for (int32_t i = 1; i < n - 1; i += (n - 2) / 37) {
        c.f(-0.7 + i * dx, rows[i].data(), slope);
        for (int32_t j = 0; j < c.equations; ++j) {
          const double difference = (rows[i + 1][j] - rows[i - 1][j]) / (2 * dx);
          EXPECT_NEAR(difference, slope[j], algorithm == kEuler ? 2e-3 : 1e-4) << "row " << i;
        }
      }
    }
  }
}

TEST(ODE, ExponentialOverTenStepsAndTheOrderOfEachMethod) {
  auto grow = [](double, const double* y, double* s) { s[0] = y[0]; };
  EXPECT_DOUBLE_EQ(Solve(0, 0, 0.1, 11, {1}, grow).back()[0], 2.718279744135166);
  // Euler's method multiplies by 1.1 at each step.
  EXPECT_NEAR(Solve(kEuler, 0, 0.1, 11, {1}, grow).back()[0], std::pow(1.1, 10), 1e-14);
  // Halving the step divides the end error by about 2^4 and 2^1.
  const struct {
    int32_t algorithm;
    double least, most;
  } orders[] = {{0, 12, 20}, {kEuler, 1.8, 2.1}};
  for (const auto& o : orders) {
    const double coarse = std::fabs(Solve(o.algorithm, 0, 0.1, 11, {1}, grow).back()[0] - std::exp(1.0));
    const double fine = std::fabs(Solve(o.algorithm, 0, 0.05, 21, {1}, grow).back()[0] - std::exp(1.0));
    EXPECT_GE(coarse / fine, o.least) << o.algorithm;
    EXPECT_LE(coarse / fine, o.most) << o.algorithm;
  }
}

TEST(ODE, OnePointNoPointsAndAnErrorPartWay) {
  int32_t slopes = 0;
  auto counted = [&](double, const double* y, double* s) {
    ++slopes;
    s[0] = y[0];
  };
  // One point: the start value, and no slope is taken.
  EXPECT_EQ(Solve(0, 2, 0.5, 1, {3}, counted), Rows{{3}});
  EXPECT_EQ(slopes, 0);
  for (int32_t n : {0, -4}) EXPECT_TRUE(Solve(0, 2, 0.5, n, {3}, counted).empty()) << n;
  // A slope that fails on the third step: the three rows before it stand.
  Rows rows;
  auto failing = [&](double x, const double* y, double* s) {
    if (x >= 2.9) throw std::runtime_error("no slope");
    s[0] = y[0];
  };
  EXPECT_THROW(SolveODE(kEuler, 2, 0.5, 10, {1}, failing,
                        [&](int32_t, const double* v) { rows.push_back({v[0]}); }),
               std::runtime_error);
  EXPECT_EQ(rows, (Rows{{1}, {1.5}, {2.25}}));
}

}  // namespace
