// Calculating definite integrals written as trees: closed forms, the errors of an integral
// without a variable or limits, nested integrals with the tolerance of their level, and the
// variable's temporary value on every way out.
#include <cmath>
#include <string>
#include <vector>

#include "algebra/calc_operators.h"
#include "calculus_fixture.h"
#include "core/effects.h"
#include "core/special_reals.h"
#include "numeric/calc_state.h"
#include "numeric/value_stack.h"

namespace {

class CalcIntegral : public CalculusTest {
 protected:
  void SetUp() override {
    CalculusTest::SetUp();
    InsertObj(main_, (*main_)->count, NewTestDeclaration("inf", 1, 3));
    Ready();
    InstallCalcOperators();
    CalcHooks().NumIntPrefs = [this](int32_t* levels, double tolerances[3]) {
      levelsSeen_.push_back(integralrecursion);
      *levels = 43;
      tolerances[0] = 1e-8;
      tolerances[1] = 1e-4;
      tolerances[2] = 1e-2;
      return true;
    };
  }
  void TearDown() override {
    oResetEffects();
    CalcHooks().NumIntPrefs = nullptr;
    CalculusTest::TearDown();
  }
  double Real(const std::string& text) {
    ObjHolder e(Bound(text));
    double x = oNAN;
    int16_t code = oCatchError([&] { x = CalcToReal(e.get()); });
    EXPECT_EQ(code, 0) << text;
    oDropError();
    return x;
  }
  int16_t Error(const std::string& text, std::string* shown = nullptr) {
    ObjHolder e(Bound(text));
    int16_t code = oCatchError([&] { CalcToReal(e.get()); });
    if (shown) *shown = ErrorObj ? ShowExpr(ErrorObj) : "";
    oDropError();
    ResetErrorNObj();
    return code;
  }
  bool HasTemp(const char* name) {
    ObjHolder v(Bound(name));
    return (GetVarKnowledge(v.get())->flags & kKnowTemporary) != 0;
  }
  std::vector<int32_t> levelsSeen_;
};

TEST_F(CalcIntegral, ClosedForms) {
  const double pi = std::acos(-1.0);
  struct Case {
    const char* text;
    double want;
    double relative;
  };
  const Case cases[] = {
      {"@j[x^2*d*x, 0, 1]", 1.0 / 3, 1e-8},
      {"@j[sin(x)*d*x, 0, pi]", 2, 1e-8},
      {"@j[1/(1 + x^2)*d*x, 0, 1]", pi / 4, 1e-8},
      {"@j[cos(x)*d*x, 0, 100]", std::sin(100.0), 1e-8},
      {"@j[x^(-2)*d*x, 1, inf]", 1, 1e-8},
      {"@j[e^(-x)*d*x, 0, inf]", 1, 1e-8},
      {"@j[e^(-x^2)*d*x, -inf, inf]", std::sqrt(pi), 1e-8},
      {"@j[1/(1 + x^2)*d*x, -inf, inf]", pi, 1e-8},
      {"@j[@|[x - 1]*d*x, 0, 2]", 1, 1e-7},
      {"@j[ln(x)*d*x, 0, 1]", -1, 1e-7},
      {"@j[x^(-1/2)*d*x, 0, 1]", 2, 1e-7},
      {"@j[sin(x)/x*d*x, -1, 1]", 1.892166140734366, 1e-8},
      {"@j[x^2*d*x, 1, 0]", -1.0 / 3, 1e-8},
      {"@j[1*d*x, 5, 5]", 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(Real(c.text), c.want, c.relative * std::fabs(c.want)) << c.text;
    EXPECT_FALSE(HasTemp("x")) << c.text;
  }
}

// A declared differential only scales the integrand's values: the integral is the same.
TEST_F(CalcIntegral, DeclaredDifferentialDividesOut) {
  Assume("d*x = 0.25");
  Ready();
  EXPECT_NEAR(Real("@j[x^3*d*x, 0, 2]"), 4.0, 4e-8);
}

TEST_F(CalcIntegral, ErrorsShowTheIntegral) {
  std::string shown;
  EXPECT_EQ(Error("@j[x^2, 0, 1]", &shown), kErrNoIntegralVar);
  EXPECT_EQ(shown, "@j[x^2, 0, 1]");
  EXPECT_EQ(Error("@j[x^2*d*x, 0]", &shown), kErrCannotEvaluate);
  EXPECT_EQ(shown, "@j[x^2*d*x, 0]");
  EXPECT_EQ(Error("@j[x^2*d*x]"), kErrCannotEvaluate);
  // An undefined limit gives an undefined value, not an error.
  EXPECT_TRUE(std::isnan(Real("@j[x^2*d*x, 0, ?]")));
}

// The inner integral is calculated at nesting level 2 (factor 1e-4), and the level comes back to
// 1 afterwards, also when the inner integrand fails.
TEST_F(CalcIntegral, NestedIntegralUsesItsLevel) {
  EXPECT_NEAR(Real("@j[@j[x*y*d*y, 0, 1]*d*x, 0, 1]"), 0.25, 1e-6);
  ASSERT_FALSE(levelsSeen_.empty());
  EXPECT_EQ(levelsSeen_.front(), 1);
  for (size_t i = 1; i < levelsSeen_.size(); ++i) EXPECT_EQ(levelsSeen_[i], 2);
  EXPECT_EQ(integralrecursion, 1);
  EXPECT_EQ(Error("@j[@j[f(y)*d*y, 0, 1]*d*x, 0, 1]"), 13223);
  EXPECT_EQ(integralrecursion, 1);
  EXPECT_FALSE(HasTemp("x"));
  EXPECT_FALSE(HasTemp("y"));
}

TEST_F(CalcIntegral, CancelLeavesNoTemporaryValue) {
  int32_t breaths = 0;
  oEffects().breath = [&] {
    if (++breaths == 40) oError(kErrCancel);
  };
  EXPECT_EQ(Error("@j[@j[x*y*d*y, 0, 1]*d*x, 0, 1]"), kErrCancel);
  oEffects().breath = nullptr;
  EXPECT_FALSE(HasTemp("x"));
  EXPECT_FALSE(HasTemp("y"));
  EXPECT_EQ(integralrecursion, 1);
  // A value the variable had before comes back.
  ObjHolder x(Bound("x"));
  SetTempValue(x.get(), 7.0);
  EXPECT_NEAR(Real("@j[x*d*x, 0, 1] + x"), 7.5, 1e-9);
  EXPECT_TRUE(HasTemp("x"));
  ResetTempValue(x.get());
}

}  // namespace
