// Font, size and style of the editor selection: the common style of the selected characters,
// applying a chosen style to every selected character, the size a style dialog's answer stands
// for, the texts that name a style, and the style box a palette shows.
#pragma once

#include <cstdint>
#include <string>

#include "editor/enode.h"
#include "typeset/type_styles.h"

struct DrawContext;
struct oColor;
class oGraphPort;

// The style being applied (or edited in the dialog) and whether applying it removes the
// characters' own styles instead (standard style 0 was chosen).
tsts& SelectedTypeStyle();
uint8_t& RemoveAbstractStyle();
// The common style of the editor selection as the palette's style box shows it; starts as the
// ambiguous style (every part mixed).
tsts& FSSTypeStyle();
const tsts& TheAmbigTypeStyle();

// Prepares applying s: it becomes the style applied and the typing style; standard style 0
// itself removes the characters' own styles and leaves the typing style all-any.
void PrepChangeFont(DrawContext& dc, const tsts* s);
// Applies the selected style to every character of the entry (mathematics in the text
// included) as one bulk change, then selects what was changed again.
void SetFont(esel* entry);
// The common style of every entry of the editor selection in abstract mode, certified.
void eSelectionStyle(tsts* out);
// FSSTypeStyle() = the common effective style of the editor selection (each entry's characters
// imposed on the style its place gives); the ambiguous style when nothing is selected.
void SetFSSTypeStyle(DrawContext& dc);
// The keyboard follows the family of FSSTypeStyle() unless onlyIfChanged and it is unchanged.
void SetExprPaneFont(int32_t onlyIfChanged);
// The style the keyboard was last set for.
const tsts& LastFSS();

// A size typed into the style dialog: mode 0 sets it to n points, 1 makes it n steps larger,
// 2 n steps smaller; shownSteps is the relative size the dialog started from (applied as a
// difference when relative is set). Absolute sizes lie in 6..oMaximumSize, relative ones in
// 20 steps smaller to 50 larger; *clamped says whether the value had to be moved there.
int32_t FSSDialogSize(int32_t mode, int32_t n, uint8_t relative, int32_t shownSize, bool* clamped);

// The family as a style text shows it: empty for any or mixed families, long names shortened
// to their first 6 characters, "..", and an even-aligned tail.
std::string FormatFontName(const tsts* s);
// The style letters (message 133) of the switches whose value is value.
std::string FormatStyleBits(const tsts* s, uint8_t value);
// The whole style as text: family, size, switches on and off, the abstract mark.
std::string FormatTypeStyle(const tsts* s);
// The text of a palette's style box for FSSTypeStyle().
std::string FSSBoxText(const DrawContext& dc);
// Draws the palette's style box in z: nothing when z's left and right are both 0, else z is
// erased and, unless the style's size is -1, the style's text is drawn clipped to z. Designs 3
// and 4 are the large palettes.
void DrawFSSBox(DrawContext& dc, oGraphPort* port, const oZone* z, const oColor* colour, int32_t design);
