// Display sizes and text runs: the preferences and port that every size and draw handler reads
// (level sizes and the small spacing units, in device units), the size levels, and measuring
// and drawing runs of math text, in which some bytes are symbol-font glyphs, primes are spaced
// specially and the exponent mark shows as a times sign and 10.
#pragma once

#include <cstdint>

#include "core/geometry.h"

class oMeasurePort;
class oGraphPort;
struct Prefs;

void SetUpdatePrefs(Prefs* p);
void SetSizePort(oMeasurePort* port);
// Back to the built-in display source (Times at 14, 10 and 9 points), as before any
// preferences: for when the preferences it pointed at go away.
void UseBuiltinDisplaySource();
void SetDrawPort(oGraphPort* port);
int32_t LowerSize(int32_t level);
int32_t HigherSize(int32_t level);

int32_t TxtWidth(int32_t level, const int32_t* fonts, const char* text, int32_t count);
int32_t SizeTxt(int32_t level, const int32_t* fonts, const char* text, oZone* z);
void DrawTxt(int32_t level, const int32_t* fonts, const char* text, const oZone* z);

// A font index for family, size and style through the host's font maker.
int32_t TypesetFont(const char* family, int32_t size, uint8_t style);
// Back to no preferences, no ports, no metrics (tests).
void ResetDisplay();
