// The GTK 3 host: each window is a GtkWindow whose drawing area only blits the window's backing
// surface; signal handlers only queue events; waiting pumps g_main_context_iteration. No
// program code runs inside a GTK callback.
#pragma once

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/host/host.h"

class oGtkHost : public oHostBackend {
 public:
  // Opens the display (gtk_init_check); false when there is none.
  static bool available(int* argc, char*** argv);
  // The icon of every window (a name of the icon theme), set once a window of the program has
  // drawn its content: finding it reads the icon theme's folders and caches, which held the
  // first window back.
  static void setProgramIcon(const std::string& name);
  oGtkHost();
  ~oGtkHost() override;

  oHostWindow* newWindow(const oHostWindowSpec& spec) override;
  void disposeWindow(oHostWindow* w) override;
  void setTitle(oHostWindow* w, const std::string& title) override;
  void placeWindow(oHostWindow* w, const oZone& placement) override;
  void present(oHostWindow* w, const oZone& area) override;
  oZone workArea() override;
  uint32_t tickCount() override;
  void delay(uint32_t ticks) override;
  bool nextEvent(oHostEvent* out, uint32_t waitTicks) override;
  bool takeMouseUp(oHostEvent* out) override;
  bool buttonDown() override;
  oPoint pointer(const oHostWindow* w) override;
  int32_t modifiers() override;
  void setCursor(int32_t cursorId) override;
  void beep() override;
  void requestAttention(bool urgent) override;
  std::vector<oHostWindow*> frontToBack() override;
  void raiseWindow(oHostWindow* w) override;
  void placeBehind(oHostWindow* w, oHostWindow* behind) override;
  void showWindow(oHostWindow* w, bool show) override;
  void toggleMaximized(oHostWindow* w) override;
  oZone contentBounds(oHostWindow* w) override;
  std::vector<oHostMonitor> monitors() override;
  int32_t titleBarHeight() override;
  void postEvent(oHostEvent e) override;
  // What the screen shows of the window's content, read back from the display after the
  // toolkit has drawn what it was asked to.
  bool dumpWindow(const oHostWindow* w, const std::string& path) override;
  oHostWindow* window(int32_t id) override;
  // The toplevel GtkWidget of a window (for tests).
  void* toplevelOf(oHostWindow* w);
  // The menu bar of a window with every menu in it filled, or null (for tests).
  void* menuBarOf(oHostWindow* w);
  // The widget of an item of the open dialog, or null (for tests).
  void* dialogItemWidget(int32_t item);

  void setMenuBar(const oHostMenuBar& bar) override;
  void menuChanged(int16_t menu) override;
  void dialogItemChanged(oHostWindow* w, int32_t item) override;
  // Measured on a widget of the kind the dialog would make.
  oPoint dialogItemSize(uint8_t kind, const std::string& text, int32_t width) override;
  void showSplash(const std::vector<std::string>& lines, int32_t width, int32_t height) override;
  void settleSplash() override;
  void hideSplash() override;
  // The splash window, or null (for tests).
  void* splashWindow() const { return splash_; }
  // Pops a menu up with its top-left at a global point and waits until it closes; the chosen
  // item code or 0.
  int32_t popUp(int32_t menu, int32_t initialItem, oPoint globalTopLeft);

  // Runs the toolkit's pending work without waiting. Focus that moved between the program's
  // own windows within one pump is no suspend: only the state after the pump counts.
  void pump() override;
  bool peekEvent(size_t i, oHostEvent* out) override;
  void removeEvent(size_t i) override;

  bool clipboardClear() override;
  void clipboardPut(const std::string& type, const std::string& bytes) override;
  bool clipboardSync(bool outermost) override;
  void clipboardCancel() override;
  std::vector<std::string> clipboardTypes() override;
  bool clipboardGet(const std::string& type, std::string* bytes) override;

  // Printing through the toolkit's print dialog and print jobs (gtk_print.cpp): one print
  // settings and page setup kept for the process.
  bool printService() override { return true; }
  oHostPageFormat pageFormat() override;
  bool runPageSetup() override;
  bool runPrintDialog(const std::string& documentName) override;
  std::vector<oHostPageRange> printRanges() override;
  std::unique_ptr<oHostPrintJob> newPrintJob(const std::string& title, int16_t* error) override;
  bool printerAcceptsPostScript() override;
  std::unique_ptr<oHostPostScriptJob> newPostScriptJob(const std::string& title, int16_t* error) override;
  // The document window the print dialogs are modal over (a GtkWindow), or null.
  void* dialogParent();
  // Where a modal window (a file chooser) with content of about width x height goes: below the
  // front document window's title bar and menu bar, centred on it, inside the work area, its
  // height cut to the room there; centred on the work area while no document window is shown.
  bool modalPlace(int32_t width, int32_t height, oZone* content);

  struct Native;  // the GTK side of a window
  void queue(const oHostEvent& e);
  // The window system reports a window's toplevel at x, y on the screen (moved, resized or
  // mapped): the window's place unless a move the program asked for is still on its way.
  // Floating windows are checked on the next pump.
  void reported(Native* n, int32_t x, int32_t y);
  // How far a window manager's frame reaches beyond a toplevel's client area on each side.
  struct Extents {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
  };

 private:
  std::map<int32_t, std::unique_ptr<Native>> natives_;
  void* splash_ = nullptr;  // the splash's GtkWidget while it shows
  bool splashDrawn_ = false;  // the splash has drawn since it was shown
  std::deque<oHostEvent> queue_;
  // The order the program gave its windows, from the front; utility windows first (they are
  // kept above the others).
  std::vector<oHostWindow*> stack_;
  void restack(oHostWindow* w, size_t at);
  int32_t nextId_ = 1;
  oHostMenuBar bar_;
  bool barSet_ = false;
  void buildMenuBar(Native* n);
  void buildDialog(Native* n);
  void setMenuBarsSensitive(bool on);
 public:
  // Set while the program's state is mirrored into widgets, so that their signals queue nothing.
  bool mirroring = false;
  oHostMenuBar& menuBar() { return bar_; }
  bool splashUp() const { return splash_ != nullptr; }
 private:
  bool button_ = false;
  int32_t modifiers_ = 0;
  // The pointer as the last mouse event posted by the program (an event script) left it, in
  // its window's coordinates; a mouse event from the display hands the pointer back to it.
  bool posted_ = false;
  int32_t postedWindow_ = 0;
  oPoint postedWhere_{0, 0};
  bool inFront_ = false;
  // Floating windows are kept clear of the front document window's title bar and menu bar:
  // each one that covers them goes beside that window (oPlaceFloating). Places are the ones the
  // program gave the windows, never what the screen shows on the way there; the frames are the
  // window manager's, taken from a framed window of the same kind until the window itself is
  // framed (pending till then).
  bool floatingPending_ = false;
  Native* frontDocument();  // the front shown document window, or null
  void keepFloatingClear();
  // Where a floating window goes: where it is, or beside the owner when it covers the owner's
  // bars. Frames not known yet (a window not mapped) are taken from another window; known is
  // cleared then, and the check stays pending.
  oZone floatingPlace(Native* owner, Native* floating, bool* known);
  // A window's frame (known cleared when it is not its own yet) and its outer zone on the screen.
  Extents extentsFor(const Native* n, bool* known);
  oZone outerFrame(const Native* n, const Extents& e);
  // Moves a toplevel so that its content is at content's top-left; the move is pending until
  // the window system reports it done.
  void moveToplevel(Native* n, const oZone& content);
  // Waits until the window system has mapped a window just shown (and a window manager has
  // framed it), so that whatever is placed next is placed beside the window as it is shown.
  void awaitMapped(Native* n);
  // Surfaces drawn into since the last pump: their windows are redrawn on the screen.
  std::vector<cairo_surface_t*> drawn_;
  static void surfaceDrawn(cairo_surface_t* s);
  std::vector<std::pair<std::string, std::string>> offers_;  // of the copy under way
};
