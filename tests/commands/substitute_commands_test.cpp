// Substitute, Apply and Take on a notebook: the conclusions they make, the steps they record,
// their replay when a source changes, the errors they report, and the results checked against
// plain arithmetic at random points.
#include <cmath>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "algebra/algebra_hooks.h"
#include "algebra/conclusions.h"
#include "algebra/definitions.h"
#include "algebra/equiv.h"
#include "algebra/knowledge.h"
#include "algebra/simplify.h"
#include "algebra/substitute.h"
#include "core/effects.h"
#include "core/errors.h"
#include "expr/constructors.h"
#include "expr/leaves.h"
#include "expr/theories.h"
#include "expr/theory_hooks.h"
#include "expr/tree_ops.h"
#include "expr_text.h"
#include "commands/apply_commands.h"
#include "notebook/command_registry.h"
#include "notebook/commands.h"
#include "notebook/drag_manipulate.h"
#include "commands/install_commands.h"
#include "notebook/manip_driver.h"
#include "notebook/manip_replay.h"
#include "notebook/manip_steps.h"
#include "notebook/notebook.h"
#include "notebook/selection.h"
#include "notebook/session.h"
#include "commands/substitute_commands.h"
#include "notebook_fixture.h"
#include "numeric/calculate.h"
#include "typeset/display_metrics.h"
#include "typeset/invalidate.h"
#include "typeset/size_draw.h"

namespace {

constexpr int32_t kApplyCommand = 0x700D;
constexpr int32_t kSimplifyCommand = 0x7001;

class SubstituteCommands : public NotebookTest {
 protected:
  void SetUp() override {
    NotebookTest::SetUp();
    InstallCommandDispatch();
    InstallManipCommands();
    InstallSubstituteCommands();
    InstallApplyCommands();
    nb = NewActive();
    UseEngineDefaults();
    AutoSimplifyMode = 0;
    Session.AutoCasingMode = 0;
    for (const char* name : {"a", "b", "x", "y", "z"}) InsertDeclaration(NewTestDeclaration(name, 2, 0), MainTheory);
    InsertDeclaration(NewTestDeclaration("d", 4, 16), MainTheory);
    InsertDeclaration(NewTestDeclaration("sin", 5, 256), MainTheory);
    InsertDeclaration(NewTestDeclaration("f", 5, 0), MainTheory);
    Compile(MainTheory);
    oEffects().alert = [this](int16_t, int16_t code, const char*) {
      alerts.push_back(code);
      return int16_t{1};
    };
    oEffects().beep = [this](int16_t) { ++beeps; };
  }
  void TearDown() override {
    ResetCommandRegistry();
    KeyMsg.Reset();
    DropHandlers()[kDropSubstitute] = nullptr;
    DropHandlers()[kDropTake] = nullptr;
    ReplayTable() = oReplayTable{};
    InstallReplaySteps();
    ForgetAdditionalStepData();
    oResetEffects();
    NotebookTest::TearDown();
  }
  Obj** Stmt(const char* text) { return CompiledStatement(text); }
  static Obj** At(Obj** s, std::vector<int32_t> path) { return PartAt(s, path); }
  static std::string Expr(Obj** s) { return ShowExpr(SubObj(s, 0)); }
  Obj** Statement(int32_t n) { return SubObj(MainTheory, FirstProp(MainTheory) + n); }
  // Statements after the declarations.
  std::vector<Obj**> Props() {
    std::vector<Obj**> out;
    for (int32_t i = FirstProp(MainTheory); i < (*MainTheory)->count; ++i)
      if ((*SubObj(MainTheory, i))->type != 'V') out.push_back(SubObj(MainTheory, i));
    return out;
  }
  // Selects the given parts (whole) and runs the command, returning the error it raised.
  int16_t Run(void (*command)(CommandContext&), std::vector<Obj**> parts) {
    ZeroTheSel();
    for (Obj** p : parts) Select(p, kWhole);
    int16_t err = oCatchError([&] { command(Here()); });
    if (err) oDropError();
    return err;
  }
  void Idle(int32_t turns) {
    for (int32_t i = 0; i < turns; i++) nb->background();
  }
  static double Value(Obj** e, const std::vector<std::pair<const char*, double>>& at) {
    Obj** copy = DupObj(e);
    for (const auto& [name, v] : at) {
      ObjHolder old(ReadExpr(name, ExprReadOptions{true, MainTheory}));
      ObjHolder value(NewReal(v));
      copy = SubstAll(copy, old.get(), value.get());
    }
    ObjHolder hold(copy);
    SetTheory(MainTheory);
    double r = CalcToReal(copy);
    SetTheory(nullptr);
    return r;
  }
  static StepRecord* LastStep(Obj** c) { return StepOf(StepAt(c, StepCount(c) - 1)); }
  static std::vector<int32_t> Words(StepRecord* s) { return std::vector<int32_t>(s->data, s->data + s->count); }
  // A statement's expression replaced as an edit of the user's: dependants go out of date.
  void Retype(Obj** s, const char* text) {
    SetObj(s, 0, ReadExpr(text, ExprReadOptions{true, MainTheory}));
    ChangeObj(SubObj(s, 0));
  }

  Notebook* nb = nullptr;
  std::vector<int16_t> alerts;
  int32_t beeps = 0;
};

TEST_F(SubstituteCommands, SubstituteMakesAConclusionAndReplays) {
  Obj** def = Stmt("a=3");
  Obj** target = Stmt("a+a^2");
  ASSERT_EQ(Run(DoSubstitute, {SubObj(def, 0), SubObj(target, 0)}), 0);
  ASSERT_EQ(Props().size(), 3u);
  Obj** c = Props()[2];
  EXPECT_EQ((*c)->type, 'C');
  EXPECT_EQ(Expr(c), "a + a^2 = 3 + 3^2");
  EXPECT_TRUE(DependsOn(c, def));
  StepRecord* s = LastStep(c);
  EXPECT_EQ(s->head.code, kStepSubstitute);

  // With automatic simplification the changed side is simplified; a new value of a replays.
  AutoSimplifyMode = 1;
  ASSERT_EQ(Run(DoSubstitute, {SubObj(def, 0), SubObj(target, 0)}), 0);
  Obj** d = Props()[3];
  EXPECT_EQ(Expr(d), "a + a^2 = 12");
  ZeroTheSel();
  Retype(def, "a=4");
  Idle(4);
  EXPECT_EQ(Expr(d), "a + a^2 = 20");
  EXPECT_EQ(EqData(d)->error, 0);
  // A definition that is no longer an equation: 13285 in the conclusion.
  Retype(def, "a+4");
  Idle(4);
  EXPECT_EQ(EqData(d)->error, kErrSubstNotEquation);
  EXPECT_TRUE(alerts.empty());
}

TEST_F(SubstituteCommands, TwoDefinitionsIntoTwoTargets) {
  Obj** da = Stmt("a=x+1");
  Obj** db = Stmt("b=2*y");
  Obj** t1 = Stmt("a*b+sin(a)=z");
  Obj** t2 = Stmt("b-a^2");
  ASSERT_EQ(Run(DoSubstitute, {SubObj(da, 0), At(t1, {0}), SubObj(db, 0), SubObj(t2, 0)}), 0);
  std::vector<Obj**> props = Props();
  ASSERT_EQ(props.size(), 6u);
  for (Obj** c : {props[3], props[5]}) {
    ASSERT_EQ((*c)->type, 'C');
    EXPECT_TRUE(DependsOn(c, da));
    EXPECT_TRUE(DependsOn(c, db));
    std::vector<int32_t> w = Words(LastStep(c));
    ASSERT_GE(w.size(), 4u);
    // The two pairs end the data: index, flag 0; index, flag 2.
    EXPECT_EQ(w[w.size() - 3], 0);
    EXPECT_EQ(w[w.size() - 1], 2);
  }
  // The substituted sides equal the targets with the definitions put in, at random points.
  std::mt19937 gen(7);
  std::uniform_real_distribution<double> u(-3, 3);
  for (int i = 0; i < 20; ++i) {
    double x = u(gen), y = u(gen), z = u(gen);
    double av = x + 1, bv = 2 * y;
    double lhs = Value(At(props[3], {0}), {{"x", x}, {"y", y}, {"z", z}});
    double want = av * bv + std::sin(av);
    EXPECT_NEAR(lhs, want, 1e-9 * (1 + std::fabs(want)));
    double rhs = Value(At(props[5], {1}), {{"x", x}, {"y", y}});
    want = bv - av * av;
    EXPECT_NEAR(rhs, want, 1e-9 * (1 + std::fabs(want)));
  }
}

TEST_F(SubstituteCommands, WhatIsNotSubstituted) {
  // An integral over x keeps its x; the x outside it is put in.
  Obj** def = Stmt("x=2");
  Obj** target = Stmt("x+@j[x*d*x, 0, 1]");
  ASSERT_EQ(Run(DoSubstitute, {SubObj(def, 0), SubObj(target, 0)}), 0);
  EXPECT_EQ(Expr(Props()[2]), "x + @j[x*d*x, 0, 1] = 2 + @j[x*d*x, 0, 1]");
  // Its limits lie outside the integral's scope and take the definition: with a = 2 the
  // integral of a^2 from 0 to a is the one from 0 to 2 (no free a left).
  Obj** defA = Stmt("a=2");
  Obj** overA = Stmt("@j[a^2*d*a, 0, a]");
  ASSERT_EQ(Run(DoSubstitute, {SubObj(defA, 0), SubObj(overA, 0)}), 0);
  Obj** c = Props().back();
  EXPECT_EQ(Expr(c), "@j[a^2*d*a, 0, a] = @j[a^2*d*a, 0, 2]");
  // No definition, or no target: 13256 and nothing made.
  size_t before = Props().size();
  EXPECT_EQ(Run(DoSubstitute, {SubObj(target, 0)}), kErrNothingToSubstitute);
  EXPECT_EQ(Run(DoSubstitute, {SubObj(def, 0)}), kErrNothingToSubstitute);
  EXPECT_EQ(Props().size(), before);
}

TEST_F(SubstituteCommands, DefinitionsAreSeenOnlyWhereTheirTheoryIs) {
  Obj** inner = AddTestCase(MainTheory, {});
  Obj** sibling = AddTestCase(MainTheory, {});
  Obj** def = NewTestStatement('A', 0);
  AppendProp(def, inner);
  SetObj(def, 0, ReadExpr("a=3", ExprReadOptions{true, MainTheory}));
  Compile(MainTheory);
  oSubstitution s;
  ASSERT_TRUE(AddSubstDefinition(s, def));
  ObjHolder a(ReadExpr("a", ExprReadOptions{true, MainTheory}));
  EXPECT_EQ(MatchSubstDefinition(s, a.get(), inner), 0);
  EXPECT_EQ(MatchSubstDefinition(s, a.get(), MainTheory), 0);
  EXPECT_EQ(MatchSubstDefinition(s, a.get(), sibling), -1);
  // Never into the definition's own equation.
  EXPECT_EQ(MatchSubstDefinition(s, At(def, {0}), inner), -1);
  SetTheory(nullptr);
}

TEST_F(SubstituteCommands, DamagedStepData) {
  Obj** def = Stmt("a=3");
  Obj** target = Stmt("a+1=b");
  ASSERT_EQ(Run(DoSubstitute, {SubObj(def, 0), At(target, {0})}), 0);
  Obj** c = Props()[2];
  StepRecord* s = LastStep(c);
  // No pair flagged last: 13270, nothing changed.
  s->data[s->count - 1] = 0;
  EqData(c)->flags |= kEquationOutOfDate;
  ASSERT_TRUE(ReManipulateInstant(c));
  EXPECT_EQ(EqData(c)->error, kErrStepPath);
}

// Apply on x < 3, times -2 typed, Apply again: one beep, one step 13 that begins 32769, the
// conclusion queued, and after an idle turn its relation turned.
TEST_F(SubstituteCommands, ApplyTurnsAnInequalityOnReplay) {
  Obj** src = Stmt("x<3");
  ZeroTheSel();
  Select(SubObj(src, 0), kWhole);
  tUserCommand(kApplyCommand);
  ASSERT_TRUE(alerts.empty());
  EXPECT_EQ(WorkingApply().mode, 1);
  for (char k : std::string("*-2")) nb->keystroke(k);
  tUserCommand(kApplyCommand);
  EXPECT_EQ(WorkingApply().mode, 0);
  EXPECT_EQ(beeps, 1);
  Obj** c = Props()[1];
  ASSERT_EQ((*c)->type, 'C');
  int32_t applySteps = 0;
  for (int32_t i = 0; i < StepCount(c); ++i)
    if (StepAt(c, i)->code == kStepApply) {
      ++applySteps;
      EXPECT_EQ(StepOf(StepAt(c, i))->data[0], kApplyBegun);
    }
  EXPECT_EQ(applySteps, 1);
  EXPECT_FALSE(EqFlags(c) & kEquationDefinition);
  EXPECT_TRUE(nb->reManipQueue.contains(c));
  Idle(2);
  Obj** rel = SubObj(c, 0);
  EXPECT_EQ((*rel)->type, '>') << Expr(c);
  EXPECT_FALSE(EqFlags(c) & kEquationDefinition);
  EXPECT_EQ(EqData(c)->error, 0);
  // The sides are the source's times -2; the turned relation holds exactly where x < 3 does.
  for (double x : {-5.0, 0.5, 2.9, 3.1, 7.0}) {
    double l = Value(SubObj(rel, 0), {{"x", x}}), r = Value(SubObj(rel, 1), {{"x", x}});
    EXPECT_NEAR(l, -2 * x, 1e-9);
    EXPECT_NEAR(r, -6, 1e-9);
    EXPECT_EQ(l > r, x < 3) << x;
  }
  // A new source replays with the new sides and keeps the turn.
  Retype(src, "x<5");
  Idle(4);
  rel = SubObj(c, 0);
  EXPECT_EQ((*rel)->type, '>');
  EXPECT_NEAR(Value(SubObj(rel, 1), {}), -10, 1e-9);
  EXPECT_TRUE(alerts.empty());
}

TEST_F(SubstituteCommands, ApplyOnSumsNegationsAndErrors) {
  // A sum gets (?) and -(?); typing 5 fills both.
  Obj** s = Stmt("a+b");
  ZeroTheSel();
  Select(SubObj(s, 0), kWhole);
  tUserCommand(kApplyCommand);
  ASSERT_TRUE(alerts.empty());
  Obj** c = Props()[1];
  EXPECT_EQ(Expr(c), "a + b = a + b + @([?] - @([?]");
  EXPECT_EQ(ActiveSelCount(), 2);
  nb->keystroke('5');
  EXPECT_EQ(Expr(c), "a + b = a + b + @([#5] - @([#5]");
  tUserCommand(kApplyCommand);
  // A negation inside a sum works on the sum; alone it is wrapped in a one-term sum first.
  Obj** n = Stmt("y=-a+b");
  Obj** m = Stmt("-a");
  ASSERT_EQ(Run(DoApply, {At(n, {1, 0})}), 0);
  EXPECT_EQ(Expr(SubObj(MainTheory, (*n)->index + 1)), "y = -a + b + @([?] - @([?]");
  StopApplying(*WorkingNotebook());
  ASSERT_EQ(Run(DoApply, {SubObj(m, 0)}), 0);
  EXPECT_EQ(Expr(SubObj(MainTheory, (*m)->index + 1)), "-a = -a + @([?] - @([?]");
  StopApplying(*WorkingNotebook());
  // Two entries, or a relation that is not a statement's whole expression: 13263, no change.
  Obj** two = Stmt("x=y");
  Obj** inner = Stmt("f(x<y)=1");
  size_t before = Props().size();
  EXPECT_EQ(Run(DoApply, {At(two, {0}), At(two, {1})}), kErrCannotApply);
  EXPECT_EQ(Run(DoApply, {At(inner, {0, 1})}), kErrCannotApply);
  EXPECT_EQ(Props().size(), before);
  EXPECT_EQ(WorkingApply().mode, 0);
}

TEST_F(SubstituteCommands, ASimplifyDuringApplyRecordsAndGoesOn) {
  Obj** src = Stmt("x=y");
  ZeroTheSel();
  Select(SubObj(src, 0), kWhole);
  tUserCommand(kApplyCommand);
  for (char k : std::string("+0")) nb->keystroke(k);
  tUserCommand(kSimplifyCommand);
  EXPECT_EQ(WorkingApply().mode, 1);
  for (char k : std::string("*2")) nb->keystroke(k);
  tUserCommand(kApplyCommand);
  EXPECT_TRUE(alerts.empty());
  Obj** c = Props()[1];
  std::vector<int32_t> markers;
  for (int32_t i = 0; i < StepCount(c); ++i)
    if (StepAt(c, i)->code == kStepApply) markers.push_back(StepOf(StepAt(c, i))->data[0]);
  EXPECT_EQ(markers, (std::vector<int32_t>{kApplyBegun, kApplyResumed}));
}

// A recorded step may come from a file: codes Apply never records are refused, nothing run.
TEST_F(SubstituteCommands, ReplayedApplyRunsOnlyRecordableCodes) {
  Obj** src = Stmt("x=y");
  ZeroTheSel();
  Select(SubObj(src, 0), kWhole);
  tUserCommand(kApplyCommand);
  nb->keystroke('2');
  tUserCommand(kApplyCommand);
  Obj** c = Props()[1];
  StepRecord* s = LastStep(c);
  ASSERT_EQ(s->head.code, kStepApply);
  ASSERT_GE(s->count, 2);
  int32_t quits = 0;
  RegisterCommand("oDoQuit", [&](CommandContext&) {
    ++quits;
    return 1;
  });
  for (int32_t bad : {0x7565, 0x7562, 0x6111}) {
    s->data[s->count - 2] = bad;
    EqData(c)->flags |= kEquationOutOfDate;
    ASSERT_TRUE(ReManipulateInstant(c));
    EXPECT_EQ(EqData(c)->error, kErrApplyData) << bad;
  }
  EXPECT_EQ(quits, 0);
  EXPECT_EQ(WorkingNotebook(), nb);
}

// Take: with the switch on, a part dropped on a blank of an equation makes a conclusion with a
// copy of the part; with it off no target is offered.
TEST_F(SubstituteCommands, TakeFillsABlank) {
  Obj** part = Stmt("y=x^2+1");
  Obj** holder = Stmt("z=?+a");
  ScrollToCurrentSel();  // sizes the notebook
  Obj** blank = At(holder, {1, 0});
  SettWhere(Metrics, blank);
  oPoint p{(Metrics.tWhere.left + Metrics.tWhere.right) / 2, (Metrics.tWhere.top + Metrics.tWhere.bottom) / 2};
  ZeroTheSel();
  Select(At(part, {1}), kWhole);
  Session.sCanTake = 0;
  EXPECT_FALSE(TryTake(Metrics, *WorkingNotebook(), WorkingView(), &p, 0));
  Session.sCanTake = 1;
  ASSERT_TRUE(TryTake(Metrics, *WorkingNotebook(), WorkingView(), &p, 0));
  ASSERT_TRUE(TryTake(Metrics, *WorkingNotebook(), WorkingView(), &p, 1));
  Obj** c = Props()[2];
  ASSERT_EQ((*c)->type, 'C');
  EXPECT_EQ(Expr(c), "z = (x^2 + 1) + a");
  EXPECT_FALSE(EqFlags(c) & kEquationWasAssumption);
  StepRecord* s = LastStep(c);
  EXPECT_EQ(s->head.code, kStepTake);
  // A change of the part's statement carries the new part.
  Retype(part, "y=sin(x)");
  Idle(4);
  EXPECT_EQ(Expr(c), "z = sin(x) + a");
  EXPECT_EQ(EqData(c)->error, 0);
  Session.sCanTake = 0;
}

// Dropping dragged definitions: onto a node matching neither left side, a = b goes backward;
// onto a side with more than 256 matches, 256 are outlined one by one, then a thinning few and
// the union of the rest, and the drop substitutes them all.
TEST_F(SubstituteCommands, DroppedDefinitions) {
  Obj** def = Stmt("a=b");
  Obj** target = Stmt("b+1=y");
  std::string terms = "y=x*z";
  for (int i = 1; i < 300; ++i) terms += "+x*z";
  Obj** many = Stmt(terms.c_str());
  Obj** xdef = Stmt("x=2");
  ScrollToCurrentSel();  // sizes the notebook
  auto Centre = [](Obj** n) {
    SettWhere(Metrics, n);
    return oPoint{(Metrics.tWhere.left + Metrics.tWhere.right) / 2, (Metrics.tWhere.top + Metrics.tWhere.bottom) / 2};
  };
  ZeroTheSel();
  Select(SubObj(def, 0), kWhole);
  oPoint onB = Centre(At(target, {0, 0}));
  ASSERT_TRUE(TrySubstitute(Metrics, *WorkingNotebook(), WorkingView(), &onB, 0));
  EXPECT_EQ(Session.ManHiliteRegion.size(), 1u);
  ASSERT_TRUE(TrySubstitute(Metrics, *WorkingNotebook(), WorkingView(), &onB, 1));
  Obj** c = SubObj(MainTheory, (*target)->index + 1);
  ASSERT_EQ((*c)->type, 'C');
  EXPECT_EQ(Expr(c), "a + 1 = y");
  StepRecord* s = LastStep(c);
  EXPECT_EQ(s->head.code, kStepDropSubstitute);
  EXPECT_EQ(s->data[s->count - 1], 3);  // backward, the last pair

  ScrollToCurrentSel();
  ZeroTheSel();
  Select(SubObj(xdef, 0), kWhole);
  // On a z: no match under the point, but the side holds 300.
  oPoint onZ = Centre(At(many, {1, 0, 1}));
  ASSERT_TRUE(TrySubstitute(Metrics, *WorkingNotebook(), WorkingView(), &onZ, 0));
  size_t zones = Session.ManHiliteRegion.size();
  EXPECT_GT(zones, 2u + 256u + 1u);
  EXPECT_LT(zones, 2u + 300u + 1u);
  ASSERT_TRUE(TrySubstitute(Metrics, *WorkingNotebook(), WorkingView(), &onZ, 1));
  Obj** d = SubObj(MainTheory, (*many)->index + 1);
  ASSERT_EQ((*d)->type, 'C');
  std::string text = Expr(d);
  EXPECT_EQ(text.find("x"), std::string::npos);
  // A definition is never dropped into its own equation.
  ScrollToCurrentSel();
  ZeroTheSel();
  Select(SubObj(xdef, 0), kWhole);
  oPoint onOwn = Centre(At(xdef, {0}));
  EXPECT_FALSE(TrySubstitute(Metrics, *WorkingNotebook(), WorkingView(), &onOwn, 0));
}

}  // namespace
