// Reading the 'MENU' resources into the menus' model.
#include "platform/menu_model.h"

#include <cerrno>
#include <cstdlib>

#include "core/charset.h"
#include "core/errors.h"
#include "core/resources.h"

namespace {

// Turns the tab-separated lines of 'MENU' resources into menus and keeps them by menu id. Load
// runs oParseMenu on each resource; that splits a line into fields, checks the item number and
// hands the remaining fields to parseAttribute. Text is converted to the program's character set
// on the way. A malformed line ends in badMenu, which reports the menu id and line and does not
// return, so its callers need no failure path. Find and Item then look up the stored menus and
// give null for what does not exist.
[[noreturn]] void badMenu(const oResource& r, size_t line, const std::string& what) {
  std::string text = "MENU " + std::to_string(r.id) + " line " + std::to_string(line) + ": " + what;
  oErrorAuxString(text.c_str());
  oError(kErrBadData);
}

// Empty fields are kept, so a trailing tab yields a last empty field and a line without tabs
// yields one field.
std::vector<std::string> splitTabs(const std::string& line) {
  std::vector<std::string> fields;
  size_t start = 0;
  while (true) {
    size_t tab = line.find('\t', start);
    fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
    if (tab == std::string::npos) return fields;
    start = tab + 1;
  }
}

// A decimal or 0x-prefixed hexadecimal number within [lo, hi]; false otherwise.
bool parseNumber(const std::string& s, int64_t lo, int64_t hi, int64_t& value) {
  // strtoll would read an empty string as 0 with nothing left over, and so pass it as a number.
  if (s.empty()) return false;
  errno = 0;
  char* end = nullptr;
  long long v = std::strtoll(s.c_str(), &end, 0);
  if (errno != 0 || *end != 0 || v < lo || v > hi) return false;
  value = v;
  return true;
}

std::string toProgramText(const oResource& r, size_t line, const std::string& utf8) {
  std::string out;
  if (!oUtf8ToMacRoman(utf8, out)) badMenu(r, line, "text is not valid UTF-8");
  // Measured after conversion, so a character that takes several bytes in UTF-8 is not counted by
  // its UTF-8 length.
  if (out.size() > 255) badMenu(r, line, "text longer than 255 characters");
  return out;
}

void parseAttribute(const oResource& r, size_t line, const std::string& attr, oMenuItem& item) {
  // Only the first '=' separates name from value, so "key==" makes '=' the key equivalent.
  size_t eq = attr.find('=');
  std::string name = attr.substr(0, eq);
  std::string value = eq == std::string::npos ? std::string() : attr.substr(eq + 1);
  int64_t n = 0;
  if (eq == std::string::npos) {
    if (name == "small") item.iconLarge = false;
    else if (name == "check") item.checkItem = true;
    else if (name == "checked") item.checkItem = item.checked = true;
    else if (name == "disabled") item.enabled = false;
    else badMenu(r, line, "unknown attribute \"" + attr + "\"");
  } else if (name == "key") {
    if (value == "return") {
      item.keyGlyph = kMenuReturnGlyph;
    } else {
      std::string key = toProgramText(r, line, value);
      if (key.size() != 1) badMenu(r, line, "a key equivalent is one character");
      item.key = static_cast<uint8_t>(key[0]);
    }
  } else if (name == "mods") {
    if (!parseNumber(value, 0, 15, n)) badMenu(r, line, "modifiers must be 0 to 15");
    item.modifiers = static_cast<uint8_t>(n);
  } else if (name == "pict" || name == "glyph") {
    if (!parseNumber(value, 1, INT32_MAX, n)) badMenu(r, line, "bad icon code \"" + value + "\"");
    item.iconCode = static_cast<int32_t>(n);
    item.iconGlyph = name == "glyph";
  } else if (name == "sub") {
    // Zero is refused because submenu 0 means that the item has none.
    if (!parseNumber(value, INT16_MIN, INT16_MAX, n) || n == 0) badMenu(r, line, "bad submenu id");
    item.submenu = static_cast<int16_t>(n);
  } else {
    badMenu(r, line, "unknown attribute \"" + attr + "\"");
  }
}

}  // namespace

void oParseMenu(const oResource& r, oMenu& menu) {
  menu = oMenu();
  menu.id = r.id;
  if (r.lines.empty()) badMenu(r, 0, "missing title line");
  for (size_t i = 0; i < r.lines.size(); ++i) {
    std::vector<std::string> fields = splitTabs(r.lines[i]);
    if (i == 0) {
      if (fields.size() != 2 || fields[0] != "title") badMenu(r, i + 1, "expected \"title<TAB>text\"");
      menu.title = toProgramText(r, i + 1, fields[1]);
      continue;
    }
    int64_t number = 0;
    if (fields.size() < 2 || !parseNumber(fields[0], 1, 255, number))
      badMenu(r, i + 1, "expected \"ITEM<TAB>text\" with an item number from 1 to 255");
    // With two items stored the next number must be 3. This keeps items[n - 1] as item n, which
    // Item relies on.
    if (number != static_cast<int64_t>(menu.items.size()) + 1)
      badMenu(r, i + 1, "item " + fields[0] + " out of order");
    oMenuItem item;
    if (fields[1] == "-") {
      item.separator = true;
      item.enabled = false;
    } else {
      if (fields[1].empty()) badMenu(r, i + 1, "empty item text");
      item.text = toProgramText(r, i + 1, fields[1]);
    }
    for (size_t f = 2; f < fields.size(); ++f) parseAttribute(r, i + 1, fields[f], item);
    // Tested after the attributes, since they are what could set these fields.
    if (item.separator && (item.checkItem || item.submenu)) badMenu(r, i + 1, "a separator can be neither checked nor a submenu");
    menu.items.push_back(item);
  }
}

void oMenuModel::Load(const oResourceFile& file) {
  // Menus are gathered here and stored at the end, so a malformed resource leaves menus_ as it
  // was.
  std::map<int16_t, oMenu> loaded;
  // oParseMenu resets the menu first, so of two resources with the same id the later one wins.
  for (const oResource* r : file.OfType("MENU")) oParseMenu(*r, loaded[r->id]);
  auto help = loaded.find(kHelpMenuID);
  const std::vector<std::string>* helpItems = file.StringList(kHelpItemsList);
  if (help != loaded.end() && helpItems) {
    for (const std::string& text : *helpItems) {
      oMenuItem item;
      if (text == "-") {
        item.separator = true;
        item.enabled = false;
      } else {
        item.text = text;
      }
      // These follow any items from the Help menu's own resource and continue their numbering.
      help->second.items.push_back(item);
    }
  }
  // Replaces every stored menu, so pointers obtained from Find or Item before a Load must not be
  // used after it.
  menus_ = std::move(loaded);
}

oMenu* oMenuModel::Find(int16_t id) {
  auto it = menus_.find(id);
  return it == menus_.end() ? nullptr : &it->second;
}

const oMenu* oMenuModel::Find(int16_t id) const {
  auto it = menus_.find(id);
  return it == menus_.end() ? nullptr : &it->second;
}

oMenuItem* oMenuModel::Item(int16_t menu, int32_t item) {
  oMenu* m = Find(menu);
  if (!m || item < 1 || item > static_cast<int32_t>(m->items.size())) return nullptr;
  return &m->items[static_cast<size_t>(item - 1)];
}

const oMenuItem* oMenuModel::Item(int16_t menu, int32_t item) const {
  // Casting const away lets both versions share one range check; the other Item writes nothing.
  return const_cast<oMenuModel*>(this)->Item(menu, item);
}

oMenuModel& oAppMenus() {
  static oMenuModel model;
  return model;
}
