// The names palette: the five pop-ups of the name-class buttons (0x6808 to 0x680C) list the
// notebook's declared names of their class, each a button two rows high and as wide as its
// text, laid out afresh from the declarations of the moment whenever one of them opens.
#include <cstring>

#include "app/palette.h"
#include "core/assertion_log.h"
#include "expr/obj.h"
#include "expr/tree_ops.h"
#include "commands/name_commands.h"
#include "platform/fonts.h"
#include "platform/pane.h"

namespace {

constexpr int32_t kClassRows = 14, kClassColumns = 16;
constexpr uint32_t kVarRefIcons[6] = {0, 0x41C0, 0x41D0, 0x41E0, 0x41F0, 0x4200};
constexpr uint32_t kVarRefIcons48[6] = {0, 0x48D0, 0x48E0, 0x48F0, 0x4900, 0x4910};

int32_t nameFont() {
  oFontSpec spec{};
  std::strncpy(spec.family, "Times", sizeof spec.family - 1);
  spec.size = BigPalette() ? 24 : 14;
  return oCreateFont(&spec);
}

}  // namespace

std::string PaletteNameLabel(uint32_t code) {
  bool isFunction = false;
  std::string name = GetNameFromKey(static_cast<int32_t>(code & 0xFF), &isFunction);
  if (!name.empty() && isFunction) name += "(x)";
  return name;
}

int32_t PaletteNameFont() { return nameFont(); }

void LayoutNamesInPalette() {
  if (!Palette().ThePalettePane) return;
  if (!MainTheory) _oAssertionFailure(__FILE__, __LINE__, "GetNameFromKeyNum");
  LayOutNamePopups(MainTheory);
  InvalidatePalette();
}

void LayOutNamePopups(Obj** mainTheory) {
  PaletteState& s = Palette();
  if (!s.ThePalettePane) return;
  PaletteDesign designs[6];
  int32_t curcol[6] = {};
  for (int32_t c = 1; c <= 5; ++c) designs[c] = NewPaletteDesign(kClassRows, kClassColumns);
  const std::vector<Obj**> decls = NotebookDeclarations(mainTheory);
  const int32_t font = nameFont();
  oPane* port = s.ThePalettePane;
  // Every declaration is numbered, so that a button's code names the declaration it shows; one
  // whose name is not a plain name gets no button.
  for (int32_t n = 0; n < static_cast<int32_t>(decls.size()) && n <= 255; ++n) {
    Obj** decl = decls[static_cast<size_t>(n)];
    const int32_t cls = KindRecord<VarDefData>(decl)->classPopup.value;
    if (cls < 1 || cls > 5) continue;
    // The label PaletteNameLabel gives for this number, read from the declaration at hand
    // (looking each number up again would walk the declarations once a name).
    Obj** name = SubObj(decl, 0);
    if (!name || (*name)->type != oKind::Symbol) continue;
    const std::string text = std::string(LeafText(name)) + (cls == 5 ? "(x)" : "");
    paldes& d = *designs[cls];
    int32_t row = -1;
    while (curcol[cls] < d.columns) {
      for (int32_t r = 0; r + 1 < d.rows; r += 2)
        if (d.at(r, curcol[cls]).command == 0) {
          row = r;
          break;
        }
      if (row >= 0) break;
      ++curcol[cls];
    }
    if (row < 0) continue;
    const int32_t width =
        (port->stringWidth(text.c_str(), font) + s.ButtonXSpacing + s.ButtonBeveling + s.ButtonBorder) /
        s.ButtonXSpacing;
    for (int32_t c = curcol[cls]; c < curcol[cls] + std::max(width, 1) && c < d.columns; ++c) {
      d.at(row, c).command = 0x5600 + static_cast<uint32_t>(n);
      d.at(row + 1, c).command = 0x5600 + static_cast<uint32_t>(n);
    }
  }
  for (int32_t c = 1; c <= 5; ++c) {
    paldes& d = *designs[c];
    int32_t face = d.columns - 1;
    for (int32_t col = 0; col < d.columns; ++col)
      if (d.at(4, col).command == 0) {
        face = col;
        break;
      }
    const PaletteButton faceButton{0x6A11 + static_cast<uint32_t>(c - 1),
                                   (BigPalette() ? kVarRefIcons48 : kVarRefIcons)[c]};
    d.at(4, face) = faceButton;
    d.at(5, face) = faceButton;
    d.selRow = 4;
    d.selCol = face;
    PaletteDesign& slot = (BigPalette() ? s.popups48 : s.popups)[8 + c - 1];
    // The design of an open pop-up stays until its release; the next layout replaces it.
    if (slot && slot.get() == s.clickdesign) continue;
    slot = std::move(designs[c]);
  }
}
