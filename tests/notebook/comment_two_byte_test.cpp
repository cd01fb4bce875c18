// Two-byte characters in the text of a comment: typed as the notebook's views hand them on,
// joined into two-byte words, cutting ordinary words, filling matrices, deleted, clicked,
// replaced only in whole characters, and pasted from UTF-8 text.
#include <cstring>
#include <memory>
#include <string>

#include "core/assertion_log.h"
#include "core/resources.h"
#include "editor/easian.h"
#include "editor/editing.h"
#include "editor/ematrix.h"
#include "editor/esize.h"
#include "editor/estring.h"
#include "editor/eword.h"
#include "notebook/commands.h"
#include "notebook/comment_editing.h"
#include "notebook/comment_matrices.h"
#include "notebook/comments.h"
#include "notebook/file_view.h"
#include "commands/install_commands.h"
#include "notebook/notebook.h"
#include "notebook/session.h"
#include "notebook_fixture.h"
#include "platform/busy.h"
#include "platform/fonts.h"
#include "platform/graphics.h"
#include "platform/host/headless/headless_host.h"
#include "typeset/display_metrics.h"

namespace {

// Characters of the tests: CJK ideographs, one of them (U+4E00) with a zero byte.
constexpr uint16_t kOne = 0x4E00, kMiddle = 0x4E2D, kText = 0x6587, kWord = 0x5B57;

// Words as they are, two-byte words as "~" and their UTF-8, "_" a blank, items joined by '|';
// a matrix as {row/row} with its cells joined by ';'.
std::string Render(eExpr* e) {
  if (!e) return "null";
  if (e->isWord()) {
    auto* w = static_cast<eWord*>(e);
    if (w->isAsian()) {
      auto* a = static_cast<eAsian*>(w);
      std::u16string units;
      for (int32_t i = 0; i < a->length; i += 2) units += static_cast<char16_t>(a->unitAt(i));
      return "~" + oAsianToUtf8(reinterpret_cast<const uint16_t*>(units.data()),
                                static_cast<int32_t>(units.size()));
    }
    return std::string(w->text(), static_cast<size_t>(w->length));
  }
  if (e->isSpace()) return "_";
  std::string out;
  if (e->isMatrix()) {
    auto* m = static_cast<eMatrix*>(e);
    out = "{";
    for (int32_t r = 0; r < m->rows; r++)
      for (int32_t c = 0; c < m->columns; c++) out += (c ? ";" : r ? "/" : "") + Render(m->getMat(r, c));
    return out + "}";
  }
  for (int32_t i = 0; i < e->count; i++) out += (i ? "|" : "") + Render(e->get(i));
  return out;
}

class CommentTwoByte : public NotebookTest {
 protected:
  Notebook* nb = nullptr;
  TestView* view = nullptr;
  oHeadlessHost* host = nullptr;
  void SetUp() override {
    NotebookTest::SetUp();
    auto h = std::make_unique<oHeadlessHost>();
    host = h.get();
    oSetHost(std::move(h));
    mUserAnxious = 0;
    static bool loaded = false;
    if (!loaded) oAppResources().Load(QUANTORA_SOURCE_DIR "/resources/comments.rsrc");
    loaded = true;
    InstallCommandDispatch();
    InstallComments();
    InstallCommentEditor();
    InstallCommentMatrices();
    nb = NewActive(&view);
    DoNewComment(nullptr, 1, 'c');
  }
  void TearDown() override {
    ZeroComment();
    eResetUndo();
    FreeComments();
    eHooks() = EditorHooks{};
    eResetBuildFamilies();
    ResetCommandRegistry();
    oSetHost(nullptr);
    NotebookTest::TearDown();
  }
  void Type(const char* text) {
    for (const char* p = text; *p; ++p) tUserCommand(0x0F00 + static_cast<uint8_t>(*p));
  }
  // As a notebook view hands on a typed two-byte character.
  void TypeUnit(uint16_t ch) { FileViewHooks().asianKeystroke(nb, ch); }
  eExpr* Text() { return CommentOf(EditedComment())->text->get(0); }
  std::string Shown() { return Render(Text()); }
  void SelectOnly(std::initializer_list<esel> entries) {
    eTheSelection[0].node = nullptr;
    for (esel e : entries) eSelectSel(&e);
  }
  std::string Sel() {
    std::string out;
    for (esel* e = eTheSelection; e->node; e++)
      out += Render(e->node) + "@" + std::to_string(e->from) + "-" + std::to_string(e->to) + " ";
    return out;
  }
  eMatrix* M() {
    for (int32_t i = 0; i < Text()->count; i++) {
      eExpr* item = Text()->get(i);
      // The matrix menu's matrix sits alone in brackets.
      if (item->isTemplate() && item->count == 1 && item->get(0) && item->get(0)->count == 1)
        item = item->get(0)->get(0);
      if (item && item->isMatrix()) return static_cast<eMatrix*>(item);
    }
    return nullptr;
  }
};

TEST_F(CommentTwoByte, CharactersTypedInOneStyleJoinIntoOneWord) {
  TypeUnit(kMiddle);
  TypeUnit(kOne);
  TypeUnit(kText);
  EXPECT_EQ(Shown(), "~中一文");
  EXPECT_EQ(static_cast<eWord*>(Text()->get(0))->length, 6);
  EXPECT_EQ(Sel(), "~中一文@6-6 ");
  // The word takes the system default family, as the text's Roman family has no such
  // characters.
  tsts own;
  UnpackTypeStyle(&own, &static_cast<eWord*>(Text()->get(0))->style);
  EXPECT_STREQ(own.family, oGetFontFamilyName(mSystemID).c_str());
  // Undo takes the characters back.
  tUserCommand(0x6111);
  EXPECT_EQ(Shown().find("~"), std::string::npos) << Shown();
}

TEST_F(CommentTwoByte, ACharacterInsideAWordCutsIt) {
  Type("abcd");
  SelectOnly({{Text()->get(0), 2, 2, 0, 0}});
  TypeUnit(kWord);
  EXPECT_EQ(Shown(), "ab|~字|cd");
  EXPECT_EQ(Sel(), "~字@2-2 ");
}

TEST_F(CommentTwoByte, TypingIntoTheMiddleOfATwoByteWordKeepsItWhole) {
  TypeUnit(kMiddle);
  TypeUnit(kText);
  SelectOnly({{Text()->get(0), 2, 2, 0, 0}});
  TypeUnit(kOne);
  EXPECT_EQ(Shown(), "~中一文");
  EXPECT_EQ(Sel(), "~中一文@4-4 ");
  // A range of whole characters is replaced.
  SelectOnly({{Text()->get(0), 0, 4, 0, 0}});
  TypeUnit(kWord);
  EXPECT_EQ(Shown(), "~字文");
}

TEST_F(CommentTwoByte, BackspaceDeletesWholeCharactersAndAtTheStartTheNodeBefore) {
  Type("ab");
  TypeUnit(kMiddle);
  TypeUnit(kText);
  ASSERT_EQ(Shown(), "ab|~中文");
  tUserCommand(0x6602);
  EXPECT_EQ(Shown(), "ab|~中");
  SelectOnly({{Text()->get(1), 0, 0, 0, 0}});
  tUserCommand(0x6602);
  EXPECT_EQ(Shown(), "a|~中");
}

TEST_F(CommentTwoByte, InMatricesTheWholeMatrixOrAColumnIsReplaced) {
  struct Case {
    const char* name;
    int32_t from, to;  // columns; every row is selected
    const char* shown;
  };
  const Case cases[] = {
      {"whole matrix", 0, 3, "M|~中"},
      {"one column", 1, 2, "M|{?;~中;?/?;~中;?}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SelectOnly({{Text(), 0, Text()->count, 0, 0}});
    Type("M");
    tUserCommand(0x5223);  // a 2 x 3 matrix of placeholders
    ASSERT_TRUE(M());
    SelectOnly({{M(), c.from, c.to, 0, 2}});
    TypeUnit(kMiddle);
    EXPECT_EQ(Shown(), c.shown);
  }
}

TEST_F(CommentTwoByte, ClicksNeverSplitACharacter) {
  TypeUnit(kMiddle);
  TypeUnit(kOne);
  TypeUnit(kText);
  SetSizePort(Metrics, view);
  SizeComment(Metrics, EditedComment());
  auto* w = static_cast<eAsian*>(Text()->get(0));
  eSetWhere(Metrics, w);
  const int32_t left = eWhere[0], right = eWhere[2];
  ASSERT_GT(right - left, 6);
  for (int32_t a = left - 2; a <= right + 2; a++)
    for (int32_t b = a; b <= right + 2; b += 3) {
      eSetWhere(Metrics, w);
      oPoint anchor{a, eWhere[1] + 2}, current{b, eWhere[1] + 2};
      esel s{};
      w->click(Metrics, &anchor, &current, &s);
      EXPECT_EQ(s.from % 2, 0) << a << " " << b;
      EXPECT_EQ(s.to % 2, 0) << a << " " << b;
      EXPECT_LE(s.from, s.to);
    }
  // Across the whole word: all of it.
  eSetWhere(Metrics, w);
  oPoint anchor{left - 1, eWhere[1] + 2}, current{right + 1, eWhere[1] + 2};
  esel s{};
  w->click(Metrics, &anchor, &current, &s);
  EXPECT_EQ(s.from, 0);
  EXPECT_EQ(s.to, 6);
}

TEST_F(CommentTwoByte, ArrowsStepOverWholeCharacters) {
  TypeUnit(kMiddle);
  TypeUnit(kOne);
  TypeUnit(kText);
  ASSERT_EQ(Sel(), "~中一文@6-6 ");
  // Left and right arrow keys, each followed by the caret they leave.
  const std::pair<int, const char*> keys[] = {
      {0x6310, "~中一文@4-4 "}, {0x6310, "~中一文@2-2 "}, {0x6310, "~中一文@0-0 "}, {0x6311, "~中一文@2-2 "}};
  for (const auto& [key, caret] : keys) {
    tUserCommand(key);
    EXPECT_EQ(Sel(), caret) << key;
  }
  // An ordinary word still steps one byte.
  TypeUnit(kText);
  SelectOnly({{Text()->get(0), 0, 0, 0, 0}});
  Type("ab");
  ASSERT_EQ(Sel(), "ab@2-2 ");
  tUserCommand(0x6310);
  EXPECT_EQ(Sel(), "ab@1-1 ");
}

TEST_F(CommentTwoByte, ShiftLeftGoesOnFromATwoByteWordIntoTheWordBeforeIt) {
  Type("ab");
  TypeUnit(kMiddle);
  TypeUnit(kOne);
  TypeUnit(kText);
  ASSERT_EQ(Shown(), "ab|~中一文");
  // Whole characters first, then both words as items of the text; a fifth press keeps them.
  const char* steps[] = {"~中一文@4-6 ", "~中一文@2-6 ", "~中一文@0-6 ", "ab|~中一文@0-2 ",
                         "ab|~中一文@0-2 "};
  for (const char* sel : steps) {
    mShiftModifier = 1;
    tUserCommand(0x6310);
    mShiftModifier = 0;
    EXPECT_EQ(Sel(), sel);
  }
}

TEST_F(CommentTwoByte, ReplacingHalfACharacterIsRefused) {
  TypeUnit(kMiddle);
  TypeUnit(kText);
  auto* w = static_cast<eAsian*>(Text()->get(0));
  const std::string before(w->text(), 4);
  struct Case {
    int32_t from, to, n;
    const char* tag;
  };
  const Case cases[] = {{1, 2, 2, "OdAS"}, {0, 3, 2, "OdAE"}, {0, 2, 1, "OdAN"}};
  for (const Case& c : cases) {
    oResetAssertionLog();
    EXPECT_EQ(w->replaceBytes(c.from, c.to, "xy", c.n), w);
    EXPECT_NE(loggedInfo().find(c.tag), std::string::npos) << c.tag;
    EXPECT_EQ(std::string(w->text(), 4), before) << c.tag;
    EXPECT_EQ(w->length, 4);
  }
  oResetAssertionLog();
}

TEST_F(CommentTwoByte, PastedUtf8TextKeepsItsTwoByteCharacters) {
  Type("Hi");
  host->clipboard = {{"text/plain;charset=utf-8", "a\xE4\xB8\x80\xE4\xB8\xAD" "b\xF0\x9F\x98\x80"}};
  host->clipboardOwned = false;
  tUserCommand(0x6115);
  // A character beyond two bytes has no two-byte form: it arrives as '?'.
  EXPECT_EQ(Shown(), "Hia|~一中|b|?");
  // The paste is one edit.
  tUserCommand(0x6111);
  EXPECT_EQ(Shown(), "Hi");
}

}  // namespace
