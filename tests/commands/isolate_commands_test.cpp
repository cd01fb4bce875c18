// Isolate, Move Over and Commute on a notebook: the conclusions and case theories the commands
// make, one Undo after a split, the replay of a recorded case path, the errors the commands
// report, and the sign and parity tests.
#include <string>
#include <vector>

#include "algebra/algebra_hooks.h"
#include "algebra/commute.h"
#include "algebra/conclusions.h"
#include "algebra/definitions.h"
#include "expr/constructors.h"
#include "algebra/isolate.h"
#include "algebra/knowledge.h"
#include "algebra/simplify.h"
#include "core/effects.h"
#include "core/errors.h"
#include "expr/leaves.h"
#include "expr/theories.h"
#include "expr/theory_hooks.h"
#include "expr/tree_ops.h"
#include "expr_text.h"
#include "commands/commute_commands.h"
#include "commands/isolate_commands.h"
#include "notebook/manip_driver.h"
#include "notebook/manip_replay.h"
#include "notebook/manip_steps.h"
#include "notebook/notebook.h"
#include "notebook/selection.h"
#include "notebook/session.h"
#include "notebook/undo.h"
#include "notebook_driver.h"
#include "notebook_fixture.h"

namespace {

class IsolateCommands : public NotebookTest {
 protected:
  void SetUp() override {
    NotebookTest::SetUp();
    nb = NewActive();
    UseEngineDefaults();
    AutoSimplifyMode = 0;
    Session.AutoCasingMode = 1;
    InstallIsolateCommands();
    InstallCommuteCommands();
    for (const char* name : {"x", "y", "z", "a", "b", "c", "d", "e", "g", "w"})
      InsertDeclaration(NewTestDeclaration(name, 2, 0), MainTheory);
    for (const char* name : {"A", "B"}) InsertDeclaration(NewTestDeclaration(name, 3, 0), MainTheory);
    InsertDeclaration(NewTestDeclaration("f", 5, 0), MainTheory);
    // The predefined names the results use.
    const struct {
      const char* name;
      int32_t cls, id;
    } predefined[] = {{"\xB9", 1, 1},       {"i", 1, 4},       {"inf", 1, 3},         {"sin", 5, 256},
                      {"arcsin", 5, 272}, {"log", 5, 32},    {"sinh", 5, 288},      {"arcsinh", 5, 304}};
    for (const auto& p : predefined) InsertDeclaration(NewTestDeclaration(p.name, p.cls, p.id), MainTheory);
    Compile(MainTheory);
    oEffects().alert = [this](int16_t, int16_t code, const char*) -> int16_t {
      alerts.push_back(code);
      return 1;
    };
  }
  void TearDown() override {
    ReplayTable().ReIsolate = nullptr;
    ReplayTable().ReMoveOver = nullptr;
    ReplayTable().ReCommute = nullptr;
    ReplayTable().step[11] = nullptr;
    ForgetAdditionalStepData();
    oResetEffects();
    NotebookTest::TearDown();
  }
  Obj** Stmt(const char* text) { return CompiledStatement(text); }
  static Obj** At(Obj** s, std::vector<int32_t> path) { return PartAt(s, path); }
  // Runs command on the part at path (and a second part), returns the error it raised.
  int16_t Run(void (*command)(CommandContext&), Obj** s, std::vector<int32_t> path, std::vector<int32_t> second = {}) {
    Select(At(s, path), kWhole);
    if (!second.empty()) {
      WorkingSel()[1] = Sel{At(s, second), kWhole};
      WorkingSel()[2] = Sel{nullptr, 0};
    }
    int16_t err = oCatchError([&] { command(Here()); });
    if (err) oDropError();
    ZeroTheSel();
    return err;
  }
  static std::string Expr(Obj** s) { return ShowExpr(SubObj(s, 0)); }

  Notebook* nb = nullptr;
  std::vector<int16_t> alerts;
};

TEST_F(IsolateCommands, IsolateMakesConclusionsAndCaseTheories) {
  const struct {
    const char* source;
    std::vector<int32_t> part, second;
    uint8_t simplify, casing;
    const char* outline;
    std::vector<int16_t> alerts = {};
  } cases[] = {
      {"2*x+3=7", {0, 0, 1}, {}, 0, 1, "A 2*x + 3 = 7; C x = 1/2*(7 - 3)"},
      {"2*x+3=7", {0, 0, 1}, {}, 1, 1, "A 2*x + 3 = 7; C x = 2"},
      {"x^2=4", {0, 0}, {}, 0, 1, "A x^2 = 4; [C x = 4^(1/2)]; [C x = -4^(1/2)]"},
      // Without automatic casing a real root is still not dropped.
      {"x^2=4", {0, 0}, {}, 0, 0, "A x^2 = 4; [C x = 4^(1/2)]; [C x = -4^(1/2)]"},
      {"x/y<1", {0, 0}, {}, 0, 1, "A x/y < 1; [A y < 0; C x > 1*y]; [A y > 0; C x < 1*y]"},
      // The quadratic formula for the pair x, x^2 (selected in either order).
      {"x^2+3*x+2=0", {0, 1, 1}, {0, 0, 0}, 1, 0, "A x^2 + 3*x + 2 = 0; [C x = -1]; [C x = -2]"},
      // A condition of unknown truth is the one case's assumption; a false one leaves no
      // conclusion but an information alert, as does a relation that holds for every x.
      {"@%[x]=y", {0, 0}, {}, 0, 1, "A @%[x] = y; [A y >= 0; C x = y^2]"},
      {"@%[x]=-3", {0, 0}, {}, 0, 1, "A @%[x] = -3", {kErrNoSolution}},
      {"x^2>-1", {0, 0}, {}, 0, 1, "A x^2 > -1", {kErrEveryValue}},
      // A case without solution is dropped after the split that made it: (sqrt x)^2 = 4 leaves
      // the positive root alone, without a case theory.
      {"@%[x]^2=4", {0, 0, 0}, {}, 1, 1, "A @%[x]^2 = 4; C x = 4"},
  };
  for (const auto& c : cases) {
    AutoSimplifyMode = c.simplify;
    Session.AutoCasingMode = c.casing;
    alerts.clear();
    Obj** s = Stmt(c.source);
    EXPECT_EQ(Run(DoIsolate, s, c.part, c.second), 0) << c.source;
    EXPECT_EQ(Outline(MainTheory), c.outline) << c.source;
    EXPECT_EQ(alerts, c.alerts) << c.source;
    DeleteObj(MainTheory, (*s)->index, (*MainTheory)->count);
  }
}

// A part inside a call's argument parentheses is not taken as parenthesised: the selection
// stays the part, and the parentheses are undone as a level of their own.
TEST_F(IsolateCommands, PartInsideACallsArgumentParentheses) {
  Obj** s = Stmt("2*sinh(x)=y");
  Obj** call = At(s, {0, 1});
  SetObj(call, 1, NewUn('(', TakeObj(call, 1)));
  oUnwrapState st;
  EXPECT_EQ(CheckWrap(st, At(s, {0, 1, 1, 0}), nullptr), At(s, {0, 1, 1, 0}));
  Session.AutoCasingMode = 0;
  ASSERT_EQ(Run(DoIsolate, s, {0, 1, 1, 0}), 0);
  EXPECT_EQ(Expr(SubObj(MainTheory, (*s)->index + 1)), "x = arcsinh(1/2*y)");
}

TEST_F(IsolateCommands, OneUndoTakesBackASplit) {
  const struct {
    const char* source;
    std::vector<int32_t> part;
    const char* after;
  } cases[] = {
      {"x/y<1", {0, 0}, "A x/y < 1; [A y < 0; C x > 1*y]; [A y > 0; C x < 1*y]"},
      // A split whose second case adds an assumption of its own below.
      {"(@%[x]-1)^2=y", {0, 0, 0, 0},
       "A (@%[x] - 1)^2 = y; [A y >= 0; C x = (y^(1/2) + 1)^2]; [A y >= 0; A -y^(1/2) + 1 >= 0; C x = (-y^(1/2) + 1)^2]"},
  };
  for (const auto& c : cases) {
    Obj** s = Stmt(c.source);
    std::string before = Outline(MainTheory);
    ASSERT_EQ(Run(DoIsolate, s, c.part), 0) << c.source;
    ASSERT_EQ(Outline(MainTheory), c.after) << c.source;
    DoUndo();
    EXPECT_EQ(Outline(MainTheory), before) << c.source;
    DoUndo();  // and forwards again
    EXPECT_EQ(Outline(MainTheory), c.after) << c.source;
    ZeroTheSel();  // Undo selected what it brought back; the statements go now
    DeleteObj(MainTheory, (*s)->index, (*MainTheory)->count);
  }
}

TEST_F(IsolateCommands, ErrorsAndTheSixLevelProduct) {
  // Outside any relation: 13268.
  Obj** s = Stmt("x+1");
  EXPECT_EQ(Run(DoIsolate, s, {0}), kErrNotInRelation);  // a statement with no relation: nothing is done, and said
  Obj** t = Stmt("2*x+3=7");
  EXPECT_EQ(oCatchError([&] {
    oUnwrapState st;
    EssentialUnWrap(st, SubObj(s, 0), true);
  }),
            kErrNotInRelation);
  oDropError();
  DeleteObj(MainTheory, (*s)->index, (*MainTheory)->count);
  (void)t;
  // Each level of a*(b*(c*(d*(e*(f*x))))) = g splits on the factor's sign; the sixth level
  // would pass the five a case path records: 13250, shown once, and nothing overruns.
  // Built node by node: the reader would make one product of it.
  Obj** p = Stmt("x=g");
  Obj** product = TakeObj(SubObj(p, 0), 0);
  for (const char* name : {"w", "e", "d", "c", "b", "a"})
    product = nTimes(ReadExpr(name, ExprReadOptions{true, MainTheory}), product);
  SetObj(SubObj(p, 0), 0, product);
  std::vector<int32_t> path = {0, 1, 1, 1, 1, 1, 1};
  EXPECT_EQ(Run(DoIsolate, p, path), 0);
  EXPECT_EQ(alerts, std::vector<int16_t>{kErrTooManyCases});
}

TEST_F(IsolateCommands, MoveOver) {
  const struct {
    const char* source;
    std::vector<int32_t> part;
    const char* conclusion;
  } cases[] = {
      {"3+x=5", {0, 0}, "x = 5 - 3"},
      {"3+x=5", {0}, "0 = 5 - (3 + x)"},
      {"y=2*x", {1, 0}, "y*1/2 = x"},
      // A factor behind a matrix stays where it is, and no message is shown.
      {"A*x*B=y", {0, 1}, "A*x*B = y"},
      // Products, quotients and negations above the part are flattened first, so that the part
      // moves from one product: 2*x*(1/3) = y, 2*x*(-1) = y, (1/2)*(a/(1*x)) = y.
      {"2*x/3=y", {0, 1, 1}, "2*x = y*1/(1/3)"},
      {"-(2*x)=y", {0, 0, 0}, "x*(-1) = y*1/2"},
      {"a/(2*x)=y", {0, 1, 0}, "a/(1*x) = y*1/(1/2)"},
  };
  for (const auto& c : cases) {
    Obj** s = Stmt(c.source);
    EXPECT_EQ(Run(DoMoveOver, s, c.part), 0) << c.source;
    Obj** con = SubObj(MainTheory, (*s)->index + 1);
    ASSERT_TRUE(con) << c.source;
    EXPECT_EQ(Expr(con), c.conclusion) << c.source;
    DeleteObj(MainTheory, (*s)->index, (*MainTheory)->count);
  }
  EXPECT_TRUE(alerts.empty());
}

// A recorded split replays its own case; when the source now splits differently the replay
// stores 13282 (the recorded case is gone), 13283 (the last case of a changed count) or 13491
// (cases, or an assumption, where the step made none).
TEST_F(IsolateCommands, ReplayFollowsTheRecordedCase) {
  // Isolates x in source, then replays every case after the source became `edited`; returns
  // each case's conclusion and error.
  auto replay = [&](const char* source, const char* edited) {
    Obj** s = Stmt(source);
    EXPECT_EQ(Run(DoIsolate, s, {0, 0}), 0);
    std::vector<Obj**> cons;
    for (int32_t i = (*s)->index + 1; i < (*MainTheory)->count; ++i) {
      Obj** k = SubObj(MainTheory, i);
      cons.push_back((*k)->type == 'T' ? SubObj(k, (*k)->count - 1) : k);
    }
    SetObj(s, 0, ReadExpr(edited, ExprReadOptions{true, MainTheory}));
    std::vector<std::string> out;
    for (Obj** c : cons) {
      EqData(c)->flags |= kEquationOutOfDate;
      ReManipulateInstant(c);
      out.push_back(EqData(c)->error ? std::to_string(EqData(c)->error) : Expr(c));
    }
    DeleteObj(MainTheory, (*s)->index, (*MainTheory)->count);
    return out;
  };
  EXPECT_EQ(replay("x^3=8", "x^3=27"),
            (std::vector<std::string>{"x = 27^(1/3)", "x = (-1/2 + i*@%[3]/2)*27^(1/3)",
                                      "x = (-1/2 - i*@%[3]/2)*27^(1/3)"}));
  // Fewer cases now: the third is gone.
  EXPECT_EQ(replay("x^3=8", "x^2=8"), (std::vector<std::string>{"x = 8^(1/2)", "x = -8^(1/2)", "13282"}));
  // More cases now: the last of the old ones can no longer be told apart.
  EXPECT_EQ(replay("x^2=4", "x^3=4"), (std::vector<std::string>{"x = 4^(1/3)", "13283"}));
  // Cases where there were none: one conclusion cannot hold them.
  EXPECT_EQ(replay("x/2=4", "x^2=8"), (std::vector<std::string>{"13491"}));
  // An assumption the step never made (to divide by a, a is not 0): no theory around the
  // conclusion holds it. One the step made is held by the case theory it made then.
  EXPECT_EQ(replay("x/2=4", "x*a=4"), (std::vector<std::string>{"13491"}));
  EXPECT_EQ(replay("x/a=4", "x/a=5"), (std::vector<std::string>{"x = 5*a"}));
  // No solution now: nothing follows from the source.
  EXPECT_EQ(replay("x^(1/2)=4", "x^(1/2)=-4"), (std::vector<std::string>{"13261"}));
}

// Isolate records the variable it isolated by name: after an edit moves x (or puts another
// part where x stood) the replay isolates x again, and where x is gone it says the step no
// longer applies. A record of an older build, without the name, refuses rather than isolate the
// number 2 that now stands where x stood.
TEST_F(IsolateCommands, ReplayIsolatesTheVariableItNamed) {
  AutoSimplifyMode = 1;
  const struct {
    const char* edited;
    bool named;
    const char* result;  // or the error
  } cases[] = {
      {"2*x+3=9", true, "x = 3"},
      {"2=x", true, "x = 2"},
      {"7=3+2*x", true, "x = 2"},
      {"3*y+2*x=7", true, "x = 1/2*(-3*y + 7)"},
      {"2*y+3=7", true, "13270"},
      {"2*x+3=9", false, "x = 3"},
      {"2=x", false, "13270"},
  };
  for (const auto& c : cases) {
    Obj** s = Stmt("2*x+3=7");
    ASSERT_EQ(Run(DoIsolate, s, {0, 0, 1}), 0) << c.edited;
    Obj** con = SubObj(MainTheory, (*s)->index + 1);
    ASSERT_EQ(Expr(con), "x = 2");
    if (!c.named) {
      // The record as older builds wrote it: the form word after the path (its pairs end at the
      // index -1, then two words of range) without the name bit and the name's words.
      ManipStep* m = EqData(con)->steps;
      while (m && m->code != 9) m = m->next;
      ASSERT_TRUE(m);
      StepRecord* r = StepOf(m);
      int32_t i = 1;
      while (i < r->count && r->data[i] != -1) i += 2;
      const int32_t at = i + 3;
      ASSERT_LT(at + 1, r->count);
      ASSERT_EQ(r->data[at], 1 | 32);
      const int32_t skip = 1 + r->data[at + 1];
      r->data[at] = 1;
      for (int32_t k = at + 1; k + skip < r->count; ++k) r->data[k] = r->data[k + skip];
      r->count -= skip;
    }
    SetObj(s, 0, ReadExpr(c.edited, ExprReadOptions{true, MainTheory}));
    EqData(con)->flags |= kEquationOutOfDate;
    ReManipulateInstant(con);
    EXPECT_EQ(EqData(con)->error ? std::to_string(EqData(con)->error) : Expr(con), c.result) << c.edited;
    DeleteObj(MainTheory, (*s)->index, (*MainTheory)->count);
  }
}

TEST_F(IsolateCommands, SignsAndParity) {
  Obj** def = Stmt("x>0");
  SetTheory(MainTheory);
  const struct {
    const char* text;
    int32_t possible;
  } signs[] = {{"-3", 4}, {"x", 57}, {"0", 2}, {"y", 63}, {"1-\\xB9", 4}};
  for (const auto& c : signs) {
    ObjHolder e(ReadExpr(c.text, ExprReadOptions{true, MainTheory}));
    EXPECT_EQ(Possible(e.get()), c.possible) << c.text;
  }
  const struct {
    const char* text;
    int32_t parity;
  } parities[] = {{"4", 64}, {"3", 16}, {"3/2", 64}, {"1/3", 16}, {"y", 0}};
  for (const auto& c : parities) {
    ObjHolder e(ReadExpr(c.text, ExprReadOptions{true, MainTheory}));
    EXPECT_EQ(IsEven(e.get()), c.parity) << c.text;
  }
  SetTheory(nullptr);
  (void)def;
}

TEST_F(IsolateCommands, Commute) {
  const struct {
    const char* text;
    const char* result;  // or the error
    int16_t error;
  } cases[] = {
      {"a+b+c", "c + b + a", 0},
      {"a*b", "b*a", 0},
      {"2*A", "A*2", 0},
      {"A*B", "", kErrCommuteBlocked},
      {"2*@p[x|0]", "", kErrCommuteBlocked},
      {"x^2", "", kErrCommuteNotSum},
  };
  SetTheory(MainTheory);
  for (const auto& c : cases) {
    std::string got;
    int16_t err = oCatchError([&] {
      ObjHolder r(CommuteManip(ReadExpr(c.text, ExprReadOptions{true, MainTheory})));
      got = ShowExpr(r.get());
    });
    if (err) oDropError();
    EXPECT_EQ(err, c.error) << c.text;
    EXPECT_EQ(got, c.result) << c.text;
  }
  SetTheory(nullptr);
  // The command records step 11 and replays it after an edit.
  AutoSimplifyMode = 0;
  Obj** s = Stmt("a+b+c=d");
  ASSERT_EQ(Run(DoCommute, s, {0}), 0);
  Obj** con = SubObj(MainTheory, (*s)->index + 1);
  EXPECT_EQ(Expr(con), "c + b + a = d");
  SetObj(s, 0, ReadExpr("a+b+e=d", ExprReadOptions{true, MainTheory}));
  EqData(con)->flags |= kEquationOutOfDate;
  ReManipulateInstant(con);
  EXPECT_EQ(Expr(con), "e + b + a = d");
}

// The replay of a recorded drag: the run moves to its destination; a destination inside the
// run, or a container that is no longer a sum or product, is refused.
TEST_F(IsolateCommands, ReplayedDragOfARun) {
  Obj** s = Stmt("a*x*b=y");
  Obj** prod = At(s, {0});
  Sel run{prod, (1u << 16) | 2u};
  int32_t dest = 0;
  ASSERT_EQ(oCatchError([&] { ReCommute(s, &run, &dest, 1); }), 0);
  EXPECT_EQ(Expr(s), "x*a*b = y");
  run = Sel{prod, (0u << 16) | 1u};
  dest = 1;
  EXPECT_EQ(oCatchError([&] { ReCommute(s, &run, &dest, 1); }), kErrCommuteBlocked);
  oDropError();
  Sel power{At(s, {1}), kWhole};
  dest = 0;
  EXPECT_EQ(oCatchError([&] { ReCommute(s, &power, &dest, 1); }), kErrStepPath);
  oDropError();
  // A matrix factor passes no other matrix.
  Obj** m = Stmt("A*B*x=y");
  Sel first{At(m, {0}), (0u << 16) | 1u};
  dest = 2;
  EXPECT_EQ(oCatchError([&] { ReCommute(m, &first, &dest, 1); }), kErrCommuteBlocked);
  oDropError();
}

}  // namespace
