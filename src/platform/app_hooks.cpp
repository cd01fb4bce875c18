// The application's hooks and their stand-ins.
#include "platform/app_hooks.h"

#include <cstdarg>
#include <cstdio>

#include "core/errors.h"
#include "core/not_built.h"
#include "core/trace_log.h"
#include "core/charset.h"
#include "core/resources.h"
#include "platform/dialog_templates.h"
#include "platform/event_loop.h"
#include "platform/host/host.h"

namespace {
constexpr int16_t kSplashDialog = 1046;
}  // namespace

namespace {
// Hooks given no function here, such as initEngine or adjustMenus, stay empty, and calling an
// empty one throws, so callers must test them first.
oAppHooks standIns() {
  oAppHooks h;
  h.genMenu = [](int16_t menu, int16_t item) {
    oLogCall("genMenu %d %d", menu, item);
    if (menu == 128) {
      mDoAppleMenu(item);
      return;
    }
    if (menu != 0) oMissingHook("oApp.genMenu");
  };
  // The splash shows the texts of its dialog template in a borderless window of its size.
  h.showSplash = [] {
    oLogCall("splash shown");
    oDialogTemplate t;
    // A template that fails to load means no splash, not a failed start-up.
    if (oCatchError([&] { oLoadDialogTemplate(oAppResources(), kSplashDialog, t); }) != 0) return;
    std::vector<std::string> lines;
    for (const oDialogItem& item : t.items)
      if (item.kind == kStaticTextDItem && !item.text.empty()) lines.push_back(oMacRomanToUtf8(item.text));
    oHost().showSplash(lines, t.width, t.height);
  };
  h.disposeSplash = [] {
    oHost().hideSplash();
    oLogCall("splash gone");
  };
  h.doAboutDialog = [] { oLogCall("DoAboutDialog"); };
  h.start = [] { oLogCall("oStart"); };
  h.end = [] { oLogCall("oEnd"); };
  h.doQuit = [](int16_t emergency) {
    oLogCall("oDoQuit %d", emergency);
    if (mCloseAllWindows(emergency != 0)) oQuit();
  };
  h.openFile = [](const char* name, uint8_t) {
    oLogCall("oOpenFile %s", name ? name : "(none)");
    oMissingHook("oApp.openFile");
  };
  h.printFile = [](const char* name, uint8_t) {
    oLogCall("oPrintFile %s", name ? name : "(none)");
    oMissingHook("oApp.printFile");
  };
  h.snoopMouse = [](oPoint) {};
  h.snoopKeystrokes = [](uint32_t) {};
  return h;
}
}  // namespace

// Built on the first call, so it is ready however early it is used.
oAppHooks& oApp() {
  static oAppHooks hooks = standIns();
  return hooks;
}

void oResetAppHooks() { oApp() = standIns(); }

std::vector<std::string>& oCallLog() {
  static std::vector<std::string> log;
  return log;
}

void oLogCall(const char* format, ...) {
  // Longer lines are cut to 511 characters.
  char line[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  oCallLog().emplace_back(line);
  // Passed as an argument because a file name in the line may hold a percent sign.
  oTrace("%s", line);
}

void oCallGenMenu(int16_t menu, int16_t item) { oApp().genMenu(menu, item); }
void oDoQuit(int16_t emergency) { oApp().doQuit(emergency); }
void oOpenFile(const char* name, uint8_t type) { oApp().openFile(name, type); }
void oPrintFile(const char* name, uint8_t type) { oApp().printFile(name, type); }
void oStart() { oApp().start(); }
void oEnd() { oApp().end(); }
void oDoAboutDialog() { oApp().doAboutDialog(); }

void mDoAppleMenu(int16_t item) {
  if (item == 1) oDoAboutDialog();
}
