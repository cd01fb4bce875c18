// The commands that run the engine on a real notebook's selection: the manipulations record
// their step codes, the number commands send their codes to the dispatcher, definitions,
// conclusions cut or swapped, New Rule, and the accent marks of a variable.
#include <string>
#include <vector>

#include "algebra/algebra_hooks.h"
#include "algebra/conclusions.h"
#include "algebra/definitions.h"
#include "algebra/knowledge.h"
#include "algebra/rules.h"
#include "algebra/simplify.h"
#include "algebra/transform.h"
#include "core/effects.h"
#include "core/errors.h"
#include "expr/constructors.h"
#include "expr/error_obj.h"
#include "expr/leaves.h"
#include "expr/theories.h"
#include "expr/theory_hooks.h"
#include "expr/tree_ops.h"
#include "expr_text.h"
#include "notebook/manip_driver.h"
#include "notebook/command_registry.h"
#include "notebook/commands.h"
#include "commands/declare_commands.h"
#include "commands/engine_commands.h"
#include "notebook/manip_replay.h"
#include "notebook/manip_steps.h"
#include "notebook/notebook.h"
#include "notebook/selection.h"
#include "notebook/session.h"
#include "numeric/calculate.h"
#include "notebook_fixture.h"

namespace {

// Runs engine commands on a small notebook and checks the rows, step codes, alerts, flags and
// selection they leave. A test appends rows to MainTheory with Stmt or Conclude, selects parts of
// them and calls the command with Here(), whose argument, where given, picks a variant of the
// command. Problems surface in two ways: a raised error is returned by oCatchError, while an alert
// is answered with 1 and its code kept in alerts_. Stmt does not compile, so tests that need the
// theory's knowledge call Compile themselves. ConclusionCommandsTest adds a small web of derived
// rows for the commands that cut or swap derivations.
class EngineCommandsTest : public NotebookTest {
 protected:
  void SetUp() override {
    NotebookTest::SetUp();
    NewActive();
    UseEngineDefaults();
    CalcHooks().DoAutoSimplify = DoAutoSimplify;  // as the engine's start-up fills it
    oEffects().alert = [this](int16_t, int16_t code, const char*) {
      alerts_.push_back(code);
      return int16_t{1};
    };
  }
  void TearDown() override {
    // The hook is global, so it is emptied here rather than left filled for tests of other
    // fixtures.
    CalcHooks().DoAutoSimplify = nullptr;
    NotebookTest::TearDown();
  }
  // The row joins MainTheory empty and gets its expression afterwards, so it is the theory's last
  // row whatever the text holds.
  Obj** Stmt(const char* text, uint8_t kind = 'A') {
    Obj** s = NewTestStatement(kind, 0);
    AppendProp(s, MainTheory);
    SetObj(s, 0, ReadExpr(text, ExprReadOptions{true, MainTheory}));
    return s;
  }
  // A conclusion of text derived from the sources.
  Obj** Conclude(const char* text, std::initializer_list<Obj**> sources) {
    // The row starts as an assumption; TxConclusion makes it a conclusion and each source is then
    // entered as a dependency. No manipulation runs, so there is no recorded derivation to replay.
    Obj** c = Stmt(text);
    TxConclusion(c, nullptr);
    for (Obj** s : sources) AppendConting(c, s);
    return c;
  }
  // Select adds to what is already selected, hence the clearing first; the objects keep the order
  // given.
  void SelectOnly(std::initializer_list<Obj**> objs) {
    ZeroTheSel();
    for (Obj** o : objs) Select(o, kWhole);
  }
  // Shows each row as its type letter and its first child only, such as "A x + 0 = y; C x = y".
  // The right side of a rule or the inner rows of a case theory would not appear.
  std::string Tree() {
    std::string out;
    for (int32_t i = FirstProp(MainTheory); i < (*MainTheory)->count; i++) {
      Obj** s = SubObj(MainTheory, i);
      if (!out.empty()) out += "; ";
      out += std::string(1, static_cast<char>((*s)->type)) + " " + ShowExpr(SubObj(s, 0));
    }
    return out;
  }
  // Follows the step list from its head, so "1023 1" is step 1023 with step 1 linked after it.
  static std::string Codes(Obj** c) {
    std::string out;
    for (ManipStep* s = EqData(c)->steps; s; s = s->next) out += (out.empty() ? "" : " ") + std::to_string(s->code);
    return out;
  }
  std::vector<int16_t> alerts_;
};

// Each manipulation command runs its step function on the selection and records its code.
TEST_F(EngineCommandsTest, ManipulationsRecordTheirSteps) {
  const struct {
    void (*command)(CommandContext&);
    const char* source;
    const char* tree;
    const char* codes;
  } cases[] = {
      {DoSimplify, "x + 0 = y", "A x + 0 = y; C x = y", "1023 1"},
      {DoCalculate, "1 + 1 = y", "A 1 + 1 = y; C 2 = y", "1023 4"},
      {DoUnCalculate, "0.5 = y", "A 0.5 = y; C 1/2 = y", "1023 14"},
  };
  for (const auto& c : cases) {
    while ((*MainTheory)->count > FirstProp(MainTheory)) DeleteObj(MainTheory, FirstProp(MainTheory), FirstProp(MainTheory) + 1);
    // Without this the new left side would be added to whatever the previous case left selected.
    ZeroTheSel();
    Obj** a = Stmt(c.source);
    // Child 0 of the statement is the equation and child 0 of that its left side, so "= y" passes
    // into the conclusion untouched.
    Select(SubObj(SubObj(a, 0), 0), kWhole);
    // An error from the compile or from the command ends the test here, since the checks below
    // index a conclusion row that would not exist.
    ASSERT_EQ(oCatchError([&] {
      Compile(MainTheory);
      c.command(Here());
    }), 0) << c.source << " " << loggedInfo();
    EXPECT_EQ(Tree(), c.tree);
    EXPECT_EQ(Codes(SubObj(MainTheory, FirstProp(MainTheory) + 1)), c.codes) << c.source;
  }
}

TEST_F(EngineCommandsTest, SimplifyWithNothingSelectedSaysSoAndChangesNothing) {
  Stmt("x + 0 = y");
  EXPECT_EQ(oCatchError([] { DoSimplify(Here()); }), kErrManipNothingSelected);
  EXPECT_EQ(Tree(), "A x + 0 = y");
}

TEST_F(EngineCommandsTest, AnIntegralThatStaysAnIntegralIsReported) {
  // Returning the same handle stands for an integral that could not be worked out, which is what
  // sets off the alert.
  AlgebraHooks().sIntegral = [](Obj** integral) { return integral; };
  Obj** a = Stmt("@j[x*d*x] = y");
  Select(SubObj(SubObj(a, 0), 0), kWhole);
  Compile(MainTheory);
  DoSimplify(Here());
  EXPECT_EQ(alerts_, std::vector<int16_t>{kMsgIntegralStays});
  // This one consumes its argument: the integral is disposed of and a new symbol takes its place,
  // so no integral is left to report.
  AlgebraHooks().sIntegral = [](Obj** integral) -> Obj** {
    DisposeObj(integral);
    return NewSym("F");
  };
  alerts_.clear();
  ZeroTheSel();
  Obj** b = Stmt("@j[x*d*x] = z");
  Select(SubObj(SubObj(b, 0), 0), kWhole);
  DoSimplify(Here());
  EXPECT_TRUE(alerts_.empty());
}

// Round, Round Up, Round Down, Real Part, Imaginary Part and Complex Conjugate are command codes.
TEST_F(EngineCommandsTest, NumberCommandsSendTheirCodes) {
  std::vector<int32_t> sent;
  // Takes the dispatcher's place and only notes the code, so no number has to be selected or
  // computed.
  RegisterCommand("ApplyCommand", [&](CommandContext& ctx) {
    const int32_t code = ctx.code();
    sent.push_back(code);
    return 0;
  });
  for (void (*command)(CommandContext&) : {DoRoundIt, DoRoundItUp, DoRoundItDown, DoGetRealPart, DoGetImagPart,
                            DoGetComplexConjugate})
    oCatchError([&] { command(Here()); });
  // The recorder refers to the local list, so it must be unregistered before the test returns.
  RegisterCommand("ApplyCommand", CommandFunction());
  EXPECT_EQ(sent, (std::vector<int32_t>{32769, 32770, 32771, 32772, 32773, 32774}));
}

TEST_F(EngineCommandsTest, MakeDefinition) {
  AppendProp(NewTestDeclaration("y", 2, 0), MainTheory);
  Obj** good = Stmt("y = 2");
  Obj** bad = Stmt("x + 1");
  Compile(MainTheory);
  WorkingNotebook()->changed = 0;
  // One entry is the equation inside its statement, the other a whole statement: the command finds
  // the statement from either.
  SelectOnly({SubObj(good, 0), bad});
  DoMakeDefinition(Here(1));
  EXPECT_TRUE(EqFlags(good) & kEquationDefinition);
  EXPECT_FALSE(EqFlags(bad) & kEquationDefinition) << "the mark is taken back";
  // x + 1 is no equation, so it is refused by an alert; the refusal does not stop the command or
  // undo the mark on y = 2.
  EXPECT_EQ(alerts_, (std::vector<int16_t>{kErrNotDefinition}));
  EXPECT_NE(WorkingNotebook()->changed, 0);
  SelectOnly({good});
  DoMakeDefinition(Here(0));
  EXPECT_FALSE(EqFlags(good) & kEquationDefinition);
  // Still the one alert from before: taking a mark away reports nothing.
  EXPECT_EQ(alerts_.size(), 1u);
}

// Builds a_ with c1_ and c2_ derived from it, and c3_ derived from c1_. A chain of two and a side
// branch let the tests tell direct dependents, indirect ones and unrelated rows apart.
class ConclusionCommandsTest : public EngineCommandsTest {
 protected:
  void SetUp() override {
    EngineCommandsTest::SetUp();
    a_ = Stmt("x = 1");
    c1_ = Conclude("x = 2", {a_});
    c2_ = Conclude("x = 3", {a_});
    c3_ = Conclude("x = 4", {c1_});
  }
  Obj** a_ = nullptr;
  Obj** c1_ = nullptr;
  Obj** c2_ = nullptr;
  Obj** c3_ = nullptr;
};

TEST_F(ConclusionCommandsTest, DeContingent) {
  // With nothing selected the error is raised; in the mixed selection below, the assumption only
  // causes an alert and c2_ is still cut loose.
  EXPECT_EQ(oCatchError([] { DoDeContingent(Here()); }), kErrNotConclusion);
  SelectOnly({SubObj(a_, 0), c2_});
  DoDeContingent(Here());
  EXPECT_EQ(alerts_, (std::vector<int16_t>{kErrNotConclusion}));
  EXPECT_EQ((*c2_)->type, 'A');
  EXPECT_EQ((*c1_)->type, 'C');
}

TEST_F(ConclusionCommandsTest, DivertNeedsTwoIndependentEquationsOfOneTheory) {
  SelectOnly({a_});
  EXPECT_EQ(oCatchError([] { DoDivertCascade(Here()); }), kErrDivertSelection);
  ResetErrorNObj();
  // The second equation goes into a case theory, so the two selected equations have different
  // parent theories.
  Obj** kase = AddTestCase(MainTheory, {});
  Obj** other = NewAssum(ReadExpr("y = 1"));
  InsertObj(kase, (*kase)->count, other);
  SelectOnly({a_, other});
  EXPECT_EQ(oCatchError([] { DoDivertCascade(Here()); }), kErrDivertSelection);
  ResetErrorNObj();
  SelectOnly({a_, c1_});
  // c1_ is derived from a_, which is refused with a code of its own, apart from the one for an
  // unsuitable selection.
  EXPECT_EQ(oCatchError([] { DoDivertCascade(Here()); }), kErrDivertDependent);
}

TEST_F(ConclusionCommandsTest, DivertSwapsTwoDerivations) {
  Obj** b = Stmt("y = 2");
  SelectOnly({SubObj(a_, 0), b});
  // The rows keep their places and exchange their contents: a_ now holds y = 2 and b holds x = 1.
  DoDivertCascade(Here());
  EXPECT_EQ(ShowExpr(SubObj(a_, 0)), "y = 2");
  EXPECT_EQ(ShowExpr(SubObj(b, 0)), "x = 1");
  EXPECT_EQ((*a_)->type, 'A') << "without steps, both are assumptions again";
  EXPECT_EQ((*b)->type, 'A');
  EXPECT_TRUE(EqFlags(c1_) & kEquationOutOfDate) << "what depended on a is out of date";
}

TEST_F(ConclusionCommandsTest, DeDependentCutsEverythingThatDependsOnTheSelection) {
  // Only c3_ is derived from c1_. The selected row keeps its own derivation, and c2_ hangs on a_,
  // so both stay conclusions.
  SelectOnly({c1_});
  DoDeDependent(Here());
  EXPECT_EQ((*c3_)->type, 'A');
  EXPECT_EQ((*c1_)->type, 'C');
  EXPECT_EQ((*c2_)->type, 'C');
}

TEST_F(EngineCommandsTest, NewRuleFromTheSelectedEquationAfterItsRow) {
  Obj** row = Stmt("x^2 - 1 = (x - 1)*(x + 1)");
  Stmt("y = 1");
  SelectOnly({SubObj(row, 0)});
  DoNewRule(Here());
  // The row y = 1 follows the source, so finding the rule here shows that it was inserted after
  // the source and not appended at the end.
  Obj** rule = SubObj(MainTheory, (*row)->index + 1);
  ASSERT_EQ((*rule)->type, 'H');
  EXPECT_EQ(RuleKind(rule), kTransformRule);
  EXPECT_EQ(ShowExpr(SubObj(rule, 0)), "x^2 - 1");
  EXPECT_EQ(ShowExpr(SubObj(rule, 1)), "(x - 1)*(x + 1)");
  ASSERT_EQ(SelSize(WorkingSel()), 1);
  EXPECT_EQ(WorkingSel()[0].obj, SubObj(rule, 0));
  // The rule has its own copies of both sides; the equation it came from is left whole.
  EXPECT_EQ(ShowExpr(SubObj(row, 0)), "x^2 - 1 = (x - 1)*(x + 1)");
}

TEST_F(EngineCommandsTest, NewRuleWithNothingSelectedIsTwoPlaceholders) {
  DoNewRule(Here());
  Obj** rule = SubObj(MainTheory, (*MainTheory)->count - 1);
  EXPECT_EQ(ShowStructure(rule), "@H[?, ?]");
  EXPECT_EQ(RuleKind(rule), kTransformRule);
  ASSERT_EQ(SelSize(WorkingSel()), 1);
  EXPECT_EQ(WorkingSel()[0].obj, SubObj(rule, 0));
}

// Transform records the rule it used as the last word of its step (the rule's index among the
// conclusion's dependencies; -1 when no rule matched), and a replay applies that rule to the
// changed source: f(n) becomes n^2 + 1 for every n typed in.
TEST_F(EngineCommandsTest, TransformRecordsItsRuleAndReplaysWithIt) {
  InsertDeclaration(NewTestDeclaration("f", 5, 0), MainTheory);
  InsertDeclaration(NewTestDeclaration("g", 5, 0), MainTheory);
  Compile(MainTheory);
  // The backquoted u matches any argument: f(2) gives 2^2 + 1, while g(2 + 3) matches nothing and
  // still yields a conclusion, recorded with -1.
  Obj** rule = NewRule(ReadExpr("f(`u)", ExprReadOptions{true, MainTheory}),
                       ReadExpr("`u^2 + 1", ExprReadOptions{true, MainTheory}));
  SetRuleKind(rule, kTransformRule);
  AppendProp(rule, MainTheory);
  const struct {
    const char* source;
    int32_t recorded;
  } cases[] = {{"f(2)", 1}, {"g(2 + 3)", -1}};
  for (const auto& c : cases) {
    Obj** a = Stmt(c.source);
    SelectOnly({SubObj(a, 0)});
    DoTransform(Here());
    ASSERT_GT((*MainTheory)->count, (*a)->index + 1) << Tree();
    Obj** con = SubObj(MainTheory, (*a)->index + 1);
    ASSERT_EQ((*con)->type, 'C') << c.source;
    // The list opens with another step, as in the "1023 1" lists above, so the transform is the
    // second one.
    StepRecord* step = StepOf(EqData(con)->steps->next);
    ASSERT_EQ(step->head.code, kStepTransform);
    EXPECT_EQ(step->data[step->count - 1], c.recorded) << c.source;
    if (c.recorded < 0) continue;
    EXPECT_EQ(ContingAt(EqData(con)->contingencies, c.recorded), rule);
    for (int32_t n : {-3, 0, 7, 12}) {
      const std::string arg = "f(" + std::to_string(n) + ")";
      // Only the argument changes, so the recorded rule must match afresh: -3 gives 10, 0 gives 1,
      // 7 gives 50 and 12 gives 145.
      SetObj0(a, ReadExpr(arg.c_str(), ExprReadOptions{true, MainTheory}));
      // The replay is asked for by marking the conclusion out of date; the other flags are kept,
      // and the cast brings the widened result back to a byte.
      EqData(con)->flags = static_cast<uint8_t>(EqFlags(con) | kEquationOutOfDate);
      ASSERT_TRUE(ReManipulateInstant(con));
      EXPECT_EQ(EqData(con)->error, 0);
      EXPECT_EQ(ShowExpr(SubObj(SubObj(con, 0), 1)), std::to_string(n * n + 1)) << arg;
    }
  }
}

// An accent mark renames the declared variable that the selected reference names.
TEST_F(EngineCommandsTest, AccentMarkRenamesTheSelectedVariable) {
  Obj** decl = NewTestDeclaration("xDOT", 2, 0);
  AppendProp(decl, MainTheory);
  Obj** s = Stmt("xDOT");
  // The command works from a variable reference, so the test stops if the name was read as
  // anything else.
  ASSERT_EQ((*SubObj(s, 0))->type, 'v');
  Select(SubObj(s, 0), kWhole);
  // The argument picks the mark. It replaces the one already there, so xDOT becomes xVEC and not
  // xDOTVEC, and 0 leaves the bare x.
  ConverVarRefWithMark(Here(4));
  EXPECT_STREQ(LeafText(SubObj(decl, 0)), "xVEC");
  ConverVarRefWithMark(Here(0));
  EXPECT_STREQ(LeafText(SubObj(decl, 0)), "x");
  ConverVarRefWithMark(Here(12));  // no such mark
  EXPECT_STREQ(LeafText(SubObj(decl, 0)), "x");
}

}  // namespace
