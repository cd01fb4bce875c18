// The macro manipulations built so far: factor pairs, reducing a root and completing the
// square, each conclusion checked against plain arithmetic.
#include <cmath>
#include <string>
#include <vector>

#include "algebra/conclusions.h"
#include "algebra/definitions.h"
#include "algebra/equiv.h"
#include "algebra/knowledge.h"
#include "algebra/macro_steps.h"
#include "algebra/simplify.h"
#include "core/effects.h"
#include "core/errors.h"
#include "expr/leaves.h"
#include "expr/theories.h"
#include "expr/tree_ops.h"
#include "expr_text.h"
#include "notebook/command_registry.h"
#include "notebook/commands.h"
#include "notebook/isolate_commands.h"
#include "notebook/macro_commands.h"
#include "notebook/manip_driver.h"
#include "notebook/manip_replay.h"
#include "notebook/manip_steps.h"
#include "notebook/session.h"
#include "notebook_fixture.h"
#include "numeric/calculate.h"

namespace {

class MacroCommands : public NotebookTest {
 protected:
  void SetUp() override {
    NotebookTest::SetUp();
    InstallCommandDispatch();
    InstallManipCommands();
    InstallIsolateCommands();
    InstallMacroCommands();
    RegisterCommand("DoClarify", [](int32_t) { return 0; });
    nb = NewActive();
    UseEngineDefaults();
    AutoSimplifyMode = 0;
    for (const char* name : {"x", "y"}) InsertDeclaration(NewTestDeclaration(name, 2, 0), MainTheory);
    Compile(MainTheory);
    oEffects().alert = [this](int16_t, int16_t code, const char*) {
      alerts.push_back(code);
      return int16_t{1};
    };
  }
  void TearDown() override {
    ResetCommandRegistry();
    KeyMsg.Reset();
    ReplayTable() = oReplayTable{};
    InstallReplaySteps();
    ForgetAdditionalStepData();
    oResetEffects();
    NotebookTest::TearDown();
  }
  int16_t Run(void (*command)(), Obj** part) {
    ZeroTheSel();
    Select(part, kWhole);
    int16_t err = oCatchError([&] { command(); });
    if (err) oDropError();
    return err;
  }
  // The statements after s.
  std::vector<Obj**> After(Obj** s) {
    std::vector<Obj**> out;
    for (int32_t i = (*s)->index + 1; i < (*MainTheory)->count; ++i) out.push_back(SubObj(MainTheory, i));
    return out;
  }
  static double Value(Obj** e, double x) {
    Obj** copy = DupObj(e);
    ObjHolder old(ReadExpr("x", ExprReadOptions{true, MainTheory}));
    ObjHolder value(NewReal(x));
    ObjHolder hold(SubstAll(copy, old.get(), value.get()));
    SetTheory(MainTheory);
    double r = CalcToReal(hold.get());
    SetTheory(nullptr);
    return r;
  }
  Notebook* nb = nullptr;
  std::vector<int16_t> alerts;
};

TEST_F(MacroCommands, FactorPairs) {
  struct Case {
    const char* n;
    std::vector<std::string> pairs;
  } cases[] = {
      {"12", {"12*1", "6*2", "4*3"}},
      {"0", {}},
      {"1", {"1*1"}},
      {"49", {"49*1", "7*7"}},
  };
  for (const Case& c : cases) {
    Obj** s = CompiledStatement(c.n);
    ASSERT_EQ(Run(DoFactorPairs, SubObj(s, 0)), 0) << c.n;
    std::vector<Obj**> made = After(s);
    ASSERT_EQ(made.size(), c.pairs.size()) << c.n;
    for (size_t i = 0; i < made.size(); ++i) {
      Obj** product = SubObj(SubObj(made[i], 0), 1);
      EXPECT_EQ(ShowExpr(product), c.pairs[i]) << c.n;
      EXPECT_EQ(CalcToReal(product), std::stod(c.n));
      EXPECT_EQ((*made[i])->level, (*made[0])->level);
    }
  }
  Obj** x = CompiledStatement("x");
  EXPECT_EQ(Run(DoFactorPairs, SubObj(x, 0)), kErrNotWholeNumber);
  // The largest prime: no divisor is searched for long, none found but itself.
  EXPECT_EQ(NextPairDivisor(2147483647, 2147483647), 0);
  EXPECT_EQ(NextPairDivisor(36, 9), 6);
  EXPECT_EQ(NextPairDivisor(36, 6), 0);
  EXPECT_EQ(FactorPairState().now, 1);
}

TEST_F(MacroCommands, CompleteTheSquare) {
  Obj** s = CompiledStatement("y=x^2+6*x+5");
  ASSERT_EQ(Run(DoCompleteSquare, SubObj(s, 0)), 0);
  EXPECT_TRUE(alerts.empty());
  std::vector<Obj**> made = After(s);
  ASSERT_FALSE(made.empty());
  // Every conclusion keeps the source's left minus right.
  for (Obj** c : made) {
    Obj** e = SubObj(c, 0);
    ASSERT_EQ((*e)->type, '=') << ShowExpr(e);
    for (double x : {-2.5, 0.0, 1.75}) {
      double y = 1.25;
      ObjHolder yv(NewReal(y));
      ObjHolder l(SubstAll(DupObj(SubObj(e, 0)), SubObj(SubObj(s, 0), 0), yv.get()));
      ObjHolder r(SubstAll(DupObj(SubObj(e, 1)), SubObj(SubObj(s, 0), 0), yv.get()));
      EXPECT_NEAR(Value(l.get(), x) - Value(r.get(), x), y - (x * x + 6 * x + 5), 1e-9) << ShowExpr(e);
    }
  }
  Obj** last = SubObj(made.back(), 0);
  EXPECT_EQ(ShowExpr(SubObj(last, 0)), "y") << ShowExpr(last);
  EXPECT_EQ(ShowExpr(SubObj(last, 1)).find("(x + 3)^2") != std::string::npos, true) << ShowExpr(last);
  // No quadratic side: 13299 and no conclusion.
  Obj** t = CompiledStatement("y=x^3+1");
  EXPECT_EQ(Run(DoCompleteSquare, SubObj(t, 0)), kErrNotQuadratic);
  EXPECT_TRUE(After(t).empty());
}

TEST_F(MacroCommands, ReduceRootKeepsTheValue) {
  std::string reduced12;
  for (const char* text : {"y=@%[12]", "y=@%[8*x^2]"}) {
    Obj** s = CompiledStatement(text);
    ASSERT_EQ(Run(DoReduceRoot, SubObj(SubObj(s, 0), 1)), 0) << text;
    std::vector<Obj**> made = After(s);
    ASSERT_FALSE(made.empty()) << text;
    if (std::string(text) == "y=@%[12]") reduced12 = ShowExpr(SubObj(made.back(), 0));
    Obj** e = SubObj(made.back(), 0);
    for (double x : {0.5, 2.0, 3.25})
      EXPECT_NEAR(Value(SubObj(e, 1), x), Value(SubObj(SubObj(s, 0), 1), x), 1e-9) << ShowExpr(e);
  }
  EXPECT_TRUE(alerts.empty());
  EXPECT_EQ(reduced12, "y = 2*@%[3]");
}

}  // namespace
