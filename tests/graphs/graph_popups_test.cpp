// The pop-ups of graph and plot statements under the mouse: a press on a pop-up below a graph's
// frame changes the record it shows and what follows from it (a colour taken, a sheet made finer
// or coarser, the colouring pop-ups set anew, the graph laid out or imaged again); a context press
// counts only a new item; beside the pop-ups the press selects the plot statement.
#include <memory>
#include <string>
#include <vector>

#include "expr/kinds.h"
#include "expr/tree_ops.h"
#include "graph_fixture.h"
#include "graphs/contours.h"
#include "graphs/graph_draw.h"
#include "graphs/graph_records.h"
#include "graphs/pixmap_cache.h"
#include "graphs/surfaces.h"
#include "notebook/click.h"
#include "notebook/context_menus.h"
#include "notebook/notebook.h"
#include "notebook/selection.h"
#include "notebook/session.h"
#include "platform/host/headless/headless_host.h"
#include "platform/platform_services.h"
#include "platform/popup_menu.h"
#include "typeset/color.h"
#include "typeset/display_metrics.h"
#include "typeset/size_draw.h"

namespace {

// A 2-D graph with its details and animation shown, holding a red curve, a contour whose sheet
// has a fixed resolution, and a surface of one colour.
const std::string kPlots =
    "~L1 16711680 ? (x,sin(x)):(x=0...2*'p)~p0\n0 "
    "~O3 ? ? 2:1:255:1:(x,y,0):(x=0...1):(y=0...1):(x*y)~p0\n0 "
    "~D2 4 1 16711680 0 ? (x,y,0):(x=0...1):(y=0...1):(x)~p0\n0 ";

class GraphPopupsTest : public GraphTest {
 protected:
  void SetUp() override {
    GraphTest::SetUp();
    oSetHost(std::make_unique<oHeadlessHost>());
    graph = ReadGraph(GraphText("0...2*'p", "-2...2", kPlots, "1 1 160 352", "3 1 5 4 10"));
    ASSERT_NE(graph, nullptr);
    Session.ActiveNBView = views_.back();
    Relayout();
  }
  void TearDown() override {
    oQueuedPopupAnswers().clear();
    GraphTest::TearDown();
    oSetHost(nullptr);
  }
  void Relayout() {
    const oZone all{0, 0, 800, 1200, 0, 0};
    nb->paint(&all, views_.back());
  }
  // The middle of a pop-up of a statement, in the view's coordinates.
  oPoint PopupMiddle(Obj** statement, const popm& p) {
    SettWhere(Metrics, statement);
    return oPoint{Metrics.tWhere.left + (p.zone.left + p.zone.right) / 2,
                  Metrics.tWhere.top + (p.zone.top + p.zone.bottom) / 2};
  }
  // A press at p answered by the pop-up choice item (0: nothing chosen); the menus popped up.
  std::vector<int32_t> Press(oPoint p, int32_t choice, bool context = false) {
    oQueuedPopupAnswers().clear();
    oQueuedPopupAnswers().push_back(choice);
    const size_t before = oPoppedMenus().size();
    auto* view = static_cast<TestView*>(views_.back());
    view->pressed = p;
    view->path.clear();
    if (context)
      NotebookRClick(ViewContext(*nb, view), nb, p);
    else
      NotebookClick(ViewContext(*nb, view), nb, p);
    Relayout();
    return std::vector<int32_t>(oPoppedMenus().begin() + static_cast<std::ptrdiff_t>(before), oPoppedMenus().end());
  }

 public:
  Obj** Curve() { return Plot(graph, 0); }
  Obj** Contour() { return Plot(graph, 1); }
  Obj** Surface() { return Plot(graph, 2); }

 protected:
  int32_t SheetRows(Obj** plot) { return SheetHead(PlotCacheHandle(plot))->rows; }
  Obj** graph = nullptr;
};

TEST_F(GraphPopupsTest, PlotPopupsChangeTheirRecordsAndTheGraphIsImagedAgain) {
  // Each plot pop-up chosen anew: the value it then holds.
  struct Case {
    const char* what;
    Obj** (GraphPopupsTest::*plot)();
    popm* (*popup)(Obj**);
    int32_t menu, item, value;
  };
  const Case cases[] = {
      {"curve style", &GraphPopupsTest::Curve, [](Obj** p) { return &CurveRec(p)->style; }, 216, 3, 3},
      {"contour levels", &GraphPopupsTest::Contour, [](Obj** p) { return &ContourRec(p)->levels; }, 217, 1, 1},
      {"contour labels", &GraphPopupsTest::Contour, [](Obj** p) { return &ContourRec(p)->labels; }, 218, 2, 2},
      {"surface shading", &GraphPopupsTest::Surface, [](Obj** p) { return &SurfaceRec(p)->shading; }, 203, 3, 3},
  };
  for (const Case& c : cases) {
    Obj** plot = (this->*c.plot)();
    ImageOneGraph(Metrics, graph);
    ASSERT_NE(GetPxMap(graph), nullptr) << c.what;
    const oPoint at = PopupMiddle(plot, *c.popup(plot));
    EXPECT_EQ(Press(at, c.menu << 8 | c.item), (std::vector<int32_t>{c.menu})) << c.what;
    EXPECT_EQ(c.popup(plot)->value, c.value) << c.what;
    EXPECT_EQ(c.popup(plot)->itemCode, c.menu << 8 | c.item) << c.what;
    // The press selects nothing and the graph's picture is dropped, to be imaged again.
    EXPECT_EQ(WorkingSel()[0].obj, nullptr) << c.what;
    EXPECT_EQ(GetPxMap(graph), nullptr) << c.what;
  }
  EXPECT_FALSE(Logged("UnClick"));
}

TEST_F(GraphPopupsTest, AColourPopupTakesItsColourAndACancelledPickerPutsItBack) {
  Obj** curve = Curve();
  EXPECT_EQ(Press(PopupMiddle(curve, CurveRec(curve)->colourPopup), 228 << 8 | 12), (std::vector<int32_t>{228}));
  EXPECT_EQ(oPackColor2(&CurveRec(curve)->colour), 0x0000FFu);  // Blue
  // The other colour, with the picker cancelled: item and colour as before the press.
  oSetColourChooser([](const std::string&, oColor&) { return false; });
  Press(PopupMiddle(curve, CurveRec(curve)->colourPopup), 228 << 8 | 20);
  EXPECT_EQ(CurveRec(curve)->colourPopup.itemCode, 228 << 8 | 12);
  EXPECT_EQ(oPackColor2(&CurveRec(curve)->colour), 0x0000FFu);
  // Accepted, the picker's colour is the plot's and the pop-up shows the other colour; choosing
  // that item again opens the picker again.
  oSetColourChooser([](const std::string&, oColor& c) {
    c = oColor{10, 20, 30, 255};
    return true;
  });
  Press(PopupMiddle(curve, CurveRec(curve)->colourPopup), 228 << 8 | 20);
  EXPECT_EQ(CurveRec(curve)->colourPopup.itemCode, 228 << 8 | 20);
  EXPECT_EQ(oPackColor2(&CurveRec(curve)->colour), 0x0A141Eu);
  oSetColourChooser([](const std::string&, oColor& c) {
    c = oColor{1, 2, 3, 255};
    return true;
  });
  Press(PopupMiddle(curve, CurveRec(curve)->colourPopup), 228 << 8 | 20);
  EXPECT_EQ(oPackColor2(&CurveRec(curve)->colour), 0x010203u);
  oSetColourChooser(nullptr);
}

TEST_F(GraphPopupsTest, BesideItsPopupsAPressSelectsThePlotAndOnAPopupUnchangedNothing) {
  Obj** curve = Curve();
  SettWhere(Metrics, curve);
  const oZone z = Metrics.tWhere;
  // The icon square of the curve's row: the statement.
  Press(oPoint{z.left + 2, z.top + 2}, 0);
  EXPECT_EQ(WorkingSel()[0].obj, curve);
  EXPECT_EQ(WorkingSel()[0].where, kWhole);
  // The pop-up popped up and nothing chosen: nothing selected, nothing changed.
  const int32_t style = CurveRec(curve)->style.value;
  EXPECT_EQ(Press(PopupMiddle(curve, CurveRec(curve)->style), 0), (std::vector<int32_t>{216}));
  EXPECT_EQ(WorkingSel()[0].obj, nullptr);
  EXPECT_EQ(CurveRec(curve)->style.value, style);
  // Its expression is a child: a press there selects inside it.
  Obj** expr = SubObj(curve, 1);
  SettWhere(Metrics, expr);
  Press(oPoint{(Metrics.tWhere.left + Metrics.tWhere.right) / 2, (Metrics.tWhere.top + Metrics.tWhere.bottom) / 2}, 0);
  ASSERT_NE(WorkingSel()[0].obj, nullptr);
  EXPECT_EQ(GetObjProp(WorkingSel()[0].obj), curve);
  EXPECT_NE(WorkingSel()[0].obj, curve);
}

TEST_F(GraphPopupsTest, TheContourSheetFollowsItsResolutionPopup) {
  Obj** contour = Contour();
  // Value v >= 2 is the sheet of resolution 11 - v; value 1 follows the graph (resolution 5).
  struct Step {
    int32_t item, rows;
  };
  ASSERT_EQ(ContourRec(contour)->resolution.value, 2);
  ASSERT_EQ(SheetRows(contour), SheetSide(9));
  for (const Step& s : {Step{5, SheetSide(6)}, Step{1, SheetSide(5)}, Step{3, SheetSide(8)}, Step{10, SheetSide(1)}}) {
    Press(PopupMiddle(contour, ContourRec(contour)->resolution), 219 << 8 | s.item);
    EXPECT_EQ(ContourRec(contour)->resolution.value, s.item);
    EXPECT_EQ(SheetRows(contour), s.rows) << "item " << s.item;
    EXPECT_EQ(SheetHead(PlotCacheHandle(contour))->columns, s.rows) << "item " << s.item;
  }
}

TEST_F(GraphPopupsTest, TheColouringPopupSetsTheColourPopupsAnew) {
  Obj** surface = Surface();
  auto choose = [&](int32_t mode) { Press(PopupMiddle(surface, SurfaceRec(surface)->colouring), 206 << 8 | mode); };
  // A gradient: the first colour Black, the second White, both shown.
  choose(2);
  SurfaceData d = *SurfaceRec(surface);
  EXPECT_EQ(d.first.itemCode, 228 << 8 | 4);
  EXPECT_EQ(d.second.itemCode, 228 << 8 | 1);
  EXPECT_EQ(oPackColor2(&d.colour1), 0x000000u);
  EXPECT_EQ(oPackColor2(&d.colour2), 0xFFFFFFu);
  EXPECT_GT(d.second.zone.right, d.second.zone.left);
  // One colour: the first White, the second hidden.
  choose(1);
  d = *SurfaceRec(surface);
  EXPECT_EQ(d.first.itemCode, 228 << 8 | 1);
  EXPECT_EQ(oPackColor2(&d.colour1), 0xFFFFFFu);
  EXPECT_EQ(d.second.zone.right, 0);
  EXPECT_EQ(d.second.zone.left, 0);
  // A colour map: the first pop-up shows the maps; choosing one takes no colour.
  choose(3);
  d = *SurfaceRec(surface);
  EXPECT_EQ(d.first.menuId, 207);
  EXPECT_EQ(d.first.value, 3);
  Press(PopupMiddle(surface, SurfaceRec(surface)->first), 207 << 8 | 5);
  EXPECT_EQ(SurfaceRec(surface)->first.value, 5);
  EXPECT_EQ(oPackColor2(&SurfaceRec(surface)->colour1), 0xFFFFFFu);
}

TEST_F(GraphPopupsTest, AContextPressCountsOnlyANewItemAndAContourOffersOnlyItsLevels) {
  Obj** curve = Curve();
  EXPECT_EQ(Press(PopupMiddle(curve, CurveRec(curve)->style), 216 << 8 | 2, true), (std::vector<int32_t>{216}));
  EXPECT_EQ(CurveRec(curve)->style.value, 2);
  Obj** contour = Contour();
  EXPECT_EQ(Press(PopupMiddle(contour, ContourRec(contour)->levels), 217 << 8 | 6, true), (std::vector<int32_t>{217}));
  EXPECT_EQ(ContourRec(contour)->levels.value, 6);
  // On the contour's resolution pop-up a context press shows the generic menu instead.
  const int32_t rows = SheetRows(contour);
  EXPECT_EQ(Press(PopupMiddle(contour, ContourRec(contour)->resolution), 0, true), (std::vector<int32_t>{246}));
  EXPECT_EQ(SheetRows(contour), rows);
  EXPECT_FALSE(Logged("UnRClick"));
}

TEST_F(GraphPopupsTest, TheGraphsRangeAndAnimationPopups) {
  GraphRecord* r = GraphRec(graph);
  // Equal units: the graph's caches are invalidated and its picture dropped.
  ImageOneGraph(Metrics, graph);
  Press(PopupMiddle(graph, GraphRec(graph)->scales), 202 << 8 | 2);
  r = GraphRec(graph);
  EXPECT_EQ(r->scales.value, 2);
  EXPECT_EQ(GetPxMap(graph), nullptr);
  // The margin: the graph is imaged again from its plots' points.
  ImageOneGraph(Metrics, graph);
  Press(PopupMiddle(graph, GraphRec(graph)->margin), 201 << 8 | 1);
  EXPECT_EQ(GraphRec(graph)->margin.value, 1);
  EXPECT_EQ(GetPxMap(graph), nullptr);
  EXPECT_EQ(Session.FromKeyboard, 1);
  // The animation's speed and end.
  Press(PopupMiddle(graph, GraphRec(graph)->speed), 214 << 8 | 8);
  EXPECT_EQ(GraphRec(graph)->speed.value, 120);
  Press(PopupMiddle(graph, GraphRec(graph)->end), 215 << 8 | 1);
  EXPECT_EQ(GraphRec(graph)->end.value, 0);
  // With the details hidden the range pop-ups are not offered: the press goes to the graph.
  const oPoint scales = PopupMiddle(graph, GraphRec(graph)->scales);
  GraphRec(graph)->flags &= static_cast<uint8_t>(~kGraphDetails);
  EXPECT_TRUE(Press(scales, 202 << 8 | 1).empty());
  EXPECT_EQ(GraphRec(graph)->scales.value, 2);
  EXPECT_EQ(WorkingSel()[0].obj, nullptr);
}

TEST_F(GraphPopupsTest, A3DGraphsPerspectivePopup) {
  const std::string text =
      "~Z1 1 208 208 1\n0.90731 0.42048 0.00000\n0.04288 -0.09253 -0.99478\n-0.41829 0.90257 -0.10198\n"
      "1 5 4 4 10 0 0 ? ?\n(-1...1):(-1...1):(-1...1):(?=0...2*'p):('p/5):(10)~t~p0\n0 ";
  Obj** g3 = nullptr;
  ASSERT_EQ(Read(text), 0) << loggedInfo();
  for (int32_t i = FirstProp(MainTheory); i < (*MainTheory)->count; ++i)
    if ((*SubObj(MainTheory, i))->type == 'Z') g3 = SubObj(MainTheory, i);
  ASSERT_NE(g3, nullptr);
  Relayout();
  ASSERT_EQ(Graph3DRec(g3)->perspective.value, 5);
  Press(PopupMiddle(g3, Graph3DRec(g3)->perspective), 200 << 8 | 7);
  EXPECT_EQ(Graph3DRec(g3)->perspective.value, 7);
  EXPECT_EQ(GetPxMap(g3), nullptr);
}

}  // namespace
