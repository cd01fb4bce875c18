// Factorial and the Gamma function, real and complex. Integer factorials stay exact while they
// fit a 32-bit integer; everything else is Gamma, accurate to about the last bit of a double.
#pragma once

#include <cstdint>

#include "numeric/complex.h"

// A factorial is either an exact long or a real (13! and above, and the infinities of the
// negative integers).
struct FactValue {
  bool isLong;
  int32_t l;
  double r;
  double AsReal() const { return isLong ? static_cast<double>(l) : r; }
};

// n! for any long n: the exact long for 0..12, the double product for 13..1754 (+infinity from
// 171 on), +infinity above 1754, and for negative n +infinity when n is odd, -infinity when even.
FactValue FactorialOf(int32_t n);
// Gamma of an integer-valued real x (NaN and the infinities included): (x - 1)! by FactorialOf
// when x - 1 fits a long; beyond that +infinity for positive x, and for negative x the sign
// FactorialOf gives by parity; NaN for NaN and -infinity.
FactValue GammaOfInteger(double x);

// Gamma of a real. NaN and -infinity give NaN, +infinity gives +infinity; at the poles (0 and
// the negative integers) the infinity that the factorial of x - 1 has. Overflow is +-infinity,
// underflow 0.
double Gamma(double x);
// x! = Gamma(x + 1) for a real x, without rounding x + 1 to a double first (for large x that
// rounding alone would cost some 1e-13).
double RealFactorial(double x);
// Gamma of a complex number. A zero imaginary part gives the real Gamma; a NaN or infinite part
// gives NaN + NaN i.
cx cGamma(cx z);
// z! = Gamma(z + 1), with z + 1 formed exactly.
cx cFactorial(cx z);
