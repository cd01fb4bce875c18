// Automatic graph ranges: the first plot's vector sampled at up to 30 points of its parameter
// region (corners and middle first, then a fixed pseudo-random sequence), each coordinate's range
// taken from the extremes with isolated outliers pulled in; and the storing of new range ends
// rounded to a sensible increment.
#pragma once

#include <cstdint>

struct Obj;
struct DrawContext;

inline constexpr int32_t kAutoRangePoints = 30;

// The samples of one SetAutoGraphRange call.
struct AutoRangeSamples {
  double x[kAutoRangePoints], y[kAutoRangePoints], z[kAutoRangePoints];
  int32_t npoints = 0;
};

// The range of one coordinate over n values; reorders the values.
void AnalyzeOne(double* values, int32_t n, double* low, double* high);
// Widens low : high so that a marker reaching reach device units from a point at either end
// stays inside a plot area of that many pixels, after the ends are rounded.
void PadForMarkers(double* low, double* high, int32_t reach, int32_t pixels);
// Sets the graph's ranges from its first curve, surface, contour or scatter plot (a 2-D scatter
// plot's ranges padded so its markers stay inside); a graph with none keeps its ranges. A failed
// calculation is shown and the ranges stay; with raiseNoValue, a plot naming a variable that has
// no value (13248) raises that error, the variable attached, instead.
void SetAutoGraphRange(DrawContext& dc, Obj** graph, bool raiseNoValue = false);
// An expression with its numbers rounded to multiples of inc (consumes expr).
Obj** DoRoundify(Obj** expr, double inc);
// Simplifies, rounds and stores one range's ends (consumed) into the range node low : high.
void checknSetRange(Obj** low, Obj** high, Obj** range);
// New ends of the x and y (and z) range children; the ends are consumed.
void ResetLimits2(Obj** graph, Obj** xLow, Obj** xHigh, Obj** yLow, Obj** yHigh);
void ResetLimits3(Obj** graph, Obj** xLow, Obj** xHigh, Obj** yLow, Obj** yHigh, Obj** zLow, Obj** zHigh);
