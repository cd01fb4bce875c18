// Solve Differential Equation on a notebook: the tables it makes (place, head, definition,
// values against closed forms and against the equation itself), what its dialogs propose and
// refuse, the selections it refuses, and an error part-way through the steps.
#include <cmath>
#include <deque>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "algebra/derivative.h"
#include "algebra/knowledge.h"
#include "core/effects.h"
#include "core/errors.h"
#include "expr/error_obj.h"
#include "expr/theories.h"
#include "expr/tree_ops.h"
#include "expr_text.h"
#include "notebook/dialog_seams.h"
#include "commands/ode_commands.h"
#include "notebook/notebook.h"
#include "notebook/selection.h"
#include "notebook/session.h"
#include "commands/table_commands.h"
#include "notebook/undo.h"
#include "notebook_fixture.h"
#include "numeric/calculate.h"
#include "numeric/tables.h"

namespace {

// What dialog 824 is answered with.
struct Range {
  std::string from = "0", to = "1", points = "11", step = "0.1";
  int32_t algorithm = 0;
  int32_t status = 1;
};

class ODECommand : public NotebookTest {
 protected:
  void SetUp() override {
    NotebookTest::SetUp();
    NewActive();
    UseEngineDefaults();
    InstallDerivatives();
    InstallTableCommands();
    InstallODECommands();
    ResetODESettings();
    for (const char* name : {"x", "y", "z", "t"}) InsertDeclaration(NewTestDeclaration(name, 2, 0), MainTheory);
    InsertDeclaration(NewTestDeclaration("d", 4, 16), MainTheory);
    InsertDeclaration(NewTestDeclaration("sin", 5, 256), MainTheory);
    InsertDeclaration(NewTestDeclaration("cos", 5, 257), MainTheory);
    InsertDeclaration(NewTestDeclaration("g", 5, 0), MainTheory);
    oEffects().alert = [this](int16_t, int16_t code, const char*) -> int16_t {
      alerts.push_back(code);
      return 1;
    };
    DialogSeams().RunDialogShowing = [this](int16_t id, void* record, Obj** shown) -> int32_t {
      shownIds.push_back(id);
      shownExprs.push_back(ShowExpr(shown));
      if (id == 824) {
        auto* a = static_cast<ODEIndepAnswers*>(record);
        proposed.push_back({a->from, a->to, a->points, a->step, a->algorithm, 1});
        std::snprintf(a->from, sizeof a->from, "%s", range.from.c_str());
        std::snprintf(a->to, sizeof a->to, "%s", range.to.c_str());
        std::snprintf(a->points, sizeof a->points, "%s", range.points.c_str());
        std::snprintf(a->step, sizeof a->step, "%s", range.step.c_str());
        a->algorithm = range.algorithm;
        return range.status;
      }
      auto* a = static_cast<ODEDepAnswers*>(record);
      proposedStarts.push_back(a->initial);
      if (starts.empty()) return 0;
      std::snprintf(a->initial, sizeof a->initial, "%s", starts.front().c_str());
      starts.pop_front();
      return 1;
    };
  }
  void TearDown() override {
    DialogSeams() = oDialogSeams{};
    ResetODESettings();
    oResetEffects();
    NotebookTest::TearDown();
  }
  static Obj** Stmt(const char* text) { return CompiledStatement(text); }
  // Runs the command on the given statements selected whole; the error it raised (0 none).
  int16_t Run(const std::vector<Obj**>& statements) {
    ZeroTheSel();
    for (Obj** s : statements) Select(SubObj(s, 0), kWhole);
    const int16_t err = oCatchError([] { DoODE(Here()); });
    if (err != 0) {
      oDropError();
      ResetErrorNObj();
    }
    return err;
  }
  static bool IsTable(Obj** s) { return s != nullptr && (*s)->type == 'N'; }
  // The newest table of equation s: the last of the statements one level deeper that follow it.
  static Obj** Newest(Obj** s) {
    Obj** last = nullptr;
    for (Obj** p = After(s); p != nullptr && RowLevel(p) > RowLevel(s); p = After(p)) last = p;
    return last;
  }
  static std::string Text(double v) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.17g", v);
    return buf;
  }
  static double Row(Obj** t, int32_t i) { return TableRow(t, i).re; }

  Range range;
  std::deque<std::string> starts;
  std::vector<int16_t> shownIds;
  std::vector<std::string> shownExprs;
  std::vector<Range> proposed;
  std::vector<std::string> proposedStarts;
  std::vector<int16_t> alerts;
};

TEST_F(ODECommand, ExponentialTableFollowsItsEquationAndDefinesY) {
  Obj** eq = Stmt("(d*y)/(d*x) = y");
  starts = {"1"};
  KnowArray* theory = TheTheoryKnowledge;
  ASSERT_EQ(Run({eq}), 0);
  EXPECT_EQ(TheTheoryKnowledge, theory);
  EXPECT_EQ(shownIds, (std::vector<int16_t>{824, 825}));
  EXPECT_EQ(shownExprs[0], "(d*y)/(d*x) = y");
  Obj** t = After(eq);
  ASSERT_TRUE(IsTable(t));
  EXPECT_EQ(RowLevel(t), RowLevel(eq) + 1);
  EXPECT_EQ(ShowExpr(TableHead(t)), "y(x)");
  EXPECT_TRUE(TableRec(t)->flags & kTableDefinition);
  EXPECT_EQ(TableRec(t)->count, 11);
  EXPECT_EQ(TableRec(t)->start, 0.0);
  EXPECT_EQ(TableRec(t)->step, 0.1);
  EXPECT_EQ(Row(t, 0), 1.0);
  EXPECT_DOUBLE_EQ(Row(t, 10), 2.718279744135166);
  EXPECT_EQ(WorkingSel()[0].obj, TableHead(t));
  EXPECT_EQ(WorkingSel()[1].obj, nullptr);
  EXPECT_TRUE(alerts.empty());
  // The temporary values are gone and the table now gives y: x has no value, y(0.5) is about
  // e^0.5 from the table.
  ObjHolder x(ReadExpr("x", ExprReadOptions{true, MainTheory}));
  EXPECT_EQ(oCatchError([&] { CalcToReal(x.get()); }), kErrNoValue);
  oDropError();
  ResetErrorNObj();
  CheckReCompile();
  ObjHolder half(ReadExpr("y(0.5)", ExprReadOptions{true, MainTheory}));
  EXPECT_NEAR(CalcToReal(half.get()), std::exp(0.5), 1e-5);

  // Euler's method (the method pop-up's second value) multiplies by 1.1 at each step; its table
  // follows the equation's first one.
  range.algorithm = 1;
  starts = {"1"};
  ASSERT_EQ(Run({eq}), 0);
  Obj** euler = After(t);
  ASSERT_TRUE(IsTable(euler));
  EXPECT_EQ(RowLevel(euler), RowLevel(t));
  EXPECT_NEAR(Row(euler, 10), 2.5937424601, 1e-12);
}

// Equations with closed forms, each stepped from random starts through the calculator: the rows
// at random points against the closed form, and central differences of the rows against the
// right sides worked out here in plain arithmetic.
TEST_F(ODECommand, TablesMeetClosedFormsAndTheirEquations) {
  struct Case {
    const char* name;
    std::vector<const char*> equations;
    // The closed form at x through the start values y0 at x0.
    std::function<std::vector<double>(double x0, const std::vector<double>& y0, double x)> y;
    // The right sides at x and the rows' values.
    std::function<std::vector<double>(double x, const std::vector<double>& v)> f;
  };
  const Case cases[] = {
      {"logistic", {"(d*y)/(d*x) = y*(1 - y)"},
       [](double x0, const std::vector<double>& y0, double x) {
         return std::vector<double>{1 / (1 + (1 / y0[0] - 1) * std::exp(x0 - x))};
       },
       [](double, const std::vector<double>& v) { return std::vector<double>{v[0] * (1 - v[0])}; }},
      {"y' = -2xy", {"(d*y)/(d*x) = -2*x*y"},
       [](double x0, const std::vector<double>& y0, double x) {
         return std::vector<double>{y0[0] * std::exp(x0 * x0 - x * x)};
       },
       [](double x, const std::vector<double>& v) { return std::vector<double>{-2 * x * v[0]}; }},
      // y'' = -y written as two equations, the second through the derivative operator.
      {"y'' = -y", {"(d*y)/(d*x) = z", "@p[x]*z = -y"},
       [](double x0, const std::vector<double>& y0, double x) {
         const double s = std::sin(x - x0), c = std::cos(x - x0);
         return std::vector<double>{y0[0] * c + y0[1] * s, -y0[0] * s + y0[1] * c};
       },
       [](double, const std::vector<double>& v) { return std::vector<double>{v[1], -v[0]}; }},
  };
  std::mt19937 rng(4116);
  std::uniform_real_distribution<double> from(-1, 1), span(0.5, 2), start(0.3, 1.7);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Obj**> eqs;
    for (const char* text : c.equations) eqs.push_back(Stmt(text));
    for (int32_t trial = 0; trial < 3; ++trial) {
      const double x0 = from(rng), x1 = x0 + span(rng);
      const int32_t n = 201;
      range = Range{Text(x0), Text(x1), std::to_string(n), Text((x1 - x0) / (n - 1))};
      std::vector<double> y0;
      for (size_t k = 0; k < eqs.size(); ++k) {
        y0.push_back(start(rng));
        starts.push_back(Text(y0.back()));
      }
      ASSERT_EQ(Run(eqs), 0);
      std::vector<Obj**> tables;
      for (Obj** e : eqs) tables.push_back(Newest(e));
      const double a = TableRec(tables[0])->start, dx = TableRec(tables[0])->step;
      ASSERT_EQ(a, x0);
      ASSERT_EQ(dx, (x1 - x0) / (n - 1));
      for (size_t k = 0; k < eqs.size(); ++k) ASSERT_EQ(Row(tables[k], 0), y0[k]);
      std::uniform_int_distribution<int32_t> index(1, n - 2);
      for (int32_t pick = 0; pick < 8; ++pick) {
        const int32_t i = index(rng);
        std::vector<double> v, before, after;
        for (Obj** t : tables) {
          v.push_back(Row(t, i));
          before.push_back(Row(t, i - 1));
          after.push_back(Row(t, i + 1));
        }
        const std::vector<double> want = c.y(a, y0, a + i * dx), slope = c.f(a + i * dx, v);
        for (size_t k = 0; k < tables.size(); ++k) {
          EXPECT_NEAR(v[k], want[k], 1e-8) << "row " << i;
          EXPECT_NEAR((after[k] - before[k]) / (2 * dx), slope[k], 1e-4) << "row " << i;
        }
      }
    }
  }
}

TEST_F(ODECommand, CoupledEquationsEndOnSineAndCosine) {
  Obj** first = Stmt("(d*y)/(d*x) = z");
  Obj** second = Stmt("(d*z)/(d*x) = -y");
  starts = {"0", "1"};
  ASSERT_EQ(Run({first, second}), 0);
  Obj** ty = After(first);
  Obj** tz = After(second);
  ASSERT_TRUE(IsTable(ty));
  ASSERT_TRUE(IsTable(tz));
  EXPECT_EQ(ShowExpr(TableHead(tz)), "z(x)");
  EXPECT_NEAR(Row(ty, 10), std::sin(1.0), 1e-5);
  EXPECT_NEAR(Row(tz, 10), std::cos(1.0), 1e-5);
  // Both selected, each a definition.
  EXPECT_EQ(WorkingSel()[0].obj, TableHead(ty));
  EXPECT_EQ(WorkingSel()[1].obj, TableHead(tz));
  EXPECT_TRUE(TableRec(tz)->flags & kTableDefinition);
  // Undo takes both tables away.
  const int32_t withTables = (*MainTheory)->count;
  DoUndo();
  EXPECT_EQ((*MainTheory)->count, withTables - 2);
  EXPECT_EQ(After(first), second);
  // One point: each table holds its start value only.
  range.points = "1";
  starts = {"0.25", "0.5"};
  ASSERT_EQ(Run({first, second}), 0);
  ASSERT_EQ(TableRec(Newest(first))->count, 1);
  EXPECT_EQ(Row(Newest(first), 0), 0.25);
  EXPECT_EQ(Row(Newest(second), 0), 0.5);
}

TEST_F(ODECommand, DialogsProposeTheLastRunsAnswers) {
  Obj** eq = Stmt("(d*y)/(d*x) = x + y");
  // A fresh start proposes zeros everywhere.
  range = Range{"0.5", "2", "7.6", "0", 1, 1};
  starts = {"3"};
  ASSERT_EQ(Run({eq}), 0);
  ASSERT_EQ(proposed.size(), 1u);
  EXPECT_EQ(proposed[0].from + " " + proposed[0].to + " " + proposed[0].points + " " + proposed[0].step, "0 0 0 0");
  EXPECT_EQ(proposedStarts, (std::vector<std::string>{"0"}));
  // 7.6 points are rounded to 8.
  EXPECT_EQ(TableRec(After(eq))->count, 8);
  starts = {"4"};
  ASSERT_EQ(Run({eq}), 0);
  ASSERT_EQ(proposed.size(), 2u);
  EXPECT_EQ(proposed[1].from + " " + proposed[1].to + " " + proposed[1].points + " " + proposed[1].step,
            "0.5 2 8 0");
  EXPECT_EQ(proposed[1].algorithm, 1);
  // The start value typed the first time, and 0 for an equation the first run did not have.
  Obj** other = Stmt("(d*z)/(d*x) = y");
  starts = {"5", "6"};
  ASSERT_EQ(Run({eq, other}), 0);
  EXPECT_EQ(proposedStarts, (std::vector<std::string>{"0", "3", "4", "0"}));
}

TEST_F(ODECommand, RefusalsMakeNothing) {
  const struct {
    const char* equation;
    int16_t code;
  } cases[] = {
      {"x + 1", kErrODENotEquation},
      {"y = x", kErrODENotDerivative},
      {"(d*y)/x = y", kErrODENotDerivative},
      {"(d*y)/(d*x)*2 = y", kErrODENotDerivative},
      {"@p[2]*y = 1", kErrDerivativeVariable},
      {"@p[x]*2 = 1", kErrODENotDerivative},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.equation);
    Obj** s = Stmt(c.equation);
    const int32_t before = (*MainTheory)->count;
    starts = {"1"};
    EXPECT_EQ(Run({s}), c.code);
    EXPECT_EQ((*MainTheory)->count, before);
    EXPECT_TRUE(shownIds.empty());
  }
  // Nothing selected.
  ZeroTheSel();
  EXPECT_EQ(oCatchError([] { DoODE(Here()); }), kErrODENothingSelected);
  oDropError();
  // Fewer than one point is refused after the first dialog, before the tables are made.
  Obj** eq = Stmt("(d*y)/(d*x) = y");
  const int32_t before = (*MainTheory)->count;
  for (const char* points : {"0", "-3"}) {
    range.points = points;
    starts = {"1"};
    EXPECT_EQ(Run({eq}), kErrODETooFewPoints) << points;
  }
  EXPECT_EQ(shownIds, (std::vector<int16_t>{824, 824}));
  // Cancel in either dialog ends the command with nothing made.
  range = Range{};
  range.status = 0;
  EXPECT_EQ(Run({eq}), 0);
  range.status = 1;
  starts.clear();
  EXPECT_EQ(Run({eq}), 0);
  EXPECT_EQ((*MainTheory)->count, before);
}

TEST_F(ODECommand, AnErrorWhileSteppingKeepsTablesOfTwoOrMorePoints) {
  Obj** first = Stmt("(d*y)/(d*x) = z");
  Obj** second = Stmt("(d*z)/(d*x) = -y");
  const int32_t before = (*MainTheory)->count;
  // A cancel at the first slope: one point stored, the tables go.
  int32_t breaths = 0, cancelAt = 1;
  oEffects().breath = [&] {
    if (++breaths == cancelAt) oError(kErrCancel);
  };
  starts = {"0", "1"};
  EXPECT_EQ(Run({first, second}), kErrCancel);
  EXPECT_EQ((*MainTheory)->count, before);
  EXPECT_EQ(TheTheoryKnowledge, nullptr);
  // Later: the points stored so far stay in tables that are definitions; the rest stay empty.
  breaths = 0;
  cancelAt = 40;
  starts = {"0", "1"};
  EXPECT_EQ(Run({first, second}), kErrCancel);
  ASSERT_EQ((*MainTheory)->count, before + 2);
  Obj** t = After(first);
  ASSERT_TRUE(IsTable(t));
  EXPECT_TRUE(TableRec(t)->flags & kTableDefinition);
  EXPECT_EQ(TableRec(t)->count, 11);
  EXPECT_NEAR(Row(t, 1), std::sin(0.1), 1e-6);
  EXPECT_TRUE(std::isnan(Row(t, 10)));
  // The temporary values went too.
  ObjHolder x(ReadExpr("x", ExprReadOptions{true, MainTheory}));
  EXPECT_EQ(oCatchError([&] { CalcToReal(x.get()); }), kErrNoValue);
  oDropError();
  ResetErrorNObj();
  // An error of the right side itself (a function without a definition) at the first slope.
  Obj** undefined = Stmt("(d*t)/(d*x) = g(x)");
  oEffects().breath = [] {};
  starts = {"1"};
  EXPECT_EQ(Run({undefined}), kErrNoDefinition);
  EXPECT_FALSE(IsTable(After(undefined)));
}

}  // namespace
