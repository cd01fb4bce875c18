// The differentiate-back check of antiderivatives.
#include "algebra/integrate_check.h"

#include <cmath>
#include <vector>

#include "algebra/equiv.h"
#include "algebra/integrate_expr.h"
#include "core/errors.h"
#include "expr/constructors.h"
#include "expr/leaves.h"
#include "expr/predef.h"
#include "numeric/calculate.h"

namespace {

// Points of x: both signs, from hundredths to tens, none a simple fraction or multiple of pi, so
// that a formula is not met at a removable point or a pole. An integrand real only on a short
// interval (arcsin(50x)) or only far out (ln(x - 20)) still gets points.
constexpr double kPoints[] = {0.3517,  1.2749,  -0.6183, 2.4431,  -1.8807, 0.8062,  3.6123, -2.9371,
                              1.7313,  -0.2279, 4.4609,  -4.1143, 0.0623,  -0.0137, 0.0071, 5.9271,
                              -6.3317, 0.5551,  8.3109,  -9.7283, 13.7173, -17.2919, 24.509, 55.123};
// Values of the other names, in two sets: generic positive values, then values of either sign,
// so that an answer valid only for one sign of a constant is not taken for every sign.
constexpr double kNameValues[2][6] = {{0.7236, 1.3817, 2.1553, 0.4471, 1.9012, 2.7719},
                                      {-0.8391, 1.6627, -2.4313, 0.5939, -1.2237, 3.1271}};
constexpr double kTolerance = 1e-7;
// An integrand larger than this at a point is near a pole: rounding in the derivative of the
// answer there says nothing.
constexpr double kLargest = 1e6;
constexpr int32_t kPointsNeeded = 3;
// Agreement at this many points of a set of values is taken as enough.
constexpr int32_t kPointsEnough = 10;

struct Holds {
  bool integral = false;
  std::vector<Obj**> names;  // handles into the tree walked, distinct
};

// The names other than x and the predefined ones, and whether an integral occurs.
void Collect(Obj** e, Obj** x, Holds* out) {
  struct Walk {
    Obj** x;
    Holds* out;
  } walk{x, out};
  TravObj(
      e,
      [](Obj** node, void* data) {
        auto* w = static_cast<Walk*>(data);
        const uint8_t k = (*node)->type;
        if (k == oKind::Integral) w->out->integral = true;
        if (k != oKind::VarRef || PredefID(node) != 0 || Equivalent(node, w->x)) return;
        for (Obj** seen : w->out->names)
          if (Equivalent(seen, node)) return;
        w->out->names.push_back(node);
      },
      [](Obj**, void*) {}, &walk);
}

// e's value with x and the names set; false where it has none (an error, or not finite).
bool ValueAt(Obj** e, Obj** x, double at, const std::vector<Obj**>& names, const double* values, cx* out) {
  ObjHolder point(NewReal(at));
  ObjHolder put(SubstAll(DupObj(e), x, point.get()));
  for (size_t i = 0; i < names.size(); ++i) {
    ObjHolder value(NewReal(values[i % 6]));
    put.reset(SubstAll(put.release(), names[i], value.get()));
  }
  cx v{};
  const int16_t err = oCatchError([&] { v = CalcToComplex(put.get()); });
  if (err == kErrCancel) oError(err);
  if (err != 0) {
    oDropError();
    return false;
  }
  if (!std::isfinite(v.re) || !std::isfinite(v.im)) return false;
  *out = v;
  return true;
}

// Whether e has a value at the point in the calculator's real arithmetic.
bool HasRealValue(Obj** e, Obj** x, double at, const std::vector<Obj**>& names, const double* values) {
  ObjHolder point(NewReal(at));
  ObjHolder put(SubstAll(DupObj(e), x, point.get()));
  for (size_t i = 0; i < names.size(); ++i) {
    ObjHolder value(NewReal(values[i % 6]));
    put.reset(SubstAll(put.release(), names[i], value.get()));
  }
  double v = 0;
  const int16_t err = oCatchError([&] { v = CalcToReal(put.get()); });
  if (err == kErrCancel) oError(err);
  if (err != 0) {
    oDropError();
    return false;
  }
  return std::isfinite(v);
}

}  // namespace

bool IsAntiderivative(Obj** F, Obj** f, Obj** x) {
  if (F == nullptr || f == nullptr || x == nullptr) return false;
  Holds inF;
  Collect(F, x, &inF);
  if (inF.integral) return false;
  Ex dF = Deriv(Ex::Copy(F), x);
  const bool zero = IsZeroEx(Settle(dF - Ex::Copy(f)));
  Holds names;
  Collect(dF.get(), x, &names);
  if (names.integral) return false;
  Collect(f, x, &names);
  if (names.names.size() > 6) return false;
  for (int32_t set = 0; set < 2; ++set) {
    const double* values = kNameValues[set];
    int32_t judged = 0;
    bool realSomewhere = false;
    for (double at : kPoints) {
      if (judged >= kPointsEnough && realSomewhere) break;
      cx want{}, got{};
      if (!ValueAt(f, x, at, names.names, values, &want)) continue;
      const double size = std::hypot(want.re, want.im);
      if (std::fabs(want.im) > 1e-12 * (1 + std::fabs(want.re)) || size > kLargest) continue;
      // Where the integrand has a value the answer must have one, complex at worst (ln of a
      // negative number differs from the real logarithm by a constant): an answer that is infinite
      // or undefined there, as ln(sqrt((x - 1)^2) + x - 1) left of 1, holds only elsewhere.
      cx value{};
      if (set == 0 && !ValueAt(F, x, at, names.names, values, &value)) return false;
      // The points are compared even when the difference simplified to zero: a simplification
      // that holds only for some values (sqrt(u^2) taken for u) must not pass an answer that is
      // wrong for the others.
      if (!ValueAt(dF.get(), x, at, names.names, values, &got)) {
        if (!zero) continue;
      } else if (std::hypot(got.re - want.re, got.im - want.im) > kTolerance * (1 + size)) {
        return false;
      }
      ++judged;
      if (!realSomewhere) realSomewhere = HasRealValue(F, x, at, names.names, values);
    }
    // The first set (positive values) must decide: enough points and, for a real integrand, an
    // antiderivative with a value in the program's real arithmetic somewhere (a formula taking a
    // root of a negative number wherever the integrand is real, as arctan(2x/sqrt(-4a)) 2/sqrt(-4a)
    // does for a > 0, real only through complex intermediates, does not). The second set, whose
    // values may break what the notebook states about the names, may only refute.
    if (set == 0 && ((!zero && judged < kPointsNeeded) || !realSomewhere)) return false;
    if (names.names.empty()) break;
  }
  return true;
}
