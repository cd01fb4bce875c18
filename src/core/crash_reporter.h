// The crash reporter: when the program is killed by a fatal signal, a handler writes the signal,
// a stack trace, the product line, the machine and the assertion log to a crash file in the
// state folder, starts the program again in a crash-page mode that fills an HTML page from the
// shipped template and opens it, and lets the signal end the program.
#pragma once

#include <cstdint>
#include <string>

#include "core/filename.h"

class CrashReporter {
 public:
  std::string productVersion;  // product name, version and build
  std::string crashReport;     // the crash file's own part: signal and stack trace
  std::string platformInfo;    // the machine
  std::string dumpfileInfo;    // no dump files here: stays empty
  std::string loggedInfo;      // the assertion log
  oFilename pageTemplate;      // CrashPage/crash.html of the shipped data folder
  oFilename report;            // the generated page

  // Appends the file's contents to crashReport.
  void AttachCrashReportFile(const oFilename& name);
  // Fills the template into a new KZCrashReport-XXXXXX.html in the state folder: 1, or -1 when
  // the template cannot be read or the page cannot be written.
  int32_t GenerateCrashReport();
  // Opens the page with the desktop's application (the open-with-desktop hook).
  void SendCrashReport();
  // The page text: every "$productVersion$", "$platformInfo$", "$crashReport$" and
  // "$loggedInfo$" escaped for HTML, "$dumpfileInfo$" as it stands, "<!-- BASE -->" a base
  // element pointing at the template, so the page finds its images beside it.
  std::string FillCrashPage(const std::string& text) const;
};

// The one reporter, made by the main routine before any other start-up step that can fail.
// Construction prepares everything the signal handler needs (it must not allocate or format),
// then installs it for SIGSEGV, SIGBUS, SIGILL, SIGFPE and SIGABRT.
class mCrashReporter : public CrashReporter {
 public:
  mCrashReporter();
  // Puts the previous handlers back.
  ~mCrashReporter();
  mCrashReporter(const mCrashReporter&) = delete;
  mCrashReporter& operator=(const mCrashReporter&) = delete;

  // The product line, once the messages are loaded.
  void setProductVersion(const std::string& text);
};

extern mCrashReporter* g_CrashReporter;

// "System: ...", "Processor: ..." and "Memory: ..." lines from uname, /proc/cpuinfo and
// /proc/meminfo (no serial numbers, no shell).
std::string oDescribePlatform();
// The handler's first line for a signal.
const char* oCrashHeader(int signal);

// The whole output of a fixed shell command, with each line's final line feed removed when
// asked; empty when it cannot be started. Never pass it text from outside.
std::string cmd2str(const char* command, bool stripNewlines);

// The crash-page mode: when argv asks for it ("--quantora-crash-page CRASHFILE TEMPLATE"),
// builds the page from the crash file, opens it and returns true with the exit code set.
bool oRunCrashPageMode(int argc, char** argv, int& exitCode);
inline constexpr const char* kCrashPageOption = "--quantora-crash-page";

// For tests: splits a crash file into its sections (crashReport, productVersion, platformInfo,
// loggedInfo).
void oReadCrashFile(CrashReporter& reporter, const std::string& contents);
