// Exact fractions and overflow-checked integer arithmetic. No operation here ever performs a
// signed overflow: negations of INT32_MIN and products that do not fit are refused.
#include "expr/rational.h"

namespace {

uint32_t Magnitude(int32_t v) { return v < 0 ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v); }

uint32_t UnsignedGCD(uint32_t x, uint32_t y) {
  // Euclid; a remainder of 1 ends it at once.
  while (true) {
    uint32_t r = x % y;
    if (r == 0) return y;
    if (r == 1) return 1;
    x = y;
    y = r;
  }
}

bool Negate(int32_t v, int32_t* out) {
  if (v == INT32_MIN) return false;
  *out = -v;
  return true;
}

}  // namespace

bool intAdd(int32_t a, int32_t b, int32_t* sum) {
  int32_t s;
  bool overflow = __builtin_add_overflow(a, b, &s);
  *sum = s;  // the wrapped sum, as the callers expect
  return !overflow && s != INT32_MAX;
}

bool intMult(int32_t a, int32_t b, int32_t* product) {
  if (a == INT32_MIN || b == INT32_MIN) return false;
  int32_t p;
  if (__builtin_mul_overflow(a, b, &p)) return false;
  *product = p;
  return true;
}

int32_t intGCD(int32_t a, int32_t b) {
  if (b == 0) return 0;
  uint32_t g = a == 0 ? Magnitude(b) : UnsignedGCD(Magnitude(a), Magnitude(b));
  return static_cast<int32_t>(g);  // 2^31 only for gcd(INT32_MIN, INT32_MIN or 0)
}

rt raRational(int32_t n) { return rt{n, 1}; }

bool raNormalize(rt* f) {
  rt r = *f;
  if (r.den < 0) {
    if (!Negate(r.num, &r.num) || !Negate(r.den, &r.den)) return false;
  }
  if (r.den != 0) {
    uint32_t g = r.num == 0 ? Magnitude(r.den) : UnsignedGCD(Magnitude(r.den), Magnitude(r.num));
    // g divides both; g is 2^31 only when den is INT32_MIN, excluded above.
    r.num /= static_cast<int32_t>(g);
    r.den /= static_cast<int32_t>(g);
  } else {
    r.num = r.num > 0 ? 1 : r.num < 0 ? -1 : 0;
  }
  *f = r;
  return true;
}

bool raRecip(rt f, rt* out) {
  rt r{f.den, f.num};
  if (f.num < 0) {
    if (!Negate(f.den, &r.num) || !Negate(f.num, &r.den)) return false;
  }
  *out = r;
  return true;
}

bool raAdd(rt a, rt b, rt* out) {
  rt r;
  if (a.den == 1 && b.den == 1) {
    if (!intAdd(a.num, b.num, &r.num)) return false;
    r.den = 1;
  } else {
    int32_t p, q;
    if (!intMult(a.num, b.den, &p) || !intMult(a.den, b.num, &q) || !intAdd(p, q, &r.num) ||
        !intMult(a.den, b.den, &r.den)) {
      return false;
    }
  }
  if (!raNormalize(&r)) return false;
  *out = r;
  return true;
}

bool raSub(rt a, rt b, rt* out) {
  rt neg{0, b.den};
  if (!Negate(b.num, &neg.num)) return false;
  return raAdd(a, neg, out);
}

bool raMult(rt a, rt b, rt* out) {
  rt r;
  if (!intMult(a.num, b.num, &r.num) || !intMult(a.den, b.den, &r.den)) return false;
  if (!raNormalize(&r)) return false;
  *out = r;
  return true;
}

bool raDiv(rt a, rt b, rt* out) {
  rt r;
  if (!intMult(a.num, b.den, &r.num) || !intMult(a.den, b.num, &r.den)) return false;
  if (!raNormalize(&r)) return false;
  *out = r;
  return true;
}
