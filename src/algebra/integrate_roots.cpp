// Square roots of quadratics: an integrand rational in x and R = sqrt(Q), Q = q2 x^2 + q1 x + q0
// with rational coefficients. Every such integrand is A(x) + B(x) R with A and B rational
// (1/(c + d R) = (c - d R)/(c^2 - d^2 Q)), read exactly with FLINT. A integrates as a rational
// function; B R = C/R with C = B Q:
//  - C a polynomial P: P/R = (S R)' + lambda/R with S of degree deg P - 1, the coefficients of S
//    and lambda found from the top down, and the integral of 1/R in closed form
//    (ln(sqrt(q2) R + q2 x + q1/2)/sqrt(q2) for q2 > 0, arcsin((-2 q2 x - q1)/sqrt(q1^2 - 4 q2 q0))/
//    sqrt(-q2) for q2 < 0, which is completing the square and the hyperbolic or trigonometric
//    substitution done once for all);
//  - otherwise an Euler substitution makes C/R rational: R = sqrt(q2) (t - x) for q2 > 0, or
//    R = (x - alpha) t through a rational root alpha of Q for q2 < 0.
#include <algorithm>
#include <utility>
#include <vector>

#include "algebra/equiv.h"
#include "algebra/exact_poly.h"
#include "algebra/integrate_methods.h"
#include "core/memory.h"
#include "expr/constructors.h"
#include "expr/leaves.h"

namespace {

// A rational function num/den over the rationals, den monic.
struct RatFn {
  QPoly num, den;
  RatFn() { fmpq_poly_one(den.get()); }
  static RatFn Of(const QPoly& p) {
    RatFn r;
    r.num = p;
    return r;
  }
  bool IsZero() const { return num.IsZero(); }
  void Normalise() {
    if (num.IsZero()) {
      fmpq_poly_one(den.get());
      return;
    }
    QPoly g;
    fmpq_poly_gcd(g.get(), num.get(), den.get());
    if (g.Degree() > 0) {
      fmpq_poly_div(num.get(), num.get(), g.get());
      fmpq_poly_div(den.get(), den.get(), g.get());
    }
    QNum lead;
    fmpq_poly_get_coeff_fmpq(lead.get(), den.get(), den.Degree());
    fmpq_poly_scalar_div_fmpq(num.get(), num.get(), lead.get());
    fmpq_poly_scalar_div_fmpq(den.get(), den.get(), lead.get());
  }
};

RatFn Add(const RatFn& a, const RatFn& b) {
  RatFn r;
  QPoly t;
  fmpq_poly_mul(r.num.get(), a.num.get(), b.den.get());
  fmpq_poly_mul(t.get(), b.num.get(), a.den.get());
  fmpq_poly_add(r.num.get(), r.num.get(), t.get());
  fmpq_poly_mul(r.den.get(), a.den.get(), b.den.get());
  r.Normalise();
  return r;
}

RatFn Neg(const RatFn& a) {
  RatFn r = a;
  fmpq_poly_neg(r.num.get(), r.num.get());
  return r;
}

RatFn Mul(const RatFn& a, const RatFn& b) {
  RatFn r;
  fmpq_poly_mul(r.num.get(), a.num.get(), b.num.get());
  fmpq_poly_mul(r.den.get(), a.den.get(), b.den.get());
  r.Normalise();
  return r;
}

// 1/a; false for a = 0.
bool Inv(const RatFn& a, RatFn* out) {
  if (a.IsZero()) return false;
  out->num = a.den;
  out->den = a.num;
  out->Normalise();
  return true;
}

// a + b R in Q(x)(R), R^2 = Q.
struct Surd {
  RatFn a, b;
};

class SurdReader {
 public:
  SurdReader(Obj** x) : x_(x) {}
  bool Read(Obj** e, Surd* out) { return Element(e, out); }
  const QPoly& Q() const { return q_; }
  bool HasRoot() const { return haveQ_; }

 private:
  // Whether base is the quadratic under the root (the first one met fixes it).
  bool IsQ(Obj** base) {
    QPoly p;
    if (!ReadQPoly(base, x_, &p) || p.Degree() != 2) return false;
    if (!haveQ_) {
      q_ = p;
      haveQ_ = true;
      return true;
    }
    return fmpq_poly_equal(p.get(), q_.get()) != 0;
  }
  Surd Times(const Surd& u, const Surd& v) {
    // (a + bR)(c + dR) = ac + bdQ + (ad + bc)R
    Surd r;
    r.a = Add(Mul(u.a, v.a), Mul(Mul(u.b, v.b), RatFn::Of(q_)));
    r.b = Add(Mul(u.a, v.b), Mul(u.b, v.a));
    return r;
  }
  bool Inverse(const Surd& u, Surd* out) {
    // 1/(a + bR) = (a - bR)/(a^2 - b^2 Q)
    RatFn norm = Add(Mul(u.a, u.a), Neg(Mul(Mul(u.b, u.b), RatFn::Of(q_))));
    RatFn inv;
    if (!Inv(norm, &inv)) return false;
    out->a = Mul(u.a, inv);
    out->b = Neg(Mul(u.b, inv));
    return true;
  }
  bool Power(const Surd& u, int32_t n, Surd* out) {
    Surd base = u;
    if (n < 0 && !Inverse(u, &base)) return false;
    Surd r;
    r.a = RatFn::Of(One());
    for (int32_t k = n < 0 ? -n : n; k > 0; --k) r = Times(r, base);
    *out = std::move(r);
    return true;
  }
  static QPoly One() {
    QPoly p;
    fmpq_poly_one(p.get());
    return p;
  }
  // R^p for p odd: Q^((p - 1)/2) R.
  bool RootPower(int32_t p, Surd* out) {
    Surd root;
    root.b = RatFn::Of(One());
    return Power(root, p, out);
  }

  bool Element(Obj** e, Surd* out) {
    oCheckStack();
    if (e == nullptr) return false;
    QNum q;
    if (ReadExactNumber(e, &q)) {
      fmpq_poly_set_fmpq(out->a.num.get(), q.get());
      return true;
    }
    const uint8_t k = (*e)->type;
    if (Equivalent(e, x_)) {
      fmpq_poly_set_coeff_si(out->a.num.get(), 1, 1);
      return true;
    }
    const int32_t first = FirstSubObj(e);
    if (k == oKind::Sum || k == oKind::Product) {
      for (int32_t i = first; i < (*e)->count; ++i) {
        Surd term;
        if (!Element(SubObj(e, i), &term)) return false;
        if (i == first) {
          *out = std::move(term);
        } else if (k == oKind::Sum) {
          out->a = Add(out->a, term.a);
          out->b = Add(out->b, term.b);
        } else {
          *out = Times(*out, term);
        }
      }
      return (*e)->count > first;
    }
    if (k == oKind::Negate && (*e)->count == 1) {
      if (!Element(SubObj(e, 0), out)) return false;
      out->a = Neg(out->a);
      out->b = Neg(out->b);
      return true;
    }
    if (k == oKind::Parens && (*e)->count == 1) return Element(SubObj(e, 0), out);
    if (k == oKind::Quotient && (*e)->count == 2) {
      Surd top, bottom, inv;
      if (!Element(SubObj(e, 0), &top) || !Element(SubObj(e, 1), &bottom) || !Inverse(bottom, &inv)) return false;
      *out = Times(top, inv);
      return true;
    }
    if (k == oKind::SquareRoot && (*e)->count == 1) return IsQ(SubObj(e, 0)) && RootPower(1, out);
    if (k == oKind::Power && (*e)->count == 2) {
      int32_t p = 0, d = 0;
      if (!RationalOf(SubObj(e, 1), &p, &d)) return false;
      if (d == 1) {
        Surd base;
        return p >= -16 && p <= 16 && Element(SubObj(e, 0), &base) && Power(base, p, out);
      }
      return d == 2 && p >= -15 && p <= 15 && IsQ(SubObj(e, 0)) && RootPower(p, out);
    }
    return false;
  }

  Obj** x_;
  QPoly q_;
  bool haveQ_ = false;
};

Ex Number(const fmpq* q) { return Ex::Take(ExactNumberTree(q)); }
Ex Poly(const QPoly& p, Obj** x) { return Ex::Take(QPolyTree(p, x)); }
Ex Tree(const RatFn& r, Obj** x) {
  if (fmpq_poly_is_one(r.den.get())) return Poly(r.num, x);
  return Poly(r.num, x) / Poly(r.den, x);
}

QNum Coeff(const QPoly& p, int32_t k) {
  QNum c;
  fmpq_poly_get_coeff_fmpq(c.get(), p.get(), k);
  return c;
}

// The integral of 1/R.
Ex InverseRootIntegral(const QPoly& Q, const Ex& R, Obj** x) {
  QNum q2 = Coeff(Q, 2), q1 = Coeff(Q, 1), q0 = Coeff(Q, 0);
  QNum half;
  fmpq_div_2exp(half.get(), q1.get(), 1);
  // D = q1^2 - 4 q2 q0.
  QNum D, t;
  fmpq_mul(D.get(), q1.get(), q1.get());
  fmpq_mul(t.get(), q2.get(), q0.get());
  fmpq_mul_si(t.get(), t.get(), 4);
  fmpq_sub(D.get(), D.get(), t.get());
  if (fmpq_sgn(q2.get()) > 0) {
    // Q a square times q2: R = sqrt(q2)|x - h|, and the logarithm's argument is 0 left of h.
    if (fmpq_is_zero(D.get())) return {};
    // q2 Q = (q2 x + q1/2)^2 - D/4: with real roots (D > 0) the argument is negative left of
    // them, where the real antiderivative takes its absolute value.
    Ex root = Settle(Sqrt(Number(q2.get())));
    Ex arg = root * R + Number(q2.get()) * Ex::Copy(x) + Number(half.get());
    if (fmpq_sgn(D.get()) > 0) arg = Ex::Take(nAbs(arg.release()));
    return Fn(kIdLn, std::move(arg)) / root;
  }
  // R takes real values only for D positive.
  if (fmpq_sgn(D.get()) <= 0) return {};
  QNum minus2q2, negq2, negq1;
  fmpq_mul_si(minus2q2.get(), q2.get(), -2);
  fmpq_neg(negq2.get(), q2.get());
  fmpq_neg(negq1.get(), q1.get());
  Ex arg = (Number(minus2q2.get()) * Ex::Copy(x) + Number(negq1.get())) / Sqrt(Number(D.get()));
  return Fn(kIdArcsin, std::move(arg)) / Sqrt(Number(negq2.get()));
}

// Solves the linear system rows * v = rhs over the rationals (free unknowns 0); false when it has
// no solution.
bool Solve(std::vector<std::vector<QNum>> rows, std::vector<QNum> rhs, size_t unknowns, std::vector<QNum>* v) {
  const size_t m = rows.size();
  std::vector<size_t> pivotOf;
  size_t r = 0;
  for (size_t c = 0; c < unknowns && r < m; ++c) {
    size_t p = r;
    while (p < m && fmpq_is_zero(rows[p][c].get())) ++p;
    if (p == m) continue;
    std::swap(rows[p], rows[r]);
    std::swap(rhs[p], rhs[r]);
    for (size_t i = 0; i < m; ++i) {
      if (i == r || fmpq_is_zero(rows[i][c].get())) continue;
      QNum factor, t;
      fmpq_div(factor.get(), rows[i][c].get(), rows[r][c].get());
      for (size_t j = c; j < unknowns; ++j) {
        fmpq_mul(t.get(), factor.get(), rows[r][j].get());
        fmpq_sub(rows[i][j].get(), rows[i][j].get(), t.get());
      }
      fmpq_mul(t.get(), factor.get(), rhs[r].get());
      fmpq_sub(rhs[i].get(), rhs[i].get(), t.get());
    }
    pivotOf.push_back(c);
    ++r;
  }
  for (size_t i = r; i < m; ++i)
    if (!fmpq_is_zero(rhs[i].get())) return false;
  v->assign(unknowns, QNum());
  for (size_t i = 0; i < r; ++i) fmpq_div((*v)[pivotOf[i]].get(), rhs[i].get(), rows[i][pivotOf[i]].get());
  return true;
}

QPoly Times(const QPoly& a, const QPoly& b) {
  QPoly r;
  fmpq_poly_mul(r.get(), a.get(), b.get());
  return r;
}

// The integral of P/(Q^k R) for a polynomial P: T R/Q^k + lambda times the integral of 1/R, where
// P = T' Q + (1/2 - k) T Q' + lambda Q^k, solved for T and lambda. k = 0 is a polynomial times R^-1
// (and so, with P = B Q^j, every polynomial times an odd power of R).
Ex PolynomialOverRootPower(const QPoly& P, int32_t k, const QPoly& Q, const Ex& R, Obj** x) {
  const int32_t d = std::max(P.Degree() + 1, 2 * k);
  QPoly dQ, Qk;
  fmpq_poly_derivative(dQ.get(), Q.get());
  fmpq_poly_one(Qk.get());
  for (int32_t i = 0; i < k; ++i) Qk = Times(Qk, Q);
  QNum shift;
  fmpq_set_si(shift.get(), 1 - 2 * k, 2);
  // Column j < d + 1: the image of x^j; column d + 1: Q^k.
  const size_t unknowns = static_cast<size_t>(d + 2);
  const int32_t top = std::max({d + 1, 2 * k, P.Degree()});
  std::vector<std::vector<QNum>> rows(static_cast<size_t>(top + 1), std::vector<QNum>(unknowns));
  for (int32_t j = 0; j <= d; ++j) {
    QPoly basis, deriv, image, t;
    fmpq_poly_set_coeff_si(basis.get(), j, 1);
    fmpq_poly_derivative(deriv.get(), basis.get());
    image = Times(deriv, Q);
    t = Times(basis, dQ);
    fmpq_poly_scalar_mul_fmpq(t.get(), t.get(), shift.get());
    fmpq_poly_add(image.get(), image.get(), t.get());
    for (int32_t i = 0; i <= top; ++i) rows[static_cast<size_t>(i)][static_cast<size_t>(j)] = Coeff(image, i);
  }
  for (int32_t i = 0; i <= top; ++i) rows[static_cast<size_t>(i)][unknowns - 1] = Coeff(Qk, i);
  std::vector<QNum> rhs;
  for (int32_t i = 0; i <= top; ++i) rhs.push_back(Coeff(P, i));
  std::vector<QNum> v;
  if (!Solve(std::move(rows), std::move(rhs), unknowns, &v)) return {};
  QPoly T;
  for (int32_t j = 0; j <= d; ++j) fmpq_poly_set_coeff_fmpq(T.get(), j, v[static_cast<size_t>(j)].get());
  const QNum& lambda = v[unknowns - 1];
  Ex result;
  if (!T.IsZero()) result = k == 0 ? Poly(T, x) * R : Poly(T, x) * R / Pow(Poly(Q, x), Int(k));
  if (fmpq_is_zero(lambda.get())) return result ? result : Int(0);
  Ex J = InverseRootIntegral(Q, R, x);
  if (!J) return {};
  Ex term = Number(lambda.get()) * std::move(J);
  return result ? std::move(result) + std::move(term) : term;
}

// C = P/Q^k with k >= 0: *k and P (C's denominator is monic, Q need not be).
bool OverPowerOfQ(const RatFn& C, const QPoly& Q, QPoly* P, int32_t* k) {
  QPoly monicQ = Q, power;
  fmpq_poly_make_monic(monicQ.get(), monicQ.get());
  fmpq_poly_one(power.get());
  QNum lead = Coeff(Q, 2), scale;
  fmpq_one(scale.get());
  for (int32_t n = 0; n <= 8; ++n) {
    if (fmpq_poly_equal(power.get(), C.den.get())) {
      // C = num/monicQ^n = num q2^n/Q^n.
      *P = C.num;
      fmpq_poly_scalar_mul_fmpq(P->get(), P->get(), scale.get());
      *k = n;
      return true;
    }
    power = Times(power, monicQ);
    fmpq_mul(scale.get(), scale.get(), lead.get());
  }
  return false;
}

// The integral of C/R, C rational, by an Euler substitution: x = x(t), dx/R = w(t) dt, the
// rational integrand C(x(t)) w(t) integrated in t (x standing for t) and t put back.
Ex EulerSubstitution(IntegralSearch& s, const RatFn& C, const QPoly& Q, const Ex& R) {
  Obj** x = s.x();
  QNum q2 = Coeff(Q, 2), q1 = Coeff(Q, 1), q0 = Coeff(Q, 0);
  Ex t = Ex::Copy(x);
  Ex xOfT, weight, tOfX, scale = Int(1);
  if (fmpq_sgn(q2.get()) > 0) {
    // R = sqrt(q2) R1, R1 = sqrt(x^2 + p x + r) = t - x: x = (t^2 - r)/(p + 2t), dx/R1 = 2 dt/(p + 2t).
    QNum p, r;
    fmpq_div(p.get(), q1.get(), q2.get());
    fmpq_div(r.get(), q0.get(), q2.get());
    Ex root = Settle(Sqrt(Number(q2.get())));
    xOfT = (Pow(t, Int(2)) - Number(r.get())) / (Number(p.get()) + Int(2) * t);
    weight = Int(2) / (Number(p.get()) + Int(2) * t);
    tOfX = Ex::Copy(x) + R / root;
    scale = Int(1) / std::move(root);
  } else {
    // A rational root alpha of Q: R = (x - alpha) t, Q = |q2| (x - alpha)(beta - x),
    // x = alpha + |q2| (beta - alpha)/(|q2| + t^2), dx/R = -2 dt/(|q2| + t^2).
    QNum unit;
    std::vector<QFactor> factors;
    FactorOverQ(Q, true, &unit, &factors);
    if (factors.empty() || factors[0].f.Degree() != 1) return {};
    QNum alpha = Coeff(factors[0].f, 0), beta, m;
    fmpq_neg(alpha.get(), alpha.get());
    // beta = -q1/q2 - alpha
    fmpq_div(beta.get(), q1.get(), q2.get());
    fmpq_neg(beta.get(), beta.get());
    fmpq_sub(beta.get(), beta.get(), alpha.get());
    fmpq_neg(m.get(), q2.get());
    QNum width;
    fmpq_sub(width.get(), beta.get(), alpha.get());
    fmpq_mul(width.get(), width.get(), m.get());
    xOfT = Number(alpha.get()) + Number(width.get()) / (Number(m.get()) + Pow(t, Int(2)));
    weight = Int(-2) / (Number(m.get()) + Pow(t, Int(2)));
    tOfX = R / (Ex::Copy(x) - Number(alpha.get()));
  }
  Ex h = Settle(Subst(Tree(C, x), x, xOfT.get()) * weight);
  Ex H = s.Sub(h);
  if (!H) return {};
  return Subst(H, x, tOfX.get()) * scale;
}

}  // namespace

Ex IntegrateQuadraticRoot(IntegralSearch& s, const Ex& f) {
  Obj** x = s.x();
  SurdReader reader(x);
  Surd g;
  if (!reader.Read(f.get(), &g) || !reader.HasRoot() || g.b.IsZero()) return {};
  const QPoly& Q = reader.Q();
  Ex R = Sqrt(Poly(Q, x));
  Ex total;
  if (!g.a.IsZero()) {
    total = s.Sub(Settle(Tree(g.a, x)));
    if (!total) return {};
  }
  RatFn C = Mul(g.b, RatFn::Of(Q));
  QPoly P;
  int32_t k = 0;
  Ex part = OverPowerOfQ(C, Q, &P, &k) ? PolynomialOverRootPower(P, k, Q, R, x) : Ex();
  if (!part) part = EulerSubstitution(s, C, Q, R);
  if (!part) return {};
  return total ? std::move(total) + std::move(part) : part;
}
