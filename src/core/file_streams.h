// File streams: the file side of the output and input streams. A file is never written in
// place: the output stream writes a hidden temporary file in the target's own folder, flushes
// and syncs it, and only close moves it over the target in one rename.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "core/filename.h"
#include "core/input_streams.h"
#include "core/output_streams.h"

class oOFileStream : public oOStream {
 public:
  FILE* file = nullptr;
  bool replace = true;  // move the temporary file over the target on close
  oFilename target;
  oFilename temporary;

  // Deleting a stream that was not closed (its writer unwound) closes and deletes the
  // temporary file; the target stays as it was.
  ~oOFileStream() override;

  // Runs of characters other than CR and LF as they are; each CR and each LF as one line feed.
  void putText(const char* text, int32_t length) override;
  // putString, putChar and putF write without line-end conversion.
  void putString(const char* text) override;
  void putChar(char c) override;
  void putF(const char* format, ...) override Q_PRINTF_LIKE(2, 3);
  // Raw bytes.
  void putBytes(const void* bytes, int32_t n);
  // Flushes, syncs and closes the file, then replaces the target with it and deletes the
  // stream. After a failed write nothing is replaced and the stored code is raised again;
  // the stream is deleted in every case.
  void close() override;

  // The code of the write that failed, 0 while all went well.
  int16_t failedCode() const { return failed_; }

 private:
  friend oOFileStream* oNewOFileStream(const oFilename& target, bool binary);
  int16_t failed_ = 0;
  // Raises the stored code of an earlier failure.
  void checkNotFailed();
  // After a failed C-library call: close the file, delete the temporary, keep the code and
  // raise it.
  [[noreturn]] void fail();
  void write(const void* bytes, size_t n);
};

// A file stream for target; the temporary file is created exclusively in target's folder. A
// symbolic link is followed: its target is replaced and the link stays. Temporary files that
// interrupted saves left in that folder before this process started are removed first.
oOFileStream* oNewOFileStream(const oFilename& target, bool binary);

class oIFileStream : public oIStream {
 public:
  FILE* file = nullptr;

  ~oIFileStream() override;

  // A carriage return reads as a line feed, and a line feed right after it is consumed too.
  int getChar() override;
  // Pushed-back characters first, then raw bytes.
  void getBinary(void* buffer, int32_t n, int32_t& got) override;
  // Closes the file (a failure raises errno after the stream is deleted) and deletes the stream.
  void close() override;
  // Pushed-back characters count as not yet read.
  int32_t tell() override;
  // From the start of the file; drops pushed-back characters.
  void seek(int32_t offset) override;
  // The rest of the file (pushed-back characters first) as one byte string.
  virtual std::string getAllBinaryData();
};

// A file stream on name, opened for reading. Only a regular file is read: a folder, device or
// pipe raises 13345 (the name as the error's extra) before a byte is read.
inline constexpr int16_t kErrNotRegularFile = 13345;
oIFileStream* oNewIFileStream(const oFilename& name);
