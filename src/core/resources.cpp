// Reading the application resource file.
#include "core/resources.h"

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <cstdio>
#include <fstream>
#include <string_view>

#include "core/charset.h"
#include "core/errors.h"

namespace {

[[noreturn]] void malformed(const std::string& name, int line, const char* what) {
  std::string text = name + ":" + std::to_string(line) + ": " + what;
  oErrorAuxString(text.c_str());
  oError(kErrBadData);
}

// A whole decimal number, leading blanks and a sign allowed (as strtol reads it); false for
// anything else or a number beyond any 16-bit range that is checked afterwards.
bool parseInt(std::string_view s, long& value) {
  size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  if (i == s.size()) return false;
  long v = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    // Far beyond every range the callers accept, and far from overflowing a long.
    if (v < 100000000) v = v * 10 + (s[i] - '0');
  }
  value = negative ? -v : v;
  return true;
}

// Undo the text escapes; false on an unknown escape.
bool unescape(std::string_view in, std::string& out) {
  out.reserve(in.size());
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

// The next blank-separated word of s from at (at moves past it); empty at the end.
std::string_view nextWord(std::string_view s, size_t& at) {
  while (at < s.size() && (s[at] == ' ' || s[at] == '\t')) ++at;
  const size_t begin = at;
  while (at < s.size() && s[at] != ' ' && s[at] != '\t') ++at;
  return s.substr(begin, at - begin);
}

}  // namespace

void oResourceFile::Load(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) {
    oErrorAuxString(path.c_str());
    oError(kErrFileNotFound);
  }
  // Read whole in one go: the files are small, and start-up reads every one of them.
  std::string text(static_cast<size_t>(std::max<std::streamoff>(in.tellg(), 0)), '\0');
  in.seekg(0);
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<size_t>(std::max<std::streamsize>(in.gcount(), 0)));
  LoadText(text, path);
}

void oResourceFile::LoadText(const std::string& text, const std::string& name) {
  std::map<std::pair<std::string, int16_t>, oResource> loaded;
  oResource* current = nullptr;
  long messageBase = LONG_MIN;  // set while inside a "messages" section
  oResource* messageList = nullptr;  // the string list the last message went to
  long messageListId = LONG_MIN;
  int lineNo = 0;
  std::string raw;

  const std::string_view all(text);
  for (size_t at = 0; at < all.size();) {
    size_t end = all.find('\n', at);
    if (end == std::string_view::npos) end = all.size();
    std::string_view line = all.substr(at, end - at);
    at = end + 1;
    ++lineNo;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line[0] == '#') continue;

    if (line.substr(0, 3) == "== ") {
      size_t word = 3;
      const std::string_view type = nextWord(line, word), idText = nextWord(line, word);
      long id = 0;
      if (type.empty() || !parseInt(idText, id) || id < INT16_MIN || id > INT16_MAX)
        malformed(name, lineNo, "expected \"== TYPE ID\"");
      if (type == "messages") {
        messageBase = id;
        messageList = nullptr;
        messageListId = LONG_MIN;
        current = nullptr;
        continue;
      }
      if (type.size() > 4) malformed(name, lineNo, "a resource type has at most four characters");
      messageBase = LONG_MIN;
      auto key = std::make_pair(std::string(type), static_cast<int16_t>(id));
      if (loaded.count(key)) malformed(name, lineNo, "resource defined twice");
      current = &loaded[key];
      current->type = key.first;
      current->id = static_cast<int16_t>(id);
      continue;
    }

    bool strings = messageBase != LONG_MIN || (current && current->type == "STR#");
    if (!strings) {
      if (!current) malformed(name, lineNo, "line outside any resource");
      current->lines.emplace_back(line);
      continue;
    }

    size_t tab = line.find('\t');
    long number = 0;
    if (tab == std::string_view::npos || !parseInt(line.substr(0, tab), number))
      malformed(name, lineNo, "expected \"NUMBER<TAB>text\"");
    raw.clear();
    std::string converted;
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
      // Messages come in runs of one list: the list is looked up again only when it changes.
      if (listId != messageListId) {
        auto key = std::make_pair(std::string("STR#"), static_cast<int16_t>(listId));
        messageList = &loaded[key];
        messageList->type = "STR#";
        messageList->id = static_cast<int16_t>(listId);
        messageListId = listId;
      }
      list = messageList;
    } else if (number < 0 || number > INT16_MAX) {
      malformed(name, lineNo, "item number out of range");
    }
    if (static_cast<long>(list->items.size()) > item)
      malformed(name, lineNo, "item numbers must ascend within a list");
    list->items.resize(item);
    list->given.resize(item);
    list->items.push_back(std::move(converted));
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
        into.items[i] = std::move(res.items[i]);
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
