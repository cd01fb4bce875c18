// Graph animation: the frames' parameter values, the errors of a bad range, the pacing by the
// tick clock, the consistency of range, step and frame count, stopping by a press and by the
// command, and a frame's picture against the graph drawn statically at the frame's value.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "algebra/conclusions.h"
#include "algebra/knowledge.h"
#include "core/errors.h"
#include "expr/kinds.h"
#include "expr/range_loop.h"
#include "expr/tree_ops.h"
#include "expr_text.h"
#include "graph_fixture.h"
#include "graphs/animation.h"
#include "graphs/graph_draw.h"
#include "graphs/graph_records.h"
#include "graphs/limits.h"
#include "graphs/pixmap_cache.h"
#include "graphs/projection.h"
#include "notebook/click.h"
#include "numeric/calculate.h"
#include "notebook/selection.h"
#include "notebook/session.h"
#include "platform/host/headless/headless_host.h"
#include "platform/pixmap.h"
#include "platform/popup_menu.h"
#include "typeset/display_metrics.h"
#include "typeset/size_draw.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

class Animation : public GraphTest {
 protected:
  void SetUp() override {
    GraphTest::SetUp();
    oSetHost(std::make_unique<oHeadlessHost>());
    UseEngineDefaults();
    ResetAnimation(Metrics);
  }
  void TearDown() override {
    ResetAnimation(Metrics);
    GraphTest::TearDown();
    oSetHost(nullptr);
  }
  // A graph of sin(x + t) animated over the given parameter, step and frame count, with rows
  // (statements) inside it.
  Obj** Load(const std::string& parameter = "t=0...2*'p", const std::string& step = "'p/5",
             const std::string& count = "10", const std::string& rows = "") {
    std::string text = GraphText("0...2*'p", "-2...2", rows + "~L1 16711680 ? (x,sin(x+t)):(x=0...2*'p)~p0\n0 ");
    const std::string defaults = "(?=0...2*'p):('p/5):(10)";
    text.replace(text.find(defaults), defaults.size(), "(" + parameter + "):(" + step + "):(" + count + ")");
    Obj** g = ReadGraph("~V?v0 (t)~p0\n0 " + text);
    ZeroTheSel();
    const oZone all{0, 0, 600, 600, 0, 0};
    nb->paint(&all, views_.back());
    Session.ActiveNBView = views_.back();
    return g;
  }
  static void Advance(uint32_t ticks) { static_cast<oHeadlessHost&>(oHost()).advance(ticks); }
  // The value the definition row holds; NaN without a row.
  static double RowValue(Obj** g) {
    Obj** row = ParameterDefinitionRow(g);
    if (row == nullptr) return std::nan("");
    return CalcToReal(SubObj(SubObj(row, 0), 1));
  }
  static int32_t Child(Obj** g, int32_t k) { return GraphFirstChild(g) + 2 + k; }
  // Writes an animation child as typed text (names of the main theory, pi written \\xB9).
  static void Put(Obj** g, int32_t k, const char* text) { SetObj(g, Child(g, k), ReadExpr(text, {true, MainTheory})); }
  static std::string ChildText(Obj** g, int32_t k) { return ShowExpr(SubObj(g, Child(g, k))); }
};

TEST_F(Animation, FramesStepTheParameterThroughTheRange) {
  const struct {
    int32_t endItem;
    int32_t frames;
  } cases[] = {{2, 10}, {1, 11}};
  Obj** g = Load();
  for (const auto& c : cases) {
    SetPopupItem(&GraphRec(g)->end, kMenuEnd, c.endItem);
    DoStartAnimation(Here().dc());
    ASSERT_EQ(gAnimatingGraph, g) << loggedInfo();
    EXPECT_TRUE(GraphRec(g)->flags & kGraphAnimated);
    EXPECT_EQ(AnimationFrameSlots(), c.frames);
    std::vector<double> seen;
    for (int32_t k = 0; k < c.frames; ++k) {
      EXPECT_EQ(AnimationLoop().i, k);
      seen.push_back(RowValue(g));
      Advance(10);
      KeepAnimating(Metrics, nb);
    }
    for (int32_t k = 0; k < c.frames; ++k) EXPECT_NEAR(seen[k], k * kPi / 5, 1e-12) << "frame " << k;
    // After the last frame the animation starts over.
    EXPECT_EQ(AnimationLoop().i, 0);
    DoStopAnimation(Here().dc());
    EXPECT_EQ(ParameterDefinitionRow(g), nullptr);
  }
}

TEST_F(Animation, ABadRangeRaisesAtItsPartAndNothingAnimates) {
  const struct {
    const char *parameter, *step;
    int16_t code;
  } cases[] = {
      {"? = 0 : 2*\\xB9", "\\xB9/5", kErrNoAnimationGraph},
      {"t = 1 : 1", "\\xB9/5", kErrAnimationNoSpan},
      {"t = 0 : 2*\\xB9", "-\\xB9/5", kErrAnimationNoFrames},
      {"t = 0 : 2*\\xB9", "0", kErrRangeStep},
  };
  Obj** g = Load();
  for (const auto& c : cases) {
    Put(g, 0, c.parameter);
    Put(g, 1, c.step);
    EXPECT_EQ(oCatchError([] { DoStartAnimation(Here().dc()); }), c.code) << c.parameter << " step " << c.step;
    oDropError();
    EXPECT_EQ(gAnimatingGraph, nullptr);
  }
  // A selected parameter that can carry knowledge but is no variable: t_1 in a row y = t_1.
  Put(g, 0, "t = 0 : 2*\\xB9");
  Put(g, 1, "\\xB9/5");
  Obj** row = NewAssum(ReadExpr("y = t_1", {true, MainTheory}));
  InsertObj(g, FirstProp(g), row);
  Compile(g);
  Select(SubObj(SubObj(row, 0), 1), kWhole);
  EXPECT_EQ(oCatchError([] { DoStartAnimation(Here().dc()); }), kErrRangeBounds);
  oDropError();
  EXPECT_EQ(gAnimatingGraph, nullptr);
}

TEST_F(Animation, FramesArePacedByTheSpeedAndComputedOnce) {
  Obj** g = Load();
  for (int32_t speed : {10, 120}) {
    ResetAnimation(Metrics);
    oInitPopupValue(&GraphRec(g)->speed, kMenuSpeed, speed);
    DoStartAnimation(Here().dc());
    // While frames are being computed every frame is shown in turn.
    for (int32_t k = 1; k < 10; ++k) {
      Advance(static_cast<uint32_t>(speed) * 3);
      KeepAnimating(Metrics, nb);
      EXPECT_EQ(AnimationLoop().i, k);
    }
    const int32_t computed = AnimationFramesComputed();
    EXPECT_EQ(computed, 10);
    stopanimation(Metrics, nullptr);  // finishes, keeping the frames
    EXPECT_EQ(gAnimatingGraph, nullptr);
    StartAnimating(Metrics, g);
    const int32_t at = AnimationLoop().i;
    Advance(static_cast<uint32_t>(speed) - 1);
    EXPECT_FALSE(KeepAnimating(Metrics, nb));  // the next frame is not due
    EXPECT_EQ(AnimationLoop().i, at);
    Advance(1);
    EXPECT_TRUE(KeepAnimating(Metrics, nb));
    EXPECT_EQ(AnimationLoop().i, (at + 1) % 10);
    // Blitted, not computed again.
    for (int32_t k = 0; k < 12; ++k) {
      Advance(static_cast<uint32_t>(speed));
      KeepAnimating(Metrics, nb);
    }
    EXPECT_EQ(AnimationFramesComputed(), computed);
    DoStopAnimation(Here().dc());
  }
}

TEST_F(Animation, EditingOneChildKeepsTheOthersConsistent) {
  const struct {
    int32_t endValue;  // the end popup's value: 1 stops before the end, 0 includes it
    int32_t edited;    // 0 parameter, 1 step, 2 frame count
    const char* typed;
    int32_t shown;     // the child that changes
    const char* expected;
  } cases[] = {
      {1, 1, "\\xB9/10", 2, "20"},
      {1, 2, "4.7", 1, "1/2*\\xB9"},
      {0, 2, "5", 0, "t = 0:4/5*\\xB9"},
  };
  Obj** g = Load();
  for (const auto& c : cases) {
    Put(g, 0, "t = 0 : 2*\\xB9");
    Put(g, 1, "\\xB9/5");
    Put(g, 2, "10");
    oInitPopupValue(&GraphRec(g)->end, kMenuEnd, c.endValue);
    SetObj(g, Child(g, c.edited), ReadExpr(c.typed, {true, MainTheory}));
    FixAniParms(Metrics, g, SubObj(g, Child(g, c.edited)));
    std::string shown = ChildText(g, c.shown);
    EXPECT_EQ(shown, c.expected) << c.typed << loggedInfo();
  }
  // A plain number typed over the parameter of a graph whose definition is for t.
  Put(g, 0, "t = 0 : 2*\\xB9");
  Put(g, 1, "\\xB9/5");
  Put(g, 2, "10");
  oInitPopupValue(&GraphRec(g)->end, kMenuEnd, 1);
  DoStartAnimation(Here().dc());
  stopanimation(Metrics, nullptr);
  ASSERT_NE(ParameterDefinitionRow(g), nullptr);
  SetObj(g, Child(g, 0), ReadExpr("3", {true, MainTheory}));
  FixAniParms(Metrics, g, SubObj(g, Child(g, 0)));
  EXPECT_EQ(ChildText(g, 0), "t = 3:?");
}

TEST_F(Animation, StoppingRemovesTheRowItMadeAndNoOther) {
  // A row with a variable on its left before the parameter's own, as x = R + I·i of a complex graph.
  Obj** g = Load();
  Obj** other = NewAssum(ReadExpr("y = 2", {true, MainTheory}));
  InsertObj(g, FirstProp(g), other);
  Compile(g);
  DoStartAnimation(Here().dc());
  ASSERT_EQ(gAnimatingGraph, g);
  Obj** row = ParameterDefinitionRow(g);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(ShowExpr(SubObj(row, 0)).substr(0, 4), "t = ");
  DoStopAnimation(Here().dc());
  EXPECT_EQ(gAnimatingGraph, nullptr);
  EXPECT_FALSE(GraphRec(g)->flags & kGraphAnimated);
  EXPECT_EQ(ParameterDefinitionRow(g), nullptr);
  std::vector<std::string> rows;
  for (int32_t i = FirstProp(g); i < (*g)->count; ++i)
    if ((*SubObj(g, i))->type == 'A') rows.push_back(ShowExpr(SubObj(SubObj(g, i), 0)));
  EXPECT_EQ(rows, std::vector<std::string>{"y = 2"});
}

TEST_F(Animation, APressInsideTheFrameStopsItAndIsUsedUp) {
  Obj** g = Load();
  DoStartAnimation(Here().dc());
  // The notebook laid out again with the animation sentence below the graph.
  const oZone all{0, 0, 600, 600, 0, 0};
  nb->paint(&all, views_.back());
  SettWhere(Metrics, g);
  SetBounds(Metrics, g);
  const oZone vb = GraphNow().vbounds;
  oPoint inside{(vb.left + vb.right) / 2, (vb.top + vb.bottom) / 2};
  EXPECT_EQ(GraphMouse().stopMoving(Metrics, &inside), 1);
  EXPECT_EQ(gAnimatingGraph, nullptr);
  // The release of that press asks to start it again: dropped once.
  StartAnimating(Metrics, g);
  EXPECT_EQ(gAnimatingGraph, nullptr);
  StartAnimating(Metrics, g);
  EXPECT_EQ(gAnimatingGraph, g);
  oPoint outside{vb.right + 50, vb.bottom + 50};
  EXPECT_EQ(GraphMouse().stopMoving(Metrics, &outside), 0);
  EXPECT_EQ(gAnimatingGraph, nullptr);
  StartAnimating(Metrics, g);
  EXPECT_EQ(gAnimatingGraph, g);
  stopanimation(Metrics, g);
}

TEST_F(Animation, AFrameIsTheGraphDrawnAtTheFramesValue) {
  nb->prefs.overlays[0] = nb->prefs.overlays[1] = nb->prefs.overlays[2] = 0;
  Obj** g = Load();
  DoStartAnimation(Here().dc());
  for (int32_t k = 1; k <= 3; ++k) {
    Advance(10);
    KeepAnimating(Metrics, nb);
  }
  ASSERT_EQ(AnimationLoop().i, 3);
  const oPixMap* frame = AnimationFrame(3);
  ASSERT_NE(frame, nullptr);
  std::vector<uint32_t> animated;
  oPixMap* f = const_cast<oPixMap*>(frame);
  for (int32_t y = 0; y < f->portHeight; ++y)
    for (int32_t x = 0; x < f->portWidth; ++x) animated.push_back(f->rawPixel(x, y) & 0xFFFFFF);
  // The animation ends on frame 3: its row keeps 3·π/5 and the graph is imaged statically.
  StopMovingGraphs();
  EXPECT_NEAR(RowValue(g), 3 * kPi / 5, 1e-12);
  ImageOneGraph(Metrics, g);
  oPixMap* still = GetPxMap(g);
  ASSERT_NE(still, nullptr);
  ASSERT_EQ(still->portWidth, f->portWidth);
  ASSERT_EQ(still->portHeight, f->portHeight);
  int32_t differ = 0, curve = 0;
  // The plot area proper: the frame's icons sit in its corners outside it.
  SettWhere(Metrics, g);
  SetLimits(Metrics, g);
  const oZone area = GraphNow().gbounds, vb = GraphNow().vbounds;
  for (int32_t y = area.top - vb.top; y < area.bottom - vb.top; ++y)
    for (int32_t x = area.left - vb.left; x < area.right - vb.left; ++x) {
      const uint32_t a = animated[static_cast<size_t>(y * f->portWidth + x)];
      if (a != (still->rawPixel(x, y) & 0xFFFFFF)) ++differ;
      if (a == 0xFF0000) ++curve;
    }
  EXPECT_EQ(differ, 0);
  EXPECT_GT(curve, 100);
  // The curve is sin(x + 3π/5): at x = 0 its height is sin(3π/5).
  SettWhere(Metrics, g);
  SetLimits(Metrics, g);
  const CurrentGraph& c = GraphNow();
  const double y0 = std::sin(3 * kPi / 5);
  const int32_t v = c.gbounds.top + static_cast<int32_t>((2 - y0) / 4 * (c.gbounds.bottom - c.gbounds.top)) - c.vbounds.top;
  const int32_t h = c.gbounds.left - c.vbounds.left + 3;
  bool red = false;
  for (int32_t dv = -2; dv <= 2; ++dv) red = red || (still->rawPixel(h, v + dv) & 0xFFFFFF) == 0xFF0000;
  EXPECT_TRUE(red);
}

}  // namespace
