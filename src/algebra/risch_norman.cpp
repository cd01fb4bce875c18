// The Risch-Norman ansatz over a tower of exponentials, logarithms, arctangents and sines and
// cosines.
#include "algebra/risch_norman.h"

#include <flint/fmpq_mat.h>
#include <flint/fmpq_mpoly_factor.h>

#include <map>
#include <memory>
#include <vector>

#include "algebra/equiv.h"
#include "algebra/exact_poly.h"
#include "algebra/multi_rational.h"
#include "algebra/rational_integral.h"
#include "core/effects.h"
#include "core/memory.h"
#include "expr/constructors.h"
#include "expr/kinds.h"
#include "expr/leaves.h"
#include "expr/obj.h"
#include "expr/predef.h"
#include "expr/tree_ops.h"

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

// The work bound: at most this many kernels, unknowns and equations times unknowns, and this
// many degrees tried above the first bound. They keep one integral's work well within a second.
constexpr int32_t kMaxKernels = 4;
constexpr int32_t kMaxUnknowns = 220;
constexpr int64_t kMaxSystemEntries = 120000;
constexpr int32_t kExtraDegrees = 2;
constexpr int32_t kMaxMultiple = 8;

bool Is(Obj** e, oKind kind) { return e != nullptr && (*e)->type == kind; }
bool IsNumberLeaf(Obj** e) { return Is(e, oKind::Integer) || Is(e, oKind::NumberText) || Is(e, oKind::Real); }
bool Same(Obj** a, Obj** b) { return (*a)->type == (*b)->type && !IsNumberLeaf(a) && Equivalent(a, b); }

int32_t CallId(Obj** e, Obj*** arg) {
  if (!Is(e, oKind::Call) || (*e)->count != 2) return 0;
  *arg = SubObj(e, 1);
  return PredefID(SubObj(e, 0));
}

Obj** ExpArgument(Obj** e) {
  if (Is(e, oKind::Power) && (*e)->count == 2 && Is(SubObj(e, 0), oKind::VarRef) && PredefID(SubObj(e, 0)) == kPredefE)
    return SubObj(e, 1);
  Obj** arg = nullptr;
  return CallId(e, &arg) == kPredefExp ? arg : nullptr;
}

bool IsHyperbolic(int32_t id) {
  return id == kIdSinh || id == kIdCosh || id == kIdTanh || id == kIdCoth || id == kIdSech || id == kIdCsch;
}
bool IsTrig(int32_t id) {
  return id == kIdSin || id == kIdCos || id == kIdTan || id == kIdCot || id == kIdSec || id == kIdCsc;
}

enum class KernelKind { kExp, kLn, kArctan, kSinCos };

// A generator of the tower (two for sin and cos). Exponentials and sines of rational multiples
// of one polynomial share a generator: e^(k P) = E^(k/g) for E = e^(g P).
struct Kernel {
  KernelKind kind;
  ObjHolder key;    // the argument (ln, arctan) or the primitive polynomial P (exp, sin/cos)
  QNum g;           // the common divisor of the multiples seen (exp, sin/cos)
  std::vector<QNum> multiples;
  int32_t var = 0;  // its variable (sin; cos is var + 1)
};

// The argument of a kernel of exp or sin/cos as c P with P primitive in x and a positive
// leading coefficient, or the argument itself with c = 1 when it is no polynomial in x.
struct Multiple {
  ObjHolder base;
  QNum c;
};

Multiple SplitMultiple(Obj** arg, Obj** x) {
  Multiple m;
  QPoly p;
  if (ReadQPoly(arg, x, &p) && p.Degree() >= 1) {
    fmpq_poly_content(m.c.get(), p.get());
    QNum lead;
    fmpq_poly_get_coeff_fmpq(lead.get(), p.get(), p.Degree());
    if (fmpq_sgn(lead.get()) < 0) fmpq_neg(m.c.get(), m.c.get());
    fmpq_poly_scalar_div_fmpq(p.get(), p.get(), m.c.get());
    m.base.reset(QPolyTree(p, x));
    return m;
  }
  m.base.reset(DupObj(arg));
  fmpq_one(m.c.get());
  return m;
}

void RationalGcd(QNum* g, const QNum& k) {
  QNum a;
  fmpq_abs(a.get(), k.get());
  if (fmpq_is_zero(g->get())) {
    *g = a;
    return;
  }
  fmpz_t n, d;
  fmpz_init(n);
  fmpz_init(d);
  fmpz_gcd(n, fmpq_numref(g->get()), fmpq_numref(a.get()));
  fmpz_lcm(d, fmpq_denref(g->get()), fmpq_denref(a.get()));
  fmpq_set_fmpz_frac(g->get(), n, d);
  fmpz_clear(n);
  fmpz_clear(d);
}

// The tower being built and read.
class Tower {
 public:
  explicit Tower(Obj** x) : x_(x) {}

  // Registers the kernels of e, innermost first; false for what no tower here holds (a
  // non-integer power, a function other than the kernels', too many kernels).
  bool Collect(Obj** e) {
    oCheckStack();
    oTakeABreath();
    Obj** arg = nullptr;
    const int32_t id = CallId(e, &arg);
    Obj** exp = ExpArgument(e);
    if (exp != nullptr) return Collect(exp) && Note(KernelKind::kExp, exp);
    if (id == kPredefLn) return Collect(arg) && Note(KernelKind::kLn, arg);
    if (id == kIdArctan) return Collect(arg) && Note(KernelKind::kArctan, arg);
    if (IsHyperbolic(id)) return Collect(arg) && Note(KernelKind::kExp, arg);
    if (IsTrig(id)) return Collect(arg) && Note(KernelKind::kSinCos, arg);
    if (id != 0) return false;
    if (Is(e, oKind::Power)) {
      QNum q;
      if ((*e)->count != 2 || !ReadExactNumber(SubObj(e, 1), &q) || !fmpz_is_one(fmpq_denref(q.get()))) return false;
      return Collect(SubObj(e, 0));
    }
    for (int32_t i = 0; i < (*e)->count; ++i)
      if (!Collect(SubObj(e, i))) return false;
    return true;
  }

  bool Empty() const { return kernels_.empty(); }

  // Whether every kernel of other is one of this tower's.
  bool Covers(const Tower& other) const {
    for (const auto& k : other.kernels_) {
      bool found = false;
      for (const auto& mine : kernels_) found = found || (mine->kind == k->kind && Same(mine->key.get(), k->key.get()));
      if (!found) return false;
    }
    return true;
  }

  // Gives every kernel its variables (x is 0) and the ring; false when a multiple is too large.
  bool Build() {
    fmpz_t limit;
    fmpz_init_set_ui(limit, kMaxMultiple);
    int32_t next = 1;
    for (auto& k : kernels_) {
      k->var = next;
      next += k->kind == KernelKind::kSinCos ? 2 : 1;
      for (const QNum& m : k->multiples) {
        QNum q;
        fmpq_div(q.get(), m.get(), k->g.get());
        if (!fmpz_is_one(fmpq_denref(q.get())) || fmpz_cmpabs(fmpq_numref(q.get()), limit) > 0) {
          fmpz_clear(limit);
          return false;
        }
      }
    }
    fmpz_clear(limit);
    ring_ = std::make_unique<MRing>(next);
    return true;
  }

  const MRing& Ring() const { return *ring_; }

  // Reads e as a rational function of the generators.
  bool Read(Obj** e, MRat* out) const {
    return ReadMRat(e, *ring_, [this](Obj** node, MRat* value) { return KernelValue(node, value); }, out);
  }

  // The derivatives of the generators, over one common denominator: D(v) = num[v] / den.
  bool Derivations() {
    const MRing& r = *ring_;
    const fmpq_mpoly_ctx_struct* ctx = r.ctx();
    std::vector<MRat> ds(static_cast<size_t>(r.Vars()), MRat(r));
    fmpq_mpoly_one(ds[0].num.get(), ctx);
    for (auto& k : kernels_) {
      MRat u(r), du(r);
      if (k->kind == KernelKind::kExp || k->kind == KernelKind::kSinCos) {
        // u = g P.
        ObjHolder arg(nTimes(ExactNumberTree(k->g.get()), DupObj(k->key.get())));
        if (!Read(arg.get(), &u)) return false;
      } else if (!Read(k->key.get(), &u)) {
        return false;
      }
      if (!Derive(u, ds, &du)) return false;
      const int32_t v = k->var;
      MRat gen(r);
      fmpq_mpoly_gen(gen.num.get(), v, ctx);
      switch (k->kind) {
        case KernelKind::kExp:
          if (!MMul(du, gen, &ds[v])) return false;
          break;
        case KernelKind::kLn:
          if (!MDiv(du, u, &ds[v])) return false;
          break;
        case KernelKind::kArctan: {
          MRat one(r), square(r), sum(r);
          fmpq_mpoly_one(one.num.get(), ctx);
          if (!MMul(u, u, &square) || !MAdd(one, square, &sum) || !MDiv(du, sum, &ds[v])) return false;
          break;
        }
        case KernelKind::kSinCos: {
          MRat s(r), c(r);
          fmpq_mpoly_gen(s.num.get(), v, ctx);
          fmpq_mpoly_gen(c.num.get(), v + 1, ctx);
          if (!MMul(du, c, &ds[v]) || !MMul(du, s, &ds[v + 1])) return false;
          fmpq_mpoly_neg(ds[v + 1].num.get(), ds[v + 1].num.get(), ctx);
          break;
        }
      }
    }
    derivations_ = ds;
    // The common denominator and each numerator over it.
    den_ = std::make_unique<MPoly>(r);
    fmpq_mpoly_one(den_->get(), ctx);
    for (const MRat& d : ds) {
      MPoly g(r), l(r);
      if (!fmpq_mpoly_gcd(g.get(), den_->get(), d.den.get(), ctx)) return false;
      fmpq_mpoly_mul(l.get(), den_->get(), d.den.get(), ctx);
      if (!fmpq_mpoly_divides(den_->get(), l.get(), g.get(), ctx)) return false;
    }
    nums_.clear();
    for (const MRat& d : ds) {
      MPoly q(r);
      if (!fmpq_mpoly_divides(q.get(), den_->get(), d.den.get(), ctx)) return false;
      nums_.push_back(MPoly(r));
      fmpq_mpoly_mul(nums_.back().get(), d.num.get(), q.get(), ctx);
    }
    return !den_->TooBig();
  }

  // D(p) * den() for a polynomial p.
  MPoly DeriveTimesDen(const MPoly& p) const {
    const MRing& r = *ring_;
    MPoly out(r), part(r), t(r);
    for (int32_t v = 0; v < r.Vars(); ++v) {
      fmpq_mpoly_derivative(part.get(), p.get(), v, r.ctx());
      if (part.IsZero()) continue;
      fmpq_mpoly_mul(t.get(), part.get(), nums_[static_cast<size_t>(v)].get(), r.ctx());
      fmpq_mpoly_add(out.get(), out.get(), t.get(), r.ctx());
    }
    return out;
  }
  const MPoly& DerivationDen() const { return *den_; }

  // Whether p divides D(p) (a special polynomial such as e^u, which the antiderivative's
  // denominator may hold to any power): p shares no factor with the derivations' denominator
  // and divides D(p) times it.
  bool Special(const MPoly& p) const {
    MPoly d = DeriveTimesDen(p), q(p.Ring()), g(p.Ring());
    if (d.IsZero() || !fmpq_mpoly_gcd(g.get(), p.get(), den_->get(), p.ctx()) || !fmpq_mpoly_is_one(g.get(), p.ctx()))
      return false;
    return fmpq_mpoly_divides(q.get(), d.get(), p.get(), p.ctx()) != 0;
  }

  // The trees of the generators, in variable order.
  std::vector<ObjHolder> GeneratorTrees() const {
    std::vector<ObjHolder> out;
    out.emplace_back(DupObj(x_));
    for (const auto& k : kernels_) {
      switch (k->kind) {
        case KernelKind::kExp:
          out.emplace_back(nPower(NewPredef(kPredefE), ScaledKey(*k)));
          break;
        case KernelKind::kLn:
          out.emplace_back(nFFcall(NewPredef(kPredefLn), DupObj(k->key.get())));
          break;
        case KernelKind::kArctan:
          out.emplace_back(nFFcall(NewPredef(kIdArctan), DupObj(k->key.get())));
          break;
        case KernelKind::kSinCos:
          out.emplace_back(nFcall(kIdSin, ScaledKey(*k)));
          out.emplace_back(nFcall(kIdCos, ScaledKey(*k)));
          break;
      }
    }
    return out;
  }

  // The variables of sin-cos pairs (the sine's).
  std::vector<int32_t> SinCosVars() const {
    std::vector<int32_t> out;
    for (const auto& k : kernels_)
      if (k->kind == KernelKind::kSinCos) out.push_back(k->var);
    return out;
  }

  // The special polynomials of the generators that a logarithm may take: 1 + u^2 of arctan's
  // derivative's denominator comes from the derivations; for ln u, u's factors do too.
  const std::vector<MRat>& DerivationList() const { return derivations_; }

 private:
  Obj** ScaledKey(const Kernel& k) const {
    if (fmpq_is_one(k.g.get())) return DupObj(k.key.get());
    return nTimes(ExactNumberTree(k.g.get()), DupObj(k.key.get()));
  }

  bool Note(KernelKind kind, Obj** arg) {
    Multiple m;
    if (kind == KernelKind::kExp || kind == KernelKind::kSinCos) {
      m = SplitMultiple(arg, x_);
    } else {
      m.base.reset(DupObj(arg));
      fmpq_one(m.c.get());
    }
    for (auto& k : kernels_) {
      if (k->kind != kind || !Same(k->key.get(), m.base.get())) continue;
      k->multiples.push_back(m.c);
      RationalGcd(&k->g, m.c);
      return true;
    }
    if (static_cast<int32_t>(kernels_.size()) >= kMaxKernels) return false;
    auto k = std::make_unique<Kernel>();
    k->kind = kind;
    k->key.reset(m.base.release());
    k->multiples.push_back(m.c);
    RationalGcd(&k->g, m.c);
    kernels_.push_back(std::move(k));
    return true;
  }

  // Finds the kernel of kind whose key matches arg; its multiple n of g.
  const Kernel* Find(KernelKind kind, Obj** arg, int32_t* n) const {
    Multiple m;
    if (kind == KernelKind::kExp || kind == KernelKind::kSinCos) {
      m = SplitMultiple(arg, x_);
    } else {
      m.base.reset(DupObj(arg));
      fmpq_one(m.c.get());
    }
    for (const auto& k : kernels_) {
      if (k->kind != kind || !Same(k->key.get(), m.base.get())) continue;
      QNum q;
      fmpq_div(q.get(), m.c.get(), k->g.get());
      if (!fmpz_is_one(fmpq_denref(q.get())) || !fmpz_fits_si(fmpq_numref(q.get()))) return nullptr;
      *n = static_cast<int32_t>(fmpz_get_si(fmpq_numref(q.get())));
      return k.get();
    }
    return nullptr;
  }

  int32_t KernelValue(Obj** e, MRat* out) const {
    const MRing& r = *ring_;
    const fmpq_mpoly_ctx_struct* ctx = r.ctx();
    if (Same(e, x_)) {
      fmpq_mpoly_gen(out->num.get(), 0, ctx);
      fmpq_mpoly_one(out->den.get(), ctx);
      return 1;
    }
    Obj** arg = nullptr;
    const int32_t id = CallId(e, &arg);
    Obj** exp = ExpArgument(e);
    int32_t n = 0;
    const Kernel* k = nullptr;
    if (exp != nullptr || IsHyperbolic(id)) {
      k = Find(KernelKind::kExp, exp != nullptr ? exp : arg, &n);
      if (k == nullptr || n > kMaxMultiple || n < -kMaxMultiple) return -1;
      MRat t(r), tn(r), inverse(r);
      fmpq_mpoly_gen(t.num.get(), k->var, ctx);
      if (!MPow(t, n, &tn)) return -1;
      if (exp != nullptr) {
        *out = tn;
        return 1;
      }
      if (!MPow(t, -n, &inverse)) return -1;
      MRat half(r), sum(r), difference(r), sinh(r), cosh(r), one(r), negated = inverse;
      QNum h;
      fmpq_set_si(h.get(), 1, 2);
      half.num = MPoly::Constant(r, h.get());
      fmpq_mpoly_one(one.num.get(), ctx);
      fmpq_mpoly_neg(negated.num.get(), negated.num.get(), ctx);
      if (!MAdd(tn, inverse, &sum) || !MAdd(tn, negated, &difference) || !MMul(difference, half, &sinh) ||
          !MMul(sum, half, &cosh))
        return -1;
      switch (id) {
        case kIdSinh: *out = sinh; return 1;
        case kIdCosh: *out = cosh; return 1;
        case kIdTanh: return MDiv(sinh, cosh, out) ? 1 : -1;
        case kIdCoth: return MDiv(cosh, sinh, out) ? 1 : -1;
        case kIdSech: return MDiv(one, cosh, out) ? 1 : -1;
        case kIdCsch: return MDiv(one, sinh, out) ? 1 : -1;
        default: return -1;
      }
    }
    if (id == kPredefLn || id == kIdArctan) {
      k = Find(id == kPredefLn ? KernelKind::kLn : KernelKind::kArctan, arg, &n);
      if (k == nullptr) return -1;
      fmpq_mpoly_gen(out->num.get(), k->var, ctx);
      fmpq_mpoly_one(out->den.get(), ctx);
      return 1;
    }
    if (IsTrig(id)) {
      k = Find(KernelKind::kSinCos, arg, &n);
      if (k == nullptr || n > kMaxMultiple || n < -kMaxMultiple) return -1;
      // cos(n t), sin(n t) from the recurrence of the angle sum.
      MPoly s = MPoly::Gen(r, k->var), c = MPoly::Gen(r, k->var + 1), cn(r), sn(r), t1(r), t2(r);
      fmpq_mpoly_one(cn.get(), ctx);
      for (int32_t i = 0; i < (n < 0 ? -n : n); ++i) {
        MPoly nextCos(r);
        fmpq_mpoly_mul(t1.get(), cn.get(), c.get(), ctx);
        fmpq_mpoly_mul(t2.get(), sn.get(), s.get(), ctx);
        fmpq_mpoly_sub(nextCos.get(), t1.get(), t2.get(), ctx);
        fmpq_mpoly_mul(t1.get(), sn.get(), c.get(), ctx);
        fmpq_mpoly_mul(t2.get(), cn.get(), s.get(), ctx);
        fmpq_mpoly_add(sn.get(), t1.get(), t2.get(), ctx);
        cn = nextCos;
      }
      if (n < 0) fmpq_mpoly_neg(sn.get(), sn.get(), ctx);
      MRat sine(r), cosine(r), one(r);
      sine.num = sn;
      cosine.num = cn;
      fmpq_mpoly_one(one.num.get(), ctx);
      switch (id) {
        case kIdSin: *out = sine; return 1;
        case kIdCos: *out = cosine; return 1;
        case kIdTan: return MDiv(sine, cosine, out) ? 1 : -1;
        case kIdCot: return MDiv(cosine, sine, out) ? 1 : -1;
        case kIdSec: return MDiv(one, cosine, out) ? 1 : -1;
        case kIdCsc: return MDiv(one, sine, out) ? 1 : -1;
        default: return -1;
      }
    }
    return 0;
  }

  // D(a) for a rational function a of the generators whose derivatives ds are known.
  bool Derive(const MRat& a, const std::vector<MRat>& ds, MRat* out) const {
    const MRing& r = *ring_;
    MRat dn(r), dd(r), t(r), part(r);
    for (int32_t pass = 0; pass < 2; ++pass) {
      const MPoly& p = pass == 0 ? a.num : a.den;
      MRat& sum = pass == 0 ? dn : dd;
      for (int32_t v = 0; v < r.Vars(); ++v) {
        MRat partial(r);
        fmpq_mpoly_derivative(partial.num.get(), p.get(), v, r.ctx());
        if (partial.num.IsZero()) continue;
        if (static_cast<size_t>(v) >= ds.size() || (ds[static_cast<size_t>(v)].num.IsZero() && v != 0)) return false;
        if (!MMul(partial, ds[static_cast<size_t>(v)], &t) || !MAdd(sum, t, &sum)) return false;
      }
    }
    // (dn * den - num * dd) / den^2.
    MRat num(r), den(r);
    num.num = a.num;
    den.num = a.den;
    MRat left(r), right(r), square(r);
    if (!MMul(dn, den, &left) || !MMul(dd, num, &right)) return false;
    fmpq_mpoly_neg(right.num.get(), right.num.get(), r.ctx());
    if (!MAdd(left, right, &left) || !MMul(den, den, &square)) return false;
    return MDiv(left, square, out);
  }

  Obj** x_;
  std::vector<std::unique_ptr<Kernel>> kernels_;
  std::unique_ptr<MRing> ring_;
  std::vector<MRat> derivations_;
  std::unique_ptr<MPoly> den_;
  std::vector<MPoly> nums_;
};

// Whether e holds an integral.
bool HoldsIntegral(Obj** e) {
  bool found = false;
  TravObj(
      e, [](Obj** node, void* data) { if ((*node)->type == oKind::Integral) *static_cast<bool*>(data) = true; },
      [](Obj**, void*) {}, &found);
  return found;
}

// The irreducible factors of p over Q with their multiplicities (constants left out).
bool Factors(const MPoly& p, std::vector<MPoly>* fs, std::vector<int32_t>* mult) {
  const fmpq_mpoly_ctx_struct* ctx = p.ctx();
  fmpq_mpoly_factor_t fac;
  fmpq_mpoly_factor_init(fac, ctx);
  const bool ok = fmpq_mpoly_factor(fac, p.get(), ctx) != 0;
  for (slong i = 0; ok && i < fac->num; ++i) {
    fs->push_back(MPoly(p.Ring()));
    fmpq_mpoly_set(fs->back().get(), fac->poly + i, ctx);
    mult->push_back(static_cast<int32_t>(fmpz_get_si(fac->exp + i)));
  }
  fmpq_mpoly_factor_clear(fac, ctx);
  return ok;
}

MPoly Lcm(const MPoly& a, const MPoly& b) {
  const fmpq_mpoly_ctx_struct* ctx = a.ctx();
  MPoly g(a.Ring()), l(a.Ring());
  fmpq_mpoly_gcd(g.get(), a.get(), b.get(), ctx);
  fmpq_mpoly_mul(l.get(), a.get(), b.get(), ctx);
  fmpq_mpoly_divides(l.get(), l.get(), g.get(), ctx);
  return l;
}

// The tree of a polynomial in the generators.
Obj** PolyTree(const MPoly& p, const std::vector<ObjHolder>& gens) {
  const fmpq_mpoly_ctx_struct* ctx = p.ctx();
  std::vector<ObjHolder> terms;
  std::vector<ulong> exps(gens.size());
  QNum c, magnitude;
  for (slong t = 0; t < fmpq_mpoly_length(p.get(), ctx); ++t) {
    fmpq_mpoly_get_term_coeff_fmpq(c.get(), p.get(), t, ctx);
    fmpq_mpoly_get_term_exp_ui(exps.data(), p.get(), t, ctx);
    const bool negative = fmpq_sgn(c.get()) < 0;
    fmpq_abs(magnitude.get(), c.get());
    std::vector<Obj**> parts;
    if (!fmpq_is_one(magnitude.get())) parts.push_back(ExactNumberTree(magnitude.get()));
    for (size_t v = 0; v < gens.size(); ++v) {
      if (exps[v] == 0) continue;
      Obj** g = DupObj(gens[v].get());
      parts.push_back(exps[v] == 1 ? g : nPower(g, NewInt(static_cast<int32_t>(exps[v]))));
    }
    Obj** term = nullptr;
    if (parts.empty()) {
      term = nOne();
    } else if (parts.size() == 1) {
      term = parts[0];
    } else {
      term = NewNary(KindCode(oKind::Product), static_cast<int32_t>(parts.size()));
      for (size_t k = 0; k < parts.size(); ++k) SetObj(term, static_cast<int32_t>(k), parts[k]);
    }
    terms.emplace_back(negative ? nNegate(term) : term);
  }
  return SumOfTerms(terms);
}

// p with cos^2 of each pair replaced by 1 - sin^2 (the sine's variable s, the cosine's s + 1).
MPoly UseUnitCircle(const MPoly& p, int32_t s) {
  const MRing& r = p.Ring();
  const fmpq_mpoly_ctx_struct* ctx = r.ctx();
  MPoly out(r), term(r), power(r), oneMinus(r);
  // 1 - S^2.
  MPoly sv = MPoly::Gen(r, s);
  fmpq_mpoly_mul(oneMinus.get(), sv.get(), sv.get(), ctx);
  fmpq_mpoly_neg(oneMinus.get(), oneMinus.get(), ctx);
  fmpq_mpoly_add_si(oneMinus.get(), oneMinus.get(), 1, ctx);
  std::vector<ulong> exps(static_cast<size_t>(r.Vars()));
  QNum c;
  for (slong t = 0; t < fmpq_mpoly_length(p.get(), ctx); ++t) {
    fmpq_mpoly_get_term_coeff_fmpq(c.get(), p.get(), t, ctx);
    fmpq_mpoly_get_term_exp_ui(exps.data(), p.get(), t, ctx);
    const ulong cosPower = exps[static_cast<size_t>(s + 1)];
    exps[static_cast<size_t>(s + 1)] = cosPower % 2;
    fmpq_mpoly_zero(term.get(), ctx);
    fmpq_mpoly_push_term_fmpq_ui(term.get(), c.get(), exps.data(), ctx);
    fmpq_mpoly_pow_ui(power.get(), oneMinus.get(), cosPower / 2, ctx);
    fmpq_mpoly_mul(term.get(), term.get(), power.get(), ctx);
    fmpq_mpoly_add(out.get(), out.get(), term.get(), ctx);
  }
  return out;
}

// All exponent vectors of total degree at most d in n variables.
void Monomials(int32_t n, int32_t d, std::vector<std::vector<ulong>>* out) {
  std::vector<ulong> e(static_cast<size_t>(n), 0);
  // Odometer over the exponents, keeping the sum within d.
  while (true) {
    out->push_back(e);
    if (static_cast<int32_t>(out->size()) > kMaxUnknowns) return;
    int32_t i = 0;
    for (; i < n; ++i) {
      ulong sum = 0;
      for (ulong v : e) sum += v;
      if (sum < static_cast<ulong>(d)) {
        ++e[static_cast<size_t>(i)];
        break;
      }
      e[static_cast<size_t>(i)] = 0;
    }
    if (i == n) return;
  }
}

// Solves sum of columns[i] * c_i = target for rational c_i (free ones 0); false when there is
// no solution.
bool Solve(const std::vector<MPoly>& columns, const MPoly& target, std::vector<QNum>* solution) {
  const fmpq_mpoly_ctx_struct* ctx = target.ctx();
  const size_t nvars = static_cast<size_t>(target.Ring().Vars());
  std::map<std::vector<ulong>, slong> rows;
  std::vector<ulong> exps(nvars);
  auto rowOf = [&](const MPoly& p, slong t) {
    fmpq_mpoly_get_term_exp_ui(exps.data(), p.get(), t, ctx);
    auto it = rows.find(exps);
    if (it != rows.end()) return it->second;
    const slong r = static_cast<slong>(rows.size());
    rows.emplace(exps, r);
    return r;
  };
  for (const MPoly& c : columns)
    for (slong t = 0; t < fmpq_mpoly_length(c.get(), ctx); ++t) rowOf(c, t);
  for (slong t = 0; t < fmpq_mpoly_length(target.get(), ctx); ++t) rowOf(target, t);
  const slong m = static_cast<slong>(rows.size()), n = static_cast<slong>(columns.size());
  if (static_cast<int64_t>(m) * (n + 1) > kMaxSystemEntries) return false;
  fmpq_mat_t a, rref;
  fmpq_mat_init(a, m, n + 1);
  fmpq_mat_init(rref, m, n + 1);
  QNum c;
  for (slong j = 0; j < n; ++j) {
    const MPoly& col = columns[static_cast<size_t>(j)];
    for (slong t = 0; t < fmpq_mpoly_length(col.get(), ctx); ++t) {
      fmpq_mpoly_get_term_coeff_fmpq(c.get(), col.get(), t, ctx);
      fmpq_set(fmpq_mat_entry(a, rowOf(col, t), j), c.get());
    }
  }
  for (slong t = 0; t < fmpq_mpoly_length(target.get(), ctx); ++t) {
    fmpq_mpoly_get_term_coeff_fmpq(c.get(), target.get(), t, ctx);
    fmpq_set(fmpq_mat_entry(a, rowOf(target, t), n), c.get());
  }
  oTakeABreath();
  const slong rank = fmpq_mat_rref(rref, a);
  bool ok = true;
  solution->assign(static_cast<size_t>(n), QNum());
  for (slong i = 0; i < rank && ok; ++i) {
    slong pivot = 0;
    while (pivot <= n && fmpq_is_zero(fmpq_mat_entry(rref, i, pivot))) ++pivot;
    if (pivot == n) ok = false;  // 0 = non-zero: no solution
    else fmpq_set((*solution)[static_cast<size_t>(pivot)].get(), fmpq_mat_entry(rref, i, n));
  }
  fmpq_mat_clear(a);
  fmpq_mat_clear(rref);
  return ok;
}

// The ansatz on the whole integrand.
Obj** WholeAntiderivative(Obj** x, Obj** integrand) {
  Tower tower(x);
  if (!tower.Collect(integrand) || tower.Empty() || !tower.Build()) return nullptr;
  const MRing& r = tower.Ring();
  const fmpq_mpoly_ctx_struct* ctx = r.ctx();
  MRat f(r);
  if (!tower.Read(integrand, &f) || !tower.Derivations()) return nullptr;
  // The denominator's factors: normal ones to their power less one in V, special ones whole.
  std::vector<MPoly> factors;
  std::vector<int32_t> mult;
  if (!Factors(f.den, &factors, &mult)) return nullptr;
  MPoly v(r);
  fmpq_mpoly_one(v.get(), ctx);
  std::vector<MPoly> logs;
  MPoly power(r);
  for (size_t i = 0; i < factors.size(); ++i) {
    const bool special = tower.Special(factors[i]);
    fmpq_mpoly_pow_ui(power.get(), factors[i].get(), static_cast<ulong>(special ? mult[i] : mult[i] - 1), ctx);
    fmpq_mpoly_mul(v.get(), v.get(), power.get(), ctx);
    if (!special) logs.push_back(factors[i]);
  }
  // Logarithms of the derivations' denominators' factors too (ln(x^2 + 1) from arctan x, ln u
  // from ln u's derivative).
  {
    std::vector<MPoly> more;
    std::vector<int32_t> unused;
    if (!Factors(tower.DerivationDen(), &more, &unused)) return nullptr;
    for (const MPoly& p : more) {
      bool known = false;
      for (const MPoly& l : logs) known = known || fmpq_mpoly_equal(l.get(), p.get(), ctx);
      if (!known && !tower.Special(p)) logs.push_back(p);
    }
  }
  if (v.TooBig()) return nullptr;
  const MPoly& b = tower.DerivationDen();
  // W = lcm(B V^2, Q, B l_j): every piece of D(ansatz) - f times W is a polynomial.
  MPoly bv2(r), w(r);
  fmpq_mpoly_mul(bv2.get(), v.get(), v.get(), ctx);
  fmpq_mpoly_mul(bv2.get(), bv2.get(), b.get(), ctx);
  w = Lcm(bv2, f.den);
  for (const MPoly& l : logs) {
    MPoly bl(r);
    fmpq_mpoly_mul(bl.get(), b.get(), l.get(), ctx);
    w = Lcm(w, bl);
  }
  if (w.TooBig()) return nullptr;
  MPoly overBv2(r), target(r);
  if (!fmpq_mpoly_divides(overBv2.get(), w.get(), bv2.get(), ctx)) return nullptr;
  if (!fmpq_mpoly_divides(target.get(), w.get(), f.den.get(), ctx)) return nullptr;
  fmpq_mpoly_mul(target.get(), target.get(), f.num.get(), ctx);
  // The logarithms' columns: W/(B l) * D(l) B.
  std::vector<MPoly> logColumns;
  for (const MPoly& l : logs) {
    MPoly bl(r), q(r);
    fmpq_mpoly_mul(bl.get(), b.get(), l.get(), ctx);
    if (!fmpq_mpoly_divides(q.get(), w.get(), bl.get(), ctx)) return nullptr;
    fmpq_mpoly_mul(q.get(), q.get(), tower.DeriveTimesDen(l).get(), ctx);
    logColumns.push_back(q);
  }
  // A logarithm's argument in x alone of degree d >= 2 also takes x^k / l for k < d - 1, whose
  // integrals are arctangents or logarithms over l's roots (the rational integrator writes them):
  // ln(x^2 + 1) integrates to x ln(x^2 + 1) - 2x + 2 arctan x.
  struct RootColumn {
    size_t log;
    int32_t k;
  };
  std::vector<RootColumn> rootColumns;
  std::vector<MPoly> rootPolys;
  for (size_t j = 0; j < logs.size(); ++j) {
    QPoly in;
    if (!MToQPoly(logs[j], 0, &in) || in.Degree() < 2) continue;
    MPoly q(r);
    if (!fmpq_mpoly_divides(q.get(), w.get(), logs[j].get(), ctx)) return nullptr;
    for (int32_t k = 0; k + 1 < in.Degree(); ++k) {
      MPoly column(r), xk(r);
      fmpq_mpoly_pow_ui(xk.get(), MPoly::Gen(r, 0).get(), static_cast<ulong>(k), ctx);
      fmpq_mpoly_mul(column.get(), q.get(), xk.get(), ctx);
      logColumns.push_back(column);
      rootColumns.push_back({j, k});
    }
  }
  const MPoly dv = tower.DeriveTimesDen(v);
  const int32_t first = std::max<int32_t>(0, f.num.TotalDegree() - f.den.TotalDegree() + v.TotalDegree()) + 1;
  for (int32_t degree = first; degree <= first + kExtraDegrees; ++degree) {
    oTakeABreath();
    std::vector<std::vector<ulong>> monomials;
    Monomials(r.Vars(), degree, &monomials);
    if (static_cast<int32_t>(monomials.size() + logColumns.size()) > kMaxUnknowns) break;
    // Each monomial's column: W/(B V^2) * (D(m) B V - m D(V) B).
    std::vector<MPoly> columns;
    QNum one;
    fmpq_one(one.get());
    for (const auto& e : monomials) {
      MPoly m(r), left(r), right(r);
      fmpq_mpoly_push_term_fmpq_ui(m.get(), one.get(), e.data(), ctx);
      fmpq_mpoly_mul(left.get(), tower.DeriveTimesDen(m).get(), v.get(), ctx);
      fmpq_mpoly_mul(right.get(), m.get(), dv.get(), ctx);
      fmpq_mpoly_sub(left.get(), left.get(), right.get(), ctx);
      fmpq_mpoly_mul(left.get(), left.get(), overBv2.get(), ctx);
      if (left.TooBig()) return nullptr;
      columns.push_back(left);
    }
    for (const MPoly& c : logColumns) columns.push_back(c);
    std::vector<QNum> solution;
    if (!Solve(columns, target, &solution)) continue;
    // A / V + sum of b_j ln l_j.
    MPoly a(r);
    for (size_t i = 0; i < monomials.size(); ++i) {
      if (fmpq_is_zero(solution[i].get())) continue;
      fmpq_mpoly_push_term_fmpq_ui(a.get(), solution[i].get(), monomials[i].data(), ctx);
    }
    fmpq_mpoly_sort_terms(a.get(), ctx);
    fmpq_mpoly_combine_like_terms(a.get(), ctx);
    MRat rational(a, v);
    if (!MReduce(&rational)) return nullptr;
    for (int32_t s : tower.SinCosVars()) {
      MPoly shorter = UseUnitCircle(rational.num, s);
      if (shorter.Terms() < rational.num.Terms()) rational.num = shorter;
    }
    std::vector<ObjHolder> gens = tower.GeneratorTrees();
    std::vector<ObjHolder> terms;
    if (!rational.num.IsZero()) {
      Obj** top = PolyTree(rational.num, gens);
      terms.emplace_back(fmpq_mpoly_is_one(rational.den.get(), ctx) ? top : nDiv(top, PolyTree(rational.den, gens)));
    }
    for (size_t j = 0; j < logs.size(); ++j) {
      const QNum& coefficient = solution[monomials.size() + j];
      if (fmpq_is_zero(coefficient.get())) continue;
      Obj** ln = nFFcall(NewPredef(kPredefLn), PolyTree(logs[j], gens));
      terms.emplace_back(fmpq_is_one(coefficient.get()) ? ln : nTimes(ExactNumberTree(coefficient.get()), ln));
    }
    // The x^k / l parts, each l's numerator gathered and integrated exactly.
    for (size_t j = 0; j < logs.size(); ++j) {
      QPoly top, l;
      for (size_t i = 0; i < rootColumns.size(); ++i) {
        if (rootColumns[i].log != j) continue;
        const QNum& coefficient = solution[monomials.size() + logs.size() + i];
        fmpq_poly_set_coeff_fmpq(top.get(), rootColumns[i].k, coefficient.get());
      }
      if (top.IsZero()) continue;
      MToQPoly(logs[j], 0, &l);
      Obj** part = IntegrateQRational(top, l, x);
      if (part == nullptr) return nullptr;
      terms.emplace_back(part);
      for (const ObjHolder& t : terms)
        if (HoldsIntegral(t.get())) return nullptr;
    }
    return SumOfTerms(terms);
  }
  return nullptr;
}

// Whether two towers hold the same kernels.
bool SameKernels(const Tower& a, const Tower& b) { return a.Covers(b) && b.Covers(a); }

}  // namespace

Obj** RischNormanAntiderivative(Obj** x, Obj** integrand) {
  if (Obj** whole = WholeAntiderivative(x, integrand)) return whole;
  // A sum whose terms hold different kernels (x e^(x^2) plus e^(3x) sin x, or a rational term
  // beside them): each group of terms with the same kernels is integrated on its own tower,
  // which keeps every tower small; a group without kernels is a rational function. Terms that
  // only integrate together (e^(x^2) + 2x^2 e^(x^2)) share their kernels and stay together.
  if (!Is(integrand, oKind::Sum) || (*integrand)->count < 2) return nullptr;
  const int32_t n = (*integrand)->count;
  std::vector<std::unique_ptr<Tower>> towers;
  std::vector<int32_t> group(static_cast<size_t>(n), -1);
  std::vector<int32_t> leaders;
  for (int32_t i = 0; i < n; ++i) {
    auto t = std::make_unique<Tower>(x);
    if (!t->Collect(SubObj(integrand, i))) return nullptr;
    for (size_t g = 0; g < leaders.size() && group[static_cast<size_t>(i)] < 0; ++g)
      if (SameKernels(*towers[static_cast<size_t>(leaders[g])], *t)) group[static_cast<size_t>(i)] = static_cast<int32_t>(g);
    if (group[static_cast<size_t>(i)] < 0) {
      group[static_cast<size_t>(i)] = static_cast<int32_t>(leaders.size());
      leaders.push_back(i);
    }
    towers.push_back(std::move(t));
  }
  if (leaders.size() < 2) return nullptr;
  std::vector<ObjHolder> parts;
  for (size_t g = 0; g < leaders.size(); ++g) {
    std::vector<ObjHolder> terms;
    for (int32_t i = 0; i < n; ++i)
      if (group[static_cast<size_t>(i)] == static_cast<int32_t>(g)) terms.emplace_back(DupObj(SubObj(integrand, i)));
    ObjHolder sum(SumOfTerms(terms));
    Obj** part = nullptr;
    QPoly num, den;
    if (!towers[static_cast<size_t>(leaders[g])]->Empty()) part = WholeAntiderivative(x, sum.get());
    else if (ReadQRational(sum.get(), x, &num, &den)) part = IntegrateQRational(num, den, x);
    if (part == nullptr) return nullptr;
    parts.emplace_back(part);
  }
  return SumOfTerms(parts);
}
