#include <cmath>
#include <numbers>
#include <string>

#include "core/special_reals.h"
#include "numeric/complex.h"
#include "numeric/stack_arith.h"
#include "numeric/stack_matrix.h"
#include "stack_text.h"

using StackArith = NumStackTest;

namespace {
enum Op { kAdd, kNeg, kMult, kDiv, kRecip, kPow, kSqrt, kAbs };

void Apply(Op op) {
  switch (op) {
    case kAdd: AddStack(); break;
    case kNeg: NegStack(); break;
    case kMult: MultStack(); break;
    case kDiv: DivStack(); break;
    case kRecip: RecipStack(); break;
    case kPow: PowStack(); break;
    case kSqrt: SqrtStack(); break;
    case kAbs: AbsStack(); break;
  }
}
}  // namespace

TEST_F(StackArith, ScalarOperationsWidenOnlyWhenNeeded) {
  const int32_t kMin = -2147483647 - 1;
  struct Case {
    Val a;
    Op op;
    Val b;  // kind 0: a unary operation
    const char* expected;
  } cases[] = {
      {L(40000), kMult, L(40000), "long 1600000000"},
      {L(50000), kMult, L(50000), "real 2500000000"},
      {L(-65536), kMult, L(32768), "long -2147483648"},
      {L(65536), kMult, L(32768), "real 2147483648"},
      {L(2147483647), kAdd, L(1), "real 2147483648"},
      {L(-2147483647), kAdd, L(-1), "long -2147483648"},
      {L(2147483646), kAdd, L(1), "long 2147483647"},
      {L(1), kAdd, R(0.5), "real 1.5"},
      {R(1), kAdd, C(0, 2), "complex (1, 2)"},
      {C(1, 2), kAdd, C(1, -2), "complex (2, 0)"},  // a sum keeps the wider type
      {L(7), kDiv, L(2), "real 3.5"},
      {L(8), kDiv, L(2), "long 4"},
      {L(-8), kDiv, L(2), "long -4"},
      {L(0), kDiv, L(0), "real nan"},
      {L(-3), kDiv, L(0), "real -inf"},
      {L(3), kDiv, L(0), "real inf"},
      {L(kMin), kDiv, L(-1), "real 2147483648"},
      {R(1), kDiv, R(0), "real inf"},
      {C(0, 2), kDiv, L(2), "complex (0, 1)"},
      {L(kMin), kNeg, {0, 0}, "real 2147483648"},
      {L(5), kNeg, {0, 0}, "long -5"},
      {C(1, 2), kNeg, {0, 0}, "complex (-1, -2)"},
      {C(0, 2), kMult, C(0, 2), "real -4"},
      {L(4), kRecip, {0, 0}, "real 0.25"},
      {C(0, 2), kRecip, {0, 0}, "complex (0, -0.5)"},
      {L(-9), kSqrt, {0, 0}, "complex (0, 3)"},
      {L(9), kSqrt, {0, 0}, "real 3"},
      {R(oNAN), kSqrt, {0, 0}, "real nan"},
      {L(-27), kSqrt, {0, 0}, "complex (0, 5.196152422706632)"},
      {C(3, 4), kAbs, {0, 0}, "real 5"},
      {L(-7), kAbs, {0, 0}, "real 7"},
      {L(2), kPow, L(-2), "real 0.25"},
      {L(0), kPow, L(0), "long 1"},
      {L(3), kPow, L(3), "long 27"},
      {L(2), kPow, L(31), "real 2147483648"},
      {L(1), kPow, L(kMin), "real 1"},
      {L(-2), kPow, R(0.1234567), "real nan"},
      {L(-8), kPow, R(0), "long 1"},
      {L(-8), kPow, R(2e9), "real nan"},
      {L(4), kPow, R(0.5), "real 2"},
      {R(2), kPow, R(-2000), "long 0"},
      {R(2), kPow, R(2000), "real inf"},
      {C(0, 1), kPow, L(2), "real -1"},
  };
  for (const Case& c : cases) {
    StartCalc(1);
    PushVal(c.a);
    if (c.b.kind) PushVal(c.b);
    Apply(c.op);
    EXPECT_EQ(PopText(), c.expected) << c.a.re << " op " << c.op << " " << c.b.re;
    EXPECT_EQ(cStackLevel, cStackEnd);
  }
}

TEST_F(StackArith, RationalExponentsOfNegativeBases) {
  PushInt(-8);
  PushReal(0.3333333333333333);
  PowStack();
  EXPECT_EQ(TopType(), '2');
  EXPECT_NEAR(PopReal(), -2, 1e-15);

  PushInt(-8);
  PushReal(0.6666666666666666);
  PowStack();
  EXPECT_EQ(TopType(), '2');
  EXPECT_NEAR(PopReal(), 4, 1e-14);

  // Where q = 2 the principal value lies on the imaginary axis: its real part is exactly 0, not
  // the rounding error of cos(pi/2); other even q keep their angle, reduced before rounding.
  struct ComplexCase {
    double base, exponent, re, im;
  } complexCases[] = {
      {-4, 0.5, 0, 2},       {-4, 1.5, 0, -8},     {-4, -0.5, 0, -0.5},
      {-4, -1.5, 0, 0.125},  {-9, 2.5, 0, 243},    {-1, 1e6 + 0.5, 0, 1},
      {-16, 0.25, std::numbers::sqrt2, std::numbers::sqrt2},
      {-1, 5.0 / 6, -std::sqrt(3.0) / 2, 0.5},
  };
  for (const ComplexCase& c : complexCases) {
    PushReal(c.base);
    PushReal(c.exponent);
    PowStack();
    ASSERT_EQ(TopType(), '3') << c.base << "^" << c.exponent;
    cx z = PopComplex();
    if (c.re == 0) {
      EXPECT_EQ(z.re, 0.0) << c.base << "^" << c.exponent;
      EXPECT_EQ(z.im, c.im) << c.base << "^" << c.exponent;
    } else {
      EXPECT_NEAR(z.re, c.re, 1e-15 * std::fabs(c.re)) << c.base << "^" << c.exponent;
      EXPECT_NEAR(z.im, c.im, 1e-15 * std::fabs(c.im)) << c.base << "^" << c.exponent;
    }
  }

  struct Case {
    double base, exponent, expected;
  } cases[] = {
      {-8, -1.0 / 3, -0.5}, {-32, 0.4, 4}, {-2, 3.0, -8}, {-2, -3.0, -0.125}, {-27, 5.0 / 3, -243},
  };
  for (const Case& c : cases) {
    PushReal(c.base);
    PushReal(c.exponent);
    PowStack();
    EXPECT_EQ(TopType(), '2') << c.base << "^" << c.exponent;
    EXPECT_NEAR(PopReal(), c.expected, 1e-13 * std::fabs(c.expected)) << c.base << "^" << c.exponent;
  }

  // A complex exponent goes through exp and log: i^i = e^(-pi/2).
  PushVal(C(0, 1));
  PushVal(C(0, 1));
  PowStack();
  EXPECT_NEAR(PopReal(), std::exp(-std::numbers::pi / 2), 1e-15);

  // An exp that underflows is 0, as in the real arithmetic, not NaN: i^(2000i) = e^(-1000 pi).
  PushVal(C(0, 1));
  PushVal(C(0, 2000));
  PowStack();
  EXPECT_EQ(PopReal(), 0.0);
  cx e = cExp({-1000, 2});
  EXPECT_EQ(e.re, 0.0);
  EXPECT_EQ(e.im, 0.0);
  EXPECT_EQ(cExp({1000, 0}).re, oInfinity);
}

TEST_F(StackArith, SquareRootConvention) {
  cx r = cSqrt({-4, 0});
  EXPECT_EQ(r.re, 0);
  EXPECT_EQ(r.im, -2);
  r = cSqrt({-4, 1e-300});
  EXPECT_EQ(r.im, 2);
  r = cSqrt({3, 4});
  EXPECT_EQ(r.re, 2);
  EXPECT_EQ(r.im, 1);
  r = cSqrt({0, 0});
  EXPECT_EQ(r.re, 0);
  EXPECT_EQ(r.im, 0);
  // The square root command of a complex entry on the negative real axis takes the root a real
  // entry takes, +i, whichever zero its imaginary part is (a sum of conjugates leaves -0): the
  // exact square root of a negative number is +i times a real one.
  for (double zero : {0.0, -0.0}) {
    PushVal(C(-4, zero));
    SqrtStack();
    cx s = PopComplex();
    EXPECT_EQ(s.re, 0) << zero;
    EXPECT_EQ(s.im, 2) << zero;
  }
  // No value has no root: the power of an undefined base read as negative was 0 + NaN i, shown 0.
  PushReal(std::nan(""));
  PushReal(-0.5);
  PowStack();
  EXPECT_TRUE(std::isnan(PopReal()));
  // 1 - z^2 at z = 0.5
  r = cSqrt1PMXSq({0.5, 0}, 1);
  EXPECT_NEAR(r.re, std::sqrt(0.75), 1e-16);
  EXPECT_EQ(r.im, 0);
}

TEST_F(StackArith, MatrixPowersAndAbsoluteValues) {
  PushMatrix(2, 2, {L(1), L(2), L(3), L(4)});
  PushInt(-1);
  PowStack();
  StackMatrix inverse;
  SetStackMatrix(inverse, 0);
  const double expected[2][2] = {{-2, 1}, {1.5, -0.5}};
  for (int32_t i = 0; i < 2; ++i)
    for (int32_t j = 0; j < 2; ++j) EXPECT_NEAR(GetSMReal(inverse, i, j), expected[i][j], 1e-15);
  DropStack(0, 1);

  PushMatrix(2, 2, {L(1), L(2), L(3), L(4)});
  PushInt(0);
  PowStack();
  EXPECT_EQ(PopText(), "long 1");

  PushMatrix(2, 2, {L(1), L(1), L(0), L(1)});
  PushInt(5);
  PowStack();
  EXPECT_EQ(PopText(), "real 2x2 [[1, 5], [0, 1]]");

  PushMatrix(2, 2, {L(1), L(2), L(3), L(4)});
  PushReal(0.5);
  EXPECT_EQ(CodeOf([] { PowStack(); }), kErrNotScalar);
  StartCalc(1);
  PushMatrix(1, 2, {L(1), L(2)});
  EXPECT_EQ(CodeOf([] { SqrtStack(); }), kErrNotScalar);
  StartCalc(1);

  PushMatrix(1, 2, {L(3), L(4)});
  AbsStack();
  EXPECT_EQ(PopText(), "real 5");
  PushMatrix(2, 1, {C(0, 3), L(4)});
  AbsStack();
  EXPECT_EQ(PopText(), "real 5");
  // A 1 x 1 matrix is square: its determinant keeps the element's sign.
  PushMatrix(1, 1, {L(-7)});
  AbsStack();
  EXPECT_EQ(PopText(), "real -7");
  PushMatrix(2, 2, {L(1), L(2), L(3), L(4)});
  AbsStack();
  EXPECT_EQ(PopText(), "real -2");
  PushMatrix(2, 3, {L(1), L(2), L(3), L(4), L(5), L(6)});
  EXPECT_EQ(CodeOf([] { AbsStack(); }), kErrNotSquare);
  StartCalc(1);

  // The long -2147483648 inside a matrix of longs: negation makes the matrix real.
  PushMatrix(1, 2, {L(-2147483647 - 1), L(3)});
  NegStack();
  EXPECT_EQ(PopText(), "real 1x2 [[2147483648, -3]]");
}
