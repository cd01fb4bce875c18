// The integrator's exact back-ends through the program's own integrator: rational functions by
// every branch of the logarithmic part, the check that guards each stage, and what is left as an
// integral where no exact form is reached. Every answer is differentiated back by the tests' own
// evaluator and must hold no approximate number.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "algebra/exact_integration.h"
#include "algebra/expand_integrate.h"
#include "algebra/integral_substitution.h"
#include "integrals_fixture.h"

namespace {

class ExactIntegration : public Integrals {
 protected:
  // Whether e holds a node of kind anywhere.
  static bool Holds(Obj** e, uint8_t kind) {
    struct Search {
      uint8_t kind;
      bool found;
    } search{kind, false};
    TravObj(
        e,
        [](Obj** node, void* data) {
          auto* s = static_cast<Search*>(data);
          if ((*node)->type == s->kind) s->found = true;
        },
        [](Obj**, void*) {}, &search);
    return search.found;
  }
};

// Each branch of the logarithmic part, by Simplify (rational functions go before the table) and
// by Expand Fully: a shape the answer must show, and no decimals anywhere.
TEST_F(ExactIntegration, RationalFunctionsIntegrateExactlyByEveryBranch) {
  AlgebraHooks().AskConfirmation = [](Obj**, uint8_t*, uint8_t) -> int32_t { return 1; };
  const struct {
    const char* integrand;
    const char* shows;  // a piece of the answer's text
  } cases[] = {
      // Irreducible quadratic, completed square: arctan((x + 1)/2).
      {"1/(x^2 + 2*x + 5)", "arctan"},
      // Hermite's rational part as one fraction.
      {"(2*x + 3)/(x^2 + 3*x - 4)^2", "-1/(x^2 + 3*x - 4)"},
      // Cubics with one real root (Cardano), pure and general, and a repeated one.
      {"1/(x^3 - 2)", "ln(x - @$[2, 3])"},
      {"(x^2 + 3)/(x^3 + x + 1)", "@$["},
      {"1/(x^3 - 2)^2", "-x/(6*x^3 - 12)"},
      // Three real roots: their trigonometric form.
      {"1/(x^3 - 3*x + 1)", "cos("},
      // Quartics split over a real quadratic field by the resolvent cubic.
      {"1/(x^4 + 1)", "ln(x^2 + @%[2]*x + 1)"},
      {"1/(x^4 - 2)", "2^(1/4)"},
      {"1/(x^4 - 10*x^2 + 1)", "@%[3]"},
      // The Rothstein-Trager resultant with quadratic roots: real ones give logarithms over
      // Q(sqrt 2); complex ones an arctangent of a polynomial (no jump).
      {"x/(x^4 - 2)", "ln(x^2 - @%[2])"},
      {"x/(x^4 + 2)", "arctan(1/2*@%[2]*x^2)"},
      {"(x^3 + x)/(x^6 + 1)", "arctan(2/3*@%[3]*x^2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.integrand);
    const std::string integral = "@j[(" + std::string(c.integrand) + ")*d*x]";
    ObjHolder simplified(Integral(integral));
    ObjHolder expanded(Settle(ExpandIntegrate(Bound(integral))));
    for (Obj** r : {simplified.get(), expanded.get()}) {
      EXPECT_FALSE(Holds(r, KindCode(oKind::Integral))) << ShowExpr(r);
      EXPECT_FALSE(Holds(r, KindCode(oKind::Real))) << ShowExpr(r);
      EXPECT_TRUE(DifferentiatesBack(r, c.integrand, -3, 3)) << ShowExpr(r);
    }
    EXPECT_NE(ShowExpr(simplified.get()).find(c.shows), std::string::npos) << ShowExpr(simplified.get());
  }
}

// A factor of degree 5 whose roots have no form here: the rest of the answer is exact and the
// part over that factor stays an integral inside it; alone, the integral stays as typed. Expand
// Fully leaves it too rather than take numeric roots.
TEST_F(ExactIntegration, FactorsWithoutExactLogarithmsStayIntegrals) {
  ObjHolder r(Integral("@j[(1/((x - 1)*(x^5 - x - 1)))*d*x]"));
  ASSERT_EQ((*r.get())->type, KindCode(oKind::Sum)) << ShowExpr(r.get());
  EXPECT_FALSE(Holds(r.get(), KindCode(oKind::Real))) << ShowExpr(r.get());
  // F - integral of h has the derivative f - h.
  const std::string shown = ShowExpr(r.get());
  const size_t at = shown.find("@j[");
  ASSERT_NE(at, std::string::npos) << shown;
  const std::string h = shown.substr(at + 3, shown.find("*d*x]", at) - at - 3);
  EXPECT_NE(h.find("x^5 - x - 1"), std::string::npos) << h;
  ObjHolder evaluated(Bound(shown.substr(0, at - 3)));
  EXPECT_TRUE(DifferentiatesBack(evaluated.get(), "1/((x - 1)*(x^5 - x - 1)) - " + h, -3, 3));
  for (const char* alone : {"@j[1/(x^5 - x - 1)*d*x]", "@j[(x^2 + 1)/(x^4 + x + 1)*d*x]"}) {
    EXPECT_EQ(Show(alone), alone);
    ObjHolder expanded(Settle(ExpandIntegrate(Bound(alone))));
    EXPECT_EQ(ShowExpr(expanded.get()), alone);
  }
}

// The check every stage passes: a wrong antiderivative fails it, and so does one that cannot be
// judged (no point where the integrand has a value).
TEST_F(ExactIntegration, TheCheckTellsWrongAnswers) {
  ObjHolder x(Bound("x"));
  const char* const right[][2] = {{"x^3/3 + x", "x^2 + 1"}, {"ln(x - 2)", "1/(x - 2)"}, {"arctan(x)", "1/(x^2 + 1)"}};
  const char* const wrong[][2] = {{"x^3/3", "x^2 + 1"}, {"ln(x + 2)", "1/(x - 2)"}, {"x", "@%[-x^2 - 1]"}};
  for (const auto& c : right) {
    ObjHolder f(Bound(c[0])), g(Bound(c[1]));
    EXPECT_TRUE(DifferentiatesBackAtPoints(f.get(), g.get(), x.get())) << c[0];
  }
  for (const auto& c : wrong) {
    ObjHolder f(Bound(c[0])), g(Bound(c[1]));
    EXPECT_FALSE(DifferentiatesBackAtPoints(f.get(), g.get(), x.get())) << c[0];
  }
}

// The substitutions, each through its own entry point and through the stage the pipeline calls:
// an answer that differentiates back, with no approximate number.
TEST_F(ExactIntegration, SubstitutionsMakeRationalIntegrands) {
  ObjHolder x(Bound("x"));
  const struct {
    Obj** (*method)(Obj**, Obj**);
    const char* integrand;
    double lo, hi;
  } cases[] = {
      // Roots of one linear fraction, the exponents' common denominator taken.
      {IntegrateRootOfLinearFraction, "x/@%[x + 1]", -0.9, 3},
      {IntegrateRootOfLinearFraction, "1/(@%[x] + @$[x, 3])", 0.1, 4},
      {IntegrateRootOfLinearFraction, "@%[(x + 1)/(x - 1)]", 1.1, 4},
      {IntegrateRootOfLinearFraction, "1/(x*@%[x + 4])", 0.1, 4},
      {IntegrateRootOfLinearFraction, "x^2*@$[2*x + 3, 3]", -3, 3},
      {IntegrateRootOfLinearFraction, "@%[4*x]/(1 + x)", 0.1, 4},
      // Binomial differentials: (m + 1)/n an integer, then (m + 1)/n + p.
      {IntegrateBinomialDifferential, "x^3*@%[1 + x^2]", -3, 3},
      {IntegrateBinomialDifferential, "x/@%[x^2 + 1]", -3, 3},
      {IntegrateBinomialDifferential, "1/(x*@%[x^2 - 1])", 1.1, 4},
      {IntegrateBinomialDifferential, "@%[1 + x^(1/3)]/x^(2/3)", 0.1, 4},
      {IntegrateBinomialDifferential, "1/(x^2*@%[1 + x^2])", -3, 3},
      {IntegrateBinomialDifferential, "1/(x^4*@%[1 + x^2])", -3, 3},
      {IntegrateBinomialDifferential, "1/(1 + x^2)^(3/2)", -3, 3},
      // Rational functions of e^(kx) and of the hyperbolic functions.
      {IntegrateRationalOfExp, "1/(1 + e^x)", -3, 3},
      {IntegrateRationalOfExp, "e^(2*x)/(e^x + 1)", -3, 3},
      {IntegrateRationalOfExp, "e^(3*x)/(e^(2*x) - 1)", 0.1, 3},
      {IntegrateRationalOfExp, "1/(e^x + e^(-x))", -3, 3},
      {IntegrateRationalOfExp, "tanh(x)", -3, 3},
      {IntegrateRationalOfExp, "1/cosh(2*x)", -3, 3},
      // Rational functions of ln x over x.
      {IntegrateRationalOfLn, "1/(x*ln(x))", 1.1, 4},
      {IntegrateRationalOfLn, "ln(x)^2/x", 0.1, 4},
      {IntegrateRationalOfLn, "1/(x*(ln(x)^2 + 1))", 0.1, 4},
      // Bioche's three substitutions, multiple angles included.
      {IntegrateRationalOfTrig, "sin(x)^3*cos(x)^2", -3, 3},
      {IntegrateRationalOfTrig, "sec(x)", -1.5, 1.5},
      {IntegrateRationalOfTrig, "tan(x)", -1.5, 1.5},
      {IntegrateRationalOfTrig, "1/(sin(x)*cos(x))", 0.1, 1.5},
      {IntegrateRationalOfTrig, "sin(2*x)*cos(x)", -3, 3},
      {IntegrateRationalOfTrig, "tan(x)^3", -1.5, 1.5},
      {IntegrateRationalOfTrig, "1/(1 + cos(x)^2)", -1.5, 1.5},
      {IntegrateRationalOfTrig, "cos(3*x)^3/sin(3*x)^2", 0.1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.integrand);
    ObjHolder f(Bound(c.integrand));
    ObjHolder r(c.method(x.get(), f.get()));
    ASSERT_TRUE(r) << "no answer";
    EXPECT_FALSE(Holds(r.get(), KindCode(oKind::Real))) << ShowExpr(r.get());
    EXPECT_TRUE(DifferentiatesBack(r.get(), c.integrand, c.lo, c.hi)) << ShowExpr(r.get());
    ObjHolder staged(IntegrateBySubstitution(x.get(), f.get()));
    ASSERT_TRUE(staged) << "the stage gives no answer";
    EXPECT_TRUE(DifferentiatesBack(staged.get(), c.integrand, c.lo, c.hi)) << ShowExpr(staged.get());
  }
  // What a substitution does not reach.
  const struct {
    Obj** (*method)(Obj**, Obj**);
    const char* integrand;
  } refused[] = {
      {IntegrateRootOfLinearFraction, "@%[x^2 + 1]"},          // not a linear fraction
      {IntegrateRootOfLinearFraction, "@%[x] + @%[x + 1]"},    // two different fractions
      {IntegrateBinomialDifferential, "@%[1 + x^3]"},          // Chebyshev: not elementary
      {IntegrateRationalOfExp, "x*e^x"},                       // x outside the exponentials
      {IntegrateRationalOfExp, "e^(x^2)"},                     // no multiple of x
      {IntegrateRationalOfLn, "ln(x)"},                        // no 1/x
      {IntegrateRationalOfTrig, "x*sin(x)"},
      {IntegrateRationalOfTrig, "1/(2 + sin(x))"},             // none of Bioche's symmetries
  };
  for (const auto& c : refused) {
    ObjHolder f(Bound(c.integrand));
    ObjHolder r(c.method(x.get(), f.get()));
    EXPECT_FALSE(r) << c.integrand << " gave " << ShowExpr(r.get());
  }
}

// The Risch-Norman stage on integrands of mixed exponentials, logarithms, arctangents and
// trigonometric functions; integrands without an elementary antiderivative give none.
TEST_F(ExactIntegration, RischNormanSolvesMixedTowers) {
  ObjHolder x(Bound("x"));
  const struct {
    const char* integrand;
    double lo, hi;
  } cases[] = {
      {"x*e^(x^2)", -2, 2},          {"ln(x)^2", 0.1, 4},           {"e^x*cos(x)", -3, 3},
      {"x*arctan(x)", -3, 3},        {"x^2*sin(x)", -3, 3},         {"1/(x*ln(x))", 1.1, 4},
      {"x*e^x/(x + 1)^2", 0, 3},     {"arctan(x)/x^2", 0.1, 3},     {"e^(2*x)*sin(3*x)", -2, 2},
      {"x^3*e^(2*x)", -2, 2},        {"ln(x)/x^2", 0.1, 4},         {"tan(x)", -1.5, 1.5},
      {"sin(x)^2", -3, 3},           {"x*ln(x^2 + 1)", -3, 3},      {"e^x*(sin(x) + cos(x))", -3, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.integrand);
    ObjHolder f(Bound(c.integrand));
    ObjHolder r(IntegrateRischNorman(x.get(), f.get()));
    ASSERT_TRUE(r) << "no answer";
    EXPECT_FALSE(Holds(r.get(), KindCode(oKind::Real))) << ShowExpr(r.get());
    EXPECT_TRUE(DifferentiatesBack(r.get(), c.integrand, c.lo, c.hi)) << ShowExpr(r.get());
  }
  for (const char* none : {"e^(x^2)", "e^x/x", "sin(x)/x", "1/ln(x)"}) {
    ObjHolder f(Bound(none));
    ObjHolder r(IntegrateRischNorman(x.get(), f.get()));
    EXPECT_FALSE(r) << none << " gave " << ShowExpr(r.get());
  }
}

// Generated families: antiderivatives F of each method's shape with random parameters (seeded),
// differentiated by the program, and the late stages (substitutions, then Risch-Norman) asked
// for the integral of F'. Each family is answered at least 90 % of the time, and every answer
// differentiates back, by the tests' own dual numbers and by the program's derivative.
// QUANTORA_LONG_CHECKS takes ten times as many.
TEST_F(ExactIntegration, GeneratedAntiderivativesComeBack) {
  const int32_t perFamily = std::getenv("QUANTORA_LONG_CHECKS") ? 400 : 40;
  const struct {
    const char* name;
    std::vector<const char*> shapes;  // F with %d for random integers 1 to 4
    double lo, hi;
  } families[] = {
      {"exp", {"ln(e^(%d*x) + %d)", "1/(e^(%d*x) + %d)", "%d*arctan(e^(%d*x))", "e^(%d*x)/(e^x + %d)",
               "%d*ln(%d + cosh(x))", "%d*tanh(%d*x)^2"}, -2, 2},
      {"trig", {"sin(%d*x)^3*cos(x)^%d", "%d*ln(%d + cos(x))", "1/(%d + sin(%d*x))", "%d*tan(x)^%d",
                "sin(x)^%d/cos(x)^3", "%d*cos(%d*x)^5"}, 0.1, 1.4},
      {"ln", {"%d*ln(x)^(%d + 1)", "ln(ln(x)^2 + %d)", "%d*arctan(ln(x))", "1/(ln(x) + %d)",
              "ln(x)^%d/(ln(x) + %d)"}, 0.2, 3},
      {"root", {"(x + %d)^(3/2)*x^%d", "@%%[(x + %d)/(x + %d + 1)]", "ln(@%%[x] + %d)", "x^%d*@$[x + %d, 3]",
                "@%%[%d*x + 1]/(x + %d)"}, 0.2, 3},
      {"binomial", {"%d*(1 + x^2)^(3/2)", "@%%[%d + x^2]/x", "x^%d*@%%[1 + x^2]", "@%%[x^2 + %d]/x^3",
                    "%d*(1 + x^(1/2))^(3/2)"}, 0.2, 3},
      {"tower", {"x^%d*e^(%d*x)", "x^%d*sin(%d*x)", "e^(%d*x)*cos(%d*x)", "x^%d*ln(x)^2", "x^%d*arctan(x)",
                 "e^(x^2)*x^%d", "ln(x^2 + %d)*x^%d", "x*e^(%d*x)*sin(%d*x)"}, 0.2, 2},
  };
  std::mt19937 rng(99);
  std::uniform_int_distribution<int32_t> pick(1, 4);
  ObjHolder x(Bound("x"));
  for (const auto& family : families) {
    int32_t answered = 0, simplifiedToZero = 0;
    for (int32_t i = 0; i < perFamily; ++i) {
      char antiderivative[160];
      const int32_t a = pick(rng), b = pick(rng), c = pick(rng);
      std::snprintf(antiderivative, sizeof antiderivative, family.shapes[static_cast<size_t>(i) % family.shapes.size()], a,
                    b, c);
      ObjHolder derivative(Derivative(antiderivative));
      const std::string f = ShowExpr(derivative.get());
      SCOPED_TRACE(std::string(family.name) + ": F = " + antiderivative + ", f = " + f);
      ObjHolder integral(Bound("@j[(" + f + ")*d*x]"));
      ObjHolder r;
      ASSERT_EQ(oCatchError([&] { r.reset(IntegrateAfterTable(integral.get())); }), 0);
      if (!r) continue;
      ++answered;
      EXPECT_FALSE(Holds(r.get(), KindCode(oKind::Real))) << ShowExpr(r.get());
      EXPECT_TRUE(DifferentiatesBack(r.get(), f, family.lo, family.hi)) << ShowExpr(r.get());
      ObjHolder fx(Bound(f));
      EXPECT_TRUE(DifferentiatesBackAtPoints(r.get(), fx.get(), x.get())) << ShowExpr(r.get());
      ObjHolder difference(Settle(nMinus(sDerivative(nTimes(Partial("x"), DupObj(r.get()))), Bound(f))));
      if (IsZero(difference.get())) ++simplifiedToZero;
    }
    EXPECT_GE(answered * 10, perFamily * 9) << family.name << ": " << answered << " of " << perFamily;
    RecordProperty(std::string(family.name) + "_answered", answered);
    RecordProperty(std::string(family.name) + "_simplified_to_zero", simplifiedToZero);
  }
}

}  // namespace
