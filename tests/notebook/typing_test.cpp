// Typing into statement trees through the keystroke road and the per-kind key handlers:
// names and numbers, deleting by kind, selection codes, matrices and conclusions.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "algebra/conclusions.h"
#include "core/effects.h"
#include "expr/constructors.h"
#include "expr/handlers.h"
#include "expr/leaves.h"
#include "expr/theories.h"
#include "expr/theory_hooks.h"
#include "expr/tree_ops.h"
#include "expr_text.h"
#include "notebook/commands.h"
#include "commands/install_commands.h"
#include "notebook/key_edit.h"
#include "commands/matrix_commands.h"
#include "notebook/notebook.h"
#include "notebook/owed_layout.h"
#include "notebook/session.h"
#include "notebook/shown_notebook.h"
#include "notebook/undo.h"
#include "notebook_fixture.h"
#include "typeset/display_metrics.h"
#include "typeset/draw_context.h"
#include "typeset/invalidate.h"
#include "typeset/size_draw.h"

namespace {

// Builds small statements in a working notebook, selects nodes, runs or carets in them, sends
// keystrokes or command codes, and compares the resulting tree, selection and alert codes. Stmt
// supplies the statement, TypeKeys and tUserCommand drive the edit, and ShowExpr, LeafText and
// FirstSelText turn the outcome into strings. An edit can replace the node it acts on, so results
// are read through the statement's child 0 rather than an old handle. Selection, alerts and hooks
// are shared state: Select adds to what is already selected, so ZeroTheSel comes before the
// selection of a further case.
class TypingTest : public NotebookTest {
 protected:
  // The base fixture goes first, then the command dispatch and an active notebook. The two
  // conclusion and theory hooks do nothing by default; a test that needs real conclusion copying
  // has to install it itself.
  void SetUp() override {
    NotebookTest::SetUp();
    InstallCommandDispatch();
    NewActive();
    ExprHooks().DupConclusion = [](Obj**, Obj**) {};
    TheoryHooks().DeSizeObj = [](Obj**) {};
    ShownContext().dIconSize = 0;
    InstallMatrixCommands();
    // Alerts are recorded instead of shown, and each is answered with 1, so a refused edit can be
    // checked by its code.
    oEffects().alert = [this](int16_t, int16_t code, const char*) {
      alerts.push_back(code);
      return int16_t{1};
    };
  }
  // Undone in reverse, with the base fixture last. The registry has to be emptied because a test
  // may register a handler that captures its own locals by reference, and these are gone once the
  // test body ends.
  void TearDown() override {
    ResetCommandRegistry();
    ResetKeyEditHooks();
    KeyMsg.Reset();
    NotebookTest::TearDown();
  }
  // Appends a statement to the main theory and returns the statement, not its expression, which is
  // child 0. The text is parsed with the main theory as its context.
  Obj** Stmt(const char* text, uint8_t kind = 'A') {
    Obj** s = NewTestStatement(kind, 0);
    AppendProp(s, MainTheory);
    // The child the new statement came with is taken out and disposed of before the parsed
    // expression gets its slot.
    Obj** old = TakeObj0(s);
    DisposeObj(old);
    SetObj(s, 0, ReadExpr(text, ExprReadOptions{false, MainTheory}));
    return s;
  }
  // Codes in the order raised; they pile up through a test until it clears them.
  std::vector<int16_t> alerts;
};

TEST_F(TypingTest, NamesHoldAtMost31Characters) {
  std::string name(31, 'a');
  Obj** s = Stmt(name.c_str());
  Obj** sym = SubObj(s, 0);
  // With 31 characters already there, one more at the end raises the alert and leaves the name as
  // it was.
  SelectStr(sym, 31, 31);
  TypeKeys("b");
  EXPECT_EQ(alerts, std::vector<int16_t>{13326});
  EXPECT_EQ(LeafText(SubObj(s, 0)), name);
  ZeroTheSel();
  // One character is selected, so typing replaces it: 31 - 1 + 1 is still 31, the limit holds and
  // the caret lands after the new letter.
  SelectStr(SubObj(s, 0), 0, 1);
  TypeKeys("b");
  EXPECT_EQ(LeafText(SubObj(s, 0)), "b" + std::string(30, 'a'));
  EXPECT_EQ(FirstSelText(), "b" + std::string(30, 'a') + "/1-1");
}

TEST_F(TypingTest, SpaceSplitsANameOrLeavesIt) {
  Obj** s = Stmt("ab");
  // A caret inside the name splits it into two factors and becomes the caret between them,
  // position 1 of the product.
  SelectStr(SubObj(s, 0), 1, 1);
  TypeKeys(" ");
  EXPECT_EQ(ShowExpr(SubObj(s, 0)), "a*b");
  EXPECT_EQ(FirstSelText(), "a*b/1-1");
  Obj** t = Stmt("ab");
  ZeroTheSel();
  // At the end of the name there is nothing to split off, so the tree stays the same and only the
  // selection's text changes.
  SelectStr(SubObj(t, 0), 2, 2);
  TypeKeys(" ");
  EXPECT_EQ(ShowExpr(SubObj(t, 0)), "ab");
  EXPECT_EQ(FirstSelText(), "ab/2-2x");
  Obj** u = Stmt("abc");
  ZeroTheSel();
  // A selected middle character is cut off on both sides; it becomes a factor of its own and stays
  // selected as run 1-2 of the product.
  SelectStr(SubObj(u, 0), 1, 2);
  TypeKeys(" ");
  EXPECT_EQ(ShowExpr(SubObj(u, 0)), "a*b*c");
  EXPECT_EQ(FirstSelText(), "a*b*c/1-2");
}

TEST_F(TypingTest, ApostropheLetters) {
  Obj** s = Stmt("x");
  SelectStr(SubObj(s, 0), 1, 1);
  // Apostrophe and letter combine into a single byte, so the name grows to two bytes, not three.
  TypeKeys("'a");
  EXPECT_EQ(LeafText(SubObj(s, 0)), std::string("x\x8C"));
  // An apostrophe followed by another does not combine; both stay in the name.
  TypeKeys("''");
  EXPECT_EQ(LeafText(SubObj(s, 0)), std::string("x\x8C''"));
}

TEST_F(TypingTest, NamesBeforeABracketBecomeTemplates) {
  Obj** s = Stmt("sqrt");
  SelectStr(SubObj(s, 0), 4, 4);
  TypeKeys("(");
  Obj** root = SubObj(s, 0);
  ASSERT_EQ((*root)->type, '%');
  Obj** parens = SubObj(root, 0);
  ASSERT_EQ((*parens)->type, '(');
  // The selection has moved to the placeholder inside the parentheses, so further typing would
  // fill the argument.
  EXPECT_EQ(WorkingSel()[0].obj, SubObj(parens, 0));
  EXPECT_TRUE(IsUnk(WorkingSel()[0].obj));

  // All three names give the same kind of node and differ only in the direction stored in it, 0
  // for a plain limit.
  const struct {
    const char* name;
    int32_t direction;
  } limits[] = {{"Limit", 0}, {"LimitP", '+'}, {"LimitN", '-'}};
  for (const auto& c : limits) {
    Obj** t = Stmt(c.name);
    ZeroTheSel();
    SelectStr(SubObj(t, 0), static_cast<int32_t>(std::strlen(c.name)), static_cast<int32_t>(std::strlen(c.name)));
    TypeKeys("(");
    Obj** l = SubObj(t, 0);
    ASSERT_EQ((*l)->type, 'l') << c.name;
    // Children are counted from FirstSubObj, since the slots before it are not subexpressions.
    EXPECT_EQ((*l)->count - FirstSubObj(l), 3);
    EXPECT_EQ(LimitDirection(l), c.direction);
  }
  // A name that differs in case is no template.
  Obj** u = Stmt("Sqrt");
  ZeroTheSel();
  SelectStr(SubObj(u, 0), 4, 4);
  TypeKeys("(");
  EXPECT_NE((*SubObj(u, 0))->type, '%');
}

TEST_F(TypingTest, DerivativeCharacterInADerivativeQuotient) {
  Obj** s = Stmt("x");
  // Built by hand: a 'p' node over a placeholder, in parentheses, divided by a parenthesised
  // placeholder. The command goes to the denominator's placeholder, yet the whole quotient must be
  // replaced, which both the text and the root type confirm.
  Obj** p = NewUn('p', NewUnk());
  SetDerivVariant(p, 'p');
  Obj** den = NewUn('(', NewUnk());
  Obj** q = NewBin('/', NewUn('(', p), den);
  SetMe(SubObj(s, 0), q);
  Select(SubObj(den, 0), kWhole);
  tUserCommand(0x0FA4);
  EXPECT_TRUE(alerts.empty());
  EXPECT_EQ(ShowExpr(SubObj(s, 0)).find('/'), std::string::npos) << ShowExpr(SubObj(s, 0));
  EXPECT_NE((*SubObj(s, 0))->type, '/');
}

TEST_F(TypingTest, ExponentMarkInNumbers) {
  Obj** s = Stmt("x");
  Obj** num = NewNum("12");
  SetMe(SubObj(s, 0), num);
  SelectStr(num, 2, 2);
  // The 'e' is stored as the single byte 0x90, so the text is four bytes long and the caret at its
  // end is position 4 below.
  TypeKeys("e-");
  EXPECT_EQ(LeafText(SubObj(s, 0)), std::string("12\x90-"));
  alerts.clear();
  ZeroTheSel();
  SelectStr(SubObj(s, 0), 4, 4);
  // The low byte of this command is the character typed, 0x65 being 'e'.
  tUserCommand(0x0F65);
  // A second 'e' is not typed into the number: it starts a factor after it.
  ASSERT_EQ((*SubObj(s, 0))->type, '*');
  EXPECT_EQ(LeafText(SubObj(SubObj(s, 0), 0)), std::string("12\x90-"));
  EXPECT_EQ(FirstSelText(), "e/1-1");

  Obj** t = Stmt("x");
  // The literal is in two pieces because a hex escape takes every hex digit that follows; written
  // as one, the 5 would become part of the escape.
  Obj** n2 = NewNum("2\x90" "5");
  SetMe(SubObj(t, 0), n2);
  ZeroTheSel();
  SelectStr(n2, 1, 1);
  // Deleting the 2 would leave the exponent mark with no digits before it, so a 1 takes its place.
  tUserCommand(0x6602);
  EXPECT_EQ(LeafText(SubObj(t, 0)), std::string("1\x90" "5"));
}

TEST_F(TypingTest, DeletingByKind) {
  struct Case {
    const char* text;
    std::vector<int32_t> path;  // child indexes from the expression to the selected node
    uint32_t where;
    const char* tree;
    const char* sel;
  };
  // RunCode(i, j) covers the terms or factors from position i to j, and equal ends make a caret. A
  // caret deletes the term before it: at 2 in a + b + c, b goes and the caret drops to 1. At 0
  // nothing stands before it, so the sum stays and is selected whole. A deleted placeholder takes
  // its place in the sum with it, while a lone x turns into a placeholder.
  const Case cases[] = {
      {"x + ?", {1}, kWhole, "x", "x"},
      {"a + b", {}, RunCode(0, 0), "a + b", "a + b"},
      {"a*b", {}, RunCode(1, 2), "a", "a/after"},
      {"a*b", {}, RunCode(0, 1), "b", "b/before"},
      {"a + b + c", {}, RunCode(2, 2), "a + c", "a + c/1-1"},
      {"x", {}, kWhole, "?", "?"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Obj** s = Stmt(c.text);
    Obj** node = SubObj(s, 0);
    // An empty path leaves node at the expression itself.
    for (int32_t i : c.path) node = SubObj(node, i);
    ZeroTheSel();
    Select(node, c.where);
    tUserCommand(0x6602);
    EXPECT_EQ(ShowExpr(SubObj(s, 0)), c.tree);
    EXPECT_EQ(FirstSelText(), c.sel);
  }
  // Under a square root the root goes and the placeholder stays.
  Obj** r = Stmt("x");
  Obj** root = nSqrt(NewUnk());
  SetMe(SubObj(r, 0), root);
  ZeroTheSel();
  Select(SubObj(root, 0), kWhole);
  tUserCommand(0x6602);
  EXPECT_EQ(ShowExpr(SubObj(r, 0)), "?");
  EXPECT_EQ(FirstSelText(), "?");
  EXPECT_TRUE(alerts.empty());
}

TEST_F(TypingTest, DeletingInMatrices) {
  // One row of three placeholders: the column goes, a caret between columns stays.
  Obj** s = Stmt("x");
  Obj** row = NewMatrix(1, 3);
  for (int32_t i = 0; i < 3; ++i) SetObj(row, i, NewUnk());
  SetMe(SubObj(s, 0), row);
  Select(SubObj(row, 1), kWhole);
  tUserCommand(0x6602);
  EXPECT_EQ(MatCols(SubObj(s, 0)), 2);
  ASSERT_EQ(WorkingSel()[0].obj, SubObj(s, 0));
  oZone z{};
  GetSelMat(SubObj(s, 0), WorkingSel()[0].where, &z);
  // Left and right are both 1: a caret between the two remaining columns, over row 0 to 1.
  EXPECT_EQ(ZoneText(z), "1 0 1 1");

  // 2 by 2: nothing goes, the column is selected.
  Obj** t = Stmt("x");
  Obj** m = NewMatrix(2, 2);
  for (int32_t i = 0; i < 4; ++i) SetObj(m, i, NewUnk());
  SetMe(SubObj(t, 0), m);
  ZeroTheSel();
  // Cells are numbered row by row, so cell 3 is row 1, column 1. The expected zone "1 0 2 2" is
  // that column over both rows.
  Select(SubObj(m, 3), kWhole);
  tUserCommand(0x6602);
  EXPECT_EQ(MatCols(m), 2);
  ASSERT_EQ(WorkingSel()[0].obj, m);
  GetSelMat(m, WorkingSel()[0].where, &z);
  EXPECT_EQ(ZoneText(z), "1 0 2 2");

  // A digit on a block of four cells fills each, a caret after it.
  Obj** u = Stmt("x");
  Obj** big = NewMatrix(3, 3);
  for (int32_t i = 0; i < 9; ++i) SetObj(big, i, NewUnk());
  SetMe(SubObj(u, 0), big);
  ZeroTheSel();
  // Columns 0 to 2 and rows 0 to 2, ends excluded: cells 0, 1, 3 and 4.
  oZone block{0, 0, 2, 2, 0, 0};
  Select(big, MatWhole(&block));
  TypeKeys("7");
  int32_t sevens = 0;
  for (int32_t i = 0; i < 9; ++i) sevens += ShowExpr(SubObj(big, i)) == "#7";
  EXPECT_EQ(sevens, 4) << ShowExpr(SubObj(u, 0)) << " " << FirstSelText();
  // The streamed message is evaluated only when the expectation fails, so alerts[0] is not read
  // from an empty list.
  EXPECT_TRUE(alerts.empty()) << alerts[0];
  int32_t carets = 0;
  // The selection list ends at the first entry with a null obj.
  for (int32_t i = 0; WorkingSel()[i].obj; ++i) carets += WorkingSel()[i].where == RunCode(1, 1);
  EXPECT_EQ(carets, 4);
}

TEST_F(TypingTest, DeletingStatements) {
  Obj** s = Stmt("x");
  Select(s, kWhole);
  tUserCommand(0x6602);
  // FirstProp is the index where statements begin, so a count equal to it means the theory has
  // none left.
  EXPECT_EQ((*MainTheory)->count, FirstProp(MainTheory));
  EXPECT_EQ(WorkingSel()[0].obj, nullptr);
  Obj** a = Stmt("a");
  Obj** b = Stmt("b");
  ZeroTheSel();
  Select(b, kWhole);
  // With a statement before the deleted one, the selection moves to that statement, and the
  // deletion takes one journal entry.
  tUserCommand(0x6116);
  EXPECT_EQ(WorkingSel()[0].obj, a);
  EXPECT_EQ(WorkingJournal()->nmods, 1);
  tUserCommand(0x6111);  // Undo brings b back
  EXPECT_EQ((*MainTheory)->count - FirstProp(MainTheory), 2);

  // The last statement of a case theory: the theory is selected.
  Obj** theory = NewTestStatement('T', 0);
  AppendProp(theory, MainTheory);
  Obj** inner = NewTestStatement('A', 0);
  AppendProp(inner, theory);
  ZeroTheSel();
  Select(inner, kWhole);
  tUserCommand(0x6602);
  EXPECT_EQ((*theory)->count, FirstProp(theory));
  EXPECT_EQ(WorkingSel()[0].obj, theory);
}

TEST_F(TypingTest, SelectOutAndFirst) {
  Obj** s = Stmt("a + b + c");
  Obj** sum = SubObj(s, 0);
  // The run covers all three terms, which is as much as the whole sum, so selecting outward goes
  // straight to the statement.
  Select(sum, RunCode(0, 3));
  tUserCommand(0x6301);
  EXPECT_EQ(FirstSelText(), "stmt/whole");
  ZeroTheSel();
  Select(sum, RunCode(0, 2));
  tUserCommand(0x6301);
  EXPECT_EQ(FirstSelText(), "a + b + c/whole") << "a part of the terms selects the sum";
  ZeroTheSel();
  Select(s, kWhole);
  tUserCommand(0x6301);
  EXPECT_EQ(FirstSelText(), "stmt/whole") << "never the main theory";

  Obj** f = Stmt("x/y");
  ZeroTheSel();
  Select(SubObj(f, 0), kWhole);
  tUserCommand(0x6303);
  EXPECT_EQ(FirstSelText(), "x") << ShowExpr(SubObj(f, 0));
  EXPECT_EQ(WorkingSel()[1].obj, nullptr);
}

TEST_F(TypingTest, TypingIntoAConclusionKeepsIt) {
  // A conclusion derived from an assumption, copied and stripped as the program does.
  ExprHooks().DupConclusion = DupConclusion;
  ExprHooks().DeFrockConclusion = DeFrockConclusion;
  Obj** source = Stmt("ab");
  Obj** c = Stmt("ab");
  TxConclusion(c, source);
  ZeroTheSel();
  SelectStr(SubObj(c, 0), 1, 1);
  TypeKeys("z");
  EXPECT_TRUE(alerts.empty()) << alerts[0];
  EXPECT_EQ((*c)->type, 'C');
  EXPECT_EQ(ShowExpr(SubObj(c, 0)), "ab");
  // An assertion rather than an expectation, because the next line reads through the pointer.
  ASSERT_NE(EqData(c)->steps, nullptr) << "the conclusion keeps its steps";
  EXPECT_EQ(EqData(c)->steps->code, 1022);
  EXPECT_TRUE(DependsOn(c, source));
  // Source, conclusion and the new statement: the edit goes to a copy placed directly below the
  // conclusion, which keeps its own text.
  ASSERT_EQ((*MainTheory)->count - FirstProp(MainTheory), 3);
  Obj** below = SubObj(MainTheory, (*c)->index + 1);
  EXPECT_EQ((*below)->type, 'A');
  EXPECT_EQ(ShowExpr(SubObj(below, 0)), "azb");
  EXPECT_EQ(EqData(below)->steps, nullptr);
  EXPECT_EQ(EqData(below)->contingencies, nullptr) << "an assumption depends on nothing";
}

TEST_F(TypingTest, EntryNumbers) {
  int32_t asked = 0;
  int32_t answer = 1;
  // Takes the part of the dialog: it fills the session values the command reads and returns
  // nonzero to accept.
  RegisterCommand("PrepInsertIJ", [&](CommandContext&) {
    ++asked;
    Session.InsertIJStartIndex = 1;
    Session.InsertIJRowFactor = 10;
    Session.InsertIJColFactor = 1;
    return answer;
  });
  // Each selected entry gets its own number: column + 10 row + 1.
  Obj** s = Stmt("x");
  Obj** m = NewMatrix(2, 3);
  for (int32_t i = 0; i < 6; ++i) SetObj(m, i, NewUnk());
  SetMe(SubObj(s, 0), m);
  // Cell 0 is row 0, column 0 and gets 0 + 0 + 1 = 1; cell 5 is row 1, column 2 and gets 2 + 10 +
  // 1 = 13. The dialog is asked once for both.
  Select(SubObj(m, 0), kWhole);
  Select(SubObj(m, 5), kWhole);
  tUserCommand(0x5401);
  EXPECT_TRUE(alerts.empty()) << alerts[0];
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(ShowExpr(SubObj(s, 0)), "[1, ?, ?; ?, ?, 13]");
  EXPECT_EQ(FirstSelText(), "1");
  EXPECT_EQ(ShowExpr(WorkingSel()[1].obj), "13");

  // The nesting depth numbers the entry of an enclosing matrix (the number still goes where
  // the selection stands); beyond the outermost matrix the command is refused, nothing changes.
  const struct {
    int32_t depth;
    const char* tree;
    int16_t error;
  } nested[] = {
      {0, "[a, [?; 11]]", 0},
      {1, "[a, [?; 2]]", 0},
      {2, "[a, [?; ?]]", kErrNotInMatrix},
  };
  for (const auto& c : nested) {
    SCOPED_TRACE(c.depth);
    alerts.clear();
    Obj** t = Stmt("[a, [?; ?]]");
    ZeroTheSel();
    Select(SubObj(SubObj(SubObj(t, 0), 1), 1), kWhole);
    RegisterCommand("PrepInsertIJ", [&](CommandContext&) {
      Session.InsertIJStartIndex = 1;
      Session.InsertIJRowFactor = 10;
      Session.InsertIJColFactor = 1;
      Session.InsertIJNestDepth = c.depth;
      return 1;
    });
    tUserCommand(0x5401);
    EXPECT_EQ(ShowExpr(SubObj(t, 0)), c.tree);
    EXPECT_EQ(alerts, c.error ? std::vector<int16_t>{c.error} : std::vector<int16_t>{});
  }
  // The depth lives in the session and the last case left it at 2, so it is put back before the
  // next command.
  Session.InsertIJNestDepth = 0;

  // A cancelled dialog changes nothing.
  Obj** u = Stmt("[?, ?]");
  ZeroTheSel();
  Select(SubObj(SubObj(u, 0), 0), kWhole);
  RegisterCommand("PrepInsertIJ", [](CommandContext&) { return 0; });
  tUserCommand(0x5401);
  EXPECT_EQ(ShowExpr(SubObj(u, 0)), "[?, ?]");
}

// Three selected parts are each drawn as they change; four or more are not drawn one by one:
// the views are invalidated as a whole and the notebook repaints once.
TEST_F(TypingTest, FourSelectedPartsRepaintOnce) {
  TestView* view = nullptr;
  Session.reset();
  NewActive(&view);
  Session.ActiveNBView = view;
  for (int32_t n : {3, 4}) {
    SCOPED_TRACE(n);
    Obj** s = Stmt(n == 3 ? "? + ? + ?" : "? + ? + ? + ?");
    ZeroTheSel();
    for (int32_t i = 0; i < n; ++i) Select(SubObj(SubObj(s, 0), i), kWhole);
    // Drops the calls made while setting up, so that only the drawing caused by the key is
    // counted.
    rec.Clear();
    TypeKeys("a");
    EXPECT_EQ(ShowExpr(SubObj(s, 0)), n == 3 ? "a + a + a" : "a + a + a + a");
    std::vector<std::string> invalidated = rec.Of("invalidate");
    size_t whole = static_cast<size_t>(std::count(invalidated.begin(), invalidated.end(), "invalidate all"));
    if (n == 3) {
      EXPECT_GE(rec.Of("erase").size(), 3u) << "each change is drawn at once";
      EXPECT_EQ(whole, 0u);
    } else {
      EXPECT_TRUE(rec.Of("erase").empty()) << "nothing is drawn one by one";
      EXPECT_GE(whole, 1u);
      EXPECT_EQ(whole, invalidated.size()) << "only whole-view invalidations";
    }
  }
  Session.ActiveNBView = nullptr;
}

// Every node of the main theory with the zone it was laid out at, one line each.
std::vector<std::string> LaidOut(Obj** theory) {
  std::vector<std::string> out;
  // A stack, so nodes come out depth first with the last child first. The order does not matter as
  // long as both layouts compared are walked alike.
  std::vector<Obj**> pending{theory};
  while (!pending.empty()) {
    Obj** n = pending.back();
    pending.pop_back();
    // Leaves the node's zone in the context's tWhere, which the next node overwrites, so it is
    // read at once.
    SettWhere(ShownContext(), n);
    out.push_back(ShowExpr(n) + " at " + ZoneText(ShownContext().tWhere));
    for (int32_t i = FirstSubObj(n); i < (*n)->count; ++i)
      if (Obj** c = SubObj(n, i)) pending.push_back(c);
  }
  return out;
}

// The zones the views were told to repaint cover z (or the views were repainted whole).
bool Repainted(const std::vector<std::string>& invalidated, const oZone& z) {
  oZone all{0, 0, 0, 0, 0, 0};
  bool any = false;
  for (const std::string& line : invalidated) {
    if (line == "invalidate all") return true;
    oZone r{};
    if (std::sscanf(line.c_str(), "invalidate %d %d %d %d", &r.left, &r.top, &r.right, &r.bottom) != 4) continue;
    // Grows one bounding box around the zones; the first zone starts it, so the initial zeros do
    // not pull it to the origin.
    all = any ? oZone{std::min(all.left, r.left), std::min(all.top, r.top), std::max(all.right, r.right),
                      std::max(all.bottom, r.bottom), 0, 0}
              : r;
    any = true;
  }
  return any && all.left <= z.left && all.top <= z.top && all.right >= z.right && all.bottom >= z.bottom;
}

// Keys typed while more keys are queued leave their sizing and highlight to the last key. What
// they leave must be what a whole layout of the notebook gives: every zone, the statements
// below the one typed into (moved when it grew taller), the highlight shown where the whole
// layout shows it, and the views told to repaint where the statement was and where it is.
TEST_F(TypingTest, KeysTypedAheadLeaveTheWholeLayout) {
  std::string deep;
  // Forty nested negated parentheses around x make the statement grow at nearly every level, 121
  // keys in all.
  for (int32_t i = 0; i < 40; ++i) deep += "-(";
  deep += "x" + std::string(40, ')');
  const char* const texts[] = {deep.c_str(), "x^2/(y+1)", "abc", "2*(a+b)^(-1)"};
  Session.reset();
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    TestView* view = nullptr;
    Notebook* nb = NewActive(&view);
    Session.ActiveNBView = view;
    Stmt("a = 1");
    Obj** s = Stmt("b + c");
    Stmt("d");
    DeSizeNotebook(nb);
    DeSizeObj(MainTheory);
    ZeroTheSel();
    // The c of the middle statement is selected, so the first key replaces it, and "d" below has
    // to move if the statement gets taller.
    Select(SubObj(SubObj(s, 0), 1), kWhole);
    ScrollToCurrentSel();
    HiliteSel(1);
    const oZone before = Abs(s);
    rec.Clear();
    {
      // Keys count as queued only inside this block. The last key is typed after it, when both
      // values are restored, and so has to do the work the others left.
      ScopedValue<Notebook*> queuedIn(Session.KeysQueuedIn, nb);
      ScopedValue<oPane*> queuedView(Session.KeysQueuedView, view);
      TypeKeys(std::string(1, text[0]).c_str());
      // Taken after the first key, so its own drawing calls are not held against the later ones.
      const size_t first = rec.calls.size();
      // Stops one short of the end: for "abc", a is typed above, b here and c after the block.
      for (const char* c = text + 1; c[1] != 0; ++c) TypeKeys(std::string(1, *c).c_str());
      for (size_t i = first; i < rec.calls.size(); ++i)
        EXPECT_EQ(rec.calls[i].rfind("hilite", 0), std::string::npos) << "shown before the last key: " << rec.calls[i];
    }
    TypeKeys(text + std::strlen(text) - 1);
    // The zones and invalidations are copied before the sizes are thrown away and the recorder is
    // cleared, since both would be lost.
    const std::vector<std::string> typed = LaidOut(MainTheory);
    const std::vector<std::string> invalidated = rec.Of("invalidate");
    rec.Clear();
    // Switching the highlight off records where it lies now; switching it on after the whole
    // layout must record the same calls.
    HiliteSel(0);
    const std::vector<std::string> shown = rec.calls;
    DeSizeNotebook(nb);
    DeSizeObj(MainTheory);
    EXPECT_EQ(typed, LaidOut(MainTheory));
    rec.Clear();
    HiliteSel(1);
    EXPECT_EQ(shown, rec.calls) << "the highlight lies where the whole layout puts it";
    EXPECT_TRUE(Repainted(invalidated, before)) << "where the statement was";
    EXPECT_TRUE(Repainted(invalidated, Abs(s))) << "where it is";
  }
  Session.ActiveNBView = nullptr;
}

}  // namespace
