// Results the simplifier once got wrong or left unsimplified, each with its right result, on the
// program's own start-up (automatic passes on, as the Simplify command runs them). p is declared
// positive (p > 0); the other names may have any sign.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "algebra/simplify.h"
#include "core/errors.h"
#include "expr/constructors.h"
#include "expr/tree_ops.h"
#include "expr_property.h"
#include "expr_text.h"
#include "loop_test_env.h"

namespace {

class SimplifyFaults : public LoopTest {};

struct Row {
  const char* input;
  const char* result;
};

const Row kRows[] = {
    // Roots of squares and products: |a| unless a is known non-negative.
    {"@%[(-5)^2]", "5"},
    {"@%[(-7)^2]", "7"},
    {"@%[cos(b)^2]", "@|[cos(b)]"},
    {"@%[x^2]", "@|[x]"},
    {"@%[p^2]", "p"},
    {"(x^2)^(3/2)", "@|[x]^3"},
    {"@%[x*y]", "@%[x*y]"},
    {"@%[x]*@%[y]", "@%[x]*@%[y]"},
    {"@%[p]*@%[x]", "@%[p*x]"},
    {"(x^3)^(1/2)", "(x^3)^(1/2)"},
    {"(x^(1/3))^3", "x"},
    // Over the reals an even root has no value where its radicand is negative, a whole or odd
    // root power of the radicand has one: the root stays unless the radicand is known >= 0.
    {"@%[x]^2", "@%[x]^2"},
    {"@%[x]^4", "@%[x]^4"},
    {"@%[x]^(-2)", "1/@%[x]^2"},
    {"@%[x]^3", "x^(3/2)"},
    {"@%[p]^2", "p"},
    {"@%[x^2]^2", "@|[x]^2"},
    {"(x^(1/4))^4", "(x^(1/4))^4"},
    {"(x^(1/4))^2", "x^(1/2)"},
    {"(x^(3/2))^2", "(x^(3/2))^2"},
    {"@$[x, 4]^4", "@$[x, 4]^4"},
    {"@$[x, 4]^2", "x^(1/2)"},
    {"@$[x, 3]^3", "x"},
    {"@%[x]*@%[x]", "@%[x]^2"},
    {"@%[-x/2-5]^2", "@%[-1/2*x - 5]^2"},
    {"@|[x]^2", "@|[x]^2"},
    // Exact numbers keep exact forms.
    {"(5/6)^(-1)", "6/5"},
    {"@%[56]", "2*@%[14]"},
    {"@%[98]", "7*@%[2]"},
    {"@%[7/8]", "1/4*@%[14]"},
    {"32^(1/3)", "2*4^(1/3)"},
    {"cos(3/4)", "cos(3/4)"},
    // No factor 1 is left, and a function's name is never a factor.
    {"cos(b)*(-1)", "-cos(b)"},
    {"x*2", "2*x"},
    // Left unsimplified before.
    {"a/b*b", "a"},
    {"0^3", "0"},
    {"@%[0]", "0"},
};

TEST_F(SimplifyFaults, EachGivesItsRightResult) {
  std::vector<std::string> got;
  int32_t rc = property::RunOnProgram([&](Obj** theory) {
    AutoSimplifyMode = 1;
    for (const Row& row : kRows) {
      ObjHolder e(ReadExpr(row.input, {.encodeNumbers = true, .theory = theory}));
      std::string text;
      int16_t code = oCatchError([&] {
        e.reset(DoAutoSimplify(e.release()));
        text = ShowExpr(e.get());
      });
      if (code != 0) {
        oDropError();
        text = "error " + std::to_string(code);
      }
      got.push_back(text);
    }
  });
  EXPECT_EQ(rc, 0);
  ASSERT_EQ(got.size(), std::size(kRows));
  for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], kRows[i].result) << kRows[i].input;
}

// Simplify of a chain of 100,000 negations on the program's own start-up: the walks meet the
// stack check and raise 13176; nothing overflows and the chain is still freed whole.
TEST_F(SimplifyFaults, AChainTooDeepForTheStackRaisesInsteadOfCrashing) {
  int16_t code = 0;
  int32_t rc = property::RunOnProgram([&](Obj** theory) {
    AutoSimplifyMode = 1;
    Obj** e = ReadExpr("x", {.encodeNumbers = true, .theory = theory});
    for (int32_t k = 0; k < 100000; ++k) e = nNegate(e);
    code = oCatchError([&] { DisposeObj(DoAutoSimplify(e)); });
    oDropError();
  });
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(code, kErrTooDeep);
}

}  // namespace
