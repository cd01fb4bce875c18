// The Taylor Series command on a notebook: the dialog's answers and its error loop, the
// recorded step, and the replay of recorded steps in the new and the old form.
#include <string>

#include "algebra/algebra_hooks.h"
#include "algebra/conclusions.h"
#include "algebra/derivative.h"
#include "algebra/knowledge.h"
#include "algebra/simplify.h"
#include "algebra/taylor.h"
#include "core/effects.h"
#include "core/errors.h"
#include "expr/theories.h"
#include "expr/tree_ops.h"
#include "expr/variables.h"
#include "expr_text.h"
#include "notebook/command_registry.h"
#include "notebook/commands.h"
#include "commands/install_commands.h"
#include "notebook/manip_driver.h"
#include "notebook/manip_replay.h"
#include "notebook/manip_steps.h"
#include "notebook/selection.h"
#include "notebook/session.h"
#include "commands/taylor_commands.h"
#include "notebook_driver.h"
#include "notebook_fixture.h"

namespace {

class TaylorCommand : public NotebookTest {
 protected:
  void SetUp() override {
    NotebookTest::SetUp();
    NewActive();
    UseEngineDefaults();
    InstallDerivatives();
    InstallTaylorCommands();
    InsertDeclaration(NewTestDeclaration("x", 2, 0), MainTheory);
    InsertDeclaration(NewTestDeclaration("y", 2, 0), MainTheory);
    source = NewTestStatement('A', 0);
    AppendProp(source, MainTheory);
    SetObj(source, 0, ReadExpr("1/(1 - x)", ExprReadOptions{true, MainTheory}));
    Compile(MainTheory);
    oEffects().alert = [this](int16_t, int16_t code, const char*) -> int16_t {
      alerts.push_back(code);
      return 1;
    };
  }
  void TearDown() override {
    ResetVarList();  // the dialog's list keeps copies of the variables until it is prepared again
    TaylorDialogHook() = nullptr;
    ReplayTable().ReTaylor = nullptr;
    ForgetAdditionalStepData();
    oResetEffects();
    NotebookTest::TearDown();
  }
  // The row of name in the prepared variable list.
  static int32_t Row(const char* name) {
    for (int32_t r = 0; r < VarListSize(); ++r) {
      ObjHolder v(GetVarListBox(r));
      if (v && ShowExpr(v.get()) == name) return r;
    }
    return -1;
  }
  // Runs the command on the source's expression with the dialog answering each of answers in
  // turn (variable name or "" for none, point name or "" for zero, order text); returns the
  // conclusion made, or null.
  Obj** Run(std::vector<std::vector<std::string>> answers) {
    size_t next = 0;
    TaylorDialogHook() = [&](Obj**, Obj**, int32_t order) {
      orders.push_back(order);
      TaylorChoice c;
      if (next >= answers.size()) return c;  // Cancel
      const auto& a = answers[next++];
      c.status = 1;
      c.varRow = a[0].empty() ? -1 : Row(a[0].c_str());
      c.pointRow = a[1].empty() ? -1 : Row(a[1].c_str());
      c.radio = a[1].empty() ? 0 : 1;
      c.order = a[2];
      return c;
    };
    Select(SubObj(source, 0), kWhole);
    EXPECT_EQ(oCatchError([] { DoTaylor(Here()); }), 0);
    TaylorDialogHook() = nullptr;
    ZeroTheSel();
    Obj** theory = (*source)->parent;
    int32_t after = (*source)->index + 1;
    return after < (*theory)->count ? SubObj(theory, after) : nullptr;
  }
  static std::string Expr(Obj** s) { return ShowExpr(SubObj(s, 0)); }

  Obj** source = nullptr;
  std::vector<int16_t> alerts;
  std::vector<int32_t> orders;
};

TEST_F(TaylorCommand, AnswersMakeAConclusionAndRecordTheStep) {
  Obj** c = Run({{"x", "", "3"}});
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(Expr(c), "1/(1 - x) = x^3 + x^2 + x + 1");
  EXPECT_EQ(orders, std::vector<int32_t>{kTaylorFirstOrder});
  // The step: code 12, then after the selection path -1, N, reserved, -1 and the contingents
  // (none for the point 0, the declaration of x).
  StepRecord* s = StepOf(StepAt(c, StepCount(c) - 1));
  ASSERT_EQ(s->head.code, kStepTaylor);
  ASSERT_GE(s->count, 6);
  const int32_t* tail = s->data + s->count - 6;
  EXPECT_EQ((std::vector<int32_t>(tail, tail + 5)), (std::vector<int32_t>{-1, 4, 0, -1, -1}));
  EXPECT_EQ(GetStepContingent(c, tail[5]), NameLookup(MainTheory, "x"));
}

TEST_F(TaylorCommand, TheDialogComesBackUntilTheAnswersAreUsable) {
  // No variable (13267), then the variable as its own point (13266), then an order of 0, which
  // becomes 1: two terms.
  Obj** c = Run({{"", "", "3"}, {"x", "x", "5"}, {"x", "", "0"}});
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(alerts, (std::vector<int16_t>{kErrTaylorNoVariable, kErrTaylorVariableIsPoint}));
  EXPECT_EQ(orders, (std::vector<int32_t>{3, 3, 5}));
  EXPECT_EQ(Expr(c), "1/(1 - x) = x + 1");
  // Cancel leaves no conclusion; a relation is refused.
  Obj** none = Run({});
  EXPECT_TRUE(none == nullptr || (*none)->type != 'C' || none == c);
  ObjHolder relation(ReadExpr("x = y", ExprReadOptions{true, MainTheory}));
  EXPECT_EQ(oCatchError([&] { Taylor(relation.get()); }), kErrTaylorRelation);
  relation.release();
  oDropError();
}

TEST_F(TaylorCommand, RecordedStepsReplayInBothFormsAndRefuseBadIndexes) {
  Obj** c = Run({{"x", "", "3"}});
  ASSERT_NE(c, nullptr);
  StepRecord* s = StepOf(StepAt(c, StepCount(c) - 1));
  const int32_t x = s->data[s->count - 1];
  struct Case {
    std::vector<int32_t> data;
    int16_t code;
    const char* result;
  };
  const Case cases[] = {
      {{-1, 3, 0, -1, -1, x}, 0, "x^2 + x + 1"},
      {{3, -1, x}, 0, "x^2 + x + 1"},       // the old form: N, point, variable
      {{-1, 1, 0, -1, -1, x}, 0, "x + 1"},  // N below 2 becomes 2
      {{-1, 3, 0, -1, -1, 7}, kErrStepPath, ""},
      {{-1, 3, 0, -1, 9, x}, kErrStepPath, ""},
  };
  for (const Case& k : cases) {
    std::string got;
    const int16_t code = oCatchError([&] {
      ObjHolder r(ReTaylor(ReadExpr("1/(1 - x)", ExprReadOptions{true, MainTheory}), k.data.data(),
                           static_cast<int32_t>(k.data.size()), c));
      got = ShowExpr(r.get());
    });
    oDropError();
    EXPECT_EQ(code, k.code) << k.data.size();
    EXPECT_EQ(got, k.result);
  }
  // The source changes: the conclusion is re-derived without a dialog.
  TaylorDialogHook() = nullptr;
  SetObj(source, 0, ReadExpr("1/(1 + x)", ExprReadOptions{true, MainTheory}));
  ChangeObj(source);
  EXPECT_TRUE(ReManipulateInstant(c));
  EXPECT_EQ(EqData(c)->error, 0);
  EXPECT_EQ(Expr(c), "1/(1 + x) = -x^3 + x^2 - x + 1");
}

}  // namespace

namespace {

// A notebook with the assumption 1/(1 - x) expanded to order 2 by the Taylor command (the
// conclusion's right side is left selected).
const char* const kSeriesMade =
    "new\n"
    "answer declare 1 2\n"
    "assume 1/(1 - x)\n"
    "select 1.0 whole\n"
    "answer taylor 0 -1 2\n"
    "cmd 0x700C\n";

// Runs script on d with the Taylor command reachable through the command dispatcher.
bool RunWithTaylor(NotebookDriver& d, const std::string& script) {
  AutoSimplifyMode = 1;
  AlgebraHooks().LookupTransformation = [](Obj**, int32_t) -> Obj** { return nullptr; };
  InstallCommandDispatch();
  InstallDerivatives();
  InstallTaylorCommands();
  NotebookDriver::CommandDispatcher() = [](int32_t code) { tUserCommand(code); };
  const bool ok = d.Run(script);
  NotebookDriver::CommandDispatcher() = nullptr;
  ReplayTable().ReTaylor = nullptr;
  ResetCommandRegistry();
  ResetVarList();
  return ok;
}

TEST(TaylorScript, TheDriverAnswersTheDialog) {
  NotebookDriver d;
  bool ok = RunWithTaylor(d, std::string(kSeriesMade) +
                                "tree\n"
                                "log\n"
                                "sel\n"
                                "answer taylor cancel\n"
                                "cmd 0x700C\n"
                                "tree\n");
  EXPECT_TRUE(ok) << d.failure() << d.output();
  EXPECT_NE(d.output().find("dialog 822 order 3\n"), std::string::npos) << d.output();
  // OK made the conclusion; Cancel on it (still selected) leaves the notebook as it was.
  const std::string tree = "== tree\nV L0 F0x10 x\nA L0 F0x10 1/(1 - x)\nC L1 F0x30 1/(1 - x) = x^2 + x + 1\n";
  const size_t first = d.output().find(tree);
  ASSERT_NE(first, std::string::npos) << d.output();
  EXPECT_NE(d.output().find(tree, first + 1), std::string::npos) << d.output();
}

// A part of a conclusion selected with the whole of its source: each selected part goes into a
// new conclusion, and those left unchanged are removed again with the selection pointed back at
// the originals. When the second part raises an error after the first was already manipulated
// (a relation has no series), the first part's node has been replaced by its result; pointing
// back through the stale node read freed memory. A constant is its own series: left unchanged.
TEST(TaylorScript, CancelOnAPartOfAConclusionAndItsSource) {
  struct {
    const char* first;
    const char* second;
    const char* log;
  } cases[] = {
      {"1.0", "2.0", "alert 803 13264"},  // the error after a manipulated part
      {"2.0", "1.0", "alert 803 13264"},  // the error first
      {"1.0", "2.0.0.0", nullptr},        // the constant is its own series
      {"1.0", "2.0.1.0", nullptr},        // both cancelled
      {"2.0.1.0", "1.0", nullptr},
  };
  for (const auto& c : cases) {
    // The right side left selected by the first command is unselected first.
    const std::string script = std::string(kSeriesMade) +
                               "select 2.0.1 whole\n"
                               "select " +
                               c.first + " whole\nselect " + c.second +
                               " whole\n"
                               "answer taylor cancel\n"
                               "answer taylor cancel\n"
                               "answer alert 1\n"
                               "cmd 0x700C\n"
                               "tree\n"
                               "sel\n"
                               "log\n";
    NotebookDriver d;
    const bool ok = RunWithTaylor(d, script);
    SCOPED_TRACE(std::string(c.first) + " then " + c.second);
    EXPECT_TRUE(ok) << d.failure() << d.output();
    // After an error the selection holds what was manipulated before it, pointed back.
    std::string sel;
    if (!c.log) sel = std::string(c.first) + " whole\n" + c.second + " whole\n";
    else if (std::string(c.first) == "1.0") sel = "1.0 whole\n";
    EXPECT_NE(d.output().find("== tree\nV L0 F0x10 x\nA L0 F0x10 1/(1 - x)\nC L1 F0x30 1/(1 - x) = x^2 + x + 1\n"
                              "== sel\n" + sel + "== log"),
              std::string::npos)
        << d.output();
    const std::string last = d.output().substr(d.output().rfind("== log"));
    if (c.log) {
      EXPECT_NE(last.find(c.log), std::string::npos) << last;
    }
    EXPECT_EQ(last.find("assert InsideObj"), std::string::npos) << last;
  }
}

}  // namespace

