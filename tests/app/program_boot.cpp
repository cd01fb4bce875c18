/*
 * Starts the whole program inside the calling process and then feeds it input. The boot makes a
 * temporary folder, points the environment at it, installs the hooks, starts headless and then
 * replaces the beep and alert effects. The folder's name is shared with the exit handler and
 * BootedHome, which aborts before a boot. Posted keys wait in the host's queue until the loop
 * runs.
 */
#include "program_boot.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "app/document_hooks.h"
#include "app/engine_start.h"
#include "app/menu_start.h"
#include "core/effects.h"
#include "notebook/file_view.h"
#include "platform/event_loop.h"
#include "platform/host/host.h"
#include "platform/startup.h"
#include "platform/window.h"

namespace {

// Never destroyed: the exit handler that removes the folder still needs its name.
const std::string* home = nullptr;

void MakeHome(const char* name) {
  std::string pattern = (std::filesystem::temp_directory_path() / name).string() + "-XXXXXX";
  // mkdtemp overwrites the X's in place, so pattern holds the real folder name afterwards.
  if (!mkdtemp(pattern.data())) {
    std::fprintf(stderr, "%s: no private folder for the program: %s\n", name, pattern.c_str());
    std::abort();
  }
  home = new std::string(pattern);
  std::atexit([] {
    // With an error code, a failed removal cannot throw out of the exit handler, which would
    // terminate the process.
    std::error_code ignored;
    std::filesystem::remove_all(*home, ignored);
  });
}

}  // namespace

void BootProgramHeadless(const char* name) {
  // The static's initializer runs once, so the name given by a later call is ignored.
  static const bool booted = [name] {
    MakeHome(name);
    // The folders the program writes to (desktop, data, state) stay inside the private home.
    setenv("HOME", home->c_str(), 1);
    setenv("XDG_DATA_HOME", (*home + "/data").c_str(), 1);
    setenv("XDG_STATE_HOME", (*home + "/state").c_str(), 1);
    setenv("FONTCONFIG_FILE", QUANTORA_FIXTURES "/fonts.conf", 1);
    InstallEngineStart();
    InstallMenuStart();
    InstallDocumentHooks();
    if (const int16_t code = oStartHeadless(); code != 0) {
      std::fprintf(stderr, "%s: the program's start-up failed with %d\n", name, code);
      std::abort();
    }
    QuietAlerts();
    return true;
  }();
  (void)booted;
}

const std::string& BootedHome() {
  if (!home) {
    std::fputs("BootedHome: the program was not booted\n", stderr);
    std::abort();
  }
  return *home;
}

void QuietAlerts() {
  oEffects().beep = [](int16_t) {};
  oEffects().alert = [](int16_t dialogId, int16_t, const char*) -> int16_t {
    return dialogId == kSaveChangesDialog ? 3 : 1;
  };
}

void RunLoopUntilQuiet() {
  while (mGetNextImportantEvent()) mDoEvent();
}

oWindow* WindowOf(FileView* view) {
  // Climbs until the parent is null, the desktop or the pane itself; the cast below is unchecked,
  // so view must already sit in a window.
  oPane* p = view;
  while (p->parent && p->parent != oDesktop && p->parent != p) p = p->parent;
  return static_cast<oWindow*>(p);
}

void PostKey(FileView* view, char c) {
  oHostEvent e;
  e.kind = oHostEvent::KeyDown;
  // Through uint8_t, '\xB9' becomes 185; where char is signed it would otherwise widen to -71.
  e.key = e.keyval = static_cast<uint8_t>(c);
  e.window = WindowOf(view)->window->id;
  e.when = oHost().tickCount();
  oHost().postEvent(e);
}
