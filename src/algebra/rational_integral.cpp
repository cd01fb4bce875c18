// Antiderivatives of rational functions with rational coefficients.
#include "algebra/rational_integral.h"

#include <flint/fmpz_poly.h>

#include <memory>
#include <vector>

#include "algebra/exact_poly.h"
#include "algebra/integrate.h"
#include "algebra/number_field.h"
#include "core/effects.h"
#include "expr/constructors.h"
#include "expr/kinds.h"
#include "expr/leaves.h"
#include "expr/predef.h"
#include "expr/tree_ops.h"

namespace {

enum : int32_t { kPredefArccos = 273, kPredefArctan = 274 };

// The Rothstein-Trager resultant is interpolated from this many points at most.
constexpr int32_t kMaxResultantDegree = 12;
// Denominators of higher degree are not integrated here: factoring and the resultants would
// outgrow the integrator's time.
constexpr int32_t kMaxDenominatorDegree = 64;

// Terms of the antiderivative, disposed on an error.
struct Terms {
  std::vector<Obj**> v;
  Terms() = default;
  Terms(const Terms&) = delete;
  Terms& operator=(const Terms&) = delete;
  ~Terms() {
    for (Obj** t : v) DisposeObjQuiet(t);
  }
  void Add(Obj** t) { v.push_back(t); }
  // Disposes the terms from n on (a method that gave up part-way).
  void CutTo(size_t n) {
    while (v.size() > n) {
      DisposeObjQuiet(v.back());
      v.pop_back();
    }
  }
};

Obj** Ln(Obj** arg) { return nFFcall(NewPredef(kPredefLn), arg); }
Obj** Arctan(Obj** arg) { return nFFcall(NewPredef(kPredefArctan), arg); }
Obj** Num(const QNum& q) { return ExactNumberTree(q.get()); }
Obj** Poly(const QPoly& p, Obj** x) { return QPolyTree(p, x); }

// c * e (e taken), leaving out a factor 1.
Obj** Scaled(const QNum& c, Obj** e) { return fmpq_is_one(c.get()) ? e : nTimes(Num(c), e); }

QNum Integer(const fmpz_t v) {
  QNum q;
  fmpz_set(fmpq_numref(q.get()), v);
  return q;
}

// a / b for a non-zero integer b.
QNum Ratio(const QNum& a, slong b) {
  QNum q;
  fmpq_set_si(q.get(), b, 1);
  fmpq_div(q.get(), a.get(), q.get());
  return q;
}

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

// num/den (den not zero) as a person writes it: c * P / (s1^e1 * s2^e2 ...), P and each s_j
// a primitive integer polynomial with a positive lead, the s_j the square-free factors of den
// (expanded), the rational c's numerator a factor above and its denominator one below.
Obj** FractionTree(const QPoly& num, const QPoly& den, Obj** x) {
  if (num.IsZero()) return nZero();
  QPoly n, d, g;
  fmpq_poly_gcd(g.get(), num.get(), den.get());
  fmpq_poly_div(n.get(), num.get(), g.get());
  fmpq_poly_div(d.get(), den.get(), g.get());
  QNum cn, cd, c;
  fmpq_poly_content(cn.get(), n.get());
  fmpq_poly_scalar_div_fmpq(n.get(), n.get(), cn.get());
  if (fmpz_sgn(fmpq_poly_numref(n.get()) + n.Degree()) < 0) {
    fmpq_poly_neg(n.get(), n.get());
    fmpq_neg(cn.get(), cn.get());
  }
  fmpq_poly_content(cd.get(), d.get());
  fmpq_poly_scalar_div_fmpq(d.get(), d.get(), cd.get());
  if (fmpz_sgn(fmpq_poly_numref(d.get()) + d.Degree()) < 0) {
    fmpq_poly_neg(d.get(), d.get());
    fmpq_neg(cd.get(), cd.get());
  }
  fmpq_div(c.get(), cn.get(), cd.get());
  const bool negative = fmpq_sgn(c.get()) < 0;
  fmpq_abs(c.get(), c.get());
  QNum numerator;
  fmpz_set(fmpq_numref(numerator.get()), fmpq_numref(c.get()));
  Obj** top = n.Degree() == 0 ? Num(numerator)
              : fmpz_is_one(fmpq_numref(c.get())) ? Poly(n, x)
                                                  : nTimes(Num(numerator), Poly(n, x));
  std::vector<ObjHolder> below;
  if (!fmpz_is_one(fmpq_denref(c.get()))) {
    QNum denominator;
    fmpz_set(fmpq_numref(denominator.get()), fmpq_denref(c.get()));
    below.emplace_back(Num(denominator));
  }
  if (d.Degree() > 0) {
    fmpz_poly_t z;
    fmpz_poly_init(z);
    fmpq_poly_get_numerator(z, d.get());
    fmpz_poly_factor_t fac;
    fmpz_poly_factor_init(fac);
    fmpz_poly_factor_squarefree(fac, z);
    for (slong i = 0; i < fac->num; ++i) {
      QPoly s;
      fmpq_poly_set_fmpz_poly(s.get(), fac->p + i);
      if (fmpz_sgn(fmpq_poly_numref(s.get()) + s.Degree()) < 0) fmpq_poly_neg(s.get(), s.get());
      Obj** base = Poly(s, x);
      below.emplace_back(fac->exp[i] == 1 ? base : nPower(base, NewInt(static_cast<int32_t>(fac->exp[i]))));
    }
    fmpz_poly_factor_clear(fac);
    fmpz_poly_clear(z);
  }
  Obj** result = top;
  if (below.size() == 1) {
    result = nDiv(top, below[0].release());
  } else if (below.size() > 1) {
    ObjHolder product(NewNary(KindCode(oKind::Product), static_cast<int32_t>(below.size())));
    for (size_t i = 0; i < below.size(); ++i) SetObj(product.get(), static_cast<int32_t>(i), below[i].release());
    result = nDiv(top, product.release());
  }
  return negative ? nNegate(result) : result;
}

// The square root of a non-negative rational, simplified (sqrt 12 = 2 sqrt 3).
Obj** RationalSqrt(const fmpq* q) {
  QNum k;
  fmpz_t d;
  fmpz_init(d);
  SquareFreeSplit(q, &k, d);
  QNum dq = Integer(d);
  fmpz_clear(d);
  if (fmpq_is_one(dq.get())) return Num(k);
  Obj** root = nSqrt(Num(dq));
  return fmpq_is_one(k.get()) ? root : nTimes(Num(k), root);
}

// Q(sqrt d) for a square-free integer d (not 1): theta = sqrt d, the positive root when d > 0.
NumberField* QuadraticField(const fmpz_t d) {
  QPoly m;
  fmpq_poly_set_coeff_si(m.get(), 2, 1);
  fmpz_t negated;
  fmpz_init(negated);
  fmpz_neg(negated, d);
  fmpq_poly_set_coeff_fmpz(m.get(), 0, negated);
  fmpz_clear(negated);
  QNum dq = Integer(d);
  if (fmpz_sgn(d) < 0) return new NumberField(m, -1, nSqrt(Num(dq)));
  return new NumberField(m, 1, nSqrt(Num(dq)));
}

// Q itself as a field of degree 1 (theta = 1).
NumberField* RationalField() {
  QPoly m;
  fmpq_poly_set_coeff_si(m.get(), 1, 1);
  fmpq_poly_set_coeff_si(m.get(), 0, -1);
  return new NumberField(m, 0, NewInt(1));
}

// The square root of a positive element e of k as a tree: a rational root, a monomial
// c theta^(2j), a denested sqrt(a + b sqrt d) = sqrt x + sqrt y where a^2 - b^2 d is a square,
// or the root of e's tree.
Obj** SqrtTree(const NumberField& k, const QPoly& e) {
  if (e.Degree() <= 0) {
    QNum c = Coefficient(e, 0);
    return RationalSqrt(c.get());
  }
  const int32_t top = e.Degree();
  bool monomial = true;
  for (int32_t i = 0; i < top && monomial; ++i) monomial = fmpq_is_zero(Coefficient(e, i).get());
  if (monomial && top % 2 == 0) {
    QPoly power;
    fmpq_poly_set_coeff_si(power.get(), top / 2, 1);
    const int32_t sign = k.Sign(k.Reduce(power));
    if (sign == 1 || sign == -1) {
      QNum c = Coefficient(e, top);
      Obj** thetaPower = top == 2 ? DupObj(k.ThetaTree()) : nPower(DupObj(k.ThetaTree()), NewInt(top / 2));
      Obj** product = nTimes(RationalSqrt(c.get()), thetaPower);
      return sign < 0 ? nNegate(product) : product;
    }
  }
  const QPoly& m = k.Modulus();
  if (m.Degree() == 2 && fmpq_is_zero(Coefficient(m, 1).get())) {
    QNum a = Coefficient(e, 0), b = Coefficient(e, 1), d = Coefficient(m, 0), n, t;
    fmpq_neg(d.get(), d.get());
    // sqrt(b sqrt d) = sqrt b * d^(1/4) for b > 0 (e is positive).
    if (fmpq_is_zero(a.get()) && fmpq_sgn(b.get()) > 0 && fmpq_sgn(d.get()) > 0)
      return nTimes(RationalSqrt(b.get()), nRoot(Num(d), NewInt(4)));
    fmpq_mul(n.get(), a.get(), a.get());
    fmpq_mul(t.get(), b.get(), b.get());
    fmpq_mul(t.get(), t.get(), d.get());
    fmpq_sub(n.get(), n.get(), t.get());
    if (fmpq_sgn(n.get()) >= 0 && fmpz_is_square(fmpq_numref(n.get())) && fmpz_is_square(fmpq_denref(n.get()))) {
      QNum r, x1, x2;
      fmpz_sqrt(fmpq_numref(r.get()), fmpq_numref(n.get()));
      fmpz_sqrt(fmpq_denref(r.get()), fmpq_denref(n.get()));
      fmpq_add(x1.get(), a.get(), r.get());
      fmpq_div_2exp(x1.get(), x1.get(), 1);
      fmpq_sub(x2.get(), a.get(), r.get());
      fmpq_div_2exp(x2.get(), x2.get(), 1);
      if (fmpq_sgn(x1.get()) >= 0 && fmpq_sgn(x2.get()) >= 0) {
        Obj** second = RationalSqrt(x2.get());
        return fmpq_sgn(b.get()) < 0 ? nMinus(RationalSqrt(x1.get()), second) : nPlus(RationalSqrt(x1.get()), second);
      }
    }
  }
  return nSqrt(k.Tree(e));
}

// The integral of n / q over k, q = x^2 + p x + r monic and square-free, deg n <= 1: half the
// linear coefficient times ln q, then by the sign of 4r - p^2 an arctangent or two logarithms.
// False when that sign cannot be decided.
bool QuadraticLogK(const NumberField& k, const KPoly& n, const KPoly& q, Obj** x, Terms& terms) {
  QPoly b = KDegree(n) >= 1 ? n[1] : QPoly();
  QPoly c = KDegree(n) >= 0 ? n[0] : QPoly();
  const QPoly& p = q[1];
  const QPoly& r = q[0];
  QNum half;
  fmpq_set_si(half.get(), 1, 2);
  const QPoly halfB = k.Mul(b, NumberField::Rational(half.get()));
  if (!b.IsZero()) terms.Add(nTimes(k.Tree(halfB), Ln(KTree(k, q, x))));
  QPoly kk;
  fmpq_poly_sub(kk.get(), c.get(), k.Mul(halfB, p).get());
  if (kk.IsZero()) return true;
  QPoly delta, four;
  fmpq_poly_scalar_mul_si(four.get(), r.get(), 4);
  fmpq_poly_sub(delta.get(), four.get(), k.Mul(p, p).get());
  const int32_t sign = k.Sign(delta);
  KPoly twoXp{p, QPoly()};
  fmpq_poly_set_si(twoXp[1].get(), 2);
  if (sign == 1) {
    ObjHolder root(SqrtTree(k, delta));
    QPoly twoK;
    fmpq_poly_scalar_mul_si(twoK.get(), kk.get(), 2);
    Obj** arg = nDiv(KTree(k, twoXp, x), DupObj(root.get()));
    terms.Add(nDiv(nTimes(k.Tree(twoK), Arctan(arg)), root.release()));
    return true;
  }
  if (sign == -1) {
    QPoly negated;
    fmpq_poly_neg(negated.get(), delta.get());
    ObjHolder root(SqrtTree(k, negated));
    Obj** below = Ln(nMinus(KTree(k, twoXp, x), DupObj(root.get())));
    Obj** above = Ln(nPlus(KTree(k, twoXp, x), DupObj(root.get())));
    terms.Add(nDiv(nTimes(k.Tree(kk), nMinus(below, above)), root.release()));
    return true;
  }
  return false;
}

// The integral of c/f (f monic over Q, deg c < deg f) over k where f is the product of the
// monic factors given, each of degree 1 or 2 over k and pairwise coprime: partial fractions
// over k, then logarithms and arctangents.
bool SplitLogs(const NumberField& k, const QPoly& c, const std::vector<KPoly>& factors, Obj** x, Terms& terms) {
  const KPoly top = KFromQ(c);
  for (size_t i = 0; i < factors.size(); ++i) {
    oTakeABreath();
    KPoly others{QPoly()};
    fmpq_poly_one(others[0].get());
    for (size_t j = 0; j < factors.size(); ++j)
      if (j != i) others = KMul(k, others, factors[j]);
    // The numerator over factor i: c times the inverse of the others modulo factor i.
    KPoly s, t, g, q, n;
    KXGcd(k, others, factors[i], &s, &t, &g);
    if (KDegree(g) != 0) return false;
    KDivRem(k, KMul(k, top, s), factors[i], &q, &n);
    if (n.empty()) continue;
    if (KDegree(factors[i]) == 1) {
      terms.Add(nTimes(k.Tree(n[0]), Ln(KTree(k, factors[i], x))));
    } else if (!QuadraticLogK(k, n, factors[i], x, terms)) {
      return false;
    }
  }
  return true;
}

// Hermite's reduction of c / f^j (f irreducible and monic, deg c < deg f) for j >= 2: with
// u f + v f' = 1, c = s f + t f' where t = c v mod f, and
//   integral of c/f^j = -t / ((j-1) f^(j-1)) + integral of (s + t'/(j-1)) / f^(j-1).
// The rational term is added to ratNum/ratDen; the numerator over f^(j-1) is returned.
QPoly ReduceOnce(const QPoly& c, const QPoly& f, int32_t j, QPoly* ratNum, QPoly* ratDen) {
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
    QPoly top(t), below, sum;
    fmpq_poly_scalar_div_si(top.get(), top.get(), -(j - 1));
    fmpq_poly_pow(below.get(), f.get(), static_cast<ulong>(j - 1));
    // ratNum/ratDen + top/below.
    fmpq_poly_mul(sum.get(), ratNum->get(), below.get());
    fmpq_poly_mul(top.get(), top.get(), ratDen->get());
    fmpq_poly_add(ratNum->get(), sum.get(), top.get());
    fmpq_poly_mul(ratDen->get(), ratDen->get(), below.get());
    QPoly common;
    fmpq_poly_gcd(common.get(), ratNum->get(), ratDen->get());
    fmpq_poly_div(ratNum->get(), ratNum->get(), common.get());
    fmpq_poly_div(ratDen->get(), ratDen->get(), common.get());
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
    // k/f = 4k/((2x + b)^2 + s^2): 2k/s * arctan((2x + b)/s), s = sqrt(4c - b^2).
    QNum negated;
    fmpq_neg(negated.get(), disc.get());
    ObjHolder root(RationalSqrt(negated.get()));
    QNum twoK;
    fmpq_mul_si(twoK.get(), k.get(), 2);
    // A rational root divides into the argument: arctan((x + 1)/2), not arctan((2x + 2)/4).
    QNum rationalRoot;
    const bool rational = ReadExactNumber(root.get(), &rationalRoot);
    QPoly one;
    fmpq_poly_set_fmpq(one.get(), rationalRoot.get());
    Obj** arg = rational ? FractionTree(twoXb, one, x) : nDiv(Poly(twoXb, x), DupObj(root.get()));
    terms.Add(nDiv(nTimes(Num(twoK), Arctan(arg)), root.release()));
    return;
  }
  // Real irrational roots: k/s * (ln(2x + b - s) - ln(2x + b + s)), s = sqrt(b^2 - 4c), whose
  // derivative is k/s * 4s/((2x + b)^2 - s^2) = k/f. Both arguments are scaled by the lead of
  // the primitive form, which changes only the constant.
  ObjHolder root(RationalSqrt(disc.get()));
  QNum scaledDisc;
  fmpq_mul(scaledDisc.get(), disc.get(), lead.get());
  fmpq_mul(scaledDisc.get(), scaledDisc.get(), lead.get());
  ObjHolder scaledRoot(RationalSqrt(scaledDisc.get()));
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

// The square-free part of p, monic.
QPoly SquareFreePart(const QPoly& p) {
  QPoly dp, g, out;
  fmpq_poly_derivative(dp.get(), p.get());
  fmpq_poly_gcd(g.get(), p.get(), dp.get());
  fmpq_poly_div(out.get(), p.get(), g.get());
  fmpq_poly_make_monic(out.get(), out.get());
  return out;
}

// k's conjugate of a polynomial over Q(sqrt d): theta -> -theta in each coefficient.
KPoly Conjugate(const KPoly& a) {
  KPoly out(a);
  for (QPoly& c : out) {
    QNum b = Coefficient(c, 1);
    fmpq_neg(b.get(), b.get());
    fmpq_poly_set_coeff_fmpq(c.get(), 1, b.get());
  }
  return out;
}

// Rioboo's conversion of i ln((A + iB)/(A - iB)) into arctangents of polynomials over a real
// field k (A and B coprime, B non-zero): the arguments of 2 arctan(.) whose sum has the same
// derivative. The arctangent of a quotient would jump where its denominator vanishes.
bool LogToAtan(const NumberField& k, KPoly a, KPoly b, std::vector<KPoly>* args) {
  for (int32_t guard = 0; guard < 2 * kMaxDenominatorDegree + 4; ++guard) {
    oTakeABreath();
    if (b.empty()) return false;
    KPoly q, r;
    KDivRem(k, a, b, &q, &r);
    if (r.empty()) {
      args->push_back(q);
      return true;
    }
    if (KDegree(a) < KDegree(b)) {
      KPoly negated = KSub({}, b);
      b = a;
      a = negated;
      continue;
    }
    // B D - A C = G, G = 1 for coprime A and B.
    KPoly d, c, g;
    KXGcd(k, b, KSub({}, a), &d, &c, &g);
    if (KDegree(g) != 0) return false;
    args->push_back(KAdd(KMul(k, a, d), KMul(k, b, c)));
    a = d;
    b = c;
  }
  return false;
}

// The integral of c/f (f monic irreducible) when the Rothstein-Trager resultant's square-free
// part g is quadratic with roots alpha = a +- s sqrt d: f splits over Q(sqrt d) into
// v = gcd(c - alpha f', f) and its conjugate, and the integral is
// alpha ln v + conj(alpha) ln conj(v). For d > 0 that is a ln f + s sqrt d (ln v - ln conj v);
// for d < 0, with v = A + i B, a ln f plus arctangents of polynomials (Rioboo).
bool QuadraticFieldLogs(const QPoly& c, const QPoly& f, const QPoly& g, Obj** x, Obj** pTree, Terms& terms) {
  QNum g2 = Coefficient(g, 2), g1 = Coefficient(g, 1), g0 = Coefficient(g, 0);
  // alpha = a +- sqrt(w), w = (g1^2 - 4 g2 g0) / (4 g2^2) = s^2 d.
  QNum a, w, t;
  fmpq_div(a.get(), g1.get(), g2.get());
  a = Ratio(a, -2);
  fmpq_mul(w.get(), g1.get(), g1.get());
  fmpq_mul(t.get(), g2.get(), g0.get());
  fmpq_mul_si(t.get(), t.get(), 4);
  fmpq_sub(w.get(), w.get(), t.get());
  fmpq_mul(t.get(), g2.get(), g2.get());
  fmpq_mul_si(t.get(), t.get(), 4);
  fmpq_div(w.get(), w.get(), t.get());
  QNum s;
  fmpz_t d;
  fmpz_init(d);
  SquareFreeSplit(w.get(), &s, d);
  std::unique_ptr<NumberField> field(QuadraticField(d));
  const bool real = fmpz_sgn(d) > 0;
  const bool unit = fmpz_is_pm1(d);
  fmpz_abs(d, d);
  std::unique_ptr<NumberField> realField(unit ? RationalField() : QuadraticField(d));
  fmpz_clear(d);
  if (real && unit) return false;  // g would have rational roots
  const NumberField& k = *field;
  QPoly alpha = NumberField::Rational(a.get());
  fmpq_poly_set_coeff_fmpq(alpha.get(), 1, s.get());
  KPoly df = KDerivative(KFromQ(f));
  KPoly v, unusedS, unusedT;
  KXGcd(k, KSub(KFromQ(c), KScale(k, df, alpha)), KFromQ(f), &unusedS, &unusedT, &v);
  if (2 * KDegree(v) != f.Degree()) return false;
  if (!fmpq_is_zero(a.get())) terms.Add(Scaled(a, Ln(DupObj(pTree))));
  if (real) {
    QPoly sTheta;
    fmpq_poly_set_coeff_fmpq(sTheta.get(), 1, s.get());
    Obj** difference = nMinus(Ln(KTree(k, v, x)), Ln(KTree(k, Conjugate(v), x)));
    terms.Add(nTimes(k.Tree(sTheta), difference));
    return true;
  }
  // v = A + i B with B's coefficients multiples of sqrt|d| = theta' in the real field.
  const NumberField& r = *realField;
  KPoly ra, rb;
  for (const QPoly& coefficient : v) {
    ra.push_back(NumberField::Rational(Coefficient(coefficient, 0).get()));
    QNum b = Coefficient(coefficient, 1);
    rb.push_back(unit ? NumberField::Rational(b.get()) : QPoly());
    if (!unit) fmpq_poly_set_coeff_fmpq(rb.back().get(), 1, b.get());
  }
  auto trim = [](KPoly* p) {
    while (!p->empty() && p->back().IsZero()) p->pop_back();
  };
  trim(&ra);
  trim(&rb);
  std::vector<KPoly> args;
  if (!LogToAtan(r, ra, rb, &args)) return false;
  // Each 2 arctan(arg) times s sqrt|d|.
  QPoly factor = unit ? NumberField::Rational(s.get()) : QPoly();
  if (!unit) fmpq_poly_set_coeff_fmpq(factor.get(), 1, s.get());
  fmpq_poly_scalar_mul_si(factor.get(), factor.get(), 2);
  for (const KPoly& arg : args) terms.Add(nTimes(r.Tree(factor), Arctan(KTree(r, arg, x))));
  return true;
}

// The real cube root of a rational, negative for a negative one.
Obj** RationalCubeRoot(const QNum& v) {
  QNum magnitude;
  fmpq_abs(magnitude.get(), v.get());
  Obj** root = nRoot(Num(magnitude), NewInt(3));
  return fmpq_sgn(v.get()) < 0 ? nNegate(root) : root;
}

// The real root of a depressed cubic y^3 + p y + q with one real root (D = q^2/4 + p^3/27 > 0)
// by Cardano's formula: cbrt(u + sqrt D) + cbrt(u - sqrt D), u = -q/2. A radicand that is
// negative is written as minus the cube root of its negation, so every root is of a positive
// number.
Obj** CardanoRoot(const QNum& p, const QNum& q, const QNum& disc) {
  const QNum u = Ratio(q, -2);
  if (fmpq_is_zero(p.get())) return RationalCubeRoot(Ratio(q, -1));
  // u + sqrt D < 0 exactly when u < 0 and u^2 > D; u - sqrt D < 0 when u < 0 or u^2 < D.
  QNum u2;
  fmpq_mul(u2.get(), u.get(), u.get());
  const int32_t compare = fmpq_cmp(u2.get(), disc.get());
  const bool plusNegative = fmpq_sgn(u.get()) < 0 && compare > 0;
  const bool minusNegative = fmpq_sgn(u.get()) < 0 || compare < 0;
  ObjHolder root(RationalSqrt(disc.get()));
  Obj** first = plusNegative ? nMinus(Num(Ratio(u, -1)), DupObj(root.get())) : nPlus(Num(u), DupObj(root.get()));
  Obj** firstRoot = nRoot(first, NewInt(3));
  if (plusNegative) firstRoot = nNegate(firstRoot);
  Obj** second = minusNegative ? nMinus(DupObj(root.get()), Num(u)) : nMinus(Num(u), DupObj(root.get()));
  Obj** secondRoot = nRoot(second, NewInt(3));
  return minusNegative ? nMinus(firstRoot, secondRoot) : nPlus(firstRoot, secondRoot);
}

// The integral of c/f for an irreducible cubic f with three real roots, where radicals would
// need complex numbers: the roots in trigonometric form, y_k = m cos(phi/3 - 2 pi k/3) with
// m = 2 sqrt(-p/3) and phi = arccos(3q/(2p) sqrt(-3/p)) for the depressed y^3 + p y + q, and the
// sum over them of A(r_k) ln(x - r_k), A = c/f' computed once in Q[t]/(f).
bool ThreeRealRootLogs(const QPoly& c, const QPoly& f, const QNum& p, const QNum& q, const QNum& a2, Obj** x,
                       Terms& terms) {
  QPoly df, a;
  fmpq_poly_derivative(df.get(), f.get());
  {
    NumberField k(f, -1, NewInt(0));
    a = k.Mul(k.Reduce(c), k.Inv(k.Reduce(df)));
  }
  QNum mSquare, w, s;
  mSquare = Ratio(p, -3);
  fmpq_mul_si(w.get(), q.get(), 3);
  fmpq_div(w.get(), w.get(), p.get());
  w = Ratio(w, 2);
  s = Ratio(p, -1);
  fmpq_inv(s.get(), s.get());
  fmpq_mul_si(s.get(), s.get(), 3);
  for (int32_t k = 0; k < 3; ++k) {
    Obj** phi = nFFcall(NewPredef(kPredefArccos), nTimes(Num(w), RationalSqrt(s.get())));
    Obj** angle = nDiv(phi, NewInt(3));
    if (k > 0) angle = nMinus(angle, nDiv(nTimes(NewInt(2 * k), NewPredef(kPredefPi)), NewInt(3)));
    Obj** root = nTimes(NewInt(2), RationalSqrt(mSquare.get()), nFFcall(NewPredef(kPredefCos), angle));
    if (!fmpq_is_zero(a2.get())) root = nMinus(root, Num(Ratio(a2, 3)));
    NumberField field(f, -1, root);
    terms.Add(nTimes(field.Tree(a), Ln(nMinus(DupObj(x), DupObj(field.ThetaTree())))));
  }
  return true;
}

// The integral of c/f for an irreducible cubic f with one real root r (written by Cardano's
// formula): over Q(r), f = (x - r)(x^2 + (r + a2) x + r^2 + a2 r + a1).
bool CubicLogs(const QPoly& c, const QPoly& f, Obj** x, Terms& terms) {
  QNum a2 = Coefficient(f, 2), a1 = Coefficient(f, 1), a0 = Coefficient(f, 0);
  // x = y - a2/3: y^3 + p y + q.
  QNum p, q, t;
  fmpq_mul(t.get(), a2.get(), a2.get());
  fmpq_sub(p.get(), a1.get(), Ratio(t, 3).get());
  fmpq_mul(t.get(), t.get(), a2.get());
  fmpq_mul_si(t.get(), t.get(), 2);
  fmpq_add(q.get(), Ratio(t, 27).get(), a0.get());
  fmpq_mul(t.get(), a2.get(), a1.get());
  fmpq_sub(q.get(), q.get(), Ratio(t, 3).get());
  QNum disc, p3;
  fmpq_mul(disc.get(), q.get(), q.get());
  disc = Ratio(disc, 4);
  fmpq_mul(p3.get(), p.get(), p.get());
  fmpq_mul(p3.get(), p3.get(), p.get());
  fmpq_add(disc.get(), disc.get(), Ratio(p3, 27).get());
  if (fmpq_sgn(disc.get()) < 0) return ThreeRealRootLogs(c, f, p, q, a2, x, terms);
  if (fmpq_is_zero(disc.get())) return false;  // a repeated root: f would not be irreducible
  Obj** root = CardanoRoot(p, q, disc);
  if (!fmpq_is_zero(a2.get())) root = nMinus(root, Num(Ratio(a2, 3)));
  NumberField k(f, 0, root);
  const QPoly theta = NumberField::Theta();
  KPoly linear{k.Reduce(theta), NumberField::Rational(QNum().get())};
  fmpq_poly_neg(linear[0].get(), linear[0].get());
  fmpq_poly_one(linear[1].get());
  KPoly quadratic(3);
  QPoly t1;
  fmpq_poly_set_fmpq(t1.get(), a2.get());
  fmpq_poly_add(quadratic[1].get(), theta.get(), t1.get());
  quadratic[0] = k.Reduce(k.Mul(theta, quadratic[1]));
  QPoly a1p = NumberField::Rational(a1.get());
  fmpq_poly_add(quadratic[0].get(), quadratic[0].get(), a1p.get());
  fmpq_poly_one(quadratic[2].get());
  if (!KEqual(KMul(k, linear, quadratic), KFromQ(f))) return false;
  return SplitLogs(k, c, {linear, quadratic}, x, terms);
}

// The rational roots of p.
std::vector<QNum> RationalRoots(const QPoly& p) {
  std::vector<QNum> roots;
  QNum unit;
  std::vector<QFactor> factors;
  FactorOverQ(p, true, &unit, &factors);
  for (const QFactor& f : factors) {
    if (f.f.Degree() != 1) continue;
    roots.push_back(Coefficient(f.f, 0));
    fmpq_neg(roots.back().get(), roots.back().get());
  }
  return roots;
}

// The integral of c/f for an irreducible quartic f that splits into two quadratics over a real
// quadratic field: with x = y - a3/4, y^4 + p y^2 + q y + r = (y^2 + s y + t)(y^2 - s y + t')
// where S = s^2 is a root of the resolvent cubic S^3 + 2p S^2 + (p^2 - 4r) S - q^2. A rational
// root S > 0 gives the field Q(sqrt S); S = 0 (q = 0) gives y^2 + (p +- sqrt(p^2 - 4r))/2.
bool QuarticLogs(const QPoly& c, const QPoly& f, Obj** x, Terms& terms) {
  QNum a3 = Coefficient(f, 3);
  QPoly shift, g;
  fmpq_poly_set_coeff_si(shift.get(), 1, 1);
  QNum back = Ratio(a3, -4);
  fmpq_poly_set_coeff_fmpq(shift.get(), 0, back.get());
  fmpq_poly_compose(g.get(), f.get(), shift.get());
  QNum p = Coefficient(g, 2), q = Coefficient(g, 1), r = Coefficient(g, 0);
  QPoly resolvent;
  QNum t;
  fmpq_poly_set_coeff_si(resolvent.get(), 3, 1);
  fmpq_mul_si(t.get(), p.get(), 2);
  fmpq_poly_set_coeff_fmpq(resolvent.get(), 2, t.get());
  fmpq_mul(t.get(), p.get(), p.get());
  QNum r4;
  fmpq_mul_si(r4.get(), r.get(), 4);
  fmpq_sub(t.get(), t.get(), r4.get());
  fmpq_poly_set_coeff_fmpq(resolvent.get(), 1, t.get());
  fmpq_mul(t.get(), q.get(), q.get());
  fmpq_neg(t.get(), t.get());
  fmpq_poly_set_coeff_fmpq(resolvent.get(), 0, t.get());
  // y = x + a3/4 as a polynomial over the field.
  QNum forward = Ratio(a3, 4);
  for (const QNum& s2 : RationalRoots(resolvent)) {
    QNum w;
    if (fmpq_sgn(s2.get()) > 0) {
      w = s2;
    } else if (fmpq_is_zero(s2.get()) && fmpq_is_zero(q.get())) {
      fmpq_mul(w.get(), p.get(), p.get());
      fmpq_sub(w.get(), w.get(), r4.get());
      if (fmpq_sgn(w.get()) <= 0) continue;
    } else {
      continue;
    }
    QNum scale;
    fmpz_t d;
    fmpz_init(d);
    SquareFreeSplit(w.get(), &scale, d);
    if (fmpz_is_one(d)) {
      fmpz_clear(d);
      continue;
    }
    std::unique_ptr<NumberField> field(QuadraticField(d));
    QNum dq = Integer(d);
    fmpz_clear(d);
    const NumberField& k = *field;
    // Coefficients of y^1 and y^0 in each factor.
    QPoly lin1, lin2, c1, c2;
    if (fmpq_sgn(s2.get()) > 0) {
      // s = scale theta; q/s = q theta / (scale d).
      fmpq_poly_set_coeff_fmpq(lin1.get(), 1, scale.get());
      fmpq_poly_neg(lin2.get(), lin1.get());
      QNum base, qs;
      fmpq_add(base.get(), p.get(), s2.get());
      base = Ratio(base, 2);
      fmpq_mul(qs.get(), scale.get(), dq.get());
      fmpq_div(qs.get(), q.get(), qs.get());
      qs = Ratio(qs, 2);
      fmpq_poly_set_coeff_fmpq(c1.get(), 0, base.get());
      fmpq_poly_set_coeff_fmpq(c2.get(), 0, base.get());
      QNum negated;
      fmpq_neg(negated.get(), qs.get());
      fmpq_poly_set_coeff_fmpq(c1.get(), 1, negated.get());
      fmpq_poly_set_coeff_fmpq(c2.get(), 1, qs.get());
    } else {
      QNum half = Ratio(p, 2), halfScale = Ratio(scale, 2), negated;
      fmpq_neg(negated.get(), halfScale.get());
      fmpq_poly_set_coeff_fmpq(c1.get(), 0, half.get());
      fmpq_poly_set_coeff_fmpq(c1.get(), 1, halfScale.get());
      fmpq_poly_set_coeff_fmpq(c2.get(), 0, half.get());
      fmpq_poly_set_coeff_fmpq(c2.get(), 1, negated.get());
    }
    // (x + a3/4)^2 + l (x + a3/4) + c.
    auto factor = [&](const QPoly& l, const QPoly& c0) {
      const QPoly h = NumberField::Rational(forward.get());
      KPoly y{h, QPoly()};
      fmpq_poly_one(y[1].get());
      KPoly out = KAdd(KAdd(KMul(k, y, y), KScale(k, y, l)), KPoly{c0});
      while (!out.empty() && out.back().IsZero()) out.pop_back();
      return out;
    };
    KPoly first = factor(lin1, c1), second = factor(lin2, c2);
    if (!KEqual(KMul(k, first, second), KFromQ(f))) continue;
    return SplitLogs(k, c, {first, second}, x, terms);
  }
  return false;
}

// The logarithmic part of c/f, f monic and irreducible over Q of degree at least 3 and
// deg c < deg f, into terms; false when no exact form is found here.
bool HigherLogs(const QPoly& c, const QPoly& f, Obj** x, Obj** pTree, Terms& terms) {
  const size_t mark = terms.v.size();
  if (f.Degree() <= kMaxResultantDegree) {
    QPoly g = SquareFreePart(Resultant(c, f));
    if (g.Degree() == 1) {
      // c = r f' modulo f: r ln f.
      QNum root = Coefficient(g, 0);
      fmpq_neg(root.get(), root.get());
      terms.Add(Scaled(root, Ln(DupObj(pTree))));
      return true;
    }
    if (g.Degree() == 2 && QuadraticFieldLogs(c, f, g, x, pTree, terms)) return true;
    terms.CutTo(mark);
  }
  if (f.Degree() == 3 && CubicLogs(c, f, x, terms)) return true;
  terms.CutTo(mark);
  if (f.Degree() == 4 && QuarticLogs(c, f, x, terms)) return true;
  terms.CutTo(mark);
  return false;
}

// num/den into terms; what is left over irreducible factors without an exact logarithmic part
// is added to the fraction restNum/restDen.
void IntegrateInto(const QPoly& num, const QPoly& den, Obj** x, Terms& terms, QPoly* restNum, QPoly* restDen) {
  QPoly whole, rest;
  fmpq_poly_divrem(whole.get(), rest.get(), num.get(), den.get());
  if (!whole.IsZero()) {
    QPoly antiderivative;
    fmpq_poly_integral(antiderivative.get(), whole.get());
    terms.Add(Poly(antiderivative, x));
  }
  if (rest.IsZero()) return;
  QNum unit;
  std::vector<QFactor> factors;
  FactorOverQ(den, true, &unit, &factors);
  // The rational part goes in front of the logarithms, as one fraction.
  const size_t rationalAt = terms.v.size();
  QPoly ratNum, ratDen;
  fmpq_poly_one(ratDen.get());
  std::vector<std::vector<QPoly>> parts;
  if (!PartialFractionParts(rest, unit, factors, &parts)) {
    // Cannot happen for the irreducible factors of one polynomial; kept whole.
    fmpq_poly_set(restNum->get(), rest.get());
    fmpq_poly_set(restDen->get(), den.get());
    return;
  }
  for (size_t i = 0; i < factors.size(); ++i) {
    oTakeABreath();
    const QPoly& f = factors[i].f;
    QNum lead;
    ObjHolder pTree(Poly(Primitive(f, &lead), x));
    // Hermite: the repeated powers down to the first.
    QPoly c = parts[i][factors[i].mult - 1];
    for (int32_t j = factors[i].mult; j >= 2; --j) {
      QPoly next = ReduceOnce(c, f, j, &ratNum, &ratDen);
      fmpq_poly_add(c.get(), next.get(), parts[i][j - 2].get());
    }
    if (c.IsZero()) continue;
    if (f.Degree() == 1) {
      terms.Add(Scaled(Coefficient(c, 0), Ln(DupObj(pTree.get()))));
    } else if (f.Degree() == 2) {
      QuadraticLog(c, f, x, pTree.get(), lead, terms);
    } else if (!HigherLogs(c, f, x, pTree.get(), terms)) {
      // rest += c/f.
      QPoly t;
      fmpq_poly_mul(restNum->get(), restNum->get(), f.get());
      fmpq_poly_mul(t.get(), c.get(), restDen->get());
      fmpq_poly_add(restNum->get(), restNum->get(), t.get());
      fmpq_poly_mul(restDen->get(), restDen->get(), f.get());
    }
  }
  if (!ratNum.IsZero()) terms.v.insert(terms.v.begin() + static_cast<std::ptrdiff_t>(rationalAt), FractionTree(ratNum, ratDen, x));
}

}  // namespace

Obj** IntegrateQRational(const QPoly& num, const QPoly& den, Obj** x) {
  if (den.IsZero() || den.Degree() > kMaxDenominatorDegree) return nullptr;
  Terms terms;
  QPoly restNum, restDen;
  fmpq_poly_one(restDen.get());
  IntegrateInto(num, den, x, terms, &restNum, &restDen);
  if (!restNum.IsZero()) {
    // Nothing else integrated: the integral as it was.
    if (terms.v.empty()) return nullptr;
    terms.Add(cantdoit(DupObj(x), nDiv(Poly(restNum, x), Poly(restDen, x))));
  }
  if (terms.v.empty()) return nZero();
  std::vector<ObjHolder> held;
  for (Obj** t : terms.v) held.emplace_back(t);
  terms.v.clear();
  return SumOfTerms(held);
}

Obj** IntegrateRational(Obj** x, Obj** integrand) {
  QPoly num, den;
  if (!ReadQRational(integrand, x, &num, &den) || den.Degree() < 1) return nullptr;
  return IntegrateQRational(num, den, x);
}
