// Factor Selected Terms on the program's own start-up: the chosen terms of a sum, gathered and
// factored as one group, leave a sum that agrees with the input at random points, whatever
// places the terms had and whatever signs they carry.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "algebra/simplify.h"
#include "commands/factor_commands.h"
#include "core/errors.h"
#include "expr/obj.h"
#include "expr/tree_ops.h"
#include "expr_property.h"
#include "expr_text.h"
#include "loop_test_env.h"

namespace {

class FactorSelect : public LoopTest {};

TEST_F(FactorSelect, GroupedTermsFactorAndAgreeAtRandomPoints) {
  struct Row {
    const char* in;
    std::vector<int32_t> terms;
    const char* out;
  };
  const Row rows[] = {
      // A run at the front, a run at the end, and the whole sum.
      {"2*x + 4*y + z", {0, 1}, "2*(x + 2*y) + z"},
      {"z + x^2 - 1", {1, 2}, "z + (x + 1)*(x - 1)"},
      {"6*x + 9*y", {0, 1}, "3*(2*x + 3*y)"},
      // Terms apart: the later ones move to the first one's place, the others keep their order.
      {"2*x + z + 4*y", {0, 2}, "2*(x + 2*y) + z"},
      {"a*x + b + a*y + x*y + a*z", {0, 2, 4}, "a*(x + y + z) + b + x*y"},
      {"b + x^2 + y - 9", {1, 3}, "b + (x + 3)*(x - 3) + y"},
      // A negated term keeps its sign inside the group.
      {"3*x + z - 6*y", {0, 2}, "3*(x - 2*y) + z"},
  };
  int32_t rc = property::RunOnProgram([&](Obj** theory) {
    property::StepEnv env;
    env.theory = theory;
    AutoSimplifyMode = 1;
    for (const Row& r : rows) {
      SCOPED_TRACE(r.in);
      ObjHolder in(env.Read(r.in));
      ObjHolder out;
      int16_t code = oCatchError([&] { out.reset(FactorTermsOf(DupObj(in.get()), r.terms)); });
      ASSERT_EQ(code, 0);
      EXPECT_EQ(ShowExpr(out.get()), r.out);
      EXPECT_EQ(property::AgreeAtPoints(theory, in.get(), out.get(), 7), "");
    }
  });
  EXPECT_EQ(rc, 0);
}

}  // namespace
