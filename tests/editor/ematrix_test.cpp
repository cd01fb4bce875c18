// Matrices in editor trees: cell numbering, the layout of plain and ruled matrices, rules along
// boundaries, hit-testing of blocks, pasting a matrix over a block, and the matrix index word.
#include <gtest/gtest.h>

#include <string>

#include "core/assertion_log.h"
#include "core/errors.h"
#include "editor/echar.h"
#include "editor/ematrix.h"
#include "editor/esize.h"
#include "editor/estring.h"
#include "editor/eword.h"
#include "editor_fixture.h"
#include "typeset/display.h"
#include "typeset/display_metrics.h"

namespace {

// A box of a fixed size whose character ch (if any) lies at x = at.
class TBox : public eExpr {
 public:
  int32_t w = 0, h = 0, cc = 0, e = 0, at = 0;
  uint8_t ch = 0;
  TBox* dupBytes() const override { return oDupBytes(*this); }
  void size(DrawContext&) override {
    zone = {0, 0, w, h, cc, h};
    em = e;
    flags |= kSizeValid | kLaidOut;
  }
  int32_t whereChar(DrawContext&, uint8_t c) override { return c == ch && ch ? at : kNoChar; }
};

TBox* Box(int32_t w, int32_t h = 12, int32_t cc = 8, int32_t e = 16, uint8_t ch = 0, int32_t at = 0) {
  TBox* b = new TBox();
  InitExpr(b);
  b->init(0);
  b->w = w;
  b->h = h;
  b->cc = cc;
  b->e = e;
  b->ch = ch;
  b->at = at;
  return b;
}

template <class M>
M* Fill(M* m, int32_t w = 10) {
  for (int32_t i = 0; i < m->count; i++) m->set(i, Box(w));
  return m;
}

void Size(eExpr* e) {
  InvalUnder(e);
  SetGuideVars(0, 0, 0, 0);
  e->size(Metrics);
}

int32_t Lines(const std::string& log) {
  int32_t n = 0;
  for (size_t at = log.find("lineTo("); at != std::string::npos; at = log.find("lineTo(", at + 1)) n++;
  return n;
}

class Matrices : public ::testing::Test {
 protected:
  TPort port;
  void SetUp() override {
    ResetTypeStyles();
    oResetAssertionLog();
    Metrics.SizePort = &port;
    eWhere[0] = eWhere[1] = 0;
  }
  void TearDown() override {
    eHooks() = EditorHooks{};
    Metrics.DrawPort = nullptr;
    Metrics.SizePort = nullptr;
  }
};

TEST_F(Matrices, CellsAreNumberedRowByRowAndFilledWithPlaceholders) {
  eSimpMatrix* m = eNewFilledMatrix(2, 3);
  EXPECT_EQ(m->count, 6);
  EXPECT_EQ(m->getMat(1, 0), m->get(3));
  EXPECT_EQ(m->get(3)->parent, m);
  EXPECT_EQ(m->get(3)->index, 3);
  for (int32_t i = 0; i < 6; i++) {
    ASSERT_TRUE(m->get(i)->isString());
    EXPECT_STREQ(static_cast<eWord*>(m->get(i)->get(0))->text(), "?");
  }
  EXPECT_EQ(m->getMat(2, 0), nullptr);
  delete m;
}

TEST_F(Matrices, PlainLayoutSharesColumnWidthsAndRowHeights) {
  // Cells 10 wide, 12 high, centre line 8, em 16: a row is em/8 + 8 + 0 above and em/8 + 4 + 1
  // below the centre line, a column em/4 + 10 + 1 wide.
  eSimpMatrix* m = Fill(eNewMatrix(2, 2));
  Size(m);
  const int32_t rowPitch = 16 / 8 + 8 + 16 / 8 + 4 + 1, colWidth = 16 / 4 + 10 + 1;
  EXPECT_EQ(m->getMat(1, 0)->zone.top - m->getMat(0, 0)->zone.top, rowPitch);
  EXPECT_EQ(m->getMat(0, 1)->zone.left - m->getMat(0, 0)->zone.left, colWidth);
  EXPECT_EQ(m->zone.right, 2 * colWidth);
  EXPECT_EQ(m->zone.bottom, 2 * rowPitch);
  // Even rows: halfway between the first row's bottom and the second row's top.
  EXPECT_EQ(m->zone.math, (m->getMat(0, 0)->zone.bottom + m->getMat(1, 0)->zone.top) / 2);
  EXPECT_EQ(m->zone.math, 16);
  delete m;

  // Odd rows: the middle row's centre line; a wide cell widens every column.
  eSimpMatrix* t = Fill(eNewMatrix(3, 3));
  t->setMat(2, 2, Box(30));
  Size(t);
  EXPECT_EQ(t->zone.math, t->getMat(1, 0)->zone.top + 8);
  const int32_t wide = 16 / 4 + 30 + 1;
  EXPECT_EQ(t->getMat(0, 0)->zone.left, (wide - 10) / 2);
  EXPECT_EQ(t->getMat(0, 1)->zone.left, wide + (wide - 10) / 2);
  EXPECT_EQ(t->zone.right, 3 * wide);
  delete t;
}

TEST_F(Matrices, AMatrixWithoutRowsSizesAsAnEmptyBox) {
  eSimpMatrix* m = eNewMatrix(0, 3);
  Size(m);
  EXPECT_EQ(m->zone.right, 0);
  EXPECT_EQ(m->zone.bottom, 0);
  EXPECT_TRUE(m->flags & kSizeValid);
  delete m;
}

TEST_F(Matrices, RuledLayout) {
  // Tight edges: the cell plus the rule thickness t = max(1, em/32) on each side.
  eDxMatrix* one = eNewDxMatrix(1, 1, nullptr);
  one->tightEdges = 1;
  one->set(0, Box(10));
  Size(one);
  EXPECT_EQ(one->zone.right, 10 + 2);
  EXPECT_EQ(one->zone.bottom, 12 + 2);
  EXPECT_EQ(one->get(0)->zone.left, 1);
  EXPECT_EQ(one->get(0)->zone.top, 1);
  delete one;

  // Shared widths: every column as wide as the widest plus margins (em/8 each side) and t.
  eDxMatrix* two = eNewDxMatrix(1, 2, nullptr);
  two->set(0, Box(10));
  two->set(1, Box(30));
  Size(two);
  const int32_t col = 30 + 2 * (16 / 8) + 1;
  EXPECT_EQ(two->colBounds()[1], col);
  EXPECT_EQ(two->colBounds()[2], 2 * col);
  EXPECT_EQ(two->zone.right, 2 * col + 1);
  EXPECT_EQ(two->leftOffset(1), col);
  // Centred: the narrow cell sits in the middle of its column.
  EXPECT_EQ(two->get(0)->zone.left + 5, col / 2 + 1);
  delete two;

  // Aligned on '=': the first '=' of every cell of the column lies at one x.
  eDxMatrix* eq = eNewDxMatrix(3, 1, nullptr);
  eq->colAlign = '=';
  eq->set(0, Box(20, 12, 8, 16, '=', 5));
  eq->set(1, Box(40, 12, 8, 16, '=', 31));
  eq->set(2, Box(24, 12, 8, 16, '=', 12));
  Size(eq);
  const int32_t x = eq->get(0)->zone.left + 5;
  EXPECT_EQ(eq->get(1)->zone.left + 31, x);
  EXPECT_EQ(eq->get(2)->zone.left + 12, x);
  delete eq;

  // 9 rows and 8 columns lay out from heap scratch arrays (freed: the sanitizer watches).
  eDxMatrix* big = Fill(eNewDxMatrix(9, 8, nullptr));
  big->ownRowHeights = 1;
  Size(big);
  for (int32_t r = 0; r < 9; r++) EXPECT_LT(big->rowBounds()[r], big->rowBounds()[r + 1]);
  EXPECT_EQ(big->zone.bottom, big->rowBounds()[9] + 1);
  EXPECT_EQ(big->topOffset(4), big->rowBounds()[4]);
  delete big;
}

TEST_F(Matrices, RulesFollowTheRuleWords) {
  struct Case {
    const char* name;
    int32_t rows, cols;
    int32_t rowRule0, colRule0;
    int32_t segments;
  } cases[] = {
      {"solid top rule over eight of nine columns", 1, 9, 0x5555, 0, 8},
      {"solid top rule over four columns", 1, 4, 0x5555, 0, 4},
      {"left edge over row 0 only", 2, 2, 0, 0x1, 1},
      {"no rules", 2, 2, 0, 0, 0},
  };
  for (const Case& c : cases) {
    eDxMatrix* m = Fill(eNewDxMatrix(c.rows, c.cols, nullptr));
    m->rowRules[0] = c.rowRule0;
    m->colRules[0] = c.colRule0;
    Size(m);
    port.log.clear();
    DrawExpr(Metrics, m, &port, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(Lines(port.log), c.segments) << c.name << ": " << port.log;
    delete m;
  }
  // A ninth row boundary never gets a rule: nine rows with every word set draw eight.
  eDxMatrix* tall = Fill(eNewDxMatrix(9, 1, nullptr));
  for (int32_t& w : tall->rowRules) w = 1;
  Size(tall);
  port.log.clear();
  DrawExpr(Metrics, tall, &port, 0, 0, 0, 0, 0, 0);
  EXPECT_EQ(Lines(port.log), 8);
  delete tall;
  // Styles 2 and 3 draw the same segment in the same way.
  std::string drawn[2];
  for (int32_t style = 2; style <= 3; style++) {
    eDxMatrix* m = Fill(eNewDxMatrix(1, 1, nullptr));
    m->rowRules[0] = style;
    Size(m);
    port.log.clear();
    port.styles.clear();
    DrawExpr(Metrics, m, &port, 0, 0, 0, 0, 0, 0);
    drawn[style - 2] = port.log + port.styles;
    delete m;
  }
  EXPECT_EQ(drawn[0], drawn[1]);
  EXPECT_NE(drawn[0].find("style(1)"), std::string::npos) << drawn[0];
}

TEST_F(Matrices, RowChangesMoveCellsAndLeaveRuleWordsAtTheirBoundaries) {
  eDxMatrix* m = Fill(eNewDxMatrix(2, 2, nullptr));
  m->rowRules[1] = 0x5;
  m->colAlign = 2;
  eExpr* topLeft = m->getMat(0, 0);
  eSimpString* row = eNewStr1(m);
  eMatrix* grown = m->replaceRow(0, 0, 1);  // m is gone
  ASSERT_TRUE(grown->isDxMatrix());
  EXPECT_EQ(row->get(0), grown);
  EXPECT_EQ(grown->rows, 3);
  EXPECT_EQ(grown->getMat(0, 0), nullptr);
  EXPECT_EQ(grown->getMat(1, 0), topLeft);
  auto* d = static_cast<eDxMatrix*>(grown);
  EXPECT_EQ(d->rowRules[1], 0x5);
  EXPECT_EQ(d->colAlign, 2);
  eMatrix* narrow = grown->replaceCol(0, 1, 0);
  EXPECT_EQ(narrow->columns, 1);
  EXPECT_EQ(narrow->rows, 3);
  EXPECT_EQ(row->get(0), narrow);
  delete row;
}

TEST_F(Matrices, ClicksSelectBlocksByTheQuarterRule) {
  // A 2 x 2 matrix in a row; cell (0, 0) holds a narrow box so that its column has room beside it.
  eSimpMatrix* m = eNewMatrix(2, 2);
  m->set(0, eNewStr1(Box(2)));
  for (int32_t i = 1; i < 4; i++) m->set(i, eNewStr1(Box(10)));
  eSimpString* row = eNewStr1(m);
  Size(row);
  auto click = [&](oPoint a, oPoint b) {
    esel s{};
    eWhere[0] = m->zone.left;
    eWhere[1] = m->zone.top;
    eWhere[2] = m->zone.right;
    eWhere[3] = m->zone.bottom;
    m->click(Metrics, &a, &b, &s);
    return s;
  };
  const int32_t L = m->zone.left, T = m->zone.top;
  const int32_t b1 = T + m->topOffset(1), b2 = T + m->topOffset(2);
  const int32_t c2 = L + m->leftOffset(2);
  // A drag over both columns ending less than a quarter into row 1 holds row 0 only.
  esel s = click({L, T}, {c2 - 1, b1 + (b2 - b1) / 4 - 1});
  EXPECT_EQ(s.node, m);
  EXPECT_EQ(s.from, 0);
  EXPECT_EQ(s.to, 2);
  EXPECT_EQ(s.from2, 0);
  EXPECT_EQ(s.to2, 1);
  // Further in, the whole matrix: it is selected as one item of its row.
  s = click({L, T}, {c2 - 1, b1 + (b2 - b1) / 4 + 2});
  EXPECT_EQ(s.node, row);
  EXPECT_EQ(s.from, 0);
  EXPECT_EQ(s.to, 1);
  // In cell (0, 0) beside its content: the cell's whole content.
  eExpr* cell = m->getMat(0, 0);
  s = click({L + cell->zone.left - 2, T + (b1 - T) / 2}, {L + cell->zone.left - 2, T + (b1 - T) / 2});
  EXPECT_EQ(s.node, cell);
  EXPECT_EQ(s.from, 0);
  EXPECT_EQ(s.to, 1);
  // A double click selects all cells.
  eDoubleClick = 1;
  s = click({L + 1, T + 1}, {L + 1, T + 1});
  eDoubleClick = 0;
  EXPECT_EQ(s.node, row);
  // The highlight of a block follows the boundaries.
  esel block = {m, 1, 2, 0, 1};
  eWhere[0] = 100;
  eWhere[1] = 50;
  m->getHiliteArea(Metrics, &block);
  EXPECT_EQ(eWhere[0], 100 + m->leftOffset(1));
  EXPECT_EQ(eWhere[2], 100 + m->leftOffset(2));
  EXPECT_EQ(eWhere[1], 50);
  EXPECT_EQ(eWhere[3], 50 + m->topOffset(1));
  delete row;
}

// The character of a cell's first leaf.
uint8_t Mark(eExpr* cell) {
  auto* leaf = cell && cell->count ? dynamic_cast<TLeaf*>(cell->get(0)) : nullptr;
  return leaf ? leaf->ch : 0;
}

TEST_F(Matrices, PastingAMatrixOverABlockTilesIt) {
  eSimpMatrix* target = eNewFilledMatrix(3, 5);
  eSimpString* row = eNewStr1(target);
  eSimpMatrix* piece = eNewMatrix(1, 2);
  piece->set(0, eNewStr1(NewLeaf('a', 0, 10)));
  piece->set(1, eNewStr1(NewLeaf('b', 0, 10)));
  esel block = {target, 1, 5, 0, 2};
  piece->insertIntoMatrix(&block, target);
  EXPECT_EQ(InsertedSel.node, target);
  for (int32_t r = 0; r < 3; r++)
    for (int32_t c = 0; c < 5; c++) {
      const uint8_t want = r < 2 && c >= 1 ? ((c - 1) % 2 ? 'b' : 'a') : 0;
      EXPECT_EQ(Mark(target->getMat(r, c)), want) << r << "," << c;
    }
  // Over whole columns: the columns become as many as the piece has.
  piece = eNewMatrix(1, 2);
  piece->set(0, eNewStr1(NewLeaf('x', 0, 10)));
  piece->set(1, eNewStr1(NewLeaf('y', 0, 10)));
  esel cols = {target, 0, 1, 0, 3};
  piece->insertIntoMatrix(&cols, target);  // target is gone
  eMatrix* wider = static_cast<eMatrix*>(row->get(0));
  EXPECT_EQ(wider->columns, 6);
  EXPECT_EQ(Mark(wider->getMat(2, 0)), 'x');
  EXPECT_EQ(Mark(wider->getMat(2, 1)), 'y');
  EXPECT_EQ(Mark(wider->getMat(0, 3)), 'b');
  delete row;
}

TEST_F(Matrices, TheIndexWordNumbersTheCell) {
  eHooks().getAbstractFont = [](esel*, tsts* s) { ZeroTypeStyle(s); };
  eSimpMatrix* m = eNewFilledMatrix(3, 4);
  eHeader* root = eNewHeader(eNewStr1(m), nullptr);
  esel in = {m->getMat(2, 3), 0, 0, 0, 0};
  struct Case {
    int32_t start, rowFactor, colFactor;
    const char* want;
  } cases[] = {{1, 1, 1, "6"}, {0, 1, 0, "2"}, {1, 0, 1, "4"}, {5, -1, 1, "6"}};
  for (const Case& c : cases) {
    eExpr* w = DoInsertIJ(&in, c.start, 0, c.rowFactor, c.colFactor);
    ASSERT_TRUE(w->isWord());
    EXPECT_STREQ(static_cast<eWord*>(w)->text(), c.want);
    delete w;
  }
  // A nest depth beyond the matrices met takes the outermost.
  eExpr* w = DoInsertIJ(&in, 1, 3, 1, 1);
  EXPECT_STREQ(static_cast<eWord*>(w)->text(), "6");
  delete w;
  // Outside any matrix: 13171.
  esel out = {root->get(0), 0, 0, 0, 0};
  EXPECT_EQ(oCatchError([&] { delete DoInsertIJ(&out, 1, 0, 1, 1); }), kErrNotInMatrix);
  esel none = {nullptr, 0, 0, 0, 0};
  EXPECT_EQ(oCatchError([&] { delete DoInsertIJ(&none, 1, 0, 1, 1); }), kErrNotInMatrix);
  delete root;
}

}  // namespace
