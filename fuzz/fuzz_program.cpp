/*
 * Starts the program headless, once per process, inside a temporary folder that is removed at
 * exit. Booting first asks for the folder, which creates it, and points the home and XDG variables
 * into it before the installers and the start-up run. The alert effects are replaced last, once
 * start-up has succeeded.
 */
#include "fuzz_program.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "app/document_hooks.h"
#include "app/engine_start.h"
#include "app/menu_start.h"
#include "core/effects.h"
#include "notebook/file_view.h"
#include "platform/startup.h"

void FuzzBootProgram() {
  static const bool booted = [] {
    // The folders the program writes to (desktop, state) stay inside the harness's own folder.
    setenv("HOME", FuzzFolder().c_str(), 1);
    setenv("XDG_STATE_HOME", (FuzzFolder() + "/state").c_str(), 1);
    setenv("XDG_DATA_HOME", (FuzzFolder() + "/data").c_str(), 1);
    InstallEngineStart();
    InstallMenuStart();
    InstallDocumentHooks();
    const int16_t code = oStartHeadless();
    if (code != 0) {
      std::fprintf(stderr, "fuzz: the program's start-up failed with %d\n", code);
      std::abort();
    }
    FuzzQuietAlerts();
    return true;
  }();
  (void)booted;
}

const std::string& FuzzFolder() {
  // Never destroyed: the exit handler that removes the folder still needs its name.
  static const std::string* folder = [] {
    // mkdtemp overwrites the six X's in place, so the string holds the real folder name
    // afterwards.
    std::string pattern = std::filesystem::temp_directory_path().string() + "/qfuzz-XXXXXX";
    if (!mkdtemp(pattern.data())) std::abort();
    auto* name = new std::string(pattern);
    std::atexit([] {
      std::error_code ignored;
      // The error_code overload reports a failed removal there instead of throwing a filesystem
      // error during exit.
      std::filesystem::remove_all(FuzzFolder(), ignored);
    });
    return name;
  }();
  return *folder;
}

void FuzzQuietAlerts() {
  oEffects().beep = [](int16_t) {};
  oEffects().alert = [](int16_t dialogId, int16_t, const char*) -> int16_t {
    return dialogId == kSaveChangesDialog ? 3 : 1;
  };
}
