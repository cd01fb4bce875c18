// Sign knowledge for the rewrites of powers and roots. A negative real raised to p/q is real
// when q is odd (the calculator's convention) and complex otherwise, so towers of powers and
// products of roots are equal to their flattened forms only in the cases worked out below.
#include "algebra/sign_safety.h"

#include <cmath>
#include <numeric>

#include "algebra/equiv.h"
#include "algebra/simp_calls.h"
#include "core/errors.h"
#include "core/memory.h"
#include "expr/knowledge_hooks.h"
#include "expr/leaves.h"
#include "expr/obj.h"
#include "expr/predef.h"
#include "expr/tree_ops.h"
#include "numeric/calculate.h"

namespace {

// The radicands of the RadicandsOfSource scopes alive, innermost last.
std::vector<Obj**> sSourceRadicands;

bool Is(Obj** e, uint8_t kind) { return e != nullptr && (*e)->type == kind; }

bool Filled(Obj** e, int32_t n) {
  if (e == nullptr || (*e)->count < n) return false;
  for (int32_t i = 0; i < n; ++i) {
    if (SubObj(e, i) == nullptr) return false;
  }
  return true;
}

bool AllChildren(Obj** e, bool (*test)(Obj**)) {
  if ((*e)->count < 1) return false;
  for (int32_t i = 0; i < (*e)->count; ++i) {
    if (!test(SubObj(e, i))) return false;
  }
  return true;
}

// Functions that are real on the reals.
bool RealFunction(int32_t id) {
  switch (id) {
    case 256: case 257: case 258: case 260: case 261: case 262:  // sin cos tan csc sec cot
    case 274:                                                     // arctan
    case 288: case 289: case 290:                                 // sinh cosh tanh
    case kPredefExp:
      return true;
    default:
      return false;
  }
}

// A variable whose lower bound is a number at least 0.
bool BoundedBelowByZero(Obj** v) {
  if (!KnowHooks().GetVarBounds || !KnowHooks().CalcToReal) return false;
  bool yes = false;
  int16_t code = oCatchError([&] {
    Obj** lower = nullptr;
    KnowHooks().GetVarBounds(v, &lower, nullptr, nullptr);
    if (lower == nullptr) return;
    int32_t p, q;
    if (ExactRational(lower, &p, &q)) yes = p >= 0;
    else if ((*lower)->count == 0) yes = GetReal(lower) >= 0;  // a real or number text
  });
  QuietFold(code);
  return yes;
}

// num/den reduced with den > 0, when both fit 32 bits.
bool Reduced(int64_t num, int64_t den, int32_t* p, int32_t* q) {
  if (den == 0) return false;
  if (den < 0) {
    num = -num;
    den = -den;
  }
  int64_t g = std::gcd(num, den);
  if (g > 1) {
    num /= g;
    den /= g;
  }
  if (num < -INT32_MAX || num > INT32_MAX || den > INT32_MAX) return false;
  *p = static_cast<int32_t>(num);
  *q = static_cast<int32_t>(den);
  return true;
}

}  // namespace

bool ExactRational(Obj** e, int32_t* p, int32_t* q) {
  oCheckStack();
  if (e == nullptr) return false;
  if (Is(e, 'i')) {
    *p = IntValue(e);
    *q = 1;
    return true;
  }
  if (Is(e, 'r')) {
    // A real read as the calculator reads an exponent: p/5040 when 5040 times it is a whole
    // number up to rounding (the Calculate command turns 7/3 into 2.333333333333333).
    double v = RealValue(e);
    if (!(std::fabs(v) < 1e5)) return false;
    double m = std::nearbyint(5040.0 * v);
    if (std::fabs(m - 5040.0 * v) > 100 * 2.2204460492503131e-16 * std::fabs(m)) return false;
    return Reduced(static_cast<int64_t>(m), 5040, p, q);
  }
  if (Is(e, '-') && (*e)->count == 1 && ExactRational(SubObj(e, 0), p, q)) {
    if (*p == INT32_MIN) return false;
    *p = -*p;
    return true;
  }
  int32_t a, b, c, d;
  if (Is(e, '/') && Filled(e, 2) && (*e)->count == 2 && ExactRational(SubObj(e, 0), &a, &b) &&
      ExactRational(SubObj(e, 1), &c, &d) && c != 0) {
    return Reduced(static_cast<int64_t>(a) * d, static_cast<int64_t>(b) * c, p, q);
  }
  // Sums and products of exact numbers, as exponents are built before they are simplified
  // (1 + (-1)*1/4 still reads -1/4 + 1 after one pass).
  if ((Is(e, '+') || Is(e, '*')) && (*e)->count >= 1) {
    bool sum = Is(e, '+');
    int32_t n = sum ? 0 : 1, m = 1;
    for (int32_t i = 0; i < (*e)->count; ++i) {
      if (!ExactRational(SubObj(e, i), &a, &b)) return false;
      int64_t num = sum ? static_cast<int64_t>(n) * b + static_cast<int64_t>(a) * m
                        : static_cast<int64_t>(n) * a;
      if (!Reduced(num, static_cast<int64_t>(m) * b, &n, &m)) return false;
    }
    *p = n;
    *q = m;
    return true;
  }
  return false;
}

bool ExactInteger(Obj** e, int32_t* n) {
  int32_t q;
  return ExactRational(e, n, &q) && q == 1;
}

bool KnownReal(Obj** e) {
  oCheckStack();
  if (e == nullptr) return false;
  switch (static_cast<oKind>((*e)->type)) {
    case oKind::Integer:
    case oKind::Real:
      return true;
    case oKind::VarRef: {
      int32_t id = PredefID(e);
      return id == 0 || id == kPredefPi || id == kPredefE;
    }
    case oKind::Sum:
    case oKind::Product:
      return AllChildren(e, KnownReal);
    case oKind::Negate:
    case oKind::Abs:
      return Filled(e, 1) && KnownReal(SubObj(e, 0));
    case oKind::Quotient:
      return Filled(e, 2) && KnownReal(SubObj(e, 0)) && KnownReal(SubObj(e, 1));
    case oKind::Power: {
      int32_t n;
      if (!Filled(e, 2)) return false;
      if (ExactInteger(SubObj(e, 1), &n)) return KnownReal(SubObj(e, 0));
      return KnownNonNegative(SubObj(e, 0)) && KnownReal(SubObj(e, 1));
    }
    case oKind::SquareRoot:
      return Filled(e, 1) && KnownNonNegative(SubObj(e, 0));
    case oKind::Call:
      return Filled(e, 2) && RealFunction(PredefID(SubObj(e, 0))) && KnownReal(SubObj(e, 1));
    default:
      return false;
  }
}

RadicandsOfSource::RadicandsOfSource(const std::vector<Obj**>& radicands) : mark_(sSourceRadicands.size()) {
  sSourceRadicands.insert(sSourceRadicands.end(), radicands.begin(), radicands.end());
}

RadicandsOfSource::~RadicandsOfSource() { sSourceRadicands.resize(mark_); }

bool KnownNonNegative(Obj** e) {
  oCheckStack();
  if (e == nullptr) return false;
  for (Obj** r : sSourceRadicands)
    if (IsSameThing(e, r)) return true;
  switch (static_cast<oKind>((*e)->type)) {
    case oKind::Integer:
      return IntValue(e) >= 0;
    case oKind::Real:
      return RealValue(e) >= 0;
    case oKind::VarRef: {
      int32_t id = PredefID(e);
      if (id == kPredefPi || id == kPredefE) return true;
      return id == 0 && BoundedBelowByZero(e);
    }
    case oKind::Abs:
      return Filled(e, 1) && KnownReal(SubObj(e, 0));
    case oKind::Sum:
    case oKind::Product:
      return AllChildren(e, KnownNonNegative);
    case oKind::Quotient:
      return Filled(e, 2) && KnownNonNegative(SubObj(e, 0)) && KnownNonNegative(SubObj(e, 1));
    case oKind::SquareRoot:
      return Filled(e, 1) && KnownNonNegative(SubObj(e, 0));
    case oKind::Root:
      return Filled(e, 2) && KnownNonNegative(SubObj(e, 0)) && KnownReal(SubObj(e, 1));
    case oKind::Power: {
      if (!Filled(e, 2)) return false;
      int32_t n;
      if (ExactInteger(SubObj(e, 1), &n) && n % 2 == 0) return KnownReal(SubObj(e, 0));
      return KnownNonNegative(SubObj(e, 0)) && KnownReal(SubObj(e, 1));
    }
    case oKind::Call:
      return Filled(e, 2) && PredefID(SubObj(e, 0)) == kPredefExp && KnownReal(SubObj(e, 1));
    default:
      return false;
  }
}

Flatten FlattenPower(Obj** base, Obj** inner, Obj** outer) {
  if (KnownNonNegative(base) && KnownReal(inner) && KnownReal(outer)) return Flatten::kFlatten;
  int32_t p1, q1, p2, q2;
  bool innerExact = ExactRational(inner, &p1, &q1);
  bool outerExact = ExactRational(outer, &p2, &q2);
  // The reduced product of the exponents, when both are small exact rationals.
  int64_t P = 0, Q = 1;
  if (innerExact && outerExact) {
    P = static_cast<int64_t>(p1) * p2;
    Q = static_cast<int64_t>(q1) * q2;
    int64_t g = std::gcd(P, Q);
    if (g > 1) {
      P /= g;
      Q /= g;
    }
  }
  if (outerExact && q2 == 1) {
    // (b^e)^n = b^(e n) for the principal value. Over the reals, b^e with e = p/q, q even, has
    // no value for a negative b, while b^(e n) with an odd denominator (a whole power among
    // them: (sqrt b)^2 is not b) has one: the flattened form would hold where the power does
    // not, so it is kept unless b is known non-negative (above).
    if (innerExact && q1 % 2 == 0 && Q % 2 == 1) return Flatten::kKeep;
    return Flatten::kFlatten;
  }
  if (!innerExact || !outerExact || !KnownReal(base)) return Flatten::kKeep;
  // The calculator gives a negative base a real power only for denominators that divide 5040.
  bool readable = 5040 % Q == 0;
  if (q1 % 2 == 1 && p1 % 2 == 0) {
    // b^e is |b|^e: the power of it is |b|^(e c), and b^(e c) too when its numerator is even.
    return P % 2 == 0 && readable ? Flatten::kFlatten : Flatten::kFlattenAbs;
  }
  // b^e is a real with the sign of b^p1; an odd root of it keeps that sign.
  if (q1 % 2 == 1 && q2 % 2 == 1 && readable) return Flatten::kFlatten;
  return Flatten::kKeep;
}
