// Isolate, Move Over and Commute by dragging the selection with Ctrl held, on a notebook laid
// out with the test fonts: where a drop is offered, what a drop makes (the same conclusion as
// the command), the recorded step and its replay. Points come from the laid-out zones.
#include <memory>
#include <string>
#include <vector>

#include "algebra/conclusions.h"
#include "algebra/knowledge.h"
#include "algebra/simplify.h"
#include "core/errors.h"
#include "expr/theories.h"
#include "expr/tree_ops.h"
#include "expr_text.h"
#include "notebook/click.h"
#include "commands/commute_commands.h"
#include "notebook/drag_manipulate.h"
#include "commands/isolate_commands.h"
#include "notebook/manip_replay.h"
#include "notebook/manip_steps.h"
#include "notebook/notebook.h"
#include "notebook/selection.h"
#include "notebook/session.h"
#include "notebook_fixture.h"
#include "platform/busy.h"
#include "platform/graphics.h"
#include "platform/host/headless/headless_host.h"
#include "platform/platform_services.h"
#include "typeset/display_metrics.h"
#include "typeset/size_draw.h"

namespace {

class DragSolve : public NotebookTest {
 protected:
  void SetUp() override {
    NotebookTest::SetUp();
    UseEngineDefaults();
    AutoSimplifyMode = 0;
    Session.AutoCasingMode = 1;
    oSetHost(std::make_unique<oHeadlessHost>());
    nb = NewActive(&view);
    AutoSimplifyMode = 0;
    Session.ActiveNBView = view;
    InstallIsolateCommands();
    InstallCommuteCommands();
    for (const char* name : {"x", "y", "z", "a", "b", "c", "d"})
      InsertDeclaration(NewTestDeclaration(name, 2, 0), MainTheory);
    for (const char* name : {"A", "B"}) InsertDeclaration(NewTestDeclaration(name, 3, 0), MainTheory);
    Compile(MainTheory);
  }
  void TearDown() override {
    oDoubleClick = mShiftModifier = mOptionModifier = mCommandModifier = 0;
    DropHandlers()[kDropIsolate] = nullptr;
    DropHandlers()[kDropCommute] = nullptr;
    ReplayTable().ReIsolate = nullptr;
    ReplayTable().ReMoveOver = nullptr;
    ReplayTable().ReCommute = nullptr;
    ReplayTable().step[11] = nullptr;
    ForgetAdditionalStepData();
    NotebookTest::TearDown();
    oSetHost(nullptr);
  }
  Obj** Assume(const char* text) {
    Obj** s = CompiledStatement(text);
    Relayout();
    return s;
  }
  static oPoint Middle(Obj** o) { return oPoint{(Abs(o).left + Abs(o).right) / 2, MidV(o)}; }
  // Selects part and drags it with Ctrl held from its middle along path.
  void CtrlDrag(Obj** part, std::vector<oPoint> path) {
    ZeroTheSel();
    Select(part, kWhole);
    Relayout();
    mCommandModifier = 1;
    view->pressed = Middle(part);
    view->path = std::move(path);
    oDoubleClick = 0;
    NotebookClick(ViewContext(*nb, view), nb, view->pressed);
    mCommandModifier = 0;
  }
  // Removes every statement but the declarations.
  void Clear() {
    ZeroTheSel();
    Obj** t = MainTheory;
    for (int32_t i = (*t)->count - 1; i >= FirstProp(t); --i)
      if ((*SubObj(t, i))->type != 'V') DeleteObj(t, i, i + 1);
    Compile(t);
  }
  Notebook* nb = nullptr;
  TestView* view = nullptr;
};

// The strip one icon wide at the statement's left, and the one just right of the right side.
oPoint LeftStrip(Obj** statement) {
  DrawContext& dc = ShownContext();
  SettWhere(dc, statement);
  return oPoint{dc.tWhere.left + dc.dIconSize / 2, (dc.tWhere.top + dc.tWhere.bottom) / 2};
}

TEST_F(DragSolve, IsolateDropsMakeWhatTheCommandsMake) {
  // Each drop against the command it stands for, on the same selection: zone 1/2 the other
  // side (Move Over), zone 0 the left strip and zone 3 the right strip (Isolate, the part left
  // on the right).
  enum Place { kOtherSide, kRightStrip, kLeftStrip };
  const struct {
    const char* source;
    std::vector<int32_t> part;
    Place place;
    void (*command)(CommandContext&);
    bool flipped;
  } cases[] = {
      {"2*x+3=7", {0, 0, 1}, kOtherSide, DoMoveOver, false},
      {"2*x+3=7", {0, 0, 1}, kLeftStrip, DoIsolate, false},
      {"2*x+3=7", {0, 0, 1}, kRightStrip, DoIsolate, true},
      {"y=3+x", {1, 1}, kOtherSide, DoMoveOver, false},
      {"y=3+x", {1, 1}, kLeftStrip, DoIsolate, false},
      {"x^2=4", {0, 0}, kRightStrip, DoIsolate, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    Obj** s = Assume(c.source);
    Obj** part = PartAt(s, c.part);
    Obj** rel = SubObj(s, 0);
    const int32_t side = c.part[0];
    oPoint to{};
    if (c.place == kOtherSide) to = Middle(SubObj(rel, 1 - side));
    else if (c.place == kLeftStrip) to = LeftStrip(s);
    else to = oPoint{Abs(SubObj(rel, 1)).right + ShownContext().dIconSize / 2, MidV(rel)};
    CtrlDrag(part, {to});
    const std::string dropped = Outline(MainTheory);
    Clear();
    s = Assume(c.source);
    ZeroTheSel();
    Select(PartAt(s, c.part), kWhole);
    c.command(Here());
    std::string commanded = Outline(MainTheory);
    Clear();
    if (c.flipped) {
      // The isolated part ends on the right: x = R becomes R = x.
      EXPECT_NE(dropped, commanded);
      EXPECT_NE(dropped.find("= x"), std::string::npos) << dropped;
    } else {
      EXPECT_EQ(dropped, commanded);
    }
    EXPECT_NE(dropped, std::string("A ") + c.source);
  }
}

TEST_F(DragSolve, IsolateOffersNoDropOnItsOwnSide) {
  Obj** s = Assume("2*x+3=7");
  Obj** x = PartAt(s, {0, 0, 1});
  Obj** rel = SubObj(s, 0);
  ZeroTheSel();
  Select(x, kWhole);
  Relayout();
  oPoint own = Middle(SubObj(PartAt(s, {0}), 1));  // the 3, on x's side
  EXPECT_FALSE(TryIsolate(ShownContext(), *WorkingNotebook(), WorkingView(), &own, 0));
  oPoint other = Middle(SubObj(rel, 1));
  ASSERT_TRUE(TryIsolate(ShownContext(), *WorkingNotebook(), WorkingView(), &other, 0));
  // The highlight: the other side and a bar from the part to it.
  ASSERT_EQ(Session.ManHiliteRegion.size(), 2u);
  EXPECT_EQ(ZoneText(Session.ManHiliteRegion[0]), ZoneText(Abs(SubObj(rel, 1))));
  EXPECT_EQ(Session.ManHiliteRegion[1].bottom - Session.ManHiliteRegion[1].top, 2);
  EXPECT_EQ(Session.ManHiliteRegion[1].left, Abs(x).right);
  EXPECT_EQ(Session.ManHiliteRegion[1].right, Abs(SubObj(rel, 1)).left);
  // A whole left side: its own strip is no zone either; the right strip is.
  Obj** t = Assume("x=5");
  ZeroTheSel();
  Select(PartAt(t, {0}), kWhole);
  Relayout();
  oPoint strip = LeftStrip(t);
  EXPECT_FALSE(TryIsolate(ShownContext(), *WorkingNotebook(), WorkingView(), &strip, 0));
  oPoint right{Abs(PartAt(t, {1})).right + 2, MidV(SubObj(t, 0))};
  EXPECT_TRUE(TryIsolate(ShownContext(), *WorkingNotebook(), WorkingView(), &right, 0));
  // Feedback changes nothing.
  EXPECT_EQ(Outline(MainTheory), "A 2*x + 3 = 7; A x = 5");
}

TEST_F(DragSolve, IsolateDropRecordsItsStepAndReplays) {
  AutoSimplifyMode = 1;
  Obj** s = Assume("2*x+3=7");
  Obj** rel = SubObj(s, 0);
  CtrlDrag(PartAt(s, {0, 0, 1}), {oPoint{Abs(SubObj(rel, 1)).right + 2, MidV(rel)}});
  Obj** con = After(s);
  ASSERT_TRUE(con);
  EXPECT_EQ(ShowExpr(SubObj(con, 0)), "2 = x");
  ASSERT_GT(StepCount(con), 0);
  EXPECT_EQ(StepAt(con, StepCount(con) - 1)->code, 9);
  // The source changes: the replay isolates again and turns the result around as the drop
  // did (3 = x); substituted back, 2*3 + 3 = 9.
  SetObj(s, 0, ReadExpr("2*x+3=9", ExprReadOptions{true, MainTheory}));
  EqData(con)->flags |= kEquationOutOfDate;
  ReManipulateInstant(con);
  EXPECT_EQ(ShowExpr(SubObj(con, 0)), "3 = x");
}

TEST_F(DragSolve, CommuteDropsMoveTheRunWithinItsContainer) {
  const struct {
    const char* source;
    std::vector<int32_t> part;
    int32_t to;  // the place dropped on: before child `to` of the container (count: the end)
    const char* result;
    const char* selected;
  } cases[] = {
      {"a*x*b=y", {0, 1}, 0, "x*a*b = y", "0-1"},
      {"a*x*b=y", {0, 0}, 3, "x*b*a = y", "2-3"},
      // A negated term moves with its sign.
      {"a+b+-c=y", {0, 2, 0}, 0, "-c + a + b = y", "0-1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    Obj** s = Assume(c.source);
    Obj** container = PartAt(s, {0});
    const int32_t n = (*container)->count;
    const oZone cz = Abs(container);
    const oPoint at{c.to == 0 ? cz.left - 2
                    : c.to == n ? cz.right + 2
                                : (Abs(SubObj(container, c.to - 1)).right + Abs(SubObj(container, c.to)).left) / 2,
                    MidV(container)};
    CtrlDrag(PartAt(s, c.part), {at});
    Obj** con = After(s);
    ASSERT_TRUE(con);
    EXPECT_EQ(ShowExpr(SubObj(con, 0)), c.result);
    EXPECT_EQ(ShowExpr(SubObj(s, 0)).find(c.result), std::string::npos);
    EXPECT_EQ(WorkingSel()[0].obj, PartAt(con, {0}));
    const uint32_t w = WorkingSel()[0].where;
    EXPECT_EQ(std::to_string(RunStart(w)) + "-" + std::to_string(RunEnd(w)), c.selected);
    EXPECT_EQ(StepAt(con, StepCount(con) - 1)->code, 1035);
    Clear();
  }
}

TEST_F(DragSolve, CommuteOffersOnlyAllowedPlaces) {
  Obj** s = Assume("a*x*b=y");
  Obj** prod = PartAt(s, {0});
  ZeroTheSel();
  Select(PartAt(s, {0, 1}), kWhole);
  Relayout();
  // Its own place (either side of x) offers nothing; the place before a does.
  for (int32_t i : {0, 1}) {
    oPoint own{(Abs(SubObj(prod, i)).right + Abs(SubObj(prod, i + 1)).left) / 2, MidV(prod)};
    EXPECT_FALSE(TryCommute(ShownContext(), *WorkingNotebook(), WorkingView(), &own, 0)) << i;
  }
  oPoint before{Abs(prod).left - 2, MidV(prod)};
  ASSERT_TRUE(TryCommute(ShownContext(), *WorkingNotebook(), WorkingView(), &before, 0));
  EXPECT_EQ(Session.ManHiliteRow, 0);
  EXPECT_EQ(Session.ManHiliteCol, 2);
  // Far outside the product, no place.
  oPoint far{Abs(prod).right + 3 * ShownContext().dIconSize, MidV(prod)};
  EXPECT_FALSE(TryCommute(ShownContext(), *WorkingNotebook(), WorkingView(), &far, 0));
  // A matrix passes no other matrix: A of A*B*x offers no place after B.
  Obj** m = Assume("A*B*x=y");
  Obj** mp = PartAt(m, {0});
  ZeroTheSel();
  Select(SubObj(mp, 0), kWhole);
  Relayout();
  oPoint afterB{(Abs(SubObj(mp, 1)).right + Abs(SubObj(mp, 2)).left) / 2, MidV(mp)};
  EXPECT_FALSE(TryCommute(ShownContext(), *WorkingNotebook(), WorkingView(), &afterB, 0));
  EXPECT_EQ(Outline(MainTheory), "A a*x*b = y; A A*B*x = y");
}

TEST_F(DragSolve, CommuteDropReplaysWhenItsSourceChanges) {
  Obj** s = Assume("a*x*b=y");
  Obj** prod = PartAt(s, {0});
  CtrlDrag(SubObj(prod, 1), {oPoint{Abs(prod).left - 2, MidV(prod)}});
  Obj** con = After(s);
  ASSERT_TRUE(con);
  SetObj(s, 0, ReadExpr("a*x*c=z", ExprReadOptions{true, MainTheory}));
  EqData(con)->flags |= kEquationOutOfDate;
  ReManipulateInstant(con);
  EXPECT_EQ(ShowExpr(SubObj(con, 0)), "x*a*c = z");
}

TEST_F(DragSolve, TheCursorGrabsWhileTheSelectionIsDragged) {
  Obj** s = Assume("a*x*b=y");
  Obj** prod = PartAt(s, {0});
  auto* host = dynamic_cast<oHeadlessHost*>(&oHost());
  ASSERT_TRUE(host);
  mSetCursor(803);
  host->log.clear();
  CtrlDrag(SubObj(prod, 1), {oPoint{Abs(prod).left - 2, MidV(prod)}});
  // The dragging cursor while tracking, the one shown before afterwards.
  EXPECT_EQ(host->log, (std::vector<std::string>{"cursor 806", "cursor 803"}));
  EXPECT_EQ(mShownCursor(), 803);
}

}  // namespace
