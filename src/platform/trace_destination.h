// Where a run's trace goes: the trace log in the state folder, or the terminal when asked for
// (--trace), always as UTF-8 whatever character set a traced text was in.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

// Text bound for a UTF-8 reader (a terminal, the log file). The trace holds text in the
// program's character set (dialog texts, window titles) beside text already in UTF-8 (paths,
// the scripts' own notes): each piece written goes out as it is when it is valid UTF-8, else
// converted from the program's character set. A UTF-8 character cut at the end of a piece waits
// for the next piece (the line's end follows at once).
class oTraceUtf8 {
 public:
  std::string convert(const char* buf, size_t size);

 private:
  std::string pending_;
};

// The trace log of a run that did not ask for the trace: trace.log in the state folder. The
// previous run's log is kept beside it as trace.previous.log.
std::string oTraceLogPath();

// Makes the trace of this run go to the terminal (standard error) when toTerminal, else to the
// trace log, in UTF-8; true when it did. A trace file installed already keeps the trace, and a
// log that cannot be created leaves the trace where it was.
bool mOpenTraceDestination(bool toTerminal);
