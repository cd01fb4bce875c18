// Live derivations driven the way a user drives them: manipulation commands and typed keys go
// through the command dispatcher and the keystroke table, and conclusions replay in idle turns.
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
#include "notebook/command_registry.h"
#include "notebook/commands.h"
#include "commands/install_commands.h"
#include "notebook/manip_driver.h"
#include "notebook/manip_replay.h"
#include "notebook/manip_steps.h"
#include "commands/matrix_commands.h"
#include "notebook/notebook.h"
#include "notebook/session.h"
#include "notebook/undo.h"
#include "notebook_driver.h"
#include "notebook_fixture.h"

namespace {

constexpr int32_t kSimplifyCommand = 0x7001;
constexpr int32_t kUndoCommand = 0x6111;
constexpr int32_t kReManipulateAllCommand = 0x7522;

class LiveReplayTest : public NotebookTest {
 protected:
  void SetUp() override {
    NotebookTest::SetUp();
    InstallCommandDispatch();
    InstallManipCommands();
    nb = NewActive();
    AutoSimplifyMode = 1;
    Session.AutoCasingMode = 0;
    TheoryHooks().QueryForNewNames = [] { return false; };
    AlgebraHooks().LookupTransformation = [](Obj**, int32_t) -> Obj** { return nullptr; };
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
  Obj** Statement(int32_t n) { return SubObj(MainTheory, FirstProp(MainTheory) + n); }
  int32_t Statements() { return (*MainTheory)->count - FirstProp(MainTheory); }
  static std::string Expr(Obj** s) { return ShowExpr(SubObj(s, 0)); }
  void Idle(int32_t turns) {
    for (int32_t i = 0; i < turns; i++) nb->background();
  }

  Notebook* nb = nullptr;
  std::string errors;  // codes of the error dialogs shown
};

TEST_F(LiveReplayTest, TypingOverASourceReplaysItsConclusionAndUndoReplaysBack) {
  Obj** a = Stmt("x + 0 = y");
  Select(SubObj(SubObj(a, 0), 0), kWhole);
  tUserCommand(kSimplifyCommand);
  ASSERT_EQ(errors, "");
  Obj** c = Statement(1);
  ASSERT_EQ((*c)->type, 'C');
  EXPECT_EQ(Expr(c), "x = y");

  ZeroTheSel();
  Select(SubObj(SubObj(SubObj(a, 0), 0), 0), kWhole);
  nb->keystroke('z');
  ASSERT_EQ(errors, "");
  EXPECT_EQ(Expr(a), "z + 0 = y");
  EXPECT_TRUE(EqFlags(c) & kEquationOutOfDate);
  Idle(2);
  EXPECT_EQ(Expr(c), "z = y");
  EXPECT_EQ(EqData(c)->error, 0);
  EXPECT_FALSE(EqFlags(c) & kEquationOutOfDate);

  // The replay kept the typing undoable.
  tUserCommand(kUndoCommand);
  ASSERT_EQ(errors, "");
  EXPECT_EQ(Expr(a), "x + 0 = y");
  Idle(2);
  EXPECT_EQ(Expr(c), "x = y");
  EXPECT_EQ(EqData(c)->error, 0);
  EXPECT_TRUE(nb->reManipQueue.empty());
}

TEST_F(LiveReplayTest, ReManipulateAllCommandQueuesOutOfDateConclusions) {
  Obj** a = Stmt("x + 0 = y");
  Select(SubObj(SubObj(a, 0), 0), kWhole);
  tUserCommand(kSimplifyCommand);
  ASSERT_EQ(errors, "");
  Obj** c = Statement(1);
  ZeroTheSel();
  // Out of date but not queued, as when replay on change is off.
  SetObj(a, 0, ReadExpr("w + 0 = y", ExprReadOptions{true, MainTheory}));
  EqData(c)->flags |= kEquationOutOfDate;
  EXPECT_TRUE(nb->reManipQueue.empty());
  tUserCommand(kReManipulateAllCommand);
  ASSERT_EQ(errors, "");
  EXPECT_EQ(nb->reManipQueue.size(), 1u);
  Idle(1);
  EXPECT_EQ(Expr(c), "w = y");
}

// Row Reduce: the conclusion and its step 39 (kind 1), replayed when the source changes; a
// matrix in parentheses counts as the matrix; anything else is refused in words and left as it was.
TEST_F(LiveReplayTest, RowReduceConcludesTheReducedMatrixAndReplaysIt) {
  InstallMatrixCommands();
  Obj** a = Stmt("[1, 2; 4, 5]");
  Select(SubObj(a, 0), kWhole);
  EXPECT_EQ(RunCommand("DoRowEchelon", 0), 0);
  ASSERT_EQ(errors, "");
  ASSERT_EQ(Statements(), 2);
  Obj** c = Statement(1);
  ASSERT_EQ((*c)->type, 'C');
  EXPECT_EQ(Expr(c), "[1, 2; 4, 5] = [1, 2; 0, -3]");
  StepRecord* s = StepOf(StepAt(c, StepCount(c) - 1));
  EXPECT_EQ(s->head.code, kStepRowReduce);
  EXPECT_EQ(s->kind, 1);

  // Typing 8 over the 4 replays the step.
  ZeroTheSel();
  Select(SubObj(SubObj(a, 0), 2), kWhole);
  nb->keystroke('8');
  ASSERT_EQ(errors, "");
  EXPECT_EQ(Expr(a), "[1, 2; #8, 5]");
  Idle(2);
  // The conclusion's copy of the source holds the 8 as a number, as a compile makes it.
  EXPECT_EQ(Expr(c), "[1, 2; 8, 5] = [1, 2; 0, -11]");
  EXPECT_EQ(EqData(c)->error, 0);
}

TEST_F(LiveReplayTest, RowReduceTakesAMatrixInParenthesesAndLeavesAnythingElse) {
  InstallMatrixCommands();
  Obj** a = Stmt("@([[0, 1; 3, 4]]");
  Select(SubObj(a, 0), kWhole);
  RunCommand("DoRowEchelon", 0);
  ASSERT_EQ(errors, "");
  ASSERT_EQ(Statements(), 2);
  Obj** equation = SubObj(Statement(1), 0);
  ASSERT_EQ((*equation)->type, '=');
  EXPECT_EQ(ShowExpr(SubObj(equation, 1)), "[3, 4; 0, 1]");
  ZeroTheSel();
  Obj** b = Stmt("x + 1");
  Select(SubObj(b, 0), kWhole);
  EXPECT_EQ(oCatchError([] { RunCommand("DoRowEchelon", 0); }), kErrNotAMatrix);
  EXPECT_EQ(Statements(), 3);
  EXPECT_EQ(Expr(b), "x + 1");
}

// A step that asks the large-expansion question twice (the first time offering the numeric
// choice) and simplifies only after the answers 2 then 1; replayed, it gets the same answers.
uint8_t rememberFirst = 0, rememberSecond = 0;
Obj** AskingStep(Obj** part) {
  int32_t first = AskConfirmation(part, &rememberFirst, 1);
  int32_t second = AskConfirmation(part, &rememberSecond, 0);
  return first == 2 && second == 1 ? SimplifyManip(part) : part;
}

TEST(BigExpandScript, AnswersComeFromTheScriptAndReplayWithoutAsking) {
  rememberFirst = rememberSecond = 0;
  NotebookDriver d;
  InstallCommandDispatch();
  InstallManipCommands();
  RegisterCommand("DoFactor", [](CommandContext&) {
    SingleManipulate(AskingStep, 7);
    return 0;
  });
  ReplayTable().step[7] = AskingStep;
  NotebookDriver::CommandDispatcher() = [](int32_t code) { tUserCommand(code); };
  NotebookDriver::KeyDispatcher() = [](int32_t key) { WorkingNotebook()->keystroke(key); };
  bool ok = d.Run(
      "new\n"
      "answer declare 3 0\n"
      "assume x + 0 = y\n"
      "select 0.0.0 whole\n"
      "answer expand 3\n"
      "answer expand 1 remember\n"
      "cmd 0x7007\n"
      "steps\n"
      "log\n"
      // Typing w over x: the replay answers from the record, so no dialog may open.
      "select 1.0.0 whole\n"
      "select 0.0.0.0 whole\n"
      "key 119\n"
      "idle 2\n"
      "tree\n"
      "steps\n"
      "log\n");
  NotebookDriver::CommandDispatcher() = nullptr;
  NotebookDriver::KeyDispatcher() = nullptr;
  ReplayTable().step[7] = nullptr;
  ResetCommandRegistry();
  KeyMsg.Reset();
  EXPECT_TRUE(ok) << d.failure() << d.output();
  EXPECT_EQ(rememberFirst, 0);
  EXPECT_EQ(rememberSecond, 1);
  const std::string& out = d.output();
  // Answers 2 then 1 are recorded as 2 + (1 << 2), with their number, 2 (kAnswersCounted).
  const char* recorded = "== steps\n1 error 0 F0x04\n 1023 1 1 0 0 : 0\n 7 1 1 163846 0 : 15618 0 11010 -1 65535 65535\n";
  size_t first = out.find(recorded);
  ASSERT_NE(first, std::string::npos) << out;
  size_t replayed = out.find("== tree\nA L0 F0x30 w + 0 = y\nC L1 F0x10 w = y\n");
  ASSERT_NE(replayed, std::string::npos) << out;
  EXPECT_NE(out.find(recorded, replayed), std::string::npos) << out;
  EXPECT_NE(out.find("== log\nbeep\ndialog 819 numeric 1\nbeep\ndialog 819 numeric 0\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("dialog 819", replayed), std::string::npos) << out;
}

}  // namespace
