// The line-record reader: drives a text whose lines begin with a two-character key, handing
// each record to the handler installed for its key. Lines with unknown keys, and the
// continuation lines (starting with a tab or a blank) after them, are skipped.
#pragma once

#include <cstdint>

class oIStream;

// Reads the rest of its record from the stream.
using oReaderHandler = void (*)(oIStream* stream);

inline constexpr int32_t kMaxReaderHandlers = 64;

// Empties the handler table.
void oResetReader();
// Adds a handler for the first two characters of key. Filling the last entry reports an
// assertion; with the table full the handler is not stored.
void oInstallReaderHandler(const char* key, oReaderHandler handler);
// Reads the whole stream, dispatching records (a record may also be written "%%" + key).
// The stream is closed in every case; an error raised inside reaches the caller. Returns 0.
int16_t oUseReader(oIStream* stream);
