// The math palette: designs of button grids (each button a command code, the codes menus and
// keys send), their geometry, the floating window that shows the design of the active
// notebook's preference, the pop-up palettes its buttons open, and the help tips shown while
// Ctrl is held.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "typeset/color.h"
#include "typeset/zone.h"

class oGraphPort;
struct DrawContext;
class oPane;
class oPixMap;
struct Obj;

struct PaletteButton {
  uint32_t command = 0;  // 0: an empty cell
  uint32_t icon = 0;     // picture id, 0 without one
};

// A design: rows x columns cells, row by row, and the selected cell of a pop-up (-1: none),
// which is the face of its pop-up button and does not act when chosen.
struct paldes {
  int32_t rows = 0, columns = 0;
  int32_t selRow = -1, selCol = -1;
  std::vector<PaletteButton> cells;
  PaletteButton& at(int32_t r, int32_t c) { return cells[static_cast<size_t>(r * columns + c)]; }
  const PaletteButton& at(int32_t r, int32_t c) const {
    return cells[static_cast<size_t>(r * columns + c)];
  }
};
using PaletteDesign = std::unique_ptr<paldes>;

inline constexpr int32_t kPopupListLength = 60;

// ---- the static designs (built once from the tables, never changed) ----
// Design n (1 to 4); null otherwise.
const paldes* StaticPaletteDesign(int32_t n);
// Pop-up design index (low byte of a 0x68xx code) of the normal or the 48-pixel set; null where
// there is none.
const paldes* StaticPopupDesign(int32_t index, bool big);

// ---- model ----
PaletteDesign NewPaletteDesign(int32_t rows, int32_t columns);
// A copy of the given size; non-empty cells that do not fit are reported and dropped.
PaletteDesign CopyPalette(const paldes& design, int32_t rows, int32_t columns);
// The icon of the button's command from the info tables (the 48-pixel ones for palettes 3, 4).
void SetDefaultIcon(PaletteButton* button);
void InitPalette(paldes* design);
// Grid metrics of PaletteButtonMode.
void CalcPaletteMetrics();
void SetPaletteButtonMode(int32_t mode);
// The button block holding cell (row, column), in cells.
void PaletteButtonExtent(const paldes& design, int32_t row, int32_t column, int32_t* top,
                         int32_t* rows, int32_t* left, int32_t* columns);
// The block in pixels; true when (row, column) is not the block's top-left cell.
bool PaletteSensitiveZone(const paldes& design, int32_t row, int32_t column, oZone* zone);
// Which button a point hits: the result is 1 when the point hits a button that acts, with its
// code, cell and zone; qualified is set whenever a block zone was computed.
int32_t QualifyLocation(oPoint p, const paldes& design, oZone* zone, bool* qualified,
                        int32_t* row, int32_t* column, uint32_t* code);
// The help message number of a code by the table, else by the rules of palette palNum; 0 none.
int32_t PaletteHelpNumber(uint32_t code, int32_t palNum);
// The command table's name of a code, or null.
const char* PaletteCommandName(uint32_t code);

// ---- state ----
// The fonts of the palette's texts for the current button mode (font-table indexes, -1 before
// they are made): the family follows the user interface's language.
struct PaletteFonts {
  std::string family;
  int32_t font12pt = -1, font24pt = -1, fontBold = -1, tiny = -1, infoWindow = -1, mouseOver = -1;
};

struct PaletteState {
  int32_t ButtonIconPixWidth = 24, ButtonIconPixHeight = 8;
  int32_t ButtonIconWidth = 24, ButtonIconHeight = 8;
  int32_t ButtonXSpacing = 24, ButtonYSpacing = 8;
  int32_t ButtonBevelAmount = 1, ButtonBeveling = 1, ButtonBorder = 1;
  int32_t PaletteButtonMode = 0;
  int32_t CurrentPalNum = 0;
  PaletteFonts fonts;
  PaletteDesign ThePaletteDesign;
  oZone ThePaletteZone{-111, -111, -111, -111, 0, 0};
  uint8_t PaletteHasChanged = 1;
  // The working pop-up copies of the palette shown (index = low byte of the code).
  PaletteDesign popups[kPopupListLength];
  PaletteDesign popups48[kPopupListLength];
  oPane* ThePalettePane = nullptr;
  oPixMap* ThePaletteCache = nullptr;
  // Click tracking.
  oZone clickzone{};
  int32_t clickrow = 0, clickcol = 0;
  uint32_t clickcmd = 0;
  const paldes* clickdesign = nullptr;  // the open pop-up
  oZone popupbounds{};
  uint8_t invertthere = 0;
  // Help tips.
  oPoint lp{-100, -100};
  int32_t ct = 0;
  uint8_t palRedraw = 0, PopupHelpDrawn = 0, IsHelpOn = 0;
};
PaletteState& Palette();
bool BigPalette();  // palettes 3 and 4
// Where a help tip goes: beside the point lp (to its right, else its left when the palette is
// too narrow), or beside an open pop-up (to its left, else its right), kept inside the palette's
// height; big for the 48-pixel palettes, which double every measure.
oZone PaletteTipZone(oPoint lp, const oZone* popup, int32_t paletteWidth, int32_t paletteHeight,
                     bool big);
// The pop-up design of index for the palette shown (working copy, else static), or null.
const paldes* PalettePopup(int32_t index);

// ---- drawing ----
// The colours buttons are drawn in, by the grey levels the screen shows: the full set from 6
// levels up; with 4 or 5 a light grey ground and black composite and macro foregrounds; with
// fewer, black on white with light grey shadows.
struct PaletteColors {
  oColor foreComp, foreCmd, foreFont, foreChar, foreMacro, back, darkBevel, brightBevel, border;
};
PaletteColors PaletteColorScheme(int32_t greyLevels);
// Makes the palette fonts of the current button mode: the small texts in Helvetica for an
// interface language of Roman script (language category 'r'), else in the dialog font. The
// first takes the interface's own language (oGetLanguageCategory).
void kInitFonts();
void kInitFonts(char language);
// The buttons of a design on port; the faces that show math are laid out and drawn on dc, the
// context of the palette window that draws them.
void DrawPalette(DrawContext& dc, oGraphPort* port, const paldes& design, const oZone& origin);
void DrawButtonImage(DrawContext& dc, oGraphPort* port, const PaletteButton& button, const oZone& zone);
void DrawButtonBeveling(oGraphPort* port, const oZone& zone);
void DrawToggleModeButtons();
void InvalidatePalette();
// The text a button of code shows when it has no picture, in the program's character set.
std::string PaletteButtonLabel(uint32_t code);

// ---- faces of the codes that build mathematics (0x40xx-0x48xx, 0x52rc) ----
// What code types into an empty placeholder, as text the notebook reader reads; null for a code
// without one.
const char* PaletteTypedText(uint32_t code);
std::vector<uint32_t> PaletteTypedCodes();
// Reads text with the notebook's reader as the content of a file's assumption record, away from
// every notebook (their trees, the selection, the undo journal and the reader's switches stay as
// they were). The tree, which the caller owns, or null when the reader raised or read nothing.
Obj** ReadPaletteText(const char* text);
// The tree of code's typed text, read once and kept; null without one.
Obj** PaletteFaceTree(uint32_t code);
// Draws code's tree centred in z, laid out at the largest size (from the palette's text size
// down) that fits inside the bevel; false when code has no tree.
bool DrawPaletteFace(DrawContext& dc, oGraphPort* port, uint32_t code, const oZone& z, const oColor& ink);
// Frees the trees read and the fonts made for the faces (the palette window closes).
void FreePaletteFaces();

// ---- names palette ----
// The pop-up indexes of the five name-class buttons (constants ... functions).
inline constexpr int32_t kFirstNamePopup = 8, kLastNamePopup = 12;
// Lays out the five name-class pop-ups from the declarations of the main theory, then has the
// palette repainted.
void LayoutNamesInPalette();
// The pop-ups alone, from the declarations of mainTheory (the notebook the buttons act on): what
// a pop-up about to open needs. The palette lays its names out when it shows them, so whatever
// changes the declarations or the active notebook has nothing to tell it.
void LayOutNamePopups(Obj** mainTheory);
// The text of name button code (0x56xx): the declared name, "(x)" after a function's.
std::string PaletteNameLabel(uint32_t code);
int32_t PaletteNameFont();

// ---- window ----
void RevealPalette();
// Applies a pending change of the palette shown (design: the active notebook's choice).
void DoShowHidePalette(int32_t design);
bool PaletteShown();
// Closes the palette window; true when one was open.
bool ClosePaletteWindow();
// The palette window's title.
std::string PaletteTitle();
// Fills the hooks of the notebook, file-view, typesetting and window layers.
void InstallPalettes();
