// The notebook preferences record. The typesetter reads its display fields; the notebook layer
// fills the rest, makes the defaults and applies changes. Font fields are font indices,
// recomputed whenever the record is made, read or changed, never saved.
#pragma once

#include <cstdint>

#include "typeset/color.h"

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

  // ---- settings of the notebook layer and the layers above ----
  int32_t palette;           // palette design shown, 0 none, 1..4
  uint8_t spareSwitch;
  uint8_t autoSimplify;      // automatic simplification
  uint8_t autoCasing;        // automatic casing
  uint8_t postScriptInPict;  // pictures of graphs carry PostScript
  uint8_t fortranish;        // typed math accepts the file syntax of typed text
  char secondFamily[256];    // kept for old files
  int32_t secondSize;
  int32_t commentWidth;      // points
  int32_t displayedDigits;
  char realConstName[256];   // names of new arbitrary constants
  char intConstName[256];
  int32_t nextConstNumber;
  uint8_t graphPictScreenRes;
  uint8_t manualRedraw;      // 0: a click into empty space redraws missing graph images
  char otherConstName[256];
  char headerPattern[100];   // header and footer of printed pages
  int32_t numIntLevels;      // numeric integration; not saved: the most halvings of a range,
  int32_t numIntMinLevels;   // the halvings made before any estimate,
  int32_t numIntMode;
  double numIntTolerances[3];  // and the tolerances of nesting levels 1, 2, and 3 or more
  uint8_t reManipulate;      // replay conclusions whose sources changed
  int32_t keyCommands[4];    // commands of Return, Enter, Shift-Return, Shift-Enter
  uint8_t overlays[3];
  uint8_t rulerMode;         // the ruler is shown
  oColor colour;             // default colour of new axes, grids and tags
  int32_t spareSetting1;
  uint8_t autoSave;
  uint8_t axesThroughZero;
  uint8_t graphMenuSwitch;
  int32_t spareSetting2;
  int32_t spareSettings[4];
  uint8_t knowledgeSwitch;   // automatic definitions
  uint8_t liveUpdate;        // automatic update
  uint8_t graphSaving;       // bit 0: caches saved with the notebook; bit 1: in clipboard text
  uint8_t enterKeyFlags;
  uint8_t spareSetting3;
  uint8_t textCopySwitch;    // clipboard text writes reals at the displayed digits
  uint8_t symbolFontSwitch;  // the program's own symbol font
  int32_t psFontSettings[2];
  uint8_t spareSwitch2;
  uint8_t graphPictSwitch;
  uint8_t spareSwitch3;      // page breaks shown
};
