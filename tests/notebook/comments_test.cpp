// Comment statements: New Text, layout against the icon column, keys reaching the edited text,
// statements made from a comment, copies, and the editor's change reports.
#include <string>

#include "core/errors.h"
#include "core/not_built.h"
#include "core/memory.h"
#include "core/messages.h"
#include "core/resources.h"
#include "core/input_streams.h"
#include "editor/expr_to_editor.h"
#include "editor/cat_description.h"
#include "editor/echar.h"
#include "editor/estring.h"
#include "formats/expr_encoding.h"
#include "notebook/infix_text.h"
#include "editor/edxstring.h"
#include "editor/eword.h"
#include "expr/handlers.h"
#include "expr/theories.h"
#include "expr/tree_ops.h"
#include "expr_text.h"
#include "notebook/commands.h"
#include "notebook/comments.h"
#include "commands/install_commands.h"
#include "notebook/key_edit.h"
#include "notebook/notebook.h"
#include "notebook/session.h"
#include "notebook/undo.h"
#include "notebook_fixture.h"
#include "typeset/color.h"
#include "typeset/display.h"
#include "typeset/display_metrics.h"
#include "typeset/size_draw.h"

namespace {

// Exercises comment statements in a test notebook, with some editor hooks replaced by doubles that
// append what they were asked to do to this string. A typical test appends a comment to
// MainTheory, puts it in editing, drives it with a key, a paste or a change report, then checks
// the statement tree, the text's zones or the recorded string. CommentPaste layers insertion
// doubles over the base fixture. The string outlives each test, so SetUp empties it, and some
// tests empty it again so that only the step under check is recorded.
std::string gEditor;  // what the editor doubles saw

class Comments : public NotebookTest {
 protected:
  Notebook* nb = nullptr;
  TestView* view = nullptr;
  void SetUp() override {
    NotebookTest::SetUp();
    InstallCommandDispatch();
    InstallComments();
    nb = NewActive(&view);
    gEditor.clear();
    eHooks().hiliteToggle = [] { gEditor += "hilite "; };
    // Records the first selection's range along with the command, with -1 as the count when no
    // node is selected. Typing 'x' at the end of a three-element text gives "cmd 120/1 at 3,3 of 3
    // ".
    eHooks().userCommand = [](int32_t code, int32_t undo) {
      esel& s = eTheSelection[0];
      gEditor += "cmd " + std::to_string(code) + "/" + std::to_string(undo) + " at " +
                 std::to_string(s.from) + "," + std::to_string(s.to) + " of " +
                 std::to_string(s.node ? s.node->count : -1) + " ";
    };
  }
  // The hooks and the command registry outlive the fixture, so they are put back here; otherwise
  // later tests would run into these doubles. The base fixture is torn down last, mirroring SetUp.
  void TearDown() override {
    ZeroComment();
    FreeComments();
    eHooks() = EditorHooks{};
    ResetCommandRegistry();
    NotebookTest::TearDown();
  }
  Obj** Stmt() {
    Obj** s = NewTestStatement('A', 0);
    AppendProp(s, MainTheory);
    return s;
  }
  // The comment joins MainTheory, so tests do not dispose of it. Comments made directly with
  // NewComment or NewLeadingComment stay outside the notebook and are disposed of by their test.
  Obj** Comment(const char* text) {
    Obj** c = NewComment(text, 0, 'c');
    AppendProp(c, MainTheory);
    return c;
  }
  // The paragraph is the first child of the comment's text header. The cast is unchecked, and the
  // result must be fetched again after anything that installs another text.
  eDxString* Text(Obj** c) { return static_cast<eDxString*>(CommentOf(c)->text->get(0)); }
};

TEST_F(Comments, NewTextAfterAStatementHoldsOneSelectedBlank) {
  Obj** a = Stmt();
  Select(a, kWhole);
  tUserCommand(0x6642);
  ASSERT_EQ((*MainTheory)->count, FirstProp(MainTheory) + 2);
  Obj** c = SubObj(MainTheory, FirstProp(MainTheory) + 1);
  ASSERT_EQ((*c)->type, 'Q');
  EXPECT_EQ(EditedComment(), c);
  eDxString* text = Text(c);
  ASSERT_EQ(text->count, 1);
  EXPECT_TRUE(text->get(0)->isSpace());
  EXPECT_EQ(text->colWidth, nb->prefs.commentWidth);
  ASSERT_EQ(eSelCount(eTheSelection), 1);
  EXPECT_EQ(eTheSelection[0].node, text);
  // A range one element wide, 0 to 1, covers the blank itself; a caret would have equal ends.
  EXPECT_EQ(eTheSelection[0].to - eTheSelection[0].from, 1);
  // While the comment's text holds the selection, the notebook's own selection must be empty.
  EXPECT_EQ(WorkingSel()[0].obj, nullptr);
  EXPECT_EQ(nb->changed, 1);
}

// A new comment's tab stops are in the ruler units of the notebook it is made in, whatever
// units another context was last given.
TEST_F(Comments, ANewCommentsTabStopsFollowItsNotebooksRulerUnits) {
  const struct {
    int32_t units, firstStop;
  } cases[] = {{0, 72}, {1, 71}};
  for (const auto& c : cases) {
    nb->prefs.rulerUnits = c.units;
    // The context gets the opposite unit, so a tab stop taken from it instead of the notebook
    // would show up as 71 where 72 is due, and the reverse.
    ShownContext().MetricSystem = 1 - c.units;
    Obj** comment = Comment("a");
    EXPECT_EQ(TabPosition(Text(comment)->tabs[0]), c.firstStop) << "ruler units " << c.units;
  }
  ShownContext().MetricSystem = 0;
}

TEST_F(Comments, ANewNotebookIsHeadedByACollapsedComment) {
  // Loaded before the comment is made, because the heading word is compared with program message
  // 602 from the resources.
  oAppResources().Load(QUANTORA_SOURCE_DIR "/resources/comments.rsrc");
  Obj** c = NewLeadingComment();
  EXPECT_TRUE((*c)->flags & kFlagCollapsed);
  EXPECT_EQ(CommentOf(c)->kind, 'c');
  eDxString* t = Text(c);
  ASSERT_EQ(t->count, 1);
  EXPECT_STREQ(static_cast<eWord*>(t->get(0))->text(), GetOneString(602, kProgramMessages));
  DisposeObj(c);
}

TEST_F(Comments, ATemplateFileCarriesItsDefaultMatrixAsAnEncoding) {
  Obj** other = Comment("xyz");
  NotebookWriter out;
  out.put("Cp");
  WriteEncoding(out.stream(), CommentOf(other)->text->get(0), "", oWhite, 1, 0, 0, 0);
  int32_t n = 0;
  char* file = out.Finish(&n);
  CatDescription d;
  EXPECT_EQ(oCatchError([&] { d.loadCATFile(oNewIMemoryStream(file, n)); }), 0);
  // Released before the matrix is examined, so the loaded description must not depend on the
  // file's bytes.
  _oDisposeMem(file);
  ASSERT_NE(d.defaultMatrix, nullptr);
  EXPECT_STREQ(static_cast<eWord*>(d.defaultMatrix)->text(), "xyz");
}

TEST_F(Comments, ACommentShorterThanAnIconTakesTheIconsHeight) {
  // A small type size makes the line shorter than the icon, which is the case wanted here.
  // ResetTypeStyles below undoes it.
  ShownContext().style.TheTypeStyles[0].size = 8;
  Obj** c = Comment("");
  ShownContext().SizePort = view;
  SizeComment(ShownContext(), c);
  ResetTypeStyles();
  eHeader* root = CommentOf(c)->text;
  // Guards the setup: if the text plus its margin were as tall as the icon, the heights checked
  // next would not show the icon's minimum at work.
  ASSERT_LT(root->zone.bottom - root->zone.top + ShownContext().dTwo, ShownContext().dIconSize);
  EXPECT_EQ(ShownContext().tHeight, ShownContext().dIconSize + ShownContext().dTwo);
  EXPECT_EQ(ShownContext().tMath, ShownContext().dIconHalf + ShownContext().dOne);
  EXPECT_EQ(root->zone.left, ShownContext().dIconSize + ShownContext().dIconHalf);
  EXPECT_EQ(root->zone.top + root->zone.base, ShownContext().tMath);  // the text's baseline sits there
}

TEST_F(Comments, AClickOnAnEmptyCommentLandsInAZoneTwoUnitsWide) {
  Obj** c = Comment("");
  ShownContext().SizePort = view;
  SizeObj(ShownContext(), c);
  // Static, so the hook's lambda can write to it without a capture.
  static oPoint got;
  eHooks().exprClick = [](oPoint* p) { got = *p; };
  oPoint far = {1000, 1000};
  ClickComment(ShownContext(), c, &far);
  EXPECT_EQ(EditedComment(), c);
  eHeader* root = CommentOf(c)->text;
  SettWhere(ShownContext(), c);
  EXPECT_EQ(root->zone.right - root->zone.left, 0);
  // The sized zone has no width, yet the click at 1000,1000 must be pulled inside it. With the
  // zone taken as two units wide, the last point inside is left + 1; vertically it is bottom - 1.
  EXPECT_EQ(got.h, ShownContext().tWhere.left + root->zone.left + 1);
  EXPECT_EQ(got.v, ShownContext().tWhere.top + root->zone.bottom - 1);
}

TEST_F(Comments, ACommentDrawsItsTextThroughTheParagraphsPicture) {
  Obj** c = Comment("ab cd");
  CommentOf(c)->background = 0x00FFFF00;
  SetDrawPort(ShownContext(), view);
  SizeObj(ShownContext(), c);
  SettWhere(ShownContext(), c);
  DrawComment(ShownContext(), c);
  EXPECT_NE(Text(c)->picture, nullptr);
  EXPECT_TRUE(view->backColor == oWhite);  // the comment's background is given back
  // Dropping the size must also drop the cached picture, or a later draw could show the old
  // layout.
  DeSizeComment(c);
  EXPECT_EQ(Text(c)->picture, nullptr);
  EXPECT_FALSE((*c)->flags & kFlagSizeValid);
}

TEST_F(Comments, AKeyWithNothingSelectedTypesAtTheEndOfTheText) {
  Obj** c = Comment("ab cd");
  SelectComment(c);
  EXPECT_EQ(eSelCount(eTheSelection), 0);
  KeyComment('x');
  // "ab cd" is three elements (word, blank, word), so the end of the text is 3,3; 120 is the code
  // of 'x'.
  EXPECT_EQ(gEditor, "cmd 120/1 at 3,3 of 3 ");
}

TEST_F(Comments, UndoInstallsAnotherTextInTheEditedComment) {
  Obj** c = Comment("ab");
  Obj** other = Comment("xyz");
  SelectInComment(c);
  // A duplicate is installed, so the other comment keeps its own text.
  InstallComment(CommentOf(other)->text->get(0)->dupExpr());
  ASSERT_EQ(Text(c)->count, 1);
  EXPECT_STREQ(static_cast<eWord*>(Text(c)->get(0))->text(), "xyz");
  EXPECT_EQ(CommentOf(c)->text->owner, c);
  // The editing session must follow the swap; a root still pointing at the replaced text would
  // send later edits to the wrong tree.
  EXPECT_EQ(Session.myContext.root, CommentOf(c)->text);
  tsts any;
  ZeroTypeStyle(&any);
  InstallComment(eNewWord("q", 0, &any, 0));  // not a text: refused
  EXPECT_EQ(Text(c)->count, 1);
}

TEST_F(Comments, NewMathInACommentInsertsAnAssumptionAfterIt) {
  Obj** c = Comment("ab");
  Stmt();
  SelectInComment(c);
  KeyComment(0x6641);
  int32_t f = FirstProp(MainTheory);
  // The comment, the new assumption and the statement already there make three.
  ASSERT_EQ((*MainTheory)->count, f + 3);
  EXPECT_EQ(SubObj(MainTheory, f), c);
  EXPECT_EQ((*SubObj(MainTheory, f + 1))->type, 'A');
  EXPECT_EQ(EditedComment(), nullptr);  // editing ended with the new selection
}

TEST_F(Comments, CopiesOwnTheirTextAndKeepKindAndBackground) {
  Obj** c = Comment("ab");
  CommentOf(c)->kind = 'x';
  CommentOf(c)->background = 0x00FF0000;
  Obj** copy = DupObj(c);
  ASSERT_NE(CommentOf(copy), CommentOf(c));
  EXPECT_NE(CommentOf(copy)->text, CommentOf(c)->text);
  EXPECT_EQ(CommentOf(copy)->text->owner, copy);
  EXPECT_EQ(CommentOf(copy)->kind, 'x');
  EXPECT_EQ(CommentOf(copy)->background, 0x00FF0000);
  DisposeObj(copy);
  // Read after the copy is disposed of: a text shared between the two would be gone by now.
  EXPECT_STREQ(static_cast<eWord*>(Text(c)->get(0))->text(), "ab");
}

TEST_F(Comments, AppendTextCutsWordsAtSeventeenAndBlanks) {
  Obj** c = NewComment("abcdefghijklmnopqrs tu", 40, 'c');
  eDxString* t = Text(c);
  // Nineteen letters are cut into 17 and 2, then come the blank and "tu", which makes four
  // elements.
  ASSERT_EQ(t->count, 4);
  EXPECT_EQ(static_cast<eWord*>(t->get(0))->length, 17);
  EXPECT_STREQ(static_cast<eWord*>(t->get(1))->text(), "rs");
  EXPECT_TRUE(t->get(2)->isSpace());
  EXPECT_EQ(t->colWidth, 40);
  DisposeObj(c);
}

TEST_F(Comments, ACommandThatChangesNothingOnlyShowsTheHighlightAgain) {
  Obj** c = Comment("ab");
  SelectInComment(c);
  gEditor.clear();
  nb->changed = 0;
  // With no change counted, PostPostModify must leave the notebook's changed mark at zero too.
  eChanges = 0;
  PostPostModify();
  EXPECT_EQ(gEditor, "hilite ");
  EXPECT_EQ(nb->changed, 0);
}

TEST_F(Comments, AChangeResizesTheStatementOnlyWhenTheTextsEdgesMove) {
  Obj** c = Comment("ab");
  ShownContext().SizePort = view;
  SizeObj(ShownContext(), c);
  SelectInComment(c);
  eWord* w = static_cast<eWord*>(Text(c)->get(0));
  // Kept by value, since laying out again rewrites the zone. The drawn flag is set by hand next,
  // as nothing here has drawn the comment, so that its clearing can be seen.
  const int32_t width = ObjZone(c).right - ObjZone(c).left;
  (*c)->flags |= kFlagDrawn;
  w->replace(0, 2, "cd");  // same width: only drawn again
  PostLazyModifyComment(w);
  EXPECT_FALSE((*c)->flags & kFlagDrawn);
  EXPECT_TRUE((*c)->flags & kFlagSizeValid);
  EXPECT_EQ(nb->changed, 1);
  EXPECT_EQ(eChanges, 1);
  w = w->replace(0, 2, "cdefgh");  // wider: the statement is laid out again
  PostLazyModifyComment(w);
  EXPECT_GT(ObjZone(c).right - ObjZone(c).left, width);
}

}  // namespace

namespace {

class CommentPaste : public Comments {
 protected:
  void SetUp() override {
    Comments::SetUp();
    eHooks().insertText = [](const char* t, int32_t n) { gEditor += "text " + std::string(t, n) + " "; };
    // This double takes ownership of the tree it is handed, hence the delete. The number recorded
    // is the tree's own child count: 1 for a paragraph of one word, 0 for a blank.
    eHooks().doInsertion = [](eExpr* e, int32_t) {
      gEditor += "insert " + std::to_string(e->count) + " ";
      delete e;
    };
    eHooks().postLazyModify = [](eExpr*) {};
    eHooks().getTheCommandFont = [](DrawContext&, tsts* s, uint8_t* c) {
      ZeroTypeStyle(s);
      *c = 0;
    };
  }
};

TEST_F(CommentPaste, PlainTextIsTypedAndAnEncodingInsertedWhole) {
  Obj** c = Comment("ab");
  SelectInComment(c);
  PasteIntoComment("hello there", 11, false);
  // The text arrives in a single call, blank included, not word by word.
  EXPECT_EQ(gEditor, "hilite text hello there ");
  gEditor.clear();
  Obj** other = Comment("xyz");
  NotebookWriter out;
  WriteEncoding(out.stream(), CommentOf(other)->text->get(0), "", oWhite, 1, 0, 0, 0);
  int32_t n = 0;
  char* encoding = out.Finish(&n);
  PasteIntoComment(encoding, n, false);
  _oDisposeMem(encoding);
  EXPECT_EQ(gEditor.substr(0, 9), "insert 1 ");
}

// Text holding characters of another script: an encoding in it is still found.
TEST_F(CommentPaste, AnEncodingInTextOfAnotherScriptIsInsertedWhole) {
  Obj** c = Comment("ab");
  Obj** other = Comment("xyz");
  NotebookWriter out;
  WriteEncoding(out.stream(), CommentOf(other)->text->get(0), "", oWhite, 1, 0, 0, 0);
  int32_t n = 0;
  char* encoding = out.Finish(&n);
  const std::string utf8 = "\u4E2D\u6587 " + std::string(encoding, n);
  // The two strings place the encoding differently: after 3 bytes here, but after 7 in the UTF-8
  // form, where each of the two characters takes 3 bytes. An offset found in one cannot be used in
  // the other.
  const std::string roman = "?? " + std::string(encoding, n);
  _oDisposeMem(encoding);
  SelectInComment(c);
  gEditor.clear();
  PasteIntoComment(roman.data(), static_cast<int32_t>(roman.size()), false, &utf8);
  EXPECT_EQ(gEditor.substr(0, 9), "insert 1 ");
}

TEST_F(CommentPaste, CopiedStatementsGoToTheNotebook) {
  static std::vector<int32_t> codes;
  // The vector is static and would otherwise keep codes from an earlier run of this test in the
  // same process.
  codes.clear();
  RegisterCommand("ApplyCommand", [](CommandContext& ctx) {
    const int32_t code = ctx.code();
    codes.push_back(code);
    return 0;
  });
  Obj** c = Comment("ab");
  SelectInComment(c);
  EXPECT_EQ(EditedComment(), c);
  PasteIntoComment("~Qa", 3, false);
  // Statements cannot go inside a comment's text, so editing ends first and a single command then
  // reaches the notebook.
  EXPECT_EQ(EditedComment(), nullptr);
  EXPECT_EQ(codes, std::vector<int32_t>{0x6115});
}

TEST_F(CommentPaste, MathFromElsewhereLeavesNoTemporaryAssumptionEvenWhenItFails) {
  Obj** c = Comment("ab");
  Stmt();
  SelectInComment(c);
  int32_t before = (*MainTheory)->count;
  // The conversion to an editor tree fails after typing.
  eHooks().vornToExpr = [](Obj**) -> eExpr* { oError(kErrStatementNotExpression); };
  EXPECT_EQ(oCatchError([] { PasteIntoComment("x+1", 3, false); }), kErrStatementNotExpression);
  // The error leaves through the paste, which must still remove its temporary assumption and keep
  // the comment in editing.
  EXPECT_EQ((*MainTheory)->count, before);
  EXPECT_EQ(EditedComment(), c);
  eHooks().vornToExpr = [](Obj**) -> eExpr* { return eNewBlank(); };
  EXPECT_EQ(oCatchError([] { PasteIntoComment("x+1", 3, false); }), 0);
  EXPECT_EQ((*MainTheory)->count, before);
  // The second conversion succeeds with a blank, which has no children, so the insertion is
  // recorded with a count of 0.
  EXPECT_NE(gEditor.find("insert 0"), std::string::npos);
}

}  // namespace
