// Taylor polynomials: exact coefficients of the standard series, the parts kept as they are,
// and no series where a derivative cannot be found.
#include "algebra/taylor.h"

#include <cmath>

#include "expr/leaves.h"
#include "expr/tree_ops.h"
#include "numeric/calculate.h"
#include "calculus_fixture.h"

namespace {

class Taylors : public CalculusTest {
 protected:
  // The expansion of text in x about point (null: 0), before automatic simplification.
  std::string Series(const char* text, int32_t terms, const char* point = nullptr) {
    ObjHolder x(Bound("x"));
    ObjHolder p(point ? Bound(point) : nullptr);
    ObjHolder r(TaylorExpand(Bound(text), terms, x.get(), p.get()));
    return ShowExpr(r.get());
  }
};

TEST_F(Taylors, StandardSeriesHaveExactCoefficients) {
  const char* const cases[][2] = {
      {"e^x", "1*(x - 0)^0 + 1*(x - 0)^1 + 1/2*(x - 0)^2 + 1/6*(x - 0)^3"},
      {"sin(x)", "0*(x - 0)^0 + 1*(x - 0)^1 + 0*(x - 0)^2 + (-1/6)*(x - 0)^3"},
  };
  for (const auto& c : cases) EXPECT_EQ(Series(c[0], 4), c[1]) << c[0];
  // To order 6, simplified: the known rational coefficients.
  const char* const seven[][2] = {
      {"sin(x)", "x - 1/6*x^3 + 1/120*x^5"},
      {"cos(x)", "1 - 1/2*x^2 + 1/24*x^4 - 1/720*x^6"},
      {"sinh(x)", "x + 1/6*x^3 + 1/120*x^5"},
      {"cosh(x)", "1 + 1/2*x^2 + 1/24*x^4 + 1/720*x^6"},
      {"ln(1 + x)", "x - 1/2*x^2 + 1/3*x^3 - 1/4*x^4 + 1/5*x^5 - 1/6*x^6"},
      {"1/(1 - x)", "1 + x + x^2 + x^3 + x^4 + x^5 + x^6"},
      {"@%[1 + x]", "1 + 1/2*x - 1/8*x^2 + 1/16*x^3 - 5/128*x^4 + 7/256*x^5 - 21/1024*x^6"},
      {"arctan(x)", "x - 1/3*x^3 + 1/5*x^5"},
  };
  for (const auto& c : seven) {
    ObjHolder expected(Settle(Bound(c[1])));
    ObjHolder x(Bound("x"));
    ObjHolder got(Settle(TaylorExpand(Bound(c[0]), 7, x.get(), nullptr)));
    EXPECT_TRUE(IsSameThing(got.get(), expected.get()))
        << c[0] << ": " << ShowExpr(got.get()) << " against " << ShowExpr(expected.get());
  }
}

// Exact input whose coefficients are not rational keeps them exact (ln 2, cos 1, powers of
// ln 2), about 0 and about a defined point, rather than as decimals.
TEST_F(Taylors, IrrationalCoefficientsOfExactInputStayExact) {
  ObjHolder z(Bound("z"));
  SetTempValue(z.get(), 1.0);
  struct {
    const char* text;
    const char* point;
    const char* series;
  } cases[] = {
      {"ln(2 + x)", nullptr, "ln(2) + 1/2*x - 1/8*x^2 + 1/24*x^3"},
      {"cos(x + 1)", nullptr, "cos(1) - sin(1)*x - 1/2*cos(1)*x^2 + 1/6*sin(1)*x^3"},
      {"2^x", nullptr, "1 + ln(2)*x + 1/2*ln(2)^2*x^2 + 1/6*ln(2)^3*x^3"},
      {"e^x", "z", "e + e*(x - 1) + 1/2*e*(x - 1)^2 + 1/6*e*(x - 1)^3"},
  };
  for (const auto& c : cases) {
    ObjHolder expected(Settle(Bound(c.series)));
    ObjHolder x(Bound("x"));
    ObjHolder p(c.point ? Bound(c.point) : nullptr);
    ObjHolder got(Settle(TaylorExpand(Bound(c.text), 4, x.get(), p.get())));
    EXPECT_TRUE(IsSameThing(got.get(), expected.get()))
        << c.text << ": " << ShowExpr(got.get()) << " against " << ShowExpr(expected.get());
  }
}

// Deep compositions to order 10: the polynomial agrees with the function's own values near the
// point, up to the first term left out (about h^11 times a coefficient of modest size).
TEST_F(Taylors, DeepCompositionsMatchTheirValues) {
  ObjHolder z(Bound("z"));
  SetTempValue(z.get(), 1.0);
  struct {
    const char* text;
    const char* point;  // null: 0; "z" holds 1
    double (*f)(double);
  } cases[] = {
      {"exp(sin(ln(1 + x)))", nullptr, [](double x) { return std::exp(std::sin(std::log(1 + x))); }},
      {"exp(sin(ln(x)))", "z", [](double x) { return std::exp(std::sin(std::log(x))); }},
      {"cos(x)^2/(2 + sinh(x)) + x^3*arctan(x/2)", nullptr,
       [](double x) { return std::pow(std::cos(x), 2) / (2 + std::sinh(x)) + x * x * x * std::atan(x / 2); }},
      {"@%[1 + tan(x)]*e^(x/3) - 1/(3 - x)^2", nullptr,
       [](double x) { return std::sqrt(1 + std::tan(x)) * std::exp(x / 3) - 1 / ((3 - x) * (3 - x)); }},
      {"(2 + x)^x", "z", [](double x) { return std::pow(2 + x, x); }},
  };
  for (const auto& c : cases) {
    ObjHolder x(Bound("x"));
    ObjHolder p(c.point ? Bound(c.point) : nullptr);
    ObjHolder series(TaylorExpand(Bound(c.text), 11, x.get(), p.get()));
    const double at = c.point ? 1.0 : 0.0;
    for (double h : {-0.1, -0.03, 0.02, 0.1}) {
      ObjHolder value(NewReal(at + h));
      ObjHolder v(Calculate(SubstAll(DupObj(series.get()), x.get(), value.get())));
      EXPECT_NEAR(GetReal(v.get()), c.f(at + h), 1e-9) << c.text << " at " << at + h << ": " << ShowExpr(series.get());
    }
  }
}

// Reciprocal and inverse trigonometric and hyperbolic functions are carried by the series
// arithmetic, not differentiated again and again: sec(cosh(x + 1)) ln(x + 3)/(x + 2) to 12
// terms (whose derivatives pass a million nodes by the seventh) comes out, and agrees with the
// function near 0 (its radius of convergence is about 0.023, where cosh(x + 1) meets pi/2).
TEST_F(Taylors, ReciprocalAndInverseFunctionsAreCarried) {
  struct {
    const char* text;
    double h;
    double (*f)(double);
  } cases[] = {
      {"sec(cosh(x + 1))*ln(x + 3)/(x + 2)", 0.002,
       [](double x) { return std::log(x + 3) / (std::cos(std::cosh(x + 1)) * (x + 2)); }},
      {"csc(x + 1) + cot(x - 2)*sec(x/2)", 0.05,
       [](double x) { return 1 / std::sin(x + 1) + 1 / (std::tan(x - 2) * std::cos(x / 2)); }},
      {"sech(x)*coth(x + 1) - csch(x + 2)", 0.05,
       [](double x) { return 1 / (std::cosh(x) * std::tanh(x + 1)) - 1 / std::sinh(x + 2); }},
      {"arcsin(x/2)*arccos(x/3) + arcsinh(sin(x + 1))", 0.05,
       [](double x) { return std::asin(x / 2) * std::acos(x / 3) + std::asinh(std::sin(x + 1)); }},
      {"arccosh(cosh(x + 1) + 1)/(1 + x^2) - arctanh(x/2 - 1/3)", 0.05,
       [](double x) { return std::acosh(std::cosh(x + 1) + 1) / (1 + x * x) - std::atanh(x / 2 - 1.0 / 3); }},
  };
  for (const auto& c : cases) {
    ObjHolder x(Bound("x"));
    Obj** made = nullptr;
    ASSERT_EQ(oCatchError([&] { made = TaylorExpand(Bound(c.text), 12, x.get(), nullptr); }), 0) << c.text;
    ObjHolder series(made);
    for (double h : {-c.h, c.h / 2, c.h}) {
      ObjHolder value(NewReal(h));
      ObjHolder v(Calculate(SubstAll(DupObj(series.get()), x.get(), value.get())));
      const double want = c.f(h);
      EXPECT_NEAR(GetReal(v.get()), want, 1e-9 * (1 + std::fabs(want))) << c.text << " at " << h;
    }
  }
}

// Where the series arithmetic does not carry a function (arccot), the derivatives are taken one
// after another; those of a nested expression grow several times over with each order, and past
// a bound the series is refused with a sentence instead of running for minutes.
TEST_F(Taylors, DerivativesThatGrowPastABoundGiveNoSeries) {
  ObjHolder x(Bound("x"));
  Obj** made = nullptr;
  EXPECT_EQ(oCatchError([&] {
              made = TaylorExpand(Bound("arccot(cosh(x + 1))*ln(x + 3)/(x + 2)"), 12, x.get(), nullptr);
            }),
            kErrTaylorTooLarge);
  EXPECT_EQ(made, nullptr);
  oDropError();
}

TEST_F(Taylors, AboutADefinedPoint) {
  // ln x about z, z holding the value 1: (x - 1) - (x - 1)^2/2 + (x - 1)^3/3.
  ObjHolder z(Bound("z"));
  SetTempValue(z.get(), 1.0);
  EXPECT_EQ(Series("ln(x)", 4, "z"), "0*(x - 1)^0 + 1*(x - 1)^1 + (-1/2)*(x - 1)^2 + 1/3*(x - 1)^3");
}

TEST_F(Taylors, PartsThatNeedNoExpansionStay) {
  EXPECT_EQ(Series("x^2 + 3*x + 1", 4), "x^2 + 3*x + 1");
  EXPECT_EQ(Series("5*sin(x)", 2), "5*(0*(x - 0)^0 + 1*(x - 0)^1)");
  // A power of the variable at or above the number of terms is expanded (to nothing but zeros).
  EXPECT_NE(Series("x^4", 4), "x^4");
}

// Where a derivative cannot be found the series would be cut short (Gamma(x + 2) = 1 to order
// 3): nothing is concluded. (A variable w not declared independent of x, in sin(x) + w, is the
// same case: the Taylor Series script of the declaration dialog shows it.)
TEST_F(Taylors, AFunctionWithoutADerivativeGivesNoSeries) {
  ObjHolder x(Bound("x"));
  Obj** made = nullptr;
  EXPECT_EQ(oCatchError([&] { made = TaylorExpand(Bound("Gamma(x + 2)"), 4, x.get(), nullptr); }),
            kErrTaylorNoDerivative);
  EXPECT_EQ(made, nullptr);
}

// A pole that rounding hides: sec(arccos(x)) is 1/x, but cos(pi/2) calculates as 6e-17, not 0,
// and the floating-point series would have coefficients near 1e16. No series is concluded.
TEST_F(Taylors, APoleHiddenByRoundingGivesNoSeries) {
  ObjHolder x(Bound("x"));
  Obj** made = nullptr;
  EXPECT_EQ(oCatchError([&] { made = TaylorExpand(Bound("sec(arccos(x))"), 4, x.get(), nullptr); }),
            kErrTaylorNoValue) << (made ? ShowExpr(made) : "");
  EXPECT_EQ(made, nullptr);
  if (made) DisposeObj(made);
  oDropError();
}

TEST_F(Taylors, OrdersAreBroughtIntoRange) {
  EXPECT_EQ(TaylorClampOrder(0), 1);
  EXPECT_EQ(TaylorClampOrder(-2), 1);
  EXPECT_EQ(TaylorClampOrder(150), 99);
  EXPECT_EQ(TaylorClampOrder(7), 7);
}

}  // namespace
