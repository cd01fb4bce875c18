// Graph and plot statements on the page: the graph's box rounded to 32 units, plot sentences
// wrapped at the frame's width, and the animation and details shown below the frame.
#include <gtest/gtest.h>

#include "expr/kinds.h"
#include "expr/tree_ops.h"
#include "graph_fixture.h"
#include "graphs/graph_draw.h"
#include "graphs/graph_records.h"
#include "typeset/display_metrics.h"
#include "typeset/statements.h"

namespace {

class GraphSentences : public GraphTest {
 protected:
  Obj** Laid(const std::string& text) {
    ReadGraph(text);
    // Each read adds its statements after those read before: the graph is the last one.
    Obj** g = nullptr;
    for (int32_t i = FirstProp(MainTheory); i < (*MainTheory)->count; ++i)
      if (IsGraph(SubObj(MainTheory, i))) g = SubObj(MainTheory, i);
    const oZone all{0, 0, 800, 4000, 0, 0};
    nb->paint(&all, views_.back());
    return g;
  }
  static int32_t Width(Obj** s) { return ObjZone(s).right - ObjZone(s).left; }
  static int32_t Height(Obj** s) { return ObjZone(s).bottom - ObjZone(s).top; }
  static int32_t Lines(const LineStart* l, int32_t n) {
    int32_t k = 0;
    while (k < n && l[k].offset >= 0) ++k;
    return k;
  }
  const std::string curve = "~L1 16711680 ? (x,sin(x)):(x=0...2*'p)~p0\n0 ";
  const std::string axis = "~X1 0 (x,0):(x=0...2*'p):(x)~p0\n0 ";
};

TEST_F(GraphSentences, AGraphsWidthIsRoundedUpToAMultipleOf32) {
  // Frame right edge 99: the box is 100 units wide before rounding. Widths up to 61 round to
  // 64, from 62 on to 96: two units of room beyond the frame are always kept.
  struct Case {
    const char* frame;
    int32_t width;
  } cases[] = {{"1 1 160 99", 128}, {"1 1 160 352", 384}, {"1 1 160 60", 64}, {"1 1 160 61", 96}};
  for (const Case& c : cases) {
    Obj** g = Laid(GraphText("0...1", "0...1", "", c.frame));
    EXPECT_EQ(Width(g), c.width) << c.frame;
  }
}

TEST_F(GraphSentences, PlotsWrapAtTheirGraphsFrameLessEight) {
  // A frame 300 points wide: the plots' sentences wrap at 292.
  Obj** g = Laid(GraphText("0...2*'p", "-2...2", curve + axis, "1 1 160 301", "1 1 5 4 10"));
  Obj** c = Plot(g, 0);
  Obj** a = Plot(g, 1);
  EXPECT_EQ(StatementWrapWidth(Metrics, c), 292);
  for (Obj** p : {c, a}) {
    EXPECT_FALSE((*p)->flags & kFlagHidden);
    EXPECT_LE(Width(p), 292);
    EXPECT_GT(Width(p), 0);
  }
  // Wider than 292, the sentences take a second line; in a frame twice as wide they take one.
  EXPECT_EQ(Lines(CurveRec(c)->lines, 6), 2);
  EXPECT_EQ(Lines(AxisRec(a)->lines, 6), 2);
  Obj** wide = Laid(GraphText("0...2*'p", "-2...2", curve + axis, "1 1 160 601", "1 1 5 4 10"));
  EXPECT_EQ(StatementWrapWidth(Metrics, Plot(wide, 0)), 592);
  EXPECT_EQ(Lines(CurveRec(Plot(wide, 0))->lines, 6), 1);
  EXPECT_EQ(Lines(AxisRec(Plot(wide, 1))->lines, 6), 1);
  // The rows lie below the frame and the range sentences, one under the other.
  const int32_t frameBottom = GraphRec(g)->frame.bottom;
  EXPECT_GT(ObjZone(c).top, frameBottom);
  EXPECT_GE(ObjZone(a).top, ObjZone(c).bottom);
  EXPECT_GE(Height(g), ObjZone(a).bottom);
}

TEST_F(GraphSentences, DetailsAndAnimationAddTheirBlocksBelowTheFrame) {
  // Flags field: 1 details, 2 animation.
  struct Case {
    const char* settings;
    bool details, animation;
  } cases[] = {{"0 1 5 4 10", false, false}, {"1 1 5 4 10", true, false}, {"2 1 5 4 10", false, true},
               {"3 1 5 4 10", true, true}};
  int32_t heights[4] = {};
  for (int32_t k = 0; k < 4; ++k) {
    const Case& c = cases[k];
    Obj** g = Laid(GraphText("0...2*'p", "-2...2", curve, "1 1 160 352", c.settings));
    heights[k] = Height(g);
    EXPECT_EQ((*GraphRange(g, 0))->flags & kFlagHidden ? 0 : 1, c.details ? 1 : 0) << c.settings;
    EXPECT_EQ((*Plot(g, 0))->flags & kFlagHidden ? 0 : 1, c.details ? 1 : 0) << c.settings;
    const int32_t anim = GetAnimBounds(Metrics, g);
    if (c.animation) {
      EXPECT_GT(anim, 0) << c.settings;
    } else {
      EXPECT_EQ(anim, 0) << c.settings;
    }
    if (c.animation && c.details) {
      // The animation block ends above the range sentences.
      EXPECT_LE(160 + 1 + anim, ObjZone(GraphRange(g, 0)).top) << c.settings;
    }
  }
  // The bare frame: its bottom edge and one unit.
  EXPECT_EQ(heights[0], 161);
  EXPECT_GT(heights[1], heights[0]);
  EXPECT_GT(heights[2], heights[0]);
  EXPECT_GT(heights[3], heights[1]);
  EXPECT_GT(heights[3], heights[2]);
}

}  // namespace
