// The process's style state, and Metrics: a drawing context of the whole process that the
// program itself does not lay out or draw on (each view, print job, export and dialog has a
// context of its own, typeset/draw_context.h); tests and benchmarks still lay out on it. New code
// takes a DrawContext& as a parameter and never names Metrics.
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
