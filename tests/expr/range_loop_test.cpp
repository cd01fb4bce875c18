// Range loops: points, modes, bounds from knowledge, errors; round steps.
#include <gtest/gtest.h>

#include <cmath>

#include "know_double.h"
#include "core/special_reals.h"
#include "expr/range_loop.h"

namespace {

// Range loops assign a variable one value after another, and these tests check which values it
// gets and what is left afterwards. SetRange, SetCalcRange or InitRange sets up a loop,
// BeyondRange tells whether it is empty, IncRange moves to the next point and EndRange removes the
// variable's temporary value. The base fixture supplies declared bounds through Bound and shows
// the temporary values in temps_. Loops over a list of values are set up by hand, and FindInc is
// tested by itself at the end.
class RangeLoopTest : public KnowTest {
 protected:
  void SetUp() override {
    KnowTest::SetUp();
    x_ = X("x");
    k_ = X("k");
  }
  void TearDown() override {
    DisposeObj(x_);
    DisposeObj(k_);
    KnowTest::TearDown();
  }
  // The points a loop set up by init visits; the loop is ended afterwards.
  template <class Init>
  std::vector<double> Points(Init init) {
    RangeLoop loop;
    init(loop);
    std::vector<double> p;
    // Asked before the first point is recorded, since the do loop would otherwise report one for
    // an empty range.
    if (!BeyondRange(&loop)) {
      do p.push_back(loop.current);
      while (IncRange(&loop));
    }
    EndRange(&loop);
    EXPECT_TRUE(temps_.empty()) << "the temporary value is removed at the end";
    return p;
  }
  std::vector<double> Range(double start, double end, double step, uint8_t mode) {
    return Points([&](RangeLoop& l) { SetRange(x_, &l, start, end, step, mode); });
  }
  int16_t RangeError(double start, double end, double step, uint8_t mode) {
    RangeLoop loop;
    return oCatchError([&] { SetRange(x_, &loop, start, end, step, mode); });
  }
  Obj** x_ = nullptr;
  Obj** k_ = nullptr;
};

using V = std::vector<double>;

TEST_F(RangeLoopTest, StepsAndIntervals) {
  V p = Range(0, 1, 0.1, 1);
  // Adding 0.1 ten times in doubles gives slightly less than 1, so the exact 1.0 at the end shows
  // that the points are not a plain running sum.
  ASSERT_EQ(p.size(), 11u);
  EXPECT_EQ(p.back(), 1.0);
  // In mode 2 the step argument is the number of intervals: 4 over 0 to 1 makes steps of 0.25.
  EXPECT_EQ(Range(0, 1, 4, 2), (V{0, 0.25, 0.5, 0.75, 1}));
  EXPECT_EQ(Range(1, 0, -0.5, 1), (V{1, 0.5, 0}));
  EXPECT_EQ(Range(0, 1, -0.1, 1), V{}) << "a step of the wrong sign gives no points";
  EXPECT_EQ(Range(0, 1, 0.1, 0), V{});
  for (uint8_t mode = 4; mode <= 9; ++mode) EXPECT_EQ(Range(3, 7, 1, mode), V{3}) << int(mode);
  EXPECT_EQ(Range(3, 7, 0, 2), V{3}) << "no intervals: the single point start";
  EXPECT_EQ(Range(0, 2, 1, 3), (V{0, 1, 2})) << "log10 units step like plain ones";
}

TEST_F(RangeLoopTest, BadStepsAndBounds) {
  EXPECT_EQ(RangeError(0, 1, 0, 1), kErrRangeStep);
  EXPECT_EQ(RangeError(0, 1, oNAN, 3), kErrRangeStep);
  // 1e10 / 1e-3 would be 1e13 points.
  EXPECT_EQ(RangeError(0, 1e10, 1e-3, 1), kErrRangeStep) << "more points than an index counts";
  EXPECT_EQ(RangeError(0, 1, 1e12, 2), kErrRangeStep);
  EXPECT_EQ(RangeError(0, oNAN, 1, 1), kErrRangeBounds);
  EXPECT_EQ(RangeError(oNegInfinity, 1, 1, 1), kErrRangeBounds);
  RangeLoop loop;
  Obj** sum = X("x + 1");
  EXPECT_EQ(oCatchError([&] { SetRange(SubObj(sum, 1), &loop, 0, 1, 1, 1); }), kErrNoRangeVar)
      << "a number cannot hold a value";
  // The loop was handed only the number 1, but the error shows the whole expression around it.
  EXPECT_EQ(ShowExpr(ErrorObj), "x + 1");
  DisposeObj(sum);
}

TEST_F(RangeLoopTest, DeclaredBoundsNarrowTheRange) {
  // The last argument of Bound tells which ends belong to the range: 1 the upper, 2 the lower, 3
  // both, 0 neither.
  Bound("x", "1", "5", 1);  // 1 < x <= 5
  RangeLoop loop;
  SetRange(x_, &loop, -10, 10, 1, 1);
  // Since 1 itself is excluded, the start moves up by one tolerance step; 5 is included and stays
  // exact.
  EXPECT_DOUBLE_EQ(loop.start, 1 + 1e-13);
  EXPECT_EQ(loop.end, 5);
  EndRange(&loop);
  // Adding 20 to the mode keeps the points on the grid counted from -10, so the first one above 1
  // is 2 and not 1 + 1e-13.
  EXPECT_EQ(Range(-10, 10, 1, 21), (V{2, 3, 4, 5}));
  EXPECT_EQ(Range(-10, 10, 1, 11).size(), 21u) << "plus 10: bounds not applied";

  Bound("x", "0", nullptr, 0);  // 0 < x
  SetRange(x_, &loop, -1, 1, 1, 1);
  EXPECT_EQ(loop.start, 0) << "one tolerance step of 0 is 0";
  EndRange(&loop);

  Bound("k", "0", "5", 2);  // 0 <= k < 5
  // Only whole numbers are visited, so the excluded 5 makes 4 the last. The requested start 1
  // already lies above the declared 0; in the next call -3 is raised to 0.
  EXPECT_EQ(Points([&](RangeLoop& l) { SetCalcRange(k_, &l, 1, 10); }), (V{1, 2, 3, 4}));
  EXPECT_EQ(Points([&](RangeLoop& l) { SetCalcRange(k_, &l, -3, 2); }), (V{0, 1, 2}));
}

TEST_F(RangeLoopTest, BoundsThatFailAreDroppedButCancelStops) {
  Bound("x", "y", "3", 3);  // a lower bound without a value
  // Only the failing lower bound is lost: the upper bound 3 still cuts the range short of 10.
  EXPECT_EQ(Range(0, 10, 1, 1), (V{0, 1, 2, 3}));
  EXPECT_EQ(ErrorObj, nullptr) << "the failure of the bound is dropped";
  int32_t breaths = 0;
  oEffects().breath = [&] {
    if (++breaths == 1) oError(kErrCancel);
  };
  // A cancel must not be dropped like the bound's own failure, or the range would be set up as if
  // nobody had stopped it.
  EXPECT_EQ(RangeError(0, 10, 1, 1), kErrCancel);
}

TEST_F(RangeLoopTest, RangeExpressions) {
  Obj** e = X("x = 0:2");
  EXPECT_EQ(Points([&](RangeLoop& l) { InitRange(e, &l, 1, 1); }), (V{0, 1, 2}));
  DisposeObj(e);
  RangeLoop loop;
  for (const char* text : {"x + 1", "2 = 0:x"}) {
    e = X(text);
    EXPECT_EQ(oCatchError([&] { InitRange(e, &loop, 1, 1); }), kErrNoRangeVar) << text;
    EXPECT_EQ(ShowExpr(ErrorObj), text);
    DisposeObj(e);
    // Clears the error so that the next text is checked against its own.
    ResetErrorNObj();
  }

  struct Case {
    const char* expr;
    const char* var;
  } cases[] = {{"x = 0:1", "x"}, {"[y, 2]", "y"}, {"x^2 + 1", "x"}, {"x + y", ""}, {"2", ""},
               {"k_2 = 1:3", "k_2"}};
  for (const Case& c : cases) {
    Obj** t = X(c.expr);
    // The variable found is a part of t, so it is shown before t is disposed and not disposed
    // itself. An expression without an equation or list needs exactly one variable: x + y and 2
    // both give null.
    Obj** v = GetRangeVar(t);
    EXPECT_EQ(v ? ShowExpr(v) : "", c.var) << c.expr;
    DisposeObj(t);
  }
}

TEST_F(RangeLoopTest, PutRangeAndValueLists) {
  RangeLoop loop;
  SetRange(x_, &loop, 0, 1, 1, 1);
  PutRange(&loop, 0.25);
  EXPECT_EQ(temps_["x"], 0.25);
  EndRange(&loop);
  loop = RangeLoop{};
  loop.var = x_;
  loop.values = X("[5, 7]");
  // The index of the last point, counted from 0, so two elements need 1.
  loop.last = 1;
  loop.setCurrent();
  EXPECT_EQ(temps_["x"], 5);
  EXPECT_TRUE(IncRange(&loop));
  EXPECT_EQ(temps_["x"], 7);
  PutRange(&loop, 1);
  EXPECT_TRUE(Logged("Range put for generalized range."));
  EXPECT_FALSE(IncRange(&loop));
  EndRange(&loop);
  // EndRange also gives up the list, which is why the test never disposes it.
  EXPECT_EQ(loop.values, nullptr);

  // A list shorter than the loop, or an element without a value: that point has none.
  loop = RangeLoop{};
  loop.var = x_;
  loop.values = X("[5, y]");
  // One more than the list holds: index 1 is y, which has no value, and index 2 lies past the end.
  loop.last = 2;
  loop.setCurrent();
  EXPECT_TRUE(IncRange(&loop));
  EXPECT_EQ(temps_.count("x"), 0u);
  // A planted value, so that the next check proves IncRange removes an old value and does not
  // merely skip setting one.
  temps_["x"] = 1;
  EXPECT_TRUE(IncRange(&loop));
  EXPECT_EQ(temps_.count("x"), 0u);
  EndRange(&loop);
}

TEST(FindIncTest, RoundSteps) {
  struct Case {
    double span, step;
  } cases[] = {{7, 5},     {10, 10},  {49, 20},  {50, 50},          {0.5, 0.2}, {0.7, 0.5},
               {0.1, 0.05}, {0, oMINREAL}, {-3, 2}, {1.5, 1}, {oNAN, oMINREAL}, {oInfinity, 0}};
  // The steps are 1, 2 or 5 times a power of ten, as 49 gives 20 and 50 gives 50. The sign is
  // ignored, so -3 gives 2, and zero or NaN gives the smallest real.
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(FindInc(c.span), c.step) << c.span;
}

}  // namespace
