// Row Reduce on a notebook: the conclusion and its recorded step 39, the replay when the source
// changes, and a selection that is no matrix.
#include <string>

#include "algebra/algebra_hooks.h"
#include "algebra/conclusions.h"
#include "algebra/knowledge.h"
#include "algebra/simplify.h"
#include "algebra/symbolic_matrix.h"
#include "core/effects.h"
#include "core/errors.h"
#include "expr/theories.h"
#include "expr/theory_hooks.h"
#include "expr/tree_ops.h"
#include "expr_text.h"
#include "notebook/commands.h"
#include "notebook/manip_driver.h"
#include "notebook/manip_steps.h"
#include "notebook/matrix_commands.h"
#include "notebook/notebook.h"
#include "notebook/session.h"
#include "notebook_fixture.h"

namespace {

// Runs Row Reduce through the command registry on an active notebook. SetUp installs the dispatch
// and the commands, and TearDown empties the registry again, so that each test starts from the
// same set.
class RowReduceCommand : public NotebookTest {
 protected:
  void SetUp() override {
    NotebookTest::SetUp();
    InstallCommandDispatch();
    InstallManipCommands();
    InstallMatrixCommands();
    nb = NewActive();
    AutoSimplifyMode = 1;
    Session.AutoCasingMode = 0;
    // The two hooks answer no and null, so neither a question about new names nor a looked-up
    // transformation can affect the result.
    TheoryHooks().QueryForNewNames = [] { return false; };
    AlgebraHooks().LookupTransformation = [](Obj**, int32_t) -> Obj** { return nullptr; };
    // Alert codes are gathered in errors and each alert is answered with 1. An empty string at the
    // end shows that no alert came up.
    oEffects().alert = [this](int16_t, int16_t code, const char*) {
      errors += std::to_string(code) + " ";
      return int16_t{1};
    };
  }
  void TearDown() override {
    ResetCommandRegistry();
    KeyMsg.Reset();
    ForgetAdditionalStepData();
    NotebookTest::TearDown();
  }
  Obj** Stmt(const char* text) {
    Obj** s = NewTestStatement('A', 0);
    AppendProp(s, MainTheory);
    SetObj(s, 0, ReadExpr(text, ExprReadOptions{true, MainTheory}));
    return s;
  }
  // n counts from 0 at the first statement, so Statement(1) is the one after the source.
  Obj** Statement(int32_t n) { return SubObj(MainTheory, FirstProp(MainTheory) + n); }
  int32_t Statements() { return (*MainTheory)->count - FirstProp(MainTheory); }
  static std::string Expr(Obj** s) { return ShowExpr(SubObj(s, 0)); }
  void Idle(int32_t turns) {
    for (int32_t i = 0; i < turns; i++) nb->background();
  }

  Notebook* nb = nullptr;
  std::string errors;
};

TEST_F(RowReduceCommand, ConcludesTheReducedMatrixAndReplaysIt) {
  Obj** a = Stmt("[1, 2; 4, 5]");
  Select(SubObj(a, 0), kWhole);
  EXPECT_EQ(RunCommand("DoRowEchelon", 0), 0);
  ASSERT_EQ(errors, "");
  ASSERT_EQ(Statements(), 2);
  Obj** c = Statement(1);
  ASSERT_EQ((*c)->type, 'C');
  // Row 2 minus 4 times row 1 gives 4 - 4 = 0 and 5 - 8 = -3.
  EXPECT_EQ(Expr(c), "[1, 2; 4, 5] = [1, 2; 0, -3]");
  StepRecord* s = StepOf(StepAt(c, StepCount(c) - 1));
  EXPECT_EQ(s->head.code, kStepRowReduce);
  EXPECT_EQ(s->kind, 1);

  // Typing 8 over the 4 replays the step.
  ZeroTheSel();
  // The matrix entries lie row by row in slots 0 to 3, so slot 2 is the 4.
  Select(SubObj(SubObj(a, 0), 2), kWhole);
  nb->keystroke('8');
  ASSERT_EQ(errors, "");
  EXPECT_EQ(Expr(a), "[1, 2; #8, 5]");
  // The replay is background work: the conclusion is brought up to date during these turns, not by
  // the keystroke.
  Idle(2);
  // Now 8 times row 1 is subtracted: 8 - 8 = 0 and 5 - 16 = -11.
  EXPECT_EQ(Expr(c), "[1, 2; #8, 5] = [1, 2; 0, -11]");
  EXPECT_EQ(EqData(c)->error, 0);
}

TEST_F(RowReduceCommand, ParenthesesCountAsTheirMatrixAndAnythingElseIsLeft) {
  Obj** a = Stmt("@([[0, 1; 3, 4]]");
  Select(SubObj(a, 0), kWhole);
  RunCommand("DoRowEchelon", 0);
  ASSERT_EQ(errors, "");
  ASSERT_EQ(Statements(), 2);
  Obj** equation = SubObj(Statement(1), 0);
  ASSERT_EQ((*equation)->type, '=');
  // The first row starts with 0, so the rows trade places. The leading 3 is kept and not scaled to
  // 1.
  EXPECT_EQ(ShowExpr(SubObj(equation, 1)), "[3, 4; 0, 1]");
  ZeroTheSel();
  Obj** b = Stmt("x + 1");
  Select(SubObj(b, 0), kWhole);
  RunCommand("DoRowEchelon", 0);
  EXPECT_EQ(errors, "");
  // The third statement is x + 1 itself; the command added nothing and raised no alert.
  EXPECT_EQ(Statements(), 3);
}

}  // namespace
