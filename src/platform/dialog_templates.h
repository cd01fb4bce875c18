// Dialog templates: the window of a dialog ('DLOG') and its numbered items ('DITL'), as read
// from the resource file. The dialog engine builds its host dialogs from these.
//
// A 'DLOG' resource body, fields separated by a TAB:
//   title<TAB>TEXT                  the window title (may be empty)
//   size<TAB>WIDTH<TAB>HEIGHT       the content size in pixels
// A 'DITL' resource of the same id lists the items, one line each, numbered 1, 2, 3 ... in order:
//   N<TAB>KIND<TAB>LEFT TOP RIGHT BOTTOM[<TAB>TEXT]
// KIND is one of: user (drawn by the program: expressions, lists, pop-ups), button, check,
// radio, static (text), edit (editable text). TEXT is the title of a button, check box or radio
// button, or the initial text of a text item; it takes the escapes \n, \t and \\.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class oResourceFile;

// Item kinds, as the dialog engine and the dialog functions test them.
inline constexpr uint8_t kUserDItem = 0;
inline constexpr uint8_t kButtonDItem = 4;
inline constexpr uint8_t kCheckDItem = 5;
inline constexpr uint8_t kRadioDItem = 6;
inline constexpr uint8_t kStaticTextDItem = 8;
inline constexpr uint8_t kEditTextDItem = 16;

struct oDialogItem {
  uint8_t kind = kUserDItem;
  int16_t left = 0, top = 0, right = 0, bottom = 0;
  std::string text;  // in the program's character set
};

struct oDialogTemplate {
  int16_t id = 0;
  std::string title;  // in the program's character set
  int16_t width = 0, height = 0;
  std::vector<oDialogItem> items;  // items[0] is item 1
};

// The name of a kind in the resource syntax ("user", "button" ...), or null for another value.
const char* oDialogItemKindName(uint8_t kind);
// Reads dialog template id from file. A missing or malformed 'DLOG' or 'DITL' raises 13136,
// naming the resource (and the line).
void oLoadDialogTemplate(const oResourceFile& file, int16_t id, oDialogTemplate& out);
