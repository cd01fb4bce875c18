// The value of a definite integral from an antiderivative with jumps or without a number at a
// limit: one-sided limits at the limits, arctangents made continuous between them, and the
// quadrature as the judge.
#include "algebra/definite_value.h"

#include <cmath>
#include <functional>
#include <vector>

#include "algebra/calc_operators.h"
#include "algebra/equiv.h"
#include "algebra/limits.h"
#include "core/errors.h"
#include "core/memory.h"
#include "algebra/constant_linear.h"
#include "expr/constructors.h"
#include "expr/kinds.h"
#include "expr/leaves.h"
#include "expr/obj.h"
#include "expr/predef.h"
#include "expr/tree_ops.h"
#include "numeric/calculate.h"
#include "numeric/complex.h"

namespace {

using H = ObjHolder;

constexpr int32_t kIdArctan = 274;
// Samples of each arctangent between the limits. A jump is a step of pi between neighbours that
// stays when the step between them is halved; a pair of jumps closer than one sample apart can
// be missed, and then the value disagrees with the quadrature and is not taken.
constexpr int32_t kSamples = 1024;
constexpr int32_t kBisections = 60;
constexpr int32_t kMostJumps = 64;

bool Passes(int16_t code) { return code == kErrCancel || code < 0; }

// Runs work; false when it raised (a cancel and running out of memory go on).
bool Quietly(const std::function<void()>& work) {
  const int16_t code = oCatchError(work);
  if (code == 0) return true;
  if (Passes(code)) oError(code);
  oDropError();
  return false;
}

// The value of e, complex where a logarithm of a negative number is met on the way.
bool ValueOf(Obj** e, cx* value) {
  return Quietly([&] { *value = CalcToComplex(e); }) && std::isfinite(value->re) && std::isfinite(value->im);
}

// An arctangent call of e: where it sits, and whether e is a constant times it plus what does
// not hold it (reached through sums, negations, parentheses, products whose other factors and
// quotients whose denominators do not depend on var).
struct ArctanAt {
  Obj** call;
  bool linear;
};

void FindArctans(Obj** e, Obj** var, bool linear, std::vector<ArctanAt>* found) {
  oCheckStack();
  if (e == nullptr || IsConstant(e, var)) return;
  const uint8_t kind = (*e)->type;
  if (kind == oKind::Call && (*e)->count == 2 && PredefID(SubObj(e, 0)) == kIdArctan) {
    found->push_back({e, linear});
    FindArctans(SubObj(e, 1), var, false, found);
    return;
  }
  const int32_t n = (*e)->count;
  for (int32_t i = FirstSubObj(e); i < n; ++i) {
    bool inLinear = false;
    if (kind == oKind::Sum || kind == oKind::Negate || kind == oKind::Parens) {
      inLinear = linear;
    } else if (kind == oKind::Product) {
      inLinear = linear;
      for (int32_t j = 0; j < n && inLinear; ++j)
        if (j != i) inLinear = IsConstant(SubObj(e, j), var);
    } else if (kind == oKind::Quotient) {
      inLinear = linear && i == 0 && n == 2 && IsConstant(SubObj(e, 1), var);
    }
    FindArctans(SubObj(e, i), var, inLinear, found);
  }
}

// arctan(u) at var = x, the principal value; false where u has no real value.
bool ArctanAtPoint(Obj** u, Obj** var, double x, double* angle) {
  cx value{};
  const bool ok = Quietly([&] {
    KeepTempOf(var, [&] {
      SetTempValue(var, x);
      value = CalcToComplex(u);
    });
  });
  if (!ok || std::isnan(value.re) || !std::isfinite(value.im) ||
      std::fabs(value.im) > 1e-9 * (1 + std::fabs(value.re)))
    return false;
  *angle = std::atan(value.re);
  return true;
}

// The jumps of arctan(u) met going from a to b, each +1 or -1 for a step of +pi or -pi, summed
// into *net. False when they cannot be made out: u without a real value somewhere, or too many.
bool ArctanJumps(Obj** u, Obj** var, double a, double b, int32_t* net) {
  *net = 0;
  int32_t jumps = 0;
  // The samples keep clear of the limits themselves (where u may have no value) and of the
  // round points that poles are usually at.
  const double inset = 1e-9;
  auto point = [&](int32_t i) {
    const double s = i == 0 ? inset : i == kSamples ? 1 - inset : (i + 0.0137) / kSamples;
    return a + (b - a) * s;
  };
  double x0 = point(0), y0 = 0;
  if (!ArctanAtPoint(u, var, x0, &y0)) return false;
  for (int32_t i = 1; i <= kSamples; ++i) {
    const double x1 = point(i);
    double y1 = 0;
    if (!ArctanAtPoint(u, var, x1, &y1)) return false;
    if (std::fabs(y1 - y0) > M_PI / 2) {
      // Halve toward the larger step: a jump keeps a step of nearly pi, a steep but continuous
      // stretch does not.
      double l = x0, r = x1, yl = y0, yr = y1;
      for (int32_t k = 0; k < kBisections && std::fabs(yr - yl) > M_PI / 2; ++k) {
        const double m = l + (r - l) / 2;
        if (m == l || m == r) break;
        double ym = 0;
        if (!ArctanAtPoint(u, var, m, &ym)) return false;
        if (std::fabs(ym - yl) >= std::fabs(yr - ym)) {
          r = m;
          yr = ym;
        } else {
          l = m;
          yl = ym;
        }
      }
      if (std::fabs(yr - yl) > M_PI / 2) {
        if (++jumps > kMostJumps) return false;
        *net += yr > yl ? 1 : -1;
      }
    }
    x0 = x1;
    y0 = y1;
  }
  return true;
}

// F's value at the limit `at` reached from the side `side`: its exact one-sided limit where that
// has a closed form, else F at the limit when it has a number there (a jump at the limit itself
// then shows as a disagreement with the quadrature). Null when F tends to infinity there or has
// no value; *infinite tells the first.
Obj** EndValue(Obj** f, Obj** var, Obj** at, int32_t side, bool* infinite) {
  LimitResult::Kind kind = LimitResult::kUnknown;
  Obj** exact = nullptr;
  if (!Quietly([&] { exact = ExactLimitExpression(var, at, f, side, &kind); })) kind = LimitResult::kUnknown;
  if (exact != nullptr) return exact;
  if (kind == LimitResult::kPlusInfinity || kind == LimitResult::kMinusInfinity) {
    *infinite = true;
    return nullptr;
  }
  if (kind == LimitResult::kOscillates || kind == LimitResult::kUndefined) return nullptr;
  H put;
  if (!Quietly([&] { put.reset(SubstAll(DupObj(f), var, at)); })) return nullptr;
  cx value{};
  return ValueOf(put.get(), &value) ? put.release() : nullptr;
}

}  // namespace

Obj** ValueAcrossJumps(Obj** evaluation, Obj** var, double quadrature) {
  if (evaluation == nullptr || (*evaluation)->count != 3) return nullptr;
  Obj** f = SubObj(evaluation, 0);
  Obj** limits[2] = {SubObj(evaluation, 1), SubObj(evaluation, 2)};
  double ends[2] = {0, 0};
  for (int32_t i = 0; i < 2; ++i) {
    Obj** limit = limits[i];
    if (limit == nullptr || (*limit)->type != oKind::Equal || (*limit)->count < 2 ||
        !Equivalent(SubObj(limit, 0), var))
      return nullptr;
    cx value{};
    if (!ValueOf(SubObj(limit, 1), &value) || value.im != 0) return nullptr;
    ends[i] = value.re;
  }
  const double a = ends[0], b = ends[1];
  if (a == b) return nullptr;
  // F made continuous from a to b: each arctangent that jumps by pi on the way gets the whole
  // multiple of pi that undoes the jumps before it. F must be a constant times the arctangent
  // plus the rest for this to shift F by a constant.
  H upper(DupObj(f));
  std::vector<ArctanAt> found;
  FindArctans(upper.get(), var, true, &found);
  std::vector<int32_t> nets(found.size(), 0);
  for (size_t i = 0; i < found.size(); ++i) {
    if (!ArctanJumps(SubObj(found[i].call, 1), var, a, b, &nets[i])) return nullptr;
    if (nets[i] != 0 && !found[i].linear) return nullptr;
  }
  // Only arctangents in linear places are shifted, and none of them holds another.
  for (size_t i = 0; i < found.size(); ++i) {
    if (nets[i] == 0) continue;
    Obj** call = found[i].call;
    Obj** shifted = nPlus(DupObj(call), nTimes(NewInt(-nets[i]), NewPredef(kPredefPi)));
    if (call == upper.get()) {
      upper.reset(shifted);
    } else {
      SetMe(call, shifted);
    }
  }
  bool infinite = false;
  H hi(EndValue(upper.get(), var, SubObj(limits[1], 1), a < b ? '-' : '+', &infinite));
  H lo(EndValue(f, var, SubObj(limits[0], 1), a < b ? '+' : '-', &infinite));
  if (!hi || !lo) return nullptr;
  H value(nMinus(hi.release(), lo.release()));
  cx got{};
  if (!ValueOf(value.get(), &got)) return nullptr;
  const double tolerance = 1e-5 * (1 + std::fabs(quadrature));
  if (std::fabs(got.re - quadrature) > tolerance || std::fabs(got.im) > tolerance) return nullptr;
  return value.release();
}
