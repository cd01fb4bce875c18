// Reading dialog templates ('DLOG' and 'DITL' resources).
#include "platform/dialog_templates.h"

#include <cerrno>
#include <cstdlib>
#include <sstream>

#include "core/charset.h"
#include "core/errors.h"
#include "core/resources.h"

namespace {

struct KindName {
  uint8_t kind;
  const char* name;
};
// Read both ways: oLoadDialogTemplate looks a kind up by its name, oDialogItemKindName a name by
// its kind. A kind missing here can't be used in a 'DITL' line.
constexpr KindName kKindNames[] = {
    {kUserDItem, "user"},         {kButtonDItem, "button"},     {kCheckDItem, "check"},
    {kRadioDItem, "radio"},       {kStaticTextDItem, "static"}, {kEditTextDItem, "edit"},
};

[[noreturn]] void badTemplate(const char* type, int16_t id, size_t line, const std::string& what) {
  std::string text = std::string(type) + " " + std::to_string(id);
  if (line) text += " line " + std::to_string(line);
  text += ": " + what;
  oErrorAuxString(text.c_str());
  oError(kErrBadData);
}

// Empty fields are kept, so n tabs give n + 1 fields: "title" followed by a tab and nothing else
// gives two, which is how an empty title passes the field count.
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

// Takes the whole string or nothing: "40x" stops at the x and "40000" is out of range, and both
// leave value as it was.
bool parseInt16(const std::string& s, int16_t& value) {
  if (s.empty()) return false;
  // strtoll sets errno on overflow but does not clear it on success, so an old error would
  // otherwise reject a good number.
  errno = 0;
  char* end = nullptr;
  long long v = std::strtoll(s.c_str(), &end, 10);
  if (errno != 0 || *end != 0 || v < INT16_MIN || v > INT16_MAX) return false;
  value = static_cast<int16_t>(v);
  return true;
}

// Undoes the escapes \n, \t and \\ and converts to the program's character set.
bool programText(const std::string& in, std::string& out) {
  std::string raw;
  for (size_t i = 0; i < in.size(); ++i) {
    if (in[i] != '\\') {
      raw += in[i];
      continue;
    }
    // A backslash that ends the text has nothing to escape.
    if (++i == in.size()) return false;
    switch (in[i]) {
      case 'n': raw += '\n'; break;
      case 't': raw += '\t'; break;
      case '\\': raw += '\\'; break;
      default: return false;
    }
  }
  // The limit counts converted bytes: an é takes two bytes in UTF-8 but one here.
  return oUtf8ToMacRoman(raw, out) && out.size() <= 255;
}

}  // namespace

const char* oDialogItemKindName(uint8_t kind) {
  for (const KindName& k : kKindNames)
    if (k.kind == kind) return k.name;
  return nullptr;
}

void oLoadDialogTemplate(const oResourceFile& file, int16_t id, oDialogTemplate& out) {
  const oResource* dlog = file.Find("DLOG", id);
  const oResource* ditl = file.Find("DITL", id);
  if (!dlog) badTemplate("DLOG", id, 0, "missing");
  if (!ditl) badTemplate("DITL", id, 0, "missing");

  // Filled apart from out, which is assigned only at the end, so a template that fails leaves the
  // caller's unchanged.
  oDialogTemplate t;
  t.id = id;
  bool sized = false;
  for (size_t i = 0; i < dlog->lines.size(); ++i) {
    std::vector<std::string> f = splitTabs(dlog->lines[i]);
    if (f.size() == 2 && f[0] == "title") {
      if (!programText(f[1], t.title)) badTemplate("DLOG", id, i + 1, "bad title text");
    } else if (f.size() == 3 && f[0] == "size") {
      if (!parseInt16(f[1], t.width) || !parseInt16(f[2], t.height) || t.width <= 0 || t.height <= 0)
        badTemplate("DLOG", id, i + 1, "bad size");
      sized = true;
    } else {
      badTemplate("DLOG", id, i + 1, "expected \"title<TAB>text\" or \"size<TAB>width<TAB>height\"");
    }
  }
  if (!sized) badTemplate("DLOG", id, 0, "no size line");

  for (size_t i = 0; i < ditl->lines.size(); ++i) {
    std::vector<std::string> f = splitTabs(ditl->lines[i]);
    int16_t number = 0;
    if (f.size() < 3 || f.size() > 4 || !parseInt16(f[0], number))
      badTemplate("DITL", id, i + 1, "expected \"ITEM<TAB>kind<TAB>left top right bottom[<TAB>text]\"");
    // With two items read, the next line must be number 3; this keeps item n at items[n - 1].
    if (number != static_cast<int32_t>(t.items.size()) + 1)
      badTemplate("DITL", id, i + 1, "item " + f[0] + " out of order");
    oDialogItem item;
    bool known = false;
    for (const KindName& k : kKindNames)
      if (f[1] == k.name) {
        item.kind = k.kind;
        known = true;
      }
    if (!known) badTemplate("DITL", id, i + 1, "unknown item kind \"" + f[1] + "\"");
    std::istringstream rect(f[2]);
    std::string l, tp, r, b, extra;
    // With fewer than four numbers the last strings stay empty and parseInt16 refuses them; a
    // fifth lands in extra. Equal edges pass, so an item may have zero size.
    rect >> l >> tp >> r >> b;
    if (!parseInt16(l, item.left) || !parseInt16(tp, item.top) || !parseInt16(r, item.right) ||
        !parseInt16(b, item.bottom) || (rect >> extra) || item.right < item.left || item.bottom < item.top)
      badTemplate("DITL", id, i + 1, "bad rectangle");
    if (f.size() == 4 && !programText(f[3], item.text)) badTemplate("DITL", id, i + 1, "bad item text");
    t.items.push_back(std::move(item));
  }
  out = std::move(t);
}
