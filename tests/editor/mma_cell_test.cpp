// Box-form notebook cells read as editor trees: what each box and named character becomes, and
// damaged text, which raises 13136 and keeps nothing.
#include "editor/mma_cell.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/errors.h"
#include "editor/edxstring.h"
#include "editor_render.h"
#include "editor/estring.h"
#include "typeset/color.h"
#include "typeset/display_metrics.h"

namespace {

// The length travels with the pointer, so the text needs no terminator. The holder owns the
// returned tree and frees it when the test lets go of it.
std::unique_ptr<eDxMatrix> Read(const std::string& text) {
  return std::unique_ptr<eDxMatrix>(MmaCellToTree(text.data(), static_cast<int32_t>(text.size())));
}

// The rows of the cell, one per line.
std::string Rows(const std::string& text) {
  auto m = Read(text);
  std::string out;
  // The separator goes before every row but the first, so a one-row cell gives text without a
  // newline.
  for (int32_t r = 0; r < m->rows; r++) out += (r ? "\n" : "") + Render(m->getMat(r, 0));
  return out;
}

tsts StyleOf(eExpr* e) {
  tsts s{};
  // The cast is unchecked, so e must be a character or word node. The packed style is opened up
  // here because the size cannot be read from the packed form directly.
  UnpackTypeStyle(&s, &static_cast<eChar*>(e)->style);
  return s;
}

const char* const kFraction = "Cell[BoxData[FractionBox[\"1\", \"2\"]], \"Input\"]";
const char* const kIntegral =
    "Cell[BoxData[RowBox[{SubsuperscriptBox[\"\\[Integral]\", \"0\", \"1\"], RowBox[{\"x\", \" \", "
    "RowBox[{\"\\[DifferentialD]\", \"x\"}]}]}]], \"Input\"]";
// The newline before next is a real newline byte inside the string, while the tab and newline case
// in the table below spells its escapes with backslashes. Both kinds must start a new row.
const char* const kText =
    "Cell[TextData[{\"Area \\[Pi] r\", StyleBox[\"Sin\", FontColor->RGBColor[1, 0, 0]], \"\nnext\"}], "
    "\"Text\"]";
// The second row is one cell short. The expected {a;b/c;} shows it filled up to two columns, with
// the last cell empty.
const char* const kGrid = "Cell[BoxData[GridBox[{{\"a\", \"b\"}, {\"c\"}}]], \"Input\"]";

TEST(CellImport, FractionIsBlueInTheSmallerStyle) {
  auto m = Read(kFraction);
  EXPECT_EQ(m->columns, 1);
  ASSERT_EQ(m->rows, 1);
  eExpr* row = m->getMat(0, 0);
  EXPECT_EQ(Render(row), "_|12[1/2]");
  uint8_t blue = 0;
  ColorToByte(&blue, &oBlue);
  eExpr* fraction = row->get(1);
  EXPECT_EQ(fraction->color, blue);
  // The first get picks the numerator, the second the first node in it. The colour must reach this
  // leaf as well as the fraction node.
  eExpr* one = fraction->get(0)->get(0);
  EXPECT_EQ(one->color, blue);
  EXPECT_EQ(StyleOf(one).size, eGetSmallerSize(Metrics.style.TheTypeStyles[0].size));
}

TEST(CellImport, BoxesAndNamedCharacters) {
  const struct {
    const char* cell;
    const char* rows;
  } cases[] = {
      // The integrand runs from the box to the differential's variable.
      {kIntegral, "_|2003[x|_|_|d|_|x/0/1]"},
      {kText, "Area|_|$p|_|r|_|sin\nnext"},
      {kGrid, "_|{a;b/c;}"},
      {"Cell[BoxData[RowBox[{\"(\", RowBox[{\"a\", \"+\", \"b\"}], \")\"}]], \"Input\"]", "_|1111[a|+|b]"},
      {"Cell[BoxData[SuperscriptBox[\"x\", \"2\"]], \"Input\"]", "_|5003[x//2]"},
      {"Cell[BoxData[SubscriptBox[\"x\", \"k\"]], \"Input\"]", "_|5003[x/k/]"},
      {"Cell[BoxData[SqrtBox[\"x\"]], \"Input\"]", "_|32[x/]"},
      {"Cell[BoxData[RadicalBox[\"x\", \"3\"]], \"Input\"]", "_|32[x/3]"},
      {"Cell[BoxData[RowBox[{UnderscriptBox[\"lim\", \"n\"], \"a\"}]], \"Input\"]", "_|50E4[a/lim/n/]"},
      {"Cell[BoxData[RowBox[{\"x\", \"=\", \"1\"}]], \"Input\"]", "_|x|_|=|_|1"},
      {"Cell[TextData[{\"a\\nb\\tc\"}], \"Text\"]", "a\nb|<T>|c"},
      {"Cell[TextData[\"two  words\"], \"Text\"]", "two|_|_|words"},
      {"Cell[BoxData[RowBox[{\"Log\", \"[\", \"x\", \"]\"}]], \"Input\"]", "_|ln|1111[x]"},
      {"Cell[BoxData[UnknownBox[\"q\", Opt->\"v\"]], \"Input\"]", "_|q"},
  };
  // Rows joins all rows of a cell, so a case that must split into two rows, such as a and b|<T>|c,
  // is checked for the split as well as for its content.
  for (const auto& c : cases) EXPECT_EQ(Rows(c.cell), c.rows) << c.cell;
}

TEST(CellImport, StyleOptions) {
  auto m = Read(kText);
  eExpr* row = m->getMat(0, 0);
  // The coloured word follows the blank the option adds.
  EXPECT_EQ(row->get(row->count - 1)->color, 0xE0);
  // The first row reads Area, blank, pi, so index 2 is the named character.
  EXPECT_EQ(Family(row->get(2)), "Symbol");
  auto italic = Read("Cell[TextData[StyleBox[\"x\", FontSlant->\"Italic\"]], \"Text\"]");
  // The style option puts a blank at index 0, which moves the x to index 1.
  EXPECT_EQ(SlantOf(static_cast<eChar*>(italic->getMat(0, 0)->get(1))->style.attributes), 1);
}

TEST(CellImport, DamagedTextRaisesAndKeepsNothing) {
  for (const char* fixture : {kFraction, kIntegral, kText, kGrid}) {
    const std::string text(fixture);
    // The cuts run from 0, the empty text, to last - 1, so each part lacks the final bracket and
    // at least one character before it. No part is a complete cell.
    const size_t last = text.rfind(']');
    for (size_t cut = 0; cut < last; cut++) {
      // Cut through a string or a bracket: the reader sees the given bytes only.
      const std::string part = text.substr(0, cut);
      // Exactly the bytes given, so that a read past them is caught.
      std::unique_ptr<char[]> exact(new char[cut ? cut : 1]);
      std::copy(part.begin(), part.end(), exact.get());
      // If a damaged part were accepted, the delete would free its tree and the comparison below
      // would report the missing error.
      const int16_t err = oCatchError([&] { delete MmaCellToTree(exact.get(), static_cast<int32_t>(cut)); });
      EXPECT_EQ(err, kErrBadCellText) << part;
    }
  }
  // With one quote left out, the string runs on to the quote before Text, and the last quote opens
  // a string that never ends.
  EXPECT_EQ(oCatchError([] { Read("Cell[TextData[\"open]], \"Text\"]"); }), kErrBadCellText);
  // Every bracket opened here is closed again, so this text is not cut short as those above are.
  // Boxes nested 10000 deep must still end in the ordinary error.
  std::string deep = "Cell[BoxData[";
  for (int32_t i = 0; i < 10000; i++) deep += "RowBox[{";
  for (int32_t i = 0; i < 10000; i++) deep += "}]";
  deep += "]]";
  EXPECT_EQ(oCatchError([&] { Read(deep); }), kErrBadCellText);
}

TEST(CellImport, LongStringsBecomeWordsOfAtMost255Bytes) {
  const std::string text = "Cell[TextData[\"" + std::string(1 << 20, 'a') + "\"], \"Text\"]";
  auto m = Read(text);
  eExpr* row = m->getMat(0, 0);
  int32_t total = 0;
  for (int32_t i = 0; i < row->count; i++) {
    // Blanks and other nodes that are not words carry no length, and the cast below would be wrong
    // for them.
    if (!row->get(i)->isWord()) continue;
    const int32_t n = static_cast<eWord*>(row->get(i))->length;
    EXPECT_LE(n, kMaxWordLength);
    total += n;
  }
  // The sum shows that no byte is lost or doubled where the string is split: 1048576 bytes at no
  // more than 255 each need at least 4113 words.
  EXPECT_EQ(total, 1 << 20);
}

}  // namespace
