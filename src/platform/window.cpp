// Windows, window placement, activation and the window order.
#include "platform/window.h"

#include <algorithm>

#include "core/assertion_log.h"
#include "core/charset.h"
#include "platform/graphics.h"
#include "platform/scroll_pane.h"

// Keeps the program's windows in step with the host's: creating, ordering, activating, repainting
// and placing them. An oWindow and its host window refer to each other through window and owner,
// and the globals here record which one is active and which is to become so. Creating or deleting
// a window only notes the next active one, while mBringToFront changes order and activation
// together and keeps floating windows above documents. Placement goes through mRectifyScreenRect,
// which adds the frame and has oPlaceNewWindow fit it to the screen.
oWindow* oActiveWindow = nullptr;
oWindow* mNextActiveWindow = nullptr;
oWindow* mFrontmostWindow = nullptr;
oWindow* mCloseAfterDeactivate = nullptr;
uint8_t mSplashUp = 0;
uint8_t mModalDialogOpen = 0;

// In the order oPlaceNewWindow reads them: least width, least height, greatest width, greatest
// height. They bound the whole frame, not the content alone.
const int32_t minmaxwin[4] = {50, 30, 1024, 1024};

namespace {
oWindowHooks windowHooks;

// Distances between the palette and the window it pushes aside (entries 1 and 3 are used).
constexpr int32_t gap[4] = {2, 23, 3, 14};

// The title bar of a floating window is shorter than a document window's.
constexpr int32_t kFloatingTitleBar = 12;

int32_t titleBar() { return oHost().titleBarHeight(); }

// A program window's kind is its flags added to kProgramWindowKind, as initWindow sets it; owner
// may be read as an oWindow only when this test holds. Subtracting the base gives the flags back.
bool isProgramWindow(const oHostWindow* w) { return w && w->kind >= kProgramWindowKind; }
bool isFloatingWindow(const oHostWindow* w) {
  return isProgramWindow(w) && ((w->kind - kProgramWindowKind) & kWinFloating);
}

// The window's content on the screen becomes z (size and place), its panes follow.
void moveAndSize(oWindow* win, const oZone& z, bool toFront) {
  oHostBackend& host = oHost();
  // resize takes a change and not a size, so the old size is kept: going from 300 to 280 wide
  // passes -20.
  const int32_t oldW = win->portWidth, oldH = win->portHeight;
  host.showWindow(win->window, false);
  host.placeWindow(win->window, z);
  if (toFront) host.raiseWindow(win->window);
  host.showWindow(win->window, true);
  win->resize(oPoint{(z.right - z.left) - oldW, (z.bottom - z.top) - oldH});
}
}  // namespace

oWindowHooks& oWindowing() { return windowHooks; }

oWindow* oWindowOf(oHostWindow* w) {
  return isProgramWindow(w) ? static_cast<oWindow*>(w->owner) : nullptr;
}

oWindow::oWindow() = default;

oWindow::~oWindow() {
  if (window) {
    oHost().disposeWindow(window);
    window = nullptr;
    mResetThePort();
    if (mCloseAfterDeactivate == this) mCloseAfterDeactivate = nullptr;
    if (mNextActiveWindow == this) mNextActiveWindow = nullptr;
    // The next document window from the front comes to the front on the next loop turn.
    if (mWeAreInFront && !mNextActiveWindow)
      for (oHostWindow* w : oHost().frontToBack())
        if (isProgramWindow(w) && !isFloatingWindow(w)) {
          mNextActiveWindow = oWindowOf(w);
          break;
        }
  }
  // A window deleted without being closed must not stay the active one.
  if (oActiveWindow == this) oActiveWindow = nullptr;
  // Cleared whichever window is deleted, not only when this one was frontmost.
  mFrontmostWindow = nullptr;
}

// Fits the wished zone to the screen, makes the host window, then joins it to the pane tree under
// the desktop. The window is shown at once, but repaint draws nothing until birth is called, and
// activation is left to whoever takes up mNextActiveWindow.
void oWindow::initWindow(const char* title, const oZone& zone, uint8_t f) {
  born = 0;
  if (!oDesktop) oInitWindows();
  const bool isFloating = (f & kWinFloating) != 0;
  oZone r;
  mRectifyScreenRect(&zone, &r, isFloating);
  oHostWindowSpec spec;
  spec.title = oMacRomanToUtf8(title ? title : "");
  spec.utility = isFloating;
  spec.placement = r;
  spec.kind = f + kProgramWindowKind;
  spec.owner = this;
  oHostWindow* hw = oHost().newWindow(spec);
  initPane(oDesktop, oZone{0, 0, r.right - r.left, r.bottom - r.top, 0, 0}, oPoint{0, 0});
  // followSurface reads window, so the host window must be stored before the port can be bound to
  // its surface.
  window = hw;
  followSurface();
  if (isFloating && !mSplashUp) oHost().raiseWindow(hw);
  mFrontmostWindow = this;
  focused = nullptr;
  // With a zero origin, window coordinates and surface pixels are the same.
  originH = originV = 0;
  flags = f;
  if (f & kWinGrowBox) {
    const int32_t size = isFloating ? 5 : kScrollBarWidth;
    const oZone& d = portZone;
    mNewGrowBox(this, oZone{d.right - size, d.bottom - size, d.right, d.bottom, 0, 0});
  }
  oHost().showWindow(hw, true);
  mNextActiveWindow = this;
}

void oWindow::birth() {
  born = 1;
  invalidate(nullptr);
}

void oWindow::focus() { mBringToFront(window); }

// With a host window, only the four edges are written, in screen coordinates, and the other fields
// of out keep their values. Without one, the whole stored location is copied.
void oWindow::getLocation(oZone* out) const {
  if (window) {
    const oZone b = oHost().contentBounds(window);
    out->left = b.left;
    out->top = b.top;
    out->right = b.right;
    out->bottom = b.bottom;
  } else {
    *out = location;
  }
}

void oWindow::setTitle(const char* title) {
  if (window) oHost().setTitle(window, oMacRomanToUtf8(title ? title : ""));
}

void oWindow::getTitle(std::string* title) {
  title->clear();
  // Characters without a place in the program's character set come back as they convert.
  if (window) oUtf8ToMacRoman(window->title, *title);
}

// Only adds to the update region and draws nothing. A null z means the whole port. The 5000 by
// 5000 zone from mMaximizeWindow on a 640 by 480 surface adds just 640 by 480.
void oWindow::invalidate(const oZone* z) {
  if (!window) return;
  oZone r = z ? *z : portZone;
  oOffsetZone(&r, originH, originV);
  // The update region stays within the window (zooming invalidates a generous rectangle).
  const oZone bounds{0, 0, cairo_image_surface_get_width(window->surface),
                     cairo_image_surface_get_height(window->surface), 0, 0};
  if (!oSectZone(&r, &bounds, &r)) return;
  const cairo_rectangle_int_t rect{r.left, r.top, r.right - r.left, r.bottom - r.top};
  cairo_region_union_rectangle(window->updateRegion, &rect);
}

uint8_t oWindow::needsRepaint(const oZone* z) {
  if (!window) {
    _oAssertionFailure(__FILE__, __LINE__, "oWindow::needsRepaint(): internalwin is NULL!");
    return 0;
  }
  const int32_t w = cairo_image_surface_get_width(window->surface);
  const int32_t h = cairo_image_surface_get_height(window->surface);
  oZone r = z ? *z : oZone{0, 0, w, h, 0, 0};
  if (z) oOffsetZone(&r, originH, originV);
  if (r.right <= r.left || r.bottom <= r.top) return 0;
  const cairo_rectangle_int_t rect{r.left, r.top, r.right - r.left, r.bottom - r.top};
  // During an update the answer comes from the region being updated, and touching it in part is
  // enough. Outside an update, a zone that meets the surface at all counts as needing repaint.
  if (window->updating)
    return cairo_region_contains_rectangle(window->updating, &rect) != CAIRO_REGION_OVERLAP_OUT;
  const oZone bounds{0, 0, w, h, 0, 0};
  oZone sect;
  return oSectZone(&r, &bounds, &sect) ? 1 : 0;
}

// After a true result the window has been deleted and the caller must not use it again.
// Deactivation comes first, while the focused pane still exists to be told.
bool oWindow::close() {
  const bool ok = confirmClose();
  if (ok) {
    deactivate();
    delete this;
  }
  return ok;
}

bool oWindow::keystroke(int32_t key) { return focused ? focused->keystroke(key) : false; }

bool oWindow::asianKeystroke(uint16_t value) {
  return focused ? focused->asianKeystroke(value) : false;
}

void oWindow::blink() {
  if (focused) focused->blink();
}

// Stops at the first pane that reports work done, so the panes after it wait for a later call.
bool oWindow::background() {
  for (oPane* c = firstChild; c; c = c->next)
    if (c->background()) return true;
  return false;
}

void oWindow::repaint() {
  if (!born || !window) return;
  mSetThePort(this);
  oPane::repaint();
  mResetThePort();
  // Drawn after the panes, which would otherwise paint over the mark.
  if (flags & kWinGrowBox) {
    // The grow mark at the bottom-right corner.
    const oZone mark{portZone.right - 5, portZone.bottom - 5, portZone.right + 1,
                     portZone.bottom + 1, 0, 0};
    const oColor grey{160, 160, 160, 255};
    clipToZone(nullptr);
    paintZone(&mark, &grey);
    frameZone(&mark, 1, &oBlack, kLineSolid, 1);
    mResetThePort();
  }
  oHost().present(window, portZone);
}

void oWindow::activate() {
  if (oActiveWindow == this) return;
  // The old window is deactivated first because its deactivate sets oActiveWindow to null; done
  // after the assignment below, it would wipe out the new value.
  if (oActiveWindow) oActiveWindow->deactivate();
  oActiveWindow = this;
  if (window) window->highlighted = true;
  activateAux();
  if (focused) focused->activate();
}

// Does nothing unless this window is the active one, so repeated calls do no harm. It undoes
// activate in reverse, focused pane first, and clears oActiveWindow last, so that the handlers
// still find this window active.
void oWindow::deactivate() {
  if (oActiveWindow != this) return;
  if (focused) focused->deactivate();
  deactivateAux();
  if (window) window->highlighted = false;
  oActiveWindow = nullptr;
}

// Brings w to the front and activates it if it is a program window; any other window is raised and
// the active one is deactivated. Returns 0 only when w is already the first visible document, is
// active and has no foreign window above it.
int32_t mBringToFront(oHostWindow* w) {
  oHostBackend& host = oHost();
  mResetThePort();
  if (!isProgramWindow(w)) {
    host.raiseWindow(w);
    if (oActiveWindow) {
      if (oActiveWindow->window) oActiveWindow->window->highlighted = false;
      oActiveWindow->deactivate();
    }
    mFrontmostWindow = nullptr;
    return 1;
  }
  oWindow* win = oWindowOf(w);
  oHostWindow* foreign = nullptr;
  oHostWindow* lastFloating = nullptr;
  oHostWindow* firstDocument = nullptr;
  // Looks from the front down to the first visible document, noting the rearmost floating window
  // and any foreign window above it. A floating w skips the search, so the three pointers stay
  // null and it takes the plain raise below.
  if (!isFloatingWindow(w)) {
    for (oHostWindow* x : host.frontToBack()) {
      if (!x->visible) continue;
      if (!isProgramWindow(x)) {
        foreign = x;
      } else if (isFloatingWindow(x)) {
        lastFloating = x;
      } else {
        firstDocument = x;
        break;
      }
    }
    // Lifts the floating window over the foreign one, so that placing w behind it also brings w
    // above the foreign window.
    if (foreign && lastFloating) host.raiseWindow(lastFloating);
  }
  if (w == firstDocument && win == oActiveWindow && !foreign) return 0;
  if (!lastFloating) {
    mFrontmostWindow = win;
    host.raiseWindow(w);
    win->activate();
    return 1;
  }
  // Floating windows stay in front: the window goes directly behind the last of them.
  if (oWindow* doc = oWindowOf(firstDocument); doc && doc == oActiveWindow) {
    firstDocument->highlighted = false;
    doc->deactivate();
  }
  // From front to back, F1, F2, D1, D2 with D2 brought forward becomes F1, F2, D2, D1: F2 is the
  // last floating window, and D1 was deactivated just before.
  host.placeBehind(w, lastFloating);
  mFrontmostWindow = win;
  mResetThePort();
  w->highlighted = true;
  win->activate();
  win->repaintFrameGhost(0);
  win->repaint();
  win->repaintFrameGhost(1);
  return 1;
}

void mExposePalettes() {
  if (!oDesktop) return;
  for (oPane* c = oDesktop->firstChild; c; c = c->next) {
    // The cast relies on every child of the desktop being an oWindow. Each one raised goes above
    // those before it, so the last floating child ends up on top.
    auto* win = static_cast<oWindow*>(c);
    if (!win->floating() || !win->window) continue;
    oHost().raiseWindow(win->window);
    if (!win->window->highlighted && mWeAreInFront) win->window->highlighted = true;
  }
}

void mMaximizeWindow(oHostWindow* w, int16_t) {
  oHost().toggleMaximized(w);
  // The toggled window may now cover the floating ones, so they are raised again.
  mExposePalettes();
  if (oWindow* win = oWindowOf(w)) {
    const oZone all{0, 0, 5000, 5000, 0, 0};
    win->invalidate(&all);
  }
}

void mAdjustZoomState(oWindow*) {}
void mDrawMemBarGraph() {}

void mHostWindowResized(oHostWindow* w, int32_t width, int32_t height) {
  oWindow* win = oWindowOf(w);
  if (!win) return;
  // At least one pixel keeps the surface from being empty, and 32000 stays below cairo's limit of
  // 32767 pixels a side for image surfaces.
  width = std::clamp(width, 1, 32000);
  height = std::clamp(height, 1, 32000);
  // The surface is replaced before the panes are resized, so that nothing they do is meant for the
  // old one.
  oResizeBackingSurface(w, width, height);
  w->placement.right = w->placement.left + width;
  w->placement.bottom = w->placement.top + height;
  win->resize(oPoint{width - win->portWidth, height - win->portHeight});
  win->invalidate(nullptr);
}

// Gives the work area around the active window when that window is visible, else the host's
// general work area, so the answer can change with activation.
void mGetScreenRect(oZone* out) {
  if (oActiveWindow && oActiveWindow->window && oActiveWindow->window->visible) {
    *out = oHostWorkAreaAt(oHost().contentBounds(oActiveWindow->window));
    return;
  }
  mGetOldScreenRect(out);
}

void mGetOldScreenRect(oZone* out) { *out = oHost().workArea(); }

oZone oGetScreenRect() {
  oZone z;
  mGetScreenRect(&z);
  return z;
}

bool mTestForScreenMaxSize(oPoint size) {
  const oZone s = oGetScreenRect();
  return s.right < size.h || s.bottom < size.v;
}

// Turns a content zone into a frame, has it fitted, then takes the same margins off again: a
// content from 100 to 500 across is placed as 98 to 503. Without a zone the screen itself is the
// wish. out is written last, so it may be the same object as zone, as in MakeRoomForPalette.
void mRectifyScreenRect(const oZone* zone, oZone* out, bool floating) {
  const int32_t m = floating ? kFloatingTitleBar : titleBar();
  oZone screen;
  if (zone)
    screen = oHostWorkAreaAt(*zone);
  else
    mGetScreenRect(&screen);
  oZone frame{0, 0, 0, 0, 0, 0};
  if (zone) frame = oZone{zone->left - 2, zone->top - m, zone->right + 3, zone->bottom + 3, 0, 0};
  oZone placed;
  oPlaceNewWindow(&screen, nullptr, zone ? &frame : nullptr, &placed, minmaxwin);
  *out = oZone{placed.left + 2, placed.top + m, placed.right - 3, placed.bottom - 3, 0, 0};
}

// Shrinks the screen by the strip to keep clear, moves the wish into what is left, cuts off what
// still sticks out, then applies the size limits. The limits come last, so a least size can reach
// beyond the area.
void oPlaceNewWindow(const oZone* screen, const oZone* keepClear, const oZone* wish,
                     oZone* result, const int32_t limits[4]) {
  oZone a = *screen;
  if (keepClear) {
    const oZone& k = *keepClear;
    const int32_t sh = (screen->left + screen->right) / 2, sv = (screen->top + screen->bottom) / 2;
    // A wide strip takes away the top or the bottom, a tall one the left or the right, by the half
    // of the screen its middle lies in. A strip from 0 to 40 down an 800 high screen has its
    // middle at 20, so the area starts at 40. A square one changes nothing.
    if (k.right - k.left > k.bottom - k.top) {
      if ((k.top + k.bottom) / 2 < sv)
        a.top = k.bottom;
      else
        a.bottom = k.top;
    } else if (k.bottom - k.top > k.right - k.left) {
      if ((k.left + k.right) / 2 >= sh)
        a.right = k.left;
      else
        a.left = k.right;
    }
  }
  oZone z = wish ? *wish : *screen;
  // Shifting up before down lets the top edge win when the wish is too tall. In an area from 0 to
  // 700, a wish from 100 to 900 moves to -100 to 700, then to 0 to 800, and is cut at 700.
  if (z.bottom > a.bottom) oOffsetZone(&z, 0, a.bottom - z.bottom);
  if (z.top < a.top) oOffsetZone(&z, 0, a.top - z.top);
  z.bottom = std::min(z.bottom, a.bottom);
  if (z.right > a.right) oOffsetZone(&z, a.right - z.right, 0);
  if (z.left < a.left) oOffsetZone(&z, a.left - z.left, 0);
  z.right = std::min(z.right, a.right);
  z.bottom = z.top + std::clamp(z.bottom - z.top, limits[1], limits[3]);
  z.right = z.left + std::clamp(z.right - z.left, limits[0], limits[2]);
  *result = z;
}

void mCenterDialog(int16_t, oPoint*) {
  // Dialog templates carry no position of their own: the point stays as given.
}

void mCenterPosition(oPoint* out) {
  const oZone s = oGetScreenRect();
  // On a 1200 by 900 work area starting at 0, 0 this gives 600 - 165 = 435 across and 300 - 100 =
  // 200 down.
  out->h = (s.left + s.right) / 2 - 165;
  out->v = (2 * s.top + s.bottom) / 3 - 100;
}

// Fits the palette's zone to the screen, writing the result back to p, then moves one edge of the
// active document window out of its way. Floating windows are never pushed aside.
void MakeRoomForPalette(oZone* p) {
  mRectifyScreenRect(p, p, true);
  oWindow* win = oActiveWindow;
  if (!win || !win->window || win->floating()) return;
  oZone w;
  win->getLocation(&w);
  const oZone before = w;
  // Only windows that share columns with the palette are changed. With a palette from 600 to 700
  // and a window from 60 to 650, the first test fails as 723 is below the window, and the second
  // cuts the bottom to 600 - 14 = 586. In the first case the new top follows from the palette's
  // height, not from its position.
  if (p->left < w.right && p->right > w.left) {
    if (w.top < p->bottom + gap[1] && p->bottom + gap[1] < w.bottom)
      w.top = (p->bottom - p->top) + gap[1] + titleBar() + 20;
    else if (w.bottom > p->top - gap[3] && w.top < p->top - gap[3])
      w.bottom = p->top - gap[3];
  }
  if (w.top == before.top && w.bottom == before.bottom) return;
  moveAndSize(win, w, true);
  // The content moved on the screen: the backing surface no longer shows it.
  win->invalidate(nullptr);
}

// Lets the active document window grow into the place of a palette at p. The old edges are not
// remembered; the new ones are worked out from p alone.
void FillInBehindPalette(const oZone* p) {
  oWindow* win = oActiveWindow;
  if (!win || !win->window || win->floating()) return;
  oZone w;
  win->getLocation(&w);
  const oZone before = w;
  if (p->left < w.right && p->right > w.left) {
    // The 50 pixels of slack accept a window whose edge lies near the gap left for the palette. A
    // window from 60 to 586 with a palette from 600 to 700 fails the first test, as 586 is not
    // past 673, passes the second, as 586 is past 536 and 60 is above 386, and grows down to 700.
    // The 12 matches kFloatingTitleBar, so in the first case the document's title bar starts where
    // the palette's did.
    if (p->bottom + gap[1] + 50 > w.top && w.bottom > p->bottom + gap[1] - 50)
      w.top = p->top + titleBar() - 12;
    else if (w.bottom > p->top - gap[3] - 50 && w.top < p->top - gap[3] - 200)
      w.bottom = p->bottom;
  }
  if (w.top == before.top && w.bottom == before.bottom) return;
  moveAndSize(win, w, false);
  oHost().raiseWindow(win->window);
  win->invalidate(nullptr);
}
