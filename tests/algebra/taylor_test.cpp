// Taylor polynomials: exact coefficients of the standard series, the parts kept as they are,
// and a series cut where a derivative has no rule.
#include "algebra/taylor.h"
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

TEST_F(Taylors, AFunctionWithoutADerivativeCutsTheSeries) {
  std::vector<int16_t> shown;
  oEffects().alert = [&](int16_t, int16_t code, const char*) -> int16_t {
    shown.push_back(code);
    return 1;
  };
  const std::string s = Series("Gamma(x + 2)", 4);
  EXPECT_EQ(shown, std::vector<int16_t>{kErrTaylorNoDerivative});
  EXPECT_EQ(s, "1*(x - 0)^0") << "the terms computed before the derivative failed";
  oResetEffects();
}

TEST_F(Taylors, OrdersAreBroughtIntoRange) {
  EXPECT_EQ(TaylorClampOrder(0), 1);
  EXPECT_EQ(TaylorClampOrder(-2), 1);
  EXPECT_EQ(TaylorClampOrder(150), 99);
  EXPECT_EQ(TaylorClampOrder(7), 7);
}

}  // namespace
