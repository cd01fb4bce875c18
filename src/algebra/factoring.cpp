// Factoring of expressions.
#include "algebra/factoring.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "algebra/calc_operators.h"
#include "algebra/collect.h"
#include "algebra/equiv.h"
#include "algebra/exact_poly.h"
#include "algebra/expand.h"
#include "algebra/factor.h"
#include "algebra/number_guess.h"
#include "algebra/poly_roots.h"
#include "algebra/polynomial.h"
#include "algebra/sign_safety.h"
#include "algebra/simplify.h"
#include "core/effects.h"
#include "core/memory.h"
#include "algebra/constant_linear.h"
#include "expr/constructors.h"
#include "expr/kinds.h"
#include "expr/leaves.h"
#include "expr/rational.h"
#include "expr/tree_ops.h"
#include "numeric/calculate.h"

// ---- Reals ------------------------------------------------------------------------------------

namespace {

// Integral reals above this are kept as they are (their last digits are not exact anyway).
constexpr double kLargestFactoredReal = 1e18;
// Trial division runs to this divisor; what is left is then prime-tested and split by
// Pollard's rho, so a 64-bit value takes milliseconds where trial division alone would take
// some 10^8 divisions.
constexpr uint64_t kTrialLimit = 1000000;

uint64_t MulMod(uint64_t a, uint64_t b, uint64_t m) {
  return static_cast<uint64_t>(static_cast<unsigned __int128>(a) * b % m);
}

uint64_t PowMod(uint64_t b, uint64_t e, uint64_t m) {
  uint64_t r = 1;
  b %= m;
  while (e) {
    if (e & 1) r = MulMod(r, b, m);
    b = MulMod(b, b, m);
    e >>= 1;
  }
  return r;
}

// Deterministic Miller-Rabin for 64-bit values (these bases suffice below 3.3 * 10^24).
bool IsPrime64(uint64_t n) {
  if (n < 2) return false;
  for (uint64_t p : {2ULL, 3ULL, 5ULL, 7ULL, 11ULL, 13ULL, 17ULL, 19ULL, 23ULL, 29ULL, 31ULL, 37ULL}) {
    if (n % p == 0) return n == p;
  }
  uint64_t d = n - 1;
  int32_t s = 0;
  while ((d & 1) == 0) {
    d >>= 1;
    ++s;
  }
  for (uint64_t a : {2ULL, 3ULL, 5ULL, 7ULL, 11ULL, 13ULL, 17ULL, 19ULL, 23ULL, 29ULL, 31ULL, 37ULL}) {
    uint64_t x = PowMod(a, d, n);
    if (x == 1 || x == n - 1) continue;
    bool composite = true;
    for (int32_t r = 1; r < s && composite; ++r) {
      x = MulMod(x, x, n);
      if (x == n - 1) composite = false;
    }
    if (composite) return false;
  }
  return true;
}

uint64_t Gcd64(uint64_t a, uint64_t b) {
  while (b) {
    uint64_t t = a % b;
    a = b;
    b = t;
  }
  return a;
}

// A non-trivial divisor of the composite n (no factor below the trial limit).
uint64_t Rho(uint64_t n) {
  for (uint64_t c = 1;; ++c) {
    uint64_t x = 2, y = 2, d = 1;
    auto f = [&](uint64_t v) { return (MulMod(v, v, n) + c) % n; };
    int32_t steps = 0;
    while (d == 1) {
      if ((++steps & 1023) == 0) oTakeABreath();
      x = f(x);
      y = f(f(y));
      d = Gcd64(x > y ? x - y : y - x, n);
    }
    if (d != n) return d;
  }
}

void SplitLarge(uint64_t n, std::vector<uint64_t>& primes) {
  if (n == 1) return;
  if (IsPrime64(n)) {
    primes.push_back(n);
    return;
  }
  uint64_t d = Rho(n);
  SplitLarge(d, primes);
  SplitLarge(n / d, primes);
}

Obj** PrimeProduct(bool negative, std::vector<uint64_t> primes) {
  std::sort(primes.begin(), primes.end());
  struct PrimePower {
    uint64_t prime;
    int32_t count;
  };
  std::vector<PrimePower> list;
  for (uint64_t p : primes) {
    if (!list.empty() && list.back().prime == p) ++list.back().count;
    else list.push_back({p, 1});
  }
  int32_t slots = static_cast<int32_t>(list.size()) + (negative ? 1 : 0);
  if (slots == 0) return nOne();
  ObjHolder product(NewNary('*', slots));
  int32_t k = 0;
  if (negative) SetObj(product.get(), k++, nMOne());
  for (const PrimePower& f : list) {
    Obj** prime = NewReal(static_cast<double>(f.prime));
    SetObj(product.get(), k++, f.count == 1 ? prime : nPower(prime, NewInt(f.count)));
  }
  return SmoothObj(product.release());
}

// A fraction's part, an integer leaf or its negation, factored.
Obj** FactorPart(Obj** e) {
  if (e && (*e)->type == oKind::Integer) return FactorInt(e);
  if (e && (*e)->type == oKind::Negate && (*e)->count >= 1 && (*SubObj(e, 0))->type == oKind::Integer)
    return FactorInt(e);
  return e;
}

}  // namespace

Obj** FactorReal(Obj** r) {
  ObjHolder held(r);
  double v = GetReal(r);
  if (v == 0 || !std::isfinite(v) || std::fabs(v) > kLargestFactoredReal) return held.release();
  if (v != std::floor(v)) {
    Obj** guess = GetRationalGuess(v);
    if (guess == nullptr) return held.release();
    held.reset();
    ObjHolder g(guess);
    Obj** q = guess;
    bool negative = (*q)->type == oKind::Negate && (*q)->count >= 1;
    if (negative) q = SubObj(q, 0);
    if ((*q)->type == oKind::Integer) return FactorInt(g.release());
    if ((*q)->type == oKind::Quotient && (*q)->count == 2) {
      SetObj(q, 0, FactorPart(TakeObj(q, 0)));
      SetObj(q, 1, FactorPart(TakeObj(q, 1)));
    }
    return g.release();
  }
  held.reset();
  bool negative = v < 0;
  uint64_t n = static_cast<uint64_t>(std::fabs(v));
  std::vector<uint64_t> primes;
  for (uint64_t d = 2; d <= kTrialLimit && d * d <= n; d += (d == 2 ? 1 : 2)) {
    if ((d & 31) == 1) oTakeABreath();
    while (n % d == 0) {
      primes.push_back(d);
      n /= d;
    }
  }
  SplitLarge(n, primes);
  return PrimeProduct(negative, primes);
}

// ---- Factor -----------------------------------------------------------------------------------

namespace {

bool Is(Obj** e, uint8_t kind) { return e != nullptr && (*e)->type == kind; }

Obj** Finish(Obj** e) { return Simplify(Simplify(Simplify(DoAutoSimplify(e)))); }

// The integer value of an exponent node (or its negation).
bool IntExponent(Obj** e, int32_t* v) {
  if (!IsInteger(e)) return false;
  *v = GetInt(e);
  return true;
}

Obj** ProductOf(std::vector<Obj**>& factors) {
  ObjHolder p(NewNary('*', static_cast<int32_t>(factors.size())));
  for (size_t k = 0; k < factors.size(); ++k) {
    SetObj(p.get(), static_cast<int32_t>(k), factors[k]);
    factors[k] = nullptr;
  }
  return SmoothObj(p.release());
}

// Holds factor trees, disposing those still held on an error.
struct Held {
  std::vector<Obj**> v;
  ~Held() {
    for (Obj** e : v) DisposeObjQuiet(e);
  }
};

// A polynomial in several names with rational coefficients, factored over the rationals (FLINT);
// factors in one name are then split into linear factors as a polynomial in that name alone.
// Null (x untouched) when x is not such a polynomial.
Obj** FactorSeveralNames(Obj** x) {
  MultiFactors mf;
  if (!FactorMultivariate(x, &mf)) return nullptr;
  Held parts;
  parts.v.push_back(mf.constant);
  mf.constant = nullptr;
  for (size_t i = 0; i < mf.factors.size(); ++i) {
    Obj** f = mf.factors[i];
    mf.factors[i] = nullptr;
    std::vector<Obj**> names;
    QPoly single;
    if (!CollectPolyVariables(f, &names) && names.size() == 1 && ReadQPoly(f, names[0], &single) &&
        single.Degree() >= 2) {
      PolynomialVarGuard guard;
      ChoosePolynomialVar(names[0]);
      f = FactorPoly(f);
    }
    parts.v.push_back(mf.mult[i] == 1 ? f : nPower(f, NewInt(mf.mult[i])));
  }
  DisposeObj(x);
  Obj** product = ProductOf(parts.v);
  parts.v.clear();
  return product;
}

Obj** FactorSum(Obj** x) {
  if (Obj** several = FactorSeveralNames(x)) return several;
  PolynomialVarGuard guard;
  ObjHolder sum(x);
  bool chosen = ChoosePolynomialVar(x);
  // With rational coefficients the whole sum goes to the exact factoring, before common
  // factors are pulled out: that step works on the terms as trees and would turn integers
  // beyond 32 bits into reals.
  QPoly exact;
  if (chosen && ReadQPoly(x, PolynomialVar, &exact) && exact.Degree() >= 1) return FactorPoly(sum.release());
  ObjHolder original(DupObj(x));
  Obj** c = nullptr;
  CommonFactors(sum.get(), &c);
  ObjHolder common(c);
  ObjHolder rest(chosen ? FactorPoly(sum.release()) : SmoothObj(sum.release()));
  if (common.get() == nullptr || (*common)->count == 0) {
    if (DividesAnew(rest.get(), original.get())) return original.release();
    return rest.release();
  }
  InsertObj(common.get(), (*common)->count, rest.release());
  ObjHolder out(SmoothObj(common.release()));
  if (DividesAnew(out.get(), original.get())) return original.release();
  return out.release();
}

Obj** FactorProduct(Obj** x) {
  ObjHolder sum(NewUn('+', x));
  Obj** c = nullptr;
  CommonFactors(sum.get(), &c);
  ObjHolder common(c);
  ObjHolder rest(SmoothObj(TakeObj(sum.get(), 0)));
  if (rest.get() && IsOne(rest.get())) rest.reset();
  Held factors;
  while (common.get() && (*common)->count > 0) {
    Obj** f = TakeObj(common.get(), 0);
    DeleteObj(common.get(), 0, 1);
    // 1/b^e as b^(-e).
    if (Is(f, '/') && (*f)->count == 2 && IsOne(SubObj(f, 0))) {
      ObjHolder q(f);
      Obj** d = TakeObj(f, 1);
      if (Is(d, '^') && (*d)->count == 2) {
        SetObj(d, 1, SmoothObj(nNegate(TakeObj(d, 1))));
        f = d;
      } else {
        f = nPower(d, nMOne());
      }
    }
    factors.v.push_back(f);
  }
  Obj** result = nullptr;
  size_t n = factors.v.size();
  if (n > 0) {
    int32_t g = 0;
    bool integral = true;
    for (Obj** f : factors.v) {
      int32_t e = 0;
      if (!Is(f, '^') || (*f)->count < 2 || !IntExponent(SubObj(f, 1), &e)) {
        integral = false;
        break;
      }
      g = intGCD(g, e < 0 ? -e : e);
    }
    auto allPowersLikeFirst = [&] {
      Obj** first = factors.v[0];
      if (!Is(first, '^') || (*first)->count < 2) return false;
      for (Obj** f : factors.v) {
        if (!Is(f, '^') || (*f)->count < 2 || !Equivalent(SubObj(f, 1), SubObj(first, 1))) return false;
      }
      return true;
    };
    // sqrt(a) sqrt(b) = sqrt(a b) where no radicand can be negative, or where one may be and the
    // others are constants above 0 (sqrt(2) sqrt(x) = sqrt(2 x)): with a = b = x < 0 the product
    // has no real value and the one root has |x|.
    auto allSquareRoots = [&] {
      int32_t unsure = 0;
      bool othersConstant = true;
      for (Obj** f : factors.v) {
        if (!Is(f, '%') || (*f)->count < 1) return false;
        Obj** radicand = SubObj(f, 0);
        if (!KnownNonNegative(radicand)) ++unsure;
        else if (!IsConstant(radicand, nullptr)) othersConstant = false;
      }
      return unsure == 0 || (unsure == 1 && othersConstant);
    };
    if (integral && g >= 2) {
      for (Obj**& f : factors.v) {
        int32_t e = GetInt(SubObj(f, 1)) / g;
        if (e == 1) {
          Obj** base = TakeObj(f, 0);
          DisposeObj(f);
          f = base;
        } else {
          SetObj(f, 1, NewInt(e));
        }
      }
      Obj** p = ProductOf(factors.v);
      result = nPower(p, NewInt(g));
    } else if (allPowersLikeFirst()) {
      ObjHolder exponent(DupObj(SubObj(factors.v[0], 1)));
      for (Obj**& f : factors.v) {
        Obj** base = TakeObj(f, 0);
        DisposeObj(f);
        f = base;
      }
      Obj** p = ProductOf(factors.v);
      result = nPower(p, exponent.release());
    } else if (allSquareRoots()) {
      for (Obj**& f : factors.v) {
        Obj** radicand = TakeObj(f, 0);
        DisposeObj(f);
        f = radicand;
      }
      result = nSqrt(ProductOf(factors.v));
    } else {
      result = ProductOf(factors.v);
    }
  }
  if (result == nullptr) return rest.get() ? rest.release() : nOne();
  if (rest.get()) return nTimes(rest.release(), result);
  return result;
}

}  // namespace

Obj** Factor(Obj** x) {
  oCheckStack();
  if (x == nullptr) return x;
  switch (static_cast<oKind>((*x)->type)) {
    case oKind::Sum:
      return Finish(FactorSum(x));
    case oKind::Negate: {
      if ((*x)->count < 1) return x;
      ObjHolder held(x);
      ObjHolder inner(Factor(TakeObj(x, 0)));
      held.reset();
      if (Is(inner.get(), '*')) {
        InsertObj(inner.get(), 0, nMOne());
        return Finish(inner.release());
      }
      return Finish(nTimes(nMOne(), inner.release()));
    }
    case oKind::Integer:
      return FactorInt(x);
    case oKind::NumberText:
      if (EncodeNum(x) == 'i') return FactorInt(x);
      return x;
    case oKind::Real:
      return FactorReal(x);
    case oKind::Product:
    case oKind::Quotient: {
      // Common factors taken out of a product must not divide by what the product never
      // divided by (sqrt(x) sqrt(x^3) has a value at x = 0).
      ObjHolder original(DupObj(x));
      ObjHolder out(Finish(FactorProduct(x)));
      if (DividesAnew(out.get(), original.get())) return original.release();
      return out.release();
    }
    default:
      // A relation factors side by side (x^2 + 3x - 4 = 0 gives (x + 4)(x - 1) = 0): each side is
      // rewritten as an equal expression, so the relation holds exactly where it held before.
      if (IsRelational(x)) {
        for (int32_t i = FirstSubObj(x); i < (*x)->count; ++i)
          if (SubObj(x, i) != nullptr) SetObj(x, i, Factor(TakeObj(x, i)));
      }
      return x;
  }
}

// ---- The variants -------------------------------------------------------------------------

namespace {

Obj** Simp2(Obj** e) { return Simplify(Simplify(e)); }

// A linear factor whose root is not real: factor - variable calculates to a complex number with
// an imaginary part.
bool ComplexLinear(Obj** f) {
  if (!IsPoly(f)) return false;
  ObjHolder shifted(Simplify(nMinus(DupObj(f), DupObj(PolynomialVar))));
  ObjHolder value(Calculate(shifted.release()));
  return isstrictcomplex(value.get());
}

}  // namespace

Obj** FactorOverReal(Obj** x) {
  ObjHolder held(x);
  PolynomialVarGuard guard;
  ChoosePolynomialVar(x);
  ObjHolder f(Simplify(Factor(DupObj(x))));
  held.reset();
  // A negative leading coefficient leaves the product under a minus sign.
  bool negated = Is(f.get(), '-') && (*f)->count == 1 && Is(SubObj(f.get(), 0), '*');
  Obj** product = negated ? SubObj(f.get(), 0) : f.get();
  if (!Is(product, '*') || (*product)->count < 2 || PolynomialVar == nullptr) return Simp2(f.release());
  int32_t n = (*product)->count;
  // A complex linear factor, or a power of one to a whole exponent: the factor and the exponent.
  auto complexPart = [](Obj** factor, int32_t* exponent) -> Obj** {
    *exponent = 1;
    if (Is(factor, '^') && (*factor)->count == 2 && IntExponent(SubObj(factor, 1), exponent) && *exponent >= 2)
      factor = SubObj(factor, 0);
    else
      *exponent = 1;
    return ComplexLinear(factor) ? factor : nullptr;
  };
  ObjHolder out(NewNary('*', n));
  for (int32_t i = 0; i < n; ++i) SetObj(out.get(), i, nOne());
  std::vector<bool> used(n, false);
  for (int32_t i = 0; i < n; ++i) {
    if (used[i]) continue;
    used[i] = true;
    Obj** fi = SubObj(product, i);
    int32_t ei = 1, ej = 1;
    Obj** ci = complexPart(fi, &ei);
    int32_t j = i + 1;
    // Its conjugate is the next complex linear factor to the same exponent (roots come in
    // conjugate pairs, but the simplifier may have ordered other factors between them).
    while (ci != nullptr && j < n && (used[j] || complexPart(SubObj(product, j), &ej) == nullptr || ej != ei)) ++j;
    if (ci != nullptr && j < n) {
      used[j] = true;
      Obj** cj = complexPart(SubObj(product, j), &ej);
      Obj** both = nTimes(DupObj(ci), DupObj(cj));
      Obj** quadratic = Simplify(Expand(Simp2(Expand(both))));
      SetObj(out.get(), i, ei == 1 ? quadratic : nPower(quadratic, NewInt(ei)));
      continue;
    }
    SetObj(out.get(), i, DupObj(fi));
  }
  Obj** result = out.release();
  if (negated) result = nNegate(result);
  return Simp2(DoAutoSimplify(result));
}

Obj** FactorNice(Obj** x) {
  ObjHolder held(x);
  ResetPolynomialVar();
  ChoosePolynomialVar(x);
  struct Clear {
    ~Clear() { ResetPolynomialVar(); }
  } clear;
  ObjHolder f(Factor(DupObj(x)));
  held.reset();
  if (!Is(f.get(), '*')) return f.release();
  int32_t n = (*f)->count;
  ObjHolder lead(NewNary('*', n));
  ObjHolder result(NewNary('*', n + 1));
  for (int32_t i = 0; i < n; ++i) SetObj(lead.get(), i, nOne());
  for (int32_t i = 0; i <= n; ++i) SetObj(result.get(), i, nOne());
  for (int32_t i = 0; i < n; ++i) {
    Obj** fi = SubObj(f.get(), i);
    if ((*fi)->count == 0) {
      SetObj(lead.get(), i, DupObj(fi));
      continue;
    }
    if (PolynomialVar != nullptr && IsPoly(fi)) {
      Obj** last = Is(fi, '+') ? SubObj(fi, (*fi)->count - 1) : fi;
      if (Is(last, '-') && (*last)->count >= 1) last = SubObj(last, 0);
      if (Is(last, '/') && (*last)->count == 2) {
        Obj** b = SubObj(last, 1);
        SetObj(lead.get(), i, nRecip(DupObj(b)));
        SetObj(result.get(), i + 1, Simp2(Expand(nTimes(DupObj(b), DupObj(fi)))));
      } else {
        SetObj(result.get(), i + 1, Simp2(Expand(DupObj(fi))));
      }
      continue;
    }
    SetObj(lead.get(), i, Simp2(Expand(DupObj(fi))));
  }
  SetObj(result.get(), 0, lead.release());
  return Simplify(result.release());
}

Obj** FactorInsideRoot(Obj** x) {
  oCheckStack();
  if (x == nullptr) return x;
  switch (static_cast<oKind>((*x)->type)) {
    case oKind::Product:
      for (int32_t i = 0; i < (*x)->count; ++i) {
        Obj** f = SubObj(x, i);
        if (Is(f, '%') || Is(f, '$') || Is(f, '^')) SetObj(x, i, FactorInsideRoot(TakeObj(x, i)));
      }
      return x;
    case oKind::SquareRoot:
    case oKind::Root: {
      if ((*x)->count < 1 || SubObj(x, 0) == nullptr) return x;
      Obj** radicand = SubObj(x, 0);
      if (Is(radicand, '*') && (*radicand)->count >= 2) {
        for (int32_t i = 0; i < (*radicand)->count; ++i) SetObj(radicand, i, Factor(TakeObj(radicand, i)));
      } else {
        SetObj(x, 0, Factor(TakeObj(x, 0)));
      }
      return x;
    }
    case oKind::Power:
      if ((*x)->count >= 1 && SubObj(x, 0)) SetObj(x, 0, FactorInsideRoot(TakeObj(x, 0)));
      return x;
    default:
      return x;
  }
}
