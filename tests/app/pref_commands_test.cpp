// The preference commands and the small notebook commands on a real active notebook, reached
// through the menu-command switch and the command dispatcher.
#include <gtest/gtest.h>

#include <string>

#include "app/menu_commands.h"
#include "core/errors.h"
#include "expr/kinds.h"
#include "expr/leaves.h"
#include "expr/obj.h"
#include "expr/theories.h"
#include "expr/tree_ops.h"
#include "expr_text.h"
#include "notebook/commands.h"
#include "commands/install_commands.h"
#include "notebook/keystrokes.h"
#include "notebook/manip_driver.h"
#include "notebook/nb_prefs.h"
#include "commands/pref_commands.h"
#include "notebook/notebook.h"
#include "notebook/session.h"
#include "notebook/undo.h"
#include "notebook_fixture.h"
#include "typeset/prefs.h"

namespace {

class PrefCommands : public NotebookTest {
 protected:
  void SetUp() override {
    NotebookTest::SetUp();
    InstallCommandDispatch();
    InstallManipCommands();
    InstallPrefCommands();
    RegisterAppCommands();
    NewActive();
    UseEngineDefaults();
  }
  void TearDown() override {
    ResetCommandRegistry();
    NotebookTest::TearDown();
  }
  static void choose(int16_t menu, int16_t item) {
    EXPECT_EQ(oCatchError([&] { genMenu(menu, item); }), 0) << menu << "/" << item;
  }
  Obj** Stmt(const char* text, uint8_t level = 0) {
    Obj** s = NewTestStatement('A', 0);
    AppendProp(s, MainTheory);
    (*s)->level = level;
    SetObj(s, 0, ReadExpr(text, ExprReadOptions{true, MainTheory}));
    return s;
  }
  // The statements of the main theory, kinds and levels: "A0 A1 B1 A0".
  static std::string Outline() {
    std::string out;
    for (int32_t i = FirstProp(MainTheory); i < (*MainTheory)->count; ++i) {
      Obj** s = SubObj(MainTheory, i);
      if ((*s)->type == 'V') continue;
      out += (out.empty() ? "" : " ") + std::string(1, static_cast<char>((*s)->type)) +
             std::to_string((*s)->level);
    }
    return out;
  }
};

TEST_F(PrefCommands, ChoicesSetTheirFieldsAndPrecisionResizesTheNotebook) {
  const int32_t digits[] = {1, 2, 3, 4, 5, 6, 7, 8, 10, 15};
  Obj** s = Stmt("x = 1.234567890123");
  int32_t widths[10] = {};
  choose(141, 10);  // the typed number shown as a number first
  for (int16_t i = 1; i <= 10; ++i) {
    choose(141, i);
    EXPECT_EQ(WorkingPrefs()->displayedDigits, digits[i - 1]);
    EXPECT_EQ(gDisplayedDigits, digits[i - 1]);  // what the numbers are shown with
    // The notebook was sized again: the statement is as wide as its digits make it.
    ASSERT_NE((*s)->flags & kFlagSizeValid, 0u) << i;
    widths[i - 1] = ObjZone(s).right - ObjZone(s).left;
    // (One digit shows a whole-looking number in a form of its own, so widths grow from two.)
    if (i > 2) {
      EXPECT_GT(widths[i - 1], widths[i - 2]) << digits[i - 1] << " " << ShowExpr(SubObj(s, 0));
    }
  }
  const int32_t modes[] = {3, 4, 2, 0};
  for (int16_t i = 1; i <= 4; ++i) {
    choose(142, i);
    EXPECT_EQ(WorkingPrefs()->iconMode, modes[i - 1]);
  }
  for (uint8_t on : {1, 0}) {
    choose(138, 11);
    EXPECT_EQ(WorkingPrefs()->rulerMode, on);
  }
}

TEST_F(PrefCommands, TheReturnKeysCommandFollowsThePreferences) {
  InitKeystrokeTable();
  WorkingPrefs()->keyCommands[0] = 0x6642;
  PrefsChanged();
  EXPECT_EQ(TranslateChar(269), 0x6642);
  WorkingPrefs()->keyCommands[0] = 0x6641;
  PrefsChanged();
  EXPECT_EQ(TranslateChar(269), 0x6641);
}

TEST_F(PrefCommands, ANewPageBreakFollowsTheStatementAndItsKidsAndUndoRemovesIt) {
  Obj** a = Stmt("x = 1");
  Stmt("y = 2", 1);
  Stmt("z = 3");
  Select(SubObj(SubObj(a, 0), 0), kWhole);
  choose(145, 9);
  EXPECT_EQ(Outline(), "A0 A1 B0 A0");
  // The new page break is selected, so the next command acts on it.
  ASSERT_NE(WorkingSel()[0].obj, nullptr);
  EXPECT_EQ((*WorkingSel()[0].obj)->type, oKind::PageBreak);
  EXPECT_EQ(WorkingSel()[1].obj, nullptr);
  tUserCommand(0x6111);  // Undo
  EXPECT_EQ(Outline(), "A0 A1 A0");
  // With nothing selected it goes last, at level 0.
  choose(145, 9);
  EXPECT_EQ(Outline(), "A0 A1 A0 B0");
}

TEST_F(PrefCommands, ClarifyRecompilesAndLeavesNothingToUndo) {
  Obj** a = Stmt("x = 1");
  Select(SubObj(SubObj(a, 0), 0), kWhole);
  choose(145, 9);
  const std::string before = Outline();
  EXPECT_EQ(oCatchError([] { DoClarify(Here()); }), 0);
  EXPECT_EQ(Outline(), before);
  tUserCommand(0x6111);  // nothing to undo: the page break stays
  EXPECT_EQ(Outline(), before);
}

// The counts of the information dialog against a count of the tree made here.
TEST_F(PrefCommands, NotebookCountsMatchTheTree) {
  Stmt("x = 1");
  Stmt("y = x + 2");
  Obj** rule = NewTestStatement('H', 0);
  AppendProp(rule, MainTheory);
  struct Count {
    int32_t nodes = 0, statements = 0, rules = 0, theories = 0;
  } mine;
  std::function<void(Obj**)> walk = [&](Obj** n) {
    ++mine.nodes;
    const uint8_t t = (*n)->type;
    if (t >= 'A' && t <= 'Z') ++mine.statements;
    if (t == 'H') ++mine.rules;
    if (t == 'M' || t == 'T' || t == 'G' || t == 'Z') ++mine.theories;
    for (int32_t i = FirstSubObj(n); i < (*n)->count; ++i)
      if (Obj** c = SubObj(n, i)) walk(c);
  };
  walk(MainTheory);
  int32_t names = 0;
  for (int32_t i = FirstSubObj(MainTheory); i < (*MainTheory)->count; ++i)
    if ((*SubObj(MainTheory, i))->type == 'V') ++names;
  const NotebookCounts c = cntm(MainTheory);
  EXPECT_EQ(c.objects, mine.nodes);
  EXPECT_EQ(c.statements, mine.statements);  // the main theory among them
  EXPECT_EQ(c.theories, mine.theories);
  EXPECT_EQ(c.theories, 1);
  EXPECT_EQ(c.rules, 1);
  EXPECT_EQ(c.names, names);
  EXPECT_EQ(OldProgramVersionText(200), "2.50");
  EXPECT_EQ(OldProgramVersionText(310), "3.1.0");
}

}  // namespace
