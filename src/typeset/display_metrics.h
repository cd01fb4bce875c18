// The display layer's state, one object, Metrics: the drawing context of the whole program (see
// typeset/draw_context.h). Metrics is the backing store of the context while code moves to
// taking a DrawContext& passed down; new code takes the context as a parameter and reads none
// of its members here.
#pragma once

#include <cstdint>

#include "typeset/draw_context.h"

// The process's style state (type styles, families, host fonts, screen resolution), made before
// any context and shared by all of them.
extern DisplayStyle TheDisplayStyle;

struct DisplayMetrics : DrawContext {
  DisplayMetrics() : DrawContext(TheDisplayStyle) {}
  // Back to no display source and no ports, the default type styles and sizes, empty size
  // results and the typesetting tables registered. The metrics of the measuring port stay until
  // the next SetSizePort; the host's fonts and the screen resolution stay for the process (the
  // graphics start-up establishes them once).
  void reset();
};

extern DisplayMetrics Metrics;
