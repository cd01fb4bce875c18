// Bessel and Airy functions: symmetries, recurrences and Wronskians, cancellation.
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
    EXPECT_NEAR(GenBesselJ(-0.3, x), viaRecurrence, 1e-14 * std::max(1.0, std::fabs(viaRecurrence)))
        << x;
    double yRec = 2 * 0.7 / x * GenBesselY(0.7, x) - GenBesselY(1.7, x);
    EXPECT_NEAR(GenBesselY(-0.3, x), yRec, 1e-14 * std::max(1.0, std::fabs(yRec))) << x;
    double iRec = GenBesselI(1.7, x) + 2 * 0.7 / x * GenBesselI(0.7, x);
    EXPECT_NEAR(GenBesselI(-0.3, x) / iRec, 1.0, 1e-14) << x;
  }
}

// Every evaluation breathes, so a cancel stops a loop of them at the next one.
TEST_F(Bessel, CancelStopsAnEvaluation) {
  oEffects().breath = [] { oError(kErrCancel); };
  EXPECT_EQ(oCatchError([] { GenBesselJ(100000, 1.0); }), kErrCancel);
  EXPECT_EQ(oCatchError([] { GenBesselY(0.5, 5000.0); }), kErrCancel);
  EXPECT_EQ(oCatchError([] { GenBesselI(3, 2.0); }), kErrCancel);
  EXPECT_EQ(oCatchError([] { GenBesselK(-2.5, 2.0); }), kErrCancel);
  EXPECT_EQ(oCatchError([] { AiryAi(-1e4); }), kErrCancel);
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
  // Large arguments have values (Temme's iterations once gave up with NaN from about 1e4):
  // order 1/2 is elementary, J = sqrt(2/(pi x)) sin x and Y = -sqrt(2/(pi x)) cos x.
  double J, Y, Jp, Yp;
  const double x = 1e6;
  BesselJY(x, 0.5, &J, &Y, &Jp, &Yp);
  double scale = std::sqrt(2.0 / (oPi * x));
  EXPECT_NEAR(J, scale * std::sin(x), 2e-15 * scale);
  EXPECT_NEAR(Y, -scale * std::cos(x), 2e-15 * scale);
}

// The Wronskians tie the two kinds and their derivatives together, at small and large arguments
// and orders.
TEST_F(Bessel, Wronskians) {
  const double nus[] = {0.25, 1.0 / 3.0, 1.5, 4.75, 60.5};
  const double xs[] = {0.3, 1.999, 2.0, 6.0, 40.0, 500.0};
  for (double nu : nus) {
    for (double x : xs) {
      double J, Y, Jp, Yp, I, K, Ip, Kp;
      BesselJY(x, nu, &J, &Y, &Jp, &Yp);
      BesselIK(x, nu, &I, &K, &Ip, &Kp);
      EXPECT_NEAR((J * Yp - Y * Jp) / (2.0 / (oPi * x)), 1.0, 1e-13) << nu << " " << x;
      EXPECT_NEAR((I * Kp - Ip * K) / (-1.0 / x), 1.0, 1e-13) << nu << " " << x;
    }
  }
}

}  // namespace
