// The event loop: one turn after another until the program quits.
#include "platform/event_loop.h"

#include <cctype>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "core/effects.h"
#include "core/errors.h"
#include "core/memory.h"
#include "core/messages.h"
#include "platform/app_hooks.h"
#include "platform/busy.h"
#include "platform/graphics.h"
#include "platform/key_codes.h"
#include "platform/launch.h"
#include "platform/menu_model.h"

uint8_t KeepRunning = 1;
oHostEvent mTheEvent;
uint8_t mInitiateQuit = 0;
uint8_t mNotifyActive = 0;
uint32_t mSplashDialogStartTime = 0;
uint8_t oDecimalChar = '.';
int16_t mHelpMenuBareItems = 0;

namespace {
// The last menu of the menu bar's groups; higher ids are pop-up menus.
constexpr int16_t kLastMenuInBar = 191;
std::function<void()> feeder;
int32_t previousModifiers = 0;

void onQuitSignal(int signal) { oQuitSignal = signal; }

bool dueEventWaiting() {
  oHostEvent e;
  return oHost().peekEvent(0, &e);
}

// A key with Ctrl, Alt or Super goes to the menus first: the item that shows exactly this key
// and these modifiers runs, so every key a menu shows does that item.
bool offerToMenus(const oHostEvent& e) {
  const auto [menu, item] = oMenuKeyItem(e, true);
  if (menu == 0) return false;
  oCallGenMenu(menu, item);
  mAdjustCursor();
  return true;
}
}  // namespace

std::pair<int16_t, int16_t> oMenuKeyItem(const oHostEvent& e, bool enabledOnly) {
  // The key as its unshifted US character: Shift is compared as a modifier, so Alt+Shift+[
  // (whose key symbol is '{') finds the item that shows Alt+Shift+[.
  const uint32_t ch = e.keyval < 0x80 ? e.keyval : (e.key < 0x80 ? e.key : 0);
  if (ch <= ' ' || ch >= 0x7F) return {0, 0};
  const uint8_t base = oUsUnshifted(static_cast<uint8_t>(ch));
  const int up = std::toupper(base ? base : static_cast<int>(ch));
  uint8_t modifiers = 0;
  if (e.modifiers & kModShift) modifiers |= kMenuShiftModifier;
  if (e.modifiers & kModOption) modifiers |= kMenuOptionModifier;
  if (e.modifiers & kModControl) modifiers |= kMenuControlModifier;
  if (!(e.modifiers & kModCommand)) modifiers |= kMenuNoCommandModifier;
  for (const auto& [id, menu] : oAppMenus().Menus()) {
    // Only the menu bar's menus answer keys; the pop-up menus of dialogs and palettes do not.
    if ((enabledOnly && !menu.enabled) || (id > kLastMenuInBar && id != kHelpMenuID)) continue;
    for (size_t i = 0; i < menu.items.size(); ++i) {
      const oMenuItem& item = menu.items[i];
      if (item.separator || item.keyGlyph != 0 || item.key == 0 || (enabledOnly && !item.enabled))
        continue;
      const uint8_t itemBase = oUsUnshifted(item.key);
      if (item.modifiers == modifiers && std::toupper(itemBase ? itemBase : item.key) == up)
        return {id, static_cast<int16_t>(i + 1)};
    }
  }
  return {0, 0};
}

void oResetEventLoop() {
  KeepRunning = 1;
  mTheEvent = oHostEvent{};
  mInitiateQuit = mMenuBarRepaint = mNotifyActive = mCurrentContextMenu = mSplashUp = 0;
  mUseStartWindow = 0;
  mResetWindowEvents();
  mSplashDialogStartTime = 0;
  mQuitRequested = 0;
  previousModifiers = 0;
  feeder = nullptr;
}

void oSetEventFeeder(std::function<void()> f) { feeder = std::move(f); }

void oQuit() { KeepRunning = 0; }


void mInstallQuitSignals() {
  struct sigaction sa {};
  sa.sa_handler = onQuitSignal;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGINT, &sa, nullptr);
  // The end of the session hangs up on the programs it started.
  sigaction(SIGHUP, &sa, nullptr);
}

void mEndOnSignal() {
  const int signal = oQuitSignal;
  if (signal == 0) return;
  if (oApp().writeRecoveryCopies) oCatchError([] { oApp().writeRecoveryCopies(); });
  std::fflush(nullptr);
  // Ends as the signal would have ended the program: its parent sees which one.
  std::signal(signal, SIG_DFL);
  std::raise(signal);
  std::_Exit(128 + signal);
}

void mShowSplash() {
  oApp().showSplash();
  mSplashUp = 1;
  mSplashDialogStartTime = oGetTicks();
}

void mSettleSplash() {
  if (mSplashUp) oHost().settleSplash();
}

void mDisposeSplash() {
  if (!mSplashUp) return;
  mSplashUp = 0;
  oApp().disposeSplash();
}

bool mGetNextImportantEvent() {
  if (!mWeAreInFront) {
    mBackgroundDeactivate();
    if (mWorthyOfNote && !mNotifyActive) mNotifyUser();
  } else if (mNotifyActive) {
    mStopNotifyingUser();
  }
  oHostBackend& host = oHost();
  host.pump();
  // Events first, then updates (windows are drawn before a script goes on), then the script,
  // then a wait.
  bool got = dueEventWaiting() && host.nextEvent(&mTheEvent, 0);
  // A window may have left the layout of queued keys to be finished later: it is finished
  // before anything but the next plain key or a key's release (an update, the script, a click,
  // a menu, idle time) can read it.
  if (!got || !(mPlainKey(mTheEvent) || mTheEvent.kind == oHostEvent::KeyUp)) mSettleLayout();
  if (!got) got = mNextUpdate(&mTheEvent);
  if (!got && feeder) {
    feeder();
    got = dueEventWaiting() && host.nextEvent(&mTheEvent, 0);
  }
  if (!got) got = host.nextEvent(&mTheEvent, kLoopSleepTicks);
  if (!got) mTheEvent = oHostEvent{};
  else if (oApp().snoopMouse) oApp().snoopMouse(mTheEvent.where);
  mUserAnxious = 0;
  return got;
}

void mDoEvent() {
  const oHostEvent& e = mTheEvent;
  switch (e.kind) {
    case oHostEvent::MouseDown:
      mQualifyClick(e);
      if (mCursorObscured && !mIsObscured(mActivePointer())) mAdjustCursor();
      mCursorObscured = 0;
      mMouseEvent();
      break;
    case oHostEvent::KeyDown:
      if (oApp().snoopKeystrokes) oApp().snoopKeystrokes(e.key);
      mQualifyModifiers(&e);
      if ((e.modifiers & (kModCommand | kModOption | kModControl)) && offerToMenus(e)) break;
      // The key shown beside a greyed item is that item's: it does nothing while the item cannot
      // act, rather than typing or doing whatever else the key would do without the item.
      if ((e.modifiers & (kModCommand | kModOption | kModControl)) && oMenuKeyItem(e, false).first != 0) break;
      if (mHaveActiveWindow()) {
        // The pointer's shape is read from the layout, which a queued key may leave unfinished.
        if (!mKeyboardEvent()) mAdjustCursor();
        mObscureCursor(mActivePointer());
      }
      break;
    case oHostEvent::Update:
      mCheckScreenDepth();
      mUpdateEvent();
      mAdjustCursor();
      break;
    case oHostEvent::Activate:
    case oHostEvent::Deactivate:
      mActivateEvent();
      break;
    case oHostEvent::Suspend:
    case oHostEvent::Resume:
    case oHostEvent::MouseMove:
      mOSEvent();
      break;
    case oHostEvent::Resize:
      mResizeEvent();
      break;
    case oHostEvent::Close:
      mCloseEvent();
      break;
    case oHostEvent::MenuChosen:
      // An item chosen in a toolkit menu bar (or by a script's menu line).
      oCallGenMenu(static_cast<int16_t>(e.where.h), static_cast<int16_t>(e.where.v));
      mAdjustCursor();
      break;
    default:
      break;
  }
}

void mNullSituation() {
  mWindowsWork();
  if (mMenuBarRepaint && mWeAreInFront) {
    // The toolkit's menu bar mirrors the menu model; redrawing is its business.
    mMenuBarRepaint = 0;
  }
}

void ProgramEvent() {
  mErrorCountCheckup(1);
  mShowMemoryWarning();
  if (mHaveActiveWindow()) mActiveWindowIdle();
  if (mInitiateQuit || mQuitRequested) {
    mInitiateQuit = 0;
    mQuitRequested = 0;
    oDoQuit(0);
  }
  // A quit signal ends the program without questions: what changed goes to recovery copies.
  if (oQuitSignal) {
    oQuitSignal = 0;
    oDoQuit(1);
  }
  // A launch that opens files shows their windows, not the start window first: it comes only if
  // none opens.
  if (mUseStartWindow && !mFilesWaiting()) mKeepStartWindow();
  if (mHandleLaunchRequest()) return;
  // The splash does not hold a window back: the window comes to the front at once and the
  // splash goes when the first window has drawn its content (mUpdateEvent).
  if (mHaveNextActiveWindow() && mWeAreInFront) mBringNextActiveToFront();
  const bool got = mGetNextImportantEvent();
  mResetBusy();
  if (got && mTheEvent.modifiers != previousModifiers) {
    previousModifiers = mTheEvent.modifiers;
    mAdjustCursor();
  }
  if (got) {
    mDoEvent();
    if (oApp().adjustMenus) oApp().adjustMenus();
    return;
  }
  mNullSituation();
  if (oApp().adjustMenus) oApp().adjustMenus();
}

void mRunLoop() {
  mAdjustCursor();
  while (KeepRunning) {
    const int16_t code = oCatchError([] {
      while (KeepRunning) ProgramEvent();
    });
    if (code == kErrCancel) {
      oBeep(10);
    } else if (code != 0) {
      oErrorDialog(code);
    }
    oDropError();
  }
}
