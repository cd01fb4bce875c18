// Scroll panes: a view of a larger drawing, the panorama, through a window-sized viewport,
// with a horizontal and a vertical scroll bar and the window's grow box beside it. Scrolling
// moves the pixels already drawn and draws only the exposed strip; dragging beyond the
// viewport scrolls automatically. The bars and the grow box are drawn and tracked here, so
// they behave the same on every host.
//
// Scroll positions and lengths are counted in units of 16 pixels, as 32-bit numbers (a
// panorama may be taller than 16-bit unit counts reach).
#pragma once

#include <cstdint>
#include <functional>

#include "platform/window.h"

inline constexpr int32_t kScrollUnit = 16;
inline constexpr int32_t kScrollBarWidth = 15;
// Parts of a scroll bar: arrows (up or left, down or right), page areas, thumb.
inline constexpr int16_t kPartUpArrow = 20, kPartDownArrow = 21, kPartPageUp = 22,
                         kPartPageDown = 23, kPartThumb = 129;

class mScrollBar;

class oScrollPane : public oPane {
 public:
  oScrollPane();
  ~oScrollPane() override;

  // Creates the window with this pane, its two bars and (flag 4) the grow box; answers the
  // horizontal bar.
  mScrollBar* initScrollPane(const char* title, const oZone& zone, uint8_t flags);
  // The panorama's size and the scroll position (pixels; null keeps the visible part at the
  // same proportion of the whole).
  void setPanorama(int32_t width, int32_t height, const oPoint* position, uint8_t centred);
  // Scrolls by whole units; the exposed strip is drawn now (redraw) or invalidated.
  void scroll(int32_t units, uint8_t vertical, uint8_t redraw);
  // Draws a zone of the viewport: the panorama's part through drawPanorama, the rest erased.
  void drawZone(const oZone* z);
  virtual void drawPanorama(const oZone* z);

  int32_t track(const std::function<void(oPoint*)>& drag,
                const std::function<int32_t(oPoint*)>& release) override;
  // A drag that scrolls while the pointer is beyond the viewport; ghost runs before and after
  // each scroll so that the caller can take its rubber band away and put it back.
  int32_t track(const std::function<void(oPoint*)>& drag,
                const std::function<int32_t(oPoint*)>& release,
                const std::function<void(oPoint*)>& ghost, int32_t unused);
  // Takes panorama coordinates, not clipped to the pane.
  void invalidate(const oZone* z) override;
  void cursor(oPoint p, int32_t* code, int32_t* value, oZone* zone) override;
  void repaint() override;

  mScrollBar* hbar = nullptr;
  mScrollBar* vbar = nullptr;
  int32_t panoWidth = -1, panoHeight = -1;
  uint8_t centred = 0;
};

class mScrollBar : public oPane {
 public:
  mScrollBar();
  ~mScrollBar() override;

  void setScroll(int32_t value, int32_t visible, int32_t total);
  void click(oPoint p) override;
  void resize(oPoint delta) override;
  void repaint() override;
  void activateAux() override;
  void deactivateAux() override;

  // The part under a point of the bar (0 for none or while the bar is inactive).
  int16_t partAt(oPoint p) const;
  // The bar's maximum value: total - visible, 0 while inactive.
  int32_t maximum() const { return total - visible < 1 ? 0 : total - visible; }
  // Sets the value (clamped) and redraws the bar.
  void setValue(int32_t v);
  // Where the thumb lies along the bar, in the bar's coordinates.
  void thumbSpan(int32_t* from, int32_t* to) const;

  oScrollPane* target = nullptr;
  uint8_t vertical = 0;
  uint8_t shown = 0;  // shown while its window is active
  int32_t value = 0, visible = 0, total = 0;
};

class mGrowBox : public oPane {
 public:
  mGrowBox();
  ~mGrowBox() override;
  void click(oPoint p) override;
  void repaint() override;
  void activateAux() override;
  void deactivateAux() override;
};

mScrollBar* mNewScrollBar(oPane* parent, const oZone& zone, uint8_t vertical,
                          oScrollPane* target);
mGrowBox* mNewGrowBox(oPane* parent, const oZone& zone);
// Runs for each repeat of a press on an arrow or page area: moves the bar by a line or a page
// and scrolls its target.
void ItScActionProc(mScrollBar* bar, int16_t part);

// The bar, target and part being tracked (for ItScActionProc).
extern mScrollBar* sb;
extern oScrollPane* targetpane;
extern int16_t partHit;
extern uint8_t isLion;  // the little-arrows control: never built here
