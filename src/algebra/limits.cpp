// Limits: the expression as a series in the distance to the point, and a numeric estimate with
// an error bound where the series cannot decide.
#include "algebra/limits.h"

#include <cfenv>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

#include "algebra/equiv.h"
#include "algebra/limit_series.h"
#include "core/errors.h"
#include "core/memory.h"
#include "algebra/constant_linear.h"
#include "expr/constructors.h"
#include "expr/error_obj.h"
#include "expr/kinds.h"
#include "expr/leaves.h"
#include "expr/predef.h"
#include "expr/tree_ops.h"
#include "numeric/builtin_values.h"
#include "numeric/calculate.h"
#include "numeric/value_stack.h"

namespace {

using namespace limits;

// Errors that must reach the user whatever the limit was doing: a cancel and running out of
// memory.
bool MustPass(int16_t code) { return code == kErrCancel || code < 0; }

// The exact fraction number text writes (digits, a point, an exponent), when it is short enough
// to be a number typed rather than one calculated (see Number).
std::optional<Q> TextFraction(const char* text) {
  const uint8_t* p = reinterpret_cast<const uint8_t*>(text);
  __int128 n = 0;
  int32_t scale = 0, digits = 0;
  bool point = false;
  for (; *p; ++p) {
    if (*p == '.') {
      if (point) return std::nullopt;
      point = true;
    } else if (*p >= '0' && *p <= '9') {
      if (digits > 0 || *p != '0') ++digits;
      if (digits > 12) return std::nullopt;
      n = n * 10 + (*p - '0');
      if (point) ++scale;
    } else {
      break;
    }
  }
  if (p == reinterpret_cast<const uint8_t*>(text)) return std::nullopt;
  if (*p == kExponentMark || *p == 'e' || *p == 'E') {
    ++p;
    bool negative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    int32_t e = 0;
    if (!*p) return std::nullopt;
    for (; *p; ++p) {
      if (*p < '0' || *p > '9' || e > 99) return std::nullopt;
      e = e * 10 + (*p - '0');
    }
    scale += negative ? e : -e;
  }
  if (*p) return std::nullopt;
  __int128 d = 1;
  for (; scale > 0; --scale) {
    d *= 10;
    if (d > INT64_MAX) return std::nullopt;
  }
  for (; scale < 0; ++scale) {
    n *= 10;
    if (n > INT64_MAX) return std::nullopt;
  }
  if (n > INT64_MAX) return std::nullopt;
  return Q(static_cast<int64_t>(n), static_cast<int64_t>(d));
}

// The series of an expression in t, the limit variable standing for x.
class Builder {
 public:
  Builder(Obj** v, Series x) : v_(v), x_(std::move(x)) {}

  Series Of(Obj** e) {
    if (e == nullptr || oStackOverflow()) throw GiveUp{};
    if (IsTheVariable(e)) return x_;
    switch (static_cast<oKind>((*e)->type)) {
      case oKind::Integer:
        return Constant(Cf(Q(GetInt(e))));
      case oKind::NumberText:
        if (auto q = TextFraction(LeafText(e))) return Constant(Cf(*q));
        return Constant(Number(NumToReal(e)));
      case oKind::Real:
        return Constant(Number(GetReal(e)));
      case oKind::VarRef:
        return Reference(e);
      case oKind::Parens:
        return Of(Child(e, 0));
      case oKind::Sum: {
        Series sum;
        for (int32_t i = 0; i < CalcChildCount(e); ++i) sum = Add(sum, Of(Child(e, i)));
        return sum;
      }
      case oKind::Negate:
        if (CalcChildCount(e) != 1) break;
        return Negate(Of(Child(e, 0)));
      case oKind::Product: {
        Series product = Constant(Cf(Q(1)));
        for (int32_t i = 0; i < CalcChildCount(e); ++i) {
          Obj** factor = Child(e, i);
          // Operators act on the factors after them; the numeric route knows them.
          if (factor == nullptr || (*factor)->type == oKind::Derivative ||
              (*factor)->type == oKind::Summation || IsD(factor))
            throw GiveUp{};
          product = Mul(product, Of(factor));
        }
        return product;
      }
      case oKind::Quotient:
        if (CalcChildCount(e) != 2) break;
        return Div(Of(Child(e, 0)), Of(Child(e, 1)));
      case oKind::Power:
        if (CalcChildCount(e) != 2) break;
        return Pow(Of(Child(e, 0)), Of(Child(e, 1)));
      case oKind::SquareRoot:
        return PowQ(Of(Child(e, 0)), Q(1, 2));
      case oKind::Root: {
        std::optional<Q> index = RationalOf(Child(e, 1));
        if (!index || index->IsZero()) throw GiveUp{};
        return PowQ(Of(Child(e, 0)), Q(1) / *index);
      }
      case oKind::Abs:
        return AbsS(Of(Child(e, 0)));
      case oKind::Call:
        return Call(e);
      case oKind::Limit: {
        // A limit inside: constant when its point and its expression are, its own variable
        // aside.
        Obj** own = Child(e, 0);
        if (own != nullptr && Independent(Child(e, 1)) && FreeOf(Child(e, 2), own)) return Numeric(e);
        throw GiveUp{};
      }
      default:
        break;
    }
    if (Independent(e)) return Numeric(e);
    throw GiveUp{};
  }

  // The constant an expression without the variable stands for, exactly.
  Cf ConstantOf(Obj** e) {
    if (!Independent(e)) throw GiveUp{};
    Series s = Of(e);
    if (!s.order.exact || s.flat || s.osc || s.undefined || !s.growth.empty()) throw GiveUp{};
    if (s.terms.empty()) return Cf();
    if (s.terms.size() != 1 || s.terms.begin()->first != Q(0)) throw GiveUp{};
    const LPoly& p = s.terms.begin()->second;
    if (p.size() != 1 || !p.count(0)) throw GiveUp{};
    return p.at(0);
  }

 private:
  static Obj** Child(Obj** e, int32_t i) { return CalcChild(e, i); }

  bool IsTheVariable(Obj** e) { return (*e)->type == oKind::VarRef && Equivalent(e, v_); }

  // Whether e is free of the variable, following names into their definitions.
  bool Independent(Obj** e) {
    bool r = false;
    int16_t code = oCatchError([&] { r = IsConstant(e, v_); });
    if (code != 0) {
      if (MustPass(code)) oError(code);
      oDropError();
      ResetErrorNObj();
      return false;
    }
    return r;
  }

  // Whether e is free of the variable, the variable `bound` of a limit inside aside.
  bool FreeOf(Obj** e, Obj** bound) {
    if (e == nullptr || oStackOverflow()) return false;
    if ((*e)->type == oKind::VarRef) {
      if (Equivalent(e, bound)) return true;
      if (Equivalent(e, v_)) return false;
      return PredefID(e) != 0 || Independent(e);
    }
    if (IsLeaf(e)) return Independent(e);
    int32_t first = (*e)->type == oKind::Call ? 1 : 0;
    for (int32_t i = first; i < CalcChildCount(e); ++i)
      if (!FreeOf(Child(e, i), bound)) return false;
    return true;
  }

  std::optional<Q> RationalOf(Obj** e) {
    if (e == nullptr) return std::nullopt;
    return Rational(ConstantOf(e));
  }

  // A constant the series engine has no exact form for: its calculated value.
  Series Numeric(Obj** e) {
    cx value{};
    int16_t code = oCatchError([&] {
      CalcObj(e);
      value = PopComplex();
    });
    if (code != 0) {
      if (MustPass(code)) oError(code);
      oDropError();
      ResetErrorNObj();
      throw GiveUp{};
    }
    if (!(std::fabs(value.im) <= 1e-14 * std::fabs(value.re))) throw GiveUp{};
    return Constant(Number(value.re));
  }

  Series Reference(Obj** e) {
    switch (PredefID(e)) {
      case kPredefPi: return Constant(Pi());
      case kPredefE: return Constant(Exp(Cf(Q(1))));
      case kPredefDegree: return Constant(Pi() * Q(1, 180));
      case kPredefI:
      case kPredefInfinity: throw GiveUp{};
      default: break;
    }
    if (Independent(e)) return Numeric(e);
    throw GiveUp{};
  }

  Series Call(Obj** e) {
    Obj** name = BindCallName(e);
    Obj** argument = Child(e, 1);
    int32_t id = name != nullptr ? PredefID(name) : 0;
    if (id == 0 || argument == nullptr || (*argument)->type == oKind::Matrix || CalcChildCount(e) != 2) {
      if (Independent(e)) return Numeric(e);
      throw GiveUp{};
    }
    if (Independent(e)) {
      // Exact values where the engine has them (sin of a multiple of pi, ln 2), the
      // calculated value otherwise.
      switch (id) {
        case kFnSin: case kFnCos: case kFnTan: case kFnArctan: case kFnArcsin: case kFnExp:
        case kFnLn: case kFnLog10: case kFnSinh: case kFnCosh:
          break;
        default:
          return Numeric(e);
      }
    }
    Series a = Of(argument);
    Series one = Constant(Cf(Q(1)));
    auto half = [](const Series& s) { return Mul(Constant(Cf(Q(1, 2))), s); };
    switch (id) {
      case kFnSin: return SinS(a);
      case kFnCos: return CosS(a);
      case kFnTan: return Div(SinS(a), CosS(a));
      case kFnCsc: return Inverse(SinS(a));
      case kFnSec: return Inverse(CosS(a));
      case kFnCot: return Div(CosS(a), SinS(a));
      case kFnArcsin: return InverseFunctionS(a, Inverse1::kArcsin);
      case kFnArccos: return InverseFunctionS(a, Inverse1::kArccos);
      case kFnArctan: return ArctanS(a);
      // The arccotangent runs over (0, pi): pi/2 - arctan x.
      case kFnArccot: return Add(Constant(Pi() * Q(1, 2)), Negate(ArctanS(a)));
      case kFnArccsc: return InverseFunctionS(Inverse(a), Inverse1::kArcsin);
      case kFnArcsec: return InverseFunctionS(Inverse(a), Inverse1::kArccos);
      case kFnExp: return ExpS(a);
      case kFnLn: return LnS(a);
      case kFnLog10: return Mul(LnS(a), Constant(limits::Inverse(Ln(Cf(Q(10))))));
      case kFnSinh: return half(Add(ExpS(a), Negate(ExpS(Negate(a)))));
      case kFnCosh: return half(Add(ExpS(a), ExpS(Negate(a))));
      case kFnTanh: {
        Series p = ExpS(a), m = ExpS(Negate(a));
        return Div(Add(p, Negate(m)), Add(p, m));
      }
      case kFnCsch: return Inverse(half(Add(ExpS(a), Negate(ExpS(Negate(a))))));
      case kFnSech: return Inverse(half(Add(ExpS(a), ExpS(Negate(a)))));
      case kFnCoth: {
        Series p = ExpS(a), m = ExpS(Negate(a));
        return Div(Add(p, m), Add(p, Negate(m)));
      }
      case kFnArsinh: return InverseFunctionS(a, Inverse1::kArsinh);
      case kFnArcosh: return InverseFunctionS(a, Inverse1::kArcosh);
      case kFnArtanh: return InverseFunctionS(a, Inverse1::kArtanh);
      case kFnArcsch: return InverseFunctionS(Inverse(a), Inverse1::kArsinh);
      case kFnArsech: return InverseFunctionS(Inverse(a), Inverse1::kArcosh);
      case kFnArcoth: return InverseFunctionS(Inverse(a), Inverse1::kArtanh);
      default:
        break;
    }
    (void)one;
    throw GiveUp{};
  }

  Obj** v_;
  Series x_;
};

// Limits of one side: as t -> 0+ with x = a + dir t, or x = dir / t at infinity. Series are
// cut at growing orders until the leading term shows. The cap is an order in t, not a count of
// terms: e^x/x^100 at infinity is e^(1/t) t^100, whose leading term needs a cap above 100.
Behaviour SideLimit(Obj** v, Obj** f, const std::optional<Cf>& a, int32_t dir) {
  const int64_t caps[] = {6, 12, 24, 48, 96, 192};
  for (int64_t cap : caps) {
    SetSeriesCap(Q(cap));
    try {
      Cf d{Q(dir)};
      Series x = a ? Add(Constant(*a), Monomial(d, Q(1))) : Monomial(d, Q(-1));
      Builder b(v, x);
      return LimitOf(b.Of(f));
    } catch (const NeedMore&) {
    }
  }
  throw GiveUp{};
}

LimitResult FromBehaviour(const Behaviour& b) {
  LimitResult r;
  switch (b.kind) {
    case Behaviour::kFinite:
      r.kind = LimitResult::kValue;
      r.value = Value(b.value);
      if (!std::isfinite(r.value)) r.kind = LimitResult::kUnknown;
      break;
    case Behaviour::kPlusInfinity: r.kind = LimitResult::kPlusInfinity; break;
    case Behaviour::kMinusInfinity: r.kind = LimitResult::kMinusInfinity; break;
    case Behaviour::kNoLimit: r.kind = LimitResult::kOscillates; break;
    case Behaviour::kUndefined: r.kind = LimitResult::kUndefined; break;
  }
  return r;
}

bool SameInfinity(const Behaviour& a, const Behaviour& b) {
  return a.kind == b.kind && (a.kind == Behaviour::kPlusInfinity || a.kind == Behaviour::kMinusInfinity);
}

// ---- Numeric estimate ----

struct Estimate {
  enum Kind { kValue, kPlusInfinity, kMinusInfinity, kNone } kind = kNone;
  double value = 0;
  double error = 0;
};

cx ValueAt(Obj** v, Obj** f, double x) {
  SetTempValue(v, x);
  CalcAtValue(v, f);
  return PopComplex();
}

// The values of f at points that halve their distance t to the point (or double their distance
// from the origin, at infinity) from t0 on, 30 times or until one is not a real number.
std::vector<double> Samples(Obj** v, Obj** f, double a, int32_t dir, double t0) {
  constexpr int32_t kPoints = 30;
  bool infinite = std::isinf(a);
  std::vector<double> g;
  for (int32_t k = 0; k < kPoints; ++k) {
    double t = std::ldexp(t0, -k);
    double x = infinite ? dir / t : a + dir * t;
    if (!infinite && x == a) break;
    // A part of f that overflowed leaves a finite value that means nothing: e^x/x^300 is 0 once
    // x^300 is infinity, whatever e^x is.
    std::feclearexcept(FE_OVERFLOW);
    cx y = ValueAt(v, f, x);
    if (std::fetestexcept(FE_OVERFLOW)) break;
    if (!std::isfinite(y.re) || !(std::fabs(y.im) <= 1e-9 * std::fabs(y.re))) break;
    g.push_back(y.re);
  }
  return g;
}

// Richardson extrapolation of values at distances halving each time, as a power series in the
// distance: column j removes the power t^j.
std::vector<std::vector<double>> Richardson(const std::vector<double>& g) {
  constexpr int32_t kColumns = 10;
  int32_t n = static_cast<int32_t>(g.size());
  std::vector<std::vector<double>> R(static_cast<size_t>(n));
  for (int32_t k = 0; k < n; ++k) {
    auto& row = R[static_cast<size_t>(k)];
    row.push_back(g[static_cast<size_t>(k)]);
    for (int32_t j = 1; j <= std::min(k, kColumns); ++j) {
      double previous = R[static_cast<size_t>(k - 1)][static_cast<size_t>(j - 1)];
      double here = row[static_cast<size_t>(j - 1)];
      row.push_back(here + (here - previous) / (std::ldexp(1.0, j) - 1));
    }
  }
  return R;
}

// An estimate from two sequences of values, the second starting 1 + 1/pi times as far out.
// Rounding inside the expression near the point (1 - cos x, Gamma(1 + x) - 1) quantises the
// values; along one sequence of halving distances the quantisation repeats itself and can make
// neighbouring extrapolations agree by accident, while the other sequence, whose distances are
// no power of 2 apart from the first's, rounds differently. The estimate kept is the one whose
// neighbours in its table (one point further, one power fewer) and whose counterpart in the other
// table agree with it best; the error bound is ten times that disagreement.
Estimate EstimateSide(Obj** v, Obj** f, double a, int32_t dir) {
  bool infinite = std::isinf(a);
  double t0 = infinite ? 0.125 : 0.125 * std::max(1.0, std::fabs(a));
  std::vector<double> g = Samples(v, f, a, dir, t0);
  Estimate est;
  int32_t n = static_cast<int32_t>(g.size());
  // Growth without bound: the last dozen values of one sign, each at least 1.3 times the one
  // before (a power of 1/t of at least 0.4), and large.
  if (n >= 12) {
    bool grows = std::fabs(g[static_cast<size_t>(n - 1)]) > 1e6;
    for (int32_t k = n - 11; k < n && grows; ++k) {
      double before = g[static_cast<size_t>(k - 1)], now = g[static_cast<size_t>(k)];
      grows = (now > 0) == (before > 0) && std::fabs(now) >= 1.3 * std::fabs(before);
    }
    if (grows) {
      est.kind = g[static_cast<size_t>(n - 1)] > 0 ? Estimate::kPlusInfinity : Estimate::kMinusInfinity;
      return est;
    }
  }
  std::vector<double> g2 = Samples(v, f, a, dir, t0 * (1 + 1 / M_PI));
  n = std::min(n, static_cast<int32_t>(g2.size()));
  if (n < 4) return est;
  g.resize(static_cast<size_t>(n));
  g2.resize(static_cast<size_t>(n));
  auto R = Richardson(g), R2 = Richardson(g2);
  double bestError = INFINITY, best = 0;
  for (int32_t k = 2; k < n; ++k) {
    const auto& row = R[static_cast<size_t>(k)];
    const auto& above = R[static_cast<size_t>(k - 1)];
    const auto& other = R2[static_cast<size_t>(k)];
    for (int32_t j = 1; j < static_cast<int32_t>(row.size()) && j < static_cast<int32_t>(above.size()); ++j) {
      double x = row[static_cast<size_t>(j)];
      double e = std::fabs(x - above[static_cast<size_t>(j)]) + std::fabs(x - row[static_cast<size_t>(j - 1)]) +
                 std::fabs(x - other[static_cast<size_t>(j)]);
      if (std::isfinite(x) && e < bestError) {
        bestError = e;
        best = x;
      }
    }
  }
  if (!std::isfinite(bestError)) return est;
  // Values that agree far from the point say nothing when the values nearest it still run away:
  // e^x/x^30 is below 1e-20 from x = 8 to 64 and agrees with 0 there, then passes 1e140 by
  // x = 512. When the last three values each grow at least 1.3 times, keep one sign and end far
  // from the estimate, there is no estimate.
  if (n >= 4) {
    double last = g[static_cast<size_t>(n - 1)];
    bool runsAway = std::fabs(last - best) > 1e6 * (std::fabs(best) + 10 * bestError + 1e-300) &&
                    std::fabs(last) > 1e6 * std::fabs(best);
    for (int32_t k = n - 3; k < n && runsAway; ++k) {
      double before = g[static_cast<size_t>(k - 1)], now = g[static_cast<size_t>(k)];
      runsAway = (now > 0) == (before > 0) && std::fabs(now) >= 1.3 * std::fabs(before);
    }
    if (runsAway) return est;
  }
  est.kind = Estimate::kValue;
  est.value = best;
  est.error = 10 * bestError + 4e-16 * std::fabs(best);
  return est;
}

LimitResult FromEstimate(const Estimate& e) {
  LimitResult r;
  r.approximate = true;
  switch (e.kind) {
    case Estimate::kPlusInfinity: r.kind = LimitResult::kPlusInfinity; return r;
    case Estimate::kMinusInfinity: r.kind = LimitResult::kMinusInfinity; return r;
    case Estimate::kNone: r.kind = LimitResult::kUnknown; return r;
    case Estimate::kValue: break;
  }
  r.error = e.error;
  if (std::fabs(e.value) <= e.error) {
    // Zero within the bound: shown as 0 only when the bound is small.
    if (e.error > 1e-8) return r;
    r.kind = LimitResult::kValue;
    r.value = 0;
    return r;
  }
  int32_t digits = DigitsKnown(std::fabs(e.value), e.error);
  if (digits < 3) return r;
  r.kind = LimitResult::kValue;
  r.digits = std::min(digits, 15);
  r.value = RoundToDigits(e.value, r.digits);
  return r;
}

}  // namespace

int32_t DigitsKnown(double size, double error) {
  if (!(error > 0)) return 15;
  if (!(size > 0)) return 0;
  double d = std::floor(std::log10(size / (2 * error)));
  return d > 15 ? 15 : d < -1 ? -1 : static_cast<int32_t>(d);
}

double RoundToDigits(double x, int32_t digits) {
  if (!std::isfinite(x) || x == 0) return x;
  char text[48];
  snprintf(text, sizeof text, "%.*e", std::max(0, digits - 1), x);
  return strtod(text, nullptr);
}

LimitResult ExactLimit(Obj** v, Obj** target, Obj** f, int32_t side) {
  Scope scope;
  try {
    std::optional<Cf> a;
    int32_t infinity = 0;
    if (IsInf(target)) {
      infinity = 1;
    } else if ((*target)->type == oKind::Negate && CalcChildCount(target) == 1 && IsInf(CalcChild(target, 0))) {
      infinity = -1;
    } else {
      Builder b(v, Series{});
      a = b.ConstantOf(target);
    }
    if (infinity != 0) return FromBehaviour(SideLimit(v, f, std::nullopt, infinity));
    if (side == '+' || side == '-') return FromBehaviour(SideLimit(v, f, a, side == '+' ? 1 : -1));
    Behaviour left = SideLimit(v, f, a, -1);
    Behaviour right = SideLimit(v, f, a, 1);
    // Where the expression is real on one side only, the limit is that side's.
    if (left.kind == Behaviour::kUndefined && right.kind == Behaviour::kUndefined) throw GiveUp{};
    if (left.kind == Behaviour::kUndefined) return FromBehaviour(right);
    if (right.kind == Behaviour::kUndefined) return FromBehaviour(left);
    LimitResult r;
    if (left.kind == Behaviour::kNoLimit || right.kind == Behaviour::kNoLimit) {
      r.kind = LimitResult::kOscillates;
      return r;
    }
    if (left.kind == Behaviour::kFinite && right.kind == Behaviour::kFinite) {
      if (Sign(left.value - right.value) == 0) return FromBehaviour(left);
      r.kind = LimitResult::kSidesDiffer;
      return r;
    }
    if (SameInfinity(left, right)) return FromBehaviour(left);
    r.kind = LimitResult::kSidesDiffer;
    return r;
  } catch (const GiveUp&) {
    return LimitResult{};
  } catch (const NeedMore&) {
    return LimitResult{};
  }
}

namespace {

// An integer or a fraction of the limit engine as a number node; null when it does not fit the
// program's 32-bit integers.
Obj** FractionNode(Q q) {
  const auto fits = [](int64_t n) { return n >= -INT32_MAX && n <= INT32_MAX; };
  if (!fits(q.n) || !fits(q.d)) return nullptr;
  if (q.d == 1) return NewInt(static_cast<int32_t>(q.n));
  return nDiv(NewInt(static_cast<int32_t>(q.n)), NewInt(static_cast<int32_t>(q.d)));
}

Obj** ConstantNode(const Cf& c);

Obj** AtomNode(int32_t atom) {
  const AtomView a = ViewAtom(atom);
  switch (a.kind) {
    case AtomView::kPi: return NewPredef(kPredefPi);
    case AtomView::kExp: {
      ObjHolder exponent(a.index > 0 ? FractionNode(Q(1, a.index)) : ConstantNode(a.arg));
      if (!exponent) return nullptr;
      return nPower(NewPredef(kPredefE), exponent.release());
    }
    case AtomView::kLn: {
      ObjHolder arg(a.radicand > 0 ? FractionNode(Q(a.radicand)) : ConstantNode(a.arg));
      if (!arg) return nullptr;
      return nFcall(kPredefLn, arg.release());
    }
    case AtomView::kRoot: {
      ObjHolder radicand(FractionNode(Q(a.radicand)));
      if (!radicand || a.index < 2) return nullptr;
      if (a.index == 2) return nSqrt(radicand.release());
      return nRoot(radicand.release(), NewInt(a.index));
    }
    case AtomView::kOther: return nullptr;
  }
  return nullptr;
}

// c as a sum of fractions times products of powers of its atoms; null when an atom is opaque.
Obj** ConstantNode(const Cf& c) {
  oCheckStack();
  std::vector<ObjHolder> terms;
  for (const auto& [mono, q] : c.terms) {
    ObjHolder term(FractionNode(q));
    if (!term) return nullptr;
    for (const auto& [atom, k] : mono) {
      ObjHolder factor(AtomNode(atom));
      if (!factor) return nullptr;
      if (k != 1) factor.reset(nPower(factor.release(), NewInt(k)));
      term.reset(nTimes(term.release(), factor.release()));
    }
    terms.push_back(std::move(term));
  }
  if (terms.empty()) return NewInt(0);
  return SumOfTerms(terms);
}

}  // namespace

Obj** ExactLimitExpression(Obj** v, Obj** target, Obj** f, int32_t side, LimitResult::Kind* kind) {
  *kind = LimitResult::kUnknown;
  if (side != '+' && side != '-') return nullptr;
  Scope scope;
  try {
    Builder b(v, Series{});
    const Cf a = b.ConstantOf(target);
    const Behaviour found = SideLimit(v, f, a, side == '+' ? 1 : -1);
    *kind = FromBehaviour(found).kind;
    if (*kind != LimitResult::kValue) return nullptr;
    Obj** value = ConstantNode(found.value);
    if (value == nullptr) *kind = LimitResult::kUnknown;
    return value;
  } catch (const GiveUp&) {
  } catch (const NeedMore&) {
  }
  *kind = LimitResult::kUnknown;
  return nullptr;
}

LimitResult NumericLimit(Obj** v, double a, Obj** f, int32_t side) {
  if (std::isinf(a)) return FromEstimate(EstimateSide(v, f, a, a > 0 ? 1 : -1));
  if (side == '+' || side == '-') return FromEstimate(EstimateSide(v, f, a, side == '+' ? 1 : -1));
  Estimate left = EstimateSide(v, f, a, -1);
  Estimate right = EstimateSide(v, f, a, 1);
  LimitResult r;
  r.approximate = true;
  if (left.kind == Estimate::kNone && right.kind == Estimate::kNone) return r;
  // A side without real values leaves the other one.
  if (left.kind == Estimate::kNone || right.kind == Estimate::kNone) return r;
  if (left.kind != Estimate::kValue || right.kind != Estimate::kValue) {
    if (left.kind == right.kind) return FromEstimate(left);
    if (left.kind != Estimate::kValue && right.kind != Estimate::kValue) r.kind = LimitResult::kSidesDiffer;
    return r;
  }
  double gap = std::fabs(left.value - right.value);
  if (gap <= left.error + right.error) {
    Estimate both;
    both.kind = Estimate::kValue;
    both.value = (left.value + right.value) / 2;
    both.error = std::max(left.error, right.error) + gap / 2;
    return FromEstimate(both);
  }
  // Two sides each known well and far apart from each other.
  if (gap > 100 * (left.error + right.error)) r.kind = LimitResult::kSidesDiffer;
  return r;
}
