// Quantora: the entry point. The crash reporter watches the whole run; start-up, the loop and
// shutdown are oRunProgram's.
#include <cstdio>

#include "app/program_start.h"
#include "core/crash_reporter.h"
#include "core/errors.h"
#include "core/messages.h"
#include "platform/startup.h"

int main(int argc, char** argv) {
  // Started by the crash handler of a crashed copy: only make and open the crash page.
  if (int exitCode; oRunCrashPageMode(argc, argv, exitCode)) return exitCode;
  mCrashReporter crashReporter;
  InstallProgram();
  oSetStartupObserver([&crashReporter](const char* step) {
    // The product line is known once the messages are loaded.
    if (std::string(step) == "mInitGraphics") crashReporter.setProductVersion(oProductVersion);
  });
  try {
    return oRunProgram(argc, argv);
  } catch (const oErrorException& e) {
    // A raise outside every frame ends here; it has been logged as an assertion.
    std::fprintf(stderr, "quantora: error %d outside every error frame\n", e.code);
    return 1;
  }
}
