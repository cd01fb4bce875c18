// Find Root on graphs read from text, through the graphs' own reading of the nearest graph: the
// roots of curves (the bracketed secant and the sweep of sub-brackets) and the crossing of two
// contour plots (Newton's method in two variables), each checked by putting it back; and the
// refusals: no root, a singular Jacobian, a contour with a curve, contours over other ranges.
#include <gtest/gtest.h>

#include <cmath>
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
    const int16_t err = oCatchError([] { DoFindRoot(); });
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

}  // namespace
