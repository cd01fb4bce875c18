// Input streams: the read side of the output streams. Characters, lines, compact integers and
// hexadecimal values from a block of memory or (in the file layer) from a file, with line ends
// normalised to a line feed, so every reader works unchanged on clipboard text, on an encoding
// in memory and on a file.
#pragma once

#include <cstdint>

#include "core/object_heap.h"

class oIStream : public oObject {
 public:
  // The next character as 0..255, or -1 at the end of the data. Subclasses return pushed-back
  // characters first (popPushedBack).
  virtual int getChar() = 0;
  // Pushes c back: the next getChar returns it, last pushed first. The stream keeps the pushed
  // characters itself and never writes into the data it reads. A negative c is ignored.
  virtual void unGetChar(int c);
  // Up to n characters through getChar, not terminated; got and the result are the number read.
  virtual int32_t getText(char* buffer, int32_t n, int32_t& got);
  // Raw bytes; the base class cannot: reports an assertion and reads nothing.
  virtual void getBinary(void* buffer, int32_t n, int32_t& got);
  // Ends the stream's life.
  virtual void close();
  // A line up to the delimiter (not stored), the end of the data or size - 1 characters, then a
  // zero byte. A size of 0 or less stores nothing; returns the number of characters stored.
  virtual int32_t getLine(char* buffer, int32_t size, int delimiter);
  // A compact integer; raises 13136 on a malformed or truncated one. A zero byte or "}" is left
  // unread and gives 0 (a closing brace ends a list of integers).
  virtual int32_t getInt();
  // Reads up to and including the next c; raises 13136 at the end of the data.
  virtual void skipToChar(int c);
  // Position of the next character to read; the base class has none (assertion, 0).
  virtual int32_t tell();
  virtual void seek(int32_t offset);
  // Two hexadecimal digits, high digit first; any other character (or the end) counts as 0.
  virtual void getHexUINT8(uint8_t& byte);
  // Multi-byte values are read low byte first.
  virtual void getHexUINT16(uint16_t& value);
  virtual void getHexUINT32(uint32_t& value);
  virtual void getHexUINT64(uint32_t& first, uint32_t& second);
  // n bytes by getHexUINT8; an error raised meanwhile ends the call quietly.
  virtual void getHexText(uint8_t* buffer, int32_t n);

 protected:
  static constexpr int kPushBackDepth = 16;
  int pushed[kPushBackDepth] = {};
  int32_t pushedCount = 0;

  // True (and c set) when a pushed-back character is waiting.
  bool popPushedBack(int& c) {
    if (pushedCount == 0) return false;
    c = pushed[--pushedCount];
    return true;
  }
};

// Reads a caller-owned block, which stays the caller's and is never written (it may be
// read-only). A carriage return, a CR LF pair and a zero byte each read as one line feed.
class oIMemoryStream : public oIStream {
 public:
  const uint8_t* start;
  const uint8_t* position;
  const uint8_t* end;

  oIMemoryStream(const void* text, int32_t length);

  int getChar() override;
  // Pushed-back characters first, then the smaller of n and the bytes left, unconverted.
  void getBinary(void* buffer, int32_t n, int32_t& got) override;
  // Pushed-back characters count as not yet read.
  int32_t tell() override;
  // Moves to offset (clamped to the block) and drops pushed-back characters.
  void seek(int32_t offset) override;
};

oIMemoryStream* oNewIMemoryStream(const void* text, int32_t length);
