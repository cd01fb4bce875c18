// Default user-facing effects, used until the host layer installs its own.
#include "core/effects.h"

#include "core/charset.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdio>

extern char** environ;

void oSpawnXdgOpen(const std::string& path) {
  // An absolute path never starts with "-", so it cannot be taken for an option; anything else
  // is made relative to the current folder explicitly.
  std::string arg = (!path.empty() && path[0] == '/') ? path : "./" + path;
  char program[] = "xdg-open";
  char* argv[] = {program, arg.data(), nullptr};
  pid_t pid;
  if (posix_spawnp(&pid, program, nullptr, nullptr, argv, environ) != 0) {
    fprintf(stderr, "quantora: cannot run xdg-open\n");
    return;
  }
  int status;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

volatile sig_atomic_t oQuitSignal = 0;

namespace {
oEffectHooks defaults() {
  oEffectHooks h;
  h.beep = [](int16_t) { fputc('\a', stderr); };
  h.alert = [](int16_t dialogId, int16_t code, const char* text) -> int16_t {
    // Message texts are Mac Roman inside; the terminal reads UTF-8.
    fprintf(stderr, "[alert %d] %s (%d)\n", dialogId, oMacRomanToUtf8(text ? text : "").c_str(),
            code);
    return 1;
  };
  h.fileChooser = [](const oFileChooserRequest&, std::string&, std::string&) { return false; };
  h.openWithDesktop = oSpawnXdgOpen;
  h.now = [] { return time(nullptr); };
  return h;
}
}  // namespace

oEffectHooks& oEffects() {
  static oEffectHooks hooks = defaults();
  return hooks;
}

void oResetEffects() { oEffects() = defaults(); }

void oBeep(int16_t duration) {
  if (oEffects().beep) oEffects().beep(duration);
}

void oTakeABreath() {
  if (oEffects().breath) oEffects().breath();
}
