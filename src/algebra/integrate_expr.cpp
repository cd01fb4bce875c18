// Expression trees with value semantics for the integration methods.
#include "algebra/integrate_expr.h"

#include <cstdlib>
#include <numeric>

#include "algebra/derivative.h"
#include "algebra/equiv.h"
#include "algebra/simplify.h"
#include "core/memory.h"
#include "algebra/constant_linear.h"
#include "expr/constructors.h"
#include "expr/leaves.h"
#include "expr/predef.h"

// Builds expression trees from owned operands and reads numbers back out of them. The operators
// release their operands into the constructors, which take them over, so a caller that still needs
// a tree passes a copy. The results are unsimplified until Simp or Settle runs on them. The
// predicates and readers only look at a tree and leave it with its owner.
Ex Int(int32_t v) { return Ex::Take(NewInt(v)); }

// Frac(6, -4) moves the sign up to give -6/4, reduces by 2 and builds the negation of 3/2, so the
// sign stands outside the quotient. Zero over 5 reduces to 0/1 and becomes the plain integer 0.
Ex Frac(int32_t p, int32_t q) {
  if (q < 0) {
    p = -p;
    q = -q;
  }
  const int32_t g = std::gcd(p, q);
  if (g > 1) {
    p /= g;
    q /= g;
  }
  if (q == 1) return Int(p);
  Obj** f = nDiv(NewInt(std::abs(p)), NewInt(q));
  return Ex::Take(p < 0 ? nNegate(f) : f);
}

Ex operator+(Ex a, Ex b) { return Ex::Take(nPlus(a.release(), b.release())); }
Ex operator-(Ex a, Ex b) { return Ex::Take(nMinus(a.release(), b.release())); }
Ex operator-(Ex a) { return Ex::Take(nNegate(a.release())); }
Ex operator*(Ex a, Ex b) { return Ex::Take(nTimes(a.release(), b.release())); }
Ex operator/(Ex a, Ex b) { return Ex::Take(nDiv(a.release(), b.release())); }
Ex Pow(Ex base, Ex exponent) { return Ex::Take(nPower(base.release(), exponent.release())); }
Ex Sqrt(Ex a) { return Ex::Take(nSqrt(a.release())); }
Ex Fn(int32_t id, Ex a) { return Ex::Take(nFcall(id, a.release())); }
Ex Named(int32_t id) { return Ex::Take(NewPredef(id)); }

Ex Settle(Ex e) {
  for (int32_t pass = 0; pass < 10; ++pass) {
    // Simplify consumes its argument, so it gets a duplicate; e must survive for the comparison
    // that ends the loop.
    Ex next = Ex::Take(Simplify(DupObj(e.get())));
    const bool same = IsSameThing(next.get(), e.get());
    e = std::move(next);
    if (same) break;
  }
  return e;
}

Ex Simp(Ex e) { return Ex::Take(Simplify(e.release())); }

Ex Deriv(const Ex& e, Obj** x) {
  Obj** op = NewUn(KindCode(oKind::Derivative), DupObj(x));
  SetDerivVariant(op, 'p');
  return Settle(Ex::Take(sDerivative(nTimes(op, DupObj(e.get())))));
}

Ex Subst(const Ex& e, Obj** old, Obj** by) { return Ex::Take(SubstAll(DupObj(e.get()), old, by)); }

bool IsConst(const Ex& e, Obj** x) { return e && IsConstant(e.get(), x); }
bool IsZeroEx(const Ex& e) { return e && IsZero(e.get()); }
bool IsOneEx(const Ex& e) { return e && IsOne(e.get()); }

bool IntOf(const Ex& e, int32_t* v) {
  int32_t p = 0, q = 0;
  // Reduced quotients count too: 6/3 reads as 2. On failure v is left untouched.
  if (!e || !RationalOf(e.get(), &p, &q) || q != 1) return false;
  *v = p;
  return true;
}

bool RationalOf(Obj** e, int32_t* p, int32_t* q) {
  if (e == nullptr) return false;
  oCheckStack();
  const uint8_t k = (*e)->type;
  if (k == oKind::Integer) {
    *p = IntValue(e);
    *q = 1;
    return true;
  }
  if (k == oKind::Negate && (*e)->count == 1) {
    // INT32_MIN is refused because its negation does not fit in 32 bits.
    if (!RationalOf(SubObj(e, 0), p, q) || *p == INT32_MIN) return false;
    *p = -*p;
    return true;
  }
  if (k == oKind::Quotient && (*e)->count == 2) {
    int32_t a = 0, b = 0, c = 0, d = 0;
    // For (1/2)/(-3/4), a/b is 1/2 and c/d is -3/4, giving 4/-6, then -2/3. Both b and d are
    // positive, so the sign of den comes from c alone.
    if (!RationalOf(SubObj(e, 0), &a, &b) || !RationalOf(SubObj(e, 1), &c, &d) || c == 0) return false;
    int64_t num = static_cast<int64_t>(a) * d, den = static_cast<int64_t>(b) * c;
    if (den < 0) {
      num = -num;
      den = -den;
    }
    const int64_t g = std::gcd(num, den);
    if (g > 1) {
      num /= g;
      den /= g;
    }
    if (num < INT32_MIN || num > INT32_MAX || den > INT32_MAX) return false;
    *p = static_cast<int32_t>(num);
    *q = static_cast<int32_t>(den);
    return true;
  }
  return false;
}

int32_t CallId(Obj** e) {
  // A nonzero id guarantees a first argument at child 1, which callers read without checking the
  // count.
  if (e == nullptr || (*e)->type != oKind::Call || (*e)->count < 2) return 0;
  return PredefID(SubObj(e, 0));
}
