// The undo journal: undo and redo of inserted statements and replaced parts, the journal's
// notebook, its limit, a cancelled copy, a closed notebook, statements taken out of the journal
// as never made, and commands made of steps.
#include <string>
#include <vector>

#include "algebra/conclusions.h"
#include "core/effects.h"
#include "core/errors.h"
#include "expr/leaves.h"
#include "expr/theories.h"
#include "expr/theory_hooks.h"
#include "expr/tree_ops.h"
#include "expr/variables.h"
#include "expr_text.h"
#include "notebook/manip_driver.h"
#include "notebook/notebook.h"
#include "notebook/selection.h"
#include "notebook/session.h"
#include "notebook/undo.h"
#include "notebook_fixture.h"

namespace {

class UndoTest : public NotebookTest {
 protected:
  void SetUp() override {
    NotebookTest::SetUp();
    a = NewActive(&viewA);
    Session.ActiveNBView = viewA;
    NotebookHooks().SizeMainTheory = [](DrawContext&, Obj**) {};
    oEffects().alert = [this](int16_t, int16_t code, const char*) {
      alerts.push_back(code);
      return int16_t{1};
    };
    // The declare dialog is answered "leave undeclared names alone".
    NotebookHooks().DoDeclareDialog = [](Obj**, int32_t, const std::array<int32_t, 3>&, int32_t) {
      return oDeclareAnswer{3, 0};
    };
    decl = NewTestDeclaration("x", 2, 0);
    AppendProp(decl, MainTheory);
    ResetUndo();
  }
  Obj** Stmt(const char* text) {
    Obj** s = NewTestStatement('A', 0);
    AppendProp(s, MainTheory);
    SetObj(s, 0, ReadExpr(text, ExprReadOptions{true, MainTheory}));
    return s;
  }
  // A new statement put at place `at` among those after the declaration, journalled.
  Obj** Inserted(const char* text, int32_t at) {
    Obj** s = NewTestStatement('A', 0);
    InsertObj(MainTheory, (*decl)->index + 1 + at, s);
    SetObj(s, 0, ReadExpr(text, ExprReadOptions{true, MainTheory}));
    UndoSavePropIns(s);
    return s;
  }
  // Deletes s as a manipulation deletes a new conclusion it left unchanged.
  static void Forget(Obj** s) {
    UndoForgetInsertion(s);
    DeleteObj((*s)->parent, (*s)->index, (*s)->index + 1);
  }
  // Undo inside an error frame, so that an error names itself with the assertion log.
  void Undo() { EXPECT_EQ(oCatchError([] { DoUndo(); }), 0) << loggedInfo(); }
  // The statements of a notebook after the declaration, as text.
  static std::string Shown(Notebook* nb) {
    std::string out;
    Obj** m = nb->mainTheory;
    for (int32_t i = FirstProp(m) + 1; i < (*m)->count; ++i)
      out += (out.empty() ? "" : "; ") + ShowExpr(SubObj(SubObj(m, i), 0));
    return out;
  }
  Notebook* a = nullptr;
  TestView* viewA = nullptr;
  Obj** decl = nullptr;
  std::vector<int16_t> alerts;
};

TEST_F(UndoTest, UndoAndRedoOfACommand) {
  Obj** s = Stmt("x^2 + 1");
  Obj** sum = SubObj(s, 0);
  ASSERT_EQ((*SubObj(SubObj(sum, 0), 0))->type, 'v');
  // The command: replaces x^2 and inserts two statements.
  ResetUndo();
  UndoSave(sum, 0);
  SetObj(sum, 0, ReadExpr("z"));
  UndoSavePropIns(Stmt("a"));
  UndoSavePropIns(Stmt("b"));
  EXPECT_EQ(Shown(a), "z + 1; a; b");
  Select(s, kWhole);

  Undo();
  EXPECT_EQ(Shown(a), "x^2 + 1");
  // What came back is selected: the restored part, not the statements taken away.
  ASSERT_EQ(SelSize(WorkingSel()), 1);
  EXPECT_EQ(WorkingSel()[0].obj, SubObj(SubObj(s, 0), 0));
  Obj** x = SubObj(SubObj(SubObj(s, 0), 0), 0);
  EXPECT_EQ((*x)->type, 'v');
  EXPECT_EQ(VarRefDecl(x), decl);

  Undo();  // redo, in forward order
  EXPECT_EQ(Shown(a), "z + 1; a; b");
  Undo();
  EXPECT_EQ(Shown(a), "x^2 + 1");
  EXPECT_TRUE(alerts.empty());
}

TEST_F(UndoTest, OnlyInTheJournalsNotebook) {
  Obj** s = Stmt("y");
  SingleUndoSave(SubObj(s, 0));
  SetObj(s, 0, ReadExpr("w"));
  a->deactivate(viewA);
  auto* b = new Notebook;
  TestView viewB;
  b->marry(&viewB);
  b->activate(&viewB);
  {
    oWorkingNotebook inB(b, &viewB);  // Undo chosen in b's window
    Undo();
  }
  EXPECT_EQ(Shown(a), "w");
  b->deactivate(&viewB);
  a->activate(viewA);
  Undo();  // in a's window
  EXPECT_EQ(Shown(a), "y");
  b->divorce(&viewB);
}

TEST_F(UndoTest, FullJournalRestoresTheRecordedPart) {
  Obj** s = Stmt("y");
  ResetUndo();
  for (int32_t i = 0; i < kUndoEntries + 1; ++i) UndoSave(s, 0);
  EXPECT_EQ(a->undo.nmods, kUndoEntries);
  EXPECT_TRUE(Logged("UndoSaveOflow"));
  SetObj(s, 0, ReadExpr("w"));
  Undo();
  EXPECT_EQ(alerts, std::vector<int16_t>{kErrUndoIncomplete});
  EXPECT_EQ(Shown(a), "y");
}

// Removing a statement unlinks the conclusions derived from it; Undo links them to that very
// statement again, redo unlinks them again. Without room in the journal for both, the
// statement comes back alone and nothing names a freed one (the sanitizers would see it).
TEST_F(UndoTest, RemovedSourceGetsItsConclusionBack) {
  for (int32_t filled : {0, kUndoEntries - 2}) {
    SCOPED_TRACE(filled);
    Obj** source = Stmt("x + 0 = 2");
    Obj** derived = Stmt("x = 2");
    (*derived)->type = 'C';
    EqData(derived)->contingencies = NewContings(0);
    AppendConting(derived, SubObj(source, 0));
    ASSERT_TRUE(DependsOn(derived, source));
    ResetUndo();
    for (int32_t i = 0; i < filled; ++i) UndoSave(derived, 0);
    UndoSaveDependants(source);
    PropFuneral(source);
    UndoTakePropDel(source);
    EXPECT_EQ((*derived)->type, 'A');
    EXPECT_EQ(Shown(a), "x = 2");

    Undo();
    alerts.clear();
    EXPECT_EQ(Shown(a), "x + 0 = 2; x = 2");
    if (filled) {
      EXPECT_EQ((*derived)->type, 'A');
    } else {
      EXPECT_EQ((*derived)->type, 'C');
      EXPECT_TRUE(DependsOn(derived, SubObj(MainTheory, (*derived)->index - 1)));
      Undo();  // redo
      EXPECT_EQ(Shown(a), "x = 2");
      EXPECT_EQ((*derived)->type, 'A');
      Undo();
      EXPECT_EQ((*derived)->type, 'C');
      EXPECT_TRUE(DependsOn(derived, SubObj(MainTheory, (*derived)->index - 1)));
    }
    ResetUndo();
    ZeroTheSel();
    for (int32_t i = (*MainTheory)->count - 1; i > (*decl)->index; --i) {
      PropFuneral(SubObj(MainTheory, i));
      DeleteObj(MainTheory, i, i + 1);
    }
  }
}

// A whole statement journalled before a change made in place (a manipulation with the in-place
// modifiers): Undo and redo give the statement back its old and new content under its own
// handle, so the conclusion derived from it names a statement in the notebook throughout.
TEST_F(UndoTest, StatementChangedInPlaceKeepsItsDependants) {
  Obj** source = Stmt("x + 0 = 2");
  Obj** derived = Stmt("x = 2");
  (*derived)->type = 'C';
  EqData(derived)->contingencies = NewContings(0);
  AppendConting(derived, SubObj(source, 0));
  (*source)->level = 3;
  ResetUndo();
  UndoSave(MainTheory, (*source)->index);
  SetObj(source, 0, ReadExpr("x = 2"));
  (*source)->level = 0;
  Undo();
  EXPECT_EQ(Shown(a), "x + 0 = 2; x = 2");
  EXPECT_EQ(SubObj(MainTheory, (*decl)->index + 1), source);
  EXPECT_EQ((*source)->parent, MainTheory);
  EXPECT_EQ((*source)->level, 3);
  EXPECT_EQ((*SubObj(source, 0))->parent, source);
  EXPECT_TRUE(DependsOn(derived, source));
  Undo();  // redo
  EXPECT_EQ(Shown(a), "x = 2; x = 2");
  EXPECT_EQ(SubObj(MainTheory, (*decl)->index + 1), source);
  EXPECT_EQ((*source)->level, 0);
  EXPECT_EQ((*SubObj(source, 0))->parent, source);
  EXPECT_TRUE(DependsOn(derived, source));
}

TEST_F(UndoTest, CancelWhileCopyingResetsTheJournal) {
  Obj** s = Stmt("y");
  Obj** big = Stmt("p + q + r");
  ResetUndo();
  UndoSave(s, 0);
  oEffects().breath = [] { oError(kErrCancel); };
  UndoSave(big, 0);
  oEffects().breath = nullptr;
  EXPECT_EQ(a->undo.nmods, 0);
  EXPECT_EQ(a->undo.saved[0], nullptr);
  SetObj(s, 0, ReadExpr("w"));
  Undo();
  EXPECT_EQ(Shown(a), "w; p + q + r");
}

// A statement the command made and took away again leaves the journal as if never made: Undo
// gives back the notebook before the command, redo the one after it, whatever came between
// its insertion and its removal (the sanitizers see an entry left for the freed statement).
TEST_F(UndoTest, StatementTakenAwayAsNeverMade) {
  struct Case {
    const char* name;
    std::vector<std::pair<const char*, int32_t>> inserted;  // text and place, in order
    const char* forgotten;
    bool changedInside;  // the forgotten statement was changed after it was inserted
    const char* after;   // the notebook after the command (and after redo)
  };
  const Case cases[] = {
      {"last of three", {{"a", 1}, {"b", 2}, {"c", 3}}, "c", false, "q; a; b"},
      {"middle of three", {{"a", 1}, {"b", 2}, {"c", 3}}, "b", false, "q; a; c"},
      {"first, others after it", {{"a", 1}, {"b", 2}, {"c", 3}}, "a", false, "q; b; c"},
      {"later ones put before it", {{"a", 1}, {"b", 1}, {"c", 0}}, "a", false, "c; q; b"},
      {"changed in place and inside", {{"a", 1}, {"b", 2}}, "a", true, "q; b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Obj** p = Stmt("p");
    ResetUndo();
    UndoSave(MainTheory, (*p)->index);
    SetObj(p, 0, ReadExpr("q"));
    Obj** forgotten = nullptr;
    for (const auto& [text, at] : c.inserted) {
      Obj** s = Inserted(text, at);
      if (std::string(text) == c.forgotten) forgotten = s;
    }
    ASSERT_NE(forgotten, nullptr);
    if (c.changedInside) {
      UndoSave(MainTheory, (*forgotten)->index);
      UndoSave(forgotten, 0);
      SetObj(forgotten, 0, ReadExpr("r"));
    }
    Forget(forgotten);
    EXPECT_EQ(Shown(a), c.after);
    Undo();
    EXPECT_EQ(Shown(a), "p");
    Undo();  // redo
    EXPECT_EQ(Shown(a), c.after);
    Undo();
    EXPECT_EQ(Shown(a), "p");
    EXPECT_TRUE(alerts.empty());
    ResetUndo();
    ZeroTheSel();
    DeleteObj(MainTheory, (*decl)->index + 1, (*MainTheory)->count);
  }
}

// Taken away without its insertion in the journal, a statement whose place the journal names
// would leave entries pointing one place off: the journal is emptied, and Undo says it has
// nothing to do instead of taking away the wrong statement.
TEST_F(UndoTest, UnjournalledStatementTakenAwayEmptiesTheJournal) {
  Stmt("p");
  Obj** s = Stmt("s");
  ResetUndo();
  Inserted("a", 2);
  Forget(s);
  EXPECT_EQ(a->undo.nmods, 0);
  Undo();
  EXPECT_EQ(Shown(a), "p; a");
  EXPECT_EQ(alerts, std::vector<int16_t>{kMsgNothingToChange});
}

// The steps of a command made of several (each starting its own journal) are undone and redone
// together; a command that refuses before it changes anything leaves the journal of the one
// before it.
TEST_F(UndoTest, CommandOfStepsIsOneUndoStep) {
  Stmt("p");
  ResetUndo();
  Inserted("z", 1);
  {
    UndoAsOneStep refused;  // refused before its first step
  }
  EXPECT_EQ(a->undo.nmods, 1);
  {
    UndoAsOneStep command;
    StartUndo();
    Inserted("a", 2);
    {
      UndoAsOneStep nested;
      StartUndo();
      Inserted("b", 3);
    }
    StartUndo();
    Forget(Inserted("c", 4));
    Inserted("d", 4);
  }
  EXPECT_EQ(Shown(a), "p; z; a; b; d");
  Undo();
  EXPECT_EQ(Shown(a), "p; z");
  Undo();
  EXPECT_EQ(Shown(a), "p; z; a; b; d");
  EXPECT_TRUE(alerts.empty());
  // The next command starts a journal of its own.
  StartUndo();
  Undo();
  EXPECT_EQ(Shown(a), "p; z; a; b; d");
  EXPECT_EQ(alerts, std::vector<int16_t>{kMsgNothingToChange});
}

// A command made of steps that changes more than the journal holds, or runs a step that does
// not record its change, keeps nothing in the journal: Undo says so and changes nothing (part of
// the command put back would be a notebook that never was).
TEST_F(UndoTest, CommandOfStepsNotRecordedIsSaid) {
  for (bool overflow : {true, false}) {
    SCOPED_TRACE(overflow ? "overflow" : "unrecorded step");
    Stmt("p");
    ResetUndo();
    {
      UndoAsOneStep command;
      StartUndo();
      Inserted("a", 1);
      if (overflow) {
        for (int32_t i = 0; i < kUndoEntries; ++i) Inserted("b", 2);
      } else {
        ResetUndo();
        Stmt("b");
        StartUndo();
        Inserted("c", 1);
      }
    }
    EXPECT_EQ(a->undo.nmods, 0);
    const int32_t count = (*MainTheory)->count;
    alerts.clear();
    Undo();
    EXPECT_EQ((*MainTheory)->count, count);
    EXPECT_EQ(alerts, std::vector<int16_t>{kInfoUndoUnrecorded});
    ResetUndo();
    ZeroTheSel();
    DeleteObj(MainTheory, (*decl)->index + 1, (*MainTheory)->count);
  }
}

TEST_F(UndoTest, ClosedNotebookLeavesNoJournal) {
  Obj** s = Stmt("y");
  SingleUndoSave(SubObj(s, 0));
  EXPECT_EQ(a->undo.nmods, 1);  // the journal is the notebook's own
  a->deactivate(viewA);
  a->divorce(viewA);  // the last view: the notebook goes, and its journal with it
  EXPECT_EQ(WorkingJournal(), nullptr);
  Notebook* c = NewActive();
  EXPECT_EQ(c->undo.nmods, 0);
  Undo();
  EXPECT_EQ((*c->mainTheory)->count, FirstProp(c->mainTheory));
}

}  // namespace
