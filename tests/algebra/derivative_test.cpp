// Differentiation: the rules as written, and every rule checked against a central difference of
// the calculator's values of the function.
#include <vector>

#include "calculus_fixture.h"
#include "expr/variables.h"

namespace {

using Derivatives = CalculusTest;

TEST_F(Derivatives, RulesAsWritten) {
  // d applied to each expression, before any simplification.
  const char* const cases[][2] = {
      // The power rule's three factors.
      {"x^2", "2*x^(2 - 1)*(d*x)"},
      {"2^x", "2^x*ln(2)*(d*x)"},
      {"e^x", "e^x*(d*x)"},
      {"tan(2*x)", "sec(2*x)^2*(0*x + 2*(d*x))"},
      {"J_n(x)", "1/2*(J_(n - 1)(x) - J_(n + 1)(x))*(d*x)"},
      {"K_n(x)", "-1/2*(K_(n - 1)(x) + K_(n + 1)(x))*(d*x)"},
      // log to the base x of x: the argument's part and the base's part, subtracted.
      {"log_x(x)", "(d*x)/(x*ln(x)) - (log_x(x)*(d*x))/(x*ln(x))"},
      // No rule: the operator stays applied.
      {"Gamma(x)", "d*Gamma(x)"},
      {"Ai(x)", "d*Ai(x)"},
      // An indefinite integral gives its integrand; a summation operator is constant.
      {"@j[x^2*d*x]", "x^2*d*x"},
      {"@s[k, 1, n]", "0"},
      // A product over a range: P times the summation of the logarithmic derivative.
      {"@x[x + k, k, 1, n]", "@x[x + k, k, 1, n]*@s[k, 1, n]*(d*(x + k))/(x + k)"},
  };
  for (const auto& c : cases) {
    std::string got;
    const int16_t code = oCatchError([&] { got = Raw(c[0]); });
    EXPECT_EQ(code, 0) << c[0];
    EXPECT_EQ(got, c[1]) << c[0];
    oDropError();
  }
  // |x|: a conditional without a branch for x = 0.
  std::string abs;
  EXPECT_EQ(oCatchError([&] { abs = Raw("@|[x]", "x"); }), 0);
  EXPECT_EQ(abs, "@{[[1, x > 0; -1, x < 0]]");
  // Simplification turns the power rule's product into 2 x d x (2 x for the partial).
  ObjHolder settled(Settle(Bound("d*x^2")));
  EXPECT_EQ(ShowExpr(settled.get()), "2*x*d*x");
  ObjHolder partial(Derivative("x^2"));
  EXPECT_EQ(ShowExpr(partial.get()), "2*x");
  ObjHolder absD(Settle(Bound("d*@|[x]")));
  EXPECT_EQ(ShowExpr(absD.get()), "@{[[d*x, x > 0; -d*x, x < 0]]");
}

TEST_F(Derivatives, ProductRuleKeepsOrderAndStopsAtAnOperator) {
  // A matrix takes part in place; the written order is kept in every term.
  EXPECT_EQ(Raw("x*M*y"), "(d*x)*M*y + x*(d*M)*y + x*M*(d*y)");
  // q is undeclared (an operator): the rule stops there and d stays on q y.
  EXPECT_EQ(Raw("x*q*y"), "(d*x)*q*y + x*(d*(q*y))");
}

TEST_F(Derivatives, PartialsAndIndependence) {
  EXPECT_EQ(Raw("y", "x"), "@p[x | 112]*y");
  EXPECT_EQ(Raw("x", "x"), "1");
  EXPECT_EQ(Raw("a", "x"), "0");
  InsertObj(main_, (*main_)->count, NewIndep(Bound("[x, y]"), 1));
  Ready();
  EXPECT_EQ(Raw("y", "x"), "0");
  // A declared constant cannot be a partial's variable: 13212 showing the operator.
  int16_t code = oCatchError([&] { Raw("x^2", "a"); });
  EXPECT_EQ(code, kErrDerivativeVariable);
  ASSERT_NE(ErrorObj, nullptr);
  EXPECT_EQ(ShowExpr(ErrorObj), "@p[a | 112]");
  ResetErrorNObj();
}

TEST_F(Derivatives, ARelationShowsAMessageAndStaysUnevaluated) {
  std::vector<int16_t> shown;
  oEffects().alert = [&](int16_t, int16_t code, const char*) -> int16_t {
    shown.push_back(code);
    return 1;
  };
  EXPECT_EQ(Raw("a < y"), "d*(a < y)");
  EXPECT_EQ(shown, std::vector<int16_t>{kErrDerivativeOfRelation});
  oResetEffects();
}

TEST_F(Derivatives, AgreeWithCentralDifferences) {
  // The derivative is calculated by the program from the simplified tree; the comparison value
  // is (f(x + h) - f(x - h)) / 2h of the calculated function. With h = 1e-5 (1 + |x|) its
  // truncation error is about h^2 |f'''| / 6 (below 1e-9 here) and its rounding error about
  // 1e-16 |f| / h (below 1e-10), so a relative tolerance of 1e-6 (absolute near 0) leaves a
  // wide margin while a wrong sign, factor or term is off by far more.
  struct Case {
    const char* f;
    std::vector<double> points;
  };
  const std::vector<Case> cases = {
      {"sin(x)", {0.3, -1.2, 2.5}}, {"cos(x)", {0.3, -1.2, 2.5}}, {"tan(x)", {0.3, -1.2, 2.5}},
      {"csc(x)", {0.4, -1.1, 2.6}}, {"sec(x)", {0.4, -1.1, 2.6}}, {"cot(x)", {0.4, -1.1, 2.6}},
      {"arcsin(x)", {0.2, -0.5, 0.7}}, {"arccos(x)", {0.2, -0.5, 0.7}},
      {"arctan(x)", {-2.0, 0.5, 3.0}}, {"arccot(x)", {-2.0, 0.5, 3.0}},
      // Defined as arcsin 1/x and arccos 1/x: both sides of the gap (-1, 1).
      {"arccsc(x)", {-3.0, -1.5, 1.7, 2.5}}, {"arcsec(x)", {-3.0, -1.5, 1.7, 2.5}},
      {"sinh(x)", {0.5, 1.2, -0.8}}, {"cosh(x)", {0.5, 1.2, -0.8}}, {"tanh(x)", {0.5, 1.2, -0.8}},
      {"csch(x)", {0.5, 1.2, -0.8}}, {"sech(x)", {0.5, 1.2, -0.8}}, {"coth(x)", {0.5, 1.2, -0.8}},
      {"arcsinh(x)", {-2.0, 0.5, 3.0}}, {"arccosh(x)", {1.5, 2.0, 4.0}},
      {"arctanh(x)", {-0.5, 0.2, 0.7}}, {"arccsch(x)", {-2.0, -0.5, 0.7, 3.0}},
      {"arcsech(x)", {0.2, 0.5, 0.9}}, {"arccoth(x)", {1.5, -2.0, 3.0}},
      {"exp(x)", {-1.0, 0.5, 2.0}}, {"ln(x)", {0.5, 2.0, 7.0}}, {"log(x)", {0.5, 2.0, 7.0}},
      // Logarithms to a base: in the argument, in the base, in both.
      {"log_2(x)", {0.5, 2.0, 7.0}}, {"log_x(3)", {1.5, 2.0, 5.0}},
      {"log_x(x^2 + 1)", {1.5, 2.0, 5.0}}, {"ln_(x + 1)(x^3)", {0.5, 2.0, 4.0}},
      {"J_0(x)", {0.7, 1.9, 3.3}}, {"J_1(x)", {0.7, 1.9, 3.3}}, {"J_2(x)", {0.7, 1.9, 3.3}},
      {"J_3(x)", {0.7, 1.9, 3.3}}, {"Y_0(x)", {0.7, 1.9, 3.3}}, {"Y_1(x)", {0.7, 1.9, 3.3}},
      {"Y_2(x)", {0.7, 1.9, 3.3}}, {"Y_3(x)", {0.7, 1.9, 3.3}}, {"I_0(x)", {0.7, 1.9, 3.3}},
      {"I_1(x)", {0.7, 1.9, 3.3}}, {"I_2(x)", {0.7, 1.9, 3.3}}, {"I_3(x)", {0.7, 1.9, 3.3}},
      {"K_0(x)", {0.7, 1.9, 3.3}}, {"K_1(x)", {0.7, 1.9, 3.3}}, {"K_2(x)", {0.7, 1.9, 3.3}},
      {"K_3(x)", {0.7, 1.9, 3.3}},
      // Roots, powers with a variable exponent, products, quotients, absolute values.
      {"@%[x^2 + 1]", {-1.5, 0.5, 3.0}}, {"@$[x^2 + 2, 3]", {-1.5, 0.5, 3.0}},
      {"@$[x, 5]", {0.3, 2.0, 9.0}}, {"x^x", {0.5, 1.5, 3.0}}, {"2^sin(x)", {-1.0, 0.5, 2.0}},
      {"e^(x^2)", {-1.0, 0.5, 1.2}}, {"(x^2 + 1)^(1/3)", {-1.0, 0.5, 2.0}},
      {"x^3*sin(x)*e^x", {-1.0, 0.5, 2.0}}, {"x*y*(x + y)", {-1.0, 0.5, 2.0}},
      {"sin(x)/(1 + x^2)", {-1.0, 0.5, 2.0}}, {"(x - 1)/(x + 2)^2", {-1.0, 0.5, 2.0}},
      {"@|[x^3 - x]", {-2.0, -0.5, 0.5, 2.0}},
      // Three-deep compositions.
      {"sin(ln(x^2 + 1))", {-1.0, 0.5, 2.0}}, {"exp(cos(@%[x]))", {0.5, 2.0, 4.0}},
      {"arctan(sinh(x/2))^2", {-1.0, 0.5, 2.0}}, {"ln(cosh(tan(x)))", {-0.5, 0.4, 1.0}},
      {"J_1(x^2)*K_0(@%[x + 1])", {0.3, 1.1, 1.6}},
  };
  ObjHolder yValue(Bound("y"));
  for (const Case& c : cases) {
    ObjHolder f(Bound(c.f));
    // y stands for a number in the function of two variables.
    ObjHolder yNum(NewReal(0.75));
    f.reset(SubstAll(f.release(), yValue.get(), yNum.get()));
    ObjHolder df(Derivative(ShowExpr(f.get())));
    for (double v : c.points) {
      const double h = 1e-5 * (1 + std::fabs(v));
      const double numeric = (At(f.get(), v + h) - At(f.get(), v - h)) / (2 * h);
      const double symbolic = At(df.get(), v);
      EXPECT_NEAR(symbolic, numeric, 1e-6 * std::fmax(1.0, std::fabs(numeric)))
          << "d/dx " << c.f << " at x = " << v << ": " << ShowExpr(df.get());
    }
  }
}

TEST_F(Derivatives, DifferentiatingKnownAntiderivativesGivesTheIntegrand) {
  // PredInteg's antiderivatives, differentiated back, against the integrand at a few points.
  const int32_t ids[] = {256, 257, 258, 260, 261, 262, 272, 273, 274, 278, 288, 289, 290,
                         291, 293, 304, 306, 307};
  for (int32_t id : ids) {
    ObjHolder u(Bound("x"));
    ObjHolder integral(PredInteg(id, u.release()));
    ASSERT_NE(integral.get(), nullptr) << id;
    ObjHolder df(Derivative(ShowExpr(integral.get())));
    ObjHolder integrand(nFcall(id, Bound("x")));
    for (double v : {0.3, 0.55, 0.8}) {
      EXPECT_NEAR(At(df.get(), v), At(integrand.get(), v), 1e-9 * std::fmax(1.0, std::fabs(At(integrand.get(), v))))
          << "id " << id << " at " << v << ": " << ShowExpr(df.get());
    }
  }
}

}  // namespace
