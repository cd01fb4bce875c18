// Windows: the pane at the top of each window's tree, over one host window. It passes keys and
// caret blinks to its focused pane, turns invalidations into the host window's update region,
// and keeps the program's idea of the active window. Also here: placing new windows on the
// screen, floating windows kept in front, zooming, and moving the notebook window out of the
// palette's way and back.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/pane.h"

// Window flags.
inline constexpr uint8_t kWinGrowBox = 4, kWinFloating = 8, kWinActiveInBackground = 16,
                         kWinScrollPane = 64;
// A host window of this kind or more is the program's: kind = window flags + 100.
inline constexpr int32_t kProgramWindowKind = 100;

class oWindow : public oPane {
 public:
  oWindow();
  ~oWindow() override;

  // Creates and shows the host window (title in the program's character set).
  virtual void initWindow(const char* title, const oZone& zone, uint8_t flags);

  void birth() override;
  void focus() override;
  void getLocation(oZone* out) const override;
  void setTitle(const char* title) override;
  void getTitle(std::string* title) override;
  void invalidate(const oZone* z) override;
  uint8_t needsRepaint(const oZone* z) override;
  bool close() override;
  bool keystroke(int32_t key) override;
  bool asianKeystroke(uint16_t value) override;
  void repaint() override;
  void activate() override;
  void deactivate() override;
  void blink() override;
  bool background() override;

  bool floating() const { return (flags & kWinFloating) != 0; }

  oPane* focused = nullptr;
  uint8_t flags = 0;
  uint8_t born = 0;
};

// The program's window object of a host window, or null for a foreign one.
oWindow* oWindowOf(oHostWindow* w);

// State of the event layer that windows read and set; the event loop drives it.
extern oWindow* oActiveWindow;
extern oWindow* mNextActiveWindow;
extern oWindow* mFrontmostWindow;
extern oWindow* mCloseAfterDeactivate;
extern uint8_t mSplashUp;          // the start-up splash is showing
extern uint8_t mModalDialogOpen;   // a modal dialog runs

// Limits of a window's outer frame: minimum width and height, maximum width and height.
extern const int32_t minmaxwin[4];

// Brings a window to the front and activates it; 0 when nothing had to change.
int32_t mBringToFront(oHostWindow* w);
// Brings every floating window back in front.
void mExposePalettes();
// Zooms a window in or out (the host chooses the size); the new size comes as a Resize event.
void mMaximizeWindow(oHostWindow* w, int16_t part);
void mAdjustZoomState(oWindow* w);
// The window manager resized a window's content: the backing surface, the panes and an update
// follow (called by the event loop for Resize events).
void mHostWindowResized(oHostWindow* w, int32_t width, int32_t height);

// The work area of the monitor under the active window, else of the primary monitor.
void mGetScreenRect(oZone* out);
void mGetOldScreenRect(oZone* out);
oZone oGetScreenRect();
bool mTestForScreenMaxSize(oPoint size);
// The content rectangle for a wished content zone: its frame (title bar and borders
// included) fitted on the screen that holds most of the zone's centre.
void mRectifyScreenRect(const oZone* zone, oZone* out, bool floating);
// Fits the wished zone (the whole screen when null) into the screen zone, keeping clear of
// keepClear when given, within limits (min width, min height, max width, max height).
void oPlaceNewWindow(const oZone* screen, const oZone* keepClear, const oZone* wish,
                     oZone* result, const int32_t limits[4]);
// Where the file choosers open: centred across, a third of the way down.
void mCenterPosition(oPoint* out);
// Leaves a dialog where its template puts it.
void mCenterDialog(int16_t dialogId, oPoint* where);

// The active window steps out of the way of a palette appearing at palette, and comes back
// when it goes.
void MakeRoomForPalette(oZone* palette);
void FillInBehindPalette(const oZone* palette);
void mDrawMemBarGraph();

// The palettes' help mode, asked by the window layer. Nothing fills it yet: both slots wait
// for the palettes (on the not-built list).
struct oWindowHooks {
  std::function<bool()> isHelpOn;      // the palettes' help mode is on
  std::function<void()> endHelpMode;   // redraws the palette and leaves help mode
};
oWindowHooks& oWindowing();
