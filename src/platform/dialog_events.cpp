// The modal dialog engine's hooks into the event layer.
#include "platform/dialog_events.h"

#include "platform/app_hooks.h"
#include "platform/busy.h"
#include "platform/dialog_engine.h"
#include "platform/event_loop.h"
#include "platform/key_codes.h"
#include "platform/pasteboard.h"

#include <cstring>
#include <string>

#include "core/memory.h"

namespace {
// Text copied while no clipboard could be had; pasting falls back on it.
std::string& dialogOnlyText() {
  static std::string text;
  return text;
}
}  // namespace

void mInstallDialogEngineHooks() {
  oDialogHooks& h = oDialogEngineHooks();
  h.quitSignal = mEndOnSignal;
  // A dialog's Cut, Copy and Paste use the system clipboard as plain text; without one the text
  // stays inside the program.
  h.setClipboardText = [](const std::string& s) {
    if (s.empty()) return;
    if (!oStartToCopy()) {
      if (_mThePasteboard) oCancelCopy();
      oStartCopyCount = 0;
      dialogOnlyText() = s;
      return;
    }
    char* block = static_cast<char*>(oAllocMem(s.size()));
    std::memcpy(block, s.data(), s.size());
    oSetClipboardText(block, static_cast<int32_t>(s.size()), kFlavourText, 0);
    oFlushCopy();
    dialogOnlyText().clear();
  };
  h.getClipboardText = [] {
    char* block = nullptr;
    int32_t length = 0;
    oGetClipboardText(&block, &length, kFlavourText);
    if (!block) return dialogOnlyText();
    std::string s(block, static_cast<size_t>(length));
    _oDisposeMem(block);
    return s;
  };
  h.overKeyCode = [](const oHostEvent& e) {
    bool beep = false;
    return mGetOverKeyCode(e, &beep);
  };
  // Codes below 32 (a key that gave no code) have no depiction; the engine shows "k" and the
  // code instead.
  h.depictKeystroke = [](int32_t code) {
    return (code & ~(512 | 1024)) < 32 ? std::string() : oDepictKeystroke(code);
  };
  h.initiateQuit = [] { mInitiateQuit = 1; };
  h.snoopKeystroke = [](uint8_t c) {
    if (oApp().snoopKeystrokes) oApp().snoopKeystrokes(c);
  };
  h.userAnxious = [] { return oUserAnxious(); };
  h.disposeSplash = [] { mDisposeSplash(); };
  h.drawPendingUpdates = [] {
    // The event being handled (the menu choice or key that opened the dialog) stays the
    // loop's event. A repaint that keeps invalidating ends after a round per window.
    // A dialog that a repaint opens draws nothing more.
    static bool drawing = false;
    if (drawing) return;
    struct Drawing {
      oHostEvent handled = mTheEvent;
      Drawing() { drawing = true; }
      ~Drawing() {
        mTheEvent = handled;
        drawing = false;
      }
    } scope;
    oHostEvent update;
    for (size_t round = 0; round <= oHost().frontToBack().size() && mNextUpdate(&update); ++round) {
      mTheEvent = update;
      mUpdateEvent();
    }
  };
  h.osEvent = [](const oHostEvent& e) {
    mTheEvent = e;
    mOSEvent();
  };
}
