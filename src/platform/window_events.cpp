// Mouse, update, activate and OS events, routed to the program's windows; idle work, the
// cursor over the panes, the notification, and the start window.
#include <cairo.h>

#include "core/effects.h"
#include "core/errors.h"
#include "core/memory.h"
#include "core/messages.h"
#include "core/trace_log.h"
#include "platform/app_hooks.h"
#include "platform/busy.h"
#include "platform/event_loop.h"
#include "platform/event_script.h"
#include "platform/graphics.h"
#include "platform/key_codes.h"
#include "platform/native_port.h"
#include "platform/pane.h"
#include "platform/window.h"

uint8_t mUseStartWindow = 0;

namespace {
oHostWindow* hostWindow(int32_t id) {
  for (oHostWindow* w : oHost().frontToBack())
    if (w->id == id) return w;
  return nullptr;
}

// An error in a window's repaint, activation or suspend handling: shown, then every window is
// closed the emergency way.
void emergencyQuit(int16_t code) {
  oErrorDialog(code);
  oDropError();
  oDoQuit(1);
}

bool isDocumentWindow(const oHostWindow* w) {
  const oWindow* win = oWindowOf(const_cast<oHostWindow*>(w));
  return win && !win->floating();
}

// The small window that stands in while no document window is open; closing it quits.
class oStartWindow : public oWindow {
 public:
  bool close() override {
    if (closingAll) return oWindow::close();
    oDoQuit(0);  // closes this window too when every window agreed
    return true;
  }
  static bool closingAll;
};
bool oStartWindow::closingAll = false;
oStartWindow* startWindow = nullptr;

uint32_t nextBlink = 0;

// Floating windows (the palette) serve the notebooks: they are hidden while no document window
// is open and shown again with the first one. The change goes into the trace.
void showFloatingWindows(bool show) {
  bool changed = false;
  for (oHostWindow* w : oHost().frontToBack())
    if (const oWindow* win = oWindowOf(w); win && win->floating() && w->visible != show) {
      oHost().showWindow(w, show);
      changed = true;
    }
  if (changed) oTrace(show ? "floating windows shown: a notebook is open" : "floating windows hidden: no notebook is open");
}
}  // namespace

void mResetWindowEvents() {
  startWindow = nullptr;
  nextBlink = 0;
}

void mKeepStartWindow() {
  if (!oDesktop && !startWindow) oInitWindows();
  bool document = false;
  for (oPane* c = oDesktop ? oDesktop->firstChild : nullptr; c; c = c->next)
    if (c != startWindow && !static_cast<oWindow*>(c)->floating()) document = true;
  showFloatingWindows(document);
  if (document && startWindow) {
    oStartWindow* w = startWindow;
    startWindow = nullptr;
    oStartWindow::closingAll = true;
    w->close();
    oStartWindow::closingAll = false;
  } else if (!document && !startWindow && KeepRunning) {
    startWindow = new oStartWindow;
    const char* title = GetOneString(632, kProgramMessages);  // the program's name
    startWindow->initWindow(title ? title : "Quantora", oZone{40, 60, 360, 60 + 120, 0, 0}, 0);
    startWindow->birth();
  }
}

void mMouseEvent() {
  const oHostEvent& e = mTheEvent;
  oHostWindow* hw = hostWindow(e.window);
  oWindow* win = oWindowOf(hw);
  // A click in a floating window leaves the window order and the active window as they are.
  if (hw && !(win && win->floating())) mBringToFront(hw);
  if (mSplashUp) {
    mDisposeSplash();
    return;
  }
  if (!win) return;
  const oPoint p = e.where;
  if (e.button == 3 || (e.modifiers & kModControl)) {
    mCurrentContextMenu = 1;
    win->rclick(p);
  } else {
    mCurrentContextMenu = 0;
    win->click(p);
  }
  mAdjustCursor();
}

bool mPlainKey(const oHostEvent& e) {
  return e.kind == oHostEvent::KeyDown && !(e.modifiers & (kModCommand | kModOption | kModControl));
}

void mSettleLayout() {
  for (oHostWindow* w : oHost().frontToBack())
    if (oWindow* win = oWindowOf(w); win && win->focused) win->focused->settleLayout();
}

bool mKeyboardEvent() {
  bool beep = false;
  const int32_t code = mGetOverKeyCode(mTheEvent, &beep);
  // A character outside the program's character set goes to the window as a two-byte
  // character; a window that takes none beeps.
  if (beep && oActiveWindow)
    if (const uint16_t unit = mTwoByteCharacter(mTheEvent)) beep = !oActiveWindow->asianKeystroke(unit);
  if (beep) oBeep(1);
  bool queued = false;
  if (code != 0 && oActiveWindow) {
    // Keys that arrived faster than they were handled (a fast typist, key repeat, a paste by
    // keys) are typed one after the other before the window is drawn again; a key's release
    // between the presses changes nothing.
    oHostEvent next;
    for (size_t i = 0; oHost().peekEvent(i, &next); ++i) {
      if (next.kind == oHostEvent::KeyUp) continue;
      queued = mPlainKey(next) && next.window == mTheEvent.window;
      break;
    }
    if (queued && oActiveWindow->focused) oActiveWindow->focused->queuedKeystroke(code);
    else oActiveWindow->keystroke(code);
    // The caret a keystroke leaves stays shown for a whole interval before it blinks.
    nextBlink = oGetTicks() + oCaretTicks();
  }
  return queued;
}

bool mNextUpdate(oHostEvent* out) {
  // Front to back, except while the splash shows: the program's own windows come before the
  // floating ones then, so the first notebook's content (which ends the splash) is not drawn
  // after the palettes that open with it.
  const std::vector<oHostWindow*> order = oHost().frontToBack();
  auto waiting = [&order](bool ownOnly) -> oHostWindow* {
    for (oHostWindow* w : order) {
      oWindow* win = oWindowOf(w);
      if (!win || !w->updateRegion || cairo_region_is_empty(w->updateRegion)) continue;
      if (!ownOnly || !win->floating()) return w;
    }
    return nullptr;
  };
  oHostWindow* w = mSplashUp ? waiting(true) : nullptr;
  if (!w) w = waiting(false);
  if (!w) return false;
  cairo_rectangle_int_t r;
  cairo_region_get_extents(w->updateRegion, &r);
  *out = oHostEvent{};
  out->kind = oHostEvent::Update;
  out->window = w->id;
  out->area = oZone{r.x, r.y, r.x + r.width, r.y + r.height, 0, 0};
  out->when = oGetTicks();
  return true;
}

void mUpdateEvent() {
  oHostWindow* hw = hostWindow(mTheEvent.window);
  oWindow* win = oWindowOf(hw);
  if (!win) return;
  mInhibitClockCursor = 1;
  // What the update repaints; invalidations made while it runs start the next update.
  cairo_region_t* region = cairo_region_copy(hw->updateRegion);
  cairo_region_subtract(hw->updateRegion, region);
  hw->updating = region;
  const int16_t code = oCatchError([win] {
    mResetThePort();
    win->repaintFrameGhost(0);
    win->repaint();
    win->repaintFrameGhost(1);
  });
  const bool stillOpen = hostWindow(mTheEvent.window) == hw;
  if (stillOpen) hw->updating = nullptr;
  cairo_region_destroy(region);
  mInhibitClockCursor = 0;
  mWorthyOfNote = 0;
  if (code != 0) emergencyQuit(code);
  // The first window of the program's own (not a palette) that shows its content ends the
  // splash.
  if (mSplashUp && code == 0 && stillOpen && !win->floating()) {
    oLogCall("splash closes as \"%s\" draws", hw->title.c_str());
    mDisposeSplash();
  }
}

void mActivateEvent() {
  oHostWindow* hw = hostWindow(mTheEvent.window);
  oWindow* win = oWindowOf(hw);
  if (!win) return;
  const bool activate = mTheEvent.kind == oHostEvent::Activate;
  const int16_t code = oCatchError([&] {
    if (!activate) {
      win->deactivate();
      mFrontmostWindow = nullptr;
    } else if (!win->floating()) {
      mFrontmostWindow = win;
      win->activate();
    } else {
      // Floating windows are never the active window: the first document window behind it
      // is activated instead.
      mFrontmostWindow = nullptr;
      bool behind = false;
      for (oHostWindow* w : oHost().frontToBack()) {
        if (w == hw) {
          behind = true;
          continue;
        }
        if (behind && isDocumentWindow(w)) {
          oWindow* doc = oWindowOf(w);
          w->highlighted = true;
          doc->activate();
          mFrontmostWindow = doc;
          break;
        }
      }
    }
  });
  if (code != 0) emergencyQuit(code);
  mAdjustCursor();
}

void mOSEvent() {
  const oHostEvent& e = mTheEvent;
  if (e.kind == oHostEvent::MouseMove) {
    // The keys held while the mouse moves decide its cursor (Ctrl over the selection).
    mQualifyModifiers(&e);
    mAdjustCursor();
    mNullSituation();
    return;
  }
  const bool resume = e.kind == oHostEvent::Resume;
  const int16_t code = oCatchError([resume] {
    if (resume) {
      if (mFrontmostWindow) {
        if (mFrontmostWindow->window) mFrontmostWindow->window->highlighted = true;
        mFrontmostWindow->activate();
      }
      mWeAreInFront = 1;
    } else {
      mFrontmostWindow = oActiveWindow;
      if (oWindow* w = oActiveWindow) {
        w->deactivate();
        if (w->window) w->window->highlighted = false;
      }
      mWeAreInFront = 0;
      if (oWindow* w = mCloseAfterDeactivate) {
        mCloseAfterDeactivate = nullptr;
        w->close();
        mFrontmostWindow = nullptr;
      }
    }
  });
  if (code != 0) emergencyQuit(code);
}

void mBusySuspendResume(bool resume) {
  if (resume) {
    if (mFrontmostWindow && mFrontmostWindow->window) mFrontmostWindow->window->highlighted = true;
    mWeAreInFront = 1;
  } else {
    mFrontmostWindow = oActiveWindow;
    if (oActiveWindow && oActiveWindow->window) oActiveWindow->window->highlighted = false;
    mWeAreInFront = 0;
  }
}

void mResizeEvent() {
  if (oHostWindow* hw = hostWindow(mTheEvent.window))
    mHostWindowResized(hw, mTheEvent.area.right - mTheEvent.area.left,
                       mTheEvent.area.bottom - mTheEvent.area.top);
  mAdjustCursor();
}

void mCloseEvent() {
  if (oWindow* win = oWindowOf(hostWindow(mTheEvent.window))) win->close();
  mAdjustCursor();
}

bool mSetOverCursor(oPane* pane, oPoint where) {
  if (mCursorObscured && mIsObscured(where)) return oHost().buttonDown();
  mCursorObscured = 0;
  const oPoint p{where.h - pane->location.left, where.v - pane->location.top};
  mQualifyModifiers();
  int32_t code = 0, value = 0;
  oZone zone{};
  pane->cursor(p, &code, &value, &zone);
  oSetCursorCode(code);
  return oHost().buttonDown();
}

void mAdjustCursor() {
  mResetBusy();
  if (!mWeAreInFront || mModalDialogOpen) return;
  oHostBackend& host = oHost();
  for (oHostWindow* hw : host.frontToBack()) {
    oWindow* win = oWindowOf(hw);
    if (!win || !hw->visible || !(win->floating() || win == oActiveWindow)) continue;
    const oPoint p = host.pointer(hw);
    if (p.h >= 0 && p.v >= 0 && p.h < win->portWidth && p.v < win->portHeight) {
      mSetOverCursor(win, p);
      return;
    }
  }
  if (mCursorObscured && mIsObscured(mActivePointer())) return;
  mCursorObscured = 0;
  mSetCursor(kArrowCursor);
}

void mActiveWindowIdle() {
  if (!oActiveWindow) return;
  const uint32_t now = oGetTicks();
  if (now < nextBlink) return;
  oActiveWindow->blink();
  nextBlink = now + oCaretTicks();
}

// The idle step of one window: its background work, unless memory is low, which ends the run.
static bool windowWork(oWindow* w) {
  mQualifyModifiers();
  bool did = true;
  if (oGotEnoughMem()) {
    did = w->background();
  } else {
    oErrorDialog(kErrNoMemoryQuit);
    oDoQuit(1);
    return true;
  }
  mAdjustCursor();
  return did;
}

bool mWindowsWork() {
  if (oActiveWindow && windowWork(oActiveWindow)) return true;
  for (oPane* c = oDesktop ? oDesktop->firstChild : nullptr; c;) {
    oPane* next = c->next;
    if (windowWork(static_cast<oWindow*>(c))) return true;
    c = next;
  }
  return false;
}

bool mHaveActiveWindow() { return oActiveWindow != nullptr; }

oPoint mActivePointer() {
  return oHost().pointer(oActiveWindow ? oActiveWindow->window : nullptr);
}

bool mHaveNextActiveWindow() { return mNextActiveWindow != nullptr; }

void mBringNextActiveToFront() {
  oWindow* w = mNextActiveWindow;
  mNextActiveWindow = nullptr;
  if (w && w->window) mBringToFront(w->window);
}

void mBackgroundDeactivate() {
  if (oActiveWindow && !(oActiveWindow->flags & kWinActiveInBackground))
    oActiveWindow->deactivate();
}

bool mCloseAllWindows(bool emergency) {
  oStartWindow::closingAll = true;
  bool all = true;
  while (oDesktop && oDesktop->firstChild) {
    auto* w = static_cast<oWindow*>(oDesktop->firstChild);
    if (w == startWindow) startWindow = nullptr;
    if (emergency) {
      w->deactivate();
      delete w;
    } else if (!w->close()) {
      all = false;
      break;
    }
  }
  oStartWindow::closingAll = false;
  return all;
}

void mNotifyUser() {
  oHost().requestAttention(true);
  mWorthyOfNote = 0;
  mNotifyActive = 1;
}

void mStopNotifyingUser() {
  oHost().requestAttention(false);
  mWorthyOfNote = 0;
  mNotifyActive = 0;
}

int32_t mFrontHostWindow() {
  if (oActiveWindow && oActiveWindow->window) return oActiveWindow->window->id;
  oHostWindow* first = nullptr;
  for (oHostWindow* w : oHost().frontToBack()) {
    if (!w->visible) continue;
    if (isDocumentWindow(w)) return w->id;
    if (!first) first = w;
  }
  return first ? first->id : 0;
}

int32_t mHostWindowByTitle(const std::string& title) {
  for (oHostWindow* w : oHost().frontToBack())
    if (w->title == title) return w->id;
  return 0;
}

std::vector<int32_t> mClosableHostWindows() {
  std::vector<int32_t> ids;
  for (oHostWindow* w : oHost().frontToBack())
    if (isDocumentWindow(w) && oWindowOf(w) != startWindow) ids.push_back(w->id);
  return ids;
}
