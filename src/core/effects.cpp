// Default user-facing effects, used until the host layer installs its own.
#include "core/effects.h"

#include "core/charset.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdio>

extern char** environ;

namespace {
// Runs xdg-open with arg as its one argument (never through a shell) and waits for it; its exit
// status, -1 when it could not run or did not end normally.
int spawnXdgOpen(std::string arg) {
  char program[] = "xdg-open";
  char* argv[] = {program, arg.data(), nullptr};
  pid_t pid;
  if (posix_spawnp(&pid, program, nullptr, nullptr, argv, environ) != 0) {
    fprintf(stderr, "quantora: cannot run xdg-open\n");
    return -1;
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
}  // namespace

void oSpawnXdgOpen(const std::string& path) {
  // An absolute path never starts with "-", so it cannot be taken for an option; anything else
  // is made relative to the current folder explicitly.
  spawnXdgOpen((!path.empty() && path[0] == '/') ? path : "./" + path);
}

bool oOpenableURI(const std::string& uri) {
  // Only the two schemes the program's own pages use; either prefix also keeps the argument
  // from being read as an option.
  return uri.rfind("https://", 0) == 0 || uri.rfind("file:///", 0) == 0;
}

bool oSpawnXdgOpenURI(const std::string& uri) { return oOpenableURI(uri) && spawnXdgOpen(uri) == 0; }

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
  h.openURI = oSpawnXdgOpenURI;
  h.now = [] { return time(nullptr); };
  // Without the toolkit there is no desktop list of recent files to add to.
  h.noteRecentFile = [](const std::string&) {};
  return h;
}

// Made on first use and never destroyed, so that code running at exit still finds them.
oEffectHooks* effectHooks = nullptr;
}  // namespace

oEffectHooks& oEffects() {
  if (!effectHooks) effectHooks = new oEffectHooks(defaults());
  return *effectHooks;
}

void oResetEffects() { oEffects() = defaults(); }

void oBeep(int16_t duration) {
  if (oEffects().beep) oEffects().beep(duration);
}

// Called for every character a notebook reading types: the hooks are looked up once, without
// a call once they exist.
void oTakeABreath() {
  const oEffectHooks& hooks = effectHooks ? *effectHooks : oEffects();
  if (hooks.breath) hooks.breath();
}
