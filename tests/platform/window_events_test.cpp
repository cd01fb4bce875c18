// Events routed to windows: clicks, context clicks, activation of floating windows, zooming,
// repaint errors, suspend and resume, idle work, the splash, keys and the cursor.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include <unistd.h>

#include <cairo.h>
#include <glib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

#include "core/effects.h"
#include "core/errors.h"
#include "core/trace_log.h"
#include "core/memory.h"
#include "core/resources.h"
#include "loop_test_env.h"
#include "platform/app_hooks.h"
#include "platform/busy.h"
#include "platform/event_loop.h"
#include "platform/event_script.h"
#include "platform/graphics.h"
#include "platform/key_codes.h"
#include "platform/menu_model.h"
#include "platform/window.h"

namespace {
class TestWindow : public oWindow {
 public:
  TestWindow(std::vector<std::string>* log, std::string name) : log_(log), name_(std::move(name)) {}
  void click(oPoint p) override { say("click " + std::to_string(p.h) + "," + std::to_string(p.v)); }
  void rclick(oPoint) override { say("rclick"); }
  void resize(oPoint d) override {
    say("resize " + std::to_string(d.h) + "," + std::to_string(d.v));
    oWindow::resize(d);
  }
  void repaint() override {
    say("repaint");
    if (repaintError) oError(repaintError);
    oWindow::repaint();
  }
  void activate() override {
    if (oActiveWindow != this) say("activate");
    oWindow::activate();
  }
  void deactivate() override {
    if (oActiveWindow == this) say("deactivate");
    oWindow::deactivate();
  }
  bool keystroke(int32_t key) override {
    say("key " + std::to_string(key));
    return true;
  }
  bool background() override {
    say("work");
    return works;
  }
  void cursor(oPoint, int32_t* code, int32_t* value, oZone* zone) override {
    *code = cursorCode;
    *value = 0;
    *zone = oZone{};
  }
  int16_t repaintError = 0;
  bool works = false;
  int32_t cursorCode = 8;

 private:
  void say(const std::string& s) { log_->push_back(name_ + " " + s); }
  std::vector<std::string>* log_;
  std::string name_;
};

class WindowEvents : public LoopTest {
 protected:
  void SetUp() override {
    LoopTest::SetUp();
    oInitWindows();
  }
  void TearDown() override {
    oFreeWindows();
    LoopTest::TearDown();
  }
  TestWindow* open(const char* title, int32_t left, uint8_t flags = 0) {
    auto* w = new TestWindow(&log, title);
    w->initWindow(title, oZone{left, 100, left + 200, 250, 0, 0}, flags);
    w->birth();
    mBringToFront(w->window);
    mNextActiveWindow = nullptr;
    turnsUntilQuiet();
    log.clear();
    return w;
  }
  // Turns until no update is pending (windows are drawn).
  void turnsUntilQuiet() {
    oHostEvent e;
    while (mNextUpdate(&e)) ProgramEvent();
  }
  void post(oHostEvent::Kind kind, oWindow* w, oPoint where = {10, 10}, int32_t mods = 0,
            int32_t button = 1) {
    oHostEvent e;
    e.kind = kind;
    e.window = w ? w->window->id : 0;
    e.where = where;
    e.modifiers = mods;
    e.button = button;
    host().postEvent(e);
  }
  void turn() {
    const int16_t code = oCatchError([] { ProgramEvent(); });
    EXPECT_EQ(code, 0);
  }
  std::vector<std::string> log;
};

TEST_F(WindowEvents, FloatingClickChangesNeitherFrontNorActive) {
  TestWindow* doc = open("Doc", 100);
  TestWindow* pal = open("Palette", 400, kWinFloating);
  mBringToFront(doc->window);
  log.clear();
  const auto order = host().frontToBack();
  ASSERT_EQ(oActiveWindow, doc);
  post(oHostEvent::MouseDown, pal, {5, 6});
  turn();
  EXPECT_EQ(oActiveWindow, doc);
  EXPECT_EQ(host().frontToBack(), order);
  EXPECT_EQ(log, std::vector<std::string>{"Palette click 5,6"});
}

TEST_F(WindowEvents, RightClickIsTheContextClick) {
  TestWindow* doc = open("Doc", 100);
  post(oHostEvent::MouseDown, doc, {10, 10}, 0, 3);
  turn();
  EXPECT_EQ(mCurrentContextMenu, 1);
  post(oHostEvent::MouseDown, doc, {50, 10});
  turn();
  EXPECT_EQ(mCurrentContextMenu, 0);
  post(oHostEvent::MouseDown, doc, {90, 10}, kModControl);  // Super with the left button
  turn();
  EXPECT_EQ(mCurrentContextMenu, 1);
  EXPECT_EQ(log, (std::vector<std::string>{"Doc rclick", "Doc click 50,10", "Doc rclick"}));
}

TEST_F(WindowEvents, ActivatingAFloatingWindowActivatesTheDocumentBehindIt) {
  TestWindow* back = open("Back", 100);
  TestWindow* front = open("Front", 150);
  TestWindow* pal = open("Palette", 400, kWinFloating);
  (void)back;
  oActiveWindow->deactivate();
  log.clear();
  post(oHostEvent::Activate, pal);
  turn();
  EXPECT_EQ(oActiveWindow, front);
  EXPECT_EQ(mFrontmostWindow, front);
  // With only floating windows nothing becomes active.
  delete back;
  delete front;
  oActiveWindow = nullptr;
  post(oHostEvent::Activate, pal);
  turn();
  EXPECT_EQ(oActiveWindow, nullptr);
  EXPECT_EQ(mFrontmostWindow, nullptr);
}

TEST_F(WindowEvents, MaximizingPassesTheExactSizeChangeAndRepaintsAll) {
  TestWindow* doc = open("Doc", 100);
  const int32_t w0 = doc->portWidth, h0 = doc->portHeight;
  host().toggleMaximized(doc->window);
  turn();
  const int32_t w1 = doc->portWidth, h1 = doc->portHeight;
  ASSERT_GT(w1, w0);
  EXPECT_EQ(log.front(), "Doc resize " + std::to_string(w1 - w0) + "," + std::to_string(h1 - h0));
  cairo_rectangle_int_t all{0, 0, w1, h1};
  EXPECT_EQ(cairo_region_contains_rectangle(doc->window->updateRegion, &all), CAIRO_REGION_OVERLAP_IN);
  turnsUntilQuiet();
  log.clear();
  host().toggleMaximized(doc->window);
  turn();
  EXPECT_EQ(log.front(), "Doc resize " + std::to_string(w0 - w1) + "," + std::to_string(h0 - h1));
}

TEST_F(WindowEvents, RepaintErrorIsShownAndQuitsTheEmergencyWay) {
  TestWindow* doc = open("Doc", 100);
  doc->repaintError = 1234;
  doc->invalidate(nullptr);
  turn();
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_EQ(dialogs[0].second, 1234);
  EXPECT_EQ(oCallLog().front(), "oDoQuit 1");
  EXPECT_EQ(oDesktop->firstChild, nullptr);
}

TEST_F(WindowEvents, SuspendDeactivatesAndResumeActivatesAgain) {
  TestWindow* doc = open("Doc", 100);
  post(oHostEvent::Suspend, nullptr);
  turn();
  EXPECT_EQ(mWeAreInFront, 0);
  EXPECT_EQ(oActiveWindow, nullptr);
  post(oHostEvent::Resume, nullptr);
  turn();
  EXPECT_EQ(mWeAreInFront, 1);
  EXPECT_EQ(oActiveWindow, doc);
  EXPECT_EQ(log, (std::vector<std::string>{"Doc deactivate", "Doc activate"}));
}

TEST_F(WindowEvents, IdleWorkGoesToTheActiveWindowThenInDesktopOrder) {
  TestWindow* a = open("A", 100);
  TestWindow* b = open("B", 150);
  open("C", 200);
  b->works = true;
  mBringToFront(a->window);
  log.clear();
  turn();
  EXPECT_EQ(log, (std::vector<std::string>{"A work", "A work", "B work"}));
}

TEST_F(WindowEvents, LowMemoryAtIdleShowsItsErrorAndQuits) {
  open("A", 100);
  const int64_t budget = mMemoryBudget();
  mSetMemoryBudget(mAllocatedBytes() + 30000);
  turn();
  mSetMemoryBudget(budget);
  ASSERT_FALSE(dialogs.empty());
  EXPECT_EQ(dialogs.back().second, kErrNoMemoryQuit);
  EXPECT_EQ(oCallLog().back(), "oDoQuit 1");
}

// The splash holds no window back: the window waiting to come to the front does so at once, and
// the splash goes as soon as that window has drawn its content.
TEST_F(WindowEvents, SplashGoesWhenTheFirstWindowDrawsWithoutDelayingIt) {
  mShowSplash();
  const uint32_t start = oGetTicks();
  auto* doc = new TestWindow(&log, "Doc");
  doc->initWindow("Doc", oZone{100, 100, 300, 250, 0, 0}, 0);
  doc->birth();
  EXPECT_EQ(mSplashUp, 1);
  turnsUntilQuiet();
  EXPECT_EQ(mSplashUp, 0);
  EXPECT_EQ(oActiveWindow, doc);
  EXPECT_NE(std::find(log.begin(), log.end(), "Doc repaint"), log.end());
  EXPECT_LT(oGetTicks() - start, 60u);
}

// While the splash shows, the notebook's content is drawn before a palette that opened with it
// (and in front of it); once the splash is gone, windows are drawn front to back again.
TEST_F(WindowEvents, TheFirstNotebookDrawsBeforeItsPalettesWhileTheSplashShows) {
  auto birth = [&](const char* title, uint8_t flags) {
    auto* w = new TestWindow(&log, title);
    w->initWindow(title, oZone{100, 100, 300, 250, 0, 0}, flags);
    w->birth();
    return w;
  };
  auto firstRepaint = [&] {
    auto it = std::find_if(log.begin(), log.end(), [](const std::string& l) { return l.ends_with(" repaint"); });
    return it == log.end() ? std::string() : *it;
  };
  mShowSplash();
  birth("Doc", 0);
  birth("Palette", kWinFloating);
  turnsUntilQuiet();
  EXPECT_EQ(firstRepaint(), "Doc repaint");
  EXPECT_EQ(mSplashUp, 0);
  log.clear();
  birth("Doc2", 0);
  birth("Palette2", kWinFloating);
  turnsUntilQuiet();
  EXPECT_EQ(firstRepaint(), "Palette2 repaint");
}

TEST_F(WindowEvents, AClickWhileTheSplashShowsOnlyDismissesIt) {
  TestWindow* doc = open("Doc", 100);
  mShowSplash();
  post(oHostEvent::MouseDown, doc);
  turn();
  EXPECT_EQ(mSplashUp, 0);
  for (const std::string& l : log) EXPECT_EQ(l.find("click"), std::string::npos) << l;
}

TEST_F(WindowEvents, CtrlKeyWithoutMenuItemReachesTheWindow) {
  open("Doc", 100);
  oAppMenus().Clear();
  host().postEvent(keyDown('a', kModCommand));
  turn();
  oAppMenus().Load(oAppResources());
  EXPECT_EQ(log, std::vector<std::string>{"Doc key 609"});
}

TEST_F(WindowEvents, UnmappedKeyGivesNoCall) {
  open("Doc", 100);
  host().postEvent(keyDown(0xffe1 /* Shift_L */, kModShift));
  turn();
  EXPECT_TRUE(log.empty());
}

TEST_F(WindowEvents, TypingHidesTheCursorUntilThePointerMoves) {
  TestWindow* doc = open("Doc", 100);
  post(oHostEvent::MouseMove, doc, {20, 20});
  turn();
  EXPECT_EQ(host().log.back(), "cursor 805");
  host().postEvent(keyDown('x'));
  turn();
  EXPECT_EQ(host().log.back(), "cursor 0");
  turn();  // idle: still hidden
  EXPECT_EQ(host().log.back(), "cursor 0");
  doc->cursorCode = 0;
  post(oHostEvent::MouseMove, doc, {21, 20});
  turn();
  EXPECT_EQ(host().log.back(), "cursor -1");
}
// A script's dump replaces the picture whole: someone who opened the old file (a test on the
// display watching for the picture while the program runs on) never sees it half rewritten. A
// dump that cannot be written fails the script and leaves no partial file behind.
TEST_F(WindowEvents, AScriptDumpReplacesThePictureWhole) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::path(::testing::TempDir()) / ("dump-" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const fs::path target = dir / "shown.png", held = dir / "held.png";
  std::ofstream(target) << "the picture before";
  fs::create_hard_link(target, held);
  open("Doc", 100);
  // The second line's folder does not exist: the script fails there.
  oEventScript script;
  std::string error;
  ASSERT_TRUE(script.Parse("dump \"Doc\" " + target.string() + "\ndump \"Doc\" " +
                               (dir / "missing" / "shown.png").string() + "\n",
                           "dump.qs", error))
      << error;
  script.Install();
  for (int32_t i = 0; i < 20 && !script.finished(); ++i) turn();
  EXPECT_EQ(script.exitCode(), 1);
  EXPECT_NE(script.failure().find("dump.qs:2: cannot dump"), std::string::npos) << script.failure();
  cairo_surface_t* shown = cairo_image_surface_create_from_png(target.c_str());
  EXPECT_EQ(cairo_surface_status(shown), CAIRO_STATUS_SUCCESS);
  EXPECT_EQ(cairo_image_surface_get_width(shown), 200);
  cairo_surface_destroy(shown);
  std::ifstream old(held);
  EXPECT_TRUE(std::string(std::istreambuf_iterator<char>(old), {}) == "the picture before")
      << "the dump wrote into the file in place";
  for (const auto& e : fs::directory_iterator(dir))
    EXPECT_EQ(e.path().extension(), ".png") << e.path() << " left behind";
  fs::remove_all(dir);
}

// wait-file holds the script until another program writes the file (a test at the display
// that has done its part) and fails the script at that line when the file does not come in time.
TEST_F(WindowEvents, AScriptWaitsForAFileAnotherProgramWrites) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::path(::testing::TempDir()) / ("wait-file-" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const fs::path go = dir / "go", after = dir / "after.png";
  open("Doc", 100);
  oEventScript script;
  std::string error;
  ASSERT_TRUE(script.Parse("wait-file \"" + go.string() + "\" 600\ndump \"Doc\" " + after.string() +
                               "\nwait-file \"" + (dir / "never").string() + "\" 30\ndump \"Doc\" " +
                               (dir / "late.png").string() + "\n",
                           "wait.qs", error))
      << error;
  script.Install();
  for (int32_t i = 0; i < 20; ++i) turn();
  EXPECT_FALSE(fs::exists(after)) << "the script did not wait for the file";
  EXPECT_EQ(script.exitCode(), 0);
  // The other program is slow: meanwhile the headless clock runs far past the line's limit, as
  // it does when the loop turns while nothing happens. The limit is the other program's time.
  host().advance(100000);
  for (int32_t i = 0; i < 20; ++i) turn();
  EXPECT_EQ(script.exitCode(), 0) << script.failure();
  std::ofstream(go) << "";
  for (int32_t i = 0; i < 20 && !fs::exists(after); ++i) turn();
  EXPECT_TRUE(fs::exists(after)) << "the script did not go on once the file was there";
  // The file that never comes: the line fails once its half second of real time has passed.
  const auto start = std::chrono::steady_clock::now();
  while (!script.finished() && std::chrono::steady_clock::now() - start < std::chrono::seconds(20)) {
    host().advance(1);
    turn();
  }
  EXPECT_EQ(script.exitCode(), 1);
  EXPECT_NE(script.failure().find("wait.qs:3: no file"), std::string::npos) << script.failure();
  EXPECT_FALSE(fs::exists(dir / "late.png"));
  fs::remove_all(dir);
}

// A wait on the last line holds the end of the script (oDoQuit) until its ticks have passed, also
// after a typed text and a click, whose keys and release come first.
TEST_F(WindowEvents, AWaitOnTheLastLineHoldsTheEnd) {
  for (const char* lines : {"wait 300\n", "type \"ab\"\nclick 20 20\nwait 300\n# the end\n"}) {
    // The end of the script closes every window: each run has its own.
    open("Doc", 100);
    oCallLog().clear();
    oEventScript script;
    std::string error;
    ASSERT_TRUE(script.Parse(lines, "end.qs", error)) << error;
    script.Install();
    const uint32_t start = host().tickCount();
    std::optional<uint32_t> quitAt;
    for (int32_t i = 0; i < 1000 && !quitAt; ++i) {
      turn();
      for (const std::string& l : oCallLog())
        if (l.rfind("oDoQuit", 0) == 0) quitAt = host().tickCount();
    }
    ASSERT_TRUE(quitAt) << lines << ": the script never ended";
    EXPECT_GE(*quitAt - start, 300u) << lines;
    EXPECT_EQ(script.exitCode(), 0) << script.failure();
    oResetEventLoop();
  }
}

// The script's own failure lines and its log of the alerts shown are UTF-8, whatever the
// program's character set holds: a question it cannot answer is quoted as the terminal shows it.
TEST_F(WindowEvents, AScriptsFailureLinesAreUtf8) {
  oEventScript script;
  std::string error;
  ASSERT_TRUE(script.Parse("wait 30\n", "ask.qs", error)) << error;
  script.Install();
  // 0xD2 and 0xD3 are the curved double quotes of the program's character set.
  EXPECT_EQ(oEffects().alert(802, 0, "Save the changes to \xD2" "Caf\x8E\xD3?"), 2);
  EXPECT_EQ(script.exitCode(), 1);
  EXPECT_NE(script.failure().find("ask.qs: question 802 (\"Save the changes to \u201CCaf\u00E9\u201D?\")"),
            std::string::npos)
      << script.failure();
  EXPECT_NE(oScriptLogs().find("dialog 802 0 Save the changes to \u201CCaf\u00E9\u201D?"), std::string::npos)
      << oScriptLogs();
  // The trace goes to the terminal as UTF-8 too: text in the program's character set is
  // converted, text already in UTF-8 (a script's note) is left as it is.
  ::testing::internal::CaptureStderr();
  oTrace("window \xD2" "Caf\x8E\xD3 opened");
  oTrace("note: %s", "caf\u00E9 \u2192 \u221E");
  oTrace("ends in \xD2");
  const std::string shown = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(shown.find("window \u201CCaf\u00E9\u201D opened\n"), std::string::npos) << shown;
  EXPECT_NE(shown.find("note: caf\u00E9 \u2192 \u221E\n"), std::string::npos) << shown;
  EXPECT_NE(shown.find("ends in \u201C\n"), std::string::npos) << shown;
  EXPECT_TRUE(g_utf8_validate(shown.data(), static_cast<gssize>(shown.size()), nullptr)) << shown;
}
}  // namespace
