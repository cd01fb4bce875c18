// What the GTK window shows against the headless dump of the same script: the program runs the
// script once on each host (the GTK one under the virtual display, dumping what the display
// shows of the window) and the pictures of each moment must agree within a small tolerance.
// A dialog is looked at on the display itself and answered with the XTest extension, as a
// person at the screen would.
#include <gtest/gtest.h>

#include <cairo.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <cctype>
#include <cstdint>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iomanip>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "dialog_items.h"
#include "x11_windows.h"

namespace fs = std::filesystem;

namespace {

// The longest any check waits for the program or the display to do what it waits for: a guard
// against a hang, never a measure of speed.
constexpr std::chrono::seconds kHangGuard{120};

// Runs the program on the script in its own folder, with a fresh copy of the notebook when one
// is named. The GTK run leaves leak checking to the headless runs: the toolkit's and the display
// libraries' own caches live until exit, and their stacks cannot be named without frame pointers.
std::string programCommand(const fs::path& dir, bool gtk, const std::string& script,
                           const char* notebook) {
  fs::remove_all(dir);
  fs::create_directories(dir);
  if (notebook)
    fs::copy_file(fs::path(QUANTORA_SOURCE_DIR "/tests/fixtures/notebooks") / notebook, dir / notebook);
  return "cd '" + dir.string() + "' && HOME='" + dir.string() + "' " +
         (gtk ? "ASAN_OPTIONS=detect_leaks=0 " : "") + "XDG_STATE_HOME='" + dir.string() + "' '" QUANTORA_PROGRAM "' " +
         (gtk ? "--gtk " : "--headless ") + "--script '" + script + "' " + (notebook ? notebook : "") +
         " > run.log 2>&1";
}

int exitCodeOf(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

int runProgram(const fs::path& dir, bool gtk, const std::string& script,
               const char* notebook = "typing.vnb") {
  return exitCodeOf(std::system(programCommand(dir, gtk, script, notebook).c_str()));
}

struct Difference {
  int32_t pixels = 0;  // pixels whose channels differ by more than the tolerance
  int32_t inked = 0;   // non-white pixels of the headless picture
  int32_t highlighted = 0;  // pixels of the headless highlight colour
  bool sameSize = false;
};

// Antialiased text may round one step differently through the display's visual; a pixel
// differs when a channel moves by more than 8. The highlight is the theme's selection colour
// on the display and a fixed colour headless: each pixel of the headless highlight colour must
// show one and the same colour on the screen (the first one found), and there must be some
// once anything is selected.
constexpr uint32_t kHeadlessHighlight = 0xB5D5FF;
Difference compare(const fs::path& headless, const fs::path& screen) {
  Difference d;
  cairo_surface_t* a = cairo_image_surface_create_from_png(headless.c_str());
  cairo_surface_t* b = cairo_image_surface_create_from_png(screen.c_str());
  const int32_t w = cairo_image_surface_get_width(a), h = cairo_image_surface_get_height(a);
  d.sameSize = cairo_surface_status(a) == CAIRO_STATUS_SUCCESS &&
               cairo_surface_status(b) == CAIRO_STATUS_SUCCESS && w > 0 && h > 0 &&
               w == cairo_image_surface_get_width(b) && h == cairo_image_surface_get_height(b);
  if (d.sameSize) {
    cairo_surface_flush(a);
    cairo_surface_flush(b);
    uint32_t screenHighlight = kHeadlessHighlight;
    for (int32_t y = 0; y < h; ++y) {
      auto* ra = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(a) +
                                                   y * cairo_image_surface_get_stride(a));
      auto* rb = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(b) +
                                                   y * cairo_image_surface_get_stride(b));
      for (int32_t x = 0; x < w; ++x) {
        uint32_t expected = ra[x] & 0xFFFFFF;
        if (expected != 0xFFFFFF) ++d.inked;
        if (expected == kHeadlessHighlight) {
          if (d.highlighted++ == 0) screenHighlight = rb[x] & 0xFFFFFF;
          expected = screenHighlight;
        }
        for (int shift : {0, 8, 16}) {
          const int ca = (expected >> shift) & 0xFF, cb = (rb[x] >> shift) & 0xFF;
          if (std::abs(ca - cb) > 8) {
            ++d.pixels;
            break;
          }
        }
      }
    }
  }
  cairo_surface_destroy(a);
  cairo_surface_destroy(b);
  return d;
}

TEST(GtkScreen, TypingAndSelectingShowWhatTheHeadlessDumpShows) {
  const std::string script = QUANTORA_SOURCE_DIR "/tests/app/screen_typing.qs";
  const fs::path base = fs::current_path() / "gtk_screen";
  ASSERT_EQ(runProgram(base / "headless", false, script), 0);
  ASSERT_EQ(runProgram(base / "gtk", true, script), 0);
  const struct {
    const char* moment;
    bool highlight;
  } moments[] = {{"line.png", false}, {"typed.png", false}, {"selected.png", true},
                   {"reopened.png", false}};
  for (const auto& m : moments) {
    SCOPED_TRACE(m.moment);
    const Difference d = compare(base / "headless" / m.moment, base / "gtk" / m.moment);
    ASSERT_TRUE(d.sameSize);
    EXPECT_GT(d.inked, 100);
    EXPECT_EQ(d.highlighted > 1000, m.highlight) << d.highlighted << " highlighted pixels";
    // Fewer than a caret's pixels: a missing caret or a stale glyph fails.
    EXPECT_LE(d.pixels, 8) << "of " << d.inked << " inked pixels";
  }
}

// A window covered by another one is still drawn as it is: Simplify in the notebook in back
// shows there, and the picture starts at the top of its content, under its menu bar.
TEST(GtkScreen, ANotebookInBackShowsWhatACommandChangedThere) {
  const std::string script = QUANTORA_SOURCE_DIR "/tests/app/screen_back_window.qs";
  const fs::path base = fs::current_path() / "gtk_screen_back";
  ASSERT_EQ(runProgram(base / "headless", false, script, nullptr), 0);
  ASSERT_EQ(runProgram(base / "gtk", true, script, nullptr), 0);
  // The front window's caret blinks by the display's clock: it may be shown on one host only.
  const struct {
    const char* moment;
    int32_t tolerance;
  } moments[] = {{"back.png", 8}, {"front.png", 24}};
  for (const auto& m : moments) {
    SCOPED_TRACE(m.moment);
    const Difference d = compare(base / "headless" / m.moment, base / "gtk" / m.moment);
    ASSERT_TRUE(d.sameSize);
    EXPECT_GT(d.inked, 100);
    EXPECT_LE(d.pixels, m.tolerance) << "of " << d.inked << " inked pixels";
  }
}

TEST(GtkScreen, ANotebookSavedAndReopenedFiveTimesIsDrawnEachTime) {
  const std::string script = QUANTORA_SOURCE_DIR "/tests/app/reopen_rounds.qs";
  const fs::path base = fs::current_path() / "gtk_rounds";
  ASSERT_EQ(runProgram(base / "headless", false, script), 0);
  ASSERT_EQ(runProgram(base / "gtk", true, script), 0);
  for (const char* round : {"round1.png", "round2.png", "round3.png", "round4.png", "round5.png"}) {
    SCOPED_TRACE(round);
    const Difference d = compare(base / "headless" / round, base / "gtk" / round);
    ASSERT_TRUE(d.sameSize);
    EXPECT_GT(d.inked, 100);
    EXPECT_LE(d.pixels, 8) << "of " << d.inked << " inked pixels";
    EXPECT_EQ(compare(base / "headless" / "round1.png", base / "headless" / round).pixels, 0);
  }
}

uint32_t pixelAt(cairo_surface_t* s, int32_t x, int32_t y) {
  return reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(s) +
                                           y * cairo_image_surface_get_stride(s))[x] & 0xFFFFFF;
}

// Two pictures read from PNG files; usable when both were read and have one size.
struct PicturePair {
  cairo_surface_t* a;
  cairo_surface_t* b;
  int32_t w = 0, h = 0;
  PicturePair(const fs::path& first, const fs::path& second)
      : a(cairo_image_surface_create_from_png(first.c_str())),
        b(cairo_image_surface_create_from_png(second.c_str())) {
    if (cairo_surface_status(a) == CAIRO_STATUS_SUCCESS && cairo_surface_status(b) == CAIRO_STATUS_SUCCESS &&
        cairo_image_surface_get_width(a) == cairo_image_surface_get_width(b) &&
        cairo_image_surface_get_height(a) == cairo_image_surface_get_height(b)) {
      w = cairo_image_surface_get_width(a);
      h = cairo_image_surface_get_height(a);
    }
  }
  ~PicturePair() {
    cairo_surface_destroy(a);
    cairo_surface_destroy(b);
  }
  bool usable() const { return w > 0 && h > 0; }
};

// The smallest rectangle holding every pixel of the headless highlight colour (right < 0: none).
struct Rect {
  int32_t left, top, right, bottom;
  bool holds(int32_t x, int32_t y) const { return x >= left && x <= right && y >= top && y <= bottom; }
};
Rect highlightRect(cairo_surface_t* s, int32_t w, int32_t h) {
  Rect r{w, h, -1, -1};
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x)
      if (pixelAt(s, x, y) == kHeadlessHighlight) {
        r.left = std::min(r.left, x), r.right = std::max(r.right, x);
        r.top = std::min(r.top, y), r.bottom = std::max(r.bottom, y);
      }
  return r;
}

// Pixels that differ between two dumps of the same size, leaving out the smallest rectangle that
// holds every pixel of the headless highlight colour in the first (-1: the sizes differ).
int32_t differingOutsideHighlight(const fs::path& first, const fs::path& second) {
  const PicturePair p(first, second);
  if (!p.usable()) return -1;
  const Rect r = highlightRect(p.a, p.w, p.h);
  int32_t differing = 0;
  for (int32_t y = 0; y < p.h; ++y)
    for (int32_t x = 0; x < p.w; ++x)
      if (!r.holds(x, y) && pixelAt(p.a, x, y) != pixelAt(p.b, x, y)) ++differing;
  return differing;
}

// The folder a scripted case runs in (made afresh by runProgram) and its script beside it.
struct ScriptedCase {
  fs::path dir, script;
  ScriptedCase(const char* group, const char* name)
      : dir(fs::current_path() / group / name), script(dir.string() + ".qs") {
    fs::create_directories(dir.parent_path());
  }
};

// A conclusion a manipulation makes is drawn as the same notebook saved and opened again draws
// it: references, operators and the relation sign keep the widths a full sizing gives them.
// (The result, or the edited hypothesis, is left selected; the highlight's rectangle is left out.)
TEST(FreshConclusion, IsDrawnAsTheReopenedNotebookDrawsIt) {
  const struct {
    const char* name;
    const char* typed;
    const char* steps;  // after Select Statement
  } cases[] = {{"simplify", "a+a", "menu 162 7"},
               {"simplify_power", "x*x", "menu 162 7"},
               {"calculate", "2+3", "menu 162 6"},
               {"calculate_fraction", "1/4+1/3", "menu 162 6"},
               // The hypothesis edited: the conclusion is made again by replaying its step.
               {"replay", "a+a", "menu 162 7\nkey Up\ntype \"+a\"\nwait 10\nmenu 136 6"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ScriptedCase sc("fresh_conclusion", c.name);
    const fs::path& dir = sc.dir;
    const fs::path& script = sc.script;
    std::ofstream(script) << "menu 129 3\ntype \"" << c.typed << "\"\nmenu 136 6\n" << c.steps
                          << "\nwait 2\nchoose-file fresh.vnb\nmenu 129 8\nwait 5\n"
                             "dump \"fresh.vnb\" fresh.png\nmenu 129 5\nwait 2\n"
                             "choose-file fresh.vnb\nmenu 129 4\nwait 5\n"
                             "dump \"fresh.vnb\" reopened.png\n";
    ASSERT_EQ(runProgram(dir, false, script.string(), nullptr), 0);
    std::ifstream saved(dir / "fresh.vnb");
    const std::string text((std::istreambuf_iterator<char>(saved)), std::istreambuf_iterator<char>());
    int32_t statements = 0;  // the typed one and its conclusion
    for (const char* kind : {"~A(", "~C("})
      for (size_t at = text.find(kind); at != std::string::npos; at = text.find(kind, at + 1)) ++statements;
    EXPECT_EQ(statements, 2) << text;
    EXPECT_EQ(differingOutsideHighlight(dir / "fresh.png", dir / "reopened.png"), 0);
  }
}

// Inked pixels of the first picture that lie outside the rectangle of the headless highlight
// colour in the second (-1: the pictures cannot be compared or nothing is highlighted). The top
// band of the first picture down to the first blank row after ink is left out (the notebook's
// own first line), and so are the scroll bars at the right and bottom edges.
int32_t inkOutsideHighlight(const fs::path& inked, const fs::path& highlighted) {
  const PicturePair p(inked, highlighted);
  if (!p.usable()) return -1;
  const Rect r = highlightRect(p.b, p.w, p.h);
  if (r.right < 0) return -1;
  // A row of content, not one crossed only by the window's page-width marks (one pixel wide).
  auto inkedRow = [&](int32_t y) {
    int32_t n = 0;
    for (int32_t x = 0; x < p.w - 20; ++x)
      if (pixelAt(p.a, x, y) != 0xFFFFFF && ++n > 2) return true;
    return false;
  };
  int32_t first = 0;
  while (first < p.h && !inkedRow(first)) ++first;
  while (first < p.h && inkedRow(first)) ++first;
  int32_t outside = 0;
  for (int32_t y = first; y < p.h - 20; ++y)
    for (int32_t x = 0; x < p.w - 20; ++x)
      if (pixelAt(p.a, x, y) != 0xFFFFFF && !r.holds(x, y)) ++outside;
  return outside;
}

// A definite integral, from the Integrals menu (its differential in the integrand) or typed with
// a slot for its variable, keeps its limits and every other pixel inside its own statement: the
// typed statement's ink lies within the rectangle Select Statement highlights.
TEST(IntegralLimits, StayInsideTheirStatement) {
  const struct {
    const char* name;
    const char* typing;
    const char* saved;
  } cases[] = {{"menu", "type \"y=\"\nmenu 157 2\ntype \"x^2\"\nkey Tab\ntype \"x\"\nkey Tab\n"
                        "type \"0\"\nkey Tab\ntype \"1\"",
                "Integral(x^2*d*x):(0):(1)"},
               {"variable_slot", "type \"z=Integral(f):(t):(0):(1)\"", "Integral(f):(t):(0):(1)"},
               {"tall_limits", "type \"Integral(f):(t):(a/2):(b^2/3)\"", "Integral(f):(t):(a/2):(b^2/3)"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ScriptedCase sc("integral_limits", c.name);
    const fs::path& dir = sc.dir;
    const fs::path& script = sc.script;
    std::ofstream(script) << "menu 129 3\nwait 2\n" << c.typing
                          << "\nwait 2\ndump \"Untitled 1.vnb\" typed.png\nmenu 136 6\nwait 1\n"
                             "dump \"Untitled 1.vnb\" selected.png\nchoose-file integral.vnb\n"
                             "menu 129 8\nwait 5\n";
    ASSERT_EQ(runProgram(dir, false, script.string(), nullptr), 0);
    std::ifstream saved(dir / "integral.vnb");
    const std::string text((std::istreambuf_iterator<char>(saved)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find(c.saved), std::string::npos) << text;
    EXPECT_EQ(inkOutsideHighlight(dir / "typed.png", dir / "selected.png"), 0);
  }
}

std::string fileText(const fs::path& path) {
  std::ifstream in(path);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// What is typed is what a reopened notebook holds: typed explicit parentheses, sums at statement
// level and a four-slot integral are saved, opened again (its full compile drops the typed
// parentheses nodes) and saved again; the statements written the second time are the ones
// written the first time.
TEST(SavedNotebook, ReopenedAndSavedAgainHoldsWhatWasTyped) {
  const ScriptedCase sc(".", "saved_again");
  const fs::path& dir = sc.dir;
  const fs::path& script = sc.script;
  std::ofstream(script) << "menu 129 3\nwait 2\ntype \"(1+x)/(1-x)\"\nkey Return\ntype \"a+a\"\n"
                           "key Return\ntype \"y=Integral(x):(z):(0):(1)\"\nkey Return\ntype \"x\"\n"
                           "choose-file first.vnb\nmenu 129 8\nwait 5\nmenu 129 5\nwait 2\n"
                           "choose-file first.vnb\nmenu 129 4\nwait 5\nchoose-file second.vnb\n"
                           "menu 129 8\nwait 5\n";
  ASSERT_EQ(runProgram(dir, false, script.string(), nullptr), 0);
  const std::string first = fileText(dir / "first.vnb"), second = fileText(dir / "second.vnb");
  for (const char* statement : {"~A((1+x)/(1-x))", "~A(a+a)", "~A(y=(Integral(x):(z):(0):(1)))"})
    EXPECT_NE(first.find(statement), std::string::npos) << statement << " in\n" << first;
  // The head (version and window records) may differ; everything after it must not.
  auto body = [](const std::string& text) { return text.substr(std::min(text.size(), text.find("~f"))); };
  EXPECT_EQ(body(second), body(first));
}

// ---- a dialog on the display ----

// Whether a top-level window shows a notebook's title: the desktop shows it followed by a dash
// and the program's name.
bool NamesNotebook(const std::string& shown, const std::string& title) {
  return shown.rfind(title + " ", 0) == 0 && shown.size() > title.size() + 8 &&
         shown.compare(shown.size() - 8, 8, "Quantora") == 0;
}

// The mapped top-level window with this title, or 0.
Window findShown(Display* dpy, const std::string& title) {
  Window root = DefaultRootWindow(dpy), parent = 0, *kids = nullptr, found = 0;
  unsigned int n = 0;
  if (!XQueryTree(dpy, root, &root, &parent, &kids, &n)) return 0;
  for (unsigned int i = 0; i < n && !found; ++i) {
    XWindowAttributes a;
    if (XGetWindowAttributes(dpy, kids[i], &a) && a.map_state == IsViewable &&
        (windowName(dpy, kids[i]) == title || NamesNotebook(windowName(dpy, kids[i]), title)))
      found = kids[i];
  }
  if (kids) XFree(kids);
  return found;
}

// Waits for the X server to report something (or half a second), draining what it reported.
void awaitDisplay(Display* dpy) { ::awaitDisplay(dpy, 500); }

// Inked pixels of the screen picture inside r (dialog content coordinates): darker than light
// grey in every channel, so that the antialiased stem of a 12-point letter counts.
int32_t darkPixels(XImage* screen, int32_t originX, int32_t originY, const ItemRect& r) {
  int32_t dark = 0;
  for (int32_t y = originY + r.top; y < originY + r.bottom; ++y)
    for (int32_t x = originX + r.left; x < originX + r.right; ++x) {
      if (x < 0 || y < 0 || x >= screen->width || y >= screen->height) continue;
      const unsigned long p = XGetPixel(screen, x, y);
      if (((p >> 16) & 0xFF) < 160 && ((p >> 8) & 0xFF) < 160 && (p & 0xFF) < 160) ++dark;
    }
  return dark;
}

void savePicture(XImage* screen, const fs::path& file) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, screen->width, screen->height);
  cairo_surface_flush(s);
  for (int32_t y = 0; y < screen->height; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s));
    for (int32_t x = 0; x < screen->width; ++x) row[x] = static_cast<uint32_t>(XGetPixel(screen, x, y)) & 0xFFFFFF;
  }
  cairo_surface_mark_dirty(s);
  cairo_surface_write_to_png(s, file.c_str());
  cairo_surface_destroy(s);
}

// The program started on the display by the shell command `cmd`, in a process group of its own,
// with the display open to watch its windows. A failed check leaves no program waiting on the
// display: unless it has been reaped, the group is killed at the end.
struct ProgramOnDisplay {
  pid_t pid = -1;
  bool reaped = false;
  int status = 0;  // the wait status, once reaped
  Display* dpy = nullptr;
  XErrorHandler before = nullptr;
  explicit ProgramOnDisplay(const std::string& cmd) {
    pid = fork();
    if (pid == 0) {
      setpgid(0, 0);
      execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    if (pid < 0) return;
    dpy = XOpenDisplay(nullptr);
    if (dpy == nullptr) return;
    // The program makes and destroys windows while the tree is read: a window gone between the
    // listing and a question about it is only a window less (Xlib's default handler would exit).
    before = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    XSelectInput(dpy, DefaultRootWindow(dpy), SubstructureNotifyMask);
  }
  // Waits (until the hang guard at most) until the program's script writes file; false when the
  // program ended first or the time ran out.
  bool awaitFile(const fs::path& file) {
    const auto until = std::chrono::steady_clock::now() + kHangGuard;
    while (std::chrono::steady_clock::now() < until && !fs::exists(file)) {
      if (ended()) return false;
      awaitDisplay(dpy);
    }
    return fs::exists(file);
  }
  // Whether the program has ended (it is reaped then, its status kept).
  bool ended() { return reaped || (reaped = waitpid(pid, &status, WNOHANG) == pid); }
  // How every run ends once the test has done its part: the test's connection to the display
  // closes, and the program finishes its script by itself. Gives its exit code once it has ended
  // (it is reaped), or -1 when it ended by a signal or still runs after the hang guard (it is
  // killed then).
  int endAndReap() {
    if (dpy != nullptr) {
      XSetErrorHandler(before);
      XCloseDisplay(dpy);
      dpy = nullptr;
    }
    if (pid <= 0) return -1;
    if (!reaped) {
      // The end is waited for on a descriptor of the process, so the hang guard needs no polling.
      const int handle = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
      if (handle >= 0) {
        pollfd p{handle, POLLIN, 0};
        poll(&p, 1, static_cast<int>(std::chrono::milliseconds(kHangGuard).count()));
        close(handle);
        ended();
      } else {
        reaped = waitpid(pid, &status, 0) == pid;
      }
      if (!reaped) return -1;  // the destructor kills it
    }
    return exitCodeOf(status);
  }
  ~ProgramOnDisplay() {
    if (dpy != nullptr) XSetErrorHandler(before);
    if (reaped || pid <= 0) return;
    kill(-pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
};

// The opening of a test that works a notebook window with the display's pointer and keys: once
// the program (started with its script) has written ready into its case's folder, the window
// named title, given the keyboard. With no window manager the keyboard follows the pointer, so
// the pointer is parked first where a notebook window opens (below the palettes), or what the
// script types goes to whatever lies under it. Fails (fatally) when the program did not start,
// did not get as far, or shows no such window.
void FocusNotebookOnDisplay(ProgramOnDisplay& program, const fs::path& ready, const char* title,
                            Window* notebook) {
  ASSERT_GE(program.pid, 0);
  ASSERT_NE(program.dpy, nullptr);
  Display* dpy = program.dpy;
  XTestFakeMotionEvent(dpy, -1, 400, 400, CurrentTime);
  XSync(dpy, False);
  ASSERT_TRUE(program.awaitFile(ready)) << fileText(ready.parent_path() / "run.log");
  *notebook = findShown(dpy, title);
  ASSERT_NE(*notebook, 0u) << "no window " << title << " on the display";
  XSetInputFocus(dpy, *notebook, RevertToParent, CurrentTime);
}

// Typing a new name and simplifying opens the declare dialog as a modal window over the
// notebook: the name is drawn in its expression item and the class pop-up in its own; a click
// on OK (through the display) declares the name and the simplification goes on.
TEST(GtkDialog, TheDeclareDialogShowsTheNameAndItsOkDeclares) {
  const fs::path dir = fs::current_path() / "gtk_declare";
  const fs::path script = fs::current_path() / "gtk_declare.qs";
  std::ofstream(script) << "menu 129 3\ntype \"2*t+3*t\"\nkey Escape\ndialog-by-user\nmenu 162 7\n"
                           "expect-dialog 813\nchoose-file declared.vnb\nmenu 129 8\nwait 5\n";
  const std::string cmd = programCommand(dir, true, script.string(), nullptr);
  ProgramOnDisplay program(cmd);
  ASSERT_GE(program.pid, 0);
  ASSERT_NE(program.dpy, nullptr);
  Display* dpy = program.dpy;
  const auto items = itemsOf(813);
  ASSERT_EQ(items.size(), 5u);

  // The program starts, opens a notebook and asks; a run that ends first has failed.
  Window dialog = 0;
  // Deadlines, not counts: the display may report many things in a burst.
  using Clock = std::chrono::steady_clock;
  const auto within = [](int32_t seconds) { return Clock::now() + std::chrono::seconds(seconds); };
  for (const auto until = within(120); Clock::now() < until && !dialog && !program.ended();) {
    dialog = findShown(dpy, "Declare Variable");
    if (!dialog) awaitDisplay(dpy);
  }
  ASSERT_NE(dialog, 0u) << "no declare dialog on the display";

  // Modal over the notebook window.
  Window owner = 0;
  ASSERT_TRUE(XGetTransientForHint(dpy, dialog, &owner));
  EXPECT_TRUE(NamesNotebook(windowName(dpy, owner), "Untitled 1.vnb")) << windowName(dpy, owner);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* states = nullptr;
  bool modal = false;
  const Atom modalAtom = XInternAtom(dpy, "_NET_WM_STATE_MODAL", False);
  if (XGetWindowProperty(dpy, dialog, XInternAtom(dpy, "_NET_WM_STATE", False), 0, 32, False, XA_ATOM, &type,
                         &format, &count, &after, &states) == Success && states) {
    for (unsigned long i = 0; i < count; ++i) modal = modal || reinterpret_cast<Atom*>(states)[i] == modalAtom;
    XFree(states);
  }
  EXPECT_TRUE(modal);

  // The name in item 3 and the pop-up in item 4, once the dialog has been painted.
  int originX = 0, originY = 0;
  Window child = 0;
  XTranslateCoordinates(dpy, dialog, DefaultRootWindow(dpy), 0, 0, &originX, &originY, &child);
  const Window root = DefaultRootWindow(dpy);
  XWindowAttributes rootAttr;
  XGetWindowAttributes(dpy, root, &rootAttr);
  int32_t nameInk = 0, popupInk = 0;
  for (const auto until = within(20); Clock::now() < until && (nameInk == 0 || popupInk == 0);) {
    XImage* screen = XGetImage(dpy, root, 0, 0, rootAttr.width, rootAttr.height, AllPlanes, ZPixmap);
    ASSERT_NE(screen, nullptr);
    nameInk = darkPixels(screen, originX, originY, items.at(3));
    popupInk = darkPixels(screen, originX, originY, items.at(4));
    savePicture(screen, fs::current_path() / "gtk_declare.png");
    XDestroyImage(screen);
    if (nameInk == 0 || popupInk == 0) awaitDisplay(dpy);
  }
  // One letter: some ink, and far from a filled rectangle.
  const ItemRect n = items.at(3);
  EXPECT_GE(nameInk, 5) << "item 3 holds no drawing of t";
  EXPECT_LT(nameInk, (n.right - n.left) * (n.bottom - n.top) / 20);
  EXPECT_GT(popupInk, 20) << "item 4 holds no pop-up";

  // OK, clicked on the display.
  const ItemRect ok = items.at(1);
  XTestFakeMotionEvent(dpy, -1, originX + (ok.left + ok.right) / 2, originY + (ok.top + ok.bottom) / 2, CurrentTime);
  XTestFakeButtonEvent(dpy, 1, True, CurrentTime);
  XTestFakeButtonEvent(dpy, 1, False, CurrentTime);
  XFlush(dpy);
  // The run saves and ends; a click that went astray leaves it waiting, and the check fails.
  const int exitCode = program.endAndReap();
  ASSERT_TRUE(program.reaped) << "the program still runs after OK was clicked";
  ASSERT_EQ(exitCode, 0) << fileText(dir / "run.log");
  std::ifstream saved(dir / "declared.vnb");
  const std::string text((std::istreambuf_iterator<char>(saved)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("~V?v0 (t)"), std::string::npos) << text;
  EXPECT_NE(text.find("~A(2*t+3*t=5*t)"), std::string::npos) << text;
}

// The Fonts dialog on the display: the family list is drawn in item 5; a normal size of 24
// typed into item 7 key by key brings the subscript sizes along, and OK, clicked, saves them.
TEST(GtkDialog, TheFontDialogFollowsTheNormalSizeTypedOnTheDisplay) {
  const fs::path dir = fs::current_path() / "gtk_fonts";
  const fs::path script = fs::current_path() / "gtk_fonts.qs";
  std::ofstream(script) << "menu 129 3\ndialog-by-user\nmenu 138 7\nexpect-dialog 829\n"
                           "choose-file fonts.vnb\nmenu 129 8\nwait 5\n";
  ProgramOnDisplay program(programCommand(dir, true, script.string(), nullptr));
  ASSERT_GE(program.pid, 0);
  ASSERT_NE(program.dpy, nullptr);
  Display* dpy = program.dpy;
  const auto items = itemsOf(829);
  using Clock = std::chrono::steady_clock;
  const auto within = [](int32_t seconds) { return Clock::now() + std::chrono::seconds(seconds); };
  Window dialog = 0;
  for (const auto until = within(120); Clock::now() < until && !dialog && !program.ended();) {
    dialog = findShown(dpy, "Notebook Fonts");
    if (!dialog) awaitDisplay(dpy);
  }
  ASSERT_NE(dialog, 0u) << "no font dialog on the display";
  int originX = 0, originY = 0;
  Window child = 0;
  const Window root = DefaultRootWindow(dpy);
  XTranslateCoordinates(dpy, dialog, root, 0, 0, &originX, &originY, &child);
  XWindowAttributes rootAttr;
  XGetWindowAttributes(dpy, root, &rootAttr);
  int32_t listInk = 0;
  for (const auto until = within(20); Clock::now() < until && listInk < 200;) {
    XImage* screen = XGetImage(dpy, root, 0, 0, rootAttr.width, rootAttr.height, AllPlanes, ZPixmap);
    ASSERT_NE(screen, nullptr);
    listInk = darkPixels(screen, originX, originY, items.at(5));
    savePicture(screen, fs::current_path() / "gtk_fonts.png");
    XDestroyImage(screen);
    if (listInk < 200) awaitDisplay(dpy);
  }
  EXPECT_GE(listInk, 200) << "item 5 shows no family names";
  auto press = [&](KeySym k) {
    XTestFakeKeyEvent(dpy, XKeysymToKeycode(dpy, k), True, CurrentTime);
    XTestFakeKeyEvent(dpy, XKeysymToKeycode(dpy, k), False, CurrentTime);
    XFlush(dpy);
    awaitDisplay(dpy);
  };
  // The dialog opens with the focus in its first field, item 7; the laid-out dialog's OK is its
  // default button, which Return presses.
  for (KeySym k : {XK_End, XK_BackSpace, XK_BackSpace, XK_BackSpace, XK_2, XK_4}) press(k);
  press(XK_Return);
  const int exitCode = program.endAndReap();
  ASSERT_TRUE(program.reaped) << "the program still runs after OK was clicked";
  ASSERT_EQ(exitCode, 0) << fileText(dir / "run.log");
  std::ifstream saved(dir / "fonts.vnb");
  const std::string text((std::istreambuf_iterator<char>(saved)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("~f? 24 19 14"), std::string::npos) << text;
}

}  // namespace

namespace {

// A picture of the program drawn on white, as the statement layout draws it at its own size.
struct Picture {
  int32_t w = 0, h = 0;
  std::vector<uint32_t> px;
};
Picture onWhite(const fs::path& png) {
  Picture p;
  cairo_surface_t* s = cairo_image_surface_create_from_png(png.c_str());
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) return p;
  p.w = cairo_image_surface_get_width(s);
  p.h = cairo_image_surface_get_height(s);
  cairo_surface_t* rgb = cairo_image_surface_create(CAIRO_FORMAT_RGB24, p.w, p.h);
  cairo_t* cr = cairo_create(rgb);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  cairo_set_source_surface(cr, s, 0, 0);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_flush(rgb);
  for (int32_t y = 0; y < p.h; ++y)
    for (int32_t x = 0; x < p.w; ++x)
      p.px.push_back(reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(rgb) +
                                                       y * cairo_image_surface_get_stride(rgb))[x] &
                     0xFFFFFF);
  cairo_surface_destroy(rgb);
  cairo_surface_destroy(s);
  return p;
}

// The places where a picture appears unchanged in a dump, top to bottom.
std::vector<std::pair<int32_t, int32_t>> findPicture(const Picture& dump, const Picture& icon) {
  std::vector<std::pair<int32_t, int32_t>> found;
  for (int32_t y = 0; y + icon.h <= dump.h; ++y)
    for (int32_t x = 0; x + icon.w <= dump.w; ++x) {
      bool same = true;
      for (int32_t j = 0; j < icon.h && same; ++j)
        for (int32_t i = 0; i < icon.w && same; ++i)
          same = dump.px[(y + j) * dump.w + x + i] == icon.px[j * icon.w + i];
      if (same) found.emplace_back(x, y);
    }
  return found;
}

// Pop-up menus in a row of a dump: each is framed by black lines, so its top edge is a black
// run far longer than any stroke of text. Answers the runs (left, right) of the row that has
// the most, and the rightmost inked column of the band left of the window's scroll bar.
struct PopupRow {
  std::vector<std::pair<int32_t, int32_t>> edges;
  int32_t lastInk = -1;
};
PopupRow popupsIn(const Picture& dump, int32_t top, int32_t bottom) {
  PopupRow r;
  for (int32_t y = std::max(top, 0); y < std::min(bottom, dump.h); ++y) {
    std::vector<std::pair<int32_t, int32_t>> runs;
    for (int32_t x = 0; x < dump.w;) {
      if (dump.px[y * dump.w + x] != 0xFFFFFF && x < dump.w - 24) r.lastInk = std::max(r.lastInk, x);
      if (dump.px[y * dump.w + x] != 0) {
        ++x;
        continue;
      }
      int32_t end = x;
      while (end < dump.w && dump.px[y * dump.w + end] == 0) ++end;
      if (end - x >= 20) runs.emplace_back(x, end - 1);
      x = end;
    }
    if (runs.size() > r.edges.size()) r.edges = runs;
  }
  return r;
}

}  // namespace

// Each statement kind the menus make shows its icon (the program's own picture, unchanged), and
// a declaration's sentence runs to its end: the class pop-up, the name, "standing for" and the
// pop-up of its meaning, with the pop-up mark. The GTK window shows the same.
TEST(StatementIcons, EachKindShowsItsIconAndTheDeclarationItsWholeSentence) {
  const std::string script = QUANTORA_SOURCE_DIR "/tests/app/statement_icons.qs";
  const fs::path base = fs::current_path() / "statement_icons";
  ASSERT_EQ(runProgram(base / "headless", false, script, nullptr), 0);
  const Picture dump = onWhite(base / "headless" / "kinds.png");
  ASSERT_GT(dump.w, 0);
  const fs::path pictures = QUANTORA_SOURCE_DIR "/resources/pictures";
  const struct {
    const char* kind;
    const char* file;
    size_t count;
  } icons[] = {{"assumption", "3990-assumption-16.png", 2},  // the new notebook's empty one, a+a
               {"conclusion", "39c0-conclusion-16.png", 1},
               {"definition", "39f0-assumption-definition-16.png", 1},
               {"declaration", "3ab0-declaration-16.png", 1},
               {"independent variable", "3ae0-independent-variable-16.png", 1},
               {"case", "3b10-case-16.png", 1},
               {"rule", "3b40-rule-16.png", 1},
               {"comment", "3b70-comment-16.png", 1}};
  int32_t declarationTop = -1;
  for (const auto& icon : icons) {
    SCOPED_TRACE(icon.kind);
    const Picture p = onWhite(pictures / icon.file);
    ASSERT_EQ(p.w, 16);
    const auto found = findPicture(dump, p);
    // Icons stand in the icon column (a conclusion one level in, a case's rows further).
    for (const auto& [x, y] : found) EXPECT_LT(x, 64) << y;
    EXPECT_EQ(found.size(), icon.count);
    if (icon.kind == std::string("declaration") && !found.empty()) declarationTop = found[0].second;
  }
  ASSERT_GE(declarationTop, 0);
  const PopupRow row = popupsIn(dump, declarationTop - 4, declarationTop + 20);
  ASSERT_EQ(row.edges.size(), 2u) << "pop-ups of the declaration";
  // The meaning's pop-up ends the sentence, with its mark inside it near its right edge.
  EXPECT_GE(row.edges[1].second + 4, row.lastInk);
  int32_t markRows = 0;
  for (int32_t y = declarationTop - 4; y < declarationTop + 20; ++y) {
    int32_t black = 0;
    for (int32_t x = row.edges[1].second - 16; x < row.edges[1].second - 2; ++x)
      black += dump.px[y * dump.w + x] == 0;
    markRows += black >= 3 && black < 14;
  }
  EXPECT_GE(markRows, 3) << "rows of the pop-up mark";

  ASSERT_EQ(runProgram(base / "gtk", true, script, nullptr), 0);
  const Difference d = compare(base / "headless" / "kinds.png", base / "gtk" / "kinds.png");
  ASSERT_TRUE(d.sameSize);
  EXPECT_LE(d.pixels, 8) << "of " << d.inked << " inked pixels";
}

// ---- typing into a comment on the display ----

// The comment's record line of a saved notebook (the line after "~Q" of its last comment).
std::string lastCommentText(const fs::path& file) {
  const std::string text = fileText(file);
  const size_t at = text.rfind("~Q\n");
  if (at == std::string::npos) return "";
  const size_t start = at + 3, end = text.find('\n', start);
  return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// One key pressed and released on the display, with Shift held when asked.
void pressKey(Display* dpy, KeySym sym, bool shift, bool ctrl = false) {
  const KeyCode shiftCode = XKeysymToKeycode(dpy, XK_Shift_L), ctrlCode = XKeysymToKeycode(dpy, XK_Control_L),
                code = XKeysymToKeycode(dpy, sym);
  if (ctrl) XTestFakeKeyEvent(dpy, ctrlCode, True, CurrentTime);
  if (shift) XTestFakeKeyEvent(dpy, shiftCode, True, CurrentTime);
  XTestFakeKeyEvent(dpy, code, True, CurrentTime);
  XTestFakeKeyEvent(dpy, code, False, CurrentTime);
  if (shift) XTestFakeKeyEvent(dpy, shiftCode, False, CurrentTime);
  if (ctrl) XTestFakeKeyEvent(dpy, ctrlCode, False, CurrentTime);
  XFlush(dpy);
}

// Runs the GTK program (environment settings before it) on a script that makes a new comment
// and waits, sends keys from the display into it, and lets the script save it as typed.vnb.
// The program handles waiting events before the script's next line, so keys that arrive before
// New Comment has run go into the statement: the keys are sent only once the script has dumped
// the window after New Comment. The notebook's window is shown while New Notebook is still
// running (its palette is opened and drawn after it), so its appearance is no such sign.
void typeIntoNewComment(const ScriptedCase& gtk, const std::string& environment,
                        const std::function<void(Display*)>& keys) {
  // The script waits while the keys arrive from the display, until the test says they are sent.
  std::ofstream(gtk.script) << "menu 129 3\nmenu 145 2\ndump \"Untitled 1.vnb\" ready.png\nwait-file typed 3600\n"
                               "choose-file typed.vnb\nmenu 129 8\nwait 5\n";
  std::string cmd = programCommand(gtk.dir, true, gtk.script.string(), nullptr);
  cmd.insert(cmd.find("HOME="), environment);
  ProgramOnDisplay program(cmd);
  ASSERT_GE(program.pid, 0);
  ASSERT_NE(program.dpy, nullptr);
  Display* dpy = program.dpy;
  using Clock = std::chrono::steady_clock;
  Window window = 0;
  for (const auto until = Clock::now() + std::chrono::seconds(120); Clock::now() < until && !window;) {
    window = findShown(dpy, "Untitled 1.vnb");
    if (!window) {
      ASSERT_FALSE(program.ended()) << "the program ended first";
      awaitDisplay(dpy);
    }
  }
  ASSERT_NE(window, 0u) << "no notebook window on the display";
  ASSERT_TRUE(program.awaitFile(gtk.dir / "ready.png")) << "the script did not reach New Comment";
  XSetInputFocus(dpy, window, RevertToParent, CurrentTime);
  keys(dpy);
  XSync(dpy, False);
  std::ofstream(gtk.dir / "typed");
  ASSERT_EQ(program.endAndReap(), 0);
}

// Keys pressed on the display (through the X server) into a new comment are saved as the same
// keys from a headless script are; while the program waits, the caret is on the screen.
TEST(GtkComment, KeysTypedOnTheDisplaySaveWhatTheHeadlessRunSaves) {
  const ScriptedCase headless("gtk_comment", "headless");
  std::ofstream(headless.script) << "menu 129 3\nmenu 145 2\ntype \"Hello world\"\nkey Tab\n"
                                    "type \"x\"\nchoose-file typed.vnb\nmenu 129 8\nwait 5\n";
  ASSERT_EQ(runProgram(headless.dir, false, headless.script.string(), nullptr), 0);
  const std::string expected = lastCommentText(headless.dir / "typed.vnb");
  ASSERT_NE(expected.find("Hello world"), std::string::npos) << expected;

  const ScriptedCase gtk("gtk_comment", "gtk");
  typeIntoNewComment(gtk, "", [](Display* dpy) {
    for (const char* p = "Hello world"; *p; ++p)
      pressKey(dpy, *p == ' ' ? XK_space : XStringToKeysym(std::string(1, static_cast<char>(std::tolower(*p))).c_str()),
               std::isupper(static_cast<unsigned char>(*p)) != 0);
    pressKey(dpy, XK_Tab, false);
    pressKey(dpy, XK_x, false);
  });
  if (::testing::Test::HasFatalFailure()) return;
  EXPECT_EQ(lastCommentText(gtk.dir / "typed.vnb"), expected);
}

// A character of another script typed through the input method: GTK's own context composes
// U+4E00 from Ctrl+Shift+U, its hex digits and a blank, and commits it; the comment saves the
// two-byte word a headless `type` of it saves. The 'a' before it is a key the input method
// passes on as its own character.
TEST(GtkComment, AnInputMethodCommitTypesATwoByteCharacter) {
  const ScriptedCase headless("gtk_comment_im", "headless");
  std::ofstream(headless.script) << "menu 129 3\nmenu 145 2\ntype \"a\u4E00\"\n"
                                    "choose-file typed.vnb\nmenu 129 8\nwait 5\n";
  ASSERT_EQ(runProgram(headless.dir, false, headless.script.string(), nullptr), 0);
  // From the comment's record to the end of the notebook.
  auto comment = [](const fs::path& file) {
    const std::string text = fileText(file);
    const size_t at = text.rfind("~Q\n");
    return at == std::string::npos ? std::string() : text.substr(at);
  };
  const std::string expected = comment(headless.dir / "typed.vnb");
  ASSERT_NE(expected.find("c$X L}"), std::string::npos) << "U+4E00 as a two-byte word:\n" << expected;

  const ScriptedCase gtk("gtk_comment_im", "gtk");
  typeIntoNewComment(gtk, "GTK_IM_MODULE=gtk-im-context-simple ", [](Display* dpy) {
    pressKey(dpy, XK_a, false);
    pressKey(dpy, XK_u, true, true);
    for (KeySym k : {XK_4, XK_e, XK_0, XK_0}) pressKey(dpy, k, false);
    pressKey(dpy, XK_space, false);
  });
  if (::testing::Test::HasFatalFailure()) return;
  EXPECT_EQ(comment(gtk.dir / "typed.vnb"), expected);
}

// ---- the palette on the display ----

namespace {

// The mapped top-level windows, bottom first (the server's stacking order).
std::vector<Window> shownWindows(Display* dpy) {
  Window root = DefaultRootWindow(dpy), parent = 0, *kids = nullptr;
  unsigned int n = 0;
  std::vector<Window> out;
  if (!XQueryTree(dpy, root, &root, &parent, &kids, &n)) return out;
  for (unsigned int i = 0; i < n; ++i) {
    XWindowAttributes a;
    if (XGetWindowAttributes(dpy, kids[i], &a) && a.map_state == IsViewable) out.push_back(kids[i]);
  }
  if (kids) XFree(kids);
  return out;
}

Atom windowType(Display* dpy, Window w) {
  Atom type = 0, value = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(dpy, w, XInternAtom(dpy, "_NET_WM_WINDOW_TYPE", False), 0, 1, False, XA_ATOM, &type,
                         &format, &count, &after, &data) == Success && data) {
    if (count > 0) value = reinterpret_cast<Atom*>(data)[0];
    XFree(data);
  }
  return value;
}

}  // namespace

// The palette of a new notebook stands above it as a utility window that takes no focus; a
// click on its absolute-value button (through the display) wraps the selected statement, and
// the notebook stays the window the program works in: the script's Save As, after the click,
// saves it.
TEST(GtkPalette, AButtonClickedOnTheDisplayActsOnTheNotebookThatStaysActive) {
  const ScriptedCase run("gtk_palette", "gtk");
  // The script waits for the click until the test says it is done; the dump tells the test that
  // the statement is typed and selected.
  std::ofstream(run.script) << "menu 129 3\ntype \"x+1\"\nmenu 136 6\nmenu 136 1\n"
                               "dump \"Untitled 1.vnb\" ready.png\nwait-file clicked 3600\nchoose-file abs.vnb\n"
                               "menu 129 8\nwait 5\n";
  ProgramOnDisplay program(programCommand(run.dir, true, run.script.string(), nullptr));
  ASSERT_GE(program.pid, 0);
  ASSERT_NE(program.dpy, nullptr);
  Display* dpy = program.dpy;
  ASSERT_TRUE(program.awaitFile(run.dir / "ready.png")) << "the script did not select the statement";
  Window notebook = 0, palette = 0;
  size_t notebookAt = 0, paletteAt = 0;
  const std::vector<Window> shown = shownWindows(dpy);
  for (size_t i = 0; i < shown.size(); ++i) {
    const std::string name = windowName(dpy, shown[i]);
    if (NamesNotebook(name, "Untitled 1.vnb")) notebook = shown[i], notebookAt = i;
    if (name.rfind("Palettes ", 0) == 0) palette = shown[i], paletteAt = i;
  }
  ASSERT_NE(notebook, 0u);
  ASSERT_NE(palette, 0u) << "no palette window on the display";
  EXPECT_EQ(windowType(dpy, palette), XInternAtom(dpy, "_NET_WM_WINDOW_TYPE_UTILITY", False));
  EXPECT_GT(paletteAt, notebookAt) << "the palette lies under the notebook";
  XSetInputFocus(dpy, notebook, RevertToParent, CurrentTime);

  // The absolute-value button: rows 1-3 of column 14, 24-pixel cells.
  int x = 0, y = 0;
  Window child = 0;
  XTranslateCoordinates(dpy, palette, DefaultRootWindow(dpy), 348, 20, &x, &y, &child);
  XTestFakeMotionEvent(dpy, -1, x, y, CurrentTime);
  XTestFakeButtonEvent(dpy, 1, True, CurrentTime);
  XTestFakeButtonEvent(dpy, 1, False, CurrentTime);
  XSync(dpy, False);
  std::ofstream(run.dir / "clicked");
  Window focus = 0;
  int revert = 0;
  XGetInputFocus(dpy, &focus, &revert);
  EXPECT_EQ(focus, notebook) << "the click gave the palette the focus";
  XWindowAttributes rootAttr;
  XGetWindowAttributes(dpy, DefaultRootWindow(dpy), &rootAttr);
  if (XImage* screen = XGetImage(dpy, DefaultRootWindow(dpy), 0, 0, rootAttr.width, rootAttr.height, AllPlanes,
                                 ZPixmap)) {
    savePicture(screen, run.dir / "screen.png");
    XDestroyImage(screen);
  }
  ASSERT_EQ(program.endAndReap(), 0);
  EXPECT_NE(fileText(run.dir / "abs.vnb").find("~A(abs(x+1))"), std::string::npos) << fileText(run.dir / "abs.vnb");
}

// ---- the mouse in a notebook on the display ----

namespace {

// The screen picture of the whole display.
XImage* grabScreen(Display* dpy) {
  XWindowAttributes rootAttr;
  XGetWindowAttributes(dpy, DefaultRootWindow(dpy), &rootAttr);
  return XGetImage(dpy, DefaultRootWindow(dpy), 0, 0, rootAttr.width, rootAttr.height, AllPlanes, ZPixmap);
}

// Pixels that differ between two screen pictures inside [left, right) x [top, bottom).
int32_t changedPixels(XImage* a, XImage* b, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  int32_t n = 0;
  for (int32_t y = top; y < bottom; ++y)
    for (int32_t x = left; x < right; ++x)
      if (x >= 0 && y >= 0 && x < a->width && y < a->height && XGetPixel(a, x, y) != XGetPixel(b, x, y)) ++n;
  return n;
}

// The screen point of a notebook window's content origin. The content lies at the bottom of the
// window, below the menu bar; the window's dump ready (a PNG) is the content's size.
std::pair<int, int> contentOrigin(Display* dpy, Window notebook, const fs::path& ready) {
  cairo_surface_t* dump = cairo_image_surface_create_from_png(ready.c_str());
  const int32_t contentHeight = cairo_image_surface_get_height(dump);
  cairo_surface_destroy(dump);
  XWindowAttributes attr;
  XGetWindowAttributes(dpy, notebook, &attr);
  int x = 0, y = 0;
  Window child = 0;
  XTranslateCoordinates(dpy, notebook, DefaultRootWindow(dpy), 0, attr.height - contentHeight, &x, &y, &child);
  return {x, y};
}

// A shown pop-up menu window (the toolkit's menus are windows of their own type), or 0.
Window shownPopupMenu(Display* dpy) {
  const Atom popup = XInternAtom(dpy, "_NET_WM_WINDOW_TYPE_POPUP_MENU", False);
  for (Window w : shownWindows(dpy))
    if (windowType(dpy, w) == popup) return w;
  return 0;
}

}  // namespace

// The mouse of the display on a notebook showing x + 0 = y: a press on x dragged to 0 highlights
// x + 0 (and Simplify, run by the script afterwards, makes x = y of it); a right-click on '+'
// shows the context menu as a menu of the toolkit, which Escape closes with nothing changed.
TEST(GtkMouse, PressDragAndContextMenuOnTheDisplay) {
  const ScriptedCase run("gtk_mouse", "gtk");
  // The script waits while the mouse works on the display, until the test says it is done.
  std::ofstream(run.script) << "menu 129 3\ntype \"x+0=y\"\nkey Escape\ndump \"Untitled 1.vnb\" ready.png\n"
                               "wait-file done 3600\nmenu 162 7\nchoose-file clicked.vnb\nmenu 129 8\nwait 5\n";
  ProgramOnDisplay program(programCommand(run.dir, true, run.script.string(), nullptr));
  Window notebook = 0;
  ASSERT_NO_FATAL_FAILURE(FocusNotebookOnDisplay(program, run.dir / "ready.png", "Untitled 1.vnb", &notebook));
  Display* dpy = program.dpy;
  using Clock = std::chrono::steady_clock;
  const auto [originX, originY] = contentOrigin(dpy, notebook, run.dir / "ready.png");
  // Points of the laid-out statement (content coordinates, as the headless scripts use them).
  const int32_t v = 38, atX = 33, atPlus = 44, atZero = 54, atY = 75;
  auto moveTo = [&](int32_t h) {
    XTestFakeMotionEvent(dpy, -1, originX + h, originY + v, CurrentTime);
    XSync(dpy, False);
  };
  auto button = [&](unsigned int b, bool down) {
    XTestFakeButtonEvent(dpy, b, down ? True : False, CurrentTime);
    XSync(dpy, False);
  };
  // A first click on empty space below the statement makes the window the one clicked in.
  XTestFakeMotionEvent(dpy, -1, originX + 200, originY + 200, CurrentTime);
  button(1, true);
  button(1, false);
  awaitDisplay(dpy);
  XImage* before = grabScreen(dpy);
  ASSERT_NE(before, nullptr);
  moveTo(atX);
  button(1, true);
  for (int32_t h = atX + 3; h <= atZero; h += 3) moveTo(h);
  moveTo(atZero);
  button(1, false);
  XImage* dragged = nullptr;
  int32_t overSum = 0;
  for (const auto until = Clock::now() + std::chrono::seconds(5); Clock::now() < until && overSum < 100;) {
    awaitDisplay(dpy);
    if (dragged) XDestroyImage(dragged);
    dragged = grabScreen(dpy);
    overSum = changedPixels(before, dragged, originX + atX - 4, originY + v - 8, originX + atZero + 4, originY + v + 8);
  }
  savePicture(dragged, run.dir / "dragged.png");
  EXPECT_GE(overSum, 100) << "x + 0 is not highlighted after the drag";
  EXPECT_EQ(changedPixels(before, dragged, originX + atY - 3, originY + v - 8, originX + atY + 6, originY + v + 8), 0)
      << "y changed";
  // The context menu on '+'.
  ASSERT_EQ(shownPopupMenu(dpy), 0u);
  moveTo(atPlus);
  button(3, true);
  button(3, false);
  Window menu = 0;
  for (const auto until = Clock::now() + std::chrono::seconds(10); Clock::now() < until && !menu;) {
    awaitDisplay(dpy);
    menu = shownPopupMenu(dpy);
  }
  ASSERT_NE(menu, 0u) << "no context menu on the display";
  // Drawn at the point of the press, with rows of items.
  XWindowAttributes menuAttr{};
  int32_t menuInk = 0;
  for (const auto until = Clock::now() + std::chrono::seconds(5); Clock::now() < until && menuInk < 200;) {
    awaitDisplay(dpy);
    XGetWindowAttributes(dpy, menu, &menuAttr);
    if (XImage* shown = grabScreen(dpy)) {
      menuInk = darkPixels(shown, menuAttr.x, menuAttr.y, ItemRect{0, 0, menuAttr.width, menuAttr.height});
      savePicture(shown, run.dir / "context.png");
      XDestroyImage(shown);
    }
  }
  EXPECT_GE(menuInk, 200) << "the context menu shows no items";
  EXPECT_GE(menuAttr.height, 100);
  XTestFakeKeyEvent(dpy, XKeysymToKeycode(dpy, XK_Escape), True, CurrentTime);
  XTestFakeKeyEvent(dpy, XKeysymToKeycode(dpy, XK_Escape), False, CurrentTime);
  XSync(dpy, False);
  for (const auto until = Clock::now() + std::chrono::seconds(10); Clock::now() < until && menu;) {
    awaitDisplay(dpy);
    menu = shownPopupMenu(dpy);
  }
  EXPECT_EQ(menu, 0u) << "Escape left the context menu open";
  XDestroyImage(before);
  XDestroyImage(dragged);
  std::ofstream(run.dir / "done");
  ASSERT_EQ(program.endAndReap(), 0) << fileText(run.dir / "run.log");
  const std::string saved = fileText(run.dir / "clicked.vnb");
  EXPECT_NE(saved.find("~A(x+0=y)"), std::string::npos) << saved;
  EXPECT_NE(saved.find("~A(x=y)"), std::string::npos) << saved;
}

// The script's own mouse lines drive the GTK window as they drive the headless one: x of
// 2x + 3 = 7, selected by a drag across it, dragged with Ctrl held to the strip right of 7, is
// isolated there. (A drag, not a double click: on the display two clicks are a double click
// only within the real double-click time.)
TEST(GtkMouse, ScriptedDragsReachTheWindow) {
  const ScriptedCase run("gtk_mouse", "scripted");
  std::ofstream(run.script) << "menu 129 3\ntype \"2*x+3=7\"\nkey Escape\ndown 38 38\nmove 42 38\nup 42 38\nwait 30\n"
                               "down 40 38 ctrl\nmove 70 38 ctrl\nmove 92 38 ctrl\nup 92 38 ctrl\n"
                               "dump \"Untitled 1.vnb\" isolated.png\nchoose-file dragged.vnb\nmenu 129 8\nwait 5\n";
  ASSERT_EQ(runProgram(run.dir, true, run.script.string(), nullptr), 0) << fileText(run.dir / "run.log");
  const std::string saved = fileText(run.dir / "dragged.vnb");
  EXPECT_NE(saved.find("~A(2=x)"), std::string::npos) << saved;
}

// A table's cell edited on the display: a click into the count cell, BackSpace, 7 and Tab sent
// with XTest grow the table to 7 rows; the window then shows what the headless run of the same
// edit dumps (the panel grown, the step field selected).
TEST(GtkTable, ACountCellEditedOnTheDisplayShowsTheHeadlessPanel) {
  const ScriptedCase headless("gtk_table", "headless");
  std::ofstream(headless.script) << "expect-window \"table_details.vnb\"\nclick 123 124 in \"table_details.vnb\"\n"
                                    "key BackSpace\ntype \"7\"\nkey Tab\nwait 2\n"
                                    "dump \"table_details.vnb\" edited.png\nchoose-file edited.vnb\nmenu 129 8\nwait 5\n";
  ASSERT_EQ(runProgram(headless.dir, false, headless.script.string(), "table_details.vnb"), 0)
      << fileText(headless.dir / "run.log");
  const ScriptedCase run("gtk_table", "gtk");
  // The script waits while the keys and the mouse work on the display, until the test says they
  // are done.
  std::ofstream(run.script) << "expect-window \"table_details.vnb\"\ndump \"table_details.vnb\" ready.png\n"
                               "wait-file edited 3600\ndump \"table_details.vnb\" edited.png\n"
                               "choose-file edited.vnb\nmenu 129 8\nwait 5\n";
  ProgramOnDisplay program(programCommand(run.dir, true, run.script.string(), "table_details.vnb"));
  Window notebook = 0;
  ASSERT_NO_FATAL_FAILURE(FocusNotebookOnDisplay(program, run.dir / "ready.png", "table_details.vnb", &notebook));
  Display* dpy = program.dpy;
  const auto [originX, originY] = contentOrigin(dpy, notebook, run.dir / "ready.png");
  XTestFakeMotionEvent(dpy, -1, originX + 123, originY + 124, CurrentTime);
  XTestFakeButtonEvent(dpy, 1, True, CurrentTime);
  XTestFakeButtonEvent(dpy, 1, False, CurrentTime);
  XSync(dpy, False);
  awaitDisplay(dpy);
  for (KeySym k : {XK_BackSpace, XK_7, XK_Tab}) {
    XTestFakeKeyEvent(dpy, XKeysymToKeycode(dpy, k), True, CurrentTime);
    XTestFakeKeyEvent(dpy, XKeysymToKeycode(dpy, k), False, CurrentTime);
    XSync(dpy, False);
    awaitDisplay(dpy);
  }
  std::ofstream(run.dir / "edited");
  ASSERT_EQ(program.endAndReap(), 0) << fileText(run.dir / "run.log");
  const std::string saved = fileText(run.dir / "edited.vnb");
  EXPECT_NE(saved.find("~NR1 3 0 1 7 ? ? ? ?\n0\n1\n4\n9\n16\n?\n?\n"), std::string::npos) << saved;
  const Difference d = compare(headless.dir / "edited.png", run.dir / "edited.png");
  ASSERT_TRUE(d.sameSize);
  EXPECT_GT(d.highlighted, 0) << "the step field is not selected";
  EXPECT_LE(d.pixels, 8) << "of " << d.inked << " inked pixels";
}

// A notebook with a graph opened on the display for the mouse: the program's script shows it,
// waits while the test works the pointer, then saves the notebook as `saved`. Positions are
// content coordinates, as the headless scripts use them.
struct GraphOnDisplay {
  ScriptedCase run;
  ProgramOnDisplay program;
  Display* dpy = nullptr;
  int32_t originX = 0, originY = 0;
  // `steps` run while the test works the pointer (by default, a wait until the test calls done()).
  GraphOnDisplay(const char* name, const char* notebook, const char* saved,
                 const char* steps = "wait-file done 3600\n")
      : run("gtk_graph", name), program(command(run, notebook, saved, steps)) {}
  // Writes the program's script (closed before the program starts) and gives its command.
  static std::string command(const ScriptedCase& run, const char* notebook, const char* saved, const char* steps) {
    std::ofstream(run.script) << "expect-window \"" << notebook << "\"\nwait 30\ndump \"" << notebook
                              << "\" ready.png\n" << steps << "choose-file " << saved << "\nmenu 129 8\nwait 5\n";
    return programCommand(run.dir, true, run.script.string(), notebook);
  }
  // Shows the graph and finds where the notebook's content starts on the screen.
  void open(const char* notebook) {
    ASSERT_GE(program.pid, 0);
    ASSERT_NE(program.dpy, nullptr);
    dpy = program.dpy;
    XTestFakeMotionEvent(dpy, -1, 400, 400, CurrentTime);
    XSync(dpy, False);
    ASSERT_TRUE(program.awaitFile(run.dir / "ready.png")) << "the graph was not shown";
    const Window window = findShown(dpy, notebook);
    ASSERT_NE(window, 0u);
    XSetInputFocus(dpy, window, RevertToParent, CurrentTime);
    std::tie(originX, originY) = contentOrigin(dpy, window, run.dir / "ready.png");
  }
  void moveTo(int32_t h, int32_t v) {
    XTestFakeMotionEvent(dpy, -1, originX + h, originY + v, CurrentTime);
    XSync(dpy, False);
    awaitDisplay(dpy);
  }
  // The program follows a pressed button by asking where the pointer is: it is given time to
  // start following before the pointer moves on.
  void button(bool down) {
    XTestFakeButtonEvent(dpy, 1, down ? True : False, CurrentTime);
    XSync(dpy, False);
    awaitDisplay(dpy);
    usleep(300000);
  }
  // Lets the script go on (to save) once the pointer's work is sent.
  void done() {
    XSync(dpy, False);
    std::ofstream(run.dir / "done");
  }
};

// The mouse of the display over the graph of sin x (content coordinates as the headless scripts
// use them): a drag across the plot area scrolls it, the resolution and details buttons make the
// plots finer and show the details, the resize corner dragged 64 right and 48 down enlarges the
// frame, and the zoom box, armed by the tool button, dragged over a part of
// the scrolled and widened plot area becomes the x window. The program's script waits while the
// display works, then saves the notebook.
TEST(GtkGraph, ScrollButtonsResizeAndZoomBoxOnTheDisplay) {
  GraphOnDisplay shown("mouse", "sine_graph.vnb", "moved.vnb");
  ASSERT_NO_FATAL_FAILURE(shown.open("sine_graph.vnb"));
  const ScriptedCase& run = shown.run;
  ProgramOnDisplay& program = shown.program;
  Display* dpy = shown.dpy;
  const int32_t originX = shown.originX, originY = shown.originY;
  using Clock = std::chrono::steady_clock;
  auto moveTo = [&](int32_t h, int32_t v) { shown.moveTo(h, v); };
  auto button = [&](bool down) { shown.button(down); };
  auto drag = [&](int32_t h1, int32_t v1, int32_t h2, int32_t v2) {
    moveTo(h1, v1);
    button(true);
    for (int32_t k = 1; k <= 5; ++k) moveTo(h1 + (h2 - h1) * k / 5, v1 + (v2 - v1) * k / 5);
    button(false);
  };
  // Waits until the plot area shows something else than before (or five seconds pass).
  auto changed = [&](XImage* before) {
    int32_t n = 0;
    for (const auto until = Clock::now() + std::chrono::seconds(5); Clock::now() < until && n < 200;) {
      awaitDisplay(dpy);
      XImage* now = grabScreen(dpy);
      n = changedPixels(before, now, originX + 50, originY + 100, originX + 330, originY + 240);
      XDestroyImage(now);
    }
    return n;
  };
  // A first click on empty space right of the graph makes the window the one clicked in.
  moveTo(500, 300);
  button(true);
  button(false);
  XImage* before = grabScreen(dpy);
  ASSERT_NE(before, nullptr);
  drag(150, 150, 200, 150);
  EXPECT_GE(changed(before), 200) << "the drag did not scroll the graph";
  XDestroyImage(before);
  // The upper half of the resolution button (5 to 6), then the details button.
  for (int32_t v : {157, 190}) {
    moveTo(351, v);
    button(true);
    button(false);
  }
  drag(355, 250, 419, 298);
  // The tool button, at the top of the frame's right edge now 64 units further right, then the
  // zoom box over the plot area's units 95 to 142.
  moveTo(415, 109);
  button(true);
  button(false);
  drag(95, 107, 142, 231);
  shown.done();
  ASSERT_EQ(program.endAndReap(), 0) << fileText(run.dir / "run.log");
  std::string saved = fileText(run.dir / "moved.vnb");
  for (size_t at = saved.find("~\n "); at != std::string::npos; at = saved.find("~\n ", at)) saved.erase(at, 3);
  // The frame 64 by 48 points larger from 1, 1, its details shown (flag 1), resolution 6.
  const size_t g = saved.find("~G1 1 208 416\n1 1 6 4 10");
  ASSERT_NE(g, std::string::npos) << saved;
  // The window: the box's units 95..142 of a plot area from unit 49 that is 355 units wide
  // (291 before the resize), over 0..2 pi moved 50 units' worth left (about 1.08, the ends
  // rounded at each step): 0.83 wide, from about -0.3.
  const size_t open = saved.find('(', g);
  const double lo = std::strtod(saved.c_str() + open + 1, nullptr);
  const double hi = std::strtod(saved.c_str() + saved.find("...", open) + 3, nullptr);
  EXPECT_LT(lo, 0) << "not scrolled: " << saved.substr(g, 120);
  EXPECT_GT(lo, -0.6) << saved.substr(g, 120);
  EXPECT_NEAR(hi - lo, 47 * 2 * M_PI / 355, 0.15) << "not the zoom box of the wider plot area: " << saved.substr(g, 120);
}

// The mouse of the display over the saddle surface: the knife, armed by the tool button, cuts a
// block of the right wing (the saved box is no longer -1..1); a quick drag released while moving
// leaves the graph spinning, and a press stops it (the screen then stays still); the turn is
// saved in the view matrix.
TEST(GtkGraph, KnifeSpinAndStopOnTheDisplay) {
  // The script dumps the window once the press that stops the spin has been handled.
  GraphOnDisplay shown("turn", "surface_main.vnb", "turned.vnb",
                       "wait-file stopping 3600\ndump \"surface_main.vnb\" stopped.png\nwait-file done 3600\n");
  ASSERT_NO_FATAL_FAILURE(shown.open("surface_main.vnb"));
  const ScriptedCase& run = shown.run;
  ProgramOnDisplay& program = shown.program;
  Display* dpy = shown.dpy;
  const int32_t originX = shown.originX, originY = shown.originY;
  auto moveTo = [&](int32_t h, int32_t v) { shown.moveTo(h, v); };
  auto button = [&](bool down) { shown.button(down); };
  // Pixels of the plot area that change over a second.
  auto moving = [&] {
    awaitDisplay(dpy);
    XImage* a = grabScreen(dpy);
    awaitDisplay(dpy);
    awaitDisplay(dpy);
    XImage* b = grabScreen(dpy);
    const int32_t n = changedPixels(a, b, originX + 30, originY + 120, originX + 300, originY + 390);
    XDestroyImage(a);
    XDestroyImage(b);
    return n;
  };
  // A first click on empty space right of the graph makes the window the one clicked in.
  moveTo(500, 300);
  button(true);
  button(false);
  moveTo(319, 109);
  button(true);
  button(false);
  moveTo(230, 230);
  button(true);
  moveTo(245, 215);
  moveTo(260, 200);
  button(false);
  // A flick: released while the pointer still moves (no pause between the steps, or the drag
  // sees the pointer rest and the graph does not spin).
  moveTo(100, 250);
  button(true);
  for (int32_t h = 120; h <= 220; h += 20) {
    XTestFakeMotionEvent(dpy, -1, originX + h, originY + 250, CurrentTime);
    XSync(dpy, False);
    usleep(20000);
  }
  button(false);
  EXPECT_GT(moving(), 100) << "the graph does not spin after the flick";
  moveTo(160, 300);
  button(true);
  button(false);
  std::ofstream(run.dir / "stopping");
  ASSERT_TRUE(program.awaitFile(run.dir / "stopped.png")) << fileText(run.dir / "run.log");
  EXPECT_EQ(moving(), 0) << "a press did not stop the spin";
  shown.done();
  ASSERT_EQ(program.endAndReap(), 0) << fileText(run.dir / "run.log");
  std::string saved = fileText(run.dir / "turned.vnb");
  for (size_t at = saved.find("~\n "); at != std::string::npos; at = saved.find("~\n ", at)) saved.erase(at, 3);
  const size_t z = saved.find("~Z1 1 320 320 0\n");
  ASSERT_NE(z, std::string::npos) << saved;
  EXPECT_EQ(saved.find("0.90731 0.42048 0.00000", z), std::string::npos) << "the turn was not stored";
  EXPECT_GT(saved.find("-1...1", z), saved.find("~D", z)) << "the knife left the box as it was";
}

// The frames the program reports shown (its script's log, which run.log holds): how many, and
// how many of them were computed rather than shown again from the frames kept.
struct FramesReported {
  int32_t shown = 0, computed = 0;
};
FramesReported framesReported(const fs::path& log) {
  FramesReported r;
  std::ifstream in(log);
  for (std::string line; std::getline(in, line);)
    if (line.find("animation frame ") != std::string::npos) {
      ++r.shown;
      if (line.find(", computed") != std::string::npos) ++r.computed;
    }
  return r;
}

// What a display check saw, kept when it fails: screen grabs (written as PNG files only then,
// so that writing them does not slow the check), the moments things happened and the windows
// shown, in one folder (`dir`) that the failure names.
struct DisplayRecord {
  fs::path dir;
  std::vector<std::pair<std::string, XImage*>> grabs;
  std::ostringstream log;
  std::chrono::system_clock::time_point start = std::chrono::system_clock::now();
  explicit DisplayRecord(const fs::path& folder) : dir(folder) {}
  void noteAt(std::chrono::system_clock::time_point at, const std::string& what) {
    log << std::fixed << std::setprecision(3) << std::chrono::duration<double>(at - start).count() << " " << what
        << "\n";
  }
  void note(const std::string& what) { noteAt(std::chrono::system_clock::now(), what); }
  // The moment a file was last written, on the same clock.
  void noteFile(const fs::path& file) {
    struct stat st{};
    if (stat(file.c_str(), &st) != 0) return note(file.filename().string() + " missing");
    noteAt(std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(
               std::chrono::seconds(st.st_mtim.tv_sec) + std::chrono::nanoseconds(st.st_mtim.tv_nsec))),
           file.filename().string() + " written");
  }
  void keep(const std::string& name, XImage* grab) { grabs.emplace_back(name, grab); }
  void noteWindows(Display* dpy) {
    for (Window w : shownWindows(dpy)) {
      XWindowAttributes a;
      int x = 0, y = 0;
      Window child = 0;
      XGetWindowAttributes(dpy, w, &a);
      XTranslateCoordinates(dpy, w, DefaultRootWindow(dpy), 0, 0, &x, &y, &child);
      char* type = XGetAtomName(dpy, windowType(dpy, w));
      std::ostringstream line;
      line << "window \"" << windowName(dpy, w) << "\" " << (type ? type : "?") << " at " << x << "," << y << " size "
           << a.width << "x" << a.height;
      if (type) XFree(type);
      note(line.str());
    }
  }
  ~DisplayRecord() {
    if (::testing::Test::HasFailure()) {
      fs::create_directories(dir);
      for (auto& [name, grab] : grabs)
        if (grab) savePicture(grab, dir / (name + ".png"));
      std::ofstream(dir / "seen.txt") << log.str();
    }
    for (auto& g : grabs)
      if (g.second) XDestroyImage(g.second);
  }
};

// Animate, from its menu item, on the graph of sin(x + t): the window shows new frames inside
// the graph's frame as time passes; a press of the display's mouse inside the frame stops it and
// the window rests from then on. On a failure the check keeps what it saw in the folder its
// message names.
TEST(GtkGraph, AnimationMovesOnTheDisplayUntilAPressInsideItsFrame) {
  // The script animates once the test says its first click is done, dumps the window once the
  // press that stops the animation has been handled, and waits until the test has watched.
  GraphOnDisplay on("animate", "animated_sine.vnb", "stopped.vnb",
                    "wait-file clicked 3600\nmenu 174 5\nwait 30\ndump \"animated_sine.vnb\" animating.png\n"
                    "wait-file stopping 3600\ndump \"animated_sine.vnb\" still.png\nwait-file watched 3600\n");
  DisplayRecord seen(on.run.dir / "seen");
  seen.note(std::string("display ") + (getenv("DISPLAY") ? getenv("DISPLAY") : "?"));
  ASSERT_NO_FATAL_FAILURE(on.open("animated_sine.vnb"));
  const ScriptedCase& run = on.run;
  ProgramOnDisplay& program = on.program;
  Display* dpy = on.dpy;
  seen.note("ready.png seen");
  seen.noteFile(run.dir / "ready.png");
  cairo_surface_t* ready = cairo_image_surface_create_from_png((run.dir / "ready.png").c_str());
  const int32_t w = cairo_image_surface_get_width(ready), h = cairo_image_surface_get_height(ready);
  cairo_surface_destroy(ready);
  seen.note("content " + std::to_string(w) + "x" + std::to_string(h) + " at " + std::to_string(on.originX) + "," +
            std::to_string(on.originY));
  seen.noteWindows(dpy);
  seen.keep("0-ready", grabScreen(dpy));
  auto click = [&](int32_t x, int32_t y) {
    on.moveTo(x, y);
    on.button(true);
    on.button(false);
  };
  // A first click on empty space below the graph makes the window the one clicked in. Any
  // press stops an animation: the script chooses Animate only once the test says the click is
  // done.
  click(w - 20, h - 20);
  std::ofstream(run.dir / "clicked") << "";
  seen.note("first click done");
  seen.keep("1-clicked", grabScreen(dpy));
  const bool animated = program.awaitFile(run.dir / "animating.png");
  seen.note("animating.png seen");
  seen.noteFile(run.dir / "animating.png");
  ASSERT_TRUE(animated) << "Animate did not run; seen: " << seen.dir;
  // Inside the graph's frame: the box of the red curve of a frame (the graph cannot be drawn
  // before t has a value), widened by a little.
  cairo_surface_t* shown = cairo_image_surface_create_from_png((run.dir / "animating.png").c_str());
  int32_t left = w, top = h, right = 0, bottom = 0;
  for (int32_t y = 0; y < std::min(h, cairo_image_surface_get_height(shown)); ++y)
    for (int32_t x = 0; x < std::min(w, cairo_image_surface_get_width(shown)); ++x)
      if (pixelAt(shown, x, y) == 0xFF0000) {
        left = std::min(left, x), right = std::max(right, x + 1);
        top = std::min(top, y), bottom = std::max(bottom, y + 1);
      }
  cairo_surface_destroy(shown);
  ASSERT_LT(left, right) << "no curve in the animating graph; seen: " << seen.dir;
  top -= 5, bottom += 5;
  seen.note("frame box " + std::to_string(left) + "," + std::to_string(top) + " to " + std::to_string(right) + "," +
            std::to_string(bottom));
  seen.noteWindows(dpy);
  auto inFrame = [&](XImage* a, XImage* b) {
    return changedPixels(a, b, on.originX + left, on.originY + top, on.originX + right, on.originY + bottom);
  };
  // Each frame the program reports shown reaches the display: after a report, the inside of the
  // graph's frame is grabbed until it differs (by more than a few pixels) from the grab that
  // followed the report before. The grabs may lag frames behind the program, so a change is all
  // that is asked after each report; a display left unchanged, where the program draws frames,
  // fails at the hang guard. Through the rest of the first pass, where frames are computed, and
  // into the next, where the kept frames are shown again.
  const fs::path log = run.dir / "run.log";
  int32_t series = 2;
  XSync(dpy, False);
  XImage* last = grabScreen(dpy);
  seen.keep(std::to_string(series) + "-0", last);
  FramesReported reported = framesReported(log);
  int32_t shownAgain = 0;  // changes seen after a report of a kept frame
  for (int32_t k = 1; shownAgain < 3; ++k) {
    const auto until = std::chrono::steady_clock::now() + kHangGuard;
    FramesReported now = framesReported(log);
    while (now.shown == reported.shown && std::chrono::steady_clock::now() < until && !program.ended()) {
      awaitDisplay(dpy);
      now = framesReported(log);
    }
    seen.note("frames reported " + std::to_string(now.shown) + ", computed " + std::to_string(now.computed));
    ASSERT_GT(now.shown, reported.shown) << "the program reports no new frame; seen: " << seen.dir;
    reported = now;
    XImage* next = nullptr;
    int32_t n = 0;
    for (;;) {
      XSync(dpy, False);
      next = grabScreen(dpy);
      n = inFrame(last, next);
      if (n > 100 || std::chrono::steady_clock::now() >= until) break;
      XDestroyImage(next);
      awaitDisplay(dpy);
    }
    seen.note("grab " + std::to_string(series) + "-" + std::to_string(k) + ": changed " + std::to_string(n));
    seen.keep(std::to_string(series) + "-" + std::to_string(k), next);
    ASSERT_GT(n, 100) << "frame " << reported.shown << " (" << reported.computed
                      << " computed) did not reach the display; seen: " << seen.dir;
    last = next;
    if (reported.shown > reported.computed) ++shownAgain;
  }
  // The inside of the graph's frame, grabbed `more` times again 150 ms apart: the pixels that
  // changed in all.
  auto changes = [&](int32_t more) {
    int64_t pixels = 0;
    XSync(dpy, False);
    XImage* before = grabScreen(dpy);
    const std::string name = std::to_string(++series) + "-";
    seen.keep(name + "0", before);
    for (int32_t k = 1; k <= more; ++k) {
      usleep(150000);
      XImage* next = grabScreen(dpy);
      const int32_t n = inFrame(before, next);
      seen.note("grab " + name + std::to_string(k) + ": changed " + std::to_string(n));
      seen.keep(name + std::to_string(k), next);
      pixels += n;
      before = next;
    }
    return pixels;
  };
  click((left + right) / 2, (top + bottom) / 2);
  seen.note("stopping click done");
  // The program handles the press (and draws the still picture) before the script dumps: from
  // then on the frame stays still and no frame is reported shown.
  std::ofstream(run.dir / "stopping") << "";
  const bool handled = program.awaitFile(run.dir / "still.png");
  seen.noteFile(run.dir / "still.png");
  const int32_t shownBeforeStill = framesReported(log).shown;
  const int64_t stopped = changes(8), rested = changes(8);
  const int32_t shownAfterStill = framesReported(log).shown;
  seen.noteWindows(dpy);
  // The program stays until the test has watched it: under load the grabs take far longer than
  // their 150 ms apart, and a program that had moved on would leave an empty screen to compare.
  std::ofstream(run.dir / "watched") << "";
  ASSERT_TRUE(handled) << "the press inside the frame was not handled; seen: " << seen.dir;
  EXPECT_EQ(stopped, 0) << "a press inside the frame did not stop the animation; seen: " << seen.dir;
  EXPECT_EQ(rested, 0) << "the animation started again after the press; seen: " << seen.dir;
  EXPECT_EQ(shownAfterStill, shownBeforeStill) << "frames were shown after the press; seen: " << seen.dir;
  ASSERT_EQ(program.endAndReap(), 0) << fileText(run.dir / "run.log");
}

// ---- printing on the display ----

namespace {

// The shown dialog window the toolkit keeps over owner (its transient-for window), or 0. (The
// palettes are kept over it too, as a utility window.)
Window shownDialogOver(Display* dpy, Window owner) {
  const Atom dialog = XInternAtom(dpy, "_NET_WM_WINDOW_TYPE_DIALOG", False);
  for (Window w : shownWindows(dpy)) {
    Window over = 0;
    if (w != owner && windowType(dpy, w) == dialog && XGetTransientForHint(dpy, w, &over) && over == owner)
      return w;
  }
  return 0;
}

bool isShown(Display* dpy, Window w) {
  XWindowAttributes a;
  return XGetWindowAttributes(dpy, w, &a) && a.map_state == IsViewable;
}

// Whether the window asks the desktop to keep it modal.
bool isModal(Display* dpy, Window w) {
  const Atom modal = XInternAtom(dpy, "_NET_WM_STATE_MODAL", False);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  bool found = false;
  if (XGetWindowProperty(dpy, w, XInternAtom(dpy, "_NET_WM_STATE", False), 0, 32, False, XA_ATOM, &type, &format,
                         &count, &after, &data) == Success && data) {
    for (unsigned long i = 0; i < count; ++i) found = found || reinterpret_cast<Atom*>(data)[i] == modal;
    XFree(data);
  }
  return found;
}

// Pixels of two PNG pictures of one size whose grey differs by more than 64; -1 when the sizes
// differ or a picture cannot be read.
int64_t differingPixels(const fs::path& a, const fs::path& b) {
  cairo_surface_t* pa = cairo_image_surface_create_from_png(a.c_str());
  cairo_surface_t* pb = cairo_image_surface_create_from_png(b.c_str());
  int64_t n = -1;
  const int32_t w = cairo_image_surface_get_width(pa), h = cairo_image_surface_get_height(pa);
  if (cairo_surface_status(pa) == CAIRO_STATUS_SUCCESS && cairo_surface_status(pb) == CAIRO_STATUS_SUCCESS &&
      w > 0 && w == cairo_image_surface_get_width(pb) && h == cairo_image_surface_get_height(pb)) {
    n = 0;
    auto grey = [](cairo_surface_t* s, int32_t x, int32_t y) {
      const uint32_t p = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(s) +
                                                           y * cairo_image_surface_get_stride(s))[x];
      return static_cast<int32_t>(((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF)) / 3;
    };
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) n += std::abs(grey(pa, x, y) - grey(pb, x, y)) > 64;
  }
  cairo_surface_destroy(pa);
  cairo_surface_destroy(pb);
  return n;
}

std::string pdfField(const fs::path& pdf, const std::string& name) {
  const std::string info = fileText(pdf.string() + ".info");
  const size_t at = info.find(name + ":");
  if (at == std::string::npos) return "";
  const size_t from = info.find_first_not_of(' ', at + name.size() + 1);
  return info.substr(from, info.find('\n', from) - from);
}

}  // namespace

// Page Setup and Print from the File menu open the toolkit's own dialogs, modal over the
// notebook window; Escape cancels each and nothing is printed. Print once more, with Print to
// File (the toolkit's own printer, the only one the run lets it list) chosen from the
// keyboard, writes the notebook into printing.pdf (the name the dialog proposes is the
// notebook's, not the toolkit's output.pdf) in the program's working folder: the pages of
// the headless print of the same notebook, US Letter, page 1 as the headless PDF shows it.
TEST(GtkPrint, PageSetupAndPrintDialogsAreModalAndPrintToAFile) {
  const ScriptedCase run("gtk_print", "gtk");
  std::ofstream(run.script) << "expect-window \"printing.vnb\"\ndump \"printing.vnb\" ready.png\n"
                               "menu 129 12\nmenu 129 13\nmenu 129 13\nwait 5\n"
                               "dump \"printing.vnb\" printed.png\n";
  const std::string command = programCommand(run.dir, true, run.script.string(), "printing.vnb");
  // The toolkit's file printer only (its home is the run's folder): the printers of a print
  // server the machine may have do not come first in the list.
  fs::create_directories(run.dir / ".config/gtk-3.0");
  std::ofstream(run.dir / ".config/gtk-3.0/settings.ini") << "[Settings]\ngtk-print-backends=file\n";
  ProgramOnDisplay program(command);
  ASSERT_GE(program.pid, 0);
  ASSERT_NE(program.dpy, nullptr);
  Display* dpy = program.dpy;
  ASSERT_TRUE(program.awaitFile(run.dir / "ready.png")) << fileText(run.dir / "run.log");
  const Window notebook = findShown(dpy, "printing.vnb");
  ASSERT_NE(notebook, 0u);
  using Clock = std::chrono::steady_clock;
  auto press = [&](KeySym k) {
    XTestFakeKeyEvent(dpy, XKeysymToKeycode(dpy, k), True, CurrentTime);
    XTestFakeKeyEvent(dpy, XKeysymToKeycode(dpy, k), False, CurrentTime);
    XSync(dpy, False);
  };
  // Waits for the next dialog over the notebook window and its picture (saved as name.png),
  // then presses the keys (again every ten seconds while the dialog stays) until it goes.
  auto answer = [&](const std::string& name, const std::vector<KeySym>& keys) {
    Window dialog = 0;
    for (const auto until = Clock::now() + std::chrono::seconds(60); Clock::now() < until && !dialog;) {
      awaitDisplay(dpy);
      dialog = shownDialogOver(dpy, notebook);
    }
    if (dialog == 0) return false;
    EXPECT_TRUE(isModal(dpy, dialog)) << name;
    XWindowAttributes attr{};
    XGetWindowAttributes(dpy, dialog, &attr);
    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates(dpy, dialog, DefaultRootWindow(dpy), 0, 0, &x, &y, &child);
    int32_t ink = 0;
    for (const auto until = Clock::now() + std::chrono::seconds(20); Clock::now() < until && ink < 500;) {
      awaitDisplay(dpy);
      if (XImage* shown = grabScreen(dpy)) {
        ink = darkPixels(shown, x, y, ItemRect{0, 0, attr.width, attr.height});
        savePicture(shown, run.dir / (name + ".png"));
        XDestroyImage(shown);
      }
    }
    EXPECT_GE(ink, 500) << name << " is not drawn";
    // With no window manager the keyboard goes where the pointer is.
    XTestFakeMotionEvent(dpy, -1, x + attr.width / 2, y + attr.height / 2, CurrentTime);
    for (int32_t round = 0; round < 6 && isShown(dpy, dialog); ++round) {
      XSetInputFocus(dpy, dialog, RevertToParent, CurrentTime);
      for (KeySym k : keys) {
        press(k);
        const auto settle = Clock::now() + std::chrono::seconds(1);
        while (Clock::now() < settle) awaitDisplay(dpy);
      }
      for (const auto until = Clock::now() + std::chrono::seconds(10); Clock::now() < until && isShown(dpy, dialog);)
        awaitDisplay(dpy);
    }
    return !isShown(dpy, dialog);
  };
  ASSERT_TRUE(answer("page_setup", {XK_Escape})) << "no Page Setup dialog, or Escape left it open";
  ASSERT_TRUE(answer("print_cancelled", {XK_Escape})) << "no Print dialog, or Escape left it open";
  EXPECT_FALSE(fs::exists(run.dir / "printing.pdf")) << "a cancelled print wrote a file";
  EXPECT_FALSE(fs::exists(run.dir / "output.pdf")) << "a cancelled print wrote a file";
  // The first row of the printers is Print to File; Return prints.
  ASSERT_TRUE(answer("print_to_file", {XK_Down, XK_Return})) << "the Print dialog did not print";
  ASSERT_TRUE(program.awaitFile(run.dir / "printed.png"));
  ASSERT_EQ(program.endAndReap(), 0) << fileText(run.dir / "run.log");
  // The same notebook printed headless.
  const fs::path headless = fs::current_path() / "gtk_print" / "headless";
  const fs::path headlessScript = headless.string() + ".qs";
  std::ofstream(headlessScript) << "expect-window \"printing.vnb\"\nchoose-file headless.pdf\nmenu 129 13\n";
  ASSERT_EQ(runProgram(headless, false, headlessScript.string(), "printing.vnb"), 0);
  EXPECT_FALSE(fs::exists(run.dir / "output.pdf")) << "the dialog proposed the toolkit's name";
  const fs::path printed = run.dir / "printing.pdf", own = headless / "headless.pdf";
  for (const fs::path& pdf : {printed, own}) {
    ASSERT_EQ(std::system(("pdfinfo '" + pdf.string() + "' > '" + pdf.string() + ".info' 2>&1 && pdftoppm -r 300 "
                           "-gray -png -f 1 -l 1 '" + pdf.string() + "' '" + pdf.string() + "'").c_str()),
              0)
        << pdf;
  }
  EXPECT_EQ(pdfField(printed, "Pages"), "3");
  EXPECT_EQ(pdfField(printed, "Pages"), pdfField(own, "Pages"));
  EXPECT_EQ(pdfField(printed, "Page size").substr(0, 14), "612 x 792 pts ");
  // Antialiased edges may round differently; a page differs in well under 0.1 % of its pixels.
  const int64_t differ = differingPixels(printed.string() + "-1.png", own.string() + "-1.png");
  EXPECT_GE(differ, 0);
  EXPECT_LE(differ, 2550 * 3300 / 1000);
}

// ---- where the windows go ----

namespace {

// Keeps every core of the machine busy while it lives: on a loaded machine the window system
// answers late, and a start-up that placed windows from what it had answered so far placed them
// otherwise than on an idle one.
class BusyLoad {
 public:
  BusyLoad() {
    for (unsigned i = 0; i < std::max(1u, std::thread::hardware_concurrency()); ++i)
      threads_.emplace_back([this] {
        while (!stop_.load(std::memory_order_relaxed)) {
        }
      });
  }
  ~BusyLoad() {
    stop_ = true;
    for (std::thread& t : threads_) t.join();
  }

 private:
  std::atomic<bool> stop_{false};
  std::vector<std::thread> threads_;
};

// A window's content on the screen, as "left,top-right,bottom".
std::string placeText(int32_t left, int32_t top, int32_t width, int32_t height) {
  return std::to_string(left) + "," + std::to_string(top) + "-" + std::to_string(left + width) + "," +
         std::to_string(top + height);
}

// Where the program says a window's content is (a note-place line of its log), or "".
std::string loggedPlace(const std::string& log, const std::string& title) {
  const std::string head = "window \"" + title + "\" content at ";
  const size_t at = log.find(head);
  if (at == std::string::npos) return "";
  const size_t from = at + head.size();
  return log.substr(from, log.find('\n', from) - from);
}

// Where the display shows a top-level window's content: the bottom part of its client area as
// high as the window's dump (below a notebook's menu bar).
std::string screenPlace(Display* dpy, Window w, const fs::path& dump) {
  cairo_surface_t* s = cairo_image_surface_create_from_png(dump.c_str());
  const int32_t width = cairo_image_surface_get_width(s), height = cairo_image_surface_get_height(s);
  cairo_surface_destroy(s);
  const auto [x, y] = contentOrigin(dpy, w, dump);
  return placeText(x, y, width, height);
}

// What the display shows of a top-level window's content, compared with the window's dump: the
// first grab that shows it as the dump does, or the last one of two minutes (a window the
// program never draws stays blank). The grab is kept beside the dump as NAME-screen.png.
Difference shownOnScreen(Display* dpy, Window w, const fs::path& dump) {
  cairo_surface_t* s = cairo_image_surface_create_from_png(dump.c_str());
  const int32_t width = cairo_image_surface_get_width(s), height = cairo_image_surface_get_height(s);
  cairo_surface_destroy(s);
  const auto [x, y] = contentOrigin(dpy, w, dump);
  fs::path grab = dump;
  grab.replace_filename(dump.stem().string() + "-screen.png");
  Difference d;
  for (const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);;) {
    XSync(dpy, False);
    XImage* part = XGetImage(dpy, DefaultRootWindow(dpy), x, y, static_cast<unsigned>(width),
                             static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (part == nullptr) return d;
    savePicture(part, grab);
    XDestroyImage(part);
    d = compare(dump, grab);
    if ((d.sameSize && d.pixels <= 8) || std::chrono::steady_clock::now() >= until) return d;
    awaitDisplay(dpy);
  }
}

}  // namespace

// A notebook opened at start-up and the palette that shows with it stand where the headless host
// puts them (the notebook where its file says, the palette beside it), drawn as the headless
// dumps show them and shown so on the screen (the palette's buttons drawn when it first shows),
// with the splash gone: on an idle machine and on one whose every core is busy.
TEST(GtkPlacement, NotebookAndPaletteStandWhereTheHeadlessHostPutsThem) {
  const std::string palette = "Palettes \xE2\x80\x94 Quantora";
  const std::string places = "expect-window \"typing.vnb\"\nexpect-window \"" + palette +
                             "\"\ndump \"typing.vnb\" notebook.png\ndump \"" + palette +
                             "\" palette.png\nnote-place \"typing.vnb\"\nnote-place \"" + palette + "\"\n";
  const ScriptedCase headless("gtk_placement", "headless");
  std::ofstream(headless.script) << places;
  ASSERT_EQ(runProgram(headless.dir, false, headless.script.string()), 0) << fileText(headless.dir / "run.log");
  const std::string log = fileText(headless.dir / "run.log");
  const std::string notebookAt = loggedPlace(log, "typing.vnb"), paletteAt = loggedPlace(log, palette);
  ASSERT_EQ(notebookAt, "40,60-640,560") << log;
  ASSERT_EQ(paletteAt.substr(0, 7), "640,60-") << log;
  for (const bool loaded : {false, true}) {
    SCOPED_TRACE(loaded ? "every core busy" : "idle");
    std::optional<BusyLoad> load;
    if (loaded) load.emplace();
    const ScriptedCase run("gtk_placement", loaded ? "loaded" : "idle");
    // The script holds the windows until the test has looked at them.
    std::ofstream(run.script) << places << "wait-file looked 3600\n";
    ProgramOnDisplay program(programCommand(run.dir, true, run.script.string(), "typing.vnb"));
    ASSERT_GE(program.pid, 0);
    ASSERT_NE(program.dpy, nullptr);
    Display* dpy = program.dpy;
    ASSERT_TRUE(program.awaitFile(run.dir / "palette.png")) << fileText(run.dir / "run.log");
    const Window notebookWindow = findShown(dpy, "typing.vnb"), paletteWindow = findShown(dpy, palette);
    ASSERT_NE(notebookWindow, 0u);
    ASSERT_NE(paletteWindow, 0u);
    EXPECT_EQ(screenPlace(dpy, notebookWindow, run.dir / "notebook.png"), notebookAt);
    EXPECT_EQ(screenPlace(dpy, paletteWindow, run.dir / "palette.png"), paletteAt);
    const Atom splash = XInternAtom(dpy, "_NET_WM_WINDOW_TYPE_SPLASH", False);
    for (Window w : shownWindows(dpy)) EXPECT_NE(windowType(dpy, w), splash) << "the splash still shows";
    for (const auto& [window, dump] : {std::pair{notebookWindow, "notebook.png"}, {paletteWindow, "palette.png"}}) {
      const Difference d = shownOnScreen(dpy, window, run.dir / dump);
      EXPECT_TRUE(d.sameSize && d.pixels <= 8) << dump << " is not what the screen shows: " << d.pixels << " of "
                                               << d.inked << " inked pixels differ";
    }
    std::ofstream(run.dir / "looked");
    ASSERT_EQ(program.endAndReap(), 0) << fileText(run.dir / "run.log");
    // Drawn as headless: the notebook's statements and every button of the palette.
    for (const char* dump : {"notebook.png", "palette.png"}) {
      SCOPED_TRACE(dump);
      const Difference d = compare(headless.dir / dump, run.dir / dump);
      ASSERT_TRUE(d.sameSize);
      EXPECT_GT(d.inked, 100);
      EXPECT_LE(d.pixels, 8) << "of " << d.inked << " inked pixels";
    }
  }
}

// ---- the menu bar on the display ----

// The menus of the bar draw their items' icons when first shown, not at start-up: the Wildcards
// menu (Math, ninth item), opened from the keyboard (F10, then the arrows), shows a letter in
// the icon place of each of its items, left of the items' names.
TEST(GtkMenuBar, TheWildcardsMenuShowsItsIconsWhenOpened) {
  const ScriptedCase run("gtk_menu_icons", "gtk");
  std::ofstream(run.script) << "menu 129 3\ndump \"Untitled 1.vnb\" ready.png\nwait-file looked 3600\n";
  ProgramOnDisplay program(programCommand(run.dir, true, run.script.string(), nullptr));
  Window notebook = 0;
  ASSERT_NO_FATAL_FAILURE(FocusNotebookOnDisplay(program, run.dir / "ready.png", "Untitled 1.vnb", &notebook));
  Display* dpy = program.dpy;
  const Atom popupType = XInternAtom(dpy, "_NET_WM_WINDOW_TYPE_POPUP_MENU", False);
  auto popups = [&] {
    std::vector<Window> shown;
    for (Window w : shownWindows(dpy))
      if (windowType(dpy, w) == popupType) shown.push_back(w);
    return shown;
  };
  auto tap = [&](KeySym k) {
    XTestFakeKeyEvent(dpy, XKeysymToKeycode(dpy, k), True, CurrentTime);
    XTestFakeKeyEvent(dpy, XKeysymToKeycode(dpy, k), False, CurrentTime);
    XSync(dpy, False);
  };
  // Until count pop-up menus show.
  auto awaitPopups = [&](size_t count) {
    for (const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
         std::chrono::steady_clock::now() < until && popups().size() != count;)
      awaitDisplay(dpy, 100);
    return popups().size() == count;
  };
  // The first title; the toolkit takes the keys that follow in their order once its menu is up.
  tap(XK_F10);
  ASSERT_TRUE(awaitPopups(1)) << "F10 opened no menu";
  // Right along the bar (Quantora, File, Edit, Notebook) to Math, down to Wildcards past New
  // Statement, Operators and Relations, Graph Primitives, Greek Letters, Capital Greek Letters
  // and Symbols, then into it.
  for (KeySym k : {XK_Right, XK_Right, XK_Right, XK_Right, XK_Down, XK_Down, XK_Down, XK_Down, XK_Down, XK_Down,
                   XK_Down, XK_Right})
    tap(k);
  ASSERT_TRUE(awaitPopups(2)) << "no submenu opened";
  // The submenu stands right of the Math menu.
  Window wildcards = 0;
  int32_t right = -1;
  for (Window w : popups()) {
    XWindowAttributes a;
    if (XGetWindowAttributes(dpy, w, &a) && a.x > right) right = a.x, wildcards = w;
  }
  XWindowAttributes menu{};
  ASSERT_TRUE(XGetWindowAttributes(dpy, wildcards, &menu));
  // Each icon is a black-edged letter on a button: once drawn, the column left of the names
  // holds ink in a band per item shown (the screen has room for more than twenty of the 26;
  // the dot of an i may make two bands). Without its picture, an icon's place stays blank.
  int32_t bands = 0;
  for (const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
       std::chrono::steady_clock::now() < until && bands < 20;) {
    awaitDisplay(dpy, 100);
    XImage* shown = grabScreen(dpy);
    ASSERT_NE(shown, nullptr);
    savePicture(shown, run.dir / "menu.png");
    bands = 0;
    bool inBand = false;
    for (int32_t y = 0; y < menu.height; ++y) {
      const bool inked = darkPixels(shown, menu.x, menu.y, ItemRect{0, y, 56, y + 1}) > 0;
      if (inked && !inBand) ++bands;
      inBand = inked;
    }
    XDestroyImage(shown);
  }
  EXPECT_GE(bands, 20) << "icons shown in the Wildcards menu; seen: " << (run.dir / "menu.png");
  for (int i = 0; i < 2; ++i) tap(XK_Escape);
  std::ofstream(run.dir / "looked");
  EXPECT_EQ(program.endAndReap(), 0) << fileText(run.dir / "run.log");
}

// The windows of a start-up show the program's icon, as the desktop entry names it: it is looked
// up once the first notebook has drawn, and the windows shown by then get it as those made later do.
TEST(GtkPlacement, TheNotebookAndThePaletteShowTheProgramsIcon) {
  const std::string palette = "Palettes \xE2\x80\x94 Quantora";
  const ScriptedCase run("gtk_icon", "start");
  std::ofstream(run.script) << "expect-window \"typing.vnb\"\nexpect-window \"" << palette
                            << "\"\nwait-file looked 3600\n";
  std::string command = programCommand(run.dir, true, run.script.string(), "typing.vnb");
  // The icon theme finds the icon among the data folders: the source tree's stands for the
  // installed one.
  command.insert(command.find("&& ") + 3, "XDG_DATA_DIRS='" QUANTORA_SOURCE_DIR "/resources/desktop:/usr/share' ");
  ProgramOnDisplay program(command);
  ASSERT_GE(program.pid, 0);
  ASSERT_NE(program.dpy, nullptr);
  Display* dpy = program.dpy;
  const Atom iconAtom = XInternAtom(dpy, "_NET_WM_ICON", False);
  // Width and height of the first picture of the window's icon, 0 x 0 without one.
  auto iconSize = [&](Window w) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::pair<unsigned long, unsigned long> size{0, 0};
    if (w && XGetWindowProperty(dpy, w, iconAtom, 0, 2, False, XA_CARDINAL, &type, &format, &count, &after, &data) ==
                 Success &&
        data && format == 32 && count == 2) {
      const auto* words = reinterpret_cast<const unsigned long*>(data);
      size = {words[0], words[1]};
    }
    if (data) XFree(data);
    return size;
  };
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  Window notebookWindow = 0, paletteWindow = 0;
  while (std::chrono::steady_clock::now() < until) {
    notebookWindow = findShown(dpy, "typing.vnb");
    paletteWindow = findShown(dpy, palette);
    if (iconSize(notebookWindow).first > 0 && iconSize(paletteWindow).first > 0) break;
    awaitDisplay(dpy);
  }
  ASSERT_NE(notebookWindow, 0u) << fileText(run.dir / "run.log");
  ASSERT_NE(paletteWindow, 0u) << fileText(run.dir / "run.log");
  for (const Window w : {notebookWindow, paletteWindow}) {
    const auto [width, height] = iconSize(w);
    EXPECT_GE(width, 16u) << windowName(dpy, w) << " shows no icon";
    EXPECT_EQ(width, height) << windowName(dpy, w);
  }
  std::ofstream(run.dir / "looked");
  EXPECT_EQ(program.endAndReap(), 0) << fileText(run.dir / "run.log");
}
