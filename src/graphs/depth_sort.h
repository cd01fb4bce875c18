// Depth-sorted drawing of 3-D graphs (the painter's method): every plot of the graph, and of the
// cases inside it, is cut into small elements (surface and contour cells, curve and grid-line
// segments, arrows, markers, tags, axis segments, ticks and names), each with a depth; the
// elements are sorted far to near and drawn in that order, so that nearer parts cover farther
// ones. A two-part progress bar shows on the notebook's views while the elements are computed
// and sorted.
#pragma once

#include <cstdint>
#include <vector>

#include "typeset/color.h"

struct Obj;
struct DrawContext;

struct SortElement {
  Obj** plot;
  uint32_t index;  // position inside the plot, by plot kind
  int32_t depth;   // larger is farther
};

// Element indexes of an axis beyond its line's segments: tick k, and the axis name.
inline constexpr uint32_t kAxisTickElement = 0x10000, kAxisNameElement = 0x20000;
// Raised when the element array is full: the fill starts again with twice the room. It never
// leaves SortNDrawGraph.
inline constexpr int16_t kErrElementsFull = 999;

// While set, no progress bar is shown (exporting, copying as a picture, printing).
extern uint8_t gInhibitBarGraph;

// Computes, sorts and draws every element of a 3-D graph (its limits current).
void SortNDrawGraph(DrawContext& dc, Obj** graph);
// The estimated element count of the plots of a graph or case (cases inside counted too).
int32_t CountElements(Obj** theory);
// Computes the elements of the plots of a graph or case into the array being filled.
void FillElements(DrawContext& dc, Obj** theory);
// Samples a curve (its cache made valid; *cacheRef receives the cache to keep) and adds its
// segments as elements base + i.
void FillCurve(Obj** plot, Obj*** cacheRef, Obj** expr, Obj** range, uint32_t base, uint8_t flag);
// Sorts [first, end) by descending depth; equal depths are split alternately between the parts.
void SortElements(SortElement* first, SortElement* end);
// Draws segment i of a curve cache; nothing when an end has no pixel.
void DrawLineSeg(DrawContext& dc, Obj** cache, int32_t i, const oColor* colour, int32_t style);
// Paints phase 0 (computing) or 1 (sorting) of the progress bar, done out of total.
void drawEitherBargraph(int32_t phase, int64_t done, int64_t total);

// What the last SortNDrawGraph drew, in order, and how often it painted the progress bar (tests).
const std::vector<SortElement>& LastDrawnElements();
int32_t BarGraphPaints();
