// Structural equality of editor nodes and the searches built on it.
#include "editor/efind.h"

#include <gtest/gtest.h>

#include <memory>

#include "editor/echar.h"
#include "editor/edxstring.h"
#include "editor/ematrix.h"
#include "editor/estring.h"
#include "editor/etemplates.h"
#include "editor/eword.h"
#include "typeset/display_metrics.h"

namespace {

// Builds small expression trees by hand and checks what equal, eFind and eFindWord make of them.
// Style feeds W, the words from W go into Row, and rows fill fractions, templates and matrix
// cells, so a whole tree is one nested call. The tests keep just the root of each tree in a
// unique_ptr. A successful eFind overwrites the selection it was given, so each search starts from
// a fresh esel.
tsts Style(const char* family, uint8_t italic) {
  tsts s{};
  ZeroTypeStyle(&s);
  SetTypeStyleFamily(&s, family);
  s.italic = italic;
  return s;
}

eWord* W(const char* text, const char* family = "Times", uint8_t color = 0) {
  tsts s = Style(family, 0);
  return eNewWord(text, 0, &s, color);
}

eSimpString* Row(std::initializer_list<eExpr*> items) {
  eSimpString* s = eNewString(static_cast<int32_t>(items.size()));
  int32_t i = 0;
  for (eExpr* e : items) s->set(i++, e);
  return s;
}

// Cells are set by flat index, and each gets a row and word of its own. Returning the same pointer
// lets a plain or a ruled matrix be filled inside a Row call.
eMatrix* Filled(eMatrix* m) {
  for (int32_t i = 0; i < m->rows * m->columns; i++) m->set(i, Row({W("1")}));
  return m;
}

TEST(EditorEquality, ComparesStructureAndTextNotStyle) {
  tsts plain = Style("*", 2);
  // The first two words differ in family and colour but not in text; the third differs in its last
  // letter.
  std::unique_ptr<eExpr> abc(W("abc", "Times", 0)), other(W("abc", "Helvetica", 0xE0)), abd(W("abd"));
  std::unique_ptr<eExpr> blank(eNewPseudo('s', &plain, 0)), blank2(eNewPseudo('s', &plain, 3)),
      thin(eNewPseudo('t', &plain, 0)), s(W("s"));
  EXPECT_TRUE(abc->equal(other.get(), 0));
  EXPECT_FALSE(abc->equal(abd.get(), 0));
  EXPECT_TRUE(blank->equal(blank2.get(), 0));
  EXPECT_FALSE(blank->equal(thin.get(), 0));
  // The word's text and the blank's code are the same letter, so both directions are asked:
  // neither class may take the other for its equal.
  EXPECT_FALSE(s->equal(blank.get(), 0));
  EXPECT_FALSE(blank->equal(s.get(), 0));

  std::unique_ptr<eExpr> f(eNewFraction(Row({W("1")}), Row({W("2")})));
  std::unique_ptr<eExpr> g(eNewFraction(Row({W("1")}), Row({W("2")})));
  // Its slots hold the same rows as those of f, so comparing slots alone would call the two equal.
  std::unique_ptr<eTemplate> diagonal(eNewTemplate(0x0022));
  diagonal->set(0, Row({W("1")}));
  diagonal->set(1, Row({W("2")}));
  EXPECT_TRUE(f->equal(g.get(), 0));
  EXPECT_FALSE(f->equal(diagonal.get(), 0));

  // A row of one matrix against a row of an equal matrix: plain with plain, ruled with ruled.
  std::unique_ptr<eExpr> plainA(Row({Filled(eNewMatrix(2, 2))})), plainB(Row({Filled(eNewMatrix(2, 2))}));
  std::unique_ptr<eExpr> ruledA(Row({Filled(eNewDxMatrix(2, 2, nullptr))})),
      ruledB(Row({Filled(eNewDxMatrix(2, 2, nullptr))}));
  EXPECT_TRUE(plainA->equal(plainB.get(), 0));
  EXPECT_TRUE(ruledA->equal(ruledB.get(), 0));
  EXPECT_FALSE(plainA->equal(ruledA.get(), 0));
  // A row of one item equals the item itself.
  std::unique_ptr<eExpr> one(Row({W("x")})), x(W("x"));
  EXPECT_TRUE(one->equal(x.get(), 0));
}

TEST(EditorSearch, WordPatternCountsOccurrencesInTheFirstWordHoldingIt) {
  std::unique_ptr<eSimpString> row(Row({W("q"), W("xabab"), W("ab")}));
  std::unique_ptr<eSimpString> pattern(Row({W("ab")}));
  esel sel{row.get(), 0, 3, 0, 0};
  int32_t count = -1;
  ASSERT_EQ(eFind(&sel, pattern.get(), 0, &count), 1);
  // The result is now in characters of the word, not items of the row: in "xabab" the matches are
  // 1 to 3 and 3 to 5, giving 1 to 5 and a count of 2. The "ab" in the next item is not counted.
  EXPECT_EQ(sel.node, row->get(1));
  EXPECT_EQ(sel.from, 1);
  EXPECT_EQ(sel.to, 5);
  EXPECT_EQ(count, 2);
  // Outside the range it is not found.
  esel first{row.get(), 0, 1, 0, 0};
  EXPECT_EQ(eFind(&first, pattern.get(), 0, &count), 0);
  EXPECT_EQ(count, 0);
}

TEST(EditorSearch, ItemPatternsMatchWholeItems) {
  tsts plain = Style("*", 2);
  std::unique_ptr<eSimpString> row(
      Row({W("a"), eNewPseudo('s', &plain, 0), W("+"), eNewPseudo('s', &plain, 0), W("b")}));
  // The plus sign is in another family than the one in the row and must still match, as style
  // plays no part.
  std::unique_ptr<eSimpString> pattern(Row({W("+", "Symbol"), eNewPseudo('s', &plain, 0), W("b")}));
  esel sel{row.get(), 0, 5, 0, 0};
  int32_t count = 0;
  ASSERT_EQ(eFind(&sel, pattern.get(), 0, &count), 1);
  EXPECT_EQ(sel.from, 2);
  EXPECT_EQ(sel.to, 5);
  EXPECT_EQ(count, 1);
  // A two-item pattern in a one-item range, and an empty pattern.
  std::unique_ptr<eSimpString> two(Row({W("a"), W("b")})), empty(eNewBlank());
  std::unique_ptr<eSimpString> single(Row({W("a")}));
  esel narrow{single.get(), 0, 1, 0, 0};
  EXPECT_EQ(eFind(&narrow, two.get(), 0, nullptr), 0);
  EXPECT_EQ(eFind(&narrow, empty.get(), 0, nullptr), 0);
}

TEST(EditorSearch, FindWordWithinBounds) {
  std::unique_ptr<eWord> w(W("abcabc")), p(W("bc"));
  esel out{};
  // "bc" stands at 1 and 4. The lower bound 2 rules out the first, and the second ends at 6, so an
  // upper bound of 5 leaves no match.
  ASSERT_TRUE(eFindWord(w.get(), 2, 6, p.get(), &out, 0));
  EXPECT_EQ(out.from, 4);
  EXPECT_EQ(out.to, 6);
  EXPECT_FALSE(eFindWord(w.get(), 2, 5, p.get(), &out, 0));
}

}  // namespace
