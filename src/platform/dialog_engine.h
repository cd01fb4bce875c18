// The modal dialog engine: opens the one dialog from its template over a host dialog window,
// runs its private modal loop (other windows are repainted, never given input), turns keys
// into item hits (Return, Enter, Escape, Ctrl+period, Ctrl+Q, a button's initial, Ctrl+X, C,
// V in text items, a captured keystroke; Space, Return and the arrows on the control that holds
// the keyboard focus, which Tab moves over every control in layout order) and closes it again. Also the dialog items that draw:
// user items as ports (oDlgWidget), pop-up menus on user items, small icons.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/dialog_items.h"
#include "platform/host/host.h"
#include "platform/popup_menu.h"
#include "platform/widget.h"

// The host window kind of a dialog (a modal window, transient for the front window).
inline constexpr int32_t kDialogWindowKind = 2;

extern int16_t mOkButton, mCancelButton, mKeystrokeField;
extern int16_t mKeystrokeValue;   // the key code last captured in the keystroke field
extern void* mTheAnswerStruct;
extern int32_t oDialogStatus;     // -1 while the dialog runs; >= 0 ends the caller's loop
extern int16_t mDefaultItem;      // the item shown as the default button, 0 for none
using oUserItemProc = void (*)(int16_t item);
extern oUserItemProc useritemproc;
// The dialog's host window, or null.
extern oHostWindow* mDialogWindow;

// The Edit menu and its items that text items use inside dialogs.
inline constexpr int16_t mEditMenuID = 130, mEditMenuCut = 3, mEditMenuCopy = 4,
                         mEditMenuPaste = 7;

// What the engine needs from the event layer and the clipboard; the event loop fills them at
// start-up. Unset entries fall back to: no depiction, no key code translation (the character),
// nothing on quit, an in-memory text clipboard, a loop that goes on waiting when no event came,
// and nothing for the splash and the program's suspend and resume.
// Filled by mInstallDialogEngineHooks (platform/dialog_events.cpp), which phase one of start-up
// runs (installEffects in platform/startup.cpp); noEvent is set only while a headless event
// script runs (oEventScript::Install, platform/event_script.cpp), which answers dialogs from it.
struct oDialogHooks {
  std::function<std::string(int32_t keyCode)> depictKeystroke;  // empty when none
  std::function<int32_t(const oHostEvent&)> overKeyCode;        // the program's key code
  std::function<void()> initiateQuit;                           // quit on the next turn
  std::function<void(uint8_t c)> snoopKeystroke;                // stirs the random seeds
  std::function<std::string()> getClipboardText;                // program's character set
  std::function<void(const std::string&)> setClipboardText;
  std::function<void()> noEvent;  // the host had no event to give
  // A quit signal arrived while the dialog waits (oQuitSignal): ends the program.
  std::function<void()> quitSignal;
  std::function<bool()> userAnxious;  // a click or key is waiting
  std::function<void()> disposeSplash;  // the start-up splash goes when a dialog opens
  // The windows draw what waits to be drawn, before an alert at the end of a command comes
  // over them: what the alert is about shows as it is now, not as the command left it midway.
  std::function<void()> drawPendingUpdates;
  std::function<void(const oHostEvent&)> osEvent;  // suspend and resume while a dialog runs
};
oDialogHooks& oDialogEngineHooks();

void mInitDialogs();
void mOpenDialog(int16_t id, int16_t ok, int16_t cancel, int16_t keystroke, void* answers,
                 oPoint* position);
void mPrepareDialog();
// Shows the open dialog's window (mPrepareDialog and mRunDialog do): it opens hidden, so that
// what its set-up changes (texts, title, the size they need) is in place before it shows.
void mShowDialog();
void mRunDialog(int16_t* itemHit, oPoint* position);
// Work the open dialog does while it waits for input (a transfer in progress): run on every
// turn that brings no event. Null: none. The dialog runner sets it for its dialog.
void mSetDialogIdle(std::function<void()> idle);
void mCloseDialog();
// Gives the open dialog another title (program character set): a dialog that asks one of
// several questions names the one it asks.
void oSetDialogTitle(const char* title);
// The key and update filter; true when it decided the item hit itself.
bool mFilterProc(oHostEvent* e, int16_t* itemHit);
// The last event the dialog's filter saw (a list box reads its press from it).
const oHostEvent& mLastDialogEvent();
// Serves an event that is not the dialog's; true when it is used up.
bool ExternalEvent(const oHostEvent& e, int16_t* itemHit, oPoint* position);
// The first active button, check box or radio button whose title starts with c (a lower-case
// letter also matches its capital), after flashing it; 0 when none.
int16_t KeystrokeButton(uint8_t c);
void mDrawOKOutline(int16_t item);
void mRegisterUserItem(int16_t item, oUserItemProc proc);
// Draws a user item through the registered procedure.
void MyUserItemProc(int16_t item);
// Waits up to n times three 20-tick breaths; true as soon as a click or key is waiting.
bool oBePatient(int32_t n);
void SetupForDialog();

// A drawing port over a user item of the open dialog.
class oDlgWidget : public oWidget {
 public:
  oDlgWidget(int32_t item, const oZone& itemZone);
  virtual void getMouse(int32_t* x, int32_t* y);
  // Follows its item and the window's backing surface after the dialog was laid out again (a
  // text set after the dialog opened that needs more room moves the items and resizes the
  // window).
  void followItem();
  int32_t item;
};
oDlgWidget* mInitDlgWidget(int32_t item);

struct mDialogPopup {
  popm p;
  mDialogPopup* next;
  int32_t item;
};
extern mDialogPopup* mTheDialogPopupList;
void mInitDlgPopup(mDialogPopup* popup, int16_t item, int32_t menu, int32_t value);
void mDrawDlgPopup(mDialogPopup* popup);
void mClickDlgPopup(mDialogPopup* popup);
void oSetPopup(int32_t item, int32_t value);
int32_t oGetPopup(int32_t item);
void oEnablePopupMenuItem(int32_t item, uint8_t on);
void oSetDTextFont(int32_t item, const char* font);
void oSetDKeystroke(int32_t item, int32_t keyCode);
int16_t oGetDKeystroke();
void mDrawDlgSicn(int16_t id, int16_t item);
// Items 9, 10 and 11 of the font-problem dialog: the font's name, path and what is wrong.
void SetupFontProblemInfo();
