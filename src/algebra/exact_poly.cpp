// Exact polynomial arithmetic over the rationals through FLINT, and the conversions between
// expression trees and FLINT's polynomials.
#include "algebra/exact_poly.h"

#include <flint/fmpq_mpoly_factor.h>
#include <flint/fmpz_poly_factor.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "algebra/classes.h"
#include "algebra/equiv.h"
#include "core/effects.h"
#include "core/errors.h"
#include "core/memory.h"
#include "expr/constructors.h"
#include "expr/leaves.h"
#include "expr/predef.h"
#include "expr/tree_ops.h"
#include "expr/wide_rational.h"

namespace {

// Powers of numbers: exponents up to this, and results of at most this many bits.
constexpr int32_t kMaxNumberExponent = 1000;
constexpr int32_t kMaxNumberBits = 100000;
// Several variables: total degree and number of terms a reading may reach.
constexpr int32_t kMaxMultiDegree = 200;
// This bounds the terms a finished result may have. MulChecked lets the count of term pairs go to
// ten times as much, because like terms merge.
constexpr int32_t kMaxMultiTerms = 100000;

// A null slot matches no kind, so callers may test a child before they know it exists. Kids,
// below, has no such test and needs a real node.
bool Is(Obj** e, uint8_t kind) { return e != nullptr && (*e)->type == kind; }
int32_t Kids(Obj** e) { return (*e)->count; }

// Number text of an integer: digits, optionally followed by a point and zeros only.
bool IntegerTextValue(const char* text, fmpz_t out) {
  // Accepts "12", "12." and "12.00" as 12, and refuses "12.5", ".0", "-3" and the empty text. A
  // minus sign is expected as a Negate node around the leaf, not in the text.
  size_t n = std::strlen(text);
  size_t digits = 0;
  while (digits < n && text[digits] >= '0' && text[digits] <= '9') ++digits;
  if (digits == 0) return false;
  size_t k = digits;
  if (k < n && text[k] == '.') {
    ++k;
    while (k < n && text[k] == '0') ++k;
  }
  if (k != n) return false;
  // Only the leading digits are copied, because fmpz_set_str reads a terminated string and would
  // refuse the decimal point.
  std::string whole(text, digits);
  return fmpz_set_str(out, whole.c_str(), 10) == 0;
}

// An integer exponent node's value within +-kMaxNumberExponent.
bool SmallIntExponent(Obj** e, int32_t* v) {
  // The exponent may be any constant expression that ReadExactNumber can work out: 6/2 is reduced
  // to 3/1 and passes the denominator test, while 1/2 fails it. The two functions call each other,
  // so 2^(2^3) is read as well.
  QNum q;
  if (!ReadExactNumber(e, &q) || !fmpz_is_one(fmpq_denref(q.get()))) return false;
  // The fit is tested before fmpz_get_si, whose result is undefined for a value outside the
  // machine word.
  if (!fmpz_fits_si(fmpq_numref(q.get()))) return false;
  slong n = fmpz_get_si(fmpq_numref(q.get()));
  if (n > kMaxNumberExponent || n < -kMaxNumberExponent) return false;
  *v = static_cast<int32_t>(n);
  return true;
}

// Writing the denominator as 1 keeps the rational in FLINT's canonical form, which the later
// fmpz_is_one tests on denominators rely on.
void SetInteger(fmpq* q, const fmpz_t v) {
  fmpz_set(fmpq_numref(q), v);
  fmpz_one(fmpq_denref(q));
}

bool IsNumberLeaf(Obj** e) { return Is(e, 'i') || Is(e, 'n') || Is(e, 'r'); }

// Whether e is the variable. Number leaves are not compared: comparing encodes number text in
// place, and text of an integer beyond 2^53 would lose its last digits.
bool IsVariable(Obj** e, Obj** var) { return var != nullptr && !IsNumberLeaf(e) && Equivalent(e, var); }

// Reads e into a polynomial; false when it is not one.
bool ReadPoly(Obj** e, Obj** var, QPoly* out) {
  // Builds the polynomial bottom-up, each node combining what its children gave, with out
  // overwritten by whichever case applies. When the answer is false, out may hold a partial result
  // and must not be used.
  if (e == nullptr) return false;
  oTakeABreath();
  oCheckStack();
  // The variable is recognised before the node is taken apart, so var need not be a plain name: a
  // compound tree matches as a whole. A name other than var reaches the default case and makes the
  // whole reading fail.
  if (IsVariable(e, var)) {
    fmpq_poly_zero(out->get());
    fmpq_poly_set_coeff_si(out->get(), 1, 1);
    return true;
  }
  switch (static_cast<oKind>((*e)->type)) {
    case oKind::Integer:
    case oKind::NumberText:
    case oKind::Real: {
      QNum q;
      if (!ReadExactNumber(e, &q)) return false;
      fmpq_poly_set_fmpq(out->get(), q.get());
      return true;
    }
    case oKind::Parens:
      return Kids(e) == 1 && ReadPoly(SubObj(e, 0), var, out);
    case oKind::Negate:
      if (Kids(e) != 1 || !ReadPoly(SubObj(e, 0), var, out)) return false;
      fmpq_poly_neg(out->get(), out->get());
      return true;
    case oKind::Sum: {
      // Starting from zero makes a sum without terms the zero polynomial, unlike a product without
      // factors, which is refused below.
      fmpq_poly_zero(out->get());
      QPoly t;
      for (int32_t i = 0; i < Kids(e); ++i) {
        if (!ReadPoly(SubObj(e, i), var, &t)) return false;
        fmpq_poly_add(out->get(), out->get(), t.get());
      }
      return true;
    }
    case oKind::Product: {
      if (Kids(e) < 1) return false;
      fmpq_poly_one(out->get());
      QPoly t;
      for (int32_t i = 0; i < Kids(e); ++i) {
        if (!ReadPoly(SubObj(e, i), var, &t)) return false;
        // A zero factor does not end the loop. The remaining factors are still read, so a product
        // of 0 and something that is not a polynomial is refused rather than taken as 0.
        if (t.IsZero()) {
          fmpq_poly_zero(out->get());
          continue;
        }
        // Degrees add under multiplication, so the limit can be tested before the work is done.
        if (out->Degree() + t.Degree() > kMaxExactDegree) return false;
        fmpq_poly_mul(out->get(), out->get(), t.get());
      }
      return true;
    }
    case oKind::Quotient: {
      if (Kids(e) != 2) return false;
      QNum d;
      // Only a non-zero number may stand below the line here: x/2 is read, x/x is not. Quotients
      // of polynomials are ReadRat's task.
      if (!ReadExactNumber(SubObj(e, 1), &d) || fmpq_is_zero(d.get())) return false;
      if (!ReadPoly(SubObj(e, 0), var, out)) return false;
      fmpq_poly_scalar_div_fmpq(out->get(), out->get(), d.get());
      return true;
    }
    case oKind::Power: {
      if (Kids(e) != 2) return false;
      int32_t n = 0;
      if (!SmallIntExponent(SubObj(e, 1), &n)) return false;
      if (!ReadPoly(SubObj(e, 0), var, out)) return false;
      // FLINT gives the zero polynomial degree -1, so this branch takes zero as well as the
      // non-zero constants.
      if (out->Degree() <= 0) {
        // A constant to an integer power.
        QNum c;
        fmpq_poly_get_coeff_fmpq(c.get(), out->get(), 0);
        // Zero to a negative power has no value. 0^0 passes and becomes 1, as fmpq_pow_si defines
        // it.
        if (n < 0 && fmpq_is_zero(c.get())) return false;
        // Bits times exponent bounds the size of the power before it is computed. With the
        // exponent 1000 a numerator of 100 bits gives exactly 100000 and passes, while one of 101
        // bits is refused.
        if (fmpz_bits(fmpq_numref(c.get())) * static_cast<ulong>(std::abs(n)) > kMaxNumberBits ||
            fmpz_bits(fmpq_denref(c.get())) * static_cast<ulong>(std::abs(n)) > kMaxNumberBits)
          return false;
        fmpq_pow_si(c.get(), c.get(), n);
        fmpq_poly_set_fmpq(out->get(), c.get());
        return true;
      }
      // A negative power of a non-constant is no polynomial. The product is taken in 64 bits so
      // that it cannot overflow before it is compared; for (x^2 + 1)^3 it is 2 * 3 = 6.
      if (n < 0 || static_cast<int64_t>(out->Degree()) * n > kMaxExactDegree) return false;
      fmpq_poly_pow(out->get(), out->get(), static_cast<ulong>(n));
      return true;
    }
    default:
      return false;
  }
}

// A rational function num/den while it is read (not yet in lowest terms).
struct QRat {
  // After a successful ReadRat den is non-zero, which the divisions in Reduce and the swap for
  // negative powers depend on.
  QPoly num, den;
};

bool ReadRat(Obj** e, Obj** var, QRat* out);

// Brings the fraction to its one standard form: coprime parts and a denominator with leading
// coefficient 1. For (2x^2 - 2)/(2x - 2) the gcd is x - 1, which leaves (2x + 2)/2, and dividing
// both by the leading 2 gives (x + 1)/1. It fails only for a zero denominator.
bool Reduce(QRat* r) {
  if (r->den.IsZero()) return false;
  // Zero is stored as 0/1 whatever its denominator was, so a vanished sum does not carry an old
  // denominator into the next step.
  if (r->num.IsZero()) {
    fmpq_poly_one(r->den.get());
    return true;
  }
  QPoly g;
  fmpq_poly_gcd(g.get(), r->num.get(), r->den.get());
  // A gcd of degree 0 is a constant and cancels nothing, so the two divisions are skipped.
  if (g.Degree() > 0) {
    fmpq_poly_div(r->num.get(), r->num.get(), g.get());
    fmpq_poly_div(r->den.get(), r->den.get(), g.get());
  }
  // Dividing both parts by the same number leaves the value alone. The monic denominator is what
  // lets the sum below recognise equal denominators by a plain comparison.
  QNum lead;
  fmpq_poly_get_coeff_fmpq(lead.get(), r->den.get(), r->den.Degree());
  fmpq_poly_scalar_div_fmpq(r->num.get(), r->num.get(), lead.get());
  fmpq_poly_scalar_div_fmpq(r->den.get(), r->den.get(), lead.get());
  return true;
}

// Applied after reduction, so a fraction is judged by its size in lowest terms.
bool Fits(const QRat& r) { return r.num.Degree() <= kMaxExactDegree && r.den.Degree() <= kMaxExactDegree; }

bool ReadRat(Obj** e, Obj** var, QRat* out) {
  if (e == nullptr) return false;
  oTakeABreath();
  oCheckStack();
  // The denominator is set to 1 first because the default case fills only the numerator.
  fmpq_poly_one(out->den.get());
  // A match with var is sent to the default case under the kind of a name. Otherwise a var that is
  // itself a sum, product or power would be split into its parts by the switch and not be
  // recognised.
  switch (static_cast<oKind>(IsVariable(e, var) ? 'v' : (*e)->type)) {
    case oKind::Parens:
      return Kids(e) == 1 && ReadRat(SubObj(e, 0), var, out);
    case oKind::Negate:
      if (Kids(e) != 1 || !ReadRat(SubObj(e, 0), var, out)) return false;
      fmpq_poly_neg(out->num.get(), out->num.get());
      return true;
    case oKind::Sum: {
      fmpq_poly_zero(out->num.get());
      QRat t;
      for (int32_t i = 0; i < Kids(e); ++i) {
        if (!ReadRat(SubObj(e, i), var, &t)) return false;
        // With equal denominators only the numerators are added. This saves the cross
        // multiplication and keeps a sum such as 1/x + 2/x from passing through the denominator
        // x^2.
        if (fmpq_poly_equal(out->den.get(), t.den.get())) {
          fmpq_poly_add(out->num.get(), out->num.get(), t.num.get());
        } else {
          if (out->den.Degree() + t.den.Degree() > kMaxExactDegree) return false;
          // This is a/b + c/d = (ad + cb)/(bd), worked in place. The old denominator is needed for
          // t's numerator, so out->den must be multiplied last. For 1/x + 1/(x + 1) the numerator
          // becomes (x + 1) + x = 2x + 1 over x(x + 1).
          fmpq_poly_mul(out->num.get(), out->num.get(), t.den.get());
          fmpq_poly_mul(t.num.get(), t.num.get(), out->den.get());
          fmpq_poly_add(out->num.get(), out->num.get(), t.num.get());
          fmpq_poly_mul(out->den.get(), out->den.get(), t.den.get());
        }
        // Reducing after each term keeps the degrees small during a long sum. The numerator is
        // tested only now, since cancellation may have brought it back under the limit.
        if (!Reduce(out) || !Fits(*out)) return false;
      }
      return true;
    }
    case oKind::Product: {
      if (Kids(e) < 1) return false;
      fmpq_poly_one(out->num.get());
      QRat t;
      for (int32_t i = 0; i < Kids(e); ++i) {
        if (!ReadRat(SubObj(e, i), var, &t)) return false;
        // The degrees are tested before anything cancels between the running product and the new
        // factor, so a product can be refused here although its lowest terms would fit.
        if (out->num.Degree() + t.num.Degree() > kMaxExactDegree ||
            out->den.Degree() + t.den.Degree() > kMaxExactDegree)
          return false;
        fmpq_poly_mul(out->num.get(), out->num.get(), t.num.get());
        fmpq_poly_mul(out->den.get(), out->den.get(), t.den.get());
        if (!Reduce(out)) return false;
      }
      return true;
    }
    case oKind::Quotient: {
      if (Kids(e) != 2) return false;
      QRat b;
      // A divisor whose numerator reduces to zero, such as x - x, is refused, because multiplying
      // by its reciprocal would put zero below the line.
      if (!ReadRat(SubObj(e, 0), var, out) || !ReadRat(SubObj(e, 1), var, &b) || b.num.IsZero()) return false;
      if (out->num.Degree() + b.den.Degree() > kMaxExactDegree || out->den.Degree() + b.num.Degree() > kMaxExactDegree)
        return false;
      // Division is multiplication by the reciprocal, so b's parts cross over: its denominator
      // goes to the numerator and its numerator to the denominator.
      fmpq_poly_mul(out->num.get(), out->num.get(), b.den.get());
      fmpq_poly_mul(out->den.get(), out->den.get(), b.num.get());
      return Reduce(out);
    }
    case oKind::Power: {
      if (Kids(e) != 2) return false;
      int32_t n = 0;
      if (!SmallIntExponent(SubObj(e, 1), &n)) return false;
      if (!ReadRat(SubObj(e, 0), var, out)) return false;
      // A negative exponent turns the fraction over and is then made positive. The base must not
      // be zero, or the swap would make the denominator zero.
      if (n < 0) {
        if (out->num.IsZero()) return false;
        fmpq_poly_swap(out->num.get(), out->den.get());
        n = -n;
      }
      // For a constant base the degree limit says nothing about size, so the whole power is handed
      // to ReadPoly, which limits the bits. It starts again from e with the original sign of the
      // exponent, so the swap above does not matter: both parts are replaced.
      if (out->num.Degree() <= 0 && out->den.Degree() <= 0) {
        QPoly c;
        if (!ReadPoly(e, var, &c)) return false;
        fmpq_poly_swap(out->num.get(), c.get());
        fmpq_poly_one(out->den.get());
        return true;
      }
      // The larger of the two degrees decides, since both parts are raised to the same power.
      if (static_cast<int64_t>(std::max(out->num.Degree(), out->den.Degree())) * n > kMaxExactDegree) return false;
      fmpq_poly_pow(out->num.get(), out->num.get(), static_cast<ulong>(n));
      fmpq_poly_pow(out->den.get(), out->den.get(), static_cast<ulong>(n));
      // Powers of coprime parts stay coprime; the reduction is needed for the leading coefficient.
      // (2x)^-1 was turned over to 1/(2x) and becomes (1/2)/x here.
      return Reduce(out);
    }
    default:
      return ReadPoly(e, var, &out->num);
  }
}

// The tree of a non-negative integer (expr/wide_rational.h). One with more digits than a
// number leaf holds has no tree: raises kErrTooManyDigits rather than round it.
Obj** NaturalTree(const fmpz_t v) {
  // The value must not be negative, because only the upper bound of a 32-bit integer leaf is
  // tested. ExactNumberTree passes an absolute value or a denominator.
  if (fmpz_fits_si(v)) {
    slong s = fmpz_get_si(v);
    if (s <= INT32_MAX) return NewInt(static_cast<int32_t>(s));
  }
  // 10^31 < 2^104: a value of more bits has more digits than the bound.
  char digits[48];
  wint wide;
  // The order of the tests protects the buffer: a value of at most 104 bits has at most 32 digits,
  // so fmpz_get_str runs only when its text fits in the 48 characters.
  if (fmpz_bits(v) > 104 || !WideFromDigits(fmpz_get_str(digits, 10, v), &wide)) oError(kErrTooManyDigits);
  return WideIntTree(wide);
}

}  // namespace

// ---- Numbers -----------------------------------------------------------------------------------

bool ReadExactNumber(Obj** e, QNum* out) {
  // Evaluates a tree without names to one rational, exactly; a name or a function makes it fail.
  // As in ReadPoly, out may hold a partial result when the answer is false.
  if (e == nullptr) return false;
  oCheckStack();
  switch (static_cast<oKind>((*e)->type)) {
    case oKind::Integer:
      fmpq_set_si(out->get(), GetInt(e), 1);
      return true;
    case oKind::NumberText: {
      fmpz_t v;
      fmpz_init(v);
      bool ok = IntegerTextValue(LeafText(e), v);
      if (ok) SetInteger(out->get(), v);
      fmpz_clear(v);
      return ok;
    }
    case oKind::Real: {
      double v = GetReal(e);
      // Only whole reals count as exact: 2.0 is read as 2 and 0.5 is refused. The test for
      // finiteness is needed because an infinity equals its own floor; a NaN fails as well.
      if (!std::isfinite(v) || v != std::floor(v)) return false;
      fmpz_t z;
      fmpz_init(z);
      fmpz_set_d(z, v);
      SetInteger(out->get(), z);
      fmpz_clear(z);
      return true;
    }
    case oKind::Parens:
      return Kids(e) == 1 && ReadExactNumber(SubObj(e, 0), out);
    case oKind::Negate:
      if (Kids(e) != 1 || !ReadExactNumber(SubObj(e, 0), out)) return false;
      fmpq_neg(out->get(), out->get());
      return true;
    case oKind::Sum:
    case oKind::Product: {
      bool sum = (*e)->type == oKind::Sum;
      if (Kids(e) < 1) return false;
      // The running value starts at the neutral element, 0 for a sum and 1 for a product. A node
      // without children was refused above, so neither is returned for an empty node.
      if (sum) fmpq_zero(out->get());
      else fmpq_one(out->get());
      QNum t;
      for (int32_t i = 0; i < Kids(e); ++i) {
        if (!ReadExactNumber(SubObj(e, i), &t)) return false;
        if (sum) fmpq_add(out->get(), out->get(), t.get());
        else fmpq_mul(out->get(), out->get(), t.get());
        // The size is tested after each step, so a long sum or product stops soon after it passes
        // the limit instead of growing to the end.
        if (fmpz_bits(fmpq_numref(out->get())) > kMaxNumberBits || fmpz_bits(fmpq_denref(out->get())) > kMaxNumberBits)
          return false;
      }
      return true;
    }
    case oKind::Quotient: {
      QNum d;
      if (Kids(e) != 2 || !ReadExactNumber(SubObj(e, 0), out) || !ReadExactNumber(SubObj(e, 1), &d) ||
          fmpq_is_zero(d.get()))
        return false;
      fmpq_div(out->get(), out->get(), d.get());
      return true;
    }
    case oKind::Power: {
      int32_t n = 0;
      if (Kids(e) != 2 || !SmallIntExponent(SubObj(e, 1), &n) || !ReadExactNumber(SubObj(e, 0), out)) return false;
      // As in ReadPoly, zero may not be raised to a negative power, which would divide by zero.
      if (n < 0 && fmpq_is_zero(out->get())) return false;
      ulong m = static_cast<ulong>(std::abs(n));
      // The sign of the exponent only swaps numerator and denominator, so the same bound on both
      // parts serves for either sign.
      if (fmpz_bits(fmpq_numref(out->get())) * m > kMaxNumberBits || fmpz_bits(fmpq_denref(out->get())) * m > kMaxNumberBits)
        return false;
      fmpq_pow_si(out->get(), out->get(), n);
      return true;
    }
    default:
      return false;
  }
}

// Writes the sign outermost and the rest without signs: -3/4 becomes the negation of the quotient
// 3/4, and -5 the negation of 5. The rational must be canonical, so that the sign sits in the
// numerator and a whole number has denominator 1.
Obj** ExactNumberTree(const fmpq* q) {
  bool negative = fmpz_sgn(fmpq_numref(q)) < 0;
  fmpz_t a;
  fmpz_init(a);
  fmpz_abs(a, fmpq_numref(q));
  ObjHolder top;
  // NaturalTree raises an error for a number with too many digits. It is caught here so that the
  // FLINT integer can be cleared, and raised again afterwards.
  int16_t code = oCatchError([&] { top.reset(NaturalTree(a)); });
  fmpz_clear(a);
  if (code != 0) oError(code);
  if (!fmpz_is_one(fmpq_denref(q))) {
    // The denominator belongs to q, so nothing needs clearing if this call raises. The numerator's
    // tree is in the holder.
    Obj** den = NaturalTree(fmpq_denref(q));
    top.reset(nDiv(top.release(), den));
  }
  Obj** value = top.release();
  return negative ? nNegate(value) : value;
}

// ---- Polynomials -------------------------------------------------------------------------------

bool ReadQPoly(Obj** e, Obj** var, QPoly* out) { return ReadPoly(e, var, out); }

// On success the two results are coprime and den is monic: (x^2 - 1)/(2x - 2) gives x/2 + 1/2 over
// 1. The results are swapped in at the very end, so num and den keep their former values when the
// answer is false.
bool ReadQRational(Obj** e, Obj** var, QPoly* num, QPoly* den) {
  QRat r;
  if (!ReadRat(e, var, &r) || !Reduce(&r) || !Fits(r)) return false;
  fmpq_poly_swap(num->get(), r.num.get());
  fmpq_poly_swap(den->get(), r.den.get());
  return true;
}

// Writes the terms from the highest power down and leaves out zero coefficients. Signs become
// negations around the term, so x^2 - 3x + 1 is handed on as x^2, the negation of 3*x, and 1.
Obj** QPolyTree(const QPoly& p, Obj** var) {
  int32_t n = p.Degree();
  if (n < 0) return nZero();
  std::vector<ObjHolder> terms;
  QNum c, magnitude;
  for (int32_t k = n; k >= 0; --k) {
    fmpq_poly_get_coeff_fmpq(c.get(), p.get(), k);
    if (fmpq_is_zero(c.get())) continue;
    bool negative = fmpq_sgn(c.get()) < 0;
    fmpq_abs(magnitude.get(), c.get());
    Obj** term = nullptr;
    // The constant term keeps its number even when that is 1. For the other powers a coefficient
    // of 1 is dropped below, so x is written instead of 1*x.
    if (k == 0) {
      term = ExactNumberTree(magnitude.get());
    } else {
      Obj** power = k == 1 ? DupObj(var) : nPower(DupObj(var), NewInt(k));
      term = fmpq_is_one(magnitude.get()) ? power : nTimes(ExactNumberTree(magnitude.get()), power);
    }
    terms.emplace_back(negative ? nNegate(term) : term);
  }
  return SumOfTerms(terms);
}

// ---- Factoring ---------------------------------------------------------------------------------

void FactorOverQ(const QPoly& p, bool monic, QNum* unit, std::vector<QFactor>* factors) {
  // Finds p = unit * product of f^mult, by factoring the integer numerator of p and letting the
  // unit absorb its content, the common denominator and later rescaling.
  factors->clear();
  fmpz_poly_t num;
  fmpz_poly_init(num);
  fmpq_poly_get_numerator(num, p.get());
  fmpz_poly_factor_t fac;
  fmpz_poly_factor_init(fac);
  fmpz_poly_factor(fac, num);
  // p = (content / den) * product of the primitive factors.
  fmpq_set_fmpz_frac(unit->get(), &fac->c, fmpq_poly_denref(p.get()));
  for (slong i = 0; i < fac->num; ++i) {
    QFactor f;
    fmpq_poly_set_fmpz_poly(f.f.get(), fac->p + i);
    f.mult = static_cast<int32_t>(fac->exp[i]);
    // A factor with a negative leading coefficient is turned, its sign moved to the unit.
    QNum lead;
    fmpq_poly_get_coeff_fmpq(lead.get(), f.f.get(), f.f.Degree());
    if (fmpq_sgn(lead.get()) < 0) {
      fmpq_poly_neg(f.f.get(), f.f.get());
      // Turning a factor f of multiplicity m multiplies the product by (-1)^m, so the unit changes
      // sign only when m is odd.
      if (f.mult % 2 == 1) fmpq_neg(unit->get(), unit->get());
      fmpq_neg(lead.get(), lead.get());
    }
    // Dividing a factor by its leading coefficient moves that coefficient, to the power of the
    // multiplicity, into the unit. For 2x^2 - 1/2 the numerator 4x^2 - 1 gives 2x - 1 and 2x + 1
    // with unit 1/2; made monic they are x - 1/2 and x + 1/2 with unit 1/2 * 2 * 2 = 2.
    if (monic && !fmpq_is_one(lead.get())) {
      fmpq_poly_scalar_div_fmpq(f.f.get(), f.f.get(), lead.get());
      QNum power;
      fmpq_pow_si(power.get(), lead.get(), f.mult);
      fmpq_mul(unit->get(), unit->get(), power.get());
    }
    factors->push_back(f);
  }
  fmpz_poly_factor_clear(fac);
  fmpz_poly_clear(num);
  // Factors come out by rising degree, and those of one degree stay in the order FLINT gave them.
  std::stable_sort(factors->begin(), factors->end(),
                   [](const QFactor& a, const QFactor& b) { return a.f.Degree() < b.f.Degree(); });
}

// Splits num / (unit * product of f^mult) into parts, where entry [i][k - 1] is the numerator over
// the k-th power of fs[i]. The degree of num must be below that of the denominator: the remainder
// taken for each factor drops a polynomial part, so it has to be divided off beforehand. The unit
// must not be zero.
bool PartialFractionParts(const QPoly& num, const QNum& unit, const std::vector<QFactor>& fs,
                          std::vector<std::vector<QPoly>>* numerators) {
  numerators->assign(fs.size(), {});
  QPoly scaled(num);
  fmpq_poly_scalar_div_fmpq(scaled.get(), scaled.get(), unit.get());
  for (size_t i = 0; i < fs.size(); ++i) {
    oTakeABreath();
    QPoly block, others, g, s, t;
    fmpq_poly_pow(block.get(), fs[i].f.get(), static_cast<ulong>(fs[i].mult));
    fmpq_poly_one(others.get());
    QPoly power;
    for (size_t l = 0; l < fs.size(); ++l) {
      // others is the product of the remaining blocks, and stays 1 when there is a single factor.
      if (l == i) continue;
      fmpq_poly_pow(power.get(), fs[l].f.get(), static_cast<ulong>(fs[l].mult));
      fmpq_poly_mul(others.get(), others.get(), power.get());
    }
    // The extended gcd gives an inverse of others modulo the block, which isolates this factor's
    // share. For 1/((x - 1)(x + 1)) and the block x - 1, others is x + 1 and its inverse is 1/2,
    // so the share is (1/2)/(x - 1).
    fmpq_poly_xgcd(g.get(), s.get(), t.get(), others.get(), block.get());
    // A gcd that is not constant means that two of the factors share a divisor, and then no such
    // split exists. Earlier entries of numerators have been filled by then.
    if (g.Degree() != 0) return false;
    // s * others = g modulo block, g a non-zero constant.
    QNum gc;
    fmpq_poly_get_coeff_fmpq(gc.get(), g.get(), 0);
    QPoly part;
    fmpq_poly_mul(part.get(), scaled.get(), s.get());
    fmpq_poly_scalar_div_fmpq(part.get(), part.get(), gc.get());
    fmpq_poly_rem(part.get(), part.get(), block.get());
    // part / f^m = sum over j of c_j / f^(m - j), part = sum of c_j f^j.
    std::vector<QPoly>& out = (*numerators)[i];
    out.assign(fs[i].mult, QPoly());
    // Repeated division writes part in powers of f, lowest first, and the first remainder belongs
    // over the highest power. For x/(x - 1)^2, x divided by x - 1 leaves 1, stored at index 1; the
    // quotient 1 then leaves 1 at index 0, giving 1/(x - 1) + 1/(x - 1)^2.
    for (int32_t j = 0; j < fs[i].mult; ++j) {
      QPoly q, r;
      fmpq_poly_divrem(q.get(), r.get(), part.get(), fs[i].f.get());
      out[fs[i].mult - j - 1] = r;
      part = q;
    }
  }
  return true;
}

// A constant factor does not count against irreducibility, since it goes to the unit: 2x + 2 is
// irreducible. x^2 - 1 fails for having two factors and (x + 1)^2 for its multiplicity. Constants,
// zero included, are refused at once.
bool IsIrreducibleOverQ(const QPoly& p) {
  if (p.Degree() < 1) return false;
  QNum unit;
  std::vector<QFactor> factors;
  FactorOverQ(p, true, &unit, &factors);
  return factors.size() == 1 && factors[0].mult == 1;
}

// ---- Several variables -----------------------------------------------------------------------

MultiFactors::~MultiFactors() {
  // The constant and the factors are trees of their own and are freed here. The entries of vars
  // point into the tree that was factored and are left alone.
  DisposeObjQuiet(constant);
  for (Obj** f : factors) DisposeObjQuiet(f);
}

namespace {

// Names with a predefined meaning, and those whose class lies above kClassVariable, are not
// treated as indeterminates. An expression that contains one is refused by Collect.
bool IsPolyName(Obj** e) {
  if (!Is(e, 'v') && !Is(e, '_')) return false;
  if (PredefID(e) != 0) return false;
  return GetClass(e) <= kClassVariable;
}

// Walks the tree once, checks that it has the form of a polynomial and gathers the distinct names
// in order of first appearance. The stored pointers are nodes of e itself, so they hold only while
// that tree lives. On failure vars may keep the names found so far.
bool Collect(Obj** e, std::vector<Obj**>* vars) {
  if (e == nullptr) return false;
  oCheckStack();
  if (IsPolyName(e)) {
    // Names are compared by Equivalent rather than by address, so the two occurrences of x in x*y
    // + x count as one variable.
    for (Obj** v : *vars)
      if (Equivalent(v, e)) return true;
    vars->push_back(e);
    return true;
  }
  switch (static_cast<oKind>((*e)->type)) {
    case oKind::Integer:
    case oKind::NumberText:
    case oKind::Real: {
      QNum q;
      return ReadExactNumber(e, &q);
    }
    case oKind::Parens:
    case oKind::Negate:
    case oKind::Sum:
    case oKind::Product:
      for (int32_t i = 0; i < Kids(e); ++i)
        if (!Collect(SubObj(e, i), vars)) return false;
      return Kids(e) >= 1;
    case oKind::Quotient: {
      QNum d;
      // The denominator must be a number, so names below the line refuse the expression before any
      // name above it is collected.
      return Kids(e) == 2 && ReadExactNumber(SubObj(e, 1), &d) && !fmpq_is_zero(d.get()) && Collect(SubObj(e, 0), vars);
    }
    case oKind::Power: {
      int32_t n = 0;
      // The exponent must be a whole number from 0 up: x^-1 and x^y are both refused.
      return Kids(e) == 2 && SmallIntExponent(SubObj(e, 1), &n) && n >= 0 && Collect(SubObj(e, 0), vars);
    }
    default:
      return false;
  }
}

// A FLINT context and polynomials in it, cleared in the right order.
struct MCtx {
  // The context fixes the number of variables and the lexicographic term order. A polynomial made
  // in it needs it again to be cleared, so an MCtx must outlive each MPoly built on it; declaring
  // it first ensures that.
  fmpq_mpoly_ctx_t ctx;
  explicit MCtx(slong n) { fmpq_mpoly_ctx_init(ctx, n, ORD_LEX); }
  ~MCtx() { fmpq_mpoly_ctx_clear(ctx); }
};

// Copying is forbidden because two copies would clear the same FLINT storage. Results are moved
// between objects with fmpq_mpoly_swap instead.
struct MPoly {
  fmpq_mpoly_t p;
  const MCtx& c;
  explicit MPoly(const MCtx& ctx) : c(ctx) { fmpq_mpoly_init(p, c.ctx); }
  ~MPoly() { fmpq_mpoly_clear(p, c.ctx); }
  MPoly(const MPoly&) = delete;
  MPoly& operator=(const MPoly&) = delete;
};

bool TooBig(const MPoly& a) {
  return fmpq_mpoly_length(a.p, a.c.ctx) > kMaxMultiTerms ||
         fmpq_mpoly_total_degree_si(a.p, a.c.ctx) > kMaxMultiDegree;
}

// Refuses a product before computing it when it would be too costly. Factors of 1000 terms each
// make 1000000 pairs and are still multiplied, while 1001 by 1000 is refused. The result must then
// fit the limits of TooBig.
bool MulChecked(MPoly& out, const MPoly& a, const MPoly& b) {
  if (fmpq_mpoly_total_degree_si(a.p, a.c.ctx) + fmpq_mpoly_total_degree_si(b.p, b.c.ctx) > kMaxMultiDegree)
    return false;
  // The lengths are multiplied as doubles so that the product cannot overflow an integer.
  if (static_cast<double>(fmpq_mpoly_length(a.p, a.c.ctx)) * static_cast<double>(fmpq_mpoly_length(b.p, b.c.ctx)) >
      static_cast<double>(kMaxMultiTerms) * 10)
    return false;
  fmpq_mpoly_mul(out.p, a.p, b.p, out.c.ctx);
  return !TooBig(out);
}

// vars must come from Collect on the same tree, because the position of a name in it is the index
// of its FLINT generator. A name that is not in the list reaches the default case and is refused.
bool ReadM(Obj** e, const std::vector<Obj**>& vars, MPoly& out) {
  oTakeABreath();
  oCheckStack();
  const fmpq_mpoly_ctx_struct* ctx = out.c.ctx;
  for (size_t i = 0; i < vars.size(); ++i) {
    // The kind is tested first, so number leaves are not compared and their text is not encoded in
    // place.
    if (IsPolyName(e) && Equivalent(vars[i], e)) {
      fmpq_mpoly_gen(out.p, static_cast<slong>(i), ctx);
      return true;
    }
  }
  switch (static_cast<oKind>((*e)->type)) {
    case oKind::Integer:
    case oKind::NumberText:
    case oKind::Real: {
      QNum q;
      if (!ReadExactNumber(e, &q)) return false;
      fmpq_mpoly_set_fmpq(out.p, q.get(), ctx);
      return true;
    }
    case oKind::Parens:
      return Kids(e) == 1 && ReadM(SubObj(e, 0), vars, out);
    case oKind::Negate:
      if (Kids(e) != 1 || !ReadM(SubObj(e, 0), vars, out)) return false;
      fmpq_mpoly_neg(out.p, out.p, ctx);
      return true;
    case oKind::Sum: {
      fmpq_mpoly_zero(out.p, ctx);
      MPoly t(out.c);
      for (int32_t i = 0; i < Kids(e); ++i) {
        if (!ReadM(SubObj(e, i), vars, t)) return false;
        fmpq_mpoly_add(out.p, out.p, t.p, ctx);
        // The size is tested after each term, so a sum too long for the limit is given up midway.
        if (TooBig(out)) return false;
      }
      return true;
    }
    case oKind::Product: {
      fmpq_mpoly_one(out.p, ctx);
      MPoly t(out.c), product(out.c);
      for (int32_t i = 0; i < Kids(e); ++i) {
        if (!ReadM(SubObj(e, i), vars, t)) return false;
        // The product goes to a separate polynomial and is swapped in, which leaves the previous
        // one as storage for the next round.
        if (!MulChecked(product, out, t)) return false;
        fmpq_mpoly_swap(out.p, product.p, ctx);
      }
      return true;
    }
    case oKind::Quotient: {
      QNum d;
      if (Kids(e) != 2 || !ReadExactNumber(SubObj(e, 1), &d) || fmpq_is_zero(d.get())) return false;
      if (!ReadM(SubObj(e, 0), vars, out)) return false;
      fmpq_mpoly_scalar_div_fmpq(out.p, out.p, d.get(), ctx);
      return true;
    }
    case oKind::Power: {
      int32_t n = 0;
      if (Kids(e) != 2 || !SmallIntExponent(SubObj(e, 1), &n) || n < 0) return false;
      MPoly base(out.c);
      if (!ReadM(SubObj(e, 0), vars, base)) return false;
      fmpq_mpoly_one(out.p, ctx);
      MPoly product(out.c);
      // The power is built one factor at a time so that MulChecked can stop it as soon as a limit
      // is passed: (x + y)^200 is read, while (x + y)^201 is refused at its last multiplication.
      // With n = 0 the loop does not run and the result is 1.
      for (int32_t k = 0; k < n; ++k) {
        if (!MulChecked(product, out, base)) return false;
        fmpq_mpoly_swap(out.p, product.p, ctx);
      }
      return true;
    }
    default:
      return false;
  }
}

// The tree of a polynomial in the variables.
Obj** MTree(const MPoly& a, const std::vector<Obj**>& vars) {
  // vars must be the list that the polynomial was read with, since exponent v of a term belongs to
  // vars[v]. Terms appear in FLINT's order, and -3/2 * x^2 * y becomes the negation of the product
  // of 3/2, x^2 and y.
  const fmpq_mpoly_ctx_struct* ctx = a.c.ctx;
  slong terms = fmpq_mpoly_length(a.p, ctx);
  if (terms == 0) return nZero();
  ObjHolder sum(NewNary('+', static_cast<int32_t>(terms)));
  std::vector<ulong> exps(vars.size());
  QNum c, magnitude;
  for (slong t = 0; t < terms; ++t) {
    fmpq_mpoly_get_term_coeff_fmpq(c.get(), a.p, t, ctx);
    fmpq_mpoly_get_term_exp_ui(exps.data(), a.p, t, ctx);
    bool negative = fmpq_sgn(c.get()) < 0;
    fmpq_abs(magnitude.get(), c.get());
    std::vector<Obj**> parts;
    if (!fmpq_is_one(magnitude.get())) parts.push_back(ExactNumberTree(magnitude.get()));
    for (size_t v = 0; v < vars.size(); ++v) {
      if (exps[v] == 0) continue;
      Obj** name = DupObj(vars[v]);
      parts.push_back(exps[v] == 1 ? name : nPower(name, NewInt(static_cast<int32_t>(exps[v]))));
    }
    Obj** term = nullptr;
    // No parts means that the coefficient is 1 or -1 and no variable occurs, so the term is the
    // number 1, negated below if need be.
    if (parts.empty()) {
      term = nOne();
    } else if (parts.size() == 1) {
      term = parts[0];
    } else {
      term = NewNary('*', static_cast<int32_t>(parts.size()));
      for (size_t k = 0; k < parts.size(); ++k) SetObj(term, static_cast<int32_t>(k), parts[k]);
    }
    SetObj(sum.get(), static_cast<int32_t>(t), negative ? nNegate(term) : term);
  }
  // A single term is taken out of the sum node, so the result is the term itself and not a sum
  // with one child.
  if (terms == 1) return TakeObj(sum.get(), 0);
  return sum.release();
}

}  // namespace

bool CollectPolyVariables(Obj** e, std::vector<Obj**>* vars) {
  vars->clear();
  if (!Collect(e, vars)) return false;
  // Expressions in fewer than two variables are refused here, although vars has been filled. They
  // are left to the one-variable routines.
  return vars->size() >= 2;
}

// Writes e as constant * product of factors[i]^mult[i]. Results are appended to out, so it should
// be passed in fresh. If a later step fails, the trees already stored stay in out and are freed by
// its destructor.
bool FactorMultivariate(Obj** e, MultiFactors* out) {
  std::vector<Obj**> vars;
  if (!CollectPolyVariables(e, &vars)) return false;
  MCtx ctx(static_cast<slong>(vars.size()));
  MPoly a(ctx);
  if (!ReadM(e, vars, a) || fmpq_mpoly_is_zero(a.p, ctx.ctx)) return false;
  fmpq_mpoly_factor_t fac;
  fmpq_mpoly_factor_init(fac, ctx.ctx);
  // Clears the factorisation on each way out of the function. It is declared after ctx, so it is
  // destroyed first, while the context it needs still exists.
  struct Clear {
    fmpq_mpoly_factor_struct* f;
    const fmpq_mpoly_ctx_struct* c;
    ~Clear() { fmpq_mpoly_factor_clear(f, c); }
  } clear{fac, ctx.ctx};
  if (!fmpq_mpoly_factor(fac, a.p, ctx.ctx)) return false;
  QNum constant;
  fmpq_set(constant.get(), fac->constant);
  // These are the pointers into e gathered above, not copies, so out->vars can be used only while
  // e exists.
  out->vars = vars;
  for (slong i = 0; i < fac->num; ++i) {
    MPoly f(ctx);
    fmpq_mpoly_set(f.p, fac->poly + i, ctx.ctx);
    if (!fmpz_fits_si(fac->exp + i)) return false;
    int32_t m = static_cast<int32_t>(fmpz_get_si(fac->exp + i));
    // Each factor with coprime integer coefficients and a positive leading term; the scale
    // goes into the constant.
    QNum content;
    fmpq_mpoly_content(content.get(), f.p, ctx.ctx);
    QNum lead;
    fmpq_mpoly_get_term_coeff_fmpq(lead.get(), f.p, 0, ctx.ctx);
    // Giving the content the sign of the leading term makes the division below turn a negative
    // factor as well as scale it.
    if (fmpq_sgn(lead.get()) < 0) fmpq_neg(content.get(), content.get());
    fmpq_mpoly_scalar_div_fmpq(f.p, f.p, content.get(), ctx.ctx);
    QNum power;
    // The scale taken from a factor returns to the constant once per occurrence. For -x + y/2 with
    // multiplicity 2 the content is -1/2: the factor becomes 2x - y and the constant is multiplied
    // by 1/4.
    fmpq_pow_si(power.get(), content.get(), m);
    fmpq_mul(constant.get(), constant.get(), power.get());
    out->factors.push_back(MTree(f, vars));
    out->mult.push_back(m);
  }
  // The constant's tree is built last, once the scale of every factor has been multiplied in.
  out->constant = ExactNumberTree(constant.get());
  return true;
}
