// Exact arithmetic in simple algebraic number fields and in polynomials over them.
#include "algebra/number_field.h"

#include <arb.h>
#include <arb_fmpz_poly.h>
#include <flint/fmpz_factor.h>

#include "core/effects.h"
#include "expr/constructors.h"
#include "expr/leaves.h"
#include "expr/tree_ops.h"

namespace {

// Precisions (bits) tried in turn to decide a sign: an element that is not zero is bounded
// away from zero at one of them unless its coefficients are enormous.
constexpr slong kSignPrecisions[] = {64, 256, 1024, 4096};
// Numbers above this many bits are only trial-divided when their square part is looked for.
constexpr ulong kFullFactorBits = 60;
// How many primes, counted from the first, trial division goes through.
constexpr ulong kTrialPrimes = 2000;

// Keeps the rule that the other functions rely on: the last coefficient is not zero, and the zero
// polynomial is the empty vector, of degree -1.
void Trim(KPoly* a) {
  while (!a->empty() && a->back().IsZero()) a->pop_back();
}

}  // namespace

// The field takes over thetaTree and frees it in its destructor. A negative realRoot means that no
// real root is chosen, so Sign can decide only rational elements.
NumberField::NumberField(const QPoly& m, int32_t realRoot, Obj** thetaTree)
    : m_(m), realRoot_(realRoot), theta_(thetaTree) {}

NumberField::~NumberField() { DisposeObjQuiet(theta_); }

// The remainder is the one representative of degree below that of m, which lets elements be
// compared coefficient by coefficient. With m = x^2 - 2, x^3 becomes 2x.
QPoly NumberField::Reduce(const QPoly& a) const {
  QPoly r;
  fmpq_poly_rem(r.get(), a.get(), m_.get());
  return r;
}

QPoly NumberField::Mul(const QPoly& a, const QPoly& b) const {
  QPoly r;
  fmpq_poly_mul(r.get(), a.get(), b.get());
  return Reduce(r);
}

// From s a + t m = g it follows that s a equals g modulo m, so s / g is the inverse. With m = x^2
// - 2 and a = x this gives x/2, since x^2/2 leaves 1. The element must not be zero.
QPoly NumberField::Inv(const QPoly& a) const {
  QPoly g, s, t;
  fmpq_poly_xgcd(g.get(), s.get(), t.get(), a.get(), m_.get());
  // g is a non-zero constant: m is irreducible and a is not a multiple of it.
  QNum g0;
  fmpq_poly_get_coeff_fmpq(g0.get(), g.get(), 0);
  fmpq_poly_scalar_div_fmpq(s.get(), s.get(), g0.get());
  return Reduce(s);
}

QPoly NumberField::Rational(const fmpq* q) {
  QPoly r;
  fmpq_poly_set_fmpq(r.get(), q);
  return r;
}

// The polynomial x itself, not reduced, so it is already the representative only when m has degree
// 2 or more.
QPoly NumberField::Theta() {
  QPoly r;
  fmpq_poly_set_coeff_si(r.get(), 1, 1);
  return r;
}

// Returns -1, 0 or 1, or 2 when the sign is not decided. For theta the root numbered realRoot_ is
// used: with m = x^2 - 2 and a = x - 1, root 1 (about 1.414) gives 1 and root 0 gives -1.
int32_t NumberField::Sign(const QPoly& a) const {
  if (a.IsZero()) return 0;
  if (a.Degree() == 0) return fmpz_sgn(fmpq_poly_numref(a.get()));
  if (realRoot_ < 0) return 2;
  fmpz_poly_t z;
  fmpz_poly_init(z);
  // The root finder needs integer coefficients; clearing the denominators of m does not move its
  // roots.
  fmpq_poly_get_numerator(z, m_.get());
  const slong n = fmpz_poly_degree(z);
  acb_ptr roots = _acb_vec_init(n);
  int32_t sign = 2;
  for (slong prec : kSignPrecisions) {
    oTakeABreath();
    arb_fmpz_poly_complex_roots(roots, z, 0, prec);
    const arb_struct* theta = acb_realref(roots + realRoot_);
    arb_t v, c;
    arb_init(v);
    arb_init(c);
    QNum q;
    // Horner's scheme in ball arithmetic: v encloses the exact value, so a sign is accepted only
    // when the whole ball lies on one side of zero. A ball that contains zero leads to the next
    // precision.
    for (int32_t k = a.Degree(); k >= 0; --k) {
      fmpq_poly_get_coeff_fmpq(q.get(), a.get(), k);
      arb_set_fmpq(c, q.get(), prec);
      arb_mul(v, v, theta, prec);
      arb_add(v, v, c, prec);
    }
    if (arb_is_positive(v)) sign = 1;
    else if (arb_is_negative(v)) sign = -1;
    arb_clear(v);
    arb_clear(c);
    if (sign != 2) break;
  }
  _acb_vec_clear(roots, n);
  fmpz_poly_clear(z);
  return sign;
}

Obj** NumberField::Tree(const QPoly& a) const {
  std::vector<ObjHolder> terms;
  QNum c, magnitude;
  for (int32_t k = a.Degree(); k >= 0; --k) {
    fmpq_poly_get_coeff_fmpq(c.get(), a.get(), k);
    if (fmpq_is_zero(c.get())) continue;
    // The sign is taken out of the coefficient, so -3 theta^2 is built as the negation of 3
    // theta^2, and a factor of 1 is left out.
    const bool negative = fmpq_sgn(c.get()) < 0;
    fmpq_abs(magnitude.get(), c.get());
    Obj** term = nullptr;
    if (k == 0) {
      term = ExactNumberTree(magnitude.get());
    } else {
      Obj** power = k == 1 ? DupObj(theta_) : nPower(DupObj(theta_), NewInt(k));
      term = fmpq_is_one(magnitude.get()) ? power : nTimes(ExactNumberTree(magnitude.get()), power);
    }
    terms.emplace_back(negative ? nNegate(term) : term);
  }
  return SumOfTerms(terms);
}

// ---- Polynomials over the field ------------------------------------------------------------------

int32_t KDegree(const KPoly& a) { return static_cast<int32_t>(a.size()) - 1; }

// Coefficients are compared as stored, so both sides must be reduced and trimmed for the answer to
// hold in the field.
bool KEqual(const KPoly& a, const KPoly& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (!fmpq_poly_equal(a[i].get(), b[i].get())) return false;
  return true;
}

KPoly KFromQ(const QPoly& p) {
  KPoly out;
  QNum c;
  for (int32_t k = 0; k <= p.Degree(); ++k) {
    fmpq_poly_get_coeff_fmpq(c.get(), p.get(), k);
    out.push_back(NumberField::Rational(c.get()));
  }
  Trim(&out);
  return out;
}

KPoly KAdd(const KPoly& a, const KPoly& b) {
  KPoly out(std::max(a.size(), b.size()));
  for (size_t i = 0; i < out.size(); ++i) {
    if (i < a.size()) fmpq_poly_add(out[i].get(), out[i].get(), a[i].get());
    if (i < b.size()) fmpq_poly_add(out[i].get(), out[i].get(), b[i].get());
  }
  Trim(&out);
  return out;
}

// No reduction is needed here, because a difference has no higher degree in theta than its
// operands. Trim is needed, since leading terms can cancel.
KPoly KSub(const KPoly& a, const KPoly& b) {
  KPoly out(std::max(a.size(), b.size()));
  for (size_t i = 0; i < out.size(); ++i) {
    if (i < a.size()) fmpq_poly_add(out[i].get(), out[i].get(), a[i].get());
    if (i < b.size()) fmpq_poly_sub(out[i].get(), out[i].get(), b[i].get());
  }
  Trim(&out);
  return out;
}

KPoly KMul(const NumberField& k, const KPoly& a, const KPoly& b) {
  // An empty operand must be caught first: with both empty, the size below would wrap around.
  if (a.empty() || b.empty()) return {};
  KPoly out(a.size() + b.size() - 1);
  QPoly t;
  for (size_t i = 0; i < a.size(); ++i) {
    for (size_t j = 0; j < b.size(); ++j) {
      fmpq_poly_mul(t.get(), a[i].get(), b[j].get());
      fmpq_poly_add(out[i + j].get(), out[i + j].get(), t.get());
    }
  }
  // Each coefficient is reduced once, after all its products have been summed, instead of after
  // every product.
  for (QPoly& c : out) c = k.Reduce(c);
  Trim(&out);
  return out;
}

KPoly KScale(const NumberField& k, const KPoly& a, const QPoly& c) {
  KPoly out;
  for (const QPoly& e : a) out.push_back(k.Mul(e, c));
  Trim(&out);
  return out;
}

KPoly KDerivative(const KPoly& a) {
  KPoly out;
  for (size_t i = 1; i < a.size(); ++i) {
    QPoly c(a[i]);
    fmpq_poly_scalar_mul_si(c.get(), c.get(), static_cast<slong>(i));
    out.push_back(c);
  }
  Trim(&out);
  return out;
}

void KDivRem(const NumberField& k, const KPoly& a, const KPoly& b, KPoly* q, KPoly* r) {
  *r = a;
  // With four coefficients in a and two in b the quotient has 4 - 2 + 1 = 3. The divisor b must
  // not be empty, and neither q nor r may be the same object as b, which is still read after both
  // are written.
  q->assign(a.size() >= b.size() ? a.size() - b.size() + 1 : 0, QPoly());
  const QPoly inverse = k.Inv(b.back());
  while (!r->empty() && r->size() >= b.size()) {
    oTakeABreath();
    const size_t shift = r->size() - b.size();
    // Each round removes the leading term of r, so the loop ends. For x^2 - 2 divided by x - theta
    // with theta^2 = 2, the factors are 1 and then theta, giving the quotient x + theta and
    // remainder 0.
    const QPoly factor = k.Mul(r->back(), inverse);
    (*q)[shift] = factor;
    for (size_t j = 0; j < b.size(); ++j) {
      QPoly t = k.Mul(factor, b[j]);
      fmpq_poly_sub((*r)[shift + j].get(), (*r)[shift + j].get(), t.get());
    }
    // The leading coefficient cancels exactly.
    r->back() = QPoly();
    Trim(r);
  }
  Trim(q);
}

KPoly KMonic(const NumberField& k, const KPoly& a) {
  if (a.empty()) return a;
  return KScale(k, a, k.Inv(a.back()));
}

void KXGcd(const NumberField& k, const KPoly& a, const KPoly& b, KPoly* s, KPoly* t, KPoly* g) {
  // Invariants: r0 = s0 a + t0 b, r1 = s1 a + t1 b.
  KPoly r0 = a, r1 = b, s0{QPoly()}, s1, t0, t1{QPoly()};
  fmpq_poly_one(s0[0].get());
  fmpq_poly_one(t1[0].get());
  while (!r1.empty()) {
    KPoly q, r;
    KDivRem(k, r0, r1, &q, &r);
    // Subtracting q times the newer row from the older one keeps both invariants true for the new
    // remainder.
    KPoly s2 = KSub(s0, KMul(k, q, s1)), t2 = KSub(t0, KMul(k, q, t1));
    r0 = r1;
    r1 = r;
    s0 = s1;
    s1 = s2;
    t0 = t1;
    t1 = t2;
  }
  // r0 is now the last non-zero remainder; dividing all three by its leading coefficient makes g
  // monic and keeps s a + t b = g. At least one of a and b must be non-zero.
  const QPoly inverse = k.Inv(r0.back());
  *g = KScale(k, r0, inverse);
  *s = KScale(k, s0, inverse);
  *t = KScale(k, t0, inverse);
}

Obj** KTree(const NumberField& k, const KPoly& a, Obj** var) {
  std::vector<ObjHolder> terms;
  for (int32_t i = KDegree(a); i >= 0; --i) {
    const QPoly& c = a[i];
    if (c.IsZero()) continue;
    Obj** power = i == 0 ? nullptr : i == 1 ? DupObj(var) : nPower(DupObj(var), NewInt(i));
    // A rational coefficient keeps its sign in front; an irrational one is a factor.
    if (c.Degree() == 0) {
      QNum q, magnitude;
      fmpq_poly_get_coeff_fmpq(q.get(), c.get(), 0);
      fmpq_abs(magnitude.get(), q.get());
      Obj** term = power == nullptr ? ExactNumberTree(magnitude.get())
                   : fmpq_is_one(magnitude.get()) ? power
                                                   : nTimes(ExactNumberTree(magnitude.get()), power);
      terms.emplace_back(fmpq_sgn(q.get()) < 0 ? nNegate(term) : term);
      continue;
    }
    Obj** coefficient = k.Tree(c);
    terms.emplace_back(power == nullptr ? coefficient : nTimes(coefficient, power));
  }
  return SumOfTerms(terms);
}

// Writes q as k^2 d with an integer d that carries the sign. For -3/4, n m is -12, the root is 2
// and d is -3, so k = 2/4 = 1/2. Zero gives d = 0 and k = 1.
void SquareFreeSplit(const fmpq* q, QNum* k, fmpz_t d) {
  // q = n/m = (n m) / m^2: the square part of n m over m.
  fmpz_t nm;
  fmpz_init(nm);
  fmpz_mul(nm, fmpq_numref(q), fmpq_denref(q));
  const int sign = fmpz_sgn(nm);
  fmpz_abs(nm, nm);
  fmpz_t root;
  fmpz_init_set_ui(root, 1);
  fmpz_set_ui(d, sign == 0 ? 0 : 1);
  if (sign != 0) {
    fmpz_factor_t fac;
    fmpz_factor_init(fac);
    // Above the limit only small primes are found, so d can still contain the square of a large
    // prime; the identity q = k^2 d holds all the same.
    if (fmpz_bits(nm) <= kFullFactorBits) fmpz_factor(fac, nm);
    else fmpz_factor_trial_range(fac, nm, 0, kTrialPrimes);
    // What trial division leaves is kept whole (its own square part when it is a square).
    fmpz_t rest;
    fmpz_init_set(rest, nm);
    fmpz_t p;
    fmpz_init(p);
    for (slong i = 0; i < fac->num; ++i) {
      fmpz_pow_ui(p, fac->p + i, fac->exp[i]);
      fmpz_divexact(rest, rest, p);
      // Half the exponent, rounded down, goes to the root and an odd one leaves a single factor in
      // d: 2^3 gives 2 to each.
      fmpz_pow_ui(p, fac->p + i, fac->exp[i] / 2);
      fmpz_mul(root, root, p);
      if (fac->exp[i] % 2 == 1) fmpz_mul(d, d, fac->p + i);
    }
    // After a full factorization rest is 1, which counts as a square and changes nothing.
    if (fmpz_is_square(rest)) {
      fmpz_sqrt(rest, rest);
      fmpz_mul(root, root, rest);
    } else {
      fmpz_mul(d, d, rest);
    }
    if (sign < 0) fmpz_neg(d, d);
    fmpz_clear(p);
    fmpz_clear(rest);
    fmpz_factor_clear(fac);
  }
  fmpq_set_fmpz_frac(k->get(), root, fmpq_denref(q));
  fmpz_clear(root);
  fmpz_clear(nm);
}
