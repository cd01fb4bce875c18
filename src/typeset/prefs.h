// The notebook preferences record, as far as the typesetter reads it: the display fields. The
// notebook layer completes the same struct with its other settings.
#pragma once

#include <cstdint>

struct Prefs {
  char fontFamily[128];     // family of the expression font
  int32_t fontSizes[3];     // points of size levels 0 (main), 1 (small), 2 (tiny)
  uint8_t italicNames;      // names are set in italics
  uint8_t digitsDescend;    // the digits of the expression font reach below the baseline
  int32_t plainFonts[3];    // font indices, one per level
  int32_t nameFonts[3];
  int32_t wildFonts[3];
  int32_t symbolFonts[3];
  int32_t iconMode;         // 2, 3: statement icons; above 3: graph icons
  uint8_t autoCollapse;     // fresh results too large for the page are collapsed
  uint8_t showSteps;        // conclusions show their recorded steps
  int32_t rulerUnits;       // unit of the comment ruler, 0..3
  int32_t printStyle;       // 1: case theories erase around their rows
};
