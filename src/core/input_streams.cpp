// Input streams: the shared reading operations and the memory stream.
#include "core/input_streams.h"

#include <cstring>

#include "core/assertion_log.h"
#include "core/errors.h"

void oIStream::unGetChar(int c) {
  // Lets a caller push back whatever getChar returned without testing for the end of the data.
  if (c < 0) return;
  // A seventeenth waiting character is reported and dropped; the sixteen already held stay intact.
  if (pushedCount == kPushBackDepth) {
    _oAssertionFailure(__FILE__, __LINE__, "unGetChar");
    return;
  }
  pushed[pushedCount++] = c;
}

int32_t oIStream::getText(char* buffer, int32_t n, int32_t& got) {
  got = 0;
  while (got < n) {
    int c = getChar();
    if (c < 0) break;
    buffer[got++] = static_cast<char>(c);
  }
  return got;
}

void oIStream::getBinary(void*, int32_t, int32_t& got) {
  got = 0;
  _oAssertionFailure(__FILE__, __LINE__, "oIStream::getBinary");
}

// The stream must have been created with new, and no pointer to it may be used afterwards.
void oIStream::close() { delete this; }

int32_t oIStream::getLine(char* buffer, int32_t size, int delimiter) {
  if (size <= 0) return 0;
  int32_t stored = 0;
  // One byte is reserved for the zero. When the buffer fills first, the rest of the line,
  // delimiter included, stays unread for the next call. A result of 0 can mean an empty line or
  // the end of the data.
  while (stored < size - 1) {
    int c = getChar();
    if (c < 0 || c == delimiter) break;
    buffer[stored++] = static_cast<char>(c);
  }
  buffer[stored] = 0;
  return stored;
}

int32_t oIStream::getInt() {
  int c = getChar();
  if (c == 0 || c == '}') {
    unGetChar(c);
    return 0;
  }
  // One-character form for -32 to 31: '!' (33) gives 1, '_' (95) gives 31 - 32 = -1. The end of
  // the data (-1) falls through to the error below.
  if (c >= 32 && c <= 96) return (c & 63) - 32;
  if (c < 'b' || c > 'f') oError(kErrBadData);
  // The letters 'b' to 'f' announce 2 to 6 base-64 digits.
  int groups = c - 96;
  int g = getChar();
  if (g < 0) oError(kErrBadData);
  // Unsigned arithmetic: a malformed long form wraps instead of overflowing; well-formed
  // values come back exactly.
  uint32_t v = static_cast<uint32_t>((g & 63) - 32);
  for (int i = 1; i < groups; ++i) {
    g = getChar();
    if (g < 0) oError(kErrBadData);
    v = v * 64u + static_cast<uint32_t>((g - 32) & 63);
  }
  return static_cast<int32_t>(v);
}

void oIStream::skipToChar(int c) {
  for (;;) {
    int got = getChar();
    if (got < 0) oError(kErrBadData);
    if (got == c) return;
  }
}

int32_t oIStream::tell() {
  _oAssertionFailure(__FILE__, __LINE__, "oIStream::tell");
  return 0;
}

void oIStream::seek(int32_t) { _oAssertionFailure(__FILE__, __LINE__, "oIStream::seek"); }

namespace {
int hexDigit(int c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return 0;
}
}  // namespace

void oIStream::getHexUINT8(uint8_t& byte) {
  // Two statements fix the reading order, which a single expression would leave open. "2F" gives 2
  // * 16 + 15 = 47.
  int high = hexDigit(getChar());
  int low = hexDigit(getChar());
  byte = static_cast<uint8_t>(high * 16 + low);
}

void oIStream::getHexUINT16(uint16_t& value) {
  uint8_t low, high;
  getHexUINT8(low);
  getHexUINT8(high);
  // The text "3412" reads as low 0x34 and high 0x12, giving 0x1234.
  value = static_cast<uint16_t>(low | (high << 8));
}

void oIStream::getHexUINT32(uint32_t& value) {
  uint16_t low, high;
  getHexUINT16(low);
  getHexUINT16(high);
  value = static_cast<uint32_t>(low) | (static_cast<uint32_t>(high) << 16);
}

void oIStream::getHexUINT64(uint32_t& first, uint32_t& second) {
  getHexUINT32(first);
  getHexUINT32(second);
}

void oIStream::getHexText(uint8_t* buffer, int32_t n) {
  // Bytes stored before an error remain; those after it keep their old contents.
  oCatchError([&] {
    for (int32_t i = 0; i < n; ++i) getHexUINT8(buffer[i]);
  });
}

oIMemoryStream::oIMemoryStream(const void* text, int32_t length)
    : start(static_cast<const uint8_t*>(text)),
      position(start),
      end(start + (length > 0 ? length : 0)) {}

int oIMemoryStream::getChar() {
  int c;
  if (popPushedBack(c)) return c;
  if (position >= end) return -1;
  c = *position++;
  if (c == '\r') {
    // The line feed of a CR LF pair is consumed here, so the pair counts as one line end.
    if (position < end && *position == '\n') ++position;
    return '\n';
  }
  return c == 0 ? '\n' : c;
}

void oIMemoryStream::getBinary(void* buffer, int32_t n, int32_t& got) {
  auto* out = static_cast<uint8_t*>(buffer);
  got = 0;
  int c;
  while (got < n && popPushedBack(c)) out[got++] = static_cast<uint8_t>(c);
  int32_t take = n - got;
  // Leaves when pushed-back characters already met the request, or when n is zero or negative.
  if (take <= 0) return;
  if (take > end - position) take = static_cast<int32_t>(end - position);
  memcpy(out + got, position, static_cast<size_t>(take));
  position += take;
  got += take;
}

int32_t oIMemoryStream::tell() {
  // Each waiting character moves the reported position back by one, never below 0.
  int32_t at = static_cast<int32_t>(position - start) - pushedCount;
  return at < 0 ? 0 : at;
}

void oIMemoryStream::seek(int32_t offset) {
  // Characters pushed back at the old position would otherwise be read before the data at the new
  // one.
  pushedCount = 0;
  int32_t length = static_cast<int32_t>(end - start);
  // An offset equal to the length is valid and means the end of the data.
  if (offset < 0 || offset > length) {
    _oAssertionFailure(__FILE__, __LINE__, "oIMemoryStream::seek");
    offset = offset < 0 ? 0 : length;
  }
  position = start + offset;
}

oIMemoryStream* oNewIMemoryStream(const void* text, int32_t length) {
  return new oIMemoryStream(text, length);
}
