// The assertion log.
#include "core/assertion_log.h"

#include <cstdio>

namespace {
// Holds whole entries only, at most kAssertionLogCap bytes together.
std::string gLog;
size_t gDropped = 0;
}  // namespace

void _oAssertionFailure(const char* file, uint32_t line, const char* text) {
  char buf[64];
  std::string entry = "Assertion failure (";
  entry += text ? text : "";
  entry += ") on (";
  entry += file ? file : "";
  // Only the line number passes through buf, so long paths and conditions stay whole.
  snprintf(buf, sizeof buf, ":%u)\n", static_cast<unsigned>(line));
  entry += buf;
  // A long entry can be dropped while a shorter, later one still fits.
  if (gLog.size() + entry.size() > kAssertionLogCap) {
    ++gDropped;
    return;
  }
  gLog += entry;
}

std::string loggedInfo() {
  if (gDropped == 0) return gLog;
  char buf[80];
  // Added to the returned copy, not to gLog, so repeated calls don't accumulate counts.
  snprintf(buf, sizeof buf, "(%zu more assertion failures not logged)\n", gDropped);
  return gLog + buf;
}

size_t oAssertionLinesDropped() { return gDropped; }

const char* oAssertionLogData(size_t* length) {
  *length = gLog.size();
  // Valid until the next stored failure or reset; leaves out the dropped count.
  return gLog.data();
}

void oResetAssertionLog() {
  gLog.clear();
  gDropped = 0;
}
