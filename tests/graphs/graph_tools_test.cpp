// The mouse over a graph as the program answers it: cursors and help over the frame, the frame
// buttons, resizing, scrolling, the zoom box and zoom out, turning a 3-D graph and the knife.
// Presses go through the notebook's own click path on a laid-out notebook; a drag is the test
// view's path of pointer positions.
#include <algorithm>
#include <cmath>
#include <tuple>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "algebra/definitions.h"
#include "algebra/knowledge.h"
#include "core/effects.h"
#include "expr/kinds.h"
#include "expr/leaves.h"
#include "expr/range_loop.h"
#include "expr/rows.h"
#include "expr/theories.h"
#include "expr/tree_ops.h"
#include "expr_text.h"
#include "graph_fixture.h"
#include "graphs/curves.h"
#include "graphs/frame_buttons.h"
#include "graphs/graph_draw.h"
#include "graphs/graph_kind.h"
#include "graphs/graph_mouse.h"
#include "graphs/graph_records.h"
#include "graphs/graph_vars.h"
#include "graphs/knife.h"
#include "graphs/limits.h"
#include "graphs/new_graph.h"
#include "graphs/pixmap_cache.h"
#include "graphs/projection.h"
#include "graphs/rotation.h"
#include "graphs/surfaces.h"
#include "notebook/click.h"
#include "notebook/comments.h"
#include "notebook/drag_manipulate.h"
#include "notebook/notebook.h"
#include "notebook/selection.h"
#include "notebook/session.h"
#include "numeric/calculate.h"
#include "platform/graphics.h"
#include "platform/host/headless/headless_host.h"
#include "platform/pixmap.h"
#include "typeset/display_metrics.h"
#include "typeset/size_draw.h"

namespace {

const std::string kMatrix = "0.90731 0.42048 0.00000\n0.04288 -0.09253 -0.99478\n-0.41829 0.90257 -0.10198\n";
const std::string kMoreNames = "~V?v0 (u)~p0\n0 ~V?v0 (w)~p0\n0 ~V?v0 (z)~p0\n0 ";

class GraphTools : public GraphTest {
 protected:
  void SetUp() override {
    GraphTest::SetUp();
    oSetHost(std::make_unique<oHeadlessHost>());
    oEffects().beep = [this](int16_t) { ++beeps; };
    UseEngineDefaults();
  }
  void TearDown() override {
    mOptionModifier = 0;
    oDoubleClick = 0;
    gRotatingGraph = nullptr;
    GraphTest::TearDown();
    oSetHost(nullptr);
  }
  // Reads statements, lays the notebook out and paints it; the first graph is the one tested.
  void Load(const std::string& text) {
    ASSERT_EQ(Read(kDeclarations + kMoreNames + text), 0) << loggedInfo();
    Compile(MainTheory);
    graph = GetAnyGraph(MainTheory);
    ASSERT_NE(graph, nullptr);
    Paint();
    Session.ActiveNBView = views_.back();
    Session.ActiveView = views_.back();
    Place();
  }
  void Paint() {
    const oZone all{0, 0, 800, 800, 0, 0};
    nb->paint(&all, views_.back());
  }
  // The graph's frame and plot area where the notebook shows them now.
  void Place() {
    SettWhere(Metrics, graph);
    SetLimits(Metrics, graph);
    vb = GraphNow().vbounds;
    fb = GraphNow().fbounds;
    gb = GraphNow().gbounds;
  }
  void Load2D(const std::string& x = "0...10", const std::string& y = "0...10") {
    Load(GraphText(x, y, "~L1 16711680 ? (x,sin(x)):(x=0...10)~p0\n0 "));
  }
  void Load3D(const std::string& plots = "", const std::string& box = "(-1...1):(-1...1):(-1...1)",
              const std::string& before = "") {
    Load(before + "~Z1 1 320 320 0\n" + kMatrix + "1 7 4 3 10 0 0 ? ?\n" + box + ":(?=0...2*'p):('p/5):(10)" + plots + "~t~p0\n0 ");
  }
  void Press(oPoint p, std::vector<oPoint> path = {}) {
    auto* view = static_cast<TestView*>(views_.back());
    view->pressed = p;
    view->path = std::move(path);
    NotebookClick(ViewContext(*nb, view), nb, p);
  }
  double End(int32_t axis, int32_t end) {
    SetTheory(graph);
    const double v = CalcToReal(SubObj(GraphRange(graph, axis), end));
    ResetTheory();
    return v;
  }
  static oPoint Mid(const oZone& z) { return oPoint{(z.left + z.right) / 2, (z.top + z.bottom) / 2}; }
  uint8_t& Flags() { return GraphRec(graph)->flags; }
  void ExpectMatrix(const double* want, double tolerance) {
    const float* m = Graph3DRec(graph)->matrix;
    for (int32_t i = 0; i < 9; ++i) EXPECT_NEAR(m[i], want[i], tolerance) << "entry " << i;
  }

  Obj** graph = nullptr;
  oZone vb{}, fb{}, gb{};
  int32_t beeps = 0;
};

TEST_F(GraphTools, TheCursorAndHelpOverEachPartOfTheFrame) {
  Load2D();
  oZone button{};
  SetAGBRect(Metrics, &button, kGBResolution);
  const int32_t icon = Metrics.dIconSize;
  struct Case {
    const char* where;
    oPoint p;
    uint8_t flags;
    int32_t cursor, help;
  } cases[] = {
      {"resolution button", Mid(button), 0, 0, 446},
      {"resize corner", {vb.right - 2, vb.bottom - 2}, 0, 0, 448},
      {"kind icon", {vb.left + 2, vb.top + 2}, 0, 0, 421},
      {"plot area", Mid(vb), 0, 6, 442},
      {"plot area, tool armed", Mid(vb), kGraphToolArmed, 7, 450},
      {"plot area, tool locked", Mid(vb), kGraphToolArmed | kGraphToolLocked, 8, 450},
      {"left column", {vb.left + 2, vb.top + icon + 4}, 0, 6, 442},
  };
  for (const Case& c : cases) {
    Flags() = static_cast<uint8_t>((Flags() & ~(kGraphToolArmed | kGraphToolLocked)) | c.flags);
    int32_t cursor = -1, help = 442;
    oZone zone{};
    SettWhere(Metrics, graph);
    oPoint p = c.p;
    CursorGraph(Metrics, graph, &p, &cursor, &help, &zone);
    EXPECT_EQ(cursor, c.cursor) << c.where;
    EXPECT_EQ(help, c.help) << c.where;
    EXPECT_TRUE(oPtInZone(&zone, &c.p)) << c.where;
  }
}

TEST_F(GraphTools, TheOrientationIconOfA3DGraphHasItsHelp) {
  Load3D();
  int32_t cursor = -1, help = 443;
  oZone zone{};
  oPoint p{vb.left + 2, vb.bottom - 2};
  SettWhere(Metrics, graph);
  CursorGraph(Metrics, graph, &p, &cursor, &help, &zone);
  EXPECT_EQ(help, 449);
  EXPECT_EQ(cursor, 0);
}

TEST_F(GraphTools, TheButtonsNeedAFrameTallEnough) {
  Load2D();
  const int32_t savedIndex = Metrics.dIconIndex, savedSixteen = Metrics.dSixteen, savedFour = Metrics.dFour;
  Metrics.dIconIndex = 0;
  Metrics.dSixteen = 16;
  Metrics.dFour = 4;
  for (int32_t height : {77, 76}) {
    GraphNow().vbounds = oZone{0, 0, 100, height, 0, 0};
    oZone z{};
    SetAGBRect(Metrics, &z, kGBTool);
    oPoint inside{95, 5};
    EXPECT_EQ(z.right > z.left, height == 77) << height;
    EXPECT_EQ(ClickGB(Metrics, graph, &inside), height == 77) << height;
  }
  Metrics.dIconIndex = savedIndex;
  Metrics.dSixteen = savedSixteen;
  Metrics.dFour = savedFour;
}

TEST_F(GraphTools, TheResolutionButtonStepsAndReResolvesThePlots) {
  char tip[48];
  ResolutionTip(5, 1, tip, sizeof tip);
  EXPECT_STREQ(tip, "   32  -> 64");
  ResolutionTip(10, 1, tip, sizeof tip);
  EXPECT_STREQ(tip, "");
  ResolutionTip(0, -1, tip, sizeof tip);
  EXPECT_STREQ(tip, "");

  Load2D();
  oZone upper{}, lower{}, whole{};
  SetAGBRect(Metrics, &upper, kGBResolution + kGBUpperHalf);
  SetAGBRect(Metrics, &lower, kGBResolution + kGBLowerHalf);
  SetAGBRect(Metrics, &whole, kGBResolution);
  ASSERT_EQ(GraphRec(graph)->resolution, 5);
  Press(Mid(upper));
  EXPECT_EQ(GraphRec(graph)->resolution, 6);
  // The strip between the halves tracks the lower half.
  const oPoint strip{Mid(whole).h, upper.bottom};
  ASSERT_LT(upper.bottom, lower.top);
  Place();
  Press(strip, {Mid(lower)});
  EXPECT_EQ(ResolutionDirection(), -1);
  EXPECT_EQ(GraphRec(graph)->resolution, 5);
  // Released outside, nothing happens.
  Place();
  Press(Mid(upper), {oPoint{vb.left + 20, vb.top + 20}});
  EXPECT_EQ(GraphRec(graph)->resolution, 5);
  // At 10 the upper half only marks the notebook changed.
  GraphRec(graph)->resolution = 10;
  nb->changed = 0;
  Place();
  Press(Mid(upper));
  EXPECT_EQ(GraphRec(graph)->resolution, 10);
  EXPECT_NE(nb->changed, 0);
}

TEST_F(GraphTools, TheToolButtonArmsOnceOrLocksOnADoubleClick) {
  Load2D();
  oZone tool{};
  SetAGBRect(Metrics, &tool, kGBTool);
  const uint8_t both = kGraphToolArmed | kGraphToolLocked;
  Press(Mid(tool));
  EXPECT_EQ(Flags() & both, kGraphToolArmed);
  Press(Mid(tool));
  EXPECT_EQ(Flags() & both, 0);
  oDoubleClick = 1;
  Press(Mid(tool));
  oDoubleClick = 0;
  EXPECT_EQ(Flags() & both, both);
  Press(Mid(tool));
  EXPECT_EQ(Flags() & both, 0);
}

TEST_F(GraphTools, TheDetailsButtonKeepsThePlotImage) {
  Load2D();
  ImageOneGraph(Metrics, graph);
  oPixMap* image = GetPxMap(graph);
  ASSERT_NE(image, nullptr);
  Place();
  oZone details{};
  SetAGBRect(Metrics, &details, kGBDetails);
  const uint8_t shown = Flags() & kGraphDetails;
  Press(Mid(details));
  EXPECT_NE(Flags() & kGraphDetails, shown);
  EXPECT_EQ(GetPxMap(graph), image);
}

TEST_F(GraphTools, ResizingLabelsTheSizeAndKeepsTheFrameAtOneOne) {
  char label[96];
  FrameSizeLabel(352, 16, label, sizeof label);
  EXPECT_STREQ(label, "352 pt, 4.89 in, 124 mm");
  FrameSizeLabel(704, 32, label, sizeof label);
  EXPECT_STREQ(label, "352 pt, 4.89 in, 124 mm");

  Load2D();
  const oZone before = GraphRec(graph)->frame;
  const int32_t sp = views_.back()->sixteenPoints;
  const oPoint corner{vb.right - 2, vb.bottom - 2};
  Press(corner, {oPoint{corner.h + 32, corner.v + 16}});
  const oZone& after = GraphRec(graph)->frame;
  EXPECT_EQ(after.left, 1);
  EXPECT_EQ(after.top, 1);
  EXPECT_NEAR(after.right - before.right, 32 * 16 / sp, 1);
  EXPECT_NEAR(after.bottom - before.bottom, 16 * 16 / sp, 1);
  // Dragged far up and left, the plot area keeps 10 units and the frame at least sixteen.
  Paint();
  Place();
  Press(oPoint{vb.right - 2, vb.bottom - 2}, {oPoint{vb.left - 500, vb.top - 500}});
  Paint();
  Place();
  EXPECT_GE(vb.right - vb.left, Metrics.dSixteen);
  EXPECT_GE(fb.right - fb.left, 10);
  EXPECT_GE(fb.bottom - fb.top, 10);
}

TEST_F(GraphTools, AStillPressRoundsTheRangesAndADragScrollsThem) {
  Load2D("0.123...10.123", "-1.0001...1");
  Flags() |= kGraphImageComplete;
  Press(Mid(gb));
  // Rounded to a multiple of the increment for a thirtieth of the span.
  const double inc = FindInc(10.0 / 30);
  EXPECT_NEAR(std::remainder(End(0, 0), inc), 0, 1e-9);
  EXPECT_NEAR(End(0, 0), 0.123, inc / 2);
  EXPECT_NEAR(End(1, 0), -1, 1e-12);

  // A live drag 10 units right moves the window 10 pixels' worth to the left.
  Place();
  Flags() |= kGraphImageComplete;
  const double lo = End(0, 0), hi = End(0, 1), perPixel = (hi - lo) / (gb.right - gb.left);
  const oPoint start = Mid(gb);
  Press(start, {oPoint{start.h + 10, start.v}});
  EXPECT_NEAR(End(0, 0), lo - 10 * perPixel, inc / 2 + 1e-9);
  EXPECT_NEAR(End(0, 1), hi - 10 * perPixel, inc / 2 + 1e-9);
}

TEST_F(GraphTools, ZoomingOutAndInAboutTheCentre) {
  Load2D("0...8", "-4...4");
  oZone zoom{};
  SetAGBRect(Metrics, &zoom, kGBZoomOut);
  Press(Mid(zoom));
  EXPECT_DOUBLE_EQ(End(0, 0), -4);
  EXPECT_DOUBLE_EQ(End(0, 1), 12);
  EXPECT_DOUBLE_EQ(End(1, 0), -8);
  EXPECT_DOUBLE_EQ(End(1, 1), 8);
  Place();
  mOptionModifier = 1;
  Press(Mid(zoom));
  mOptionModifier = 0;
  EXPECT_DOUBLE_EQ(End(0, 0), 0);
  EXPECT_DOUBLE_EQ(End(0, 1), 8);
  EXPECT_DOUBLE_EQ(End(1, 0), -4);
  EXPECT_DOUBLE_EQ(End(1, 1), 4);
}

TEST_F(GraphTools, ARangeTooNarrowIsRepairedBeforeZoomingOut) {
  Load2D();
  SetObj0(GraphRange(graph, 0), NewReal(3));
  SetObj1(GraphRange(graph, 0), NewReal(3));
  ZoomOut(Metrics, graph);
  EXPECT_LT(End(0, 0), 3);
  EXPECT_GT(End(0, 1), 3);
  EXPECT_TRUE(std::isfinite(End(0, 0)));
}

TEST_F(GraphTools, AZoomBoxBecomesTheRangesAndAnUnlockedToolServesOnce) {
  Load2D();
  const double W = gb.right - gb.left, H = gb.bottom - gb.top;
  const int32_t a = static_cast<int32_t>(std::lround(0.2 * W)), b = static_cast<int32_t>(std::lround(0.5 * W));
  const int32_t c = static_cast<int32_t>(std::lround(0.25 * H)), d = static_cast<int32_t>(std::lround(0.75 * H));
  // Plain arithmetic on the pixel grid: x grows rightwards, y upwards from the window's top.
  const double x0 = 10 * a / W, x1 = 10 * b / W, y0 = 10 - 10 * d / H, y1 = 10 - 10 * c / H;
  for (bool upLeft : {false, true}) {
    SCOPED_TRACE(upLeft ? "dragged up-left" : "dragged down-right");
    ResetTheory();
    SetTheory(graph);
    SetObj0(GraphRange(graph, 0), NewReal(0));
    SetObj1(GraphRange(graph, 0), NewReal(10));
    SetObj0(GraphRange(graph, 1), NewReal(0));
    SetObj1(GraphRange(graph, 1), NewReal(10));
    ResetTheory();
    Paint();
    Place();
    Flags() |= kGraphToolArmed;
    const oPoint p{gb.left + a, gb.top + c}, q{gb.left + b, gb.top + d};
    Press(upLeft ? q : p, {upLeft ? p : q});
    const double incx = FindInc((x1 - x0) / 30), incy = FindInc((y1 - y0) / 30);
    EXPECT_NEAR(End(0, 0), x0, incx / 2 + 1e-9);
    EXPECT_NEAR(End(0, 1), x1, incx / 2 + 1e-9);
    EXPECT_NEAR(End(1, 0), y0, incy / 2 + 1e-9);
    EXPECT_NEAR(End(1, 1), y1, incy / 2 + 1e-9);
    EXPECT_EQ(Flags() & kGraphToolArmed, 0) << "an unlocked tool disarms after use";
  }
  // A locked tool stays armed; a box within 4 points changes nothing.
  Paint();
  Place();
  Flags() |= kGraphToolArmed | kGraphToolLocked;
  const double lo = End(0, 0);
  Press(Mid(gb), {oPoint{Mid(gb).h + 3, Mid(gb).v + 3}});
  EXPECT_EQ(End(0, 0), lo);
  EXPECT_NE(Flags() & kGraphToolLocked, 0);
  EXPECT_NE(Flags() & kGraphToolArmed, 0);
}

// Each row's (x, y) turned by an angle.
void SpinRows(const float* from, double angle, double* out) {
  const double c = std::cos(angle), s = std::sin(angle);
  for (int32_t r = 0; r < 3; ++r) {
    out[3 * r] = c * from[3 * r] - s * from[3 * r + 1];
    out[3 * r + 1] = s * from[3 * r] + c * from[3 * r + 1];
    out[3 * r + 2] = from[3 * r + 2];
  }
}

TEST_F(GraphTools, AFullWidthGlobeDragTurnsAboutZByTheVerticalComponentOfZ) {
  Load3D();
  Flags() &= static_cast<uint8_t>(~kGraphImageComplete);  // a ghost drag: one turn, no extra step
  const int32_t cv = (fb.top + fb.bottom) / 2;
  Press(oPoint{fb.left, cv}, {oPoint{fb.left + 3, cv}, oPoint{fb.right, cv}});
  double want[9];
  SpinRows(kDefaultViewMatrix, kDefaultViewMatrix[5], want);
  EXPECT_NEAR(kDefaultViewMatrix[5], -0.995, 0.001);
  ExpectMatrix(want, 1e-5);
  EXPECT_EQ(gRotatingGraph, nullptr);
  // A press moving at most 6 units is no drag.
  Paint();
  Place();
  float before[9];
  std::memcpy(before, Graph3DRec(graph)->matrix, sizeof before);
  Press(Mid(fb), {oPoint{Mid(fb).h + 3, Mid(fb).v + 3}});
  for (int32_t i = 0; i < 9; ++i) EXPECT_NEAR(Graph3DRec(graph)->matrix[i], before[i], 1e-6);
}

TEST_F(GraphTools, AFlickSpinsUntilThePressAndARestDoesNot) {
  Load3D();
  Flags() |= kGraphImageComplete;
  const oPoint start = Mid(fb);
  Press(start, {oPoint{start.h + 10, start.v}, oPoint{start.h + 160, start.v}});
  ASSERT_EQ(gRotatingGraph, graph);
  EXPECT_EQ(gRotatingVelocity[0], 100);
  EXPECT_EQ(gRotatingVelocity[1], 0);
  // One idle turn turns by 100 units: about z by (100 / W) * myz.
  float before[9];
  std::memcpy(before, Graph3DRec(graph)->matrix, sizeof before);
  const double angle = 100.0 / (fb.right - fb.left) * before[5];
  ASSERT_TRUE(GraphMotionTable().keepRotating(ViewContext(*nb, nullptr), nb));
  double want[9];
  SpinRows(before, angle, want);
  ExpectMatrix(want, 1e-4);
  // A press anywhere stops it.
  Press(oPoint{2, 2});
  EXPECT_EQ(gRotatingGraph, nullptr);
  // Released after the pointer rested, the graph does not spin.
  Paint();
  Place();
  Flags() |= kGraphImageComplete;
  Press(start, {oPoint{start.h + 10, start.v}, oPoint{start.h + 160, start.v}, oPoint{start.h + 160, start.v}});
  EXPECT_EQ(gRotatingGraph, nullptr);
}

TEST_F(GraphTools, AnAltDragTurnsFreelyAndThenDragsStayFree) {
  Load3D();
  Flags() &= static_cast<uint8_t>(~kGraphImageComplete);
  const oPoint start = Mid(fb);
  mOptionModifier = 1;
  Press(start, {oPoint{start.h + 40, start.v + 30}});
  mOptionModifier = 0;
  const float* m = Graph3DRec(graph)->matrix;
  EXPECT_GE(std::fabs(m[2]), 0.01);
  SetLimits(Metrics, graph);
  GhostCube cube{};
  CalcGhostCube(&cube);
  EXPECT_EQ(cube.width, 1);
}

TEST_F(GraphTools, TheGhostCubeLeavesOutTheFarCorner) {
  Load3D();
  std::mt19937 random(7);
  std::uniform_real_distribution<double> angle(-3, 3);
  CurrentGraph& g = GraphNow();
  for (int32_t n = 0; n < 50; ++n) {
    SideRotate(g.m, static_cast<int32_t>(angle(random) * 100), static_cast<int32_t>(angle(random) * 100), fb);
    GhostCube cube{};
    CalcGhostCube(&cube);
    // The corner deepest from the viewer, by its depth in the box of -1 : 1.
    int32_t far = 0;
    double deepest = -1e9;
    for (int32_t c = 0; c < 8; ++c) {
      const double depth = g.m[6] * ((c & 1) ? -1 : 1) + g.m[7] * ((c & 2) ? -1 : 1) + g.m[8] * ((c & 4) ? -1 : 1);
      if (depth > deepest) {
        deepest = depth;
        far = c;
      }
    }
    std::vector<std::pair<int32_t, int32_t>> edges;
    auto edge = [&](int32_t a, int32_t b) {
      EXPECT_EQ(__builtin_popcount(static_cast<uint32_t>(a ^ b)), 1) << "not a box edge";
      EXPECT_NE(a, far);
      EXPECT_NE(b, far);
      edges.emplace_back(std::min(a, b), std::max(a, b));
    };
    for (int32_t i = 1; i < 8; ++i) edge(cube.index[i - 1], cube.index[i]);
    for (int32_t i = 9; i < 11; ++i) edge(cube.index[i - 1], cube.index[i]);
    std::sort(edges.begin(), edges.end());
    EXPECT_EQ(std::unique(edges.begin(), edges.end()) - edges.begin(), 9);
  }
}

TEST_F(GraphTools, LongSpinsStayOrthonormal) {
  std::mt19937 random(11);
  std::uniform_int_distribution<int32_t> step(-150, 150);
  const oZone f{0, 0, 300, 200, 0, 0};
  float stored[9];
  std::memcpy(stored, kDefaultViewMatrix, sizeof stored);
  for (int32_t n = 0; n < 10000; ++n) {
    double m[9];
    for (int32_t i = 0; i < 9; ++i) m[i] = stored[i];
    if (n % 2)
      GlobeRotate(m, oPoint{150, 100}, oPoint{150 + step(random), 100 + step(random)}, f);
    else
      SideRotate(m, step(random), step(random), f);
    Orthonormalize(m);
    for (int32_t i = 0; i < 9; ++i) stored[i] = static_cast<float>(m[i]);
  }
  for (int32_t a = 0; a < 3; ++a)
    for (int32_t b = 0; b < 3; ++b) {
      double dot = 0;
      for (int32_t k = 0; k < 3; ++k) dot += static_cast<double>(stored[3 * a + k]) * stored[3 * b + k];
      EXPECT_NEAR(dot, a == b ? 1 : 0, 1e-6) << a << "," << b;
    }
}

// Whether p lies strictly inside the polygon (crossing count), at least half a unit from every edge.
bool StrictlyInside(const oPoint* q, int32_t n, double h, double v) {
  bool inside = false;
  for (int32_t i = 0, j = n - 1; i < n; j = i++) {
    const double xi = q[i].h, yi = q[i].v, xj = q[j].h, yj = q[j].v;
    const double len = std::hypot(xj - xi, yj - yi);
    if (len > 0) {
      const double t = std::clamp(((h - xi) * (xj - xi) + (v - yi) * (yj - yi)) / (len * len), 0.0, 1.0);
      if (std::hypot(xi + t * (xj - xi) - h, yi + t * (yj - yi) - v) < 0.5) return false;
    }
    if ((yi > v) != (yj > v) && h < (xj - xi) * (v - yi) / (yj - yi) + xi) inside = !inside;
  }
  return inside;
}

class KnifeTools : public GraphTools {
 protected:
  // A 3-D graph over the box -1 : 1 cubed with surfaces of the given loci over u, w = -1 : 1.
  void LoadSurfaces(const std::vector<std::string>& loci, int32_t resolution = 3) {
    std::string plots;
    for (const std::string& l : loci) plots += "~D2 3 1 0 ? ? (" + l + "):(u=-1...1):(w=-1...1):(0)~p0\n0 ";
    Load("~Z1 1 320 320 0\n" + kMatrix + "1 7 4 " + std::to_string(resolution) +
         " 10 0 0 ? ?\n(-1...1):(-1...1):(-1...1):(?=0...2*'p):('p/5):(10)" + plots + "~t~p0\n0 ");
    ImageOneGraph(Metrics, graph);
    Place();
  }
  // The middle of cell (i, j) of plot n's sheet on the screen.
  oPoint CellMiddle(int32_t n, int32_t i, int32_t j) {
    Obj** sheet = PlotCacheHandle(Plot(graph, n));
    oPoint a{}, b{};
    EXPECT_TRUE(P3DToPix(SheetAt(sheet, i, j), &a, 0));
    EXPECT_TRUE(P3DToPix(SheetAt(sheet, i + 1, j + 1), &b, 2));
    return oPoint{(a.h + b.h) / 2, (a.v + b.v) / 2};
  }
};

TEST_F(KnifeTools, FindCellAgreesWithAPointInPolygonTest) {
  LoadSurfaces({"u,0.3*u+0.2*w,w"});
  Obj** sheet = PlotCacheHandle(Plot(graph, 0));
  const SheetHeader* h = SheetHead(sheet);
  ASSERT_EQ(h->rows, 9);
  std::mt19937 random(3);
  oZone box{32767, 32767, -32767, -32767, 0, 0};
  for (int32_t i = 0; i < h->rows; ++i)
    for (int32_t j = 0; j < h->columns; ++j) {
      oPoint q{};
      ASSERT_TRUE(P3DToPix(SheetAt(sheet, i, j), &q, 0));
      box = oZone{std::min(box.left, q.h), std::min(box.top, q.v), std::max(box.right, q.h), std::max(box.bottom, q.v), 0, 0};
    }
  std::uniform_int_distribution<int32_t> ph(box.left, box.right), pv(box.top, box.bottom);
  int32_t hits = 0;
  for (int32_t n = 0; n < 1000; ++n) {
    const oPoint p{ph(random), pv(random)};
    int32_t row = -1, column = -1;
    int64_t depth = 0;
    FindCell(sheet, &p, &row, &column, &depth, 1);
    int32_t strictly = -1;
    for (int32_t i = 0; i + 1 < h->rows; ++i)
      for (int32_t j = 0; j + 1 < h->columns; ++j) {
        oPoint q[4];
        ASSERT_TRUE(P3DToPix(SheetAt(sheet, i, j), &q[0], 0) && P3DToPix(SheetAt(sheet, i, j + 1), &q[1], 1) &&
                    P3DToPix(SheetAt(sheet, i + 1, j + 1), &q[2], 2) && P3DToPix(SheetAt(sheet, i + 1, j), &q[3], 3));
        if (StrictlyInside(q, 4, p.h, p.v)) strictly = i * 100 + j;
      }
    if (strictly >= 0) {
      ++hits;
      EXPECT_EQ(row * 100 + column, strictly) << p.h << "," << p.v;
    } else if (row >= 0) {
      // Found only near an edge: the point must at least be near that cell.
      oPoint q[4];
      P3DToPix(SheetAt(sheet, row, column), &q[0], 0);
      P3DToPix(SheetAt(sheet, row + 1, column + 1), &q[2], 2);
      EXPECT_LE(std::min(q[0].h, q[2].h) - 2, p.h);
    }
  }
  EXPECT_GT(hits, 100);
}

TEST_F(KnifeTools, TheStepFollowsTheSheetSize) {
  for (auto [side, step] : {std::pair{33, 2}, {9, 1}}) {
    Obj** sheet = NewSheetCache(side, side);
    EXPECT_EQ(KnifeStep(sheet), step) << side;
    _DisposeObjHandle(sheet);
  }
}

TEST_F(KnifeTools, ABlockOfConstantZBecomesTheBoxAndTheNearerSurfaceIsCut) {
  for (auto [z, lo, hi] : {std::tuple{"0.5", 0.0, 0.5}, {"-0.5", -0.5, 0.0}, {"0", -1.0, 1.0}}) {
    SCOPED_TRACE(z);
    ResetTheory();
    Select(MainTheory, kWhole);
    for (int32_t i = (*MainTheory)->count - 1; i >= FirstProp(MainTheory); --i)
      if (Obj** s = TakeObj(MainTheory, i)) DisposeObj(s);
    (*MainTheory)->count = FirstProp(MainTheory);
    ZeroTheSel();
    LoadSurfaces({std::string("u,w,") + z});
    Flags() |= kGraphToolArmed;
    Press(CellMiddle(0, 2, 2), {CellMiddle(0, 5, 5)});
    EXPECT_NEAR(End(2, 0), lo, 1e-3);
    EXPECT_NEAR(End(2, 1), hi, 1e-3);
    EXPECT_LT(End(0, 1) - End(0, 0), 2) << "x shrinks to the block";
  }
}

TEST_F(KnifeTools, TheNearerOfTwoSurfacesIsCut) {
  // Two flat sheets at x = 0.5 and x = -0.5 seen from the default view: the one with the
  // smaller depth at the pointer decides the box, here x = 0.5 (mzx < 0: larger x is nearer).
  LoadSurfaces({"0.5,u,w", "-0.5,u,w"});
  Flags() |= kGraphToolArmed;
  Press(CellMiddle(0, 3, 3), {CellMiddle(0, 5, 5)});
  EXPECT_NEAR(End(0, 1), 0.5, 1e-3);
  EXPECT_NEAR(End(0, 0), 0, 1e-3);
}

TEST_F(KnifeTools, MissesBeepEveryEighthAndTellOnceAtTheThirtyFirst) {
  LoadSurfaces({"u,w,0"});
  KnifeMisses() = 0;
  alerts.clear();
  std::vector<int32_t> beepsAt;
  for (int32_t n = 1; n <= 32; ++n) {
    const int32_t before = beeps;
    Flags() |= kGraphToolArmed | kGraphToolLocked;
    Press(oPoint{gb.left + 1, gb.top + 1});
    if (beeps > before && alerts.empty()) beepsAt.push_back(n);
    if (!alerts.empty()) {
      EXPECT_EQ(n, 31);
      EXPECT_EQ(alerts[0], kErrKnifeMissed);
      break;
    }
  }
  EXPECT_EQ(beepsAt, (std::vector<int32_t>{8, 16, 24}));
}

}  // namespace

namespace {

class GraphDrops : public GraphTools {
 protected:
  void SetUp() override {
    GraphTools::SetUp();
    InstallComments();
  }
  // The drag manipulation's add-to-graph target, asked (act 0) and used (act 1) at a point.
  bool Drop(oPoint p, uint8_t act) {
    oPoint q = p;
    return DropHandlers()[kDropAddGraph](*WorkingNotebook(), WorkingView(), &q, act);
  }
};

TEST_F(GraphDrops, ACommentDroppedMidFrameBecomesATagWithTheCommentBelowIt) {
  // The window values the tag refers to, declared as a new graph declares them.
  Load("~V?c64 (xmin)~p0\n0 ~V?c65 (xmax)~p0\n0 ~V?c66 (ymin)~p0\n0 ~V?c67 (ymax)~p0\n0 " +
       GraphText("0...10", "0...10", "~L1 16711680 ? (x,sin(x)):(x=0...10)~p0\n0 "));
  Obj** comment = NewComment("label", 0, 'c');
  AppendProp(comment, MainTheory);
  Paint();
  Place();
  ZeroTheSel();
  Select(comment, kWhole);
  const oPoint mid{(vb.left + vb.right) / 2, (vb.top + vb.bottom) / 2};
  ASSERT_TRUE(Drop(mid, 0));
  EXPECT_EQ(Session.ManHiliteRow, 2);
  EXPECT_EQ(Session.ManHiliteCol, 3);
  // Below the frame, over the details, is no target.
  EXPECT_FALSE(Drop(oPoint{mid.h, vb.bottom + 2}, 0));
  const int32_t before = (*graph)->count;
  ASSERT_TRUE(Drop(mid, 1));
  ASSERT_EQ((*graph)->count, before + 2);
  Obj** tag = SubObj(graph, before);
  Obj** text = SubObj(graph, before + 1);
  EXPECT_EQ((*tag)->type, 'Y');
  EXPECT_EQ((*text)->type, 'Q');
  EXPECT_EQ((*text)->level, (*tag)->level + 1);
  // The position follows the window: half way along both ranges, 5 : 5 here.
  SetTheory(graph);
  Obj** position = SubObj(tag, FirstSubObj(tag));
  EXPECT_NEAR(CalcToReal(SubObj(position, 0)), 5, 10.0 / (vb.right - vb.left));
  EXPECT_NEAR(CalcToReal(SubObj(position, 1)), 5, 10.0 / (vb.bottom - vb.top));
  ResetTheory();
}

TEST_F(GraphDrops, AGraphOntoItselfChangesNothing) {
  Load2D();
  ZeroTheSel();
  Select(graph, kWhole);
  const int32_t before = (*graph)->count;
  Drop(Mid(vb), 1);
  EXPECT_EQ((*graph)->count, before);
}

// The window values of both kinds of graph, declared as new graphs declare them, and the
// functions and names the dropped equations use.
const std::string kWindowNames =
    "~V?c64 (xmin)~p0\n0 ~V?c65 (xmax)~p0\n0 ~V?c66 (ymin)~p0\n0 ~V?c67 (ymax)~p0\n0 "
    "~V?c68 (xhi)~p0\n0 ~V?c69 (xlo)~p0\n0 ~V?c70 (ylo)~p0\n0 ~V?c71 (yhi)~p0\n0 "
    "~V?f0 (f)~p0\n0 ~V?f0 (g)~p0\n0 ~V?f257 (cos)~p0\n0 ~V?v0 (t)~p0\n0 ";

class EquationDrops : public GraphDrops {
 protected:
  // The new-graph command keeps its variables and work until its next use.
  void TearDown() override {
    gnResetVars();
    GraphWork() = NewGraphWork{};
    GraphDrops::TearDown();
  }
  // Selects the equation of the first assumption of the main theory, as a drag starts with it,
  // and drops it at the middle of the graph's frame.
  void DropFirstEquation() {
    statement = nullptr;
    for (int32_t i = FirstProp(MainTheory); i < (*MainTheory)->count && statement == nullptr; ++i)
      if (Obj** s = SubObj(MainTheory, i); s != nullptr && (*s)->type == 'A') statement = s;
    ASSERT_NE(statement, nullptr);
    ZeroTheSel();
    Select(SubObj(statement, 0), kWhole);
    plotsBefore = (*graph)->count;
    ASSERT_TRUE(Drop(Mid(vb), 1));
  }
  // The plot the drop appended.
  Obj** Added() {
    EXPECT_EQ((*graph)->count, plotsBefore + 1);
    return SubObj(graph, (*graph)->count - 1);
  }
  // The curve's cache as the drawer prepares it over the graph's window.
  std::vector<CurvePoint> CurvePoints(Obj** plot) {
    SetLimits(Metrics, graph);
    SetTheory(graph);
    Obj** cache = PlotCacheHandle(plot);
    PrepCurve(&cache, SubObj(plot, 1), SubObj(plot, 2), 1);
    SetPlotCacheHandle(plot, cache);
    ResetTheory();
    return std::vector<CurvePoint>(CachePoints(cache), CachePoints(cache) + CacheHead(cache)->n);
  }
  Obj** statement = nullptr;
  int32_t plotsBefore = 0;
};

TEST_F(EquationDrops, AFunctionOfTwoOntoA3DGraphIsDefinedAndBecomesASurface) {
  Load3D("", "(-1...1):(-1...1):(-1...1)", kWindowNames + "~A(f(x,y)=x^2+y^2)~p0\n0 ");
  DropFirstEquation();
  // The arguments are assumed to be the wildcards x and y, tucked under the collapsed statement.
  std::vector<std::string> tucked;
  const int32_t at = (*statement)->index;
  for (int32_t i = at + 1; i < PropAndKids(MainTheory, at); ++i)
    if (Obj** s = SubObj(MainTheory, i); (*s)->type == 'A') tucked.push_back(ShowExpr(SubObj(s, 0)));
  EXPECT_EQ(tucked, (std::vector<std::string>{"x = `x", "y = `y"}));
  EXPECT_TRUE((*statement)->flags & kFlagCollapsed);
  Obj** plot = Added();
  ASSERT_EQ((*plot)->type, 'D');
  EXPECT_EQ(ShowExpr(SubObj(plot, 1)), "[x, y, f([x, y])]");
  EXPECT_EQ(ShowExpr(SubObj(plot, 2)), "x = xhi:xlo");
  EXPECT_EQ(ShowExpr(SubObj(plot, 3)), "y = ylo:yhi");
  // The first surface of the graph: outlined, lit from the first light, black.
  const SurfaceData* d = SurfaceRec(plot);
  EXPECT_EQ(d->outline.itemCode & 0xFF, 2);
  EXPECT_EQ(d->shading.itemCode & 0xFF, 5);
  EXPECT_EQ(d->colouring.itemCode & 0xFF, 1);
  EXPECT_EQ(d->colour1.red + d->colour1.green + d->colour1.blue, 0);
  // The surface's height is x^2 + y^2 wherever it is sampled: the definition holds for every
  // argument, not only for the names written in it.
  std::mt19937 rng(57);
  std::uniform_real_distribution<double> u(-1, 1);
  SetTheory(graph);
  Obj** x = SubObj(SubObj(plot, 2), 0);
  Obj** y = SubObj(SubObj(plot, 3), 0);
  for (int32_t k = 0; k < 20; ++k) {
    const double a = u(rng), b = u(rng);
    SetTempValue(x, a);
    SetTempValue(y, b);
    double px = 0, py = 0, pz = 0;
    ASSERT_EQ(oCatchError([&] { CalcTo3Vector(SubObj(plot, 1), px, py, pz); }), 0) << loggedInfo();
    ResetTempValue(y);
    ResetTempValue(x);
    EXPECT_NEAR(px, a, 1e-12);
    EXPECT_NEAR(py, b, 1e-12);
    EXPECT_NEAR(pz, a * a + b * b, 1e-12) << a << ", " << b;
  }
  ResetTheory();
}

TEST_F(EquationDrops, AVectorFunctionOntoA2DGraphBecomesItsCurve) {
  Load(kWindowNames + "~A(g(t)=(cos(t),sin(t)))~p0\n0 " +
       GraphText("-2...2", "-2...2", "~L1 16711680 ? (x,sin(x)):(x=0...10)~p0\n0 "));
  DropFirstEquation();
  Obj** plot = Added();
  ASSERT_EQ((*plot)->type, 'L');
  EXPECT_EQ(ShowExpr(SubObj(plot, 1)), "g(t)");
  EXPECT_EQ(ShowExpr(SubObj(plot, 2)), "t = xmin:xmax");
  // The second curve of the graph: the second line style, red.
  EXPECT_EQ(CurveRec(plot)->style.itemCode & 0xFF, 2);
  EXPECT_EQ(CurveRec(plot)->colour.red, 255);
  EXPECT_EQ(CurveRec(plot)->colour.blue, 0);
  // Every sample lies on (cos t, sin t) for t across the window's x range -2 : 2.
  const auto points = CurvePoints(plot);
  ASSERT_GT(points.size(), 10u);
  for (const CurvePoint& p : points) {
    const double t = -2 + 4.0 * p.position / 65535;
    ASSERT_TRUE(p.p.flags & kPointComputed);
    EXPECT_NEAR(p.p.x / 4096.0 * 2, std::cos(t), 2.0 / 4096) << t;
    EXPECT_NEAR(p.p.y / 4096.0 * 2, std::sin(t), 2.0 / 4096) << t;
  }
}

TEST_F(EquationDrops, AScalarFunctionOfOneBecomesTheCurveOfItsValues) {
  Load(kWindowNames + "~A(f(x)=x^2-1)~p0\n0 " + GraphText("0...2", "-1...3", ""));
  DropFirstEquation();
  Obj** plot = Added();
  EXPECT_EQ(ShowExpr(SubObj(plot, 1)), "[x, f(x)]");
  EXPECT_EQ(ShowExpr(SubObj(plot, 2)), "x = xmin:xmax");
  const auto points = CurvePoints(plot);
  ASSERT_GT(points.size(), 2u);
  for (const CurvePoint& p : points) {
    const double x = 2.0 * p.position / 65535;
    // The window 0 : 2 by -1 : 3 maps onto -4096 : 4096 both ways.
    EXPECT_NEAR((p.p.x / 4096.0 + 1), x, 2.0 / 4096);
    EXPECT_NEAR((p.p.y / 4096.0 + 1) * 2 - 1, x * x - 1, 4.0 / 4096) << x;
  }
}

TEST_F(EquationDrops, CurvesConvertBetween2DAnd3DGraphs) {
  // A 3-D curve dropped onto a 2-D graph: (x, y) over the 2-D window.
  Load(kWindowNames + "~Z1 1 320 320 0\n" + kMatrix + "1 7 4 3 10 0 0 ? ?\n(-1...1):(-1...1):(-1...1):(?=0...2*'p):('p/5):(10)" +
       "~L1 0 ? (x,y,t):(x=xlo...xhi)~p0\n0 ~t~p0\n0 " + GraphText("0...10", "0...10", ""));
  Obj** from = GetAnyGraph(MainTheory);
  Obj** to = nullptr;
  for (int32_t i = FirstProp(MainTheory); i < (*MainTheory)->count; ++i)
    if (Obj** s = SubObj(MainTheory, i); s != from && IsGraph(s)) to = s;
  ASSERT_NE(to, nullptr);
  graph = to;
  Place();
  ZeroTheSel();
  Select(from, kWhole);
  ASSERT_TRUE(Drop(Mid(vb), 1));
  Obj** plot = SubObj(to, (*to)->count - 1);
  EXPECT_EQ(ShowExpr(SubObj(plot, 1)), "[x, y]");
  EXPECT_EQ(ShowExpr(SubObj(plot, 2)), "x = xmin:xmax");
  // And back: the 2-D curve in the 3-D graph lies in z = 0 over the 3-D window.
  graph = from;
  Place();
  ZeroTheSel();
  Select(to, kWhole);
  ASSERT_TRUE(Drop(Mid(vb), 1));
  plot = SubObj(from, (*from)->count - 1);
  EXPECT_EQ(ShowExpr(SubObj(plot, 1)), "[x, y, 0]");
  EXPECT_EQ(ShowExpr(SubObj(plot, 2)), "x = xlo:xhi");
}

TEST_F(EquationDrops, AnEquationOfAVariableAsksTheNewGraphCommandForItsCurve) {
  Load(kWindowNames + "~A(y=x^2)~p0\n0 " + GraphText("0...2", "0...4", "~L1 16711680 ? (x,sin(x)):(x=0...10)~p0\n0 "));
  DropFirstEquation();
  Obj** plot = Added();
  ASSERT_EQ((*plot)->type, 'L');
  // The curve follows x^2 across the window.
  for (const CurvePoint& p : CurvePoints(plot)) {
    const double x = (p.p.x / 4096.0 + 1);
    EXPECT_NEAR((p.p.y / 4096.0 + 1) * 2, x * x, 4.0 / 4096) << x;
  }
  // The dropped equation is selected alone again.
  ASSERT_NE(WorkingSel(), nullptr);
  EXPECT_EQ(WorkingSel()[0].obj, SubObj(statement, 0));
  EXPECT_EQ(WorkingSel()[1].obj, nullptr);
}

}  // namespace
