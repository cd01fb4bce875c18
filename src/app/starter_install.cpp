// Installing a downloaded starter library: checksum, checked extraction, and the swap of the
// old and new folders.
#include "app/starter_install.h"

#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

#include "app/download_libraries.h"

namespace {

namespace fs = std::filesystem;

// Carries the call table along, so a handle is released through the same oArchiveCalls that made
// it, on every early return as well.
struct ArchiveCloser {
  const oArchiveCalls* calls;
  void operator()(archive* a) const { calls->read_free(a); }
};
using ArchivePtr = std::unique_ptr<archive, ArchiveCloser>;

ArchivePtr openArchive(const oArchiveCalls& ar, const std::string& path) {
  ArchivePtr a(ar.read_new(), ArchiveCloser{&ar});
  if (!a) return nullptr;
  // Only zip without an outer compression filter is switched on; libarchive rejects other formats
  // because none of them was enabled.
  ar.read_support_format_zip(a.get());
  ar.read_support_filter_none(a.get());
  if (ar.read_open_filename(a.get(), path.c_str(), 1 << 16) != ARCHIVE_OK) return nullptr;
  return a;
}

bool validUtf8(const std::string& s) { return g_utf8_validate(s.data(), static_cast<gssize>(s.size()), nullptr); }

// The entry's path and kind: 'f' file, 'd' folder, 0 anything else (links, devices).
char kindOf(const oArchiveCalls& ar, archive_entry* e) {
  // Links are tested before the type, since a hard link entry may also report itself as a regular
  // file.
  if (ar.entry_hardlink(e) || ar.entry_symlink(e)) return 0;
  switch (ar.entry_filetype(e)) {
    case AE_IFREG: return 'f';
    case AE_IFDIR: return 'd';
    default: return 0;
  }
}

// Reads every header and checks it; nothing is written.
bool checkEntries(const oArchiveCalls& ar, const std::string& path, const oStarterLimits& limits,
                  std::string& error) {
  // libarchive reads an archive front to back only, so this pass uses up its handle and unpack
  // opens another.
  ArchivePtr a = openArchive(ar, path);
  if (!a) {
    error = "The download is not a readable archive.";
    return false;
  }
  int32_t entries = 0;
  int64_t bytes = 0;
  archive_entry* e = nullptr;
  for (;;) {
    const int r = ar.read_next_header(a.get(), &e);
    if (r == ARCHIVE_EOF) break;
    // A mere warning from libarchive counts as damage too, as only ARCHIVE_OK passes.
    if (r != ARCHIVE_OK) {
      error = "The downloaded archive is damaged or incomplete.";
      return false;
    }
    const char* p = ar.entry_pathname(e);
    // A missing name becomes the empty string, which oSafeArchivePath refuses; unpack relies on
    // this when it builds a string from the same pointer.
    const std::string name = p ? p : "";
    if (!oSafeArchivePath(name)) {
      error = "The downloaded archive holds a name that cannot be unpacked safely.";
      return false;
    }
    if (kindOf(ar, e) == 0) {
      error = "The downloaded archive holds a link or a special file.";
      return false;
    }
    // Folders count as well. With a limit of 10000 the 10001st entry fails.
    if (++entries > limits.maxEntries) {
      error = "The downloaded archive holds too many files.";
      return false;
    }
    if (kindOf(ar, e) == 'f') bytes += std::max<int64_t>(ar.entry_size(e), 0);
    if (bytes > limits.maxBytes) {
      error = "The downloaded archive is too large.";
      return false;
    }
    // The data are read through, so that a truncated archive fails here, before any writing.
    const void* block;
    size_t size;
    la_int64_t offset;
    int64_t read = 0;
    int d;
    while ((d = ar.read_data_block(a.get(), &block, &size, &offset)) == ARCHIVE_OK) {
      read += static_cast<int64_t>(size);
      if (bytes - std::max<int64_t>(ar.entry_size(e), 0) + read > limits.maxBytes) {
        error = "The downloaded archive is too large.";
        return false;
      }
    }
    // ARCHIVE_EOF is the one good end of an entry's data; any other code means the data stopped
    // short or did not decode.
    if (d != ARCHIVE_EOF) {
      error = "The downloaded archive is damaged or incomplete.";
      return false;
    }
  }
  return true;
}

// Unpacks the checked archive into folder (which exists and is empty).
bool unpack(const oArchiveCalls& ar, const std::string& path, const fs::path& folder, std::string& error) {
  ArchivePtr a = openArchive(ar, path);
  // Set in advance so that each early return below already has its message; it is cleared only at
  // the end.
  error = "The downloaded archive could not be unpacked.";
  if (!a) return false;
  archive_entry* e = nullptr;
  int r;
  while ((r = ar.read_next_header(a.get(), &e)) == ARCHIVE_OK) {
    const std::string name = ar.entry_pathname(e);
    // Joining an absolute path would replace folder altogether, so the root is dropped first;
    // names passed by oSafeArchivePath have none.
    const fs::path target = folder / fs::path(name).relative_path();
    std::error_code ec;
    if (kindOf(ar, e) == 'd') {
      fs::create_directories(target, ec);
      if (ec) return false;
      continue;
    }
    // An archive may list a file without listing its folder, so parents are made here; an existing
    // folder is no error.
    fs::create_directories(target.parent_path(), ec);
    if (ec) return false;
    // O_EXCL and O_NOFOLLOW: an entry never writes through a link or over another entry.
    const int fd = open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    // A name that occurs twice in the archive ends here, because O_EXCL refuses the file made by
    // the first one, and the whole unpacking fails.
    if (fd < 0) return false;
    const int d = ar.read_data_into_fd(a.get(), fd);
    // close comes first in the test so that the descriptor is released even when extraction
    // failed; its own result can report a late write error.
    if (close(fd) != 0 || d != ARCHIVE_OK) return false;
  }
  if (r != ARCHIVE_EOF) return false;
  error.clear();
  return true;
}

}  // namespace

std::string oFileSHA256(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "rbe");
  if (!f) return {};
  GChecksum* sum = g_checksum_new(G_CHECKSUM_SHA256);
  std::vector<unsigned char> buffer(1 << 16);
  size_t n;
  while ((n = std::fread(buffer.data(), 1, buffer.size(), f)) > 0)
    g_checksum_update(sum, buffer.data(), static_cast<gssize>(n));
  // fread returns 0 both at the end and on a read error, so ferror tells them apart; otherwise the
  // hash of a partly read file would be returned. An empty file still gives a real hash.
  const bool failed = std::ferror(f) != 0;
  std::fclose(f);
  // Copied before the checksum is freed, since GLib keeps ownership of the returned string.
  std::string hex = g_checksum_get_string(sum);
  g_checksum_free(sum);
  return failed ? std::string() : hex;
}

bool oSafeArchivePath(const std::string& path) {
  if (path.empty() || path[0] == '/' || path.find('\0') != std::string::npos || !validUtf8(path))
    return false;
  std::string rest = path;
  // Only one trailing slash is forgiven: "a/b/" is checked as "a" and "b" and passes, while "a//"
  // leaves "a/", whose last part is empty, and fails.
  if (rest.back() == '/') rest.pop_back();
  size_t start = 0;
  for (;;) {
    const size_t slash = rest.find('/', start);
    const std::string part = rest.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    if (part.empty() || part == "." || part == "..") return false;
    if (slash == std::string::npos) return true;
    start = slash + 1;
  }
}

std::string oFreeOldStartersName(const std::string& programFolder) {
  std::error_code ec;
  std::string name = "Starters-old";
  // symlink_status looks at the name itself, so even a link that points nowhere counts as taken.
  for (int32_t n = 2; fs::exists(fs::symlink_status(fs::path(programFolder) / name, ec)); ++n)
    name = "Starters-old " + std::to_string(n);
  return name;
}

bool InstallStarterArchive(const std::string& archive, const std::string& sha256,
                           const std::string& programFolder, const oStarterLimits& limits,
                           std::string& error, std::string& oldName) {
  oldName.clear();
  const std::string sum = oFileSHA256(archive);
  // The comparison is exact and oFileSHA256 gives lower-case digits, so sha256 must be lower case
  // too. An unreadable file or an unset checksum is refused here.
  if (sum.empty() || sha256.empty() || sum != sha256) {
    error = "The download does not match its checksum.";
    return false;
  }
  const oArchiveCalls* ar = oArchive(error);
  if (!ar) return false;
  if (!checkEntries(*ar, archive, limits, error)) return false;
  std::error_code ec;
  fs::create_directories(programFolder, ec);
  // The scratch folder lies inside programFolder so that the later renames stay on one file
  // system; a rename cannot cross to another.
  std::string pattern = programFolder + "/.Starters-new-XXXXXX";
  if (!mkdtemp(pattern.data())) {
    error = "The starter library could not be unpacked in the program folder.";
    return false;
  }
  const fs::path scratch = pattern;
  const fs::path starters = fs::path(programFolder) / "Starters";
  bool done = unpack(*ar, archive, scratch, error);
  if (done) {
    if (fs::exists(fs::symlink_status(starters, ec))) {
      oldName = oFreeOldStartersName(programFolder);
      fs::rename(starters, fs::path(programFolder) / oldName, ec);
      if (ec) {
        oldName.clear();
        done = false;
        error = "The earlier starters could not be moved aside.";
      }
    }
    if (done) {
      // An archive made of the folder itself holds "Starters/..." at its top.
      fs::path unpacked = scratch;
      // With only "Starters/a.vnb" inside, top is 1 and the inner folder is moved. With
      // "Starters/" and "notes.txt", top is 2 and the whole scratch folder becomes "Starters".
      int32_t top = 0;
      for (const auto& entry : fs::directory_iterator(scratch, ec)) {
        (void)entry;
        ++top;
      }
      if (top == 1 && fs::is_directory(fs::symlink_status(scratch / "Starters", ec))) unpacked = scratch / "Starters";
      // The old folder must be out of the way by now, as a rename onto a folder that is not empty
      // fails.
      fs::rename(unpacked, starters, ec);
      if (ec) {
        // Put the user's starters back where they were.
        if (!oldName.empty()) fs::rename(fs::path(programFolder) / oldName, starters, ec);
        oldName.clear();
        done = false;
        error = "The new starters could not be put in place.";
      }
    }
  }
  // Whatever is left of the scratch folder (all of it after a failure; the empty folder that
  // held "Starters" after success) goes.
  fs::remove_all(scratch, ec);
  return done;
}
