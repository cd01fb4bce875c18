// The trace log: one process-wide diagnostic stream, standard error unless a trace file has
// been installed (the crash reporter also takes it over for its crash file).
#pragma once

#include <cstdarg>
#include <cstdio>

// The trace stream; standard error at start.
extern FILE* KZDebugStream;

// Writes the formatted message, then a line feed unless the format ends in a tab (so the next
// message continues the line), then flushes.
void oTrace(const char* format, ...) __attribute__((format(printf, 1, 2)));
void oTraceV(const char* format, va_list args) __attribute__((format(printf, 1, 0)));
// The first non-null file given becomes the trace stream, unbuffered; further non-null files
// are ignored. Null closes an installed file and returns the trace to standard error.
void oTraceFile(FILE* file);
// Whether the trace goes to a file (--trace, a script's log) rather than to the terminal.
bool oTraceGoesToFile();
// For tests: closes any installed file and returns to standard error.
void oResetTraceLog();
