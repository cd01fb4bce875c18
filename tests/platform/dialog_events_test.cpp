// The modal dialog engine inside the running loop: a script's answers and keys reach a dialog
// opened by a menu choice, a captured key is depicted, Ctrl+Q quits on the loop's next turn,
// the splash goes when a dialog opens, and pop-up menus take the script's popup lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/resources.h"
#include "loop_test_env.h"
#include "platform/app_hooks.h"
#include "platform/dialog_engine.h"
#include "platform/dialog_events.h"
#include "platform/event_loop.h"
#include "platform/event_script.h"
#include "platform/graphics.h"
#include "platform/menu_model.h"
#include "platform/pasteboard.h"
#include "platform/popup_menu.h"
#include "platform/window.h"

namespace {

// 1990: OK, Cancel, a text (the keystroke field when asked for), a button "Apply" and a second
// text, as large as the toolkit's controls, so that laying the dialog out moves nothing.
const char* kTemplates =
    "== DLOG 1990 T\ntitle\tEvents\nsize\t300\t200\n"
    "== DITL 1990 T\n"
    "1\tbutton\t200 160 280 194\tOK\n"
    "2\tbutton\t100 160 180 194\tCancel\n"
    "3\tedit\t20 20 200 54\tabc\n"
    "4\tbutton\t20 60 100 94\tApply\n"
    "5\tedit\t20 100 200 134\n";

bool Contains(const std::vector<std::string>& log, const std::string& line) {
  for (const auto& l : log)
    if (l == line) return true;
  return false;
}

class DialogEvents : public LoopTest {
 protected:
  void SetUp() override {
    LoopTest::SetUp();
    static const bool loaded = [] {
      oAppResources().LoadText(kTemplates, "dialog-events-test.rsrc");
      return true;
    }();
    (void)loaded;
    mInstallDialogEngineHooks();
    // Menu 1, item 1: the dialog as a dialog function runs it; item 2: with its text as the
    // keystroke field.
    oApp().genMenu = [this](int16_t menu, int16_t item) {
      if (menu != 1) return;
      oPoint where{0, 0};
      mOpenDialog(1990, 1, 2, item == 2 ? 3 : -1, nullptr, &where);
      const int16_t code = oCatchError([&] {
        mPrepareDialog();
        while (oDialogStatus < 0) {
          int16_t hit = 0;
          mRunDialog(&hit, &where);
          hits.push_back(hit);
          if (hit == 1) oDialogStatus = 1;
          if (hit == 2) oDialogStatus = 0;
        }
      });
      status = oDialogStatus;
      text = oGetDText(3);
      quitWhileOpen = Contains(oCallLog(), "oDoQuit 0");
      inFrontAtTheEnd = mWeAreInFront;
      mCloseDialog();
      if (code) oError(code);
    };
  }
  void TearDown() override {
    if (mTheDialog) mCloseDialog();
    oDialogEngineHooks() = oDialogHooks{};
    oQueuedPopupAnswers().clear();
    LoopTest::TearDown();
  }
  // Runs the loop on a script; its exit code.
  int32_t run(const char* lines) {
    oEventScript script;
    std::string error;
    EXPECT_TRUE(script.Parse(lines, "dialog.qs", error)) << error;
    script.Install();
    mRunLoop();
    failure = script.failure();
    return script.exitCode();
  }
  std::vector<int16_t> hits;
  int32_t status = -1;
  std::string text, failure;
  bool quitWhileOpen = false;
  uint8_t inFrontAtTheEnd = 1;
};

TEST_F(DialogEvents, ScriptAnswersAndKeysReachTheDialog) {
  const char* script =
      "dialog-text 3 \"12\"\n"
      "dialog-hit 4\n"
      "menu 1 1\n"
      "click 30 105 in \"Events\"\n"
      "type \"x\"\n"
      "key Return\n";
  EXPECT_EQ(run(script), 0) << failure;
  // The answered hit, the click into the second text, the typed key, Return.
  EXPECT_EQ(hits, (std::vector<int16_t>{4, 5, 5, 1}));
  EXPECT_EQ(status, 1);
  EXPECT_EQ(text, "12");
  EXPECT_EQ(mTheDialog, nullptr);
}

TEST_F(DialogEvents, ACapturedKeyIsDepictedAndCtrlQQuitsOnTheNextTurn) {
  // The keystroke field takes every key while it has the focus; a click moves the focus on.
  const char* script =
      "menu 1 2\n"
      "key F3\n"
      "click 30 105 in \"Events\"\n"
      "key q ctrl\n"
      "expect-log \"a line that is never logged\"\n";
  EXPECT_EQ(run(script), 0) << failure;
  EXPECT_EQ(hits, (std::vector<int16_t>{3, 5, 2}));
  EXPECT_EQ(text, "F 3");
  EXPECT_EQ(status, 0);
  EXPECT_FALSE(quitWhileOpen);
  EXPECT_TRUE(Contains(oCallLog(), "oDoQuit 0"));
}

TEST_F(DialogEvents, ADialogLeftWaitingAtTheEndFailsTheRun) {
  EXPECT_EQ(run("menu 1 1\n"), 1);
  EXPECT_NE(failure.find("dialog 1990 still waits"), std::string::npos) << failure;
  EXPECT_EQ(mTheDialog, nullptr);
}

TEST_F(DialogEvents, ASigtermWhileADialogWaitsEndsTheProgramWithItsRecoveryCopies) {
  // The signal arrives as from outside while the dialog waits for an answer that the script
  // never gives: the program writes its recovery copies and ends by that signal.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        mInstallQuitSignals();
        oApp().writeRecoveryCopies = [] { std::fputs("recovery copies written\n", stderr); };
        run("menu 1 1\nsignal TERM\nwait 600\n");
        std::fputs("the dialog went on waiting\n", stderr);
        std::exit(0);
      },
      ::testing::KilledBySignal(SIGTERM), "recovery copies written");
}

TEST_F(DialogEvents, TheProgramGoingToTheBackgroundIsSeenWhileADialogRuns) {
  EXPECT_EQ(run("menu 1 1\nsuspend\ndialog-hit 2\n"), 0) << failure;
  EXPECT_EQ(hits, (std::vector<int16_t>{2}));
  EXPECT_EQ(inFrontAtTheEnd, 0);
}

TEST_F(DialogEvents, OpeningADialogEndsTheSplash) {
  mShowSplash();
  EXPECT_EQ(run("dialog-hit 2\nmenu 1 1\n"), 0) << failure;
  EXPECT_EQ(mSplashUp, 0);
  EXPECT_TRUE(Contains(oCallLog(), "splash gone"));
}

TEST_F(DialogEvents, PopupLinesAnswerPopUpMenus) {
  std::vector<int32_t> answers;
  popm p{};
  oApp().genMenu = [&](int16_t, int16_t) {
    oInitPopupValue(&p, 214, 30);
    p.zone = oZone{10, 10, 80, 30, 0, 0};
    const oPoint inside{20, 20};
    answers.push_back(mClickPopup(&p, &inside, 0, 0));
    answers.push_back(p.value);
  };
  EXPECT_EQ(run("popup 214 8\nmenu 2 1\npopup none\nmenu 2 1\n"), 0) << failure;
  // Item 8 is 120; "none" chooses nothing and the value stays.
  EXPECT_EQ(answers, (std::vector<int32_t>{2, 120, 1, 30}));
}

}  // namespace

TEST_F(DialogEvents, DialogTextGoesThroughTheSystemClipboardAsUtf8) {
  host().clipboard = {{kClipTextType, "caf\xc3\xa9"}};
  host().clipboardOwned = false;
  EXPECT_EQ(oDialogEngineHooks().getClipboardText(), "caf\x8e");  // Mac Roman inside
  oDialogEngineHooks().setClipboardText("x\x8e");
  ASSERT_EQ(host().clipboard.size(), 1u);
  EXPECT_EQ(host().clipboard[0].first, kClipTextType);
  EXPECT_EQ(host().clipboard[0].second, "x\xc3\xa9");
  EXPECT_TRUE(host().clipboardOwned);
  EXPECT_EQ(oStartCopyCount, 0);
}

// The windows draw what waits to be drawn (an alert at the end of a command comes after), and
// the loop's event stays the one being handled.
TEST_F(DialogEvents, PendingUpdatesAreDrawnAndTheHandledEventStays) {
  struct Changing : oWindow {
    int32_t repaints = 0;
    void repaint() override {
      ++repaints;
      oWindow::repaint();
    }
  };
  oInitWindows();
  auto* w = new Changing;
  w->initWindow("Doc", oZone{40, 40, 240, 240, 0, 0}, 0);
  w->birth();
  oHostEvent update;
  while (mNextUpdate(&update)) {
    mTheEvent = update;
    mUpdateEvent();
  }
  const oZone changed{10, 10, 60, 30, 0, 0};
  w->invalidate(&changed);
  mTheEvent.kind = oHostEvent::MenuChosen;
  const int32_t before = w->repaints;
  oDialogEngineHooks().drawPendingUpdates();
  EXPECT_EQ(w->repaints, before + 1);
  EXPECT_FALSE(mNextUpdate(&update));
  EXPECT_EQ(mTheEvent.kind, oHostEvent::MenuChosen);
  oFreeWindows();
}
