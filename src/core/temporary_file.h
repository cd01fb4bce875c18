// Safe save of files the program writes in one go: the data go to a temporary file in the
// target's own folder, reach the disk, and only then replace the target by a rename; a write
// that is not committed leaves no file and the old target unchanged.
#pragma once

#include "core/filename.h"

class TemporaryFile {
 public:
  explicit TemporaryFile(const oFilename& target);
  // Deletes the temporary file unless it was committed.
  ~TemporaryFile();
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  const oFilename& name() const { return temporary_; }
  const oFilename& target() const { return target_; }
  // Creates the temporary file for writing (exclusively: a name taken meanwhile fails); the
  // descriptor, or -1 with errno set.
  int openForWriting();
  // fsync, the permissions of the file it replaces (or of a new file of the user), rename over
  // the target; raises the errno code (with the target's name) when that fails.
  void commit();

 private:
  oFilename target_, temporary_;
  bool committed_ = false;
};
