// Find Root on graphs read from text, through the graphs' own reading of the nearest graph: the
// roots of curves (the bracketed secant and the sweep of sub-brackets) and the crossing of two
// contour plots (Newton's method in two variables), each checked by putting it back; and the
// refusals: no root, a singular Jacobian, a contour with a curve, contours over other ranges.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <tuple>
#include <utility>

#include "algebra/find_root.h"
#include "core/errors.h"
#include "expr/leaves.h"
#include "expr/theories.h"
#include "expr/tree_ops.h"
#include "graph_fixture.h"
#include "commands/find_root_commands.h"
#include "notebook/selection.h"

namespace {

class FindRootOnGraphs : public GraphTest {
 protected:
  static std::string Contour(const char* f, const char* x = "0...2", const char* y = "0...2") {
    return std::string("~O3 ? ? 1:1:0:1:(x,y):(x=") + x + "):(y=" + y + "):(" + f + ")~p0\n0 ";
  }
  static std::string Curve(const char* f, const char* x) {
    return std::string("~L1 0 ? (x,") + f + "):(x=" + x + ")~p0\n0 ";
  }
  // Runs Find Root on a graph over the window holding the plots: the error, and the two numbers
  // the case theory after the graph assumes.
  std::pair<int16_t, std::pair<double, double>> Find(const std::string& plots, const char* x = "0...2",
                                                     const char* y = "0...2") {
    // Reading appends: the graph of an earlier case goes first, or it would be the nearest.
    ZeroTheSel();
    DeleteObj(MainTheory, FirstProp(MainTheory), (*MainTheory)->count);
    Obj** g = ReadGraph(GraphText(x, y, plots));
    if (g == nullptr) return {-1, {}};
    ZeroTheSel();
    const int32_t before = (*MainTheory)->count;
    const int16_t err = oCatchError([] { DoFindRoot(Here()); });
    if (err) oDropError();
    std::pair<double, double> at{NAN, NAN};
    if ((*MainTheory)->count > before) {
      Obj** k = SubObj(MainTheory, (*g)->index + 1);
      EXPECT_EQ((*k)->type, 'T');
      at.first = GetReal(SubObj(SubObj(SubObj(k, FirstProp(k)), 0), 1));
      at.second = GetReal(SubObj(SubObj(SubObj(k, FirstProp(k) + 1), 0), 1));
    }
    return {err, at};
  }
};

TEST_F(FindRootOnGraphs, RootsOfCurves) {
  auto [err, at] = Find(Curve("x^2-2", "0...4"), "0...4", "-5...5");
  ASSERT_EQ(err, 0) << loggedInfo();
  EXPECT_NEAR(at.first, std::sqrt(2.0), 1e-12);
  // The value found is the curve's there, and near 0.
  EXPECT_NEAR(at.first * at.first - 2, at.second, 1e-12);
  EXPECT_LT(std::fabs(at.second), 1e-12);
  std::tie(err, at) = Find(Curve("sin(x)", "-1...2"), "-1...2", "-5...5");
  ASSERT_EQ(err, 0);
  EXPECT_LT(std::fabs(at.first), 1e-12);
  EXPECT_FALSE(std::isnan(at.second));
  // A curve whose ends lie beyond ten window heights is passed over for the next one.
  std::tie(err, at) = Find(Curve("x^9", "0...4") + Curve("x-1", "0...4"), "0...4", "-5...5");
  ASSERT_EQ(err, 0);
  EXPECT_NEAR(at.first, 1, 1e-12);
  // No root in the guesses and the 32 brackets: 13287 and nothing added.
  std::tie(err, at) = Find(Curve("x^2+1", "0...4"), "0...4", "-5...5");
  EXPECT_EQ(err, kErrNoRootFound);
  EXPECT_TRUE(std::isnan(at.first));
}

TEST_F(FindRootOnGraphs, CrossingOfTwoContourPlots) {
  auto [err, at] = Find(Contour("x^2+y^2-4") + Contour("y-x"));
  ASSERT_EQ(err, 0) << loggedInfo();
  const auto [x, y] = at;
  EXPECT_NEAR(x * x + y * y - 4, 0, 1e-9);
  EXPECT_NEAR(y - x, 0, 1e-9);
  EXPECT_NEAR(x, std::sqrt(2.0), 1e-9);
}

TEST_F(FindRootOnGraphs, ContoursThatDoNotMeetAsNewtonNeeds) {
  const struct {
    std::string plots;
    int16_t error;
  } cases[] = {
      // Parallel lines: the Jacobian is singular from the start.
      {Contour("x+y-1") + Contour("2*x+2*y-3"), kErrNoRootFound},
      {Contour("x+y-1") + "~L1 0 ? (x,x-1):(x=0...2)~p0\n0 ", kErrNotTwoContours},
      {Contour("x+y-1") + Contour("x-y", "0...3"), kErrNotTwoContours},
  };
  for (const auto& c : cases) {
    auto [err, at] = Find(c.plots);
    EXPECT_EQ(err, c.error) << c.plots;
    EXPECT_TRUE(std::isnan(at.first)) << c.plots;  // nothing was added
  }
}

// Every root Find Root reports, put back into the curve's function, gives a value that is small
// beside the function's values at the ends of the range; where the curve does not cross 0 (a
// constant, a pole, a step) no root is reported. A crossing of two contours puts both functions
// near 0, also when the centre of the window lies on one of them already.
TEST_F(FindRootOnGraphs, ReportedRootsPutBackGiveZero) {
  const struct {
    const char* f;
    const char* range;
    double (*value)(double);
    bool root;  // the curve crosses 0 in the range
  } curves[] = {
      {"x^2-2", "0...4", [](double x) { return x * x - 2; }, true},
      {"sin(x)-x/2", "1...3", [](double x) { return std::sin(x) - x / 2; }, true},
      {"x^3-x-1", "0...2", [](double x) { return x * x * x - x - 1; }, true},
      {"(x-1)^3", "0...3", [](double x) { return (x - 1) * (x - 1) * (x - 1); }, true},
      {"x^5-3", "-1...2", [](double x) { return std::pow(x, 5) - 3; }, true},
      {"sin(3*x)", "0.5...1.5", [](double x) { return std::sin(3 * x); }, true},
      {"3", "0...4", [](double) { return 3.0; }, false},
      {"x^2+1", "-2...2", [](double x) { return x * x + 1; }, false},
      {"1/(x-1)", "0...2", [](double x) { return 1 / (x - 1); }, false},
      {"(x-1)/abs(x-1)", "0...2", [](double x) { return (x - 1) / std::fabs(x - 1); }, false},
      {"x-1+(x-1)/abs(x-1)", "0...3", [](double x) { return x - 1 + (x - 1) / std::fabs(x - 1); }, false},
  };
  for (const auto& c : curves) {
    auto [err, at] = Find(Curve(c.f, c.range), c.range, "-5...5");
    if (c.root) {
      EXPECT_EQ(err, 0) << c.f;
    }
    if (err != 0) {
      EXPECT_EQ(err, kErrNoRootFound) << c.f;
      continue;
    }
    const double lo = std::strtod(c.range, nullptr), hi = std::strtod(std::strstr(c.range, "...") + 3, nullptr);
    const double scale = std::fmax(std::fabs(c.value(lo)), std::fabs(c.value(hi)));
    EXPECT_TRUE(c.root) << c.f << ": a root reported at " << at.first;
    EXPECT_LE(std::fabs(c.value(at.first)), 1e-3 * scale) << c.f << " at " << at.first;
  }
  const struct {
    std::string plots;
    double (*f1)(double, double);
    double (*f2)(double, double);
  } crossings[] = {
      // The window's centre (1, 1) lies on x = 1: x has settled at the first step, y not yet.
      {Contour("x-1") + Contour("y-x/2"), [](double x, double) { return x - 1; },
       [](double x, double y) { return y - x / 2; }},
      {Contour("y-1") + Contour("x-y^2/4"), [](double, double y) { return y - 1; },
       [](double x, double y) { return x - y * y / 4; }},
      {Contour("x*y-1/2") + Contour("x-2*y"), [](double x, double y) { return x * y - 0.5; },
       [](double x, double y) { return x - 2 * y; }},
  };
  for (const auto& c : crossings) {
    auto [err, at] = Find(c.plots);
    ASSERT_EQ(err, 0) << c.plots;
    EXPECT_LT(std::fabs(c.f1(at.first, at.second)), 1e-9) << c.plots << " at " << at.first << ", " << at.second;
    EXPECT_LT(std::fabs(c.f2(at.first, at.second)), 1e-9) << c.plots << " at " << at.first << ", " << at.second;
  }
}

}  // namespace
