// The display layer's state, one object, Metrics: the drawing context of the whole program (see
// typeset/draw_context.h, which holds the screen's resolution too) and the host's fonts. Metrics
// is the backing store of the context while code moves to taking a DrawContext& passed down; new
// code takes the context as a parameter and reads no member of Metrics.
#pragma once

#include <cstdint>

#include "typeset/draw_context.h"

struct DisplayMetrics : DrawContext {
  // Back to no display source and no ports, the default type styles and sizes, empty size
  // results and the typesetting tables registered. The metrics of the measuring port stay until
  // the next SetSizePort; the host's fonts and the screen resolution stay for the process (the
  // graphics start-up establishes them once).
  void reset();

  // ---- the host's fonts (font_table.cpp); reset() keeps them ----
  int32_t FontTableEnd = 0;         // entries in use
  int32_t FontTableAllocation = 0;  // capacity: 8, doubled when full
  int32_t oDialogFont = 0;          // font index of the dialog font
  int32_t oDialogLineHeight = 0;    // its lineHeight on the screen
  uint8_t oUseQurfet = 0;           // draw symbols with the program's own symbol font
  int16_t oSymbolID = -1;           // family of the platform's Symbol font
  int16_t oQurfetID = -1;           // family of the program's own symbol font "Qurfet"
};

extern DisplayMetrics Metrics;
