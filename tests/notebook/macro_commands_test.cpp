// The macro manipulations: factor pairs, reducing a root, completing the square, solving by
// factoring and by Newton's method, and limits by factoring and by l'Hospital's rule, each
// conclusion checked against plain arithmetic.
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "algebra/calc_operators.h"
#include "algebra/conclusions.h"
#include "algebra/definitions.h"
#include "algebra/derivative.h"
#include "algebra/equiv.h"
#include "algebra/expand.h"
#include "algebra/knowledge.h"
#include "algebra/macro_steps.h"
#include "algebra/simplify.h"
#include "core/assertion_log.h"
#include "core/effects.h"
#include "core/errors.h"
#include "expr/constructors.h"
#include "expr/leaves.h"
#include "expr/theories.h"
#include "expr/tree_ops.h"
#include "expr_text.h"
#include "notebook/command_registry.h"
#include "notebook/commands.h"
#include "commands/engine_commands.h"
#include "commands/factor_commands.h"
#include "commands/install_commands.h"
#include "commands/isolate_commands.h"
#include "commands/substitute_commands.h"
#include "commands/macro_commands.h"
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
    RegisterCommand("DoClarify", [](CommandContext&) {
      Compile(MainTheory);
      return 0;
    });
    nb = NewActive();
    UseEngineDefaults();
    AutoSimplifyMode = 0;
    for (const char* name : {"x", "y"}) InsertDeclaration(NewTestDeclaration(name, 2, 0), MainTheory);
    InsertDeclaration(NewTestDeclaration("sin", 5, 256), MainTheory);
    InsertDeclaration(NewTestDeclaration("cos", 5, 257), MainTheory);
    InsertDeclaration(NewTestDeclaration("newton", 5, 169), MainTheory);
    Compile(MainTheory);
    InstallFactorCommands();
    InstallSubstituteCommands();
    InstallDerivatives();
    InstallCalcOperators();
    CalcHooks().DoAutoSimplify = DoAutoSimplify;  // as the engine's start-up fills it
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
    CalcHooks().DoAutoSimplify = nullptr;
    NotebookTest::TearDown();
  }
  int16_t Run(void (*command)(CommandContext&), Obj** part) {
    ZeroTheSel();
    Select(part, kWhole);
    int16_t err = oCatchError([&] { command(Here()); });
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

// Complete the Square on a table of quadratics, on either side, monic or not, with negative,
// fractional and symbolic coefficients. Every conclusion keeps the source's left minus right at
// random values of x, y and the constants k and m; the last one is a completed square: x appears in it once, and no
// zero term or unit factor of the construction is left in any conclusion. A quadratic without a
// first-degree term has no square to complete: a sentence, and no conclusion. A coefficient
// letter declared as a variable (which may depend on x) is named in a sentence that asks for it
// to be declared a constant, and nothing is concluded.
TEST_F(MacroCommands, CompleteTheSquareOnATableOfQuadratics) {
  InsertDeclaration(NewTestDeclaration("k", 1, 0), MainTheory);
  InsertDeclaration(NewTestDeclaration("m", 1, 0), MainTheory);
  for (const char* name : {"a", "b"}) InsertDeclaration(NewTestDeclaration(name, 2, 0), MainTheory);
  Compile(MainTheory);
  const char* const cases[] = {
      "y=x^2+6*x+5",   "y=2*x^2+4*x+1",     "y=-x^2+4*x-1",  "y=x^2+3*x+1",
      "y=1/2*x^2-x+3", "x^2-2*x-3=y",       "y=3*x^2-5*x",   "y=-2*x^2-3*x+7/4",
      "y=x^2+k*x+1",   "2*x^2+k*x=y",       "y+1=x^2-x",     "y=-3*x^2+m*x+k",
      "m*x+x^2=y-k",
  };
  std::mt19937 rng(85);
  std::uniform_real_distribution<double> pick(-3, 3);
  // l - r of e at x, y, k.
  auto difference = [](Obj** e, double x, double y, double k) {
    ObjHolder d(nMinus(DupObj(SubObj(e, 0)), DupObj(SubObj(e, 1))));
    for (auto [name, v] : {std::pair{"y", y}, std::pair{"k", k}, std::pair{"m", 1.5 - y * k}}) {
      ObjHolder old(ReadExpr(name, ExprReadOptions{true, MainTheory}));
      ObjHolder value(NewReal(v));
      d.reset(SubstAll(d.release(), old.get(), value.get()));
    }
    return Value(d.get(), x);
  };
  for (const char* text : cases) {
    SCOPED_TRACE(text);
    alerts.clear();
    Obj** s = CompiledStatement(text);
    ASSERT_EQ(Run(DoCompleteSquare, SubObj(s, 0)), 0);
    EXPECT_TRUE(alerts.empty());
    std::vector<Obj**> made = After(s);
    ASSERT_FALSE(made.empty());
    for (Obj** c : made) {
      Obj** e = SubObj(c, 0);
      ASSERT_EQ((*e)->type, '=') << ShowExpr(e);
      const std::string shown = ShowExpr(e);
      EXPECT_EQ(shown.find("0/"), std::string::npos) << shown;
      EXPECT_EQ(shown.find("*1)"), std::string::npos) << shown;
      EXPECT_EQ(shown.find("^2*1"), std::string::npos) << shown;
      for (int32_t i = 0; i < 6; ++i) {
        const double x = pick(rng), y = pick(rng), k = pick(rng);
        const double want = difference(SubObj(s, 0), x, y, k);
        EXPECT_NEAR(difference(e, x, y, k), want, 1e-9 * (1 + std::fabs(want))) << shown << " at x = " << x;
      }
    }
    const std::string last = ShowExpr(SubObj(made.back(), 0));
    int32_t xs = 0;
    for (char ch : last) xs += ch == 'x';
    EXPECT_EQ(xs, 1) << last;
    EXPECT_NE(last.find("^2"), std::string::npos) << last;
  }
  for (const char* bare : {"x^2=4", "y=3*x^2-2"}) {
    Obj** t = CompiledStatement(bare);
    EXPECT_EQ(Run(DoCompleteSquare, SubObj(t, 0)), kErrNoSquareToComplete) << bare;
    EXPECT_TRUE(After(t).empty()) << bare;
  }
  // The letter the sentence shows is a coefficient declared as a variable.
  const struct {
    const char* text;
    const char* letter;
  } variables[] = {{"a*x^2+b*x+k=0", "a"}, {"y=x^2+b*x+1", "b"}, {"y=k*x^2+x+a", "a"}};
  for (const auto& c : variables) {
    Obj** t = CompiledStatement(c.text);
    EXPECT_EQ(Run(DoCompleteSquare, SubObj(t, 0)), kErrVariableCoefficient) << c.text;
    EXPECT_TRUE(After(t).empty()) << c.text;
  }
  Obj** cubic = CompiledStatement("y=a*x^3+1");
  EXPECT_EQ(Run(DoCompleteSquare, SubObj(cubic, 0)), kErrNotQuadratic);
}

// Complete the Square on a quadratic expression, no equation: one conclusion source = a (x + h)^2
// + r, with or without automatic simplification; the completed form is the source again when
// multiplied out, and equal to it at random x and k. Without a first-degree term or with no
// quadratic, a sentence and no conclusion.
TEST_F(MacroCommands, CompleteTheSquareOfAQuadraticExpression) {
  InsertDeclaration(NewTestDeclaration("k", 1, 0), MainTheory);
  Compile(MainTheory);
  const struct {
    const char* text;
    const char* completed;
  } cases[] = {
      {"x^2+4*x+1", "(x + 2)^2 - 3"},
      {"2*x^2-3*x+5", "2*(x - 3/4)^2 + 31/8"},
      {"x^2/2+x/3-1/4", "1/2*(x + 1/3)^2 - 11/36"},
      {"-x^2+4*x-1", "-(x - 2)^2 + 3"},
      {"x^2+6*x+9", "(x + 3)^2"},
      {"x^2+k*x+1", ""},
  };
  std::mt19937 rng(42);
  std::uniform_real_distribution<double> pick(-4, 4);
  for (uint8_t simplify : {0, 1}) {
    AutoSimplifyMode = simplify;
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.text) + (simplify ? " simplifying" : ""));
      alerts.clear();
      Obj** s = CompiledStatement(c.text);
      ASSERT_EQ(Run(DoCompleteSquare, SubObj(s, 0)), 0);
      EXPECT_TRUE(alerts.empty());
      std::vector<Obj**> made = After(s);
      ASSERT_EQ(made.size(), 1u);
      Obj** e = SubObj(made[0], 0);
      ASSERT_EQ((*e)->type, '=') << ShowExpr(e);
      EXPECT_EQ(ShowExpr(SubObj(e, 0)), ShowExpr(SubObj(s, 0)));
      if (*c.completed) {
        EXPECT_EQ(ShowExpr(SubObj(e, 1)), c.completed);
      }
      ObjHolder back(Simplify(Simplify(Expand(Simplify(nMinus(DupObj(SubObj(e, 1)), DupObj(SubObj(s, 0))))))));
      EXPECT_EQ(ShowExpr(back.get()), "0") << ShowExpr(e);
      ObjHolder k(ReadExpr("k", ExprReadOptions{true, MainTheory}));
      for (int32_t i = 0; i < 5; ++i) {
        const double x = pick(rng);
        ObjHolder kv(NewReal(pick(rng)));
        ObjHolder l(SubstAll(DupObj(SubObj(e, 0)), k.get(), kv.get()));
        ObjHolder r(SubstAll(DupObj(SubObj(e, 1)), k.get(), kv.get()));
        const double want = Value(l.get(), x);
        EXPECT_NEAR(Value(r.get(), x), want, 1e-9 * (1 + std::fabs(want))) << ShowExpr(e) << " at x = " << x;
      }
    }
    for (const auto& [text, error] : {std::pair{"3*x^2-2", kErrNoSquareToComplete}, std::pair{"x^3+x", kErrNotQuadratic}}) {
      Obj** t = CompiledStatement(text);
      EXPECT_EQ(Run(DoCompleteSquare, SubObj(t, 0)), error) << text;
      EXPECT_TRUE(After(t).empty()) << text;
    }
  }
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

// Each listed statement's expression, as text.
std::vector<std::string> Shown(const std::vector<Obj**>& statements) {
  std::vector<std::string> out;
  for (Obj** s : statements) out.push_back(ShowExpr(SubObj(s, 0)));
  return out;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += l + "\n";
  return out;
}

TEST_F(MacroCommands, SolveByFactoringIsolatesEachRootAndGivesTheModesBack) {
  Obj** s = CompiledStatement("x^2-5*x+6=0");
  Session.AutoCasingMode = 1;
  ASSERT_EQ(Run(DoSolveByFactoring, SubObj(s, 0)), 0) << Joined(Shown(After(s)));
  EXPECT_EQ(AutoSimplifyMode, 0);
  EXPECT_EQ(Session.AutoCasingMode, 1);
  EXPECT_EQ(WhichFactorNow(), 0);
  std::vector<Obj**> made = After(s);
  std::vector<double> roots;
  bool factored = false;
  for (Obj** c : made) {
    Obj** e = SubObj(c, 0);
    ASSERT_EQ((*e)->type, '=') << ShowExpr(e);
    // The factored form keeps the polynomial's value.
    if ((*SubObj(e, 0))->type == '*') {
      factored = true;
      for (double x : {-1.5, 0.25, 4.0})
        EXPECT_NEAR(Value(SubObj(e, 0), x) - Value(SubObj(e, 1), x), x * x - 5 * x + 6, 1e-9) << ShowExpr(e);
    }
    if (ShowExpr(SubObj(e, 0)) == "x") roots.push_back(Value(SubObj(e, 1), 0));
  }
  EXPECT_TRUE(factored) << Joined(Shown(made));
  ASSERT_EQ(roots.size(), 2u) << Joined(Shown(made));
  for (double r : roots) EXPECT_NEAR(r * r - 5 * r + 6, 0, 1e-12) << r;
  EXPECT_NE(roots[0], roots[1]);

  // The source becomes x^2 - 7x + 12 = 0: each factor's conclusion takes its own factor again,
  // so the roots replayed are 3 and 4.
  ZeroTheSel();
  SetObj(s, 0, ReadExpr("x^2-7*x+12=0", ExprReadOptions{true, MainTheory}));
  ChangeObj(SubObj(s, 0));
  for (int i = 0; i < 40; ++i) nb->background();
  std::vector<double> replayed;
  for (Obj** c : After(s)) {
    Obj** e = SubObj(c, 0);
    EXPECT_EQ(EqData(c)->error, 0) << ShowExpr(e);
    if (ShowExpr(SubObj(e, 0)) == "x") replayed.push_back(Value(SubObj(e, 1), 0));
  }
  ASSERT_EQ(replayed.size(), 2u) << Joined(Shown(After(s)));
  for (double r : replayed) EXPECT_NEAR(r * r - 7 * r + 12, 0, 1e-12) << Joined(Shown(After(s)));
  EXPECT_NE(replayed[0], replayed[1]) << Joined(Shown(After(s)));

  // Outside the form: 13300, nothing made, and the modes as they were.
  for (const char* text : {"x^2-5*x+6=1", "x^2+1<0"}) {
    Obj** t = CompiledStatement(text);
    EXPECT_EQ(Run(DoSolveByFactoring, SubObj(t, 0)), kErrNotSolvableByFactoring) << text;
    EXPECT_TRUE(After(t).empty()) << text;
    EXPECT_EQ(AutoSimplifyMode, 0);
    EXPECT_EQ(Session.AutoCasingMode, 1);
  }
}

TEST_F(MacroCommands, NewtonDefinesTheRootItReaches) {
  Obj** s = CompiledStatement("x^2-2=0");
  ASSERT_EQ(Run(DoSolveByNewton, SubObj(s, 0)), 0) << loggedInfo();
  EXPECT_TRUE(alerts.empty());
  std::vector<Obj**> made = After(s);
  ASSERT_FALSE(made.empty());
  Obj** last = made.back();
  Obj** e = SubObj(last, 0);
  ASSERT_EQ((*e)->type, '=') << Joined(Shown(made));
  EXPECT_EQ(ShowExpr(SubObj(e, 0)), "x_0") << Joined(Shown(made));
  SetTheory(MainTheory);
  double root = NAN;
  EXPECT_EQ(oCatchError([&] { root = CalcToReal(SubObj(e, 1)); }), 0) << Joined(Shown(made));
  SetTheory(nullptr);
  EXPECT_NEAR(root, std::sqrt(2.0), 1e-12);
  EXPECT_NEAR(root * root - 2, 0, 1e-12);
  EXPECT_NE(EqFlags(last) & kEquationDefinition, 0) << Joined(Shown(made));

  Obj** t = CompiledStatement("x^2=2");
  EXPECT_EQ(Run(DoSolveByNewton, SubObj(t, 0)), 0);
  EXPECT_EQ(alerts, std::vector<int16_t>{kErrNotForNewton});
  EXPECT_TRUE(After(t).empty());
}

TEST_F(MacroCommands, LimitsAgreeWithTheFunctionNearThePoint) {
  struct Case {
    void (*command)(CommandContext&);
    const char* limit;
    double point;
    double (*f)(double);
  } cases[] = {
      {DoLimitViaFactor, "@l[x, 2, (x^2-4)/(x-2) | 0]", 2, [](double x) { return (x * x - 4) / (x - 2); }},
      {DoLimitViaFactor, "@l[x, 1, (x^2+x-2)/(x^2-1) | 0]", 1, [](double x) { return (x * x + x - 2) / (x * x - 1); }},
      {DoLimitViaLHopital, "@l[x, 0, sin(x)/x | 0]", 0, [](double x) { return std::sin(x) / x; }},
      {DoLimitViaLHopital, "@l[x, 0, (1-cos(x))/x^2 | 0]", 0, [](double x) {
         // 1 - cos(x) loses every digit near 0; 2 sin^2(x/2) is the same value without the loss.
         return 2 * std::pow(std::sin(x / 2), 2) / (x * x);
       }},
  };
  for (const Case& c : cases) {
    Obj** s = CompiledStatement(c.limit);
    ASSERT_EQ(Run(c.command, SubObj(s, 0)), 0) << c.limit << loggedInfo();
    std::vector<Obj**> made = After(s);
    ASSERT_FALSE(made.empty()) << c.limit;
    Obj** e = SubObj(made.back(), 0);
    ASSERT_EQ((*e)->type, '=') << Joined(Shown(made));
    SetTheory(MainTheory);
    double value = NAN;
    int16_t err = oCatchError([&] { value = CalcToReal(SubObj(e, 1)); });
    SetTheory(nullptr);
    ASSERT_EQ(err, 0) << c.limit << "\n" << Joined(Shown(made));
    for (double h : {-1e-6, 1e-6}) EXPECT_NEAR(value, c.f(c.point + h), 1e-5) << c.limit << "\n" << Joined(Shown(made));
  }
  EXPECT_TRUE(alerts.empty());
}

TEST_F(MacroCommands, LimitMacrosLeaveWhatTheyCannotTake) {
  // Not 0/0: l'Hospital's rule does not apply and nothing is made.
  Obj** s = CompiledStatement("@l[x, 0, (x+1)/(x+2) | 0]");
  EXPECT_EQ(Run(DoLimitViaLHopital, SubObj(s, 0)), 0);
  EXPECT_TRUE(After(s).empty()) << Joined(Shown(After(s)));
  EXPECT_TRUE(alerts.empty());
  // A non-limit: 13377 in the error dialog from both, nothing made.
  for (void (*command)(CommandContext&) : {DoLimitViaFactor, DoLimitViaLHopital}) {
    alerts.clear();
    Obj** t = CompiledStatement("x+1");
    EXPECT_EQ(Run(command, SubObj(t, 0)), 0);
    EXPECT_EQ(alerts, std::vector<int16_t>{kErrNotALimit});
    EXPECT_TRUE(After(t).empty());
  }
}

}  // namespace
