// Helpers of the file tests: a temporary folder, scoped environment variables, whole-file
// reading and writing, and a fake xdg-open that records its arguments.
#pragma once

#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace filetest {

class TempDir {
 public:
  TempDir() {
    std::string pattern = std::filesystem::temp_directory_path().string() + "/qfiletest-XXXXXX";
    path_ = mkdtemp(pattern.data()) ? pattern : "";
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Sets (or, with nullopt, unsets) a variable until the end of the scope.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = getenv(name)) old_ = old;
    if (value)
      setenv(name, value->c_str(), 1);
    else
      unsetenv(name);
  }
  ~ScopedEnv() {
    if (old_)
      setenv(name_.c_str(), old_->c_str(), 1);
    else
      unsetenv(name_.c_str());
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::optional<std::string> old_;
};

inline void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

inline std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline std::vector<std::string> listFolder(const std::string& path) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(path, ec))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// True when the folder's file system keeps user extended attributes.
inline bool userAttributesWork(const std::string& folder) {
  std::string probe = folder + "/.xattr-probe";
  writeFile(probe, "");
  bool ok = setxattr(probe.c_str(), "user.quantora.probe", "1", 1, 0) == 0;
  unlink(probe.c_str());
  return ok;
}

// A fake xdg-open in folder/bin that appends each argument, NUL-terminated, to folder/opened.
// Put folder/bin first on PATH to use it.
inline void makeFakeXdgOpen(const TempDir& folder) {
  std::filesystem::create_directory(folder / "bin");
  std::string script = folder / "bin/xdg-open";
  writeFile(script, "#!/bin/sh\nprintf '%s\\0' \"$@\" >> '" + (folder / "opened") + "'\n");
  chmod(script.c_str(), 0755);
}

// The arguments the fake received, over all its runs.
inline std::vector<std::string> fakeXdgOpenArguments(const TempDir& folder) {
  std::vector<std::string> args;
  std::string all = readFile(folder / "opened");
  for (size_t start = 0; start < all.size();) {
    size_t end = all.find('\0', start);
    args.push_back(all.substr(start, end - start));
    start = end + 1;
  }
  return args;
}

}  // namespace filetest
