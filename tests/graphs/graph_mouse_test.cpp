// The mouse over a graph in a laid-out notebook: the icon square is the statement's, a press or
// a context press elsewhere goes to the graph's own handler (which the graphs layer answers),
// and nothing is selected by it.
#include <memory>
#include <string>
#include <vector>

#include "algebra/knowledge.h"
#include "expr/kinds.h"
#include "expr/theories.h"
#include "expr/tree_ops.h"
#include "graph_fixture.h"
#include "notebook/click.h"
#include "notebook/context_menus.h"
#include "notebook/cursor.h"
#include "notebook/notebook.h"
#include "notebook/selection.h"
#include "notebook/session.h"
#include "platform/graphics.h"
#include "platform/host/headless/headless_host.h"
#include "platform/popup_menu.h"
#include "typeset/display_metrics.h"
#include "typeset/size_draw.h"

namespace {

class GraphMouseTest : public GraphTest {
 protected:
  void SetUp() override {
    GraphTest::SetUp();
    oSetHost(std::make_unique<oHeadlessHost>());
    ASSERT_EQ(Read(kDeclarations + GraphText("0...2*'p", "-2...2", "~L1 16711680 ? (x,sin(x)):(x=0...2*'p)~p0\n0 ")),
              0);
    Compile(MainTheory);
    for (int32_t i = FirstProp(MainTheory); i < (*MainTheory)->count; ++i)
      if (IsGraph(SubObj(MainTheory, i))) graph = SubObj(MainTheory, i);
    ASSERT_NE(graph, nullptr);
    const oZone all{0, 0, 600, 600, 0, 0};
    nb->paint(&all, views_.back());
    Session.ActiveNBView = views_.back();
    SettWhere(Metrics, graph);
    zone = Metrics.tWhere;
    // These tests show the notebook's side of the seam: what reaches it, and what happens
    // while nobody answers.
    GraphMouse() = oGraphMouse{};
  }
  void TearDown() override {
    GraphMouse() = oGraphMouse{};
    GraphTest::TearDown();
    oSetHost(nullptr);
  }
  void Press(oPoint p) {
    auto* view = static_cast<TestView*>(views_.back());
    view->pressed = p;
    view->path.clear();
    NotebookClick(ViewContext(*nb, view), nb, p);
  }
  std::vector<int32_t> RClick(oPoint p) {
    const size_t before = oPoppedMenus().size();
    NotebookRClick(ViewContext(*nb, views_.back()), nb, p);
    return std::vector<int32_t>(oPoppedMenus().begin() + static_cast<std::ptrdiff_t>(before), oPoppedMenus().end());
  }
  Obj** graph = nullptr;
  oZone zone{};
};

TEST_F(GraphMouseTest, APressOnTheGraphGoesToItAndSelectsNothing) {
  std::vector<Obj**> pressed;
  GraphMouse().click = [&](DrawContext&, Obj** g, oPoint*) -> uint8_t {
    pressed.push_back(g);
    return 1;
  };
  const oPoint inside{(zone.left + zone.right) / 2, (zone.top + zone.bottom) / 2};
  Select(graph, kWhole);
  Press(inside);
  ASSERT_EQ(pressed.size(), 1u);
  EXPECT_EQ(pressed[0], graph);
  EXPECT_EQ(WorkingSel()[0].obj, nullptr);
  // Unanswered, the press still selects nothing, and no handler is missing.
  GraphMouse().click = nullptr;
  Press(inside);
  EXPECT_EQ(WorkingSel()[0].obj, nullptr);
  EXPECT_FALSE(Logged("UnClick"));
  // The icon square is the statement's own: the graph is not asked.
  GraphMouse().click = [&](DrawContext&, Obj** g, oPoint*) -> uint8_t {
    pressed.push_back(g);
    return 1;
  };
  Press(oPoint{zone.left + 2, zone.top + 2});
  EXPECT_EQ(pressed.size(), 1u);
}

TEST_F(GraphMouseTest, AContextPressShowsTheGraphsMenuOrTheGenericOne) {
  const oPoint inside{(zone.left + zone.right) / 2, (zone.top + zone.bottom) / 2};
  // Nobody answers for the graph yet: the generic context menu.
  EXPECT_EQ(RClick(inside), (std::vector<int32_t>{246}));
  int32_t asked = 0;
  GraphMouse().rclick = [&](DrawContext&, Obj**, oPoint*) -> uint8_t {
    ++asked;
    return 1;
  };
  EXPECT_TRUE(RClick(inside).empty());
  EXPECT_EQ(asked, 1);
  // On the icon square, the generic menu without asking the graph.
  EXPECT_EQ(RClick(oPoint{zone.left + 2, zone.top + 2}), (std::vector<int32_t>{246}));
  EXPECT_EQ(asked, 1);
  EXPECT_FALSE(Logged("UnRClick"));
}

TEST_F(GraphMouseTest, TheCursorOverTheGraphIsTheGraphs) {
  int32_t shape = -1, help = -1;
  oZone answer{};
  const oPoint inside{(zone.left + zone.right) / 2, (zone.top + zone.bottom) / 2};
  NotebookCursor(ViewContext(*nb, views_.back()), nb, inside, &shape, &help, &answer, 1000, 2000);
  EXPECT_EQ(shape, 0);
  EXPECT_FALSE(Logged("UnCursor"));
  GraphMouse().cursor = [](DrawContext&, Obj**, oPoint* p, int32_t* s, int32_t*, oZone* z) {
    *s = 3;
    *z = oZone{p->h - 1, p->v - 1, p->h + 1, p->v + 1, 0, 0};
  };
  NotebookCursor(ViewContext(*nb, views_.back()), nb, inside, &shape, &help, &answer, 1000, 2000);
  EXPECT_EQ(shape, 3);
  EXPECT_EQ(answer.left, inside.h - 1);
}

}  // namespace
