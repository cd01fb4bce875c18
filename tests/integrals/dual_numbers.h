// Forward-mode dual numbers over complex doubles, and the real functions the integral checks
// need, written for the tests alone (apart from the program's calculator): each value carries f
// and df/dx exactly (to rounding), so no difference step has to be guessed. Complex values let
// a result take a logarithm or root of a negative number on the way, as the principal branches
// do; the derivative is unaffected by the constant that such a branch adds.
#pragma once

#include <cmath>
#include <complex>
#include <cstdint>

namespace dual {

using cd = std::complex<double>;
inline const cd kI(0, 1);

struct D {
  cd v, d;
};
inline D operator+(D a, D b) { return {a.v + b.v, a.d + b.d}; }
inline D operator-(D a, D b) { return {a.v - b.v, a.d - b.d}; }
inline D operator-(D a) { return {-a.v, -a.d}; }
inline D operator*(D a, D b) { return {a.v * b.v, a.d * b.v + a.v * b.d}; }
inline D operator/(D a, D b) { return {a.v / b.v, (a.d * b.v - a.v * b.d) / (b.v * b.v)}; }
inline D K(cd c) { return {c, 0}; }
inline D Log(D a) { return {std::log(a.v), a.d / a.v}; }
inline D Exp(D a) {
  cd e = std::exp(a.v);
  return {e, e * a.d};
}
// A square root or fractional power of a negative real is not real: the program's real
// arithmetic gives no value there, so neither does this check (a logarithm of a negative real
// only adds a constant to an antiderivative and keeps its principal complex value).
inline bool NegativeReal(cd c) { return c.imag() == 0 && c.real() < 0; }
inline D Sqrt(D a) {
  if (NegativeReal(a.v)) return K(NAN);
  cd s = std::sqrt(a.v);
  if (a.d == cd(0)) return {s, 0};   // a constant, which may be 0
  return {s, a.d / (2.0 * s)};
}
inline D Sin(D a) { return {std::sin(a.v), std::cos(a.v) * a.d}; }
inline D Cos(D a) { return {std::cos(a.v), -std::sin(a.v) * a.d}; }
inline D Sinh(D a) { return {std::sinh(a.v), std::cosh(a.v) * a.d}; }
inline D Cosh(D a) { return {std::cosh(a.v), std::sinh(a.v) * a.d}; }
inline D Inv(D a) { return K(1) / a; }

inline bool IsWhole(cd c, int32_t& n) {
  if (c.imag() != 0 || !(std::fabs(c.real()) < 1000) || c.real() != std::floor(c.real()))
    return false;
  n = static_cast<int32_t>(c.real());
  return true;
}

inline cd IntPow(cd b, int32_t n) {
  cd r = 1;
  cd p = n < 0 ? 1.0 / b : b;
  for (int32_t k = n < 0 ? -n : n; k > 0; k >>= 1) {
    if (k & 1) r *= p;
    p *= p;
  }
  return r;
}

inline D Pow(D u, D w) {
  int32_t n;
  if (w.d == cd(0) && IsWhole(w.v, n)) {
    if (n == 0) return K(1);
    return {IntPow(u.v, n), static_cast<double>(n) * IntPow(u.v, n - 1) * u.d};
  }
  if (NegativeReal(u.v)) return K(NAN);
  const cd v = std::pow(u.v, w.v);
  if (u.d == cd(0)) return {v, v * std::log(u.v) * w.d};
  return {v, v * (w.d * std::log(u.v) + w.v * u.d / u.v)};
}

// The placeholder functions, written as the program defines their complex values.
inline D Asin(D z) { return -K(kI) * Log(K(kI) * z + Sqrt(K(1) - z * z)); }
inline D Acos(D z) { return -K(kI) * Log(z + K(kI) * Sqrt(K(1) - z * z)); }
inline D Atan(D z) { return -K(kI / 2.0) * Log((K(1) + K(kI) * z) / (K(1) - K(kI) * z)); }
inline D Acot(D z) {
  D w = Inv(z);
  D r = Atan(w);
  if (!(w.v.real() >= 0)) r.v += M_PI;   // arccot takes values in (0, pi]
  return r;
}
inline D Asinh(D z) { return Log(z + Sqrt(z * z + K(1))); }
inline D Acosh(D z) { return Log(z + Sqrt(z * z - K(1))); }
inline D Atanh(D z) { return K(0.5) * Log((K(1) + z) / (K(1) - z)); }

inline D Call(char f, D u) {
  switch (f) {
    case 'F': return Log(u) * K(1 / std::log(10.0));
    case 'G': return Log(u);
    case 'H': return Sin(u);
    case 'I': return Cos(u);
    case 'J': return Sin(u) / Cos(u);
    case 'K': return Inv(Sin(u));
    case 'L': return Inv(Cos(u));
    case 'M': return Cos(u) / Sin(u);
    case 'N': return Asin(u);
    case 'O': return Acos(u);
    case 'P': return Atan(u);
    case 'Q': return Asin(Inv(u));
    case 'R': return Acos(Inv(u));
    case 'S': return Acot(u);
    case 'T': return Sinh(u);
    case 'U': return Cosh(u);
    case 'V': return Sinh(u) / Cosh(u);
    case 'W': return Inv(Sinh(u));
    case 'X': return Inv(Cosh(u));
    case 'Y': return Cosh(u) / Sinh(u);
    case 'Z': return Asinh(u);
    case '1': return Acosh(u);
    case '2': return Atanh(u);
    case '3': return Asinh(Inv(u));
    case '4': return Acosh(Inv(u));
    case '5': return Atanh(Inv(u));
    default: return K(NAN);
  }
}

}  // namespace dual
