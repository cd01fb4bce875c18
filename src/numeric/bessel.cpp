// Bessel and Airy functions of a real argument. The Bessel functions of every order are
// Boost.Math's (long double inside, so within a few ulps, and in absolute terms within a few
// ulps of the function's size near its zeros). The Airy functions are Boost's except in two
// ranges where its results fall short of the last digits: near 0 (the Maclaurin series) and for
// large negative arguments (the asymptotic expansion with a phase formed in quadruple precision).
#include "numeric/bessel.h"

#include <quadmath.h>

#include <boost/math/special_functions/airy.hpp>
#include <boost/math/special_functions/bessel.hpp>
#include <boost/math/special_functions/cos_pi.hpp>
#include <cmath>
#include <cstdint>

#include "core/effects.h"
#include "core/real_to_int.h"
#include "core/special_reals.h"
#include "numeric/special_policy.h"

namespace {

// Beyond this order Boost's methods recur through every order up to it, which takes about
// 0.1 s at this bound and grows in proportion; such orders have no value here.
constexpr double kMaxOrder = 1e6;

// An order is an integer order when it equals its truncation to a long. A NaN order, or one
// beyond kMaxOrder, has no value.
enum class Order { Integer, Real, None };
Order ClassifyOrder(double order, int32_t* n) {
  if (!(std::fabs(order) <= kMaxOrder)) return Order::None;
  return oIsInt32Valued(order, n) ? Order::Integer : Order::Real;
}

double OddSign(int32_t n) { return (n & 1) ? -1.0 : 1.0; }

double J(double v, double x) { return boost::math::cyl_bessel_j(v, x, SpecialPolicy()); }
double Y(double v, double x) { return boost::math::cyl_neumann(v, x, SpecialPolicy()); }
double I(double v, double x) { return boost::math::cyl_bessel_i(v, x, SpecialPolicy()); }
double K(double v, double x) { return boost::math::cyl_bessel_k(v, x, SpecialPolicy()); }

// Where Y or K of a large order overflows, Boost's recurrences can end in inf - inf = NaN. A NaN
// at a valid argument below the order is that overflow: K is +infinity there, Y of a positive
// order -infinity.
bool OverflowedToNaN(double r, double order, double x) {
  return oIsNAN(r) && x > 0.0 && x < std::fmax(std::fabs(order), 1.0);
}

}  // namespace

double BesselJ0(double x) { return GenBesselJ(0.0, x); }
double BesselJ1(double x) { return GenBesselJ(1.0, x); }
double BesselY0(double x) { return GenBesselY(0.0, x); }
double BesselY1(double x) { return GenBesselY(1.0, x); }
double BesselI0(double x) { return GenBesselI(0.0, x); }
double BesselI1(double x) { return GenBesselI(1.0, x); }
double BesselK0(double x) { return GenBesselK(0.0, x); }
double BesselK1(double x) { return GenBesselK(1.0, x); }

// Integer orders use the symmetries J_-n = (-1)^n J_n and J_n(-x) = (-1)^n J_n(x) (likewise
// Y_-n, I_n(-x), I_-n = I_n, K_-n = K_n), so Boost sees n >= 0 and, for J and I, x >= 0. A
// non-integer order has a real value only for x > 0.

double GenBesselJ(double order, double x) {
  int32_t n;
  Order kind = ClassifyOrder(order, &n);
  if (kind == Order::None) return oNAN;
  oTakeABreath();
  if (kind == Order::Real) return x > 0.0 ? J(order, x) : oNAN;
  int32_t m = n < 0 ? -n : n;
  double sign = (n < 0 ? OddSign(m) : 1.0) * (x < 0.0 ? OddSign(m) : 1.0);
  return sign * J(m, std::fabs(x));
}

double GenBesselY(double order, double x) {
  int32_t n;
  Order kind = ClassifyOrder(order, &n);
  if (kind == Order::None) return oNAN;
  oTakeABreath();
  if (kind == Order::Real) {
    if (!(x > 0.0)) return oNAN;
    double r = Y(order, x);
    if (!OverflowedToNaN(r, order, x)) return r;
    // Y_-m = sin(m pi) J_m + cos(m pi) Y_m: near 0 the Y term rules.
    return order > 0.0 ? oNegInfinity
                       : (boost::math::cos_pi(-order, SpecialPolicy()) > 0 ? oNegInfinity
                                                                           : oInfinity);
  }
  int32_t m = n < 0 ? -n : n;
  double sign = n < 0 ? OddSign(m) : 1.0;
  double r = Y(m, x);
  if (OverflowedToNaN(r, m, x)) r = oNegInfinity;
  return sign * r;
}

double GenBesselI(double order, double x) {
  int32_t n;
  Order kind = ClassifyOrder(order, &n);
  if (kind == Order::None) return oNAN;
  oTakeABreath();
  if (kind == Order::Real) return x > 0.0 ? I(order, x) : oNAN;
  int32_t m = n < 0 ? -n : n;
  return (x < 0.0 ? OddSign(m) : 1.0) * I(m, std::fabs(x));
}

double GenBesselK(double order, double x) {
  int32_t n;
  Order kind = ClassifyOrder(order, &n);
  if (kind == Order::None) return oNAN;
  oTakeABreath();
  double v = std::fabs(order);
  if (kind == Order::Real && !(x > 0.0)) return oNAN;
  double r = K(v, x);
  return OverflowedToNaN(r, v, x) ? oInfinity : r;
}

// ---- Airy functions ----

namespace {

// Ai(0), -Ai'(0), Bi(0), Bi'(0) to 21 digits.
constexpr long double kAi0 = 0.355028053887817239260L;
constexpr long double kMinusAi0Prime = 0.258819403792806798405L;
constexpr long double kBi0 = 0.614926627446000735151L;
constexpr long double kBi0Prime = 0.448288357353826357915L;

// Maclaurin series Ai = Ai(0) f - (-Ai'(0)) g, Bi = Bi(0) f + Bi'(0) g with
// f = sum 3^k (1/3)_k x^3k / (3k)! and g = sum 3^k (2/3)_k x^(3k+1) / (3k+1)!. For |x| <= 1 the
// terms fall by |x|^3 / 6 or faster and Ai loses at most a factor 3 to cancellation, which long
// double absorbs. (Boost returns Ai(0) for all x below 1e-6, a relative error up to 6e-7.)
constexpr double kSeriesUpTo = 1.0;

void AirySeries(double x, double* ai, double* bi) {
  long double x3 = static_cast<long double>(x) * x * x;
  long double f = 1, g = x, tf = 1, tg = x;
  for (int k = 1; k < 40; ++k) {
    tf *= x3 / ((3 * k - 1) * (3 * k));
    tg *= x3 / ((3 * k) * (3 * k + 1));
    f += tf;
    g += tg;
    if (std::fabs(static_cast<double>(tf)) < 1e-22 && std::fabs(static_cast<double>(tg)) < 1e-22)
      break;
  }
  *ai = static_cast<double>(kAi0 * f - kMinusAi0Prime * g);
  *bi = static_cast<double>(kBi0 * f + kBi0Prime * g);
}

// For x = -a, a large, with zeta = (2/3) a^(3/2) and phi = zeta - pi/4:
//   Ai(-a) = pi^(-1/2) a^(-1/4) (cos phi P + sin phi Q),
//   Bi(-a) = pi^(-1/2) a^(-1/4) (-sin phi P + cos phi Q),
//   P = sum (-1)^k u_2k zeta^(-2k), Q = sum (-1)^k u_(2k+1) zeta^(-2k-1),
//   u_k = u_(k-1) (6k - 5)(6k - 3)(6k - 1) / ((2k - 1) 216 k), u_0 = 1.
// From a = 50 on (zeta > 235) the terms fall below 1e-20 long before they start to grow. The
// value is as accurate as phi mod 2 pi: zeta is formed and reduced in __float128, whose error,
// zeta times 3e-34, stays below 1e-16 up to a of about 5e11. Boost forms zeta in long double,
// which already costs 1e-15 of the scale at a = 1e4.
constexpr double kAsymptoticFrom = -50.0;
// pi to quadruple precision (GCC's kPiQ needs GNU literal suffixes, off in C++20).
const __float128 kPiQ = 4 * atanq(__float128(1));

void AiryAsymptotic(double x, double* ai, double* bi) {
  __float128 a = -x;
  __float128 zeta = 2 * a * sqrtq(a) / 3;
  __float128 phi = fmodq(zeta - kPiQ / 4, 2 * kPiQ);
  __float128 sq, cq;
  sincosq(phi, &sq, &cq);
  long double s = static_cast<long double>(sq), c = static_cast<long double>(cq);
  long double inv = 1.0L / static_cast<long double>(zeta);
  long double p = 0, q = 0, u = 1, power = 1;
  for (int k = 0; k < 40; ++k) {
    if (k > 0) u *= static_cast<long double>((6 * k - 5) * (6 * k - 3) * (6 * k - 1)) /
                    ((2 * k - 1) * 216.0L * k);
    long double term = u * power;
    // k = 0, 1, 2, 3, ... adds +P, +Q, -P, -Q, ...
    long double signed_term = (k % 4 < 2) ? term : -term;
    if (k % 2 == 0) {
      p += signed_term;
    } else {
      q += signed_term;
    }
    if (k > 0 && term < 1e-22L) break;
    power *= inv;
  }
  long double amp = powl(static_cast<long double>(a), -0.25L) / sqrtl(static_cast<long double>(kPiQ));
  *ai = static_cast<double>(amp * (c * p + s * q));
  *bi = static_cast<double>(amp * (c * q - s * p));
}

}  // namespace

void Airy(double x, double* ai, double* bi) {
  oTakeABreath();
  if (oIsNAN(x)) {
    *ai = *bi = oNAN;
  } else if (std::fabs(x) <= kSeriesUpTo) {
    AirySeries(x, ai, bi);
  } else if (x < kAsymptoticFrom) {
    AiryAsymptotic(x, ai, bi);
  } else {
    *ai = boost::math::airy_ai(x, SpecialPolicy());
    *bi = boost::math::airy_bi(x, SpecialPolicy());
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
