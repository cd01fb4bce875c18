// Range loops: a variable stepped through a range (plots, tables, sums, animation), narrowed to
// the bounds its declarations allow, each point given to the variable as a temporary value; and
// FindInc, a round step for a span of values.
#pragma once

#include <cstdint>

#include "expr/obj.h"

enum : int16_t {
  kErrNoRangeVar = 13177,   // no range variable, or one that cannot hold a value
  kErrRangeBounds = 13184,  // a start or end that is NaN or infinite
  kErrRangeStep = 13185,    // a zero or NaN step, or more points than an index can count
};

// Mode byte of the real-valued initialisers: a base mode 0..9, plus 10 (the variable's bounds
// are not applied) or plus 20 (bounds applied, then start rounded up and end down to whole
// numbers). Base modes: 0 empty; 1 the argument is the step; 2 the number of intervals; 3 the
// step in log10 units; 4..9 the single point start.
struct RangeLoop {
  Obj** values = nullptr;  // list whose elements are stepped through, or null; owned
  Obj** var = nullptr;     // the variable stepped (not owned)
  int32_t i = 0;           // current index
  int32_t last = -1;       // last valid index; -1 for an empty loop
  double start = 0;
  double end = 0;
  double step = 0;
  double current = 0;

  // The range from expr, which must be v = (a : b).
  void init(Obj** expr, double stepArg, uint8_t mode, uint8_t ignored = 0);
  void init(Obj** v, double first, double lastValue, double stepArg, uint8_t mode);
  // Whole-number range of sums and products: step 1, bounds applied as whole numbers.
  void initCalc(Obj** v, int32_t first, int32_t lastValue);
  void setIncrement(double value, uint8_t mode);
  void setCurrent();
};

// The variable a range expression steps, after compiling it; null when none.
Obj** GetRangeVar(Obj** expr);
void InitRange(Obj** expr, RangeLoop* loop, double step, uint8_t mode);
void SetRange(Obj** var, RangeLoop* loop, double start, double end, double step, uint8_t mode);
void SetCalcRange(Obj** var, RangeLoop* loop, int32_t first, int32_t last);
// Steps to the next point; true while the loop is on a valid point.
bool IncRange(RangeLoop* loop);
bool BeyondRange(const RangeLoop* loop);
// Removes the variable's temporary value and disposes the value list.
void EndRange(RangeLoop* loop);
// Gives the variable the value x (arithmetic ranges only).
void PutRange(RangeLoop* loop, double x);
// A round step for a span: 1, 2 or 5 times a power of ten.
double FindInc(double span);
