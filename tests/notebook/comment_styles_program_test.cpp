// Comment styles on the program's own start-up: a headless script types a comment, changes its
// font size through the font, size and style dialog, its background, the style and colour of a
// word from the menus and the context menu, splits and joins it, and saves after each step; the
// saved files are read back here and their comments' characters checked.
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "editor/echar.h"
#include "editor/estring.h"
#include "editor/eword.h"
#include "expr/obj.h"
#include "expr/theories.h"
#include "expr/tree_ops.h"
#include "notebook/notebook.h"
#include "file_fixture.h"
#include "formats/expr_encoding.h"
#include "notebook/comment_records.h"
#include "notebook/comments.h"
#include "notebook/session.h"
#include "typeset/color.h"
#include "typeset/display_metrics.h"

namespace {

const std::string kDir = QUANTORA_TEST_BINARY_DIR "/comment_styles";

// Script lines; the saved files go into kDir. The comment stands at y 55 (64 once larger) below
// the assumption x, its text from x 32; "Energy" then spans 32 to 110 and "and" 143 to 183.
const char* const kScript[] = {
    "menu 129 3", "type \"x\"", "menu 145 2", "type \"Energy E and \"", "key a alt",
    "click 16 55",  // the comment's icon: the comment as a whole
    "menu 130 11", "expect-dialog 808",
    "expect-log \"dialog 808 list 5 15 -1\"",  // no family chosen
    "dialog-click 8", "dialog-type 10 \"4\"", "dialog-hit 1",
    "menu 134 8",  // yellow background
    "choose-file @/larger.vnb", "menu 129 8",
    "down 33 64", "move 70 64", "move 109 64", "up 109 64",
    "menu 133 6", "menu 132 4",  // red, heading
    "choose-file @/styled.vnb", "menu 129 8",
    "key Right", "key KP_Enter", "choose-file @/split.vnb", "menu 129 8",
    "key BackSpace", "choose-file @/joined.vnb", "menu 129 8",
    "click 30 36", "menu 130 11", "expect-dialog 803",  // the assumption x: 13331
    "expect-log \"dialog 803 13331\"",
    "choose-file @/refused.vnb", "menu 129 8",
    "down 145 64", "move 165 64", "move 182 64", "up 182 64",
    "popup 257 6", "right-click 160 64",  // the context menu's red
    "choose-file @/coloured.vnb", "menu 129 8",
};

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The statement records after the assumption x the script types first.
std::string CommentRecordsOf(const std::string& file) {
  const size_t q = file.find("~Q", file.find("~A(x)"));
  const size_t end = file.rfind("~e");
  return q == std::string::npos || end == std::string::npos ? std::string() : file.substr(q, end - q);
}

class CommentStylesProgram : public FileTest {
 protected:
  static void SetUpTestSuite() {
    std::string script;
    for (const char* line : kScript) {
      std::string l = line;
      const size_t at = l.find('@');
      if (at != std::string::npos && l.rfind("choose-file", 0) == 0) l.replace(at, 1, kDir);
      script += l + "\n";
    }
    std::system(("mkdir -p '" + kDir + "' && rm -f '" + kDir + "'/*.vnb").c_str());
    std::ofstream(kDir + "/styles.qs") << script;
    const std::string command = std::string("FONTCONFIG_FILE='") + QUANTORA_SOURCE_DIR +
                                "/tests/fixtures/fonts.conf' '" + QUANTORA_PROGRAM + "' --headless --script '" +
                                kDir + "/styles.qs' > '" + kDir + "/run.log' 2>&1";
    status = std::system(command.c_str());
  }
  void SetUp() override {
    FileTest::SetUp();
    InstallComments();
    InstallEncodingMatrices();
    ASSERT_EQ(status, 0) << ReadFile(kDir + "/run.log");
  }
  void TearDown() override {
    EncodingNodes() = EncodingNodeHooks{};
    ZeroComment();
    FreeComments();
    FileTest::TearDown();
  }
  // The comments of a saved file, read into the notebook.
  std::vector<Obj**> Comments(const std::string& name) {
    const std::string records = CommentRecordsOf(ReadFile(kDir + "/" + name));
    EXPECT_FALSE(records.empty()) << name;
    EXPECT_EQ(Read(records), 0) << name << "\n" << records;
    std::vector<Obj**> out;
    for (int32_t i = FirstProp(MainTheory); i < (*MainTheory)->count; i++)
      if ((*SubObj(MainTheory, i))->type == 'Q') out.push_back(SubObj(MainTheory, i));
    return out;
  }
  // Each word or blank of the comment: text ("_" a blank), own style and colour.
  struct Item {
    std::string text;
    tsts style;
    uint8_t color;
  };
  static std::vector<Item> Items(Obj** comment) {
    std::vector<Item> out;
    eExpr* s = CommentOf(comment)->text->get(0);
    for (int32_t i = 0; i < s->count; i++) {
      auto* c = dynamic_cast<eChar*>(s->get(i));
      if (!c) continue;
      Item item{c->isWord() ? static_cast<eWord*>(c)->text() : "_", {}, c->color};
      UnpackTypeStyle(&item.style, &c->style);
      out.push_back(item);
    }
    return out;
  }
  static std::string Text(Obj** comment) {
    std::string t;
    for (const Item& i : Items(comment)) t += i.text == "_" ? " " : i.text;
    return t;
  }
  static inline int status = -1;
};

TEST_F(CommentStylesProgram, FourStepsLargerReachEveryCharacterAndTheSymbolKeepsItsFamily) {
  std::vector<Obj**> c = Comments("larger.vnb");
  ASSERT_EQ(c.size(), 1u);
  const std::vector<Item> items = Items(c[0]);
  ASSERT_FALSE(items.empty());
  for (const Item& i : items) EXPECT_EQ(i.style.size, -996) << i.text;
  EXPECT_EQ(items.back().text, "a");  // alpha in the symbol font
  EXPECT_STREQ(items.back().style.family, "Symbol");
  EXPECT_EQ(items.front().style.family[0], '*');
  oColor back;
  oUnpackColor(&back, static_cast<uint32_t>(CommentOf(c[0])->background), kConfPacked);
  EXPECT_TRUE(back == oYellow);
}

TEST_F(CommentStylesProgram, AWordColouredAndStyledFromTheMenus) {
  std::vector<Obj**> c = Comments("styled.vnb");
  ASSERT_EQ(c.size(), 1u);
  const std::vector<Item> items = Items(c[0]);
  ASSERT_GE(items.size(), 3u);
  EXPECT_EQ(items[0].text, "Energy");
  EXPECT_EQ(items[0].color, 0xE0);
  tsts want;
  ZeroTypeStyle(&want);
  want.size = -996;
  ImposeTypeStyle(&want, &Metrics.style.TheTypeStyles[5]);
  EXPECT_TRUE(SameTypeStyle(&items[0].style, &want));
  // The rest keeps its colour and style.
  for (const Item& i : items) {
    if (i.text == "Energy" || i.text == "_") continue;
    EXPECT_EQ(i.color, 0) << i.text;
    EXPECT_NE(SlantOf(i.style.attributes), 1) << i.text;
  }
}

TEST_F(CommentStylesProgram, EnterSplitsAndBackspaceJoinsAgain) {
  std::vector<Obj**> split = Comments("split.vnb");
  ASSERT_EQ(split.size(), 2u);
  EXPECT_EQ(Text(split[0]), "Energy");
  EXPECT_EQ(Text(split[1]), " E and a");
  // The join gives back the file as it was before the split, byte for byte in its comments.
  EXPECT_EQ(CommentRecordsOf(ReadFile(kDir + "/joined.vnb")), CommentRecordsOf(ReadFile(kDir + "/styled.vnb")));
  // The font dialog on an assumption changes nothing.
  EXPECT_EQ(CommentRecordsOf(ReadFile(kDir + "/refused.vnb")), CommentRecordsOf(ReadFile(kDir + "/joined.vnb")));
}

TEST_F(CommentStylesProgram, TheContextMenusColourReachesTheSelection) {
  std::vector<Obj**> c = Comments("coloured.vnb");
  ASSERT_EQ(c.size(), 1u);
  bool found = false;
  for (const Item& i : Items(c[0]))
    if (i.text == "and") {
      found = true;
      EXPECT_EQ(i.color, 0xE0);
    } else if (i.text == "E") {
      EXPECT_EQ(i.color, 0);
    }
  EXPECT_TRUE(found);
}

}  // namespace
