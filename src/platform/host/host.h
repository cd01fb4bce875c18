// The host layer: the small toolbox the program runs on. Windows with retained RGB24 backing
// surfaces, one event queue with pointer, button and modifier state, a clock of 1/60 s ticks,
// the cursor, the beep and the urgency hint. Two backends implement it: headless (tests; a
// virtual clock, events posted by the test, windows dumped as PNG) and gtk (GTK 3 windows).
//
// Drawing goes straight into a window's backing surface, also outside a repaint; present()
// shows the changed part on the screen.
#pragma once

#include <cairo.h>

#include <csignal>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "typeset/zone.h"

// Modifier bits of events and of the pointer state.
inline constexpr int32_t kModShift = 1, kModCommand = 2 /* Ctrl */, kModOption = 4 /* Alt */,
                         kModControl = 8 /* Super */, kModButton = 16 /* a button is down */;

struct oHostEvent {
  enum Kind : int32_t {
    NoEvent, MouseDown, MouseUp, MouseMove, KeyDown, KeyUp, Update, Activate, Deactivate, Close,
    Resize,  // the window manager gave the content a new size: area = (0, 0, width, height)
    // The program went to the background (none of its windows has the focus) or came back.
    Suspend, Resume,
    DialogItem,  // a toolkit dialog's item was hit: key = the item number
    MenuChosen,  // a menu item was chosen: where = (menu id, item number)
  };
  Kind kind = NoEvent;
  int32_t window = 0;    // window id, 0 for none
  oPoint where{0, 0};    // window coordinates
  int32_t modifiers = 0;
  int32_t button = 1;    // 1 left, 3 right (the context click)
  uint32_t key = 0;      // key code or Unicode character
  uint32_t when = 0;     // tick of the event
  oZone area{};          // Update: the part to repaint
  uint32_t keyval = 0;   // the toolkit's key symbol (X keysym) of a key event
  int32_t hardwareKey = 0;  // the hardware key code (X keycode) of a key event, 0 unknown
};

struct oHostWindowSpec {
  std::string title;  // UTF-8
  bool utility = false;  // a palette or floating window
  oZone placement{};     // screen coordinates of the content
  int32_t kind = 0;      // the program's windows: window flags + 100
  void* owner = nullptr; // the program's object for the window
  // Not shown until showWindow: a window whose content is still being set up (a dialog whose
  // texts, title and size its set-up changes) first shows as it will stay.
  bool hidden = false;
};

// A monitor: its bounds and the part of them windows may use (without panels and docks).
struct oHostMonitor {
  oZone bounds;
  oZone workArea;
};

class oHostWindow {
 public:
  oHostWindow();
  virtual ~oHostWindow();
  oHostWindow(const oHostWindow&) = delete;
  oHostWindow& operator=(const oHostWindow&) = delete;
  int32_t id = 0;
  std::string title;
  bool utility = false;
  oZone placement{};
  int32_t kind = 0;
  void* owner = nullptr;
  bool visible = true;
  bool highlighted = false;  // drawn as the active window
  // The retained backing surface (RGB24, the content's size).
  cairo_surface_t* surface = nullptr;
  // What must be repainted, in window coordinates; the event loop turns it into updates.
  cairo_region_t* updateRegion = nullptr;
  // While an update is handled: the part being repainted (else null).
  const cairo_region_t* updating = nullptr;
};

// What a toolkit menu bar shows besides the menus' model: the titles in order, each item's
// icon (an RGB24 image, or null) and the label of its key equivalent (UTF-8).
struct oHostMenuBar {
  std::vector<int16_t> titles;
  std::function<cairo_surface_t*(int16_t menu, int16_t item)> icon;
  // Whether an item has an icon, without drawing it (null: ask icon).
  std::function<bool(int16_t menu, int16_t item)> hasIcon;
  std::function<std::string(int16_t menu, int16_t item)> keyLabel;
};

// The page format of the host's print service, in points from the paper's top-left corner.
struct oHostPageFormat {
  double paperWidth = 0, paperHeight = 0;
  // The page rectangle: the paper less its margins.
  double top = 0, left = 0, bottom = 0, right = 0;
  int32_t resolution = 0;  // dots per inch the service asks for; 0 when it does not say
};

// Pages of a print job, counted from 1, first <= last.
struct oHostPageRange {
  int32_t first = 1, last = 1;
};

// One print job of the host's print service: pages drawn with cairo in points, then sent or
// written as a whole. A job destroyed without finish() is discarded: nothing is sent or written.
class oHostPrintJob {
 public:
  virtual ~oHostPrintJob();
  // The context of a new page (points, origin the paper's top-left corner); null when the job
  // cannot take more.
  virtual cairo_t* beginPage() = 0;
  virtual void endPage() = 0;
  // Sends or writes the job: 0, or the error code of the failure (nothing sent or written).
  virtual int16_t finish() = 0;
};

// A print job of the program's own PostScript: the document's bytes are appended as they are
// made, then sent or written as a whole. Destroyed without finish(), it sends or writes nothing.
class oHostPostScriptJob {
 public:
  virtual ~oHostPostScriptJob();
  // Appends bytes: 0, or the error code of the failure.
  virtual int16_t write(const char* bytes, size_t length) = 0;
  virtual int16_t finish() = 0;
};

// A job whose pages go to a cairo surface in points (a PDF file, the toolkit's job).
class oCairoPrintJob : public oHostPrintJob {
 public:
  // surface: the job's (owned when owns is set).
  oCairoPrintJob(cairo_surface_t* surface, bool owns);
  ~oCairoPrintJob() override;
  oCairoPrintJob(const oCairoPrintJob&) = delete;
  oCairoPrintJob& operator=(const oCairoPrintJob&) = delete;
  cairo_t* beginPage() override;
  void endPage() override;

 protected:
  // Ends drawing and finishes the surface: false when cairo failed.
  bool finishSurface();
  // Lets go of the context and the surface (a derived job whose surface writes through it calls
  // this in its own destructor).
  void release();
  cairo_surface_t* surface_;

 private:
  bool owns_;
  cairo_t* cr_ = nullptr;
};

class oHostBackend {
 public:
  virtual ~oHostBackend();
  virtual oHostWindow* newWindow(const oHostWindowSpec& spec) = 0;
  virtual void disposeWindow(oHostWindow* w) = 0;
  virtual void setTitle(oHostWindow* w, const std::string& title) = 0;
  // Moves or resizes the content; the backing surface keeps what fits.
  virtual void placeWindow(oHostWindow* w, const oZone& placement) = 0;
  // Shows the part of the backing surface that changed.
  virtual void present(oHostWindow* w, const oZone& area) = 0;
  // The screen area windows may use.
  virtual oZone workArea() = 0;
  // Ticks of 1/60 s since start.
  virtual uint32_t tickCount() = 0;
  // Waits for the given ticks (headless: the virtual clock moves on).
  virtual void delay(uint32_t ticks) = 0;
  // Takes the next event, waiting at most the given ticks; false when none came.
  virtual bool nextEvent(oHostEvent* out, uint32_t waitTicks) = 0;
  // Takes the first queued mouse-up, if any.
  virtual bool takeMouseUp(oHostEvent* out) = 0;
  // Pointer and modifier state now, the position in a window's coordinates.
  virtual bool buttonDown() = 0;
  virtual oPoint pointer(const oHostWindow* w) = 0;
  virtual int32_t modifiers() = 0;
  virtual void setCursor(int32_t cursorId) = 0;
  virtual void beep() = 0;
  virtual void requestAttention(bool urgent) = 0;
  // Lets the toolkit queue what is waiting, without waiting itself.
  virtual void pump() {}
  // Runs when the program waits (delay) with no press or release queued, as it does while it
  // tracks the pointer: an event script then goes on with its next mouse line, as a hand goes
  // on moving and lets go while the program follows it.
  std::function<void()> whileWaiting;
  // The i-th queued event whose time has come (0 the oldest); false past the end.
  virtual bool peekEvent(size_t i, oHostEvent* out) = 0;
  // Removes the i-th queued event whose time has come.
  virtual void removeEvent(size_t i) = 0;

  // Window order and state. Windows are listed from the front; utility windows stay above
  // the others.
  virtual std::vector<oHostWindow*> frontToBack() = 0;
  // Brings a window to the front (a utility window to the front of the utility windows).
  virtual void raiseWindow(oHostWindow* w) = 0;
  // Puts w directly behind `behind`.
  virtual void placeBehind(oHostWindow* w, oHostWindow* behind) = 0;
  virtual void showWindow(oHostWindow* w, bool show) = 0;
  // Maximizes the window or gives it back its former size; the new size arrives as a Resize
  // event.
  virtual void toggleMaximized(oHostWindow* w) = 0;
  // The content's bounds on the screen (on Wayland the position last set).
  virtual oZone contentBounds(oHostWindow* w) = 0;
  virtual std::vector<oHostMonitor> monitors() = 0;
  // The height of a document window's title bar (the window manager's frame top).
  virtual int32_t titleBarHeight() = 0;

  // Scripted runs. postEvent queues an event as the toolkit would; dumpWindow writes what the
  // window shows as a PNG file (false when it cannot); window finds a window by id.
  virtual void postEvent(oHostEvent e) = 0;
  virtual bool dumpWindow(const oHostWindow* w, const std::string& path) = 0;
  virtual oHostWindow* window(int32_t id) = 0;

  // The start-up splash: a borderless window centred on the screen showing lines of text
  // (UTF-8) in a box of width x height; a click on it queues a mouse-down of no window. The
  // defaults (and the headless host) show nothing.
  virtual void showSplash(const std::vector<std::string>& lines, int32_t width, int32_t height);
  // Draws the splash shown if the window manager has mapped it by now, without waiting for
  // it. Start-up shows the splash before its own work and settles it after, so that the window
  // manager maps it while the work runs.
  virtual void settleSplash();
  virtual void hideSplash();

  // Mirroring of the menus' and the open dialog's models into the toolkit; the headless host
  // keeps the models alone.
  // The menu bar every document window shows from now on.
  virtual void setMenuBar(const oHostMenuBar& bar);
  // A menu's state changed (0: the whole bar, after it was built).
  virtual void menuChanged(int16_t menu);
  // An item of the open dialog (whose window is w) changed.
  virtual void dialogItemChanged(oHostWindow* w, int32_t item);
  // The size a dialog item of kind (kButtonDItem ...) showing text (UTF-8) takes when it is
  // given width pixels: h is the width it needs at least (width or more), v its height at
  // that width. The default measures the toolkit's standard controls with its "Sans 10" font
  // (platform/dialog_layout.cpp); the gtk host asks its own widgets.
  virtual oPoint dialogItemSize(uint8_t kind, const std::string& text, int32_t width);

  // Printing. One print service serves the process: its page format and settings are kept
  // from one dialog to the next. Without a service (the defaults) nothing prints.
  virtual bool printService();
  virtual oHostPageFormat pageFormat();
  // The page-setup dialog; false when cancelled.
  virtual bool runPageSetup();
  // The print dialog for a document; true when printing may go ahead.
  virtual bool runPrintDialog(const std::string& documentName);
  // The page ranges chosen in the last accepted print dialog, in order; empty: every page.
  virtual std::vector<oHostPageRange> printRanges();
  // A new job for the accepted dialog (title: the document's name); null with *error set when
  // the service cannot start one.
  virtual std::unique_ptr<oHostPrintJob> newPrintJob(const std::string& title, int16_t* error);
  // Whether the printer of the last accepted print dialog takes PostScript: its jobs are then
  // the program's own PostScript documents.
  virtual bool printerAcceptsPostScript();
  // A PostScript job for that printer; null with *error set when none can be started.
  virtual std::unique_ptr<oHostPostScriptJob> newPostScriptJob(const std::string& title, int16_t* error);

  // The clipboard: typed items of bytes, each named by a MIME type; text items are UTF-8. A
  // copy starts with clipboardClear (an empty set of offers), adds offers with clipboardPut
  // (a type put twice keeps the last bytes) and ends with clipboardSync; the offers are
  // published together when the outermost copy ends, and a copy that offered nothing leaves the
  // clipboard as it was. Both answer whether the program can own the clipboard. Without a
  // clipboard (the defaults) nothing can be copied and nothing is on it.
  virtual bool clipboardClear();
  virtual void clipboardPut(const std::string& type, const std::string& bytes);
  virtual bool clipboardSync(bool outermost);
  // Abandons the copy's offers; the clipboard stays as it was.
  virtual void clipboardCancel();
  // The types on the clipboard now; any text the clipboard can give is listed as kClipTextType.
  virtual std::vector<std::string> clipboardTypes();
  // The bytes of a type; false when the clipboard holds none.
  virtual bool clipboardGet(const std::string& type, std::string* bytes);
};

// The MIME type of plain text on the clipboard (UTF-8).
inline constexpr const char* kClipTextType = "text/plain;charset=utf-8";

// The backend in use; start-up (or a test) installs one first.
oHostBackend& oHost();

// Set by the signal handlers and the toolkit's quit request (see event_loop.h).
extern volatile sig_atomic_t mQuitRequested;
// The condition of every loop that follows the pointer while the button is down: still down, and
// no quit asked for (a SIGTERM ends the loop; the next turn of the event loop quits).
bool mStillDown();
void oSetHost(std::unique_ptr<oHostBackend> backend);
// A new white RGB24 surface; raises -108 when it cannot be had.
cairo_surface_t* oNewBackingSurface(int32_t width, int32_t height);
// The same in two steps, so that a window can be asked for on the screen before its pixels are
// touched: a surface whose pixels are not set yet, then made white before anything draws in it
// or shows it.
cairo_surface_t* oNewBlankBackingSurface(int32_t width, int32_t height);
void oWhitenBackingSurface(cairo_surface_t* s);
// Gives a window a backing surface of a new size, keeping the pixels that fit (the rest is
// white); nothing when the size is the same.
void oResizeBackingSurface(oHostWindow* w, int32_t width, int32_t height);
// The work area of the monitor that holds most of a 32 x 32 square around the zone's centre
// (the first monitor when none does).
oZone oHostWorkAreaAt(const oZone& z);

// Floating windows (palettes) and the document window in front of them. Zones are outer frames
// on the screen (the window manager's title bar and borders included); barsBottom is the screen
// line where the owner's title bar and menu bar end.
// Whether the floating window hides part of the owner's title bar or menu bar.
bool oCoversBars(const oZone& floating, const oZone& owner, int32_t barsBottom);
// Where a floating window of the given outer size goes: right of the owner, its content level
// with the owner's (insetTop: from the top of its frame to its content); else left of it; else
// above it; else, where there is room on no side, over the owner's right part just below its
// bars. Always inside the work area, and never over the owner's bars where the work area below
// them has room for it.
oZone oPlaceFloating(const oZone& owner, int32_t barsBottom, int32_t width, int32_t height, int32_t insetTop,
                     const oZone& work);
