// Program folders and folder listing.
#include "core/program_folders.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "core/file_types.h"
#include "core/resources.h"

namespace {
// Works out folder paths from environment variables and fills the user's folders from the shipped
// ones on demand. The prefs, starters and help getters first see that the program folder is there;
// the last two then do the same for their own subfolder. Copy errors are not reported, so a
// returned path may name nothing on disk. This string, when not empty, replaces the default
// shipped folder in later lookups.
std::string gShippedOverride;

std::string home() {
  const char* h = getenv("HOME");
  return h && *h ? h : "/";
}

// An XDG base folder: the variable when it holds an absolute path, else HOME + fallback.
std::string xdgFolder(const char* variable, const char* fallback) {
  const char* v = getenv(variable);
  // A relative value is ignored, as the XDG base directory rules ask.
  if (v && v[0] == '/') return v;
  return home() + fallback;
}

bool isFolder(const std::string& path) {
  struct stat st;
  // stat follows symbolic links, so a link to a folder counts as one.
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Copies the shipped folder `from` to `to` when `to` is missing. The copy is made beside `to`
// under a hidden name and renamed into place, so `to` is either complete or missing.
void copyFolderWhenMissing(const std::string& from, const std::string& to) {
  namespace fs = std::filesystem;
  std::error_code ec;
  // An existing target stays as it is, even if incomplete, so the user's own changes survive.
  if (fs::exists(to, ec) || !isFolder(from)) return;
  fs::path target(to);
  fs::create_directories(target.parent_path(), ec);
  std::string hidden = ".";
  hidden += target.filename().string();
  hidden += ".copying";
  fs::path scratch = target.parent_path() / hidden;
  // Leftovers of an interrupted copy must go first: without an overwrite option, fs::copy fails on
  // a file that already exists.
  fs::remove_all(scratch, ec);
  fs::copy(from, scratch, fs::copy_options::recursive, ec);
  if (!ec) fs::rename(scratch, target, ec);
  if (ec) fs::remove_all(scratch, ec);
}

void ensureProgramFolder() {
  copyFolderWhenMissing(oShippedDataFolder() + "/Quantora", oProgramFolderPath());
}
}  // namespace

std::string oShippedDataFolder() {
  return gShippedOverride.empty() ? oDefaultResourceFolder() : gShippedOverride;
}

void oSetShippedDataFolder(const std::string& folder) { gShippedOverride = folder; }

std::string oProgramFolderPath() { return xdgFolder("XDG_DATA_HOME", "/.local/share") + "/Quantora"; }

std::string oStateFolderPath() {
  return xdgFolder("XDG_STATE_HOME", "/.local/state") + "/Quantora";
}

void oGetPrefsFilename(oFilename& name, const char* fileName) {
  ensureProgramFolder();
  name = oFilename(oProgramFolderPath(), fileName ? fileName : "");
}

void oGetStarterDirectory(oFilename& name) {
  ensureProgramFolder();
  std::string starters = oProgramFolderPath() + "/Starters";
  // Matters when the program folder already existed without this subfolder; a fresh copy of the
  // whole folder brings it along.
  copyFolderWhenMissing(oShippedDataFolder() + "/Quantora/Starters", starters);
  name = oFilename(starters, "");
}

void oGetEditStarters(oFilename& name) { oGetStarterDirectory(name); }

void oGetHelpDirectory(oFilename& name) {
  ensureProgramFolder();
  std::string help = oProgramFolderPath() + "/askzoral";
  copyFolderWhenMissing(oShippedDataFolder() + "/Quantora/askzoral", help);
  name = oFilename(help, "");
}

void oGetDesktopFilename(oFilename& name) {
  std::string h = home();
  std::string config = xdgFolder("XDG_CONFIG_HOME", "/.config");
  std::ifstream in(config + "/user-dirs.dirs");
  std::string line;
  // The first line giving an absolute path wins, whether or not that folder exists. With
  // HOME=/home/u, XDG_DESKTOP_DIR="$HOME/Desk" loses its quotes and becomes /home/u/Desk. A file
  // that cannot be opened yields no lines, which leads to the fallback below.
  while (std::getline(in, line)) {
    const std::string key = "XDG_DESKTOP_DIR=";
    if (line.compare(0, key.size(), key) != 0) continue;
    std::string value = line.substr(key.size());
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
      value = value.substr(1, value.size() - 2);
    // The file holds either an absolute path or one starting with $HOME.
    if (value.compare(0, 5, "$HOME") == 0) value = h + value.substr(5);
    if (!value.empty() && value[0] == '/') {
      name = oFilename(value, "");
      return;
    }
  }
  std::string desktop = h + "/Desktop";
  name = oFilename(isFolder(desktop) ? desktop : h, "");
}

void oGetVornTextCat(oFilename& name) { name = oFilename(oShippedDataFolder(), "VornText.cat"); }

void oGetSubDirectoryFilename(oFilename& name, const char* folderName) {
  // The subfolder is joined as if it were a file name, so its full path can serve as the new
  // folder.
  oFilename sub(name.folder(), folderName ? folderName : "");
  name = oFilename(sub.fullPath(), name.get_CFname());
}

namespace {
// Case matters for some letters: 'P' is .vnp but 'p' is .eps.
const char* endingOf(uint8_t letter) {
  switch (letter) {
    case 'E':
    case 'e':
      return ".exp";
    case 'F':
      return ".pdf";
    case 'N':
    case 'n':
      return ".vnb";
    case 'P':
      return ".vnp";
    case 'c':
      return ".cat";
    case 'p':
      return ".eps";
    case 't':
      return ".txt";
    default:
      return "";  // every name
  }
}

bool endsWith(const std::string& s, const std::string& end) {
  // The size test comes first because the unsigned subtraction would wrap around for a name
  // shorter than the ending.
  return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}
}  // namespace

void oGetAllFiles(std::vector<oFilename>& list, const oFilename& folder, uint8_t letter) {
  list.clear();
  std::string path = folder.fullPath();
  std::vector<std::string> names;
  // A folder that cannot be opened gives an empty list, not an error.
  if (DIR* dir = opendir(path.c_str())) {
    while (dirent* e = readdir(dir)) {
      if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0) names.push_back(e->d_name);
    }
    closedir(dir);
  }
  // Directory order is arbitrary: sort first, so the cap keeps the same files every time.
  std::sort(names.begin(), names.end());
  OSType wanted = mGetMacType(letter);
  std::string ending = endingOf(letter);
  for (const std::string& n : names) {
    oFilename item(path, n);
    bool match = oGetPlatformType(item).type == wanted;
    // The ending decides only when the type does not match, and then hidden names are left out,
    // even for a letter whose ending is empty.
    if (!match) match = n[0] != '.' && endsWith(n, ending);
    if (!match) continue;
    list.push_back(item);
    // The cap counts matches, not names examined.
    if (static_cast<int32_t>(list.size()) == kMaxListedFiles) break;
  }
}
