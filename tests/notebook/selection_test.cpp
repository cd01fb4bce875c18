// The selection: the toggle, its limit, copy-out and put-back of selected parts.
#include <string>
#include <vector>

#include "core/errors.h"
#include "algebra/knowledge.h"
#include "core/effects.h"
#include "expr/constructors.h"
#include "expr/leaves.h"
#include "expr/theories.h"
#include "expr/theory_hooks.h"
#include "expr/tree_ops.h"
#include "expr/variables.h"
#include "expr_text.h"
#include "notebook/notebook.h"
#include "notebook/selection.h"
#include "notebook/notebook_hooks.h"
#include "notebook/session.h"
#include "notebook_fixture.h"

namespace {

// Stmt appends to MainTheory in call order, so tests can rely on statements standing in the order
// they were made, and a level 1 statement following a level 0 one is its outline kid.
class SelectionTest : public NotebookTest {
 protected:
  void SetUp() override {
    NotebookTest::SetUp();
    NewActive();
  }
  // A statement at level holding the expression text, appended to the main theory.
  Obj** Stmt(const char* text, uint8_t level = 0) {
    Obj** s = NewTestStatement('A', level);
    AppendProp(s, MainTheory);
    (*s)->level = level;
    SetObj(s, 0, ReadExpr(text, ExprReadOptions{false, MainTheory}));
    return s;
  }
  // The selection as "expression/where" items.
  std::string Shown() {
    // The selection array has no stored length: the loop ends at the first entry whose obj is
    // null. A where code is appended as a signed number unless it is kWhole, so a caret after y
    // shows as "y/-4".
    std::string out;
    for (int32_t i = 0; WorkingSel()[i].obj; ++i) {
      Obj** o = WorkingSel()[i].obj;
      out += (i ? "; " : "") + (IsProp(o) ? std::string("stmt ") + ShowExpr(SubObj(o, 0)) : ShowExpr(o));
      if (WorkingSel()[i].where != kWhole) out += "/" + std::to_string(static_cast<int32_t>(WorkingSel()[i].where));
    }
    return out;
  }
};

// Select removes instead of adding when the new part is, contains or lies inside something already
// selected. With y and z selected, choosing their product takes out only the first match, y, and
// does not add the product, which leaves "z". A where code does not make two picks of one node
// different: a run of alpha followed by the whole of alpha empties the selection.
TEST_F(SelectionTest, ToggleTable) {
  Obj** s0 = Stmt("x + y*z");
  Obj** s1 = Stmt("alpha", 1);  // an outline kid of s0
  Obj** s2 = Stmt("w");
  Obj** sum = SubObj(s0, 0);
  Obj** product = SubObj(sum, 1);
  Obj** y = SubObj(product, 0);
  Obj** z = SubObj(product, 1);
  Obj** alpha = SubObj(s1, 0);
  struct Step { Obj** obj; uint32_t where; };
  struct Case { const char* name; std::vector<Step> steps; const char* expected; };
  const Case cases[] = {
      {"twice empties", {{sum, kWhole}, {sum, kWhole}}, ""},
      {"part of a selected expression", {{sum, kWhole}, {y, kWhole}}, ""},
      {"container of two parts removes the first", {{y, kWhole}, {z, kWhole}, {product, kWhole}}, "z"},
      {"statement removes its outline kid", {{alpha, kWhole}, {s0, kWhole}}, ""},
      {"unrelated statement joins", {{s0, kWhole}, {s2, kWhole}}, "stmt x + y*z; stmt w"},
      {"where plays no part", {{alpha, RunCode(1, 3)}, {alpha, kWhole}}, ""},
      {"kid of a selected statement", {{s0, kWhole}, {alpha, kWhole}}, ""},
  };
  for (const Case& c : cases) {
    // Cases share the same statements, so each must start from an empty selection or the toggles
    // of the previous case would carry over.
    ZeroTheSel();
    for (const Step& s : c.steps) Select(s.obj, s.where);
    EXPECT_EQ(Shown(), c.expected) << c.name;
  }
}

TEST_F(SelectionTest, TwoHundredFiftyEntriesAtMost) {
  Obj** s = NewTestStatement('A', 0);
  AppendProp(s, MainTheory);
  // One slot more than the limit: terms 0 to 249 fill the selection and term 250 is the one
  // refused.
  Obj** sum = NewNary('+', 251);
  for (int32_t i = 0; i < 251; ++i) SetObj(sum, i, NewInt(i));
  SetObj(s, 0, sum);
  for (int32_t i = 0; i < 250; ++i) Select(SubObj(sum, i), kWhole);
  EXPECT_EQ(oCatchError([&] { Select(SubObj(sum, 250), kWhole); }), kErrSelectionFull);
  EXPECT_EQ(SelSize(WorkingSel()), 250);
  // With the selection full, SelectSmart raises no error and the count stays at 250. Entry 250
  // must still be the null that ends the array, or every walk over it would run on.
  EXPECT_EQ(oCatchError([&] { SelectSmart(sum, kWhole); }), 0);
  EXPECT_EQ(SelSize(WorkingSel()), 250);
  EXPECT_EQ(WorkingSel()[250].obj, nullptr);
}

TEST_F(SelectionTest, SetWholeSelEndsTheArray) {
  Obj** s = Stmt("a + b");
  Sel work[kSelPairs];
  // work starts uninitialized, so SetWholeSel has to write the end marker after its one entry
  // itself. Without it the second call would leave the stale entry in slot 1 to be counted.
  SetWholeSel(work, SubObj(s, 0), kWhole);
  work[1] = Sel{s, kWhole};  // a stale entry from earlier use
  SetWholeSel(work, s, kWhole);
  EXPECT_EQ(SelSize(work), 1);
}

TEST_F(SelectionTest, ExtrSelCopiesTheSelectedPart) {
  Obj** s = Stmt("(a + b)*alpha");
  Obj** product = SubObj(s, 0);
  Obj** alpha = SubObj(product, 1);
  // A caret covers no part of the expression, so there is nothing to copy and the result is null.
  EXPECT_EQ(ExtrSel(product, kCaretBefore, 0), nullptr);
  ObjHolder whole(ExtrSel(SubObj(product, 0), kWholeParens, 0));
  EXPECT_EQ(ShowExpr(whole.get()), "a + b");
  // A run in a name counts letters from 0 with the end left out: 1 to 3 of "alpha" is "lp". With
  // the last argument 1, as for a manipulation, the same run yields the whole name.
  ObjHolder part(ExtrSel(alpha, RunCode(1, 3), 0));
  EXPECT_EQ(ShowExpr(part.get()), "lp");
  ObjHolder manip(ExtrSel(alpha, RunCode(1, 3), 1));
  EXPECT_EQ(ShowExpr(manip.get()), "alpha");
}

TEST_F(SelectionTest, OperatorFactorWithLaterDependentFactorIsRefused) {
  AppendProp(NewTestDeclaration("x", 2, 0), MainTheory);
  Obj** dependent = SubObj(Stmt("@p[x]*f"), 0);
  Obj** numeric = SubObj(Stmt("@p[x]*2"), 0);
  struct Case { Obj** product; uint32_t where; uint8_t manip; int16_t error; };
  // The error needs both the manip argument 1 and an operator factor cut off from a later factor
  // that may depend on x. Run 0 to 1 leaves f behind and is refused; run 0 to 2 takes f along, and
  // a following 2 cannot depend on x, so both pass.
  for (const Case& c : {Case{dependent, RunCode(0, 1), 1, kErrDependentFactor},
                        Case{dependent, RunCode(0, 1), 0, 0}, Case{dependent, RunCode(0, 2), 1, 0},
                        Case{numeric, RunCode(0, 1), 1, 0}}) {
    // Stays null when ExtrSel throws, so the dispose below never sees an uninitialized pointer.
    Obj** copy = nullptr;
    EXPECT_EQ(oCatchError([&] { copy = ExtrSel(c.product, c.where, c.manip); }), c.error)
        << ShowExpr(c.product) << " " << c.where;
    DisposeObj(copy);
  }
}

TEST_F(SelectionTest, InsertSelPutsTheNewTreeInPlace) {
  struct Case { const char* tree; uint32_t where; const char* expected; };
  // A run replaces just its terms: 1 to 3 of a + b + c + d swaps b + c for q, while 0 to 4 covers
  // the sum and leaves q alone. A caret replaces nothing and multiplies q in on its own side.
  for (const Case& c : {Case{"a + b + c + d", RunCode(0, 4), "q"},
                        Case{"a + b + c + d", RunCode(1, 3), "a + q + d"},
                        Case{"x", kCaretBefore, "q*x"}, Case{"x", kCaretAfter, "x*q"},
                        Case{"x^2", kWhole, "q"}}) {
    Obj** s = Stmt(c.tree);
    Obj** result = InsertSel(SubObj(s, 0), c.where, ReadExpr("q"));
    EXPECT_EQ(result, SubObj(s, 0)) << c.tree;
    EXPECT_EQ(ShowExpr(SubObj(s, 0)), c.expected) << c.tree;
  }
}

TEST_F(SelectionTest, TrimKeepsTheRun) {
  Obj** name = NewSym("abcde");
  // Trim may dispose of the node, so its result must replace the old pointer. After the second
  // call below returns null, name must not be used.
  name = Trim(name, RunCode(1, 3));
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(ShowExpr(name), "bc");
  EXPECT_EQ(Trim(name, RunCode(5, 5)), nullptr);  // disposed: nothing left
}

}  // namespace

namespace {

TEST_F(SelectionTest, MatrixBlocksGoThroughTheMatrixHooks) {
  Obj** s = Stmt("[a, b; c, d]");
  Obj** m = SubObj(s, 0);
  std::vector<uint32_t> asked;
  // The stub returns a copy of the first entry whatever block is asked for, so "a" below shows
  // that the hook's result is passed on; the block itself holds c.
  NotebookHooks().ExtrMatrix = [&](Obj** matrix, uint32_t where) {
    asked.push_back(where);
    return DupObj(SubObj(matrix, 0));
  };
  // The hook takes over the new tree and has to dispose of it. This one leaves the matrix
  // unchanged.
  NotebookHooks().InsertMatrix = [&](Obj**, uint32_t where, Obj** tree) {
    asked.push_back(where);
    DisposeObj(tree);
  };
  oZone block{0, 1, 1, 2, 0, 0};  // row 1, column 0
  ObjHolder part(ExtrSel(m, MatWhole(&block), 0));
  EXPECT_EQ(ShowExpr(part.get()), "a");
  EXPECT_EQ(InsertSel(m, MatWhole(&block), ReadExpr("q")), m);
  EXPECT_EQ(asked, (std::vector<uint32_t>{MatWhole(&block), MatWhole(&block)}));
  // A zone covering all of the 2 by 2 matrix replaces the node itself. The stub hook inserts
  // nothing, so the "q" can only come from that replacement.
  oZone whole{0, 0, 2, 2, 0, 0};
  EXPECT_EQ(ShowExpr(InsertSel(m, MatWhole(&whole), ReadExpr("q"))), "q");
  EXPECT_EQ(ShowExpr(SubObj(s, 0)), "q");
}

TEST_F(SelectionTest, StatementScanStopsWhereTheUserAnswers) {
  Stmt("a");
  Obj** second = Stmt("b");
  Stmt("c");
  int32_t flashes = 0;
  NotebookHooks().oBePatient = [&](int32_t ticks) { EXPECT_EQ(ticks, 60); };
  // Answers yes on the second poll. One poll per statement means the scan stops at b and never
  // reaches c.
  NotebookHooks().oUserAnxious = [&] { return ++flashes == 2; };
  Sel none[1] = {{nullptr, 0}};
  ScanSelection(none, 0x6340);
  EXPECT_EQ(flashes, 2);
  ASSERT_EQ(SelSize(WorkingSel()), 1);
  EXPECT_EQ(WorkingSel()[0].obj, second);
}

// A compile replaces what the user typed (parentheses give way to what they held); the
// selection on a replaced node follows it instead of pointing at a node that is gone, in every
// open notebook, and a caret keeps its side.
TEST_F(SelectionTest, SelectionFollowsWhatACompileReplaces) {
  UseEngineDefaults();
  Obj** s = Stmt("@([x] + @([@([y]]");
  Obj** sum = SubObj(s, 0);
  // If the reader dropped the parentheses itself, the compile would have nothing to replace and
  // the test would prove nothing.
  ASSERT_TRUE((*SubObj(sum, 0))->type == oKind::Parens);
  ASSERT_TRUE((*SubObj(SubObj(sum, 1), 0))->type == oKind::Parens);
  ZeroTheSel();
  Select(SubObj(sum, 0), kWhole);
  // Two pairs give way here, so this entry has to move up to slot 1 of the sum, where y ends up.
  Select(SubObj(SubObj(sum, 1), 0), kCaretAfter);  // the inner pair of ((y))
  ReCompile = 1;
  ASSERT_EQ(oCatchError([] { CheckReCompile(); }), 0);
  EXPECT_EQ(ShowExpr(sum), "x + y");
  EXPECT_EQ(Shown(), "x; y/-4");
  ASSERT_EQ(SelSize(WorkingSel()), 2);
  EXPECT_EQ(WorkingSel()[0].obj, SubObj(sum, 0));
  EXPECT_EQ(WorkingSel()[1].obj, SubObj(sum, 1));
}

// A name declared twice: the compile reports the declaration it found and the notebook selects it
// (the first one, which is shown) before the alert about it.
TEST_F(SelectionTest, ADeclarationFoundTwiceIsSelectedForItsAlert) {
  UseEngineDefaults();
  Obj** first = NewTestDeclaration("w", 2, 0);
  AppendProp(first, MainTheory);
  AppendProp(NewTestDeclaration("w", 2, 0), MainTheory);
  Stmt("x + 1");
  ZeroTheSel();
  std::vector<Obj**> selectedAtAlert;
  std::vector<int16_t> alerts;
  // Copies the current handler when constructed, so it must come before the assignment below. Its
  // destructor also runs when an ASSERT returns early, before the vectors the lambda refers to are
  // gone.
  struct Restore {
    decltype(oEffects().alert) alert = oEffects().alert;
    ~Restore() { oEffects().alert = alert; }
  } restore;
  oEffects().alert = [&](int16_t, int16_t code, const char*) -> int16_t {
    alerts.push_back(code);
    // Recorded inside the alert, because a check after the compile could not tell whether the
    // selection was made before or after the alert.
    selectedAtAlert.push_back(WorkingSel()[0].obj);
    return 1;
  };
  ReCompile = 1;
  ASSERT_EQ(oCatchError([] { CheckReCompile(); }), 0);
  ASSERT_EQ(alerts, std::vector<int16_t>{kErrDeclaredTwice});
  EXPECT_EQ(selectedAtAlert[0], first);
  ASSERT_EQ(SelSize(WorkingSel()), 1);
  EXPECT_EQ(WorkingSel()[0].obj, first);
}

}  // namespace
