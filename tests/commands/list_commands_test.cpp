// The list commands: combining, sorting and flattening one-row matrices, checked against the
// set operations the test computes itself, and the combined conclusion replayed when a list
// changes.
#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "algebra/conclusions.h"
#include "algebra/definitions.h"
#include "algebra/knowledge.h"
#include "algebra/lists.h"
#include "algebra/simplify.h"
#include "core/assertion_log.h"
#include "core/effects.h"
#include "core/errors.h"
#include "expr/leaves.h"
#include "expr/theories.h"
#include "expr/tree_ops.h"
#include "expr_text.h"
#include "notebook/command_registry.h"
#include "notebook/commands.h"
#include "commands/install_commands.h"
#include "commands/list_commands.h"
#include "notebook/manip_driver.h"
#include "notebook/manip_replay.h"
#include "notebook/manip_steps.h"
#include "notebook/session.h"
#include "notebook_fixture.h"
#include "numeric/calculate.h"
#include "numeric/tables.h"

namespace {

class ListCommands : public NotebookTest {
 protected:
  void SetUp() override {
    NotebookTest::SetUp();
    InstallCommandDispatch();
    InstallManipCommands();
    InstallListCommands();
    nb = NewActive();
    UseEngineDefaults();
    AutoSimplifyMode = 0;
    for (const char* name : {"a", "b", "x"}) InsertDeclaration(NewTestDeclaration(name, 2, 0), MainTheory);
    Compile(MainTheory);
    oEffects().alert = [this](int16_t, int16_t code, const char*) {
      alerts.push_back(code);
      return int16_t{1};
    };
  }
  void TearDown() override {
    ResetCommandRegistry();
    ReplayTable() = oReplayTable{};
    InstallReplaySteps();
    ForgetAdditionalStepData();
    oResetEffects();
    NotebookTest::TearDown();
  }
  static Obj** Read(const std::string& text) { return ReadExpr(text, ExprReadOptions{true, MainTheory}); }
  // The result of a step function or a combination, as text ("" for null).
  static std::string Show(Obj** e) {
    if (!e) return "";
    ObjHolder h(e);
    return ShowExpr(e);
  }
  static std::string Combine(const char* a, const char* b, int32_t kind) {
    SetTheory(MainTheory);
    std::string r = Show(ProcessList(ProcessList(nullptr, Read(a), kind), Read(b), kind));
    SetTheory(nullptr);
    return r;
  }
  static std::string ListText(const std::vector<int32_t>& v) {
    std::string s = "[";
    for (size_t i = 0; i < v.size(); ++i) s += (i ? ", " : "") + std::to_string(v[i]);
    return s + "]";
  }
  std::vector<Obj**> Props() {
    std::vector<Obj**> out;
    for (int32_t i = FirstProp(MainTheory); i < (*MainTheory)->count; ++i)
      if ((*SubObj(MainTheory, i))->type != 'V') out.push_back(SubObj(MainTheory, i));
    return out;
  }

  Notebook* nb = nullptr;
  std::vector<int16_t> alerts;
};

TEST_F(ListCommands, StepFunctionsAndCombinations) {
  struct Case {
    const char* a;
    const char* b;
    int32_t kind;
    const char* result;
  } cases[] = {
      {"[1, 2, 2]", "[2, 3]", kListUnion, "[1, 2, 3]"},
      {"[1, 2, 2]", "[2, 3]", kListJoin, "[1, 2, 2, 2, 3]"},
      {"[1, 2, 2]", "[2, 3]", kListIntersect, "[2]"},
      {"[1, 2]", "[3]", kListIntersect, "?"},
      {"a=[1, 2]", "b=[2, 5]", kListJoin, "[1, 2, 2, 5]"},
      // Select keeps the elements whose condition calculates to 1.
      {"[1, 2, 3, 4]", "x>2", kListSelect, "[3, 4]"},
      {"[1, 2]", "x>7", kListSelect, "[?]"},
  };
  for (const Case& c : cases) EXPECT_EQ(Combine(c.a, c.b, c.kind), c.result) << c.a << " " << c.b << " " << c.kind;
  EXPECT_TRUE(alerts.empty());
  // An undeclared name in a condition: 13383 shown, no result.
  EXPECT_EQ(Combine("[1, 2]", "w>1", kListSelect), "");
  EXPECT_EQ(alerts, std::vector<int16_t>{kErrNoSelectValue});
  alerts.clear();
  EXPECT_EQ(Combine("[1, 2]", "[1; 2]", kListUnion), "");
  EXPECT_EQ(alerts, std::vector<int16_t>{kErrNotAList});

  EXPECT_EQ(Show(UnionList(Read("[1, 2, 2, 1]"))), "[1, 2]");
  EXPECT_EQ(Show(UnionList(Read("a=[3, 3]"))), "a = [3]");
  EXPECT_EQ(Show(SortList(Read("[3, -1, 2]"))), "[-1, 2, 3]");
  EXPECT_EQ(Show(SortList(Read("[3, a, 2]"))), "?");
  EXPECT_EQ(Show(FlattenList(Read("[[1, [2]], 3]"))), "[1, [2], 3]");
  AutoSimplifyMode = 1;
  EXPECT_EQ(Show(FlattenList(Read("[[1, [2]], 3]"))), "[1, 2, 3]");
  AutoSimplifyMode = 0;
}

// Random integer lists against the set operations done here: union and join are A then B,
// intersection keeps B's order, sort is stable.
TEST_F(ListCommands, RandomListsAgainstSetOperations) {
  std::mt19937 gen(11);
  std::uniform_int_distribution<int32_t> len(1, 8), val(-4, 4);
  for (int trial = 0; trial < 40; ++trial) {
    std::vector<int32_t> a(static_cast<size_t>(len(gen))), b(static_cast<size_t>(len(gen)));
    for (auto& v : a) v = val(gen);
    for (auto& v : b) v = val(gen);
    std::vector<int32_t> uni, join(a), inter;
    for (int32_t v : a)
      if (std::find(uni.begin(), uni.end(), v) == uni.end()) uni.push_back(v);
    for (int32_t v : b)
      if (std::find(uni.begin(), uni.end(), v) == uni.end()) uni.push_back(v);
    join.insert(join.end(), b.begin(), b.end());
    for (int32_t v : b)
      if (std::find(a.begin(), a.end(), v) != a.end() && std::find(inter.begin(), inter.end(), v) == inter.end())
        inter.push_back(v);
    std::string A = ListText(a), B = ListText(b);
    EXPECT_EQ(Combine(A.c_str(), B.c_str(), kListUnion), ListText(uni)) << A << B;
    EXPECT_EQ(Combine(A.c_str(), B.c_str(), kListJoin), ListText(join)) << A << B;
    EXPECT_EQ(Combine(A.c_str(), B.c_str(), kListIntersect), inter.empty() ? "?" : ListText(inter)) << A << B;
    std::vector<int32_t> sorted(a);
    std::stable_sort(sorted.begin(), sorted.end());
    EXPECT_EQ(Show(SortList(Read(A))), ListText(sorted)) << A;
  }
}

TEST_F(ListCommands, UnionConclusionReplaysWhenAListChanges) {
  Obj** la = CompiledStatement("a=[1, 2, 2]");
  Obj** lb = CompiledStatement("b=[2, 3]");
  ZeroTheSel();
  Select(SubObj(la, 0), kWhole);
  Select(SubObj(lb, 0), kWhole);
  DoUnionList(Here());
  ASSERT_TRUE(alerts.empty());
  std::vector<Obj**> props = Props();
  ASSERT_EQ(props.size(), 3u);
  Obj** c = props[2];
  ASSERT_EQ((*c)->type, 'C');
  EXPECT_EQ(ShowExpr(SubObj(c, 0)), "[1, 2, 3]");
  EXPECT_TRUE(DependsOn(c, la));
  EXPECT_TRUE(DependsOn(c, lb));
  ASSERT_EQ(StepCount(c), 1);
  EXPECT_EQ(StepAt(c, 0)->code, kListUnion);
  // [2, 3] becomes [3, 4]: the union is recombined.
  ZeroTheSel();
  SetObj(lb, 0, ReadExpr("b=[3, 4]", ExprReadOptions{true, MainTheory}));
  ChangeObj(SubObj(lb, 0));
  for (int i = 0; i < 4; ++i) nb->background();
  EXPECT_EQ(ShowExpr(SubObj(c, 0)), "[1, 2, 3, 4]");
  EXPECT_EQ(EqData(c)->error, 0);

  // Union of one list goes through the driver: step 47 on a copy of the equation.
  ZeroTheSel();
  Select(SubObj(la, 0), kWhole);
  DoUnionList(Here());
  Obj** one = SubObj(MainTheory, (*la)->index + 1);
  ASSERT_EQ((*one)->type, 'C');
  EXPECT_EQ(ShowExpr(SubObj(one, 0)), "a = [1, 2]");
  // Damaged data without the -1 that ends the contingencies: 13270.
  StepRecord* s = StepOf(StepAt(c, 0));
  s->data[s->count - 1] = 0;
  EqData(c)->flags |= kEquationOutOfDate;
  ASSERT_TRUE(ReManipulateInstant(c));
  EXPECT_EQ(EqData(c)->error, kErrStepPath);
}

// Each command checks what it is given before anything changes: a wrong kind is answered by
// the message that says what it expects, and no conclusion is made.
TEST_F(ListCommands, WrongKindsAreRefusedBeforeAnythingChanges) {
  Obj** x = CompiledStatement("x");
  Obj** la = CompiledStatement("a=[1, 2]");
  Obj** eq = CompiledStatement("b=3");
  Obj** mixed = CompiledStatement("b=[3, a, 2]");
  struct Case {
    std::vector<Obj**> selected;  // statements selected whole: their expressions
    void (*command)(CommandContext&);
    int16_t alert;
  } cases[] = {
      {{x}, DoIntersectList, kErrNotAList},  // a name alone: nothing to combine
      {{x}, DoUnionList, kErrNotAList},
      {{la, eq}, DoIntersectList, kErrNotAList},  // b=3 carries no list
      {{eq}, DoUnionList, kErrNotAList},
      {{mixed}, DoSortList, kErrNotNumberList},  // the equation, not its list
  };
  for (const Case& c : cases) {
    ZeroTheSel();
    for (Obj** s : c.selected) Select(SubObj(s, 0), kWhole);
    const int32_t before = (*MainTheory)->count;
    ASSERT_EQ(oCatchError([&] { c.command(Here()); }), 0);
    EXPECT_EQ(alerts, std::vector<int16_t>{c.alert}) << ShowExpr(SubObj(c.selected[0], 0));
    EXPECT_EQ((*MainTheory)->count, before) << ShowExpr(SubObj(c.selected[0], 0));
    alerts.clear();
  }
  // The list of a statement, holding a name: Sort refuses it too.
  ZeroTheSel();
  Select(SubObj(SubObj(mixed, 0), 1), kWhole);
  DoSortList(Here());
  EXPECT_EQ(alerts, std::vector<int16_t>{kErrNotNumberList});
  alerts.clear();

  // A name selected with the lists names the result: the intersection takes its place.
  Obj** lb = CompiledStatement("b=[2, 3]");
  ZeroTheSel();
  for (Obj** s : {la, lb, x}) Select(SubObj(s, 0), kWhole);
  ASSERT_EQ(oCatchError([] { DoIntersectList(Here()); }), 0) << loggedInfo();
  EXPECT_TRUE(alerts.empty());
  std::vector<std::string> conclusions;
  for (Obj** p : Props())
    if ((*p)->type == 'C') conclusions.push_back(ShowExpr(SubObj(p, 0)));
  EXPECT_EQ(conclusions, std::vector<std::string>{"x = [2]"});
}

TEST_F(ListCommands, TableToListKeepsEveryValueAfterTheTable) {
  // Anything but a table: 13382, nothing inserted.
  Obj** s = CompiledStatement("a=[1, 2]");
  const int32_t before = (*MainTheory)->count;
  ZeroTheSel();
  Select(SubObj(s, 0), kWhole);
  DoConvertTableToList(Here());
  EXPECT_EQ(alerts, std::vector<int16_t>{kErrNotAList});
  alerts.clear();
  EXPECT_EQ((*MainTheory)->count, before);

  // A real table with an empty cell, and a complex one: each value in its row's place, the
  // empty one a blank, the head on the left.
  const double reals[] = {0.5, -2.25, std::nan(""), 1e-300};
  const cx complexes[] = {{1, -1}, {0, 2.5}};
  InsertDeclaration(NewTestDeclaration("i", 1, 4), MainTheory);  // complex numbers are written with it
  Compile(MainTheory);
  struct Case {
    Obj** table;
    std::string shown;
  } cases[] = {
      {NewR1Table(0, 1, 4, reals), "? = [0.5, -2.25, ?, 1e-300]"},
      {NewC1Table(1, 0.5, 2, complexes), ""},
  };
  for (Case& c : cases) {
    AppendProp(c.table, MainTheory);
    ZeroTheSel();
    Select(TableHead(c.table), kWhole);
    ASSERT_EQ(oCatchError([] { DoConvertTableToList(Here()); }), 0) << loggedInfo();
    Obj** made = SubObj(MainTheory, (*c.table)->index + 1);
    ASSERT_NE(made, nullptr);
    ASSERT_EQ((*made)->type, 'A');
    Obj** e = SubObj(made, 0);
    ASSERT_EQ((*e)->type, '=');
    Obj** list = SubObj(e, 1);
    ASSERT_EQ((*list)->count, TableRec(c.table)->count) << ShowExpr(e);
    if (!c.shown.empty()) {
      EXPECT_EQ(ShowExpr(e), c.shown);
    }
    SetTheory(MainTheory);
    for (int32_t i = 0; i < (*list)->count; ++i) {
      const cx v = TableRow(c.table, i);
      Obj** x = SubObj(list, i);
      if (std::isnan(v.re)) {
        EXPECT_TRUE(IsUnk(x)) << ShowExpr(e);
        continue;
      }
      cx got{};
      ASSERT_EQ(oCatchError([&] { got = CalcToComplex(x); }), 0) << ShowExpr(e);
      EXPECT_EQ(got.re, v.re) << ShowExpr(e);
      EXPECT_EQ(got.im, v.im) << ShowExpr(e);
    }
    SetTheory(nullptr);
  }
  EXPECT_TRUE(alerts.empty());
}

}  // namespace
