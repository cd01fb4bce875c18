// The program's one event loop: a turn fetches one event from the host layer and dispatches it
// by kind, or gives idle work to the windows; errors that reach the loop are reported and the
// loop goes on. Also the global state of the event layer.
#pragma once

#include <csignal>
#include <cstdint>
#include <functional>
#include <utility>

#include "platform/host/host.h"
#include "platform/window.h"

extern uint8_t KeepRunning;        // the loop runs while set; oQuit clears it
extern oHostEvent mTheEvent;       // the event being handled
extern uint8_t mInitiateQuit;      // a quit asked for inside a modal dialog
extern uint8_t mMenuBarRepaint;    // the menu bar must be redrawn (only idle and in front)
extern uint8_t mNotifyActive;      // the urgency hint is up
extern int16_t mSplashDialogID;
extern uint32_t mSplashDialogStartTime;
extern uint8_t oDecimalChar;       // '.': numbers use the C locale
extern int16_t mHelpMenuBareItems;  // the toolkit puts nothing into the Help menu
// Set by the toolkit's quit request; the next turn runs oDoQuit(0). A quit signal (SIGTERM,
// SIGINT, SIGHUP at the session's end) sets oQuitSignal instead: the next turn runs
// oDoQuit(1), which asks nothing and keeps the changes in recovery copies.
extern volatile sig_atomic_t mQuitRequested;

inline constexpr uint32_t kLoopSleepTicks = 10;

void oQuit();
// The menu bar item (menu id, item number) whose key equivalent the key-down event e is, or
// {0, 0}: the item that shows the event's key with exactly its modifiers (a typed key, without
// Ctrl, Alt or Super, is never one). enabledOnly: only enabled menus and items answer.
std::pair<int16_t, int16_t> oMenuKeyItem(const oHostEvent& e, bool enabledOnly);
// One turn of the loop.
void ProgramEvent();
// Fetches one event into mTheEvent, waiting up to 10 ticks; true when one came.
bool mGetNextImportantEvent();
void mDoEvent();
// The idle step of a turn without an event.
void mNullSituation();
// Steps 10 and 11 of start-up: the loop inside its re-armed error frame, until KeepRunning is
// cleared.
void mRunLoop();
// Called when the host queue is empty before the loop waits (the event-script runner).
void oSetEventFeeder(std::function<void()> feeder);
// The loop's hand in start-up: shows the splash and notes its time.
void mShowSplash();
// Draws the splash shown if it is mapped by now, once the start-up work that follows its
// showing is done; start-up does not wait for it.
void mSettleSplash();
void mDisposeSplash();
void mInstallQuitSignals();
// Inside a modal wait, after a quit signal (oQuitSignal): writes the recovery copies and ends
// the process by that signal. Does nothing without one.
void mEndOnSignal();
// For tests: every loop state back to its start value.
void oResetEventLoop();

// ---- Handled against the windows (window_events.cpp) ----
void mMouseEvent();
// True when the key went to the window as one of several queued for it, its layout work left
// to mSettleLayout or to the last of them.
bool mKeyboardEvent();
// A key without Ctrl, Alt or Super: it types or edits in the active window, never a menu's.
bool mPlainKey(const oHostEvent& e);
// Every window finishes the layout work that queued keys left to it.
void mSettleLayout();
void mUpdateEvent();
void mActivateEvent();
void mOSEvent();
void mResizeEvent();
void mCloseEvent();
// Suspend or resume seen by the breath: highlighting only, no activate or deactivate.
void mBusySuspendResume(bool resume);
void mAdjustCursor();
// The active window's idle (caret blink), its work, then the other windows'; true when one
// worked.
void mActiveWindowIdle();
bool mWindowsWork();
bool mHaveActiveWindow();
// The pointer in the active window's coordinates.
oPoint mActivePointer();
// A new window waiting to come to the front: bring it.
bool mHaveNextActiveWindow();
void mBringNextActiveToFront();
// In the background: the active window is told, unless it stays active in the background.
void mBackgroundDeactivate();
// An update event for the frontmost window with something to repaint; false when none has.
bool mNextUpdate(oHostEvent* out);
// While no document window is open a small start window stands in (start-up turns this on).
extern uint8_t mUseStartWindow;
void mKeepStartWindow();
void mResetWindowEvents();
// Closes every window (the stand-in quit); true when all agreed.
bool mCloseAllWindows(bool emergency);
void mNotifyUser();
void mStopNotifyingUser();
