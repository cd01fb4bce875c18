// Classifying pasted text and preparing text to be typed into a selection.
#include <gtest/gtest.h>

#include "notebook/notebook_hooks.h"
#include "commands/clipboard_commands.h"

namespace {
TEST(ClipboardText, TextResemblance) {
  const struct {
    const char* text;
    char kind;
  } cases[] = {
      {"x^2+(y-1)", 't'},
      {"10\n20\n30", 'n'},
      {"10\r\n20\r\n30", 'n'},
      {"see http://a.b", 0},
      {"a+b http://a.b", 0},  // an address makes any text plain
      {"hello world", 0},
      {"a+b", 't'},
      {"x", 0},
      {"(a+b", 0},         // unbalanced
      {"(a+b)'", 0},       // an apostrophe before no letter outweighs everything
      {"it's", 't'},       // an odd number of apostrophes before letters counts 13
      {"12 34", 0},        // blanks are marks: not a table
  };
  for (const auto& c : cases) EXPECT_EQ(TextResemblance(c.text), c.kind) << c.text;
}

TEST(ClipboardText, TwoByteTextOnlyWhereTheLanguageUsesIt) {
  const char text[] = "\x82\xA0\x82\xA2\x82\xA4";
  EXPECT_EQ(TextResemblance(text), 0);
  NotebookHooks().LanguageCategory = [] { return 'j'; };
  EXPECT_EQ(TextResemblance(text), 'j');
  EXPECT_EQ(TextResemblance("a+b"), 't');
  ResetNotebookHooks();
}

// UTF-8 text from the clipboard: characters of another script count whatever the language is.
TEST(ClipboardText, TextOfAnotherScriptByItsCharacters) {
  const struct {
    const char* text;
    char kind;
  } cases[] = {
      {"\u4E2D\u6587\u5B57", 'j'},
      {"ab \u4E2D\u6587", 'j'},            // 4 against 3
      {" x\u5B57y", 0},                      // 2 against 3: plain text
      {"x^2+(y-1) \u5B57", 't'},             // mostly mathematics
      {"10\n20\n30\n\u5B57", 0},             // the character is a mark: no table
      {"\u00E9+\u00E8", 't'},                 // Mac Roman letters are no other script
  };
  for (const auto& c : cases) EXPECT_EQ(TextResemblanceUtf8(c.text), c.kind) << c.text;
}

TEST(ClipboardText, NumbersInLinesAndColumnsBecomeRowsAndEntries) {
  EXPECT_EQ(PrepareTypedText("1\t2\n3\t4\n"), "1,2;3,4 ");
  EXPECT_EQ(PrepareTypedText("1.5\t-2e3\r\n3\t4\r\n"), "1.5,-2e3;3,4 ");
  // Text with more letters than numbers stays as it is.
  EXPECT_EQ(PrepareTypedText("sin x\ncos y\n"), "sin x\ncos y\n");
  EXPECT_EQ(PrepareTypedText("1\n"), "1\n");  // two characters are never changed
}
}  // namespace
