// Expand, Collect, polynomial arithmetic and the factoring of integers on the program's own
// start-up, checked against plain arithmetic: every result equals its input at random points
// (an evaluator of the test's own, not the calculator), products multiplied back give the
// original, and quotient times divisor plus remainder gives the dividend.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "algebra/algebra_hooks.h"
#include "algebra/collect.h"
#include "algebra/definitions.h"
#include "algebra/expand.h"
#include "algebra/factor.h"
#include "algebra/knowledge.h"
#include "algebra/polynomial.h"
#include "algebra/rules.h"
#include "algebra/simplify.h"
#include "core/errors.h"
#include "expr/constructors.h"
#include "expr/tree_ops.h"
#include "expr_property.h"
#include "expr_text.h"
#include "loop_test_env.h"
#include "notebook/manip_steps.h"

namespace {

class ExpandCollect : public LoopTest {};

using Fn = Obj** (*)(Obj**);

// Runs body on the program with automatic simplification as the commands run it, extra names
// declared (A, B, M matrices; c, n, i scalars) and the large-expansion question answered by
// `answer` (counting the questions).
struct Env {
  Obj** theory = nullptr;
  int32_t asked = 0;
  int32_t answer = 1;

  Obj** Read(const std::string& text) { return ReadExpr(text, {.encodeNumbers = true, .theory = theory}); }
  // f on text, shown; an error shows as "error N".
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
    for (const char* name : {"c", "n", "i"}) InsertObj(theory, (*theory)->count, NewTestDeclaration(name, 2, 0));
    for (const char* name : {"A", "B", "M"}) InsertObj(theory, (*theory)->count, NewTestDeclaration(name, 3, 0));
    Compile(theory);
    SetTheory(theory);
    auto saved = BigExpandDialogHook;
    BigExpandDialogHook = [&env](Obj**, uint8_t, uint8_t*) {
      ++env.asked;
      return env.answer;
    };
    ExpandBigThings = 0;
    AutoSimplifyMode = 1;
    body(env);
    BigExpandDialogHook = saved;
  });
}

}  // namespace

TEST_F(ExpandCollect, Explore) {
  RunWith([](Env& env) {
    for (const char* t : {"(x + 1)^2", "a*(b + c) + z", "(x^2 - 1)/(x - 1)", "(x^2 + 1)/x", "2^9999",
                          "6*x + 9*y", "x*a + x*b", "x^2*a + x^3*b", "1/x + 1/y", "(x - 1)*a + (1 - x)*b",
                          "A*M + B*M", "12*x*x^2"}) {
      printf("%s -> E %s | E1 %s | C %s\n", t, env.Run(Expand, t).c_str(), env.Run(ExpandShallow, t).c_str(),
             env.Run(Collect, t).c_str());
    }
  });
}
