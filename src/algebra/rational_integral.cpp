// Antiderivatives of rational functions with rational coefficients.
#include "algebra/rational_integral.h"

#include <cmath>
#include <complex>
#include <vector>

#include "algebra/exact_poly.h"

#include <flint/fmpz_poly.h>
#include "algebra/poly_roots.h"
#include "algebra/simplify.h"
#include "core/effects.h"
#include "expr/constructors.h"
#include "expr/leaves.h"
#include "expr/predef.h"
#include "expr/tree_ops.h"

namespace {

using cd = std::complex<double>;

enum : int32_t { kPredefArctan = 274 };

// The Rothstein-Trager resultant is interpolated from this many points at most: factors of
// higher degree go straight to numeric roots.
constexpr int32_t kMaxResultantDegree = 12;

// Terms of the antiderivative, disposed on an error.
struct Terms {
  std::vector<Obj**> v;
  ~Terms() {
    for (Obj** t : v) DisposeObjQuiet(t);
  }
  void Add(Obj** t) { v.push_back(t); }
};

Obj** Ln(Obj** arg) { return nFFcall(NewPredef(kPredefLn), arg); }
Obj** Arctan(Obj** arg) { return nFFcall(NewPredef(kPredefArctan), arg); }
Obj** Num(const QNum& q) { return ExactNumberTree(q.get()); }
Obj** Poly(const QPoly& p, Obj** x) { return QPolyTree(p, x); }

// c * e (e taken), leaving out a factor 1.
Obj** Scaled(const QNum& c, Obj** e) { return fmpq_is_one(c.get()) ? e : nTimes(Num(c), e); }

QNum Coefficient(const QPoly& p, int32_t k) {
  QNum c;
  fmpq_poly_get_coeff_fmpq(c.get(), p.get(), k);
  return c;
}

// f (monic) as lead * p with p's coefficients coprime integers: logarithms and denominators
// are written with p, which reads better (ln(11x - 3), not ln(x - 3/11)).
QPoly Primitive(const QPoly& f, QNum* lead) {
  QPoly p;
  fmpz_poly_t z;
  fmpz_poly_init(z);
  fmpq_poly_get_numerator(z, f.get());
  fmpz_poly_primitive_part(z, z);
  fmpq_poly_set_fmpz_poly(p.get(), z);
  fmpz_poly_clear(z);
  fmpq_poly_get_coeff_fmpq(lead->get(), p.get(), p.Degree());
  return p;
}

double ValueOf(const QNum& q) { return fmpq_get_d(q.get()); }

// p at z, in complex doubles.
cd Evaluate(const QPoly& p, cd z) {
  cd v = 0;
  for (int32_t k = p.Degree(); k >= 0; --k) v = v * z + ValueOf(Coefficient(p, k));
  return v;
}

// Hermite's reduction of c / f^j (f irreducible and monic, deg c < deg f) for j >= 2: with
// u f + v f' = 1, c = s f + t f' where t = c v mod f, and
//   integral of c/f^j = -t / ((j-1) f^(j-1)) + integral of (s + t'/(j-1)) / f^(j-1).
// The rational term is added to terms; the numerator over f^(j-1) is returned.
QPoly ReduceOnce(const QPoly& c, const QPoly& f, int32_t j, Obj** x, Obj** pTree, const QNum& lead, Terms& terms) {
  QPoly df, g, u, v;
  fmpq_poly_derivative(df.get(), f.get());
  fmpq_poly_xgcd(g.get(), u.get(), v.get(), f.get(), df.get());
  QNum g0 = Coefficient(g, 0);
  QPoly t, s, dt, next;
  fmpq_poly_mul(t.get(), c.get(), v.get());
  fmpq_poly_scalar_div_fmpq(t.get(), t.get(), g0.get());
  fmpq_poly_rem(t.get(), t.get(), f.get());
  fmpq_poly_mul(s.get(), t.get(), df.get());
  fmpq_poly_sub(s.get(), c.get(), s.get());
  fmpq_poly_div(s.get(), s.get(), f.get());
  if (!t.IsZero()) {
    // Over p^(j-1) = lead^(j-1) f^(j-1).
    QPoly top(t);
    fmpq_poly_scalar_div_si(top.get(), top.get(), -(j - 1));
    QNum scale;
    fmpq_pow_si(scale.get(), lead.get(), j - 1);
    fmpq_poly_scalar_mul_fmpq(top.get(), top.get(), scale.get());
    Obj** base = DupObj(pTree);
    terms.Add(nDiv(Poly(top, x), j - 1 == 1 ? base : nPower(base, NewInt(j - 1))));
  }
  fmpq_poly_derivative(dt.get(), t.get());
  fmpq_poly_scalar_div_si(dt.get(), dt.get(), j - 1);
  fmpq_poly_add(next.get(), s.get(), dt.get());
  return next;
}

// The integral of (p x + q) / (x^2 + b x + c), irreducible over the rationals; pTree is a
// multiple of the denominator for its logarithm.
void QuadraticLog(const QPoly& num, const QPoly& f, Obj** x, Obj** pTree, const QNum& lead, Terms& terms) {
  QNum p = Coefficient(num, 1), q = Coefficient(num, 0);
  QNum b = Coefficient(f, 1), c = Coefficient(f, 0);
  // The p part is p/2 times f'/f.
  if (!fmpq_is_zero(p.get())) {
    QNum half;
    fmpq_div_2exp(half.get(), p.get(), 1);
    terms.Add(Scaled(half, Ln(DupObj(pTree))));
  }
  // k = q - p b / 2 over f.
  QNum k, pb;
  fmpq_mul(pb.get(), p.get(), b.get());
  fmpq_div_2exp(pb.get(), pb.get(), 1);
  fmpq_sub(k.get(), q.get(), pb.get());
  if (fmpq_is_zero(k.get())) return;
  // disc = b^2 - 4c, not a rational square (f is irreducible).
  QNum disc, four;
  fmpq_mul(disc.get(), b.get(), b.get());
  fmpq_mul_si(four.get(), c.get(), 4);
  fmpq_sub(disc.get(), disc.get(), four.get());
  QPoly twoXb;  // 2x + b
  fmpq_poly_set_coeff_si(twoXb.get(), 1, 2);
  fmpq_poly_set_coeff_fmpq(twoXb.get(), 0, b.get());
  if (fmpq_sgn(disc.get()) < 0) {
    // k/f = k * 4/(4 - ...): 2k/s * arctan((2x + b)/s), s = sqrt(4c - b^2).
    QNum negated;
    fmpq_neg(negated.get(), disc.get());
    ObjHolder root(Simplify(nSqrt(Num(negated))));
    QNum twoK;
    fmpq_mul_si(twoK.get(), k.get(), 2);
    Obj** arg = nDiv(Poly(twoXb, x), DupObj(root.get()));
    terms.Add(nDiv(nTimes(Num(twoK), Arctan(arg)), root.release()));
    return;
  }
  // Real irrational roots: k/s * (ln(2x + b - s) - ln(2x + b + s)), s = sqrt(b^2 - 4c), whose
  // derivative is k/s * 4s/((2x + b)^2 - s^2) = k/f. Both arguments are scaled by the lead of
  // the primitive form, which changes only the constant.
  ObjHolder root(Simplify(nSqrt(Num(disc))));
  QNum scaledDisc;
  fmpq_mul(scaledDisc.get(), disc.get(), lead.get());
  fmpq_mul(scaledDisc.get(), scaledDisc.get(), lead.get());
  ObjHolder scaledRoot(Simplify(nSqrt(Num(scaledDisc))));
  fmpq_poly_scalar_mul_fmpq(twoXb.get(), twoXb.get(), lead.get());
  Obj** below = Ln(nMinus(Poly(twoXb, x), DupObj(scaledRoot.get())));
  Obj** above = Ln(nPlus(Poly(twoXb, x), DupObj(scaledRoot.get())));
  terms.Add(nDiv(nTimes(Num(k), nMinus(below, above)), root.release()));
}

// The resultant res_x(c - z f', f) as a polynomial in z, interpolated from its values at
// z = 0 .. deg f.
QPoly Resultant(const QPoly& c, const QPoly& f) {
  int32_t n = f.Degree();
  QPoly df;
  fmpq_poly_derivative(df.get(), f.get());
  QPoly result;
  for (int32_t k = 0; k <= n; ++k) {
    oTakeABreath();
    QPoly g(df);
    fmpq_poly_scalar_mul_si(g.get(), g.get(), -k);
    fmpq_poly_add(g.get(), g.get(), c.get());
    QNum y;
    fmpq_poly_resultant(y.get(), g.get(), f.get());
    // Lagrange basis polynomial of the point k.
    QPoly basis;
    fmpq_poly_one(basis.get());
    QNum scale;
    fmpq_one(scale.get());
    for (int32_t j = 0; j <= n; ++j) {
      if (j == k) continue;
      QPoly factor;
      fmpq_poly_set_coeff_si(factor.get(), 1, 1);
      fmpq_poly_set_coeff_si(factor.get(), 0, -j);
      fmpq_poly_mul(basis.get(), basis.get(), factor.get());
      QNum d;
      fmpq_set_si(d.get(), k - j, 1);
      fmpq_mul(scale.get(), scale.get(), d.get());
    }
    fmpq_div(y.get(), y.get(), scale.get());
    fmpq_poly_scalar_mul_fmpq(basis.get(), basis.get(), y.get());
    fmpq_poly_add(result.get(), result.get(), basis.get());
  }
  return result;
}

// The integral of c / f by Rothstein-Trager when the resultant's roots are all rational:
// the sum over them of r ln(gcd(c - r f', f)). False when some root is not rational.
bool RationalLogs(const QPoly& c, const QPoly& f, Obj** x, Terms& terms) {
  if (f.Degree() > kMaxResultantDegree) return false;
  QPoly r = Resultant(c, f);
  if (r.Degree() < 1) return false;
  QNum unit;
  std::vector<QFactor> factors;
  FactorOverQ(r, true, &unit, &factors);
  for (const QFactor& q : factors)
    if (q.f.Degree() != 1) return false;
  QPoly df;
  fmpq_poly_derivative(df.get(), f.get());
  for (const QFactor& q : factors) {
    QNum root = Coefficient(q.f, 0);
    fmpq_neg(root.get(), root.get());
    QPoly g(df), h;
    fmpq_poly_scalar_mul_fmpq(g.get(), g.get(), root.get());
    fmpq_poly_sub(g.get(), c.get(), g.get());
    fmpq_poly_gcd(h.get(), g.get(), f.get());
    if (h.Degree() < 1) continue;
    QNum lead;
    terms.Add(Scaled(root, Ln(Poly(Primitive(h, &lead), x))));
  }
  return true;
}

// The integral of c / f at the numeric roots of f: a ln(x - r) for a real root, and
// u ln((x - a)^2 + b^2) - 2 v arctan((x - a)/b) for a pair a +- b i whose coefficient at a + b i
// is u + v i. The coefficient at a root r is c(r)/f'(r). False when the roots are not found.
bool NumericLogs(const QPoly& c, const QPoly& f, Obj** x, Terms& terms) {
  std::vector<cd> roots;
  if (!ApproximateRoots(f, &roots)) return false;
  QPoly df;
  fmpq_poly_derivative(df.get(), f.get());
  for (size_t i = 0; i < roots.size(); ++i) {
    cd r = roots[i];
    cd a = Evaluate(c, r) / Evaluate(df, r);
    if (r.imag() == 0) {
      terms.Add(nTimes(NewReal(a.real()), Ln(nMinus(DupObj(x), NewReal(r.real())))));
      continue;
    }
    // The pair's second root (its conjugate) follows it.
    ++i;
    double b = std::fabs(r.imag());
    if (r.imag() < 0) a = std::conj(a);
    Obj** shifted = nMinus(DupObj(x), NewReal(r.real()));
    Obj** square = nPlus(nSquare(DupObj(shifted)), NewReal(b * b));
    terms.Add(nTimes(NewReal(a.real()), Ln(square)));
    terms.Add(nNegate(nTimes(NewReal(2 * a.imag()), Arctan(nDiv(shifted, NewReal(b))))));
  }
  return true;
}

}  // namespace

Obj** IntegrateRational(Obj** x, Obj** integrand) {
  QPoly num, den;
  if (!ReadQRational(integrand, x, &num, &den) || den.Degree() < 1) return nullptr;
  Terms terms;
  QPoly whole, rest;
  fmpq_poly_divrem(whole.get(), rest.get(), num.get(), den.get());
  if (!whole.IsZero()) {
    QPoly antiderivative;
    fmpq_poly_integral(antiderivative.get(), whole.get());
    terms.Add(Poly(antiderivative, x));
  }
  if (!rest.IsZero()) {
    QNum unit;
    std::vector<QFactor> factors;
    FactorOverQ(den, true, &unit, &factors);
    std::vector<std::vector<QPoly>> parts;
    if (!PartialFractionParts(rest, unit, factors, &parts)) return nullptr;
    for (size_t i = 0; i < factors.size(); ++i) {
      oTakeABreath();
      const QPoly& f = factors[i].f;
      QNum lead;
      ObjHolder pTree(Poly(Primitive(f, &lead), x));
      // Hermite: the repeated powers down to the first.
      QPoly c = parts[i][factors[i].mult - 1];
      for (int32_t j = factors[i].mult; j >= 2; --j) {
        QPoly next = ReduceOnce(c, f, j, x, pTree.get(), lead, terms);
        fmpq_poly_add(c.get(), next.get(), parts[i][j - 2].get());
      }
      if (c.IsZero()) continue;
      if (f.Degree() == 1) {
        terms.Add(Scaled(Coefficient(c, 0), Ln(DupObj(pTree.get()))));
      } else if (f.Degree() == 2) {
        QuadraticLog(c, f, x, pTree.get(), lead, terms);
      } else if (!RationalLogs(c, f, x, terms) && !NumericLogs(c, f, x, terms)) {
        return nullptr;
      }
    }
  }
  if (terms.v.empty()) return nZero();
  if (terms.v.size() == 1) {
    Obj** only = terms.v[0];
    terms.v.clear();
    return only;
  }
  ObjHolder sum(NewNary('+', static_cast<int32_t>(terms.v.size())));
  for (size_t i = 0; i < terms.v.size(); ++i) {
    SetObj(sum.get(), static_cast<int32_t>(i), terms.v[i]);
    terms.v[i] = nullptr;
  }
  terms.v.clear();
  return sum.release();
}
