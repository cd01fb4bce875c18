// What a laid-out dialog must hold, whoever placed its items (the model headless, the
// toolkit's widgets on a display): no two shown items overlap, every item lies inside the
// window, the window is not much larger than its items, and every radio group shows exactly
// one choice, and OK stands right of Cancel as in every other dialog. Faults come back as
// sentences naming the dialog and items.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct oLaidOutItem {
  int32_t number = 0;
  const char* kind = "";
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  bool shown = true;
  bool chosen = false;  // radio buttons
  std::string text;      // a button's title (UTF-8), where the caller knows it
};

// The largest empty band right of and below the items that a window may keep.
inline constexpr int32_t kLayoutSlack = 24;

inline std::vector<std::string> DialogLayoutFaults(int32_t id, int32_t width, int32_t height,
                                                   const std::vector<oLaidOutItem>& items,
                                                   const std::vector<std::pair<int32_t, int32_t>>& radioGroups) {
  std::vector<std::string> faults;
  const std::string name = "dialog " + std::to_string(id);
  auto label = [](const oLaidOutItem& it) { return "item " + std::to_string(it.number) + " (" + it.kind + ")"; };
  auto rect = [](const oLaidOutItem& it) {
    return std::to_string(it.left) + "," + std::to_string(it.top) + "-" + std::to_string(it.right) + "," +
           std::to_string(it.bottom);
  };
  std::vector<const oLaidOutItem*> shown;
  for (const oLaidOutItem& it : items)
    if (it.shown && it.right > it.left && it.bottom > it.top) shown.push_back(&it);
  int32_t right = 0, bottom = 0;
  for (const oLaidOutItem* it : shown) {
    right = std::max(right, it->right);
    bottom = std::max(bottom, it->bottom);
    if (it->left < 0 || it->top < 0 || it->right > width || it->bottom > height)
      faults.push_back(name + ": " + label(*it) + " at " + rect(*it) + " is outside the window " +
                       std::to_string(width) + "x" + std::to_string(height));
  }
  for (size_t a = 0; a < shown.size(); ++a)
    for (size_t b = a + 1; b < shown.size(); ++b) {
      const oLaidOutItem &x = *shown[a], &y = *shown[b];
      if (x.left < y.right && y.left < x.right && x.top < y.bottom && y.top < x.bottom)
        faults.push_back(name + ": " + label(x) + " at " + rect(x) + " overlaps " + label(y) + " at " + rect(y));
    }
  if (!shown.empty() && (width - right > kLayoutSlack || height - bottom > kLayoutSlack))
    faults.push_back(name + ": the window " + std::to_string(width) + "x" + std::to_string(height) +
                     " is half empty around items reaching " + std::to_string(right) + "," + std::to_string(bottom));
  for (const oLaidOutItem* ok : shown)
    for (const oLaidOutItem* cancel : shown)
      if (ok->text == "OK" && cancel->text == "Cancel" && ok->top < cancel->bottom && cancel->top < ok->bottom &&
          ok->left < cancel->left)
        faults.push_back(name + ": OK (" + label(*ok) + ") stands left of Cancel (" + label(*cancel) + ")");
  for (const auto& [first, last] : radioGroups) {
    int32_t chosen = 0;
    for (const oLaidOutItem& it : items)
      if (it.number >= first && it.number <= last && it.chosen) ++chosen;
    if (chosen != 1)
      faults.push_back(name + ": radio group " + std::to_string(first) + "-" + std::to_string(last) + " shows " +
                       std::to_string(chosen) + " choices");
  }
  return faults;
}
