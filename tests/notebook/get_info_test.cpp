// Get Info over a notebook: what dialog 830 is told about each kind of part, the rows of the
// More dialogs (831, 832, 833), which rows can be clicked, the reveal after a click, several
// entries in turn and an error inside. The dialogs answer from a list; the dialog runner that
// shows them is the program's and is driven end to end by a headless script.
#include <deque>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "algebra/conclusions.h"
#include "core/effects.h"
#include "core/errors.h"
#include "core/messages.h"
#include "core/resources.h"
#include "expr/constructors.h"
#include "expr/kinds.h"
#include "expr/leaves.h"
#include "expr/theories.h"
#include "expr/tree_ops.h"
#include "expr/variables.h"
#include "expr_text.h"
#include "notebook/commands.h"
#include "notebook/comments.h"
#include "commands/info_commands.h"
#include "commands/install_commands.h"
#include "notebook/selection.h"
#include "notebook/session.h"
#include "notebook_fixture.h"
#include "platform/menu_model.h"

namespace {

void LoadResource(const char* file) {
  std::ifstream in(std::string(QUANTORA_SOURCE_DIR "/resources/") + file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  oAppResources().LoadText(text.str(), file);
}

class GetInfoTest : public NotebookTest {
 protected:
  void SetUp() override {
    NotebookTest::SetUp();
    oAppResources().Clear();
    LoadResource("info.rsrc");
    LoadResource("menus.rsrc");
    oAppMenus().Clear();
    oAppMenus().Load(oAppResources());
    InstallCommandDispatch();
    InstallInfoCommands();
    InstallComments();
    NewActive();
    UseEngineDefaults();
    GetInfoDialogHook() = [this](int16_t id) { return Dialog(id); };
    oEffects().alert = [this](int16_t, int16_t code, const char*) {
      alerts.push_back(code);
      return int16_t{1};
    };
    for (const char* name : {"x", "y", "z"}) Declare(name, 2, MainTheory);
    DeclarePredef("pi", 1, MainTheory);
  }
  void TearDown() override {
    GetInfoDialogHook() = nullptr;
    ZeroComment();
    ResetCommandRegistry();
    oAppMenus().Clear();
    oAppResources().Clear();
    NotebookTest::TearDown();
  }

  static std::string Row(Obj** row, bool clickable) {
    std::string s = !row ? "" : IsEquation(row) ? ShowExpr(SubObj(row, 0)) : std::string(1, static_cast<char>((*row)->type));
    return "[" + s + (clickable ? "" : " -") + "]";
  }
  // One dialog: what it shows, then the next answer (1, OK, when none is left).
  int32_t Dialog(int16_t id) {
    std::string line = std::to_string(id);
    if (id == 830) {
      const GetInfoFacts& f = CurrentInfoFacts();
      line += " " + ShowExpr(f.shown) + (f.disableMore ? " more off" : " more on");
    } else if (id == 831) {
      InitMoreVarInfo();
      for (int32_t r = 1; r <= kMoreVarRows; ++r) line += " " + Row(MoreInfoRow(r), MoreInfoClickable(r));
    } else if (id == 832) {
      InitMorePdefInfo();
      line += " " + Row(MoreInfoRow(1), MorePdefClickable(1));
    } else if (id == 833) {
      InitMoreContigDialog();
      for (int32_t r = 1; r <= kMoreContigRows; ++r) line += " " + Row(MoreContigRow(r), MoreContigClickable(r));
    }
    shown.push_back(line);
    if (raiseAt == static_cast<int32_t>(shown.size())) oError(13180);
    if (answers.empty()) return 1;
    const int32_t a = answers.front();
    answers.pop_front();
    return a;
  }
  // Get Info as the notebook's command: an error it raises is shown (recorded in alerts).
  static void GetInfo() { tUserCommand(0x7507); }
  // A conclusion holding text that depends on the given statements.
  static Obj** ConclusionOn(const char* text, const std::vector<Obj**>& sources) {
    Obj** c = CompiledStatement(text, 'C');
    KindRecord<EquationData>(c)->contingencies = NewContings(0);
    for (Obj** s : sources) AppendConting(c, s);
    return c;
  }

  std::vector<std::string> shown;
  std::deque<int32_t> answers;
  int32_t raiseAt = 0;
  std::vector<int16_t> alerts;
};

TEST_F(GetInfoTest, WithNothingSelectedItSaysSoAndShowsNoDialog) {
  CompiledStatement("x + 1");
  ZeroTheSel();
  GetInfo();
  EXPECT_EQ(alerts, std::vector<int16_t>{kErrGetInfoNothingSelected});
  EXPECT_TRUE(shown.empty());
}

TEST_F(GetInfoTest, DescribesEachKindOfPart) {
  Obj** sum = SubObj(CompiledStatement("x + 1"), 0);
  Obj** paren = SubObj(CompiledStatement("x + 1"), 0);
  SetMe(paren, NewUn('(', DupObj(paren)));
  paren = SubObj(SubObj(MainTheory, (*MainTheory)->count - 1), 0);
  Obj** theory2 = NewTestStatement('T', 0);
  AppendProp(theory2, MainTheory);
  for (const char* t : {"a = 1", "b = 2"}) {
    Obj** s = NewTestStatement('A', 0);
    AppendProp(s, theory2);
    SetObj(s, 0, ReadExpr(t));
  }
  Obj** theory1 = NewTestStatement('T', 0);
  AppendProp(theory1, MainTheory);
  Obj** only = NewTestStatement('A', 0);
  AppendProp(only, theory1);
  Obj** matrix = NewMatrix(2, 3);
  for (int32_t i = FirstSubObj(matrix); i < (*matrix)->count; ++i) SetObj(matrix, i, NewUnk());
  Obj** m = NewTestStatement('A', 0);
  AppendProp(m, MainTheory);
  SetObj(m, 0, matrix);
  const struct {
    Obj** part;
    int16_t kind;       // the message describing it
    const char* klass;  // its class's title; "" none
    int32_t subs, statements, rows, cols;
    bool more;
  } cases[] = {
      {sum, 348, "Variable", 2, -1, 0, 0, false},
      {paren, 348, "Variable", 2, -1, 0, 0, false},
      {SubObj(sum, 0), 392, "Variable", 0, -1, 0, 0, true},
      {theory2, 371, "", 0, 2, 0, 0, false},
      {theory1, 371, "", 0, 1, 0, 0, false},
      {SubObj(m, 0), static_cast<int16_t>(desctab['m' - 32]), "Matrix", 6, -1, 2, 3, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(ShowExpr(c.part));
    const GetInfoFacts f = DescribeForInfo(c.part);
    EXPECT_EQ(f.kindText, oGetString(c.kind));
    EXPECT_EQ(f.classTitle, c.klass);
    EXPECT_EQ(f.subExpressions, c.subs);
    EXPECT_EQ(f.statements, c.statements);
    EXPECT_EQ(f.rows, c.rows);
    EXPECT_EQ(f.cols, c.cols);
    EXPECT_EQ(f.disableMore, !c.more);
  }
}

TEST_F(GetInfoTest, WhileACommentIsEditedItDescribesTheComment) {
  CompiledStatement("x + 1");
  Obj** comment = NewComment("note", 0, 'c');
  AppendProp(comment, MainTheory);
  Session.theComment = comment;
  GetInfo();
  EXPECT_TRUE(alerts.empty());
  Session.theComment = nullptr;
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(Session.TheSelection[0].obj, comment);
}

TEST_F(GetInfoTest, MoreOnAVariableShowsWhatIsKnownAndRevealsTheClickedRow) {
  Obj** a = CompiledStatement("x + 1 = y");
  Obj** sum = SubObj(SubObj(a, 0), 0);
  Obj** b = CompiledStatement("z");
  // Three entries: More on x and a click on its declaration (row 1); the other two still follow.
  Select(SubObj(sum, 0), kWhole);
  Select(SubObj(SubObj(a, 0), 1), kWhole);
  Select(SubObj(b, 0), kWhole);
  answers = {2, 2, 1, 1};
  GetInfo();
  EXPECT_TRUE(alerts.empty());
  ASSERT_EQ(shown.size(), 4u);
  EXPECT_EQ(shown[0], "830 x more on");
  // x has a declaration and nothing else: the other rows are blank and cannot be clicked.
  EXPECT_EQ(shown[1], "831 [V] [ -] [ -] [ -] [ -] [ -]");
  EXPECT_EQ(shown[2], "830 y more on");
  EXPECT_EQ(shown[3], "830 z more on");
  // The declaration was revealed and selected whole.
  ASSERT_NE(Session.TheSelection[0].obj, nullptr);
  EXPECT_EQ((*Session.TheSelection[0].obj)->type, 'V');
  EXPECT_EQ(Session.TheSelection[1].obj, nullptr);
}

TEST_F(GetInfoTest, MoreOnAConclusionListsTheFirstSevenAssumptions) {
  std::vector<Obj**> sources;
  for (int32_t k = 1; k <= 9; ++k) sources.push_back(CompiledStatement(("a" + std::to_string(k) + " = " + std::to_string(k)).c_str()));
  Obj** nine = ConclusionOn("a1 = 1", sources);
  Obj** two = ConclusionOn("a2 = 2", {sources[0], sources[1]});
  Select(nine, kWhole);
  Select(two, kWhole);
  // More on each; a click on row 3 of the first reveals the third assumption.
  answers = {2, 4, 2, 1};
  GetInfo();
  EXPECT_TRUE(alerts.empty());
  ASSERT_EQ(shown.size(), 4u);
  EXPECT_EQ(shown[1], "833 [a1 = 1] [a2 = 2] [a3 = 3] [a4 = 4] [a5 = 5] [a6 = 6] [a7 = 7]");
  EXPECT_EQ(shown[3], "833 [a1 = 1] [a2 = 2] [ -] [ -] [ -] [ -] [ -]");
  EXPECT_EQ(Session.TheSelection[0].obj, sources[2]);
}

TEST_F(GetInfoTest, MoreOnAPredefinedNameShowsItsDeclaration) {
  Obj** a = CompiledStatement("pi");
  Select(SubObj(a, 0), kWhole);
  answers = {2, 2};
  GetInfo();
  EXPECT_TRUE(alerts.empty());
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[1], "832 [V]");
  ASSERT_NE(Session.TheSelection[0].obj, nullptr);
  EXPECT_EQ((*Session.TheSelection[0].obj)->type, 'V');
}

TEST_F(GetInfoTest, AnErrorInsideEndsEveryDialogAndIsRaisedOnce) {
  Obj** a = CompiledStatement("x + y");
  Select(SubObj(SubObj(a, 0), 0), kWhole);
  Select(SubObj(SubObj(a, 0), 1), kWhole);
  answers = {2};
  raiseAt = 2;  // inside More on x
  GetInfo();
  EXPECT_EQ(alerts, std::vector<int16_t>{13180});  // shown once
  EXPECT_EQ(shown.size(), 2u);                      // y's dialog never came
  EXPECT_EQ(CurrentInfoFacts().shown, nullptr);
}

}  // namespace
