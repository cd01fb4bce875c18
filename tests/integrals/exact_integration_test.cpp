// The integrator's exact back-ends through the program's own integrator: rational functions by
// every branch of the logarithmic part, the check that guards each stage, and what is left as an
// integral where no exact form is reached. Every answer is differentiated back by the tests' own
// evaluator and must hold no approximate number.
#include <gtest/gtest.h>

#include <string>

#include "algebra/exact_integration.h"
#include "algebra/expand_integrate.h"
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
      {"1/(x^3 - 2)^2", "-x/(6*(x^3 - 2))"},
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

}  // namespace
