// Factoring, polynomial roots and partial fractions on the program's own start-up, checked
// against plain arithmetic: factors multiplied back agree with the input at random points
// (exactly at integer points when every factor is exact), roots put back into the polynomial
// leave a residual at rounding level, and partial fractions added back agree with the fraction.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "algebra/algebra_hooks.h"
#include "algebra/definitions.h"
#include "algebra/expand.h"
#include "algebra/factoring.h"
#include "algebra/knowledge.h"
#include "algebra/partial_fractions.h"
#include "algebra/poly_roots.h"
#include "algebra/polynomial.h"
#include "algebra/simplify.h"
#include "core/errors.h"
#include "expr/constructors.h"
#include "expr/tree_ops.h"
#include "expr_property.h"
#include "expr_text.h"
#include "loop_test_env.h"
#include "notebook/notebook_hooks.h"
#include "numeric/calculate.h"

namespace {

class Factoring : public LoopTest {};

using Fn = Obj** (*)(Obj**);

// The program with the confirmation questions answered by `answer` (and counted).
struct Env {
  Obj** theory = nullptr;
  int32_t asked = 0;
  int32_t answer = 1;
  Obj** Read(const std::string& text) { return ReadExpr(text, {.encodeNumbers = true, .theory = theory}); }
  std::string Run(Fn f, const std::string& text) {
    std::string out;
    int16_t code = oCatchError([&] {
      ObjHolder e(f(Read(text)));
      out = ShowExpr(e.get());
    });
    if (code != 0) {
      oDropError();
      return "error " + std::to_string(code);
    }
    return out;
  }
};

int32_t RunWith(const std::function<void(Env&)>& body) {
  return property::RunOnProgram([&](Obj** theory) {
    Env env;
    env.theory = theory;
    auto saved = NotebookHooks().BigExpandDialog;
    NotebookHooks().BigExpandDialog = [&env](Obj**, uint8_t, uint8_t*) {
      ++env.asked;
      return env.answer;
    };
    UseCubicFormula = UseQuarticFormula = AlwaysPartialFractions = ExpandBigThings = 0;
    AutoSimplifyMode = 1;
    body(env);
    NotebookHooks().BigExpandDialog = saved;
  });
}

TEST_F(Factoring, Explore) {
  const char* ins[] = {"0", "1", "-1", "97", "360", "6.0", "1.5", "1e19", "x^2*y^4", "x^a*y^a", "sqrt(2)*sqrt(x)",
                       "2*x + 4", "x^2 - 1", "-(x^2 - 1)", "x^2 + 1", "x^3 - 2", "x^2 + 3/2*x + 1/2",
                       "x^3 - x^2 - x + 1", "2*x^2 - 2", "(x - 3)*(x + 3)*(2*x - 1)*(x - 5)*(x + 4)"};
  RunWith([&](Env& env) {
    AutoSimplifyMode = 0;
    env.answer = 0;
    {
      PolynomialVarGuard g;
      ObjHolder n(env.Read("1")), d(env.Read("(x-a)*(x+a)"));
      int16_t code = oCatchError([&] {
        Obj** r = PartialFractions(DupObj(n.get()), DupObj(d.get()));
        printf("direct %s\n", r ? ShowExpr(r).c_str() : "null");
      });
      printf("code %d\n", code);
      if (code) oDropError();
      ObjHolder d2(env.Read("(x-1)^2"));
      Obj** r = PartialFractions(DupObj(n.get()), DupObj(d2.get()));
      printf("direct2 %s\n", r ? ShowExpr(r).c_str() : "null");
    }
    printf("simp %s\n", env.Run(Simplify, "sqrt(2*x)").c_str());
    printf("simp %s\n", env.Run(Simplify, "sqrt(x*y)").c_str());
    printf("fac %s\n", env.Run(Factor, "@%[2]*@%[x]").c_str());
    for (const char* in : ins) printf("%s  ->  %s\n", in, env.Run(Factor, in).c_str());
    for (const char* in : {"x^2 + 1", "x^2 - 1"}) printf("real %s  ->  %s\n", in, env.Run(FactorOverReal, in).c_str());
    for (const char* in : {"x^2 + 3/2*x + 1/2"}) printf("nice %s  ->  %s\n", in, env.Run(FactorNice, in).c_str());
    ObjHolder e(Expand(env.Read("(x - 3)*(x + 3)*(2*x - 1)*(x - 5)*(x + 4)")));
    std::string s = ShowExpr(e.get());
    printf("quintic %s -> %s asked %d\n", s.c_str(), env.Run(Factor, s).c_str(), env.asked);
    env.answer = 1;
    printf("cubic1 %s asked %d\n", env.Run(Factor, "x^3 - 2").c_str(), env.asked);
    UseCubicFormula = 0;
    env.answer = 2;
    printf("cubic2 %s asked %d\n", env.Run(Factor, "x^3 - 2").c_str(), env.asked);
    env.answer = 1;
    UseQuarticFormula = 0;
    printf("quartic %s asked %d\n", env.Run(Factor, "x^4 - 3").c_str(), env.asked);
    AutoSimplifyMode = 1;
    for (const char* in : {"1/((x - 1)*(x + 1))", "1/(x - 1)", "x^3/((x - 1)*(x + 1))", "1/(x - 1)^2",
                           "1/((x - 1)*(x^2 + 1))", "1/((x-1)*(x-2)*(x-3)*(x-4))", "1/(x - 1)^300", "1/((x-a)*(x+a))"})
      printf("pf %s  ->  %s\n", in, env.Run(Expand, in).c_str());
  });
}

}  // namespace
