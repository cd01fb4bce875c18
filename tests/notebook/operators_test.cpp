// Typed operators attached by precedence, two-character operators, templates and matrices,
// the range key and the closing bracket; control keys and the arrows.
#include <string>
#include <vector>

#include "algebra/conclusions.h"
#include "core/effects.h"
#include "expr/constructors.h"
#include "expr/handlers.h"
#include "expr/leaves.h"
#include "expr/predef.h"
#include "expr/theories.h"
#include "expr/theory_hooks.h"
#include "expr/tree_ops.h"
#include "expr_text.h"
#include "notebook/commands.h"
#include "commands/install_commands.h"
#include "notebook/key_edit.h"
#include "notebook/new_leaves.h"
#include "notebook/nb_prefs.h"
#include "notebook/notebook.h"
#include "notebook/session.h"
#include "notebook_fixture.h"
#include "platform/graphics.h"
#include "typeset/display_metrics.h"
#include "typeset/size_draw.h"

namespace {

class OperatorsTest : public NotebookTest {
 protected:
  void SetUp() override {
    NotebookTest::SetUp();
    InstallCommandDispatch();
    NewActive();
    TheoryHooks().DeSizeObj = [](Obj**) {};
    ShownContext().dIconSize = 0;
    ExprHooks().DupConclusion = [](Obj**, Obj**) {};
    oEffects().alert = [this](int16_t, int16_t code, const char*) {
      alerts.push_back(code);
      return int16_t{1};
    };
  }
  void TearDown() override {
    ResetCommandRegistry();
    ResetKeyEditHooks();
    KeyMsg.Reset();
    mShiftModifier = 0;
    NotebookTest::TearDown();
  }
  Obj** Stmt(const char* text) {
    Obj** s = NewTestStatement('A', 0);
    AppendProp(s, MainTheory);
    Obj** old = TakeObj0(s);
    DisposeObj(old);
    SetObj(s, 0, ReadExpr(text, ExprReadOptions{false, MainTheory}));
    return s;
  }
  // Follows child indexes from the statement's expression.
  Obj** At(Obj** s, const std::vector<int32_t>& path) {
    Obj** n = SubObj(s, 0);
    for (int32_t i : path) n = SubObj(n, i);
    return n;
  }
  std::vector<int16_t> alerts;
};

TEST_F(OperatorsTest, TypedOperators) {
  struct Case {
    const char* text;
    std::vector<int32_t> path;
    uint32_t where;
    const char* typed;
    const char* tree;
    const char* sel;
  };
  const Case cases[] = {
      {"x", {}, kWhole, "+", "x + ?", "?"},
      {"?", {}, kWhole, "+", "? + ?", "?"},
      {"a + b", {1}, RunCode(1, 1), "*", "a + b*?", "?"},
      {"a + b", {1}, RunCode(1, 1), "+", "a + b + ?", "?"},
      {"a + b", {}, RunCode(2, 2), "*", "(a + b)*?", "?"},
      {"x", {}, RunCode(0, 0), "-", "-x", "-x/after"},
      {"x", {}, RunCode(1, 1), "-", "x - ?", "?"},
      {"-x", {}, kWhole, "-", "x", "x"},
      {"x", {}, RunCode(1, 1) | kExitMark, "ab", "x*ab", "ab/2-2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " typed " + c.typed);
    Obj** s = Stmt(c.text);
    ZeroTheSel();
    Select(At(s, c.path), c.where);
    TypeKeys(c.typed);
    EXPECT_EQ(ShowExpr(SubObj(s, 0)), c.tree);
    EXPECT_EQ(FirstSelText(), c.sel);
  }
  EXPECT_TRUE(alerts.empty());
}

TEST_F(OperatorsTest, ExponentsAndTheInputStyle) {
  for (uint8_t fortranish : {0, 1}) {
    SCOPED_TRACE(fortranish);
    WorkingPrefs()->fortranish = fortranish;
    Obj** s = Stmt("x^2");
    ZeroTheSel();
    SelectStr(At(s, {1}), 1, 1);
    TypeKeys("+");
    EXPECT_EQ(ShowExpr(SubObj(s, 0)), fortranish ? "x^#2 + ?" : "x^(#2 + ?)");
  }
}

// A power typed after an exponent raises the exponent, in both input styles: a tower reads from
// the right, x^y^z = x^(y^z), as pasted or read text reads it.
TEST_F(OperatorsTest, PowerTowersReadFromTheRight) {
  struct Case {
    const char* typed;
    const char* asText;   // typed as text (the default input style)
    const char* inSlots;  // typed into the slots of the layout
  };
  const Case cases[] = {
      {"^y^z", "x^y^z", "x^y^z"},
      {"^y^z^w", "x^y^z^w", "x^y^z^w"},
      // In slots the closing bracket ends the exponent it groups: the caret is after the power.
      {"^(a+b)^c", "x^@([a + b]^c", "(x^@([a + b])^c"},
      {"^y*z", "x^y*z", "x^(y*z)"},
  };
  for (uint8_t fortranish : {0, 1}) {
    WorkingPrefs()->fortranish = fortranish;
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.typed) + (fortranish ? " typed as text" : " typed in slots"));
      Obj** s = Stmt("x");
      ZeroTheSel();
      Select(SubObj(s, 0), RunCode(1, 1) | kExitMark);
      TypeKeys(c.typed);
      EXPECT_EQ(ShowExpr(SubObj(s, 0)), fortranish ? c.asText : c.inSlots);
    }
  }
  EXPECT_TRUE(alerts.empty());
}

TEST_F(OperatorsTest, SecondCharacters) {
  Obj** s = Stmt("a < ?");
  Select(At(s, {1}), kWhole);
  TypeKeys("=");
  EXPECT_EQ((*SubObj(s, 0))->type, '[');
  EXPECT_EQ(FirstSelText(), "?");
  // The first '*' makes a product of two factors, the second turns it into a power.
  Obj** t = Stmt("a");
  ZeroTheSel();
  Select(SubObj(t, 0), RunCode(1, 1) | kExitMark);
  TypeKeys("**");
  EXPECT_EQ(ShowExpr(SubObj(t, 0)), "a^?");
  EXPECT_EQ(FirstSelText(), "?");
}

TEST_F(OperatorsTest, TemplatesAndMatrices) {
  Obj** s = Stmt("x");
  Select(SubObj(s, 0), kWhole);
  tUserCommand(0x5223);
  Obj** m = SubObj(s, 0);
  ASSERT_EQ((*m)->type, 'm');
  EXPECT_EQ(MatRows(m), 2);
  EXPECT_EQ(MatCols(m), 3);
  EXPECT_EQ(ShowExpr(SubObj(m, 0)), "x");
  EXPECT_EQ(WorkingSel()[0].obj, SubObj(m, 1));

  Obj** c = Stmt("x");
  ZeroTheSel();
  Select(SubObj(c, 0), kWhole);
  tUserCommand(0x4801);
  Obj** cond = SubObj(c, 0);
  ASSERT_EQ((*cond)->type, '{');
  Obj** table = SubObj(cond, 0);
  EXPECT_EQ(ShowExpr(SubObj(table, 0)), "x");
  EXPECT_EQ(ShowExpr(SubObj(table, 1)), "? < 0");
  EXPECT_TRUE(IsUnk(SubObj(table, 2)));
  EXPECT_EQ(ShowExpr(SubObj(table, 3)), "? >= 0");

  Obj** r = Stmt("x");
  ZeroTheSel();
  Select(SubObj(r, 0), kWhole);
  tUserCommand(0x4304);
  EXPECT_EQ((*SubObj(r, 0))->type, '%');
  EXPECT_EQ(FirstSelText(), "x");
  EXPECT_TRUE(alerts.empty());
}

TEST_F(OperatorsTest, RangeKeyAndClosingBracket) {
  Obj** s = Stmt("x");
  Obj** integral = NewNary('j', 3);
  for (int32_t i = 0; i < 3; ++i) SetObj(integral, i, NewUnk());
  SetMe(SubObj(s, 0), integral);
  Select(SubObj(integral, 1), kWhole);
  TypeKeys(":");
  EXPECT_EQ(WorkingSel()[0].obj, SubObj(integral, 2));

  Obj** t = Stmt("x");
  Obj** two = NewNary('j', 2);
  for (int32_t i = 0; i < 2; ++i) SetObj(two, i, NewUnk());
  SetMe(SubObj(t, 0), two);
  ZeroTheSel();
  Select(SubObj(two, 1), kWhole);
  TypeKeys(":");
  EXPECT_EQ((*two)->count, 3);
  EXPECT_EQ(WorkingSel()[0].obj, SubObj(two, 2));

  Obj** q = Stmt("a/b");
  ZeroTheSel();
  Select(At(q, {1}), kWhole);
  TypeKeys(":");
  EXPECT_EQ(FirstSelText(), "a");
  EXPECT_TRUE(alerts.empty());
}

// Whole expressions typed key by key into an empty statement. A closing bracket ends its
// parentheses: an operator typed next that binds less tightly than the operator around them
// applies to the enclosing expression.
TEST_F(OperatorsTest, TypingAfterAClosingBracket) {
  AppendProp(NewTestDeclaration("f", 5, 0), MainTheory);
  struct Case {
    const char* typed;
    const char* linear;  // with fortranish set
    const char* twoD;    // two-dimensional style, when it differs
  };
  const Case cases[] = {
      {"2*(a+b)+1", "#2*@([a + b] + #1", nullptr},
      {"(a+b)*c", "@([a + b]*c", nullptr},
      {"a*(b+c)^2", "a*@([b + c]^#2", nullptr},
      {"2*((a+b)*c+d)+1", "#2*@([@([a + b]*c + d] + #1", nullptr},
      {"sqrt(2)/3", "@%[@([#2]]/#3", nullptr},
      {"abs(x-1)+1", "@|[@([x - #1]] + #1", nullptr},
      {"2^(n+1)-1", "#2^@([n + #1] - #1", nullptr},
      {"x^(a+b)*c", "x^@([a + b]*c", nullptr},
      {"f(x)+1", "f(@([x]) + #1", nullptr},
      // Parentheses inside a denominator or an exponent close only themselves.
      {"x/(2*(a+b)+1)", "x/@([#2*@([a + b] + #1]", nullptr},
      {"x^(2*(a+b)+1)", "x^@([#2*@([a + b] + #1]", nullptr},
      {"x/2*(a+b)+1", "x/#2*@([a + b] + #1", "x/(#2*@([a + b] + #1)"},
      // After the bracket of a first slot ':' still moves on, and ',' after one in a
      // matrix cell still adds a column.
      {"Limit(x):0:(a+b)+1", "@l[@([x], #0, @([a + b] + #1 | 0]", nullptr},
      {"[(a+b),c]", "@([[@([a + b], c]]", nullptr},
  };
  for (uint8_t fortranish : {1, 0}) {
    WorkingPrefs()->fortranish = fortranish;
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.typed) + (fortranish ? " linear" : " two-dimensional"));
      Obj** s = Stmt("?");
      ZeroTheSel();
      Select(SubObj(s, 0), kWhole);
      TypeKeys(c.typed);
      EXPECT_EQ(ShowExpr(SubObj(s, 0)), !fortranish && c.twoD ? c.twoD : c.linear);
    }
  }
  EXPECT_TRUE(alerts.empty());
}

// In the two-dimensional style a bracket that closes the last operand of a square root, power
// or quotient leaves that node too; other brackets leave the caret right after themselves.
TEST_F(OperatorsTest, CaretAfterAClosingBracket) {
  WorkingPrefs()->fortranish = 0;
  const struct {
    const char* typed;
    const char* sel;
  } cases[] = {
      {"sqrt(2)", "@%[@([#2]]/after"},
      {"2^(n+1)", "#2^@([n + #1]/after"},
      {"2*(a+b)", "@([a + b]/after"},
      {"Limit(x)", "@([x]/after"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    Obj** s = Stmt("?");
    ZeroTheSel();
    Select(SubObj(s, 0), kWhole);
    TypeKeys(c.typed);
    EXPECT_EQ(FirstSelText(), c.sel);
  }
}

TEST_F(OperatorsTest, EscapeAndTab) {
  for (uint8_t fortranish : {0, 1}) {
    for (uint8_t shift : {0, 1}) {
      SCOPED_TRACE(std::to_string(fortranish) + std::to_string(shift));
      WorkingPrefs()->fortranish = fortranish;
      mShiftModifier = shift;
      Obj** s = Stmt("x^(a + b)");
      ZeroTheSel();
      Obj** a = At(s, {1, 0});
      if ((*a)->type == '+') a = SubObj(a, 0);
      Select(a, kWhole);
      tUserCommand(0x6305);
      const char* expected = fortranish ? "stmt" : shift ? "x^(a + b)/whole" : "x^(a + b)/after";
      EXPECT_EQ(FirstSelText(), expected);
    }
  }
  mShiftModifier = 0;
  WorkingPrefs()->fortranish = 0;
  Obj** s = Stmt("? + x + ?");
  ZeroTheSel();
  Select(At(s, {2}), kWhole);
  tUserCommand(0x6304);
  EXPECT_EQ(WorkingSel()[0].obj, At(s, {0})) << "Tab wraps to the statement's first placeholder";
  EXPECT_TRUE(alerts.empty());
}

TEST_F(OperatorsTest, Arrows) {
  Obj** s = Stmt("ab");
  SelectStr(SubObj(s, 0), 1, 1);
  tUserCommand(0x6310);
  EXPECT_EQ(FirstSelText(), "ab/0-0");
  // From the end of a name, right goes to the nearest object on the right: the next term of
  // a sum, or by the laid-out zones the other side of an equation.
  for (const char* text : {"ab + c", "ab = c"}) {
    SCOPED_TRACE(text);
    Obj** e = Stmt(text);
    ZeroTheSel();
    SelectStr(At(e, {0}), 2, 2);
    SizeTree(ShownContext(), MainTheory, 0);  // laid out, as a shown notebook is
    tUserCommand(0x6311);
    EXPECT_EQ(FirstSelText(), "c/0-0");
  }
  Obj** t = Stmt("a + b + c");
  ZeroTheSel();
  Select(SubObj(t, 0), RunCode(0, 2));
  tUserCommand(0x6311);
  EXPECT_EQ(FirstSelText(), "a + b + c/2-2");
  // With nothing selected an arrow starts a new assumption and moves from its placeholder.
  ZeroTheSel();
  int32_t before = (*MainTheory)->count;
  tUserCommand(0x6311);
  ASSERT_EQ((*MainTheory)->count, before + 1);
  Obj** added = SubObj(MainTheory, before);
  EXPECT_EQ(ShowExpr(SubObj(added, 0)), "?");
  ASSERT_NE(WorkingSel()[0].obj, nullptr);
  EXPECT_EQ(GetObjProp(WorkingSel()[0].obj), added);
  // A letter likewise starts a new assumption holding it, the caret after it.
  ZeroTheSel();
  TypeKeys("q");
  ASSERT_EQ((*MainTheory)->count, before + 2);
  EXPECT_EQ(ShowExpr(SubObj(SubObj(MainTheory, before + 1), 0)), "q");
  EXPECT_EQ(FirstSelText(), "q/1-1");
  EXPECT_TRUE(alerts.empty());
}

TEST_F(OperatorsTest, MoreArrowsTabAndBrackets) {
  // Right in the last column of a 2 by 2 block wraps to the first column.
  Obj** s = Stmt("x");
  Obj** m = NewMatrix(2, 2);
  for (int32_t i = 0; i < 4; ++i) SetObj(m, i, NewUnk());
  SetMe(SubObj(s, 0), m);
  oZone lastColumn{1, 0, 2, 2, 0, 0};
  Select(m, MatWhole(&lastColumn));
  tUserCommand(0x6311);
  oZone z{};
  ASSERT_EQ(WorkingSel()[0].obj, m);
  GetSelMat(m, WorkingSel()[0].where, &z);
  EXPECT_EQ(ZoneText(z), "0 0 1 2");
  // From the caret line after the last column it leaves the matrix.
  ZeroTheSel();
  oZone after{2, 0, 2, 2, 0, 0};
  Select(m, MatWhole(&after));
  tUserCommand(0x6311);
  EXPECT_EQ(WorkingSel()[0].obj, m);
  EXPECT_EQ(WorkingSel()[0].where, kCaretAfter);

  // Tab in a statement without placeholders acts as ':'.
  Obj** q = Stmt("a/b");
  ZeroTheSel();
  Select(At(q, {1}), kWhole);
  tUserCommand(0x6304);
  EXPECT_EQ(FirstSelText(), "a");

  // A closing bracket inside f(a + b) puts the caret after the call.
  Obj** f = Stmt("x");
  Obj** call = NewBin(';', ReadExpr("f"), NewUn('(', ReadExpr("a + b")));
  SetMe(SubObj(f, 0), call);
  ZeroTheSel();
  SelectStr(SubObj(SubObj(SubObj(call, 1), 0), 1), 1, 1);
  TypeKeys(")");
  EXPECT_EQ(WorkingSel()[0].obj, call);
  EXPECT_EQ(WorkingSel()[0].where, kCaretAfter);
  EXPECT_TRUE(alerts.empty());
}

TEST_F(OperatorsTest, NumericFunctionsAndOperatorsOnCells) {
  int32_t calculated = 0;
  RegisterCommand("DoCalculate", [&](CommandContext&) { ++calculated; return 0; });
  // The function's name comes from the predefined-name layer; here a plain name stands in.
  PredefHooks().queryNewPredefName = [](int32_t) { return NewSym("Round"); };
  Obj** s = Stmt("x + y");
  Select(At(s, {1}), kWhole);
  tUserCommand(0x8001);  // Round
  EXPECT_EQ(calculated, 1) << (alerts.empty() ? 0 : alerts[0]);
  ASSERT_EQ((*MainTheory)->count - FirstProp(MainTheory), 2);
  Obj** added = SubObj(MainTheory, (*s)->index + 1);
  EXPECT_EQ((*added)->type, 'A');
  EXPECT_EQ(WorkingSel()[0].obj, added);
  EXPECT_EQ(ShowExpr(SubObj(s, 0)), "x + y") << "the source stays";
  EXPECT_NE(ShowExpr(SubObj(added, 0)).find("y"), std::string::npos) << ShowExpr(SubObj(added, 0));
  ResetPredefHooks();

  // An operator typed on a block of cells goes onto each cell.
  Obj** t = Stmt("x");
  Obj** m = NewMatrix(2, 2);
  SetObj(m, 0, ReadExpr("a"));
  SetObj(m, 1, ReadExpr("b"));
  SetObj(m, 2, NewUnk());
  SetObj(m, 3, NewUnk());
  SetMe(SubObj(t, 0), m);
  ZeroTheSel();
  oZone block{0, 0, 2, 1, 0, 0};
  Select(m, MatWhole(&block));
  TypeKeys("+");
  EXPECT_EQ(ShowExpr(SubObj(m, 0)), "a + ?");
  EXPECT_EQ(ShowExpr(SubObj(m, 1)), "b + ?");
  EXPECT_EQ(ShowExpr(SubObj(m, 2)), "?") << "cells outside the block stay";
  EXPECT_TRUE(alerts.empty());
}

TEST_F(OperatorsTest, KeysAndMouseStirTheSeeds) {
  ResetRandomSeeds();
  double first = Session.seeds[0];
  oSnoopKeystrokes(255 + 256);  // only the low byte counts
  EXPECT_DOUBLE_EQ(Session.seeds[0], first + 1.0 - 1.0 * (first + 1.0 > 1.0));
  EXPECT_EQ(Session.whichseed, 1);
  oSnoopMouse(0x1FF, 0);
  EXPECT_EQ(Session.whichseed, 3);
  for (double v : Session.seeds) {
    EXPECT_GE(v, 0.0);
    EXPECT_LT(v, 1.0 + 1e-12);
  }
  ResetRandomSeeds();
}

TEST_F(OperatorsTest, TypingOnASelectedConclusionStartsAnAssumption) {
  Obj** c = NewTestStatement('C', 0);
  AppendProp(c, MainTheory);
  SetMe(SubObj(c, 0), ReadExpr("a = b"));
  Select(c, kWhole);
  TypeKeys("z");
  EXPECT_EQ(ShowExpr(SubObj(c, 0)), "a = b");
  ASSERT_EQ((*MainTheory)->count - FirstProp(MainTheory), 2);
  Obj** below = SubObj(MainTheory, (*c)->index + 1);
  EXPECT_EQ((*below)->type, 'A');
  EXPECT_EQ(ShowExpr(SubObj(below, 0)), "z");
  EXPECT_EQ(FirstSelText(), "z/1-1");
}

}  // namespace

#include "notebook_driver.h"

namespace {

// The driver's key and cmd verbs run through the keystroke table and tUserCommand.
TEST(DriverDispatch, KeysAndCommandsTypeMathematics) {
  NotebookDriver::KeyDispatcher() = [](int32_t key) { WorkingNotebook()->keystroke(key); };
  NotebookDriver::CommandDispatcher() = [](int32_t code) { tUserCommand(code); };
  {
    NotebookDriver driver;
    InstallCommandDispatch();
    // x, '+', y typed as keys, then Backspace twice as a command: the y goes (its placeholder
    // stays), then the placeholder with its sum.
    bool ok = driver.Run(
        "new\nanswer declare 3 0\nkey 120\nanswer declare 3 0\nkey 43\nanswer declare 3 0\n"
        "key 121\ntree\ncmd 0x6602\ncmd 0x6602\ntree\n");
    EXPECT_TRUE(ok) << driver.failure();
    const std::string& out = driver.output();
    EXPECT_NE(out.find("x + y"), std::string::npos) << out;
    EXPECT_NE(out.find("== tree\nA L0 F0x30 x\n"), std::string::npos) << out;
  }
  NotebookDriver::KeyDispatcher() = nullptr;
  NotebookDriver::CommandDispatcher() = nullptr;
  ResetCommandRegistry();
  KeyMsg.Reset();
}

}  // namespace

TEST_F(OperatorsTest, NewtonSetUp) {
  int32_t clarified = 0;
  RegisterCommand("DoClarify", [&](CommandContext&) { ++clarified; return 0; });
  Obj** s = Stmt("f(x) = 0");
  Select(s, kWhole);
  tUserCommand(0x8007);
  ASSERT_TRUE(alerts.empty()) << alerts[0];
  // Declarations may enter the theory too; the new assumption follows the statement.
  Obj** seed = WorkingSel()[0].obj;
  EXPECT_GT((*seed)->index, (*s)->index);
  EXPECT_EQ(ShowExpr(SubObj(seed, 0)), "NewtonSeed = 1");
  EXPECT_EQ((*seed)->level, (*s)->level + 1);
  EXPECT_EQ(WorkingSel()[0].obj, seed);
  EXPECT_GE(clarified, 1);
}

TEST_F(OperatorsTest, SplitIntoComponents) {
  int32_t clarified = 0;
  RegisterCommand("DoClarify", [&](CommandContext&) { ++clarified; return 0; });
  TheoryHooks().QueryForNewNames = [] { return false; };  // Undo recompiles: no declare dialog
  Obj** s = Stmt("p = [a; b]");
  KindRecord<EquationData>(s)->flags |= kEquationDefinition;
  Select(At(s, {1}), kWhole);
  tUserCommand(0x8008);
  ASSERT_TRUE(alerts.empty()) << alerts[0];
  ASSERT_NE(WorkingSel()[0].obj, nullptr);
  ASSERT_NE(WorkingSel()[1].obj, nullptr);
  EXPECT_EQ(WorkingSel()[2].obj, nullptr);
  Obj** y1 = WorkingSel()[0].obj;
  Obj** y2 = WorkingSel()[1].obj;
  EXPECT_EQ(WorkingSel()[0].where, kWhole);
  EXPECT_EQ((*y1)->index, (*s)->index + 1);
  EXPECT_EQ((*y2)->index, (*s)->index + 2);
  EXPECT_EQ(ShowExpr(SubObj(y1, 0)), "y_1 = a");
  EXPECT_EQ(ShowExpr(SubObj(y2, 0)), "y_2 = b");
  EXPECT_EQ(ShowExpr(SubObj(s, 0)), "p = [a; b]") << "the source stays";
  // y_1 is derived from the statement, y_2 from y_1, each with its recorded first step.
  const struct {
    Obj** conclusion;
    Obj** source;
  } chain[] = {{y1, s}, {y2, y1}};
  for (const auto& c : chain) {
    EXPECT_EQ((*c.conclusion)->type, 'C');
    EXPECT_EQ((*c.conclusion)->level, (*s)->level + 1);
    EXPECT_EQ(EqFlags(c.conclusion) & kEquationDefinition, 0);
    EXPECT_TRUE(DependsOn(c.conclusion, c.source));
    ASSERT_NE(EqData(c.conclusion)->steps, nullptr);
    EXPECT_EQ(EqData(c.conclusion)->steps->code, 1023);
  }
  EXPECT_GE(clarified, 1);
  // Undo takes both conclusions back.
  tUserCommand(0x6111);
  EXPECT_TRUE(alerts.empty()) << alerts[0];
  for (int32_t i = FirstProp(MainTheory); i < (*MainTheory)->count; ++i)
    EXPECT_NE((*SubObj(MainTheory, i))->type, 'C');

  // A part without two components is refused and nothing changes.
  Obj** t = Stmt("q = x");
  int32_t statements = (*MainTheory)->count;
  ZeroTheSel();
  Select(At(t, {1}), kWhole);
  tUserCommand(0x8008);
  EXPECT_EQ(alerts, std::vector<int16_t>{kErrNotAPair});
  EXPECT_EQ((*MainTheory)->count, statements);
}
