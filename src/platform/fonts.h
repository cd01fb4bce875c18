// Fonts of the host layer: fontconfig finds the faces, cairo (FreeType) measures and draws.
// Family numbers index the program's own table of family names; the font table
// (typeset/font_table.h) names fonts by family number, size and style. Text is the program's
// 8-bit character set: bytes are decoded to Unicode as Mac Roman, or by the Symbol encoding in
// symbol families.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <string>
#include <vector>

#include "typeset/font_table.h"

typedef struct _PangoFontMap PangoFontMap;

// A font description: family name, size in points and the seven style flags.
struct oFontSpec {
  char family[128];
  int32_t size;
  uint8_t bold, italic, underline, outline, shadow, condense, extend;
};

// Standard families, found by mInitFonts.
extern int16_t SymbolID;     // the symbol family in use: oQurfetID with oUseQurfet, else oSymbolID
extern int16_t TimesID, HelveticaID, CourierID;
extern int16_t mApplicationID, mSystemID;
extern int32_t mApplicationFontPSize, mApplicationFontDSize, mSystemFontPSize, mSystemFontDSize;
extern int32_t oMaximumSize;        // 16000: the largest text size used
extern uint8_t mHadFontSizeError;   // a larger size was asked for
extern uint8_t mHasOutlineFonts;    // 1: string zones from glyph extents; 0: the table rule
// Texts of the font-problem dialog; nothing fills them.
extern std::string FontProblemName, FontProblemPath, FontProblemInfo;

// Finds the standard families, installs the font table's hooks and makes the font table.
void mInitFonts();
// Reads fontconfig's configuration and caches, which mInitFonts does first when nothing did it
// before. Safe on another thread while the toolkit starts: start-up reads them beside it.
void oLoadFontConfiguration();
// Text size of a font-table entry at a resolution: the size for 16, else (size * sp + 8) / 16;
// above oMaximumSize it is clamped and mHadFontSizeError set. Selects the entry for the next
// measuring or drawing call.
int32_t mSetFontIX(int32_t index, int32_t sixteenPoints);
// Family number of a family name (exact, case-sensitive); "Times New Roman" and "Arial" fall
// back to Times and Helvetica; negative when there is no such family.
int16_t mGetFontNum(const char* name);

// Metrics of the face itself (not the table's derived ones) at a resolution.
void oGetFontMetrics(int32_t index, int32_t sixteenPoints, oFontMetrics* out);
// Font index of a default font by letter: c Courier, d system, h Helvetica, p application,
// s symbol, t Times.
int32_t oGetDefaultFont(char letter);
int32_t oCreateFont(const oFontSpec* spec);
void oGetFontSpec(int32_t index, oFontSpec* out);
// Shows information 13094 once for a missing family.
void oVerifyFont(const oFontSpec* spec);
bool oFontSame(const oFontID* a, const oFontID* b);
std::string oGetFontFamilyName(int16_t family);
// The fontconfig family that draws a family number (the system face for an unknown number).
std::string mFamilyFace(int16_t family);
// Mapping letter of a family: 's' symbol, 'm' Mac Roman, 'i', 'f' foreign, '?' unknown.
char GetFontMapping(int16_t family);
// The mapping letter for a text-encoding base (families here report 0, symbol families 33).
char GetMappingForEncodingBase(int32_t base);

// Measuring, as inherited by every port.
int32_t mStringWidth(oMeasurePort* port, const char* text, int32_t index);
void mStringZone(oMeasurePort* port, const char* text, int32_t index, oZone* out);
void mGetAccentLoc(oMeasurePort* port, const char* text, int32_t index, int32_t* left,
                   int32_t* right, int32_t* slant);
// Two-byte text: count UTF-16 units of the Basic Multilingual Plane, laid out by Pango in the
// entry's face, characters the face lacks taken from other installed faces.
int32_t mAsianStringWidth(oMeasurePort* port, const uint16_t* text, int32_t count, int32_t index);
// The text as UTF-8 (units that are no character become U+FFFD).
std::string oAsianToUtf8(const uint16_t* text, int32_t count);
// An A8 mask of two-byte text laid out as mAsianStringWidth measures it; the baseline's left end
// lies at (*originH, *originV) inside the mask. Null for empty text.
cairo_surface_t* oAsianTextMask(const uint16_t* text, int32_t count, int32_t index,
                                int32_t sixteenPoints, bool antialias, int32_t* originH,
                                int32_t* originV);
// The outlines of two-byte text as a cairo path with the baseline's left end at (0, 0), in
// device units of the resolution (the caller destroys it); null for empty text.
cairo_path_t* oAsianTextPath(const uint16_t* text, int32_t count, int32_t index,
                             int32_t sixteenPoints);
// The same text shown as text on cr with its baseline origin at the current point, in the
// source cr has: a PDF or PostScript document then holds its characters, not only their shapes.
void oAsianTextShow(cairo_t* cr, const uint16_t* text, int32_t count, int32_t index, int32_t sixteenPoints);
// The table rule: the entry's derived metrics trimmed for text without ascenders or descenders.
void QuickdrawStringZone(const char* text, int32_t index, int32_t sixteenPoints, oZone* out,
                         bool narrowItalic);
// The ink box of the glyphs; false when it cannot be had or is taller than size.
bool tryOutlineMetrics(const char* text, int32_t index, int32_t sixteenPoints, bool hinted,
                       oZone* out, int32_t size);

// 0 letter, 1 digit, 2 other, 3 space.
int32_t oGetCharType(uint8_t c, const char* familyName);
bool oFirstAsianByte(uint8_t c);
// Index of the character under a pixel offset, at screen resolution.
int32_t oGetCharOffset(const char* text, int32_t index, int32_t pixel);
// Pixel offset of character i, at screen resolution.
int32_t oGetCharPosition(const char* text, int32_t index, int32_t i);

// Glyphs of a string as a port draws them: positions from (0, 0) on the baseline.
struct oGlyphRun {
  cairo_scaled_font_t* font = nullptr;  // owned by the font cache
  std::vector<cairo_glyph_t> glyphs;
  double advance = 0;
  int32_t textSize = 0;
};
oGlyphRun mLayoutString(const char* text, int32_t index, int32_t sixteenPoints, bool hinted);
// The glyph a face has for a code point (0 when none); for tests and diagnostics.
uint32_t mGlyphForCodePoint(int32_t index, int32_t sixteenPoints, char32_t u);
// The name of a glyph of a font's face ("" when the face has no names).
std::string mGlyphName(int32_t index, uint32_t glyph);
// The Unicode code point of a byte in the Symbol encoding (0 when none).
char32_t oSymbolToUnicode(uint8_t c);
// The character a byte of text stands for in a font-table entry's face: the Symbol encoding in
// symbol families, Mac Roman otherwise (0 when none).
char32_t oCharOfByte(int32_t index, uint8_t c);

// The PostScript name of a family's face in a style, from fontconfig; the URW faces of the 35
// standard printer fonts answer their standard names (Times-Bold, Helvetica, Symbol ...).
// boldOut and italicOut are cleared for the styles the face carries itself; the others are to
// be synthesised. Without a face: the family name with blanks as hyphens, and false.
bool oGetFontPostScriptName(const std::string& family, bool bold, bool italic, std::string* name,
                            bool* boldOut, bool* italicOut);
// Whether a PostScript name is one of the 35 standard printer fonts.
bool oIsStandardPostScriptFont(const std::string& name);
// The sfnt (TrueType or OpenType font file) of the face a font-table entry draws with, made of
// the face's own tables; cff is set for CFF outlines. False (and sfnt empty) when the face is
// no sfnt or its tables cannot be read.
bool mFontSfnt(int32_t index, std::string* sfnt, bool* cff);

// Drops the program's reference to one of its own Pango font maps and waits (a few seconds at
// most) until the map is gone. Pango matches and sorts fonts on threads of its own, each holding
// the map until it ends; a map left to such a thread would outlive the program's end with the
// fontconfig patterns it holds.
void oReleaseFontMap(PangoFontMap* map);
