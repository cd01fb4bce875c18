// Busy processing: the breath that long computations call in their loops (it lets clicks and
// suspend/resume through and turns Ctrl+period into a user cancel), the modifier flags, the
// double-click test, hiding the cursor while typing, and the cursor table of the panes.
#pragma once

#include <cstdint>

#include "platform/graphics.h"
#include "platform/host/host.h"

extern int32_t nextchecktime;  // the breath does nothing until the tick count passes this
extern uint16_t busysince;     // breaths since the loop last fetched an event
extern int16_t busycnt;        // breaths since the mouse last moved in the background
extern uint16_t breathcount;
extern uint8_t mWorthyOfNote;  // a computation ran long in the background
extern uint8_t mUserAnxious;   // the user pressed a key or the mouse during long drawing
extern int32_t mLastMouseV, mLastMouseH;
extern uint32_t mLastMouseTime;
extern int32_t mLastMouseModifiers;
extern uint8_t mCursorObscured;
extern oPoint ObscureCursorLoc;
extern int32_t mLastModifiers;  // the trustworthy modifiers (host bits)

inline constexpr uint32_t mDoubleClickTime = 20;
inline constexpr int32_t kDoubleClickSlop = 6;
// Cursor ids the host knows besides the resource ids: the arrow, and none (hidden).
inline constexpr int32_t kArrowCursor = -1, kHiddenCursor = 0;
inline constexpr int32_t kFirstBusyCursor = 776, kBusyCursors = 24;
// The drag-manipulation cursor (803) while the selection is being dragged.
inline constexpr int32_t kDraggingCursor = 806;

// The breath: returns busysince, or the tick count when 5 ticks have not passed since the last
// real breath. In front, a Ctrl+period waiting in the queue raises 13091 (it stays queued).
int32_t mTakeABreath();
// Lets suspend and resume through during a computation; mouse-downs stay queued for the loop,
// keys too.
void mBusyEvent();
void mResetBusy();
// Loads the busy cursors (resource images; the last is set).
void mInitRotatingCursor();
// True when the user wants attention now: a mouse-down or key waiting, or the button down.
bool oUserAnxious();
// Raises 13091 (user cancel) when a Command-period waits in the queue while the program is in
// front: the breath's test, without its five-tick spacing (pauses look before they end).
void oCheckCancel();
// Waits ms / 17 ticks.
void oDelay(uint32_t ms);
uint32_t oGetTicks();
uint32_t oCaretTicks();
// Refreshes the four modifier flags from the trustworthy modifiers; an OS event (suspend,
// resume) keeps the previous ones.
void mQualifyModifiers(const oHostEvent* e = nullptr);
// The double-click test of a mouse-down, then the flags; the event becomes the previous click.
void mQualifyClick(const oHostEvent& e);
// Hides the cursor until the mouse moves (only with an active window); where is the pointer
// in the active window.
void mObscureCursor(oPoint where);
// True while the cursor is hidden and the pointer is still where it was hidden.
bool mIsObscured(oPoint where);
// The cursor resource id of a pane's cursor code (kArrowCursor for the arrow).
int32_t oCursorIdOfCode(int32_t code);
// Sets a cursor by id (the host is asked only when it changes).
void mSetCursor(int32_t id);
// The cursor id last set (kArrowCursor before any).
int32_t mShownCursor();
// Sets the cursor of a code (0..8).
void oSetCursorCode(int32_t code);
// Asks the pane under the pointer (where, in the pane's parent coordinates) for its cursor and
// sets it; true when the button is down.
class oPane;
bool mSetOverCursor(oPane* pane, oPoint where);
void mFlushCPUCaches();
// For tests: every busy and cursor state back to its start value.
void oResetBusyState();
