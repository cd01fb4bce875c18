#include "core/resources.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/errors.h"

namespace {

// Loads text, expecting a raise; returns the code and the attached text.
std::pair<int16_t, std::string> loadFails(oResourceFile& f, const std::string& text) {
  int16_t code = oCatchError([&] { f.LoadText(text, "bad.rsrc"); });
  const char* aux = oGetErrorAuxString();
  std::string what = aux ? aux : "";
  oDropError();
  return {code, what};
}

TEST(ResourceFile, ReadsStringListsMessagesAndOtherResources) {
  oResourceFile f;
  f.LoadText(
      "# comment\n"
      "== STR# 4000 help items\n"
      "0\tIntro\n"
      "2\tTab\\there\\nnext \\\\ caf\xC3\xA9 \xE2\x88\x9E\n"
      "\n"
      "== MENU 129\n"
      "File\n"
      "  Open\\u2026\n"
      "== messages 10000\n"
      "-1\tminus one\n"
      "33\tthirty-three\r\n",
      "t.rsrc");
  const auto* help = f.StringList(4000);
  ASSERT_NE(help, nullptr);
  ASSERT_EQ(help->size(), 3u);
  EXPECT_EQ((*help)[1], "");
  EXPECT_EQ((*help)[2], "Tab\there\nnext \\ caf\x8E \xB0");  // converted to Mac Roman
  const oResource* menu = f.Find("MENU", 129);
  ASSERT_NE(menu, nullptr);
  ASSERT_EQ(menu->lines.size(), 2u);
  EXPECT_EQ(menu->lines[1], "  Open\\u2026");  // other resources keep their lines as they stand
  ASSERT_NE(f.StringList(9999), nullptr);
  EXPECT_EQ(f.StringList(9999)->at(31), "minus one");
  EXPECT_EQ(f.StringList(10001)->at(1), "thirty-three");
  EXPECT_EQ(f.Find("MENU", 130), nullptr);
}

// Messages of one section may go from list to list and back, and sections of the same base may
// come apart in one file; the last line needs no line end.
TEST(ResourceFile, MessagesFindTheirListWhereverTheyComeFrom) {
  oResourceFile f;
  f.LoadText(
      "== messages 10000\n5\tfive\n40\tforty\n6\tsix\n"
      "== STR# 7\n0\tseven\n"
      "== messages 10000\n41\tforty-one\n== MENU 1\nlast",
      "jumps.rsrc");
  const auto* first = f.StringList(10000);
  const auto* second = f.StringList(10001);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(first->at(5), "five");
  EXPECT_EQ(first->at(6), "six");
  EXPECT_EQ(second->at(8), "forty");
  EXPECT_EQ(second->at(9), "forty-one");
  EXPECT_EQ(f.StringList(7)->at(0), "seven");
  ASSERT_NE(f.Find("MENU", 1), nullptr);
  EXPECT_EQ(f.Find("MENU", 1)->lines, std::vector<std::string>{"last"});
}

TEST(ResourceFile, ResourcesOfATypeComeByAscendingIdAndNoOtherType) {
  // Types that sort next to MENU (a prefix of it, one just before and one just after) and ids at
  // both ends of the 16-bit range: only the MENUs come, negative ids first.
  oResourceFile f;
  f.LoadText(
      "== MENU 300\nc\n== MEN 1\nx\n== MENT 3\nx\n== MENV 4\nx\n"
      "== MENU -32768\na\n== MENU 32767\nd\n== MENU -5\nb\n",
      "types.rsrc");
  std::string order;
  for (const oResource* r : f.OfType("MENU")) {
    EXPECT_EQ(r->type, "MENU");
    order += r->lines.at(0);
  }
  EXPECT_EQ(order, "abcd");
  EXPECT_TRUE(f.OfType("ALRT").empty());
  EXPECT_EQ(f.OfType("MEN").size(), 1u);
}

TEST(ResourceFile, MalformedLinesStopWithFileAndLineAndKeepWhatWasLoaded) {
  oResourceFile f;
  f.LoadText("== STR# 1\n0\tkept\n", "good.rsrc");
  struct Case {
    const char* text;
    const char* where;
  } cases[] = {
      {"stray line\n", "bad.rsrc:1:"},
      {"== STR#\n", "bad.rsrc:1:"},
      {"== STR# 40000\n", "bad.rsrc:1:"},
      {"== TOOLONG 5\n", "bad.rsrc:1:"},
      {"== STR# 2\n0\tok\nno tab\n", "bad.rsrc:3:"},
      {"== STR# 2\n1\tb\n0\ta\n", "bad.rsrc:3:"},
      {"== STR# 2\n0\tbad \\q escape\n", "bad.rsrc:2:"},
      {"== STR# 2\n0\t\xC3\n", "bad.rsrc:2:"},
      {"== STR# 2\n== STR# 2\n", "bad.rsrc:2:"},
      {"== STR# 1\n0\tagain\n", "bad.rsrc:"},
  };
  for (const Case& c : cases) {
    auto [code, what] = loadFails(f, c.text);
    EXPECT_EQ(code, kErrBadData) << c.text;
    EXPECT_EQ(what.rfind(c.where, 0), 0u) << c.text << " -> " << what;
  }
  EXPECT_EQ(f.Count(), 1u);
  EXPECT_EQ(f.StringList(1)->at(0), "kept");
}

TEST(ResourceFile, MissingFileRaisesFileNotFoundNamingIt) {
  oResourceFile f;
  int16_t code = oCatchError([&] { f.Load("/nonexistent/Quantora.rsrc"); });
  EXPECT_EQ(code, kErrFileNotFound);
  ASSERT_NE(oGetErrorAuxString(), nullptr);
  EXPECT_STREQ(oGetErrorAuxString(), "/nonexistent/Quantora.rsrc");
  oDropError();
}

}  // namespace

namespace {
TEST(ResourceFile, StringListsMaySpanFilesButNoItemIsGivenTwice) {
  oResourceFile f;
  f.LoadText("== messages 10000\n3\tthree\n", "a.rsrc");
  f.LoadText("== messages 10000\n1\tone\n5\tfive\n", "b.rsrc");
  const auto* list = f.StringList(10000);
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->size(), 6u);
  EXPECT_EQ((*list)[1], "one");
  EXPECT_EQ((*list)[3], "three");
  EXPECT_EQ((*list)[5], "five");
  auto [code, what] = loadFails(f, "== messages 10000\n3\tagain\n");
  EXPECT_EQ(code, kErrBadData);
  EXPECT_EQ((*f.StringList(10000))[3], "three");
  auto [code2, what2] = loadFails(f, "== MENU 1\nx\n");
  EXPECT_EQ(code2, 0);
  auto [code3, what3] = loadFails(f, "== MENU 1\ny\n");
  EXPECT_EQ(code3, kErrBadData);
}
}  // namespace
