// The replay of a recorded numeric solve in a notebook: the root found again when the equation
// changes, the range statement put right, an equation without a root, the graph's update through
// its seam, and Solve Numerically, which only says it is not available.
#include <cmath>
#include <string>
#include <vector>

#include "algebra/calc_operators.h"
#include "algebra/conclusions.h"
#include "algebra/derivative.h"
#include "algebra/knowledge.h"
#include "core/effects.h"
#include "core/errors.h"
#include "expr/theories.h"
#include "expr/theory_hooks.h"
#include "expr/variables.h"
#include "expr/tree_ops.h"
#include "expr_text.h"
#include "notebook/manip_replay.h"
#include "notebook/manip_steps.h"
#include "notebook/notebook.h"
#include "commands/num_solve_commands.h"
#include "notebook/session.h"
#include "notebook_fixture.h"
#include "numeric/calculate.h"

namespace {

class NumSolveReplay : public NotebookTest {
 protected:
  void SetUp() override {
    NotebookTest::SetUp();
    nb = NewActive();
    UseEngineDefaults();
    InstallDerivatives();
    InstallCalcOperators();
    InstallNumSolveCommands();
    InsertDeclaration(NewTestDeclaration("x", 2, 0), MainTheory);
    oEffects().alert = [this](int16_t, int16_t code, const char*) -> int16_t {
      alerts.push_back(code);
      return 1;
    };
  }
  void TearDown() override {
    NumSolveSeam() = oNumSolveSeam{};
    ReplayTable().ReNumSolve = nullptr;
    ForgetAdditionalStepData();
    oResetEffects();
    NotebookTest::TearDown();
  }
  static Obj** Stmt(const char* text) { return CompiledStatement(text); }
  // A conclusion x = 0 recording a numeric solve of equation over range, with more sources
  // after those two when given.
  Obj** Solved(Obj** equation, Obj** range, const std::vector<Obj**>& more = {}) {
    Obj** c = Stmt("x = 0");
    TxConclusion(c, nullptr);
    AppendConting(c, equation);
    AppendConting(c, range);
    for (Obj** s : more) AppendConting(c, s);
    RememberStepSelection(c, SubObj(SubObj(c, 0), 0), kWhole);
    RememberStep(55, c);
    return c;
  }
  void Edit(Obj** s, const char* text) {
    SetObj(s, 0, ReadExpr(text, ExprReadOptions{true, MainTheory}));
    ChangeObj(s);
  }
  // Idle turns until nothing is left to replay.
  void Settle() {
    for (int32_t turn = 0; turn < 10 && nb->background(); ++turn) {
    }
  }
  static double Root(Obj** c) { return CalcToReal(SubObj(SubObj(c, 0), 1)); }
  static std::string Expr(Obj** s) { return ShowExpr(SubObj(s, 0)); }

  Notebook* nb = nullptr;
  std::vector<int16_t> alerts;
};

TEST_F(NumSolveReplay, EditedEquationFindsItsRootAgain) {
  Obj** equation = Stmt("x^2 = 2");
  Obj** range = Stmt("x = 0 : 3");
  Obj** c = Solved(equation, range);
  Edit(equation, "x^2 = 3");
  Settle();
  EXPECT_EQ(EqData(c)->error, 0);
  EXPECT_NEAR(Root(c), std::sqrt(3.0), 4.5e-16);
  EXPECT_EQ(Expr(range), "x = 0:3");
  // No real root: the undefined root, and no error.
  Edit(equation, "x^2 = -1");
  Settle();
  EXPECT_EQ(EqData(c)->error, 0);
  EXPECT_EQ(Expr(c), "x = ?");
}

TEST_F(NumSolveReplay, RangeStatementIsPutRight) {
  struct Case {
    const char* range;
    const char* after;
    double root;
  };
  const Case cases[] = {
      {"x = 3 : 0", "x = 0:3", std::sqrt(2.0)},
      {"x = 2 : 2", "x = 2:3", std::sqrt(2.0)},
      {"5", "x = -3:3", -std::sqrt(2.0)},
      {"x = 4", "x = -3:3", -std::sqrt(2.0)},
      {"y = 1 : 2", "x = 1:2", std::sqrt(2.0)},
  };
  for (const Case& k : cases) {
    Obj** equation = Stmt("x^2 = 2");
    Obj** range = Stmt("x = 0 : 1");
    Obj** c = Solved(equation, range);
    Edit(range, k.range);
    Settle();
    EXPECT_EQ(EqData(c)->error, 0) << k.range;
    EXPECT_EQ(Expr(range), k.after) << k.range;
    EXPECT_NEAR(Root(c), k.root, 4.5e-16) << k.range;
  }
}

// With the graph's four statements among the sources, the graph is brought up to date through
// its seam with the variable, the range and the root; without them the seam is not called.
TEST_F(NumSolveReplay, GraphIsUpdatedThroughItsSeam) {
  std::vector<NumSolveGraph> calls;
  std::vector<std::string> shown;
  NumSolveSeam().updateGraph = [&](const NumSolveGraph& g) {
    calls.push_back(g);
    shown.push_back(ShowExpr(g.x) + " " + ShowExpr(g.range) + " " + ShowExpr(g.equation));
  };
  Obj** equation = Stmt("x^2 = 2");
  Obj** range = Stmt("x = 0 : 3");
  Obj** parts[4] = {Stmt("g"), Stmt("l"), Stmt("r"), Stmt("m")};
  Obj** c = Solved(equation, range, {parts[0], parts[1], parts[2], parts[3]});
  Obj** plain = Solved(equation, range);
  Edit(equation, "x^2 = 3");
  Settle();
  EXPECT_EQ(EqData(c)->error, 0);
  EXPECT_EQ(EqData(plain)->error, 0);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].graph, parts[0]);
  EXPECT_EQ(calls[0].lhsPlot, parts[1]);
  EXPECT_EQ(calls[0].rhsPlot, parts[2]);
  EXPECT_EQ(calls[0].marker, parts[3]);
  EXPECT_EQ(shown[0], "x 0:3 x^2 = 3");
  EXPECT_NEAR(Root(c), std::sqrt(3.0), 4.5e-16);
}

TEST_F(NumSolveReplay, SolveNumericallySaysItIsNotAvailable) {
  Obj** equation = Stmt("x^2 = 2");
  int32_t before = (*MainTheory)->count;
  DoNumSolve(Here());
  EXPECT_EQ(alerts, std::vector<int16_t>{kInfoNotImplemented});
  EXPECT_EQ((*MainTheory)->count, before);
  EXPECT_EQ(Expr(equation), "x^2 = 2");
}

}  // namespace
