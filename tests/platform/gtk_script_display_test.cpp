// The program driven by an event script on a virtual display, looked at as a person at the
// screen sees it: what the script types shows on the screen while the script runs (no window
// manager, no dump asking for a redraw), and a dialog without Cancel closed by the window
// manager's close button answers with its default button (openbox manages the windows).
//
// The script holds at each stage with a wait-file line until this test has looked; the test
// waits for each state by watching the display and the program's log, with a deadline.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "../app/x11_windows.h"
#include "../app/started_process.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

std::vector<Window> windowList(Display* dpy, Window w, const char* property) {
  std::vector<Window> out;
  Atom actual = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(dpy, w, XInternAtom(dpy, property, False), 0, 4096, False, XA_WINDOW, &actual, &format,
                         &count, &after, &data) == Success &&
      data && format == 32)
    out.assign(reinterpret_cast<unsigned long*>(data), reinterpret_cast<unsigned long*>(data) + count);
  if (data) XFree(data);
  return out;
}

// The viewable window whose title begins with `name`: a client the window manager lists, or
// without one a top-level window; 0 for none. `other` is passed over (an earlier window of the
// same name).
Window shownWindow(Display* dpy, const std::string& name, Window other = 0) {
  const Window root = DefaultRootWindow(dpy);
  std::vector<Window> candidates = windowList(dpy, root, "_NET_CLIENT_LIST");
  if (candidates.empty()) {
    Window parent = 0, unused = 0;
    Window* children = nullptr;
    unsigned int n = 0;
    if (XQueryTree(dpy, root, &unused, &parent, &children, &n)) candidates.assign(children, children + n);
    if (children) XFree(children);
  }
  for (Window w : candidates) {
    XWindowAttributes a;
    if (w != other && XGetWindowAttributes(dpy, w, &a) && a.map_state == IsViewable &&
        windowName(dpy, w).rfind(name, 0) == 0)
      return w;
  }
  return 0;
}

// The program on the display, running a script in a folder of its own.
class ScriptOnDisplay : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::current_path() / ("gtk_script_display_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "home");
    dpy_ = openWatchedDisplay();
    ASSERT_NE(dpy_, nullptr) << "no display";
  }

  void TearDown() override {
    program_.reset();
    wm_.reset();
    if (dpy_) XCloseDisplay(dpy_);
  }

  void startWindowManager() {
    const std::string home = (dir_ / "home").string();
    wm_ = std::make_unique<Started>("HOME='" + home + "' XDG_CONFIG_HOME='" + home +
                                    "' exec openbox --sm-disable > '" + (dir_ / "openbox.log").string() + "' 2>&1");
    // The window manager is up once it names its check window on the root window.
    const auto until = Clock::now() + std::chrono::seconds(60);
    while (Clock::now() < until && !wm_->ended() &&
           windowList(dpy_, DefaultRootWindow(dpy_), "_NET_SUPPORTING_WM_CHECK").empty())
      awaitDisplay(dpy_, 250);
    ASSERT_FALSE(windowList(dpy_, DefaultRootWindow(dpy_), "_NET_SUPPORTING_WM_CHECK").empty())
        << "openbox did not start: " << fileText(dir_ / "openbox.log");
  }

  void start(const std::string& script) {
    const fs::path file = dir_ / "run.qs";
    std::ofstream(file) << script;
    program_ = std::make_unique<Started>("cd '" + dir_.string() + "' && HOME='" + dir_.string() + "' XDG_STATE_HOME='" +
                                         dir_.string() + "' GSETTINGS_BACKEND=memory ASAN_OPTIONS=detect_leaks=0 '" +
                                         QUANTORA_PROGRAM "' --gtk --script '" + file.string() + "' > run.log 2>&1");
  }

  // Watches the display until `ready` holds (two minutes at most: the program starts under the
  // sanitizers, on a loaded machine); false, with a failure saying what was awaited, if not.
  bool await(const std::string& what, const std::function<bool()>& ready) {
    for (const auto until = Clock::now() + std::chrono::seconds(120); Clock::now() < until;) {
      if (ready()) return true;
      if (program_ && program_->ended()) break;
      awaitDisplay(dpy_, 250);
    }
    if (ready()) return true;
    ADD_FAILURE() << what << ": not reached\nrun.log:\n" << fileText(dir_ / "run.log");
    return false;
  }

  // Lets the script go on past its wait-file line for the stage.
  void release(const std::string& stage) { std::ofstream(dir_ / stage) << "seen\n"; }

  void closeByWindowManager(Window w) { ::closeByWindowManager(dpy_, w); }

  // Pixels of ink (anything clearly darker than the white page) the screen shows at the top of
  // a window's content, below its menu bar, where the first statements are; -1 while another
  // window is over that band (the splash, or the palette before it has gone to its place, stay
  // a while when the machine is slow).
  int32_t inkIn(Window w) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(dpy_, w, &a)) return 0;
    int x = 0, y = 0;
    Window child = 0;
    const Window root = DefaultRootWindow(dpy_);
    XTranslateCoordinates(dpy_, w, root, 0, 0, &x, &y, &child);
    constexpr int kMenuBarBand = 30;
    if (a.height <= kMenuBarBand) return 0;
    // Read from the root window: what the screen shows, not what the window would draw.
    const int width = std::min(a.width, 400), height = std::min(a.height - kMenuBarBand, 150);
    const int top = y + kMenuBarBand;
    Window parent = 0, unused = 0;
    Window* children = nullptr;
    unsigned int n = 0;
    bool covered = false;
    if (XQueryTree(dpy_, root, &unused, &parent, &children, &n))
      for (unsigned int k = 0; k < n; ++k) {
        XWindowAttributes o;
        if (children[k] == w || !XGetWindowAttributes(dpy_, children[k], &o) || o.map_state != IsViewable) continue;
        covered = covered || (o.x < x + width && x < o.x + o.width && o.y < top + height && top < o.y + o.height);
      }
    if (children) XFree(children);
    if (covered) return -1;
    XImage* image = XGetImage(dpy_, root, x, top, static_cast<unsigned>(width),
                              static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (!image) return 0;
    int32_t ink = 0;
    for (int j = 0; j < image->height; ++j)
      for (int i = 0; i < image->width; ++i) {
        const unsigned long p = XGetPixel(image, i, j);
        ink += ((p >> 16 & 0xFF) + (p >> 8 & 0xFF) + (p & 0xFF)) < 3 * 200;
      }
    XDestroyImage(image);
    return ink;
  }

  void expectCleanEnd() {
    for (const auto until = Clock::now() + std::chrono::seconds(120); Clock::now() < until && !program_->ended();)
      awaitDisplay(dpy_, 250);
    ASSERT_TRUE(program_->ended()) << "the program still runs at the end of its script";
    EXPECT_TRUE(WIFEXITED(program_->status) && WEXITSTATUS(program_->status) == 0) << fileText(dir_ / "run.log");
  }

  fs::path dir_;
  Display* dpy_ = nullptr;
  std::unique_ptr<Started> wm_, program_;
};

// Without a window manager, the notebook shows what the script types while the script waits:
// the screen follows the program, with no dump to draw it.
TEST_F(ScriptOnDisplay, TheScreenShowsWhatTheScriptTypesAsItRuns) {
  start("menu 129 3\n"
        "wait-file stage-empty 216000\n"
        "type \"x+1\"\nkey Return\ntype \"2*t+3*t\"\nkey Escape\n"
        "wait-file stage-typed 216000\n"
        "answer 802 3\n");
  Window notebook = 0;
  ASSERT_TRUE(await("the notebook on the screen", [&] { return (notebook = shownWindow(dpy_, "Untitled 1.vnb ")) != 0; }));
  // The empty notebook as drawn at first: its declarations line on the white page, read again
  // until it holds still. A window mapped but not painted yet (on a slow machine, for a while)
  // reads dark all over: that is not the page.
  int32_t before = -1;
  ASSERT_TRUE(await("the empty notebook drawn", [&] {
    const int32_t now = inkIn(notebook);
    const bool still = now == before && now > 50 && now < 5000;  // -1, covered, never holds
    before = now;
    return still;
  }));
  release("stage-empty");
  // Two statements typed: a few hundred pixels of ink more than the empty notebook's (the caret
  // and the empty statement's mark come to far less).
  int32_t after = 0;
  const bool shown =
      await("the typed statements on the screen", [&] { return (after = inkIn(notebook)) > before + 150; });
  std::system(("import -window root '" + (dir_ / "typed.png").string() + "' 2>/dev/null").c_str());
  EXPECT_TRUE(shown) << "ink before typing " << before << ", after " << after;
  release("stage-typed");
  expectCleanEnd();
}

// The window manager's close button on the starter library's first dialog (Continue and
// Download…, no Cancel) answers Continue: the library comes next. Closed in turn, the library
// (which has Cancel) opens nothing.
TEST_F(ScriptOnDisplay, TheWindowManagersCloseAnswersADialogWithoutCancel) {
  startWindowManager();
  start("dialog-by-user\nmenu 129 1\n");
  Window story = 0;
  ASSERT_TRUE(await("the starter library's first dialog", [&] { return (story = shownWindow(dpy_, "Starter Library")) != 0; }));
  closeByWindowManager(story);
  ASSERT_TRUE(await("the first dialog answered", [&] {
    return fileText(dir_ / "run.log").find("dialog 1049 end") != std::string::npos;
  }));
  EXPECT_NE(fileText(dir_ / "run.log").find("dialog 1049 end 1"), std::string::npos)
      << "closed, the dialog did not answer Continue";
  Window library = 0;
  ASSERT_TRUE(await("the starter library", [&] { return (library = shownWindow(dpy_, "Starter Library", story)) != 0; }));
  closeByWindowManager(library);
  ASSERT_TRUE(await("the library cancelled", [&] {
    return fileText(dir_ / "run.log").find("dialog 1048 end 0") != std::string::npos;
  }));
  expectCleanEnd();
}

}  // namespace
