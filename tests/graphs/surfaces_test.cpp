// Surfaces, their colouring, contours and the depth-sorted drawing of 3-D graphs, drawn on a
// port that records what it is asked to draw and checked against plain arithmetic: samples
// against direct evaluation, colours against the blend formulas, contour points against the
// level they belong to, the draw order against a brute-force sort.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "algebra/calc_operators.h"
#include "algebra/definitions.h"
#include "algebra/knowledge.h"
#include "core/errors.h"
#include "expr/display_utils.h"
#include "expr/kinds.h"
#include "expr/theories.h"
#include "expr/tree_ops.h"
#include "graph_fixture.h"
#include "graphs/contours.h"
#include "graphs/curves.h"
#include "graphs/depth_sort.h"
#include "graphs/graph_draw.h"
#include "graphs/graph_records.h"
#include "graphs/grids.h"
#include "graphs/limits.h"
#include "graphs/plot_protocol.h"
#include "graphs/projection.h"
#include "graphs/surfaces.h"
#include "notebook/session.h"
#include "typeset/display_metrics.h"
#include "typeset/graph_port.h"

namespace {

struct Polygon {
  std::vector<oPoint> pts;
  bool filled;
  oColor fill;
  uint8_t mode;
  int32_t frame;
};
struct Segment {
  oPoint a, b;
};

class Recorder : public oGraphPort {
 public:
  Recorder() : oGraphPort(16, false) {
    portZone = oZone{0, 0, 2000, 2000, 0, 0};
    clipZone = portZone;
  }
  void setPort() override {}
  void startDeluxeLine(int32_t, const oColor*, oLineStyle, uint8_t) override {}
  void moveTo(int32_t h, int32_t v) override { pen = oPoint{h, v}; }
  void lineTo(int32_t h, int32_t v) override {
    segments.push_back(Segment{pen, oPoint{h, v}});
    pen = oPoint{h, v};
  }
  void line(int32_t dh, int32_t dv) override { lineTo(pen.h + dh, pen.v + dv); }
  void endLine() override {}
  void paintZone(const oZone*, const oColor*) override {}
  void eraseZone(const oZone* z) override { erased.push_back(*z); }
  void setColors(const oColor* fore, const oColor* back) override {
    color = fore ? *fore : oBlack;
    backColor = back ? *back : oWhite;
  }
  void drawString(const char*, int32_t, int32_t, int32_t) override { ++strings; }
  void drawDeluxeString(const char*, int32_t, int32_t, int32_t, const oColor*, uint8_t) override { ++strings; }
  void paintPolygon(int32_t n, const oPoint* pts, const oColor* fill, uint8_t mode, int32_t frameWidth,
                    int32_t) override {
    polygons.push_back(Polygon{std::vector<oPoint>(pts, pts + n), fill != nullptr, fill ? *fill : oColor{}, mode,
                               frameWidth});
  }
  void Clear() {
    polygons.clear();
    segments.clear();
    erased.clear();
    strings = 0;
  }
  std::vector<Polygon> polygons;
  std::vector<Segment> segments;
  std::vector<oZone> erased;  // a label's box is erased before it is drawn
  int32_t strings = 0;
  oPoint pen{};
};

const std::string kMatrix = "0.90731 0.42048 0.00000\n0.04288 -0.09253 -0.99478\n-0.41829 0.90257 -0.10198\n";

class Surfaces : public GraphTest {
 protected:
  void SetUp() override {
    GraphTest::SetUp();
    InstallCalcOperators();
    savedPort = Metrics.DrawPort;
    Metrics.DrawPort = &port;
  }
  void TearDown() override {
    Metrics.DrawPort = savedPort;
    gInhibitBarGraph = 0;
    ResetTheory();
    GraphTest::TearDown();
  }
  void Clear() {
    ResetTheory();
    ZeroTheSel();
    Select(MainTheory, kWhole);
    for (int32_t i = (*MainTheory)->count - 1; i >= FirstProp(MainTheory); --i)
      if (Obj** s = TakeObj(MainTheory, i)) DisposeObj(s);
    (*MainTheory)->count = FirstProp(MainTheory);
  }
  // A 2-D graph over x by y holding the plot records; made current for drawing.
  Obj** Graph2D(const std::string& x, const std::string& y, const std::string& plots, int32_t resolution = 5) {
    Clear();
    graph = ReadGraph(kMore + GraphText(x, y, plots, "1 1 160 352", "0 1 " + std::to_string(resolution) + " 4 10"));
    if (graph == nullptr) return nullptr;
    SetLimits(Metrics, graph);
    SetTheory(graph);
    port.Clear();
    return graph;
  }
  // A 3-D graph over the box -1 : 1 cubed without perspective (perspective item 7).
  Obj** Graph3D(const std::string& plots, int32_t resolution = 3) {
    Clear();
    graph = ReadGraph(kMore + "~Z1 1 320 320 0\n" + kMatrix + "1 7 4 " + std::to_string(resolution) +
                      " 10 0 0 ? ?\n(-1...1):(-1...1):(-1...1):(?=0...2*'p):('p/5):(10)" + plots + "~t~p0\n0 ");
    if (graph == nullptr) return nullptr;
    SetLimits(Metrics, graph);
    SetTheory(graph);
    port.Clear();
    return graph;
  }
  // Depths of what SortNDrawGraph drew never increase along the draw order.
  static void ExpectFarToNear(const std::vector<SortElement>& e) {
    for (size_t k = 1; k < e.size(); ++k) ASSERT_GE(e[k - 1].depth, e[k].depth) << "at " << k;
  }
  static std::string Surface(const std::string& fields, const std::string& locus, const std::string& colouring,
                             const std::string& r1 = "u=-1...1", const std::string& r2 = "w=-1...1") {
    return "~D" + fields + " (" + locus + "):(" + r1 + "):(" + r2 + "):(" + colouring + ")~p0\n0 ";
  }
  static std::string Contour(int32_t levels, const std::string& locus, const std::string& expr,
                             const std::string& r1 = "x=-2...2", const std::string& r2 = "y=-2...2",
                             const std::string& colon = "1:1:16711680:1:") {
    return "~O" + std::to_string(levels - 1) + " ? ? " + colon + "(" + locus + "):(" + r1 + "):(" + r2 + "):(" + expr +
           ")~p0\n0 ";
  }
  static inline const std::string kMore = "~V?v0 (u)~p0\n0 ~V?v0 (w)~p0\n0 ~V?v0 (z)~p0\n0 ";
  Recorder port;
  oGraphPort* savedPort = nullptr;
  Obj** graph = nullptr;
};

Obj** Sheet(Obj** plot) { return PlotCacheHandle(plot); }

// ---- sheets ----

TEST_F(Surfaces, SheetSizeFollowsResolutionAndEveryPaneIsDrawn) {
  for (int32_t r : {0, 5}) {
    Obj** g = Graph2D("-1...1", "-1...1", Surface("2 3 1 65280 ? ?", "u,w", "0"), r);
    ASSERT_NE(g, nullptr);
    Obj** s = Plot(g, 0);
    const int32_t side = (1 << r) + 1;
    EXPECT_EQ(SheetHead(Sheet(s))->rows, side);
    EXPECT_EQ(SheetHead(Sheet(s))->columns, side);
    PlotSurface(Metrics, s);
    EXPECT_EQ(port.polygons.size(), static_cast<size_t>((side - 1) * (side - 1))) << "resolution " << r;
  }
}

TEST_F(Surfaces, SamplesSitJustPastTheGridAndEqualDirectEvaluation) {
  // Three plots over a 3-row sheet of u = -1 : 1; plot k puts row k's sample 1000 (u - c_k) at
  // the middle of the y range 0 : 0.2 only when u = c_k + 0.0001.
  std::string plots;
  for (const char* c : {"-1", "0", "1"}) plots += Surface("2 3 1 0 ? ?", std::string("u,1000*(u-(") + c + "))", "0");
  Obj** g = Graph2D("-1...1", "0...0.2", plots, 1);
  ASSERT_NE(g, nullptr);
  for (int32_t k = 0; k < 3; ++k) {
    Obj** s = Plot(g, k);
    PlotSurface(Metrics, s);
    ASSERT_EQ(SheetHead(Sheet(s))->rows, 3);
    for (int32_t j = 0; j < 3; ++j) {
      const Point3D p = *SheetAt(Sheet(s), k, j);
      EXPECT_NEAR(p.y, 0, 2) << "plot " << k << " column " << j;
      // x is the sample itself: -1 + k + 0.0001 normalised to the x range.
      EXPECT_NEAR(SFixedToReal(p.x), -1 + k + 0.0001, 1.0 / 4096) << k;
    }
  }
  // A random surface: every record is the locus at its sample, to the fixed-point grid.
  Obj** h = Graph2D("-3...3", "-3...3", Surface("2 3 1 0 ? ?", "u+w*w/2,sin(u*w)", "0", "u=-1.5...2", "w=-2...1"), 3);
  ASSERT_NE(h, nullptr);
  PlotSurface(Metrics, Plot(h, 0));
  Obj** sch = Sheet(Plot(h, 0));
  for (int32_t i = 0; i < 9; ++i)
    for (int32_t j = 0; j < 9; ++j) {
      const double u = -1.5 + (i + 0.0001) * 3.5 / 8, w = -2 + (j + 0.0001) * 3.0 / 8;
      const Point3D p = *SheetAt(sch, i, j);
      EXPECT_NEAR(SFixedToReal(p.x), (u + w * w / 2) / 3, 1.0 / 4096);
      EXPECT_NEAR(SFixedToReal(p.y), std::sin(u * w) / 3, 1.0 / 4096);
    }
}

TEST_F(Surfaces, ResolutionChangesKeepRecordsOnTheGridWithColoursToRecompute) {
  Obj** g = Graph2D("-1...1", "-1...1", Surface("2 3 1 65280 ? ?", "u,w", "0"), 5);
  ASSERT_NE(g, nullptr);
  Obj** s = Plot(g, 0);
  PlotSurface(Metrics, s);
  std::vector<Point3D> before(SheetPoints(Sheet(s)), SheetPoints(Sheet(s)) + 33 * 33);
  ResolveSurfacePlot(s, 1);
  ASSERT_EQ(SheetHead(Sheet(s))->rows, 65);
  ASSERT_EQ(SheetHead(Sheet(s))->columns, 65);
  int32_t carried = 0;
  for (int32_t i = 0; i < 65; ++i)
    for (int32_t j = 0; j < 65; ++j) {
      const Point3D p = *SheetAt(Sheet(s), i, j);
      if (i % 2 == 0 && j % 2 == 0) {
        const Point3D& b = before[static_cast<size_t>(i / 2 * 33 + j / 2)];
        EXPECT_EQ(p.x, b.x);
        EXPECT_EQ(p.y, b.y);
        EXPECT_TRUE(p.flags & kPointComputed);
        EXPECT_FALSE(p.flags & kPaneColoured);
        ++carried;
      } else {
        EXPECT_FALSE(p.flags & (kPointComputed | kPaneColoured));
      }
    }
  EXPECT_EQ(carried, 1089);
  PlotSurface(Metrics, s);
  std::vector<Point3D> fine(SheetPoints(Sheet(s)), SheetPoints(Sheet(s)) + 65 * 65);
  ResolveSurfacePlot(s, -1);
  ASSERT_EQ(SheetHead(Sheet(s))->rows, 33);
  for (int32_t i = 0; i < 33; ++i)
    for (int32_t j = 0; j < 33; ++j) {
      EXPECT_EQ(SheetAt(Sheet(s), i, j)->x, fine[static_cast<size_t>(2 * i * 65 + 2 * j)].x);
      EXPECT_EQ(SheetAt(Sheet(s), i, j)->y, fine[static_cast<size_t>(2 * i * 65 + 2 * j)].y);
    }
  // A sheet of even dimensions carries nothing when it shrinks.
  Obj** even = NewSheetCache(4, 4);
  SheetAt(even, 0, 0)->flags |= kPointComputed;
  Obj** old = Sheet(s);
  SetPlotCacheHandle(s, even);
  _DisposeObjHandle(old);
  ResolveSurfacePlot(s, -1);
  EXPECT_EQ(SheetHead(Sheet(s))->rows, 3);
  EXPECT_FALSE(SheetAt(Sheet(s), 0, 0)->flags & kPointComputed);
}

// ---- colouring ----

TEST_F(Surfaces, ColourArithmetic) {
  std::mt19937 rng(53);
  std::uniform_int_distribution<int> byte(0, 255);
  std::uniform_real_distribution<double> real(-0.5, 1.5);
  for (int trial = 0; trial < 50; ++trial) {
    const oColor c1{static_cast<uint8_t>(byte(rng)), static_cast<uint8_t>(byte(rng)), static_cast<uint8_t>(byte(rng)), 255};
    const oColor c2{static_cast<uint8_t>(byte(rng)), static_cast<uint8_t>(byte(rng)), static_cast<uint8_t>(byte(rng)), 255};
    const int a[3] = {c1.red, c1.green, c1.blue}, b[3] = {c2.red, c2.green, c2.blue};
    uint8_t half[3], lo[3], hi[3];
    GradientColour(c1, c2, 0.5, half);
    GradientColour(c1, c2, -real(rng) - 0.6, lo);
    GradientColour(c1, c2, 1 + real(rng) + 0.6, hi);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(half[i], (a[i] * 128 + b[i] * 127) / 255);
      EXPECT_EQ(lo[i], a[i]);
      EXPECT_EQ(hi[i], b[i]);
    }
    // Each channel moves monotonically from the first colour to the second.
    double t0 = real(rng), t1 = real(rng);
    if (t0 > t1) std::swap(t0, t1);
    uint8_t x[3], y[3];
    GradientColour(c1, c2, t0, x);
    GradientColour(c1, c2, t1, y);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(b[i] >= a[i] ? y[i] >= x[i] : y[i] <= x[i]) << t0 << " " << t1;
    // RGB and CMY are complements; HSV of zero saturation is the grey of its value.
    const double v = real(rng), hue = 20 * real(rng);
    uint8_t grey[3];
    ASSERT_TRUE(SchemeColour(4, hue, 0, v, grey));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(grey[i], ColourByte(v)) << hue << " " << v;
  }
  uint8_t c[3];
  SchemeColour(1, 0, 0, 0, c);
  EXPECT_EQ(c[0] + c[1] + c[2], 0);
  SchemeColour(1, 1, 1, 1, c);
  EXPECT_TRUE(c[0] == 255 && c[1] == 255 && c[2] == 255);
  SchemeColour(2, 1, 1, 1, c);
  EXPECT_EQ(c[0] + c[1] + c[2], 0);
  uint8_t h1[3], h2[3];
  SchemeColour(3, -M_PI / 6, 0.5, 1, h1);
  SchemeColour(3, 11 * M_PI / 6, 0.5, 1, h2);
  EXPECT_TRUE(std::equal(h1, h1 + 3, h2));
  EXPECT_FALSE(SchemeColour(7, 0, 0, 0, c));
  // Maps: t = 0 the first key colour, t = 1 the last (map 3 ends in white).
  for (int m = 1; m <= 7; ++m) {
    MapColour(m, 0, c);
    EXPECT_TRUE(std::equal(c, c + 3, kCustomMap[m - 1][0])) << m;
    MapColour(m, 1, c);
    EXPECT_TRUE(std::equal(c, c + 3, kCustomMap[m - 1][4])) << m;
  }
  // Complex values: zeros black, poles white, the unit circle the pure hue.
  ComplexColour(0, 0, c);
  EXPECT_EQ(c[0] + c[1] + c[2], 0);
  ComplexColour(1e6, -1e6, c);
  EXPECT_TRUE(c[0] == 255 && c[1] == 255 && c[2] == 255);
  for (double angle : {0.3, 2.0, -1.2}) {
    uint8_t hue[3];
    SetComplexColoring(std::cos(angle), std::sin(angle), hue, false);
    ComplexColour(std::cos(angle), std::sin(angle), c);
    EXPECT_TRUE(std::equal(c, c + 3, hue)) << angle;
  }
}

TEST_F(Surfaces, PanesTakeTheirModeColourOnceAndNaNLeavesThemUnfilled) {
  // A gradient of u over -1 : 1 (given as the colouring bounds) from black to white; the
  // second surface colours by sqrt(u), NaN for its left half.
  Obj** g = Graph2D("-1...1", "-1...1",
                    Surface("2 3 2 0 16777215 ?", "u,w", "u=-1...1") + Surface("2 3 2 0 16777215 ?", "u,w", "sqrt(u)"), 2);
  ASSERT_NE(g, nullptr);
  PlotSurface(Metrics, Plot(g, 0));
  ASSERT_EQ(port.polygons.size(), 16u);
  for (int32_t i = 1; i < 5; ++i)
    for (int32_t j = 1; j < 5; ++j) {
      const Polygon& p = port.polygons[static_cast<size_t>((i - 1) * 4 + j - 1)];
      // The pane's centre u, normalised by the bounds.
      const double u = -1 + (i - 0.5 + 0.0001) * 0.5;
      const int k = ColourByte((u + 1) / 2);
      EXPECT_EQ(p.fill.red, k * 255 / 255) << i << " " << j;
      EXPECT_TRUE(p.filled);
    }
  port.Clear();
  PlotSurface(Metrics, Plot(g, 1));
  ASSERT_EQ(port.polygons.size(), 16u);
  for (int32_t i = 1; i < 5; ++i) {
    const Polygon& p = port.polygons[static_cast<size_t>((i - 1) * 4)];
    const bool nan = -1 + (i - 0.5) * 0.5 < 0;
    EXPECT_EQ(p.filled, !nan) << i;
    EXPECT_GT(p.frame, 0) << "the outline is drawn either way";
  }
  // A coloured pane keeps its colour until its colour bit is cleared.
  Obj** s = Plot(g, 0);
  SurfaceRec(s)->colour2 = oColor{255, 0, 0, 255};
  port.Clear();
  PlotSurface(Metrics, s);
  EXPECT_EQ(port.polygons.back().fill.green, port.polygons.back().fill.red);
  InvalSCache(Sheet(s));
  port.Clear();
  PlotSurface(Metrics, s);
  EXPECT_EQ(port.polygons.back().fill.green, 0);
  EXPECT_GT(port.polygons.back().fill.red, 128);
}

// A density map without colouring bounds of its own colours over the values at its panes'
// centres: u w over -3 : 3 from black at the least to white at the greatest, each pane by plain
// arithmetic. Bounds written with the map are kept; a map of one value keeps it as it is.
TEST_F(Surfaces, DensityMapColoursOverItsSampledValues) {
  const std::string fields = "2 3 2 0 16777215 ?";
  Obj** g = Graph2D("-3...3", "-3...3",
                    Surface(fields, "u,w", "u*w", "u=-3...3", "w=-3...3") +
                        Surface(fields, "u,w", "u*w=0...1", "u=-3...3", "w=-3...3") +
                        Surface(fields, "u,w", "0.25", "u=-3...3", "w=-3...3"),
                    2);
  ASSERT_NE(g, nullptr);
  auto centre = [](int32_t i) { return -3 + (i - 0.5 + 0.0001) * 1.5; };
  double least = INFINITY, greatest = -INFINITY;
  for (int32_t i = 1; i < 5; ++i)
    for (int32_t j = 1; j < 5; ++j) {
      least = std::min(least, centre(i) * centre(j));
      greatest = std::max(greatest, centre(i) * centre(j));
    }
  struct Case {
    int32_t plot;
    std::function<double(double)> normalised;
  };
  for (const Case& k : {Case{0, [&](double v) { return (v - least) / (greatest - least); }},
                        Case{1, [](double v) { return v; }}, Case{2, [](double) { return 0.25; }}}) {
    port.Clear();
    PlotSurface(Metrics, Plot(g, k.plot));
    ASSERT_EQ(port.polygons.size(), 16u);
    for (int32_t i = 1; i < 5; ++i)
      for (int32_t j = 1; j < 5; ++j) {
        const Polygon& p = port.polygons[static_cast<size_t>((i - 1) * 4 + j - 1)];
        EXPECT_EQ(p.fill.red, ColourByte(k.normalised(centre(i) * centre(j)))) << k.plot << ": " << i << " " << j;
      }
  }
}

// A 3-D family of curves makes the segments of each member and none from one member to the next.
TEST_F(Surfaces, FamilyMembersAreSeparateCurvesInDepth) {
  Obj** g = Graph3D("~L1 0 ? (u,w,u*u*w):((u=-1...1)*(w=-1...1))~p0\n0 ");
  ASSERT_NE(g, nullptr);
  SortNDrawGraph(Metrics, g);
  Obj** curve = Plot(g, 0);
  const auto spans = CurveMemberSpans(PlotCacheHandle(curve));
  ASSERT_EQ(spans.size(), 18u);
  std::vector<bool> starts(static_cast<size_t>(CacheHead(PlotCacheHandle(curve))->n) + 1, false);
  for (const auto& [first, end] : spans) starts[static_cast<size_t>(first)] = true;
  int64_t segments = 0;
  for (const SortElement& e : LastDrawnElements()) {
    if (e.plot != curve) continue;
    ++segments;
    EXPECT_FALSE(starts[e.index + 1]) << "segment " << e.index << " joins two members";
  }
  EXPECT_EQ(segments, CacheHead(PlotCacheHandle(curve))->n - static_cast<int64_t>(spans.size()));
}

// The tick values and axis names of a crowded 3-D floor (two axes, the level labels of a
// contour plot on the floor) and of polar axes (the radial values run into the axis's name):
// drawn as the graph draws them, none overlaps another or leaves the frame. Drawn one by one,
// as they come, they do overlap: the fixtures are crowded.
TEST_F(Surfaces, AxisLabelsOfFloorsAndPolarAxesNeverOverlap) {
  const std::string floorAxes = "~X1 0 (x,-1,-1):(x=-1...1):(x)~p0\n0 ~X1 0 (-1,x,-1):(x=-1...1):(x)~p0\n0 ";
  const std::string polar = "~R8405120 1 (polarToRect(r,t)):(t=0...2*'p):(r=0...steps):(0)~p0\n0 "
                            "~X1 8405120 (polarToRect(steps,t)):(t=0...2*'p):(t)~p0\n0 "
                            "~X1 8405120 (polarToRect(r,0)):(r=0...steps):(r)~p0\n0 ";
  auto labels = [&] {
    std::vector<oZone> boxes;
    const oZone& f = GraphNow().vbounds;
    for (const oZone& z : port.erased)
      if (z.left != f.left || z.top != f.top || z.right != f.right || z.bottom != f.bottom) boxes.push_back(z);
    return boxes;
  };
  auto overlaps = [](const std::vector<oZone>& boxes) {
    for (size_t i = 0; i < boxes.size(); ++i)
      for (size_t j = i + 1; j < boxes.size(); ++j)
        if (boxes[i].left < boxes[j].right && boxes[j].left < boxes[i].right && boxes[i].top < boxes[j].bottom &&
            boxes[j].top < boxes[i].bottom)
          return true;
    return false;
  };
  for (int32_t kind = 0; kind < 2; ++kind) {
    const std::string declarations =
        "~V?f128 (polarToRect)~p0\n0 ~V?v0 (r)~p0\n0 ~V?v0 (t)~p0\n0 ~V?c72 (steps)~p0\n0 ";
    Obj** g = nullptr;
    if (kind == 0) {
      g = Graph3D(floorAxes + Contour(5, "u,w,-1", "u*w", "u=-1...1", "w=-1...1"));
    } else {
      Clear();
      g = ReadGraph(kMore + declarations + GraphText("-1.9...3", "-2.6...2.7", polar, "1 1 208 208"));
      if (g != nullptr) SetLimits(Metrics, g), SetTheory(g);
    }
    ASSERT_NE(g, nullptr) << kind;
    port.Clear();
    ASSERT_EQ(oCatchError([&] {
                if (kind == 0) {
                  SortNDrawGraph(Metrics, g);
                } else {
                  for (int32_t n = 0; n < 3; ++n) PlotKindProtocol((*Plot(g, n))->type).draw2D(Metrics, Plot(g, n));
                }
              }),
              0)
        << kind;
    EXPECT_TRUE(overlaps(labels())) << kind << ": the fixture is not crowded";
    port.Clear();
    DrawGraphImage(Metrics, g);
    const std::vector<oZone> placed = labels();
    EXPECT_GE(placed.size(), 3u) << kind;
    EXPECT_FALSE(overlaps(placed)) << kind;
    const oZone& f = GraphNow().vbounds;
    for (const oZone& z : placed)
      EXPECT_TRUE(z.left >= f.left && z.right <= f.right && z.top >= f.top && z.bottom <= f.bottom) << kind;
  }
}

// The mesh shows where panes are several line widths across; on a fine grid (257 samples each
// way, panes under a pixel) outlines would cover every pixel, so the panes are filled alone and
// the shading shows.
TEST_F(Surfaces, FineGridDrawsNoMeshOverItsShading) {
  for (int32_t r : {2, 8}) {
    Obj** g = Graph2D("-1...1", "-1...1", Surface("2 3 1 65280 ? ?", "u,w", "0"), r);
    ASSERT_NE(g, nullptr);
    PlotSurface(Metrics, Plot(g, 0));
    const int32_t side = (1 << r) + 1;
    ASSERT_EQ(port.polygons.size(), static_cast<size_t>((side - 1) * (side - 1))) << "resolution " << r;
    size_t framed = 0;
    for (const auto& p : port.polygons) {
      framed += p.frame > 0;
      EXPECT_TRUE(p.filled);
    }
    EXPECT_EQ(framed, r == 2 ? port.polygons.size() : 0u) << "resolution " << r;
  }
}

TEST_F(Surfaces, PaneOutlineShadingAndCornersOffScale) {
  Obj** g = Graph2D("-1...1", "-1...1", Surface("1 3 1 16711680 ? ?", "u,w", "0"), 0);
  ASSERT_NE(g, nullptr);
  Obj** s = Plot(g, 0);
  PlotSurface(Metrics, s);
  ASSERT_EQ(port.polygons.size(), 1u);
  EXPECT_EQ(port.polygons[0].frame, 0) << "outline item 1 draws no frame";
  EXPECT_TRUE(port.polygons[0].filled);
  Point3D c[4];
  for (int32_t k = 0; k < 4; ++k) c[k] = *SheetAt(Sheet(s), k / 2, (k / 2) ? 1 - k % 2 : k % 2);
  const struct {
    int32_t shading;
    uint8_t mode;
  } modes[] = {{1, 2}, {2, 3}, {3, 0}, {4, 0}, {5, 0}, {6, 0}};
  for (const auto& m : modes) {
    port.Clear();
    gDrawPane(Metrics, &c[0], &c[1], &c[2], &c[3], 1, m.shading);
    ASSERT_EQ(port.polygons.size(), 1u);
    EXPECT_EQ(port.polygons[0].mode, m.mode) << m.shading;
    EXPECT_GT(port.polygons[0].frame, 0);
    oColor lit{c[0].red, c[0].green, c[0].blue, 255};
    if (m.shading >= 4) IlluminateColor(&lit, m.shading);
    EXPECT_EQ(oPackColor2(&port.polygons[0].fill), oPackColor2(&lit)) << m.shading;
  }
  port.Clear();
  c[2].flags |= kPointOffScale;
  gDrawPane(Metrics, &c[0], &c[1], &c[2], &c[3], 1, 3);
  EXPECT_TRUE(port.polygons.empty());
  // One colour reads no colouring expression, so a blank there still draws; a gradient needs it.
  for (const char* fields : {"1 3 1 16711680 ? ?", "1 3 2 0 16777215 ?"}) {
    g = Graph2D("-1...1", "-1...1", Surface(fields, "u,w", "?"), 0);
    ASSERT_NE(g, nullptr);
    PlotSurface(Metrics, Plot(g, 0));
    EXPECT_EQ(port.polygons.size(), fields[4] == '1' ? 1u : 0u) << fields;
  }
}

// ---- contours ----

// The graph value of a pixel of the current 2-D graph.
void ValueAt(oPoint p, double* x, double* y) {
  const CurrentGraph& g = GraphNow();
  const oZone& b = g.gbounds;
  *x = g.hmin + (p.h - b.left) * g.hspan / (b.right - b.left);
  *y = g.vmin + (b.bottom - p.v) * g.vspan / (b.bottom - b.top);
}

TEST_F(Surfaces, ZeroLevelAloneDrawsTheUnitCircleWithoutLabels) {
  Obj** g = Graph2D("-2...2", "-2...2", Contour(1, "x,y", "x^2+y^2-1"));
  ASSERT_NE(g, nullptr);
  PlotContour(Metrics, Plot(g, 0));
  ASSERT_GT(port.segments.size(), 40u);
  EXPECT_EQ(port.strings, 0);
  // One grid cell of the 33-row sheet over 4 units, plus a pixel.
  const CurrentGraph& G = GraphNow();
  const double cell = 4.0 / 32 + G.hspan / (G.gbounds.right - G.gbounds.left);
  for (const Segment& s : port.segments)
    for (oPoint p : {s.a, s.b}) {
      double x, y;
      ValueAt(p, &x, &y);
      EXPECT_NEAR(std::hypot(x, y), 1, cell) << x << " " << y;
    }
}

TEST_F(Surfaces, ContourPointsLieOnTheirLevels) {
  std::mt19937 rng(117);
  std::uniform_real_distribution<double> coef(-2, 2);
  for (int trial = 0; trial < 4; ++trial) {
    const double a = coef(rng), b = coef(rng), c = coef(rng), d = coef(rng);
    char f[200];
    snprintf(f, sizeof f, "(%.3f)*x^2+(%.3f)*y+(%.3f)*x*y+(%.3f)*x", a, b, c, d);
    Obj** g = Graph2D("-2...2", "-2...2", Contour(4, "x,y", f));
    ASSERT_NE(g, nullptr);
    PlotContour(Metrics, Plot(g, 0));
    const SheetHeader h = *SheetHead(Sheet(Plot(g, 0)));
    ASSERT_GT(h.step, 0);
    ASSERT_FALSE(port.segments.empty()) << f;
    auto fn = [&](double x, double y) {
      const double A = std::round(a * 1000) / 1000, B = std::round(b * 1000) / 1000, C = std::round(c * 1000) / 1000,
                   D = std::round(d * 1000) / 1000;
      return A * x * x + B * y + C * x * y + D * x;
    };
    // Linear interpolation along a cell edge of 1/8 unit misses by at most |f''| h^2 / 8; a
    // pixel of rounding moves the point by the gradient times a pixel.
    const CurrentGraph& G = GraphNow();
    const double pixel = G.hspan / (G.gbounds.right - G.gbounds.left);
    const double tol = 4 * 0.125 * 0.125 / 8 * 4 + 12 * pixel * 2;
    for (const Segment& s : port.segments)
      for (oPoint p : {s.a, s.b}) {
        double x, y;
        ValueAt(p, &x, &y);
        const double v = fn(x, y);
        const double k = std::round((v - h.firstLevel) / h.step);
        EXPECT_NEAR(v, h.firstLevel + k * h.step, tol) << f << " at " << x << "," << y;
      }
  }
}

TEST_F(Surfaces, LevelsAndTheirCodes) {
  // Values spanning 0 : 10 in medium spacing: step 1.
  Obj** g = Graph2D("0...10", "0...10", Contour(4, "x,y", "x", "x=0...10", "y=0...10"));
  ASSERT_NE(g, nullptr);
  PrepContour(Plot(g, 0));
  EXPECT_DOUBLE_EQ(SheetHead(Sheet(Plot(g, 0)))->step, 1);
  EXPECT_DOUBLE_EQ(SheetHead(Sheet(Plot(g, 0)))->firstLevel, 0);
  // A level range 2 : 3 in wide spacing: step 0.2; samples beyond 16 steps of either end (6.2,
  // -1.2) have no level.
  g = Graph2D("-2...7", "0...1", Contour(2, "x,y", "x=2...3", "x=-2...7", "y=0...1"));
  ASSERT_NE(g, nullptr);
  PrepContour(Plot(g, 0));
  Obj** sch = Sheet(Plot(g, 0));
  EXPECT_NEAR(SheetHead(sch)->step, 0.2, 1e-12);
  const int32_t columns = SheetHead(sch)->columns;
  for (int32_t i = 0; i < SheetHead(sch)->rows; ++i) {
    const double x = -2 + i * 9.0 / (SheetHead(sch)->rows - 1);
    const uint16_t code = LevelCode(SheetAt(sch, i, columns / 2));
    if (x > 6.2 + 1e-9 || x < -1.2 - 1e-9) {
      EXPECT_EQ(code, kNoLevel) << x;
    } else if (x < 6.2 - 1e-9 && x > -1.2 + 1e-9) {
      EXPECT_NEAR(code, (x - 2) / 0.2 * 256 + 0x1000, 1) << x;
    }
  }
  // Equal values (and all zero with the zero level alone) give no levels: nothing is drawn and
  // nothing raised.
  for (int32_t levels : {4, 1}) {
    g = Graph2D("-1...1", "-1...1", Contour(levels, "x,y", levels == 1 ? "0" : "3", "x=-1...1", "y=-1...1"));
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(oCatchError([&] { PlotContour(Metrics, Plot(g, 0)); }), 0);
    EXPECT_TRUE(port.segments.empty());
    EXPECT_EQ(LevelCode(SheetAt(Sheet(Plot(g, 0)), 3, 3)), kNoLevel);
  }
  // Labels show round-off residues as 0.
  EXPECT_EQ(ContourLevelShown(16, 1e-17, 0.1), 0);
  EXPECT_NEAR(ContourLevelShown(17, 1e-17, 0.1), 0.1, 1e-15);
}

TEST_F(Surfaces, SaddleCellCutsOffItsFirstAndThirdCorners) {
  Obj** g = Graph2D("-1...1", "-1...1", "");
  ASSERT_NE(g, nullptr);
  // Corners around a square: q1 and q3 above the level, q2 and q4 below.
  Point3D q[4] = {};
  const SFixed xs[4] = {-2048, 2048, 2048, -2048}, ys[4] = {2048, 2048, -2048, -2048};
  const uint16_t codes[4] = {0x1180, 0x1080, 0x1180, 0x1080};
  oPoint px[4];
  for (int32_t k = 0; k < 4; ++k) {
    q[k].x = xs[k];
    q[k].y = ys[k];
    q[k].flags = kPointComputed;
    SetLevelCode(&q[k], codes[k]);
    ASSERT_TRUE(P3DToPix(&q[k], &px[k], k));
  }
  const oColor red{255, 0, 0, 255};
  ContourPanel(Metrics, &q[0], &q[1], &q[2], &q[3], 0, &red, 1);
  ASSERT_EQ(port.segments.size(), 2u);
  auto mid = [&](int32_t a, int32_t b) { return oPoint{(px[a].h + px[b].h) / 2, (px[a].v + px[b].v) / 2}; };
  auto near = [](oPoint a, oPoint b) { return std::abs(a.h - b.h) <= 1 && std::abs(a.v - b.v) <= 1; };
  const Segment s1 = port.segments[0], s2 = port.segments[1];
  EXPECT_TRUE(near(s1.a, mid(0, 1)) && near(s1.b, mid(3, 0))) << "corner q1";
  EXPECT_TRUE(near(s2.a, mid(1, 2)) && near(s2.b, mid(2, 3))) << "corner q3";
}

// ---- depth-sorted drawing ----

TEST_F(Surfaces, SortIsDescendingAndSplitsEqualDepthsEvenly) {
  std::mt19937 rng(132);
  for (int32_t n : {0, 1, 2, 3, 17, 1000}) {
    std::uniform_int_distribution<int32_t> depth(-20, 20);
    std::vector<SortElement> e;
    for (int32_t i = 0; i < n; ++i) e.push_back(SortElement{nullptr, static_cast<uint32_t>(i), depth(rng)});
    std::vector<int32_t> expect;
    for (const SortElement& x : e) expect.push_back(x.depth);
    std::sort(expect.begin(), expect.end(), std::greater<>());
    std::vector<SortElement> sorted = e;
    SortElements(sorted.data(), sorted.data() + n);
    std::vector<int32_t> got, seen;
    for (const SortElement& x : sorted) got.push_back(x.depth), seen.push_back(static_cast<int32_t>(x.index));
    EXPECT_EQ(got, expect) << n;
    std::sort(seen.begin(), seen.end());
    for (int32_t i = 0; i < n; ++i) ASSERT_EQ(seen[static_cast<size_t>(i)], i) << "each element once";
  }
  // 100,000 elements of one depth: the recursion stays shallow, as each partition halves.
  const int32_t n = 100000;
  std::vector<SortElement> same(n, SortElement{nullptr, 0, 7});
  for (int32_t i = 0; i < n; ++i) same[static_cast<size_t>(i)].index = static_cast<uint32_t>(i);
  EXPECT_EQ(oCatchError([&] { SortElements(same.data(), same.data() + n); }), 0);
  // The first pivot, the middle element, lands in the middle.
  for (int32_t i = 0; i < n; ++i)
    if (same[static_cast<size_t>(i)].index == static_cast<uint32_t>(n / 2)) {
      EXPECT_NEAR(i, n / 2, 1);
    }
}

TEST_F(Surfaces, SurfaceCellsDrawBeforeContourCellsOfEqualDepth) {
  Obj** g = Graph3D(Surface("2 3 1 16711680 ? ?", "u,w,u*w/2", "0", "u=-1...1", "w=-1...1") +
                    Contour(4, "u,w,u*w/2", "u+w", "u=-1...1", "w=-1...1"));
  ASSERT_NE(g, nullptr);
  SortNDrawGraph(Metrics, g);
  const std::vector<SortElement>& e = LastDrawnElements();
  ExpectFarToNear(e);
  EXPECT_EQ(e.size(), 2u * 8 * 8);
  Obj** surface = Plot(g, 0);
  for (size_t k = 0; k < e.size(); ++k) {
    if (e[k].plot != surface) continue;
    // Its contour twin, two keys nearer, comes later.
    const auto twin = std::find_if(e.begin(), e.end(), [&](const SortElement& x) {
      return x.plot != surface && x.index == e[k].index;
    });
    ASSERT_NE(twin, e.end());
    EXPECT_EQ(twin->depth, e[k].depth - 2);
    EXPECT_GT(twin - e.begin(), static_cast<ptrdiff_t>(k));
  }
  EXPECT_EQ(port.polygons.size(), 64u);
}

TEST_F(Surfaces, CurvesAxesGridsAndCasesBecomeElements) {
  // A curve, an axis with 5 ticks (x = 1 : 11 ticks 2, 4, ..., 10) and a grid whose lines had
  // no caches (its estimate is too small: the fill restarts with more room).
  Obj** g = Graph3D(std::string("~L1 0 ? (u,sin(3*u)/2,u*u-0.5):(u=-1...1)~p0\n0 ") +
                    "~X1 0 (x/11,-1,-1):(x=1...11):(x)~p0\n0 " + "~R0 1 (u,w,-1):(u=-1...1):(w=-1...1):(0.25)~p0\n0 ");
  ASSERT_NE(g, nullptr);
  SortNDrawGraph(Metrics, g);
  const std::vector<SortElement>& e = LastDrawnElements();
  ExpectFarToNear(e);
  Obj** curve = Plot(g, 0);
  Obj** axis = Plot(g, 1);
  Obj** grid = Plot(g, 2);
  auto count = [&](Obj** plot, uint32_t lo, uint32_t hi) {
    return std::count_if(e.begin(), e.end(), [&](const SortElement& x) { return x.plot == plot && x.index >= lo && x.index < hi; });
  };
  EXPECT_EQ(count(curve, 0, 0x10000), CacheHead(PlotCacheHandle(curve))->n - 1);
  EXPECT_EQ(count(axis, kAxisTickElement, kAxisTickElement + 100), 5);
  EXPECT_EQ(count(axis, kAxisNameElement, kAxisNameElement + 1), 1);
  EXPECT_EQ(count(axis, 0, 0x10000), CacheHead(PlotCacheHandle(axis))->n - 1);
  int64_t gridSegments = 0;
  for (int32_t k = 0; k < GridCacheCount(PlotCacheHandle(grid)) && GridCacheEntry(PlotCacheHandle(grid), k); ++k)
    gridSegments += CacheHead(GridCacheEntry(PlotCacheHandle(grid), k))->n - 1;
  EXPECT_EQ(count(grid, 0, 0xFFFFFFFF), gridSegments);
  EXPECT_GE(gridSegments, 9 * 2);
  // Every curve element is its segment's mean depth.
  for (const SortElement& x : e)
    if (x.plot == curve) {
      const CurvePoint* p = CachePoints(PlotCacheHandle(curve));
      EXPECT_EQ(x.depth, static_cast<int32_t>((GetPDZ(&p[x.index].p) + GetPDZ(&p[x.index + 1].p)) / 2));
    }

  // A case inside the graph: its surface's cells interleave with the graph's by depth.
  Obj** h = Graph3D(Surface("2 3 1 255 ? ?", "u,w,0", "0"));
  ASSERT_NE(h, nullptr);
  Obj** theCase = NewTheory();
  InsertObj(h, (*h)->count, theCase);
  InsertObj(theCase, FirstProp(theCase), NewSurfacePlot(DupObj(SubObj(Plot(h, 0), 1)), DupObj(SubObj(Plot(h, 0), 2)),
                                                        DupObj(SubObj(Plot(h, 0), 3)), DupObj(SubObj(Plot(h, 0), 4)), 3));
  Compile(MainTheory);
  SetLimits(Metrics, h);
  SortNDrawGraph(Metrics, h);
  const std::vector<SortElement>& f = LastDrawnElements();
  ExpectFarToNear(f);
  ASSERT_EQ(f.size(), 2u * 64);
  int32_t changes = 0;
  for (size_t k = 1; k < f.size(); ++k) changes += f[k].plot != f[k - 1].plot;
  EXPECT_GT(changes, 32) << "the two surfaces' cells alternate, not one plot after the other";
}

TEST_F(Surfaces, ProgressBarOnlyWhileImagingWithoutInhibition) {
  Obj** g = Graph3D(Surface("2 3 1 255 ? ?", "u,w,0", "0"));
  ASSERT_NE(g, nullptr);
  ASSERT_NE(GetObjNotebook(g), nullptr);
  const struct {
    uint8_t inhibit, complete;
    bool bar;
  } cases[] = {{0, 0, true}, {1, 0, false}, {0, 1, false}};
  for (const auto& c : cases) {
    gInhibitBarGraph = c.inhibit;
    GraphRec(g)->flags = static_cast<uint8_t>(c.complete ? GraphRec(g)->flags | kGraphImageComplete
                                                         : GraphRec(g)->flags & ~kGraphImageComplete);
    const int32_t before = BarGraphPaints();
    SortNDrawGraph(Metrics, g);
    EXPECT_EQ(BarGraphPaints() > before, c.bar) << int(c.inhibit) << int(c.complete);
  }
}

// ---- records ----

TEST_F(Surfaces, RecordsComeBackAsWritten) {
  const std::string plots = Surface("2 5 1 16711680 ? ?", "u,w", "0") + Surface("1 3 2 0 16777215 ?", "u,w", "u=-1...1") +
                            Surface("2 4 3 3 ? ?", "u,w", "u") + Surface("2 6 5 ? ? ?", "u,w", "u+w") +
                            Surface("2 1 6 4 ? ?", "u,w", "u,w,1") +
                            Contour(3, "x,y", "x*y", "x=-1...1", "y=-1...1", "9:2:255:2:");
  const std::string text = kDeclarations + kMore + GraphText("-1...1", "-1...1", plots, "1 1 160 352", "0 1 2 4 10");
  ASSERT_EQ(Read(text), 0) << loggedInfo();
  Compile(MainTheory);
  const std::string first = WriteTheory();
  for (const char* record : {"~D2 5 1 16711680 ? ? ", "~D1 3 2 0 16777215 ? ", "~D2 4 3 3 ? ? ", "~D2 6 5 ? ? ? ",
                             "~D2 1 6 4 ? ? ", "~O2 ? ? 9:2:255:2:(x,y):"})
    EXPECT_NE(first.find(record), std::string::npos) << record << "\n" << first;
  Obj** g = GetAnyGraph(MainTheory);
  EXPECT_EQ(SurfaceRec(Plot(g, 2))->first.value, 3);
  EXPECT_EQ(SurfaceRec(Plot(g, 2))->first.menuId, kMenuColourMap);
  const ContourData* c = ContourRec(Plot(g, 5));
  EXPECT_EQ(c->levels.value, 3);
  EXPECT_EQ(c->resolution.value, 9);
  EXPECT_EQ(c->style.value, 2);
  EXPECT_EQ(c->colour.blue, 255);
  EXPECT_EQ(c->labels.value, 2);
  EXPECT_EQ(SheetHead(Sheet(Plot(g, 5)))->rows, 5) << "sheet resolution 9 is the sheet of byte 2";
  EXPECT_EQ(SubObj(Plot(g, 5), 4) != nullptr && (*SubObj(Plot(g, 5), 4))->type != '?', true);
  // With caches: each plot's sheet comes back bit for bit once drawn again (reading marks the
  // first record to be computed afresh).
  auto drawAll = [&] {
    Obj** graph = GetAnyGraph(MainTheory);
    SetLimits(Metrics, graph);
    SetTheory(graph);
    for (int32_t k = 0; k < 5; ++k) PlotSurface(Metrics, Plot(graph, k));
    PlotContour(Metrics, Plot(graph, 5));
    ResetTheory();
  };
  drawAll();
  savingGraphCaches = 1;
  const std::string cached = WriteTheory();
  savingGraphCaches = 0;
  EXPECT_NE(cached.find("~gs5 5 "), std::string::npos);
  const std::string texts[2] = {first, cached};
  for (int32_t k = 0; k < 2; ++k) {
    Clear();
    savingGraphCaches = static_cast<uint8_t>(k);
    ASSERT_EQ(Read(texts[k]), 0) << loggedInfo();
    Compile(MainTheory);
    if (k == 1) {
      EXPECT_FALSE(SheetPoints(Sheet(Plot(GetAnyGraph(MainTheory), 0)))[0].flags & kPointComputed);
      EXPECT_TRUE(SheetPoints(Sheet(Plot(GetAnyGraph(MainTheory), 0)))[1].flags & kPointComputed);
      drawAll();
    }
    EXPECT_EQ(WriteTheory(), texts[k]);
  }
  savingGraphCaches = 0;
  // A sheet record on a curve is bad data.
  Clear();
  EXPECT_EQ(Read(kDeclarations + GraphText("0...1", "0...1", "~L1 0 ? (x,x):(x=0...1)~p0\n0 ~gs2 2 0 0 ? 0 0 0 0\n0 0 0 0\n0 0 0 0\n0 0 0 0\n")),
            13136);
}

}  // namespace
