// Graph and plot records in notebook text: round trips, old versions, caches and damaged records.
#include <gtest/gtest.h>

#include "algebra/definitions.h"
#include "algebra/knowledge.h"
#include "expr/kinds.h"
#include "expr/predef.h"
#include "expr/tree_ops.h"
#include "graph_fixture.h"
#include "graphs/axes.h"
#include "graphs/curves.h"
#include "graphs/graph_records.h"
#include "graphs/limits.h"
#include "notebook/file_read.h"
#include "notebook/session.h"
#include "numeric/calculate.h"
#include "typeset/display_metrics.h"

namespace {

class GraphFiles : public GraphTest {
 protected:
  void Clear() {
    ZeroTheSel();
    Select(MainTheory, kWhole);
    for (int32_t i = (*MainTheory)->count - 1; i >= FirstProp(MainTheory); --i)
      if (Obj** s = TakeObj(MainTheory, i)) DisposeObj(s);
    (*MainTheory)->count = FirstProp(MainTheory);
  }
  // Reads text as a notebook is read (then compiled), writes it; reads and writes that again:
  // the second writing must equal the first. Returns the first.
  std::string WriteReadWrite(const std::string& text) {
    Clear();
    EXPECT_EQ(Read(text), 0) << text << loggedInfo();
    Compile(MainTheory);
    const std::string first = WriteTheory();
    Clear();
    EXPECT_EQ(Read(first), 0) << first << loggedInfo();
    Compile(MainTheory);
    EXPECT_EQ(WriteTheory(), first);
    return first;
  }
  // The text with the writer's line breaks ("~\n ") taken out.
  static std::string Unwrapped(std::string text) {
    for (size_t at = text.find("~\n "); at != std::string::npos; at = text.find("~\n ", at)) text.erase(at, 3);
    return text;
  }
  Obj** LastGraph() {
    for (int32_t i = (*MainTheory)->count - 1; i >= FirstProp(MainTheory); --i)
      if (IsGraph(SubObj(MainTheory, i))) return SubObj(MainTheory, i);
    return nullptr;
  }
};

const std::string kSineGraph =
    "~G1 1 160 352\n0 1 5 4 10\n(0...2*'p):(-2...2):(?=0...2*'p):('p/5):(10)"
    "~L1 16711680 ? (x,sin(x)):(x=0...2*'p)~p0\n0 ~X1 0 (x,0):(x=0...2*'p):(x)~p0\n0 "
    "~X2 255 (0,y):(y=-2...2):(y)~p0\n0 ~t~p0\n0 ";

TEST_F(GraphFiles, GraphAndPlotRecordsComeBackAsWritten) {
  const std::string text = WriteReadWrite(kDeclarations + "~A(a)~p0\n0 " + kSineGraph + "~A(b)~p0\n0 ");
  for (const char* record : {"~G1 1 160 352\n0 1 5 4 10\n", "~L1 16711680 ? ", "~X1 0 ", "~X2 255 ", "~t~p0"})
    EXPECT_NE(text.find(record), std::string::npos) << record << "\n" << text;
  Obj** g = GetAnyGraph(MainTheory);
  ASSERT_NE(g, nullptr);
  ASSERT_EQ((*g)->count, 90);
  EXPECT_EQ((*Plot(g, 0))->type, 'L');
  EXPECT_EQ(CurveRec(Plot(g, 0))->colour.red, 255);
  EXPECT_EQ(CurveRec(Plot(g, 0))->colourPopup.itemCode, 228 << 8 | 6);
  EXPECT_EQ(AxisRec(Plot(g, 2))->side.value, 2);
  EXPECT_EQ(AxisRec(Plot(g, 2))->colourPopup.itemCode, 228 << 8 | 12);
  EXPECT_TRUE(GraphFlagByte(g) & kGraphMustImage);
}

TEST_F(GraphFiles, SettingsFieldsTable) {
  // Details and animation flags, equal scales, resolution, margin, speed; a colour that is in
  // no item of the colour menu.
  for (const char* head : {"~G5 6 200 300\n3 2 9 7 60\n", "~G-10 0 100 100\n4 1 0 1 2\n"}) {
    SCOPED_TRACE(head);
    const std::string text = WriteReadWrite(kDeclarations + head +
                                            "(0...1):(0...1):(?=0...2*'p):('p/5):(10)~L4 1193046 ? (x,x):(x=0...1)~p0\n0 ~t~p0\n0 ");
    EXPECT_NE(text.find(head), std::string::npos) << text;
  }
  Obj** g = LastGraph();
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(GraphRec(g)->end.value, 0);
  EXPECT_EQ(CurveRec(Plot(g, 0))->colourPopup.itemCode, 228 << 8 | kNoColourItem);
}

TEST_F(GraphFiles, ThreeDimensionalGraphRoundTrip) {
  const std::string head = "~Z1 1 208 208 0\n0.90731 0.42048 0.00000\n0.04288 -0.09253 -0.99478\n-0.41829 0.90257 -0.10198\n1 4 4 5 10 0 0 ? ?\n";
  const std::string text = WriteReadWrite(kDeclarations + 
      "~Z1 1 208 208 0\n0.90731 0.42048 0.00000\n0.04288 -0.09253 -0.99478\n-0.41829 0.90257 -0.10198\n1 4 4 5 10 0 0 ? ?\n"
      "(-1...1):(-1...1):(-1...1):(?=0...2*'p):('p/5):(10)~t~p0\n0 ");
  EXPECT_NE(text.find(head), std::string::npos) << text;
}

// Older files name the ends of a 3-D graph's box by the window values' own short names (x runs
// from zmax to zmin, y from tmin to tmax, z from ymin to ymax); newer ones after the axis each
// bounds. Either file keeps its names and reads the same values: each range end of the surface is
// the same window value and calculates to the same end of the box (x -1..2, y -3..4, z -5..6).
TEST_F(GraphFiles, ThreeDimensionalWindowNamesOfEveryAge) {
  const char* const older[6] = {"zmax", "zmin", "tmin", "tmax", "ymin", "ymax"};
  const char* const newer[6] = {"xmin", "xmax", "ymin", "ymax", "zmin", "zmax"};
  const int32_t ids[6] = {69, 68, 70, 71, 66, 67};
  const double ends[6] = {-1, 2, -3, 4, -5, 6};
  for (const char* const* n : {older, newer}) {
    SCOPED_TRACE(n[0]);
    std::string declarations;
    for (int k = 0; k < 6; ++k) declarations += "~V?c" + std::to_string(ids[k]) + " (" + n[k] + ")~p0\n0 ";
    const std::string surface = std::string("~D2 5 1 16777215 ? ? (x,y,z):(x=") + n[0] + "..." + n[1] + "):(y=" + n[2] +
                                "..." + n[3] + "):(z=" + n[4] + "..." + n[5] + ")~p0\n0 ";
    const std::string text = WriteReadWrite(kDeclarations + "~V?v0 (z)~p0\n0 " +
        "~Z1 1 208 208 0\n0.90731 0.42048 0.00000\n0.04288 -0.09253 -0.99478\n-0.41829 0.90257 -0.10198\n"
        "1 4 4 5 10 0 0 ? ?\n(-1...2):(-3...4):(-5...6):(?=0...2*'p):('p/5):(10)" + declarations + surface + "~t~p0\n0 ");
    EXPECT_NE(Unwrapped(text).find(surface), std::string::npos) << text;
    Obj** g = LastGraph();
    ASSERT_NE(g, nullptr);
    Obj** plot = Plot(g, 6);
    ASSERT_EQ((*plot)->type, 'D') << text;
    SetLimits(Metrics, g);
    SetTheory(g);
    for (int k = 0; k < 6; ++k) {
      Obj** range = SubObj(SubObj(plot, 2 + k / 2), 1);
      Obj** end = SubObj(range, k % 2);
      EXPECT_EQ(PredefID(end), ids[k]) << n[k];
      EXPECT_DOUBLE_EQ(CalcToReal(end), ends[k]) << n[k];
    }
    ResetTheory();
  }
}

// A subscript followed by more of its list is written in parentheses of its own (its text ends
// with a closed group); a locus written without them, as older files hold it, reads to the same
// list of subscripts, with no parentheses node in it.
TEST_F(GraphFiles, ScatterLocusOfSubscriptsWithOrWithoutParentheses) {
  const std::string plotted = "(k_101=1...3):(5)~p0\n0 ~t~p0\n0 ";
  const std::string written = "((P_(k_101,1)),P_(k_101,2)):";
  for (const std::string locus : {"(P_(k_101,1),P_(k_101,2)):", written.c_str()}) {
    SCOPED_TRACE(locus);
    const std::string text = WriteReadWrite(kDeclarations + "~V?v0 (P)~p0\n0 ~V?v0 (k)~p0\n0 ~A(P=(1,2;3,4;5,6))~p0\n0 " +
                                            GraphText("0...6", "0...6", "~S4 ? 255 ? ? " + locus + plotted));
    EXPECT_NE(Unwrapped(text).find(written), std::string::npos) << text;
    Obj** list = SubObj(Plot(LastGraph(), 0), 1);
    ASSERT_EQ((*list)->count - FirstSubObj(list), 2);
    for (int32_t i = FirstSubObj(list); i < (*list)->count; ++i) EXPECT_EQ((*SubObj(list, i))->type, '_') << i;
  }
}

TEST_F(GraphFiles, CachesComeBackAsWritten) {
  ASSERT_EQ(Read(kDeclarations + kSineGraph), 0) << loggedInfo();
  Compile(MainTheory);
  Obj** g = GetAnyGraph(MainTheory);
  SetLimits(Metrics, g);
  Obj** plot = Plot(g, 0);
  Obj** cache = PlotCacheHandle(plot);
  PrepCurve(&cache, SubObj(plot, 1), SubObj(plot, 2), 1);
  SetPlotCacheHandle(plot, cache);
  savingGraphCaches = 1;
  const std::string first = WriteTheory();
  EXPECT_NE(first.find("~gc0 "), std::string::npos) << first;
  EXPECT_NE(first.find("~gc-1 "), std::string::npos) << first;
  EXPECT_EQ(WriteReadWrite(first), first);
  savingGraphCaches = 0;
}

// A family's cache holds its members one after the other, each from position 0: read back, no
// member start is taken for damage. A cache longer than a reader takes is written empty.
TEST_F(GraphFiles, FamilyCachesComeBackWholeAndLongCachesEmpty) {
  ASSERT_EQ(Read(kDeclarations + "~V?v0 (a)~p0\n0 " +
                 GraphText("0...2*'p", "-2...2", "~L1 0 ? (x,a*sin(x)):((x=0...2*'p)*(a=0...1))~p0\n0 ")),
            0)
      << loggedInfo();
  Compile(MainTheory);
  Obj** g = GetAnyGraph(MainTheory);
  SetLimits(Metrics, g);
  SetTheory(g);
  PlotCurvePlot(Metrics, Plot(g, 0));
  ResetTheory();
  const auto spans = CurveMemberSpans(PlotCacheHandle(Plot(g, 0)));
  ASSERT_EQ(spans.size(), 30u);
  savingGraphCaches = 1;
  const std::string first = WriteTheory();
  EXPECT_EQ(WriteReadWrite(first), first);
  Obj** read = PlotCacheHandle(Plot(LastGraph(), 0));
  EXPECT_EQ(CurveMemberSpans(read), spans);
  for (int32_t i = 1; i < CacheHead(read)->n; ++i) EXPECT_TRUE(CachePoints(read)[i].p.flags & kPointComputed) << i;

  Obj** plot = Plot(LastGraph(), 0);
  Obj** longCache = NewCurveCache(kMaxSavedCurveRecords + 1);
  CacheHead(longCache)->validity = 0;
  _DisposeObjHandle(PlotCacheHandle(plot));
  SetPlotCacheHandle(plot, longCache);
  const std::string written = WriteTheory();
  EXPECT_NE(written.find("~gc-1 0 ? "), std::string::npos) << written.substr(0, 2000);
  EXPECT_EQ(WriteReadWrite(written), written);
  savingGraphCaches = 0;
}

TEST_F(GraphFiles, CurveCacheRepairs) {
  struct Case {
    const char* params;
    uint16_t expected[5];
    int notComputed;
  };
  for (const Case& k : {Case{"0 100 50 200 300", {0, 25, 50, 200, 300}, 1}, Case{"100 200 50 300 400", {100, 200, 250, 300, 400}, 2}}) {
    std::string points;
    std::string p = k.params;
    size_t at = 0;
    for (int i = 0; i < 5; ++i) {
      const size_t next = p.find(' ', at);
      points += p.substr(at, next - at) + " 0 0 0\n";
      at = next + 1;
    }
    ASSERT_EQ(Read("~A(a)~p0\n0 " + GraphText("0...1", "0...1", "~L1 0 ? (x,x):(x=0...1)~p0\n0 ~gc0 5 ? " + points)), 0)
        << loggedInfo();
    Obj** main = MainTheory;
    Obj** g = SubObj(main, (*main)->count - 1);
    Obj** cache = PlotCacheHandle(Plot(g, 0));
    ASSERT_EQ(CacheHead(cache)->n, 5);
    for (int i = 0; i < 5; ++i) {
      EXPECT_EQ(CachePoints(cache)[i].position, k.expected[i]) << k.params << " " << i;
      const bool computed = CachePoints(cache)[i].p.flags & kPointComputed;
      EXPECT_EQ(computed, i != 0 && i != k.notComputed) << k.params << " " << i;
    }
  }
}

TEST_F(GraphFiles, OldFilesStoredThePlotArea) {
  struct Case {
    const char* version;
    const char* frame;
  };
  // Margin popup 3: the frame grows by that row of the margin table, 7, 27, 16 and 13 points.
  for (const Case& k : {Case{"~v150 ", "93,43,313,216"}, Case{"~v151 ", "120,50,300,200"}}) {
    Clear();
    ASSERT_EQ(Read(std::string(k.version) + GraphText("0...1", "0...1", "", "50 120 200 300", "0 1 5 3 10")), 0)
        << loggedInfo();
    const oZone f = GraphRec(LastGraph())->frame;
    EXPECT_EQ(std::to_string(f.left) + "," + std::to_string(f.top) + "," + std::to_string(f.right) + "," +
                  std::to_string(f.bottom),
              k.frame)
        << k.version;
  }
}

TEST_F(GraphFiles, OldFilesComputeTheirCachesAgain) {
  ASSERT_EQ(Read("~v110 ~A(a)~p0\n0 " + GraphText("0...1", "0...1", "~L1 0 ? (x,x):(x=0...1)~p0\n0 ~gc0 3 ? 0 1 1 0\n5 2 2 0\n65535 3 3 0\n")),
            0)
      << loggedInfo();
  Obj** g = GetAnyGraph(MainTheory);
  Obj** cache = PlotCacheHandle(Plot(g, 0));
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(CachePoints(cache)[i].p.flags & kPointComputed) << i;
}

TEST_F(GraphFiles, DamagedRecordsRaise13136AndKeepWhatCameBefore) {
  const char* damaged[] = {
      "~G1 1 160 352\n0 1 5 4 999\n(0...1):(0...1):(?=0...2*'p):('p/5):(10)~t~p0\n0 ",
      "~G1 1 160 352\n0 3 5 4 10\n(0...1):(0...1):(?=0...2*'p):('p/5):(10)~t~p0\n0 ",
      "~G1 1 160 x\n",
      "~L1 0 ? (x,x):(x=0...1)~p0\n0 ",
  };
  for (const char* text : damaged) {
    SCOPED_TRACE(text);
    Clear();
    EXPECT_EQ(Read(std::string("~A(a)~p0\n0 ") + text), kErrBadFileData);
    ASSERT_GT((*MainTheory)->count, FirstProp(MainTheory));
    EXPECT_EQ((*SubObj(MainTheory, FirstProp(MainTheory)))->type, 'A');
  }
  // A sheet cache on a curve.
  EXPECT_EQ(Read("~A(a)~p0\n0 " + GraphText("0...1", "0...1", "~L1 0 ? (x,x):(x=0...1)~p0\n0 ~gs1 1 0 0 ? 0 0 0 0\n")),
            kErrBadFileData);
}

}  // namespace
