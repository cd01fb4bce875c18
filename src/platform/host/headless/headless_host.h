// The headless host: windows are plain cairo image surfaces, events are posted by a test or a
// script, the clock is virtual and moves only when told (or when the program waits), shell
// effects are logged. Every test runs on it, without a display.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/host/host.h"

class oHeadlessHost : public oHostBackend {
 public:
  oHeadlessHost();
  ~oHeadlessHost() override;

  // Queues an event; its `when` is now when left 0. The pointer, button and modifier state
  // follow the queued events whose time has come, as a real pointer moves before the program
  // takes its events.
  void postEvent(oHostEvent e) override;
  // Moves the virtual clock on.
  void advance(uint32_t ticks);
  // Writes a window's backing surface as a PNG file; false when it cannot be written.
  bool dumpWindow(const oHostWindow* w, const std::string& path) override;
  oHostWindow* window(int32_t id) override;
  // What was asked of the shell: "beep", "cursor N", "attention 0/1".
  std::vector<std::string> log;

  oHostWindow* newWindow(const oHostWindowSpec& spec) override;
  // Paints the item into the dialog's surface (the toolkit's picture of it).
  void dialogItemChanged(oHostWindow* w, int32_t item) override;
  void disposeWindow(oHostWindow* w) override;
  void setTitle(oHostWindow* w, const std::string& title) override;
  void placeWindow(oHostWindow* w, const oZone& placement) override;
  void present(oHostWindow* w, const oZone& area) override;
  oZone workArea() override;
  uint32_t tickCount() override;
  void delay(uint32_t ticks) override;
  bool nextEvent(oHostEvent* out, uint32_t waitTicks) override;
  // A window resized by the (simulated) window manager has its new size once the program took
  // the event: floating windows are checked again then, as the GTK host does on its configure
  // events.
  void pump() override;
  bool takeMouseUp(oHostEvent* out) override;
  bool buttonDown() override;
  oPoint pointer(const oHostWindow* w) override;
  int32_t modifiers() override;
  void setCursor(int32_t cursorId) override;
  void beep() override;
  void requestAttention(bool urgent) override;
  bool peekEvent(size_t i, oHostEvent* out) override;
  void removeEvent(size_t i) override;
  // Events queued but not taken yet, due or not.
  size_t queued() const { return queue_.size(); }
  std::vector<oHostWindow*> frontToBack() override;
  void raiseWindow(oHostWindow* w) override;
  void placeBehind(oHostWindow* w, oHostWindow* behind) override;
  void showWindow(oHostWindow* w, bool show) override;
  void toggleMaximized(oHostWindow* w) override;
  oZone contentBounds(oHostWindow* w) override;
  std::vector<oHostMonitor> monitors() override;
  int32_t titleBarHeight() override;

  bool clipboardClear() override;
  void clipboardPut(const std::string& type, const std::string& bytes) override;
  bool clipboardSync(bool outermost) override;
  void clipboardCancel() override;
  std::vector<std::string> clipboardTypes() override;
  bool clipboardGet(const std::string& type, std::string* bytes) override;
  // The in-memory clipboard, in the order offered. A test puts another application's items
  // here (clipboardOwned false); a copy of the program replaces them when it ends.
  std::vector<std::pair<std::string, std::string>> clipboard;
  bool clipboardOwned = false;
  // Counts of clears and synchronisations asked for by copies.
  int32_t clipboardClears = 0, clipboardSyncs = 0;
  // Copies that put their offers on the clipboard, the same bytes again included.
  int32_t clipboardPublished = 0;

  // The print service: PDF files on US Letter with one-inch margins at 300 dots per inch. The
  // print dialog is a save chooser for the PDF file (a script answers it with choose-file);
  // the file is written by safe save. A test may take the service away or set page ranges.
  bool printService() override { return printAvailable; }
  oHostPageFormat pageFormat() override;
  bool runPageSetup() override;
  bool runPrintDialog(const std::string& documentName) override;
  std::vector<oHostPageRange> printRanges() override { return printRangesSet; }
  std::unique_ptr<oHostPrintJob> newPrintJob(const std::string& title, int16_t* error) override;
  bool printerAcceptsPostScript() override;
  std::unique_ptr<oHostPostScriptJob> newPostScriptJob(const std::string& title, int16_t* error) override;
  bool printAvailable = true;
  std::vector<oHostPageRange> printRangesSet;
  std::string printPath;  // the PDF file the last accepted print dialog chose
  int32_t pageSetups = 0;  // page-setup dialogs run

  // The monitors; the first is the primary one. workArea() answers the first work area.
  std::vector<oHostMonitor> screens{{oZone{0, 0, 1280, 800, 0, 0}, oZone{0, 0, 1280, 800, 0, 0}}};
  int32_t presented = 0;  // count of present() calls

 private:
  void applyDueEvents();
  // A white surface of the size: a spare one when it has one, else a new one.
  cairo_surface_t* backingSurface(int32_t width, int32_t height);
  static constexpr size_t kSpareSurfaces = 3;
  std::vector<cairo_surface_t*> spareSurfaces_;  // of windows closed, the oldest first
  std::vector<std::pair<std::string, std::string>> offers_;  // of the copy under way
  uint32_t now_ = 0;
  int32_t nextId_ = 1;
  std::map<int32_t, std::unique_ptr<oHostWindow>> windows_;
  std::vector<oHostWindow*> stack_;        // from the front; utility windows first
  std::map<int32_t, oZone> unmaximized_;  // placements of maximized windows before
  void restack(oHostWindow* w, size_t at);
  // Moves each shown floating window that covers the front document window's title bar beside
  // that window, as the GTK host does under a window manager; each move goes into the trace.
  void keepFloatingClear();
  bool floatingPending_ = false;  // a resize was handed out since the last check
  std::deque<oHostEvent> queue_;
  size_t applied_ = 0;  // queued events already applied to the pointer state
  bool button_ = false;
  int32_t modifiers_ = 0;
  int32_t pointerWindow_ = 0;
  oPoint pointer_{0, 0};  // screen coordinates
};
