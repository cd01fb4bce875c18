// Output streams: the base class, the compact integer form and the memory stream.
#include "core/output_streams.h"

#include <cstdio>
#include <cstring>

#include "core/assertion_log.h"
#include "core/errors.h"
#include "core/memory.h"

void oOStream::addToCount(int32_t n) {
  // The sum is made in unsigned arithmetic because overflow of a signed int is undefined in C++.
  count = static_cast<int32_t>(static_cast<uint32_t>(count) + static_cast<uint32_t>(n));
}

void oOStream::putText(const char*, int32_t length) {
  if (length > 0) addToCount(length);
}

void oOStream::putString(const char* text) {
  size_t n = strlen(text);
  // Checked before the cast below, which would otherwise cut a longer length down to a wrong one.
  oAssert(n <= INT32_MAX);
  putText(text, static_cast<int32_t>(n));
}

void oOStream::putChar(char c) { putText(&c, 1); }

char* oOStream::formatV(char* buf, size_t bufSize, int32_t* length, const char* format,
                        va_list args) {
  // The first vsnprintf uses up args, so a second pass over the same arguments needs a copy taken
  // beforehand.
  va_list again;
  va_copy(again, args);
  int n = vsnprintf(buf, bufSize, format, args);
  if (n < 0) {
    // Only an invalid format fails; write nothing rather than garbage.
    va_end(again);
    *length = 0;
    buf[0] = 0;
    return buf;
  }
  *length = n;
  // n leaves out the terminating zero, hence the strict comparison: with a 256-byte buffer, 255
  // characters fit and 256 go to a new block.
  if (static_cast<size_t>(n) < bufSize) {
    va_end(again);
    return buf;
  }
  auto* block = static_cast<char*>(oAllocMem(static_cast<size_t>(n) + 1));
  vsnprintf(block, static_cast<size_t>(n) + 1, format, again);
  va_end(again);
  return block;
}

namespace {
// Frees a formatted text that did not fit the caller's buffer, also when the write raises.
struct FormattedText {
  char small[256];
  // Stays null until formatV returns, so the destructor frees nothing if formatting is cut short.
  char* text = nullptr;
  int32_t length = 0;
  ~FormattedText() {
    if (text && text != small) _oDisposeMem(text);
  }
};
}  // namespace

void oOStream::putF(const char* format, ...) {
  FormattedText f;
  va_list args;
  va_start(args, format);
  f.text = formatV(f.small, sizeof f.small, &f.length, format, args);
  va_end(args);
  putText(f.text, f.length);
}

void oOStream::putLine(const char* text) {
  putString(text);
  putChar('\n');
}

void oOStream::putFLine(const char* format, ...) {
  FormattedText f;
  va_list args;
  va_start(args, format);
  f.text = formatV(f.small, sizeof f.small, &f.length, format, args);
  va_end(args);
  // Through putF, so a stream that writes putF differently writes this line the same way.
  putF("%s", f.text);
  putChar('\n');
}

void oOStream::putInt(int32_t value) {
  // Magnitudes compare as unsigned, so the most negative value takes the six-group form.
  uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
  // From -31 to 31 the low six bits are the whole number: 5 becomes '%' (37) and -1 becomes '_'
  // (63 + 32 = 95).
  if (magnitude < 32) {
    putChar(static_cast<char>((value & 63) + 32));
    return;
  }
  int groups;
  // Each bound is 2^(6 * groups - 1), which leaves the top bit of the first group for the sign:
  // two groups hold 12 bits, so magnitudes below 2048.
  if (magnitude < 2048u)
    groups = 2;
  else if (magnitude < 131072u)
    groups = 3;
  else if (magnitude < 8388608u)
    groups = 4;
  else if (magnitude < 536870912u)
    groups = 5;
  else
    groups = 6;
  // The letter, 'b' to 'f', lies above 95 and so cannot be taken for a one-character number. 100
  // is written "b!D": 100 >> 6 is 1, giving '!', and 100 & 63 is 36, giving 'D'.
  putChar(static_cast<char>('a' + groups - 1));
  // The first group written is taken from an arithmetic shift, so it carries the sign.
  for (int g = groups - 1; g >= 0; --g) putChar(static_cast<char>(((value >> (6 * g)) & 63) + 32));
}

void oOStream::putHexUINT8(uint8_t byte) {
  static const char kDigits[] = "0123456789ABCDEF";
  char two[2] = {kDigits[byte >> 4], kDigits[byte & 15]};
  putText(two, 2);
}

// 0x1234 comes out as "3412": the bytes are swapped, but the digits within each byte are not.
void oOStream::putHexUINT16(uint16_t value) {
  putHexUINT8(static_cast<uint8_t>(value & 0xFF));
  putHexUINT8(static_cast<uint8_t>(value >> 8));
}

void oOStream::putHexUINT32(uint32_t value) {
  putHexUINT16(static_cast<uint16_t>(value & 0xFFFF));
  putHexUINT16(static_cast<uint16_t>(value >> 16));
}

void oOStream::putHexUINT64(uint32_t first, uint32_t second) {
  putHexUINT32(first);
  putHexUINT32(second);
}

// Digits written before an error stay in the stream, and the error code is dropped, so the caller
// cannot tell that the text is short.
void oOStream::putHexText(const uint8_t* bytes, int32_t n) {
  oCatchError([&] {
    for (int32_t i = 0; i < n; ++i) putHexUINT8(bytes[i]);
  });
}

void oOStream::close() { _oAssertionFailure(__FILE__, __LINE__, "stream::close"); }

oOMemoryStream::oOMemoryStream(int32_t capacity) {
  size_t size = capacity > 0 ? static_cast<size_t>(capacity) : 32;
  buffer = static_cast<char*>(oAllocMem(size));
  position = buffer;
  limit = buffer + size;
}

oOMemoryStream::~oOMemoryStream() {
  if (buffer) _oDisposeMem(buffer);
}

void oOStringStream::putText(const char* t, int32_t length) {
  if (length <= 0) return;
  text.append(t, static_cast<size_t>(length));
  addToCount(length);
}

void oOMemoryStream::putText(const char* text, int32_t length) {
  if (length <= 0) return;
  // Must come before position is used, since growing moves the block. For the same reason text
  // must not point into this stream's own block.
  if (length > limit - position) bufferFull(length);
  addToCount(length);
  memcpy(position, text, static_cast<size_t>(length));
  char* stop = position + length;
  // Only the bytes just copied are searched. One byte replaces one byte, so count and position
  // need no correction.
  for (char* p = position; (p = static_cast<char*>(memchr(p, '\n', static_cast<size_t>(stop - p))));)
    *p++ = '\r';
  position = stop;
}

void oOMemoryStream::close() { _oAssertionFailure(__FILE__, __LINE__, "oOMemoryStream::close"); }

void oOMemoryStream::bufferFull(int32_t length) {
  // Doubling keeps appending amortised constant time. Sizes stay within 32-bit counts.
  size_t used = static_cast<size_t>(position - buffer);
  size_t capacity = static_cast<size_t>(limit - buffer);
  // A block of 32 bytes asked to take 100 more grows to 164, so the new text fits whatever was
  // used before.
  size_t grown = 2 * capacity + static_cast<size_t>(length > 0 ? length : 0);
  if (grown > static_cast<size_t>(INT32_MAX)) {
    grown = static_cast<size_t>(INT32_MAX);
    // At the ceiling the request may still fit in what is left; the error is raised only when it
    // does not, with the old block untouched.
    if (grown - used < static_cast<size_t>(length)) oError(kErrMemFull);
  }
  auto* block = static_cast<char*>(oAllocMem(grown));
  memcpy(block, buffer, used);
  _oDisposeMem(buffer);
  buffer = block;
  // position and limit pointed into the block just freed, so both are set anew from the new one.
  position = block + used;
  limit = block + grown;
}

void oOMemoryStream::finish(char*& text, int32_t& length) {
  size_t used = static_cast<size_t>(position - buffer);
  auto* out = static_cast<char*>(oAllocMem(used + 1));
  memcpy(out, buffer, used);
  out[used] = 0;
  text = out;
  length = static_cast<int32_t>(used);
  // No member may be touched after this, and the caller's pointer to the stream is dead.
  delete this;
}

// Streams are made with new because finish deletes them; one with automatic storage must not be
// finished.
oOMemoryStream* oNewOMemoryStream(int32_t capacity) { return new oOMemoryStream(capacity); }
