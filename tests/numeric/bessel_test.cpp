// Bessel and Airy functions: symmetries, the recurrence paths, Temme's method, cancellation.
#include "numeric/bessel.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/effects.h"
#include "core/errors.h"
#include "core/math_constants.h"
#include "core/special_reals.h"
#include "numeric/bessel_real_order.h"

namespace {

class Bessel : public ::testing::Test {
 protected:
  void TearDown() override { oResetEffects(); }
  int32_t breaths = 0;
  void CountBreaths() {
    breaths = 0;
    oEffects().breath = [this] { ++breaths; };
  }
};

TEST_F(Bessel, Symmetries) {
  const double xs[] = {0.4, 1.7, 3.0, 9.5, 23.0};
  for (double x : xs) {
    EXPECT_EQ(GenBesselJ(-3, x), -GenBesselJ(3, x)) << x;
    EXPECT_EQ(GenBesselJ(3, -x), -GenBesselJ(3, x)) << x;
    EXPECT_EQ(GenBesselJ(4, -x), GenBesselJ(4, x)) << x;
    EXPECT_EQ(GenBesselY(-3, x), -GenBesselY(3, x)) << x;
    EXPECT_EQ(GenBesselI(-3, x), GenBesselI(3, x)) << x;
    EXPECT_EQ(GenBesselI(3, -x), -GenBesselI(3, x)) << x;
    EXPECT_EQ(GenBesselK(-2.5, x), GenBesselK(2.5, x)) << x;
    EXPECT_EQ(GenBesselK(-4, x), GenBesselK(4, x)) << x;
    // Reflection of a non-integer order against the three-term recurrence at -0.3:
    // J(-0.3) = 2 (0.7) / x J(0.7) - J(1.7).
    double viaRecurrence = 2 * 0.7 / x * GenBesselJ(0.7, x) - GenBesselJ(1.7, x);
    EXPECT_NEAR(GenBesselJ(-0.3, x), viaRecurrence, 1e-9) << x;
    double yRec = 2 * 0.7 / x * GenBesselY(0.7, x) - GenBesselY(1.7, x);
    EXPECT_NEAR(GenBesselY(-0.3, x), yRec, 1e-9 * std::max(1.0, std::fabs(yRec))) << x;
    double iRec = GenBesselI(1.7, x) + 2 * 0.7 / x * GenBesselI(0.7, x);
    EXPECT_NEAR(GenBesselI(-0.3, x) / iRec, 1.0, 1e-9) << x;
  }
}

// J_5(10) recurs upward n - 1 = 4 steps; J_5(2) runs Miller's method from m = 18.
TEST_F(Bessel, IntegerOrderPaths) {
  CountBreaths();
  EXPECT_NEAR(GenBesselJ(5, 10), -0.2340615282, 1e-8);
  EXPECT_EQ(breaths, 4);
  CountBreaths();
  EXPECT_NEAR(GenBesselJ(5, 2), 0.0070396298, 1e-8);
  EXPECT_EQ(breaths, 18);
  CountBreaths();
  GenBesselY(7, 3.0);
  EXPECT_EQ(breaths, 6);
  CountBreaths();
  GenBesselK(7, 3.0);
  EXPECT_EQ(breaths, 6);
  CountBreaths();
  GenBesselI(5, 2.0);  // below the order: 2 (5 + 14) steps
  EXPECT_EQ(breaths, 38);
}

TEST_F(Bessel, CancelStopsALongRecurrence) {
  int32_t steps = 0;
  oEffects().breath = [&steps] {
    if (++steps == 100) oError(kErrCancel);
  };
  EXPECT_EQ(oCatchError([] { GenBesselJ(100000, 1.0); }), kErrCancel);
  EXPECT_EQ(steps, 100);
  steps = 0;
  EXPECT_EQ(oCatchError([] { GenBesselJ(0.5, 5000.0); }), kErrCancel);
}

TEST_F(Bessel, ChebyshevGammaSums) {
  double g1, g2, gp, gm;
  cheb(0.0, &g1, &g2, &gp, &gm);
  EXPECT_NEAR(g1, -0.5772156649, 1e-10);
  EXPECT_NEAR(g2, 1.0, 1e-14);
  EXPECT_NEAR(gp, 1.0, 1e-14);
  EXPECT_NEAR(gm, 1.0, 1e-14);
  cheb(0.3, &g1, &g2, &gp, &gm);
  EXPECT_NEAR(gp, 1.0 / std::tgamma(1.3), 1e-14);
  EXPECT_NEAR(gm, 1.0 / std::tgamma(0.7), 1e-14);
  cheb(0.6, &g1, &g2, &gp, &gm);
  EXPECT_TRUE(oIsNAN(g1) && oIsNAN(g2) && oIsNAN(gp) && oIsNAN(gm));
  cheb(oNAN, &g1, &g2, &gp, &gm);
  EXPECT_TRUE(oIsNAN(g1) && oIsNAN(g2));
}

TEST_F(Bessel, RealOrderRoutinesRejectBadArguments) {
  struct Args {
    double x, nu;
  } bad[] = {{0, 1.5}, {-1, 1.5}, {2, -0.5}, {oNAN, 1.5}, {2, oNAN}, {2, 3e9}};
  for (const Args& a : bad) {
    double r[4] = {1, 1, 1, 1};
    BesselJY(a.x, a.nu, &r[0], &r[1], &r[2], &r[3]);
    for (double v : r) EXPECT_TRUE(oIsNAN(v)) << a.x << " " << a.nu;
    double s[4] = {1, 1, 1, 1};
    BesselIK(a.x, a.nu, &s[0], &s[1], &s[2], &s[3]);
    for (double v : s) EXPECT_TRUE(oIsNAN(v)) << a.x << " " << a.nu;
  }
  // CF1 needs about x steps: far beyond MAXIT it gives up with NaN.
  double J, Y, Jp, Yp;
  BesselJY(1e6, 0.5, &J, &Y, &Jp, &Yp);
  EXPECT_TRUE(oIsNAN(J) && oIsNAN(Y));
}

// The Wronskians tie the two kinds and their derivatives together; they check the derivatives
// and the normalisation on both sides of x = 2, where the series hands over to CF2.
TEST_F(Bessel, Wronskians) {
  const double nus[] = {0.25, 1.0 / 3.0, 1.5, 4.75};
  const double xs[] = {0.3, 1.999, 2.0, 6.0, 40.0};
  for (double nu : nus) {
    for (double x : xs) {
      double J, Y, Jp, Yp, I, K, Ip, Kp;
      BesselJY(x, nu, &J, &Y, &Jp, &Yp);
      BesselIK(x, nu, &I, &K, &Ip, &Kp);
      EXPECT_NEAR((J * Yp - Y * Jp) / (2.0 / (oPi * x)), 1.0, 1e-9) << nu << " " << x;
      EXPECT_NEAR((I * Kp - Ip * K) / (-1.0 / x), 1.0, 1e-9) << nu << " " << x;
    }
  }
}

TEST_F(Bessel, SeriesAndContinuedFractionAgreeAtTheHandOver) {
  const double nus[] = {0.2, 0.5, 2.7};
  for (double nu : nus) {
    double a[4], b[4];
    BesselJY(1.999999999, nu, &a[0], &a[1], &a[2], &a[3]);
    BesselJY(2.0, nu, &b[0], &b[1], &b[2], &b[3]);
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(a[k] / b[k], 1.0, 1e-8) << nu << " " << k;
    BesselIK(1.999999999, nu, &a[0], &a[1], &a[2], &a[3]);
    BesselIK(2.0, nu, &b[0], &b[1], &b[2], &b[3]);
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(a[k] / b[k], 1.0, 1e-8) << nu << " " << k;
  }
}

// Miller's method must start above the order and above the argument (references: mpmath).
TEST_F(Bessel, MillerStartsAboveOrderAndArgument) {
  EXPECT_NEAR(GenBesselI(3, 500.0) / 2.48234501007273e215, 1.0, 1e-6);
  EXPECT_NEAR(GenBesselI(2, 50.0) / 2.8164306402451941e20, 1.0, 1e-6);
  EXPECT_NEAR(GenBesselJ(40, 10.0) / 6.03089531234691e-21, 1.0, 1e-7);
}

}  // namespace
