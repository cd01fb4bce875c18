// Windows in their places under a window manager. The program runs on the virtual display with
// openbox managing its windows; an event script opens a notebook (the palette shows with it), a
// modal dialog, the toolkit's file chooser and a second notebook, closes the notebooks, opens
// the starter library's dialogs over the start window and opens a notebook again. At each stage the frames the window manager reports must show that no window covers
// another's title bar or a document window's menu bar, that the palette is never above a dialog
// it overlaps, and that the palette is not shown while no notebook is open.
//
// The script holds each stage with a wait-file line until this test has looked at the display;
// the test waits for each state by watching the display, with a deadline, never by sleeping.
#include <gtest/gtest.h>

#include <cairo.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "dialog_items.h"
#include "x11_windows.h"
#include "started_process.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

// The part of a document window's client area that its menu bar takes, at most: the toolkit's
// menu bar in the default theme is under 30 pixels high (24 under Xvfb).
constexpr int32_t kMenuBarBand = 30;

struct Box {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  bool meets(const Box& o) const { return left < o.right && o.left < right && top < o.bottom && o.top < bottom; }
};

std::string describe(const Box& b) {
  std::ostringstream s;
  s << "(" << b.left << "," << b.top << ")-(" << b.right << "," << b.bottom << ")";
  return s.str();
}

// A top-level window the window manager manages, as it reports it.
struct Managed {
  Window id = 0;
  std::string name;
  std::string type;  // the last part of _NET_WM_WINDOW_TYPE: NORMAL, DIALOG, UTILITY, ...
  Window transientFor = 0;
  bool above = false;  // _NET_WM_STATE_ABOVE
  Box client;          // the client area on the screen
  Box frame;           // the client grown by _NET_FRAME_EXTENTS
  bool framed = false; // the extents were set
  bool document() const { return type == "NORMAL"; }
  bool palette() const { return type == "UTILITY"; }
  // The title bar, and for a document window its menu bar below it.
  Box bars() const {
    return Box{frame.left, frame.top, frame.right, client.top + (document() ? kMenuBarBand : 0)};
  }
  Box titleBar() const { return Box{frame.left, frame.top, frame.right, client.top}; }
};

std::vector<unsigned long> cardinals(Display* dpy, Window w, const char* property, Atom type) {
  std::vector<unsigned long> out;
  Atom actual = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(dpy, w, XInternAtom(dpy, property, False), 0, 4096, False, type, &actual, &format, &count,
                         &after, &data) == Success &&
      data && format == 32)
    out.assign(reinterpret_cast<unsigned long*>(data), reinterpret_cast<unsigned long*>(data) + count);
  if (data) XFree(data);
  return out;
}

std::string atomName(Display* dpy, Atom a) {
  char* n = XGetAtomName(dpy, a);
  std::string out = n ? n : "";
  if (n) XFree(n);
  return out;
}

// Whether the keyboard focus is in w (on w or a window inside it).
bool hasFocus(Display* dpy, Window w) {
  Window focus = 0;
  int revert = 0;
  XGetInputFocus(dpy, &focus, &revert);
  while (focus != None && focus != PointerRoot && focus != w) {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(dpy, focus, &root, &parent, &children, &count)) return false;
    if (children) XFree(children);
    if (parent == root) return false;
    focus = parent;
  }
  return focus == w;
}

// The managed windows from the bottom of the stack to the top (_NET_CLIENT_LIST_STACKING).
std::vector<Managed> managedWindows(Display* dpy) {
  std::vector<Managed> out;
  const Window root = DefaultRootWindow(dpy);
  for (unsigned long id : cardinals(dpy, root, "_NET_CLIENT_LIST_STACKING", XA_WINDOW)) {
    Managed m;
    m.id = id;
    XWindowAttributes a;
    if (!XGetWindowAttributes(dpy, m.id, &a) || a.map_state != IsViewable) continue;
    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates(dpy, m.id, root, 0, 0, &x, &y, &child);
    m.client = Box{x, y, x + a.width, y + a.height};
    const auto ext = cardinals(dpy, m.id, "_NET_FRAME_EXTENTS", XA_CARDINAL);
    m.framed = ext.size() == 4;
    m.frame = m.client;
    if (m.framed) {
      m.frame.left -= static_cast<int32_t>(ext[0]);
      m.frame.right += static_cast<int32_t>(ext[1]);
      m.frame.top -= static_cast<int32_t>(ext[2]);
      m.frame.bottom += static_cast<int32_t>(ext[3]);
    }
    m.name = windowName(dpy, m.id);
    const auto types = cardinals(dpy, m.id, "_NET_WM_WINDOW_TYPE", XA_ATOM);
    const std::string type = types.empty() ? "_NET_WM_WINDOW_TYPE_NORMAL" : atomName(dpy, types[0]);
    m.type = type.substr(type.rfind('_') + 1);
    XGetTransientForHint(dpy, m.id, &m.transientFor);
    const Atom above = XInternAtom(dpy, "_NET_WM_STATE_ABOVE", False);
    for (unsigned long s : cardinals(dpy, m.id, "_NET_WM_STATE", XA_ATOM)) m.above = m.above || s == above;
    out.push_back(m);
  }
  return out;
}

// What breaks the rules in a stack of windows: a window over another's title bar or menu bar,
// the palette over a dialog it overlaps, a window whose frame is not known yet. Document windows
// cascade: one in front leaves the title bars of those behind it free (their menu bars serve
// them once they come to the front).
std::vector<std::string> faults(const std::vector<Managed>& stack) {
  std::vector<std::string> out;
  for (size_t lower = 0; lower < stack.size(); ++lower) {
    const Managed& b = stack[lower];
    if (!b.framed) out.push_back("\"" + b.name + "\" has no frame yet");
    for (size_t upper = lower + 1; upper < stack.size(); ++upper) {
      const Managed& a = stack[upper];
      const Box bars = a.document() ? b.titleBar() : b.bars();
      if (a.frame.meets(bars))
        out.push_back("\"" + a.name + "\" " + describe(a.frame) + " covers the bars of \"" + b.name + "\" " +
                      describe(bars));
      if (a.palette() && b.type == "DIALOG" && a.frame.meets(b.frame))
        out.push_back("the palette covers the dialog \"" + b.name + "\"");
    }
  }
  return out;
}

std::string listed(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += "\n  " + l;
  return out;
}

// A notebook's window shows its title followed by a dash and the program's name.
bool namesNotebook(const Managed& m, const std::string& title) {
  return m.name.rfind(title + " ", 0) == 0 && m.name.size() > 8 &&
         m.name.compare(m.name.size() - 8, 8, "Quantora") == 0;
}

const Managed* find(const std::vector<Managed>& stack, const std::function<bool(const Managed&)>& which) {
  for (const Managed& m : stack)
    if (which(m)) return &m;
  return nullptr;
}

// Waits for the X server to report something (a window mapped, moved, a property changed) or a
// quarter of a second, draining what it reported.
void awaitDisplay(Display* dpy) { ::awaitDisplay(dpy, 250); }

// Where the resource file puts a dialog's item (left top right bottom in its content).
Box dialogItem(int32_t dialog, int32_t item) {
  const auto items = itemsOf(dialog);
  const auto found = items.find(item);
  if (found == items.end()) return Box{};
  const ItemRect& r = found->second;
  return Box{r.left, r.top, r.right, r.bottom};
}

// The display with openbox managing it, and the program on it running a script.
class WindowPlaces : public ::testing::Test {
 protected:
  void SetUp() override {
    // A folder for each test: the tests may run side by side.
    dir_ = fs::current_path() / (std::string("gtk_window_places_") +
                                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "home");
    dpy_ = openWatchedDisplay();
    ASSERT_NE(dpy_, nullptr) << "no display";
    const std::string home = (dir_ / "home").string();
    wm_ = std::make_unique<Started>("HOME='" + home + "' XDG_CONFIG_HOME='" + home +
                                    "' exec openbox --sm-disable > '" + (dir_ / "openbox.log").string() + "' 2>&1");
    // The window manager is up once it names its check window on the root window.
    const auto until = Clock::now() + std::chrono::seconds(60);
    while (Clock::now() < until && !wm_->ended() &&
           cardinals(dpy_, DefaultRootWindow(dpy_), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW).empty())
      awaitDisplay(dpy_);
    ASSERT_FALSE(cardinals(dpy_, DefaultRootWindow(dpy_), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW).empty())
        << "openbox did not start: " << fileText(dir_ / "openbox.log");
  }

  void TearDown() override {
    program_.reset();
    wm_.reset();
    if (dpy_) XCloseDisplay(dpy_);
  }

  void start(const std::string& script) {
    const fs::path file = dir_ / "places.qs";
    std::ofstream(file) << script;
    program_ = std::make_unique<Started>(
        "cd '" + dir_.string() + "' && HOME='" + dir_.string() + "' XDG_STATE_HOME='" + dir_.string() +
        "' GSETTINGS_BACKEND=memory ASAN_OPTIONS=detect_leaks=0 '" QUANTORA_PROGRAM "' --gtk --script '" + file.string() + "' > run.log 2>&1");
  }

  // Watches the display until the windows satisfy `ready` (two minutes at most: the program
  // starts under the sanitizers); the windows last seen, which fail the test when not ready.
  std::vector<Managed> awaitWindows(const std::string& what, const std::function<bool(const std::vector<Managed>&)>& ready) {
    std::vector<Managed> stack;
    for (const auto until = Clock::now() + std::chrono::seconds(120); Clock::now() < until;) {
      stack = managedWindows(dpy_);
      if (ready(stack)) return stack;
      if (program_->ended()) break;
      awaitDisplay(dpy_);
    }
    std::string seen;
    for (const Managed& m : stack)
    seen += "\n  " + m.type + " \"" + m.name + "\" " + describe(m.frame) + " window " + std::to_string(m.id) +
            (m.transientFor ? " for " + std::to_string(m.transientFor) : "");
    ADD_FAILURE() << what << ": not reached; windows from the bottom:" << seen << "\nfaults:" << listed(faults(stack))
                  << "\nrun.log:\n" << fileText(dir_ / "run.log");
    return stack;
  }

  // Lets the script go on past its wait-file line for the stage.
  void release(const std::string& stage) { std::ofstream(dir_ / stage) << "checked\n"; }

  void closeByWindowManager(Window w) { ::closeByWindowManager(dpy_, w); }

  void screenshot(const std::string& name) {
    std::system(("import -display \"$DISPLAY\" -window root '" + (dir_ / name).string() + "' 2>/dev/null").c_str());
  }

  fs::path dir_;
  Display* dpy_ = nullptr;
  std::unique_ptr<Started> wm_, program_;
};

bool isPalette(const Managed& m) { return m.palette(); }

TEST_F(WindowPlaces, NoWindowCoversAnothersTitleBarOrMenuBar) {
  // Each stage waits for this test before the script goes on (an hour of ticks at most).
  start("menu 129 3\n"
        "wait-file stage-notebook 216000\n"
        "type \"2*t+3*t\"\nkey Escape\n"
        "dialog-by-user\nmenu 162 7\nexpect-dialog 813\n"
        "dialog-by-user\nmenu 129 4\n"
        "choose-file first.vnb\nmenu 129 8\n"
        "wait-file stage-chooser 216000\n"
        "menu 129 3\n"
        "wait-file stage-second 216000\n"
        "menu 129 5\nmenu 129 5\n"
        "wait-file stage-none 216000\n"
        "dialog-by-user\nmenu 129 1\n"
        "menu 129 3\n"
        "wait-file stage-again 216000\n");

  // A notebook with the palette beside it, the palette a utility window of that notebook and
  // not kept above every other window. The window manager restacks a transient window after it
  // maps it, so the wait lasts until the palette stands above its notebook (or the time runs out
  // and the checks below report the order seen).
  auto stack = awaitWindows("a notebook with its palette", [](const std::vector<Managed>& s) {
    const Managed* n = find(s, [](const Managed& m) { return namesNotebook(m, "Untitled 1.vnb"); });
    const Managed* p = find(s, isPalette);
    return n && p && p > n && faults(s).empty();
  });
  screenshot("notebook.png");
  const Managed* notebook = find(stack, [](const Managed& m) { return namesNotebook(m, "Untitled 1.vnb"); });
  const Managed* palette = find(stack, isPalette);
  ASSERT_TRUE(notebook && palette);
  EXPECT_EQ(palette->transientFor, notebook->id);
  EXPECT_FALSE(palette->above);
  EXPECT_GT(palette, notebook) << "the palette is behind its notebook";  // the stack runs upward
  EXPECT_EQ(palette->name.rfind("Palettes", 0), 0u) << palette->name;
  EXPECT_FALSE(palette->frame.meets(notebook->frame)) << "room beside the notebook, yet the palette is over it";
  const Box firstFrame = notebook->frame;
  release("stage-notebook");

  // The declare dialog, modal over the notebook: above the palette.
  stack = awaitWindows("the declare dialog", [](const std::vector<Managed>& s) {
    return find(s, [](const Managed& m) { return m.name == "Declare Variable"; }) && faults(s).empty();
  });
  screenshot("dialog.png");
  const Managed* dialog = find(stack, [](const Managed& m) { return m.name == "Declare Variable"; });
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->type, "DIALOG");
  // OK (item 1), clicked on the display, declares t.
  const Box ok = dialogItem(813, 1);
  ASSERT_GT(ok.right, ok.left);
  XTestFakeMotionEvent(dpy_, -1, dialog->client.left + (ok.left + ok.right) / 2,
                       dialog->client.top + (ok.top + ok.bottom) / 2, CurrentTime);
  XTestFakeButtonEvent(dpy_, 1, True, CurrentTime);
  XTestFakeButtonEvent(dpy_, 1, False, CurrentTime);
  XFlush(dpy_);

  // The toolkit's file chooser, modal over the notebook: above the palette. Closed by the window
  // manager's close request, it chooses nothing.
  stack = awaitWindows("the file chooser", [](const std::vector<Managed>& s) {
    return find(s, [](const Managed& m) { return m.type == "DIALOG" && m.name != "Declare Variable"; }) &&
           find(s, isPalette) && faults(s).empty();
  });
  screenshot("chooser.png");
  const Managed* chooser = find(stack, [](const Managed& m) { return m.type == "DIALOG" && m.name != "Declare Variable"; });
  ASSERT_NE(chooser, nullptr);
  notebook = find(stack, [](const Managed& m) { return namesNotebook(m, "Untitled 1.vnb"); });
  ASSERT_NE(notebook, nullptr);
  EXPECT_EQ(chooser->transientFor, notebook->id);
  closeByWindowManager(chooser->id);
  awaitWindows("the chooser closed", [](const std::vector<Managed>& s) {
    return !find(s, [](const Managed& m) { return m.type == "DIALOG"; });
  });
  // A key pressed at the notebook, as a person works: the window manager lets the next window
  // the program opens come to the front (it keeps a window opened without any input behind).
  const KeyCode shift = XKeysymToKeycode(dpy_, XK_Shift_L);
  XTestFakeKeyEvent(dpy_, shift, True, CurrentTime);
  XTestFakeKeyEvent(dpy_, shift, False, CurrentTime);
  XFlush(dpy_);
  release("stage-chooser");

  // A second notebook cascades from the first; the palette follows it to the front.
  stack = awaitWindows("a second notebook", [](const std::vector<Managed>& s) {
    const Managed* second = find(s, [](const Managed& m) { return namesNotebook(m, "Untitled 2.vnb"); });
    const Managed* first = find(s, [](const Managed& m) { return namesNotebook(m, "first.vnb"); });
    const Managed* p = find(s, isPalette);
    return second && first && second > first && p && p->transientFor == second->id && faults(s).empty();
  });
  screenshot("second.png");
  const Managed* second = find(stack, [](const Managed& m) { return namesNotebook(m, "Untitled 2.vnb"); });
  ASSERT_NE(second, nullptr);
  EXPECT_GT(second->frame.left, firstFrame.left);
  // In front of the first notebook (the stack lists the windows from the bottom).
  const Managed* first = find(stack, [](const Managed& m) { return namesNotebook(m, "first.vnb"); });
  ASSERT_NE(first, nullptr);
  EXPECT_GT(second, first);
  release("stage-second");

  // No notebook: the start window alone, no palette.
  stack = awaitWindows("the start window without the palette", [](const std::vector<Managed>& s) {
    return s.size() == 1 && s[0].name == "Quantora" && faults(s).empty();
  });
  screenshot("none.png");
  const Box startClient = stack[0].client;
  release("stage-none");

  // New from Starter Library there: its first dialog opens below the start window's menu bar
  // (the start window is small: centred on it, the dialog would cover its bars), sized to its
  // text and buttons. Continue, clicked on the display, goes on to the library (cancelled).
  stack = awaitWindows("the starter library's dialog", [](const std::vector<Managed>& s) {
    return find(s, [](const Managed& m) { return m.type == "DIALOG" && m.name == "Starter Library"; }) &&
           faults(s).empty();
  });
  screenshot("starters.png");
  const Managed* starters = find(stack, [](const Managed& m) { return m.type == "DIALOG" && m.name == "Starter Library"; });
  ASSERT_NE(starters, nullptr);
  EXPECT_GE(starters->frame.top, startClient.top + kMenuBarBand);
  const Box next = dialogItem(1049, 16);
  ASSERT_GT(next.right, next.left);
  XTestFakeMotionEvent(dpy_, -1, starters->client.left + (next.left + next.right) / 2,
                       starters->client.top + (next.top + next.bottom) / 2, CurrentTime);
  XTestFakeButtonEvent(dpy_, 1, True, CurrentTime);
  XTestFakeButtonEvent(dpy_, 1, False, CurrentTime);
  XFlush(dpy_);
  const Window story = starters->id;
  // The library itself, taller than the screen's room above and beside the start window: below
  // its menu bar as well. Closed by the window manager, it opens nothing.
  stack = awaitWindows("the starter library", [story](const std::vector<Managed>& s) {
    return find(s, [story](const Managed& m) { return m.type == "DIALOG" && m.id != story; }) && faults(s).empty();
  });
  screenshot("library.png");
  const Managed* library = find(stack, [story](const Managed& m) { return m.type == "DIALOG" && m.id != story; });
  ASSERT_NE(library, nullptr);
  EXPECT_GE(library->frame.top, startClient.top + kMenuBarBand);
  closeByWindowManager(library->id);
  awaitWindows("the library closed", [](const std::vector<Managed>& s) {
    return !find(s, [](const Managed& m) { return m.type == "DIALOG"; });
  });

  // A notebook again: the palette with it.
  awaitWindows("the palette back with a new notebook", [](const std::vector<Managed>& s) {
    const Managed* nb = find(s, [](const Managed& m) { return namesNotebook(m, "Untitled 3.vnb"); });
    const Managed* p = find(s, isPalette);
    return nb && p && p->transientFor == nb->id && faults(s).empty();
  });
  release("stage-again");

  for (const auto until = Clock::now() + std::chrono::seconds(120); Clock::now() < until && !program_->ended();)
    awaitDisplay(dpy_);
  ASSERT_TRUE(program_->ended()) << "the program still runs at the end of its script";
  EXPECT_TRUE(WIFEXITED(program_->status) && WEXITSTATUS(program_->status) == 0) << fileText(dir_ / "run.log");
  EXPECT_NE(fileText(dir_ / "first.vnb").find("~V?v0 (t)"), std::string::npos) << "OK of the dialog declared nothing";
}

// The toolkit's print dialog, modal over a notebook and taller than the room beside it: below
// the notebook's title bar and menu bar, not centred over them. Closed by the window manager,
// it prints nothing.
TEST_F(WindowPlaces, ThePrintDialogLeavesTheNotebooksBarsFree) {
  start("menu 129 3\n"
        "wait-file stage-notebook 216000\n"
        "dialog-by-user\nmenu 129 13\n"
        "wait-file stage-printed 216000\n");
  auto stack = awaitWindows("a notebook with its palette", [](const std::vector<Managed>& s) {
    const Managed* n = find(s, [](const Managed& m) { return namesNotebook(m, "Untitled 1.vnb"); });
    return n && find(s, isPalette) && faults(s).empty();
  });
  release("stage-notebook");
  stack = awaitWindows("the print dialog", [](const std::vector<Managed>& s) {
    return find(s, [](const Managed& m) { return m.type == "DIALOG"; }) && faults(s).empty();
  });
  screenshot("print.png");
  const Managed* print = find(stack, [](const Managed& m) { return m.type == "DIALOG"; });
  const Managed* notebook = find(stack, [](const Managed& m) { return namesNotebook(m, "Untitled 1.vnb"); });
  ASSERT_TRUE(print && notebook);
  EXPECT_EQ(print->transientFor, notebook->id);
  EXPECT_GE(print->frame.top, notebook->client.top + kMenuBarBand) << describe(print->frame);
  closeByWindowManager(print->id);
  awaitWindows("the print dialog closed", [](const std::vector<Managed>& s) {
    return !find(s, [](const Managed& m) { return m.type == "DIALOG"; });
  });
  release("stage-printed");
  for (const auto until = Clock::now() + std::chrono::seconds(120); Clock::now() < until && !program_->ended();)
    awaitDisplay(dpy_);
  ASSERT_TRUE(program_->ended()) << "the program still runs at the end of its script";
  EXPECT_TRUE(WIFEXITED(program_->status) && WEXITSTATUS(program_->status) == 0) << fileText(dir_ / "run.log");
}

// A plain launch asks for a notebook at once: the chooser replaces the splash (which goes when a
// window of the program draws, and none draws while the toolkit's chooser runs its own loop), and
// its title bar is on the screen. Closed by the window manager, it leaves the start window.
TEST_F(WindowPlaces, TheStartUpChooserReplacesTheSplash) {
  program_ = std::make_unique<Started>("cd '" + dir_.string() + "' && HOME='" + dir_.string() + "' XDG_STATE_HOME='" +
                                       dir_.string() + "' GSETTINGS_BACKEND=memory ASAN_OPTIONS=detect_leaks=0 '" QUANTORA_PROGRAM
                                       "' --gtk > run.log 2>&1");
  auto isChooser = [](const Managed& m) { return m.type == "DIALOG" && m.name == "Open which notebook?"; };
  auto stack = awaitWindows("the start-up chooser without the splash", [&](const std::vector<Managed>& s) {
    return find(s, isChooser) && !find(s, [](const Managed& m) { return m.type == "SPLASH"; });
  });
  screenshot("startup-chooser.png");
  const Managed* chooser = find(stack, isChooser);
  ASSERT_NE(chooser, nullptr);
  EXPECT_GE(chooser->frame.top, 0) << describe(chooser->frame);
  EXPECT_GE(chooser->frame.left, 0) << describe(chooser->frame);
  closeByWindowManager(chooser->id);
  awaitWindows("the chooser closed", [&](const std::vector<Managed>& s) { return !find(s, isChooser); });
}

// The inked rows of a picture, as runs from the top: a row is inked when it holds a pixel
// darker than 110 in every channel (the cores of the dialog's letters; the toolkit's and the
// headless frames of buttons and boxes are lighter).
struct Picture {
  int32_t width = 0, height = 0;
  std::vector<uint32_t> rgb;
  uint32_t at(int32_t x, int32_t y) const { return rgb[static_cast<size_t>(y) * width + x]; }
};
bool dark(uint32_t p) { return ((p >> 16) & 0xFF) < 110 && ((p >> 8) & 0xFF) < 110 && (p & 0xFF) < 110; }

Picture readPng(const fs::path& file) {
  Picture p;
  cairo_surface_t* s = cairo_image_surface_create_from_png(file.c_str());
  if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
    cairo_surface_flush(s);
    p.width = cairo_image_surface_get_width(s);
    p.height = cairo_image_surface_get_height(s);
    for (int32_t y = 0; y < p.height; ++y)
      for (int32_t x = 0; x < p.width; ++x)
        p.rgb.push_back(reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(s) +
                                                          y * cairo_image_surface_get_stride(s))[x] & 0xFFFFFF);
  }
  cairo_surface_destroy(s);
  return p;
}

Picture grab(Display* dpy, const Box& b) {
  Picture p;
  XImage* image = XGetImage(dpy, DefaultRootWindow(dpy), b.left, b.top, static_cast<unsigned>(b.right - b.left),
                            static_cast<unsigned>(b.bottom - b.top), AllPlanes, ZPixmap);
  if (image == nullptr) return p;
  p.width = image->width;
  p.height = image->height;
  for (int32_t y = 0; y < p.height; ++y)
    for (int32_t x = 0; x < p.width; ++x) p.rgb.push_back(static_cast<uint32_t>(XGetPixel(image, x, y)) & 0xFFFFFF);
  XDestroyImage(image);
  return p;
}

std::vector<std::pair<int32_t, int32_t>> inkedRows(const Picture& p) {
  std::vector<std::pair<int32_t, int32_t>> runs;
  for (int32_t y = 0; y < p.height; ++y) {
    bool inked = false;
    for (int32_t x = 0; x < p.width && !inked; ++x) inked = dark(p.at(x, y));
    if (!inked) continue;
    if (!runs.empty() && runs.back().second == y - 1)
      runs.back().second = y;
    else
      runs.emplace_back(y, y);
  }
  return runs;
}

// The rightmost column holding ink, -1 for none.
int32_t lastInkedColumn(const Picture& p) {
  int32_t last = -1;
  for (int32_t y = 0; y < p.height; ++y)
    for (int32_t x = last + 1; x < p.width; ++x)
      if (dark(p.at(x, y))) last = x;
  return last;
}

std::string describeRuns(const std::vector<std::pair<int32_t, int32_t>>& runs) {
  std::string out;
  for (const auto& [top, bottom] : runs) out += " " + std::to_string(top) + "-" + std::to_string(bottom);
  return out;
}

// A question with a long text, opened from its menu item: Factor on x^4 - x^2 + 1 asks whether
// to use the quartic formula. Its window on the display has the size the program's layout gives
// it (the headless run's picture of the same dialog), no wider, and the text wraps inside it:
// the rows of text are the layout's rows and nothing runs into the right margin.
TEST_F(WindowPlaces, ALongQuestionKeepsItsLayoutsSize) {
  const std::string opening = "menu 129 3\ntype \"x^4-x^2+1\"\nkey Escape\n";
  const fs::path headless = dir_ / "headless";
  fs::create_directories(headless);
  std::ofstream(headless / "layout.qs") << opening << "menu 162 10\nexpect-dialog 819\n"
                                           "dump \"Quartic Formula\" layout.png\nkey Escape\nwait 5\n"
                                           "choose-file declined.vnb\nmenu 129 8\n";
  ASSERT_EQ(std::system(("cd '" + headless.string() + "' && HOME='" + headless.string() + "' XDG_STATE_HOME='" +
                         headless.string() + "' '" QUANTORA_PROGRAM "' --headless --script layout.qs > run.log 2>&1")
                            .c_str()),
            0)
      << fileText(headless / "run.log");
  const Picture layout = readPng(headless / "layout.png");
  ASSERT_GT(layout.width, 0) << "no picture of the laid-out dialog";

  start(opening + "dialog-by-user\nmenu 162 10\nexpect-dialog 819\nwait 5\nchoose-file declined.vnb\nmenu 129 8\n");
  auto isQuestion = [](const Managed& m) { return m.type == "DIALOG" && m.name == "Quartic Formula"; };
  auto stack = awaitWindows("the quartic question", [&](const std::vector<Managed>& s) { return find(s, isQuestion); });
  const Managed* question = find(stack, isQuestion);
  ASSERT_NE(question, nullptr);
  const int32_t width = question->client.right - question->client.left;
  const int32_t height = question->client.bottom - question->client.top;
  EXPECT_EQ(width, layout.width);
  EXPECT_EQ(height, layout.height);
  // The text is drawn once the toolkit has painted the window: its rows are waited for.
  Picture shown;
  const auto wanted = inkedRows(layout);
  for (const auto until = Clock::now() + std::chrono::seconds(20); Clock::now() < until;) {
    shown = grab(dpy_, question->client);
    if (inkedRows(shown).size() == wanted.size()) break;
    awaitDisplay(dpy_);
  }
  screenshot("quartic-question.png");
  const auto rows = inkedRows(shown);
  ASSERT_EQ(rows.size(), wanted.size()) << "on the display:" << describeRuns(rows)
                                        << "\nlaid out:" << describeRuns(wanted);
  for (size_t i = 0; i < rows.size(); ++i)
    EXPECT_LE(std::abs(rows[i].first - wanted[i].first), 1) << "row " << i << ":" << describeRuns(rows) << " against"
                                                            << describeRuns(wanted);
  EXPECT_LE(lastInkedColumn(shown), lastInkedColumn(layout) + 2);

  // Escape on the display declines; the polynomial stays as it was. The key goes where the
  // keyboard focus is: the window manager gives the question the focus after mapping it (late
  // under load), and a key sent before then would reach the notebook behind the modal question.
  const Window questionWindow = question->id;
  const auto until = Clock::now() + std::chrono::seconds(120);
  while (Clock::now() < until && !program_->ended() && !hasFocus(dpy_, questionWindow)) awaitDisplay(dpy_);
  ASSERT_TRUE(hasFocus(dpy_, questionWindow)) << "the question never had the keyboard focus";
  const KeyCode escape = XKeysymToKeycode(dpy_, XK_Escape);
  XTestFakeKeyEvent(dpy_, escape, True, CurrentTime);
  XTestFakeKeyEvent(dpy_, escape, False, CurrentTime);
  XFlush(dpy_);
  for (const auto until = Clock::now() + std::chrono::seconds(120); Clock::now() < until && !program_->ended();)
    awaitDisplay(dpy_);
  ASSERT_TRUE(program_->ended()) << "the question still waits after Escape";
  EXPECT_TRUE(WIFEXITED(program_->status) && WEXITSTATUS(program_->status) == 0) << fileText(dir_ / "run.log");
  EXPECT_NE(fileText(dir_ / "declined.vnb").find("~A(x^4-x^2+1)~p0"), std::string::npos);
}

}  // namespace
