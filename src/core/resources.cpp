// Reading the application resource file.
#include "core/resources.h"

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "core/charset.h"
#include "core/errors.h"

namespace {

[[noreturn]] void malformed(const std::string& name, int line, const char* what) {
  std::string text = name + ":" + std::to_string(line) + ": " + what;
  oErrorAuxString(text.c_str());
  oError(kErrBadData);
}

bool parseInt(const std::string& s, long& value) {
  if (s.empty()) return false;
  char* end = nullptr;
  value = strtol(s.c_str(), &end, 10);
  return end && *end == 0;
}

// Undo the text escapes; false on an unknown escape.
bool unescape(const std::string& in, std::string& out) {
  for (size_t i = 0; i < in.size(); ++i) {
    if (in[i] != '\\') {
      out += in[i];
      continue;
    }
    if (++i == in.size()) return false;
    switch (in[i]) {
      case 'n': out += '\n'; break;
      case 't': out += '\t'; break;
      case '\\': out += '\\'; break;
      default: return false;
    }
  }
  return true;
}

}  // namespace

void oResourceFile::Load(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    oErrorAuxString(path.c_str());
    oError(kErrFileNotFound);
  }
  std::ostringstream ss;
  ss << in.rdbuf();
  LoadText(ss.str(), path);
}

void oResourceFile::LoadText(const std::string& text, const std::string& name) {
  std::map<std::pair<std::string, int16_t>, oResource> loaded;
  oResource* current = nullptr;
  long messageBase = LONG_MIN;  // set while inside a "messages" section
  std::istringstream lines(text);
  std::string line;
  int lineNo = 0;

  while (std::getline(lines, line)) {
    ++lineNo;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;

    if (line.rfind("== ", 0) == 0) {
      std::istringstream head(line.substr(3));
      std::string type, idText;
      head >> type >> idText;
      long id = 0;
      if (type.empty() || !parseInt(idText, id) || id < INT16_MIN || id > INT16_MAX)
        malformed(name, lineNo, "expected \"== TYPE ID\"");
      if (type == "messages") {
        messageBase = id;
        current = nullptr;
        continue;
      }
      if (type.size() > 4) malformed(name, lineNo, "a resource type has at most four characters");
      messageBase = LONG_MIN;
      auto key = std::make_pair(type, static_cast<int16_t>(id));
      if (loaded.count(key)) malformed(name, lineNo, "resource defined twice");
      current = &loaded[key];
      current->type = type;
      current->id = static_cast<int16_t>(id);
      continue;
    }

    bool strings = messageBase != LONG_MIN || (current && current->type == "STR#");
    if (!strings) {
      if (!current) malformed(name, lineNo, "line outside any resource");
      current->lines.push_back(line);
      continue;
    }

    size_t tab = line.find('\t');
    long number = 0;
    if (tab == std::string::npos || !parseInt(line.substr(0, tab), number))
      malformed(name, lineNo, "expected \"NUMBER<TAB>text\"");
    std::string raw, converted;
    if (!unescape(line.substr(tab + 1), raw)) malformed(name, lineNo, "unknown escape");
    if (!oUtf8ToMacRoman(raw, converted)) malformed(name, lineNo, "text is not valid UTF-8");
    if (converted.size() > 255) malformed(name, lineNo, "text longer than 255 characters");

    oResource* list = current;
    long item = number;
    if (messageBase != LONG_MIN) {
      if (number < INT16_MIN || number > INT16_MAX) malformed(name, lineNo, "message number out of range");
      // Message n is item n mod 32 of list base + n div 32, rounding toward minus infinity.
      long listId = messageBase + (number >= 0 ? number / 32 : -((-number + 31) / 32));
      item = number - 32 * (listId - messageBase);
      if (listId < INT16_MIN || listId > INT16_MAX) malformed(name, lineNo, "message list out of range");
      auto key = std::make_pair(std::string("STR#"), static_cast<int16_t>(listId));
      list = &loaded[key];
      list->type = "STR#";
      list->id = static_cast<int16_t>(listId);
    } else if (number < 0 || number > INT16_MAX) {
      malformed(name, lineNo, "item number out of range");
    }
    if (static_cast<long>(list->items.size()) > item)
      malformed(name, lineNo, "item numbers must ascend within a list");
    list->items.resize(item);
    list->given.resize(item);
    list->items.push_back(converted);
    list->given.push_back(true);
  }
  // Only a file read to its end is added to what was loaded before.
  auto clash = [&](const std::pair<std::string, int16_t>& key) {
    std::string text = name + ": resource " + key.first + " " + std::to_string(key.second) +
                       " is given again";
    oErrorAuxString(text.c_str());
    oError(kErrBadData);
  };
  for (auto& [key, res] : loaded) {
    auto old = resources_.find(key);
    if (old == resources_.end()) continue;
    if (key.first != "STR#") clash(key);
    for (size_t i = 0; i < res.given.size() && i < old->second.given.size(); ++i)
      if (res.given[i] && old->second.given[i]) clash(key);
  }
  for (auto& [key, res] : loaded) {
    auto old = resources_.find(key);
    if (old == resources_.end()) {
      resources_.emplace(key, std::move(res));
      continue;
    }
    oResource& into = old->second;
    if (into.items.size() < res.items.size()) {
      into.items.resize(res.items.size());
      into.given.resize(res.items.size());
    }
    for (size_t i = 0; i < res.items.size(); ++i)
      if (res.given[i]) {
        into.items[i] = res.items[i];
        into.given[i] = true;
      }
  }
}

const oResource* oResourceFile::Find(const std::string& type, int16_t id) const {
  auto it = resources_.find(std::make_pair(type, id));
  return it == resources_.end() ? nullptr : &it->second;
}

std::vector<const oResource*> oResourceFile::OfType(const std::string& type) const {
  std::vector<const oResource*> found;
  // The keys sort by type, then by id: a type's resources stand together in id order.
  for (auto it = resources_.lower_bound(std::make_pair(type, INT16_MIN)); it != resources_.end() && it->first.first == type;
       ++it)
    found.push_back(&it->second);
  return found;
}

const std::vector<std::string>* oResourceFile::StringList(int16_t id) const {
  const oResource* r = Find("STR#", id);
  return r ? &r->items : nullptr;
}

oResourceFile& oAppResources() {
  static oResourceFile file;
  return file;
}

std::string oDefaultResourceFolder() {
  char exe[4096];
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  std::string dir = ".";
  if (n > 0) {
    exe[n] = 0;
    dir = exe;
    size_t slash = dir.rfind('/');
    dir = slash == std::string::npos ? "." : dir.substr(0, slash);
  }
  // <prefix>/bin/quantora -> <prefix>/share/quantora
  return dir + "/../share/quantora";
}

void mInitResources() {
  std::string folder = oDefaultResourceFolder();
  std::vector<std::string> files;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
    if (entry.path().extension() == ".rsrc") files.push_back(entry.path().string());
  if (files.empty()) {
    std::string text = folder + "/*.rsrc";
    oErrorAuxString(text.c_str());
    oError(kErrFileNotFound);
  }
  std::sort(files.begin(), files.end());
  oAppResources().Clear();
  for (const std::string& f : files) oAppResources().Load(f);
}
