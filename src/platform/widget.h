// Widgets: the drawing ports of things inside a window (panes, list boxes, dialog items).
// Beyond drawing they offer the interactive graphics of a live screen: ghosts (outlines, ghost
// lines, ghost strings) and inversions that a second identical call takes away again byte for
// byte, highlighting in the selection colour, scrolling pixels, and the tracking loop of a
// drag.
//
// On a white background ghosts and inversions invert (each channel c -> 255 - c; outlines only
// where mGrayPat is set); on any other background they swap exactly the background colour and
// the highlight colour (mSetBack), leaving every other pixel alone.
#pragma once

#include <functional>

#include "platform/host/host.h"
#include "platform/native_port.h"

class oWidget : public oNativePort {
 public:
  // A widget over a window's backing surface; zone is in the widget's coordinates and its
  // top-left is window pixel (zone.left + originH, zone.top + originV). Without a window (the
  // desktop pane, a pane not yet placed) it has no surface to draw on.
  oWidget(oHostWindow* window, const oZone& zone, int32_t originH, int32_t originV);
  ~oWidget() override;

  // Sets the port part from the drawing zone: port and clip zone, size, black on white, the
  // screen's scale.
  void initWidget(const oZone& zone);
  // Draws on the window's current backing surface (it is replaced when the window is resized).
  void followSurface();

  // Runs a drag until the button is released: drag gets the pointer in widget coordinates
  // every 3 ticks while the button is down; release gets the final point (that of a queued
  // mouse-up, else the pointer) and its result is returned.
  virtual int32_t track(const std::function<void(oPoint*)>& drag,
                        const std::function<int32_t(oPoint*)>& release);
  virtual void startGhostLine(int32_t width);
  virtual void drawGhostString(const char* text, int32_t font, int32_t h, int32_t v);
  virtual void invertPolygon(int32_t n, const oPoint* pts, int32_t unused);

  bool saveIsOK(int32_t h, int32_t v, const oPoint* size) override;

  void outlineZone(const oZone* z, int32_t width);
  void outlineRegion(void* region, int32_t width);
  void invertZone(const oZone* z, int32_t unused = 0);
  void invertRegion(void* region);
  void highlightZone(const oZone* z, int32_t unused = 0);
  // Moves the pixels of z by (dh, dv) inside z; the uncovered strip is left as it was.
  void scrollZone(const oZone* z, int32_t dh, int32_t dv);

  oHostWindow* window;
};

// What the tracking loop of a pressed widget calls while the mouse is held. breath stays empty
// in the program (the loop waits 3 ticks a turn and takes no breath); overCursor lets the cursor
// follow the pointer during a drag.
struct oTrackHooks {
  std::function<void()> breath;
  // Sets the cursor for the widget's parent at a point in window coordinates (not while a
  // dialog is open).
  std::function<void(oWidget*, oPoint)> overCursor;
};
oTrackHooks& oTracking();
