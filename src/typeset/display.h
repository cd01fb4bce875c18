// Display sizes and text runs: the preferences and port that every size and draw handler reads
// (level sizes and the small spacing units, in device units), the size levels, and measuring
// and drawing runs of math text, in which some bytes are symbol-font glyphs, primes are spaced
// specially and the exponent mark shows as a times sign and 10.
#pragma once

#include <cstdint>

#include "core/geometry.h"

class oMeasurePort;
class oGraphPort;
struct DrawContext;
struct DisplayStyle;
struct Prefs;

// The display source of dc: the fonts, sizes, icon modes and ruler units of the preferences p
// (nothing when p is null).
void SetUpdatePrefs(DrawContext& dc, Prefs* p);
// Measure on port: its resolution gives dc the size levels and spacing units.
void SetSizePort(DrawContext& dc, oMeasurePort* port);
// Back to the built-in display source (Times at 14, 10 and 9 points), as before any
// preferences: for when the preferences it pointed at go away.
void UseBuiltinDisplaySource(DrawContext& dc);
// Draw on port, and measure on it.
void SetDrawPort(DrawContext& dc, oGraphPort* port);
int32_t LowerSize(int32_t level);
int32_t HigherSize(int32_t level);

// Width of the first count bytes of a run at a size level, measured on dc's measuring port.
int32_t TxtWidth(DrawContext& dc, int32_t level, const int32_t* fonts, const char* text, int32_t count);
// Gives z the run's box, its left and its math axis kept; returns the box's bottom.
int32_t SizeTxt(DrawContext& dc, int32_t level, const int32_t* fonts, const char* text, oZone* z);
// Draws the run in z on dc's drawing port.
void DrawTxt(DrawContext& dc, int32_t level, const int32_t* fonts, const char* text, const oZone* z);

// A font index for family, size and style through the host's font maker, in the process's
// style state (the one every context shares).
int32_t TypesetFont(const DisplayStyle& display, const char* family, int32_t size, uint8_t style);
int32_t TypesetFont(const DrawContext& dc, const char* family, int32_t size, uint8_t style);
int32_t TypesetFont(const char* family, int32_t size, uint8_t style);
// Back to no preferences, no ports, no metrics (tests).
void ResetDisplay(DrawContext& dc);
