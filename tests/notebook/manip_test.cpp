// The manipulation driver: conclusions made under their sources, recorded steps and places,
// unchanged copies removed, errors, in-place changes and placement.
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
#include "notebook/apply_mode.h"
#include "notebook/manip_driver.h"
#include "notebook/manip_replay.h"
#include "notebook/manip_steps.h"
#include "notebook/notebook.h"
#include "notebook/session.h"
#include "notebook_fixture.h"
#include "platform/graphics.h"

namespace {

int32_t failOnCall = 0;  // the call of FailingStep that raises (1-based), 0 never
// Runs on through all manipulations of one test, and only SetUp sets it back to 0. Runs with
// SimplifyManip alone do not advance it.
int32_t calls = 0;

// Hands e on to SimplifyManip except on the chosen call. That call disposes e before raising,
// because oError does not come back and nobody would receive the expression afterwards.
Obj** FailingStep(Obj** e) {
  if (++calls == failOnCall) {
    DisposeObj(e);
    oError(13134);
  }
  return SimplifyManip(e);
}

class ManipTest : public NotebookTest {
 protected:
  void SetUp() override {
    NotebookTest::SetUp();
    NewActive();
    UseEngineDefaults();
    // Command and Option together turn a manipulation into an in-place change, so a value left set
    // would alter the outcome of the next test.
    mCommandModifier = mOptionModifier = 0;
    calls = failOnCall = 0;
  }
  void TearDown() override {
    mCommandModifier = mOptionModifier = 0;
    ForgetAdditionalStepData();
    NotebookTest::TearDown();
  }
  // A statement appended to theory (the main one when null) at the given outline level.
  Obj** Stmt(const char* text, uint8_t kind = 'A', Obj** theory = nullptr, uint8_t level = 0) {
    Obj** s = NewTestStatement(kind, level);
    // The statement joins its theory before its expression is set. The text is read against
    // MainTheory even when the statement goes into another theory.
    AppendProp(s, theory ? theory : MainTheory);
    SetObj(s, 0, ReadExpr(text, ExprReadOptions{true, MainTheory}));
    return s;
  }
  // The main theory's statements: "kind level infix" each.
  std::string Tree() {
    std::string out;
    // Slots below FirstProp are skipped, and statements inside a nested theory are not listed.
    for (int32_t i = FirstProp(MainTheory); i < (*MainTheory)->count; i++) {
      Obj** s = SubObj(MainTheory, i);
      if (!out.empty()) out += "; ";
      out += std::string(1, static_cast<char>((*s)->type)) + std::to_string((*s)->level) + " " +
             ShowExpr(SubObj(s, 0));
    }
    return out;
  }
  // Follows the linked steps of c in list order: a step 1023 followed by a step 1 reads "1023 1",
  // and a conclusion without steps reads as an empty string.
  static std::string Codes(Obj** c) {
    std::string out;
    for (ManipStep* s = EqData(c)->steps; s; s = s->next) out += (out.empty() ? "" : " ") + std::to_string(s->code);
    return out;
  }
  static std::string SelText() {
    std::string out;
    // The selection is an array closed by an entry whose obj is null, and that entry ends the
    // loop.
    for (int32_t i = 0; WorkingSel()[i].obj; i++) out += (i ? "; " : "") + ShowExpr(WorkingSel()[i].obj);
    return out;
  }
};

TEST_F(ManipTest, SimplifyAPartMakesAConclusionUnderItsSource) {
  Obj** a = Stmt("x + 0 = y");
  // SubObj(a, 0) is the equation and its slot 0 the left side, so the step is given x + 0 and not
  // the whole statement.
  Select(SubObj(SubObj(a, 0), 0), kWhole);
  ASSERT_EQ(oCatchError([] {
    Compile(MainTheory);
    SingleManipulate(SimplifyManip, 1);
  }), 0) << loggedInfo();
  EXPECT_EQ(Tree(), "A0 x + 0 = y; C1 x = y");
  Obj** c = SubObj(MainTheory, FirstProp(MainTheory) + 1);
  // The list opens with 1023 here and with 1022 when a plain expression is selected. The 1 after
  // it equals the second argument of SingleManipulate.
  EXPECT_EQ(Codes(c), "1023 1");
  // The selection has moved from the source into the new conclusion, so a further command would
  // work on the result.
  EXPECT_EQ(GetObjProp(WorkingSel()[0].obj), c);
  EXPECT_EQ(SelText(), "x");
}

TEST_F(ManipTest, PlainExpressionBecomesAnEquation) {
  Obj** a = Stmt("x + 0");
  Select(SubObj(a, 0), kWhole);
  ASSERT_EQ(oCatchError([] {
    Compile(MainTheory);
    SingleManipulate(SimplifyManip, 1);
  }), 0) << loggedInfo();
  // The source has no equals sign, so the conclusion sets the old expression equal to the result
  // instead of replacing one side.
  EXPECT_EQ(Tree(), "A0 x + 0; C1 x + 0 = x");
  EXPECT_EQ(Codes(SubObj(MainTheory, FirstProp(MainTheory) + 1)), "1022 1");
}

TEST_F(ManipTest, TwoPartsOfOneEquationGiveOneConclusion) {
  Obj** a = Stmt("x + 0 = y + 0");
  Select(SubObj(SubObj(a, 0), 0), kWhole);
  Select(SubObj(SubObj(a, 0), 1), kWhole);
  ASSERT_EQ(oCatchError([] {
    Compile(MainTheory);
    SingleManipulate(SimplifyManip, 1);
  }), 0) << loggedInfo();
  EXPECT_EQ(Tree(), "A0 x + 0 = y + 0; C1 x = y");
  // The opening 1023 is recorded once for the conclusion, followed by one step 1 for each of the
  // two selected parts.
  EXPECT_EQ(Codes(SubObj(MainTheory, FirstProp(MainTheory) + 1)), "1023 1 1");
}

TEST_F(ManipTest, NoChangeLeavesNoConclusion) {
  Obj** a = Stmt("x + y = z");
  Obj** part = SubObj(SubObj(a, 0), 0);
  Select(part, kWhole);
  ASSERT_EQ(oCatchError([] {
    Compile(MainTheory);
    SingleManipulate(SimplifyManip, 1);
  }), 0) << loggedInfo();
  EXPECT_EQ(Tree(), "A0 x + y = z");
  // With the unchanged copy gone, the selection must be back on the source's own x + y, or it
  // would point into a deleted statement.
  EXPECT_EQ(WorkingSel()[0].obj, SubObj(SubObj(a, 0), 0));
}

TEST_F(ManipTest, CommandOptionChangesInPlace) {
  Obj** a = Stmt("x + 0 = y");
  Select(SubObj(SubObj(a, 0), 0), kWhole);
  mCommandModifier = mOptionModifier = 1;
  ASSERT_EQ(oCatchError([] {
    Compile(MainTheory);
    SingleManipulate(SimplifyManip, 1);
  }), 0) << loggedInfo();
  // No C row appears: the source statement itself now reads x = y.
  EXPECT_EQ(Tree(), "A0 x = y");
}

TEST_F(ManipTest, Errors) {
  EXPECT_EQ(oCatchError([] {
    Compile(MainTheory);
    SingleManipulate(SimplifyManip, 1);
  }), kErrManipNothingSelected);
  Obj** a = Stmt("? = y");
  Select(SubObj(SubObj(a, 0), 0), kWhole);
  EXPECT_EQ(oCatchError([] {
    Compile(MainTheory);
    SingleManipulate(SimplifyManip, 1);
  }), kErrOnlyBlank);
  // Select adds to what is already selected, and the refused command left the blank selected.
  // Without clearing, the next call would meet the blank as well as the note.
  ZeroTheSel();
  Obj** n = Stmt("x + 0", 'N');
  Select(SubObj(n, 0), kWhole);
  EXPECT_EQ(oCatchError([] { SingleManipulate(SimplifyManip, 1); }), kErrNotManipulable);
  // Neither refusal may leave a half-made conclusion behind.
  EXPECT_EQ(Tree(), "A0 ? = y; N0 x + 0");
}

// Apply is closed while a manipulation runs: what it gathered becomes a step of its conclusion,
// and it goes on in the manipulation's result only after one that succeeded.
TEST_F(ManipTest, ApplyIsInterruptedAndResumedOnlyAfterSuccess) {
  // The statement is made a conclusion so that it has EqData, where the interrupted Apply can
  // store its step.
  Obj** c = Stmt("x + 0 = y", 'C');
  ApplyState& apply = WorkingApply();
  apply.mode = 1;
  apply.prop = c;
  ApplyWords() = {kApplyBegun, '+'};
  Select(SubObj(SubObj(c, 0), 0), kWhole);
  EXPECT_EQ(oCatchError([] {
    Compile(MainTheory);
    SingleManipulate(SimplifyManip, 1);
  }), 0) << loggedInfo();
  // The gathered words land on c, the conclusion Apply was open on, and not on the one the
  // manipulation makes.
  ASSERT_EQ(Codes(c), "13");
  const StepRecord* typed = StepOf(EqData(c)->steps);
  // Two words were gathered and three are stored: a 0 closes the list.
  EXPECT_EQ(std::vector<int32_t>(typed->data, typed->data + typed->count), (std::vector<int32_t>{kApplyBegun, '+', 0}));
  Obj** made = GetObjProp(WorkingSel()[0].obj);
  ASSERT_NE(made, c);
  EXPECT_EQ(apply.mode, 1);
  EXPECT_EQ(apply.prop, made);
  ASSERT_FALSE(ApplyWords().empty());
  // The list now opens with kApplyResumed where the first one had kApplyBegun, which tells a
  // continued Apply from a fresh one.
  EXPECT_EQ(ApplyWords().front(), kApplyResumed);
  // The first manipulation used SimplifyManip directly, so calls is still 0 and the very next
  // FailingStep raises.
  failOnCall = 1;
  EXPECT_EQ(oCatchError([] { SingleManipulate(FailingStep, 1); }), 13134);
  EXPECT_EQ(apply.mode, 0);
  // Takes the last code in the list. With a single code rfind gives npos, and npos + 1 wraps to 0,
  // so the whole string is compared. The resumed Apply is thus closed into a step even though the
  // manipulation failed.
  EXPECT_EQ(Codes(made).substr(Codes(made).rfind(' ') + 1), "13");
  // apply is a reference to the working state and SetUp does not reset it, so the test clears it
  // and the words itself.
  apply = ApplyState{};
  ApplyWords().clear();
}

// A command refused while the conclusions are being chosen (a note is selected) leaves
// the conclusions of the command before alone: one equal to a selected statement was taken for
// an unchanged copy of it and deleted.
TEST_F(ManipTest, ARefusedSelectionLeavesTheLastCommandsConclusions) {
  Obj** a = Stmt("x + 0 = y");
  Select(SubObj(SubObj(a, 0), 0), kWhole);
  EXPECT_EQ(oCatchError([] {
    Compile(MainTheory);
    SingleManipulate(SimplifyManip, 1);
  }), 0);
  Obj** v = Stmt("t + 0", 'N');
  ASSERT_EQ(Tree(), "A0 x + 0 = y; C1 x = y; N0 t + 0");
  Obj** c = SubObj(MainTheory, FirstProp(MainTheory) + 1);
  ZeroTheSel();
  // The part chosen first lies in the earlier conclusion and is acceptable; the note selected
  // after it is what gets the command refused.
  Select(SubObj(SubObj(c, 0), 1), kWhole);
  Select(SubObj(v, 0), kWhole);
  EXPECT_EQ(oCatchError([] { SingleManipulate(SimplifyManip, 1); }), kErrNotManipulable);
  EXPECT_EQ(Tree(), "A0 x + 0 = y; C1 x = y; N0 t + 0");
}

TEST_F(ManipTest, AFailureOnTheSecondEntryKeepsTheFirstConclusion) {
  Obj** a = Stmt("x + 0 = y");
  Obj** b = Stmt("z + 0 = w");
  Select(SubObj(SubObj(a, 0), 0), kWhole);
  Select(SubObj(SubObj(b, 0), 0), kWhole);
  // Call 1 turns x + 0 into x for the first entry; call 2, for z + 0, raises.
  failOnCall = 2;
  EXPECT_EQ(oCatchError([] {
    Compile(MainTheory);
    SingleManipulate(FailingStep, 1);
  }), 13134);
  EXPECT_EQ(Tree(), "A0 x + 0 = y; C1 x = y; A0 z + 0 = w");
  Obj** c = SubObj(MainTheory, FirstProp(MainTheory) + 1);
  EXPECT_EQ(Codes(c), "1023 1");
  // The selection holds the result of the entry done before the error.
  EXPECT_EQ(SelText(), "x");
  EXPECT_EQ(GetObjProp(WorkingSel()[0].obj), c);
  // The failed entry must not leave step words waiting, or they could end up on a later
  // conclusion.
  EXPECT_EQ(PendingStepWords(), 0);
}

TEST_F(ManipTest, CollapsedRowIsExpanded) {
  Obj** a = Stmt("x + 0 = y");
  Obj** kid = Stmt("q = 1");
  (*kid)->level = 1;
  (*a)->flags |= kFlagCollapsed;
  Select(SubObj(SubObj(a, 0), 0), kWhole);
  ASSERT_EQ(oCatchError([] {
    Compile(MainTheory);
    SingleManipulate(SimplifyManip, 1);
  }), 0) << loggedInfo();
  EXPECT_EQ((*a)->flags & kFlagCollapsed, 0);
  // The conclusion goes after the child that was already there, not directly below the source row.
  EXPECT_EQ(Tree(), "A0 x + 0 = y; A1 q = 1; C1 x = y");
}

TEST_F(ManipTest, InsideObjFollowsThePlace) {
  Obj** t = ReadExpr("a + b * c");
  Obj** twin = ReadExpr("d + e * f");
  // The place is slot 1, then slot 1 again: the product b * c and its factor c. The same slots in
  // twin lead to e * f and then f.
  EXPECT_EQ(ShowExpr(InsideObj(t, SubObj(SubObj(t, 1), 1), twin)), "f");
  EXPECT_EQ(InsideObj(t, t, twin), twin);
  Obj** loose = ReadExpr("g");
  // g is not inside t, so there is no path to follow: the result is null and the log gets an
  // entry.
  EXPECT_EQ(InsideObj(t, loose, twin), nullptr);
  EXPECT_TRUE(Logged("InsideObj"));
  DisposeObj(t);
  DisposeObj(twin);
  DisposeObj(loose);
}

TEST_F(ManipTest, ContingencyInASubTheoryPlacesTheConclusionAtItsEnd) {
  Obj** a = Stmt("x + 0 = y");
  Obj** t = NewTheory();
  AppendProp(t, MainTheory);
  Obj** d = Stmt("k = 2", 'A', t, 1);
  // MakeConclusions rewrites the entries of this array, and the null entry closes it.
  Sel sel[2] = {{SubObj(SubObj(a, 0), 0), kWhole}, {nullptr, 0}};
  Obj** contingencies[1] = {d};
  ASSERT_EQ(oCatchError([&] { MakeConclusions(sel, contingencies, 1, 0); }), 0) << loggedInfo();
  Obj** c = NewConclusionAt(0);
  ASSERT_TRUE(c);
  EXPECT_EQ((*c)->parent, t);
  EXPECT_EQ((*c)->index, (*d)->index + 1);
  // Here the level is 0, although d has level 1 and a conclusion under its source would be one
  // deeper than that source.
  EXPECT_EQ((*c)->level, 0);
  EXPECT_EQ(ContingCount(EqData(c)->contingencies), 2);
  EXPECT_EQ(GetObjProp(sel[0].obj), c);
  // Undoes MakeConclusions: the entry points at the source's x + 0 again and the sub-theory ends
  // with d as before.
  ElimAllConclusions(sel);
  EXPECT_EQ(sel[0].obj, SubObj(SubObj(a, 0), 0));
  EXPECT_EQ((*t)->count, (*d)->index + 1);
}

// A contingency in an enclosing theory is visible from the source's theory, so the conclusion
// stays under its source there.
TEST_F(ManipTest, ContingencyInAnEnclosingTheoryLeavesTheConclusionUnderItsSource) {
  Obj** d = Stmt("k = 2");
  Obj** t = NewTheory();
  AppendProp(t, MainTheory);
  Obj** a = Stmt("x + 0 = y", 'A', t);
  // This extra row tells the two placements apart: a conclusion put at the end of t would come
  // after it, not at the index following a.
  Stmt("q = 1", 'A', t);
  Sel sel[2] = {{SubObj(SubObj(a, 0), 0), kWhole}, {nullptr, 0}};
  Obj** contingencies[1] = {d};
  ASSERT_EQ(oCatchError([&] { MakeConclusions(sel, contingencies, 1, 0); }), 0) << loggedInfo();
  Obj** c = NewConclusionAt(0);
  ASSERT_TRUE(c);
  EXPECT_EQ((*c)->parent, t);
  EXPECT_EQ((*c)->index, (*a)->index + 1);
  EXPECT_EQ((*c)->level, 1);
  ElimAllConclusions(sel);
}

}  // namespace
