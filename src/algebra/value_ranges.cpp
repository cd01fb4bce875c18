// Interval arithmetic over expression trees, with the bounds of names from the knowledge of the
// current theory. An end that a sum, product or quotient gives exactly stays exact (the rounding
// error is found exactly and says so), any other is rounded outward, by more after pow, which is
// not correctly rounded; so the computed interval holds the true one, and exact ends let a > 0
// and n >= 2 prove a*n > 0 and a + n > 2.
#include "algebra/value_ranges.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "algebra/sign_safety.h"
#include "algebra/simp_calls.h"
#include "core/errors.h"
#include "core/math_constants.h"
#include "expr/kinds.h"
#include "expr/knowledge_hooks.h"
#include "expr/leaves.h"
#include "expr/obj.h"
#include "expr/predef.h"
#include "expr/theories.h"
#include "expr/tree_ops.h"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

bool Filled(Obj** e, int32_t n) {
  if (e == nullptr || (*e)->count < n) return false;
  for (int32_t i = 0; i < n; ++i)
    if (SubObj(e, i) == nullptr) return false;
  return true;
}

double Down(double v, int32_t ulps = 1) {
  if (v == 0 || std::isinf(v)) return v;
  for (int32_t k = 0; k < ulps; ++k) v = std::nextafter(v, -kInf);
  return v;
}
double Up(double v, int32_t ulps = 1) {
  if (v == 0 || std::isinf(v)) return v;
  for (int32_t k = 0; k < ulps; ++k) v = std::nextafter(v, kInf);
  return v;
}

ValueRange Point(double v) { return ValueRange{v, v, false, false}; }
ValueRange Widened(double v) { return ValueRange{Down(v), Up(v), false, false}; }

// Whether r takes the value v.
bool Takes(const ValueRange& r, double v) {
  if (v < r.lo || v > r.hi) return false;
  if (v == r.lo && r.loOpen) return false;
  if (v == r.hi && r.hiOpen) return false;
  return true;
}

ValueRange Negated(const ValueRange& r) { return ValueRange{-r.hi, -r.lo, r.hiOpen, r.loOpen}; }

// x + y rounded down or up: the sum's rounding error, found exactly (two-sum), says whether the
// rounded sum already lies on the wanted side, so exact sums (2 + 0) stay exact.
double SumBound(double x, double y, bool up) {
  const double s = x + y;
  if (!std::isfinite(s)) return s;
  const double bb = s - x;
  const double err = (x - (s - bb)) + (y - bb);
  if (err == 0) return s;
  return (err > 0) == up ? (up ? Up(s) : Down(s)) : s;
}

ValueRange Sum(const ValueRange& a, const ValueRange& b) {
  return ValueRange{SumBound(a.lo, b.lo, false), SumBound(a.hi, b.hi, true), a.loOpen || b.loOpen, a.hiOpen || b.hiOpen};
}

// A product or power of non-zero numbers that underflowed to 0: the smallest number of its
// sign, so that rounding outward still moves away from the true value and the sign is kept.
double Underflowed(double v, bool negative) {
  if (v != 0) return v;
  const double tiny = std::numeric_limits<double>::denorm_min();
  return negative ? -tiny : tiny;
}

// x * y rounded down or up, exact products kept exact (the error of the product found by a
// fused multiply-add); 0 times an infinite end is 0, the limit of the products over the interval.
double TimesBound(double x, double y, bool up) {
  if (x == 0 || y == 0) return 0;
  const double p = Underflowed(x * y, (x < 0) != (y < 0));
  if (!std::isfinite(p)) return p;
  const double err = std::fma(x, y, -p);
  if (err == 0 && p != 0 && std::fabs(p) >= std::numeric_limits<double>::min()) return p;
  return up ? Up(p) : Down(p);
}

ValueRange Product(const ValueRange& a, const ValueRange& b) {
  struct Corner {
    double down, up;  // the corner's product rounded each way
    bool reached;
  };
  auto corner = [](double x, double y, bool reached) { return Corner{TimesBound(x, y, false), TimesBound(x, y, true), reached}; };
  const Corner corners[4] = {corner(a.lo, b.lo, !a.loOpen && !b.loOpen), corner(a.lo, b.hi, !a.loOpen && !b.hiOpen),
                             corner(a.hi, b.lo, !a.hiOpen && !b.loOpen), corner(a.hi, b.hi, !a.hiOpen && !b.hiOpen)};
  double lo = kInf, hi = -kInf;
  for (const Corner& c : corners) {
    lo = std::min(lo, c.down);
    hi = std::max(hi, c.up);
  }
  // An end of the product is reached at a corner of two reached ends whose product is exact,
  // and 0 is reached wherever a factor takes 0 (a product with 0 is 0 whatever the other is).
  auto reached = [&](double v) {
    if (std::isinf(v)) return false;
    if (v == 0 && (Takes(a, 0) || Takes(b, 0))) return true;
    for (const Corner& c : corners)
      if (c.down == v && c.up == v && c.reached) return true;
    return false;
  };
  return ValueRange{lo, hi, !reached(lo), !reached(hi)};
}

// 1/r, when r keeps away from 0.
bool Reciprocal(const ValueRange& r, ValueRange* out) {
  if (Takes(r, 0) || (r.lo < 0 && r.hi > 0)) return false;
  // 1/v rounded down or up; exact quotients (1/2) stay exact.
  auto inv = [](double v, bool up) {
    if (std::isinf(v)) return 0.0;
    const double q = 1 / v;
    if (std::fma(q, v, -1) == 0 && std::fabs(q) >= std::numeric_limits<double>::min()) return q;
    return up ? Up(q) : Down(q);
  };
  // The end at 0 (not reached) goes to infinity.
  double lo = r.hi == 0 ? -kInf : inv(r.hi, false);
  double hi = r.lo == 0 ? kInf : inv(r.lo, true);
  *out = ValueRange{lo, hi, r.hiOpen || std::isinf(r.hi) || r.hi == 0, r.loOpen || std::isinf(r.lo) || r.lo == 0};
  return true;
}

ValueRange Absolute(const ValueRange& r) {
  if (r.lo >= 0) return r;
  if (r.hi <= 0) return Negated(r);
  const bool left = -r.lo > r.hi || (-r.lo == r.hi && !r.loOpen);
  return ValueRange{0, left ? -r.lo : r.hi, false, left ? r.loOpen : r.hiOpen};
}

// m^n for m >= 0 and a whole n >= 1, rounded down or up: squaring and multiplying, each step
// rounded the same way (every value is non-negative, so the bound carries through).
double PowerBound(double m, int32_t n, bool up) {
  double result = 1, base = m;
  for (int64_t k = n; k > 0; k >>= 1) {
    if (k & 1) result = TimesBound(result, base, up);
    if (k > 1) base = TimesBound(base, base, up);
  }
  return result;
}

// v^n rounded down or up, for any real v.
double SignedPowerBound(double v, int32_t n, bool up) {
  if (v >= 0 || n % 2 == 0) return PowerBound(std::fabs(v), n, up);
  return -PowerBound(-v, n, !up);
}

// r^n for a whole n >= 1.
ValueRange WholePower(const ValueRange& r, int32_t n) {
  const ValueRange m = n % 2 == 1 ? r : Absolute(r);
  const ValueRange p{SignedPowerBound(m.lo, n, false), SignedPowerBound(m.hi, n, true), m.loOpen, m.hiOpen};
  // An exact power of a reached end is reached; rounded, it is only known to lie inside.
  return ValueRange{p.lo, p.hi, m.loOpen || p.lo != SignedPowerBound(m.lo, n, true),
                    m.hiOpen || p.hi != SignedPowerBound(m.hi, n, false)};
}

bool Range(Obj** e, ValueRange* out);

bool Children(Obj** e, ValueRange* out, bool product) {
  if ((*e)->count < 1) return false;
  ValueRange acc = Point(product ? 1 : 0);
  for (int32_t i = 0; i < (*e)->count; ++i) {
    ValueRange r{};
    if (!Range(SubObj(e, i), &r)) return false;
    acc = product ? Product(acc, r) : Sum(acc, r);
  }
  *out = acc;
  return true;
}

// The bounds the theory states for a name, each calculated to a number; a bound that does not
// calculate leaves its side open to infinity.
bool NameRange(Obj** v, ValueRange* out) {
  const int32_t id = PredefID(v);
  if (id == kPredefPi || id == kPredefE) {
    *out = Widened(id == kPredefPi ? oPi : oE);
    return true;
  }
  if (id != 0 || !KnowHooks().GetVarBounds || !KnowHooks().CalcToReal) return false;
  ValueRange r{-kInf, kInf, true, true};
  const int16_t code = oCatchError([&] {
    Obj** lower = nullptr;
    Obj** upper = nullptr;
    uint8_t inclusive = 0;
    KnowHooks().GetVarBounds(v, &lower, &upper, &inclusive);
    auto value = [](Obj** bound, double* x) {
      if (bound == nullptr) return false;
      const int16_t failed = oCatchError([&] { *x = KnowHooks().CalcToReal(bound); });
      return QuietFold(failed) == 0 && std::isfinite(*x);
    };
    double x = 0;
    if (value(lower, &x)) {
      // A bound that is a whole number or a real is exact; other text (0.1) is within an ulp.
      r.lo = (*lower)->type == oKind::Integer || (*lower)->type == oKind::Real ? x : Down(x);
      r.loOpen = (inclusive & 2) == 0;
    }
    if (value(upper, &x)) {
      r.hi = (*upper)->type == oKind::Integer || (*upper)->type == oKind::Real ? x : Up(x);
      r.hiOpen = (inclusive & 1) == 0;
    }
  });
  if (QuietFold(code) != 0) return false;
  *out = r;
  return true;
}

bool Range(Obj** e, ValueRange* out) {
  if (e == nullptr) return false;
  GoDeeper(e);
  switch (static_cast<oKind>((*e)->type)) {
    case oKind::Integer:
      *out = Point(IntValue(e));
      return true;
    case oKind::Real:
      *out = Point(RealValue(e));
      return std::isfinite(RealValue(e));
    case oKind::NumberText: {
      double v = 0;
      if (QuietFold(oCatchError([&] { v = GetReal(e); })) != 0 || !std::isfinite(v)) return false;
      *out = Widened(v);
      return true;
    }
    case oKind::VarRef:
      return NameRange(e, out);
    case oKind::Parens:
      return Filled(e, 1) && Range(SubObj(e, 0), out);
    case oKind::Negate: {
      if (!Filled(e, 1) || !Range(SubObj(e, 0), out)) return false;
      *out = Negated(*out);
      return true;
    }
    case oKind::Sum:
      return Children(e, out, false);
    case oKind::Product:
      return Children(e, out, true);
    case oKind::Quotient: {
      ValueRange n{}, d{}, inv{};
      if (!Filled(e, 2) || !Range(SubObj(e, 0), &n) || !Range(SubObj(e, 1), &d) || !Reciprocal(d, &inv)) return false;
      *out = Product(n, inv);
      return true;
    }
    case oKind::Abs:
      if (!Filled(e, 1) || !Range(SubObj(e, 0), out)) return false;
      *out = Absolute(*out);
      return true;
    case oKind::SquareRoot: {
      ValueRange r{};
      if (!Filled(e, 1) || !Range(SubObj(e, 0), &r) || r.lo < 0) return false;
      *out = ValueRange{Down(std::sqrt(r.lo)), Up(std::sqrt(r.hi)), r.loOpen, r.hiOpen};
      return true;
    }
    case oKind::Power: {
      ValueRange base{};
      int32_t p = 0, q = 1;
      if (!Filled(e, 2) || !Range(SubObj(e, 0), &base) || !ExactRational(SubObj(e, 1), &p, &q)) return false;
      if (p == 0) {
        *out = Point(1);
        return true;
      }
      ValueRange r{};
      if (q == 1) {
        r = WholePower(base, p < 0 ? -p : p);
      } else {
        // A fractional power is real and increasing on the non-negative reals only.
        if (base.lo < 0) return false;
        const double k = static_cast<double>(p < 0 ? -p : p) / q;
        // pow is not correctly rounded: a few units of the last place either way.
        auto pw = [k](double v) { return v == 0 ? 0.0 : Underflowed(std::pow(v, k), false); };
        // Only a power of 0 comes out exact and so may be reached; a rounded end lies beyond every value.
        r = ValueRange{Down(pw(base.lo), 4), Up(pw(base.hi), 4), base.lo != 0 || base.loOpen, base.hi != 0 || base.hiOpen};
      }
      if (p > 0) {
        *out = r;
        return true;
      }
      return Reciprocal(r, out);
    }
    default:
      return false;
  }
}

}  // namespace

bool RangeOfValues(Obj** e, ValueRange* out) {
  bool known = false;
  const int16_t code = oCatchError([&] { known = Range(e, out); });
  return QuietFold(code) == 0 && known;
}

Truth RelationTruth(Obj** relation) {
  if (relation == nullptr || !Filled(relation, 2)) return Truth::kUnknown;
  ValueRange l{}, r{};
  if (!RangeOfValues(SubObj(relation, 0), &l) || !RangeOfValues(SubObj(relation, 1), &r)) return Truth::kUnknown;
  // The difference of the sides: above 0, at least 0, and so on.
  const ValueRange d = Sum(l, Negated(r));
  const bool positive = d.lo > 0 || (d.lo == 0 && d.loOpen);
  const bool negative = d.hi < 0 || (d.hi == 0 && d.hiOpen);
  const bool atLeast0 = d.lo >= 0;
  const bool atMost0 = d.hi <= 0;
  const bool zero = d.lo == 0 && d.hi == 0 && !d.loOpen && !d.hiOpen;
  auto decide = [](bool yes, bool no) { return yes ? Truth::kTrue : no ? Truth::kFalse : Truth::kUnknown; };
  switch (static_cast<oKind>((*relation)->type)) {
    case oKind::Greater: return decide(positive, atMost0);
    case oKind::GreaterEqual: return decide(atLeast0, negative);
    case oKind::Less: return decide(negative, atLeast0);
    case oKind::LessEqual: return decide(atMost0, positive);
    case oKind::Equal: return decide(zero, positive || negative);
    case oKind::NotEqual: return decide(positive || negative, zero);
    default: return Truth::kUnknown;
  }
}
