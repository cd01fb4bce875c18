// File stamps and claims.
#include "core/file_claims.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "core/program_folders.h"

oFileStamp oStampFile(const oFilename& name) {
  oFileStamp s;
  struct stat st;
  const std::string path = name.fullPath();
  if (path.empty() || stat(path.c_str(), &st) != 0) return s;
  s.known = true;
  s.device = static_cast<uint64_t>(st.st_dev);
  s.inode = static_cast<uint64_t>(st.st_ino);
  s.size = static_cast<int64_t>(st.st_size);
  s.seconds = static_cast<int64_t>(st.st_mtim.tv_sec);
  s.nanoseconds = static_cast<int64_t>(st.st_mtim.tv_nsec);
  return s;
}

bool oFileChangedSince(const oFilename& name, const oFileStamp& stamp) {
  const oFileStamp now = oStampFile(name);
  return now.known && now != stamp;
}

std::string oClaimFolder() { return oStateFolderPath() + "/Open"; }

namespace {

// 64-bit FNV-1a of the path: one claim file a file, whatever its name holds.
uint64_t PathHash(const std::string& path) {
  uint64_t h = 1469598103934665603ull;
  for (unsigned char c : path) h = (h ^ c) * 1099511628211ull;
  return h;
}

// The file's real path (links and ".." resolved); the absolute name for a file not there yet.
std::string RealPath(const oFilename& name) {
  const std::string path = name.fullPath();
  char real[PATH_MAX];
  if (realpath(path.c_str(), real)) return real;
  std::error_code ignored;
  return std::filesystem::absolute(path, ignored).string();
}

int32_t HolderOf(int fd) {
  char buf[32] = {};
  const ssize_t n = pread(fd, buf, sizeof buf - 1, 0);
  if (n <= 0) return 0;
  return static_cast<int32_t>(std::strtol(buf, nullptr, 10));
}

}  // namespace

oFileClaim::~oFileClaim() { release(); }

void oFileClaim::release() {
  if (fd_ < 0) return;
  // Removed while still held: a process that opens it later makes a new one.
  unlink(path_.c_str());
  ::close(fd_);
  fd_ = -1;
  path_.clear();
}

bool oFileClaim::claim(const oFilename& name, int32_t* holder) {
  release();
  *holder = -1;
  const std::string folder = oClaimFolder();
  std::error_code ignored;
  std::filesystem::create_directories(folder, ignored);
  std::filesystem::permissions(folder, std::filesystem::perms::owner_all, ignored);
  char leaf[32];
  std::snprintf(leaf, sizeof leaf, "/%016llx.claim",
                static_cast<unsigned long long>(PathHash(RealPath(name))));
  const std::string path = folder + leaf;
  // A claim file its holder removes between our open and our lock is no claim: try afresh.
  for (int attempt = 0; attempt < 8; ++attempt) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
      *holder = errno == EWOULDBLOCK ? HolderOf(fd) : -1;
      ::close(fd);
      return false;
    }
    struct stat mine, named;
    if (fstat(fd, &mine) != 0 || stat(path.c_str(), &named) != 0 || mine.st_ino != named.st_ino ||
        mine.st_dev != named.st_dev) {
      ::close(fd);
      continue;
    }
    // Who holds it, for the message another copy shows; the claim holds without the note too.
    char pid[24];
    const int n = std::snprintf(pid, sizeof pid, "%d\n", static_cast<int>(getpid()));
    if (ftruncate(fd, 0) == 0) (void)!pwrite(fd, pid, static_cast<size_t>(n), 0);
    fd_ = fd;
    path_ = path;
    *holder = 0;
    return true;
  }
  return false;
}
