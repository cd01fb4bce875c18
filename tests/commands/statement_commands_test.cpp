// The commands that add statements to a real notebook: New Case (empty, or pulling the selected
// statements over), New Variable Definition, New Independent Declaration, and the question
// asked about a name nobody declared. Each is undone by one Undo.
#include <deque>
#include <string>
#include <vector>

#include "algebra/conclusions.h"
#include "algebra/knowledge.h"
#include "core/effects.h"
#include "core/errors.h"
#include "expr/knowledge_hooks.h"
#include "expr/leaves.h"
#include "expr/rows.h"
#include "expr/theories.h"
#include "expr/theory_hooks.h"
#include "expr/tree_ops.h"
#include "expr/variables.h"
#include "expr_text.h"
#include "commands/case_commands.h"
#include "commands/declare_commands.h"
#include "notebook/manip_driver.h"
#include "notebook/notebook.h"
#include "notebook/selection.h"
#include "notebook/session.h"
#include "notebook/undo.h"
#include "notebook_fixture.h"

namespace {

class StatementCommandsTest : public NotebookTest {
 protected:
  void SetUp() override {
    NotebookTest::SetUp();
    NewActive();
    UseEngineDefaults();
    oEffects().beep = [this](int16_t) { ++beeps_; };
    NotebookHooks().DoDeclareDialog = [this](Obj** shown, int32_t meanings, const std::array<int32_t, 3>&, int32_t cls) {
      asked_.push_back(ShowExpr(shown) + " " + std::to_string(meanings) + " " + std::to_string(cls));
      // Unscripted questions (the compile after an Undo asks again) are cancelled.
      if (answers_.empty()) return oDeclareAnswer{3, 0};
      oDeclareAnswer a = answers_.front();
      answers_.pop_front();
      return a;
    };
  }
  void TearDown() override {
    DeclareNamesUnasked = 0;
    QueryForNewNames = 1;
    NotebookTest::TearDown();
  }
  // A statement of text at level, appended to theory (the main theory when null).
  Obj** Stmt(const char* text, uint8_t level = 0, uint8_t kind = 'A', Obj** theory = nullptr) {
    theory = theory ? theory : MainTheory;
    Obj** s = NewTestStatement(kind, 0);
    AppendProp(s, theory);
    (*s)->level = level;
    SetObj(s, 0, ReadExpr(text, ExprReadOptions{true, MainTheory}));
    return s;
  }
  void SelectOnly(std::initializer_list<Obj**> objs) {
    ZeroTheSel();
    for (Obj** o : objs) Select(o, kWhole);
  }
  // Each statement as kind, level and its first slot; a case's statements in brackets.
  static std::string Outline(Obj** theory = nullptr) {
    theory = theory ? theory : MainTheory;
    std::string out;
    for (int32_t i = FirstProp(theory); i < (*theory)->count; ++i) {
      Obj** s = SubObj(theory, i);
      if (!out.empty()) out += "; ";
      out += std::string(1, static_cast<char>((*s)->type)) + std::to_string((*s)->level);
      if ((*s)->type == 'T') {
        out += " [" + Outline(s) + "]";
      } else if ((*s)->count > 0 && SubObj(s, 0)) {
        out += " " + ShowExpr(SubObj(s, 0));
      }
    }
    return out;
  }
  void Undo() { EXPECT_EQ(oCatchError([] { DoUndo(); }), 0) << loggedInfo(); }

  int32_t beeps_ = 0;
  std::deque<oDeclareAnswer> answers_;
  std::vector<std::string> asked_;
};

TEST_F(StatementCommandsTest, NewCaseWithNothingSelectedHoldsAnAssumptionToType) {
  Stmt("x = 1");
  ASSERT_EQ(oCatchError([] { DoNewCase(Here()); }), 0) << loggedInfo();
  EXPECT_EQ(Outline(), "A0 x = 1; T0 [A0 ?]");
  Obj** kase = SubObj(MainTheory, FirstProp(MainTheory) + 1);
  EXPECT_EQ(WorkingSel()[0].obj, SubObj(SubObj(kase, FirstProp(kase)), 0));
  Undo();
  EXPECT_EQ(Outline(), "A0 x = 1");
}

TEST_F(StatementCommandsTest, NewCasePullsTheSelectedStatementsOverWithWhatDependsOnThem) {
  Stmt("a = 1");
  Obj** b = Stmt("b = 2");
  Stmt("c = 3", 1);  // b's outline kid
  Obj** d = Stmt("d = 4");
  Obj** e = Stmt("e = 5");
  Obj** derived = Stmt("b = 5");
  TxConclusion(derived, nullptr);
  AppendConting(derived, b);
  const std::string before = Outline();
  SelectOnly({SubObj(b, 0), SubObj(e, 0)});
  ASSERT_EQ(oCatchError([] { DoNewCase(Here()); }), 0) << loggedInfo();
  EXPECT_EQ(Outline(), "A0 a = 1; T0 [A0 b = 2; A1 c = 3; C0 b = 5; A0 e = 5]; A0 d = 4");
  Undo();
  EXPECT_EQ(Outline(), before);
  // The statements themselves came back: the conclusion still names b, which is in the notebook.
  EXPECT_EQ((*b)->parent, MainTheory);
  EXPECT_EQ((*derived)->parent, MainTheory);
  EXPECT_TRUE(DependsOn(derived, b));
  Undo();
  EXPECT_EQ(Outline(), "A0 a = 1; T0 [A0 b = 2; A1 c = 3; C0 b = 5; A0 e = 5]; A0 d = 4");
  EXPECT_TRUE(DependsOn(derived, b));
  Undo();
  EXPECT_EQ(Outline(), before);

  // Statements of two sibling cases do not nest.
  for (Obj** s : {d, e}) {
    SelectOnly({SubObj(s, 0)});
    ASSERT_EQ(oCatchError([] { DoNewCase(Here()); }), 0);
  }
  EXPECT_EQ(Outline(), "A0 a = 1; A0 b = 2; A1 c = 3; T0 [A0 d = 4]; T0 [A0 e = 5]; C0 b = 5");
  SelectOnly({SubObj(d, 0), SubObj(e, 0)});
  EXPECT_EQ(oCatchError([] { DoNewCase(Here()); }), kErrTheoriesDontNest);
}

// Two sibling cases selected whole merge into a new case; Undo takes out the very theories and
// statements that went in, so a conclusion in one still names its source there.
TEST_F(StatementCommandsTest, MergedCasesComeBackThemselves) {
  Stmt("a = 1");
  Obj** t1 = NewTheory();
  AppendProp(t1, MainTheory);
  Obj** b = Stmt("b = 2", 0, 'A', t1);
  Obj** derived = Stmt("b = 5", 0, 'A', t1);
  TxConclusion(derived, nullptr);
  AppendConting(derived, b);
  Obj** t2 = NewTheory();
  AppendProp(t2, MainTheory);
  Stmt("c = 3", 0, 'A', t2);
  const std::string before = Outline();
  SelectOnly({t1, t2});
  ASSERT_EQ(oCatchError([] { DoNewCase(Here()); }), 0) << loggedInfo();
  const std::string merged = Outline();
  EXPECT_EQ(merged, "A0 a = 1; T0 [T0 [A0 b = 2; C0 b = 5]; T0 [A0 c = 3]]");
  Undo();
  EXPECT_EQ(Outline(), before);
  EXPECT_EQ((*t1)->parent, MainTheory);
  EXPECT_EQ((*b)->parent, t1);
  EXPECT_TRUE(DependsOn(derived, b));
  Undo();
  EXPECT_EQ(Outline(), merged);
  Undo();
  EXPECT_EQ(Outline(), before);
  EXPECT_EQ((*t2)->parent, MainTheory);
}

// A case that would take more moves than the journal holds is said to be beyond Undo before
// anything moves; it is made whole, and Undo then leaves it (it would otherwise take the case
// away with the statements the journal had no room for).
TEST_F(StatementCommandsTest, ACaseTooBigToUndoIsSaidSoFirstAndKeptWhole) {
  std::vector<int16_t> infos;
  std::string outlineWhenTold;
  oEffects().alert = [&](int16_t, int16_t code, const char*) {
    infos.push_back(code);
    if (code == kInfoTooBigToUndo) outlineWhenTold = Outline();
    return int16_t{1};
  };
  for (int32_t kids : {kUndoEntries - 3, kUndoEntries - 1}) {
    SCOPED_TRACE(kids);
    infos.clear();
    ZeroTheSel();
    DeleteObj(MainTheory, FirstProp(MainTheory), (*MainTheory)->count);
    Obj** a = Stmt("a = 1");
    for (int32_t k = 0; k < kids; ++k) Stmt("b = 2", 1);
    const std::string before = Outline();
    SelectOnly({SubObj(a, 0)});
    ASSERT_EQ(oCatchError([] { DoNewCase(Here()); }), 0) << loggedInfo();
    Obj** kase = SubObj(MainTheory, FirstProp(MainTheory));
    ASSERT_EQ((*kase)->type, 'T');
    EXPECT_EQ((*kase)->count - FirstProp(kase), kids + 1);
    const std::string cased = Outline();
    Undo();
    if (kids + 2 < kUndoEntries) {
      EXPECT_TRUE(infos.empty());
      EXPECT_EQ(Outline(), before);
    } else {
      // Undo then says it has nothing to take back.
      EXPECT_EQ(infos, (std::vector<int16_t>{kInfoTooBigToUndo, kMsgNothingToChange}));
      EXPECT_EQ(outlineWhenTold, before);
      EXPECT_EQ(Outline(), cased);
    }
  }
}

TEST_F(StatementCommandsTest, NothingIsPulledIntoOneOfItsOwnKids) {
  Obj** a = Stmt("a = 1");
  Stmt("b = 2", 1);
  Obj** kase = NewTheory();
  (*kase)->level = 1;
  InsertObj(MainTheory, (*MainTheory)->count, kase);
  const std::string before = Outline();
  ResetUndo();
  PullOver(a, kase);
  EXPECT_EQ(Outline(), before);
  EXPECT_EQ(beeps_, 1);
}

TEST_F(StatementCommandsTest, NewDeclarationsGoAfterTheSelectedRowWithTheirNameSelected) {
  const struct {
    void (*command)(CommandContext&);
    const char* outline;
  } cases[] = {
      {DoNewVarDef, "A0 a = 1; A1 b = 2; V0 ?; A0 c = 3"},
      {DoNewIndepDecl, "A0 a = 1; A1 b = 2; I0 ?; A0 c = 3"},
  };
  Obj** a = Stmt("a = 1");
  Stmt("b = 2", 1);
  Stmt("c = 3");
  for (const auto& c : cases) {
    SelectOnly({SubObj(a, 0)});
    ASSERT_EQ(oCatchError([&] { c.command(Here()); }), 0) << loggedInfo();
    EXPECT_EQ(Outline(), c.outline);
    Obj** made = SubObj(MainTheory, FirstProp(MainTheory) + 2);
    EXPECT_EQ(WorkingSel()[0].obj, SubObj(made, 0));
    EXPECT_EQ(SelSize(WorkingSel()), 1);
    Undo();
    EXPECT_EQ(Outline(), "A0 a = 1; A1 b = 2; A0 c = 3");
  }
}

// What the declare dialog answers: the class or the built-in meaning the declaration takes, the
// one Undo that takes it back, and Cancel, which stops the asking.
TEST_F(StatementCommandsTest, TheQuestionAboutAnUndeclaredName) {
  TheoryHooks().QueryForNewNames = [] { return QueryForNewNames != 0; };
  const struct {
    oDeclareAnswer answer;
    int32_t cls;
  } cases[] = {{{1, 2}, 2}, {{1, 5}, 5}, {{15, 2}, 5}};
  for (const auto& c : cases) {
    QueryForNewNames = 1;
    Obj** s = Stmt("t");
    answers_ = {c.answer};
    asked_.clear();
    ResetUndo();
    ReCompile = ReMiniCompile = 0;
    ASSERT_EQ(EEncodeVar(SubObj(s, 0), true, true), 'v') << c.answer.item;
    EXPECT_EQ(asked_, std::vector<std::string>{"t 0 2"});
    EXPECT_EQ(Outline(), "V0 t; A0 t");
    EXPECT_EQ(KindRecord<VarDefData>(VarRefDecl(SubObj(s, 0)))->classPopup.value, c.cls);
    EXPECT_EQ(ReCompile, 1);
    EXPECT_EQ(ReMiniCompile, 1);
    Undo();
    EXPECT_EQ(Outline(), "A0 t");
    DeleteObj(MainTheory, FirstProp(MainTheory), (*MainTheory)->count);
  }

  // Cancel leaves the name alone and asks no more.
  QueryForNewNames = 1;
  Obj** q = Stmt("q");
  answers_ = {{3, 2}};
  asked_.clear();
  EXPECT_EQ(EEncodeVar(SubObj(q, 0), true, true), '\'');
  EXPECT_EQ(EEncodeVar(SubObj(q, 0), true, true), '\'');
  EXPECT_EQ(asked_.size(), 1u);
  EXPECT_EQ(Outline(), "A0 q");
}

// A notebook just read declares what it left undeclared without a dialog, and the declaration is
// part of reading it, not an edit Undo takes back.
TEST_F(StatementCommandsTest, ANotebookBeingReadIsNotAsked) {
  TheoryHooks().QueryForNewNames = [] { return true; };
  Obj** s = Stmt("g(w)");
  ResetUndo();
  DeclareNamesUnasked = 1;
  ASSERT_EQ(EEncodeVar(SubObj(SubObj(s, 0), 0), true, false), 'v');
  DeclareNamesUnasked = 0;
  EXPECT_TRUE(asked_.empty());
  EXPECT_EQ(Outline(), "V0 g; A0 g(w)");
  Undo();
  EXPECT_EQ(Outline(), "V0 g; A0 g(w)");
}

}  // namespace
