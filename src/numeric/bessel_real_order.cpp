// Bessel functions of non-integer order with their derivatives, J, Y and I, K for x > 0 and
// order >= 0, from Boost.Math; and Temme's Chebyshev sums for Gamma1 and Gamma2.
#include "numeric/bessel_real_order.h"

#include <boost/math/special_functions/bessel.hpp>
#include <boost/math/special_functions/bessel_prime.hpp>
#include <cmath>
#include <cstdint>

#include "core/effects.h"
#include "core/math_constants.h"
#include "core/real_to_int.h"
#include "core/special_reals.h"
#include "numeric/special_policy.h"

namespace {

// Chebyshev coefficients of Gamma1 and Gamma2 on t = 8 mu^2 - 1 (Numerical Recipes, beschb).
constexpr double c1[7] = {
    -1.142022680371172e0, 6.516511267076e-3, 3.08709017308e-4, -3.4706269649e-6,
    6.943764e-9,          3.678e-11,         -1.36e-13};
constexpr double c2[8] = {
    1.843740587300906e0, -7.6852840844786e-2, 1.271927136655e-3, -4.971736704e-6,
    -3.312612e-8,        2.4231e-10,          -1.7e-13,          -1e-15};

// Clenshaw's recurrence for sum' c[k] T_k(t) on [-1, 1].
double ChebSum(const double* c, int m, double t) {
  double d = 0.0, dd = 0.0;
  for (int k = m - 1; k >= 1; --k) {
    double sv = d;
    d = 2.0 * t * d - dd + c[k];
    dd = sv;
  }
  return t * d - dd + 0.5 * c[0];
}

void AllNaN(double* a, double* b, double* c, double* d) { *a = *b = *c = *d = oNAN; }

// Orders beyond 1e6 have no value, as for the functions of bessel.h.
bool BadArguments(double x, double nu) { return !(x > 0.0) || !(nu >= 0.0) || !(nu <= 1e6); }

}  // namespace

void cheb(double mu, double* gam1, double* gam2, double* gampl, double* gammi) {
  double t = 8.0 * mu * mu - 1.0;
  if (t >= -1.0 && t <= 1.0) {
    *gam1 = ChebSum(c1, 7, t);
    *gam2 = ChebSum(c2, 8, t);
  } else {
    *gam1 = *gam2 = oNAN;
  }
  *gampl = *gam2 - mu * *gam1;
  *gammi = *gam2 + mu * *gam1;
}

void BesselJY(double x, double nu, double* J, double* Y, double* Jp, double* Yp) {
  if (BadArguments(x, nu)) return AllNaN(J, Y, Jp, Yp);
  oTakeABreath();
  SpecialPolicy pol;
  *J = boost::math::cyl_bessel_j(nu, x, pol);
  *Y = boost::math::cyl_neumann(nu, x, pol);
  *Jp = boost::math::cyl_bessel_j_prime(nu, x, pol);
  *Yp = boost::math::cyl_neumann_prime(nu, x, pol);
}

void BesselIK(double x, double nu, double* I, double* K, double* Ip, double* Kp) {
  if (BadArguments(x, nu)) return AllNaN(I, K, Ip, Kp);
  oTakeABreath();
  SpecialPolicy pol;
  *I = boost::math::cyl_bessel_i(nu, x, pol);
  *K = boost::math::cyl_bessel_k(nu, x, pol);
  *Ip = boost::math::cyl_bessel_i_prime(nu, x, pol);
  *Kp = boost::math::cyl_bessel_k_prime(nu, x, pol);
}
