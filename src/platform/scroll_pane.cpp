// Scroll panes, their own-drawn scroll bars and the grow box.
#include "platform/scroll_pane.h"

#include <algorithm>
#include <cstdlib>

#include "core/assertion_log.h"
#include "platform/graphics.h"
#include "typeset/display_metrics.h"

// Shows a movable viewport onto a larger drawing and runs the bars and grow box around it. The
// pane's portZone is the viewport in panorama coordinates: scroll shifts it, moves the pixels
// already on the surface and draws or invalidates the uncovered strip. Bars count in scroll units,
// and a press runs through ItScActionProc or a thumb drag to setValue and then to the target's
// scroll. scroll does not update the bars, so each caller keeps the two in step. setPanorama must
// run before the first repaint, and the three tracking globals are set only during a press on an
// arrow or page area.
mScrollBar* sb = nullptr;
oScrollPane* targetpane = nullptr;
int16_t partHit = 0;
uint8_t isLion = 0;

namespace {
// A press on an arrow or page area repeats after this many ticks, then every kRepeatTicks.
constexpr uint32_t kFirstRepeatTicks = 15;
constexpr uint32_t kRepeatTicks = 3;
// Keeps the thumb large enough to grab in a very long panorama; thumbSpan still limits it to the
// track.
constexpr int32_t kMinThumb = 16;
constexpr int32_t kMinContent = 5, kMaxContent = 4000;

const oColor kTrackColor{232, 232, 232, 255};
const oColor kThumbColor{170, 170, 170, 255};
const oColor kArrowColor{60, 60, 60, 255};
const oColor kDimArrowColor{170, 170, 170, 255};

// A negative maximum counts as 0, which keeps the bounds valid for std::clamp.
int32_t clampValue(int32_t v, int32_t maximum) { return std::clamp(v, 0, std::max(maximum, 0)); }

// (a * b) / c without overflowing 32 bits in between; c > 0.
int32_t mulDiv(int32_t a, int32_t b, int32_t c) {
  return static_cast<int32_t>(static_cast<int64_t>(a) * b / c);
}

// The pane's rectangle in window pixels.
oZone windowRect(const oPane* p) {
  // portZone is in the pane's own scrolled coordinates; adding the origin turns them into window
  // pixels.
  oZone z = p->portZone;
  oOffsetZone(&z, p->originH, p->originV);
  return z;
}

void present(oPane* p) {
  if (p->window) oHost().present(p->window, windowRect(p));
}

// Scroll the bar's target by the change of the bar's value, drawing at once.
void scrollTargetBy(mScrollBar* bar, int32_t change) {
  if (!bar->target || change == 0) return;
  // The old value is restored, not simply cleared, so a caller that had already set the flag keeps
  // it.
  const uint8_t inhibit = mInhibitClockCursor;
  mInhibitClockCursor = 1;
  bar->target->scroll(change, bar->vertical, 1);
  mInhibitClockCursor = inhibit;
}
}  // namespace

// ---- the scroll pane ----

oScrollPane::oScrollPane() = default;
oScrollPane::~oScrollPane() = default;

// Takes a strip of kScrollBarWidth off the right and bottom of the window for the bars. Both bars
// stop short of the corner, which leaves a 15 by 15 square there. The bars have no range until
// setPanorama supplies one.
mScrollBar* oScrollPane::initScrollPane(const char* title, const oZone& zone, uint8_t f) {
  auto* win = new oWindow;
  win->initWindow(title, zone, f);
  win->flags = static_cast<uint8_t>(win->flags | kWinScrollPane);
  win->focused = this;
  const oZone w = win->portZone;
  initPane(win, oZone{w.left, w.top, w.right - kScrollBarWidth, w.bottom - kScrollBarWidth, 0, 0},
           oPoint{0, 0});
  vbar = mNewScrollBar(win,
                       oZone{w.right - kScrollBarWidth, w.top, w.right, w.bottom - kScrollBarWidth, 0, 0},
                       1, this);
  hbar = mNewScrollBar(win,
                       oZone{w.left, w.bottom - kScrollBarWidth, w.right - kScrollBarWidth, w.bottom, 0, 0},
                       0, this);
  // Negative sizes mean that no panorama has been set, which repaint checks for.
  panoWidth = panoHeight = -1;
  return hbar;
}

// Places the viewport and both bars for a new panorama size. The position is used as a proportion
// of the extent, not as the exact new edge: with a view of 800 and an extent of 2000, position
// 1000 gives value 76 * 1000 / 2000 = 38 and an edge at 608.
void oScrollPane::setPanorama(int32_t width, int32_t height, const oPoint* position, uint8_t c) {
  oPoint pos{0, 0};
  if (position) {
    pos = *position;
  } else {
    // The visible part keeps its proportion of the whole.
    if (hbar->total > hbar->visible)
      pos.h = std::min(mulDiv(hbar->value, width, hbar->total - hbar->visible), width - 1);
    if (vbar->total > vbar->visible)
      pos.v = std::min(mulDiv(vbar->value, height, vbar->total - vbar->visible), height - 1);
  }
  // Also catches the -1 that the limit of width - 1 or height - 1 yields for an empty panorama.
  pos.h = std::max(pos.h, 0);
  pos.v = std::max(pos.v, 0);
  panoWidth = width;
  panoHeight = height;
  centred = c;

  for (int axis = 0; axis < 2; ++axis) {
    const bool vert = axis == 1;
    const int32_t view = vert ? portHeight : portWidth;
    const int32_t extent = vert ? height : width;
    const int32_t at = vert ? pos.v : pos.h;
    const int32_t visibleUnits = view / kScrollUnit;
    // Rounds up so that a partial last unit can be reached, and adds in 64 bits because an extent
    // near the 32-bit limit would overflow.
    int32_t totalUnits = static_cast<int32_t>((int64_t{extent} + kScrollUnit - 1) / kScrollUnit);
    int32_t value = 0, edge = 0;
    if (view < extent) {
      // The + 1 lets the last pixel reach the end of the bar: with 125 total and 50 visible units,
      // position 1999 of 2000 gives 76 * 1999 / 2000 = 75, the maximum.
      value = mulDiv(totalUnits - visibleUnits + 1, at, extent);
      edge = value * kScrollUnit;
    } else {
      // A negative edge puts the spare room on both sides: a view of 800 over an extent of 500
      // starts at -150.
      edge = c ? -(view - extent) / 2 : 0;
      // Rounding up can leave one unit too many: a view and extent of 20 give 1 visible and 2
      // total. The cap makes the maximum 0 and the bar inactive.
      if (totalUnits > visibleUnits) totalUnits = visibleUnits;
    }
    int32_t& lo = vert ? portZone.top : portZone.left;
    int32_t& hi = vert ? portZone.bottom : portZone.right;
    if (!c) {
      // No redraw is asked for, so the uncovered strip is only invalidated; an unchanged position
      // gives 0 units and returns at once.
      scroll((edge - lo) / kScrollUnit, vert ? 1 : 0, 0);
    } else if (lo != edge) {
      // A centred edge need not be a multiple of kScrollUnit, so scroll cannot reach it. The
      // viewport is set directly and the whole pane is invalidated.
      lo = edge;
      hi = edge + view;
      clipZone = portZone;
      resetOffset();
      if (oCurrentPort() == this) mResetThePort();
      invalidate(nullptr);
    }
    hi = lo + view;
    (vert ? vbar : hbar)->setScroll(value, visibleUnits, totalUnits);
  }
  // The cast requires the parent to be a window, as initScrollPane arranges.
  if (parent && parent != this) mAdjustZoomState(static_cast<oWindow*>(parent));
}

// Moves the viewport by whole units without clamping, so callers must pass a change that already
// fits the range. Positive units go right or down through the panorama.
void oScrollPane::scroll(int32_t units, uint8_t vertical, uint8_t redraw) {
  if (units == 0) return;
  mSetThePort(this);
  // Paired with the call with 1 further down; the pixel move and the strip's redraw belong between
  // the two.
  repaintFrameGhost(0);
  const int32_t d = units * kScrollUnit;
  if (vertical)
    oOffsetZone(&portZone, 0, d);
  else
    oOffsetZone(&portZone, d, 0);
  // The clip, offset and port must follow the shifted viewport before anything is drawn, because
  // the strip is given in the new coordinates.
  clipZone = portZone;
  resetOffset();
  mResetThePort();
  oZone view = portZone;
  // The picture moves against the viewport, hence the negated distance.
  scrollZone(&view, vertical ? 0 : -d, vertical ? -d : 0);
  // What the move uncovered, in drawing coordinates.
  oZone strip = portZone;
  // Two units down turn a viewport of 0..800 into 32..832 and leave the strip 800..832. The limits
  // keep the strip inside the viewport when the move is longer than the view.
  if (vertical) {
    if (d > 0)
      strip.top = std::max(strip.top, strip.bottom - d);
    else
      strip.bottom = std::min(strip.bottom, strip.top - d);
  } else {
    if (d > 0)
      strip.left = std::max(strip.left, strip.right - d);
    else
      strip.right = std::min(strip.right, strip.left - d);
  }
  if (redraw)
    drawZone(&strip);
  else
    invalidate(&strip);
  repaintFrameGhost(1);
  mResetThePort();
  present(this);
}

void oScrollPane::drawZone(const oZone* z) {
  const oZone pano{0, 0, panoWidth, panoHeight, 0, 0};
  oZone inside = *z;
  if (oSectZone(z, &pano, &inside)) drawPanorama(&inside);
  // The side strips are kept between the panorama's top and bottom so that they do not overlap the
  // strips above and below. Where the panorama covers the zone, the strips come out empty and are
  // skipped.
  const int32_t top = std::max(z->top, 0), bottom = std::min(z->bottom, panoHeight);
  const oZone strips[4] = {
      {z->left, z->top, z->right, std::min(z->bottom, 0), 0, 0},
      {z->left, std::max(z->top, panoHeight), z->right, z->bottom, 0, 0},
      {z->left, top, std::min(z->right, 0), bottom, 0, 0},
      {std::max(z->left, panoWidth), top, z->right, bottom, 0, 0},
  };
  for (const oZone& s : strips)
    if (s.right > s.left && s.bottom > s.top) eraseZone(&s);
}

// Draws nothing by default; an override receives a zone already cut to the panorama.
void oScrollPane::drawPanorama(const oZone*) {}

void oScrollPane::repaint() {
  if (panoWidth < 0 || panoHeight < 0)
    _oAssertionFailure(__FILE__, __LINE__, "setPanorama() never called");
  const oZone all = portZone;
  drawZone(&all);
}

// Translates from panorama coordinates to the parent's. With location.top at 0 and portZone.top at
// 320, a zone starting at 400 is passed on as 80. Null stands for the whole pane.
void oScrollPane::invalidate(const oZone* z) {
  if (isRoot()) return;
  if (!z) {
    parent->invalidate(&location);
    return;
  }
  oZone moved = *z;
  oOffsetZone(&moved, location.left - portZone.left, location.top - portZone.top);
  parent->invalidate(&moved);
}

void oScrollPane::cursor(oPoint p, int32_t* code, int32_t* value, oZone* zone) {
  // The help hooks may be unset, so both are tested before either is called.
  if (oWindowing().isHelpOn && oWindowing().isHelpOn() && oWindowing().endHelpMode)
    oWindowing().endHelpMode();
  oPane::cursor(p, code, value, zone);
}

int32_t oScrollPane::track(const std::function<void(oPoint*)>& drag,
                           const std::function<int32_t(oPoint*)>& release) {
  // Without a ghost callback the longer form never scrolls by itself.
  return track(drag, release, nullptr, 0);
}

int32_t oScrollPane::track(const std::function<void(oPoint*)>& drag,
                           const std::function<int32_t(oPoint*)>& release,
                           const std::function<void(oPoint*)>& ghost, int32_t) {
  oHostBackend& host = oHost();
  mSetThePort(this);
  mInhibitClockCursor = 1;
  while (mStillDown()) {
    const oPoint local = host.pointer(window);
    // Recomputed on each pass, because a scroll changes the origin and the same window point then
    // means another place in the panorama.
    oPoint p{local.h - originH, local.v - originV};
    if (drag) drag(&p);
    if (!mModalDialogOpen && oTracking().overCursor) oTracking().overCursor(this, local);
    if (oTracking().breath) oTracking().breath();
    if (ghost) {
      // Beyond the viewport the bar moves by units * |units|: faster the further out.
      mScrollBar* bar = nullptr;
      int32_t units = 0;
      // Only one axis scrolls per pass, and vertical comes first; a panorama that fits the
      // viewport does not scroll on that axis.
      if (panoHeight > portHeight && (p.v < portZone.top || p.v >= portZone.bottom)) {
        bar = vbar;
        // The first pixel outside already counts as one unit. At 40 pixels above the top, -40 / 16
        // - 1 = -3, so the bar moves by 3 * 3 = 9 units.
        units = p.v < portZone.top ? (p.v - portZone.top) / kScrollUnit - 1
                                   : (p.v - portZone.bottom) / kScrollUnit + 1;
      } else if (panoWidth > portWidth && (p.h < portZone.left || p.h >= portZone.right)) {
        bar = hbar;
        units = p.h < portZone.left ? (p.h - portZone.left) / kScrollUnit - 1
                                    : (p.h - portZone.right) / kScrollUnit + 1;
      }
      if (bar) {
        const int32_t old = bar->value;
        const int32_t speed = std::min(std::abs(units), 46340);  // units * |units| stays in range
        const int32_t now = clampValue(old + (units < 0 ? -speed : speed) * speed, bar->maximum());
        if (now != old) {
          // Both ghost calls get the same panorama point, so what the first takes away the second
          // puts back in the same place, although the pixels have moved in between.
          ghost(&p);
          // Redrawing the bar makes it the current port; the scroll that follows selects the pane
          // again, so this order matters.
          bar->setValue(now);
          scroll(now - old, bar->vertical, 1);
          mResetThePort();
          ghost(&p);
          if (!mStillDown()) break;
        }
      }
    }
    host.delay(3);
  }
  // Clears the flag outright, whatever it was before the drag.
  mInhibitClockCursor = 0;
  oHostEvent up;
  // The release event's own position is preferred, since the pointer may have moved on by the time
  // it is read.
  const oPoint local = host.takeMouseUp(&up) ? up.where : host.pointer(window);
  oPoint p{local.h - originH, local.v - originV};
  return release ? release(&p) : 0;
}

// ---- scroll bars ----

mScrollBar::mScrollBar() = default;
mScrollBar::~mScrollBar() = default;

mScrollBar* mNewScrollBar(oPane* parent, const oZone& zone, uint8_t vertical,
                          oScrollPane* target) {
  auto* bar = new mScrollBar;
  bar->initPane(parent, zone, oPoint{0, 0});
  // A vertical bar keeps to the parent's right edge and a horizontal one to its bottom edge when
  // the parent is resized.
  bar->edgeFlags = static_cast<uint8_t>(
      bar->edgeFlags | (vertical ? kEdgeLeftFollowsRight : kEdgeTopFollowsBottom));
  bar->value = bar->visible = bar->total = 0;
  bar->vertical = vertical;
  bar->target = target;
  return bar;
}

void mScrollBar::setScroll(int32_t v, int32_t vis, int32_t tot) {
  clipToZone(nullptr);
  // Both lengths must be stored before the value is clamped, because maximum() is computed from
  // them.
  visible = vis;
  total = tot;
  value = clampValue(v, maximum());
  if (shown) repaint();
}

// Changes only the bar; scrolling the target is left to the caller.
void mScrollBar::setValue(int32_t v) {
  value = clampValue(v, maximum());
  if (shown) repaint();
}

// Sizes the thumb by the visible share and places it by value over maximum. A length of 230 leaves
// a track of 200; with 50 of 125 units visible the thumb is 80 long, and value 15 of 75 puts it at
// 15 + 120 * 15 / 75 = 39, ending at 119.
void mScrollBar::thumbSpan(int32_t* from, int32_t* to) const {
  const int32_t length = vertical ? portHeight : portWidth;
  // A very short bar gives each arrow half its length so that the two never overlap.
  const int32_t arrow = std::min(kScrollBarWidth, length / 2);
  const int32_t track = length - 2 * arrow;
  const int32_t max = maximum();
  if (max <= 0 || track <= 0) {
    *from = *to = arrow;
    return;
  }
  const int32_t thumb =
      std::min(track, std::max(kMinThumb, mulDiv(track, visible, std::max(total, 1))));
  *from = arrow + mulDiv(track - thumb, value, max);
  *to = *from + thumb;
}

// Measures from the start of the bar and tests the arrows first, then the thumb's span, so what
// remains on either side is a page area.
int16_t mScrollBar::partAt(oPoint p) const {
  if (maximum() <= 0 || !oPtInZone(&portZone, &p)) return 0;
  const int32_t length = vertical ? portHeight : portWidth;
  const int32_t arrow = std::min(kScrollBarWidth, length / 2);
  const int32_t c = (vertical ? p.v - portZone.top : p.h - portZone.left);
  if (c < arrow) return kPartUpArrow;
  if (c >= length - arrow) return kPartDownArrow;
  int32_t from, to;
  thumbSpan(&from, &to);
  if (c < from) return kPartPageUp;
  if (c >= to) return kPartPageDown;
  return kPartThumb;
}

void mScrollBar::click(oPoint p) {
  oHostBackend& host = oHost();
  mResetThePort();
  const int16_t part = partAt(p);
  if (part == 0) return;
  auto along = [&](oPoint q) { return vertical ? q.v : q.h; };
  auto barPoint = [&](oPoint local) { return oPoint{local.h - originH, local.v - originV}; };
  if (part == kPartThumb) {
    // The thumb follows the pointer; the target scrolls once, when it is let go.
    const int32_t before = value;
    const int32_t start = along(p);
    int32_t from, to;
    thumbSpan(&from, &to);
    const int32_t length = vertical ? portHeight : portWidth;
    // The distance the thumb can move, at least 1 because it is used as a divisor. With a travel
    // of 120 and a maximum of 75, a drag of 16 pixels changes the value by 10.
    const int32_t travel =
        std::max(1, length - 2 * std::min(kScrollBarWidth, length / 2) - (to - from));
    auto follow = [&](oPoint q) {
      // Always computed from the value and point at the press, so rounding errors do not add up
      // during the drag.
      setValue(before + mulDiv(along(q) - start, maximum(), travel));
    };
    while (mStillDown()) {
      follow(barPoint(host.pointer(window)));
      host.delay(kRepeatTicks);
    }
    oHostEvent up;
    follow(barPoint(host.takeMouseUp(&up) ? up.where : host.pointer(window)));
    scrollTargetBy(this, value - before);
  } else {
    sb = this;
    targetpane = target;
    partHit = part;
    // The first step happens at once, so even the shortest click moves the bar.
    ItScActionProc(this, part);
    const uint32_t pressed = host.tickCount();
    for (;;) {
      host.delay(kRepeatTicks);
      if (!mStillDown()) break;
      if (host.tickCount() - pressed < kFirstRepeatTicks) continue;
      // Repeats only while the pointer stays over the part (a page area ends at the thumb).
      if (partAt(barPoint(host.pointer(window))) == part) ItScActionProc(this, part);
    }
    oHostEvent up;
    // Takes the release event out of the host's queue; its position is not needed here.
    host.takeMouseUp(&up);
    sb = nullptr;
    targetpane = nullptr;
    partHit = 0;
  }
  mResetThePort();
}

void ItScActionProc(mScrollBar* bar, int16_t part) {
  bar->clipToZone(nullptr);
  mSetThePort(bar);
  // A page is one unit shorter than the view, so one unit of the old picture stays visible for
  // orientation.
  const int32_t step = (part == kPartPageUp || part == kPartPageDown) ? bar->visible - 1 : 1;
  const int32_t before = bar->value;
  // The direction comes from the part number: the odd parts 21 and 23 go forward, the even 20 and
  // 22 back. New part numbers must keep this parity.
  bar->setValue(before + ((part & 1) ? step : -step));
  // Passes on the change left after clamping: a page of 49 from value 74 with maximum 75 scrolls
  // the target by 1.
  scrollTargetBy(bar, bar->value - before);
}

void mScrollBar::resize(oPoint delta) {
  oPane::resize(delta);
  resetOffset();
}

void mScrollBar::repaint() {
  if (!window) return;
  mSetThePort(this);
  const oZone z = portZone;
  // A hidden bar still has to erase itself, since deactivation relies on this call to remove it.
  if (!shown) {
    eraseZone(&z);
    mResetThePort();
    present(this);
    return;
  }
  paintZone(&z, &kTrackColor);
  frameZone(&z, 1, &kThumbColor, kLineSolid, 1);
  const int32_t length = vertical ? portHeight : portWidth;
  const int32_t arrow = std::min(kScrollBarWidth, length / 2);
  const bool active = maximum() > 0;
  const oColor* ink = active ? &kArrowColor : &kDimArrowColor;
  // Arrow triangles, pointing away from the track.
  const int32_t across = (vertical ? portWidth : portHeight) / 2;
  for (int end = 0; end < 2; ++end) {
    // Centres each triangle in its arrow box: for a length of 230 the middles lie at 7 and 222.
    const int32_t mid = end == 0 ? arrow / 2 : length - arrow / 2 - 1;
    const int32_t dir = end == 0 ? -1 : 1;
    oPoint tri[3];
    for (int i = 0; i < 3; ++i) {
      // The tip lies 3 pixels outward from the middle and the base 2 pixels inward.
      const int32_t a = i == 0 ? mid + 3 * dir : mid - 2 * dir;
      const int32_t b = i == 0 ? across : i == 1 ? across - 4 : across + 4;
      tri[i] = vertical ? oPoint{z.left + b, z.top + a} : oPoint{z.left + a, z.top + b};
    }
    paintPolygon(3, tri, ink, 1, 0, 0);
  }
  if (active) {
    int32_t from, to;
    thumbSpan(&from, &to);
    oZone thumb = vertical ? oZone{z.left + 2, z.top + from, z.right - 2, z.top + to, 0, 0}
                           : oZone{z.left + from, z.top + 2, z.left + to, z.bottom - 2, 0, 0};
    paintZone(&thumb, &kThumbColor);
  }
  mResetThePort();
  present(this);
}

void mScrollBar::activateAux() {
  shown = 1;
  repaint();
}

void mScrollBar::deactivateAux() {
  shown = 0;
  repaint();
}

// ---- the grow box ----

mGrowBox::mGrowBox() = default;
mGrowBox::~mGrowBox() = default;

mGrowBox* mNewGrowBox(oPane* parent, const oZone& zone) {
  auto* box = new mGrowBox;
  box->initPane(parent, zone, oPoint{0, 0});
  // With all four edges following the parent's far corner, the box moves with it and keeps its
  // size.
  box->edgeFlags = kEdgeTopFollowsBottom | kEdgeLeftFollowsRight | kEdgeBottomFollowsBottom |
                   kEdgeRightFollowsRight;
  return box;
}

void mGrowBox::repaint() {
  if (!window) return;
  clipToZone(nullptr);
  mSetThePort(this);
  const oZone z = portZone;
  eraseZone(&z);
  oWindow* win = oWindowOf(window);
  if (win && win == oActiveWindow && portWidth > 6) {
    // Three ridges across the corner.
    startDeluxeLine(1, &kThumbColor, kLineSolid, 1);
    // A box 15 wide gets lines at k = 4, 8 and 12.
    for (int32_t k = 4; k < portWidth; k += 4) {
      moveTo(z.right - 1, z.bottom - 1 - k);
      lineTo(z.right - 1 - k, z.bottom - 1);
    }
    endLine();
  }
  mResetThePort();
  present(this);
}

// Only requests a repaint; repaint itself compares the window with oActiveWindow to decide on the
// ridges.
void mGrowBox::activateAux() { invalidate(nullptr); }
void mGrowBox::deactivateAux() { invalidate(nullptr); }

// The window keeps its size while the button is down and changes once on release. The new size is
// the old one plus the pointer's movement, held to 5..4000: a width of 300 dragged 400 to the left
// becomes 5.
void mGrowBox::click(oPoint) {
  oWindow* win = oWindowOf(window);
  if (!win) return;
  oHostBackend& host = oHost();
  mResetThePort();
  const oPoint start = host.pointer(window);
  const int32_t w0 = win->portWidth, h0 = win->portHeight;
  auto sizeFor = [&](oPoint q) {
    return oPoint{std::clamp(w0 + q.h - start.h, kMinContent, kMaxContent),
                  std::clamp(h0 + q.v - start.v, kMinContent, kMaxContent)};
  };
  while (mStillDown()) host.delay(kRepeatTicks);
  oHostEvent up;
  const oPoint size = sizeFor(host.takeMouseUp(&up) ? up.where : host.pointer(window));
  oHostWindow* hw = window;
  oZone placement = hw->placement;
  placement.right = placement.left + size.h;
  placement.bottom = placement.top + size.v;
  // The host window is placed first; the pane tree then gets the same change as a difference from
  // the size at the press.
  host.placeWindow(hw, placement);
  mExposePalettes();
  win->resize(oPoint{size.h - w0, size.v - h0});
  win->invalidate(nullptr);
}
