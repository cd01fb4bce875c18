// Curve sampling and refinement against direct evaluation, and the tick choice of axes.
#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <string>
#include <vector>

#include "algebra/definitions.h"
#include "algebra/knowledge.h"
#include "core/errors.h"
#include "expr/kinds.h"
#include "expr/range_loop.h"
#include "expr/tree_ops.h"
#include "expr_text.h"
#include "graph_fixture.h"
#include "graphs/axes.h"
#include "graphs/curves.h"
#include "graphs/graph_records.h"
#include "graphs/limits.h"
#include "graphs/projection.h"
#include "typeset/display_metrics.h"

namespace {

// Exercises curve sampling, cache thinning and axis ticks by reading small graphs from text and
// comparing the results with plain arithmetic. A curve test builds a graph, sets limits and
// theory, lets PrepCurve or PlotCurvePlot fill the plot's cache, then reads the records back. Each
// record pairs a parameter position, 0 to 65535 across the range, with a point whose window
// coordinates run from -1 to 1, stored as -4096 to 4096. The axis tests need no curve cache: they
// step a range loop by hand or format single numbers.
class Curves : public GraphTest {
 protected:
  // The graph's first plot prepared as the drawer prepares it; returns its cache.
  Obj** Prepared(const std::string& x, const std::string& y, const std::string& curve, const std::string& range) {
    graph = ReadGraph(GraphText(x, y, "~L1 0 ? (" + curve + "):(" + range + ")~p0\n0 "));
    if (graph == nullptr) return nullptr;
    // Limits and theory are set before PrepCurve, in the same order as in the tests that build
    // their graph themselves.
    SetLimits(Metrics, graph);
    SetTheory(graph);
    Obj** plot = Plot(graph, 0);
    Obj** cache = PlotCacheHandle(plot);
    // PrepCurve takes the handle by address and may exchange it, so the result is stored back in
    // the plot before anyone else looks the cache up there.
    PrepCurve(&cache, SubObj(plot, 1), SubObj(plot, 2), 1);
    SetPlotCacheHandle(plot, cache);
    return cache;
  }
  std::vector<CurvePoint> Points(Obj** cache) {
    // Copies the records, so the vector stays usable after a later call changes or replaces the
    // cache.
    return std::vector<CurvePoint>(CachePoints(cache), CachePoints(cache) + CacheHead(cache)->n);
  }
  Obj** graph = nullptr;
};

TEST_F(Curves, StraightLineKeepsTwoRecords) {
  Obj** cache = Prepared("0...1", "0...3", "x,2*x+1", "x=0...1");
  ASSERT_NE(cache, nullptr);
  EXPECT_EQ(CacheHead(cache)->validity, 1);
  EXPECT_EQ(CacheHead(cache)->n, 2);
  // Its ends against the line itself: y = 1 at x = 0, 3 at x = 1.
  const auto pts = Points(cache);
  // The window's height is 0...3, so y = 1 becomes 2*1/3 - 1 = -1/3, and y = 3 becomes 1, which is
  // 4096 as stored.
  EXPECT_EQ(pts.front().p.y, RealToSFixed(-1.0 / 3));
  EXPECT_EQ(pts.back().p.y, 4096);
}

TEST_F(Curves, SineSamplesMatchDirectEvaluation) {
  Obj** cache = Prepared("0...2*'p", "-1...1", "x,sin(x)", "x=0...2*'p");
  ASSERT_NE(cache, nullptr);
  const auto pts = Points(cache);
  ASSERT_GT(pts.size(), 20u);
  EXPECT_EQ(pts.front().position, 0);
  EXPECT_EQ(pts.back().position, 65535);
  const double step = 2 * M_PI / 65535;
  for (size_t i = 0; i < pts.size(); ++i) {
    if (i > 0) {
      EXPECT_GT(pts[i].position, pts[i - 1].position) << i;
    }
    const double t = pts[i].position * step;
    ASSERT_TRUE(pts[i].p.flags & kPointComputed) << i;
    EXPECT_NEAR(pts[i].p.y / 4096.0, std::sin(t), 1.0 / 4096) << i;
    // The window spans 0...2 pi, so t maps to 2t/(2 pi) - 1 = t/pi - 1; the sine needs no scaling
    // because the window's height is already -1...1. Both may be off by one stored unit.
    EXPECT_NEAR(pts[i].p.x / 4096.0, t / M_PI - 1, 1.0 / 4096) << i;
  }
  // Preparing the valid cache again recalculates none of its points: only the few that
  // refinement puts between them.
  const int64_t before = CurvePointsCalculated();
  Obj** plot = Plot(graph, 0);
  Obj** again = PlotCacheHandle(plot);
  PrepCurve(&again, SubObj(plot, 1), SubObj(plot, 2), 1);
  SetPlotCacheHandle(plot, again);
  EXPECT_LT(CurvePointsCalculated() - before, static_cast<int64_t>(pts.size()) / 4);
}

TEST_F(Curves, CollinearMiddlesAreDropped) {
  // Not linear in form, level in fact: every middle lies on the pixel row of its neighbours.
  Obj** cache = Prepared("0...1", "-1...1", "x,x^2-x*x", "x=0...1");
  ASSERT_NE(cache, nullptr);
  // Validity is 0 here and 1 for the straight line above: this curve reached two records by
  // sampling and dropping, not by its form.
  EXPECT_EQ(CacheHead(cache)->validity, 0);
  EXPECT_EQ(CacheHead(cache)->n, 2);
}

TEST_F(Curves, APoleJoinsNoBranches) {
  Obj** cache = Prepared("-1...1", "-10...10", "x,1/x", "x=-1...1");
  ASSERT_NE(cache, nullptr);
  const auto pts = Points(cache);
  // Between the last drawable point left of 0 and the first right of it lies one without a
  // position, so the pen lifts.
  bool lifted = false, crossed = false;
  for (size_t i = 1; i < pts.size(); ++i) {
    // Position p stands for x = 2p/65535 - 1, so the pole at 0 falls at 32767.5, between two
    // positions. The two positions next to it count for neither side.
    const bool leftSide = pts[i - 1].position < 32767, rightSide = pts[i].position > 32768;
    if (!(pts[i].p.flags & kPointOffScale) && !(pts[i - 1].p.flags & kPointOffScale) && leftSide && rightSide)
      crossed = true;
    if (pts[i].p.flags & kPointOffScale) lifted = true;
  }
  EXPECT_TRUE(lifted);
  EXPECT_FALSE(crossed);
}

TEST_F(Curves, RangeWithoutAVariableRaises13177) {
  graph = ReadGraph(GraphText("0...1", "0...1", "~L1 0 ? (x,x):(3=0...1)~p0\n0 "));
  ASSERT_NE(graph, nullptr);
  SetLimits(Metrics, graph);
  SetTheory(graph);
  Obj** plot = Plot(graph, 0);
  Obj** cache = PlotCacheHandle(plot);
  EXPECT_EQ(oCatchError([&] { PrepCurve(&cache, SubObj(plot, 1), SubObj(plot, 2), 1); }), kErrNoRangeVar);
  oDropError();
  // The handle went in by address, so it is stored back even though the call raised an error.
  SetPlotCacheHandle(plot, cache);
}

TEST_F(Curves, SeedingAndThinning) {
  Obj** cache = NewCurveCache(10);
  EXPECT_EQ(CacheHead(cache)->validity, kCacheInvalid);
  const auto seeded = Points(cache);
  EXPECT_EQ(seeded[0].position, 0);
  EXPECT_EQ(seeded[9].position, 65535);
  // Every third interior seed and the last interior one are moved off the even grid.
  EXPECT_EQ(seeded[1].position, 65535 / 9 + 65535 / 9 / 8);
  EXPECT_EQ(seeded[2].position, 2 * 65535 / 9);
  EXPECT_EQ(seeded[8].position, 8 * 65535 / 9 - 65535 / 9 / 8);
  // A new cache is kCacheInvalid; 0 is the validity a sampled curve carries, so ResolveCurve gets
  // a cache in that state although no point was calculated.
  CacheHead(cache)->validity = 0;
  Obj** thin = ResolveCurve(cache, -1, nullptr);
  std::vector<uint16_t> kept;
  for (const CurvePoint& c : Points(thin)) kept.push_back(c.position);
  // Thinning keeps both ends and every second interior record, from 1 on: ten records become six.
  EXPECT_EQ(kept, (std::vector<uint16_t>{seeded[0].position, seeded[1].position, seeded[3].position,
                                         seeded[5].position, seeded[7].position, seeded[9].position}));
  EXPECT_EQ(ResolveCurve(thin, 1, nullptr), thin);
  // Only the handle ResolveCurve returned is disposed of; the one passed in is not used again.
  _DisposeObjHandle(thin);
}

// A curve over (x = 0 : 1)·(a = 0 : 2) at resolution byte 1: six members, a = 0, 0.4, ..., 2
// (both ends), each the line y = a x, kept one after the other in the plot's one cache; drawn
// again, nothing is calculated; thinned, each member keeps its ends.
TEST_F(Curves, FamilyOfCurvesOverTheSecondRange) {
  graph = ReadGraph("~V?v0 (a)~p0\n0 " +
                    GraphText("0...1", "0...2", "~L1 0 ? (x,a*x^2):((x=0...1)*(a=0...2))~p0\n0 ", "1 1 160 352", "0 1 1 4 10"));
  ASSERT_NE(graph, nullptr);
  SetLimits(Metrics, graph);
  SetTheory(graph);
  Obj** plot = Plot(graph, 0);
  ASSERT_TRUE(IsCurveFamily(SubObj(plot, 2)));
  PlotCurvePlot(Metrics, plot);
  // Looks the cache up afresh at each call, since drawing and thinning may replace it. A span is
  // half open: its last record is at second - 1.
  auto members = [&] { return CurveMemberSpans(PlotCacheHandle(plot)); };
  const auto spans = members();
  ASSERT_EQ(spans.size(), 6u);
  // Points into the cache itself, so it is read only before the next PlotCurvePlot.
  const CurvePoint* pts = CachePoints(PlotCacheHandle(plot));
  for (size_t j = 0; j < spans.size(); ++j) {
    // Six members with both ends included leave five steps over 0...2, hence 0.4.
    const double a = 0.4 * static_cast<double>(j);
    EXPECT_EQ(pts[spans[j].first].position, 0) << j;
    EXPECT_EQ(pts[spans[j].second - 1].position, 65535) << j;
    EXPECT_GE(spans[j].second - spans[j].first, 2) << j;
    for (int32_t i = spans[j].first; i < spans[j].second; ++i) {
      const double x = pts[i].position / 65535.0;
      ASSERT_TRUE(pts[i].p.flags & kPointComputed) << j << " " << i;
      EXPECT_NEAR(pts[i].p.x / 4096.0, 2 * x - 1, 1.0 / 4096) << j << " " << i;
      // The window's height is 0...2, so y maps to y - 1: member 3 has a = 1.2 and ends at 0.2.
      EXPECT_NEAR(pts[i].p.y / 4096.0, a * x * x - 1, 1.0 / 4096) << j << " " << i;
    }
  }
  const int64_t before = CurvePointsCalculated();
  PlotCurvePlot(Metrics, plot);
  EXPECT_EQ(CurvePointsCalculated(), before);
  EXPECT_EQ(members(), spans);
  ResolveCurvePlot(plot, -1);
  const auto thinned = members();
  ASSERT_EQ(thinned.size(), 6u);
  for (const auto& [first, end] : thinned) {
    EXPECT_EQ(CachePoints(PlotCacheHandle(plot))[first].position, 0);
    EXPECT_EQ(CachePoints(PlotCacheHandle(plot))[end - 1].position, 65535);
  }
}

TEST_F(Curves, FamilyWhoseSecondRangeHasNoVariableRaises13177) {
  graph = ReadGraph(GraphText("0...1", "0...1", "~L1 0 ? (x,x):((x=0...1)*(3=0...1))~p0\n0 "));
  ASSERT_NE(graph, nullptr);
  SetLimits(Metrics, graph);
  SetTheory(graph);
  Obj** plot = Plot(graph, 0);
  Obj** cache = PlotCacheHandle(plot);
  EXPECT_EQ(oCatchError([&] { PlotCurvePlot(Metrics, plot); }), kErrNoRangeVar);
  oDropError();
  // The failed drawing leaves the plot with the cache handle it had before.
  EXPECT_EQ(PlotCacheHandle(plot), cache);
}

using Axes = GraphTest;

TEST_F(Axes, TickChoiceOnATableOfRanges) {
  struct Case {
    const char* range;
    double step;
    std::vector<double> ticks;
  };
  // Step 0 leaves the choice to SetAxisRange, a given step is used as it is. For 0...10 the chosen
  // ticks omit both ends, while step 2 includes them. On log axes the ticks are values of x, not
  // of its logarithm.
  const Case cases[] = {
      {"x=0...10", 0, {2, 4, 6, 8}},
      {"x=0...10", 2, {0, 2, 4, 6, 8, 10}},
      {"x=10...0", 0, {8, 6, 4, 2}},
      {"x=-1...1", 0, {-0.5, 0, 0.5}},
      {"log(x)=0...3", 0, {10, 100}},
      {"log(x)=0...1", 0, {1, 1.5, 2, 3, 4, 5, 6, 8}},
  };
  std::string text = kDeclarations;
  for (const Case& k : cases) text += std::string("~A(") + k.range + ")~p0\n0 ";
  ASSERT_EQ(Read(text + "~A(x+1)~p0\n0 "), 0) << loggedInfo();
  Compile(MainTheory);
  SetTheory(MainTheory);
  // Counted from the end, because the declarations come first: the cases and the one statement
  // without a range are the last ones read. After the loop, at has reached that last statement.
  int32_t at = (*MainTheory)->count - static_cast<int32_t>(std::size(cases)) - 1;
  for (const Case& k : cases) {
    Obj** e = SubObj(SubObj(MainTheory, at++), 0);
    AxisRangeLoop l;
    std::vector<double> got;
    SetAxisRange(e, &l, k.step);
    // The bound of 100 ends the loop even if BeyondRange never does; the size check then fails.
    for (int32_t i = 0; i < 100; ++i) {
      // BeyondRange is given only the loop, so the index must be set before it is asked.
      l.loop.i = i;
      if (BeyondRange(&l.loop)) break;
      got.push_back(PutAxisRange(&l, i));
    }
    ASSERT_EQ(got.size(), k.ticks.size()) << k.range;
    for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], k.ticks[i], 1e-9) << k.range << " " << i;
    EndRange(&l.loop);
  }
  Obj** bad = SubObj(SubObj(MainTheory, at), 0);
  AxisRangeLoop l;
  EXPECT_EQ(oCatchError([&] { SetAxisRange(bad, &l, 0); }), kErrNoRangeVar);
  oDropError();
}

TEST(AxisLabels, NumberTexts) {
  struct Case {
    double v;
    int digits;
    const char* text;
    const char* exponent;
  };
  const Case cases[] = {
      {1234567.891, 12, "1 234 567.891", ""}, {1.5e7, 3, "1.5x10", "+07"}, {NAN, 3, "?", ""},
      {0.0, 3, "0", ""},                       {-2.5, 3, "-2.5", ""},       {0.1234567, 9, "0.123 456 7", ""},
      {12000, 6, "12 000", ""},
  };
  for (const Case& k : cases) {
    // Starts empty for each case, so an exponent left by an earlier value cannot be mistaken for
    // this one's.
    std::string exponent;
    EXPECT_EQ(AxisValueText(k.v, k.digits, &exponent), k.text) << k.v;
    EXPECT_EQ(exponent, k.exponent) << k.v;
  }
  std::string exponent;
  EXPECT_EQ(AxisValueText(INFINITY, 3, &exponent), std::string(1, static_cast<char>(0xB0)));
  // A value of round-off size on a wide axis is its zero.
  EXPECT_EQ(ShownTickValue(1e-9, 10), 0);
  // With a width of 0 there is no scale to call the value small against, so it comes back
  // unchanged.
  EXPECT_EQ(ShownTickValue(1e-9, 0), 1e-9);
  EXPECT_EQ(ShownTickValue(2, 10), 2);
}

}  // namespace
