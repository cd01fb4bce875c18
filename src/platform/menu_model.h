// The menus' model: every menu of the application as read from the 'MENU' resources, with the
// state of its items (text, enabled, check mark, key equivalent, icon, submenu). The host
// layer mirrors this model into its menu bars and pop-up menus; it never keeps state of its own.
//
// A 'MENU' resource body, one line at a time (fields separated by a TAB):
//   title<TAB>TEXT              the menu's title (first line, required)
//   N<TAB>TEXT[<TAB>ATTR]...    item N; items are numbered 1, 2, 3 ... without gaps
//   N<TAB>-[<TAB>ATTR]...       item N is a separator (it keeps its number)
// Attributes of an item:
//   key=C        the key equivalent C (one character); key=return is the Return key glyph
//   mods=M       key modifiers: 1 Shift, 2 Option, 4 Control, 8 no Command key (added up);
//                without mods= a key equivalent is a plain Command key
//   pict=0xCODE  an icon drawn from the picture of image id CODE
//   glyph=0xCODE a synthesised icon (character on a button face, colour swatch, wildcard)
//   small        the icon is 16 pixels square (default 24)
//   check        a check item: it shows the state of a switch or choice with a check mark
//   checked      a check item that starts checked
//   disabled     the item starts disabled
//   sub=ID       the item opens the submenu with menu id ID
// Texts are UTF-8 in the file and the program's character set in the model.
//
// The Help menu (id -16490) takes its items from string list 4000, one per string in order;
// a string "-" is a separator.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class oResourceFile;
struct oResource;

inline constexpr int16_t kHelpMenuID = -16490;
inline constexpr int16_t kHelpItemsList = 4000;

// Key modifier bits of an item's key equivalent.
inline constexpr uint8_t kMenuShiftModifier = 1;
inline constexpr uint8_t kMenuOptionModifier = 2;
inline constexpr uint8_t kMenuControlModifier = 4;
inline constexpr uint8_t kMenuNoCommandModifier = 8;
// The key glyph of the Return key.
inline constexpr uint8_t kMenuReturnGlyph = 11;

struct oMenuItem {
  std::string text;        // in the program's character set
  bool separator = false;
  bool enabled = true;
  bool checkItem = false;  // shows a check mark for a switch or a choice
  bool checked = false;
  uint8_t key = 0;         // key equivalent character, 0 for none
  uint8_t keyGlyph = 0;    // kMenuReturnGlyph, or 0
  uint8_t modifiers = 0;
  int32_t iconCode = 0;    // 0: no icon
  bool iconGlyph = false;  // synthesised icon (true) or picture (false)
  bool iconLarge = true;   // 24 pixels (true) or 16 pixels (false)
  int16_t submenu = 0;     // menu id of the submenu, 0 for none
};

struct oMenu {
  int16_t id = 0;
  std::string title;  // in the program's character set
  bool enabled = true;
  std::vector<oMenuItem> items;  // items[0] is item 1
};

// Reads one 'MENU' resource into menu. Malformed bodies raise 13136 naming the menu and line.
void oParseMenu(const oResource& resource, oMenu& menu);

class oMenuModel {
 public:
  // Reads every 'MENU' resource of the file, and the Help menu's items from string list 4000.
  void Load(const oResourceFile& file);
  void Clear() { menus_.clear(); }

  oMenu* Find(int16_t id);
  const oMenu* Find(int16_t id) const;
  // Item number (from 1) of a menu; null when the menu or the item does not exist.
  oMenuItem* Item(int16_t menu, int32_t item);
  const oMenuItem* Item(int16_t menu, int32_t item) const;
  const std::map<int16_t, oMenu>& Menus() const { return menus_; }

 private:
  std::map<int16_t, oMenu> menus_;
};

// The application's menu model, loaded from oAppResources() at start-up.
oMenuModel& oAppMenus();

// Item code: menu id << 8 | item number.
inline constexpr int32_t oItemCode(int32_t menu, int32_t item) { return menu << 8 | item; }
