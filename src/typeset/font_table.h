// The process-wide font table: every font in use is named by its index here (a "font index").
// Entries are never removed and indices never change. The host layer fills the hooks that
// name families and measure text (platform/fonts.h installs them at start-up).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "typeset/graph_port.h"

struct DisplayStyle;
struct DrawContext;

// Style bits of an oFontID.
inline constexpr uint8_t kStyleBold = 1, kStyleItalic = 2, kStyleUnderline = 4,
                         kStyleOutline = 8, kStyleShadow = 16, kStyleCondense = 32,
                         kStyleExtend = 64;

struct oFontID {
  int16_t family;
  int16_t size;  // points
  uint8_t style;
};

struct oFontMetrics {
  int32_t height;  // ascent + descent
  int32_t ascent;
  int32_t descent;
  int32_t lineHeight;  // baseline to baseline
  int32_t halfHeight;
  int32_t quarterHeight;
};

struct oFontEntry {
  oFontMetrics metrics;
  oFontID id;
  int32_t metricsScale;  // the sixteenPoints the metrics hold for; -1 when none
  int32_t nominalSize;   // points
  std::string psName;    // PostScript name of the face
  uint8_t syntheticStyle;  // bold 1, italic 2: asked for but not carried by the face
};

// What the table needs from the host layer.
// Starts with stand-ins (oResetFontHooks, typeset/font_table.cpp); mInitFonts
// (platform/fonts.cpp) fills familyName, stringWidth, stringZone and getAccentLoc with the
// host's fonts at start-up, and postScriptName and syntheticStyle with the faces' own names.
struct oFontHooks {
  // Name of a family number.
  std::function<std::string(int16_t family)> familyName;
  // PostScript name of a family's face with the asked bold and italic.
  std::function<std::string(const std::string& family, bool bold, bool italic)> postScriptName;
  // Of the asked styles, those the face lacks (kStyleBold, kStyleItalic): they are synthesised.
  // Without it, a name ending in "-Bold" or "-Italic" carries that style.
  std::function<uint8_t(const std::string& family, bool bold, bool italic)> syntheticStyle;
  // The measuring operations every port inherits (see oMeasurePort).
  std::function<int32_t(oMeasurePort*, const char*, int32_t)> stringWidth;
  std::function<void(oMeasurePort*, const char*, int32_t, oZone*)> stringZone;
  std::function<void(oMeasurePort*, const char*, int32_t, int32_t*, int32_t*, int32_t*)>
      getAccentLoc;
  // Advance width of count two-byte units (UTF-16 of the Basic Multilingual Plane).
  std::function<int32_t(oMeasurePort*, const uint16_t*, int32_t, int32_t)> asianStringWidth;
};
oFontHooks& oFonts();
// Hooks that name family n "Family n", derive PostScript names from family names and log
// measuring as unavailable.
void oResetFontHooks();

// Empties the table (capacity 8), then enters the dialog font (dialogFont, size) as index 0 and
// records it, with its line height on the screen, in the process's style state.
void oInitFontTable(DisplayStyle& style, const oFontID& dialogFont);
// Index of the entry for id (size must equal id->size), added when missing; the Symbol family
// stands for the program's own symbol font while style asks for it. Raises -108 and leaves the
// table as it was when it cannot grow.
int32_t oGetFontIndex(const DisplayStyle& style, const oFontID* id, int32_t size);
// The same with the style of a drawing's context, and with the process's.
int32_t oGetFontIndex(const DrawContext& dc, const oFontID* id, int32_t size);
int32_t oGetFontIndex(const oFontID* id, int32_t size);
// The entry, with metrics derived from its nominal size at a resolution (cached per entry for
// the last resolution asked). Valid until the table grows. Null for an unknown index.
oFontEntry* oGetMetrics(int32_t font, int32_t sixteenPoints);
// The entry, or null.
const oFontEntry* oFontTableEntry(int32_t font);
void oFreeFontTable();
// Entries in use and the capacity (8, doubled when full).
int32_t oFontTableCount();
int32_t oFontTableCapacity();
