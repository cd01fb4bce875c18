// Scatter plots, markers and the multi-range iteration: a marker at the point a locus gives for
// every combination of whole values of one or more range variables. The iteration over several
// ranges is shared with field plots, which step by another increment; the curve's dot style
// draws through a temporary scatter plot.
#pragma once

#include <cstdint>

#include "expr/obj.h"
#include "expr/statement_records.h"
#include "typeset/color.h"

struct Obj;
struct DrawContext;

inline constexpr int16_t kErrRangesNotRectangular = 13178;
// More records than this in one multi-range raise -108 before anything is allocated.
inline constexpr int64_t kMaxMultiRangeRecords = 4194304;
inline constexpr int16_t kScatterSentence = 331;
extern const int32_t kScatterPlotIcon[3];

// Marker kinds (menu 222 values).
enum : int32_t {
  kMarkerOctagon = 1, kMarkerPlus = 2, kMarkerCross = 3, kMarkerTriangle = 4, kMarkerSquare = 5,
  kMarkerDiamond = 6, kMarkerDisc = 17, kMarkerBlock = 21,
};

// Kind data of a scatter plot 'S' (after its cache word and its three children: locus, ranges,
// marker size in points).
struct ScatterData {
  popm marker;       // menu 222
  popm colourPopup;  // menu 228
  oColor colour;
  LineStart lines[6];
};
inline ScatterData* ScatterRec(Obj** p) { return KindRecord<ScatterData>(p); }

// A new scatter plot owning its arguments: a curve cache of 3 << resolution records, marker
// item 4, blue.
Obj** NewScatPlot(Obj** locus, Obj** ranges, Obj** size, uint8_t resolution);

using MultiRangeCallback = void (*)(Obj** cache, int32_t i);
// Sets up the iteration over ranges: '?' (one point), one equation v = a : b, or a product or a
// list of equations.
void PrepMultiRange(Obj** ranges, MultiRangeCallback prepOne);
// Every range runs over the multiples of increment inside its bounds; the plot's cache is sized
// to the number of value combinations (raising -108 above the cap), every record not computed.
void SetMultiRangeIncrement(Obj** plot, double increment, char kind);
// Runs the callback for every combination, the first range outermost; 13178 when an inner
// range's count differs from the one found at set-up.
void IterateMultiRange();
int32_t GetMultiRangeDimensions();
// The mean of |end - start| over the ranges; 1 without ranges.
double GetMultiRangeSpan();
// The number of records of the last SetMultiRangeIncrement.
int32_t GetMultiRangeCount();

void PrepOneMarker(Obj** cache, int32_t i);
void PrepScatPlot(DrawContext& dc, Obj** plot);
void DrawMarker(DrawContext& dc, Obj** plot, int32_t i);
void PlotScatPlot(DrawContext& dc, Obj** plot);
// The curve's dot style: markers at the curve's range sampled at 80 << resolution intervals.
void PlotCurveDots(DrawContext& dc, Obj** curve);
