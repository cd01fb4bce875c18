// File names and their forms.
#include "core/filename.h"

#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "core/effects.h"
#include "core/program_folders.h"

namespace {
// Stops at one character so that the root "/" survives, while "/a//" becomes "/a". Stored folders
// thus have one spelling, which equals relies on and which lets fullPath add its own slash.
std::string trimFolder(const std::string& folder) {
  std::string f = folder;
  while (f.size() > 1 && f.back() == '/') f.pop_back();
  return f;
}

// Splits at the last slash: "/a/b" returns "b" with parent "/a". Without a slash the whole text is
// the component and the parent is cleared; parent may be null.
std::string lastComponent(const std::string& path, std::string* parent) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) {
    if (parent) parent->clear();
    return path;
  }
  // For "/a" the slash is at 0 and substr would give an empty string, which means "no folder", so
  // the root is spelled out.
  if (parent) *parent = slash == 0 ? "/" : path.substr(0, slash);
  return path.substr(slash + 1);
}
}  // namespace

size_t oUtf8Cut(const std::string& text, size_t max) {
  if (text.size() <= max) return text.size();
  // text[n] is the first byte left out; if it is a continuation byte, the cut falls inside a
  // character. For bytes 61 C3 A9 and max 2, A9 moves n to 1, where the lead byte C3 stops the
  // loop.
  size_t n = max;
  // Step back over continuation bytes so a character is never split.
  while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  return n;
}

oFilename::oFilename(const std::string& folder, const std::string& name)
    : folder_(trimFolder(folder)), name_(name) {}

void oFilename::set_folder(const std::string& folder) { folder_ = trimFolder(folder); }

const unsigned char* oFilename::get_Pname() {
  size_t n = oUtf8Cut(name_, 255);
  // The cut at 255 lets the length fit one byte, and 1 + 255 + 1 fills the 257-byte buffer at
  // most.
  buffer_[0] = static_cast<unsigned char>(n);
  memcpy(buffer_ + 1, name_.data(), n);
  buffer_[n + 1] = 0;
  return buffer_;
}

bool oFilename::equals(const oFilename& other) const {
  return folder_ == other.folder_ && name_ == other.name_;
}

std::string oFilename::fullPath() const {
  if (folder_.empty()) return name_;
  if (name_.empty()) return folder_;
  // The root already ends in a slash; the general case would give "//name".
  if (folder_ == "/") return "/" + name_;
  return folder_ + "/" + name_;
}

int16_t oFilename::getFSRef(struct stat* st) const {
  std::string path = fullPath();
  if (path.empty()) return -43;
  struct stat local;
  // stat needs somewhere to write even when the caller wants only the result code.
  if (stat(path.c_str(), st ? st : &local) == 0) return 0;
  if (errno == ENOENT || errno == ENOTDIR) return -43;
  return static_cast<int16_t>(errno);
}

bool oFilename::isFolder() const {
  struct stat st;
  return getFSRef(&st) == 0 && S_ISDIR(st.st_mode);
}

std::string oPercentEncodePath(const std::string& path) {
  static const char hex[] = "0123456789ABCDEF";
  std::string out;
  // The unsigned type matters: a negative char would fail the range tests and then index hex out
  // of bounds. Byte C3 gives "%C3", a space "%20".
  for (unsigned char c : path) {
    bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                 c == '-' || c == '.' || c == '_' || c == '~' || c == '/';
    if (plain) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

std::string oFilename::getFileURL() const {
  std::string path = fullPath();
  return path.empty() ? std::string() : "file://" + oPercentEncodePath(path);
}

bool oFilename::setToSubFile(const std::string& child) {
  if (!isFolder()) return false;
  // The full path must be taken before name_ is overwritten, since it includes the old name. The
  // child itself need not exist.
  folder_ = trimFolder(fullPath());
  name_ = child;
  return true;
}

// With folder "/a/b" and name "c", the result is folder "/a" and name "b", so fullPath becomes
// "/a/b" and the old name is dropped. An empty folder changes nothing.
void oFilename::setToParentDir() {
  std::string grandparent;
  std::string parentName = lastComponent(folder_, &grandparent);
  if (grandparent.empty() && parentName.empty()) return;
  if (folder_ == "/") return;  // the root has no parent; stay there
  folder_ = grandparent;
  name_ = parentName;
}

std::string oFilenameToNSString(const oFilename& name) { return name.fullPath(); }

void mConvertNSPathToFilename(const std::string& path, oFilename& name, const std::string& leaf) {
  std::string folder = path;
  if (!folder.empty() && folder[0] != '/') {
    char cwd[PATH_MAX];
    // If getcwd fails, the path stays relative. An empty path is not expanded and still means "no
    // folder".
    if (getcwd(cwd, sizeof cwd)) folder = std::string(cwd) + "/" + folder;
  }
  name = oFilename(folder, leaf);
}

void oConstructFilename(oFilename& result, const oFilename* folder, const char* first,
                        const char* second) {
  // Working on a copy lets result and folder be the same object; only the folder part of base is
  // used, its name is ignored.
  oFilename base;
  if (folder) {
    base = *folder;
  } else {
    oGetDesktopFilename(base);
  }
  std::string name = first ? first : "";
  if (second) name += second;
  result = oFilename(base.folder(), name);
}

bool oGetSafeSaveName(const oFilename& target, oFilename& temporary) {
  static const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char random[6] = {};
  // A short read counts as a failure too, and then every byte is replaced below.
  if (getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
    // Without the random source a clock-and-process mix still keeps names apart; the
    // exclusive create catches the rest.
    uint32_t mix = static_cast<uint32_t>(getpid()) * 2654435761u ^ static_cast<uint32_t>(clock());
    for (unsigned char& r : random) {
      r = static_cast<unsigned char>(mix);
      mix = mix * 1103515245u + 12345u;
    }
  }
  std::string suffix = ".qtmp-";
  for (unsigned char r : random) suffix += letters[r % 36];
  // Room for the dot and the suffix within a 255-byte file name.
  const std::string& name = target.get_CFname();
  // The suffix is 6 + 6 = 12 bytes, leaving 255 - 1 - 12 = 242 for the stem; the cut may give a
  // little less to keep a character whole.
  std::string stem = name.substr(0, oUtf8Cut(name, 255 - 1 - suffix.size()));
  temporary = oFilename(target.folder(), "." + stem + suffix);
  return true;
}

void oGetFriendlyFilename(char* text, size_t size, const oFilename& name) {
  // Without this test size - 1 would wrap to a huge value, and there is no room even for the zero
  // byte.
  if (size == 0) return;
  size_t n = oUtf8Cut(name.get_CFname(), size - 1);
  memcpy(text, name.get_CFname().data(), n);
  text[n] = 0;
}

void oTimestampFile(oFilename& name, const char* stem) {
  time_t now = oEffects().now ? oEffects().now() : time(nullptr);
  struct tm t;
  gmtime_r(&now, &t);
  char stamp[64];
  // tm_year counts from 1900 and tm_mon from 0, hence the two corrections.
  snprintf(stamp, sizeof stamp, "_%4d-%02d-%02d-%02d-%02d-%02d.txt", t.tm_year + 1900,
           t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
  name.set_name(std::string(stem ? stem : "") + stamp);
}

void mCstrtoCPstr(unsigned char* out, const char* text) {
  // A null text is treated as empty, giving a zero length byte and a terminator.
  size_t n = text ? strlen(text) : 0;
  if (n > 255) n = 255;
  out[0] = static_cast<unsigned char>(n);
  if (n) memcpy(out + 1, text, n);
  out[n + 1] = 0;
}

void mPstrtoCPstr(unsigned char* out, const unsigned char* text) {
  size_t n = text[0];
  // memmove allows out and text to be the same buffer. The length is read first and is at most
  // 255, so the final zero lands at index 256 at the latest.
  memmove(out + 1, text + 1, n);
  out[0] = static_cast<unsigned char>(n);
  out[n + 1] = 0;
}
