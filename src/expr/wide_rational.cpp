// Exact integers and fractions in 128 bits, bounded by the digits a number leaf holds.
#include "expr/wide_rational.h"

#include <cmath>
#include <cstring>

#include "expr/constructors.h"
#include "expr/leaves.h"
#include "expr/tree_ops.h"

namespace {

// 10^kMaxWideDigits: the first magnitude beyond the bound.
constexpr wint PowerOfTen(int32_t n) {
  wint p = 1;
  for (int32_t k = 0; k < n; ++k) p *= 10;
  return p;
}
// The limits are constant expressions, so a digit count whose power overflows wint stops the build
// instead of giving a wrapped limit.
constexpr wint kWideLimit = PowerOfTen(kMaxWideDigits);
constexpr wint kRealIntegerLimit = PowerOfTen(kMaxRealIntegerDigits);
// Every integer of magnitude up to 2^53 is a double exactly.
constexpr double kExactRealLimit = 9007199254740992.0;

wint Abs(wint v) { return v < 0 ? -v : v; }

// Euclid's algorithm on magnitudes, so the result is never negative: -12 and 18 give 6. With one
// zero it returns the other magnitude, and 0 only when both are zero.
wint Gcd(wint a, wint b) {
  a = Abs(a);
  b = Abs(b);
  while (b != 0) {
    wint r = a % b;
    a = b;
    b = r;
  }
  return a;
}

// Puts q in lowest terms with a positive denominator; false when it leaves the bound.
bool Normalize(WideQ* q) {
  if (q->den == 0) return false;
  if (q->den < 0) {
    q->num = -q->num;
    q->den = -q->den;
  }
  wint g = Gcd(q->num, q->den);
  if (g > 1) {
    q->num /= g;
    q->den /= g;
  }
  if (q->num == 0) q->den = 1;
  // The bound is tested after reducing, so a large fraction that cancels still passes. q has been
  // changed even when this is false.
  return WideInBound(q->num) && WideInBound(q->den);
}

// The builtin returns true on overflow, hence the negation; out then holds a wrapped value that
// callers must not use.
bool Mul(wint a, wint b, wint* out) { return !__builtin_mul_overflow(a, b, out); }

// e under one negation of one operand, which negative notes; e itself otherwise. Null when e or
// the operand is missing.
Obj** WithoutNegation(Obj** e, bool* negative) {
  *negative = e != nullptr && (*e)->type == oKind::Negate && (*e)->count == 1;
  return *negative ? SubObj(e, 0) : e;
}

}  // namespace

bool WideInBound(wint v) { return Abs(v) < kWideLimit; }

// Widening comes before the sign moves, so a den of INT32_MIN can be negated. 6 over -4 becomes
// -3/2.
WideQ WideFromInt(int32_t num, int32_t den) {
  WideQ q{num, den};
  Normalize(&q);
  return q;
}

bool wqAdd(const WideQ& a, const WideQ& b, WideQ* out) {
  // a/b + c/d over the least common denominator keeps the intermediate products small.
  wint g = Gcd(a.den, b.den);
  // For 1/6 + 1/4, g is 2, left 2, right 3 and den 12, giving 5/12. Normalize is still needed: 1/6
  // + 1/3 gives 3/6 first.
  wint left, right, den;
  if (!Mul(a.num, b.den / g, &left) || !Mul(b.num, a.den / g, &right) || !Mul(a.den, b.den / g, &den))
    return false;
  WideQ r{left + right, den};
  if (!Normalize(&r)) return false;
  *out = r;
  return true;
}

bool wqMult(const WideQ& a, const WideQ& b, WideQ* out) {
  // Cross-cancelling first: (a.num/g1)(b.num/g2) / ((a.den/g2)(b.den/g1)) is in lowest terms.
  wint g1 = Gcd(a.num, b.den), g2 = Gcd(b.num, a.den);
  if (g1 == 0) g1 = 1;
  if (g2 == 0) g2 = 1;
  // The result is built apart from out, so out may be one of the operands, as in wqPow, and keeps
  // its value on failure.
  WideQ r;
  if (!Mul(a.num / g1, b.num / g2, &r.num) || !Mul(a.den / g2, b.den / g1, &r.den)) return false;
  if (!Normalize(&r)) return false;
  *out = r;
  return true;
}

bool wqDiv(const WideQ& a, const WideQ& b, WideQ* out) {
  if (b.num == 0) return false;
  WideQ inverse{b.den, b.num};
  if (inverse.den < 0) {
    inverse.num = -inverse.num;
    inverse.den = -inverse.den;
  }
  return wqMult(a, inverse, out);
}

// Negative exponents are refused, not inverted. For n = 5 (binary 101), r takes b, base goes to
// b^2 and b^4, and r ends as b^5.
bool wqPow(const WideQ& b, int32_t n, WideQ* out) {
  if (n < 0) return false;
  WideQ r;
  r.num = 1;
  WideQ base = b;
  // Square and multiply: each step stays within the bound or the result would not.
  while (n > 0) {
    if (n & 1) {
      if (!wqMult(r, base, &r)) return false;
    }
    n >>= 1;
    // The squaring after the last bit is skipped: nothing would use it, and its overflow would
    // reject a power that fits.
    if (n > 0 && !wqMult(base, base, &base)) return false;
  }
  *out = r;
  return true;
}

bool WideToInt(const WideQ& q, int32_t* num, int32_t* den) {
  // INT32_MIN is refused although it fits, so a caller can negate num. The denominator is tested
  // only from above because normalized ones are positive.
  if (q.num <= INT32_MIN || q.num > INT32_MAX || q.den > INT32_MAX) return false;
  *num = static_cast<int32_t>(q.num);
  *den = static_cast<int32_t>(q.den);
  return true;
}

double WideToReal(const WideQ& q) { return static_cast<double>(q.num) / static_cast<double>(q.den); }

// Writes the magnitude only, so the caller deals with the sign. buf needs room for 40 digits and
// the terminator.
void WideDigits(wint v, char* buf) {
  v = Abs(v);
  char rev[48];
  int32_t n = 0;
  do {
    rev[n++] = static_cast<char>('0' + static_cast<int32_t>(v % 10));
    v /= 10;
  } while (v != 0 && n < 40);
  for (int32_t k = 0; k < n; ++k) buf[k] = rev[n - 1 - k];
  buf[n] = 0;
}

bool WideFromDigits(const char* text, wint* v) {
  // Checking the length first keeps r below kWideLimit while it accumulates. Leading zeros count
  // toward the length.
  size_t n = strlen(text);
  if (n == 0 || n > static_cast<size_t>(kMaxWideDigits)) return false;
  wint r = 0;
  for (size_t k = 0; k < n; ++k) {
    if (text[k] < '0' || text[k] > '9') return false;
    r = r * 10 + (text[k] - '0');
  }
  *v = r;
  return true;
}

bool IsWideIntegerText(const char* text) {
  wint v;
  if (!WideFromDigits(text, &v)) return false;
  return v >= kRealIntegerLimit;
}

bool WideLeafValue(Obj** e, WideQ* out) {
  bool negative = false;
  e = WithoutNegation(e, &negative);
  if (e == nullptr) return false;
  wint v;
  switch (static_cast<oKind>((*e)->type)) {
    case oKind::Integer: v = IntValue(e); break;
    case oKind::Real: {
      double x = RealValue(e);
      // Written as a negated comparison so that NaN fails too; the floor test then turns away
      // values such as 2.5.
      if (!(std::fabs(x) <= kExactRealLimit) || x != std::floor(x)) return false;
      v = static_cast<wint>(x);
      break;
    }
    case oKind::NumberText:
      if (!IsWideIntegerText(LeafText(e)) || !WideFromDigits(LeafText(e), &v)) return false;
      break;
    default:
      return false;
  }
  out->num = negative ? -v : v;
  out->den = 1;
  return true;
}

// Accepts a number or one quotient of two numbers, each optionally negated: -(3/4) and (-3)/4 both
// give -3/4. A zero divisor fails in wqDiv.
bool WideExactValue(Obj** e, WideQ* out) {
  if (WideLeafValue(e, out)) return true;
  bool negative = false;
  e = WithoutNegation(e, &negative);
  if (e == nullptr) return false;
  WideQ a, b;
  if ((*e)->type != oKind::Quotient || (*e)->count != 2 || !WideLeafValue(SubObj(e, 0), &a) ||
      !WideLeafValue(SubObj(e, 1), &b) || !wqDiv(a, b, out))
    return false;
  if (negative) out->num = -out->num;
  return true;
}

// The magnitude picks the leaf kind and the sign goes around it, so -2147483648 is not an integer
// leaf: its magnitude exceeds INT32_MAX.
Obj** WideIntTree(wint v) {
  wint m = Abs(v);
  Obj** leaf;
  if (m <= INT32_MAX) {
    leaf = NewInt(static_cast<int32_t>(m));
  } else if (m < kRealIntegerLimit) {
    leaf = NewReal(static_cast<double>(m));
  } else {
    char digits[48];
    WideDigits(m, digits);
    leaf = NewNum(digits);
  }
  return v < 0 ? nNegate(leaf) : leaf;
}

Obj** WideRationalTree(const WideQ& q) {
  if (q.den == 1) return WideIntTree(q.num);
  // The sign is kept outside the quotient, so -3/4 becomes the negation of 3/4, a form
  // WideExactValue reads back. q must have a positive denominator.
  Obj** quotient = nDiv(WideIntTree(Abs(q.num)), WideIntTree(q.den));
  return q.num < 0 ? nNegate(quotient) : quotient;
}
