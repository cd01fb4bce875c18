// The notebook test driver itself: repeatable dumps, errors logged, unanswered dialogs and
// missing dispatchers failing the run by name.
#include <gtest/gtest.h>

#include "expr/obj.h"
#include "notebook_driver.h"

namespace {

// Runs short scripts through NotebookDriver and checks its dumps, log and failure text. An error
// raised by a statement is logged and the script goes on, while an unanswered dialog, a missing
// dispatcher or an unknown command makes Run return false with the line named. Answers to dialogs
// are given before the statement that will ask for them.
const char* kScript = R"(
new
answer declare 3 0      # leave new names undeclared (each compile asks again)
assume x + y*z = 2
answer declare 3 0
assume a*b
select 0.0.0 whole      # x
select 1.0 run:0-1
tree
zones
sel
hilite
prefs
select 0.0.0 whole      # toggled off
sel
log
)";

TEST(NotebookDriver, SameScriptSameDumps) {
  // Taken before any driver exists and compared after both are destroyed, so handles left behind
  // by either run are noticed.
  int32_t live = ObjLiveHandleCount();
  std::string first, second;
  {
    // The block destroys this driver before the second is made, so the two never coexist.
    NotebookDriver d;
    ASSERT_TRUE(d.Run(kScript)) << d.failure();
    first = d.output();
  }
  {
    NotebookDriver d;
    ASSERT_TRUE(d.Run(kScript)) << d.failure();
    second = d.output();
  }
  EXPECT_EQ(first, second);
  EXPECT_NE(first.find("== sel\n0.0.0 whole\n1.0 run:0-1\n"), std::string::npos) << first;
  EXPECT_NE(first.find("A L0 F0x"), std::string::npos) << first;
  // Statements are laid out and the selection is shown.
  EXPECT_EQ(first.find("== zones\n0 0 0 0 0"), std::string::npos) << first;
  EXPECT_NE(first.find("== hilite\nhilite "), std::string::npos) << first;
  // Selecting the same place a second time takes it out, leaving only the run.
  EXPECT_NE(first.find("== sel\n1.0 run:0-1\n== log"), std::string::npos) << first;
  EXPECT_EQ(ObjLiveHandleCount(), live);
}

TEST(NotebookDriver, ErrorsAreLoggedAndTheScriptGoesOn) {
  NotebookDriver d;
  ASSERT_TRUE(d.Run("new\nanswer declare 3 0\nassume x\nassume 1 +\nlog\nselect 0.0 whole\nsel\netree\nesel\n"))
      << d.failure();
  // "assume 1 +" is incomplete and logs this error; the select after it still works.
  EXPECT_NE(d.output().find("error 13136\n"), std::string::npos) << d.output();
  EXPECT_NE(d.output().find("== sel\n0.0 whole\n"), std::string::npos) << d.output();
  // No comment is being edited: the editor's dumps are empty.
  EXPECT_NE(d.output().find("== etree\n== esel\n"), std::string::npos) << d.output();
}

TEST(NotebookDriver, UnansweredDialogsAndMissingDispatchersFailByName) {
  struct Case { const char* script; const char* failure; };
  for (const Case& c : {Case{"new\nassume q\n", "line 2: unanswered dialog: declare"},
                        Case{"new\nkey 269\n", "line 2: no key dispatcher registered"},
                        Case{"new\ncmd 0x6111\n", "line 2: no cmd dispatcher registered"},
                        Case{"new\nfrobnicate\n", "line 2: unknown command frobnicate"}}) {
    NotebookDriver d;
    EXPECT_FALSE(d.Run(c.script));
    EXPECT_EQ(d.failure(), c.failure);
  }
}

}  // namespace
