// Temme's method for Bessel functions of real order, as published in Numerical Recipes in C,
// 2nd edition, section 6.7 (routines bessjy, bessik, beschb). A continued fraction (CF1, by the
// modified Lentz method) gives f'/f at the order nu; a downward recurrence carries it to
// mu = nu - nl with |mu| <= 1/2; at mu the second-kind functions come from Temme's series for
// small x or from Steed's continued fraction CF2 for larger x, and the Wronskian normalises the
// first kind. Unlike the published routines, failure answers NaN instead of stopping, and every
// iteration step breathes so a long evaluation can be cancelled.
#include "numeric/bessel_real_order.h"

#include <cmath>
#include <cstdint>

#include "core/effects.h"
#include "core/math_constants.h"
#include "core/real_to_int.h"
#include "core/special_reals.h"

namespace {

// Ten digits are what the rest of the program shows and what the order-0 and order-1
// approximations reach; a tighter tolerance would only lengthen the iterations.
constexpr double EPS = 1e-10;
// Floor of the Lentz iterates and start of the downward recurrences: small enough never to
// matter, large enough to keep the recurrences from underflowing.
constexpr double FPMIN = 1e-30;
// CF1 needs about x steps, so this also bounds x at roughly 10,000.
constexpr int32_t MAXIT = 10000;
// Below it Temme's series converges quickly; from it CF2 does.
constexpr double XMIN = 2.0;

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

// The order must be one whose whole part fits the recurrence count.
bool BadArguments(double x, double nu) {
  return !(x > 0.0) || !(nu >= 0.0) || !(nu + 1.5 < 2147483648.0);
}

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
  // Below 2^31 by BadArguments; a start at or below 0 (x far beyond nu) means 0.
  double start = x < XMIN ? nu + 0.5 : nu - x + 1.5;
  int32_t nl = start > 0.0 ? oRealToInt32(start) : 0;
  double mu = nu - nl;
  double mu2 = mu * mu;
  double u = 1.0 / x;
  double u2 = 2.0 * u;
  double w = u2 / oPi;

  // CF1 for J'/J at nu; the sign of J is tracked through the sign changes of d.
  double h = nu * u;
  if (h < FPMIN) h = FPMIN;
  double b = u2 * nu, d = 0.0, c = h;
  int32_t sign = 1;
  int32_t i;
  for (i = 1; i <= MAXIT; ++i) {
    oTakeABreath();
    b += u2;
    d = b - d;
    if (std::fabs(d) < FPMIN) d = FPMIN;
    c = b - 1.0 / c;
    if (std::fabs(c) < FPMIN) c = FPMIN;
    d = 1.0 / d;
    double del = c * d;
    h = del * h;
    if (d < 0.0) sign = -sign;
    if (std::fabs(del - 1.0) < EPS) break;
  }
  if (i > MAXIT) return AllNaN(J, Y, Jp, Yp);

  // Downward recurrence from an unnormalised J at nu to mu.
  double jl = sign * FPMIN;
  double jpl = h * jl;
  double jl1 = jl, jp1 = jpl;
  double f = nu * u;
  for (int32_t l = nl; l >= 1; --l) {
    double t = f * jl + jpl;
    f -= u;
    jpl = f * t - jl;
    jl = t;
  }
  if (jl == 0.0) jl = EPS;
  double F = jpl / jl;

  double jmu, ymu, y1;
  if (x < XMIN) {
    // Temme's series for Y_mu and Y_mu+1.
    double x2 = 0.5 * x;
    double pm = oPi * mu;
    double A = std::fabs(pm) < EPS ? 1.0 : pm / std::sin(pm);
    double dd = -std::log(x2);
    double e = mu * dd;
    double B = std::fabs(e) < EPS ? 1.0 : std::sinh(e) / e;
    double g1, g2, gp, gm;
    cheb(mu, &g1, &g2, &gp, &gm);
    double ff = 2.0 / oPi * A * (g1 * std::cosh(e) + g2 * B * dd);
    double E = std::exp(e);
    double p = E / (gp * oPi);
    double q = 1.0 / (E * oPi * gm);
    double pm2 = 0.5 * pm;
    double C = std::fabs(pm2) < EPS ? 1.0 : std::sin(pm2) / pm2;
    double r = oPi * pm2 * C * C;
    double cc = 1.0;
    double t2 = -x2 * x2;
    double sum = ff + r * q;
    double sum1 = p;
    for (i = 1; i <= MAXIT; ++i) {
      oTakeABreath();
      ff = (i * ff + p + q) / (i * static_cast<double>(i) - mu2);
      cc *= t2 / i;
      p /= i - mu;
      q /= i + mu;
      double del = cc * (ff + r * q);
      sum += del;
      sum1 += cc * p - i * del;
      if (std::fabs(del) < (1.0 + std::fabs(sum)) * EPS) break;
    }
    if (i > MAXIT) return AllNaN(J, Y, Jp, Yp);
    ymu = -sum;
    y1 = -sum1 * u2;
    double ymup = mu * u * ymu - y1;
    jmu = w / (ymup - F * ymu);
  } else {
    // Steed's CF2 for p + iq = (J'_mu + i Y'_mu) / (J_mu + i Y_mu), in real arithmetic.
    double a = 0.25 - mu2;
    double p = -0.5 * u;
    double q = 1.0;
    double br = 2.0 * x;
    double bi = 2.0;
    double fact = a * u / (p * p + q * q);
    double cr = br + q * fact;
    double ci = bi + p * fact;
    double den = br * br + bi * bi;
    double dr = br / den;
    double di = -bi / den;
    double dlr = cr * dr - ci * di;
    double dli = cr * di + ci * dr;
    double temp = p * dlr - q * dli;
    q = p * dli + q * dlr;
    p = temp;
    for (i = 2; i <= MAXIT; ++i) {
      oTakeABreath();
      a += 2 * (i - 1);
      bi += 2.0;
      dr = a * dr + br;
      di = a * di + bi;
      if (std::fabs(dr) + std::fabs(di) < FPMIN) dr = FPMIN;
      fact = a / (cr * cr + ci * ci);
      cr = br + cr * fact;
      ci = bi - ci * fact;
      if (std::fabs(cr) + std::fabs(ci) < FPMIN) cr = FPMIN;
      den = dr * dr + di * di;
      dr /= den;
      di /= -den;
      dlr = cr * dr - ci * di;
      dli = cr * di + ci * dr;
      temp = p * dlr - q * dli;
      q = p * dli + q * dlr;
      p = temp;
      if (std::fabs(dlr - 1.0) + std::fabs(dli) < EPS) break;
    }
    if (i > MAXIT) return AllNaN(J, Y, Jp, Yp);
    double g = (p - F) / q;
    jmu = std::sqrt(w / ((p - F) * g + q));
    jmu = std::copysign(jmu, jl);
    ymu = jmu * g;
    double ymup = ymu * (p + q / g);
    y1 = mu * u * ymu - ymup;
  }

  double scale = jmu / jl;
  *J = jl1 * scale;
  *Jp = jp1 * scale;
  // Y is stable upward: carry the pair (Y_mu, Y_mu+1) up to nu.
  for (i = 1; i <= nl; ++i) {
    double t = (mu + i) * u2 * y1 - ymu;
    ymu = y1;
    y1 = t;
  }
  *Y = ymu;
  *Yp = nu * u * ymu - y1;
}

void BesselIK(double x, double nu, double* I, double* K, double* Ip, double* Kp) {
  if (BadArguments(x, nu)) return AllNaN(I, K, Ip, Kp);
  int32_t nl = oRealToInt32(nu + 0.5);
  double mu = nu - nl;
  double mu2 = mu * mu;
  double u = 1.0 / x;
  double u2 = 2.0 * u;

  // CF1 for I'/I at nu; all its terms are positive, so no floors are needed.
  double h = nu * u;
  if (h < FPMIN) h = FPMIN;
  double b = u2 * nu, d = 0.0, c = h;
  int32_t i;
  for (i = 1; i <= MAXIT; ++i) {
    oTakeABreath();
    b += u2;
    d = 1.0 / (b + d);
    c = b + 1.0 / c;
    double del = c * d;
    h = del * h;
    if (std::fabs(del - 1.0) < EPS) break;
  }
  if (i > MAXIT) return AllNaN(I, K, Ip, Kp);

  double il = FPMIN;
  double ipl = h * il;
  double il1 = il, ip1 = ipl;
  double f = nu * u;
  for (int32_t l = nl; l >= 1; --l) {
    double t = f * il + ipl;
    f -= u;
    ipl = f * t + il;
    il = t;
  }
  double F = ipl / il;

  double kmu, k1;
  if (x < XMIN) {
    // Temme's series for K_mu and K_mu+1.
    double x2 = 0.5 * x;
    double pm = oPi * mu;
    double A = std::fabs(pm) < EPS ? 1.0 : pm / std::sin(pm);
    double dd = -std::log(x2);
    double e = mu * dd;
    double B = std::fabs(e) < EPS ? 1.0 : std::sinh(e) / e;
    double g1, g2, gp, gm;
    cheb(mu, &g1, &g2, &gp, &gm);
    double ff = A * (g1 * std::cosh(e) + g2 * B * dd);
    double sum = ff;
    double E = std::exp(e);
    double p = 0.5 * E / gp;
    double q = 0.5 / (E * gm);
    double cc = 1.0;
    double t2 = x2 * x2;
    double sum1 = p;
    for (i = 1; i <= MAXIT; ++i) {
      oTakeABreath();
      ff = (i * ff + p + q) / (i * static_cast<double>(i) - mu2);
      cc *= t2 / i;
      p /= i - mu;
      q /= i + mu;
      double del = cc * ff;
      sum += del;
      sum1 += cc * (p - i * ff);
      if (std::fabs(del) < std::fabs(sum) * EPS) break;
    }
    if (i > MAXIT) return AllNaN(I, K, Ip, Kp);
    kmu = sum;
    k1 = sum1 * u2;
  } else {
    // CF2 in Temme's form (Steed's algorithm), which gives K_mu with its normalisation.
    b = 2.0 * (1.0 + x);
    d = 1.0 / b;
    double D = d;
    h = d;
    double q1 = 0.0, q2 = 1.0;
    double a1 = 0.25 - mu2;
    double q = a1;
    c = a1;
    double a = -a1;
    double s = 1.0 + q * D;
    for (i = 2; i <= MAXIT; ++i) {
      oTakeABreath();
      a -= 2 * (i - 1);
      c = -a * c / i;
      double qn = (q1 - b * q2) / a;
      q1 = q2;
      q2 = qn;
      q += c * qn;
      b += 2.0;
      d = 1.0 / (b + a * d);
      D = (b * d - 1.0) * D;
      h += D;
      double ds = q * D;
      s += ds;
      if (std::fabs(ds / s) < EPS) break;
    }
    if (i > MAXIT) return AllNaN(I, K, Ip, Kp);
    h = a1 * h;
    kmu = std::sqrt(oPi / (2.0 * x)) * std::exp(-x) / s;
    k1 = kmu * (mu + x + 0.5 - h) * u;
  }

  double kmup = mu * u * kmu - k1;
  double imu = u / (F * kmu - kmup);
  *I = (imu * il1) / il;
  *Ip = (imu * ip1) / il;
  // K is stable upward.
  for (i = 1; i <= nl; ++i) {
    double t = (mu + i) * u2 * k1 + kmu;
    kmu = k1;
    k1 = t;
  }
  *K = kmu;
  *Kp = nu * u * kmu - k1;
}
