// Powers and roots: constant powers folded into exact forms, towers flattened, the identities
// of 0, 1, i and negative bases, and roots normalised so that the whole part of a fractional
// exponent comes out of the root.
#include "algebra/powers.h"

#include <cmath>
#include <numeric>
#include <utility>

#include "algebra/algebra_handlers.h"
#include "algebra/algebra_hooks.h"
#include "algebra/classes.h"
#include "algebra/number_guess.h"
#include "algebra/sign_safety.h"
#include "algebra/simp_calls.h"
#include "algebra/simplify.h"
#include "core/errors.h"
#include "expr/constructors.h"
#include "expr/leaves.h"
#include "expr/obj.h"
#include "expr/predef.h"
#include "expr/theory_hooks.h"
#include "expr/tree_ops.h"
#include "expr/wide_rational.h"
#include "numeric/calc_state.h"
#include "numeric/calculate.h"
#include "numeric/stack_arith.h"
#include "numeric/value_stack.h"

namespace {

bool Is(Obj** e, uint8_t kind) { return e != nullptr && (*e)->type == kind; }

Obj** Pass(Obj** e) { return SimpOne(e); }

// The value of an integer leaf or its negation.
bool SmallInt(Obj** e, int32_t* v) {
  if (!IsInteger(e)) return false;
  if (Is(e, '-')) {
    int32_t inner = IntValue(SubObj(e, 0));
    if (inner == INT32_MIN) return false;
    *v = -inner;
  } else {
    *v = IntValue(e);
  }
  return true;
}

// p/q with p and q integers (possibly negated leaves).
bool IntQuotient(Obj** e, int32_t* p, int32_t* q) {
  return Is(e, '/') && (*e)->count == 2 && SmallInt(SubObj(e, 0), p) && SmallInt(SubObj(e, 1), q) &&
         *q != 0;
}

// Floor division and the remainder with the sign of p.
int32_t FloorDiv(int32_t p, int32_t q) {
  return static_cast<int32_t>(std::floor(static_cast<double>(p) / static_cast<double>(q)));
}

Obj** RootOf(Obj** radicand, int32_t index) {
  if (index == 2) return nSqrt(radicand);
  return nRoot(radicand, NewInt(index));
}

Obj** PowOrSelf(Obj** base, int32_t k) { return k == 1 ? base : nPower(base, NewInt(k)); }

bool IsOddNonNegative(Obj** e) {
  int32_t v;
  return Is(e, 'i') && SmallInt(e, &v) && v >= 0 && (v % 2) == 1;
}

bool HasIFactor(Obj** product) {
  for (int32_t i = 0; i < (*product)->count; ++i) {
    if (SubObj(product, i) && IsI(SubObj(product, i))) return true;
  }
  return false;
}

bool LeafValue(Obj** e, double v) {
  if (Is(e, 'i')) return IntValue(e) == v;
  if (Is(e, 'r')) return RealValue(e) == v;
  return false;
}

// (root of index n of a)^E equals a^(E/n): a known non-negative, or E and n integers with n odd
// and a real (a real odd root keeps its sign through an integer power), or E/n reducing to an even
// denominator (both then have a value exactly where a >= 0). E/n reducing to an integer is not
// enough: the even root of a negative a has no real value, its whole power a^(E/n) has one.
bool RootPowerSafe(Obj** a, Obj** n, Obj** E) {
  if (KnownNonNegative(a)) return true;
  int32_t e, k;
  if (!ExactInteger(E, &e) || !ExactInteger(n, &k) || k == 0) return false;
  if (k % 2 != 0) return KnownReal(a);
  int32_t q = k / std::gcd(e < 0 ? -e : e, k < 0 ? -k : k);
  return q % 2 == 0;
}

// k^q when it stays below 2^62, else -1.
int64_t SmallPow(int64_t k, int32_t q) {
  int64_t r = 1;
  for (int32_t i = 0; i < q; ++i) {
    if (__builtin_mul_overflow(r, k, &r) || r > (int64_t{1} << 62)) return -1;
  }
  return r;
}

// n = k^q m with k as large as possible.
void TakeOutPowers(int64_t n, int32_t q, int64_t* k, int64_t* m) {
  *k = 1;
  *m = n;
  for (int64_t d = 2;; ++d) {
    int64_t dq = SmallPow(d, q);
    if (dq < 0 || dq > *m) break;
    while (*m % dq == 0) {
      *m /= dq;
      *k *= d;
    }
  }
}

Obj** RationalLeaf(int64_t num, int64_t den) {
  Obj** n = NewInt(static_cast<int32_t>(num < 0 ? -num : num));
  if (den != 1) n = nDiv(n, NewInt(static_cast<int32_t>(den)));
  return num < 0 ? nNegate(n) : n;
}

constexpr int64_t kMaxFoldedPart = 65535;

// (a/b)^(p/q) for exact a/b and p/q, worked out exactly: the whole powers multiplied out and the
// largest q-th power taken out of the root, the root's radicand made an integer (the
// denominator rationalised). Sets *done when the power has an exact form (result null: the
// power stays as it is, for instance when a number would overflow).
Obj** ExactPower(int32_t a, int32_t b, int32_t p, int32_t q, bool* done) {
  *done = false;
  if (a == 0) return nullptr;
  bool negative = a < 0;
  if (negative && q % 2 == 0) return nullptr;  // complex: the numeric fold decides
  int64_t num = negative ? -int64_t{a} : a, den = b;
  if (p < 0) {
    std::swap(num, den);
    p = -p;
  }
  *done = true;
  int32_t W = p / q, R = p % q;
  // The coefficient (num/den)^W * k / den and the radicand num^R den^(q-R) = k^q m.
  int64_t cNum = SmallPow(num, W), cDen = SmallPow(den, W);
  int64_t k = 1, m = 1;
  if (R != 0) {
    int64_t nR = SmallPow(num, R), dR = SmallPow(den, q - R), radicand;
    if (nR < 0 || dR < 0 || __builtin_mul_overflow(nR, dR, &radicand) || radicand > INT32_MAX) return nullptr;
    TakeOutPowers(radicand, q, &k, &m);
    if (cDen < 0 || __builtin_mul_overflow(cDen, den, &cDen)) return nullptr;
  }
  if (cNum < 0 || cDen < 0 || __builtin_mul_overflow(cNum, k, &cNum)) return nullptr;
  int64_t g = std::gcd(cNum, cDen);
  cNum /= g;
  cDen /= g;
  // Only numbers that number recognition would accept: 300^2 stays a power.
  if (cNum > kMaxFoldedPart || cDen > kMaxFoldedPart || m > kMaxFoldedPart) return nullptr;
  // The sign of an odd root of a negative number: that of (-1)^p.
  bool minus = negative && (p % 2 == 1);
  Obj** coefficient = RationalLeaf(minus ? -cNum : cNum, cDen);
  if (m == 1) return coefficient;
  Obj** radicand = NewInt(static_cast<int32_t>(m));
  Obj** root = q == 2 ? nSqrt(radicand) : nPower(radicand, nDiv(nOne(), NewInt(q)));
  if (cNum == 1 && cDen == 1 && !minus) {
    DisposeObjQuiet(coefficient);
    // Nothing taken out: only a square root is a new form (2^(1/2) is the root of 2).
    if (q != 2 && m == (negative ? -int64_t{a} : a) && b == 1 && W == 0 && R == 1) {
      DisposeObjQuiet(root);
      return nullptr;
    }
    return root;
  }
  return nTimes(coefficient, root);
}

}  // namespace

int32_t powPrecalc(Obj** base, Obj** exponent, Obj*** place) {
  if (GetClass(exponent) != kClassConstant || GetClass(base) != kClassConstant) return 1;
  Obj** result = nullptr;
  // Exact numbers get exact powers; no approximation stands for them.
  int32_t a, b, p, q;
  if (ExactRational(base, &a, &b) && ExactRational(exponent, &p, &q)) {
    bool done = false;
    result = ExactPower(a, b, p, q, &done);
    if (done) {
      if (result == nullptr) return 1;
      DisposeObjQuiet(base);
      DisposeObjQuiet(exponent);
      *place = result;
      return 0;
    }
  } else {
    // An exact number wider than 32 bits to an exact power stays a power, as a large power of a
    // small integer does: the calculator would give it back rounded.
    WideQ wb, we;
    if (WideExactValue(base, &wb) && WideExactValue(exponent, &we)) return 1;
  }
  int16_t code = oCatchError([&] {
    StartCalc(0);
    CalcObj(base);
    // A zero or infinite base is decided by the exponent's sign (Sbaseintreal): the value
    // stack would give 0^0 = 1.
    if (TopScalar() && TopType() != '3') {
      double b = ElementAsReal(TopType(), EntryData(GetEntry(0)));
      if (b == 0.0 || std::isinf(b)) {
        StartCalc(0);
        return;
      }
    }
    CalcObj(exponent);
    PowStack();
    if (IsReal(base)) {
      result = PopObj();
      return;
    }
    if (TopType() == '3') result = GuessRoundComplex(PopComplex());
    else result = GuessRoundNumber(PopReal(), 0);
    StartCalc(0);
  });
  QuietFold(code);
  if (code != 0 || result == nullptr) return 1;
  if (Is(result, '^')) {
    DisposeObjQuiet(result);
    return 1;
  }
  DisposeObjQuiet(base);
  DisposeObjQuiet(exponent);
  *place = result;
  return 0;
}

int32_t Sbaseintreal(Obj** base, Obj** exponent, Obj*** place) {
  double b = 0;
  if (QuietFold(oCatchError([&] { b = GetReal(base); })) != 0) return 1;
  Obj** result = nullptr;
  if (b == 1.0) {
    result = nOne();
  } else if (b == 0.0 || std::isinf(b)) {
    bool constant = false;
    cx value{0, 0};
    int16_t code = oCatchError([&] {
      constant = CallAlgebraHook(AlgebraHooks().IsConstant, "IsConstant", exponent, nullptr);
      if (constant) value = CalcToComplex(exponent);
    });
    if (QuietFold(code) != 0 || !constant) return 1;
    double r = std::isinf(b) ? -value.re : value.re;
    if (std::isnan(r)) return 1;
    result = r > 0 ? nZero() : r == 0 ? NewUnk() : NewInfinity();
  } else {
    return 1;
  }
  DisposeObjQuiet(base);
  DisposeObjQuiet(exponent);
  *place = result;
  return 0;
}

void siPow(Obj** node, Obj*** place) {
  ObjHolder held(node);
  ObjHolder B(TakeObj(node, 0)), E(TakeObj(node, 1));
  // A node of base and exponent alone is kept for a power that stays a power (the commonest
  // outcome); any other goes now.
  if ((*node)->count != 2) held.reset();
  if (!B || !E) {
    *place = nPower(B.release(), E.release());
    return;
  }
  // The base and exponent as written, kept for a raised root (step 6) only.
  ObjHolder B0, E0;
  if (Is(B.get(), '$')) {
    B0.reset(DupObj(B.get()));
    E0.reset(DupObj(E.get()));
  }
  {
    Obj** out = nullptr;
    if (powPrecalc(B.get(), E.get(), &out) == 0) {
      B.release();
      E.release();
      *place = out;
      return;
    }
  }
  while (Is(B.get(), '^') && (*B.get())->count >= 2 && SubObj(B.get(), 0) && SubObj(B.get(), 1)) {
    Obj** inner = B.get();
    Flatten how = FlattenPower(SubObj(inner, 0), SubObj(inner, 1), E.get());
    if (how == Flatten::kKeep) break;
    Obj** e = TakeObj(inner, 1);
    E.reset(nTimes(e, E.release()));
    Obj** b = TakeObj(inner, 0);
    B.reset(how == Flatten::kFlattenAbs ? nAbs(b) : b);
  }
  ObjHolder E1(Pass(E.release()));
  ObjHolder B1(Pass(B.release()));
  // 5. A square root raised: a^(E/2), unless a may be negative and E/2 reduces to an odd
  // denominator or to an integer ((sqrt a)^2 has no real value where a < 0, a has one), or to
  // one the calculator does not read (it reads denominators that divide 5040). An odd numerator
  // of E keeps the even denominator.
  int32_t ep, eq;
  bool eExact = ExactRational(E1.get(), &ep, &eq);
  if (Is(B1.get(), '%') && (*B1.get())->count >= 1 && SubObj(B1.get(), 0) &&
      ((eExact && ep % 2 != 0 && 5040 % (2 * eq) == 0) || KnownNonNegative(SubObj(B1.get(), 0)))) {
    Obj** a = TakeObj(B1.get(), 0);
    ObjHolder aHeld(a);
    Obj** e = Pass(nDiv(E1.release(), nTwo()));
    if (LeafValue(e, 1.0)) {
      DisposeObjQuiet(e);
      *place = aHeld.release();
      return;
    }
    *place = nPower(aHeld.release(), e);
    return;
  }
  // 6. A root raised.
  if (Is(B0.get(), '$') && (*B0.get())->count >= 2 && SubObj(B0.get(), 0) && SubObj(B0.get(), 1)) {
    Obj** a = SubObj(B0.get(), 0);
    Obj** n = SubObj(B0.get(), 1);
    if (!RootPowerSafe(a, n, E0.get())) {
      *place = nPower(B1.release(), E1.release());
      return;
    }
    bool leaves = (*E0.get())->count == 0 || FirstSubObj(E0.get()) >= (*E0.get())->count;
    leaves = leaves && ((*n)->count == 0 || FirstSubObj(n) >= (*n)->count);
    if (leaves) {
      ObjHolder q(Pass(Pass(nDiv(DupObj(E0.get()), DupObj(n)))));
      int32_t p, d;
      if (!Is(q.get(), '/')) {
        *place = nPower(DupObj(a), q.release());
      } else if (IntQuotient(q.get(), &p, &d)) {
        int32_t W = FloorDiv(p, d), R = p % d;
        // An even root of an odd power of a negative a is not a^(R/d): the power stays.
        bool rootSafe = d % 2 == 1 || KnownNonNegative(a);
        if (W < 1) {
          *place = rootSafe || p % 2 == 0 ? RootOf(nPower(DupObj(a), NewInt(p)), d)
                                          : nPower(DupObj(a), q.release());
        } else {
          ObjHolder A(PowOrSelf(Pass(DupObj(a)), W));
          if (d == 1) *place = nTimes(A.release(), PowOrSelf(Pass(DupObj(a)), R));
          else if (rootSafe || R % 2 == 0)
            *place = nTimes(A.release(), RootOf(PowOrSelf(Pass(DupObj(a)), R), d));
          else
            *place = nTimes(A.release(), nPower(Pass(DupObj(a)), nDiv(NewInt(R), NewInt(d))));
        }
      } else {
        *place = nPower(DupObj(a), q.release());
      }
    } else {
      *place = nPower(DupObj(B0.get()), E0.release());
    }
    return;
  }
  // 7. A negative base.
  if (Is(B1.get(), '-') && (*B1.get())->count >= 1 && SubObj(B1.get(), 0) && !IsOne(SubObj(B1.get(), 0))) {
    Obj** u = SubObj(B1.get(), 0);
    uint8_t k = (*u)->type;
    bool simple = k == oKind::Integer || k == oKind::Real || k == oKind::VarRef || k == oKind::Root ||
                  k == oKind::SquareRoot || k == oKind::Quotient || k == oKind::Power ||
                  (k == oKind::Product && !HasIFactor(u));
    // (-u)^E = (-1)^E u^E needs u >= 0, or E an integer, or E = p/q with q odd and u real.
    int32_t p, q;
    bool exact = ExactRational(E1.get(), &p, &q);
    bool splits = (exact && q == 1) || KnownNonNegative(u) || (exact && q % 2 == 1 && KnownReal(u));
    if (simple && splits) {
      ObjHolder uHeld(TakeObj(B1.get(), 0));
      if (IsOddNonNegative(E1.get())) {
        *place = nNegate(nPower(uHeld.release(), E1.release()));
      } else {
        Obj** sign = nPower(nMOne(), DupObj(E1.get()));
        *place = nTimes(sign, nPower(uHeld.release(), E1.release()));
      }
      return;
    }
    int32_t v;
    if (!simple && SmallInt(E1.get(), &v)) {
      ObjHolder uHeld(TakeObj(B1.get(), 0));
      Obj** power = nPower(uHeld.release(), E1.release());
      *place = (v % 2 != 0) ? nNegate(power) : power;
      return;
    }
  }
  // 8. General rules.
  int32_t k;
  if (Is(E1.get(), 'i') && SmallInt(E1.get(), &k) && k >= 0 && IsI(B1.get())) {
    switch (k % 4) {
      case 0: *place = nOne(); break;
      case 1: *place = B1.release(); break;
      case 2: *place = nMOne(); break;
      default: *place = nNegate(B1.release()); break;
    }
    return;
  }
  if (IsInteger(B1.get()) || IsReal(B1.get())) {
    Obj** out = nullptr;
    if (Sbaseintreal(B1.get(), E1.get(), &out) == 0) {
      B1.release();
      E1.release();
      *place = out;
      return;
    }
  }
  if (LeafValue(E1.get(), 1.0)) {
    *place = B1.release();
    return;
  }
  if (LeafValue(E1.get(), 0.0)) {
    *place = nOne();
    return;
  }
  if (Is(E1.get(), 'i') && SmallInt(E1.get(), &k) && k >= 0 && Is(B1.get(), 'v') &&
      PredefID(B1.get()) == 0 && AlgebraHooks().GetVarOrder && THOOK(IsKnowable, B1.get())) {
    int32_t m = AlgebraHooks().GetVarOrder(B1.get());
    if (m >= 0 && k >= m) {
      *place = nZero();
      return;
    }
  }
  if (Is(E1.get(), '-') && (*E1.get())->count >= 1 && SubObj(E1.get(), 0)) {
    uint8_t cb = GetClass(B1.get());
    if (cb < kClassMatrix && cb >= GetClass(E1.get())) {
      Obj** f = TakeObj(E1.get(), 0);
      E1.reset();
      *place = nRecip(nPower(B1.release(), f));
      return;
    }
  }
  if (!held) {
    *place = nPower(B1.release(), E1.release());
    return;
  }
  // The node takes its simplified base and exponent back, as a new power would.
  Obj** power = held.release();
  ClearAsNew(power);
  SetObj(power, 0, B1.release());
  SetObj(power, 1, E1.release());
  *place = power;
}

namespace {

// The root family: radicand x raised to F (1/2 for a square root, 1/n for a root of index n).
Obj** SimpRoot(Obj** x, Obj** F, Obj** indexOnEntry, bool square) {
  ObjHolder X(x), f(F), index(indexOnEntry);
  while (Is(X.get(), '^') && (*X.get())->count >= 2 && SubObj(X.get(), 0) && SubObj(X.get(), 1)) {
    Obj** inner = X.get();
    Flatten how = FlattenPower(SubObj(inner, 0), SubObj(inner, 1), f.get());
    if (how == Flatten::kKeep) break;
    f.reset(nTimes(TakeObj(inner, 1), f.release()));
    Obj** b = TakeObj(inner, 0);
    X.reset(how == Flatten::kFlattenAbs ? nAbs(b) : b);
  }
  ObjHolder F1(Pass(f.release()));
  ObjHolder X1(Pass(X.release()));
  if (!square) X1.reset(SmoothObj(X1.release()));
  Obj** g = F1.get();
  uint8_t kind = (*g)->type;
  bool leaf = (*g)->count == 0 || FirstSubObj(g) >= (*g)->count;
  // a. Any exponent but a quotient or a negation.
  if (leaf || (kind != oKind::Quotient && kind != oKind::Negate)) {
    ObjHolder Z(Pass(nPower(X1.release(), F1.release())));
    if (square) return Z.release();
    Obj** z = Z.get();
    if (Is(z, '^') && (*z)->count >= 2 && Is(SubObj(z, 1), '/')) {
      ObjHolder s(Pass(nRecip(TakeObj(z, 1))));
      Obj** b = TakeObj(z, 0);
      if (IsTwo(s.get())) return nSqrt(b);
      return nRoot(b, s.release());
    }
    return Z.release();
  }
  bool negative = kind == oKind::Negate;
  Obj** inner = negative ? SubObj(g, 0) : g;
  // b. A negation of anything but a quotient.
  if (negative && !Is(inner, '/')) {
    ObjHolder h(Pass(DupObj(inner)));
    return nRecip(nPower(X1.release(), Pass(h.release())));
  }
  int32_t p, q;
  if (IntQuotient(inner, &p, &q)) {
    // c. p/q with integers: the whole part comes out of the root.
    int32_t W = FloorDiv(p, q), R = p % q;
    if (W >= 1) {
      ObjHolder A(PowOrSelf(Pass(DupObj(X1.get())), W));
      Obj** C = PowOrSelf(Pass(X1.release()), R);
      Obj** rootPart = q == 1 ? C : RootOf(C, q);
      Obj** r = nTimes(A.release(), rootPart);
      return negative ? nRecip(r) : r;
    }
    ObjHolder Y(Pass(nRecip(DupObj(F1.get()))));
    Obj** y = Y.get();
    int32_t a, b;
    if (Is(y, '/') && (*y)->count == 2) {
      Obj** ya = SubObj(y, 0);
      Obj** yb = SubObj(y, 1);
      if (square && !negative && !SmallInt(yb, &b)) return nPower(X1.release(), F1.release());
      Obj** r;
      Obj** radicand = nPower(X1.release(), DupObj(yb));
      if (SmallInt(ya, &a) && a == 2) r = nSqrt(radicand);
      else r = nRoot(radicand, DupObj(ya));
      return negative ? nRecip(r) : r;
    }
    if (Is(y, '-') && (*y)->count >= 1) {
      ObjHolder N(Pass(DupObj(SubObj(y, 0))));
      if (IsTwo(N.get())) return nRecip(nSqrt(X1.release()));
      return nRecip(nRoot(X1.release(), N.release()));
    }
    ObjHolder Z(Pass(nPower(X1.release(), Pass(nRecip(Y.release())))));
    Obj** z = Z.get();
    if (Is(z, '^') && (*z)->count >= 2 && Is(SubObj(z, 1), '/')) {
      ObjHolder s(Pass(nRecip(TakeObj(z, 1))));
      Obj** base = TakeObj(z, 0);
      if (IsTwo(s.get())) return nSqrt(base);
      return nRoot(base, s.release());
    }
    return Z.release();
  }
  // d. A quotient that is not of two integers: the base raised to the combined exponent.
  return nPower(X1.release(), F1.release());
}

}  // namespace

void siSqrt(Obj** node, Obj*** place) {
  ObjHolder held(node);
  Obj** x = (*node)->count >= 1 ? TakeObj(node, 0) : nullptr;
  if (x == nullptr) {
    *place = held.release();
    return;
  }
  held.reset();
  *place = SimpRoot(x, nDiv(nOne(), nTwo()), nullptr, true);
}

void siRoot(Obj** node, Obj*** place) {
  ObjHolder held(node);
  if ((*node)->count < 2 || !SubObj(node, 0) || !SubObj(node, 1)) {
    *place = held.release();
    return;
  }
  Obj** n = TakeObj(node, 1);
  ObjHolder nHeld(n);
  Obj** x = TakeObj(node, 0);
  held.reset();
  ObjHolder xHeld(x);
  Obj** F = Pass(nRecip(DupObj(n)));
  *place = SimpRoot(xHeld.release(), F, nHeld.release(), false);
}
