// The resource check: every menu item, pop-up row, dialog item and message that the interface
// code relies on exists in the shipped resource files, with the right kind. What is required is
// listed in tests/fixtures/resource-check.txt (its syntax is described at its top). Every
// picture the menus and the statement layout draw must have its PNG files, at its natural size
// and at double size.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <cstdio>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <cairo.h>

#include "core/charset.h"
#include "core/errors.h"
#include "core/resources.h"
#include "platform/dialog_templates.h"
#include "platform/menu_model.h"
#include "platform/native_port.h"
#include "platform/popup_values.h"
#include "typeset/statements.h"

namespace {

// A file that cannot be opened gives an empty string and no error, so callers that need contents
// must test for that. Binary mode keeps the bytes as they are.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The shipped resource files, name -> text, in the order the program loads them.
std::map<std::string, std::string> shippedFiles() {
  // Directory iteration has no fixed order; the map sorts by name, which makes the load order the
  // same on each run.
  std::map<std::string, std::string> files;
  for (const auto& e : std::filesystem::directory_iterator(QUANTORA_SOURCE_DIR "/resources"))
    if (e.path().extension() == ".rsrc") files[e.path().filename().string()] = readFile(e.path().string());
  return files;
}

// Two tabs in a row give an empty field, but a tab at the end gives none: "a<tab><tab>b" has three
// fields and "a<tab>" has one. An empty line gives no fields at all, so callers must skip it
// before reading f[0].
std::vector<std::string> splitTabs(const std::string& line) {
  std::vector<std::string> f;
  std::istringstream in(line);
  std::string field;
  while (std::getline(in, field, '\t')) f.push_back(field);
  return f;
}

// Base 0 lets the prefix choose: 0x3C00 is hexadecimal, and a leading zero means octal, so 010
// would be 8. Text that is not a number throws.
int32_t num(const std::string& s) { return static_cast<int32_t>(std::stol(s, nullptr, 0)); }

// Compares one loaded resource file with the fixture. Run loads the menus, sends each line to the
// handler for its first word, then checks the pictures that the menus and statement layout name in
// code. Handlers report through fail and go on, so one run gathers all the problems it meets. The
// resource file is held by reference and must outlive the checker.
class Checker {
 public:
  explicit Checker(const oResourceFile& file) : file_(file) {}

  // Checks every fixture line; answers one text per failed requirement, naming the entry.
  std::vector<std::string> Run(const std::string& fixture) {
    // Without menus the later checks would only repeat this failure, so the run ends here.
    int16_t code = oCatchError([&] { menus_.Load(file_); });
    if (code) {
      const char* aux = oGetErrorAuxString();
      // The auxiliary text may be null. It is copied into the problem before the error is dropped.
      problems_.push_back("menus do not load: " + std::string(aux ? aux : ""));
      oDropError();
      return problems_;
    }
    std::istringstream lines(fixture);
    std::string line;
    while (std::getline(lines, line)) {
      // Besides passing over comments, this guarantees that f[0] exists below.
      if (line.empty() || line[0] == '#') continue;
      std::vector<std::string> f = splitTabs(line);
      entry_ = line;
      // Reports show the fixture line with spaces for tabs, as in "menu 154 1 key=R", which is the
      // form the tests below search for.
      std::replace(entry_.begin(), entry_.end(), '\t', ' ');
      // The handlers read their fields by position, so a fixture line must carry all the fields of
      // its kind.
      if (f[0] == "bar") bar(f);
      else if (f[0] == "group") group(f);
      else if (f[0] == "menu") menuItem(f);
      else if (f[0] == "helpitem") helpItem(f);
      else if (f[0] == "popup") popupRow(f);
      else if (f[0] == "popupend") popupEnd(f);
      else if (f[0] == "dialog") dialogItem(f);
      else if (f[0] == "message") message(f);
      else if (f[0] == "picture") picture(num(f[1]));
      else fail("unknown fixture line");
    }
    // The pictures the code draws: menu item icons and the statement icons.
    for (const auto& [id, menu] : menus_.Menus())
      for (size_t i = 0; i < menu.items.size(); ++i) {
        const oMenuItem& item = menu.items[i];
        // Menu items are numbered from 1, hence i + 1. The entry is set here so that a missing
        // picture is reported under the item that uses it.
        entry_ = "menu " + std::to_string(id) + " " + std::to_string(i + 1);
        // An icon code marked as a glyph needs no picture file.
        if (item.iconCode && !item.iconGlyph) picture(item.iconCode);
      }
    entry_ = "statement icons";
    for (int32_t image : acicons) picture(image);
    // Each of these tables holds three picture codes.
    for (const int32_t* triple : {kDeclarationIcon, kIndependentIcon, kTheoryIcon, kRuleIcon,
                                  kCommentIcon, kPageBreakIcon})
      for (int32_t i = 0; i < 3; ++i) picture(triple[i]);
    return problems_;
  }

 private:
  void fail(const std::string& why) { problems_.push_back(entry_ + ": " + why); }

  void bar(const std::vector<std::string>& f) {
    for (size_t i = 1; i < f.size(); ++i)
      if (!menus_.Find(static_cast<int16_t>(num(f[i])))) fail("no menu " + f[i]);
  }

  void group(const std::vector<std::string>& f) {
    const oMenu* bar = menus_.Find(static_cast<int16_t>(num(f[1])));
    if (!bar) return fail("no bar menu");
    for (size_t i = 2; i < f.size(); ++i) {
      int32_t sub = num(f[i]);
      if (!menus_.Find(static_cast<int16_t>(sub))) fail("no menu " + f[i]);
      // It is not enough that the submenu exists: some item of the bar menu must open it. Removing
      // sub=145 from its item makes "group 144 145" fail here although menu 145 is still present.
      bool hangs = std::any_of(bar->items.begin(), bar->items.end(),
                               [&](const oMenuItem& it) { return it.submenu == sub; });
      if (!hangs) fail("menu " + f[i] + " hangs from no item of the bar menu");
    }
  }

  // The fields are menu, item number and then attributes in free order. The separator state is
  // compared both ways, but a check mark, key or icon is compared only when the line mentions it,
  // so an unlisted property does not fail.
  void menuItem(const std::vector<std::string>& f) {
    const oMenuItem* item = menus_.Item(static_cast<int16_t>(num(f[1])), num(f[2]));
    if (!item) return fail("no such item");
    bool separator = false, check = false, small = false, hasKey = false, hasMods = false;
    std::string key;
    int32_t mods = 0, icon = 0;
    bool glyph = false;
    for (size_t i = 3; i < f.size(); ++i) {
      const std::string& a = f[i];
      if (a == "separator") separator = true;
      else if (a == "check") check = true;
      else if (a == "small") small = true;
      else if (a.rfind("key=", 0) == 0) hasKey = true, key = a.substr(4);
      else if (a.rfind("mods=", 0) == 0) hasMods = true, mods = num(a.substr(5));
      else if (a.rfind("pict=", 0) == 0) icon = num(a.substr(5));
      else if (a.rfind("glyph=", 0) == 0) icon = num(a.substr(6)), glyph = true;
      else fail("unknown attribute " + a);
    }
    if (item->separator != separator) fail(separator ? "should be a separator" : "is a separator");
    if (check && !item->checkItem) fail("is not a check item");
    if (hasKey) {
      // "key=return" asks for the return glyph with no key character, an empty "key=" asks for no
      // key at all, and otherwise the first character counts.
      uint8_t wantKey = key == "return" || key.empty() ? 0 : static_cast<uint8_t>(key[0]);
      uint8_t wantGlyph = key == "return" ? kMenuReturnGlyph : 0;
      if (item->key != wantKey || item->keyGlyph != wantGlyph) fail("wrong key equivalent");
      // A key given without mods demands that there be no modifiers. Mods given without a key are
      // not compared.
      if (item->modifiers != (hasMods ? mods : 0)) fail("wrong key modifiers");
    }
    // The icon is wrong when iconLarge equals small: an icon must be large unless the line says
    // "small".
    if (icon && (item->iconCode != icon || item->iconGlyph != glyph || item->iconLarge == small))
      fail("wrong icon");
  }

  void helpItem(const std::vector<std::string>& f) {
    const oMenuItem* item = menus_.Item(kHelpMenuID, num(f[1]));
    if (!item || item->separator) fail("no such Help menu item");
  }

  // The value table in the program and the menu in the resources describe the same rows
  // separately. Each row must have the wanted kind or value in the table and the matching kind in
  // the menu.
  void popupRow(const std::vector<std::string>& f) {
    int32_t menu = num(f[1]), n = num(f[2]);
    int32_t want = f[3] == "separator" ? kPopupSeparatorRow : f[3] == "submenu" ? kPopupSubmenuRow : num(f[3]);
    // The row count is compared first, so the table is not read past its last row. Rows are
    // indexed by item number, from 1. A mismatch does not return, and the menu item is still
    // examined.
    if (n > oPopupItemCount(menu) || mMenuTable(menu)[n] != want) fail("value table differs");
    const oMenuItem* item = menus_.Item(static_cast<int16_t>(menu), n);
    if (!item) return fail("no such menu item");
    if (item->separator != (want == kPopupSeparatorRow)) fail("separator and value row disagree");
    // Both sides are yes-or-no values, so this fails when just one of them says submenu.
    if ((item->submenu != 0) != (want == kPopupSubmenuRow)) fail("submenu and value row disagree");
  }

  // Catches rows added at the end of either the table or the menu, which the row checks would not
  // notice.
  void popupEnd(const std::vector<std::string>& f) {
    int32_t menu = num(f[1]), count = num(f[2]);
    if (oPopupItemCount(menu) != count) fail("value table has " + std::to_string(oPopupItemCount(menu)) + " rows");
    const oMenu* m = menus_.Find(static_cast<int16_t>(menu));
    if (!m || static_cast<int32_t>(m->items.size()) != count) fail("menu has another number of items");
  }

  // The first line that names a dialog loads its template and checks that its items lie within it;
  // later lines reuse the stored copy.
  void dialogItem(const std::vector<std::string>& f) {
    int16_t id = static_cast<int16_t>(num(f[1]));
    auto it = dialogs_.find(id);
    if (it == dialogs_.end()) {
      oDialogTemplate t;
      int16_t code = oCatchError([&] { oLoadDialogTemplate(file_, id, t); });
      if (code) {
        const char* aux = oGetErrorAuxString();
        fail(aux ? aux : "template does not load");
        oDropError();
        // The failed template is stored too, under an id that marks it, so the dialog is reported
        // once and not for each of its items.
        t.id = -1;
      }
      for (size_t i = 0; i < t.items.size(); ++i) {
        const oDialogItem& item = t.items[i];
        // An item may touch the edge, since right equal to the width passes.
        if (item.left < 0 || item.top < 0 || item.right > t.width || item.bottom > t.height)
          fail("item " + std::to_string(i + 1) + " lies outside the dialog");
      }
      it = dialogs_.emplace(id, t).first;
    }
    if (it->second.id != id) return;  // reported on its first line
    int32_t n = num(f[2]);
    // Item 0 asks only that the template loads.
    if (n == 0) return;
    if (n > static_cast<int32_t>(it->second.items.size())) return fail("no such item");
    uint8_t kind = it->second.items[static_cast<size_t>(n - 1)].kind;
    const std::string& want = f[3];
    // "any" takes each kind and "text" takes static or editable text. Another word must equal the
    // kind's name, and a kind without a name matches none.
    bool ok = want == "any" ||
              (want == "text" ? kind == kStaticTextDItem || kind == kEditTextDItem
                              : oDialogItemKindName(kind) && want == oDialogItemKindName(kind));
    if (!ok) fail(std::string("item is ") + (oDialogItemKindName(kind) ? oDialogItemKindName(kind) : "?"));
  }

  void message(const std::vector<std::string>& f) {
    int32_t base = num(f[1]), n = num(f[2]);
    // Message n is item n mod 32 of list base + n div 32, rounding toward minus infinity.
    int32_t list = base + (n >= 0 ? n / 32 : -((-n + 31) / 32));
    // For base 10000 and message 13122 the list is 10000 + 410 and the item 13122 - 13120 = 2. For
    // message -1 the list is one below the base and the item is 31, so the item number is never
    // negative.
    int32_t item = n - 32 * (list - base);
    const oResource* r = file_.Find("STR#", static_cast<int16_t>(list));
    // The bounds test comes first because the two tests after it index by item. An entry must be
    // both given and not empty.
    if (!r || item >= static_cast<int32_t>(r->items.size()) || !r->given[static_cast<size_t>(item)] ||
        r->items[static_cast<size_t>(item)].empty())
      fail("no text");
  }

  // A picture image: its 'PICT' resource names a PNG file of the resource folder, and the
  // double-size file beside it is twice as wide and high.
  void picture(int32_t image) {
    // A picture used in several places is checked once and reported under the first entry that
    // needs it.
    if (!checkedPictures_.insert(image).second) return;
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%04X", static_cast<unsigned>(image));
    const std::string what = std::string("picture ") + hex;
    // The picture code is not the resource id: code 0x3990, for example, belongs to PICT 953.
    const int16_t id = oPictureResourceId(image);
    const oResource* r = file_.Find("PICT", id);
    if (!r || r->lines.empty()) return fail(what + ": no PICT " + std::to_string(id));
    const std::string name = r->lines.front();
    int32_t size[2][2] = {};
    for (int32_t twice = 0; twice < 2; ++twice) {
      std::string file = name;
      if (twice && file.size() > 4) file.insert(file.size() - 4, "@2x");
      cairo_surface_t* png =
          cairo_image_surface_create_from_png((QUANTORA_SOURCE_DIR "/resources/" + file).c_str());
      if (cairo_surface_status(png) != CAIRO_STATUS_SUCCESS) {
        fail(what + ": no PNG file " + file);
      } else {
        size[twice][0] = cairo_image_surface_get_width(png);
        size[twice][1] = cairo_image_surface_get_height(png);
      }
      // Cairo answers a surface object even when reading fails, so it is destroyed on both paths.
      cairo_surface_destroy(png);
    }
    // A file that did not load leaves its size at 0. It has been reported already, so the sizes
    // are compared only when both are known.
    if (size[0][0] && size[1][0] &&
        (size[1][0] != 2 * size[0][0] || size[1][1] != 2 * size[0][1]))
      fail(what + ": the double-size file is not twice the size");
  }

  const oResourceFile& file_;
  std::set<int32_t> checkedPictures_;
  oMenuModel menus_;
  // Templates by id; an entry whose stored id is -1 failed to load.
  std::map<int16_t, oDialogTemplate> dialogs_;
  std::vector<std::string> problems_;
  // The name of the requirement being checked, which fail puts before each reason.
  std::string entry_;
};

// Loads all the texts into one resource file and checks it. A load error becomes the single
// problem answered, so callers handle broken and incomplete resources alike.
std::vector<std::string> check(const std::map<std::string, std::string>& files) {
  oResourceFile file;
  int16_t code = oCatchError([&] {
    for (const auto& [name, text] : files) file.LoadText(text, name);
  });
  if (code) {
    const char* aux = oGetErrorAuxString();
    std::vector<std::string> problems{"resources do not load: " + std::string(aux ? aux : "")};
    oDropError();
    return problems;
  }
  return Checker(file).Run(readFile(QUANTORA_FIXTURES "/resource-check.txt"));
}

std::string joined(const std::vector<std::string>& problems) {
  std::string s;
  for (const std::string& p : problems) s += p + "\n";
  return s;
}

TEST(ResourceCheck, ShippedResourcesHoldEverythingTheInterfaceNeeds) {
  std::string fixture = readFile(QUANTORA_FIXTURES "/resource-check.txt");
  // An unreadable fixture reads as empty and would demand nothing, letting the test pass without
  // checking a line.
  ASSERT_FALSE(fixture.empty());
  std::vector<std::string> problems = check(shippedFiles());
  EXPECT_TRUE(problems.empty()) << joined(problems);
}

// Removing or changing one entry is reported by name.
TEST(ResourceCheck, NamesTheEntryThatIsMissing) {
  // Each case replaces the first occurrence of one text in one shipped file and names a part of
  // the report that must follow. A null report means that the change must go unnoticed. The
  // newline at the start of many search texts ties them to the beginning of a line.
  struct Case {
    const char* file;
    const char* from;
    const char* to;
    const char* reported;
  } cases[] = {
      {"platform-messages.rsrc", "\n13122\t", "\n# 13122\t", "message 10000 13122: no text"},
      {"menus.rsrc", "\n1\tSquare Root\tkey=R\t", "\n1\tSquare Root\tkey=Q\t", "menu 154 1 key=R"},
      {"menus.rsrc", "\n6\t2 Frames per Second\n", "\n6\t-\n", "popup 214 6 30: separator and value row disagree"},
      {"menus.rsrc", "\tsub=145\n", "\n", "group 144 145"},
      {"dialogs.rsrc", "\n20\tedit\t", "\n20\tstatic\t", nullptr},  // static is a text item too
      {"dialogs.rsrc", "\n20\tedit\t", "\n20\tcheck\t", "dialog 823 20 text: item is check"},
      {"dialogs.rsrc", "== DITL 842\n", "== DITL 1842\n", "dialog 842 1 button: DITL 842: missing"},
      {"dialogs.rsrc", "title\tNew Table\nsize\t440\t", "title\tNew Table\nsize\t400\t",
       "dialog 823 1 button: item 1 lies outside the dialog"},
      // A picture id without its picture: no resource, or no file.
      {"pictures.rsrc", "== PICT 953 ", "== PICT 1953 ", "menu 145 1: picture 0x3990: no PICT 953"},
      {"pictures.rsrc", "pictures/3c00-graph-3d-16.png", "pictures/3c00-no-such-file.png",
       "menu 147 2: picture 0x3C00: no PNG file pictures/3c00-no-such-file.png"},
      {"pictures.rsrc", "pictures/3a30-conclusion-definition-8.png", "pictures/3a30-gone.png",
       "statement icons: picture 0x3A30: no PNG file pictures/3a30-gone.png"},
  };
  for (const Case& c : cases) {
    // A fresh copy for each case keeps the changes from adding up.
    std::map<std::string, std::string> files = shippedFiles();
    std::string& text = files[c.file];
    size_t at = text.find(c.from);
    // Also catches a wrong file name, for which the map lookup above makes an empty text. If the
    // resources change, the case must be brought up to date.
    ASSERT_NE(at, std::string::npos) << c.from;
    text.replace(at, strlen(c.from), c.to);
    std::string problems = joined(check(files));
    if (!c.reported) {
      EXPECT_TRUE(problems.empty()) << problems;
      continue;
    }
    EXPECT_NE(problems.find(c.reported), std::string::npos) << c.from << " gave:\n" << problems;
  }
}

// A plain Ctrl key reaches the menu bar's menus (128 to 191 and Help): two items with the same
// one would make the key ambiguous.
TEST(ResourceCheck, NoTwoMenuBarItemsShareAPlainCommandKey) {
  oResourceFile file;
  oMenuModel menus;
  ASSERT_EQ(oCatchError([&] {
              for (const auto& [name, text] : shippedFiles()) file.LoadText(text, name);
              menus.Load(file);
            }),
            0);
  std::map<uint8_t, std::string> owner;
  for (const auto& [id, menu] : menus.Menus()) {
    // Only an upper limit is tested, so a menu with an id below 128 takes part as well.
    if (id > 191) continue;
    for (size_t i = 0; i < menu.items.size(); ++i) {
      const oMenuItem& item = menu.items[i];
      if (!item.key || item.modifiers != 0) continue;
      std::string here = std::to_string(id) + "/" + std::to_string(i + 1);
      // Upper case makes 'r' and 'R' one key. emplace leaves an existing entry alone, so on a
      // clash the iterator still names the first owner.
      auto [it, fresh] = owner.emplace(static_cast<uint8_t>(toupper(item.key)), here);
      EXPECT_TRUE(fresh) << "Ctrl+" << item.key << " on " << it->second << " and " << here;
    }
  }
  // Shows that keys were really collected; an empty map would pass the loop without comparing
  // anything.
  EXPECT_EQ(owner.count('R'), 1u);
}

// Menu and dialog texts must survive the conversion to the program's character set: a
// character without a form there would show as '?'.
TEST(ResourceCheck, EveryTextHasAFormInTheProgramCharacterSet) {
  for (const auto& [name, text] : shippedFiles()) {
    std::istringstream lines(text);
    std::string line;
    int lineNo = 0;
    while (std::getline(lines, line)) {
      // Counted before comments are skipped, so reports give the true line of the file.
      ++lineNo;
      if (line.empty() || line[0] == '#') continue;
      std::string converted;
      ASSERT_TRUE(oUtf8ToMacRoman(line, converted)) << name << ":" << lineNo;
      // The way back exposes a replaced character: it would return as '?' and differ from the
      // source line.
      EXPECT_EQ(oMacRomanToUtf8(converted), line) << name << ":" << lineNo;
    }
  }
}

}  // namespace
