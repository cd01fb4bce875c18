// Turns of the loop, launch requests, the command line, quit signals and the small services.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/effects.h"
#include "core/errors.h"
#include "core/memory.h"
#include "core/trace_log.h"
#include "loop_test_env.h"
#include "platform/app_hooks.h"
#include "platform/busy.h"
#include "platform/event_loop.h"
#include "platform/graphics.h"
#include "platform/launch.h"
#include "platform/platform_services.h"
#include "platform/trace_destination.h"

namespace {
class Loop : public LoopTest {};

// Errors raised in the feeder must not leave mRunLoop: the cancel of step 1 and the error of step
// 2 are each handled and the loop takes another turn, until oQuit in step 3 ends it.
TEST_F(Loop, CancelBeepsOnceOtherErrorsShowTheDialogAndTheLoopGoesOn) {
  int32_t step = 0;
  oSetEventFeeder([&] {
    ++step;
    if (step == 1) oError(kErrCancel);
    if (step == 2) oError(kErrUnimplemented);
    if (step == 3) oQuit();
  });
  mRunLoop();
  EXPECT_EQ(step, 3);
  EXPECT_EQ(beeps(), 1 + 1);  // the cancel's beep, and the error dialog's own
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_EQ(dialogs[0].second, kErrUnimplemented);
}

// Two turns with no event waiting advance the clock by 10 each, hence 20.
TEST_F(Loop, IdleTurnsAdvanceTheClockTenTicks) {
  const uint32_t t = oGetTicks();
  ProgramEvent();
  ProgramEvent();
  EXPECT_EQ(oGetTicks() - t, 20u);
}

TEST_F(Loop, PlainCtrlKeysGoToTheMenusFirst) {
  // The open command's Ctrl+O reaches the menu switch; with Shift it would not.
  host().postEvent(keyDown('o', kModCommand));
  // ProgramEvent is called without mRunLoop around it, so the menu command's error reaches the
  // test instead of becoming a dialog.
  EXPECT_EQ(oCatchError([] { ProgramEvent(); }), kErrUnimplemented);
  ASSERT_FALSE(oCallLog().empty());
  // rfind from position 0 tests the beginning only: the menu must be 129, whatever follows in the
  // entry.
  EXPECT_EQ(oCallLog().front().rfind("genMenu 129", 0), 0u);
  // Emptied so that the last check speaks of the shifted key alone.
  oCallLog().clear();
  host().postEvent(keyDown('O', kModCommand | kModShift));
  EXPECT_EQ(oCatchError([] { ProgramEvent(); }), 0);
  EXPECT_TRUE(oCallLog().empty());
}

TEST_F(Loop, QuitSignalRunsQuitOnTheNextTurn) {
  mInstallQuitSignals();
  // raise returns only after the handler has run, so KeepRunning still being 1 shows that the
  // handler leaves the quitting to the next turn.
  std::raise(SIGTERM);
  EXPECT_EQ(KeepRunning, 1);
  ProgramEvent();
  // Without questions: the changes go to recovery copies.
  EXPECT_EQ(oCallLog().front(), "oDoQuit 1");
  EXPECT_EQ(KeepRunning, 0);
  // Signal handlers belong to the whole process and would outlast this test.
  signal(SIGTERM, SIG_DFL);
  signal(SIGINT, SIG_DFL);
  signal(SIGHUP, SIG_DFL);
}

// A repaint asked for in the background is not lost: the flag stays set until a turn runs with the
// program in front.
TEST_F(Loop, MenuBarIsRedrawnOnlyInFront) {
  mMenuBarRepaint = 1;
  mWeAreInFront = 0;
  ProgramEvent();
  EXPECT_EQ(mMenuBarRepaint, 1);
  mWeAreInFront = 1;
  ProgramEvent();
  EXPECT_EQ(mMenuBarRepaint, 0);
}

TEST_F(Loop, FirstMouseDownEndsTheSplashAndIsConsumed) {
  mShowSplash();
  oHostEvent down;
  down.kind = oHostEvent::MouseDown;
  host().postEvent(down);
  ProgramEvent();
  EXPECT_EQ(mSplashUp, 0);
  // The splash's own entry is the last one, so the click led to no further logged call.
  EXPECT_EQ(oCallLog().back(), "splash gone");
}

TEST_F(Loop, LowMemoryWarningDeferredByTheAllocatorIsShownOnceByTheLoop) {
  const int64_t budget = mMemoryBudget();
  // Set relative to what is allocated already, so that memory held from elsewhere does not shift
  // the result: once the 16,000 bytes are taken, 80,000 remain.
  mSetMemoryBudget(mAllocatedBytes() + 16000 + 80000);
  void* block = oAllocMem(16000);  // leaves 80,000 bytes: low, not yet exhausted
  EXPECT_TRUE(dialogs.empty());    // the allocator itself opens no dialog
  // The first turn shows the deferred warning; the second is there to prove that it is not shown
  // again.
  ProgramEvent();
  ProgramEvent();
  _oDisposeMem(block);
  mSetMemoryBudget(budget);
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_EQ(dialogs[0].second, kErrLowMemory);
}

// Replaces the open and print hooks with recorders. A null name is noted as "(dialog)", and "b" is
// noted before its error is raised, so a file that fails still appears in the list.
class Launch : public LoopTest {
 protected:
  std::vector<std::string> opened;
  void SetUp() override {
    LoopTest::SetUp();
    oApp().openFile = [this](const char* name, uint8_t) {
      opened.push_back(name ? name : "(dialog)");
      if (name && std::string(name) == "b") oError(kErrFileNotFound);
    };
    oApp().printFile = [this](const char* name, uint8_t) { opened.push_back(std::string("print ") + name); };
  }
  // Handles launch requests until none is left, without turning the loop.
  void runRequests() {
    while (mHandleLaunchRequest()) {
    }
  }
};

TEST_F(Launch, NoFileShowsTheOpenDialogOnce) {
  mPostLaunchRequests(oLaunchOptions{});
  runRequests();
  EXPECT_EQ(opened, std::vector<std::string>{"(dialog)"});
}

TEST_F(Launch, FilesOpenInOrderAndAFailureIsReportedOnce) {
  oLaunchOptions o;
  o.files = {"a", "b", "c"};
  mPostLaunchRequests(o);
  runRequests();
  EXPECT_EQ(opened, (std::vector<std::string>{"a", "b", "c"}));
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_EQ(dialogs[0].second, kErrFileNotFound);
  // The failure of "b" does not show in the result, because "c" after it succeeds. This call adds
  // to the recorded lists again, so it comes after their checks.
  EXPECT_EQ(MyOpenFile({"a", "b", "c"}), 0);  // the last file's result
}

// Printing goes through the print hook alone: the list has "print a" and no plain "a".
TEST_F(Launch, PrintPrintsThenQuits) {
  oLaunchOptions o;
  o.print = true;
  o.files = {"a"};
  mPostLaunchRequests(o);
  runRequests();
  EXPECT_EQ(opened, std::vector<std::string>{"print a"});
  EXPECT_EQ(oCallLog().back(), "oDoQuit 0");
  EXPECT_EQ(KeepRunning, 0);
  EXPECT_EQ(mPhoneySaveAnswer, -1);
}

TEST_F(Launch, UnfilledOpenRaisesUnimplemented) {
  // Takes away the recorder installed by SetUp. The error is then both returned and shown in a
  // dialog.
  oResetAppHooks();
  EXPECT_EQ(MyOpenApp(), kErrUnimplemented);
  ASSERT_EQ(dialogs.size(), 1u);
}

TEST_F(Launch, CommandLineOptions) {
  // Arrays and not literals, because argv holds pointers to writable characters. The program's
  // name in argv[0] is not taken as a file.
  char prog[] = "quantora", x[] = "-x", file[] = "doc.vnb", script[] = "--script", s[] = "s.qs";
  char* argv1[] = {prog, x, file, script, s};
  const oLaunchOptions o = mOpenParams(5, argv1);
  EXPECT_EQ(o.files, std::vector<std::string>{"doc.vnb"});
  EXPECT_EQ(o.script, "s.qs");
  EXPECT_EQ(o.unknown, std::vector<std::string>{"-x"});
  EXPECT_FALSE(o.trace);
  // After "--" every argument is a file, options and a second "--" included.
  char dashes[] = "--", dashed[] = "-x.vnb", headless[] = "--headless";
  char* argv3[] = {prog, file, dashes, dashed, headless, dashes};
  const oLaunchOptions files = mOpenParams(6, argv3);
  EXPECT_EQ(files.files, (std::vector<std::string>{"doc.vnb", "-x.vnb", "--headless", "--"}));
  EXPECT_FALSE(files.headless);
  EXPECT_TRUE(files.unknown.empty());
  // Upper case on purpose: the option is recognised in either case.
  char trace[] = "--TRACE";
  char* argv2[] = {prog, trace};
  EXPECT_TRUE(mOpenParams(2, argv2).trace);
}

// A run's trace goes to trace.log in the state folder, in UTF-8 whatever character set a traced
// text is in; the next run keeps the previous log beside its own.
TEST_F(Launch, TraceLogInTheStateFolder) {
  namespace fs = std::filesystem;
  // The process id keeps test processes running at the same time out of each other's folder.
  const fs::path state = fs::temp_directory_path() / ("quantora-state-" + std::to_string(getpid()));
  fs::remove_all(state);
  const char* old = getenv("XDG_STATE_HOME");
  // Copied because the setenv below may invalidate the pointer from getenv.
  const std::string oldState = old ? old : "";
  setenv("XDG_STATE_HOME", state.c_str(), 1);
  auto text = [](const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
  };
  oResetTraceLog();
  mOpenTraceDestination(false);
  // These bytes are not valid UTF-8, so they have to be converted, while the next line's text must
  // pass unchanged and not be encoded twice.
  oTrace("dialog \xD2x\xD3 \xA5");  // program's character set: quotes and a bullet
  oTrace("path /tmp/caf\xC3\xA9");   // UTF-8 already
  oResetTraceLog();
  const fs::path log = state / "Quantora" / "trace.log";
  EXPECT_EQ(log.string(), oTraceLogPath());
  EXPECT_EQ(text(log), "dialog \u201Cx\u201D \u2022\npath /tmp/caf\u00E9\n");
  // Opening again stands for the next run: the first log moves to trace.previous.log and trace.log
  // starts empty.
  mOpenTraceDestination(false);
  oTrace("second run");
  oResetTraceLog();
  EXPECT_EQ(text(log), "second run\n");
  EXPECT_EQ(text(state / "Quantora" / "trace.previous.log").substr(0, 7), "dialog ");
  if (old) setenv("XDG_STATE_HOME", oldState.c_str(), 1); else unsetenv("XDG_STATE_HOME");
  fs::remove_all(state);
}

TEST(Services, TimeStampUserNameAndStrings) {
  EXPECT_EQ(oGetTimeStamp().substr(0, 1), " ");
  EXPECT_GT(oGetTimeStamp().size(), 4u);
  // Pascal strings: byte 0 is the length and the characters follow, so 200 characters need 201
  // bytes.
  unsigned char a[201], b[201];
  a[0] = b[0] = 200;
  for (int i = 1; i <= 200; ++i) a[i] = b[i] = static_cast<unsigned char>('a' + i % 26);
  EXPECT_TRUE(mStrCmpPstr(a, b));
  // Only the last character differs, so a comparison that stops one short would fail here.
  b[200] ^= 1;
  EXPECT_FALSE(mStrCmpPstr(a, b));
  // The first 199 characters are equal and the altered one now lies outside b, so only the lengths
  // tell the two apart.
  b[0] = 199;
  EXPECT_FALSE(mStrCmpPstr(a, b));
  const unsigned char empty1[1] = {0}, empty2[1] = {0};
  EXPECT_TRUE(mStrCmpPstr(empty1, empty2));
}

TEST(Services, CancelledColourChoiceLeavesTheColour) {
  oColor c{10, 20, 30, 40};
  // Writes its colour even though it reports a cancel, which shows that the caller's colour is
  // changed only on acceptance.
  oSetColourChooser([](const std::string&, oColor& x) {
    x = oColor{1, 2, 3, 4};
    return false;
  });
  EXPECT_FALSE(oColorWheelDialog("Colour", &c));
  EXPECT_TRUE((c == oColor{10, 20, 30, 40}));
  oSetColourChooser([](const std::string&, oColor& x) {
    x = oColor{1, 2, 3, 4};
    return true;
  });
  EXPECT_TRUE(oColorWheelDialog("Colour", &c));
  EXPECT_TRUE((c == oColor{1, 2, 3, 40}));  // alpha is kept
  // The chooser is shared by the whole program, so it is removed for later tests.
  oSetColourChooser(nullptr);
}
}  // namespace
