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
// Working precision: the relative error of exp(L) is the absolute error of L, and L is of the
// order of |z| ln |z| (its imaginary part, the phase, grows like Im z ln |z| even where |Gamma|
// is of ordinary size); in doubles that would cost up to |z| ln |z| ulps. Long double (64-bit
// significand) keeps the absolute error of L near 1e-16 while |z| <= 100, and is fast. Beyond,
// __float128 (113-bit significand, about 10 times slower) keeps it below 1e-17 while
// |z| ln |z| < 1e16, which covers every z whose Gamma is neither 0 nor infinite in doubles except
// a thin band beyond |z| = 1e14.
constexpr double kLongDoubleUpTo = 100.0;

// B_2k / (2k (2k - 1)) as exact fractions, k = 1 .. 12, and the modulus to shift z up to.
constexpr double kStirlingNum[12] = {1, -1,    1,     -1,      1,     -691,
                                     1, -3617, 43867, -174611, 77683, -236364091};
constexpr double kStirlingDen[12] = {12,  360,    1260,   1680,   1188, 360360,
                                     156, 122400, 244188, 125400, 5796, 1506960};
constexpr double kShiftTo = 15.0;

// The few real functions the method needs, for each working precision.
struct LongDoubleMath {
  using T = long double;
  static T Log(T x) { return logl(x); }
  static T Exp(T x) { return expl(x); }
  static T Expm1(T x) { return expm1l(x); }
  static T Sin(T x) { return sinl(x); }
  static T Cos(T x) { return cosl(x); }
  static T Hypot(T x, T y) { return hypotl(x, y); }
  static T Atan2(T y, T x) { return atan2l(y, x); }
  static T Abs(T x) { return fabsl(x); }
  static T Pi() { return 3.141592653589793238462643383279502884L; }
};
struct QuadMath {
  using T = __float128;
  static T Log(T x) { return logq(x); }
  static T Exp(T x) { return expq(x); }
  static T Expm1(T x) { return expm1q(x); }
  static T Sin(T x) { return sinq(x); }
  static T Cos(T x) { return cosq(x); }
  static T Hypot(T x, T y) { return hypotq(x, y); }
  static T Atan2(T y, T x) { return atan2q(y, x); }
  static T Abs(T x) { return fabsq(x); }
  // GCC's M_PIq needs GNU literal suffixes, which C++20 turns off.
  static T Pi() {
    static const T pi = 4 * atanq(T(1));
    return pi;
  }
};

template <class M>
struct ComplexGammaIn {
  using T = typename M::T;
  struct C {
    T re, im;
  };

  static C Add(C a, C b) { return C{a.re + b.re, a.im + b.im}; }
  static C Sub(C a, C b) { return C{a.re - b.re, a.im - b.im}; }
  static C Mul(C a, C b) { return C{a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re}; }
  static C Recip(C a) {
    // Scaled so that |a|^2 neither overflows nor underflows.
    T s = M::Abs(a.re) > M::Abs(a.im) ? M::Abs(a.re) : M::Abs(a.im);
    T r = a.re / s, i = a.im / s;
    T d = s * (r * r + i * i);
    return C{r / d, -i / d};
  }
  static C Log(C a) { return C{M::Log(M::Hypot(a.re, a.im)), M::Atan2(a.im, a.re)}; }

  // ln Gamma(z) for Re z >= 1/2, up to a multiple of 2 pi i.
  static C LogGammaRight(C z) {
    C w = z;
    C product{1, 0};
    bool shifted = false;
    while (static_cast<double>(M::Hypot(w.re, w.im)) < kShiftTo) {
      product = Mul(product, w);
      w.re += 1;
      shifted = true;
    }
    C l = Sub(Mul(C{w.re - T(0.5), w.im}, Log(w)), w);
    l.re += T(0.5) * M::Log(2 * M::Pi());
    C inv = Recip(w);
    C inv2 = Mul(inv, inv);
    C power = inv;
    for (int k = 0; k < 12; ++k) {
      T c = T(kStirlingNum[k]) / T(kStirlingDen[k]);
      l = Add(l, C{c * power.re, c * power.im});
      power = Mul(power, inv2);
    }
    return shifted ? Sub(l, Log(product)) : l;
  }

  // ln sin(pi z) for Im z > 0, up to a multiple of 2 pi i. With r = Re z reduced exactly to
  // [-1, 1] and b = Im z,
  //   sin(pi z) = e^(-i pi z) (1 - e^(2 pi i z)) i/2,
  //   ln sin(pi z) = pi b - i pi r + ln(i/2) + ln(-expm1(-2 pi b + 2 pi i r)),
  // where |e^(2 pi i z)| = e^(-2 pi b) < 1, so nothing overflows, and expm1 keeps the digits of
  // 1 - e^(2 pi i z) near the poles (r and b near 0).
  static C LogSinPi(double re, double im) {
    T pi = M::Pi();
    T r = std::remainder(re, 2.0);  // exact
    T b = im;
    T u = -2 * pi * b, v = 2 * pi * r;
    T sh = M::Sin(v / 2);
    // expm1(u + iv) = (expm1(u) cos v - 2 sin^2(v/2)) + i e^u sin v
    C em1{M::Expm1(u) * M::Cos(v) - 2 * sh * sh, M::Exp(u) * M::Sin(v)};
    C l = Log(C{-em1.re, -em1.im});
    l.re += pi * b - M::Log(T(2));
    l.im += -pi * r + pi / 2;
    return l;
  }

  static cx ExpToDouble(C l) {
    T m = M::Exp(l.re);
    return cx{static_cast<double>(m * M::Cos(l.im)), static_cast<double>(m * M::Sin(l.im))};
  }

  // Gamma(re + shift + i im) for im > 0 and finite re.
  static cx UpperHalf(double re, double shift, double im) {
    T a = T(re) + T(shift);  // exact wherever the result is neither 0 nor infinite
    if (a >= T(0.5)) return ExpToDouble(LogGammaRight(C{a, T(im)}));
    // Reflection, Re(1 - z) > 1/2. For a < 1/2 the sum re + shift is exact in doubles too
    // (shift is 0 or 1), as LogSinPi needs.
    C l = Sub(C{M::Log(M::Pi()), 0}, LogSinPi(static_cast<double>(a), im));
    l = Sub(l, LogGammaRight(C{1 - a, -T(im)}));
    return ExpToDouble(l);
  }
};

cx GammaUpperHalf(double re, double shift, double im) {
  if (std::fabs(re) <= kLongDoubleUpTo && im <= kLongDoubleUpTo)
    return ComplexGammaIn<LongDoubleMath>::UpperHalf(re, shift, im);
  return ComplexGammaIn<QuadMath>::UpperHalf(re, shift, im);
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
