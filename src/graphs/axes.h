// Axes: an axis line drawn as a curve, tick marks with numeric labels at round values of the axis
// variable (linear or logarithmic), and the axis name. The tick placement is shared with grids.
#pragma once

#include <cstdint>
#include <string>

#include "expr/range_loop.h"

struct Obj;
struct DrawContext;

// Tick iteration: the range loop, then the mode (-2 linear, -1 every step decades, -3 fine ticks
// on a logarithmic axis, 0..2 a mantissa table), the table's first index and length, the decade.
struct AxisRangeLoop {
  RangeLoop loop;
  int32_t mode = -2;
  int32_t first = 0;
  int32_t length = 0;
  int32_t decade = 0;
  const double* table = nullptr;
};
inline constexpr int32_t kAxisMiddle = -999;  // the middle of the first interval

// A new axis owning locus, range and label: curve cache of 3 << resolution records, labels on
// the first side, the notebook preferences' graph colour.
Obj** NewAxis(const DrawContext& dc, Obj** locus, Obj** range, Obj** label, uint8_t resolution);
// With no context: black, for a reader that sets the colour from its file.
Obj** NewAxis(Obj** locus, Obj** range, Obj** label, uint8_t resolution);
void ResolveAxis(Obj** axis, int32_t direction);
void PlotAxis(DrawContext& dc, Obj** axis);
// Whether the axis's locus, range and label are all written (an axis with a blank draws nothing).
bool AxisComplete(Obj** axis);
// The range its line is sampled over: a new x = 10^a : 10^b for log(x) = a : b, else null (the
// range itself).
Obj** AxisLineRange(Obj** range);
// Draws one tick k (its mark and label) or, for kAxisMiddle, the axis name, alone: the 3-D drawing
// draws them one by one in depth order.
void DrawAxisMark(DrawContext& dc, Obj** axis, int32_t k);
// Tick set-up from a range equation x = a : b or log(x) = a : b; step 0 chooses one.
void SetAxisRange(Obj** range, AxisRangeLoop* l, double step);
// The value of tick index k (kAxisMiddle: the middle of the first interval), given to the
// variable as its temporary value.
double PutAxisRange(AxisRangeLoop* l, int32_t k);
// The text of a tick label (program character set): grouped digits, "x10" before an exponent;
// exponent receives the exponent's text (empty without one).
std::string AxisValueText(double value, int32_t digits, std::string* exponent);
// The value a tick shows: 0 for one below 1e-5 of the axis's span (span 0: as it is).
double ShownTickValue(double value, double span);
// Draws a value in the port's colour, or keeps it with the axes' labels while an AxisLabelScope
// lives.
void DrawValue(DrawContext& dc, double value, int32_t h, int32_t v, int32_t hAlign, int32_t vAlign, int32_t digits);

// While one lives (the drawing of one graph), tick values and axis names are kept instead of
// drawn; PlaceLabels draws those kept since its last call: every name, then each value that
// overlaps no label drawn before it (in this scope) and lies inside the frame clear of its
// buttons and icons (the others are left out, their tick marks stay). Labels not placed are
// dropped with the scope (a drawing that failed).
class AxisLabelScope {
 public:
  AxisLabelScope(DrawContext& dc, Obj** graph);
  ~AxisLabelScope();
  AxisLabelScope(const AxisLabelScope&) = delete;
  AxisLabelScope& operator=(const AxisLabelScope&) = delete;
  void PlaceLabels();

 private:
  static void DropPending();
  static void DiscardLabels();
  DrawContext& dc_;
  Obj** graph_;
};
