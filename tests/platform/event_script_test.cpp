// Reading event scripts: a well-formed line of every verb is accepted, and each malformed line
// is refused before anything runs, with the script's name, the line's number and what is wrong.
#include <gtest/gtest.h>

#include <string>

#include "platform/event_script.h"

namespace {

TEST(EventScriptParse, EveryVerbAcceptsAWellFormedLine) {
  // The C++ literal doubles its backslashes, so the clipboard line reaches Parse as "a\tb\x41"
  // with both escapes still spelled out, and the parser has to take them inside a quoted text.
  // Optional parts appear both ways, such as dialog-click 4 with and without outside. The last
  // lines hold what is not a command: a comment after a quoted text, an empty line and a line with
  // only a comment.
  const char* const kScript =
      "down 1 2\nup 1 2 shift\nmove 3 4 in \"Doc\"\nclick 5 6 ctrl alt\nright-click 7 8 super\n"
      "key Return ctrl\nkey é\ntype \"ab\"\nmenu 129 2\nmenu 129 2 in \"Doc\"\npopup 200 3\npopup none\n"
      "dialog-hit 1\ndialog-text 3 \"x\"\ndialog-click 4\ndialog-click 4 outside\ndialog-row 5 2\n"
      "dialog-row 5 2 double\ndialog-type 6 \"y\"\ndialog-by-user\nchoose-file /tmp/a.vnb kind=pdf\n"
      "choose-file cancel\nchoose-colour 0 128 255\nchoose-colour cancel\nedit-opened /tmp/e\n"
      "clipboard TEXT \"a\\tb\\x41\"\nclipboard-put image/png /tmp/p\nclipboard-dump TEXT /tmp/d\n"
      "wait 3\nwait-file /tmp/f 60\nsuspend\nresume\nclose \"Doc\"\nresize \"Doc\"\nresize \"Doc\" 300 200\n"
      "close-all\ndump \"Doc\" /tmp/d.png\nsignal TERM\nanswer 802 3\nanswer any cancel\n"
      "note \"here\"   # a comment\nexpect-dialog 802\nexpect-no-dialog\nexpect-window \"Doc\"\n"
      "expect-beep\nexpect-log \"text\"\nexpect-no-log \"text\"\nexpect-menu 129 2 enabled\nexpect-cursor 1\n"
      "expect-popup 200\nexpect-no-popup\n\n# only a comment\n";
  oEventScript script;
  std::string error;
  EXPECT_TRUE(script.Parse(kScript, "all.qs", error)) << error;
  // The message starts out empty and must still be so after a successful parse.
  EXPECT_EQ(error, "");
}

TEST(EventScriptParse, MalformedLinesNameTheirFault) {
  struct Case {
    const char* line;
    const char* message;
  };
  // Messages are compared whole, so rewording one in the parser means changing it here too. Some
  // cases sit just past a limit: 256 is one above the largest colour component, and answer refuses
  // item 0. Others combine forms that exclude each other, as choose-file does with cancel followed
  // by a choice.
  const Case kCases[] = {
      {"frobnicate 1", "unknown command: frobnicate"},
      {"click 10 ten", "click needs X Y"},
      {"down 1 2 hyper", "unknown modifier in: down 1 2 hyper"},
      {"key", "key needs a key name and modifiers"},
      {"key NoSuchKeyName", "unknown key: NoSuchKeyName"},
      {"type \"open", "unterminated quote"},
      {"expect-log", "expect-log needs one quoted text"},
      {"menu 129", "menu needs M I"},
      {"menu 129 2 at \"Doc\"", "menu needs M I"},
      {"popup nothing", "popup needs M I"},
      {"wait soon", "wait needs a number"},
      {"wait-file /tmp/f", "wait-file needs a file and a number"},
      {"expect-menu 129 2 grey", "expect-menu needs M I checked|unchecked|enabled|disabled"},
      {"dialog-click 4 inside", "dialog-click needs N [outside]"},
      {"dialog-row 5 2 triple", "dialog-row needs N ROW [double]"},
      {"dialog-type x \"y\"", "dialog-text needs N \"text\""},
      {"choose-file cancel kind=pdf", "choose-file needs PATH [CHOICE=OPTION]... or cancel"},
      {"choose-file /tmp/a =pdf", "choose-file needs PATH [CHOICE=OPTION]... or cancel"},
      {"choose-colour 0 0 256", "choose-colour needs R G B (0-255) or cancel"},
      {"expect-beep 2", "expect-beep takes no arguments"},
      {"close", "close needs a window title"},
      {"resize \"Doc\" 0 10", "resize needs a window title and an optional W H"},
      {"signal STOP", "signal needs TERM, HUP, INT or KILL"},
      {"dump \"Doc\"", "dump needs a window title and a file"},
      {"edit-opened", "edit-opened needs a file"},
      {"clipboard TEXT", "clipboard needs a type and a quoted text"},
      {"clipboard-dump TEXT", "clipboard-dump needs a type and a file"},
      {"answer any 0", "answer needs a dialog ID or any, and an item N or cancel"},
  };
  for (const Case& c : kCases) {
    // A fresh script and message for each case keep one refusal from colouring the next.
    oEventScript script;
    std::string error;
    // The bad line is the second: the number counts every line, the well-formed ones too.
    EXPECT_FALSE(script.Parse(std::string("wait 1\n") + c.line + "\n", "bad.qs", error)) << c.line;
    // For "click 10 ten" the full text must be "bad.qs:2: click needs X Y".
    EXPECT_EQ(error, std::string("bad.qs:2: ") + c.message) << c.line;
  }
}

}  // namespace
