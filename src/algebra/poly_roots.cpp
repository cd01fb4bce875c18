// Roots of polynomials and FactorPoly.
#include "algebra/poly_roots.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "algebra/algebra_hooks.h"
#include "algebra/calc_operators.h"
#include "algebra/exact_poly.h"

#include <arb_fmpz_poly.h>
#include "algebra/expand.h"
#include "algebra/number_guess.h"
#include "algebra/polynomial.h"
#include "algebra/simplify.h"
#include "core/effects.h"
#include "core/errors.h"
#include "core/memory.h"
#include "expr/constructors.h"
#include "expr/leaves.h"
#include "expr/predef.h"
#include "expr/tree_ops.h"
#include "numeric/calculate.h"

int32_t maxorder = 0;
uint8_t UseCubicFormula = 0;
uint8_t UseQuarticFormula = 0;
uint8_t IsAllNumerical = 0;

namespace {

using cd = std::complex<double>;

// Euclid's algorithm on a factor and its derivative: at most this many divisions, remainders of
// at most this many slots.
constexpr int32_t kGcdSteps = 20;
constexpr int32_t kGcdMaxSlots = 100;
// A coefficient above this in a gcd found makes the gcd untrustworthy (the remainders' rounding
// swamps them): no gcd is used for the rest of the call.
constexpr double kHugeCoefficient = 1e13;
// A division counts when the remainder is a real no larger than this share of the divisor's
// smallest numeric coefficient.
constexpr double kDivideTolerance = 1e-10;
// Laguerre: tolerance of the deflation pass, restarts per root, iterations per call.
constexpr double kRootTolerance = 1e-13;
constexpr int32_t kRootRestarts = 99;
constexpr int32_t kLaguerreIterations = 100;
// Correct bits of the roots of irreducible factors: a double's 53 and a margin.
constexpr slong kRootBits = 64;
// Cardano's branch: S*T must equal -Q to this accuracy.
constexpr double kBranchTolerance = 1e-5;

bool Is(Obj** e, uint8_t kind) { return e != nullptr && (*e)->type == kind; }

int32_t Slots(Obj** form) { return form ? (*form)->count : 0; }

Obj** Coef(Obj** form, int32_t k) { return SubObj(SubObj(form, k), 0); }

Obj** Simp2(Obj** e) { return Simplify(Simplify(e)); }

// The numeric value of a literal reached through negations, products, sums and quotients; false
// when the first leaf is no integer or real.
bool FirstLeafValue(Obj** c, double* v) {
  while (c && (Is(c, '-') || Is(c, '*') || Is(c, '+') || Is(c, '/')) && (*c)->count >= 1) c = SubObj(c, 0);
  if (!Is(c, 'i') && !Is(c, 'r')) return false;
  *v = std::fabs(GetReal(c));
  return true;
}

// A literal integer or real, or its negation.
bool NumericLiteral(Obj** c, double* v) {
  Obj** n = Is(c, '-') && (*c)->count >= 1 ? SubObj(c, 0) : c;
  if (!Is(n, 'i') && !Is(n, 'r')) return false;
  *v = std::fabs(GetReal(n));
  return true;
}

// The form of x - root; root is taken.
Obj** LinearForm(Obj** root) {
  ObjHolder r(root);
  Obj** var = DupObj(PolynomialVar);
  ObjHolder form(FormPoly(nPlus(var, nNegate(r.release()))));
  if (Slots(form.get()) >= 1) {
    Obj** slot = SubObj(form.get(), 0);
    SetObj(slot, 0, Simp2(TakeObj(slot, 0)));
  }
  return form.release();
}

// The constant form 1.
Obj** OneForm() { return FormPoly(nOne()); }

bool IsOneForm(Obj** form) { return Slots(form) == 1 && IsOne(Coef(form, 0)); }

// Strips leading coefficients that simplify to 0 (a cancelled term stored unsimplified while
// automatic simplification is off), so that the leading coefficient is never zero.
void StripZeroLeading(Obj** form) {
  while (Slots(form) > 0) {
    ObjHolder c(Simp2(DupObj(Coef(form, Slots(form) - 1))));
    if (!IsZero(c.get())) break;
    DeleteObj(form, Slots(form) - 1, Slots(form));
  }
}

// Divides every coefficient by the leading one, which becomes exactly 1.
void MakeMonic(Obj** form) {
  int32_t n = Slots(form);
  if (n == 0) return;
  ObjHolder lead(DupObj(Coef(form, n - 1)));
  if (IsOne(lead.get())) return;
  for (int32_t k = 0; k + 1 < n; ++k) {
    Obj** slot = SubObj(form, k);
    if (IsZero(SubObj(slot, 0))) continue;
    SetObj(slot, 0, Simp2(nDiv(TakeObj(slot, 0), DupObj(lead.get()))));
  }
  SetObj(SubObj(form, n - 1), 0, nOne());
}

// Whether a division's remainder counts as zero.
bool RemainderVanishes(Obj** r, double tolerance) {
  if (r == nullptr || Slots(r) == 0) return true;
  if (Slots(r) == 1) {
    double v = 0;
    if (NumericLiteral(Coef(r, 0), &v) && v <= tolerance) return true;
  }
  return IsZeroPoly(r);
}

void DivideInner(int32_t k, FactorTable& t) {
  oCheckStack();
  if (Slots(t.factors[k]) < 2) return;
  double smallest = 0;
  for (int32_t c = 0; c < Slots(t.factors[k]); ++c) {
    double v = 0;
    if (FirstLeafValue(Coef(t.factors[k], c), &v) && v != 0 && (smallest == 0 || v < smallest)) smallest = v;
  }
  double tolerance = kDivideTolerance * smallest;
  for (int32_t j = 0; j < t.n; ++j) {
    if (j == k) continue;
    Obj** d = t.factors[k];
    if (Slots(d) < 2) break;
    bool divided = false;
    while (Slots(t.factors[j]) >= Slots(d) && Slots(t.factors[j]) >= 2) {
      oTakeABreath();
      Obj** q = nullptr;
      Obj** r = nullptr;
      DividePoly(DupObj(t.factors[j]), DupObj(d), &q, &r);
      ObjHolder quotient(q), remainder(r);
      if (!RemainderVanishes(remainder.get(), tolerance) || Slots(quotient.get()) == 0) break;
      DisposeObj(t.factors[j]);
      t.factors[j] = quotient.release();
      t.mult[k] += t.mult[j];
      divided = true;
    }
    if (divided) DivideInner(j, t);
  }
}

// Removes factors that are 1 or have multiplicity 0; *at (when given) follows its entry, or the
// entry before it when that one is removed.
void CloseUp(FactorTable& t, int32_t* at = nullptr) {
  int32_t out = 0;
  int32_t newAt = at ? *at : 0;
  for (int32_t i = 0; i < t.n; ++i) {
    if (IsOneForm(t.factors[i]) || Slots(t.factors[i]) == 0 || t.mult[i] == 0) {
      DisposeObj(t.factors[i]);
      t.factors[i] = nullptr;
      if (at && i <= *at) --newAt;
      continue;
    }
    t.factors[out] = t.factors[i];
    t.mult[out] = t.mult[i];
    if (out != i) t.factors[i] = nullptr;
    ++out;
  }
  for (int32_t i = out; i < t.n; ++i) {
    t.factors[i] = nullptr;
    t.mult[i] = 0;
  }
  t.n = out;
  if (at) *at = newAt;
}

// Replaces factor k by 1 and appends x - root for each root (taken) with its multiplicity,
// dividing each through. False, with the roots disposed and factor k kept, when the table has
// no room for them all.
bool SplitIntoLinear(int32_t k, FactorTable& t, std::vector<Obj**>& roots) {
  if (t.n + static_cast<int32_t>(roots.size()) > kFactorLinearLimit) {
    for (Obj** r : roots) DisposeObjQuiet(r);
    roots.clear();
    return false;
  }
  int32_t m = t.mult[k];
  DisposeObj(t.factors[k]);
  t.factors[k] = OneForm();
  for (Obj**& r : roots) {
    Obj** root = r;
    r = nullptr;
    t.Append(LinearForm(root), m, kFactorLinearLimit);
    DivideInner(t.n - 1, t);
  }
  roots.clear();
  return true;
}

// Holds the roots made so far, disposing them on an error.
struct Roots {
  std::vector<Obj**> v;
  ~Roots() {
    for (Obj** r : v) DisposeObjQuiet(r);
  }
};

// The roots of a x^2 + b x + c by the quadratic formula, exact (with a square root) when the
// coefficients are; complex roots are kept. The coefficients stay the caller's.
void QuadraticRoots(Obj** a2, Obj** b1, Obj** c0, std::vector<Obj**>& out) {
  ObjHolder a(Simp2(DupObj(a2))), b(Simp2(DupObj(b1))), c(DupObj(c0));
  Obj** inner = Simp2(nMinus(nSquare(DupObj(b.get())), nTimes(NewInt(4), DupObj(a.get()), DupObj(c.get()))));
  ObjHolder disc(Simp2(Expand(nSqrt(inner))));
  for (int32_t sign : {1, -1}) {
    Obj** d = sign > 0 ? DupObj(disc.get()) : nNegate(DupObj(disc.get()));
    Obj** q = nDiv(nPlus(nNegate(DupObj(b.get())), d), nTimes(NewInt(2), DupObj(a.get())));
    out.push_back(Simplify(Expand(q)));
  }
}

Obj** Numeric(Obj** e) { return IsAllNumerical ? Calculate(e) : e; }
Obj** Fix(Obj** e) { return Simp2(Numeric(e)); }
Obj** Int(int32_t v) { return NewInt(v); }
Obj** I() { return NewPredef(kPredefI); }
Obj** Dup(Obj** e) { return DupObj(e); }

// -1/2 + (sqrt(3)/2) i, the cube root of unity.
Obj** UnitRoot() { return Fix(nPlus(nNegate(nDiv(nOne(), Int(2))), nTimes(nDiv(nSqrt(Int(3)), Int(2)), I()))); }

bool NumericCoefficient(Obj** c) { return IsComplexNumber(c); }

int32_t Ask(Obj** form, uint8_t* remembered) {
  ObjHolder shown(Simp2(CleanupPoly(DupObj(form))));
  return CallAlgebraHook(AlgebraHooks().AskConfirmation, "AskConfirmation", shown.get(), remembered,
                         static_cast<uint8_t>(1));
}

// Ferrari's method for the monic quartic x^4 + a x^3 + b x^2 + c x + d.
bool QuarticRoots(Obj** a, Obj** b, Obj** c, Obj** d, std::vector<Obj**>& out) {
  // p = b - 3a^2/8, q = a^3/8 - ab/2 + c, r = (16b - 3a^2) a^2/256 + (d - ac/4).
  ObjHolder p(Fix(nMinus(Dup(b), nDiv(nTimes(Int(3), nSquare(Dup(a))), Int(8)))));
  ObjHolder q(Fix(nPlus(nMinus(nDiv(nPower(Dup(a), Int(3)), Int(8)), nDiv(nTimes(Dup(a), Dup(b)), Int(2))), Dup(c))));
  ObjHolder r(Fix(nPlus(nDiv(nTimes(nMinus(nTimes(Int(16), Dup(b)), nTimes(Int(3), nSquare(Dup(a)))), nSquare(Dup(a))),
                             Int(256)),
                        nMinus(Dup(d), nDiv(nTimes(Dup(a), Dup(c)), Int(4))))));
  // The resolvent z^3 + 2p z^2 + (p^2 - 4r) z - q^2.
  ObjHolder c2(Fix(nTimes(Int(2), Dup(p.get()))));
  ObjHolder c1(Fix(nMinus(nSquare(Dup(p.get())), nTimes(Int(4), Dup(r.get())))));
  ObjHolder c0(Fix(nNegate(nSquare(Dup(q.get())))));
  Obj** z[3] = {};
  if (!MakeCubicRoots(c2.get(), c1.get(), c0.get(), &z[0], &z[1], &z[2])) return false;
  ObjHolder h0(z[0]), h1(z[1]), h2(z[2]);
  ObjHolder s1(Simp2(nSqrt(Expand(Dup(h0.get())))));
  ObjHolder s2(Simp2(nSqrt(Expand(Dup(h1.get())))));
  ObjHolder s3(Simp2(nSqrt(Expand(Dup(h2.get())))));
  if (!IsZero(s1.get()) && !IsZero(s2.get()) && !IsZero(s3.get())) {
    // The signs of the square roots must satisfy s1 s2 s3 = -q; the first is turned when the
    // other sign fits better.
    ObjHolder y(nDiv(nPlus(Dup(s1.get()), Dup(s2.get()), Dup(s3.get())), Int(2)));
    ObjHolder tt(nPlus(nTimes(nPlus(nSquare(Dup(y.get())), Dup(p.get())), nSquare(Dup(y.get()))), Dup(r.get())));
    ObjHolder qyTree(nTimes(Dup(q.get()), Dup(y.get())));
    cx tc{}, qy{};
    int16_t code = oCatchError([&] {
      tc = CalcToComplex(tt.get());
      qy = CalcToComplex(qyTree.get());
    });
    if (code != 0) {
      oDropError();
      return false;
    }
    cd tv(tc.re, tc.im), qyv(qy.re, qy.im);
    if (std::abs(tv + qyv) > std::abs(tv - qyv)) s1.reset(Simp2(nNegate(s1.release())));
  }
  ObjHolder shift(Fix(nDiv(Dup(a), Int(4))));
  const int32_t signs[4][3] = {{1, 1, 1}, {1, -1, -1}, {-1, 1, -1}, {-1, -1, 1}};
  for (const auto& sg : signs) {
    Obj** parts[3] = {Dup(s1.get()), Dup(s2.get()), Dup(s3.get())};
    for (int32_t k = 0; k < 3; ++k)
      if (sg[k] < 0) parts[k] = nNegate(parts[k]);
    Obj** root = nMinus(nDiv(nPlus(parts[0], parts[1], parts[2]), Int(2)), Dup(shift.get()));
    out.push_back(Simp2(Expand(Numeric(root))));
  }
  return true;
}

}  // namespace

// ---- The factor table -----------------------------------------------------------------------

FactorTable::~FactorTable() {
  for (int32_t i = 0; i < kMaxFactors; ++i) DisposeObjQuiet(factors[i]);
}

bool FactorTable::Append(Obj** form, int32_t m, int32_t limit) {
  if (n >= limit || n >= kMaxFactors) {
    DisposeObjQuiet(form);
    return false;
  }
  factors[n] = form;
  mult[n] = m;
  ++n;
  return true;
}

void dividethrough(int32_t k, FactorTable& t) {
  DivideInner(k, t);
  CloseUp(t);
}

// ---- Laguerre's method ----------------------------------------------------------------------

bool Laguerre(const cd* a, int32_t m, cd* x, double tol, bool polish) {
  double previous = std::abs(*x) + std::abs(a[0]) + 1;
  for (int32_t iter = 1; iter <= kLaguerreIterations; ++iter) {
    cd b = a[m], d = 0, f = 0;
    double err = std::abs(b);
    double ax = std::abs(*x);
    for (int32_t j = m - 1; j >= 0; --j) {
      f = *x * f + d;
      d = *x * d + b;
      b = *x * b + a[j];
      err = std::abs(b) + ax * err;
    }
    err *= 1e-13;
    if (std::abs(b) <= err) return true;
    cd g = d / b;
    cd h = g * g - 2.0 * f / b;
    cd sq = std::sqrt(static_cast<double>(m - 1) * (static_cast<double>(m) * h - g * g));
    cd gp = g + sq, gm = g - sq;
    cd den = std::abs(gp) > std::abs(gm) ? gp : gm;
    if (den == cd(0, 0)) return false;
    cd dx = static_cast<double>(m) / den;
    cd x1 = *x - dx;
    if (x1 == *x) return true;
    *x = x1;
    if (!std::isfinite(x1.real()) || !std::isfinite(x1.imag())) return false;
    double step = std::abs(dx);
    // A step that no longer shrinks: converged as far as rounding allows after a few
    // iterations, diverging before.
    if (iter > 1 && step >= previous) return iter > 6;
    if (!polish && step <= tol * std::abs(*x)) return true;
    oTakeABreath();
    previous = step;
  }
  return false;
}

namespace {

// The roots of a[0] + a[1] x + ... + a[m] x^m by Laguerre's method: deflation, each root of the
// shrinking polynomial in turn starting near the conjugate of the previous one (real
// polynomials have conjugate pairs), then each polished on the undeflated polynomial. Roots not
// found or not polished are NaN; the count of good ones is returned.
int32_t LaguerreRoots(const std::vector<cd>& a, std::vector<cd>* roots) {
  int32_t m = static_cast<int32_t>(a.size()) - 1;
  roots->assign(m, cd(NAN, NAN));
  std::vector<cd> work(a);
  cd start = a[0];
  int32_t found = 0;
  for (int32_t deg = m; deg >= 1; --deg) {
    cd x = start;
    bool ok = false;
    cd s = start;
    for (int32_t tr = 1; tr <= kRootRestarts && !ok; ++tr) {
      x = s;
      ok = Laguerre(work.data(), deg, &x, kRootTolerance, false);
      if (!ok) s = cd(s.real() * tr, s.imag() / tr);
    }
    if (!ok) break;
    if (std::fabs(x.imag()) <= 2 * kRootTolerance * std::fabs(x.real())) x = cd(x.real(), 0);
    (*roots)[found++] = x;
    start = std::conj(x);
    // Synthetic division by (z - x).
    cd carry = work[deg];
    for (int32_t j = deg - 1; j >= 0; --j) {
      oTakeABreath();
      cd next = work[j] + carry * x;
      work[j] = carry;
      carry = next;
    }
    work.resize(deg);
  }
  int32_t good = 0;
  for (int32_t r = 0; r < found; ++r) {
    cd x = (*roots)[r];
    if (Laguerre(a.data(), m, &x, kRootTolerance, true)) {
      if (std::fabs(x.imag()) <= 2 * kRootTolerance * std::fabs(x.real())) x = cd(x.real(), 0);
      (*roots)[r] = x;
      ++good;
    } else {
      (*roots)[r] = cd(NAN, NAN);
    }
  }
  return good;
}

}  // namespace

bool NumericalRoots(int32_t k, FactorTable& t) {
  Obj** f = t.factors[k];
  int32_t m = Slots(f) - 1;
  if (m < 1) return false;
  std::vector<cd> a(m + 1);
  int16_t code = oCatchError([&] {
    for (int32_t j = 0; j <= m; ++j) {
      cx v = CalcToComplex(Coef(f, j));
      a[j] = cd(v.re, v.im);
    }
  });
  if (code != 0) {
    oDropError();
    return false;
  }
  for (const cd& c : a)
    if (!std::isfinite(c.real()) || !std::isfinite(c.imag())) return false;
  if (a[m] == cd(0, 0)) return false;
  std::vector<cd> roots;
  bool all = LaguerreRoots(a, &roots) == m;
  Roots exprs;
  for (const cd& x : roots) {
    if (std::isnan(x.real())) continue;
    cx z{x.real(), x.imag()};
    Obj** e = GuessRoundComplex(z);
    exprs.v.push_back(e ? e : NewComplex(z.re, z.im));
  }
  if (all) {
    if (SplitIntoLinear(k, t, exprs.v)) return true;
    return false;
  }
  // Some roots failed: those found are divided out of the factor as far as they divide.
  for (Obj**& r : exprs.v) {
    Obj** root = r;
    r = nullptr;
    if (!t.Append(LinearForm(root), 0, kFactorGrowLimit)) break;
    DivideInner(t.n - 1, t);
  }
  return false;
}

// ---- Cardano ----------------------------------------------------------------------------------

bool MakeCubicRoots(Obj** a2, Obj** a1, Obj** a0, Obj*** r1, Obj*** r2, Obj*** r3) {
  *r1 = *r2 = *r3 = nullptr;
  ObjHolder Q(Fix(nDiv(nMinus(nTimes(Int(3), Dup(a1)), nSquare(Dup(a2))), Int(9))));
  ObjHolder R(Fix(nMinus(nDiv(nMinus(nTimes(Dup(a1), Dup(a2)), nTimes(Int(3), Dup(a0))), Int(6)),
                         nDiv(nPower(Dup(a2), Int(3)), Int(27)))));
  ObjHolder D(Fix(nPlus(nPower(Dup(Q.get()), Int(3)), nSquare(Dup(R.get())))));
  ObjHolder w(UnitRoot());
  // S and T are simplified before their values choose the branch: the simplifier may take
  // another cube root than the principal one the unsimplified forms calculate to.
  ObjHolder S(Fix(nCubeRoot(nPlus(Dup(R.get()), nSqrt(Dup(D.get()))))));
  ObjHolder T(Fix(nCubeRoot(nMinus(Dup(R.get()), nSqrt(Dup(D.get()))))));
  cx sv{}, tv{}, qv{};
  int16_t code = oCatchError([&] {
    sv = CalcToComplex(S.get());
    tv = CalcToComplex(T.get());
    qv = CalcToComplex(Q.get());
  });
  if (code != 0) {
    // Coefficients without values: the branch cannot be chosen, so no root is claimed.
    oDropError();
    return false;
  }
  const cd wv(-0.5, std::sqrt(3.0) / 2);
  const cd sc(sv.re, sv.im), tc(tv.re, tv.im), qc(qv.re, qv.im);
  int32_t bj = 0, bk = 0;
  bool chosen = false;
  for (int32_t j = 0; j < 3 && !chosen; ++j) {
    for (int32_t k = 0; k < 3 && !chosen; ++k) {
      cd st = sc * std::pow(wv, j) * tc * std::pow(wv, k);
      if (std::abs(st + qc) < kBranchTolerance * std::max(1.0, std::abs(qc))) {
        bj = j;
        bk = k;
        chosen = true;
      }
    }
  }
  auto rotate = [&](Obj** e, int32_t j) -> Obj** {
    if (j == 0) return e;
    return Simp2(nTimes(e, j == 1 ? Dup(w.get()) : nSquare(Dup(w.get()))));
  };
  ObjHolder s(rotate(S.release(), chosen ? bj : 0));
  ObjHolder t(rotate(T.release(), chosen ? bk : 0));
  ObjHolder shift(Fix(nNegate(nDiv(Dup(a2), Int(3)))));
  auto root = [&](Obj** ws, Obj** wt) {
    Obj** sTerm = ws ? nTimes(Dup(s.get()), ws) : Dup(s.get());
    Obj** tTerm = wt ? nTimes(Dup(t.get()), wt) : Dup(t.get());
    return Simp2(Numeric(nPlus(sTerm, tTerm, Dup(shift.get()))));
  };
  ObjHolder x1(root(nullptr, nullptr));
  ObjHolder x2(root(Dup(w.get()), nSquare(Dup(w.get()))));
  ObjHolder x3(root(nSquare(Dup(w.get())), Dup(w.get())));
  *r1 = x1.release();
  *r2 = x2.release();
  *r3 = x3.release();
  return true;
}

// ---- Solving passes ---------------------------------------------------------------------------

bool SureFireSolutions(FactorTable& t, bool formulas) {
  maxorder = 0;
  bool any = false;
  for (int32_t i = 0; i < t.n; ++i) {
    Obj** f = t.factors[i];
    int32_t s = Slots(f);
    if (s <= 2 || t.mult[i] == 0) continue;
    bool solved = false;
    bool failed = false;
    Roots roots;
    if (s == 3) {
      QuadraticRoots(Coef(f, 2), Coef(f, 1), Coef(f, 0), roots.v);
      solved = SplitIntoLinear(i, t, roots.v);
    } else if (s == 4 || s == 5) {
      if (!formulas) {
        maxorder = std::max(maxorder, s - 1);
        continue;
      }
      int32_t answer = Ask(f, s == 4 ? &UseCubicFormula : &UseQuarticFormula);
      if (answer == 2) {
        solved = NumericalRoots(i, t);
        failed = !solved;
      } else if (answer == 1) {
        bool numeric = false;
        for (int32_t k = 0; k < s; ++k) numeric = numeric || NumericCoefficient(Coef(f, k));
        struct Numerical {
          explicit Numerical(bool on) : saved(IsAllNumerical) { IsAllNumerical = on ? 1 : 0; }
          ~Numerical() { IsAllNumerical = saved; }
          uint8_t saved;
        } scope(numeric);
        bool found = false;
        if (s == 4) {
          Obj** r[3] = {};
          found = MakeCubicRoots(Coef(f, 2), Coef(f, 1), Coef(f, 0), &r[0], &r[1], &r[2]);
          for (Obj** x : r)
            if (x) roots.v.push_back(x);
        } else {
          found = QuarticRoots(Coef(f, 3), Coef(f, 2), Coef(f, 1), Coef(f, 0), roots.v);
        }
        if (!found) continue;
        solved = SplitIntoLinear(i, t, roots.v);
      } else {
        continue;
      }
    } else {
      if (!formulas) {
        maxorder = std::max(maxorder, s - 1);
        continue;
      }
      solved = NumericalRoots(i, t);
      failed = !solved;
    }
    if (failed || !solved) maxorder = std::max(maxorder, s - 1);
    if (solved) {
      maxorder = std::max(maxorder, 1);
      any = true;
    }
  }
  CloseUp(t);
  return any;
}

// ---- FactorPoly -------------------------------------------------------------------------------

namespace {

// The gcd of a factor and its derivative by Euclid's algorithm; null when none is found.
Obj** GcdWithDerivative(Obj** f) {
  ObjHolder a(DupObj(f));
  ObjHolder b(DerivPoly(DupObj(f)));
  for (int32_t step = 0; step < kGcdSteps; ++step) {
    oTakeABreath();
    Obj** q = nullptr;
    Obj** r = nullptr;
    DividePoly(DupObj(a.get()), DupObj(b.get()), &q, &r);
    ObjHolder quotient(q), remainder(r);
    if (remainder.get() == nullptr || Slots(remainder.get()) == 0 || IsZeroPoly(remainder.get()))
      return b.release();
    int32_t slots = Slots(remainder.get());
    if (slots < 2 || slots > kGcdMaxSlots) return nullptr;
    a.reset(b.release());
    b.reset(remainder.release());
  }
  return nullptr;
}

bool HasHugeCoefficient(Obj** form) {
  for (int32_t k = 0; k < Slots(form); ++k) {
    double v = 0;
    if (NumericLiteral(Coef(form, k), &v) && v > kHugeCoefficient) return true;
  }
  return false;
}

void TryDivisors(FactorTable& t, int32_t c) {
  for (int32_t sign : {1, -1}) {
    Obj** root = sign > 0 ? nNegate(Int(c)) : Int(c);
    if (!t.Append(LinearForm(root), 0, kFactorGrowLimit)) return;
    dividethrough(t.n - 1, t);
  }
}

}  // namespace

// ---- Exact factoring over the rationals --------------------------------------------------------

namespace {

// A relative distance within which a root from a formula and the numeric root it stands for
// agree; a wrong branch of a cube root misses by far more.
constexpr double kFormulaCheck = 1e-6;

// The tree of a factor of the product, raised to its multiplicity.
Obj** Raised(Obj** f, int32_t m) { return m == 1 ? f : nPower(f, Int(m)); }

// The tree of x - root (root taken).
Obj** LinearFactor(Obj** root) { return CleanupPoly(LinearForm(root)); }

// How close to the negative real axis a radicand that is exactly real may land by rounding.
constexpr double kCutWidth = 1e-9;

// Whether a root of the tree is even: a square root, a root of even index, or a power whose
// exponent has an even denominator (or none the check finds). Odd roots of negative reals are
// real by the calculator's convention, which the exact form shares.
bool EvenRoot(Obj** e) {
  const uint8_t kind = (*e)->type;
  if (kind == oKind::SquareRoot) return true;
  double n = 0;
  int16_t code = oCatchError([&] { n = CalcToComplex(SubObj(e, 1)).re; });
  if (code != 0) {
    oDropError();
    return true;
  }
  if (kind == oKind::Root) return std::fmod(std::fabs(n), 2.0) == 0;
  for (int32_t q = 2; q <= 12; ++q)
    if (std::fabs(n * q - std::nearbyint(n * q)) < 1e-12) return q % 2 == 0;
  return true;
}

// Whether a square root, a root or a fractional power in the tree takes a radicand on its
// branch cut where the calculator's value follows the sign of a zero or of rounding noise and
// not the exact form's principal value. The formulas' radicands are often exactly real there (a
// difference of complex conjugates), and a root that agrees with a numeric root only by the
// branch the noise chose is no root of the exact form.
bool RadicandOnACut(Obj** root) {
  std::vector<Obj**> stack{root};
  while (!stack.empty()) {
    Obj** e = stack.back();
    stack.pop_back();
    if (e == nullptr || IsLeaf(e)) continue;
    for (int32_t i = FirstSubObj(e); i < (*e)->count; ++i) stack.push_back(SubObj(e, i));
    const uint8_t kind = (*e)->type;
    bool radical = kind == oKind::SquareRoot || (kind == oKind::Root && (*e)->count == 2);
    if (kind == oKind::Power && (*e)->count == 2) {
      double exponent = 0;
      radical = !NumericLiteral(SubObj(e, 1), &exponent) || exponent != std::floor(exponent);
    }
    if (!radical || (*e)->count < 1) continue;
    cx v{};
    int16_t code = oCatchError([&] { v = CalcToComplex(SubObj(e, 0)); });
    if (code != 0) {
      oDropError();
      return true;
    }
    if (v.re >= 0 || std::fabs(v.im) > kCutWidth * std::fabs(v.re)) continue;
    // Noise picks either root. A power takes its value through a logarithm, whose imaginary
    // part follows the sign of a zero: -0 gives the other even root.
    if (v.im != 0 || (kind != oKind::SquareRoot && std::signbit(v.im) && EvenRoot(e))) return true;
  }
  return false;
}

// Whether the roots from a formula are, in some order, the numeric roots, each one's value
// decided (no radicand on a branch cut).
bool FormulaRootsAgree(const std::vector<Obj**>& formula, const std::vector<cd>& numeric) {
  if (formula.size() != numeric.size()) return false;
  std::vector<bool> used(numeric.size(), false);
  for (Obj** r : formula) {
    if (RadicandOnACut(r)) return false;
    cx v{};
    int16_t code = oCatchError([&] { v = CalcToComplex(r); });
    if (code != 0) {
      oDropError();
      return false;
    }
    cd z(v.re, v.im);
    bool matched = false;
    for (size_t k = 0; k < numeric.size() && !matched; ++k) {
      if (used[k] || std::abs(z - numeric[k]) > kFormulaCheck * std::max(1.0, std::abs(numeric[k]))) continue;
      used[k] = matched = true;
    }
    if (!matched) return false;
  }
  return true;
}

// The linear factors of an irreducible factor of degree 3 or more (monic, rational): by the
// cubic or quartic formula when the user asks for it and its roots check out numerically, else
// by numeric roots shown as reals or complex numbers (approximate, never guessed into exact
// forms). Appends the factors' trees to out; false leaves the factor whole.
bool SplitIrreducible(const QPoly& f, int32_t mult, std::vector<Obj**>& out) {
  int32_t degree = f.Degree();
  ObjHolder form(FormPoly(QPolyTree(f, PolynomialVar)));
  int32_t answer = 2;
  if (degree == 3 || degree == 4) answer = Ask(form.get(), degree == 3 ? &UseCubicFormula : &UseQuarticFormula);
  if (answer != 1 && answer != 2) return false;
  std::vector<cd> numeric;
  bool haveNumeric = ApproximateRoots(f, &numeric);
  if (answer == 1) {
    Roots roots;
    bool found = false;
    if (degree == 3) {
      Obj** r[3] = {};
      found = MakeCubicRoots(Coef(form.get(), 2), Coef(form.get(), 1), Coef(form.get(), 0), &r[0], &r[1], &r[2]);
      for (Obj** x : r)
        if (x) roots.v.push_back(x);
    } else {
      found = QuarticRoots(Coef(form.get(), 3), Coef(form.get(), 2), Coef(form.get(), 1), Coef(form.get(), 0), roots.v);
    }
    if (found && haveNumeric && FormulaRootsAgree(roots.v, numeric)) {
      for (Obj**& r : roots.v) {
        Obj** root = r;
        r = nullptr;
        out.push_back(Raised(LinearFactor(root), mult));
      }
      return true;
    }
  }
  if (!haveNumeric) return false;
  for (const cd& z : numeric)
    out.push_back(Raised(LinearFactor(z.imag() == 0 ? NewReal(z.real()) : NewComplex(z.real(), z.imag())), mult));
  return true;
}

// FactorPoly for a polynomial with rational coefficients: square-free and irreducible factors
// over the rationals by FLINT, then linear factors for each: exact for rational roots and
// quadratics, by SplitIrreducible for the rest. Null (p untouched) when p is not such a
// polynomial.
Obj** FactorPolyExact(Obj** p) {
  if (PolynomialVar == nullptr) return nullptr;
  QPoly q;
  if (!ReadQPoly(p, PolynomialVar, &q) || q.Degree() < 1) return nullptr;
  QNum lead;
  std::vector<QFactor> factors;
  FactorOverQ(q, true, &lead, &factors);
  Roots parts;
  parts.v.push_back(ExactNumberTree(lead.get()));
  for (const QFactor& f : factors) {
    oTakeABreath();
    int32_t degree = f.f.Degree();
    if (degree == 1) {
      parts.v.push_back(Raised(QPolyTree(f.f, PolynomialVar), f.mult));
    } else if (degree == 2) {
      ObjHolder form(FormPoly(QPolyTree(f.f, PolynomialVar)));
      Roots roots;
      QuadraticRoots(Coef(form.get(), 2), Coef(form.get(), 1), Coef(form.get(), 0), roots.v);
      for (Obj**& r : roots.v) {
        Obj** root = r;
        r = nullptr;
        parts.v.push_back(Raised(LinearFactor(root), f.mult));
      }
    } else if (!SplitIrreducible(f.f, f.mult, parts.v)) {
      parts.v.push_back(Raised(QPolyTree(f.f, PolynomialVar), f.mult));
    }
  }
  ObjHolder product(NewNary('*', static_cast<int32_t>(parts.v.size())));
  for (size_t i = 0; i < parts.v.size(); ++i) {
    SetObj(product.get(), static_cast<int32_t>(i), parts.v[i]);
    parts.v[i] = nullptr;
  }
  DisposeObj(p);
  return SmoothObj(product.release());
}

}  // namespace

bool ApproximateRoots(const QPoly& p, std::vector<cd>* out) {
  int32_t m = p.Degree();
  out->clear();
  if (m < 1) return false;
  fmpz_poly_t z;
  fmpz_poly_init(z);
  fmpq_poly_get_numerator(z, p.get());
  acb_ptr roots = _acb_vec_init(m);
  // Certified roots (Arb): each to at least kRootBits correct bits, real roots first in
  // ascending order with the imaginary part exactly 0, then conjugate pairs, the one above
  // the axis first.
  arb_fmpz_poly_complex_roots(roots, z, 0, kRootBits);
  bool ok = true;
  for (int32_t k = 0; k < m; ++k) {
    double re = arf_get_d(arb_midref(acb_realref(roots + k)), ARF_RND_NEAR);
    double im = arf_get_d(arb_midref(acb_imagref(roots + k)), ARF_RND_NEAR);
    if (!std::isfinite(re) || !std::isfinite(im)) ok = false;
    out->push_back(cd(re, im));
  }
  _acb_vec_clear(roots, m);
  fmpz_poly_clear(z);
  return ok;
}

Obj** FactorPoly(Obj** p) {
  if (Obj** exact = FactorPolyExact(p)) return exact;
  ObjHolder form(FormPoly(p));
  StripZeroLeading(form.get());
  if (Slots(form.get()) == 0) return nZero();
  ObjHolder lead(DupObj(Coef(form.get(), Slots(form.get()) - 1)));
  if (Slots(form.get()) == 1) return lead.release();
  MakeMonic(form.get());
  FactorTable t;
  t.Append(form.release(), 1, kMaxFactors);
  if (Slots(t.factors[0]) > 3) {
    maxorder = 0;
    bool huge = false;
    for (int32_t i = 0; i < t.n; ++i) {
      if (Slots(t.factors[i]) > 5 && !huge) {
        if (Obj** g = GcdWithDerivative(t.factors[i])) {
          StripZeroLeading(g);
          if (HasHugeCoefficient(g)) {
            huge = true;
            DisposeObj(g);
          } else if (Slots(g) >= 2) {
            MakeMonic(g);
            if (t.Append(g, 0, kFactorGrowLimit)) DivideInner(t.n - 1, t);
          } else {
            DisposeObj(g);
          }
        }
      }
      maxorder = std::max(maxorder, Slots(t.factors[i]) - 1);
    }
    CloseUp(t);
  }
  SureFireSolutions(t, false);
  if (maxorder >= 2) {
    TryDivisors(t, 1);
    SureFireSolutions(t, false);
    if (maxorder >= 2) {
      TryDivisors(t, 2);
      SureFireSolutions(t, true);
    }
  }
  ObjHolder product(NewNary('*', t.n + 1));
  SetObj(product.get(), 0, lead.release());
  for (int32_t i = 0; i < t.n; ++i) {
    Obj** factor = CleanupPoly(DupObj(t.factors[i]));
    if (t.mult[i] != 1) factor = nPower(factor, Int(t.mult[i]));
    SetObj(product.get(), i + 1, factor);
  }
  return SmoothObj(product.release());
}

// ---- Complex constants ---------------------------------------------------------------------

bool isstrictcomplex(Obj** x) {
  auto imaginary = [](Obj** t) {
    if (IsI(t)) return true;
    return Is(t, '*') && (*t)->count == 2 && IsI(SubObj(t, 1));
  };
  if (x == nullptr) return false;
  if (imaginary(x)) return true;
  if (Is(x, '-') && (*x)->count >= 1 && imaginary(SubObj(x, 0))) return true;
  if (Is(x, '+') && (*x)->count == 2) {
    Obj** second = SubObj(x, 1);
    if (Is(second, '-') && (*second)->count >= 1) second = SubObj(second, 0);
    return imaginary(second);
  }
  return false;
}
