// Bessel and Airy functions. The order-0 and order-1 functions are the rational and polynomial
// approximations printed in Numerical Recipes in C, 2nd edition: section 6.5 (bessj0, bessj1,
// bessy0, bessy1; Hart's rational approximations below 8, the Hankel asymptotic forms
// P cos - Q sin from 8) and section 6.6 (bessi0, bessi1, bessk0, bessk1: Abramowitz and Stegun
// 9.8.1 to 9.8.8). Their absolute accuracy is about 1e-8, which is the accuracy of every Bessel
// value derived from them. Coefficients are kept exactly as printed, including the last Q0
// coefficient, which the book gives as -0.934935152e-7 in bessj0 and -0.934945152e-7 in bessy0.
#include "numeric/bessel.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "core/effects.h"
#include "core/math_constants.h"
#include "core/real_to_int.h"
#include "core/special_reals.h"
#include "numeric/bessel_real_order.h"

// ---- Order 0 and 1 (Numerical Recipes 6.5, 6.6) ----

double BesselJ0(double x) {
  double ax = std::fabs(x);
  if (ax < 8.0) {
    double y = x * x;
    double n =
        57568490574.0 +
        y * (-13362590354.0 +
             y * (651619640.7 + y * (-11214424.18 + y * (77392.33017 + y * (-184.9052456)))));
    double d =
        57568490411.0 +
        y * (1029532985.0 + y * (9494680.718 + y * (59272.64853 + y * (267.8532712 + y * 1.0))));
    return n / d;
  }
  double z = 8.0 / ax;
  double y = z * z;
  double xx = ax - 0.785398164;
  double p = 1.0 + y * (-0.1098628627e-2 +
                        y * (0.2734510407e-4 + y * (-0.2073370639e-5 + y * 0.2093887211e-6)));
  double q =
      -0.1562499995e-1 +
      y * (0.1430488765e-3 + y * (-0.6911147651e-5 + y * (0.7621095161e-6 - y * 0.934935152e-7)));
  return std::sqrt(0.636619772 / ax) * (std::cos(xx) * p - z * std::sin(xx) * q);
}

double BesselJ1(double x) {
  double ax = std::fabs(x);
  if (ax < 8.0) {
    double y = x * x;
    double n =
        x * (72362614232.0 +
             y * (-7895059235.0 +
                  y * (242396853.1 + y * (-2972611.439 + y * (15704.48260 + y * (-30.16036606))))));
    double d =
        144725228442.0 +
        y * (2300535178.0 + y * (18583304.74 + y * (99447.43394 + y * (376.9991397 + y * 1.0))));
    return n / d;
  }
  double z = 8.0 / ax;
  double y = z * z;
  double xx = ax - 2.356194491;
  double p = 1.0 + y * (0.183105e-2 +
                        y * (-0.3516396496e-4 + y * (0.2457520174e-5 + y * (-0.240337019e-6))));
  double q =
      0.04687499995 +
      y * (-0.2002690873e-3 + y * (0.8449199096e-5 + y * (-0.88228987e-6 + y * 0.105787412e-6)));
  double r = std::sqrt(0.636619772 / ax) * (std::cos(xx) * p - z * std::sin(xx) * q);
  return x < 0.0 ? -r : r;
}

// Y takes no absolute value: the logarithm makes Y(0) -infinity and Y of a negative number NaN.
double BesselY0(double x) {
  if (x < 8.0) {
    double y = x * x;
    double n = -2957821389.0 +
               y * (7062834065.0 +
                    y * (-512359803.6 + y * (10879881.29 + y * (-86327.92757 + y * 228.4622733))));
    double d =
        40076544269.0 +
        y * (745249964.8 + y * (7189466.438 + y * (47447.26470 + y * (226.1030244 + y * 1.0))));
    return n / d + 0.636619772 * BesselJ0(x) * std::log(x);
  }
  double z = 8.0 / x;
  double y = z * z;
  double xx = x - 0.785398164;
  double p = 1.0 + y * (-0.1098628627e-2 +
                        y * (0.2734510407e-4 + y * (-0.2073370639e-5 + y * 0.2093887211e-6)));
  double q = -0.1562499995e-1 +
             y * (0.1430488765e-3 +
                  y * (-0.6911147651e-5 + y * (0.7621095161e-6 + y * (-0.934945152e-7))));
  return std::sqrt(0.636619772 / x) * (std::sin(xx) * p + z * std::cos(xx) * q);
}

double BesselY1(double x) {
  if (x < 8.0) {
    double y = x * x;
    double n = x * (-0.4900604943e13 +
                    y * (0.1275274390e13 +
                         y * (-0.5153438139e11 +
                              y * (0.7349264551e9 + y * (-0.4237922726e7 + y * 0.8511937935e4)))));
    double d = 0.2499580570e14 +
               y * (0.4244419664e12 +
                    y * (0.3733650367e10 +
                         y * (0.2245904002e8 + y * (0.1020426050e6 + y * (0.3549632885e3 + y)))));
    return n / d + 0.636619772 * (BesselJ1(x) * std::log(x) - 1.0 / x);
  }
  double z = 8.0 / x;
  double y = z * z;
  double xx = x - 2.356194491;
  double p = 1.0 + y * (0.183105e-2 +
                        y * (-0.3516396496e-4 + y * (0.2457520174e-5 + y * (-0.240337019e-6))));
  double q =
      0.04687499995 +
      y * (-0.2002690873e-3 + y * (0.8449199096e-5 + y * (-0.88228987e-6 + y * 0.105787412e-6)));
  return std::sqrt(0.636619772 / x) * (std::sin(xx) * p + z * std::cos(xx) * q);
}

double BesselI0(double x) {
  double ax = std::fabs(x);
  if (ax < 3.75) {
    double y = x / 3.75;
    y *= y;
    return 1.0 + y * (3.5156229 +
                      y * (3.0899424 +
                           y * (1.2067492 + y * (0.2659732 + y * (0.360768e-1 + y * 0.45813e-2)))));
  }
  double y = 3.75 / ax;
  return (std::exp(ax) / std::sqrt(ax)) *
         (0.39894228 +
          y * (0.1328592e-1 +
               y * (0.225319e-2 +
                    y * (-0.157565e-2 +
                         y * (0.916281e-2 +
                              y * (-0.2057706e-1 +
                                   y * (0.2635537e-1 + y * (-0.1647633e-1 + y * 0.392377e-2))))))));
}

double BesselI1(double x) {
  double ax = std::fabs(x);
  double r;
  if (ax < 3.75) {
    double y = x / 3.75;
    y *= y;
    r = ax * (0.5 +
              y * (0.87890594 +
                   y * (0.51498869 + y * (0.15084934 + y * (0.2658733e-1 +
                                                            y * (0.301532e-2 + y * 0.32411e-3))))));
  } else {
    double y = 3.75 / ax;
    r = 0.2282967e-1 + y * (-0.2895312e-1 + y * (0.1787654e-1 - y * 0.420059e-2));
    r = 0.39894228 +
        y * (-0.3988024e-1 + y * (-0.362018e-2 + y * (0.163801e-2 + y * (-0.1031555e-1 + y * r))));
    r *= std::exp(ax) / std::sqrt(ax);
  }
  return x < 0.0 ? -r : r;
}

// K takes no absolute value either: K0(0) is +infinity, K of a negative number NaN.
double BesselK0(double x) {
  if (x <= 2.0) {
    double y = x * x / 4.0;
    return (-std::log(x / 2.0) * BesselI0(x)) +
           (-0.57721566 +
            y * (0.42278420 +
                 y * (0.23069756 +
                      y * (0.3488590e-1 + y * (0.262698e-2 + y * (0.10750e-3 + y * 0.74e-5))))));
  }
  double y = 2.0 / x;
  return (std::exp(-x) / std::sqrt(x)) *
         (1.25331414 +
          y * (-0.7832358e-1 +
               y * (0.2189568e-1 + y * (-0.1062446e-1 +
                                        y * (0.587872e-2 + y * (-0.251540e-2 + y * 0.53208e-3))))));
}

double BesselK1(double x) {
  if (x <= 2.0) {
    double y = x * x / 4.0;
    return (std::log(x / 2.0) * BesselI1(x)) +
           (1.0 / x) *
               (1.0 + y * (0.15443144 +
                           y * (-0.67278579 +
                                y * (-0.18156897 + y * (-0.1919402e-1 +
                                                        y * (-0.110404e-2 + y * (-0.4686e-4)))))));
  }
  double y = 2.0 / x;
  return (std::exp(-x) / std::sqrt(x)) *
         (1.25331414 + y * (0.23498619 + y * (-0.3655620e-1 +
                                              y * (0.1504268e-1 +
                                                   y * (-0.780353e-2 +
                                                        y * (0.325614e-2 + y * (-0.68245e-3)))))));
}

// ---- Any order ----

namespace {

// Rescaling of Miller's recurrences: values above kBig are multiplied by 1/kBig so the
// unnormalised sequence never overflows. Where one step grows by more than kBig (an argument
// far below the order, x < 2e-10 m) the rescaling repeats until the value is back in range; in
// the usual range one rescaling is all it takes, as in the published routines.
constexpr double kBig = 1e10;
constexpr double kBigInverse = 1e-10;
// Miller's recurrences start about sqrt(kAcc n) orders above n, enough for ten digits.
constexpr double kAcc = 40.0;

// An order is an integer order when it equals its truncation to a long. A NaN order, or one of
// magnitude 2^31 or more, must not drive the recurrences with a saturated count nor go into
// Temme's method; the callers give NaN for it.
enum class Order { Integer, Real, None };
Order ClassifyOrder(double order, int32_t* n) {
  if (oIsInt32Valued(order, n)) return Order::Integer;
  if (!(std::fabs(order) < 2147483648.0)) return Order::None;
  return Order::Real;
}

double Sign(int32_t n) { return (n & 1) ? -1.0 : 1.0; }

// Below this argument the leading series term is exact: J_n and I_n are (x/2)^n / n! times
// 1 +- (x/2)^2 / (n + 1), and that correction is below 1e-17 here. It also keeps Miller's
// recurrences away from arguments so small that a single step, about 2m/x, overflows
// (J_5(1e-300) came out NaN).
constexpr double kTinyArgument = 1e-8;

// (|x|/2)^n / n!, formed in logarithms so that neither the power nor the factorial overflows.
double LeadingSeriesTerm(int32_t n, double ax) {
  return std::exp(n * std::log(0.5 * ax) - std::lgamma(n + 1.0));
}

// J_n for n >= 2.
double BesselJn(int32_t n, double x) {
  if (x == 0.0) return 0.0;
  double ax = std::fabs(x);
  if (ax < kTinyArgument)
    return x < 0.0 && (n & 1) ? -LeadingSeriesTerm(n, ax) : LeadingSeriesTerm(n, ax);
  double tox = 2.0 / ax;
  double ans;
  if (ax > n) {
    // Upward recurrence is stable while the argument exceeds the order.
    double bjm = BesselJ0(ax), bj = BesselJ1(ax);
    for (int32_t j = 1; j < n; ++j) {
      oTakeABreath();
      double bjp = j * tox * bj - bjm;
      bjm = bj;
      bj = bjp;
    }
    ans = bj;
  } else {
    // Miller's method: recur downward from an even order m well above n with arbitrary start
    // values, and normalise with 1 = J0 + 2 (J2 + J4 + ...). The count is 64-bit because
    // n + sqrt(40 n) exceeds a long for the largest orders.
    int64_t m = 2 * ((n + int64_t{oRealToInt32(std::sqrt(kAcc * n))}) / 2);
    bool jsum = false;
    double bjp = 0.0, sum = 0.0, bj = 1.0;
    ans = 0.0;
    for (int64_t j = m; j > 0; --j) {
      oTakeABreath();
      double bjm = j * tox * bj - bjp;
      bjp = bj;
      bj = bjm;
      while (std::fabs(bj) > kBig) {
        bj *= kBigInverse;
        bjp *= kBigInverse;
        ans *= kBigInverse;
        sum *= kBigInverse;
      }
      if (jsum) sum += bj;
      jsum = !jsum;
      if (j == n) ans = bjp;
    }
    sum = 2.0 * sum - bj;
    ans /= sum;
  }
  return x < 0.0 && (n & 1) ? -ans : ans;
}

// I_n for n >= 2, by Miller's method normalised with I0. The start must lie well above the
// argument as well as the order: the start values' error falls off like I_m(x) / I_n(x), which
// stays near 1 while m is below x (starting from n alone gave I_3(500) 38% too small). Below
// |x| = n this is the classic start 2 (n + sqrt(40 n)). From |x| = 714 on I0 is +infinity and so
// is the result whatever the ratio, so the argument's part of the start stops at 1000.
double BesselIn(int32_t n, double x) {
  if (x == 0.0) return 0.0;
  double ax = std::fabs(x);
  if (ax < kTinyArgument)
    return x < 0.0 && (n & 1) ? -LeadingSeriesTerm(n, ax) : LeadingSeriesTerm(n, ax);
  double tox = 2.0 / ax;
  double bip = 0.0, ans = 0.0, bi = 1.0;
  constexpr double kArgumentCap = 1000.0;
  double top = std::max(static_cast<double>(n), std::ceil(std::min(ax, kArgumentCap)));
  int64_t m = 2 * (int64_t{oRealToInt32(top)} + oRealToInt32(std::sqrt(kAcc * top)));
  for (int64_t j = m; j > 0; --j) {
    oTakeABreath();
    double bim = bip + j * tox * bi;
    bip = bi;
    bi = bim;
    while (std::fabs(bi) > kBig) {
      ans *= kBigInverse;
      bi *= kBigInverse;
      bip *= kBigInverse;
    }
    if (j == n) ans = bip;
  }
  ans *= BesselI0(x) / bi;
  return x < 0.0 && (n & 1) ? -ans : ans;
}

// Upward recurrence, stable for Y and K: next = j t cur + s prev, s = -1 for Y, +1 for K.
double UpwardFrom01(int32_t n, double x, double f0, double f1, double s) {
  double t = 2.0 / x;
  double prev = f0, cur = f1;
  for (int32_t j = 1; j < n; ++j) {
    oTakeABreath();
    double next = j * t * cur + s * prev;
    prev = cur;
    cur = next;
  }
  return cur;
}

}  // namespace

double GenBesselJ(double order, double x) {
  int32_t n;
  switch (ClassifyOrder(order, &n)) {
    case Order::None: return oNAN;
    case Order::Real: {
      double J, Y, Jp, Yp;
      if (order > 0.0) {
        BesselJY(x, order, &J, &Y, &Jp, &Yp);
        return J;
      }
      // J_-m = cos(m pi) J_m - sin(m pi) Y_m
      double m = -order;
      BesselJY(x, m, &J, &Y, &Jp, &Yp);
      return std::cos(m * oPi) * J - std::sin(m * oPi) * Y;
    }
    case Order::Integer: break;
  }
  double sign = 1.0;
  if (n < 0) {
    n = -n;
    sign = Sign(n);
  }
  double r = n == 0 ? BesselJ0(x) : n == 1 ? BesselJ1(x) : BesselJn(n, x);
  return sign * r;
}

double GenBesselY(double order, double x) {
  int32_t n;
  switch (ClassifyOrder(order, &n)) {
    case Order::None: return oNAN;
    case Order::Real: {
      double J, Y, Jp, Yp;
      if (order > 0.0) {
        BesselJY(x, order, &J, &Y, &Jp, &Yp);
        return Y;
      }
      // Y_-m = sin(m pi) J_m + cos(m pi) Y_m
      double m = -order;
      BesselJY(x, m, &J, &Y, &Jp, &Yp);
      return std::sin(m * oPi) * J + std::cos(m * oPi) * Y;
    }
    case Order::Integer: break;
  }
  double sign = 1.0;
  if (n < 0) {
    n = -n;
    sign = Sign(n);
  }
  double r = n == 0   ? BesselY0(x)
             : n == 1 ? BesselY1(x)
                      : UpwardFrom01(n, x, BesselY0(x), BesselY1(x), -1.0);
  return sign * r;
}

double GenBesselI(double order, double x) {
  int32_t n;
  switch (ClassifyOrder(order, &n)) {
    case Order::None: return oNAN;
    case Order::Real: {
      double I, K, Ip, Kp;
      if (order > 0.0) {
        BesselIK(x, order, &I, &K, &Ip, &Kp);
        return I;
      }
      // I_-m = I_m + (2/pi) sin(m pi) K_m
      double m = -order;
      BesselIK(x, m, &I, &K, &Ip, &Kp);
      return I + (2.0 / oPi) * std::sin(m * oPi) * K;
    }
    case Order::Integer: break;
  }
  if (n < 0) n = -n;  // I_-n = I_n
  return n == 0 ? BesselI0(x) : n == 1 ? BesselI1(x) : BesselIn(n, x);
}

double GenBesselK(double order, double x) {
  int32_t n;
  switch (ClassifyOrder(order, &n)) {
    case Order::None: return oNAN;
    case Order::Real: {
      // K_-nu = K_nu
      double I, K, Ip, Kp;
      BesselIK(x, std::fabs(order), &I, &K, &Ip, &Kp);
      return K;
    }
    case Order::Integer: break;
  }
  if (n < 0) n = -n;
  return n == 0   ? BesselK0(x)
         : n == 1 ? BesselK1(x)
                  : UpwardFrom01(n, x, BesselK0(x), BesselK1(x), 1.0);
}

// ---- Airy functions (Numerical Recipes 6.7, airy, without the derivatives) ----

namespace {
// 1/sqrt(3) and 2/sqrt(3) to the eight digits the published routine carries; Ai(0) likewise.
// Kept as they are so values agree with the published routine and stored results.
constexpr double kOneOverRoot3 = 0.57735027;
constexpr double kTwoOverRoot3 = 1.15470054;
constexpr double kAi0 = 0.35502805;
}  // namespace

void Airy(double x, double* ai, double* bi) {
  double ax = std::fabs(x);
  double r = std::sqrt(ax);
  double z = (2.0 / 3.0) * ax * r;
  constexpr double kThird = 1.0 / 3.0;
  if (x > 0.0) {
    double I, K, Ip, Kp;
    BesselIK(z, kThird, &I, &K, &Ip, &Kp);
    *ai = r * kOneOverRoot3 * K / oPi;
    *bi = r * (K / oPi + kTwoOverRoot3 * I);
  } else if (x == 0.0) {
    *ai = kAi0;
    *bi = kAi0 / kOneOverRoot3;
  } else {
    // x < 0 and NaN: J and Y of order 1/3 (NaN for NaN).
    double J, Y, Jp, Yp;
    BesselJY(z, kThird, &J, &Y, &Jp, &Yp);
    *ai = 0.5 * r * (J - kOneOverRoot3 * Y);
    *bi = -0.5 * r * (Y + kOneOverRoot3 * J);
  }
}

double AiryAi(double x) {
  double ai, bi;
  Airy(x, &ai, &bi);
  return ai;
}

double AiryBi(double x) {
  double ai, bi;
  Airy(x, &ai, &bi);
  return bi;
}
