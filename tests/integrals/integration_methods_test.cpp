// The integrator's search: the integrals a first-year student meets, the forms its answers take,
// the check every answer passes, the names it asks for, and the bound on its work.
#include <string>
#include <vector>

#include "algebra/integrate_check.h"
#include "algebra/integrate_pipeline.h"
#include "expr/predef.h"
#include "integrals_fixture.h"

namespace {

using Integration = Integrals;

bool HoldsReal(Obj** e) {
  bool found = false;
  TravObj(
      e, [](Obj** node, void* data) { if ((*node)->type == 'r') *static_cast<bool*>(data) = true; },
      [](Obj**, void*) {}, &found);
  return found;
}

// The families that failed as a whole: each is answered, exactly, and differentiates back.
TEST_F(Integration, FirstYearFamiliesIntegrate) {
  struct Case {
    const char* integrand;
    double lo, hi;
  } cases[] = {
      {"x*e^(2*x)", -2, 2},           {"x^2*sin(x)", -3, 3},       {"e^x*cos(x)", -3, 3},
      {"ln(x)/x^2", 0.1, 4},          {"x*arctan(x)", -3, 3},      {"sin(x)^3*cos(x)^2", -3, 3},
      {"1/(x^2 + 2*x + 5)", -3, 3},   {"@%[4 - x^2]", -2, 2},      {"x/@%[x^2 + 1]", -3, 3},
      {"1/(x*@%[x^2 - 1])", -4, 4},   {"sec(x)", -1.5, 1.5},       {"sinh(x)^2", -2, 2},
      {"(2*x + 3)/(x^2 + 3*x - 4)^2", -3, 3}, {"e^(3*x + 1)", -2, 2}, {"cos(5*x - 2)", -3, 3},
      {"1/(x^3 - 2)", -3, 3},
  };
  for (const Case& c : cases) {
    ObjHolder r(Integral("@j[(" + std::string(c.integrand) + ")*d*x]"));
    EXPECT_TRUE(DifferentiatesBack(r.get(), c.integrand, c.lo, c.hi)) << c.integrand << ": " << ShowExpr(r.get());
    EXPECT_FALSE(HoldsReal(r.get())) << c.integrand << ": " << ShowExpr(r.get());
  }
}

// Answers read as a person writes them: numbers multiplied into the sums they stand before, no
// constant term, multiple angles for even powers of sine and cosine, the standard forms of the
// square roots of quadratics.
TEST_F(Integration, AnswersTakeTheFormsPeopleWrite) {
  const char* const cases[][2] = {
      {"x*e^(2*x)", "-1/4*e^(2*x) + 1/2*e^(2*x)*x"},
      {"sin(x)^2", "-1/4*sin(2*x) + 1/2*x"},
      {"sin(3*x + 1)^2", "-1/12*sin(6*x + 2) + 1/2*x"},
      {"sin(2*x)*cos(3*x)", "1/2*cos(x) - 1/10*cos(5*x)"},
      {"tan(x)^4", "1/3*tan(x)^3 - tan(x) + x"},
      {"x*(2*x + 1)^5", "1/28*(2*x + 1)^7 - 1/24*(2*x + 1)^6"},
      {"@%[4 - x^2]", "1/2*x*@%[-x^2 + 4] + 2*arcsin(1/2*x)"},
      {"1/(x^2 + 1)^(3/2)", "x/@%[x^2 + 1]"},
      {"2*x*cos(x^2)", "sin(x^2)"},
  };
  for (const auto& c : cases) EXPECT_EQ(Show("@j[(" + std::string(c[0]) + ")*d*x]"), c[1]) << c[0];
}

// The check itself: a right answer passes, one off by a constant factor, by a term, or right only
// on part of the integrand's domain fails, and so does one that cannot be judged anywhere.
TEST_F(Integration, TheCheckTellsRightFromWrong) {
  const char* const right[][2] = {
      {"1/2*x^2", "x"},
      {"arctan(@%[x^2 - 1])", "1/(x*@%[x^2 - 1])"},
      {"ln(x)", "1/x"},
      {"-cos(x)^2/2", "sin(x)*cos(x)"},   // equal to sin(x)^2/2 up to a constant
      {"a*x^2/2", "a*x"},
  };
  const char* const wrong[][2] = {
      {"x^2", "x"},
      {"1/2*x^2 + sin(x)/1000", "x"},
      {"-arcsin(1/x)", "1/(x*@%[x^2 - 1])"},   // right for x > 1 only
      // Right for x > 1; left of 1 the logarithm's argument is 0, though the integrand is real.
      {"1/2*@%[2]*ln(1/2*@%[4*x^2 - 8*x + 4] + x - 1)", "1/@%[2*x^2 - 4*x + 2]"},
      {"x^2/2", "a*x"},
      {"@%[-1 - x^2]", "x/@%[-1 - x^2]"},        // no real point to judge at
  };
  ObjHolder x(Bound("x"));
  for (const auto& c : right) {
    ObjHolder F(Bound(c[0])), f(Bound(c[1]));
    EXPECT_TRUE(IsAntiderivative(F.get(), f.get(), x.get())) << c[0] << " of " << c[1];
  }
  for (const auto& c : wrong) {
    ObjHolder F(Bound(c[0])), f(Bound(c[1]));
    EXPECT_FALSE(IsAntiderivative(F.get(), f.get(), x.get())) << c[0] << " of " << c[1];
  }
}

// Integrals without an elementary antiderivative give up within the bound on the search, and a sum
// keeps what it could integrate.
TEST_F(Integration, WhatHasNoAntiderivativeStaysAnIntegral) {
  for (const char* integrand : {"e^(x^2)", "sin(x)/x", "x^x", "@%[x^3 + 1]", "e^x/x", "sin(sin(x))", "1/ln(x)"}) {
    ObjHolder r(Integral("@j[(" + std::string(integrand) + ")*d*x]"));
    EXPECT_EQ((*r.get())->type, 'j') << integrand << " gave " << ShowExpr(r.get());
  }
  EXPECT_EQ(Show("@j[(x + e^(x^2))*d*x]"), "1/2*x^2 + @j[e^x^2*d*x]");
}

// With casing on, one constant of integration for an answer put together from several methods,
// none for one left unevaluated.
TEST_F(Integration, OneConstantOfIntegrationPerAnswer) {
  AlgebraHooks().AutoCasing = [] { return true; };
  EXPECT_EQ(Show("@j[(x*e^x + sin(x)^2)*d*x]"), "c_100 - 1/4*sin(2*x) - e^x + e^x*x + 1/2*x");
  ObjHolder r(Integral("@j[e^(x^2)*d*x]"));
  EXPECT_EQ(ShowExpr(r.get()), "@j[e^x^2*d*x]");
  EXPECT_EQ(Show("@j[2*x*d*x]"), "c_101 + x^2");
}

// A notebook that names only the functions its integrands use is asked for the name of a function
// only when the answer holds it, however many forms the search tried on the way.
class IntegrationNames : public Integration {
 protected:
  void SetUp() override {
    Integration::SetUp();
    Obj** sparse = NewTestMainTheory({{"x"}, {"d", 16, 4}, {"e", 2, 1}, {"sin", 256, 5}, {"ln", 307, 5}});
    std::swap(sparse, main_);
    DisposeObj(sparse);
    MainTheory = main_;
    SetTheoryNotebook(main_, reinterpret_cast<Notebook*>(this));
    Ready();
    PredefHooks().queryNewPredefName = [this](int32_t id) {
      asked.push_back(id);
      char name[32];
      IDToShortName(id, name);
      return MakeVarRef(DeclarePredef(name, id, main_));
    };
  }
  std::vector<int32_t> asked;
};

TEST_F(IntegrationNames, OnlyTheNamesOfTheAnswerAreAskedFor) {
  EXPECT_EQ(Show("@j[sin(x)^2*d*x]"), "-1/4*sin(2*x) + 1/2*x");
  EXPECT_TRUE(asked.empty());
  ObjHolder r(Integral("@j[sin(x)^3*d*x]"));
  EXPECT_TRUE(DifferentiatesBack(r.get(), "sin(x)^3", -3, 3)) << ShowExpr(r.get());
  EXPECT_EQ(asked, std::vector<int32_t>{kPredefCos});
  r.reset(Integral("@j[@%[1 - x^2]*d*x]"));
  EXPECT_TRUE(DifferentiatesBack(r.get(), "@%[1 - x^2]", -1, 1)) << ShowExpr(r.get());
  EXPECT_EQ(asked, (std::vector<int32_t>{kPredefCos, 272}));
  r.reset(Integral("@j[sin(x)/x*d*x]"));
  EXPECT_EQ((*r.get())->type, 'j');
  EXPECT_EQ(asked.size(), 2u);
}

}  // namespace
