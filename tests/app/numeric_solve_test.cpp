// Numeric solving on the program's own start-up (with its Expand and simplifier): the symbolic
// derivative against a difference quotient, roots against the closed form to the last place and
// put back into the equation, and an equation without a real root.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "algebra/definitions.h"
#include "algebra/equiv.h"
#include "algebra/num_solve.h"
#include "core/errors.h"
#include "core/not_built.h"
#include "core/special_reals.h"
#include "expr/leaves.h"
#include "expr/tree_ops.h"
#include "expr_property.h"
#include "expr_text.h"
#include "loop_test_env.h"
#include "numeric/calculate.h"

namespace {

class NumericSolve : public LoopTest {};

struct Env {
  Obj** theory = nullptr;
  Obj** Read(const std::string& text) { return ReadExpr(text, {.encodeNumbers = true, .theory = theory}); }
  // The value of e with x at v.
  double At(Obj** e, double v) {
    ObjHolder x(Read("x")), value(NewReal(v));
    ObjHolder at(SubstAll(DupObj(e), x.get(), value.get()));
    return CalcToReal(at.get());
  }
  // The root of text in x over [lo, hi]; NaN for the undefined leaf.
  double Root(const std::string& text, double lo, double hi) {
    ObjHolder equation(Read(text)), x(Read("x"));
    ObjHolder root(EssentialNumSolve(x.get(), equation.get(), lo, hi));
    if ((*root.get())->type == '?') return oNAN;
    return CalcToReal(root.get());
  }
};

void RunWith(const std::function<void(Env&)>& body) {
  int32_t failures = property::RunOnProgram([&](Obj** theory) {
    Env env;
    env.theory = theory;
    Compile(theory);
    SetTheory(theory);
    int16_t code = oCatchError([&] { body(env); });
    EXPECT_EQ(code, 0) << NotAvailableName();
    oDropError();
  });
  EXPECT_EQ(failures, 0);
}

// Units in the last place between a and b.
double Ulps(double a, double b) {
  if (a == b) return 0;
  return std::fabs(a - b) / (std::nextafter(std::fabs(b), INFINITY) - std::fabs(b));
}

TEST_F(NumericSolve, DerivativeIsTheSymbolicOne) {
  RunWith([](Env& env) {
    ObjHolder x(env.Read("x"));
    for (const char* text : {"x^2 - 2", "cos(x) - x", "e^x - 3", "x^3 - 8 + sin(x)*x"}) {
      ObjHolder g(env.Read(text));
      ObjHolder dg(NumSolveDerivative(g.get(), x.get()));
      for (double at : {0.3, 1.1, 2.5}) {
        double h = 1e-5;
        double difference = (env.At(g.get(), at + h) - env.At(g.get(), at - h)) / (2 * h);
        EXPECT_NEAR(env.At(dg.get(), at), difference, 1e-6 * (1 + std::fabs(difference)))
            << text << " at " << at << ": " << ShowExpr(dg.get());
      }
    }
  });
}

TEST_F(NumericSolve, RootsToTheLastPlace) {
  RunWith([](Env& env) {
    struct Case {
      const char* equation;
      const char* residual;  // left side - right side
      double lo, hi;
      double want;
      double ulps;
    };
    const Case cases[] = {
        {"x^2 = 2", "x^2 - 2", 0, 3, std::sqrt(2.0), 1},
        {"x^2 = 2", "x^2 - 2", 3, 0, std::sqrt(2.0), 1},
        {"x^2 = 3", "x^2 - 3", 0, 3, std::sqrt(3.0), 2},
        {"x^3 = 8", "x^3 - 8", 0, 5, 2, 2},
        {"cos(x) = x", "cos(x) - x", 0, 1, 0.7390851332151607, 2},
        {"e^x = 3", "e^x - 3", 0, 2, std::log(3.0), 2},
    };
    for (const Case& c : cases) {
      double r = env.Root(c.equation, c.lo, c.hi);
      EXPECT_LE(Ulps(r, c.want), c.ulps) << c.equation << " gave " << r;
      ObjHolder residual(env.Read(c.residual));
      EXPECT_NEAR(env.At(residual.get(), r), 0, 1e-14) << c.equation;
    }
    // x^2 = -1 changes sign nowhere; Newton starts at 0, where the derivative is 0, and fails:
    // the root is undefined and no error is raised.
    EXPECT_TRUE(std::isnan(env.Root("x^2 = -1", 0, 3)));
  });
}

}  // namespace
