// File streams.
#include "core/file_streams.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <ctime>

#include "core/errors.h"
#include "core/file_types.h"

namespace {
int16_t errnoCode() {
  int e = errno;
  return (e == 0 || e == -1) ? static_cast<int16_t>(-43) : static_cast<int16_t>(e);
}

// When this process started: a temporary file older than that was left by an earlier save
// that never finished.
const time_t processStart = time(nullptr);

// The file a save replaces: a symbolic link is followed to its target (at most 40 links), so
// that the link stays a link and the file it names gets the new contents.
oFilename FollowLinks(const oFilename& target) {
  std::string path = target.fullPath();
  bool followed = false;
  for (int links = 0; links < 40; ++links) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
    char buf[PATH_MAX];
    const ssize_t n = readlink(path.c_str(), buf, sizeof buf - 1);
    if (n <= 0) break;
    std::string link(buf, static_cast<size_t>(n));
    if (link[0] != '/') link = path.substr(0, path.rfind('/') + 1) + link;
    path = link;
    followed = true;
  }
  if (!followed) return target;
  const size_t slash = path.rfind('/');
  return oFilename(slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1));
}

// Removes the temporary files that saves into folder left behind when they were interrupted
// (".NAME.qtmp-XXXXXX", older than this process). Failures are of no interest.
void RemoveLeftoverTemporaries(const std::string& folder) {
  DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) return;
  static const std::string marker = ".qtmp-";
  while (const dirent* e = readdir(dir)) {
    const std::string name = e->d_name;
    const size_t at = name.rfind(marker);
    if (name[0] != '.' || at == std::string::npos || at == 0 || name.size() != at + marker.size() + 6)
      continue;
    struct stat st;
    if (fstatat(dirfd(dir), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISREG(st.st_mode) && st.st_mtime < processStart) unlinkat(dirfd(dir), name.c_str(), 0);
  }
  closedir(dir);
}
}  // namespace

oOFileStream* oNewOFileStream(const oFilename& given, bool binary) {
  const oFilename target = FollowLinks(given);
  RemoveLeftoverTemporaries(target.folder());
  auto* s = new oOFileStream;
  s->target = target;
  oGetSafeSaveName(target, s->temporary);
  s->replace = true;
  int16_t code = oCatchError([&] { s->file = oFileOpen(s->temporary, binary ? "wbx" : "wtx"); });
  if (code != 0) {
    delete s;
    // The user knows the target, not the hidden temporary.
    oErrorAuxString(target.get_Cname());
    oError(code);
  }
  // The replacement keeps the permissions of the file it replaces.
  struct stat st;
  if (stat(target.fullPath().c_str(), &st) == 0) (void)fchmod(fileno(s->file), st.st_mode & 07777);
  return s;
}

oOFileStream::~oOFileStream() {
  if (file) {
    fclose(file);
    file = nullptr;
    unlink(temporary.fullPath().c_str());
  }
}

void oOFileStream::checkNotFailed() {
  if (failed_ != 0) oError(failed_);
}

void oOFileStream::fail() {
  int16_t code = errnoCode();
  if (file) {
    fclose(file);
    file = nullptr;
    // An error of the deletion is of no interest: the write failure is what gets reported.
    unlink(temporary.fullPath().c_str());
  }
  replace = false;
  failed_ = code;
  oErrorAuxString(target.get_Cname());
  oError(code);
}

void oOFileStream::write(const void* bytes, size_t n) {
  checkNotFailed();
  if (n == 0) return;
  errno = 0;
  if (fwrite(bytes, 1, n, file) != n) fail();
}

void oOFileStream::putText(const char* text, int32_t length) {
  checkNotFailed();
  if (length <= 0) return;
  const char* end = text + length;
  const char* run = text;
  for (const char* p = text; p < end; ++p) {
    if (*p != '\r' && *p != '\n') continue;
    write(run, static_cast<size_t>(p - run));
    write("\n", 1);
    run = p + 1;
  }
  write(run, static_cast<size_t>(end - run));
  addToCount(length);
}

void oOFileStream::putString(const char* text) {
  size_t n = strlen(text);
  write(text, n);
  addToCount(static_cast<int32_t>(n));
}

void oOFileStream::putChar(char c) {
  write(&c, 1);
  addToCount(1);
}

void oOFileStream::putF(const char* format, ...) {
  checkNotFailed();
  va_list args;
  va_start(args, format);
  errno = 0;
  int n = vfprintf(file, format, args);
  va_end(args);
  if (n < 0) fail();
  addToCount(n);
}

void oOFileStream::putBytes(const void* bytes, int32_t n) {
  if (n <= 0) {
    checkNotFailed();
    return;
  }
  write(bytes, static_cast<size_t>(n));
  addToCount(n);
}

void oOFileStream::close() {
  // The stream is deleted however close ends.
  struct Deleter {
    oOFileStream* s;
    ~Deleter() { delete s; }
  } deleter{this};
  checkNotFailed();
  errno = 0;
  // The data must be on disk before the rename makes it the target, or a crash could leave an
  // empty target.
  if (fflush(file) != 0 || fsync(fileno(file)) != 0) fail();
  FILE* f = file;
  file = nullptr;
  if (fclose(f) != 0) {
    unlink(temporary.fullPath().c_str());
    failed_ = errnoCode();
    oError(failed_);
  }
  if (!replace) {
    unlink(temporary.fullPath().c_str());
    return;
  }
  int16_t code = oCatchError([&] { oRenameReplace(target, temporary); });
  if (code != 0) {
    unlink(temporary.fullPath().c_str());
    oError(code);
  }
}

oIFileStream::~oIFileStream() {
  if (file) fclose(file);
}

int oIFileStream::getChar() {
  int c;
  if (popPushedBack(c)) return c;
  c = getc(file);
  if (c == EOF) return -1;
  if (c == '\r') {
    int next = getc(file);
    if (next != '\n' && next != EOF) ungetc(next, file);
    return '\n';
  }
  return c;
}

void oIFileStream::getBinary(void* buffer, int32_t n, int32_t& got) {
  auto* out = static_cast<uint8_t*>(buffer);
  got = 0;
  int c;
  while (got < n && popPushedBack(c)) out[got++] = static_cast<uint8_t>(c);
  if (got < n) got += static_cast<int32_t>(fread(out + got, 1, static_cast<size_t>(n - got), file));
}

void oIFileStream::close() {
  FILE* f = file;
  file = nullptr;
  delete this;
  errno = 0;
  if (f && fclose(f) != 0) oError(errnoCode());
}

int32_t oIFileStream::tell() {
  off_t at = ftello(file);
  if (at < 0) return 0;
  at -= pushedCount;
  if (at < 0) return 0;
  return at > INT32_MAX ? INT32_MAX : static_cast<int32_t>(at);
}

void oIFileStream::seek(int32_t offset) {
  pushedCount = 0;
  fseeko(file, offset, SEEK_SET);
}

std::string oIFileStream::getAllBinaryData() {
  std::string data;
  int c;
  while (popPushedBack(c)) data += static_cast<char>(c);
  char piece[1024];
  size_t n;
  while ((n = fread(piece, 1, sizeof piece, file)) > 0) data.append(piece, n);
  return data;
}

oIFileStream* oNewIFileStream(const oFilename& name) {
  // Opened without waiting (a pipe with no writer would block the open) and looked at before
  // anything is read: only a regular file has an end (a device such as /dev/zero has none).
  const std::string path = name.fullPath();
  errno = 0;
  const int fd = path.empty() ? -1 : ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  struct stat st;
  int16_t code = 0;
  if (fd < 0) {
    code = errnoCode();
  } else if (fstat(fd, &st) != 0) {
    code = errnoCode();
  } else if (!S_ISREG(st.st_mode)) {
    code = kErrNotRegularFile;
  } else if (fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
    code = errnoCode();
  }
  FILE* file = code == 0 ? fdopen(fd, "rb") : nullptr;
  if (code == 0 && !file) code = errnoCode();
  if (code != 0) {
    if (fd >= 0) ::close(fd);
    oErrorAuxString(name.get_Cname());
    oError(code);
  }
  auto* s = new oIFileStream;
  s->file = file;
  return s;
}
