// Value rules shared by the calculation handlers.
#include "numeric/calc_values.h"

#include <cmath>
#include <cstring>

#include "core/real_to_int.h"
#include "core/special_reals.h"
#include "numeric/value_stack.h"

void PushNumberValue(double x) {
  // The range is checked before converting: converting 1e20 to a long is undefined.
  double r = std::floor(x + 0.5);
  if (r >= -2147483648.0 && r < 2147483648.0 && x == r) {
    PushInt(oRealToInt32(r));
  } else {
    PushReal(x);
  }
}

namespace {

// Two calculated reals are the same when they differ by less than a hundredth of the real
// tolerance, relative to their size; zero must be matched exactly.
bool SameReal(double a, double b, bool zeroTestOnRight) {
  double z = zeroTestOnRight ? b : a;
  if (z == 0.0) return a == b;
  return std::fabs(a - b) / (std::fabs(a) + std::fabs(b)) < 0.01 * oROUNDOFFERROR;
}

}  // namespace

void EqualValuesStack() {
  uint8_t* right = GetEntry(0);
  uint8_t* left = GetEntry(1);
  if (!EntryIsScalar(right)) {
    // Lengths first, so that the comparison never reads past the left entry.
    int32_t length = ValLength(right);
    bool same = ValLength(left) == length && memcmp(left, right, static_cast<size_t>(length)) == 0;
    DropStack(0, 2);
    PushInt(same ? 1 : 0);
    return;
  }
  if (right[0] != '3' && (!EntryIsScalar(left) || left[0] != '3')) {
    double b = PopReal();
    double a = PopReal();  // a matrix on the left fails here with 13238
    if (std::isnan(a) || std::isnan(b)) {
      PushReal(oNAN);
    } else {
      PushInt(SameReal(a, b, false) ? 1 : 0);
    }
    return;
  }
  cx b = PopComplex();
  cx a = PopComplex();
  if (std::isnan(a.re) || std::isnan(a.im) || std::isnan(b.re) || std::isnan(b.im)) {
    PushReal(oNAN);
    return;
  }
  PushInt(SameReal(a.re, b.re, true) && SameReal(a.im, b.im, true) ? 1 : 0);
}
