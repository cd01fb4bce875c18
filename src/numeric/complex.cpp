// Complex arithmetic of numeric evaluation.
#include "numeric/complex.h"

#include <cerrno>
#include <cmath>

#include "core/effects.h"
#include "core/special_reals.h"

cx RealToComplex(double x) { return {x, 0.0}; }

cx cAdd(cx a, cx b) { return {a.re + b.re, a.im + b.im}; }

cx cSub(cx a, cx b) { return {a.re - b.re, a.im - b.im}; }

cx cMult(cx a, cx b) { return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re}; }

cx cDiv(cx a, cx b) {
  double k = 1.0 / (b.re * b.re + b.im * b.im);
  return {(a.re * b.re + a.im * b.im) * k, (a.im * b.re - a.re * b.im) * k};
}

cx cRecip(cx a) {
  double k = 1.0 / (a.re * a.re + a.im * a.im);
  return {a.re * k, -a.im * k};
}

cx cLog(cx a) {
  cx r = {0.5 * std::log(a.re * a.re + a.im * a.im), std::atan2(a.im, a.re)};
  oTakeABreath();
  return r;
}

cx cExp(cx a) {
  // Only a domain error means "no value". A range error is an overflow or an underflow, whose
  // infinity or zero is the right modulus, as in the real exp: e^(-1000) is 0, not NaN.
  errno = 0;
  double m = std::exp(a.re);
  if (errno == EDOM) m = oNAN;
  cx r = {m * std::cos(a.im), m * std::sin(a.im)};
  oTakeABreath();
  return r;
}

cx cSqrt(cx a) {
  if (a.re == 0.0 && a.im == 0.0) return {0.0, 0.0};
  double x = std::fabs(a.re);
  double y = std::fabs(a.im);
  // Written with ratios so that the squares of large or tiny parts never overflow or vanish.
  double w;
  if (x >= y) {
    double r = y / x;
    w = std::sqrt(x * (1.0 + std::sqrt(1.0 + r * r)) / 2.0);
  } else {
    double r = x / y;
    w = std::sqrt(y * (r + std::sqrt(1.0 + r * r)) / 2.0);
  }
  if (a.re >= 0.0) return {w, a.im / (2.0 * w)};
  double s = a.im > 0.0 ? w : -w;
  return {a.im / (2.0 * s), s};
}

cx cSqrt1PMXSq(cx a, int32_t flags) {
  cx w = cMult(a, a);
  if (flags & 1) w = {-w.re, -w.im};
  w.re += (flags & 2) ? -1.0 : 1.0;
  return cSqrt(w);
}

double cAbs(cx a) { return std::sqrt(a.re * a.re + a.im * a.im); }

bool cImNegligible(double re, double im) { return im == 0.0 || std::fabs(im / re) < 1e-17; }
