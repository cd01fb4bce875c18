// The dialog engine's hook slots by name.
#include "app/hook_slots.h"
#include "app/dialog_runner.h"
#include "platform/dialog_engine.h"

// Appends the slots of two dialog tables to the caller's vector, leaving the entries already there
// in place. HookSlots calls it partway through its own list, and the 15 entries added here, none
// of them optional, are all expected to be filled.
void AddDialogHookSlots(std::vector<oHookSlot>& out) {
  AddHookSlots<oDialogHooks, kHookFunction>(out, {
      HOOK_SLOT(oDialogEngineHooks, depictKeystroke), HOOK_SLOT(oDialogEngineHooks, overKeyCode),
      HOOK_SLOT(oDialogEngineHooks, initiateQuit), HOOK_SLOT(oDialogEngineHooks, snoopKeystroke),
      HOOK_SLOT(oDialogEngineHooks, getClipboardText),
      HOOK_SLOT(oDialogEngineHooks, setClipboardText), HOOK_SLOT(oDialogEngineHooks, noEvent),
      HOOK_SLOT(oDialogEngineHooks, userAnxious), HOOK_SLOT(oDialogEngineHooks, disposeSplash),
      HOOK_SLOT(oDialogEngineHooks, drawPendingUpdates),
      HOOK_SLOT(oDialogEngineHooks, osEvent), HOOK_SLOT(oDialogEngineHooks, quitSignal)});
  // A second table with its own size check: its three entries cannot make up for one missing
  // above.
  AddHookSlots<oStarterDialogHooks, kHookFunction>(out, {
      HOOK_SLOT(StarterDialogHooks, InitStarterListBox), HOOK_SLOT(StarterDialogHooks, InitStarterDlg),
      HOOK_SLOT(StarterDialogHooks, ClickStarterListBox)});
}
