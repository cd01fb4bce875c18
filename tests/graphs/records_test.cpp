// Graph records: construction defaults, copies, and finding the graph a command works on.
#include <gtest/gtest.h>

#include <cstring>

#include "expr/kinds.h"
#include "expr/leaves.h"
#include "expr/tree_ops.h"
#include "expr_text.h"
#include "graph_fixture.h"
#include "graphs/graph_records.h"
#include "notebook/selection.h"
#include "typeset/display_metrics.h"

namespace {

using GraphRecords = GraphTest;

// Left, top, right, bottom, unlike the top, left, bottom, right order of a frame in graph text.
std::string Z(const oZone& z) {
  return std::to_string(z.left) + "," + std::to_string(z.top) + "," + std::to_string(z.right) + "," +
         std::to_string(z.bottom);
}

TEST_F(GraphRecords, NewGraphAndNewG3DHoldTheirDefaults) {
  Obj** g = NewGraph(ReadExpr("0:10"), ReadExpr("0:1"));
  // Sub-objects start at 82, so there are five: two ranges, then the parameter span, step and
  // count checked below. FirstProp equal to the count means there are no plots yet.
  EXPECT_EQ((*g)->count, 87);
  EXPECT_EQ(FirstSubObj(g), 82);
  EXPECT_EQ(FirstProp(g), 87);
  const GraphRecord* r = GraphRec(g);
  EXPECT_EQ(Z(r->frame), "1,1,352,160");
  EXPECT_EQ(GraphFlagByte(g), 0x04);
  EXPECT_EQ(r->resolution, 5);
  EXPECT_EQ(r->speed.value, 10);
  EXPECT_EQ(r->end.value, 1);
  EXPECT_EQ(r->scales.value, 1);
  EXPECT_EQ(r->margin.value, 4);
  for (int axis : {0, 1}) {
    // Read afresh for comparison, so it belongs to the test, which disposes it.
    Obj** expected = ReadExpr(axis == 0 ? "0:10" : "0:1");
    EXPECT_EQ(ShowExpr(GraphRange(g, axis)), ShowExpr(expected));
    DisposeObj(expected);
  }
  Obj** param = SubObj(g, 84);
  EXPECT_EQ((*param)->type, '=');
  EXPECT_EQ((*SubObj(param, 0))->type, '?');
  Obj** span = SubObj(param, 1);
  EXPECT_EQ((*span)->type, ':');
  EXPECT_EQ((*SubObj(span, 0))->type, 'i');
  EXPECT_EQ((*SubObj(g, 85))->type, '/');
  EXPECT_EQ(IntValue(SubObj(g, 86)), 10);
  EXPECT_NE(GraphContings(g), nullptr);

  Obj** copy = DupObj(g);
  // A copy takes neither the compiled knowledge nor the picture: it starts without a knowledge
  // handle, is marked for imaging and has contings of its own, so either graph can be disposed
  // without the other.
  EXPECT_EQ(KnowledgeHandle(copy), nullptr);
  EXPECT_TRUE(GraphFlagByte(copy) & kGraphMustImage);
  EXPECT_NE(GraphContings(copy), GraphContings(g));
  DisposeObj(copy);
  DisposeObj(g);

  Obj** z = NewG3D(ReadExpr("0:1"), ReadExpr("0:1"), ReadExpr("0:1"));
  EXPECT_EQ((*z)->count, 116);
  EXPECT_EQ(FirstProp(z), 116);
  const Graph3DRecord* r3 = Graph3DRec(z);
  EXPECT_EQ(Z(r3->frame), "1,1,208,208");
  EXPECT_EQ(r3->perspective.value, 4);
  EXPECT_EQ(r3->margin.value, 4);
  EXPECT_EQ(r3->resolution, 5);
  EXPECT_EQ(GraphFlagByte(z), 0x04);
  // Compared byte for byte, so the matrix must be copied exactly and not recomputed.
  EXPECT_EQ(memcmp(r3->matrix, kDefaultViewMatrix, sizeof r3->matrix), 0);
  EXPECT_FLOAT_EQ(r3->matrix[8], -0.1019804999f);
  DisposeObj(z);
}

TEST_F(GraphRecords, ResolutionComesFromTheEnclosingGraph) {
  Obj** g = ReadGraph("~A(a)~p0\n0 " + GraphText("0...1", "0...1", "~L1 0 ? (x,x):(x=0...1)~p0\n0 ", "1 1 160 352", "0 1 7 4 10"));
  // The plot takes the 7 from its graph's settings; a statement of the theory outside a graph gets
  // 8.
  EXPECT_EQ(GetGraphResolution(Plot(g, 0)), 7);
  EXPECT_EQ(GetGraphResolution(SubObj(MainTheory, FirstProp(MainTheory))), 8);
}

TEST_F(GraphRecords, NearestGraphFollowsTheSelection) {
  ASSERT_EQ(Read("~A(a)~p0\n0 " + GraphText("0...1", "0...1", "") + "~A(b)~p0\n0 " + GraphText("0...2", "0...1", "") +
                 "~A(c)~p0\n0 "),
            0)
      << loggedInfo();
  Obj** main = MainTheory;
  // The five statements lie in a row: a, g1, b, g2, c.
  const int32_t f = FirstProp(main);
  Obj** a = SubObj(main, f);
  Obj** g1 = SubObj(main, f + 1);
  Obj** b = SubObj(main, f + 2);
  Obj** g2 = SubObj(main, f + 3);
  Obj** c = SubObj(main, f + 4);
  ASSERT_TRUE(IsGraph(g1) && IsGraph(g2));
  struct Case {
    Obj** selected;
    Obj** expected;
  };
  // Without a selection the first graph is found. From a statement the search runs forward, so b
  // gives g2; after c no graph follows and it returns to g1, though g2 is closer. A selection on
  // or inside a graph gives that graph.
  for (const Case& k : {Case{nullptr, g1}, Case{a, g1}, Case{b, g2}, Case{c, g1}, Case{g2, g2},
                        Case{GraphRange(g2, 0), g2}}) {
    // Clears the previous case's selection, without which the null case would not test an empty
    // one.
    ZeroTheSel();
    if (k.selected != nullptr) Select(k.selected, kWhole);
    EXPECT_EQ(GetNearestGraph(), k.expected);
  }
}

}  // namespace
