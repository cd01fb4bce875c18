// Safe save through a temporary file in the target's folder.
#include "core/temporary_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "core/errors.h"
#include "core/file_types.h"
#include "core/messages.h"

TemporaryFile::TemporaryFile(const oFilename& target) : target_(target) {
  oGetSafeSaveName(target_, temporary_);
}

TemporaryFile::~TemporaryFile() {
  if (!committed_) unlink(temporary_.fullPath().c_str());
}

int TemporaryFile::openForWriting() {
  return open(temporary_.fullPath().c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
}

void TemporaryFile::commit() {
  // The data reach the disk before the rename makes them the target.
  const int fd = open(temporary_.fullPath().c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0 || fsync(fd) != 0) {
    const int16_t code = static_cast<int16_t>(errno);
    if (fd >= 0) close(fd);
    oErrorAuxString(target_.get_Cname());
    oError(code);
  }
  // The file is created for the owner only: the new file gets the permissions of the one it
  // replaces, or those a new file of the user gets.
  struct stat st;
  if (stat(target_.fullPath().c_str(), &st) == 0) {
    (void)fchmod(fd, st.st_mode & 07777);
  } else {
    const mode_t mask = umask(0);
    umask(mask);
    (void)fchmod(fd, 0666 & ~mask);
  }
  close(fd);
  oRenameReplace(target_, temporary_);
  committed_ = true;
}
