// Editing a numeric table in place, through the keys a user types into its cell editor and the
// clicks on its panel, and the panel's buttons: values to and from a text file and the
// clipboard.
#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "algebra/knowledge.h"
#include "core/effects.h"
#include "core/errors.h"
#include "expr/leaves.h"
#include "expr/theories.h"
#include "expr/tree_ops.h"
#include "expr/variables.h"
#include "expr_text.h"
#include "notebook/click.h"
#include "commands/clipboard_commands.h"
#include "notebook/commands.h"
#include "commands/install_commands.h"
#include "notebook/notebook.h"
#include "notebook/selection.h"
#include "notebook/session.h"
#include "commands/table_commands.h"
#include "notebook/undo.h"
#include "notebook_fixture.h"
#include "numeric/tables.h"
#include "platform/host/headless/headless_host.h"
#include "platform/pasteboard.h"
#include "typeset/display_metrics.h"
#include "typeset/table_layout.h"

namespace {

class TableEditing : public NotebookTest {
 protected:
  void SetUp() override {
    NotebookTest::SetUp();
    InstallCommandDispatch();
    InstallTableCommands();
    nb = NewActive(&view);
    oEffects().alert = [this](int16_t, int16_t code, const char*) {
      alerts.push_back(code);
      return int16_t{1};
    };
  }
  void TearDown() override {
    ResetCommandRegistry();
    oResetEffects();
    NotebookTest::TearDown();
  }
  // A table of count rows with details shown, laid out in the notebook: real values i^2, or
  // complex values i + 10i·i.
  Obj** Table(int32_t count, bool complex = false, double start = 0, double step = 1) {
    Obj** t = complex ? NewC1Table(start, step, count, nullptr) : NewR1Table(start, step, count, nullptr);
    for (int32_t i = 0; i < count; ++i) SetTableRow(t, i, complex ? cx{double(i), 10.0 * i} : cx{double(i * i), 0});
    TableRec(t)->flags |= kTableDetails;
    AppendProp(t, MainTheory);
    Relayout();
    return t;
  }
  // Moves the cell editor to a field with its whole text selected, as a Tab leaves it.
  static void Edit(Obj** t, int32_t field) {
    ZeroTheSel();
    ReSelectTable(ShownContext(), t, field);
    Obj** editor = TableEditor(t);
    SelectStr(editor, 0, static_cast<int32_t>(strlen(LeafText(editor))));
  }
  static std::string EditorText(Obj** t) { return LeafText(TableEditor(t)); }
  // The run selected in the cell editor, "from-to" ("" when the editor is not the selection).
  static std::string EditorRun(Obj** t) {
    const Sel& s = WorkingSel()[0];
    if (s.obj != TableEditor(t) || !IsRunCode(s.where)) return "";
    return std::to_string(RunStart(s.where)) + "-" + std::to_string(RunEnd(s.where));
  }
  static int32_t Count(Obj** t) { return TableRec(t)->count; }
  static int32_t Selected(Obj** t) { return TableRec(t)->selected; }
  // The real parts of the rows, "?" for an empty one.
  static std::string Values(Obj** t) {
    std::string out;
    for (int32_t i = 0; i < Count(t); ++i) {
      const double v = TableRow(t, i).re;
      char buf[32];
      std::snprintf(buf, sizeof buf, "%g", v);
      out += (i ? " " : "") + (std::isnan(v) ? std::string("?") : std::string(buf));
    }
    return out;
  }
  static void Backspace() { tUserCommand(0x6602); }
  static void Tab() { tUserCommand(0x0F09); }

  Notebook* nb = nullptr;
  TestView* view = nullptr;
  std::vector<int16_t> alerts;
};

TEST_F(TableEditing, HeaderFieldsCommitOnTab) {
  // What is typed over a header field's text, and what the table holds after Tab.
  struct Case {
    int32_t count;
    int32_t field;
    const char* typed;
    int32_t wantCount;
    double wantStart, wantStep;
    int32_t wantSelected;
  } cases[] = {
      {10, kFieldCount, "20", 20, 0, 1, kFieldStep},
      {10, kFieldCount, "12.7", 12, 0, 1, kFieldStep},
      {11, kFieldEnd, "5", 11, 0, 0.5, kFieldCount},
      {10, kFieldStart, "2", 10, 2, 1, kFieldEnd},
      {10, kFieldStep, "0.25", 10, 0, 0.25, 0},
      // A count below zero is refused; the end of a one-row table keeps the step.
      {10, kFieldCount, "-3", 10, 0, 1, kFieldStep},
      {1, kFieldEnd, "7", 1, 0, 1, kFieldCount},
  };
  for (const Case& c : cases) {
    Obj** t = Table(c.count);
    Edit(t, c.field);
    TypeKeys(c.typed);
    Tab();
    EXPECT_EQ(Count(t), c.wantCount) << c.typed;
    EXPECT_EQ(TableRec(t)->start, c.wantStart) << c.typed;
    EXPECT_EQ(TableRec(t)->step, c.wantStep) << c.typed;
    EXPECT_EQ(Selected(t), c.wantSelected) << c.typed;
    // Tab leaves the next field's whole text selected, so typing replaces it.
    EXPECT_EQ(EditorRun(t), "0-" + std::to_string(EditorText(t).size())) << c.typed;
    ReSelectTable(ShownContext(), t, kFieldNone);
    ZeroTheSel();
  }
  EXPECT_TRUE(alerts.empty());
}

TEST_F(TableEditing, GrowingTheCountKeepsTheValuesAndEmptiesTheNewRows) {
  Obj** t = Table(10);
  Edit(t, kFieldCount);
  TypeKeys("5");
  Tab();
  EXPECT_EQ(Values(t), "0 1 4 9 16");
  Edit(t, kFieldCount);
  TypeKeys("12");
  Tab();
  // Rows 5..9 come back with their values; rows 10 and 11 are new and empty.
  EXPECT_EQ(Values(t), "0 1 4 9 16 25 36 49 64 81 ? ?");
  // The panel is laid out for the new count.
  int32_t w, h, m;
  SizeTable(ShownContext(), t, &w, &h, &m);
  EXPECT_EQ(h, TableRec(t)->stripHeight + 15 * TableLineHeight(ShownContext()) + ShownContext().dMainSize + ShownContext().dSixteen +
                   ShownContext().dFour);
}

TEST_F(TableEditing, TabInTheLastValueAppendsARow) {
  Obj** t = Table(3);
  Edit(t, 2);
  TypeKeys("7");
  Tab();
  EXPECT_EQ(Values(t), "0 1 7 ?");
  EXPECT_EQ(Selected(t), 3);
  // Complex: the last real part moves to its imaginary part, which then appends a row.
  Obj** c = Table(2, true);
  Edit(c, 2);
  Tab();
  EXPECT_EQ(Count(c), 2);
  EXPECT_EQ(Selected(c), 3);
  Tab();
  EXPECT_EQ(Count(c), 3);
  EXPECT_EQ(Selected(c), 4);
  EXPECT_TRUE(std::isnan(TableRow(c, 2).re) && std::isnan(TableRow(c, 2).im));
  // From the step field of a table without rows, Tab makes its first row.
  Obj** e = Table(0);
  Edit(e, kFieldStep);
  Tab();
  EXPECT_EQ(Count(e), 1);
  EXPECT_EQ(Selected(e), 0);
}

TEST_F(TableEditing, BackspaceEmptiesThenDeletesTheRow) {
  Obj** t = Table(5);
  Edit(t, 3);
  Backspace();
  EXPECT_EQ(EditorText(t), "");
  EXPECT_EQ(Count(t), 5);
  Backspace();
  EXPECT_EQ(Values(t), "0 1 4 16");
  EXPECT_EQ(Selected(t), 2);
  // The caret stands at the end of the previous field's text.
  EXPECT_EQ(EditorRun(t), "1-1");
  // From row 0 the step field is selected.
  Edit(t, 0);
  Backspace();
  Backspace();
  EXPECT_EQ(Values(t), "1 4 16");
  EXPECT_EQ(Selected(t), kFieldStep);
  // A complex row goes as a whole, from either part; the field before is the previous row's
  // imaginary part.
  Obj** c = Table(3, true);
  Edit(c, 3);
  Backspace();
  Backspace();
  EXPECT_EQ(Count(c), 2);
  EXPECT_EQ(TableRow(c, 1).re, 2);
  EXPECT_EQ(TableRow(c, 1).im, 20);
  EXPECT_EQ(Selected(c), 1);
  // An emptied header field shows "?" and keeps its value.
  Edit(t, kFieldStart);
  Backspace();
  Backspace();
  EXPECT_EQ(EditorText(t), "?");
  Tab();
  EXPECT_EQ(TableRec(t)->start, 0);
}

TEST_F(TableEditing, QuestionMarkAndInfinityCommitAtOnce) {
  Obj** t = Table(4);
  Edit(t, 2);
  TypeKeys("?");
  EXPECT_EQ(Values(t), "0 1 ? 9");
  Edit(t, 1);
  TypeKeys("\xB0");
  EXPECT_EQ(TableRow(t, 1).re, INFINITY);
  Edit(t, 3);
  TypeKeys("-");
  TypeKeys("\xB0");
  EXPECT_EQ(TableRow(t, 3).re, -INFINITY);
  // In the start field '?' leaves the start as it was.
  Edit(t, kFieldStart);
  TypeKeys("?");
  Tab();
  EXPECT_EQ(TableRec(t)->start, 0);
  EXPECT_EQ(Count(t), 4);
}

TEST_F(TableEditing, ClicksSelectTheFieldUnderThem) {
  Obj** t = Table(6);
  const oZone tz = Abs(t);
  // Each field's cell, taken at its middle; the minimum on the third header row selects the
  // count, the maximum the step.
  auto at = [&](int32_t field, int32_t dv = 0) {
    oZone z;
    GetTableCellLocation(ShownContext(), t, field, &z);
    return oPoint{tz.left + (z.left + z.right) / 2, tz.top + (z.top + z.bottom) / 2 + dv};
  };
  struct Case {
    oPoint point;
    int32_t field;
  } cases[] = {{at(kFieldStart), kFieldStart},
               {at(kFieldEnd), kFieldEnd},
               {at(kFieldCount), kFieldCount},
               {at(kFieldStep), kFieldStep},
               {at(kFieldCount, TableLineHeight(ShownContext())), kFieldCount},
               {at(kFieldStep, TableLineHeight(ShownContext())), kFieldStep},
               {at(4), 4}};
  for (const Case& c : cases) {
    NotebookClick(ViewContext(*nb, view), nb, c.point);
    EXPECT_EQ(Selected(t), c.field) << c.point.h << "," << c.point.v;
  }
}

// ---- New Table ------------------------------------------------------------------------------

class NewTableCommand : public TableEditing {
 protected:
  void SetUp() override {
    TableEditing::SetUp();
    UseEngineDefaults();
    for (const char* name : {"x", "y"}) InsertDeclaration(NewTestDeclaration(name, 2, 0), MainTheory);
    Compile(MainTheory);
    // The dialog answers OK over the range below, with the variable named (none: "").
    NewTableDialogHook() = [this](Obj** shown, const char*, const char*, const char*, const char*, int32_t radio) {
      shownTexts.push_back(ShowExpr(shown) + (radio ? " complex" : ""));
      NewTableSettings& s = TableSettings();
      s.start = start;
      s.end = end;
      s.count = count;
      s.step = (end - start) / (count - 1);
      NewTableChoice c{1, -1, radio};
      for (int32_t row = 0; row < VarListSize(); ++row) {
        Obj** v = GetVarListBox(row);
        if (v && ShowExpr(v) == variable) c.varRow = row;
        if (v) DisposeObj(v);
      }
      return c;
    };
  }
  void TearDown() override {
    if (Obj** v = TableSettings().variable) DisposeObj(v);
    TableSettings() = NewTableSettings{};
    ResetUndo();
    ResetVarList();
    NewTableDialogHook() = nullptr;
    TableEditing::TearDown();
  }
  // The tables of the main theory, in order.
  static std::vector<Obj**> Tables() {
    std::vector<Obj**> out;
    for (int32_t i = FirstProp(MainTheory); i < (*MainTheory)->count; ++i)
      if (Obj** s = SubObj(MainTheory, i); s && (*s)->type == 'N') out.push_back(s);
    return out;
  }
  std::string variable = "x";
  double start = 0, end = 4;
  int32_t count = 5;
  std::vector<std::string> shownTexts;
};

TEST_F(NewTableCommand, TabulatesTheSelectionOverTheVariable) {
  // An equation tabulates its right side.
  Obj** s = CompiledStatement("y=x^2");
  ZeroTheSel();
  Select(s, kWhole);
  DoNewTable(Here());
  ASSERT_EQ(Tables().size(), 1u);
  Obj** t = Tables()[0];
  EXPECT_EQ(shownTexts, std::vector<std::string>{"x^2"});
  EXPECT_EQ(Values(t), "0 1 4 9 16");
  // The head says what is tabulated.
  EXPECT_EQ(ShowExpr(TableHead(t)), "x^2");
  EXPECT_EQ(After(s), t);
  EXPECT_EQ((*t)->level, (*s)->level + 1);
}

TEST_F(NewTableCommand, ANameTabulatedOverAnotherVariableNamesTheTable) {
  // y is defined as x^2, so that it calculates at each row.
  Obj** d = NewTestStatement('A', 0);
  AppendProp(d, MainTheory);
  SetObj(d, 0, ReadExpr("y=x^2", ExprReadOptions{true, MainTheory}));
  KindRecord<EquationData>(d)->flags |= kEquationDefinition;
  Obj** s = CompiledStatement("y");
  struct Case {
    const char* variable;
    const char* head;
    const char* values;
  } cases[] = {{"x", "y(x)", "0 1 4 9 16"}, {"y", "?", "0 1 2 3 4"}};
  for (const Case& c : cases) {
    variable = c.variable;
    ZeroTheSel();
    Select(SubObj(s, 0), kWhole);
    DoNewTable(Here());
  }
  const std::vector<Obj**> tables = Tables();
  ASSERT_EQ(tables.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(ShowExpr(TableHead(tables[i])), cases[i].head) << cases[i].variable;
    EXPECT_EQ(Values(tables[i]), cases[i].values) << cases[i].variable;
  }
}

TEST_F(NewTableCommand, EachSelectedExpressionGetsItsDialogAndTable) {
  Obj** a = CompiledStatement("x+1");
  Obj** b = CompiledStatement("2*x");
  Obj** c = CompiledStatement("x^3");
  ZeroTheSel();
  for (Obj** e : {a, b, c}) Select(SubObj(e, 0), kWhole);
  DoNewTable(Here());
  EXPECT_EQ(shownTexts, (std::vector<std::string>{"x + 1", "2*x", "x^3"}));
  ASSERT_EQ(Tables().size(), 3u);
  EXPECT_EQ(Values(After(a)), "1 2 3 4 5");
  EXPECT_EQ(Values(After(b)), "0 2 4 6 8");
  EXPECT_EQ(Values(After(c)), "0 1 8 27 64");
}

TEST_F(NewTableCommand, ARootOfNegativeArgumentsIsComplexByDefault) {
  Obj** s = CompiledStatement("x^(1/2)");
  // The trial calculation uses the range the settings hold when the command starts.
  TableSettings().start = -1;
  TableSettings().end = 1;
  start = -1;
  end = 1;
  count = 3;
  ZeroTheSel();
  Select(SubObj(s, 0), kWhole);
  DoNewTable(Here());
  EXPECT_EQ(shownTexts, std::vector<std::string>{ShowExpr(SubObj(s, 0)) + " complex"});
  Obj** t = After(s);
  ASSERT_TRUE(IsComplexTable(t));
  // Each row squared gives its argument back: -1, 0, 1.
  for (int32_t i = 0; i < 3; ++i) {
    const cx v = TableRow(t, i);
    EXPECT_NEAR(v.re * v.re - v.im * v.im, i - 1.0, 1e-15) << i;
    EXPECT_NEAR(2 * v.re * v.im, 0, 1e-15) << i;
  }
  EXPECT_NEAR(TableRow(t, 0).im, 1, 1e-15);
}

TEST_F(NewTableCommand, NothingSelectedTabulatesTheEmptyPlaceholder) {
  ZeroTheSel();
  DoNewTable(Here());
  ASSERT_EQ(Tables().size(), 1u);
  EXPECT_EQ(ShowExpr(TableHead(Tables()[0])), "?");
  EXPECT_EQ(Values(Tables()[0]), "? ? ? ? ?");
}

// ---- the panel's buttons --------------------------------------------------------------------

class TableButtons : public TableEditing {
 protected:
  void SetUp() override {
    TableEditing::SetUp();
    oSetHost(std::make_unique<oHeadlessHost>());
    folder = testing::TempDir() + "table_buttons";
    std::remove((folder + "/values.txt").c_str());
    mkdir(folder.c_str(), 0700);
    oEffects().fileChooser = [this](const oFileChooserRequest& r, std::string& f, std::string& n) {
      saving.push_back(r.save);
      f = folder;
      n = "values.txt";
      return true;
    };
  }
  void TearDown() override {
    oStartCopyCount = 0;
    _mThePasteboard = false;
    oSetHost(nullptr);
    TableEditing::TearDown();
  }
  std::string File() const { return folder + "/values.txt"; }
  std::string folder;
  std::vector<bool> saving;
};

TEST_F(TableButtons, SaveThenLoadGivesTheValuesBack) {
  Obj** t = Table(3, true);
  SetTableRow(t, 1, cx{std::nan(""), -0.1});
  TableSave(t);
  std::ifstream in(File());
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "0\t0\n?\t-0.1\n2\t20\n");
  Obj** u = Table(1, true);
  TableLoad(ViewContext(*nb, view), u);
  ASSERT_EQ(Count(u), 3);
  for (int32_t i = 0; i < 3; ++i) {
    const cx a = TableRow(t, i), b = TableRow(u, i);
    EXPECT_TRUE((a.re == b.re || (std::isnan(a.re) && std::isnan(b.re))) && a.im == b.im) << i;
  }
  EXPECT_EQ(saving, (std::vector<bool>{true, false}));
  EXPECT_TRUE(alerts.empty());
}

TEST_F(TableButtons, TextTheReaderRefusesKeepsTheTable) {
  {
    std::ofstream out(File());
    out << "1\t2\n3\n";  // the second line has another number of columns
  }
  Obj** t = Table(4);
  TableLoad(ViewContext(*nb, view), t);
  EXPECT_EQ(alerts, std::vector<int16_t>{13297});
  EXPECT_EQ(Values(t), "0 1 4 9");
  // Uneven arguments: the values are read, the start and step become 1, 1 and 13298 is shown.
  {
    std::ofstream out(File());
    out << "0\t5\n1\t6\n3\t7\n";
  }
  alerts.clear();
  TableLoad(ViewContext(*nb, view), t);
  EXPECT_EQ(alerts, std::vector<int16_t>{13298});
  EXPECT_EQ(Values(t), "5 6 7");
  EXPECT_EQ(TableRec(t)->start, 1);
  EXPECT_EQ(TableRec(t)->step, 1);
  // A complex table takes rows up to the limit (its values then fill one record), and the next
  // row is refused with a sentence, the table keeping what it had.
  {
    std::ofstream out(File());
    for (int32_t i = 0; i <= kMaxTableRows; ++i) out << "2\n";
  }
  Obj** u = Table(2, true);
  alerts.clear();
  TableLoad(ViewContext(*nb, view), u);
  EXPECT_EQ(alerts, std::vector<int16_t>{kErrTableTooLarge});
  EXPECT_EQ(Count(u), 2);
}

TEST_F(TableButtons, CopyThenPasteIntoAnotherTable) {
  Obj** t = Table(3, false, 1, 0.5);
  TableCopy(t);
  EXPECT_EQ(ClipboardPlainText(), "0\n1\n4\n");
  Obj** u = Table(6);
  TablePaste(ViewContext(*nb, view), u);
  EXPECT_EQ(Values(u), "0 1 4");
  // Values alone keep the pasted-into table's start and step.
  EXPECT_EQ(TableRec(u)->start, 0);
  EXPECT_EQ(TableRec(u)->step, 1);
}

}  // namespace
