// Mouse, update, activate and OS events, routed to the program's windows.
// (Stand-in until the window layer is in: no program windows.)
#include "platform/busy.h"
#include "platform/event_loop.h"
#include "platform/event_script.h"
#include "platform/graphics.h"
#include "platform/key_codes.h"
#include "core/effects.h"

void mMouseEvent() { mDisposeSplash(); }
void mKeyboardEvent() {}
void mUpdateEvent() {}
void mActivateEvent() {}
void mOSEvent() {
  if (mTheEvent.kind == oHostEvent::Resume) mWeAreInFront = 1;
  if (mTheEvent.kind == oHostEvent::Suspend) mWeAreInFront = 0;
}
void mResizeEvent() {}
void mCloseEvent() {}
void mBusySuspendResume(bool resume) { mWeAreInFront = resume ? 1 : 0; }
void mAdjustCursor() { mResetBusy(); }
void mActiveWindowIdle() {}
bool mWindowsWork() { return false; }
bool mHaveActiveWindow() { return false; }
oPoint mActivePointer() { return oHost().pointer(nullptr); }
bool mHaveNextActiveWindow() { return false; }
void mBringNextActiveToFront() {}
void mBackgroundDeactivate() {}
void mPostUpdates() {}
bool mCloseAllWindows(bool) { return true; }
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
int32_t mFrontHostWindow() { return 0; }
int32_t mHostWindowByTitle(const std::string&) { return 0; }
