// The assertion log: failed checks never stop the program; they append a line that the crash
// report shows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Appends "Assertion failure (text) on (file:line)\n". The log is capped: once it holds
// kAssertionLogCap bytes, further lines are counted instead of stored.
void _oAssertionFailure(const char* file, uint32_t line, const char* text);

inline constexpr size_t kAssertionLogCap = 64 * 1024;

// Every assertion report since start (or since the last reset), followed by a count of the
// lines dropped at the cap, if any.
std::string loggedInfo();
size_t oAssertionLinesDropped();
// The stored lines in place, without copying: for the crash handler, which must not allocate.
const char* oAssertionLogData(size_t* length);
void oResetAssertionLog();

#define oAssert(cond) \
  ((cond) ? (void)0 : _oAssertionFailure(__FILE__, __LINE__, #cond))
