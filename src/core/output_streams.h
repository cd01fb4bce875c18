// Output streams: one class family for everything the program writes, to a growing block of
// memory or (in the file layer) to a file. Writers are written once against oOStream. The base
// class also defines the compact integer form and the hexadecimal forms used by file formats.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/object_heap.h"

#if defined(__GNUC__)
#define Q_PRINTF_LIKE(fmt, args) __attribute__((format(printf, fmt, args)))
#else
#define Q_PRINTF_LIKE(fmt, args)
#endif

class oOStream : public oObject {
 public:
  // Characters passed to putText so far (wraps modulo 2^32 rather than overflowing).
  int32_t count = 0;

  // The base class writes nothing; it only counts.
  virtual void putText(const char* text, int32_t length);
  virtual void putString(const char* text);
  virtual void putChar(char c);
  // Formats with printf rules and no length limit, then writes through putText.
  virtual void putF(const char* format, ...) Q_PRINTF_LIKE(2, 3);
  // putString (text), then a line feed.
  virtual void putLine(const char* text);
  // As putF, then a line feed.
  virtual void putFLine(const char* format, ...) Q_PRINTF_LIKE(2, 3);
  // The compact integer form: printable characters 32..95, 1 to 7 of them.
  virtual void putInt(int32_t value);
  // Two upper-case hexadecimal digits, high digit first.
  virtual void putHexUINT8(uint8_t byte);
  // Multi-byte values are written low byte first.
  virtual void putHexUINT16(uint16_t value);
  virtual void putHexUINT32(uint32_t value);
  virtual void putHexUINT64(uint32_t first, uint32_t second);
  // putHexUINT8 of each byte; an error raised meanwhile ends the call quietly.
  virtual void putHexText(const uint8_t* bytes, int32_t n);
  // A base-class stream is never closed: reports an assertion.
  virtual void close();

 protected:
  void addToCount(int32_t n);
  // The formatted text in buf when it fits (returns buf), else in a new oAllocMem block that
  // the caller frees with _oDisposeMem; length in *length.
  static char* formatV(char* buf, size_t bufSize, int32_t* length, const char* format,
                       va_list args);
};

// Collects what a writer puts into one string, line feeds as they are.
class oOStringStream : public oOStream {
 public:
  std::string text;
  void putText(const char* t, int32_t length) override;
};

// Writes into a growing oAllocMem block; line feeds are stored as carriage returns, so text in
// memory always has CR line ends. Lives from oNewOMemoryStream to finish.
class oOMemoryStream : public oOStream {
 public:
  char* buffer = nullptr;    // start of the block
  char* position = nullptr;  // next free byte
  char* limit = nullptr;     // end of the block

  explicit oOMemoryStream(int32_t capacity);
  ~oOMemoryStream() override;
  // The stream owns its block: a copy would free it twice.
  oOMemoryStream(const oOMemoryStream&) = delete;
  oOMemoryStream& operator=(const oOMemoryStream&) = delete;

  void putText(const char* text, int32_t length) override;
  // A memory stream ends with finish, not close: reports an assertion.
  void close() override;
  // Grows the block to 2 x capacity + length; raises -108 past 2 GB.
  virtual void bufferFull(int32_t length);
  // Hands over the bytes written in a new oAllocMem block with a terminating zero (the caller
  // owns it and frees it with _oDisposeMem), then deletes the stream.
  virtual void finish(char*& text, int32_t& length);
};

// A memory stream whose block starts with capacity bytes (32 when capacity is 0 or less).
oOMemoryStream* oNewOMemoryStream(int32_t capacity);
