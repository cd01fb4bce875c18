// Grids, scatter plots with the multi-range iteration, vector fields and tags, drawn on a port
// that records what it is asked to draw and checked against plain arithmetic: tick values,
// points of the locus, field values at the grid points, pixel positions in the plot area.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "algebra/definitions.h"
#include "algebra/calc_operators.h"
#include "algebra/knowledge.h"
#include "core/errors.h"
#include "editor/enode.h"
#include "editor/estring.h"
#include "expr/kinds.h"
#include "expr/leaves.h"
#include "expr/tree_ops.h"
#include "graph_fixture.h"
#include "graphs/axes.h"
#include "graphs/curves.h"
#include "graphs/fields.h"
#include "graphs/graph_draw.h"
#include "graphs/graph_records.h"
#include "graphs/grids.h"
#include "graphs/limits.h"
#include "graphs/projection.h"
#include "graphs/scatter.h"
#include "graphs/tags.h"
#include "notebook/comments.h"
#include "notebook/session.h"
#include "platform/graphics.h"
#include "platform/menu_primitives.h"
#include "platform/popup_menu.h"
#include "platform/popup_values.h"
#include "typeset/display_metrics.h"
#include "typeset/graph_port.h"

namespace {

// What a plot asked the port to draw: pens with their width, colour and style, pen moves and
// lines, dots, discs, filled boxes and strings.
struct Op {
  std::string op;
  std::vector<int32_t> a;
  oColor colour{};
};

class Recorder : public oGraphPort {
 public:
  Recorder() : oGraphPort(16, false) {
    portZone = oZone{0, 0, 2000, 2000, 0, 0};
    clipZone = portZone;
  }
  void setPort() override {}
  void startDeluxeLine(int32_t width, const oColor* c, oLineStyle style, uint8_t) override {
    pen = *c;
    add("pen", {width, static_cast<int32_t>(style)});
  }
  void moveTo(int32_t h, int32_t v) override { add("moveTo", {h, v}); }
  void move(int32_t dh, int32_t dv) override { add("move", {dh, dv}); }
  void lineTo(int32_t h, int32_t v) override { add("lineTo", {h, v}); }
  void line(int32_t dh, int32_t dv) override { add("line", {dh, dv}); }
  void dotAt(int32_t h, int32_t v) override { add("dot", {h, v}); }
  void endLine() override {}
  void paintCircle(const oZone* z) override {
    ops.push_back(Op{"circle", {z->left, z->top, z->right, z->bottom}, color});
  }
  void paintZone(const oZone* z, const oColor* c) override {
    ops.push_back(Op{"box", {z->left, z->top, z->right, z->bottom}, *c});
  }
  void eraseZone(const oZone*) override {}
  void setColors(const oColor* fore, const oColor* back) override {
    color = *fore;
    backColor = *back;
  }
  void drawDeluxeString(const char*, int32_t, int32_t h, int32_t v, const oColor*, uint8_t) override {
    add("str", {h, v});
  }
  void drawString(const char*, int32_t, int32_t h, int32_t v) override { add("str", {h, v}); }

  std::vector<Op> Of(const std::string& op) const {
    std::vector<Op> out;
    for (const Op& o : ops)
      if (o.op == op) out.push_back(o);
    return out;
  }
  // The path as text, pens left out: "moveTo(1,2) lineTo(3,4) ...".
  std::string Path() const {
    std::string s;
    for (const Op& o : ops) {
      if (o.op == "pen") continue;
      s += (s.empty() ? "" : " ") + o.op + "(";
      for (size_t i = 0; i < o.a.size(); ++i) s += (i ? "," : "") + std::to_string(o.a[i]);
      s += ")";
    }
    return s;
  }
  std::vector<Op> ops;
  oColor pen{};

 private:
  void add(const char* op, std::vector<int32_t> a) { ops.push_back(Op{op, std::move(a), pen}); }
};

class Plots : public GraphTest {
 protected:
  void SetUp() override {
    GraphTest::SetUp();
    InstallCalcOperators();
    savedPort = Metrics.DrawPort;
    Metrics.DrawPort = &port;
  }
  void TearDown() override {
    Metrics.DrawPort = savedPort;
    oScreenDepth = 24;
    ResetTheory();
    GraphTest::TearDown();
  }
  // A 2-D graph over x lo..hi by y lo..hi holding the plot records; made current for drawing.
  Obj** Graph(const std::string& x, const std::string& y, const std::string& plots, const std::string& more = "") {
    Clear();
    graph = ReadGraph(kMoreDeclarations + more + GraphText(x, y, plots));
    if (graph == nullptr) return nullptr;
    SetLimits(Metrics, graph);
    SetTheory(graph);
    port.ops.clear();
    return graph;
  }
  // An empty main theory: each graph read is then the first.
  void Clear() {
    ResetTheory();
    ZeroTheSel();
    Select(MainTheory, kWhole);
    for (int32_t i = (*MainTheory)->count - 1; i >= FirstProp(MainTheory); --i)
      if (Obj** s = TakeObj(MainTheory, i)) DisposeObj(s);
    (*MainTheory)->count = FirstProp(MainTheory);
  }
  // The pixel of (x, y) in the plot area by plain geometry.
  static void Pixel(double x, double y, double* h, double* v) {
    const CurrentGraph& g = GraphNow();
    const oZone& b = g.gbounds;
    *h = b.left + (x - g.hmin) / g.hspan * (b.right - b.left);
    *v = b.bottom - (y - g.vmin) / g.vspan * (b.bottom - b.top);
  }
  static std::vector<CurvePoint> Records(Obj** cache) {
    return std::vector<CurvePoint>(CachePoints(cache), CachePoints(cache) + CacheHead(cache)->n);
  }
  // Normalised coordinates back to graph values.
  static double ValueX(SFixed s) { return GraphNow().hmin + (SFixedToReal(s) + 1) / 2 * GraphNow().hspan; }
  static double ValueY(SFixed s) { return GraphNow().vmin + (SFixedToReal(s) + 1) / 2 * GraphNow().vspan; }

  static inline const std::string kMoreDeclarations =
      "~V?v0 (u)~p0\n0 ~V?v0 (t)~p0\n0 ~V?v0 (n)~p0\n0 ~V?v0 (i)~p0\n0 ~V?v0 (j)~p0\n0 ~V?f256 (sqrt)~p0\n0 ";
  Recorder port;
  oGraphPort* savedPort = nullptr;
  Obj** graph = nullptr;
};

// ---- curve line styles ----

// What a curve's line-style pop-up says is what the curve is drawn with: each item of the menu,
// by its text, and the pen (width in half points, line style) of a curve of the item's value;
// the points style draws marks and no line.
TEST_F(Plots, LineStyleItemsDrawWhatTheySay) {
  struct Case {
    const char* text;
    oLineStyle line;
    int32_t halfPoints;  // 0: marks at sample points, no line
  };
  const Case cases[] = {{"Solid", kLineSolid, 1},  {"Bold", kLineSolid, 2},  {"Dotted", kLineDotted, 1},
                        {"Dashed", kLineDashed, 1}, {"Thick", kLineSolid, 4}, {"Points", kLineSolid, 0}};
  ASSERT_EQ(oPopupItemCount(kMenuLineStyle), 6);
  const int32_t half = std::max(Metrics.dHalf, 1);
  for (int32_t item = 1; item <= 6; ++item) {
    const Case& k = cases[item - 1];
    char title[256];
    oGetMenuTitle(kMenuLineStyle << 8 | item, title);
    EXPECT_STREQ(title, k.text) << "item " << item;
    const int32_t value = oPopupTableValue(kMenuLineStyle << 8 | item);
    ASSERT_NE(Graph("0...10", "0...10", "~L" + std::to_string(value) + " 0 ? (x,x/2):(x=0...10)~p0\n0 "), nullptr);
    PlotCurvePlot(Metrics, Plot(graph, 0));
    if (k.halfPoints == 0) {
      EXPECT_TRUE(port.Of("lineTo").empty()) << k.text;
      EXPECT_GT(port.Of("box").size(), 10u) << k.text;
    } else {
      const std::vector<Op> pens = port.Of("pen");
      ASSERT_EQ(pens.size(), 1u) << k.text;
      EXPECT_EQ(pens[0].a[0], k.halfPoints * half) << k.text;
      EXPECT_EQ(pens[0].a[1], k.line) << k.text;
      EXPECT_FALSE(port.Of("lineTo").empty()) << k.text;
    }
    ResetTheory();
  }
}

// ---- grids ----

std::string GridRecord(const std::string& range, const std::string& spacing, const std::string& line = "t=0...10") {
  return "~R0 1 (u,t):(" + line + "):(" + range + "):(" + spacing + ")~p0\n0 ";
}

TEST_F(Plots, GridLinesLieOnTheTicksOfTheirVariable) {
  struct Case {
    const char* range;
    const char* spacing;
    std::vector<double> lines;
    std::vector<double> majors;
  };
  const Case cases[] = {
      {"u=0...10", "0", {2, 4, 6, 8}, {}},
      {"u=0...10", "1", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, {0, 10}},
      {"u=0...10", "2.5", {0, 2.5, 5, 7.5, 10}, {0}},
  };
  for (const Case& k : cases) {
    ASSERT_NE(Graph("0...10", "0...10", GridRecord(k.range, k.spacing)), nullptr);
    Obj** grid = Plot(graph, 0);
    PlotGrid(Metrics, grid);
    // One vertical line per tick: a pen, then its ends at the tick's column.
    const std::vector<Op> pens = port.Of("pen");
    ASSERT_EQ(pens.size(), k.lines.size()) << k.spacing;
    std::vector<double> columns;
    for (const Op& o : port.ops)
      if (o.op == "moveTo") columns.push_back(o.a[0]);
    ASSERT_EQ(columns.size(), k.lines.size());
    for (size_t i = 0; i < k.lines.size(); ++i) {
      double h, v;
      Pixel(k.lines[i], 0, &h, &v);
      EXPECT_NEAR(columns[i], h, 1) << k.spacing << " line " << k.lines[i];
      // Majors in the grid colour, minors lightened (half and quarter point coincide here).
      const bool major = std::find(k.majors.begin(), k.majors.end(), k.lines[i]) != k.majors.end();
      const oColor c = pens[i].colour;
      const oColor own = GridRec(grid)->colour;
      EXPECT_EQ(c.red, major ? own.red : (own.red >> 1) + 128) << k.spacing << " line " << k.lines[i];
      EXPECT_EQ(c.blue, major ? own.blue : (own.blue >> 1) + 128);
    }
    EXPECT_EQ(GridCacheCount(PlotCacheHandle(grid)) >= static_cast<int32_t>(k.lines.size()), true);
    EXPECT_EQ(GridCacheEntry(PlotCacheHandle(grid), static_cast<int32_t>(k.lines.size())), nullptr);
    ResetTheory();
  }
}

TEST_F(Plots, GridStylesByScreenAndStyle) {
  struct Case {
    int32_t depth;
    int32_t style;
    int32_t half;
    int32_t major, minor;
    bool lighter;
  };
  const Case cases[] = {
      {1, 2, 1, 6, 5, false},   // a monochrome screen: styles 6 and 5 whatever the popup says
      {24, 2, 1, 2, 1, false},  // a minor line one style thinner
      {24, 1, 2, 1, 7, false},  // style 1 with a half point wider than a quarter: quarter-point lines
      {24, 1, 1, 1, 1, true},   // otherwise lighter
  };
  for (const Case& k : cases) {
    ASSERT_NE(Graph("0...10", "0...10", GridRecord("u=0...10", "1")), nullptr);
    Obj** grid = Plot(graph, 0);
    oInitPopupValue(&GridRec(grid)->style, kMenuLineStyle, k.style);
    oScreenDepth = k.depth;
    const int32_t half = Metrics.dHalf;
    Metrics.dHalf = k.half;
    AxisRangeLoop L;
    SetAxisRange(SubObj(grid, 3), &L, 1);
    const oColor grey = GridRec(grid)->colour;
    for (int32_t i : {0, 3}) {
      L.loop.i = i;
      PutAxisRange(&L, i);
      PrepGLine(Metrics, grid, PlotCacheHandle(grid), &L);
      EXPECT_EQ(GridLineStyle(), i == 0 ? k.major : k.minor) << k.depth << " " << k.style << " " << i;
      const oColor c = GridLineColour();
      const bool lighter = i != 0 && k.lighter;
      if (k.depth < 2) {
        EXPECT_EQ(c.red + c.green + c.blue, 0);
      } else {
        EXPECT_EQ(c.green, lighter ? (grey.green >> 1) + 128 : grey.green);
      }
    }
    EndRange(&L.loop);
    Metrics.dHalf = half;
    oScreenDepth = 24;
    ResetTheory();
  }
}

TEST_F(Plots, GridsThatDrawNothingOrRefuse) {
  // More than 500 lines.
  ASSERT_NE(Graph("0...1", "0...1", GridRecord("u=0...1", "0.001")), nullptr);
  EXPECT_EQ(oCatchError([&] { PlotGrid(Metrics, Plot(graph, 0)); }), kErrTooManyGridLines);
  oDropError();
  ResetTheory();
  // A line range that is not an equation, or a blank spacing.
  for (const std::string& record : {GridRecord("u=0...10", "1", "0...10"), GridRecord("u=0...10", "?")}) {
    ASSERT_NE(Graph("0...10", "0...10", record), nullptr);
    EXPECT_EQ(oCatchError([&] { PlotGrid(Metrics, Plot(graph, 0)); }), 0) << record;
    EXPECT_TRUE(port.ops.empty()) << record;
    ResetTheory();
  }
  // The cache grows to the lines asked for and no further than 500 entries.
  Obj** gch = NewGridCache(20);
  AllocGridCache(gch, 30);
  EXPECT_EQ(GridCacheCount(gch), 50);
  EXPECT_EQ(oCatchError([&] { AllocGridCache(gch, 501); }), kErrTooManyGridLines);
  oDropError();
  EXPECT_EQ(GridCacheCount(gch), 50);
  _DisposeObjHandle(gch);
}

TEST_F(Plots, GridCopiesAndResolution) {
  // Lines that are curves, so that their caches hold more than two records.
  ASSERT_NE(Graph("0...10", "0...10", "~R0 1 (u+sin(t)/4,t):(t=0...10):(u=0...10):(1)~p0\n0 "), nullptr);
  Obj** grid = Plot(graph, 0);
  PlotGrid(Metrics, grid);
  Obj** gch = PlotCacheHandle(grid);
  const int32_t count = GridCacheCount(gch);
  std::vector<int32_t> before;
  for (int32_t i = 0; i < 11; ++i) before.push_back(CacheHead(GridCacheEntry(gch, i))->n);
  Obj** copy = DupObj(grid);
  EXPECT_EQ(GridCacheCount(PlotCacheHandle(copy)), count);
  for (int32_t i = 0; i < count; ++i) EXPECT_EQ(GridCacheEntry(PlotCacheHandle(copy), i), nullptr);
  DisposeObj(copy);
  ResolveGrid(grid, -1);
  for (int32_t i = 0; i < 11; ++i) {
    const int32_t n = before[static_cast<size_t>(i)];
    EXPECT_EQ(CacheHead(GridCacheEntry(gch, i))->n, (n - 2 + 1) / 2 + 2) << i;
  }
}

// ---- multi-range and scatter plots ----

std::string ScatterRecord(const std::string& locus, const std::string& ranges, const std::string& size = "4",
                          int32_t marker = 4) {
  return "~S" + std::to_string(marker) + " ? 255 ? ? (" + locus + "):(" + ranges + "):(" + size + ")~p0\n0 ";
}

TEST_F(Plots, ScatterPointsAreTheLocusOverTheRanges) {
  struct Case {
    const char* locus;
    const char* ranges;
    std::vector<std::pair<double, double>> points;
  };
  const Case cases[] = {
      {"1,2", "?", {{1, 2}}},
      {"n,n^2/10", "n=1...10", {{1, .1}, {2, .4}, {3, .9}, {4, 1.6}, {5, 2.5}, {6, 3.6}, {7, 4.9}, {8, 6.4}, {9, 8.1}, {10, 10}}},
      {"n,n", "n=0.5...3.5", {{1, 1}, {2, 2}, {3, 3}}},
      {"i,j", "(i=1...3)*(j=1...2)", {{1, 1}, {1, 2}, {2, 1}, {2, 2}, {3, 1}, {3, 2}}},
      {"i,j", "n=3...1", {}},
  };
  for (const Case& k : cases) {
    ASSERT_NE(Graph("0...10", "0...10", ScatterRecord(k.locus, k.ranges)), nullptr);
    Obj** plot = Plot(graph, 0);
    PlotScatPlot(Metrics, plot);
    const auto recs = Records(PlotCacheHandle(plot));
    ASSERT_EQ(recs.size(), k.points.size()) << k.ranges;
    const auto marks = port.Of("pen");
    EXPECT_EQ(marks.size(), k.points.size()) << k.ranges;
    for (size_t i = 0; i < recs.size(); ++i) {
      EXPECT_NEAR(ValueX(recs[i].p.x), k.points[i].first, 10.0 / 4096) << k.ranges << " " << i;
      EXPECT_NEAR(ValueY(recs[i].p.y), k.points[i].second, 10.0 / 4096) << k.ranges << " " << i;
      EXPECT_EQ(recs[i].position, 4) << "4 points at 16 units per 16 points";
    }
    ResetTheory();
  }
}

TEST_F(Plots, MultiRangeRefusals) {
  // An inner range that depends on the outer variable is not a grid.
  ASSERT_NE(Graph("0...10", "0...10", ScatterRecord("i,j", "(i=1...3)*(j=1...i)")), nullptr);
  EXPECT_EQ(oCatchError([&] { PlotScatPlot(Metrics, Plot(graph, 0)); }), kErrRangesNotRectangular);
  oDropError();
  ResetTheory();
  // A product of counts above the cap is refused before the cache is sized.
  ASSERT_NE(Graph("0...10", "0...10", ScatterRecord("i,j", "(i=1...3000)*(j=1...3000)")), nullptr);
  Obj** plot = Plot(graph, 0);
  const int32_t n = CacheHead(PlotCacheHandle(plot))->n;
  EXPECT_EQ(oCatchError([&] { PlotScatPlot(Metrics, plot); }), kErrMemFull);
  oDropError();
  EXPECT_EQ(CacheHead(PlotCacheHandle(plot))->n, n);
}

TEST_F(Plots, MarkerSizesAndShapes) {
  // Sizes in points at 16 units per 16 points: half a point is nothing, one point one dot.
  for (const char* size : {"0.5", "0/0"}) {
    ASSERT_NE(Graph("0...10", "0...10", ScatterRecord("5,5", "?", size)), nullptr);
    PlotScatPlot(Metrics, Plot(graph, 0));
    EXPECT_TRUE(port.ops.empty()) << size;
    ResetTheory();
  }
  ASSERT_NE(Graph("0...10", "0...10", ScatterRecord("5,5", "?", "1")), nullptr);
  PlotScatPlot(Metrics, Plot(graph, 0));
  double ch, cv;
  Pixel(5, 5, &ch, &cv);
  const int32_t h = static_cast<int32_t>(std::lround(ch)), v = static_cast<int32_t>(std::lround(cv));
  ASSERT_EQ(port.Of("dot").size(), 1u);
  EXPECT_NEAR(port.Of("dot")[0].a[0], h, 1);
  ResetTheory();

  // Size 10 (s = 10, r = 5): the paths of the outline markers around the point's pixel.
  struct Case {
    int32_t marker;
    std::vector<std::pair<int32_t, int32_t>> path;  // offsets from the pixel; 'M' moves marked by 999
  };
  const int32_t M = 999;
  const Case cases[] = {
      {1, {{M, 0}, {2, -5}, {-2, -5}, {-5, -2}, {-5, 2}, {-2, 5}, {2, 5}, {5, 2}, {5, -2}, {2, -5}}},
      {2, {{M, 0}, {5, 0}, {-5, 0}, {M, 0}, {0, 5}, {0, -5}}},
      {3, {{M, 0}, {5, 5}, {-5, -5}, {M, 0}, {5, -5}, {-5, 5}}},
      {4, {{M, 0}, {0, 0}, {M, 1}, {0, -5}, {-5, 5}, {5, 5}, {0, -5}}},
      {5, {{M, 0}, {0, 0}, {M, 1}, {0, -5}, {-5, -5}, {-5, 5}, {5, 5}, {5, -5}, {0, -5}}},
      {6, {{M, 0}, {0, 0}, {M, 1}, {0, -7}, {-7, 0}, {0, 7}, {7, 0}, {0, -7}}},
  };
  for (const Case& k : cases) {
    ASSERT_NE(Graph("0...10", "0...10", ScatterRecord("5,5", "?", "10", k.marker)), nullptr);
    PlotScatPlot(Metrics, Plot(graph, 0));
    oPoint at{};
    ASSERT_TRUE(P3DToPix(&CachePoints(PlotCacheHandle(Plot(graph, 0)))[0].p, &at, 0));
    EXPECT_NEAR(at.h, h, 1);
    EXPECT_NEAR(at.v, v, 1);
    // Expected path: moveTo for a point after an 'M 0' mark, a relative move after 'M 1'
    // (the closed shapes move from the centre to their first corner), lineTo otherwise.
    std::string want;
    std::string next = "lineTo";
    oPoint pen = at;
    for (const auto& [dh, dv] : k.path) {
      if (dh == M) {
        next = dv == 0 ? "moveTo" : "move";
        continue;
      }
      std::string op = next;
      std::string args;
      if (op == "move") {
        args = std::to_string(at.h + dh - pen.h) + "," + std::to_string(at.v + dv - pen.v);
      } else {
        args = std::to_string(at.h + dh) + "," + std::to_string(at.v + dv);
      }
      pen.h = at.h + dh;
      pen.v = at.v + dv;
      want += (want.empty() ? "" : " ") + op + "(" + args + ")";
      next = "lineTo";
    }
    EXPECT_EQ(port.Path(), want) << "marker " << k.marker;
    ASSERT_EQ(port.Of("pen").size(), 1u);
    EXPECT_EQ(port.Of("pen")[0].a[0], 1) << "outline width max(10 >> 3, 1)";
    EXPECT_EQ(port.Of("pen")[0].colour.blue, 255);
    ResetTheory();
  }
  // Filled markers: a disc and a square in the box of the marker.
  ASSERT_NE(Graph("0...10", "0...10", ScatterRecord("5,5", "?", "10", 17) + ScatterRecord("5,5", "?", "10", 21)), nullptr);
  PlotScatPlot(Metrics, Plot(graph, 0));
  PlotScatPlot(Metrics, Plot(graph, 1));
  ASSERT_EQ(port.Of("circle").size(), 1u);
  ASSERT_EQ(port.Of("box").size(), 1u);
  for (const Op& o : {port.Of("circle")[0], port.Of("box")[0]}) {
    EXPECT_EQ(o.a[2] - o.a[0], 10) << o.op;
    EXPECT_EQ(o.a[3] - o.a[1], 10) << o.op;
    EXPECT_EQ(o.colour.blue, 255) << o.op;
  }
}

TEST_F(Plots, DiscsInThreeDimensionsShine) {
  Clear();
  graph = ReadGraph(kMoreDeclarations +
                    "~Z1 1 208 208 0\n0.90731 0.42048 0.00000\n0.04288 -0.09253 -0.99478\n-0.41829 0.90257 -0.10198\n"
                    "1 4 4 5 10 0 0 ? ?\n(0...10):(0...10):(0...10):(?=0...2*'p):('p/5):(10)" +
                    "~S17 ? 255 ? ? (5,5,5):(?):(8)~p0\n0 ~S17 ? 255 ? ? (5,5,5):(?):(3)~p0\n0 ~t~p0\n0 ");
  ASSERT_NE(graph, nullptr);
  SetLimits(Metrics, graph);
  SetTheory(graph);
  port.ops.clear();
  PlotScatPlot(Metrics, Plot(graph, 0));
  // Size 8: a disc of radius 4 and a lighter one of its upper-left quarter, q = (4 + 2) >> 2.
  auto discs = port.Of("circle");
  ASSERT_EQ(discs.size(), 2u);
  const Op& d = discs[0];
  const Op& shine = discs[1];
  const int32_t h = (d.a[0] + d.a[2]) / 2, v = (d.a[1] + d.a[3]) / 2;
  EXPECT_EQ(shine.a[0], h - 4 + 1);
  EXPECT_EQ(shine.a[1], v - 4 + 1);
  EXPECT_EQ(shine.a[2], h);
  EXPECT_EQ(shine.a[3], v);
  EXPECT_EQ(shine.colour.red, 127);
  EXPECT_EQ(shine.colour.blue, 255);
  port.ops.clear();
  // Size 3 is too small for the highlight.
  PlotScatPlot(Metrics, Plot(graph, 1));
  EXPECT_EQ(port.Of("circle").size(), 1u);
}

TEST_F(Plots, CurveDotsAreSquaresAtEvenSteps) {
  ASSERT_NE(Graph("0...10", "0...10", "~L9 255 ? (t,t/2):(t=2...6)~p0\n0 "), nullptr);
  { int16_t e = oCatchError([&]{ PlotCurvePlot(Metrics, Plot(graph, 0)); }); ASSERT_EQ(e, 0) << loggedInfo(); }
  const auto boxes = port.Of("box");
  ASSERT_EQ(boxes.size(), 401u) << "80 x resolution 5, and one";
  for (size_t k : {size_t{0}, size_t{100}, size_t{400}}) {
    const double t = 2 + 4.0 * static_cast<double>(k) / 400;
    double h, v;
    Pixel(t, t / 2, &h, &v);
    EXPECT_NEAR((boxes[k].a[0] + boxes[k].a[2]) / 2.0, h, 1) << k;
    EXPECT_NEAR((boxes[k].a[1] + boxes[k].a[3]) / 2.0, v, 1) << k;
    EXPECT_EQ(boxes[k].colour.blue, 255);
  }
}

// ---- fields ----

std::string FieldRecord(const std::string& location, const std::string& field, const std::string& ranges,
                        int32_t style = 1, int32_t density = 3, int32_t length = 2, int32_t heads = 1) {
  return "~F" + std::to_string(style) + " " + std::to_string(heads) + " " + std::to_string(density) + " " +
         std::to_string(length) + " ? ? 0 ? ? (" + location + "):(" + field + "):(" + ranges + ")~p0\n0 ";
}

TEST_F(Plots, FieldArrowCountsFollowDensityAndRanges) {
  struct Case {
    const char* ranges;
    int32_t density;
    int32_t arrows;
  };
  const Case cases[] = {
      {"(i=-1...1)*(j=-1...1)", 3, 81}, {"(i=-1...1)*(j=-1...1)", 1, 9}, {"(i=-1...1)*(j=-1...1)", 5, 1089},
      {"i=0...1", 3, 17},               {"?", 3, 1},
      // The span is the range's own, not one rounded to whole numbers.
      {"i=0...0.5", 3, 17},
  };
  for (const Case& k : cases) {
    const char* location = k.ranges[0] == '?' ? "1,1" : "i,1";
    ASSERT_NE(Graph("-2...2", "-2...2", FieldRecord(location, "1,1", k.ranges, 1, k.density)), nullptr);
    Obj** plot = Plot(graph, 0);
    PrepFieldP(Metrics, plot);
    EXPECT_EQ(CacheHead(PlotCacheHandle(plot))->n, k.arrows) << k.ranges << " " << k.density;
    ResetTheory();
  }
}

TEST_F(Plots, ArrowCodesAreTheFieldScaledToItsTypicalMagnitude) {
  // (x y, x - y^2) at the 9 x 9 points of -1..1 by -1..1.
  ASSERT_NE(Graph("-2...2", "-2...2", FieldRecord("i,j", "i*j,i-j^2", "(i=-1...1)*(j=-1...1)")), nullptr);
  Obj** plot = Plot(graph, 0);
  PrepFieldP(Metrics, plot);
  const auto recs = Records(PlotCacheHandle(plot));
  ASSERT_EQ(recs.size(), 81u);
  const double T = FieldTypicalMagnitude();
  // 81 arrows: k = 3; the largest components are 2 (exponent 2), then 1 and below: T is a power
  // of two between the smallest and largest magnitudes.
  EXPECT_NEAR(std::log2(T), std::round(std::log2(T)), 1e-9);
  EXPECT_GE(T, 0.25);
  EXPECT_LE(T, 2);
  for (size_t k = 0; k < recs.size(); ++k) {
    const double x = -1 + 0.25 * static_cast<double>(k / 9), y = -1 + 0.25 * static_cast<double>(k % 9);
    EXPECT_NEAR(ValueX(recs[k].p.x), x, 4.0 / 4096) << k;
    EXPECT_NEAR(ValueY(recs[k].p.y), y, 4.0 / 4096) << k;
    const double fx = x * y, fy = x - y * y;
    auto code = [&](double c) { return static_cast<int32_t>(std::clamp(c / T, -1.0, 1.0) * 127) + 128; };
    EXPECT_EQ(recs[k].p.red, code(fx)) << k;
    EXPECT_EQ(recs[k].p.green, code(fy)) << k;
    // The tip is location + field.
    EXPECT_NEAR(ValueX(recs[k].p.tipX), x + fx, 4.0 / 4096) << k;
    EXPECT_NEAR(ValueY(recs[k].p.tipY), y + fy, 4.0 / 4096) << k;
  }
}

TEST_F(Plots, FewArrowsStillGetFiniteCodes) {
  struct Case {
    const char* ranges;
    const char* location;
    const char* field;
    int32_t density;
  };
  const Case cases[] = {{"?", "0,0", "3,0", 1},
                        {"i=0...1", "i,0", "3*i+1,0", 1},
                        {"i=0...1", "i,0", "3*i+1,0", 2},
                        {"(i=0...1)*(j=0...1)", "i,j", "3*i+j+1,0", 1}};
  for (const Case& k : cases) {
    const char* ranges = k.ranges;
    {
      const int32_t density = k.density;
      ASSERT_NE(Graph("-2...2", "-2...2", FieldRecord(k.location, k.field, ranges, 1, density)), nullptr);
      Obj** plot = Plot(graph, 0);
      PrepFieldP(Metrics, plot);
      const auto recs = Records(PlotCacheHandle(plot));
      ASSERT_LT(recs.size(), 16u);
      EXPECT_TRUE(std::isfinite(FieldTypicalMagnitude())) << ranges;
      for (const CurvePoint& r : recs) {
        EXPECT_GT(r.p.red, 128) << ranges;  // the x component is positive everywhere
        EXPECT_EQ(r.p.green, 128) << ranges;
      }
      // The largest component draws at full length.
      int32_t longest = 0;
      for (const CurvePoint& r : recs) longest = std::max<int32_t>(longest, r.p.red - 128);
      EXPECT_EQ(longest, 127) << ranges;
      ResetTheory();
    }
  }
}

TEST_F(Plots, ArrowLengthsAndShapes) {
  // A horizontal field growing fast along i: the largest arrow is beyond the typical
  // magnitude and draws at the full 127 units.
  ASSERT_NE(Graph("-2...2", "-2...2", FieldRecord("i,0", "2^(8*i),0", "i=-1...1", 1, 3, 2, 0)), nullptr);
  Obj** plot = Plot(graph, 0);
  PlotFieldP(Metrics, plot);
  auto lines = port.Of("line");
  ASSERT_EQ(lines.size(), 17u);
  EXPECT_EQ(lines.back().a[0], 16) << "ceil(((127 * 16) >> 6) / 2)";
  EXPECT_EQ(lines.back().a[1], 0);
  EXPECT_EQ(CachePoints(PlotCacheHandle(plot))[16].p.red, 255);
  // One density step halves the spacing and the length.
  port.ops.clear();
  oInitPopupValue(&FieldRec(plot)->density, kMenuFieldDensity, 4);
  PlotFieldP(Metrics, plot);
  lines = port.Of("line");
  const auto starts = port.Of("moveTo");
  ASSERT_EQ(lines.size(), 33u);
  EXPECT_EQ(lines.back().a[0], 8);
  double h0, h1, v;
  Pixel(-1, 0, &h0, &v);
  Pixel(-1 + 1.0 / 16, 0, &h1, &v);
  EXPECT_NEAR(starts[1].a[0] - starts[0].a[0], h1 - h0, 1);
  ResetTheory();

  // Centred arrows of equal length: every shaft is centred on its point and as long as the
  // others, whatever the field's magnitude.
  ASSERT_NE(Graph("-2...2", "-2...2", FieldRecord("i,0", "i+2,i", "i=-1...1", 6, 3, 2, 0)), nullptr);
  plot = Plot(graph, 0);
  PlotFieldP(Metrics, plot);
  const auto moves = port.Of("moveTo");
  lines = port.Of("line");
  const auto recs = Records(PlotCacheHandle(plot));
  ASSERT_EQ(lines.size(), recs.size());
  for (size_t k = 0; k < recs.size(); ++k) {
    oPoint at{};
    ASSERT_TRUE(P3DToPix(&recs[k].p, &at, 0));
    EXPECT_NEAR(moves[k].a[0] + lines[k].a[0] / 2.0, at.h, 1) << k;
    EXPECT_NEAR(moves[k].a[1] + lines[k].a[1] / 2.0, at.v, 1) << k;
    const double length = std::hypot(lines[k].a[0], lines[k].a[1]);
    EXPECT_NEAR(length, std::hypot(lines[0].a[0], lines[0].a[1]), 3) << k;
  }
  ResetTheory();

  // A field that is not a number at some points leaves them without arrows.
  ASSERT_NE(Graph("-2...2", "-2...2", FieldRecord("i,0", "(i-i)/(i-i),1", "i=-1...1", 1, 3, 2, 0) +
                                          FieldRecord("i,0", "1/(i-i),1", "i=-1...1", 1, 3, 2, 0)),
            nullptr);
  for (int32_t p = 0; p < 2; ++p) {
    port.ops.clear();
    PlotFieldP(Metrics, Plot(graph, p));
    EXPECT_TRUE(port.Of("line").empty()) << p;
  }
}

TEST_F(Plots, SelectedConstantVectorIsDrawnOnceAtTrueSize) {
  ASSERT_NE(Graph("-1...3", "-1...3", "", "~A(y={1,2})~p0\n0 "), nullptr);
  Obj** statement = nullptr;
  for (int32_t i = FirstProp(MainTheory); i < (*MainTheory)->count; ++i)
    if ((*SubObj(MainTheory, i))->type == 'A') statement = SubObj(MainTheory, i);
  ASSERT_NE(statement, nullptr);
  ZeroTheSel();
  Select(SubObj(statement, FirstSubObj(statement)), kWhole);
  Obj** plot = NewFieldP(NewUnk(), NewUnk(), NewUnk(), 5);
  EXPECT_EQ(FieldRec(plot)->length.value, kFieldTrueSize);
  EXPECT_EQ((*SubObj(plot, 3))->type, '?');
  Obj** location = SubObj(plot, 1);
  ASSERT_TRUE((*location)->type == 'm' || (*location)->type == ',') << (*location)->type;
  EXPECT_EQ((*location)->count - FirstSubObj(location), 2);
  // Drawn in the graph: one arrow from the origin's pixel to (1, 2)'s pixel, two points wide.
  SetObj(plot, 2, NewUnk());
  ZeroTheSel();
  DisposeObj(plot);
  ASSERT_NE(Graph("-1...3", "-1...3", FieldRecord("0,0", "1,2", "?", 1, 3, 5, 1)), nullptr);
  PlotFieldP(Metrics, Plot(graph, 0));
  double h0, v0, h1, v1;
  Pixel(0, 0, &h0, &v0);
  Pixel(1, 2, &h1, &v1);
  ASSERT_EQ(port.Of("lineTo").size(), 1u);
  const Op start = port.Of("moveTo")[0], end = port.Of("lineTo")[0];
  EXPECT_NEAR(start.a[0], h0, 1);
  EXPECT_NEAR(start.a[1], v0, 1);
  EXPECT_NEAR(end.a[0], h1, 1);
  EXPECT_NEAR(end.a[1], v1, 1);
  EXPECT_EQ(port.Of("pen")[0].a[0], 2);
  // The head: a move off the tip and a barb back to it, then the other barb; both reach back
  // along the arrow.
  const auto barbs = port.Of("line");
  ASSERT_EQ(barbs.size(), 2u);
  const Op move = port.Of("move")[0];
  EXPECT_EQ(move.a[0] + barbs[0].a[0], 0);
  EXPECT_EQ(move.a[1] + barbs[0].a[1], 0);
  const double dh = h1 - h0, dv = v1 - v0;
  EXPECT_LT(move.a[0] * dh + move.a[1] * dv, 0);
  EXPECT_LT(barbs[1].a[0] * dh + barbs[1].a[1] * dv, 0);
}

// ---- tags ----

class Tags : public Plots {
 protected:
  void SetUp() override {
    Plots::SetUp();
    InstallComments();
  }
  void TearDown() override {
    Clear();
    FreeComments();
    Plots::TearDown();
  }
  // A graph holding a tag at (5, 5) whose text comment follows it one level deeper.
  Obj** TagGraph(int32_t alignment, int32_t pointer, const std::string& second = "8,2", uint8_t resolution = 5,
                 int32_t commentLevel = 1) {
    const std::string tag = "~Y" + std::to_string(alignment) + " " + std::to_string(pointer) + " ? ? 0 (5,5):(" + second +
                            ")~p0\n0 ";
    const std::string settings = "0 1 " + std::to_string(resolution) + " 4 10";
    Clear();
    graph = ReadGraph(kMoreDeclarations + "~G1 1 160 352\n" + settings +
                      "\n(0...10):(0...10):(?=0...2*'p):('p/5):(10)" + tag + "~t~p0\n0 ");
    if (graph == nullptr) return nullptr;
    Obj** comment = NewComment("Peak of the curve", 0, 'c');
    (*comment)->level = static_cast<uint8_t>(commentLevel);
    InsertObj(graph, (*graph)->count, comment);
    SetLimits(Metrics, graph);
    SetTheory(graph);
    port.ops.clear();
    return graph;
  }
  // The box of the strings drawn: leftmost and rightmost starts, and the baseline.
  void StringsAt(int32_t* left, int32_t* base) {
    const auto strings = port.Of("str");
    ASSERT_FALSE(strings.empty());
    *left = strings[0].a[0];
    *base = strings[0].a[1];
    for (const Op& s : strings) *left = std::min(*left, s.a[0]);
  }
};

TEST_F(Tags, AlignmentPlacesTheTextBoxOnThePoint) {
  struct Placed {
    int32_t left, base;
  };
  std::vector<Placed> at;
  for (int32_t a : {11, 22, 33}) {
    ASSERT_NE(TagGraph(a, 0), nullptr);
    Obj** comment = SubObj(graph, (*graph)->count - 1);
    eHeader* text = CommentOf(comment)->text;
    const oZone zone = text->zone;
    const uint8_t flags = text->flags;
    PlotTagPlot(Metrics, Plot(graph, 0));
    Placed p{};
    StringsAt(&p.left, &p.base);
    at.push_back(p);
    // The comment's own layout is as it was.
    EXPECT_EQ(text->flags, flags);
    EXPECT_EQ(text->zone.left, zone.left);
    EXPECT_EQ(text->zone.bottom, zone.bottom);
    EXPECT_EQ(text->zone.right, zone.right);
    ResetTheory();
  }
  double h, v;
  Pixel(5, 5, &h, &v);
  // 11 starts the box at the point; 33 ends it there; 22 is half way.
  EXPECT_NEAR(at[0].left, h, 2);
  const int32_t width = at[0].left - at[2].left, height = at[0].base - at[2].base;
  EXPECT_GT(width, 20);
  EXPECT_GT(height, 5);
  EXPECT_NEAR(at[1].left, at[0].left - width / 2.0, 1);
  EXPECT_NEAR(at[1].base, at[0].base - height / 2.0, 1);
}

TEST_F(Tags, PointerLinePieces) {
  ASSERT_NE(TagGraph(22, 1, "8,2", 4), nullptr);
  Obj** tag = Plot(graph, 0);
  PlotTagPlot(Metrics, tag);
  const auto recs = Records(PlotCacheHandle(tag));
  ASSERT_EQ(recs.size(), 16u);
  EXPECT_EQ(port.Of("lineTo").size(), 15u);
  // The points divide the segment evenly; the last is the second point.
  for (size_t j = 1; j < 16; ++j) {
    EXPECT_NEAR(ValueX(recs[j].p.x), 5 + 3.0 * static_cast<double>(j) / 15, 10.0 / 4096) << j;
    EXPECT_NEAR(ValueY(recs[j].p.y), 5 - 3.0 * static_cast<double>(j) / 15, 10.0 / 4096) << j;
  }
  // Drawn before the text, so the text lies over its pointer.
  EXPECT_EQ(port.ops.back().op, "str");
  ResetTheory();
  // No pointer: one record; a second point that is not a number: text only.
  for (const auto& [pointer, second] : std::vector<std::pair<int32_t, std::string>>{{0, "8,2"}, {1, "0/0,2"}}) {
    ASSERT_NE(TagGraph(22, pointer, second, 4), nullptr);
    tag = Plot(graph, 0);
    PlotTagPlot(Metrics, tag);
    EXPECT_EQ(CacheHead(PlotCacheHandle(tag))->n, pointer ? 16 : 1);
    EXPECT_TRUE(port.Of("lineTo").empty()) << second;
    EXPECT_FALSE(port.Of("str").empty()) << second;
    ResetTheory();
  }
}

TEST_F(Tags, TextMustFollowOneLevelDeeper) {
  for (int32_t level : {2, 0}) {
    ASSERT_NE(TagGraph(22, 0, "8,2", 5, level), nullptr);
    EXPECT_EQ(oCatchError([&] { PlotTagPlot(Metrics, Plot(graph, 0)); }), kErrTagWithoutText) << level;
    oDropError();
    ResetTheory();
  }
  ASSERT_NE(TagGraph(22, 0), nullptr);
  DisposeObj(TakeObj(graph, (*graph)->count - 1));
  --(*graph)->count;
  EXPECT_EQ(oCatchError([&] { PlotTagPlot(Metrics, Plot(graph, 0)); }), kErrTagWithoutText);
  oDropError();
}

// ---- records in files ----

TEST_F(Plots, RecordsComeBackAsWritten) {
  const std::string plots = GridRecord("u=0...10", "1") + ScatterRecord("n,n", "n=1...3", "4", 17) +
                            FieldRecord("i,j", "1,2", "(i=0...1)*(j=0...1)", 5, 4, 1, 0) +
                            "~Y33 1 ? ? 16711680 (5,5):(8,2)~p0\n0 ";
  const std::string text = kDeclarations + kMoreDeclarations + GraphText("0...10", "0...10", plots);
  ASSERT_EQ(Read(text), 0) << loggedInfo();
  Compile(MainTheory);
  const std::string first = WriteTheory();
  for (const char* record : {"~R0 1 ", "~S17 ? 255 ? ? ", "~F5 0 4 1 ? ? 0 ? ? ", "~Y33 1 ? ? 16711680 "})
    EXPECT_NE(first.find(record), std::string::npos) << record << "\n" << first;
  // With caches: every grid line has its record, read back into the grid's entries in order.
  Obj** g = GetAnyGraph(MainTheory);
  SetLimits(Metrics, g);
  SetTheory(g);
  PlotGrid(Metrics, Plot(g, 0));
  PlotScatPlot(Metrics, Plot(g, 1));
  ResetTheory();
  savingGraphCaches = 1;
  const std::string cached = WriteTheory();
  savingGraphCaches = 0;
  size_t lines = 0;
  for (size_t at = cached.find("~gc"); at != std::string::npos; at = cached.find("~gc", at + 1)) ++lines;
  EXPECT_EQ(lines, 11u + 1 + 1 + 1) << cached;
  const std::string texts[2] = {first, cached};
  for (int32_t k = 0; k < 2; ++k) {
    const std::string& t = texts[k];
    Clear();
    savingGraphCaches = static_cast<uint8_t>(k);
    ASSERT_EQ(Read(t), 0) << loggedInfo();
    Compile(MainTheory);
    EXPECT_EQ(WriteTheory(), t);
  }
  savingGraphCaches = 0;
  g = GetAnyGraph(MainTheory);
  EXPECT_EQ(ScatterRec(Plot(g, 1))->marker.value, kMarkerDisc);
  EXPECT_EQ(FieldRec(Plot(g, 2))->density.value, 4);
  EXPECT_EQ(TagRec(Plot(g, 3))->alignment.value, 33);
  EXPECT_EQ(TagRec(Plot(g, 3))->colour.red, 255);
}

}  // namespace
