// Range loops and round steps.
#include "expr/range_loop.h"

#include <cmath>

#include "core/assertion_log.h"
#include "core/errors.h"
#include "core/real_to_int.h"
#include "core/special_reals.h"
#include "expr/error_obj.h"
#include "expr/knowledge_hooks.h"
#include "expr/tree_ops.h"
#include "expr/variables.h"

namespace {

// Steps a variable through a series of points, giving it each one as a temporary value. The set-up
// methods check that the variable can hold a value, clip the ends to its declared bounds and turn
// them into a last index; setCurrent then derives the point from the index, or from an element of
// the list. A caller sets up, tests BeyondRange before using the first point, advances with
// IncRange and finishes with EndRange, which removes the temporary value.
Obj** ShownParent(Obj** var) { return var && (*var)->parent ? (*var)->parent : var; }

void MustHoldValue(Obj** var) {
  if (var == nullptr) oError(kErrNoRangeVar);
  if (!KHOOK(IsKnowable, var)) ErrorNObj(kErrNoRangeVar, ShownParent(var));
}

// Evaluates a bound; an error drops the bound, except a user cancel, which must stop the work.
bool BoundValue(Obj** bound, bool log10Units, double* out) {
  double x = 0;
  int16_t code = oCatchError([&] { x = KHOOK(CalcToReal, bound); });
  if (code == kErrCancel) oError(kErrCancel);
  if (code != 0) {
    oDropError();
    return false;
  }
  if (log10Units) x = std::log10(x);
  // The logarithm of a negative bound is NaN, so such a bound is dropped and that side stays
  // unclipped.
  if (std::isnan(x)) return false;
  *out = x;
  return true;
}

struct Bounds {
  bool hasLower = false, hasUpper = false;
  double lower = 0, upper = 0;
};

// The variable's bounds, an exclusive one moved one tolerance step inward.
Bounds VarBounds(Obj** var, bool log10Units) {
  Obj** lo = nullptr;
  Obj** hi = nullptr;
  uint8_t inclusive = 0;
  KHOOK(GetVarBounds, var, &lo, &hi, &inclusive);
  Bounds b;
  if (lo && BoundValue(lo, log10Units, &b.lower)) {
    b.hasLower = true;
    // Bit 2 says the lower bound itself is allowed, bit 1 the upper. The nudge comes after the
    // logarithm, so it is made in the units of the loop.
    if ((inclusive & 2) == 0) oNextHigherReal(b.lower);
  }
  if (hi && BoundValue(hi, log10Units, &b.upper)) {
    b.hasUpper = true;
    if ((inclusive & 1) == 0) oNextLowerReal(b.upper);
  }
  return b;
}

// floor(q) as a loop's last index: -1 for nothing, 13185 when it overflows an index.
int32_t LastIndex(double q) {
  double f = std::floor(q);
  if (std::isnan(f)) oError(kErrRangeStep);
  if (f < 0) return -1;
  // Keeps last below INT32_MAX, where IncRange stops counting, so that i can still pass last.
  if (f > 2147483646.0) oError(kErrRangeStep);
  return oRealToInt32(f);
}

int32_t WholeBound(double x) {
  int32_t n = oRealToInt32(x);
  if (n == INT32_MIN) oError(kErrRangeBounds);
  return n;
}

}  // namespace

// Reads start and end, so both must be set first.
void RangeLoop::setIncrement(double value, uint8_t mode) {
  switch (mode) {
    case 0:
      last = -1;
      break;
    case 1:
    case 3: {
      if (value == 0 || std::isnan(value)) oError(kErrRangeStep);
      step = value;
      // Widens the span slightly so that rounding does not lose the end point: 0.3 / 0.1 comes out
      // as 2.9999999999999996, whose floor is 2 and not 3.
      double t = 0.1 * oROUNDOFFERROR * (std::fabs(end) + std::fabs(start));
      if (end < start) t = -t;
      last = LastIndex((end - start + t) / step);
      break;
    }
    case 2:
      if (std::isnan(value)) oError(kErrRangeStep);
      if (value == 0) {
        // No intervals: the single point start rather than a step of infinity or NaN.
        step = 0;
        last = 0;
        break;
      }
      // Four intervals from 0 to 1 give step 0.25 and last 4, hence five points. A negative count
      // gives last -1, an empty loop.
      step = (end - start) / value;
      last = LastIndex(value + 1e-10);
      break;
    default:
      last = 0;
      break;
  }
}

void RangeLoop::setCurrent() {
  // Past the end nothing is set: the variable keeps its latest temporary value until EndRange.
  if (i < 0 || i > last) return;
  if (values == nullptr) {
    // Computed from the index, not by repeated addition, so rounding errors do not pile up.
    current = i * step + start;
    KHOOK(SetTempValue, var, current);
    return;
  }
  int32_t slot = FirstSubObj(values) + i;
  Obj** element = slot < (*values)->count ? SubObj(values, slot) : nullptr;
  // A missing element, like one that fails to evaluate below, leaves the variable without a value
  // at this point; the loop goes on.
  if (element == nullptr) {
    KHOOK(ResetTempValue, var);
    return;
  }
  int16_t code = oCatchError([&] { KHOOK(CalcToTempValue, var, element); });
  if (code == kErrCancel) oError(kErrCancel);
  if (code != 0) {
    oDropError();
    KHOOK(ResetTempValue, var);
  }
}

void RangeLoop::init(Obj** v, double first, double lastValue, double stepArg, uint8_t mode) {
  *this = RangeLoop{};
  MustHoldValue(v);
  if (oIsWicked(first) || oIsWicked(lastValue)) ErrorNObj(kErrRangeBounds, ShownParent(v));
  bool whole = false;
  // The offsets are peeled off in turn: 23 is base mode 3 with whole ends, 13 is base mode 3
  // without bounds.
  if (mode >= 20) {
    mode = static_cast<uint8_t>(mode - 20);
    whole = true;
  }
  bool applyBounds = true;
  if (mode >= 10) {
    mode = static_cast<uint8_t>(mode - 10);
    applyBounds = false;
  }
  if (applyBounds) {
    Bounds b = VarBounds(v, mode == 3);
    // Both ends are clipped, so a range wholly outside shrinks to one point: -5 to -2 with a lower
    // bound of 0 becomes 0 to 0.
    if (b.hasLower) {
      if (first <= b.lower) first = b.lower;
      if (lastValue < b.lower) lastValue = b.lower;
    }
    if (b.hasUpper) {
      if (b.upper <= first) first = b.upper;
      if (b.upper < lastValue) lastValue = b.upper;
    }
  }
  // Follows the clipping because a bound may be fractional: 0.5 to 3.5 becomes 1 to 3.
  if (whole) {
    first = std::ceil(first);
    lastValue = std::floor(lastValue);
  }
  var = v;
  start = first;
  end = lastValue;
  setIncrement(stepArg, mode);
  i = 0;
  setCurrent();
}

void RangeLoop::init(Obj** expr, double stepArg, uint8_t mode, uint8_t) {
  *this = RangeLoop{};
  if (expr == nullptr || (*expr)->type != oKind::Equal || (*expr)->count < 2 || SubObj(expr, 1) == nullptr ||
      (*SubObj(expr, 1))->type != oKind::Range) {
    ErrorNObj(kErrNoRangeVar, expr);
  }
  // The variable is the left side, when that can hold a value.
  Obj** v = GetRangeVar(expr);
  // GetRangeVar may fall back to another variable in expr, so its answer must be the left side
  // itself.
  if (v == nullptr || v != SubObj(expr, 0)) ErrorNObj(kErrNoRangeVar, expr);
  Obj** range = SubObj(expr, 1);
  double a = KHOOK(CalcToReal, SubObj(range, 0));
  double b = KHOOK(CalcToReal, SubObj(range, 1));
  init(v, a, b, stepArg, mode);
}

void RangeLoop::initCalc(Obj** v, int32_t first, int32_t lastValue) {
  *this = RangeLoop{};
  MustHoldValue(v);
  Bounds b = VarBounds(v, false);
  if (b.hasLower) {
    // Rounds inward: a lower bound of 2.5 turns a first of 0 into 3.
    if (first < b.lower) first = WholeBound(std::ceil(b.lower));
    if (lastValue < b.lower) lastValue = WholeBound(std::ceil(b.lower));
  }
  if (b.hasUpper) {
    if (b.upper < first) first = WholeBound(std::floor(b.upper));
    if (b.upper < lastValue) lastValue = WholeBound(std::floor(b.upper));
  }
  var = v;
  start = first;
  end = lastValue;
  step = 1;
  // Taken in 64 bits because the distance between two int32_t values may not fit in 32.
  int64_t n = static_cast<int64_t>(lastValue) - first;
  if (n > INT32_MAX) oError(kErrRangeStep);
  last = n < 0 ? -1 : static_cast<int32_t>(n);
  i = 0;
  setCurrent();
}

// Tries the left side of an equation with a range, then the first element of a matrix or list,
// then a variable found anywhere in expr.
Obj** GetRangeVar(Obj** expr) {
  if (expr == nullptr) return nullptr;
  KHOOK(EncodeObj, expr);
  uint8_t t = (*expr)->type;
  if (t == oKind::Equal && (*expr)->count >= 2) {
    Obj** left = SubObj(expr, 0);
    Obj** right = SubObj(expr, 1);
    if (right && (*right)->type == oKind::Range && left && KHOOK(IsKnowable, left)) return left;
  }
  if ((t == oKind::Matrix || t == oKind::OldList) && (*expr)->count > FirstSubObj(expr)) {
    Obj** first = SubObj(expr, FirstSubObj(expr));
    if (first && KHOOK(IsKnowable, first)) return first;
  }
  Obj** v = GetAVariable(expr, nullptr, nullptr, 2, false);
  // The second search is given v and must find nothing more; with two candidates the choice is
  // ambiguous and the result is null.
  if (v && GetAVariable(expr, v, nullptr, 2, false) == nullptr) return v;
  return nullptr;
}

void InitRange(Obj** expr, RangeLoop* loop, double step, uint8_t mode) { loop->init(expr, step, mode); }

void SetRange(Obj** var, RangeLoop* loop, double start, double end, double step, uint8_t mode) {
  loop->init(var, start, end, step, mode);
}

void SetCalcRange(Obj** var, RangeLoop* loop, int32_t first, int32_t last) {
  loop->initCalc(var, first, last);
}

// True at once for an empty loop, where i is 0 and last is -1.
bool BeyondRange(const RangeLoop* loop) { return loop->i > loop->last || loop->i < 0; }

bool IncRange(RangeLoop* loop) {
  if (loop->i < INT32_MAX) ++loop->i;
  loop->setCurrent();
  return !BeyondRange(loop);
}

void EndRange(RangeLoop* loop) {
  if (loop->var) KHOOK(ResetTempValue, loop->var);
  if (loop->values) {
    DisposeObj(loop->values);
    loop->values = nullptr;
  }
}

void PutRange(RangeLoop* loop, double x) {
  if (loop->values) {
    _oAssertionFailure(__FILE__, __LINE__, "Range put for generalized range.");
    return;
  }
  // The index is untouched, so the next IncRange continues from i and not from x.
  loop->current = x;
  KHOOK(SetTempValue, loop->var, x);
}

// Works on the size of x alone: 7 gives 5, 30 gives 20, 0.3 gives 0.2. Below 1 the comparisons are
// strict, so 0.5 gives 0.2.
double FindInc(double x) {
  double a = std::fabs(x);
  if (a == 0 || std::isnan(x)) return oMINREAL;
  if (a >= 1) {
    if (a < 2) return 1;
    if (a < 5) return 2;
    for (double p = 1;; p *= 10) {
      if (a < 10 * p) return 5 * p;
      if (a < 20 * p) return 10 * p;
      if (a < 50 * p) return 20 * p;
      // Ends the search for huge or infinite spans. The 0 returned is no usable step: setIncrement
      // refuses it in modes 1 and 3.
      if (10 * p >= oMAXREAL) return 0;
    }
  }
  if (a > 0.5) return 0.5;
  if (a > 0.2) return 0.2;
  if (a > 0.1) return 0.1;
  for (double p = 0.1;; p *= 0.1) {
    if (a > 0.5 * p) return 0.5 * p;
    if (a > 0.2 * p) return 0.2 * p;
    if (a > 0.1 * p) return 0.1 * p;
    if (0.1 * p <= oMINREAL) return 0;
  }
}
