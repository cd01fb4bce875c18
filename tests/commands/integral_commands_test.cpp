// Integrate by Parts and Integrate by Substitution on a notebook: the rewrites, where the
// selection must lie, the new name and when it is declared, and the replay of a recorded step
// after its source changed.
#include <string>
#include <vector>

#include "algebra/derivative.h"
#include "algebra/knowledge.h"
#include "algebra/simplify.h"
#include "core/effects.h"
#include "core/errors.h"
#include "expr/theories.h"
#include "expr/tree_ops.h"
#include "expr/variables.h"
#include "expr_text.h"
#include "commands/integral_commands.h"
#include "notebook/manip_replay.h"
#include "notebook/manip_steps.h"
#include "notebook/selection.h"
#include "notebook/session.h"
#include "notebook_fixture.h"

namespace {

// Runs integration by parts and by substitution on integrals read from text, and compares the
// conclusion placed after each source. Run selects parts by their paths of child indices, calls
// the command and returns the error it raised; After then finds the new row, or null when none was
// made. Automatic simplification stays off, so the expected texts show the bare rewrite. The
// install calls in SetUp come before any command or replay, and TearDown empties the replay
// entries and drops the recorded step data again.
class IntegralCommands : public NotebookTest {
 protected:
  void SetUp() override {
    NotebookTest::SetUp();
    NewActive();
    UseEngineDefaults();
    InstallDerivatives();
    InstallIntegralCommands();
    for (const char* name : {"x", "y"}) InsertDeclaration(NewTestDeclaration(name, 2, 0), MainTheory);
    InsertDeclaration(NewTestDeclaration("d", 4, 16), MainTheory);
    InsertDeclaration(NewTestDeclaration("e", 1, 2), MainTheory);
    InsertDeclaration(NewTestDeclaration("sin", 5, 256), MainTheory);
    InsertDeclaration(NewTestDeclaration("cos", 5, 257), MainTheory);
    oEffects().alert = [this](int16_t, int16_t code, const char*) -> int16_t {
      alerts.push_back(code);
      return 1;
    };
    AutoSimplifyMode = 0;
  }
  void TearDown() override {
    ReplayTable().ReIntByParts = nullptr;
    ReplayTable().ReIntByUSub = nullptr;
    ForgetAdditionalStepData();
    // The alert handler holds a pointer to this fixture and must not outlive it.
    oResetEffects();
    NotebookTest::TearDown();
  }
  // A new assumption holding text; returns it.
  Obj** Source(const std::string& text) { return CompiledStatement(text.c_str()); }
  static Obj** At(Obj** s, std::vector<int32_t> path) { return PartAt(s, path); }
  // Runs command on the parts selected; the error it raised (0 none) and the statement after s.
  int16_t Run(void (*command)(CommandContext&), Obj** s, std::vector<std::vector<int32_t>> parts) {
    // Clearing before and after keeps runs independent; an empty list of parts runs the command
    // with nothing selected.
    ZeroTheSel();
    for (const auto& p : parts) Select(At(s, p), kWhole);
    const int16_t err = oCatchError([&] { command(Here()); });
    ZeroTheSel();
    return err;
  }
  // A missing row gives "(none)", so a command that made nothing shows up as a failed comparison
  // and not as a null access.
  static std::string Expr(Obj** s) { return s ? ShowExpr(SubObj(s, 0)) : "(none)"; }

  std::vector<int16_t> alerts;
};

TEST_F(IntegralCommands, ByPartsMakesTheSelectedFactorsU) {
  Obj** s = Source("@j[x*e^x*d*x]");
  // Path 0, 0 is the integrand's first factor, x. It becomes u and the remaining e^x*d*x becomes
  // dv, giving u*v minus the integral of v du.
  ASSERT_EQ(Run(DoIntegrateByParts, s, {{0, 0}}), 0);
  // Automatic simplification is off: the 1 left in the selection's place stays.
  EXPECT_EQ(Expr(After(s)), "@j[x*e^x*d*x] = x*@j[1*e^x*d*x] - @j[@j[1*e^x*d*x]*(d*x)]");
  StepRecord* step = StepOf(StepAt(After(s), StepCount(After(s)) - 1));
  EXPECT_EQ(step->head.code, kStepIntByParts);
  EXPECT_EQ(step->data[step->count - 1], -5);
  // A definite integral: the evaluation between the limits minus the integral with them.
  Obj** definite = Source("@j[x*e^x*d*x, 0, 1]");
  // The limits 0 and 1 go to the evaluation and to the outer integral; the inner integral that
  // stands for v stays indefinite.
  ASSERT_EQ(Run(DoIntegrateByParts, definite, {{0, 0}}), 0);
  EXPECT_EQ(Expr(After(definite)),
            "@j[x*e^x*d*x, 0, 1] = @)[x*@j[1*e^x*d*x], x = 0, x = 1] - @j[@j[1*e^x*d*x]*(d*x), 0, 1]");
}

TEST_F(IntegralCommands, ByPartsSelectionsMustBeFactorsOfOneIntegrand) {
  Obj** sum = Source("@j[(x + 1)*e^x*d*x]");
  // The path leads to the x inside x + 1, a term of a factor and not a factor of the integrand.
  EXPECT_EQ(Run(DoIntegrateByParts, sum, {{0, 0, 0}}), kErrByPartsShape);
  Obj** two = Source("@j[x*e^x*d*x] + @j[y*e^y*d*y]");
  // Here each selected part is a proper factor, but of two different integrals. An empty selection
  // gets the same code.
  EXPECT_EQ(Run(DoIntegrateByParts, two, {{0, 0, 0}, {1, 0, 0}}), kErrByPartsSelection);
  EXPECT_EQ(Run(DoIntegrateByParts, two, {}), kErrByPartsSelection);
  EXPECT_EQ(After(two), nullptr);
}

TEST_F(IntegralCommands, SubstitutionWritesTheIntegralInANewName) {
  Obj** s = Source("@j[2*x*cos(x^2)*d*x]");
  // Path 0, 2, 1 goes to the integrand, its third factor cos(x^2) and that call's argument. With u
  // = x^2, du is 2*x*dx, which uses up the factors 2 and x.
  ASSERT_EQ(Run(DoIntegrateByUSub, s, {{0, 2, 1}}), 0);
  EXPECT_EQ(Expr(After(s)), "@j[2*x*cos(x^2)*d*x] = @)[@j[cos(u)*d*u], u = x^2]");
  EXPECT_NE(NameLookup(MainTheory, "u"), nullptr);
  StepRecord* step = StepOf(StepAt(After(s), StepCount(After(s)) - 1));
  EXPECT_EQ(step->head.code, kStepIntByUSub);
}

TEST_F(IntegralCommands, SubstitutionTakesTheFirstFreeName) {
  for (const char* name : {"u", "v", "w"}) InsertDeclaration(NewTestDeclaration(name, 2, 0), MainTheory);
  Obj** s = Source("@j[(u + v + w)*2*x*cos(x^2)*d*x]");
  // The extra leading factor moves the cosine to index 3. With u, v and w taken, the new name is
  // r.
  ASSERT_EQ(Run(DoIntegrateByUSub, s, {{0, 3, 1}}), 0);
  EXPECT_EQ(Expr(After(s)), "@j[(u + v + w)*2*x*cos(x^2)*d*x] = @)[@j[(u + v + w)*cos(r)*d*r], r = x^2]");
}

TEST_F(IntegralCommands, AFailedSubstitutionMakesNothing) {
  Obj** s = Source("@j[sin(x^2)*d*x]");
  // Without a factor x to go into du, an x would remain beside the new variable, so the rewrite is
  // refused.
  EXPECT_EQ(Run(DoIntegrateByUSub, s, {{0, 0, 1}}), kErrSubstitution);
  EXPECT_EQ(After(s), nullptr);
  // The new name is declared only when the substitution succeeds.
  EXPECT_EQ(NameLookup(MainTheory, "u"), nullptr);
}

// Each command's conclusion is derived again from its recorded paths when its source changes.
TEST_F(IntegralCommands, RecordedStepsReplayAfterTheSourceChanges) {
  Obj** parts = Source("@j[x*e^x*d*x]");
  ASSERT_EQ(Run(DoIntegrateByParts, parts, {{0, 0}}), 0);
  Obj** sub = Source("@j[2*x*cos(x^2)*d*x]");
  ASSERT_EQ(Run(DoIntegrateByUSub, sub, {{0, 2, 1}}), 0);
  // Both edits keep the shape of the integrand, so the recorded paths still lead to the factor x
  // and to the argument x^2.
  SetObj(parts, 0, ReadExpr("@j[x*sin(x)*d*x]", ExprReadOptions{true, MainTheory}));
  SetObj(sub, 0, ReadExpr("@j[2*x*sin(x^2)*d*x]", ExprReadOptions{true, MainTheory}));
  Compile(MainTheory);
  for (Obj** s : {parts, sub}) {
    EqData(After(s))->flags |= kEquationOutOfDate;
    EXPECT_TRUE(ReManipulateInstant(After(s)));
  }
  EXPECT_EQ(Expr(After(parts)), "@j[x*sin(x)*d*x] = x*@j[1*sin(x)*d*x] - @j[@j[1*sin(x)*d*x]*(d*x)]");
  // By now u is declared, yet the replay uses it again and does not move on to the next free name.
  EXPECT_EQ(Expr(After(sub)), "@j[2*x*sin(x^2)*d*x] = @)[@j[sin(u)*d*u], u = x^2]");
}

}  // namespace
