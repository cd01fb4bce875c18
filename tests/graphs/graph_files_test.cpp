// Graph and plot records in notebook text: round trips, old versions, caches and damaged records.
#include <gtest/gtest.h>

#include "algebra/knowledge.h"
#include "expr/kinds.h"
#include "expr/tree_ops.h"
#include "graph_fixture.h"
#include "graphs/axes.h"
#include "graphs/curves.h"
#include "graphs/graph_records.h"
#include "graphs/limits.h"
#include "notebook/file_read.h"
#include "notebook/session.h"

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

TEST_F(GraphFiles, CachesComeBackAsWritten) {
  ASSERT_EQ(Read(kDeclarations + kSineGraph), 0) << loggedInfo();
  Compile(MainTheory);
  Obj** g = GetAnyGraph(MainTheory);
  SetLimits(g);
  Obj** plot = Plot(g, 0);
  Obj** cache = PlotCacheHandle(plot);
  PrepCurve(&cache, SubObj(plot, 1), SubObj(plot, 2), 1);
  SetPlotCacheHandle(plot, cache);
  Session.SavingGraphCaches = 1;
  const std::string first = WriteTheory();
  EXPECT_NE(first.find("~gc0 "), std::string::npos) << first;
  EXPECT_NE(first.find("~gc-1 "), std::string::npos) << first;
  EXPECT_EQ(WriteReadWrite(first), first);
  Session.SavingGraphCaches = 0;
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
