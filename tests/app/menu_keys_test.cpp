// Every key a menu shows does that menu item: a key with Ctrl, Alt or Super finds the item
// through the menus, a typed key (no Ctrl, Alt or Super) goes through the keystroke table and
// must send the item's own command code. Two items showing the same key are reported.
#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <string>
#include <vector>

#include "app/menu_bar.h"
#include "app/menu_commands.h"
#include "core/resources.h"
#include "notebook/commands.h"
#include "notebook/keystrokes.h"
#include "notebook/session.h"
#include "platform/event_loop.h"
#include "platform/key_codes.h"
#include "platform/menu_model.h"
#include "platform/menu_primitives.h"
#include "shipped_resources.h"

namespace {

constexpr int16_t kLastMenuInBar = 191;

// The key-down event a person makes for the key the item shows.
oHostEvent EventFor(const oMenuItem& item) {
  oHostEvent e;
  e.kind = oHostEvent::KeyDown;
  const bool shift = item.modifiers & kMenuShiftModifier;
  const bool typed = (item.modifiers & kMenuNoCommandModifier) &&
                     !(item.modifiers & (kMenuOptionModifier | kMenuControlModifier));
  if (item.keyGlyph != 0) {
    e.keyval = keysym::Return;
  } else if (typed) {
    // A typed key shows the character typed; Shift is whatever the US layout needs for it.
    e.keyval = item.key;
    e.key = item.key;
    if (oUsUnshifted(item.key) != 0 && oUsUnshifted(item.key) != item.key) e.modifiers |= kModShift;
  } else {
    uint8_t base = oUsUnshifted(item.key);
    if (!base) base = item.key;
    uint8_t c = static_cast<uint8_t>(std::tolower(base));
    if (shift) c = std::isalpha(c) ? static_cast<uint8_t>(std::toupper(c)) : oUsShifted(c);
    e.keyval = c;
    e.key = c;
  }
  if (shift) e.modifiers |= kModShift;
  if (item.modifiers & kMenuOptionModifier) e.modifiers |= kModOption;
  if (item.modifiers & kMenuControlModifier) e.modifiers |= kModControl;
  if (!(item.modifiers & kMenuNoCommandModifier)) e.modifiers |= kModCommand;
  return e;
}

std::string Name(int16_t menu, size_t item, const oMenuItem& it) {
  return std::to_string(menu) + "/" + std::to_string(item) + " \"" + it.text + "\"";
}

TEST(MenuKeys, EveryKeyShownDoesItsItemAndNoKeyIsShownTwice) {
  LoadShippedResources();
  oAppMenus().Clear();
  genInitRes();
  InitKeystrokeTable();
  std::vector<std::string> faults;
  std::map<std::string, std::string> shownBy;  // key and modifiers -> the item showing them
  int32_t checked = 0;
  for (const auto& [id, menu] : oAppMenus().Menus()) {
    if (id > kLastMenuInBar && id != kHelpMenuID) continue;
    for (size_t i = 0; i < menu.items.size(); ++i) {
      const oMenuItem& item = menu.items[i];
      if (item.separator || (item.key == 0 && item.keyGlyph == 0)) continue;
      const std::string name = Name(id, i + 1, item);
      const std::string label = oMenuKeyLabel(item);
      if (auto [at, fresh] = shownBy.emplace(label, name); !fresh)
        faults.push_back(label + " is shown by " + at->second + " and " + name);
      const oHostEvent e = EventFor(item);
      const bool typed = item.keyGlyph != 0 || !(e.modifiers & (kModCommand | kModOption | kModControl));
      ++checked;
      if (!typed) {
        const auto [m, k] = oMenuKeyItem(e, false);
        if (m != id || k != static_cast<int16_t>(i + 1))
          faults.push_back(label + " of " + name + " reaches menu " + std::to_string(m) + "/" + std::to_string(k));
        continue;
      }
      // A typed key: the keystroke table's code must be the code the item sends.
      // Codes that stand for the same typed character count as the same.
      // In a matrix ';' and ',' are the new row and the new column; a typed '-' is the
      // subtraction template.
      auto same = [](int32_t c) {
        c = CodeAsCharacter(TemplateAsCharacter(c));
        return c == 0x6603 ? int32_t{';'} : c == 0x6604 ? int32_t{','} : c == 0x480D ? int32_t{'-'} : c;
      };
      const int32_t code = DefaultKeystrokeTable()[mGetOverKeyCode(e, nullptr)];
      const oMenuEntry* entry = oFindMenuEntry(id, static_cast<int16_t>(i + 1));
      if (!entry || entry->action != oMenuAction::Codes || same(entry->a) != same(code)) {
        char buf[64];
        std::snprintf(buf, sizeof buf, " types code 0x%X, the item sends 0x%X", static_cast<unsigned>(code),
                      entry && entry->action == oMenuAction::Codes ? static_cast<unsigned>(entry->a) : 0u);
        faults.push_back(label + " of " + name + buf);
      }
    }
  }
  EXPECT_GT(checked, 80);  // the menus were loaded with their keys
  std::string all;
  for (const std::string& f : faults) all += "\n  " + f;
  EXPECT_TRUE(faults.empty()) << all;
  oAppMenus().Clear();
  oAppResources().Clear();
}

}  // namespace
