// The modal dialog engine's hooks into the event layer.
#include "platform/dialog_events.h"

#include "platform/app_hooks.h"
#include "platform/busy.h"
#include "platform/dialog_engine.h"
#include "platform/event_loop.h"
#include "platform/key_codes.h"

void mInstallDialogEngineHooks() {
  oDialogHooks& h = oDialogEngineHooks();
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
  h.osEvent = [](const oHostEvent& e) {
    mTheEvent = e;
    mOSEvent();
  };
}
