// Copying the selection as record text and as an encoding, and pasting text into a notebook.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "algebra/conclusions.h"
#include "core/effects.h"
#include "core/errors.h"
#include "core/memory.h"
#include "core/output_streams.h"
#include "editor/estring.h"
#include "editor/eword.h"
#include "expr/kinds.h"
#include "expr/leaves.h"
#include "expr/tree_ops.h"
#include "expr_text.h"
#include "file_fixture.h"
#include "commands/clipboard_commands.h"
#include "notebook/commands.h"
#include "notebook/file_head.h"
#include "notebook/file_read.h"
#include "notebook/key_handlers.h"
#include "notebook/infix_text.h"
#include "notebook/notebook.h"
#include "notebook/notebook_hooks.h"
#include "notebook/session.h"
#include "notebook/undo.h"
#include "platform/host/headless/headless_host.h"
#include "platform/pasteboard.h"

namespace {
class ClipboardTest : public FileTest {
 protected:
  void SetUp() override {
    FileTest::SetUp();
    auto h = std::make_unique<oHeadlessHost>();
    host = h.get();
    oSetHost(std::move(h));
    InstallClipboardCommands();
    ClipboardSeams().vornToExpr = [](Obj**) -> eExpr* {
      tsts t;
      ZeroTypeStyle(&t);
      return eNewStr1(eNewWord("e", 0, &t, 0));
    };
    ClipboardSeams().resetCompatFontMap = [] {};
    ResetUndo();
  }
  void TearDown() override {
    ClipboardSeams() = ClipboardHooks{};
    oStartCopyCount = 0;
    _mThePasteboard = false;
    oSetHost(nullptr);
    FileTest::TearDown();
  }
  // The clipboard's bytes of a flavour, or "<none>".
  static std::string Clip(int32_t code) {
    char* b = nullptr;
    int32_t n = 0;
    oGetClipboardText(&b, &n, code);
    if (!b) return "<none>";
    std::string s(b, static_cast<size_t>(n));
    _oDisposeMem(b);
    return s;
  }
  static int32_t Mask() {
    int32_t m = 0;
    oGetClipboardInfo(&m);
    return m;
  }
  // The statement at index i of the main theory, and the parts below it by child positions.
  static Obj** Statement(int32_t i) { return SubObj(MainTheory, FirstProp(MainTheory) + i); }
  static Obj** Part(Obj** node, std::initializer_list<int32_t> path) {
    for (int32_t k : path) node = SubObj(node, FirstSubObj(node) + k);
    return node;
  }
  static void SelectOnly(std::initializer_list<Obj**> objs) {
    ZeroTheSel();
    for (Obj** o : objs) Select(o, kWhole);
  }
  void Offer(const std::string& text) { host->clipboard = {{kClipTextType, text}}; }
  oHeadlessHost* host = nullptr;
};

TEST_F(ClipboardTest, CopyOfOnePartIsItsInfixTextAndItsEncoding) {
  ASSERT_EQ(Read("~A(x=1+1)~p0\n0 "), 0) << loggedInfo();
  Obj** eq = Part(Statement(0), {0, 0});
  ASSERT_EQ((*eq)->type, '=');
  SelectOnly({Part(eq, {1})});
  CopySel(Here());
  EXPECT_EQ(Clip(kFlavourText), "1+1");
  EXPECT_EQ(Clip(kFlavourExpr).substr(0, 18), "]|Expr|[#b @`b___}");
  EXPECT_EQ(Mask(), kFlavourText | kFlavourExpr);
}

TEST_F(ClipboardTest, MessageTextIsTheCopyTextAndSpokenTextIsEmpty) {
  ASSERT_EQ(Read("~A(x=1+1)~p0\n0 "), 0) << loggedInfo();
  SelectOnly({Part(Part(Statement(0), {0, 0}), {1})});
  int32_t length = -1;
  char* text = CopySelForIMSend(*WorkingNotebook(), &length);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(std::string(text, static_cast<size_t>(length)), "1+1");
  _oDisposeMem(text);
  text = CopySelForMathSpeak(*WorkingNotebook(), &length);
  EXPECT_EQ(length, 0);
  _oDisposeMem(text);
  ZeroTheSel();
  EXPECT_EQ(CopySelForMathSpeak(*WorkingNotebook(), &length), nullptr);
  EXPECT_EQ(length, 0);
}

TEST_F(ClipboardTest, SeveralPartsAreAListWithoutEncoding) {
  ASSERT_EQ(Read("~A(a)~p0\n0 ~A(b)~p0\n0 "), 0);
  SelectOnly({Part(Statement(0), {0, 0}), Part(Statement(1), {0, 0})});
  CopySel(Here());
  EXPECT_EQ(Clip(kFlavourText), "(a,b)");
  EXPECT_EQ(Mask(), kFlavourText);
  EXPECT_EQ(oCatchError([] { CopySelAsExpr(Here()); }), kErrOnePartOnly);

  // Without the converter to editor trees the text still goes.
  ClipboardSeams().vornToExpr = nullptr;
  SelectOnly({Part(Statement(0), {0, 0})});
  CopySel(Here());
  EXPECT_EQ(Clip(kFlavourText), "a");
  EXPECT_EQ(Mask(), kFlavourText);
}

TEST_F(ClipboardTest, StatementsCopyWithLevelsRelativeToTheirOwn) {
  ASSERT_EQ(Read("~A(a)~p0\n0 ~A(b)~p0\n1 ~A(c)~p0\n2 ~A(d)~p0\n3 ~A(e)~p0\n4 ~A(f)~p0\n4 "
                 "~A(g)~p0\n0 "),
            0);
  SelectOnly({Statement(3)});
  CopySel(Here());
  EXPECT_EQ(Clip(kFlavourText), "~A(d)~p0\n0 ~A(e)~p0\n1 ~A(f)~p0\n1 ");
}

// A theory holding a, b and a conclusion a+b from both, with one recorded step.
std::string TheoryWithConclusion() {
  return "~T~A(a)~p0\n0 ~A(b)~p0\n1 ~A(a+b)~p0\n0 ~s" + StepsText() +
         "~t~p0\n0 ~c2\n2 0 -1 0 0 -1 1 0 -1 ";
}

TEST_F(ClipboardTest, ConclusionsKeepTheirSourcesOnlyWhenCopiedWithThem) {
  ASSERT_EQ(Read(TheoryWithConclusion()), 0) << loggedInfo();
  Obj** theory = Statement(0);
  Obj** c = SubObj(theory, FirstProp(theory) + 2);
  ASSERT_EQ((*c)->type, 'C');
  SelectOnly({theory});
  CopySel(Here());
  const std::string whole = Clip(kFlavourText);
  EXPECT_NE(whole.find("~s"), std::string::npos) << whole;
  EXPECT_NE(whole.find("~c2"), std::string::npos) << whole;

  SelectOnly({c});
  CopySel(Here());
  EXPECT_EQ(Clip(kFlavourText), "~A(a+b)~p0\n0 ");
}

TEST_F(ClipboardTest, RealsAtTheDisplayedDigitsOrInFull) {
  ASSERT_EQ(Read("~A(x)~p0\n0 "), 0);
  Obj** holder = Part(Statement(0), {0});
  ASSERT_EQ((*holder)->type, '(');
  DisposeObj(TakeObj(holder, FirstSubObj(holder)));
  SetObj(holder, FirstSubObj(holder), NewReal(1.0 / 3));
  SelectOnly({Part(holder, {0})});
  WorkingPrefs()->textCopySwitch = 1;
  CopySel(Here());
  EXPECT_EQ(Clip(kFlavourText), "0.333333333333333");
  WorkingPrefs()->textCopySwitch = 0;
  CopySel(Here());
  EXPECT_EQ(Clip(kFlavourText), "0.3333333333333333");
}

// Clipboard text carries no version record: it reads as this program's own text, whatever
// version a file read before the paste was written by.
TEST_F(ClipboardTest, PastedStepsReadAsTheProgramsOwnAfterAnOlderFile) {
  ASSERT_EQ(Read(TheoryWithConclusion()), 0) << loggedInfo();
  SelectOnly({Statement(0)});
  CopySel(Here());
  const std::string copied = Clip(kFlavourText);
  ASSERT_NE(copied.find("~s"), std::string::npos) << copied;
  nb = NewActive();
  ASSERT_EQ(Read("~v150\n~A(z)~p0\n0 "), 0) << loggedInfo();
  nb = NewActive();
  PasteText(Here());
  EXPECT_EQ(WriteTheory(), copied);
}

TEST_F(ClipboardTest, StatementsPastedIntoAnEmptyNotebookWriteTheSameText) {
  ASSERT_EQ(Read(TheoryWithConclusion() + "~A(y)~p0\n0 ~A(x)~p0\n1 "), 0) << loggedInfo();
  const std::string written = WriteTheory();
  SelectOnly({Statement(0), Statement(1)});  // y brings its outline kid x
  CopySel(Here());
  const std::string copied = Clip(kFlavourText);
  EXPECT_EQ(copied, written);
  nb = NewActive();
  PasteText(Here());
  EXPECT_EQ(WriteTheory(), copied);
}

TEST_F(ClipboardTest, RecordTextPastesAtEverySelectedPlace) {
  ASSERT_EQ(Read("~A(a)~p0\n0 ~A(b)~p0\n0 "), 0);
  const std::string before = WriteTheory();
  SelectOnly({Statement(0), Statement(1)});
  Offer("~A(x+1)~p0\n0 ");
  PasteText(Here());
  EXPECT_EQ(Tree(), "A0 (a); A0 x + #1; A0 (b); A0 x + #1");
  DoUndo();
  EXPECT_EQ(WriteTheory(), before);
}

TEST_F(ClipboardTest, TypedTextReplacesThePlaceholderAsOneUndoableChange) {
  ASSERT_EQ(Read("~A?~p0\n0 "), 0);
  const std::string before = WriteTheory();
  SelectOnly({Part(Statement(0), {0})});
  Offer("x^2+1");
  PasteText(Here());
  EXPECT_EQ(WriteTheory(), "~A(x^2+1)~p0\n0 ") << Tree();
  DoUndo();
  EXPECT_EQ(WriteTheory(), before);
}

// An empty statement (the "?" New Math Statement makes) takes a paste in its place, whether its
// placeholder or the statement is selected: copied statements replace it, text fills it, and
// neither arrives in brackets the copy did not have. Undo gives the empty statement back. An
// empty statement with an outline kid under it stays, and a placeholder inside an expression
// keeps the brackets that hold the pasted text together.
TEST_F(ClipboardTest, APasteIntoAnEmptyStatementTakesItsPlace) {
  struct Case {
    const char* notebook;
    int32_t statement;
    bool placeholder;  // the "?" selected, else the statement
    const char* clip;
    const char* tree;
    const char* selected;  // the first selected entry's statement after the paste
  } cases[] = {
      {"~A(c)~p0\n0 ~A?~p0\n0 ", 1, true, "~A(x+1)~p0\n0 ", "A0 (c); A0 x + #1", "x + #1"},
      {"~A(c)~p0\n0 ~A?~p0\n0 ", 1, false, "~A(x+1)~p0\n0 ", "A0 (c); A0 x + #1", "x + #1"},
      {"~A?~p0\n0 ~A(c)~p0\n0 ", 0, true, "~A(x+1)~p0\n0 ~A(y)~p0\n0 ", "A0 x + #1; A0 y; A0 (c)", "y"},
      {"~A(c)~p0\n0 ~A?~p0\n0 ", 1, true, "x+1", "A0 (c); A0 x + #1", "x + #1"},
      {"~A(c)~p0\n0 ~A?~p0\n0 ", 1, false, "x+1", "A0 (c); A0 x + #1", "x + #1"},
      {"~A?~p0\n0 ~A(c)~p0\n1 ", 0, true, "~A(x+1)~p0\n0 ", "A0 ?; A1 (c); A0 x + #1", "x + #1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.clip) + (c.placeholder ? " over the placeholder" : " over the statement"));
    nb = NewActive();
    ASSERT_EQ(Read(c.notebook), 0) << loggedInfo();
    const std::string before = WriteTheory();
    Obj** blank = Statement(c.statement);
    SelectOnly({c.placeholder ? SubObj(blank, FirstSubObj(blank)) : blank});
    Offer(c.clip);
    PasteText(Here());
    EXPECT_EQ(Tree(), c.tree);
    ASSERT_NE(WorkingSel()[0].obj, nullptr);
    Obj** s = GetObjProp(WorkingSel()[0].obj);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(ShowExpr(SubObj(s, FirstSubObj(s))), c.selected);
    DoUndo();
    EXPECT_EQ(WriteTheory(), before);
  }
  // Inside an expression the pasted sum stays one operand.
  nb = NewActive();
  ASSERT_EQ(Read("~A(2*?)~p0\n0 "), 0) << loggedInfo();
  Obj** product = Part(Statement(0), {0});
  while ((*product)->type == oKind::Parens) product = SubObj(product, 0);
  ASSERT_EQ((*product)->type, '*');
  SelectOnly({SubObj(product, 1)});
  Offer("x+1");
  PasteText(Here());
  EXPECT_EQ(WriteTheory(), "~A(2*(x+1))~p0\n0 ") << Tree();
}

TEST_F(ClipboardTest, ATableOfNumbersIsTypedAsAMatrixUntilTablesTakeIt) {
  ASSERT_EQ(Read("~A?~p0\n0 "), 0);
  SelectOnly({Part(Statement(0), {0})});
  Offer("1\t2\n");
  EXPECT_EQ(oCatchError([] { PasteText(Here()); }), 0) << loggedInfo();
  EXPECT_EQ(WriteTheory(), "~A(1,2)~p0\n0 ") << Tree();

  static std::string table;
  ClipboardSeams().pasteNewTable = [](Notebook&, oPane*, const char* text, int32_t length) {
    table.assign(text, static_cast<size_t>(length));
  };
  Offer("10\n20\n30");
  PasteText(Here());
  EXPECT_EQ(table, "10\n20\n30");
  EXPECT_EQ(WriteTheory(), "~A(1,2)~p0\n0 ");
}

TEST_F(ClipboardTest, TextOverAMatrixBlockBecomesTheBlock) {
  ASSERT_EQ(Read("~A(a,b)~p0\n0 "), 0);
  Obj** m = Part(Statement(0), {0, 0});
  ASSERT_EQ((*m)->type, 'm');
  Sel block[2];
  SetMatSel(block, m, 0, 0, 1, 1);
  ZeroTheSel();
  Select(block[0].obj, block[0].where);
  Offer("x+1");
  PasteText(Here());
  EXPECT_EQ(WriteTheory(), "~A(x+1,b)~p0\n0 ");  // the pasted text becomes the first element

  // A block covering the whole matrix is replaced.
  m = Part(Statement(0), {0, 0});
  SetMatSel(block, m, 0, 0, 1, 2);
  ZeroTheSel();
  Select(block[0].obj, block[0].where);
  Offer("y");
  PasteText(Here());
  EXPECT_EQ(WriteTheory(), "~A(y)~p0\n0 ");
}

TEST_F(ClipboardTest, DamagedTextIsShownAndTheNotebookStaysAsItWas) {
  ASSERT_EQ(Read("~A(a)~p0\n0 ~A?~p0\n0 "), 0);
  const std::string before = WriteTheory();
  SelectOnly({Part(Statement(1), {0})});
  Offer("a+~xb");
  tUserCommand(0x6115);
  EXPECT_EQ(alerts, std::vector<int16_t>{13136});
  EXPECT_EQ(WriteTheory(), before);
}

// An encoding alone (no text before it) gives nothing to paste: the user is told, the notebook
// stays as it was.
TEST_F(ClipboardTest, PasteWithoutTextSaysThereIsNothingToPaste) {
  ASSERT_EQ(Read("~A(a)~p0\n0 "), 0);
  host->clipboard = {{kExprClipType, "]|Expr|[#b @`b___}^x]|["}};
  PasteText(Here());
  Offer("]|Expr|[#b @`b___}^x]|[");
  PasteText(Here());
  EXPECT_EQ(alerts, (std::vector<int16_t>{kInfoNothingToPaste, kInfoNothingToPaste}));
  EXPECT_EQ(Tree(), "A0 (a)");
}
}  // namespace
