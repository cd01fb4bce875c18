// Busy processing, cancel and cursors.
#include "platform/busy.h"

#include <climits>
#include <cstdlib>

#include "core/errors.h"
#include "platform/event_loop.h"
#include "platform/graphics.h"

// Keeps the program responsive during a long computation, which calls mTakeABreath again and
// again. At intervals that call pumps the host's events, turns the busy cursor and raises the
// cancel error. The counters here pace this work and are shared with mResetBusy and
// oResetBusyState. The rest turns events into modifier and double-click flags and remembers the
// cursor shown.
int32_t nextchecktime = -1;
uint16_t busysince = 5;
int16_t busycnt = -5;
uint16_t breathcount = 0;
uint8_t mWorthyOfNote = 0;
uint8_t mUserAnxious = 0;
// Far from real positions, so that the first click is not taken for a double one.
int32_t mLastMouseV = -1000, mLastMouseH = -1000;
uint32_t mLastMouseTime = 0;
int32_t mLastMouseModifiers = 0;
uint8_t mCursorObscured = 0;
oPoint ObscureCursorLoc{0, 0};
int32_t mLastModifiers = 0;

namespace {
oPoint lastBackgroundMouse{-30000, -30000};
// INT32_MIN means no cursor set yet, so the first mSetCursor reaches the host.
int32_t shownCursor = INT32_MIN;
bool busyCursorsLoaded = false;

bool isCancelKey(const oHostEvent& e) {
  return e.kind == oHostEvent::KeyDown && (e.modifiers & kModCommand) &&
         (e.keyval == '.' || e.key == '.');
}
// Raises 13091 when the first key waiting in the queue is a Command-period.
void raiseWaitingCancel(oHostBackend& host) {
  host.pump();
  oHostEvent e;
  // Only the first key counts: a letter typed before Command-period hides it. Nothing is removed
  // from the queue.
  for (size_t i = 0; host.peekEvent(i, &e); ++i)
    if (e.kind == oHostEvent::KeyDown) {
      if (isCancelKey(e)) oError(kErrCancel);
      return;
    }
}
}  // namespace

void oResetBusyState() {
  nextchecktime = -1;
  busysince = 5;
  busycnt = -5;
  breathcount = 0;
  mWorthyOfNote = mUserAnxious = 0;
  mShiftModifier = mOptionModifier = mCommandModifier = mControlModifier = 0;
  oDoubleClick = 0;
  mLastMouseV = mLastMouseH = -1000;
  mLastMouseTime = 0;
  mLastMouseModifiers = 0;
  mCursorObscured = 0;
  mLastModifiers = 0;
  lastBackgroundMouse = {-30000, -30000};
  // Forgets the cursor without telling the host, so the next mSetCursor is passed on even for the
  // same id.
  shownCursor = INT32_MIN;
}

int32_t mShownCursor() { return shownCursor == INT32_MIN ? kArrowCursor : shownCursor; }

void mSetCursor(int32_t id) {
  if (id == shownCursor) return;
  shownCursor = id;
  oHost().setCursor(id);
}

uint32_t oGetTicks() { return oHost().tickCount(); }

// The toolkit's caret blink is about a second; the program blinks at half that, as it always did.
uint32_t oCaretTicks() { return 32; }

// Whole division: 100 gives 5, and anything below 17 gives 0.
void oDelay(uint32_t ms) { oHost().delay(ms / 17); }

void mResetBusy() {
  busysince = 0;
  breathcount = 0;
}

void mInitRotatingCursor() {
  busyCursorsLoaded = true;
  mSetCursor(kFirstBusyCursor + kBusyCursors - 1);
}

void mBusyEvent() {
  oHostBackend& host = oHost();
  host.pump();
  oHostEvent e;
  // The index stays put after a removal, since the next event moves into its place.
  for (size_t i = 0; host.peekEvent(i, &e);) {
    if (e.kind == oHostEvent::Suspend || e.kind == oHostEvent::Resume) {
      host.removeEvent(i);
      mBusySuspendResume(e.kind == oHostEvent::Resume);
      continue;
    }
    // Mouse-downs and keys stay queued in order: the loop handles them after the computation.
    ++i;
  }
}

// Returns the tick count when called too early, otherwise the new busysince.
int32_t mTakeABreath() {
  const int32_t now = static_cast<int32_t>(oGetTicks());
  if (now <= nextchecktime) return now;
  // After work at tick 100, calls up to tick 105 return at once and 106 works again. Set before
  // the cancel check, so it holds even when that raises.
  nextchecktime = now + 5;
  oHostBackend& host = oHost();
  if (mWeAreInFront) {
    raiseWaitingCancel(host);
    // After mResetBusy the cursor first turns on the third working breath, when busysince is 2.
    if (!mInhibitClockCursor && busysince > 1 && busyCursorsLoaded)
      mSetCursor(kFirstBusyCursor + busysince % kBusyCursors);
    mBusyEvent();
    busycnt = -5;
  } else {
    const oPoint p = host.pointer(nullptr);
    if (p.h != lastBackgroundMouse.h || p.v != lastBackgroundMouse.v || host.buttonDown()) {
      busycnt = -5;
      lastBackgroundMouse = p;
    }
    if (busycnt >= 5) busycnt = 0;
    mBusyEvent();
    ++busycnt;
  }
  // Tested before the increment, so after mResetBusy this first runs on the seventh working
  // breath.
  if (busysince > 5) mWorthyOfNote = mWeAreInFront ? 0 : 1;
  ++breathcount;
  return ++busysince;
}

void oCheckCancel() {
  if (mWeAreInFront) raiseWaitingCancel(oHost());
}

// Once true, the answer stays true until mUserAnxious is cleared. The waiting click or key remains
// queued. Otherwise this takes a breath, which may raise the cancel error.
bool oUserAnxious() {
  if (mUserAnxious) return true;
  if (mWeAreInFront) {
    oHostBackend& host = oHost();
    host.pump();
    oHostEvent e;
    bool waiting = host.buttonDown();
    for (size_t i = 0; !waiting && host.peekEvent(i, &e); ++i)
      waiting = e.kind == oHostEvent::MouseDown || e.kind == oHostEvent::KeyDown;
    if (waiting) {
      mUserAnxious = 1;
      return true;
    }
  }
  mTakeABreath();
  return false;
}

void mQualifyModifiers(const oHostEvent* e) {
  // Suspend, resume and null keep the last known modifiers, from which the flags are set again.
  if (e && e->kind != oHostEvent::Suspend && e->kind != oHostEvent::Resume)
    mLastModifiers = e->modifiers;
  mShiftModifier = (mLastModifiers & kModShift) ? 1 : 0;
  mOptionModifier = (mLastModifiers & kModOption) ? 1 : 0;
  mCommandModifier = (mLastModifiers & kModCommand) ? 1 : 0;
  mControlModifier = (mLastModifiers & kModControl) ? 1 : 0;
}

void mQualifyClick(const oHostEvent& e) {
  const int32_t dv = std::abs(e.where.v - mLastMouseV), dh = std::abs(e.where.h - mLastMouseH);
  // Must run before the last click is overwritten below. As each click is stored, a quick third
  // click counts as double too.
  oDoubleClick = (dv <= kDoubleClickSlop && dh <= kDoubleClickSlop &&
                  e.when - mLastMouseTime <= mDoubleClickTime)
                     ? 1
                     : 0;
  mQualifyModifiers(&e);
  mLastMouseV = e.where.v;
  mLastMouseH = e.where.h;
  mLastMouseTime = e.when;
  mLastMouseModifiers = e.modifiers;
}

void mObscureCursor(oPoint where) {
  mSetCursor(kHiddenCursor);
  mCursorObscured = 1;
  ObscureCursorLoc = where;
}

bool mIsObscured(oPoint where) {
  if (mCursorObscured && where.h == ObscureCursorLoc.h && where.v == ObscureCursorLoc.v)
    return true;
  // Once the pointer has moved, returning to the same spot no longer counts as obscured. The
  // cursor itself is not changed here.
  mCursorObscured = 0;
  return false;
}

int32_t oCursorIdOfCode(int32_t code) {
  static constexpr int32_t cursortab[9] = {kArrowCursor, 1, 801, 802, 3, 803, 800, 804, 805};
  // Codes index the table, so 2 gives 801; codes outside 0 to 8 give the arrow.
  if (code < 0 || code > 8) return kArrowCursor;
  return cursortab[code];
}

void oSetCursorCode(int32_t code) { mSetCursor(oCursorIdOfCode(code)); }

void mFlushCPUCaches() {}
