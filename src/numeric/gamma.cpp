// Factorial and Gamma. The real function is Boost.Math's tgamma in long double; the complex one
// is our own (Boost has none), by Stirling's series in quadruple precision, described below.
#include "numeric/gamma.h"

#include <quadmath.h>

#include <boost/math/special_functions/gamma.hpp>
#include <cmath>

#include "core/real_to_int.h"
#include "core/special_reals.h"
#include "numeric/special_policy.h"

namespace {

constexpr int32_t facttable[13] = {1,    1,     2,      6,       24,       120,      720,
                                   5040, 40320, 362880, 3628800, 39916800, 479001600};

// Above this the product of 13 .. n has long been +infinity (it is from 171 on); the bound only
// saves the loop.
constexpr int32_t kLastFactorial = 1754;

FactValue Long(int32_t n) { return FactValue{true, n, 0.0}; }
FactValue Real(double r) { return FactValue{false, 0, r}; }

// Gamma of a long double. Boost reports poles as NaN under our policy; they are handled before.
double GammaLong(long double x) {
  return static_cast<double>(boost::math::tgamma(x, SpecialPolicy()));
}

// ---- Complex Gamma ----
//
// Method. For Re z >= 1/2, z is shifted up to w = z + n with |w| >= 15 and
//   ln Gamma(z) = ln Gamma(w) - ln(z (z + 1) ... (z + n - 1)),
//   ln Gamma(w) = (w - 1/2) ln w - w + ln(2 pi)/2 + sum_{k=1}^{12} B_2k / (2k (2k - 1) w^(2k-1)).
// With Re w > 0 the error of the series is below its first omitted term times sec^26(arg w / 2)
// <= 2^13, that is below 1e-22 for |w| >= 15. For Re z < 1/2 the reflection
//   ln Gamma(z) = ln pi - ln sin(pi z) - ln Gamma(1 - z)
// applies, with ln sin(pi z) written so that it neither overflows for a large imaginary part nor
// loses digits near the poles (below). Gamma(z) is exp of the logarithm.
//
// Why quadruple precision: the relative error of exp(L) is the absolute error of L, and L is of
// the order of |z| ln |z| (its imaginary part, the phase, grows like Im z ln |z| even where
// |Gamma| is of ordinary size). In doubles, or in long double, that costs up to |z| ln |z| ulps.
// In __float128 (113-bit significand) the absolute error of L stays below 1e-17 while
// |z| ln |z| < 1e16, which covers every z whose Gamma is neither 0 nor infinite in doubles except
// a thin band beyond |z| = 1e14.
using Q = __float128;
struct cq {
  Q re, im;
};

cq Add(cq a, cq b) { return cq{a.re + b.re, a.im + b.im}; }
cq Sub(cq a, cq b) { return cq{a.re - b.re, a.im - b.im}; }
cq Mul(cq a, cq b) { return cq{a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re}; }
cq Recip(cq a) {
  // Scaled so that neither |a|^2 overflows nor underflows.
  Q s = fabsq(a.re) > fabsq(a.im) ? fabsq(a.re) : fabsq(a.im);
  Q r = a.re / s, i = a.im / s;
  Q d = s * (r * r + i * i);
  return cq{r / d, -i / d};
}
cq Log(cq a) { return cq{logq(hypotq(a.re, a.im)), atan2q(a.im, a.re)}; }

// pi and ln 2 to quadruple precision (GCC's kPiQ needs GNU literal suffixes, off in C++20).
const Q kPiQ = 4 * atanq(Q(1));
const Q kLn2Q = logq(Q(2));

// B_2k / (2k (2k - 1)) as exact fractions, k = 1 .. 12.
constexpr double kStirlingNum[12] = {1,      -1,      1,       -1,     1,     -691,
                                     1,      -3617,   43867,   -174611, 77683, -236364091};
constexpr double kStirlingDen[12] = {12,     360,    1260,    1680,   1188,  360360,
                                     156,    122400, 244188,  125400, 5796,  1506960};
constexpr double kShiftTo = 15.0;

// ln Gamma(z) for Re z >= 1/2, up to a multiple of 2 pi i.
cq LogGammaRight(cq z) {
  cq w = z;
  cq product{1, 0};
  bool shifted = false;
  while (static_cast<double>(hypotq(w.re, w.im)) < kShiftTo) {
    product = Mul(product, w);
    w.re += 1;
    shifted = true;
  }
  cq logw = Log(w);
  cq l = Sub(Mul(cq{w.re - Q(0.5), w.im}, logw), w);
  l.re += Q(0.5) * logq(2 * kPiQ);
  cq inv = Recip(w);
  cq inv2 = Mul(inv, inv);
  cq power = inv;
  cq series{0, 0};
  for (int k = 0; k < 12; ++k) {
    Q c = Q(kStirlingNum[k]) / Q(kStirlingDen[k]);
    series = Add(series, cq{c * power.re, c * power.im});
    power = Mul(power, inv2);
  }
  l = Add(l, series);
  return shifted ? Sub(l, Log(product)) : l;
}

// ln sin(pi z) for Im z > 0, up to a multiple of 2 pi i. With r = Re z reduced exactly to
// [-1, 1] and b = Im z,
//   sin(pi z) = e^(-i pi z) (1 - e^(2 pi i z)) i/2,
//   ln sin(pi z) = pi b - i pi r + ln(i/2) + ln(-expm1(-2 pi b + 2 pi i r)),
// where |e^(2 pi i z)| = e^(-2 pi b) < 1, so nothing overflows, and expm1 keeps the digits of
// 1 - e^(2 pi i z) near the poles (r and b near 0).
cq LogSinPi(double re, double im) {
  Q r = std::remainder(re, 2.0);  // exact
  Q b = im;
  Q u = -2 * kPiQ * b, v = 2 * kPiQ * r;
  Q sv, cv;
  sincosq(v, &sv, &cv);
  Q sh = sinq(v / 2);
  // expm1(u + iv) = (expm1(u) cos v - 2 sin^2(v/2)) + i e^u sin v
  cq em1{expm1q(u) * cv - 2 * sh * sh, expq(u) * sv};
  cq l = Log(cq{-em1.re, -em1.im});
  l.re += kPiQ * b - kLn2Q;
  l.im += -kPiQ * r + kPiQ / 2;
  return l;
}

cx ExpToDouble(cq l) {
  Q m = expq(l.re);
  Q s, c;
  sincosq(l.im, &s, &c);
  return cx{static_cast<double>(m * c), static_cast<double>(m * s)};
}

// Gamma(re + shift + i im) for im > 0 and finite re.
cx GammaUpperHalf(double re, double shift, double im) {
  Q a = Q(re) + Q(shift);  // exact: both are doubles of moderate exponent difference or huge a
  if (a >= Q(0.5)) return ExpToDouble(LogGammaRight(cq{a, Q(im)}));
  // Reflection; Re(1 - z) > 1/2. ln sin needs the double re + shift: it is exact when a < 1/2.
  double zre = static_cast<double>(a);
  cq l = Sub(cq{logq(kPiQ), 0}, LogSinPi(zre, im));
  l = Sub(l, LogGammaRight(cq{1 - a, -Q(im)}));
  return ExpToDouble(l);
}

cx ComplexGamma(cx z, double shift) {
  if (oIsNAN(z.re) || oIsNAN(z.im) || std::isinf(z.re) || std::isinf(z.im)) return cx{oNAN, oNAN};
  if (z.im == 0.0) {
    double g = shift == 0.0 ? Gamma(z.re) : RealFactorial(z.re);
    return cx{g, 0.0};
  }
  // Gamma(conj z) = conj Gamma(z)
  if (z.im < 0.0) {
    cx g = GammaUpperHalf(z.re, shift, -z.im);
    return cx{g.re, -g.im};
  }
  return GammaUpperHalf(z.re, shift, z.im);
}

}  // namespace

FactValue FactorialOf(int32_t n) {
  if (n < 0) return Real((n & 1) ? oInfinity : oNegInfinity);
  if (n <= 12) return Long(facttable[n]);
  if (n > kLastFactorial) return Real(oInfinity);
  double p = facttable[12];
  for (int32_t k = 13; k <= n; ++k) p *= k;
  return Real(p);
}

FactValue GammaOfInteger(double x) {
  if (oIsNAN(x) || x == oNegInfinity) return Real(oNAN);
  double n = x - 1.0;
  if (n >= -2147483647.0 && n < 2147483647.0) return FactorialOf(oRealToInt32(n));
  if (n > 0) return Real(oInfinity);
  // n = x - 1 has the opposite parity of x; fmod is exact, and every double beyond 2^53 is even.
  bool xEven = std::fmod(x, 2.0) == 0.0;
  return Real(xEven ? oInfinity : oNegInfinity);
}

double Gamma(double x) {
  if (oIsNAN(x) || x == oNegInfinity) return oNAN;
  // At the poles the infinity of the factorial of x - 1, so that Gamma and the factorial agree.
  if (x <= 0.0 && x == std::floor(x)) return GammaOfInteger(x).r;
  return GammaLong(x);
}

double RealFactorial(double x) {
  if (oIsNAN(x) || x == oNegInfinity) return oNAN;
  if (x < 0.0 && x == std::floor(x)) return GammaOfInteger(x + 1.0).r;  // x + 1 exact here
  // x + 1 is exact in long double's 64-bit significand for every |x| >= 2^-11; below that the
  // rounding costs nothing, Gamma being flat near 1.
  return GammaLong(static_cast<long double>(x) + 1.0L);
}

cx cGamma(cx z) { return ComplexGamma(z, 0.0); }

cx cFactorial(cx z) { return ComplexGamma(z, 1.0); }
