// Complex numbers of numeric evaluation: a plain pair of doubles with the operations the
// calculator needs, written out so that their behaviour on zero, NaN and infinities is our own.
#pragma once

#include <cstdint>

struct cx {
  double re;
  double im;
};

cx RealToComplex(double x);
cx cAdd(cx a, cx b);
cx cSub(cx a, cx b);
cx cMult(cx a, cx b);
// No scaling: a zero divisor gives infinities or NaN.
cx cDiv(cx a, cx b);
cx cRecip(cx a);
// Principal logarithm; lets the event loop breathe.
cx cLog(cx a);
// A domain error in exp of the real part makes the modulus NaN; an overflow or underflow keeps
// its infinity or zero. Lets the event loop breathe.
cx cExp(cx a);
// Principal square root, except that a zero imaginary part counts as negative: -4 + 0i gives -2i.
cx cSqrt(cx a);
// cSqrt(w) with w = (flags bit 0 ? -a^2 : a^2) + (flags bit 1 ? -1 : +1): the roots of 1 + z^2,
// 1 - z^2, z^2 - 1 and -z^2 - 1 used by the inverse trigonometric and hyperbolic functions.
cx cSqrt1PMXSq(cx a, int32_t flags);
// Modulus, unscaled.
double cAbs(cx a);

// True when the imaginary part is negligible beside the real part (|im / re| < 1e-17); an
// imaginary part of exactly 0 is always negligible, so 0 + 0i counts as the real 0.
bool cImNegligible(double re, double im);
