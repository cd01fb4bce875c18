// Comment records of notebook text: the current form both ways, the older styled-text form
// with its font map, and damaged records.
#include <string>

#include "core/errors.h"
#include "editor/echar.h"
#include "editor/edxstring.h"
#include "editor/ematrix.h"
#include "editor/estring.h"
#include "editor/eword.h"
#include "expr/theories.h"
#include "expr/tree_ops.h"
#include "file_fixture.h"
#include "formats/expr_encoding.h"
#include "notebook/comment_records.h"
#include "notebook/comments.h"
#include "typeset/display_metrics.h"

namespace {

// Items of a row: words as their text, blanks "_", rows in brackets, matrices' cells in braces.
std::string Items(eExpr* s) {
  std::string out;
  for (int32_t i = 0; i < s->count; i++) {
    // Each slot must hold an item, since e is used without a null check. An item of another kind
    // adds nothing between its bars, and an empty row shows as [].
    eExpr* e = s->get(i);
    if (i) out += "|";
    if (e->isWord())
      out += static_cast<eWord*>(e)->text();
    else if (e->isSpace())
      out += "_";
    else if (e->isString())
      out += "[" + Items(e) + "]";
    else if (e->isMatrix())
      out += "{" + Items(e) + "}";
  }
  return out;
}

// A styled-text table: the run count and one 20-byte run per entry, big-endian.
std::string Table(std::initializer_list<std::array<int32_t, 4>> runs) {  // start, font, face, size
  std::string t;
  auto be16 = [&](int32_t v) {
    t += static_cast<char>((v >> 8) & 0xFF);
    t += static_cast<char>(v & 0xFF);
  };
  // The count takes two bytes, so a table of one run is 22 bytes long and its second byte is the
  // low byte of the count.
  be16(static_cast<int32_t>(runs.size()));
  for (const auto& r : runs) {
    // The start is a four-byte number, written as its high half and then its low half, because
    // be16 keeps just the low 16 bits of what it gets.
    be16(r[0] >> 16);
    be16(r[0]);
    be16(12);       // line height
    be16(9);        // ascent
    be16(r[1]);     // font id
    t += static_cast<char>(r[2]);
    t += 'x';       // filler
    be16(r[3]);     // size
    be16(0xFFFF);   // red
    be16(0);
    be16(0);
  }
  return t;
}

// An older comment record: the four fields, then the text and the table.
std::string OldRecord(const std::string& text, const std::string& table, int32_t width = 200) {
  // Both lengths come from the strings themselves, so the head fits what follows and a test
  // damages a record by altering one part afterwards. With "abcdef" and one run the head reads
  // "~Q0 200 6 22 ".
  return "~Q0 " + std::to_string(width) + " " + std::to_string(text.size()) + " " +
         std::to_string(table.size()) + " " + text + table;
}

// Looks up what a read left in the main theory and undoes the global state the reads depend on:
// the font map, the encoding's node hooks and the edited comment.
class CommentRecords : public FileTest {
 protected:
  void SetUp() override {
    FileTest::SetUp();
    InstallComments();
    // The map stays in force after the record that set it, so it is cleared before and after a
    // test to keep one test's families out of another.
    ResetCompatFontMap();
    InstallEncodingMatrices();
  }
  void TearDown() override {
    EncodingNodes() = EncodingNodeHooks{};
    ResetCompatFontMap();
    ZeroComment();
    FreeComments();
    FileTest::TearDown();
  }
  // The comments of the main theory.
  std::vector<Obj**> Comments() {
    std::vector<Obj**> out;
    for (int32_t i = FirstProp(MainTheory); i < (*MainTheory)->count; i++)
      if ((*SubObj(MainTheory, i))->type == 'Q') out.push_back(SubObj(MainTheory, i));
    return out;
  }
  eExpr* TextOf(Obj** c) { return CommentOf(c)->text->get(0); }
};

// Kind 'c' writes a bare head even when it has a background, so 0x00FF0000 can come back only from
// the encoding behind the head. Kind 'x' also puts its background in the head, in decimal:
// 0x0000FF00 is 65280.
TEST_F(CommentRecords, CurrentFormBothWays) {
  struct Case {
    char kind;
    int32_t background;
    const char* head;
  } cases[] = {{'c', -1, "~Q\n]|Expr|["}, {'c', 0x00FF0000, "~Q\n]|Expr|["},
               {'x', 0x0000FF00, "~Qx 65280 ? ?\n]|Expr|["}};
  for (const Case& c : cases) {
    Obj** q = NewComment("ab cd", 300, c.kind);
    CommentOf(q)->background = c.background;
    AppendProp(q, MainTheory);
    std::string text = WriteTheory();
    EXPECT_EQ(text.rfind(c.head, 0), 0u) << text;
    // The written comment is removed first, so that the one found after the read can only come
    // from the text.
    DeleteObj(MainTheory, FirstProp(MainTheory), (*MainTheory)->count);
    ASSERT_EQ(Read(text), 0) << text << loggedInfo();
    ASSERT_EQ(Comments().size(), 1u);
    Obj** back = Comments()[0];
    EXPECT_EQ(CommentOf(back)->kind, c.kind);
    EXPECT_EQ(CommentOf(back)->background, c.background) << c.kind;
    EXPECT_EQ(Items(TextOf(back)), "ab|_|cd");
    // The text must point back to the newly read object, not to the deleted one it was written
    // from.
    EXPECT_EQ(CommentOf(back)->text->owner, back);
    DeleteObj(MainTheory, FirstProp(MainTheory), (*MainTheory)->count);
  }
}

TEST_F(CommentRecords, TheHeadNumbersOfAnotherKindAreIgnored) {
  Obj** q = NewComment("ab", 300, 'c');
  AppendProp(q, MainTheory);
  std::string text = WriteTheory();
  DeleteObj(MainTheory, FirstProp(MainTheory), (*MainTheory)->count);
  // The three characters replaced are the bare head "~Q" and its line feed. The encoding behind
  // them stays as written for a comment without a background, so the 16777215 has nothing to agree
  // with.
  text.replace(0, 3, "~Qq 16777215 ? 5\n");
  ASSERT_EQ(Read(text), 0) << loggedInfo();
  ASSERT_EQ(Comments().size(), 1u);
  EXPECT_EQ(CommentOf(Comments()[0])->kind, 'q');
  EXPECT_EQ(CommentOf(Comments()[0])->background, -1);  // the encoding's, not the head's
}

TEST_F(CommentRecords, OlderTextWithTwoLineFeedsBecomesAGalleyOfThree) {
  // The notebook's own family differs from Times, which shows that an unmapped font id falls back
  // to Times and not to the notebook's family.
  std::snprintf(nb->prefs.fontFamily, sizeof nb->prefs.fontFamily, "%s", "Palatino");
  ASSERT_EQ(Read(OldRecord("ab\ncd\nef", Table({{0, 99, 1, 14}}))), 0) << loggedInfo();
  ASSERT_EQ(Comments().size(), 1u);
  eExpr* text = TextOf(Comments()[0]);
  ASSERT_TRUE(text->isDxString());
  // The column width is the record's first field, 200 by OldRecord's default.
  EXPECT_EQ(static_cast<eDxString*>(text)->colWidth, 200);
  EXPECT_EQ(Items(text), "{[ab]|[cd]|[ef]}");
  auto* galley = static_cast<eMatrix*>(text->get(0));
  ASSERT_TRUE(galley->isDxMatrix());
  EXPECT_EQ(galley->rows, 3);
  EXPECT_EQ(galley->columns, 1);
  for (int32_t r = 0; r < 3; r++) EXPECT_TRUE(galley->getMat(r, 0)->isDxString());
  // The path runs from the row to the galley, to its first paragraph, to that paragraph's first
  // word. The one run starts at 0 and styles it: face 1 is bold, and full red becomes the colour
  // byte 0xE0.
  auto* ab = static_cast<eWord*>(text->get(0)->get(0)->get(0));
  tsts style;
  UnpackTypeStyle(&style, &ab->style);
  EXPECT_STREQ(style.family, "Times");  // font 99 is not in the map
  EXPECT_EQ(style.size, 14);
  EXPECT_EQ(style.bold, 1);
  EXPECT_EQ(ab->color, 0xE0);
}

// Sets a ruled matrix to unusual values, so that a lost or swapped field shows. The checks after
// the read name some of them; the final comparison of the two written texts covers whatever else
// the format stores.
TEST_F(CommentRecords, MatricesWriteReadAndWriteAgainByteForByte) {
  tsts plain;
  ZeroTypeStyle(&plain);
  auto cell = [&](const char* t) { return eNewStr1(eNewWord(t, 0, &plain, 0)); };
  eDxMatrix* ruled = eNewDxMatrix(2, 2, nullptr);
  ruled->colAlign = '=';
  ruled->tightEdges = 1;
  ruled->rowRules[0] = 0x5;
  // A matrix of two rows has a rule entry at index 2, one past its last row, so the entries run
  // from 0 to the number of rows.
  ruled->rowRules[2] = 0x9;
  ruled->colRules[1] = 0x14;
  ruled->color = 0xE0;
  for (int32_t i = 0; i < 4; i++) ruled->set(i, cell(i % 2 ? "x" : "y"));
  eSimpMatrix* simple = eNewMatrix(1, 2);
  simple->set(0, cell("p"));
  simple->set(1, eNewBlank());
  eDxString* d = eNewDxString(Metrics, 3, nullptr);
  d->set(0, ruled);
  d->set(1, eNewPseudo('s', &plain, 0));
  d->set(2, simple);
  AppendProp(NewCommentFromExpr(d, 'c'), MainTheory);
  const std::string first = WriteTheory();
  DeleteObj(MainTheory, FirstProp(MainTheory), (*MainTheory)->count);
  ASSERT_EQ(Read(first), 0) << first << loggedInfo();
  ASSERT_EQ(Comments().size(), 1u);
  eExpr* text = TextOf(Comments()[0]);
  EXPECT_EQ(Items(text), "{[y]|[x]|[y]|[x]}|_|{[p]|[]}");
  auto* back = static_cast<eDxMatrix*>(text->get(0));
  ASSERT_TRUE(back->isDxMatrix());
  EXPECT_EQ(back->colAlign, '=');
  EXPECT_EQ(back->tightEdges, 1);
  EXPECT_EQ(back->rowRules[2], 0x9);
  EXPECT_EQ(back->colRules[1], 0x14);
  EXPECT_EQ(back->color, 0xE0);
  // The simple matrix must not come back as a ruled one, though both pass through the same
  // encoding.
  EXPECT_FALSE(text->get(2)->isDxMatrix());
  EXPECT_EQ(WriteTheory(), first);
}

TEST_F(CommentRecords, TheFontMapNamesFamilies) {
  std::snprintf(nb->prefs.fontFamily, sizeof nb->prefs.fontFamily, "%s", "Palatino");
  std::string longName(60, 'L');
  // Pairs of id and name, ended by -1. Id 3 appears twice to show which entry counts, and the name
  // of 60 letters is longer than the map keeps.
  std::string map = "~m3 Helvetica 4 Palatino 5 " + longName + " 3 Courier -1 \n";
  ASSERT_EQ(Read(map + OldRecord("abcdef", Table({{0, 3, 0, 12}, {2, 4, 0, 12}, {4, 7, 0, 12}}))), 0)
      << loggedInfo();
  EXPECT_EQ(std::string(CompatFontName(5)).size(), static_cast<size_t>(kMaxMapName));
  eExpr* text = TextOf(Comments()[0]);
  // The runs start at 0, 2 and 4, so "abcdef" becomes the words "ab", "cd" and "ef". Font 4 is the
  // notebook's own Palatino and is stored as "*"; font 7 is not in the map and gives Times.
  ASSERT_EQ(text->count, 3);
  std::string families;
  for (int32_t i = 0; i < 3; i++) {
    tsts s;
    UnpackTypeStyle(&s, &static_cast<eWord*>(text->get(i))->style);
    families += std::string(s.family) + " ";
  }
  EXPECT_EQ(families, "Helvetica * Times ");  // the first entry of an id wins
  // A map holding just the end mark replaces the earlier one, so id 3 has no name any more.
  ASSERT_EQ(Read("~m-1 \n"), 0);
  EXPECT_EQ(CompatFontName(3), nullptr);
}

TEST_F(CommentRecords, DamagedRecordsInsertNothing) {
  std::string oneRun = Table({{0, 3, 0, 12}});
  std::string tooManyRuns = oneRun;
  // Byte 1 is the low byte of the big-endian run count; the length in the head still matches the
  // real table.
  tooManyRuns[1] = 5;  // five runs in a table of one
  const std::string cases[] = {
      OldRecord("abcdef", oneRun).substr(0, 20),               // cut inside the text
      OldRecord("abcdef", oneRun).substr(0, 30),               // cut inside the table
      OldRecord("abcdef", tooManyRuns),
      OldRecord("abcdef", Table({{0, 3, 0, 12}, {9, 3, 0, 12}})),  // a run past the text
      OldRecord("abcdef", Table({{3, 3, 0, 12}, {1, 3, 0, 12}})),  // runs going back
      "~Q0 200 99999999 0 ",                                   // a length beyond the limit
      "~Q\n]|Expr|[#",                                         // a cut encoding
  };
  // The theory is not cleared between cases, so a comment inserted by one damaged record would
  // fail the later cases too.
  for (const std::string& text : cases) {
    EXPECT_EQ(Read(text), kErrBadData) << text;
    EXPECT_TRUE(Comments().empty()) << text;
  }
}

}  // namespace
