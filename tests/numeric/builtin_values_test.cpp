// Built-in function values and predefined constants: what the tables of cases cannot say.
#include "numeric/builtin_values.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/errors.h"
#include "core/math_constants.h"
#include "core/special_reals.h"
#include "numeric/bessel.h"
#include "numeric/predefined_constants.h"

namespace {

int16_t ErrorOf(auto&& work) { return oCatchError(work); }

TEST(PredefinedConstants, DegreeAndI) {
  EXPECT_NEAR(FixedConstantValue(kConstDegree).re * 180.0, oPi, 4e-16);
  cx i = FixedConstantValue(kConstI);
  cx ii = cMult(i, i);
  EXPECT_EQ(ii.re, -1.0);
  EXPECT_EQ(ii.im, 0.0);  // so the value stack keeps it as the real -1
}

TEST(PredefinedConstants, GraphWindow) {
  GraphWindow g2{false, {-5, 0, 0}, {5, 10, 0}};
  EXPECT_EQ(GraphConstantValue(72, &g2), 5.0);
  EXPECT_EQ(GraphConstantValue(64, &g2), -5.0);
  EXPECT_EQ(GraphConstantValue(65, &g2), 5.0);
  EXPECT_EQ(GraphConstantValue(66, &g2), 0.0);
  EXPECT_EQ(GraphConstantValue(67, &g2), 10.0);
  for (int32_t id = 68; id <= 71; ++id) EXPECT_TRUE(oIsNAN(GraphConstantValue(id, &g2))) << id;

  GraphWindow g3{true, {0, -1, -3}, {2, 1, 3}};
  const double expected[9] = {0, 2, -3, 3, 2, 0, -1, 1, (2.0 + 2.0) / 4};
  for (int32_t id = 64; id <= 72; ++id)
    EXPECT_EQ(GraphConstantValue(id, &g3), expected[id - 64]) << id;

  // A reversed range still gives a positive size.
  GraphWindow rev{false, {5, 10, 0}, {-5, 0, 0}};
  EXPECT_EQ(GraphConstantValue(72, &rev), 5.0);

  EXPECT_TRUE(oIsNAN(GraphConstantValue(64, nullptr)));
  EXPECT_EQ(ErrorOf([&] { GraphConstantValue(73, &g2); }), 13182);
  EXPECT_EQ(ErrorOf([&] { GraphConstantValue(6, nullptr); }), 13182);
  EXPECT_EQ(ErrorOf([&] { FixedConstantValue(64); }), 13182);
}

// The bit coding: a reciprocal is one over the member, an inverse with the reciprocal bit
// takes the member's inverse of 1/x.
TEST(BuiltinValues, ReciprocalAndInverseCoding) {
  const double xs[] = {0.3, -0.7, 1.9, 4.0};
  for (double x : xs) {
    EXPECT_EQ(EvRealFunction(kFnCsc, x), 1.0 / std::sin(x));
    EXPECT_EQ(EvRealFunction(kFnSec, x), 1.0 / std::cos(x));
    EXPECT_EQ(EvRealFunction(kFnCot, x), 1.0 / std::tan(x));
    EXPECT_EQ(EvRealFunction(kFnCsch, x), 1.0 / std::sinh(x));
    EXPECT_EQ(EvRealFunction(kFnCoth, x), 1.0 / std::tanh(x));
    double outside = x < 0 ? x - 1.0 : x + 1.0;  // 1/outside lies in [-1, 1]
    EXPECT_EQ(EvRealFunction(kFnArccsc, outside), std::asin(1.0 / outside));
    EXPECT_EQ(EvRealFunction(kFnArcsec, outside), std::acos(1.0 / outside));
    cx z{x, 0.5};
    cx csc = EvComplexFunction(kFnCsc, z);
    cx sin = EvComplexFunction(kFnSin, z);
    cx rs = cRecip(sin);
    EXPECT_EQ(csc.re, rs.re);
    EXPECT_EQ(csc.im, rs.im);
    cx acsc = EvComplexFunction(kFnArccsc, z);
    cx asin = EvComplexFunction(kFnArcsin, cRecip(z));
    EXPECT_EQ(acsc.re, asin.re);
    EXPECT_EQ(acsc.im, asin.im);
  }
}

// Where a function has a real value, its complex formula at x + 0i must agree: this catches a
// wrong sign or member in either table.
TEST(BuiltinValues, ComplexPathAgreesWithRealPath) {
  const int32_t ids[] = {256, 257, 258, 260, 261, 262, 272, 273, 274, 276, 277,
                         278, 288, 289, 290, 291, 292, 293, 294, 295, 304, 305,
                         306, 307, 308, 309, 310, 311, 32,  33,  34,  35,  42};
  const double xs[] = {-3.7, -0.9, -0.35, 0.2, 0.6, 1.3, 2.5, 7.25};
  for (int32_t id : ids) {
    for (double x : xs) {
      double r = EvRealFunction(id, x);
      if (oIsNAN(r) || oIsInfinity(r)) continue;
      cx c = EvComplexFunction(id, cx{x, 0.0});
      double tol = (id == 35 ? 1e-12 : 1e-13) * std::max(1.0, std::fabs(r));
      EXPECT_NEAR(c.re, r, tol) << "id " << id << " at " << x;
      EXPECT_NEAR(c.im, 0.0, tol) << "id " << id << " at " << x;
    }
  }
}

// The inverse members undo the members on their principal ranges, in complex arithmetic too.
TEST(BuiltinValues, ComplexInversesUndoTheMembers) {
  struct Pair {
    int32_t member, inverse;
  } pairs[] = {{kFnSin, kFnArcsin},  {kFnCos, kFnArccos},  {kFnTan, kFnArctan},
               {kFnSinh, kFnArsinh}, {kFnCosh, kFnArcosh}, {kFnTanh, kFnArtanh},
               {kFnExp, kFnLn}};
  const cx zs[] = {{0.3, 0.4}, {0.7, -0.2}, {0.5, 1.1}};
  for (const Pair& p : pairs) {
    for (cx z : zs) {
      cx back = EvComplexFunction(p.inverse, EvComplexFunction(p.member, z));
      EXPECT_NEAR(back.re, z.re, 1e-14) << p.member;
      EXPECT_NEAR(back.im, z.im, 1e-14) << p.member;
    }
  }
}

// The call path: real first, complex where the real value is missing.
TEST(BuiltinValues, ScalarCallRetriesInComplex) {
  struct Case {
    int32_t id;
    cx arg;
    bool isComplex;
    cx expected;
  } cases[] = {
      {kFnSin, {2, 0}, false, {0.9092974268256817, 0}},
      {kFnLn, {-1, 0}, false, {0, oPi}},
      {kFnLn, {0, 0}, false, {oNegInfinity, 0}},  // -infinity is a value: no complex retry
      {kFnLog10, {-100, 0}, false, {2, 1.3643763538418412}},
      {kFnFloor, {1.5, 2}, true, {oNAN, oNAN}},
      {kFnBesselJ, {oNAN, 0}, false, {oNAN, oNAN}},
      {kFnConj, {1, 2}, true, {1, -2}},
  };
  for (const Case& c : cases) {
    cx r = EvScalarCall(c.id, c.arg, c.isComplex);
    auto same = [](double a, double b) { return a == b || (oIsNAN(a) && oIsNAN(b)); };
    EXPECT_TRUE(same(r.re, c.expected.re) && same(r.im, c.expected.im))
        << c.id << ": " << r.re << " + " << r.im << "i";
  }
}

TEST(BuiltinValues, SubscriptedForms) {
  EXPECT_EQ(RealLogToBase(8, 2), 3.0);
  EXPECT_EQ(RealLogToBase(0, 2), oNegInfinity);
  EXPECT_TRUE(oIsNAN(RealLogToBase(-8, 2)));
  EXPECT_TRUE(oIsNAN(RealLogToBase(oNAN, 2)));
  cx l = ComplexLogToBase(cx{-8, 0}, cx{2, 0});
  EXPECT_NEAR(l.re, 3.0, 1e-15);
  EXPECT_NEAR(l.im, oPi / std::log(2.0), 1e-15);
  EXPECT_NEAR(BesselOfOrder(kFnBesselJ, 2, 1.0), 0.1149034849, 1e-8);
  EXPECT_EQ(BesselOfOrder(kFnBesselK, 0.5, 1.0), GenBesselK(0.5, 1.0));
  EXPECT_EQ(oCatchError([] { BesselOfOrder(kFnAiryAi, 0, 1.0); }), 13182);
}

}  // namespace
