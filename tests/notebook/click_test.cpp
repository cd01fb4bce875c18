// The mouse in a notebook laid out with the test fonts: what a press and a drag select, the
// icon column, Shift and Alt, context menus, cursor zones and the drag manipulation. Points
// come from the zones of the laid-out statements.
#include <memory>
#include <string>
#include <vector>

#include "algebra/knowledge.h"
#include "algebra/conclusions.h"
#include "expr/rows.h"
#include "expr/theories.h"
#include "expr/tree_ops.h"
#include "expr_text.h"
#include "notebook/click.h"
#include "notebook/command_registry.h"
#include "notebook/context_menus.h"
#include "notebook/cursor.h"
#include "notebook/notebook.h"
#include "notebook/session.h"
#include "notebook_driver.h"
#include "notebook_fixture.h"
#include "platform/graphics.h"
#include "platform/host/headless/headless_host.h"
#include "platform/platform_services.h"
#include "platform/popup_menu.h"
#include "typeset/display_metrics.h"
#include "typeset/size_draw.h"

namespace {

class ClickTest : public NotebookTest {
 protected:
  void SetUp() override {
    NotebookTest::SetUp();
    UseEngineDefaults();
    oSetHost(std::make_unique<oHeadlessHost>());
    nb = NewActive(&view);
    Session.ActiveNBView = view;
  }
  void TearDown() override {
    oDoubleClick = mShiftModifier = mOptionModifier = mCommandModifier = 0;
    NotebookTest::TearDown();
    oSetHost(nullptr);
  }
  Obj** Assume(const char* text, uint8_t level = 0) {
    Obj** a = NewAssum(ReadExpr(text, ExprReadOptions{true, MainTheory}));
    AppendProp(a, MainTheory);
    (*a)->level = level;
    Relayout();
    return a;
  }
  // A press at a, dragged through path (released at its end).
  void Press(oPoint a, std::vector<oPoint> path = {}, bool dbl = false) {
    view->pressed = a;
    view->path = std::move(path);
    oDoubleClick = dbl ? 1 : 0;
    NotebookClick(ViewContext(*nb, view), nb, a);
  }
  std::string Where(int32_t i = 0) {
    const Sel& s = WorkingSel()[i];
    if (!s.obj) return "none";
    if (s.where == kWhole) return "whole";
    if (s.where == kWholeParens) return "parens";
    if (s.where == kCaretBefore) return "before";
    if (s.where == kCaretAfter) return "after";
    return std::to_string(RunStart(s.where)) + "-" + std::to_string(RunEnd(s.where));
  }
  // The pop-up menus a right-click at p shows.
  std::vector<int32_t> RClick(oPoint p, bool dbl = false) {
    oDoubleClick = dbl ? 1 : 0;
    const size_t before = oPoppedMenus().size();
    NotebookRClick(ViewContext(*nb, view), nb, p);
    return std::vector<int32_t>(oPoppedMenus().begin() + static_cast<std::ptrdiff_t>(before),
                                oPoppedMenus().end());
  }
  Notebook* nb = nullptr;
  TestView* view = nullptr;
};

// Expression child i of statement s (slot 0 is its expression).
Obj** Sub(Obj** o, std::initializer_list<int32_t> path) {
  for (int32_t i : path) o = SubObj(o, i);
  return o;
}

TEST_F(ClickTest, OneCharacterNameGivesOrderedRuns) {
  Obj** s = Assume("x+0=y");
  Obj** x = Sub(s, {0, 0, 0});
  ASSERT_EQ((*x)->type, '\'');
  const oZone z = Abs(x);
  const int32_t mid = z.left + (z.right - z.left) / 2, v = MidV(x);
  struct Case {
    int32_t h;
    const char* run;
  };
  // A point a unit or more left of the middle, right of it, and within a unit of it (the ends
  // stay in order: the character).
  for (const Case& c : {Case{mid - 2, "0-0"}, Case{mid + 2, "1-1"}, Case{mid, "0-1"}}) {
    Press(oPoint{c.h, v});
    EXPECT_EQ(WorkingSel()[0].obj, x) << c.h;
    EXPECT_EQ(Where(), c.run) << c.h;
  }
  Press(oPoint{mid, v}, {}, true);
  EXPECT_EQ(Where(), "whole");
}

TEST_F(ClickTest, DragsOverTermsAndDoubleClicksOnSigns) {
  Obj** s = Assume("a+b+c+d");
  Obj** sum = Sub(s, {0});
  ASSERT_EQ((*sum)->type, '+');
  const oZone b = Abs(SubObj(sum, 1)), c = Abs(SubObj(sum, 2)), a = Abs(SubObj(sum, 0));
  const int32_t v = MidV(sum);
  Press(oPoint{b.left + 1, v}, {oPoint{c.right - 1, v}});
  EXPECT_EQ(WorkingSel()[0].obj, sum);
  EXPECT_EQ(Where(), "1-3");
  // A double click on the sign between a and b: the whole sum.
  Press(oPoint{(a.right + b.left) / 2, v}, {}, true);
  EXPECT_EQ(WorkingSel()[0].obj, sum);
  EXPECT_EQ(Where(), "whole");
}

TEST_F(ClickTest, ParenthesisMarginsGiveCaretsAndTheParenthesisedWhole) {
  Obj** s = Assume("a*(b+c)");
  Obj** inner = Sub(s, {0, 1});
  ASSERT_EQ((*inner)->type, '+');
  const oZone z = Abs(inner);
  const int32_t v = MidV(inner);
  Press(oPoint{z.left - 1, v});
  EXPECT_EQ(Where(), "before");
  Press(oPoint{z.right + 1, v});
  EXPECT_EQ(Where(), "after");
  Press(oPoint{z.left - 1, v}, {oPoint{z.right + 1, v}});
  EXPECT_EQ(WorkingSel()[0].obj, inner);
  EXPECT_EQ(Where(), "parens");
}

TEST_F(ClickTest, ADragInTheGapBetweenMatrixColumnsIsAnEmptyColumnRangeOverAllRows) {
  Obj** s = Assume("[a, b, c; d, e, f]");
  Obj** m = Sub(s, {0});
  ASSERT_EQ((*m)->type, 'm');
  const oZone z = Abs(m);
  const int32_t first = FirstSubObj(m);
  // The gap between the first two columns, from the top row down to the bottom one.
  const int32_t h = (Abs(SubObj(m, first)).right + Abs(SubObj(m, first + 1)).left) / 2;
  Press(oPoint{h, z.top + 2}, {oPoint{h, z.bottom - 3}});
  EXPECT_EQ(WorkingSel()[0].obj, m);
  EXPECT_EQ(WorkingSel()[0].where, uint32_t{0u << 24 | 1u << 16 | 2u << 8 | 1u});
  // A drag across the first two columns of the top row: that block.
  Press(oPoint{Abs(SubObj(m, first)).left + 1, MidV(SubObj(m, first))},
        {oPoint{Abs(SubObj(m, first + 1)).right - 1, MidV(SubObj(m, first + 1))}});
  EXPECT_EQ(WorkingSel()[0].where, uint32_t{0u << 24 | 0u << 16 | 1u << 8 | 2u});
}

TEST_F(ClickTest, PressRightOfTheTextSelectsItsEnd) {
  Obj** s = Assume("x+0=y");
  Obj** y = Sub(s, {0, 1});
  const oZone e = Abs(Sub(s, {0}));
  const int32_t right = Abs(s).right - 1;
  ASSERT_GT(right, e.right);
  Press(oPoint{right, MidV(y)});
  EXPECT_EQ(WorkingSel()[0].obj, y);
  EXPECT_EQ(Where(), "1-1");
  // The anchor stays at the end: a drag leftward to x takes the whole relation.
  Obj** x = Sub(s, {0, 0, 0});
  Press(oPoint{right, MidV(y)}, {oPoint{Abs(x).left + 1, MidV(x)}});
  EXPECT_EQ(WorkingSel()[0].obj, Sub(s, {0}));
}

TEST_F(ClickTest, IconColumnSelectsOrFolds) {
  Obj** parent = Assume("x=1");
  Obj** kid = Assume("y=2", 1);
  Obj** lone = Assume("z=3");
  auto icon = [](Obj** st) { return oPoint{Abs(st).left + 2, Abs(st).top + 2}; };
  Press(icon(parent), {}, true);
  EXPECT_TRUE((*parent)->flags & kFlagCollapsed);
  EXPECT_EQ(Where(), "none");
  Relayout();
  Press(icon(parent), {}, true);
  EXPECT_FALSE((*parent)->flags & kFlagCollapsed);
  Relayout();
  // Without outline children, or locked, a double click selects the statement.
  Press(icon(lone), {}, true);
  EXPECT_EQ(WorkingSel()[0].obj, lone);
  (*parent)->flags |= kFlagLocked;
  Press(icon(parent), {}, true);
  EXPECT_EQ(WorkingSel()[0].obj, parent);
  EXPECT_FALSE((*parent)->flags & kFlagCollapsed);
  (void)kid;
}

TEST_F(ClickTest, ShiftTogglesAndAltSelectsEqualParts) {
  Obj** s = Assume("x+x*y=x");
  Obj** x1 = Sub(s, {0, 0, 0});
  Obj** y = Sub(s, {0, 0, 1, 1});
  auto at = [](Obj** o) { return oPoint{(Abs(o).left + Abs(o).right) / 2, MidV(o)}; };
  Press(at(x1), {}, true);
  mShiftModifier = 1;
  Press(at(y));
  EXPECT_EQ(ActiveSelCount(), 2);
  Press(at(y));  // toggled off again
  EXPECT_EQ(ActiveSelCount(), 1);
  // A Shift-double-click: its first press toggles y on, its second leaves it selected.
  Press(at(y));
  Press(at(y), {}, true);
  EXPECT_EQ(ActiveSelCount(), 2);
  mShiftModifier = 0;
  mOptionModifier = 1;
  Press(at(x1), {}, true);
  mOptionModifier = 0;
  ASSERT_EQ(ActiveSelCount(), 3);
  for (int32_t i = 0; i < 3; ++i) {
    EXPECT_EQ((*WorkingSel()[i].obj)->type, '\'');
    EXPECT_EQ(Where(i), "whole");
  }
}

TEST_F(ClickTest, StaleConclusionIsQueuedAndNothingSelected) {
  Obj** c = Assume("x=1");
  (*c)->type = 'C';
  EqData(c)->flags |= kEquationOutOfDate;
  Relayout();
  Press(oPoint{Abs(Sub(c, {0})).left + 2, MidV(Sub(c, {0}))});
  EXPECT_EQ(Where(), "none");
  EXPECT_EQ(nb->reManipQueue.size(), 1u);
  EXPECT_TRUE(RClick(oPoint{Abs(Sub(c, {0})).left + 2, MidV(Sub(c, {0}))}).empty());
  (*c)->type = 'A';
  EqData(c)->flags = 0;
}

TEST_F(ClickTest, ContextMenusByPlace) {
  Obj** s = Assume("x+0=y");
  Obj** sum = Sub(s, {0, 0});
  Obj** y = Sub(s, {0, 1});
  const oZone x = Abs(SubObj(sum, 0)), zero = Abs(SubObj(sum, 1));
  EXPECT_TRUE(RClick(oPoint{(Abs(y).left + Abs(y).right) / 2, MidV(y)}).empty());
  EXPECT_EQ(RClick(oPoint{(x.right + zero.left) / 2, MidV(sum)}), std::vector<int32_t>{kContextMenu});
  // On a term of a sum the sum's menu (terms are not searched).
  EXPECT_EQ(RClick(oPoint{zero.left + 1, MidV(sum)}), std::vector<int32_t>{kContextMenu});
  Obj** f = Assume("a/b");
  Obj** frac = Sub(f, {0});
  const oZone fz = Abs(frac);
  EXPECT_EQ(RClick(oPoint{(fz.left + fz.right) / 2, (Abs(SubObj(frac, 0)).bottom + Abs(SubObj(frac, 1)).top) / 2}),
            std::vector<int32_t>{kContextMenu});
  Obj** p = Assume("(b+c)^2");
  Obj** inner = Sub(p, {0, 0});
  ASSERT_EQ((*inner)->type, '+');
  EXPECT_TRUE(RClick(oPoint{Abs(inner).left - 1, MidV(inner)}).empty());
  EXPECT_EQ(ActiveSelCount(), 0);
}

TEST_F(ClickTest, ContextChoicesRunTheirActions) {
  std::vector<std::string> ran;
  RegisterCommand("SetComColor", [&](CommandContext& ctx) {
    const CommandCall& c = ctx.call;
    ran.push_back("colour " + std::to_string(c.a) + " " + std::to_string(c.b) + " " + std::to_string(c.c));
    return 0;
  });
  RegisterCommand("DoSimplify", [&](CommandContext&) {
    ran.push_back("simplify");
    return 0;
  });
  ForwardCtxMessage(257 << 8 | 6);
  ForwardCtxMessage(251 << 8 | 3);
  ForwardCtxMessage(251 << 8 | 5);  // a separator
  ForwardCtxMessage(250 << 8 | 1);  // not listed
  EXPECT_EQ(ran, (std::vector<std::string>{"colour 255 0 0", "simplify"}));
}

TEST_F(ClickTest, CursorZones) {
  Obj** a = Assume("x+0=y");
  Obj** b = Assume("z=1");
  int32_t shape = -1, help = -1;
  oZone zone{};
  const oZone m = Abs(MainTheory), bz = Abs(b);
  // Below the last statement: from the main theory's bottom to the document's.
  NotebookCursor(ViewContext(*nb, view), nb, oPoint{bz.left + 5, m.bottom + 20}, &shape, &help, &zone, 1000, 2000);
  EXPECT_EQ(shape, 0);
  EXPECT_EQ(zone.top, m.bottom);
  EXPECT_EQ(zone.bottom, 2000);
  // Over the icon: the icon square.
  const int32_t baseline = bz.top + bz.base;
  NotebookCursor(ViewContext(*nb, view), nb, oPoint{bz.left + 2, baseline}, &shape, &help, &zone, 1000, 2000);
  EXPECT_EQ(zone.right, bz.left + ShownContext().dIconSize);
  EXPECT_EQ(zone.top, baseline - ShownContext().dIconHalf);
  EXPECT_EQ(zone.bottom, baseline + ShownContext().dIconHalf);
  // With Ctrl over a selected part: the drag cursor for exactly its highlight.
  Obj** sum = Sub(a, {0, 0});
  Select(sum, kWhole);
  mCommandModifier = 1;
  const oZone sz = Abs(sum);
  NotebookCursor(ViewContext(*nb, view), nb, oPoint{sz.left + 1, MidV(sum)}, &shape, &help, &zone, 1000, 2000);
  EXPECT_EQ(shape, kDragManipulateShape);
  EXPECT_EQ(zone.left, sz.left);
  EXPECT_EQ(zone.right, sz.right);
  // A hidden object is transparent: its statement answers.
  mCommandModifier = 0;
  (*sum)->flags |= kFlagHidden;
  NotebookCursor(ViewContext(*nb, view), nb, oPoint{sz.left + 1, MidV(sum)}, &shape, &help, &zone, 1000, 2000);
  EXPECT_FALSE(zone.left <= sz.left && zone.right >= sz.right && zone.top <= sz.top &&
               zone.bottom >= sz.bottom && zone.right - zone.left < sz.right - sz.left + 1);
  (*sum)->flags &= static_cast<uint8_t>(~kFlagHidden);
}

TEST_F(ClickTest, CtrlDragMovesRowsWhereTheDragWasLastSeen) {
  Obj** a = Assume("x=1");
  Obj** b = Assume("y=2");
  Obj** c = Assume("z=3");
  ZeroTheSel();
  Select(c, kWhole);
  mCommandModifier = 1;
  const oZone cz = Abs(c), bz = Abs(b);
  const oPoint on{cz.left + ShownContext().dIconSize + 4, MidV(c)};
  // Released without a move: the drop is asked at the press, which is no target.
  Press(on);
  EXPECT_EQ((*a)->index < (*b)->index && (*b)->index < (*c)->index, true);
  // Dragged onto the after zone of the first row: the third row moves there.
  const oPoint after{bz.left + 2, bz.top};
  Press(on, {after});
  mCommandModifier = 0;
  EXPECT_LT((*c)->index, (*b)->index);
  EXPECT_GT((*c)->index, (*a)->index);
}

}  // namespace

namespace {

TEST_F(ClickTest, CancelledColourPickerPutsThePopupBack) {
  oSetColourChooser([](const std::string&, oColor&) { return false; });
  popm p{};
  oInitPopup(&p, 228, 228 << 8 | 20);
  oColor colour{1, 2, 3, 255};
  GetMenuColor(&p, &colour, 228 << 8 | 6);
  EXPECT_EQ(p.itemCode, 228 << 8 | 6);
  EXPECT_EQ(colour.red, 1);
  EXPECT_EQ(colour.blue, 3);
  oSetColourChooser(nullptr);
  // Any other item gives its packed colour.
  GetMenuColor(&p, &colour, 0);
  EXPECT_EQ(colour.red, 255);
  EXPECT_EQ(colour.green, 0);
}

TEST_F(ClickTest, RectButtonRunsOnceOnAReleaseInside) {
  const oZone button{10, 10, 30, 20, 0, 0};
  int32_t runs = 0;
  rec.Clear();
  view->path = {oPoint{50, 50}, oPoint{15, 15}};
  TrackRectButton(&button, [&] { ++runs; });
  EXPECT_EQ(runs, 1);
  view->path = {oPoint{15, 15}, oPoint{50, 50}};
  TrackRectButton(&button, [&] { ++runs; });
  EXPECT_EQ(runs, 1);
  // Shown on the press, off outside, on again inside, off on release; then on and off.
  EXPECT_EQ(rec.Of("invert").size(), 6u);
}

}  // namespace

// The notebook test driver's mouse lines: a drag selects, a context press logs its pop-up menu
// (and runs the item answered), a cursor query logs its shape and zone.
// The laid-out zones the fixture reads.
struct Zones : NotebookTest {
  using NotebookTest::Abs;
  using NotebookTest::MidV;
};

TEST(NotebookDriverMouse, DragRightClickAndCursorLines) {
  oSetHost(std::make_unique<oHeadlessHost>());
  {
    NotebookDriver d;
    ASSERT_TRUE(d.Run("new\nanswer declare 3 0\nassume x + 0 = y\n")) << d.failure();
    // The zones are read from the notebook the driver made, as its window's event would.
    oWorkingNotebook reading(Session.ActiveNotebook, Session.ActiveView);
    Obj** s = SubObj(MainTheory, FirstProp(MainTheory));
    Obj** rel = SubObj(s, 0);
    Obj** sum = SubObj(rel, 0);
    const oZone x = Zones::Abs(SubObj(sum, 0)), zero = Zones::Abs(SubObj(sum, 1));
    const oZone y = Zones::Abs(SubObj(rel, 1));
    const int32_t v = Zones::MidV(sum);
    auto pt = [](int32_t h, int32_t vv) { return std::to_string(h) + " " + std::to_string(vv); };
    const std::string script = "drag " + pt(x.left + 1, v) + " " + pt(zero.right - 1, v) + "\nsel\n" +
                               "rclick " + pt(Zones::Abs(SubObj(rel, 1)).left + 1, Zones::MidV(SubObj(rel, 1))) +
                               "\nanswer popup 0 0\nrclick " + pt((x.right + zero.left) / 2, v) + "\nlog\n" +
                               "cursor " + pt(x.left + 1, v) + " ctrl\nlog\n" +
                               "click " + pt(y.left + 1, Zones::MidV(SubObj(rel, 1))) + " double\nsel\n";
    ASSERT_TRUE(d.Run(script)) << d.failure();
    // x + 0: terms 0 to 2 of the sum.
    EXPECT_NE(d.output().find("== sel\n0.0.0 run:0-2\n"), std::string::npos) << d.output();
    EXPECT_NE(d.output().find("== log\nno popup\npopup 246\n"), std::string::npos) << d.output();
    // Ctrl over the selection: the drag-manipulation shape over exactly its highlight.
    EXPECT_NE(d.output().find("== log\ncursor 5 "), std::string::npos) << d.output();
    EXPECT_NE(d.output().find("== sel\n0.0.1 whole\n"), std::string::npos) << d.output();
  }
  oSetHost(nullptr);
}
