// The complex value of numeric evaluation and the complex operations the special functions use:
// two doubles, passed by value, with unscaled formulas so results match the arithmetic of the
// value stack bit for bit.
#pragma once

#include <cstdint>

struct cx {
  double re;
  double im;
};

inline cx RealToComplex(double x) { return cx{x, 0.0}; }
inline cx cAdd(cx a, cx b) { return cx{a.re + b.re, a.im + b.im}; }
inline cx cSub(cx a, cx b) { return cx{a.re - b.re, a.im - b.im}; }
inline cx cMult(cx a, cx b) { return cx{a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re}; }
// No scaling: a divisor of 0 gives infinities or NaN, as the real division does.
cx cDiv(cx a, cx b);
cx cRecip(cx a);
// Principal logarithm, argument in (-pi, pi]; breathes.
cx cLog(cx a);
// Breathes.
cx cExp(cx a);
// Principal square root; a zero imaginary part counts as negative, so -4 + 0i gives -2i.
cx cSqrt(cx a);
// cSqrt of (bit 0 ? -a^2 : a^2) + (bit 1 ? -1 : +1): sqrt(1 + z^2), sqrt(1 - z^2),
// sqrt(z^2 - 1), sqrt(-z^2 - 1) for flags 0, 1, 2, 3.
cx cSqrt1PMXSq(cx a, int32_t flags);
double cAbs(cx a);
