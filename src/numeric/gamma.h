// Factorial and the Gamma function, real and complex. Integer factorials stay exact while they
// fit a 32-bit integer; everything else comes from Lanczos's series.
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

// Lanczos series (g = 5, six terms) with the reflection formula below 1. NaN gives NaN,
// +infinity gives +infinity.
double Gamma(double x);
// The same in complex arithmetic, by the real part; a NaN real part gives NaN + NaN i.
cx cGamma(cx z);
