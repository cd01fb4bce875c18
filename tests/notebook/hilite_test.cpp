// Highlight zones by kind, showing and hiding the highlight, and the caret region.
#include <cstring>
#include <string>
#include <vector>

#include "expr/constructors.h"
#include "expr/leaves.h"
#include "expr/theories.h"
#include "expr/tree_ops.h"
#include "expr_text.h"
#include "notebook/notebook.h"
#include "notebook/selection.h"
#include "notebook/session.h"
#include "notebook_fixture.h"
#include "typeset/display.h"
#include "typeset/display_metrics.h"
#include "typeset/size_draw.h"

namespace {

// Sets the zone by hand and marks it valid, so the tests choose the geometry. Zones are relative
// to the parent: absolute coordinates come from adding the offsets of the enclosing objects.
void Place(Obj** o, oZone z) {
  ObjZone(o) = z;
  (*o)->flags |= kFlagSizeValid;
}

class HiliteTest : public NotebookTest {
 protected:
  void SetUp() override {
    NotebookTest::SetUp();
    nb = NewActive(&view);
    SetSizePort(Metrics, view);
    Place(MainTheory, oZone{0, 0, 600, 600, 0, 0});
  }
  // A statement at (0, top) relative to the main theory, 200 x 40, holding text at (10, 10).
  Obj** Stmt(const char* text, int32_t top, uint8_t level = 0) {
    Obj** s = NewTestStatement('A', level);
    AppendProp(s, MainTheory);
    (*s)->level = level;
    SetObj(s, 0, ReadExpr(text));
    Place(s, oZone{0, top, 200, top + 40, 20, 30});
    // Placed again after the statement is attached and filled, so the theory ends with this zone
    // and the valid flag whatever those calls did to it.
    Place(MainTheory, oZone{0, 0, 600, 600, 0, 0});
    return s;
  }
  oZone Zone(Obj** o, uint32_t where) {
    oZone z;
    OneSelZone(Metrics, o, where, &z);
    return z;
  }
  Notebook* nb = nullptr;
  TestView* view = nullptr;
};

TEST_F(HiliteTest, ShowingTwiceInvertsOnce) {
  Obj** s = Stmt("x", 0);
  Place(SubObj(s, 0), oZone{10, 10, 30, 30, 10, 15});
  // Hides the highlight before the selection changes, so the first HiliteSel(1) below starts from
  // the hidden state.
  HiliteSel(0);
  Select(SubObj(s, 0), kWhole);
  rec.Clear();
  HiliteSel(1);
  HiliteSel(1);
  EXPECT_EQ(rec.calls, std::vector<std::string>{"hilite 10 10 30 30"});
  HiliteSel(0);
  EXPECT_EQ(rec.calls.size(), 2u);
  EXPECT_EQ(rec.calls[1], rec.calls[0]);  // its own inverse
}

TEST_F(HiliteTest, CaretAndParenthesesOfASum) {
  Obj** s = Stmt("(a + b)*c", 0);
  Obj** product = SubObj(s, 0);
  Obj** sum = SubObj(product, 0);
  Place(product, oZone{10, 0, 150, 32, 16, 24});
  Place(sum, oZone{8, 0, 100, 32, 16, 24});
  ASSERT_TRUE(NeedsParens(product, sum));
  // The widening on each side is a sixteenth of the sum's height, here 2, plus dFour.
  int32_t widen = 32 / 16 + Metrics.dFour;
  int32_t left = 18, right = 110;  // absolute: statement 0 + product 10 + sum 8
  // The caret stands outside the left parenthesis and has no width, so both its edges are left -
  // widen.
  oZone before = Zone(sum, kCaretBefore);
  EXPECT_EQ(before.left, left - widen);
  EXPECT_EQ(before.right, left - widen);
  oZone parens = Zone(sum, kWholeParens);
  EXPECT_EQ(parens.left, left - widen);
  EXPECT_EQ(parens.right, right + widen);
  EXPECT_EQ(Zone(sum, kWhole).left, left);
}

TEST_F(HiliteTest, RunsOfTextLeaves) {
  const int32_t* plain = WorkingPrefs()->plainFonts;
  struct Case { const char* text; uint8_t kind; uint32_t where; int32_t from, to; };
  // The literal is split because a hex escape takes in every hex digit after it: unsplit, the 3
  // and 4 would join \x90.
  const char mark[] = "12\x90" "34";
  // The symbol's two edges are shifted by this eighth; the number's are not. Its run ends after
  // four of five bytes: three measured at size 0, then "3" at size 2.
  int32_t e8 = Metrics.dEighthSize[0];
  const Case cases[] = {
      {"alpha", '\'', RunCode(1, 3), TxtWidth(Metrics, 0, plain, "alpha", 1) + e8,
       TxtWidth(Metrics, 0, plain, "alpha", 3) + e8},
      // after the exponent mark the digits are measured at the smallest size
      {mark, 'n', RunCode(0, 4), 0, TxtWidth(Metrics, 0, plain, mark, 3) + TxtWidth(Metrics, 2, plain, "3", 1)},
  };
  for (const Case& c : cases) {
    Obj** s = Stmt("x", 0);
    Obj** leaf = c.kind == 'n' ? NewNum(c.text) : NewSym(c.text);
    SetObj(s, 0, leaf);
    Place(leaf, oZone{10, 10, 300, 30, 10, 15});
    oZone z = Zone(leaf, c.where);
    EXPECT_EQ(z.left, 10 + c.from) << c.text;
    EXPECT_EQ(z.right, 10 + c.to) << c.text;
    EXPECT_EQ(z.top, 10);
    EXPECT_EQ(z.bottom, 30);
  }
}

TEST_F(HiliteTest, MatrixBlocksAreCellsOfAUniformGrid) {
  Obj** s = Stmt("[a, bbbbbbb, c; d, e, f; g, h, i]", 0);
  Obj** m = SubObj(s, 0);
  Place(m, oZone{10, 20, 100, 80, 30, 40});
  // Rows 1 to 3 and columns 0 to 2, ends excluded. The 90 x 60 matrix has 30 x 20 cells, so the
  // block runs from 10 to 10 + 60 across and from 20 + 20 to 80 down, whatever the length of an
  // entry.
  SetMatSel(WorkingSel(), m, 1, 0, 3, 2);
  oZone z = Zone(m, WorkingSel()[0].where);
  EXPECT_EQ(ZoneText(z), "10 40 70 80");

  Obj** row = SubObj(Stmt("[a, b, c]", 100), 0);
  Place(row, oZone{0, 0, 90, 20, 10, 15});
  const int32_t lefts[3] = {0, 30, 60}, rights[3] = {20, 50, 90};
  // These cells have uneven gaps, so the edges of the middle one fall halfway across them, at 25
  // and 55, not at thirds of the row.
  for (int32_t i = 0; i < 3; ++i) Place(SubObj(row, i), oZone{lefts[i], 0, rights[i], 20, 10, 15});
  SetMatSel(WorkingSel(), row, 0, 1, 1, 2);
  z = Zone(row, WorkingSel()[0].where);
  EXPECT_EQ(z.left, (20 + 30) / 2);
  EXPECT_EQ(z.right, (50 + 60) / 2);
  ZeroSel(WorkingSel());
}

TEST_F(HiliteTest, TwoCaretsBlinkAsOneRegion) {
  Obj** s = Stmt("x + y", 0);
  Obj** sum = SubObj(s, 0);
  Place(sum, oZone{10, 10, 100, 30, 10, 15});
  Place(SubObj(sum, 0), oZone{0, 0, 20, 20, 10, 15});
  Place(SubObj(sum, 1), oZone{60, 0, 90, 20, 10, 15});
  HiliteSel(0);
  Select(SubObj(sum, 0), kCaretBefore);
  Select(SubObj(sum, 1), kCaretAfter);
  HiliteSel(1);
  ASSERT_NE(WorkingHilite().blink, nullptr);
  EXPECT_EQ(WorkingHilite().blink->zones.size(), 2u);
  EXPECT_EQ(WorkingHilite().blinkThere, 1);
  HiliteSel(0);
  // Selecting the same caret again removes it, leaving only the one after the second term.
  Select(SubObj(sum, 0), kCaretBefore);  // toggled off
  HiliteSel(1);
  ASSERT_NE(WorkingHilite().blink, nullptr);
  ASSERT_EQ(WorkingHilite().blink->zones.size(), 1u);
  // The second term ends at 10 + 90 = 100, and its caret is the one-unit strip inside that edge.
  EXPECT_EQ(ZoneText(WorkingHilite().blink->zones[0]), "99 10 100 30");
  rec.Clear();
  nb->blink();
  EXPECT_EQ(rec.calls, std::vector<std::string>{"invert 99 10 100 30"});
  EXPECT_EQ(WorkingHilite().blinkThere, 0);
}

TEST_F(HiliteTest, StatementsCoverTheirVisibleOutlineKids) {
  Obj** parent = Stmt("a", 0);
  Obj** kid = Stmt("b", 40, 1);
  Obj** hidden = Stmt("c", 80, 1);
  Stmt("d", 120);  // the next statement at the parent's level ends the range
  (*kid)->flags |= kFlagCollapsed;
  (*hidden)->flags |= kFlagHidden;
  // The visible kid ends at 80 and the zone three units below it; the hidden one, reaching 120,
  // adds nothing.
  EXPECT_EQ(ZoneText(Zone(parent, kWhole)), "0 0 200 83");
  (*parent)->flags |= kFlagCollapsed;
  // The statement after the kid has the same level 1, so its range is empty although it is flagged
  // collapsed.
  EXPECT_EQ(ZoneText(Zone(kid, kWhole)), "0 40 200 80");  // no kids: its own zone
}

TEST_F(HiliteTest, PointInSelSkipsEntriesOfUnknownKind) {
  Obj** s = Stmt("x", 0);
  Place(SubObj(s, 0), oZone{10, 10, 30, 30, 10, 15});
  Obj** odd = NewObj(0x7F, 0);
  // Entries are written directly, the unknown kind first, so the search must pass it to reach x.
  // The null entry ends the list.
  WorkingSel()[0] = Sel{odd, kWhole};
  WorkingSel()[1] = Sel{SubObj(s, 0), kWhole};
  WorkingSel()[2] = Sel{nullptr, 0};
  oPoint p{15, 15};
  Obj** hit = nullptr;
  EXPECT_TRUE(PointInSel(Metrics, &p, nullptr, &hit));
  EXPECT_EQ(hit, SubObj(s, 0));
  EXPECT_TRUE(Logged("OBJ_LASTTYPE"));
  // The selection still points to odd, so it is cleared before odd is disposed. No statement holds
  // odd, so the test frees it.
  ZeroSel(WorkingSel());
  _DisposeObjHandle(odd);
}

}  // namespace
