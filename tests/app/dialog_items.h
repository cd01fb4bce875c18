// A dialog's items as the shipped resource file places them, for the display tests that compare
// what the screen shows with the layout the program starts from. Needs QUANTORA_SOURCE_DIR.
#pragma once

#include <cstdint>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

struct ItemRect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
};

// Item number -> left top right bottom in the dialog's content.
inline std::map<int32_t, ItemRect> itemsOf(int32_t dialog) {
  std::ifstream in(QUANTORA_SOURCE_DIR "/resources/dialogs.rsrc");
  std::map<int32_t, ItemRect> items;
  const std::string head = "== DITL " + std::to_string(dialog);
  bool inside = false;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("== ", 0) == 0) {
      inside = line == head;
      continue;
    }
    if (!inside || line.empty()) continue;
    std::istringstream fields(line);
    int32_t n = 0;
    std::string kind;
    ItemRect r;
    if (fields >> n >> kind >> r.left >> r.top >> r.right >> r.bottom) items[n] = r;
  }
  return items;
}
