// The outline commands on a real notebook's selection: collapse and expand, the outline toggle,
// indenting, collapse all and the drag of rows.
#include <initializer_list>
#include <string>

#include "core/effects.h"
#include "core/errors.h"
#include "expr/rows.h"
#include "expr/tree_ops.h"
#include "expr_text.h"
#include "commands/outline_commands.h"
#include "notebook/notebook.h"
#include "notebook/selection.h"
#include "notebook/session.h"
#include "notebook_fixture.h"
#include "typeset/display_metrics.h"
#include "typeset/size_draw.h"

namespace {

class OutlineCommandsTest : public NotebookTest {
 protected:
  void SetUp() override {
    NotebookTest::SetUp();
    NewActive();
    UseEngineDefaults();
  }
  // Appends statements at the given levels (255 inline).
  void Fill(std::initializer_list<int32_t> levels) {
    for (int32_t l : levels)
      InsertObj(MainTheory, (*MainTheory)->count, NewTestStatement('A', static_cast<uint8_t>(l)));
  }
  Obj** At(int32_t k) { return SubObj(MainTheory, FirstProp(MainTheory) + k); }
  void SelectOnly(Obj** obj, uint32_t where = kWhole) {
    ZeroTheSel();
    Select(obj, where);
  }
  std::string Levels() { return OutlineLevels(MainTheory); }
  static bool Collapsed(Obj** obj) { return ((*obj)->flags & kFlagCollapsed) != 0; }
  static oZone Zone(Obj** obj) {
    SettWhere(ShownContext(), obj);
    return ShownContext().tWhere;
  }
};

TEST_F(OutlineCommandsTest, CollapseAndExpandTheSelection) {
  EXPECT_EQ(oCatchError([] { DoCollapse(Here(1)); }), kErrNothingSelected);
  Fill({0, 1, 0, 0});
  SetObj(At(3), 0, ReadExpr("a + b", ExprReadOptions{true, MainTheory}));
  Obj** sum = SubObj(At(3), 0);
  // A row with kids collapses; one without stays expanded; an expression collapses.
  SelectOnly(At(0));
  Select(At(2), kWhole);
  Select(sum, kWhole);
  ASSERT_EQ(ActiveSelCount(), 3);
  DoCollapse(Here(1));
  EXPECT_TRUE(Collapsed(At(0)));
  EXPECT_FALSE(Collapsed(At(2)));
  EXPECT_TRUE(Collapsed(sum));
  EXPECT_TRUE(WorkingNotebook()->changed);
  // A locked row keeps its state.
  (*At(0))->flags |= kFlagLocked;
  DoCollapse(Here(0));
  EXPECT_TRUE(Collapsed(At(0)));
  EXPECT_FALSE(Collapsed(sum));
}

// Expanding inside a collapsed sum shows a term more and scrolls the sum's picture in the view
// after it. When the last term already shows only the range moves.
TEST_F(OutlineCommandsTest, ExpandingInsideACollapsedSum) {
  Fill({0});
  SetObj(At(0), 0, ReadExpr("a + b + c + d + e", ExprReadOptions{true, MainTheory}));
  Obj** sum = SubObj(At(0), 0);
  (*sum)->flags |= kFlagCollapsed;
  (*sum)->level = 4;
  SelectOnly(sum, 5 << 16 | 6);
  DoCollapse(Here(0));
  EXPECT_EQ(WorkingSel()[0].where, 4u);
  EXPECT_TRUE(Collapsed(sum));

  (*sum)->level = 1;
  SelectOnly(sum, 2 << 16 | 5);
  EXPECT_EQ(oCatchError([] { DoCollapse(Here(0)); }), 0);
  EXPECT_EQ((*sum)->level, 2);
  EXPECT_EQ(WorkingSel()[0].where, static_cast<uint32_t>(3 << 16 | 5));
}

TEST_F(OutlineCommandsTest, OutlineTogglesRowsWithKids) {
  Fill({0, 1, 0});
  SelectOnly(At(0));
  Select(At(2), kWhole);
  (*At(2))->flags |= kFlagCollapsed;  // no kids: cleared
  EXPECT_TRUE(DoOutline(Here()));
  EXPECT_TRUE(Collapsed(At(0)));
  EXPECT_FALSE(Collapsed(At(2)));
  EXPECT_TRUE(DoOutline(Here()));
  EXPECT_FALSE(Collapsed(At(0)));
  (*At(0))->flags |= kFlagLocked;
  EXPECT_FALSE(DoOutline(Here()));
  EXPECT_FALSE(Collapsed(At(0)));
}

TEST_F(OutlineCommandsTest, IndentingReselectsTheStatement) {
  int32_t beeps = 0;
  oEffects().beep = [&beeps](int16_t) { ++beeps; };
  Fill({0, 0});
  Obj** p = At(1);
  const struct {
    void (*command)(CommandContext&);
    const char* levels;
  } steps[] = {
      {IndentRight, "0 1"}, {IndentRight, "0 i"}, {IndentLeft, "0 1"},  // inline: its row start's kid
      {IndentLeft, "0 0"},  {IndentLeft, "0 0"},                        // level 0 beeps
  };
  for (const auto& s : steps) {
    SelectOnly(SubObj(p, 0));
    s.command(Here(0));
    EXPECT_EQ(Levels(), s.levels);
    EXPECT_EQ(WorkingSel()[0].obj, p);
    EXPECT_EQ(WorkingSel()[1].obj, nullptr);
  }
  EXPECT_EQ(beeps, 1);
  // The first statement of its theory is only reselected.
  SelectOnly(SubObj(At(0), 0));
  IndentRight(Here(0));
  EXPECT_EQ(Levels(), "0 0");
  EXPECT_EQ(WorkingSel()[0].obj, At(0));
  EXPECT_EQ(beeps, 1);
  // Indented under a deeper row of a collapsed one, the statement is exposed.
  Fill({1, 2, 0});
  (*At(1))->flags |= kFlagCollapsed;
  SelectOnly(At(4));
  IndentRight(Here(0));
  EXPECT_EQ(Levels(), "0 0 1 2 1");
  EXPECT_FALSE(Collapsed(At(1)));
}

TEST_F(OutlineCommandsTest, CollapseAllLeavesExpressionsAlone) {
  Fill({0, 1, 0, 0});
  SetObj(At(1), 0, ReadExpr("a + b", ExprReadOptions{true, MainTheory}));
  Obj** sum = SubObj(At(1), 0);
  (*sum)->flags |= kFlagCollapsed;
  SelectOnly(At(2));
  DoCollapseAll(Here(1));
  EXPECT_TRUE(Collapsed(At(0)));
  EXPECT_FALSE(Collapsed(At(2)));  // no kids
  EXPECT_TRUE(Collapsed(sum));     // left alone
  EXPECT_EQ(WorkingSel()[0].obj, nullptr);
  DoCollapseAll(Here(0));
  EXPECT_FALSE(Collapsed(At(0)));
  EXPECT_FALSE(Collapsed(sum));
}

TEST_F(OutlineCommandsTest, DraggingRows) {
  Fill({0, 0, 1, 2});
  SizeTree(ShownContext(), MainTheory, 0);
  // Over row 0's inline zone the drop zone is highlighted with row 0's icon square.
  SelectOnly(At(1));
  oZone r0 = Zone(At(0));
  ASSERT_TRUE(TryOutline(ShownContext(), *WorkingNotebook(), WorkingView(), oPoint{r0.right, r0.top + 2}, false));
  ASSERT_EQ(Session.ManHiliteRegion.size(), 2u);
  EXPECT_EQ(Session.ManHiliteRegion[0].left, r0.right - 4);
  EXPECT_EQ(Session.ManHiliteRegion[1].left, r0.left);
  EXPECT_EQ(Levels(), "0 0 1 2");
  EXPECT_FALSE(TryOutline(ShownContext(), *WorkingNotebook(), WorkingView(), oPoint{r0.right + 500, r0.bottom + 500}, false));
  // Dropped on row 0's kid zone, row 1 and its kids go one level deeper, still selected.
  ASSERT_TRUE(TryOutline(ShownContext(), *WorkingNotebook(), WorkingView(), oPoint{r0.left + ShownContext().dIconSize + 1, r0.bottom}, true));
  EXPECT_EQ(Levels(), "0 1 2 3");
  EXPECT_EQ(WorkingSel()[0].obj, At(1));
}

}  // namespace
