// Rational functions in several variables over Q, read from expression trees.
#include "algebra/multi_rational.h"

#include "core/effects.h"
#include "core/memory.h"
#include "expr/kinds.h"
#include "expr/obj.h"
#include "expr/tree_ops.h"

namespace {

// Integer powers read from a tree stop here.
constexpr int32_t kMaxPower = 64;

bool Bigger(const MPoly& p) { return p.TooBig(); }

}  // namespace

MPoly MPoly::Constant(const MRing& r, const fmpq* c) {
  MPoly p(r);
  fmpq_mpoly_set_fmpq(p.get(), c, r.ctx());
  return p;
}

MPoly MPoly::Gen(const MRing& r, int32_t var) {
  MPoly p(r);
  fmpq_mpoly_gen(p.get(), var, r.ctx());
  return p;
}

// The denominator starts as 1, so a fresh fraction never has a denominator of 0.
MRat::MRat(const MRing& r) : num(r), den(r) { fmpq_mpoly_one(den.get(), r.ctx()); }

// Brings a fraction to one standard form: no common factor, and a denominator with leading
// coefficient 1. For (2x^2 - 2)/(4x - 4) the gcd x - 1 leaves (2x + 2)/4, and dividing both by 4
// gives (x/2 + 1/2)/1. On false, a may already be partly changed, so callers work on a local copy.
bool MReduce(MRat* a) {
  const fmpq_mpoly_ctx_struct* ctx = a->num.ctx();
  if (a->den.IsZero()) return false;
  if (a->num.IsZero()) {
    // Zero is always stored as 0/1, whatever the denominator was.
    fmpq_mpoly_one(a->den.get(), ctx);
    return true;
  }
  MPoly g(a->num.Ring());
  if (!fmpq_mpoly_gcd(g.get(), a->num.get(), a->den.get(), ctx)) return false;
  if (!fmpq_mpoly_is_one(g.get(), ctx)) {
    if (!fmpq_mpoly_divides(a->num.get(), a->num.get(), g.get(), ctx)) return false;
    if (!fmpq_mpoly_divides(a->den.get(), a->den.get(), g.get(), ctx)) return false;
  }
  fmpq_t lead;
  fmpq_init(lead);
  // Term 0 is the leading term in the ring's monomial order; it exists because the denominator is
  // not 0 here.
  fmpq_mpoly_get_term_coeff_fmpq(lead, a->den.get(), 0, ctx);
  fmpq_mpoly_scalar_div_fmpq(a->num.get(), a->num.get(), lead, ctx);
  fmpq_mpoly_scalar_div_fmpq(a->den.get(), a->den.get(), lead, ctx);
  fmpq_clear(lead);
  return true;
}

bool MAdd(const MRat& a, const MRat& b, MRat* out) {
  const fmpq_mpoly_ctx_struct* ctx = a.num.ctx();
  MRat r(a.num.Ring());
  // Reduced denominators have leading coefficient 1, so 1/(2x) and 1/(3x) both hold x and take
  // this shorter way.
  if (fmpq_mpoly_equal(a.den.get(), b.den.get(), ctx)) {
    fmpq_mpoly_add(r.num.get(), a.num.get(), b.num.get(), ctx);
    r.den = a.den;
  } else {
    MPoly t(a.num.Ring());
    fmpq_mpoly_mul(r.num.get(), a.num.get(), b.den.get(), ctx);
    fmpq_mpoly_mul(t.get(), b.num.get(), a.den.get(), ctx);
    fmpq_mpoly_add(r.num.get(), r.num.get(), t.get(), ctx);
    fmpq_mpoly_mul(r.den.get(), a.den.get(), b.den.get(), ctx);
  }
  // The size test comes first, so no gcd is tried on polynomials that are already too big.
  if (Bigger(r.num) || Bigger(r.den) || !MReduce(&r)) return false;
  *out = r;
  // out is written only on success and after the last read of a and b, so it may be one of them.
  return true;
}

bool MMul(const MRat& a, const MRat& b, MRat* out) {
  const fmpq_mpoly_ctx_struct* ctx = a.num.ctx();
  // The degree is bounded before multiplying, so a product past the bound is refused even if
  // cancelling would have lowered it.
  if (a.num.TotalDegree() + b.num.TotalDegree() > kMaxMultiRationalDegree ||
      a.den.TotalDegree() + b.den.TotalDegree() > kMaxMultiRationalDegree)
    return false;
  MRat r(a.num.Ring());
  fmpq_mpoly_mul(r.num.get(), a.num.get(), b.num.get(), ctx);
  fmpq_mpoly_mul(r.den.get(), a.den.get(), b.den.get(), ctx);
  if (Bigger(r.num) || Bigger(r.den) || !MReduce(&r)) return false;
  *out = r;
  return true;
}

bool MDiv(const MRat& a, const MRat& b, MRat* out) {
  if (b.num.IsZero()) return false;
  // The swapped fraction need not have leading coefficient 1 below; the reduction in MMul restores
  // that.
  MRat inverse(b.den, b.num);
  return MMul(a, inverse, out);
}

bool MPow(const MRat& a, int32_t n, MRat* out) {
  const fmpq_mpoly_ctx_struct* ctx = a.num.ctx();
  MRat base = a;
  if (n < 0) {
    if (a.num.IsZero()) return false;
    base = MRat(a.den, a.num);
    n = -n;
  }
  // Widened to 64 bits so that degree times exponent cannot overflow before the comparison.
  if (static_cast<int64_t>(std::max(base.num.TotalDegree(), base.den.TotalDegree())) * n > kMaxMultiRationalDegree)
    return false;
  MRat r(a.num.Ring());
  if (!fmpq_mpoly_pow_ui(r.num.get(), base.num.get(), static_cast<ulong>(n), ctx) ||
      !fmpq_mpoly_pow_ui(r.den.get(), base.den.get(), static_cast<ulong>(n), ctx))
    return false;
  if (Bigger(r.num) || Bigger(r.den) || !MReduce(&r)) return false;
  *out = r;
  return true;
}

bool ReadMRat(Obj** e, const MRing& ring, const MKernel& kernel, MRat* out) {
  if (e == nullptr) return false;
  oTakeABreath();
  oCheckStack();
  // The callback sees every node before its kind is looked at: positive means it took the node and
  // its result stands, negative refuses the whole expression, 0 leaves the node to the cases
  // below.
  const int32_t asKernel = kernel(e, out);
  if (asKernel != 0) return asKernel > 0;
  const int32_t kids = (*e)->count;
  switch (static_cast<oKind>((*e)->type)) {
    case oKind::Integer:
    case oKind::NumberText:
    case oKind::Real: {
      QNum q;
      if (!ReadExactNumber(e, &q)) return false;
      *out = MRat(MPoly::Constant(ring, q.get()), MPoly::Constant(ring, QNum().get()));
      // Replaces the placeholder denominator of the line above by 1.
      fmpq_mpoly_one(out->den.get(), ring.ctx());
      return true;
    }
    case oKind::Parens:
      return kids == 1 && ReadMRat(SubObj(e, 0), ring, kernel, out);
    case oKind::Negate:
      if (kids != 1 || !ReadMRat(SubObj(e, 0), ring, kernel, out)) return false;
      fmpq_mpoly_neg(out->num.get(), out->num.get(), ring.ctx());
      return true;
    case oKind::Sum:
    case oKind::Product: {
      if (kids < 1) return false;
      const bool sum = (*e)->type == oKind::Sum;
      MRat acc(ring), t(ring);
      // A product must start from 1, while a sum keeps the starting numerator.
      if (!sum) fmpq_mpoly_one(acc.num.get(), ring.ctx());
      for (int32_t i = 0; i < kids; ++i) {
        if (!ReadMRat(SubObj(e, i), ring, kernel, &t)) return false;
        if (!(sum ? MAdd(acc, t, &acc) : MMul(acc, t, &acc))) return false;
      }
      *out = acc;
      return true;
    }
    case oKind::Quotient: {
      MRat a(ring), b(ring);
      return kids == 2 && ReadMRat(SubObj(e, 0), ring, kernel, &a) && ReadMRat(SubObj(e, 1), ring, kernel, &b) &&
             MDiv(a, b, out);
    }
    case oKind::Power: {
      if (kids != 2) return false;
      QNum q;
      // Only whole exponents pass: x^(1/2) has denominator 2 and is refused.
      if (!ReadExactNumber(SubObj(e, 1), &q) || !fmpz_is_one(fmpq_denref(q.get()))) return false;
      // Compared as big integers, so the later conversion to 32 bits cannot lose digits; 64 and
      // -64 pass, 65 does not.
      if (fmpz_cmp_si(fmpq_numref(q.get()), kMaxPower) > 0 || fmpz_cmp_si(fmpq_numref(q.get()), -kMaxPower) < 0)
        return false;
      MRat base(ring);
      if (!ReadMRat(SubObj(e, 0), ring, kernel, &base)) return false;
      return MPow(base, static_cast<int32_t>(fmpz_get_si(fmpq_numref(q.get()))), out);
    }
    default:
      return false;
  }
}

bool MToQPoly(const MPoly& a, int32_t var, QPoly* out) {
  // FLINT returns 0 when a variable other than var occurs in a.
  return fmpq_mpoly_get_fmpq_poly(out->get(), a.get(), var, a.ctx()) != 0;
}

// Puts -x for the variable x by negating the terms odd in it: x^3 y + 2x^2 becomes -x^3 y + 2x^2.
MPoly MFlipSign(const MPoly& a, int32_t var) {
  const fmpq_mpoly_ctx_struct* ctx = a.ctx();
  MPoly out(a.Ring());
  const slong n = fmpq_mpoly_length(a.get(), ctx);
  std::vector<ulong> exps(static_cast<size_t>(a.Ring().Vars()));
  fmpq_t c;
  fmpq_init(c);
  for (slong i = 0; i < n; ++i) {
    fmpq_mpoly_get_term_coeff_fmpq(c, a.get(), i, ctx);
    fmpq_mpoly_get_term_exp_ui(exps.data(), a.get(), i, ctx);
    if (exps[static_cast<size_t>(var)] % 2 == 1) fmpq_neg(c, c);
    fmpq_mpoly_push_term_fmpq_ui(out.get(), c, exps.data(), ctx);
  }
  fmpq_clear(c);
  // Pushing terms does not keep FLINT's canonical form by itself; sorting and then combining
  // establishes what its other functions rely on.
  fmpq_mpoly_sort_terms(out.get(), ctx);
  fmpq_mpoly_combine_like_terms(out.get(), ctx);
  return out;
}
