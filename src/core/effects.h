// User-facing effects (the beep, the standard alert dialogs, file choosers, handing a file to
// the desktop) and the clock go through hooks, so that the host layer can show them and tests
// can replace them with scripted answers.
#pragma once

#include <csignal>
#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

// A choice a file chooser offers beside the file (a menu of options below its list of files,
// as the scale of a picture): options by id (scripts name them) and label (UTF-8).
struct oFileChoice {
  struct Option {
    std::string id, label;
  };
  std::string id;
  std::string label;
  std::vector<Option> options;
  int32_t selected = 0;  // the option offered first; the option chosen after oSaveFileDialog
};

// What a file chooser is asked for.
struct oFileChooserRequest {
  bool save = false;              // a save chooser (else an open chooser)
  std::string prompt;             // UTF-8
  std::vector<std::string> patterns;  // "*.vnb" ...; empty means any file
  std::string folder;             // proposed folder (absolute path, may be empty)
  std::string name;               // proposed name (save choosers)
  std::vector<oFileChoice> choices;
  // The open chooser of a plain launch: a file another launch hands over while it is up closes
  // it (as cancelled), so that the file opens at once instead of after the chooser.
  bool givesWayToLaunch = false;
  // The option chosen of each choice, set by a chooser that shows them when the user confirms;
  // left empty, the options offered first stand.
  mutable std::vector<int32_t> chosen;
};

// Side effects the lower layers ask for (sound, alerts, file choosers, the desktop, the
// clock). Each starts as a terminal fallback (core/effects.cpp); start-up replaces beep and
// breath (installEffects, platform/startup.cpp), fileChooser on GTK
// (oInstallGtkFileChooser, platform/host/gtk/gtk_file_chooser.cpp) and alert with the
// program's alert dialog (InstallDialogSeams, app/dialog_start.cpp). openURI on GTK
// (oInstallGtkServices), now on the headless host (it follows the virtual ticks);
// openWithDesktop keeps its fallback; noteRecentFile does nothing but on GTK (GtkRecentManager,
// oInstallGtkServices); launchWaiting is start-up's (installEffects); a headless event script wraps beep and alert and records
// openWithDesktop, openURI and noteRecentFile (oEventScript::Install, platform/event_script.cpp).
struct oEffectHooks {
  // The platform beep; duration in ticks.
  std::function<void(int16_t duration)> beep;
  // Runs a standard alert (803 error, 804 information) showing code's text; returns the item hit.
  std::function<int16_t(int16_t dialogId, int16_t code, const char* text)> alert;
  // The cooperative poll of long computations: the host lets events through and raises 13091
  // (kErrCancel) when the user asked to cancel. Tests install one that counts or cancels.
  std::function<void()> breath;
  // Runs a file chooser; on confirm sets folder (absolute path) and name and returns true.
  std::function<bool(const oFileChooserRequest& request, std::string& folder, std::string& name)>
      fileChooser;
  // Opens a file or folder (absolute path) with the application the desktop assigns to it.
  std::function<void(const std::string& path)> openWithDesktop;
  // Shows a web page or a local file, given as an https or file URI, in the user's browser;
  // false when the desktop reported that it could not.
  std::function<bool(const std::string& uri)> openURI;
  // The current time (seconds since 1970, UTC).
  std::function<time_t()> now;
  // A notebook was opened or saved (absolute path): the desktop's list of recent files takes it.
  std::function<void(const std::string& path)> noteRecentFile;
  // Whether files handed over by another launch wait to be opened or printed (start-up fills
  // it from the launch requests); null: none ever waits.
  std::function<bool()> launchWaiting;
};

oEffectHooks& oEffects();
// Back to the defaults: the beep writes a bell to standard error, an alert writes its text there
// and answers 1, the breath does nothing, a file chooser cancels, opening with the desktop and
// opening a URI run xdg-open, the clock is the system's, a recent file is noted nowhere.
void oResetEffects();

void oBeep(int16_t duration);
// Called once per step of every long loop; lets events through and may raise 13091 (user
// cancel) into the innermost error frame.
void oTakeABreath();
// The default of openWithDesktop: runs "xdg-open" (found on PATH) with the path as its one
// argument, never through a shell, and waits for it.
void oSpawnXdgOpen(const std::string& path);
// The default of openURI: the same with a URI; false for any URI that is not https or file,
// when xdg-open cannot run or when it ends with a failure.
bool oSpawnXdgOpenURI(const std::string& uri);
// Whether uri is one the program opens: an https address or an absolute file URI.
bool oOpenableURI(const std::string& uri);

// The number of a quit signal that arrived (SIGTERM, SIGHUP, SIGINT), 0 while none did. Only
// the signal handler sets it; the event loop and every modal wait (dialogs, file choosers)
// look at it, so that the program ends even while something waits for the user.
extern volatile sig_atomic_t oQuitSignal;
