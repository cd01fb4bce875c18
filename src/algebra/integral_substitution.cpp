// Substitutions that make an integrand a rational function of a new variable.
#include "algebra/integral_substitution.h"

#include <flint/fmpz.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "algebra/equiv.h"
#include "algebra/exact_poly.h"
#include "algebra/multi_rational.h"
#include "algebra/rational_integral.h"
#include "algebra/simplify.h"
#include "core/effects.h"
#include "core/errors.h"
#include "core/memory.h"
#include "expr/constructors.h"
#include "expr/kinds.h"
#include "expr/leaves.h"
#include "expr/obj.h"
#include "expr/predef.h"
#include "expr/tree_ops.h"
#include "numeric/calculate.h"

namespace {

enum : int32_t {
  kIdSin = 256,
  kIdCos = 257,
  kIdTan = 258,
  kIdCsc = 260,
  kIdSec = 261,
  kIdCot = 262,
  kIdArctan = 274,
  kIdSinh = 288,
  kIdCosh = 289,
  kIdTanh = 290,
  kIdCsch = 292,
  kIdSech = 293,
  kIdCoth = 294,
};

// Multiple angles sin(n t), cos(n t) are expanded up to this n.
constexpr int32_t kMaxMultiple = 12;

bool Is(Obj** e, oKind kind) { return e != nullptr && (*e)->type == kind; }
bool IsNumberLeaf(Obj** e) { return Is(e, oKind::Integer) || Is(e, oKind::NumberText) || Is(e, oKind::Real); }
bool IsX(Obj** e, Obj** x) { return (*e)->type == (*x)->type && !IsNumberLeaf(e) && Equivalent(e, x); }

// The predefined function a call node calls, and its argument; 0 for any other node.
int32_t CallId(Obj** e, Obj*** arg) {
  if (!Is(e, oKind::Call) || (*e)->count != 2) return 0;
  *arg = SubObj(e, 1);
  return PredefID(SubObj(e, 0));
}

// e^arg (as a power of the constant e) or exp(arg): its argument, else null.
Obj** ExpArgument(Obj** e) {
  if (Is(e, oKind::Power) && (*e)->count == 2 && Is(SubObj(e, 0), oKind::VarRef) && PredefID(SubObj(e, 0)) == kPredefE)
    return SubObj(e, 1);
  Obj** arg = nullptr;
  return CallId(e, &arg) == kPredefExp ? arg : nullptr;
}

// The coefficient k of arg = k x; false when arg is not such a multiple (a constant term
// included: it would make a factor that is no rational number).
bool MultipleOfX(Obj** arg, Obj** x, QNum* k) {
  QPoly p;
  if (!ReadQPoly(arg, x, &p) || p.Degree() != 1) return false;
  QNum c0;
  fmpq_poly_get_coeff_fmpq(c0.get(), p.get(), 0);
  if (!fmpq_is_zero(c0.get())) return false;
  fmpq_poly_get_coeff_fmpq(k->get(), p.get(), 1);
  return true;
}

// The greatest common divisor of two positive rationals: gcd of the numerators over the lcm of
// the denominators.
void RationalGcd(QNum* g, const QNum& k) {
  if (fmpq_is_zero(g->get())) {
    fmpq_abs(g->get(), k.get());
    return;
  }
  fmpz_t n, d;
  fmpz_init(n);
  fmpz_init(d);
  fmpz_gcd(n, fmpq_numref(g->get()), fmpq_numref(k.get()));
  fmpz_lcm(d, fmpq_denref(g->get()), fmpq_denref(k.get()));
  fmpq_set_fmpz_frac(g->get(), n, d);
  fmpz_clear(n);
  fmpz_clear(d);
}

// k / g as an integer (g divides k by construction).
int32_t Multiple(const QNum& k, const QNum& g) {
  QNum q;
  fmpq_div(q.get(), k.get(), g.get());
  return static_cast<int32_t>(fmpz_get_si(fmpq_numref(q.get())));
}

// Walks e calling visit on each node; visit returns false to stop the walk.
template <class F>
bool Walk(Obj** e, const F& visit) {
  if (e == nullptr) return true;
  oCheckStack();
  if (!visit(e)) return false;
  for (int32_t i = 0; i < (*e)->count; ++i)
    if (!Walk(SubObj(e, i), visit)) return false;
  return true;
}

// The greatest common divisor g of the multiples k of x in the arguments of the kernels that
// argumentOf recognises; false when an argument is no multiple of x, a multiple is out of range
// or there is no kernel.
template <class F>
bool CommonMultiple(Obj** e, Obj** x, const F& argumentOf, QNum* g) {
  bool ok = true, any = false;
  fmpq_zero(g->get());
  std::vector<QNum> ks;
  Walk(e, [&](Obj** node) {
    Obj** arg = argumentOf(node);
    if (arg == nullptr) return true;
    QNum k;
    if (!MultipleOfX(arg, x, &k)) return ok = false;
    any = true;
    ks.push_back(k);
    RationalGcd(g, k);
    return true;
  });
  if (!ok || !any) return false;
  for (const QNum& k : ks) {
    const int32_t n = Multiple(k, *g);
    if (n > kMaxMultiple || n < -kMaxMultiple) return false;
  }
  return true;
}

// The tree of g x.
Obj** MultipleTree(const QNum& g, Obj** x) {
  if (fmpq_is_one(g.get())) return DupObj(x);
  return nTimes(ExactNumberTree(g.get()), DupObj(x));
}

// Whether e holds an integral.
bool HoldsIntegral(Obj** e) {
  bool found = false;
  Walk(e, [&](Obj** node) {
    if (Is(node, oKind::Integral)) found = true;
    return !found;
  });
  return found;
}

// tree (consumed) with every subtree Equivalent to old, itself included, replaced by a copy of
// replacement.
Obj** Replace(Obj** tree, Obj** old, Obj** replacement) {
  if (Equivalent(tree, old)) {
    DisposeObj(tree);
    return DupObj(replacement);
  }
  return SubstAll(tree, old, replacement);
}

// The integral of num/den in the new variable, written in x's place, with back (not consumed)
// put for it; null when the rational integral leaves a part unevaluated. When inverseId names
// the inverse of the substitution's function (ln for t = e^(gx), arctan for t = tan gx), its
// calls on t become identity (g x): ln(e^(gx)) = gx, and arctan(tan gx) would jump where gx
// does not.
Obj** IntegrateInT(const QPoly& num, const QPoly& den, Obj** x, Obj** back, int32_t inverseId = 0,
                   Obj** identity = nullptr) {
  if (den.IsZero()) return nullptr;
  ObjHolder r(IntegrateQRational(num, den, x));
  if (!r || HoldsIntegral(r.get())) return nullptr;
  ObjHolder marker(NewSym("\x01"));
  if (inverseId != 0) {
    ObjHolder call(nFcall(inverseId, DupObj(x)));
    r.reset(Replace(r.release(), call.get(), marker.get()));
  }
  r.reset(Replace(r.release(), x, back));
  if (inverseId != 0) r.reset(Replace(r.release(), marker.get(), identity));
  return r.release();
}

QPoly TPower(int32_t n) {
  QPoly p;
  fmpq_poly_set_coeff_si(p.get(), n, 1);
  return p;
}

// The univariate num/den of a reading in one variable.
bool ToQ(const MRat& r, QPoly* num, QPoly* den) { return MToQPoly(r.num, 0, num) && MToQPoly(r.den, 0, den); }

// ---- e^(kx) ---------------------------------------------------------------------------------

// sinh(n t) and cosh(n t) in T = e^t: (T^n -+ T^-n)/2.
bool SinhCosh(int32_t n, const MRing& ring, MRat* sinh, MRat* cosh) {
  MRat t(ring), tn(ring), inverse(ring), half(ring);
  fmpq_mpoly_gen(t.num.get(), 0, ring.ctx());
  if (!MPow(t, n, &tn) || !MPow(t, -n, &inverse)) return false;
  QNum h;
  fmpq_set_si(h.get(), 1, 2);
  half.num = MPoly::Constant(ring, h.get());
  MRat negated = inverse, plus(ring), minus(ring);
  fmpq_mpoly_neg(negated.num.get(), negated.num.get(), ring.ctx());
  return MAdd(tn, inverse, &plus) && MAdd(tn, negated, &minus) && MMul(minus, half, sinh) && MMul(plus, half, cosh);
}

// ---- sin and cos of multiples ------------------------------------------------------------------

// cos(n t) and sin(n t) as polynomials in S = sin t, C = cos t (variables 0 and 1).
void MultipleAngle(const MRing& ring, int32_t n, MPoly* cosN, MPoly* sinN) {
  const fmpq_mpoly_ctx_struct* ctx = ring.ctx();
  MPoly s = MPoly::Gen(ring, 0), c = MPoly::Gen(ring, 1);
  MPoly cn(ring), sn(ring), t1(ring), t2(ring);
  fmpq_mpoly_one(cn.get(), ctx);
  const int32_t m = n < 0 ? -n : n;
  for (int32_t i = 0; i < m; ++i) {
    // cos((i+1)t) = cos(it) C - sin(it) S; sin((i+1)t) = sin(it) C + cos(it) S.
    fmpq_mpoly_mul(t1.get(), cn.get(), c.get(), ctx);
    fmpq_mpoly_mul(t2.get(), sn.get(), s.get(), ctx);
    MPoly nextCos(ring);
    fmpq_mpoly_sub(nextCos.get(), t1.get(), t2.get(), ctx);
    fmpq_mpoly_mul(t1.get(), sn.get(), c.get(), ctx);
    fmpq_mpoly_mul(t2.get(), cn.get(), s.get(), ctx);
    fmpq_mpoly_add(sn.get(), t1.get(), t2.get(), ctx);
    cn = nextCos;
  }
  if (n < 0) fmpq_mpoly_neg(sn.get(), sn.get(), ctx);
  *cosN = cn;
  *sinN = sn;
}

// A polynomial in S, C even in variable var, with that variable's square replaced: each term
// c S^a C^b becomes c * square^(e/2) * u^(other exponent), e the even exponent.
bool HalveInto(const MPoly& p, int32_t var, const QPoly& square, QPoly* out) {
  const fmpq_mpoly_ctx_struct* ctx = p.ctx();
  fmpq_poly_zero(out->get());
  ulong exps[2];
  QNum c;
  QPoly term, power;
  for (slong i = 0; i < fmpq_mpoly_length(p.get(), ctx); ++i) {
    fmpq_mpoly_get_term_coeff_fmpq(c.get(), p.get(), i, ctx);
    fmpq_mpoly_get_term_exp_ui(exps, p.get(), i, ctx);
    if (exps[var] % 2 != 0) return false;
    fmpq_poly_pow(power.get(), square.get(), exps[var] / 2);
    fmpq_poly_zero(term.get());
    fmpq_poly_set_coeff_fmpq(term.get(), static_cast<slong>(exps[1 - var]), c.get());
    fmpq_poly_mul(term.get(), term.get(), power.get());
    fmpq_poly_add(out->get(), out->get(), term.get());
  }
  return true;
}

// num/den (even in var after the denominator is made even) as a rational function of the other
// variable u, var's square replaced by square.
bool EvenIn(const MRat& f, int32_t var, const QPoly& square, QPoly* num, QPoly* den) {
  const fmpq_mpoly_ctx_struct* ctx = f.num.ctx();
  MPoly flipped = MFlipSign(f.den, var);
  MPoly n(f.num.Ring()), d(f.num.Ring());
  fmpq_mpoly_mul(n.get(), f.num.get(), flipped.get(), ctx);
  fmpq_mpoly_mul(d.get(), f.den.get(), flipped.get(), ctx);
  if (n.TooBig() || d.TooBig()) return false;
  return HalveInto(n, var, square, num) && HalveInto(d, var, square, den);
}

// Whether a/b = c/d for polynomials (cross products).
bool SameRatio(const MPoly& a, const MPoly& b, const MPoly& c, const MPoly& d) {
  const fmpq_mpoly_ctx_struct* ctx = a.ctx();
  MPoly l(a.Ring()), r(a.Ring());
  fmpq_mpoly_mul(l.get(), a.get(), d.get(), ctx);
  fmpq_mpoly_mul(r.get(), c.get(), b.get(), ctx);
  return fmpq_mpoly_equal(l.get(), r.get(), ctx) != 0;
}

// The number of nodes of e.
int32_t Size(Obj** e) {
  int32_t n = 0;
  Walk(e, [&](Obj**) {
    ++n;
    return true;
  });
  return n;
}

// ---- roots of a linear fraction -----------------------------------------------------------------

// A radical of the integrand: its base and rational exponent.
struct Radical {
  Obj** node;
  Obj** base;
  QNum exponent;
};

// The base and exponent of a radical node (a square root, a root of integer index, a power with
// a rational exponent that is not an integer); false for any other node.
bool AsRadical(Obj** e, Obj*** base, QNum* exponent) {
  if (Is(e, oKind::SquareRoot) && (*e)->count >= 1) {
    *base = SubObj(e, 0);
    fmpq_set_si(exponent->get(), 1, 2);
    return true;
  }
  if (Is(e, oKind::Root) && (*e)->count == 2) {
    QNum index;
    if (!ReadExactNumber(SubObj(e, 1), &index) || !fmpz_is_one(fmpq_denref(index.get())) ||
        fmpz_cmp_si(fmpq_numref(index.get()), 2) < 0 || fmpz_cmp_si(fmpq_numref(index.get()), kMaxMultiple) > 0)
      return false;
    *base = SubObj(e, 0);
    fmpq_inv(exponent->get(), index.get());
    return true;
  }
  if (Is(e, oKind::Power) && (*e)->count == 2) {
    if (!ReadExactNumber(SubObj(e, 1), exponent) || fmpz_is_one(fmpq_denref(exponent->get()))) return false;
    if (fmpz_cmp_si(fmpq_denref(exponent->get()), kMaxMultiple) > 0) return false;
    *base = SubObj(e, 0);
    return true;
  }
  return false;
}

// The exact q-th root of a positive rational; false when it is not a rational.
bool ExactRoot(const fmpq* v, ulong q, QNum* out) {
  if (fmpq_sgn(v) <= 0) return false;
  fmpz_t r;
  fmpz_init(r);
  bool ok = true;
  for (int32_t part = 0; part < 2 && ok; ++part) {
    const fmpz* a = part == 0 ? fmpq_numref(v) : fmpq_denref(v);
    fmpz_root(r, a, static_cast<slong>(q));
    fmpz_t check;
    fmpz_init(check);
    fmpz_pow_ui(check, r, q);
    ok = fmpz_equal(check, a) != 0;
    fmpz_clear(check);
    fmpz_set(part == 0 ? fmpq_numref(out->get()) : fmpq_denref(out->get()), r);
  }
  fmpz_clear(r);
  return ok;
}

// c^e for a positive rational c and a rational e, when it is rational.
bool RationalPower(const QNum& c, const QNum& e, QNum* out) {
  if (!fmpz_fits_si(fmpq_denref(e.get())) || !fmpz_fits_si(fmpq_numref(e.get()))) return false;
  QNum root;
  if (!ExactRoot(c.get(), fmpz_get_ui(fmpq_denref(e.get())), &root)) return false;
  const slong p = fmpz_get_si(fmpq_numref(e.get()));
  if (p > 64 || p < -64) return false;
  fmpq_pow_si(out->get(), root.get(), p);
  return true;
}

// The value of e at x = v; false when it has none.
bool ValueAt(Obj** e, Obj** x, double v, cx* out) {
  ObjHolder value(NewReal(v));
  ObjHolder at(SubstAll(DupObj(e), x, value.get()));
  const int16_t err = oCatchError([&] { *out = CalcToComplex(at.get()); });
  if (err == kErrCancel) oError(err);
  if (err != 0) {
    oDropError();
    return false;
  }
  return std::isfinite(out->re) && std::isfinite(out->im);
}

// Whether the antiderivative jumps at x0 where the integrand has a finite real value: across
// 2 eps its change would be about 2 eps f(x0), far below the tolerance.
bool JumpsAt(Obj** antiderivative, Obj** integrand, Obj** x, double x0) {
  cx f{}, left{}, right{};
  if (!ValueAt(integrand, x, x0, &f) || std::fabs(f.im) > 1e-12) return false;
  constexpr double kEps = 1e-7;
  if (!ValueAt(antiderivative, x, x0 - kEps, &left) || !ValueAt(antiderivative, x, x0 + kEps, &right)) return true;
  return std::hypot(right.re - left.re, right.im - left.im) > 1e-4 * (1 + std::fabs(f.re));
}

// ---- binomial differentials -----------------------------------------------------------------------

// The binomial a + b x^n that every term's root is a power of, and its tree.
struct Binomial {
  QNum a, b, n;
  Obj** sum = nullptr;
};

// One term c x^m B^p.
struct BinomialTerm {
  QNum c, m, p;
};

// A sum of terms read so far grows no further than this.
constexpr size_t kMaxBinomialTerms = 64;

// c * x^e for a term of the binomial itself: false when the term holds anything else.
bool MonomialOf(Obj** e, Obj** x, QNum* c, QNum* power) {
  oCheckStack();
  if (IsX(e, x)) {
    fmpq_one(c->get());
    fmpq_one(power->get());
    return true;
  }
  QNum q;
  if (ReadExactNumber(e, &q)) {
    *c = q;
    fmpq_zero(power->get());
    return true;
  }
  switch (static_cast<oKind>((*e)->type)) {
    case oKind::Parens:
      return (*e)->count == 1 && MonomialOf(SubObj(e, 0), x, c, power);
    case oKind::Negate:
      if ((*e)->count != 1 || !MonomialOf(SubObj(e, 0), x, c, power)) return false;
      fmpq_neg(c->get(), c->get());
      return true;
    case oKind::Product:
    case oKind::Quotient: {
      const bool quotient = Is(e, oKind::Quotient);
      if (quotient && (*e)->count != 2) return false;
      fmpq_one(c->get());
      fmpq_zero(power->get());
      for (int32_t i = 0; i < (*e)->count; ++i) {
        QNum ci, pi;
        if (!MonomialOf(SubObj(e, i), x, &ci, &pi)) return false;
        if (quotient && i == 1) {
          if (fmpq_is_zero(ci.get())) return false;
          fmpq_div(c->get(), c->get(), ci.get());
          fmpq_sub(power->get(), power->get(), pi.get());
        } else {
          fmpq_mul(c->get(), c->get(), ci.get());
          fmpq_add(power->get(), power->get(), pi.get());
        }
      }
      return true;
    }
    default: {
      Obj** base = nullptr;
      QNum exponent;
      if (Is(e, oKind::Power) && (*e)->count == 2 && ReadExactNumber(SubObj(e, 1), &exponent)) {
        base = SubObj(e, 0);
      } else if (!AsRadical(e, &base, &exponent)) {
        return false;
      }
      if (!IsX(base, x)) return false;
      fmpq_one(c->get());
      *power = exponent;
      return true;
    }
  }
}

// Whether sum (a Sum node) is a + b x^n with a, b and n not zero; the binomial of the
// integrand when it is the first, else it must be the same one.
bool AsBinomial(Obj** sum, Obj** x, Binomial* b) {
  if ((*sum)->count != 2) return false;
  QNum c0, p0, c1, p1;
  if (!MonomialOf(SubObj(sum, 0), x, &c0, &p0) || !MonomialOf(SubObj(sum, 1), x, &c1, &p1)) return false;
  if (fmpq_is_zero(p1.get())) {
    std::swap(c0, c1);
    std::swap(p0, p1);
  }
  if (!fmpq_is_zero(p0.get()) || fmpq_is_zero(p1.get()) || fmpq_is_zero(c0.get()) || fmpq_is_zero(c1.get()))
    return false;
  if (b->sum != nullptr)
    return fmpq_equal(b->a.get(), c0.get()) && fmpq_equal(b->b.get(), c1.get()) && fmpq_equal(b->n.get(), p1.get());
  b->sum = sum;
  b->a = c0;
  b->b = c1;
  b->n = p1;
  return true;
}

// The products of the terms of two sums.
bool MultiplyTerms(const std::vector<BinomialTerm>& l, const std::vector<BinomialTerm>& r,
                   std::vector<BinomialTerm>* out) {
  if (l.size() * r.size() > kMaxBinomialTerms) return false;
  std::vector<BinomialTerm> product;
  for (const BinomialTerm& u : l) {
    for (const BinomialTerm& v : r) {
      BinomialTerm t;
      fmpq_mul(t.c.get(), u.c.get(), v.c.get());
      fmpq_add(t.m.get(), u.m.get(), v.m.get());
      fmpq_add(t.p.get(), u.p.get(), v.p.get());
      product.push_back(t);
    }
  }
  *out = product;
  return true;
}

// e as a sum of terms c x^m B^p for one binomial B: sums, products, quotients by a single
// term, powers of a single term, integer powers of sums, and powers of B. False for any other
// shape.
bool BinomialTerms(Obj** e, Obj** x, Binomial* b, std::vector<BinomialTerm>* out) {
  oCheckStack();
  out->clear();
  BinomialTerm single;
  if (ReadExactNumber(e, &single.c)) {
    out->push_back(single);
    return true;
  }
  if (IsX(e, x)) {
    fmpq_one(single.c.get());
    fmpq_one(single.m.get());
    out->push_back(single);
    return true;
  }
  switch (static_cast<oKind>((*e)->type)) {
    case oKind::Parens:
      return (*e)->count == 1 && BinomialTerms(SubObj(e, 0), x, b, out);
    case oKind::Negate:
      if ((*e)->count != 1 || !BinomialTerms(SubObj(e, 0), x, b, out)) return false;
      for (BinomialTerm& t : *out) fmpq_neg(t.c.get(), t.c.get());
      return true;
    case oKind::Sum: {
      std::vector<BinomialTerm> part;
      for (int32_t i = 0; i < (*e)->count; ++i) {
        if (!BinomialTerms(SubObj(e, i), x, b, &part)) return false;
        out->insert(out->end(), part.begin(), part.end());
        if (out->size() > kMaxBinomialTerms) return false;
      }
      return true;
    }
    case oKind::Product: {
      std::vector<BinomialTerm> part;
      out->push_back(BinomialTerm());
      fmpq_one(out->back().c.get());
      for (int32_t i = 0; i < (*e)->count; ++i)
        if (!BinomialTerms(SubObj(e, i), x, b, &part) || !MultiplyTerms(*out, part, out)) return false;
      return true;
    }
    case oKind::Quotient: {
      std::vector<BinomialTerm> below;
      if ((*e)->count != 2 || !BinomialTerms(SubObj(e, 0), x, b, out)) return false;
      std::vector<BinomialTerm> top = *out;
      if (!BinomialTerms(SubObj(e, 1), x, b, &below) || below.size() != 1 || fmpq_is_zero(below[0].c.get()))
        return false;
      for (BinomialTerm& t : top) {
        fmpq_div(t.c.get(), t.c.get(), below[0].c.get());
        fmpq_sub(t.m.get(), t.m.get(), below[0].m.get());
        fmpq_sub(t.p.get(), t.p.get(), below[0].p.get());
      }
      *out = top;
      return true;
    }
    default: {
      Obj** base = nullptr;
      QNum exponent;
      if (Is(e, oKind::Power) && (*e)->count == 2 && ReadExactNumber(SubObj(e, 1), &exponent)) {
        base = SubObj(e, 0);
      } else if (!AsRadical(e, &base, &exponent)) {
        return false;
      }
      while (Is(base, oKind::Parens) && (*base)->count == 1) base = SubObj(base, 0);
      if (Is(base, oKind::Sum) && AsBinomial(base, x, b)) {
        single.p = exponent;
        fmpq_one(single.c.get());
        out->push_back(single);
        return true;
      }
      std::vector<BinomialTerm> inner;
      if (!BinomialTerms(base, x, b, &inner)) return false;
      if (inner.size() == 1) {
        BinomialTerm t = inner[0];
        QNum c;
        if (fmpz_is_one(fmpq_denref(exponent.get()))) {
          if (fmpz_cmp_si(fmpq_numref(exponent.get()), 64) > 0 || fmpz_cmp_si(fmpq_numref(exponent.get()), -64) < 0 ||
              (fmpz_sgn(fmpq_numref(exponent.get())) < 0 && fmpq_is_zero(t.c.get())))
            return false;
          fmpq_pow_si(c.get(), t.c.get(), fmpz_get_si(fmpq_numref(exponent.get())));
        } else if (!RationalPower(t.c, exponent, &c)) {
          return false;
        }
        t.c = c;
        fmpq_mul(t.m.get(), t.m.get(), exponent.get());
        fmpq_mul(t.p.get(), t.p.get(), exponent.get());
        out->push_back(t);
        return true;
      }
      // A sum to a small natural power, multiplied out.
      if (!fmpz_is_one(fmpq_denref(exponent.get())) || fmpz_sgn(fmpq_numref(exponent.get())) <= 0 ||
          fmpz_cmp_si(fmpq_numref(exponent.get()), 6) > 0)
        return false;
      out->push_back(BinomialTerm());
      fmpq_one(out->back().c.get());
      for (slong k = fmpz_get_si(fmpq_numref(exponent.get())); k > 0; --k)
        if (!MultiplyTerms(*out, inner, out)) return false;
      return true;
    }
  }
}

// (A(t))^k * t^e * scale as num/den, A = (t^s - shift)/div.
void RationalInT(int32_t s, const QNum& shift, const QNum& div, int32_t k, int32_t e, const QNum& scale, QPoly* num,
                 QPoly* den) {
  QPoly a = TPower(s);
  QPoly shiftPoly;
  fmpq_poly_set_fmpq(shiftPoly.get(), shift.get());
  fmpq_poly_sub(a.get(), a.get(), shiftPoly.get());
  fmpq_poly_scalar_div_fmpq(a.get(), a.get(), div.get());
  fmpq_poly_one(num->get());
  fmpq_poly_one(den->get());
  fmpq_poly_pow(k >= 0 ? num->get() : den->get(), a.get(), static_cast<ulong>(k >= 0 ? k : -k));
  QPoly te = TPower(e >= 0 ? e : -e);
  fmpq_poly_mul(e >= 0 ? num->get() : den->get(), e >= 0 ? num->get() : den->get(), te.get());
  fmpq_poly_scalar_mul_fmpq(num->get(), num->get(), scale.get());
}

bool SmallInteger(const QNum& q, int32_t* out) {
  if (!fmpz_is_one(fmpq_denref(q.get())) || fmpz_cmp_si(fmpq_numref(q.get()), 64) > 0 ||
      fmpz_cmp_si(fmpq_numref(q.get()), -64) < 0)
    return false;
  *out = static_cast<int32_t>(fmpz_get_si(fmpq_numref(q.get())));
  return true;
}

}  // namespace

Obj** IntegrateRationalOfExp(Obj** x, Obj** integrand) {
  QNum g;
  auto argumentOf = [](Obj** node) -> Obj** {
    if (Obj** arg = ExpArgument(node)) return arg;
    Obj** arg = nullptr;
    const int32_t id = CallId(node, &arg);
    return id == kIdSinh || id == kIdCosh || id == kIdTanh || id == kIdCoth || id == kIdSech || id == kIdCsch ? arg
                                                                                                               : nullptr;
  };
  if (!CommonMultiple(integrand, x, argumentOf, &g)) return nullptr;
  MRing ring(1);
  MRat f(ring);
  const bool read = ReadMRat(integrand, ring, [&](Obj** e, MRat* out) -> int32_t {
    if (IsX(e, x)) return -1;
    Obj** arg = argumentOf(e);
    if (arg == nullptr) return 0;
    QNum k;
    if (!MultipleOfX(arg, x, &k)) return -1;
    const int32_t n = Multiple(k, g);
    if (ExpArgument(e) != nullptr) {
      MRat t(ring);
      fmpq_mpoly_gen(t.num.get(), 0, ring.ctx());
      return MPow(t, n, out) ? 1 : -1;
    }
    MRat sinh(ring), cosh(ring), one(ring);
    if (!SinhCosh(n, ring, &sinh, &cosh)) return -1;
    fmpq_mpoly_one(one.num.get(), ring.ctx());
    Obj** unused = nullptr;
    switch (CallId(e, &unused)) {
      case kIdSinh: *out = sinh; return 1;
      case kIdCosh: *out = cosh; return 1;
      case kIdTanh: return MDiv(sinh, cosh, out) ? 1 : -1;
      case kIdCoth: return MDiv(cosh, sinh, out) ? 1 : -1;
      case kIdSech: return MDiv(one, cosh, out) ? 1 : -1;
      case kIdCsch: return MDiv(one, sinh, out) ? 1 : -1;
      default: return -1;
    }
  }, &f);
  QPoly num, den;
  if (!read || !ToQ(f, &num, &den)) return nullptr;
  // dx = dT / (g T).
  QPoly gt;
  fmpq_poly_set_coeff_fmpq(gt.get(), 1, g.get());
  fmpq_poly_mul(den.get(), den.get(), gt.get());
  ObjHolder back(nPower(NewPredef(kPredefE), MultipleTree(g, x))), identity(MultipleTree(g, x));
  return IntegrateInT(num, den, x, back.get(), kPredefLn, identity.get());
}

Obj** IntegrateRationalOfLn(Obj** x, Obj** integrand) {
  MRing ring(2);  // L = ln x, X = x
  bool any = false;
  MRat f(ring);
  const bool read = ReadMRat(integrand, ring, [&](Obj** e, MRat* out) -> int32_t {
    if (IsX(e, x)) {
      fmpq_mpoly_gen(out->num.get(), 1, ring.ctx());
      fmpq_mpoly_one(out->den.get(), ring.ctx());
      return 1;
    }
    Obj** arg = nullptr;
    if (CallId(e, &arg) != kPredefLn) return 0;
    if (!IsX(arg, x)) return -1;
    any = true;
    fmpq_mpoly_gen(out->num.get(), 0, ring.ctx());
    fmpq_mpoly_one(out->den.get(), ring.ctx());
    return 1;
  }, &f);
  if (!read || !any) return nullptr;
  // f dx = f x dL: f x must not hold x.
  MRat xr(ring), g(ring);
  fmpq_mpoly_gen(xr.num.get(), 1, ring.ctx());
  if (!MMul(f, xr, &g) || g.num.Degree(1) > 0 || g.den.Degree(1) > 0) return nullptr;
  QPoly num, den;
  if (!ToQ(g, &num, &den)) return nullptr;
  ObjHolder back(nFFcall(NewPredef(kPredefLn), DupObj(x)));
  return IntegrateInT(num, den, x, back.get());
}

Obj** IntegrateRationalOfTrig(Obj** x, Obj** integrand) {
  QNum g;
  auto argumentOf = [](Obj** node) -> Obj** {
    Obj** arg = nullptr;
    const int32_t id = CallId(node, &arg);
    return id == kIdSin || id == kIdCos || id == kIdTan || id == kIdCot || id == kIdSec || id == kIdCsc ? arg : nullptr;
  };
  if (!CommonMultiple(integrand, x, argumentOf, &g)) return nullptr;
  MRing ring(2);  // S = sin gx, C = cos gx
  MRat f(ring);
  const bool read = ReadMRat(integrand, ring, [&](Obj** e, MRat* out) -> int32_t {
    if (IsX(e, x)) return -1;
    Obj** arg = argumentOf(e);
    if (arg == nullptr) return 0;
    Obj** unusedArg = nullptr;
    const int32_t id = CallId(e, &unusedArg);
    QNum k;
    if (!MultipleOfX(arg, x, &k)) return -1;
    MRat sin(ring), cos(ring), one(ring);
    MultipleAngle(ring, Multiple(k, g), &cos.num, &sin.num);
    fmpq_mpoly_one(one.num.get(), ring.ctx());
    switch (id) {
      case kIdSin: *out = sin; return 1;
      case kIdCos: *out = cos; return 1;
      case kIdTan: return MDiv(sin, cos, out) ? 1 : -1;
      case kIdCot: return MDiv(cos, sin, out) ? 1 : -1;
      case kIdSec: return MDiv(one, cos, out) ? 1 : -1;
      case kIdCsc: return MDiv(one, sin, out) ? 1 : -1;
      default: return -1;
    }
  }, &f);
  if (!read) return nullptr;
  const MPoly nS = MFlipSign(f.num, 0), dS = MFlipSign(f.den, 0);
  const MPoly nC = MFlipSign(f.num, 1), dC = MFlipSign(f.den, 1);
  MPoly negated = f.num;
  fmpq_mpoly_neg(negated.get(), negated.get(), ring.ctx());
  const bool oddInS = SameRatio(nS, dS, negated, f.den);
  const bool oddInC = SameRatio(nC, dC, negated, f.den);
  const bool evenJointly = SameRatio(MFlipSign(nS, 1), MFlipSign(dS, 1), f.num, f.den);
  std::vector<ObjHolder> answers;
  QPoly oneMinus;  // 1 - u^2
  fmpq_poly_set_coeff_si(oneMinus.get(), 0, 1);
  fmpq_poly_set_coeff_si(oneMinus.get(), 2, -1);
  if (oddInS || oddInC) {
    // u = cos gx (f odd in S): f dx = -f / (g S) du; u = sin gx (odd in C): f / (g C) du.
    const int32_t var = oddInS ? 0 : 1;
    MRat byVar(ring), h(ring);
    fmpq_mpoly_gen(byVar.num.get(), var, ring.ctx());
    QPoly num, den;
    if (MDiv(f, byVar, &h) && EvenIn(h, var, oneMinus, &num, &den)) {
      QNum scale;
      fmpq_inv(scale.get(), g.get());
      if (oddInS) fmpq_neg(scale.get(), scale.get());
      fmpq_poly_scalar_mul_fmpq(num.get(), num.get(), scale.get());
      ObjHolder back(nFcall(oddInS ? kIdCos : kIdSin, MultipleTree(g, x)));
      if (Obj** r = IntegrateInT(num, den, x, back.get())) answers.emplace_back(r);
    }
  }
  if (evenJointly) {
    // u = tan gx: S = u C, then C^2 = 1/(1 + u^2) and dx = du / (g (1 + u^2)).
    MRing uc(2);  // u, C
    auto substitute = [&](const MPoly& p) {
      MPoly out(uc);
      ulong exps[2];
      QNum c;
      for (slong i = 0; i < fmpq_mpoly_length(p.get(), ring.ctx()); ++i) {
        fmpq_mpoly_get_term_coeff_fmpq(c.get(), p.get(), i, ring.ctx());
        fmpq_mpoly_get_term_exp_ui(exps, p.get(), i, ring.ctx());
        ulong to[2] = {exps[0], exps[0] + exps[1]};
        fmpq_mpoly_push_term_fmpq_ui(out.get(), c.get(), to, uc.ctx());
      }
      fmpq_mpoly_sort_terms(out.get(), uc.ctx());
      fmpq_mpoly_combine_like_terms(out.get(), uc.ctx());
      return out;
    };
    MRat h(substitute(f.num), substitute(f.den));
    MPoly flipped = MFlipSign(h.den, 1);
    MPoly n(uc), d(uc);
    fmpq_mpoly_mul(n.get(), h.num.get(), flipped.get(), uc.ctx());
    fmpq_mpoly_mul(d.get(), h.den.get(), flipped.get(), uc.ctx());
    // C^(2k) -> (1 + u^2)^(K - k) in both, K the largest k.
    const int32_t big = std::max(n.Degree(1), d.Degree(1)) / 2;
    QPoly onePlus;
    fmpq_poly_set_coeff_si(onePlus.get(), 0, 1);
    fmpq_poly_set_coeff_si(onePlus.get(), 2, 1);
    auto lower = [&](const MPoly& p, QPoly* out) {
      fmpq_poly_zero(out->get());
      ulong exps[2];
      QNum c;
      QPoly term, power;
      for (slong i = 0; i < fmpq_mpoly_length(p.get(), uc.ctx()); ++i) {
        fmpq_mpoly_get_term_coeff_fmpq(c.get(), p.get(), i, uc.ctx());
        fmpq_mpoly_get_term_exp_ui(exps, p.get(), i, uc.ctx());
        if (exps[1] % 2 != 0) return false;
        fmpq_poly_pow(power.get(), onePlus.get(), static_cast<ulong>(big) - exps[1] / 2);
        fmpq_poly_zero(term.get());
        fmpq_poly_set_coeff_fmpq(term.get(), static_cast<slong>(exps[0]), c.get());
        fmpq_poly_mul(term.get(), term.get(), power.get());
        fmpq_poly_add(out->get(), out->get(), term.get());
      }
      return true;
    };
    QPoly num, den;
    if (!n.TooBig() && !d.TooBig() && lower(n, &num) && lower(d, &den)) {
      QPoly scaled;
      fmpq_poly_scalar_mul_fmpq(scaled.get(), onePlus.get(), g.get());
      fmpq_poly_mul(den.get(), den.get(), scaled.get());
      ObjHolder back(nFcall(kIdTan, MultipleTree(g, x))), identity(MultipleTree(g, x));
      if (Obj** r = IntegrateInT(num, den, x, back.get(), kIdArctan, identity.get())) answers.emplace_back(r);
    }
  }
  if (answers.empty()) return nullptr;
  // The smallest answer once simplified.
  size_t best = 0;
  int32_t bestSize = 0;
  for (size_t i = 0; i < answers.size(); ++i) {
    answers[i].reset(Simplify(answers[i].release()));
    const int32_t size = Size(answers[i].get());
    if (i == 0 || size < bestSize) {
      best = i;
      bestSize = size;
    }
  }
  return answers[best].release();
}

Obj** IntegrateRootOfLinearFraction(Obj** x, Obj** integrand) {
  std::vector<Radical> radicals;
  Walk(integrand, [&](Obj** node) {
    Obj** base = nullptr;
    QNum exponent;
    if (!AsRadical(node, &base, &exponent)) return true;
    radicals.push_back({node, base, exponent});
    return true;
  });
  if (radicals.empty()) return nullptr;
  // Each base as a fraction of linear polynomials in x, not a constant.
  std::vector<std::pair<QPoly, QPoly>> fractions;
  for (const Radical& r : radicals) {
    QPoly num, den;
    if (!ReadQRational(r.base, x, &num, &den) || num.Degree() > 1 || den.Degree() > 1 ||
        (num.Degree() <= 0 && den.Degree() <= 0))
      return nullptr;
    fractions.emplace_back(num, den);
  }
  for (size_t chosen = 0; chosen < radicals.size(); ++chosen) {
    // u0 = (p1 x + p0)/(q1 x + q0); each base = r_i u0 with r_i a positive rational.
    const QPoly& p = fractions[chosen].first;
    const QPoly& q = fractions[chosen].second;
    std::vector<QNum> ratios;
    fmpz_t lcm;
    fmpz_init_set_ui(lcm, 1);
    bool fits = true;
    for (size_t i = 0; i < radicals.size() && fits; ++i) {
      QPoly a, b, g;
      fmpq_poly_mul(a.get(), fractions[i].first.get(), q.get());
      fmpq_poly_mul(b.get(), fractions[i].second.get(), p.get());
      // a / b constant: a = r b.
      QNum la, lb, r;
      fmpq_poly_get_coeff_fmpq(la.get(), a.get(), a.Degree());
      fmpq_poly_get_coeff_fmpq(lb.get(), b.get(), b.Degree());
      fmpq_div(r.get(), la.get(), lb.get());
      QPoly rb;
      fmpq_poly_scalar_mul_fmpq(rb.get(), b.get(), r.get());
      if (a.Degree() != b.Degree() || !fmpq_poly_equal(rb.get(), a.get()) || fmpq_sgn(r.get()) <= 0) fits = false;
      QNum power;
      if (fits && !RationalPower(r, radicals[i].exponent, &power)) fits = false;
      ratios.push_back(power);
      fmpz_lcm(lcm, lcm, fmpq_denref(radicals[i].exponent.get()));
    }
    if (!fits || fmpz_cmp_si(lcm, kMaxMultiple) > 0) {
      fmpz_clear(lcm);
      continue;
    }
    const int32_t big = static_cast<int32_t>(fmpz_get_si(lcm));
    fmpz_clear(lcm);
    QNum p1, p0, q1, q0;
    fmpq_poly_get_coeff_fmpq(p1.get(), p.get(), 1);
    fmpq_poly_get_coeff_fmpq(p0.get(), p.get(), 0);
    fmpq_poly_get_coeff_fmpq(q1.get(), q.get(), 1);
    fmpq_poly_get_coeff_fmpq(q0.get(), q.get(), 0);
    // x = (p0 - q0 t^N) / (q1 t^N - p1).
    MRing ring(1);
    MRat xt(ring);
    {
      QPoly top, bottom, tn = TPower(big), c;
      fmpq_poly_set_fmpq(top.get(), p0.get());
      fmpq_poly_scalar_mul_fmpq(c.get(), tn.get(), q0.get());
      fmpq_poly_sub(top.get(), top.get(), c.get());
      fmpq_poly_scalar_mul_fmpq(bottom.get(), tn.get(), q1.get());
      fmpq_poly_set_fmpq(c.get(), p1.get());
      fmpq_poly_sub(bottom.get(), bottom.get(), c.get());
      if (bottom.IsZero()) continue;
      fmpq_mpoly_set_fmpq_poly(xt.num.get(), top.get(), 0, ring.ctx());
      fmpq_mpoly_set_fmpq_poly(xt.den.get(), bottom.get(), 0, ring.ctx());
      if (!MReduce(&xt)) continue;
    }
    MRat f(ring);
    const bool read = ReadMRat(integrand, ring, [&](Obj** e, MRat* out) -> int32_t {
      if (IsX(e, x)) {
        *out = xt;
        return 1;
      }
      for (size_t i = 0; i < radicals.size(); ++i) {
        if (radicals[i].node != e) continue;
        // r^e t^(N e).
        QNum power;
        fmpq_mul_si(power.get(), radicals[i].exponent.get(), big);
        MRat t(ring), tp(ring);
        fmpq_mpoly_gen(t.num.get(), 0, ring.ctx());
        if (!MPow(t, static_cast<int32_t>(fmpz_get_si(fmpq_numref(power.get()))), &tp)) return -1;
        fmpq_mpoly_scalar_mul_fmpq(tp.num.get(), tp.num.get(), ratios[i].get(), ring.ctx());
        *out = tp;
        return 1;
      }
      return 0;
    }, &f);
    if (!read) continue;
    // Times dx/dt.
    QPoly xn, xd, dn, dd, num, den, t1, t2;
    if (!ToQ(xt, &xn, &xd) || !ToQ(f, &num, &den)) continue;
    fmpq_poly_derivative(t1.get(), xn.get());
    fmpq_poly_mul(t1.get(), t1.get(), xd.get());
    fmpq_poly_derivative(t2.get(), xd.get());
    fmpq_poly_mul(t2.get(), t2.get(), xn.get());
    fmpq_poly_sub(dn.get(), t1.get(), t2.get());
    fmpq_poly_mul(dd.get(), xd.get(), xd.get());
    fmpq_poly_mul(num.get(), num.get(), dn.get());
    fmpq_poly_mul(den.get(), den.get(), dd.get());
    Obj** base = DupObj(radicals[chosen].base);
    ObjHolder back(big == 2 ? nSqrt(base) : nRoot(base, NewInt(big)));
    if (Obj** r = IntegrateInT(num, den, x, back.get())) return r;
  }
  return nullptr;
}

Obj** IntegrateBinomialDifferential(Obj** x, Obj** integrand) {
  Binomial b;
  std::vector<BinomialTerm> terms;
  if (!BinomialTerms(integrand, x, &b, &terms) || b.sum == nullptr) return nullptr;
  // s: the common denominator of the powers of B (none fractional: a rational function of a root
  // of x, the first substitution's case).
  fmpz_t lcm;
  fmpz_init_set_ui(lcm, 1);
  for (const BinomialTerm& t : terms) fmpz_lcm(lcm, lcm, fmpq_denref(t.p.get()));
  const bool small = fmpz_cmp_si(lcm, kMaxMultiple) <= 0;
  const int32_t s = small ? static_cast<int32_t>(fmpz_get_si(lcm)) : 0;
  fmpz_clear(lcm);
  if (!small || s == 1) return nullptr;
  // Chebyshev's cases: every (m + 1)/n an integer, or every (m + 1)/n + p.
  QNum one;
  fmpq_one(one.get());
  bool secondCase = true, thirdCase = true;
  std::vector<int32_t> k2, k3, ps;
  for (const BinomialTerm& t : terms) {
    QNum k, kp, scaled;
    fmpq_add(k.get(), t.m.get(), one.get());
    fmpq_div(k.get(), k.get(), b.n.get());
    fmpq_add(kp.get(), k.get(), t.p.get());
    int32_t v = 0;
    secondCase = secondCase && SmallInteger(k, &v);
    k2.push_back(v);
    thirdCase = thirdCase && SmallInteger(kp, &v);
    k3.push_back(v);
    fmpq_mul_si(scaled.get(), t.p.get(), s);
    if (!SmallInteger(scaled, &v)) return nullptr;
    ps.push_back(v);
  }
  if (!secondCase && !thirdCase) return nullptr;
  // The sum of the terms' rational functions of t.
  QPoly num, den;
  fmpq_poly_one(den.get());
  for (size_t i = 0; i < terms.size(); ++i) {
    QNum scale;
    QPoly tn, td, t1;
    fmpq_set_si(scale.get(), secondCase ? s : -s, 1);
    fmpq_mul(scale.get(), scale.get(), terms[i].c.get());
    fmpq_div(scale.get(), scale.get(), b.n.get());
    if (secondCase) {
      // c/n ((t^s - a)/b)^(k-1) t^(ps) s t^(s-1)/b for t^s = a + b x^n.
      fmpq_div(scale.get(), scale.get(), b.b.get());
      RationalInT(s, b.a, b.b, k2[i] - 1, ps[i] + s - 1, scale, &tn, &td);
    } else {
      // -c s/(n a) ((t^s - b)/a)^(-k-1) t^(ps) t^(s-1) for t^s = a x^-n + b.
      fmpq_div(scale.get(), scale.get(), b.a.get());
      RationalInT(s, b.b, b.a, -k3[i] - 1, ps[i] + s - 1, scale, &tn, &td);
    }
    fmpq_poly_mul(num.get(), num.get(), td.get());
    fmpq_poly_mul(t1.get(), tn.get(), den.get());
    fmpq_poly_add(num.get(), num.get(), t1.get());
    fmpq_poly_mul(den.get(), den.get(), td.get());
    QPoly g;
    fmpq_poly_gcd(g.get(), num.get(), den.get());
    if (!g.IsZero() && g.Degree() > 0) {
      fmpq_poly_div(num.get(), num.get(), g.get());
      fmpq_poly_div(den.get(), den.get(), g.get());
    }
    if (den.Degree() > kMaxExactDegree / 4) return nullptr;
  }
  ObjHolder root(s == 2 ? nSqrt(DupObj(b.sum)) : nRoot(DupObj(b.sum), NewInt(s)));
  if (secondCase) return IntegrateInT(num, den, x, root.get());
  // t = x^(-n/s) (a + b x^n)^(1/s): equal to (a x^-n + b)^(1/s) for x > 0, and the form that
  // keeps the answer right for x < 0 where the integrand is defined there.
  QNum power;
  fmpq_set_si(power.get(), -s, 1);
  fmpq_div(power.get(), b.n.get(), power.get());
  ObjHolder back(nTimes(nPower(DupObj(x), ExactNumberTree(power.get())), root.release()));
  ObjHolder answer(IntegrateInT(num, den, x, back.get()));
  // t has a pole at x = 0; where the integrand is finite there (sqrt(4 - x^2)), an arctangent of
  // t jumps and the answer is no antiderivative across 0.
  if (answer && JumpsAt(answer.get(), integrand, x, 0)) return nullptr;
  return answer.release();
}
