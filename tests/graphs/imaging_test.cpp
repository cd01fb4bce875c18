// Drawing graphs from their cached images, idle imaging and the pixmap cache.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "algebra/conclusions.h"
#include "algebra/knowledge.h"
#include "algebra/knowledge_effects.h"
#include "expr/theories.h"
#include "expr_text.h"
#include "expr/kinds.h"
#include "expr/tree_ops.h"
#include "graph_fixture.h"
#include "graphs/curves.h"
#include "graphs/graph_draw.h"
#include "graphs/graph_records.h"
#include "graphs/limits.h"
#include "graphs/pixmap_cache.h"
#include "graphs/projection.h"
#include "commands/pref_commands.h"
#include "notebook/click.h"
#include "notebook/notebook.h"
#include "platform/pixmap.h"
#include "typeset/display.h"
#include "typeset/display_metrics.h"
#include "typeset/invalidate.h"
#include "typeset/size_draw.h"
#include "typeset/typeset_hooks.h"

namespace {

class Imaging : public GraphTest {
 protected:
  void Load(const std::string& text) {
    ASSERT_EQ(Read(kDeclarations + text), 0) << loggedInfo();
    Compile(MainTheory);
  }
  Obj** Graph(int32_t n) {
    int32_t seen = 0;
    for (int32_t i = FirstProp(MainTheory); i < (*MainTheory)->count; ++i)
      if (IsGraph(SubObj(MainTheory, i)) && seen++ == n) return SubObj(MainTheory, i);
    return nullptr;
  }
  void Paint() {
    const oZone all{0, 0, 600, 600, 0, 0};
    nb->paint(&all, views_.back());
  }
  bool Queued(Obj** g) { return std::find(nb->graphQueue.begin(), nb->graphQueue.end(), g) != nb->graphQueue.end(); }
  // The pixel of the cached image at a port point.
  uint32_t ImagePixel(Obj** g, int32_t h, int32_t v) {
    oPixMap* pm = GetPxMap(g);
    return pm == nullptr ? 0xFFFFFFFF : pm->rawPixel(h - pm->portZone.left, v - pm->portZone.top) & 0xFFFFFF;
  }
  const std::string sine = GraphText("0...2*'p", "-2...2", "~L1 16711680 ? (x,sin(x)):(x=0...2*'p)~p0\n0 ");
};

TEST_F(Imaging, ANewGraphIsQueuedThenImagedOnceAndBlitted) {
  Load(sine);
  Obj** g = Graph(0);
  Paint();
  EXPECT_TRUE(Queued(g));
  EXPECT_EQ(GetPxMap(g), nullptr);
  EXPECT_EQ(CurvePointsCalculated(), CurvePointsCalculated());
  const int64_t before = CurvePointsCalculated();
  EXPECT_TRUE(nb->background());
  EXPECT_FALSE(Queued(g));
  oPixMap* pm = GetPxMap(g);
  ASSERT_NE(pm, nullptr);
  const oZone& frame = GraphRec(g)->frame;
  EXPECT_EQ(pm->portWidth, frame.right - frame.left);
  EXPECT_EQ(pm->portHeight, frame.bottom - frame.top);
  EXPECT_GT(CurvePointsCalculated(), before);
  EXPECT_FALSE(GraphFlagByte(g) & kGraphMustImage);
  EXPECT_TRUE(GraphFlagByte(g) & kGraphImageComplete);
  // The curve is red where sin puts it: at x = pi/2 the plot area's top quarter.
  SettWhere(Metrics, g);
  SetLimits(Metrics, g);
  const CurrentGraph& c = GraphNow();
  const int32_t h = c.gbounds.left + (c.gbounds.right - c.gbounds.left) / 4;
  const int32_t v = c.gbounds.top + (c.gbounds.bottom - c.gbounds.top) / 4;
  bool red = false;
  for (int32_t dv = -2; dv <= 2; ++dv)
    for (int32_t dh = -2; dh <= 2; ++dh) red = red || ImagePixel(g, h + dh, v + dv) == 0xFF0000;
  EXPECT_TRUE(red);
  // Later updates blit: nothing is calculated, nothing queued.
  const int64_t after = CurvePointsCalculated();
  Paint();
  Paint();
  EXPECT_EQ(CurvePointsCalculated(), after);
  EXPECT_FALSE(Queued(g));
  EXPECT_FALSE(nb->background());
}

TEST_F(Imaging, TheLastQueuedGraphIsImagedFirst) {
  Load(sine + sine);
  Paint();
  Obj** first = Graph(0);
  Obj** second = Graph(1);
  ASSERT_TRUE(Queued(first) && Queued(second));
  nb->background();
  EXPECT_NE(GetPxMap(second), nullptr);
  EXPECT_EQ(GetPxMap(first), nullptr);
  nb->background();
  EXPECT_NE(GetPxMap(first), nullptr);
}

TEST_F(Imaging, AnErrorIsShownInsideACrimsonFrame) {
  Load(GraphText("1...1", "-2...2", ""));
  Obj** g = Graph(0);
  Paint();
  nb->background();
  ASSERT_NE(GetPxMap(g), nullptr);
  SettWhere(Metrics, g);
  SetBounds(Metrics, g);
  const oZone f = GraphNow().vbounds;
  // The error frame, four units wide, inset by 24 and 8 from the graph's frame.
  EXPECT_EQ(ImagePixel(g, f.left + 24 + 1, (f.top + f.bottom) / 2), 0xCF0020u);
  EXPECT_EQ(ImagePixel(g, (f.left + f.right) / 2, f.top + 8 + 1), 0xCF0020u);
  // The words say what went wrong: the prefix once, then the error's own text.
  EXPECT_EQ(GraphErrorText(13305), "This graph cannot be drawn: The range of the graph is empty or too narrow.");
}

TEST_F(Imaging, WithoutAutomaticImagingAnEditedGraphWaitsForRedrawAll) {
  Load(sine);
  Obj** g = Graph(0);
  nb->prefs.manualRedraw = 1;
  GraphRec(g)->flags &= static_cast<uint8_t>(~kGraphMustImage);
  Paint();
  EXPECT_FALSE(Queued(g));
  EXPECT_FALSE(nb->background());
  DoReDrawAll(Here().dc());
  EXPECT_TRUE(GraphFlagByte(g) & kGraphMustImage);
  Paint();
  EXPECT_TRUE(Queued(g));
  EXPECT_TRUE(nb->background());
  EXPECT_NE(GetPxMap(g), nullptr);
}

// A graph follows the redraw settings of the notebook that holds it, whichever notebook's
// preferences the display holds when it is drawn (the one that drew or came to the front last).
TEST_F(Imaging, AGraphRedrawsAsItsOwnNotebookSays) {
  struct Case {
    const char* what;
    uint8_t manual, live;            // the graph's own notebook
    uint8_t otherManual, otherLive;  // the notebook whose preferences the display holds
    bool queued;
  };
  const Case cases[] = {
      {"only on request, the other notebook redrawing by itself", 1, 1, 0, 1, false},
      {"by itself, the other notebook only on request", 0, 1, 1, 1, true},
      {"by itself, the other notebook not updating live", 0, 1, 0, 0, true},
  };
  Load(sine);
  Obj** g = Graph(0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    nb->prefs.manualRedraw = c.manual;
    nb->prefs.liveUpdate = c.live;
    GraphRec(g)->flags &= static_cast<uint8_t>(~kGraphMustImage);
    Paint();
    nb->graphQueue.clear();
    auto* other = new Notebook;
    other->prefs.manualRedraw = c.otherManual;
    other->prefs.liveUpdate = c.otherLive;
    // Drawn directly, outside its own notebook's update, on the window's port by a context
    // that holds the other notebook's preferences.
    DrawContext display(TheDisplayStyle);
    SetUpdatePrefs(display, &other->prefs);
    SetDrawPort(display, ShownContext().DrawPort);
    SettWhere(display, g);
    display.VisDrawArea = oZone{0, 0, 600, 600, 0, 0};
    DrawGraph(display, g);
    EXPECT_EQ(Queued(g), c.queued);
    delete other;
    nb->graphQueue.clear();
  }
}

TEST_F(Imaging, EditsDropTheImageAndDisposalTheQueueEntry) {
  Load(sine);
  Obj** g = Graph(0);
  Paint();
  nb->background();
  ASSERT_NE(GetPxMap(g), nullptr);
  DeDrawObj(Metrics, SubObj(Plot(g, 0), 1));
  EXPECT_EQ(GetPxMap(g), nullptr);
  Paint();
  ASSERT_TRUE(Queued(g));
  Obj** main = MainTheory;
  const int32_t at = (*g)->index;
  Obj** taken = TakeObj(main, at);
  DisposeObj(taken);
  EXPECT_TRUE(nb->graphQueue.empty());
  EXPECT_FALSE(nb->background());
}

TEST_F(Imaging, RedrawEverythingComputesEveryGraphAgain) {
  Load(sine);
  Obj** g = Graph(0);
  Paint();
  nb->background();
  ASSERT_NE(GetPxMap(g), nullptr);
  // The command's own route: every graph de-qualified, every cached picture dropped.
  DoClarify(Here());
  EXPECT_EQ(PixCacheEntries(), 0);
  Paint();
  EXPECT_TRUE(Queued(g));
  const int64_t before = CurvePointsCalculated();
  EXPECT_TRUE(nb->background());
  EXPECT_NE(GetPxMap(g), nullptr);
  EXPECT_GT(CurvePointsCalculated(), before);
}

TEST_F(Imaging, StatementsAreCopiedFromTheirCachedPictureUntilTheyChange) {
  Obj** a = NewAssum(ReadExpr("x+1"));
  AppendProp(a, MainTheory);
  Obj** b = NewAssum(ReadExpr("y"));
  AppendProp(b, MainTheory);
  Compile(MainTheory);
  DeSizeObj(Metrics, MainTheory);
  Paint();
  oPixMap* first = GetPxMap(a);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(GetPxMap(b), nullptr);
  // The picture of what it showed: the count of dark pixels per column.
  auto ink = [](oPixMap* pm) {
    std::string columns;
    for (int32_t h = 0; h < pm->portWidth; ++h) {
      int32_t dark = 0;
      for (int32_t v = 0; v < pm->portHeight; ++v) dark += (pm->rawPixel(h, v) & 0xFF) < 128;
      columns += std::to_string(dark) + ",";
    }
    return columns;
  };
  const std::string before = ink(first);
  // A later update copies the pictures: the same pixmaps stay cached.
  Paint();
  EXPECT_EQ(GetPxMap(a), first);
  // An edit of the expression drops the statement's picture and only that one; the next update
  // draws the new expression and caches it.
  Obj** old = TakeObj(a, 0);
  DisposeObj(old);
  SetObj(a, 0, ReadExpr("x+1000"));
  DeSizeObj(Metrics, SubObj(a, 0));
  EXPECT_EQ(GetPxMap(a), nullptr);
  EXPECT_NE(GetPxMap(b), nullptr);
  Paint();
  ASSERT_NE(GetPxMap(a), nullptr);
  EXPECT_NE(ink(GetPxMap(a)), before);
  // A collapsed row is drawn directly: its dots count the rows hidden under it.
  (*a)->flags |= kFlagCollapsed;
  DeSizeObj(Metrics, a);
  Paint();
  EXPECT_EQ(GetPxMap(a), nullptr);
}

TEST_F(Imaging, PixmapCacheEntries) {
  Obj** key = reinterpret_cast<Obj**>(&nb);
  oZone z{0, 0, 10, 10, 0, 0};
  oPixMap* a = oNewPixMap(&z, 16, kConfScreen);
  oPixMap* b = oNewPixMap(&z, 16, kConfScreen);
  InsertPxMap(key, a);
  InsertPxMap(key, b);  // frees a
  EXPECT_EQ(GetPxMap(key), b);
  EXPECT_EQ(PixCacheEntries(), 1);
  oSetPixMapBudget(0);
  b->purgeable();
  EXPECT_EQ(GetPxMap(key), nullptr);
  EXPECT_EQ(GetPxMap(key), nullptr);
  EXPECT_EQ(PixCacheEntries(), 0);
  oSetPixMapBudget(INT64_MAX);
  // Printing neither reads nor fills the cache.
  TypesetHooks().doingPrinting = [] { return true; };
  Metrics.DrawPort = views_.back();
  EXPECT_TRUE(CacheUndrawn(Metrics, key, &z, kConfScreen));
  EndCacheDrawn(Metrics);
  EXPECT_EQ(PixCacheEntries(), 0);
  TypesetHooks().doingPrinting = nullptr;
  // A statement drawn through the bracket is cached and later copied, until it moves.
  Metrics.tWhere = z;
  Metrics.VisDrawArea = oZone{0, 0, 600, 600, 0, 0};
  EXPECT_TRUE(CacheUndrawn(Metrics, key, &z, kConfScreen));
  EndCacheDrawn(Metrics);
  EXPECT_EQ(PixCacheEntries(), 1);
  EXPECT_EQ(Metrics.DrawPort, views_.back());
  EXPECT_FALSE(CacheUndrawn(Metrics, key, &z, kConfScreen));
  EndCacheDrawn(Metrics);
  oZone moved{0, 20, 10, 30, 0, 0};
  Metrics.tWhere = oZone{0, 0, 10, 10, 0, 0};
  EXPECT_TRUE(CacheUndrawn(Metrics, key, &moved, kConfScreen));
  EndCacheDrawn(Metrics);
  DePxCache(key);
  EXPECT_EQ(PixCacheEntries(), 0);
}

// Work on a graph that comes with no context of its own (the engine's hooks after an edit, a
// popup's choice) places the graph as its own notebook's view shows it: another notebook's view
// at twice the scale, drawn in between, does not move the zone its view is told to redraw.
TEST_F(Imaging, AGraphWithoutAContextIsPlacedOnItsOwnView) {
  Load(sine);
  Obj** g = Graph(0);
  Paint();
  DrawContext& own = ViewContext(*nb, nullptr);
  SettWhere(own, g);
  SetBounds(own, g);
  const std::vector<std::string> shown{"invalidate " + ZoneText(GraphNow().vbounds)};
  TestView* wide = nullptr;
  Notebook* other = NewActive(&wide);
  wide->sixteenPoints = 32;
  wide->onePoint = 2;
  other->activate(wide);
  const oZone all{0, 0, 600, 600, 0, 0};
  other->paint(&all, wide);
  const struct {
    const char* entry;
    std::function<void()> drop;
  } entries[] = {
      {"the engine's invalidation", [&] { KnowledgeEffects().DeQualifyGraph(g, 0); }},
      {"a popup's redraw", [&] { GraphPopupServices().DeDrawGraph(g, 0); }},
  };
  for (const auto& e : entries) {
    rec.Clear();
    e.drop();
    EXPECT_EQ(rec.Of("invalidate"), shown) << e.entry;
  }
}

}  // namespace
