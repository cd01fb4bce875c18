// Telling other writers apart. A file's stamp (device, inode, size, modification time) taken
// when the program read or wrote it shows, at the next write, whether someone else wrote it in
// between. A claim on a file tells other running copies of the program that it is open here;
// the system drops it when this process ends in any way, so a killed copy leaves no claim.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

#include "core/filename.h"

struct oFileStamp {
  bool known = false;  // false: no file there (or never looked at)
  uint64_t device = 0, inode = 0;
  int64_t size = 0, seconds = 0, nanoseconds = 0;
  bool operator==(const oFileStamp&) const = default;
};
// The stamp of the file name names now; a symbolic link is followed.
oFileStamp oStampFile(const oFilename& name);
// Whether the file was written (or replaced) by anyone since stamp was taken: a file that was
// there then and is another one, or changed, now. A file that is gone counts as not written:
// writing it again loses nothing.
bool oFileChangedSince(const oFilename& name, const oFileStamp& stamp);

// A claim of this process on a file, held while the object lives. The claim is an advisory
// lock on a small file of the state folder named after the file's real path, so that every
// name of the file (links, relative names) meets the same claim.
class oFileClaim {
 public:
  oFileClaim() = default;
  ~oFileClaim();
  oFileClaim(const oFileClaim&) = delete;
  oFileClaim& operator=(const oFileClaim&) = delete;

  // Claims name for this process; false when another process holds a claim on it (its
  // process id in *holder when known, else 0), or when the claim cannot be made (the folder is
  // not writable: then *holder is -1 and nothing stands in the way). A claim held before is
  // given up first.
  bool claim(const oFilename& name, int32_t* holder);
  // Gives the claim up.
  void release();
  bool held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
  std::string path_;
};

// The folder of the claims: "Open" in the state folder.
std::string oClaimFolder();
