// The line-record reader.
#include "core/line_reader.h"

#include "core/assertion_log.h"
#include "core/errors.h"
#include "core/input_streams.h"

namespace {
struct ReaderEntry {
  int key[2];
  oReaderHandler handler;
};
ReaderEntry gHandlers[kMaxReaderHandlers];
int32_t gHandlerCount = 0;

oReaderHandler findHandler(int a, int b) {
  for (int32_t i = 0; i < gHandlerCount; ++i)
    if (gHandlers[i].key[0] == a && gHandlers[i].key[1] == b) return gHandlers[i].handler;
  return nullptr;
}

// Skips the rest of the current line; false when the data ended first (a last line without a
// line end is simply the end of the data).
bool skipLine(oIStream* stream) {
  for (;;) {
    int c = stream->getChar();
    if (c < 0) return false;
    if (c == '\n') return true;
  }
}

void readRecords(oIStream* stream) {
  for (;;) {
    int a;
    do a = stream->getChar();
    while (a == '\n');
    if (a < 0) return;
    int b = stream->getChar();
    if (a == '%' && b == '%') {
      a = stream->getChar();
      b = (a < 0 || a == '\n') ? a : stream->getChar();
    }
    if (a < 0 || b < 0) return;
    bool lineEnded = a == '\n' || b == '\n';
    if (!lineEnded) {
      if (oReaderHandler handler = findHandler(a, b)) {
        handler(stream);
        continue;
      }
    }
    // Unknown record. A line shorter than a key has already ended; skipping to the next line
    // end would lose the following record.
    if (!lineEnded && !skipLine(stream)) return;
    for (;;) {
      int c = stream->getChar();
      if (c < 0) return;
      if (c != '\t' && c != ' ') {
        stream->unGetChar(c);
        break;
      }
      if (!skipLine(stream)) return;
    }
  }
}
}  // namespace

void oResetReader() { gHandlerCount = 0; }

void oInstallReaderHandler(const char* key, oReaderHandler handler) {
  if (gHandlerCount >= kMaxReaderHandlers) return;
  ReaderEntry& e = gHandlers[gHandlerCount++];
  e.key[0] = static_cast<unsigned char>(key[0]);
  e.key[1] = key[0] ? static_cast<unsigned char>(key[1]) : 0;
  e.handler = handler;
  if (gHandlerCount == kMaxReaderHandlers)
    _oAssertionFailure(__FILE__, __LINE__, "oInstallReaderHandler()");
}

int16_t oUseReader(oIStream* stream) {
  int16_t code = oCatchError([&] { readRecords(stream); });
  if (code != 0) {
    // The handler's error is the one the caller needs; a second failure while closing is not.
    oCatchError([&] { stream->close(); });
    oError(code);
  }
  stream->close();
  return 0;
}
