// Replay: re-finding recorded parts, the order of replay over idle turns, circles, waiting
// conclusions and the errors a replay stores in its conclusion.
#include <string>
#include <vector>

#include "algebra/conclusions.h"
#include "algebra/simplify.h"
#include "core/errors.h"
#include "expr/theories.h"
#include "expr/tree_ops.h"
#include "algebra/algebra_hooks.h"
#include "algebra/knowledge.h"
#include "expr/theory_hooks.h"
#include "expr_text.h"
#include "expr/handlers.h"
#include "notebook/commands.h"
#include "commands/install_commands.h"
#include "notebook/manip_driver.h"
#include "notebook/manip_replay.h"
#include "notebook/manip_steps.h"
#include "notebook/notebook_hooks.h"
#include "notebook/session.h"
#include "notebook/undo.h"
#include "notebook_driver.h"
#include "notebook_fixture.h"

namespace {

class ReplayTest : public NotebookTest {
 protected:
  void SetUp() override {
    NotebookTest::SetUp();
    nb = NewActive();
    AutoSimplifyMode = 1;
    Session.AutoCasingMode = 0;
    // Undeclared names are taken as they are, without the declare dialog.
    TheoryHooks().QueryForNewNames = [] { return false; };
    AlgebraHooks().LookupTransformation = [](Obj**, int32_t) -> Obj** { return nullptr; };
  }
  void TearDown() override {
    ForgetAdditionalStepData();
    NotebookTest::TearDown();
  }
  Obj** Stmt(const char* text, Obj** theory = nullptr) {
    Obj** s = NewTestStatement('A', 0);
    AppendProp(s, theory ? theory : MainTheory);
    SetObj(s, 0, ReadExpr(text, ExprReadOptions{true, MainTheory}));
    return s;
  }
  Obj** Conc(const char* text) {
    Obj** s = Stmt(text);
    TxConclusion(s, nullptr);
    return s;
  }
  // Simplify on the whole of statement s's expression part at path (slots from the root).
  Obj** Derive(Obj** source, std::vector<int32_t> path) {
    Obj** part = SubObj(source, 0);
    for (int32_t i : path) part = SubObj(part, i);
    Select(part, kWhole);
    EXPECT_EQ(oCatchError([] {
    Compile(MainTheory);
    SingleManipulate(SimplifyManip, 1);
  }), 0) << loggedInfo();
    ZeroTheSel();
    return GetObjProp(SubObj(source, 0)) == source ? SubObj((*source)->parent, (*source)->index + 1) : nullptr;
  }
  void Edit(Obj** s, const char* text) {
    SetObj(s, 0, ReadExpr(text, ExprReadOptions{true, MainTheory}));
    ChangeObj(s);
  }
  static std::string Expr(Obj** s) { return ShowExpr(SubObj(s, 0)); }
  Notebook* nb = nullptr;
};

TEST_F(ReplayTest, ReFindingInChangedShapes) {
  struct Case {
    const char* before;
    std::vector<int32_t> path;
    const char* after;
    const char* found;
    int32_t fuzz;
  } cases[] = {
      {"a = x * y", {1, 1}, "a = 2 * x * y", "y", 2},
      {"a = p + q + r", {1, 2}, "a = p + q + r + s + t", "s", 5},
      {"a = p + q + r", {1, 2}, "a = p + q + r", "r", 0},
      // A whole side, or the whole expression, is taken whole whatever its new shape.
      {"a = 2^10", {1}, "a = 3^4 + 1", "3^4 + 1", 0},
      {"y = (x + 1)^2", {}, "y < x", "y < x", 0},
      // A number edited in place is still the part chosen.
      {"a = 5*x + 9", {1, 1}, "a = 5*x + #15", "#15", 0},
  };
  for (const Case& k : cases) {
    Obj** c = Conc(k.before);
    Obj** part = SubObj(c, 0);
    for (int32_t i : k.path) part = SubObj(part, i);
    RememberStepSelection(c, part, kWhole);
    RememberStep(8, c);
    SetObj(c, 0, ReadExpr(k.after, ExprReadOptions{true, MainTheory}));
    Sel out{};
    StepRecord* s = StepOf(EqData(c)->steps);
    ASSERT_EQ(oCatchError([&] { EXPECT_EQ(GetStepSelection(c, s->data, &out), s->data + s->count); }), 0) << k.after;
    EXPECT_EQ(ShowExpr(out.obj), k.found) << k.after;
    EXPECT_EQ(Session.fuzziness, k.fuzz) << k.after;
  }
}

// What now stands at the chosen place is another part: something of another kind (a sum where a
// power was), or a part of the recorded kind found only inside what took the place (the power
// as a term of the sum now standing there). Acting on it would be another step.
TEST_F(ReplayTest, AnotherPartAtThePlaceIsNotFound) {
  const struct {
    const char* before;
    std::vector<int32_t> path;
    const char* after;
  } cases[] = {
      {"a = 5*2^10", {1, 1}, "a = 5*(3^4 + 1)"},
      {"a = 3*(x + 1)^2 + 5", {1, 0, 1}, "a = 3*(x + 1) + 5"},
      {"a = 7*9", {1, 1}, "a = 7*x"},
  };
  for (const auto& k : cases) {
    Obj** c = Conc(k.before);
    Obj** part = SubObj(c, 0);
    for (int32_t i : k.path) part = SubObj(part, i);
    RememberStepSelection(c, part, kWhole);
    RememberStep(8, c);
    SetObj(c, 0, ReadExpr(k.after, ExprReadOptions{true, MainTheory}));
    Sel out{};
    EXPECT_EQ(oCatchError([&] { GetStepSelection(c, StepOf(EqData(c)->steps)->data, &out); }), kErrStepPath)
        << k.after << " gave " << (out.obj ? ShowExpr(out.obj) : "nothing");
    oDropError();
  }
}

TEST_F(ReplayTest, PathsThatNoLongerFit) {
  Obj** c = Conc("a = p + q + r + s + t");
  RememberStepSelection(c, SubObj(SubObj(SubObj(c, 0), 1), 4), kWhole);
  RememberStep(8, c);
  StepRecord* s = StepOf(EqData(c)->steps);
  SetObj(c, 0, ReadExpr("a = 2", ExprReadOptions{true, MainTheory}));
  Sel out{};
  EXPECT_EQ(oCatchError([&] { GetStepSelection(c, s->data, &out); }), kErrStepPath);
  // A recorded slot count of 0 in a crafted payload.
  int32_t crafted[] = {('=' << 8) | 0, 1, ('+' << 8) | 3, -1, 65535, 65535};
  SetObj(c, 0, ReadExpr("a = p + q", ExprReadOptions{true, MainTheory}));
  EXPECT_EQ(oCatchError([&] { GetStepSelection(c, crafted, &out); }), kErrStepPath);
}

TEST_F(ReplayTest, ContingencyErrors) {
  Obj** a = Stmt("x + 0");
  Obj** c = DupObj(a);
  AppendProp(c, MainTheory);
  TxConclusion(c, a);
  EXPECT_EQ(oCatchError([&] { GetStepContingent(c, 1); }), kErrStepPath);
  EXPECT_EQ(oCatchError([&] { GetStepContingent(c, -1); }), kErrStepPath);
  ImplicitIzeStep(c);  // 1021 wants an equation
  EqData(c)->flags |= kEquationOutOfDate;
  SetObj(c, 0, ReadExpr("u = v", ExprReadOptions{true, MainTheory}));
  EXPECT_TRUE(ReManipulateInstant(c));
  EXPECT_EQ(EqData(c)->error, kErrNotAnEquation);
  EXPECT_EQ(Expr(c), "u = v");

  Obj** b = Conc("p = q");
  EqData(b)->error = 13270;
  Obj** d = Stmt("r = s");
  TxConclusion(d, nullptr);
  AppendConting(d, b);
  EXPECT_EQ(oCatchError([&] { GetStepContingent(d, 0); }), kErrSourceInError);
}

TEST_F(ReplayTest, ChangedSourceReplaysOnIdle) {
  Obj** a = Stmt("x + 0 = y");
  Obj** c = Derive(a, {0});
  ASSERT_TRUE(c);
  EXPECT_EQ(Expr(c), "x = y");
  Edit(a, "z + 0 = y");
  EXPECT_TRUE(EqFlags(c) & kEquationOutOfDate);
  EXPECT_EQ(nb->background(), 1);
  EXPECT_EQ(Expr(c), "z = y");
  EXPECT_EQ(EqData(c)->error, 0);
  EXPECT_FALSE(EqFlags(c) & kEquationOutOfDate);
  EXPECT_EQ(nb->background(), 0);
}

TEST_F(ReplayTest, SourcesReplayFirstOneConclusionPerTurn) {
  Obj** a = Stmt("x + 0 = y");
  Obj** c1 = Derive(a, {0});
  ASSERT_TRUE(c1);
  Stmt("q = 0");
  SetObj(SubObj(c1, 0), 1, ReadExpr("y + 0", ExprReadOptions{true, MainTheory}));
  Obj** c2 = Derive(c1, {1});
  ASSERT_TRUE(c2);
  EXPECT_EQ(Expr(c2), "x = y");
  Edit(a, "w + 0 = y");
  ASSERT_TRUE(EqFlags(c1) & kEquationOutOfDate);
  QueueReManipulate(c2);
  EqData(c2)->flags |= kEquationOutOfDate;
  EXPECT_TRUE(bgmanips(nb));
  EXPECT_EQ(Expr(c1), "w = y");
  EXPECT_TRUE(EqFlags(c2) & kEquationOutOfDate);
  EXPECT_TRUE(bgmanips(nb));
  EXPECT_EQ(EqData(c2)->error, 0) << Expr(c2);
  EXPECT_FALSE(EqFlags(c2) & kEquationOutOfDate);
}

// A -> C1 -> C2: a change of A replays C1 in the first step of the idle work and C2 in the
// second. When C1's recorded part no longer fits, C1 keeps what its first step produced and
// shows 13270, and C2, whose source is now in error, shows 13279.
TEST_F(ReplayTest, ChainReplaysOneLinkPerStep) {
  Obj** a = Stmt("a + 0 = p + q + r + s + (t + 0)");
  Obj** c1 = Derive(a, {1, 4});
  ASSERT_TRUE(c1);
  Obj** c2 = Derive(c1, {0});
  ASSERT_TRUE(c2);
  ASSERT_EQ(Expr(c1), "a + 0 = p + q + r + s + t");
  ASSERT_EQ(Expr(c2), "a = p + q + r + s + t");

  Edit(a, "a + 0 = p + q + r + s + (u + 0)");
  ASSERT_TRUE(EqFlags(c2) & kEquationOutOfDate);
  EXPECT_EQ(bgmanips(nb), true);
  EXPECT_EQ(Expr(c1), "a + 0 = p + q + r + s + u");
  EXPECT_EQ(Expr(c2), "a = p + q + r + s + t");
  EXPECT_TRUE(EqFlags(c2) & kEquationOutOfDate);
  EXPECT_EQ(bgmanips(nb), true);
  EXPECT_EQ(Expr(c2), "a = p + q + r + s + u");
  EXPECT_EQ(EqData(c2)->error, 0);
  EXPECT_EQ(bgmanips(nb), false);

  Edit(a, "a + 0 = 2");
  EXPECT_EQ(bgmanips(nb), true);
  EXPECT_EQ(EqData(c1)->error, kErrStepPath);
  EXPECT_EQ(Expr(c1), "a + 0 = 2");
  EXPECT_EQ(bgmanips(nb), true);
  EXPECT_EQ(EqData(c2)->error, kErrSourceInError);
  EXPECT_EQ(Expr(c2), "a = p + q + r + s + u");
  EXPECT_FALSE(EqFlags(c2) & kEquationOutOfDate);
}

// The order of replay over a small web of dependencies, one conclusion a turn: sources first,
// a conclusion's out-of-date sources in the order of its list, and an edit between turns
// taking effect from the next turn on. Then a chain deeper than the depth at which circles are
// looked for replays from its root, one link a turn.
TEST_F(ReplayTest, OrderOfReplayOverTurns) {
  Obj** a = Stmt("a = 1");
  Obj** b = Stmt("b = 2");
  std::vector<std::pair<Obj**, std::string>> names;
  auto conc = [&](const char* name, std::vector<Obj**> sources) {
    Obj** c = Conc((std::string(name) + " = 0").c_str());
    for (Obj** s : sources) AppendConting(c, s);
    names.emplace_back(c, name);
    return c;
  };
  Obj** c1 = conc("c1", {a});
  Obj** c2 = conc("c2", {c1, b});
  Obj** c3 = conc("c3", {b});
  Obj** c4 = conc("c4", {c3, c2});
  Obj** c5 = conc("c5", {c2, c4});
  conc("c6", {c5});
  conc("c7", {b, c1});
  // One idle turn: the name of the conclusion it brought up to date.
  auto turn = [&] {
    std::vector<Obj**> due;
    for (auto& [c, name] : names)
      if (EqFlags(c) & kEquationOutOfDate) due.push_back(c);
    if (!bgmanips(nb)) return std::string("-");
    std::string done;
    for (Obj** c : due)
      if (!(EqFlags(c) & kEquationOutOfDate))
        for (auto& [d, name] : names)
          if (d == c) done += name;
    return done;
  };
  Edit(a, "a = 3");
  std::string order;
  for (int32_t i = 0; i < 2; ++i) order += turn() + " ";
  Edit(b, "b = 4");
  for (int32_t i = 0; i < 8; ++i) order += turn() + " ";
  EXPECT_EQ(order, "c1 c7 c7 c3 c2 c4 c5 c6 - - ");

  // A chain of 120 from the assumption b, the last conclusion queued first.
  std::vector<Obj**> chain;
  Obj** prev = b;
  for (int32_t i = 0; i < 120; ++i) {
    Obj** c = Conc("x = 0");
    AppendConting(c, prev);
    chain.push_back(c);
    prev = c;
  }
  nb->reManipQueue.clear();
  Edit(b, "b = 5");
  ASSERT_EQ(nb->reManipQueue.front(), chain.back());
  for (size_t i = 0; i < chain.size(); ++i) {
    ASSERT_TRUE(bgmanips(nb));
    for (size_t k = 0; k < chain.size(); ++k)
      ASSERT_EQ((EqFlags(chain[k]) & kEquationOutOfDate) != 0, k > i) << "turn " << i << ", link " << k;
  }
  EXPECT_EQ(EqData(chain.back())->error, 0);
}

// A chain of 20 conclusions from x + 0 = y, each simplifying the one before. One idle turn
// replays as many links as its time allows, sources first: a turn that has time for k links
// leaves exactly the first k up to date; an edit of the source between turns is taken up by the
// next turn; a key waiting ends the turn after the link under way.
TEST_F(ReplayTest, AnIdleTurnReplaysLinksSourcesFirstWhileTimeAllows) {
  Obj** a = Stmt("x + 0 = y");
  std::vector<Obj**> chain;
  Obj** prev = a;
  for (int32_t i = 0; i < 20; ++i) {
    Obj** c = DupObj(prev);
    AppendProp(c, MainTheory);
    TxConclusion(c, prev);
    RememberStepSelection(c, SubObj(SubObj(c, 0), 0), kWhole);
    RememberStep(1, c);
    chain.push_back(c);
    prev = c;
  }
  Compile(MainTheory);
  // Links up to date ('+'), waiting ('.'), or in error ('!').
  auto state = [&] {
    std::string out;
    for (Obj** c : chain) out += EqData(c)->error ? '!' : (EqFlags(c) & kEquationOutOfDate) ? '.' : '+';
    return out;
  };
  // A turn with time for `links` replays.
  auto turn = [&](int32_t links) {
    int32_t done = 0;
    return ReplayTurn(nb, [&] { return ++done < links; });
  };
  Edit(a, "u + 0 = y");
  ASSERT_EQ(state(), std::string(20, '.'));
  EXPECT_TRUE(turn(1));
  EXPECT_EQ(state(), "+" + std::string(19, '.'));
  EXPECT_TRUE(turn(6));
  EXPECT_EQ(state(), std::string(7, '+') + std::string(13, '.'));
  // Typed between turns: the source changes again, the whole chain is due again.
  Edit(a, "w + 0 = y");
  EXPECT_EQ(state(), std::string(20, '.'));
  EXPECT_TRUE(turn(1000));
  EXPECT_EQ(state(), std::string(20, '+'));
  for (Obj** c : chain) EXPECT_EQ(Expr(c), "w = y");
  EXPECT_FALSE(turn(1000));

  // The program's turn stops at a key or click waiting, after the link under way: here the
  // third time it asks.
  int32_t asked = 0;
  NotebookHooks().oUserAnxious = [&] { return ++asked > 2; };
  Edit(a, "v + 0 = y");
  EXPECT_EQ(nb->background(), 1);
  // Three links at most (fewer when the turn's time ran out first), the first ones.
  const std::string after = state();
  const size_t done = after.find('.');
  EXPECT_GE(done, 1u) << after;
  EXPECT_LE(done, 3u) << after;
  EXPECT_EQ(after, std::string(done, '+') + std::string(20 - done, '.'));
  NotebookHooks().oUserAnxious = nullptr;
  while (nb->background()) {
  }
  EXPECT_EQ(state(), std::string(20, '+'));
  EXPECT_EQ(Expr(chain.back()), "v = y");
}

TEST_F(ReplayTest, PlainExpressionSourceReplaysAsAnEquation) {
  Obj** a = Stmt("x + 0");
  Obj** c = Derive(a, {});
  ASSERT_TRUE(c);
  ASSERT_EQ(Expr(c), "x + 0 = x");
  ASSERT_EQ(EqData(c)->steps->code, 1022);
  Edit(a, "w + 0");
  EXPECT_EQ(nb->background(), 1);
  EXPECT_EQ(Expr(c), "w + 0 = w");
  EXPECT_EQ(EqData(c)->error, 0);
}

// Replay replaces the conclusion's expression: journal entries inside it go, the rest stay.
TEST_F(ReplayTest, ReplayDropsOnlyTheJournalEntriesInsideTheConclusion) {
  Obj** a = Stmt("x + 0 = y");
  Obj** c = Derive(a, {0});
  ASSERT_TRUE(c);
  ResetUndo();
  UndoSave(a, 0);
  Edit(a, "z + 0 = y");
  UndoSave(SubObj(c, 0), 0);
  UndoSave(c, 0);
  ASSERT_EQ(WorkingJournal()->nmods, 3);
  EXPECT_EQ(nb->background(), 1);
  EXPECT_EQ(Expr(c), "z = y");
  ASSERT_EQ(WorkingJournal()->nmods, 1);
  EXPECT_EQ(WorkingJournal()->parent[0], a);
  DoUndo();
  EXPECT_EQ(Expr(a), "x + 0 = y");
}

// Codes without an operation replay as no change; a code whose owner has not registered its
// replay is refused with 13134 rather than passing for replayed.
TEST_F(ReplayTest, CodesWithoutAnOperationAndUnregisteredOwners) {
  struct Case {
    int32_t code;
    int16_t error;
  } cases[] = {{8, 0}, {25, 0}, {999, 0}, {7, 13134}, {9, 13134}, {1041, 13134}};
  for (const Case& k : cases) {
    Obj** c = Conc("a = x + 0");
    RememberStepSelection(c, SubObj(SubObj(c, 0), 1), kWhole);
    RememberStep(k.code, c);
    EqData(c)->flags |= kEquationOutOfDate;
    EXPECT_TRUE(ReManipulateInstant(c)) << k.code;
    EXPECT_EQ(EqData(c)->error, k.error) << k.code;
    EXPECT_EQ(Expr(c), "a = x + 0") << k.code;
  }
}

TEST_F(ReplayTest, CircularDerivations) {
  Obj** c1 = Conc("p = q");
  Obj** c2 = Conc("r = s");
  AppendConting(c1, c2);
  AppendConting(c2, c1);
  EqData(c1)->flags |= kEquationOutOfDate;
  EqData(c2)->flags |= kEquationOutOfDate;
  // c0 leads into the circle: met before the walk went 100 levels deep, it is not marked.
  Obj** c0 = Conc("t = u");
  AppendConting(c0, c1);
  EqData(c0)->flags |= kEquationOutOfDate;
  QueueReManipulate(c0);
  EXPECT_TRUE(bgmanips(nb));
  EXPECT_EQ(EqData(c1)->error, kErrCircular);
  EXPECT_EQ(EqData(c2)->error, kErrCircular);
  EXPECT_EQ(EqData(c0)->error, 0);
  EXPECT_TRUE(EqFlags(c0) & kEquationOutOfDate);
}

TEST_F(ReplayTest, WaitingForABlankIsNoWork) {
  Obj** a = Stmt("x + 0 = y");
  Obj** c = Derive(a, {0});
  ASSERT_TRUE(c);
  bool saved = false;
  NotebookHooks().bgsaving = [&] {
    saved = true;
    return 0;
  };
  Edit(a, "? + 0 = y");
  ASSERT_TRUE(EqFlags(c) & kEquationOutOfDate);
  EXPECT_EQ(nb->background(), 0);
  EXPECT_TRUE(saved);
  EXPECT_EQ(Expr(c), "x = y");
  EXPECT_EQ(nb->reManipQueue.size(), 1u);
  Edit(a, "v + 0 = y");
  EXPECT_EQ(nb->background(), 1);
  EXPECT_EQ(Expr(c), "v = y");
}

TEST_F(ReplayTest, ReManipulateAllQueuesSubTheories) {
  Obj** c1 = Conc("p = q");
  Obj** t = NewTheory();
  AppendProp(t, MainTheory);
  Obj** c2 = Stmt("r = s", t);
  TxConclusion(c2, nullptr);
  EqData(c1)->flags |= kEquationOutOfDate;
  EqData(c2)->flags |= kEquationOutOfDate;
  nb->reManipQueue.clear();
  DoReManipulateAll(*WorkingNotebook());
  EXPECT_EQ(nb->reManipQueue.size(), 2u);
  EXPECT_EQ(nb->reManipQueue.front(), c2);
}

}  // namespace

namespace {

TEST(ManipScriptTest, StepsDumpAfterSimplifyAndIdle) {
  NotebookDriver::CommandDispatcher() = [](int32_t command) { tUserCommand(command); };
  NotebookDriver d;
  InstallCommandDispatch();
  InstallManipCommands();
  AlgebraHooks().LookupTransformation = [](Obj**, int32_t) -> Obj** { return nullptr; };
  bool ok = d.Run(
      "new\n"
      "answer declare 3 0\n"
      "assume x + x = y\n"
      "select 0.0 whole\n"
      "answer declare 3 0\n"
      "cmd 0x7001\n"
      "tree\n"
      "steps\n"
      // Nothing is out of date: re-deriving says so.
      "answer alert 1\n"
      "cmd 0x7522\n"
      "idle 2\n"
      "steps\n");
  NotebookDriver::CommandDispatcher() = nullptr;
  ResetCommandRegistry();
  KeyMsg.Reset();
  EXPECT_TRUE(ok) << d.failure() << d.output();
  EXPECT_NE(d.output().find("== steps\n1 error 0 F0x04\n 1023 1 1 0 0 : 0\n 1 1 1 0 0 : 15618 -1 65535 65535\n"),
            std::string::npos)
      << d.output();
}

}  // namespace
