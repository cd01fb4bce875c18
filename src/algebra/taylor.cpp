// Taylor polynomials: exact coefficients by arithmetic on truncated series over the rationals,
// else by the same arithmetic in floating point or by repeated differentiation, with exact
// coefficients recognised from their calculated values.
#include "algebra/taylor.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "algebra/equiv.h"
#include "algebra/exact_poly.h"
#include "algebra/number_guess.h"
#include "algebra/simplify.h"
#include "core/errors.h"
#include "core/memory.h"
#include "core/messages.h"
#include "algebra/constant_linear.h"
#include "expr/constructors.h"
#include "expr/error_obj.h"
#include "expr/leaves.h"
#include "expr/predef.h"
#include "expr/tree_ops.h"
#include "numeric/builtin_values.h"
#include "numeric/calculate.h"

namespace {

using H = ObjHolder;

// The expansion variable and point of the expansion running (the point null means 0); both
// belong to TaylorExpand's caller.
Obj** variable = nullptr;
Obj** exppnt = nullptr;

Obj** PointCopy() { return exppnt ? DupObj(exppnt) : nZero(); }

// The partial operator in the expansion variable.
Obj** PartialOp() {
  Obj** op = NewUn('p', DupObj(variable));
  SetDerivVariant(op, 'p');
  return op;
}

bool FindPartial(Obj** e, Obj** var, Obj** parent) {
  oCheckStack();
  if (e == nullptr) return false;
  if ((*e)->type == oKind::Derivative && (*e)->count >= 1 && SubObj(e, 0) && Equivalent(SubObj(e, 0), var)) {
    SetErrorNObj(parent ? parent : e);
    return true;
  }
  for (int32_t i = FirstSubObj(e); i < (*e)->count; ++i)
    if (FindPartial(SubObj(e, i), var, e)) return true;
  return false;
}


// ---- Coefficients by arithmetic on truncated series ----------------------------------------
//
// The coefficients f^(k)(p)/k! are computed by carrying, for every node, the first N Taylor
// coefficients of its value about p (in the expansion variable h = variable - p): sums add them,
// products convolve them, and each known function follows the recurrence its derivative gives
// (for exp, e' = u'e, so k e_k = sum j u_j e_(k-j)). This costs about N^2 operations a node,
// where differentiating the expression N times makes trees that double with every order. Only
// the kinds below are carried; for anything else (or a value the recurrences do not cover, such
// as the logarithm of a non-positive number) it gives up and the caller differentiates.

using Series = std::vector<double>;

enum : int32_t {
  kSeriesTan = 258, kSeriesArcTan = 274, kSeriesSinh = 288, kSeriesCosh = 289, kSeriesTanh = 290,
};

class SeriesEval {
 public:
  SeriesEval(int32_t n, double point) : n_(n), point_(point) {}

  // False when f holds something not carried.
  bool Eval(Obj** f, Series& out) {
    oCheckStack();
    out.assign(static_cast<size_t>(n_), 0.0);
    if (f == nullptr) return false;
    if (Equivalent(f, variable)) {
      out[0] = point_;
      if (n_ > 1) out[1] = 1.0;
      return true;
    }
    if (IsConstant(f, variable)) return Constant(f, out);
    const int32_t first = FirstSubObj(f);
    const int32_t count = (*f)->count - first;
    Series a, b;
    switch (static_cast<oKind>((*f)->type)) {
      case oKind::Parens:
        return count == 1 && Eval(SubObj(f, first), out);
      case oKind::Sum:
        for (int32_t i = 0; i < count; ++i) {
          if (!Eval(SubObj(f, first + i), a)) return false;
          for (int32_t k = 0; k < n_; ++k) out[At(k)] += a[At(k)];
        }
        return count > 0;
      case oKind::Negate:
        if (count == 1) {
          if (!Eval(SubObj(f, first), out)) return false;
          for (double& v : out) v = -v;
          return true;
        }
        if (count != 2 || !Eval(SubObj(f, first), out) || !Eval(SubObj(f, first + 1), a)) return false;
        for (int32_t k = 0; k < n_; ++k) out[At(k)] -= a[At(k)];
        return true;
      case oKind::Product:
        if (count < 1 || !Eval(SubObj(f, first), out)) return false;
        for (int32_t i = 1; i < count; ++i) {
          if (!Eval(SubObj(f, first + i), a)) return false;
          out = Times(out, a);
        }
        return true;
      case oKind::Quotient:
        return count == 2 && Eval(SubObj(f, first), a) && Eval(SubObj(f, first + 1), b) && Divide(a, b, out);
      case oKind::SquareRoot:
        return count == 1 && Eval(SubObj(f, first), a) && RealPower(a, 0.5, out);
      case oKind::Power:
        return count == 2 && Power(SubObj(f, first), SubObj(f, first + 1), out);
      case oKind::Call:
        return (*f)->count >= 2 && Call(PredefID(SubObj(f, 0)), SubObj(f, 1), out);
      default:
        return false;
    }
  }

 private:
  int32_t n_;
  double point_;

  static size_t At(int32_t k) { return static_cast<size_t>(k); }

  // A part free of the variable: its calculated value, when that is a finite real number.
  bool Constant(Obj** f, Series& out) {
    double v = 0;
    bool real = false;
    const int16_t err = oCatchError([&] {
      H value(Calculate(DupObj(f)));
      v = GetReal(value.get());
      real = true;
    });
    if (err != 0 || !real || !std::isfinite(v)) return false;
    out.assign(At(n_), 0.0);
    out[0] = v;
    return true;
  }

  Series One() const {
    Series one(At(n_), 0.0);
    one[0] = 1.0;
    return one;
  }

  Series Times(const Series& a, const Series& b) const {
    Series c(At(n_), 0.0);
    for (int32_t k = 0; k < n_; ++k)
      for (int32_t i = 0; i <= k; ++i) c[At(k)] += a[At(i)] * b[At(k - i)];
    return c;
  }

  bool Divide(const Series& a, const Series& b, Series& c) const {
    if (b[0] == 0.0) return false;
    for (int32_t k = 0; k < n_; ++k) {
      double v = a[At(k)];
      for (int32_t i = 1; i <= k; ++i) v -= b[At(i)] * c[At(k - i)];
      c[At(k)] = v / b[0];
    }
    return true;
  }

  // u^a for a constant a: p' u = a u' p, so k u0 p_k = sum_j (a j - (k - j)) u_j p_(k-j).
  bool RealPower(const Series& u, double a, Series& p) const {
    if (u[0] <= 0.0) return false;
    p[0] = std::pow(u[0], a);
    for (int32_t k = 1; k < n_; ++k) {
      double v = 0;
      for (int32_t j = 1; j <= k; ++j) v += (a * j - (k - j)) * u[At(j)] * p[At(k - j)];
      p[At(k)] = v / (k * u[0]);
    }
    return true;
  }

  bool Power(Obj** base, Obj** exponent, Series& out) {
    Series u, v;
    if (!Eval(base, u)) return false;
    if (IsConstant(exponent, variable)) {
      if (!Constant(exponent, v)) return false;
      const double a = v[0];
      if (a >= 0 && a <= 64 && a == std::floor(a)) {
        // Whole powers by repeated products: the base may vanish at the point.
        out.assign(At(n_), 0.0);
        out[0] = 1.0;
        for (int32_t i = 0; i < static_cast<int32_t>(a); ++i) out = Times(out, u);
        return true;
      }
      return RealPower(u, a, out);
    }
    // u^v = exp(v ln u).
    Series l;
    if (!Eval(exponent, v) || !Log(u, l)) return false;
    Exp(Times(v, l), out);
    return true;
  }

  void Exp(const Series& u, Series& e) const {
    e[0] = std::exp(u[0]);
    for (int32_t k = 1; k < n_; ++k) {
      double v = 0;
      for (int32_t j = 1; j <= k; ++j) v += j * u[At(j)] * e[At(k - j)];
      e[At(k)] = v / k;
    }
  }

  // l' u = u': k u0 l_k = k u_k - sum_(j<k) j l_j u_(k-j).
  bool Log(const Series& u, Series& l) const {
    if (u[0] <= 0.0) return false;
    l.assign(At(n_), 0.0);
    l[0] = std::log(u[0]);
    for (int32_t k = 1; k < n_; ++k) {
      double v = k * u[At(k)];
      for (int32_t j = 1; j < k; ++j) v -= j * l[At(j)] * u[At(k - j)];
      l[At(k)] = v / (k * u[0]);
    }
    return true;
  }

  // s' = u'c and c' = sign u's: sine and cosine (sign -1) or their hyperbolic kin (sign 1).
  void SinCos(const Series& u, double sign, Series& s, Series& c) const {
    s.assign(At(n_), 0.0);
    c.assign(At(n_), 0.0);
    s[0] = sign < 0 ? std::sin(u[0]) : std::sinh(u[0]);
    c[0] = sign < 0 ? std::cos(u[0]) : std::cosh(u[0]);
    for (int32_t k = 1; k < n_; ++k) {
      double vs = 0, vc = 0;
      for (int32_t j = 1; j <= k; ++j) {
        vs += j * u[At(j)] * c[At(k - j)];
        vc += j * u[At(j)] * s[At(k - j)];
      }
      s[At(k)] = vs / k;
      c[At(k)] = sign * vc / k;
    }
  }

  bool Call(int32_t id, Obj** arg, Series& out) {
    Series u, s, c;
    if (id == 0 || (*arg)->type == oKind::Matrix || !Eval(arg, u)) return false;
    switch (id) {
      case kPredefExp: Exp(u, out); return true;
      case kPredefLn: return Log(u, out);
      case kPredefLog10:
        if (!Log(u, out)) return false;
        for (double& v : out) v /= std::log(10.0);
        return true;
      case kPredefSin: SinCos(u, -1, out, c); return true;
      case kPredefCos: SinCos(u, -1, s, out); return true;
      case kSeriesTan: SinCos(u, -1, s, c); return Divide(s, c, out);
      case kSeriesSinh: SinCos(u, 1, out, c); return true;
      case kSeriesCosh: SinCos(u, 1, s, out); return true;
      case kSeriesTanh: SinCos(u, 1, s, c); return Divide(s, c, out);
      // The reciprocal functions divide 1 by their partner; a pole at the point gives up.
      case kFnCsc: SinCos(u, -1, s, c); return Divide(One(), s, out);
      case kFnSec: SinCos(u, -1, s, c); return Divide(One(), c, out);
      case kFnCot: SinCos(u, -1, s, c); return Divide(c, s, out);
      case kFnCsch: SinCos(u, 1, s, c); return Divide(One(), s, out);
      case kFnSech: SinCos(u, 1, s, c); return Divide(One(), c, out);
      case kFnCoth: SinCos(u, 1, s, c); return Divide(c, s, out);
      case kSeriesArcTan: {
        // t' = u'/(1 + u^2), integrated term by term.
        Series du(At(n_), 0.0), q(At(n_), 0.0);
        for (int32_t k = 0; k + 1 < n_; ++k) du[At(k)] = (k + 1) * u[At(k + 1)];
        Series w = Times(u, u);
        w[0] += 1.0;
        if (!Divide(du, w, q)) return false;
        out[0] = std::atan(u[0]);
        for (int32_t k = 1; k < n_; ++k) out[At(k)] = q[At(k - 1)] / k;
        return true;
      }
      case kFnArcsin:
      case kFnArccos:
      case kFnArsinh:
      case kFnArcosh:
      case kFnArtanh: return Inverse(id, u, out);
      default: return false;
    }
  }

  // The inverse sine, cosine and their hyperbolic kin have derivatives u' w^(-1/2), w = 1 - u^2,
  // u^2 + 1 or u^2 - 1 (arccos negated); the inverse hyperbolic tangent u'/(1 - u^2). The
  // product is integrated term by term from the value at the point; a point where w is not
  // positive (an end of the domain, or outside it) gives up, as does a value that is not real.
  bool Inverse(int32_t id, const Series& u, Series& out) const {
    Series du(At(n_), 0.0), q(At(n_), 0.0);
    for (int32_t k = 0; k + 1 < n_; ++k) du[At(k)] = (k + 1) * u[At(k + 1)];
    Series w = Times(u, u);
    const bool circular = id == kFnArcsin || id == kFnArccos || id == kFnArtanh;
    if (circular)
      for (double& v : w) v = -v;
    w[0] += id == kFnArcosh ? -1.0 : 1.0;
    if (id == kFnArtanh) {
      if (!Divide(du, w, q)) return false;
    } else {
      Series r(At(n_), 0.0);
      if (!RealPower(w, -0.5, r)) return false;
      q = Times(du, r);
    }
    const double u0 = u[0];
    out[0] = id == kFnArcsin   ? std::asin(u0)
             : id == kFnArccos ? std::acos(u0)
             : id == kFnArsinh ? std::asinh(u0)
             : id == kFnArcosh ? std::acosh(u0)
                               : std::atanh(u0);
    if (!std::isfinite(out[0])) return false;
    const double sign = id == kFnArccos ? -1.0 : 1.0;
    for (int32_t k = 1; k < n_; ++k) out[At(k)] = sign * q[At(k - 1)] / k;
    return true;
  }
};

// ---- Exact coefficients ----------------------------------------------------------------------
//
// The same recurrences over the rationals, for an expression whose numbers are all exact and
// whose functions are met where their values are rational: exp, sin, cos, sinh, cosh, tan,
// tanh and arctan of a part that is 0 at the point, ln of a part that is 1 there, and powers
// u^(p/q) where u's value is a rational q-th power. cos(9x) about 0 then gives 4782969/4480 x^8,
// which a double (1067.6270089285715) cannot be recognised back as. Anything else gives up and
// leaves the expansion to the floating-point series.

using QSeries = std::vector<QNum>;

// r = a / k.
void DivideBy(fmpq* r, const fmpq* a, slong k) {
  fmpz_t z;
  fmpz_init_set_si(z, k);
  fmpq_div_fmpz(r, a, z);
  fmpz_clear(z);
}

// The exact value of a part free of the variable: the number it writes, or the fraction its
// calculated value is exactly (a name defined as 1/2): the number guess's fraction is taken
// only when dividing its terms gives the very double calculated.
bool ExactConstant(Obj** e, QNum* out) {
  if (ReadExactNumber(e, out)) return true;
  double v = 0;
  bool real = false;
  const int16_t err = oCatchError([&] {
    H value(Calculate(DupObj(e)));
    v = GetReal(value.get());
    real = true;
  });
  if (err != 0 || !real || !std::isfinite(v)) return false;
  H guess(UnCalculate(NewReal(v)));
  if (!ReadExactNumber(guess.get(), out)) return false;
  const fmpz* num = fmpq_numref(out->get());
  const fmpz* den = fmpq_denref(out->get());
  if (fmpz_bits(num) > 53 || fmpz_bits(den) > 53) return false;
  return fmpz_get_d(num) / fmpz_get_d(den) == v;
}

class ExactSeriesEval {
 public:
  ExactSeriesEval(int32_t n, const QNum& point) : n_(n), point_(point) {}

  bool Eval(Obj** f, QSeries& out) {
    oCheckStack();
    out.assign(At(n_), QNum());
    if (f == nullptr) return false;
    if (Equivalent(f, variable)) {
      fmpq_set(out[0].get(), point_.get());
      if (n_ > 1) fmpq_one(out[1].get());
      return true;
    }
    if (IsConstant(f, variable)) return ExactConstant(f, &out[0]);
    const int32_t first = FirstSubObj(f);
    const int32_t count = (*f)->count - first;
    QSeries a, b;
    switch (static_cast<oKind>((*f)->type)) {
      case oKind::Parens:
        return count == 1 && Eval(SubObj(f, first), out);
      case oKind::Sum:
        for (int32_t i = 0; i < count; ++i) {
          if (!Eval(SubObj(f, first + i), a)) return false;
          for (int32_t k = 0; k < n_; ++k) fmpq_add(out[At(k)].get(), out[At(k)].get(), a[At(k)].get());
        }
        return count > 0;
      case oKind::Negate:
        if (count == 1) {
          if (!Eval(SubObj(f, first), out)) return false;
          for (QNum& v : out) fmpq_neg(v.get(), v.get());
          return true;
        }
        if (count != 2 || !Eval(SubObj(f, first), out) || !Eval(SubObj(f, first + 1), a)) return false;
        for (int32_t k = 0; k < n_; ++k) fmpq_sub(out[At(k)].get(), out[At(k)].get(), a[At(k)].get());
        return true;
      case oKind::Product:
        if (count < 1 || !Eval(SubObj(f, first), out)) return false;
        for (int32_t i = 1; i < count; ++i) {
          if (!Eval(SubObj(f, first + i), a)) return false;
          out = Times(out, a);
        }
        return true;
      case oKind::Quotient:
        if (count != 2 || !Eval(SubObj(f, first), a) || !Eval(SubObj(f, first + 1), b)) return false;
        return fmpq_is_zero(b[0].get()) ? RemovableQuotient(SubObj(f, first), SubObj(f, first + 1), out)
                                        : Divide(a, b, out);
      case oKind::SquareRoot: {
        QNum half;
        fmpq_set_si(half.get(), 1, 2);
        return count == 1 && Eval(SubObj(f, first), a) && RationalPower(a, half, out);
      }
      case oKind::Power:
        return count == 2 && Power(SubObj(f, first), SubObj(f, first + 1), out);
      case oKind::Call:
        return (*f)->count >= 2 && Call(PredefID(SubObj(f, 0)), SubObj(f, 1), out);
      default:
        return false;
    }
  }

 private:
  int32_t n_;
  QNum point_;

  static size_t At(int32_t k) { return static_cast<size_t>(k); }

  QSeries Times(const QSeries& a, const QSeries& b) const {
    QSeries c(At(n_));
    for (int32_t k = 0; k < n_; ++k)
      for (int32_t i = 0; i <= k; ++i) fmpq_addmul(c[At(k)].get(), a[At(i)].get(), b[At(k - i)].get());
    return c;
  }

  bool Divide(const QSeries& a, const QSeries& b, QSeries& c) const {
    if (fmpq_is_zero(b[0].get())) return false;
    c.assign(At(n_), QNum());
    QNum v;
    for (int32_t k = 0; k < n_; ++k) {
      fmpq_set(v.get(), a[At(k)].get());
      for (int32_t i = 1; i <= k; ++i) fmpq_submul(v.get(), b[At(i)].get(), c[At(k - i)].get());
      fmpq_div(c[At(k)].get(), v.get(), b[0].get());
    }
    return true;
  }

  // num/den where den vanishes at the point: when den's first nonzero coefficient is that of
  // (x - point)^v and num's first v coefficients are zero too, the quotient has a value there
  // (x/(e^x - 1), sin(x)/x) and its series is num's and den's, both divided by (x - point)^v. A
  // pole (num not vanishing as often) has no Taylor series.
  bool RemovableQuotient(Obj** num, Obj** den, QSeries& out) {
    oCheckStack();
    constexpr int32_t kLongestZero = 8;
    for (int32_t extra = 1; extra <= kLongestZero; extra *= 2) {
      ExactSeriesEval wider(n_ + extra, point_);
      QSeries a, b;
      if (!wider.Eval(num, a) || !wider.Eval(den, b)) return false;
      int32_t v = 0;
      while (v <= extra && fmpq_is_zero(b[At(v)].get())) ++v;
      if (v > extra) continue;
      for (int32_t k = 0; k < v; ++k)
        if (!fmpq_is_zero(a[At(k)].get())) return false;
      QSeries sa(At(n_)), sb(At(n_));
      for (int32_t k = 0; k < n_; ++k) {
        fmpq_set(sa[At(k)].get(), a[At(k + v)].get());
        fmpq_set(sb[At(k)].get(), b[At(k + v)].get());
      }
      return Divide(sa, sb, out);
    }
    return false;
  }

  // x^e when it is rational: e = p/q, x > 0 a q-th power of a rational (or x = 0 and e > 0).
  static bool RationalValue(const QNum& x, const QNum& e, QNum* out) {
    const fmpz* p = fmpq_numref(e.get());
    const fmpz* q = fmpq_denref(e.get());
    if (!fmpz_fits_si(p) || !fmpz_fits_si(q) || fmpz_get_si(q) > 64 || fmpz_cmp_si(p, 64) > 0 ||
        fmpz_cmp_si(p, -64) < 0)
      return false;
    const slong pp = fmpz_get_si(p), qq = fmpz_get_si(q);
    if (fmpq_is_zero(x.get())) {
      if (pp <= 0) return false;
      fmpq_zero(out->get());
      return true;
    }
    if (fmpq_sgn(x.get()) < 0) return false;
    fmpz_t rn, rd, back;
    fmpz_init(rn);
    fmpz_init(rd);
    fmpz_init(back);
    fmpz_root(rn, fmpq_numref(x.get()), qq);
    fmpz_pow_ui(back, rn, static_cast<ulong>(qq));
    bool exact = fmpz_equal(back, fmpq_numref(x.get()));
    fmpz_root(rd, fmpq_denref(x.get()), qq);
    fmpz_pow_ui(back, rd, static_cast<ulong>(qq));
    exact = exact && fmpz_equal(back, fmpq_denref(x.get()));
    if (exact) {
      fmpq_set_fmpz_frac(out->get(), rn, rd);
      fmpq_pow_si(out->get(), out->get(), pp);
    }
    fmpz_clear(rn);
    fmpz_clear(rd);
    fmpz_clear(back);
    return exact;
  }

  // u^a for a rational a: p' u = a u' p, so k u0 p_k = sum_j (a j - (k - j)) u_j p_(k-j).
  bool RationalPower(const QSeries& u, const QNum& a, QSeries& p) const {
    p.assign(At(n_), QNum());
    if (fmpq_is_zero(u[0].get()) || !RationalValue(u[0], a, &p[0])) return false;
    QNum v, w, t;
    for (int32_t k = 1; k < n_; ++k) {
      fmpq_zero(v.get());
      for (int32_t j = 1; j <= k; ++j) {
        fmpq_mul_si(w.get(), a.get(), j);
        fmpq_sub_si(w.get(), w.get(), k - j);
        fmpq_mul(t.get(), u[At(j)].get(), p[At(k - j)].get());
        fmpq_addmul(v.get(), w.get(), t.get());
      }
      fmpq_mul_si(t.get(), u[0].get(), k);
      fmpq_div(p[At(k)].get(), v.get(), t.get());
    }
    return true;
  }

  bool Power(Obj** base, Obj** exponent, QSeries& out) {
    QSeries u;
    QNum a;
    // e^u is exp(u).
    if (!IsConstant(exponent, variable) && (*base)->type == oKind::VarRef && PredefID(base) == kPredefE)
      return Eval(exponent, u) && Exp(u, out);
    if (!IsConstant(exponent, variable) || !ExactConstant(exponent, &a) || !Eval(base, u)) return false;
    if (fmpz_is_one(fmpq_denref(a.get())) && fmpz_sgn(fmpq_numref(a.get())) >= 0 &&
        fmpz_cmp_si(fmpq_numref(a.get()), 64) <= 0) {
      // Whole powers by repeated products: the base may vanish at the point.
      out.assign(At(n_), QNum());
      fmpq_one(out[0].get());
      for (slong i = 0; i < fmpz_get_si(fmpq_numref(a.get())); ++i) out = Times(out, u);
      return true;
    }
    return RationalPower(u, a, out);
  }

  // exp(u) with u(point) = 0: k e_k = sum j u_j e_(k-j).
  bool Exp(const QSeries& u, QSeries& e) const {
    if (!fmpq_is_zero(u[0].get())) return false;
    e.assign(At(n_), QNum());
    fmpq_one(e[0].get());
    QNum v;
    for (int32_t k = 1; k < n_; ++k) {
      fmpq_zero(v.get());
      for (int32_t j = 1; j <= k; ++j) {
        QNum t;
        fmpq_mul(t.get(), u[At(j)].get(), e[At(k - j)].get());
        fmpq_mul_si(t.get(), t.get(), j);
        fmpq_add(v.get(), v.get(), t.get());
      }
      DivideBy(e[At(k)].get(), v.get(), k);
    }
    return true;
  }

  // ln(u) with u(point) = 1: k l_k = k u_k - sum_(j<k) j l_j u_(k-j).
  bool Log(const QSeries& u, QSeries& l) const {
    if (!fmpq_is_one(u[0].get())) return false;
    l.assign(At(n_), QNum());
    QNum v, t;
    for (int32_t k = 1; k < n_; ++k) {
      fmpq_mul_si(v.get(), u[At(k)].get(), k);
      for (int32_t j = 1; j < k; ++j) {
        fmpq_mul(t.get(), l[At(j)].get(), u[At(k - j)].get());
        fmpq_mul_si(t.get(), t.get(), j);
        fmpq_sub(v.get(), v.get(), t.get());
      }
      DivideBy(l[At(k)].get(), v.get(), k);
    }
    return true;
  }

  // Sine and cosine (sign -1) or their hyperbolic kin (sign 1) of u with u(point) = 0.
  bool SinCos(const QSeries& u, int32_t sign, QSeries& s, QSeries& c) const {
    if (!fmpq_is_zero(u[0].get())) return false;
    s.assign(At(n_), QNum());
    c.assign(At(n_), QNum());
    fmpq_one(c[0].get());
    QNum vs, vc, t;
    for (int32_t k = 1; k < n_; ++k) {
      fmpq_zero(vs.get());
      fmpq_zero(vc.get());
      for (int32_t j = 1; j <= k; ++j) {
        fmpq_mul_si(t.get(), u[At(j)].get(), j);
        fmpq_addmul(vs.get(), t.get(), c[At(k - j)].get());
        fmpq_addmul(vc.get(), t.get(), s[At(k - j)].get());
      }
      DivideBy(s[At(k)].get(), vs.get(), k);
      DivideBy(c[At(k)].get(), vc.get(), sign * k);
    }
    return true;
  }

  bool Call(int32_t id, Obj** arg, QSeries& out) {
    QSeries u, s, c;
    if (id == 0 || (*arg)->type == oKind::Matrix || !Eval(arg, u)) return false;
    switch (id) {
      case kPredefExp: return Exp(u, out);
      case kPredefLn: return Log(u, out);
      case kPredefSin: return SinCos(u, -1, out, c);
      case kPredefCos: return SinCos(u, -1, s, out);
      case kSeriesTan: return SinCos(u, -1, s, c) && Divide(s, c, out);
      case kSeriesSinh: return SinCos(u, 1, out, c);
      case kSeriesCosh: return SinCos(u, 1, s, out);
      case kSeriesTanh: return SinCos(u, 1, s, c) && Divide(s, c, out);
      case kSeriesArcTan: {
        // t' = u'/(1 + u^2), integrated term by term; t(point) = arctan 0 = 0.
        if (!fmpq_is_zero(u[0].get())) return false;
        QSeries du(At(n_)), q;
        for (int32_t k = 0; k + 1 < n_; ++k) fmpq_mul_si(du[At(k)].get(), u[At(k + 1)].get(), k + 1);
        QSeries w = Times(u, u);
        fmpq_add_si(w[0].get(), w[0].get(), 1);
        if (!Divide(du, w, q)) return false;
        out.assign(At(n_), QNum());
        for (int32_t k = 1; k < n_; ++k) DivideBy(out[At(k)].get(), q[At(k - 1)].get(), k);
        return true;
      }
      default: return false;
    }
  }
};

// The first N coefficients of f about the point, exactly; false when a part is not carried.
bool ExactSeriesCoefficients(Obj** f, const QNum& point, int32_t N, QSeries& out) {
  ExactSeriesEval eval(N, point);
  return eval.Eval(f, out);
}

// The first N coefficients of f about the point, when every part of f is carried and each one
// comes out a finite number.
bool SeriesCoefficients(Obj** f, double point, int32_t N, Series& out) {
  SeriesEval eval(N, point);
  if (!eval.Eval(f, out)) return false;
  for (double v : out)
    if (!std::isfinite(v)) return false;
  return true;
}

// Whether a calculated coefficient has no value: an undefined part (0/0 at the point) or an
// infinity. A series made of such coefficients would be no answer.
bool HasNoValue(Obj** e) {
  oCheckStack();
  if (e == nullptr || IsUnk(e)) return true;
  if ((*e)->type == oKind::VarRef && PredefID(e) == kPredefInfinity) return true;
  if ((*e)->type == oKind::Real && !std::isfinite(RealValue(e))) return true;
  for (int32_t i = FirstSubObj(e); i < (*e)->count; ++i)
    if (SubObj(e, i) && HasNoValue(SubObj(e, i))) return true;
  return false;
}

// Whether the polynomial with coefficients c about a agrees with f at a + h and a - h, h a
// thousandth of the size of a: the rest of the series is of the order of h^N there. A pole that
// rounding hides (sec(arccos x) about 0, where cos(pi/2) calculates as 6e-17 rather than 0)
// gives coefficients near 1e16 that no value of f comes near. A side where f has no value
// (sqrt(x) about 0) says nothing.
bool AgreesNearPoint(Obj** f, double a, const Series& c) {
  const double h = 1e-3 * std::max(1.0, std::fabs(a));
  for (const double dx : {h, -h}) {
    double p = 0;
    for (size_t k = c.size(); k-- > 0;) p = p * dx + c[k];
    H at(NewReal(a + dx));
    H put(SubstAll(DupObj(f), variable, at.get()));
    cx v{};
    const int16_t code = oCatchError([&] { v = CalcToComplex(put.get()); });
    if (code == kErrCancel || code < 0) oError(code);
    if (code != 0) {
      oDropError();
      ResetErrorNObj();
      continue;
    }
    if (!std::isfinite(v.re) || !std::isfinite(v.im) || v.im != 0) continue;
    if (std::fabs(v.re - p) > 1e-4 * (1 + std::fabs(v.re) + std::fabs(p))) return false;
  }
  return true;
}

// Whether e holds an approximate number (a Real node) anywhere, and how many nodes it has; an
// explicit stack, as the derivatives it looks at grow with the order.
struct TreeCensus {
  bool approximate = false;
  int32_t nodes = 0;
};

TreeCensus Census(Obj** e) {
  TreeCensus c;
  std::vector<Obj**> todo{e};
  while (!todo.empty()) {
    Obj** n = todo.back();
    todo.pop_back();
    if (n == nullptr) continue;
    ++c.nodes;
    if ((*n)->type == oKind::Real) c.approximate = true;
    for (int32_t i = FirstSubObj(n); i < (*n)->count; ++i) todo.push_back(SubObj(n, i));
  }
  return c;
}

bool HasApproximate(Obj** e) { return Census(e).approximate; }

// Exact input whose coefficients are not rational (ln 2 + x/2 - ... for ln(2 + x), cos 1 for
// cos(x + 1)): each derivative at the point is simplified rather than calculated. A coefficient
// is kept only when it is exact, has a value and that value agrees with the floating-point
// series (check), else the whole expansion is left to the numeric coefficients. The derivatives
// grow with the order, each one simplified, so this is tried for a few terms only and given up
// once a derivative passes a few hundred nodes (tan(sin(e^(x + 1))) to order 8 took minutes).
constexpr int32_t kSymbolicTerms = 9;
// The largest derivative, in nodes, that repeated differentiation goes on from.
constexpr int32_t kTaylorDerivativeNodes = 20000;
constexpr int32_t kSymbolicNodes = 120;

Obj** SymbolicTaylor(Obj** f, int32_t N, Obj** point, const Series& check) {
  if (N > kSymbolicTerms || Census(f).nodes > kSymbolicNodes) return nullptr;
  H hf(DupObj(f));
  H sum(NewNary('+', N));
  for (int32_t k = 0; k < N; ++k) {
    H at(SubstAll(DupObj(hf.get()), variable, point));
    H c(SimpOne(nDiv(at.release(), NewUn('!', NewInt(k)))));
    if (HasApproximate(c.get()) || HasNoValue(c.get()) || !IsConstant(c.get(), variable)) return nullptr;
    H value(Calculate(DupObj(c.get())));
    const double v = GetReal(value.get());
    const double want = check[static_cast<size_t>(k)];
    if (!std::isfinite(v) || std::fabs(v - want) > 1e-9 * (1 + std::fabs(want))) return nullptr;
    Obj** shift = nMinus(DupObj(variable), DupObj(point));
    SetObj(sum.get(), k, nTimes(c.release(), nPower(shift, NewInt(k))));
    if (k == N - 1) break;
    hf.reset(SimpOne(nTimes(PartialOp(), hf.release())));
    if (includespartial(hf.get(), variable)) {
      ResetErrorNObj();
      return nullptr;
    }
    if (Census(hf.get()).nodes > kSymbolicNodes) return nullptr;
  }
  return SmoothObj(sum.release());
}

}  // namespace

int32_t TaylorClampOrder(int32_t order) {
  return order < kTaylorMinOrder ? kTaylorMinOrder : order > kTaylorMaxOrder ? kTaylorMaxOrder : order;
}

bool includespartial(Obj** e, Obj** var) { return FindPartial(e, var, nullptr); }

Obj** OtherTaylor(Obj** f, int32_t N) {
  H hf(f);
  H sum(NewNary('+', N));
  H p(PointCopy());
  {
    Obj** value = Calculate(p.get());
    p.release();
    p.reset(value);
  }
  // An exact point (a number, or a name whose value is one) and exact parts: exact coefficients.
  QNum exactPoint;
  QSeries exact;
  H point(PointCopy());
  if (ExactConstant(point.get(), &exactPoint) && ExactSeriesCoefficients(hf.get(), exactPoint, N, exact)) {
    for (int32_t k = 0; k < N; ++k) {
      Obj** shift = nMinus(DupObj(variable), ExactNumberTree(exactPoint.get()));
      SetObj(sum.get(), k, nTimes(ExactNumberTree(exact[static_cast<size_t>(k)].get()), nPower(shift, NewInt(k))));
    }
    return SmoothObj(sum.release());
  }
  Series quick;
  double at = 0;
  if (oCatchError([&] { at = GetReal(p.get()); }) == 0 && std::isfinite(at) &&
      SeriesCoefficients(hf.get(), at, N, quick)) {
    if (!AgreesNearPoint(hf.get(), at, quick)) oError(kErrTaylorNoValue);
    if (ExactConstant(point.get(), &exactPoint) && !HasApproximate(hf.get())) {
      Obj** exactSum = nullptr;
      H exactAt(ExactNumberTree(exactPoint.get()));
      const uint8_t wasAuto = AutoSimplifyMode;
      AutoSimplifyMode = 0;
      const int16_t code = oCatchError([&] { exactSum = SymbolicTaylor(hf.get(), N, exactAt.get(), quick); });
      AutoSimplifyMode = wasAuto;
      if (code != 0) {
        // A cancel and running out of memory reach the user; any other failure leaves the
        // expansion to the numeric coefficients.
        if (code == kErrCancel || code < 0) oError(code);
        oDropError();
        ResetErrorNObj();
      }
      if (exactSum != nullptr) return exactSum;
    }
    for (int32_t k = 0; k < N; ++k) {
      H hc(UnCalculate(NewReal(quick[static_cast<size_t>(k)])));
      Obj** power = nPower(nMinus(DupObj(variable), DupObj(p.get())), NewInt(k));
      SetObj(sum.get(), k, nTimes(hc.release(), power));
    }
    return SmoothObj(sum.release());
  }
  // The coefficients' values, for the check against f near the point at the end; none when the
  // point or a coefficient is not a real number.
  H original(DupObj(hf.get()));
  Series values;
  bool real = oCatchError([&] { at = GetReal(p.get()); }) == 0 && std::isfinite(at);
  if (!real) oDropError();
  for (int32_t k = 0; k < N; ++k) {
    // c_k = f(point)/k!, calculated and recognised as an exact number.
    Obj** pointCopy = PointCopy();
    H pc(pointCopy);
    H at(SubstAll(DupObj(hf.get()), variable, pc.get()));
    H q(nDiv(at.release(), NewUn('!', NewInt(k))));
    Obj** c = Calculate(q.get());
    q.release();
    if (real) {
      double v = 0;
      real = oCatchError([&] { v = GetReal(c); }) == 0 && std::isfinite(v);
      if (real) values.push_back(v);
      else oDropError();
    }
    H hc(UnCalculate(c));
    if (HasNoValue(hc.get())) oError(kErrTaylorNoValue);
    Obj** shift = nMinus(DupObj(variable), DupObj(p.get()));
    Obj** power = nPower(shift, NewInt(k));
    SetObj(sum.get(), k, nTimes(hc.release(), power));
    if (k == N - 1) break;
    const uint8_t wasAuto = AutoSimplifyMode;
    AutoSimplifyMode = 0;
    struct Restore {
      uint8_t was;
      ~Restore() { AutoSimplifyMode = was; }
    } restore{wasAuto};
    hf.reset(SimpOne(nTimes(PartialOp(), hf.release())));
    // A polynomial cut short here would be concluded equal to f with terms of its order missing,
    // and a part that depends on the variable without saying how (a name not declared
    // independent of it) is not even right in its first term: no series is concluded.
    if (includespartial(hf.get(), variable)) {
      ResetErrorNObj();
      oError(kErrTaylorNoDerivative);
    }
    // Each derivative can be several times the size of the last, so a high order of a nested
    // expression would differentiate and calculate for many minutes: past a bound it is refused
    // with a sentence instead, and a lower order may still be found.
    if (Census(hf.get()).nodes > kTaylorDerivativeNodes) {
      ResetErrorNObj();
      oError(kErrTaylorTooLarge);
    }
  }
  if (real && static_cast<int32_t>(values.size()) == N && !AgreesNearPoint(original.get(), at, values))
    oError(kErrTaylorNoValue);
  return SmoothObj(sum.release());
}

Obj** DeriveTaylor(Obj** f, int32_t N) {
  oCheckStack();
  H hf(f);
  if (IsLinear(f, variable)) return hf.release();
  const int32_t first = FirstSubObj(f);
  switch (static_cast<oKind>((*f)->type)) {
    case oKind::Product: {
      for (int32_t i = first; i < (*f)->count - 1; ++i)
        if (!IsConstant(SubObj(f, i), variable)) return OtherTaylor(hf.release(), N);
      Obj** last = TakeObj(f, (*f)->count - 1);
      SetObj(f, (*f)->count - 1, DeriveTaylor(last, N));
      return hf.release();
    }
    case oKind::Sum:
    case oKind::Negate:
      for (int32_t i = first; i < (*f)->count; ++i) {
        Obj** child = TakeObj(f, i);
        if (child) SetObj(f, i, DeriveTaylor(child, N));
      }
      return hf.release();
    case oKind::Power: {
      Obj** base = SubObj(f, 0);
      Obj** exponent = SubObj(f, 1);
      if (base && exponent && Equivalent(base, variable) && (*exponent)->type == oKind::Integer &&
          N > GetInt(exponent))
        return hf.release();
      return OtherTaylor(hf.release(), N);
    }
    default: return OtherTaylor(hf.release(), N);
  }
}

Obj** TaylorExpand(Obj** f, int32_t N, Obj** var, Obj** point) {
  struct Scope {
    Obj** v;
    Obj** p;
    ~Scope() {
      variable = v;
      exppnt = p;
    }
  } scope{variable, exppnt};
  variable = var;
  exppnt = point;
  return DeriveTaylor(f, N);
}
