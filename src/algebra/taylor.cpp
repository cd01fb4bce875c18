// Taylor polynomials by repeated differentiation, with exact coefficients recognised from their
// calculated values.
#include "algebra/taylor.h"

#include <cmath>
#include <vector>

#include "algebra/equiv.h"
#include "algebra/number_guess.h"
#include "algebra/simplify.h"
#include "core/errors.h"
#include "core/memory.h"
#include "core/messages.h"
#include "expr/constant_linear.h"
#include "expr/constructors.h"
#include "expr/error_obj.h"
#include "expr/leaves.h"
#include "expr/predef.h"
#include "expr/tree_ops.h"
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
  if ((*e)->type == 'p' && (*e)->count >= 1 && SubObj(e, 0) && Equivalent(SubObj(e, 0), var)) {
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
    switch ((*f)->type) {
      case '(':
        return count == 1 && Eval(SubObj(f, first), out);
      case '+':
        for (int32_t i = 0; i < count; ++i) {
          if (!Eval(SubObj(f, first + i), a)) return false;
          for (int32_t k = 0; k < n_; ++k) out[At(k)] += a[At(k)];
        }
        return count > 0;
      case '-':
        if (count == 1) {
          if (!Eval(SubObj(f, first), out)) return false;
          for (double& v : out) v = -v;
          return true;
        }
        if (count != 2 || !Eval(SubObj(f, first), out) || !Eval(SubObj(f, first + 1), a)) return false;
        for (int32_t k = 0; k < n_; ++k) out[At(k)] -= a[At(k)];
        return true;
      case '*':
        if (count < 1 || !Eval(SubObj(f, first), out)) return false;
        for (int32_t i = 1; i < count; ++i) {
          if (!Eval(SubObj(f, first + i), a)) return false;
          out = Times(out, a);
        }
        return true;
      case '/':
        return count == 2 && Eval(SubObj(f, first), a) && Eval(SubObj(f, first + 1), b) && Divide(a, b, out);
      case '%':
        return count == 1 && Eval(SubObj(f, first), a) && RealPower(a, 0.5, out);
      case '^':
        return count == 2 && Power(SubObj(f, first), SubObj(f, first + 1), out);
      case ';':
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
    if (id == 0 || (*arg)->type == 'm' || !Eval(arg, u)) return false;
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
      default: return false;
    }
  }
};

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
  Series quick;
  double at = 0;
  if (oCatchError([&] { at = GetReal(p.get()); }) == 0 && std::isfinite(at) &&
      SeriesCoefficients(hf.get(), at, N, quick)) {
    for (int32_t k = 0; k < N; ++k) {
      H hc(UnCalculate(NewReal(quick[static_cast<size_t>(k)])));
      Obj** power = nPower(nMinus(DupObj(variable), DupObj(p.get())), NewInt(k));
      SetObj(sum.get(), k, nTimes(hc.release(), power));
    }
    return SmoothObj(sum.release());
  }
  for (int32_t k = 0; k < N; ++k) {
    // c_k = f(point)/k!, calculated and recognised as an exact number.
    Obj** pointCopy = PointCopy();
    H pc(pointCopy);
    H at(SubstAll(DupObj(hf.get()), variable, pc.get()));
    H q(nDiv(at.release(), NewUn('!', NewInt(k))));
    Obj** c = Calculate(q.get());
    q.release();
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
    if (includespartial(hf.get(), variable)) {
      oErrorDialog(kErrTaylorNoDerivative);
      ResetErrorNObj();
      DeleteObj(sum.get(), k + 1, N);
      break;
    }
  }
  return SmoothObj(sum.release());
}

Obj** DeriveTaylor(Obj** f, int32_t N) {
  oCheckStack();
  H hf(f);
  if (IsLinear(f, variable)) return hf.release();
  const int32_t first = FirstSubObj(f);
  switch ((*f)->type) {
    case '*': {
      for (int32_t i = first; i < (*f)->count - 1; ++i)
        if (!IsConstant(SubObj(f, i), variable)) return OtherTaylor(hf.release(), N);
      Obj** last = TakeObj(f, (*f)->count - 1);
      SetObj(f, (*f)->count - 1, DeriveTaylor(last, N));
      return hf.release();
    }
    case '+':
    case '-':
      for (int32_t i = first; i < (*f)->count; ++i) {
        Obj** child = TakeObj(f, i);
        if (child) SetObj(f, i, DeriveTaylor(child, N));
      }
      return hf.release();
    case '^': {
      Obj** base = SubObj(f, 0);
      Obj** exponent = SubObj(f, 1);
      if (base && exponent && Equivalent(base, variable) && (*exponent)->type == 'i' &&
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
