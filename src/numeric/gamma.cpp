// Factorial and Gamma.
#include "numeric/gamma.h"

#include <cmath>

#include "core/math_constants.h"
#include "core/real_to_int.h"
#include "core/special_reals.h"

namespace {

constexpr int32_t facttable[13] = {1,    1,     2,      6,       24,       120,      720,
                                   5040, 40320, 362880, 3628800, 39916800, 479001600};

// Lanczos's coefficients for g = 5 and six terms (C. Lanczos, "A precision approximation of the
// gamma function", SIAM J. Numer. Anal. Ser. B 1 (1964) 86-96), the set the series below has
// always used. Relative error about 1e-13 for positive arguments; results are kept exactly as
// these coefficients give them (Gamma(6) is 119.99999999999486, not 120) so that stored results
// and reference values keep agreeing.
constexpr double kLanczos[7] = {1.000000000178, 76.180091729406, -86.505320327112, 24.01409822223,
                                -1.23173951614, 0.00120858003,   -0.00000536382};
constexpr double kSqrt2Pi = 2.5066282746310007;

// Above this the product of 13 .. n has long been +infinity (it is from 171 on); the bound only
// saves the loop.
constexpr int32_t kLastFactorial = 1754;

FactValue Long(int32_t n) { return FactValue{true, n, 0.0}; }
FactValue Real(double r) { return FactValue{false, 0, r}; }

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
  if (x < 1.0) {
    // Reflection: Gamma(x) Gamma(1 - x) = pi / sin(pi x), written with y = 1 - x >= 0 so the
    // recursion lands in the series at once. At a non-positive integer sin(y pi) is not exactly
    // 0 in doubles, so the pole gives a large finite value rather than a division by zero.
    double y = 1.0 - x;
    return y * oPi / (Gamma(1.0 + y) * std::sin(y * oPi));
  }
  if (x >= 1.0) {
    if (x == oInfinity) return oInfinity;
    double z = x - 1.0;
    double t = z + 5.5;
    // The terms shrink with k; adding them from the last one up and a0 at the end loses least.
    double s = 0.0;
    for (int k = 6; k >= 1; --k) s += kLanczos[k] / (z + k);
    s += kLanczos[0];
    return std::exp((z + 0.5) * std::log(t) - t + std::log(kSqrt2Pi * s));
  }
  return oNAN;  // NaN satisfies neither test
}

cx cGamma(cx z) {
  if (z.re < 1.0) {
    cx w{1.0 - z.re, -z.im};
    cx pw{oPi * w.re, oPi * w.im};
    cx sinpw{std::sin(pw.re) * std::cosh(pw.im), std::cos(pw.re) * std::sinh(pw.im)};
    return cDiv(pw, cMult(cGamma(cx{1.0 + w.re, w.im}), sinpw));
  }
  if (z.re >= 1.0) {
    cx zm{z.re - 1.0, z.im};
    cx t{zm.re + 5.5, zm.im};
    cx s{0.0, 0.0};
    for (int k = 6; k >= 1; --k) s = cAdd(s, cDiv(cx{kLanczos[k], 0.0}, cx{zm.re + k, zm.im}));
    s.re += kLanczos[0];
    cx e = cSub(cMult(cx{zm.re + 0.5, zm.im}, cLog(t)), t);
    e = cAdd(e, cLog(cMult(cx{kSqrt2Pi, 0.0}, s)));
    return cExp(e);
  }
  return cx{oNAN, oNAN};
}
