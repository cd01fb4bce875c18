// The host layer: the small toolbox the program runs on. Windows with retained RGB24 backing
// surfaces, one event queue with pointer, button and modifier state, a clock of 1/60 s ticks,
// the cursor, the beep and the urgency hint. Two backends implement it: headless (tests; a
// virtual clock, events posted by the test, windows dumped as PNG) and gtk (GTK 3 windows).
//
// Drawing goes straight into a window's backing surface, also outside a repaint; present()
// shows the changed part on the screen.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <memory>
#include <string>

#include "typeset/zone.h"

// Modifier bits of events and of the pointer state.
inline constexpr int32_t kModShift = 1, kModCommand = 2 /* Ctrl */, kModOption = 4 /* Alt */,
                         kModControl = 8 /* Super */, kModButton = 16 /* a button is down */;

struct oHostEvent {
  enum Kind : int32_t {
    NoEvent, MouseDown, MouseUp, MouseMove, KeyDown, KeyUp, Update, Activate, Deactivate, Close,
    // The program went to the background (none of its windows has the focus) or came back.
    Suspend, Resume,
    // The window manager resized the window (area: the new content size at 0,0); zoom tells a
    // maximize or unmaximize from a plain resize.
    Resize,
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
  bool zoom = false;     // Resize: the window was maximized or restored
};

struct oHostWindowSpec {
  std::string title;  // UTF-8
  bool utility = false;  // a palette or floating window
  oZone placement{};     // screen coordinates of the content
};

class oHostWindow {
 public:
  virtual ~oHostWindow();
  int32_t id = 0;
  std::string title;
  bool utility = false;
  oZone placement{};
  // The retained backing surface (RGB24, the content's size).
  cairo_surface_t* surface = nullptr;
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
  // The i-th queued event whose time has come (0 the oldest); false past the end.
  virtual bool peekEvent(size_t i, oHostEvent* out) = 0;
  // Removes the i-th queued event whose time has come.
  virtual void removeEvent(size_t i) = 0;
};

// The backend in use; start-up (or a test) installs one first.
oHostBackend& oHost();
void oSetHost(std::unique_ptr<oHostBackend> backend);
// A new white RGB24 surface; raises -108 when it cannot be had.
cairo_surface_t* oNewBackingSurface(int32_t width, int32_t height);
