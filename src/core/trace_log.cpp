// The trace log.
#include "core/trace_log.h"

#include <cstring>

// Sends trace messages to one shared stream, with a flag recording whether an installed file must
// be closed on reset.
FILE* KZDebugStream = stderr;

namespace {
bool gTraceFileInstalled = false;
}  // namespace

void oTraceV(const char* format, va_list args) {
  FILE* f = KZDebugStream;
  vfprintf(f, format, args);
  size_t n = strlen(format);
  // Tests the format, not the output: a tab supplied by an argument still gets a line feed.
  if (n == 0 || format[n - 1] != '\t') fputc('\n', f);
  fflush(f);
}

void oTrace(const char* format, ...) {
  va_list args;
  va_start(args, format);
  oTraceV(format, args);
  va_end(args);
}

void oTraceFile(FILE* file) {
  if (file) {
    if (gTraceFileInstalled) return;
    setvbuf(file, nullptr, _IONBF, 0);
    KZDebugStream = file;
    gTraceFileInstalled = true;
    return;
  }
  // Without this check, a reset with no file installed would close the default stderr.
  if (!gTraceFileInstalled) return;
  fclose(KZDebugStream);
  KZDebugStream = stderr;
  gTraceFileInstalled = false;
}

bool oTraceGoesToFile() { return gTraceFileInstalled; }

void oResetTraceLog() { oTraceFile(nullptr); }
