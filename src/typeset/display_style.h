// The display's style state that belongs to the whole process rather than to one drawing: the
// standard type styles and the size table built from them, the pool of family names that compact
// editor styles point into, the text encoding of the interface language, the host's dialog and
// symbol fonts and the screen's resolution. One object of it lives for the program; every drawing
// context is built with a reference to it, so a context stays cheap to create and several contexts
// (a window, a print job, an export) share the same styles and families.
#pragma once

#include <cstdint>

#include "typeset/statements.h"
#include "typeset/type_styles.h"

struct DisplayStyle {
  // Starts with the default type styles, no size table and an empty family pool.
  DisplayStyle();
  // The family pool is owned: one object, never copied.
  DisplayStyle(const DisplayStyle&) = delete;
  DisplayStyle& operator=(const DisplayStyle&) = delete;

  // ---- type styles and sizes (type_styles.cpp) ----
  tsts TheTypeStyles[kTypeStyleCount] = {};
  int32_t LargerSizes[4] = {12, 14, 18, 20};  // the four sizes the size table is built from
  int32_t* SizesTable = nullptr;
  int32_t SizesTableSize = 0;
  int32_t oCurrentTextEncoding = 0;  // chosen from the interface language (message 594)
  // Family pool: zero-terminated names end to end; an offset is a name's identity.
  char* familytab = nullptr;
  int32_t familylast = 0;
  int32_t familyalloc = 0;

  // ---- the host's fonts and screen (font_table.cpp, the platform's graphics start-up) ----
  // The graphics start-up sets them once; a reset of the display keeps them.
  int32_t oDialogFont = 0;        // font index of the dialog font
  int32_t oDialogLineHeight = 0;  // its lineHeight on the screen
  uint8_t oUseQurfet = 0;         // draw symbols with the program's own symbol font
  int16_t oSymbolID = -1;         // family of the platform's Symbol font
  int16_t oQurfetID = -1;         // family of the program's own symbol font "Qurfet"
  // The screen's resolution: 16 units per 16 points, one per point.
  int32_t oScreenSixteenPoints = 16;
  int32_t oScreenOnePoint = 1;

  // ---- the printed page (print_notebook.cpp) ----
  // Width of the printable page in screen units as printing last measured it: every window's
  // context wraps sentences at it (notebook.h, ViewContext).
  int32_t printPageWidth = kDefaultPageWidth;
};
