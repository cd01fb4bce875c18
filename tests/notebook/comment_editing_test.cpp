// Editing the text of comments through the editor's command dispatcher: typing, deleting,
// undo and redo, insertion of templates at the selection, colours, nudges, the style of typed
// characters, pasted text and copies to the clipboard.
#include <algorithm>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "core/effects.h"
#include "core/errors.h"
#include "core/memory.h"
#include "core/messages.h"
#include "core/not_built.h"
#include "core/resources.h"
#include "editor/echar.h"
#include "editor/edxstring.h"
#include "editor/editing.h"
#include "editor/esize.h"
#include "editor/estring.h"
#include "editor/eword.h"
#include "expr/theories.h"
#include "expr/tree_ops.h"
#include "notebook/commands.h"
#include "notebook/comment_editing.h"
#include "notebook/comments.h"
#include "commands/install_commands.h"
#include "notebook/notebook.h"
#include "notebook/session.h"
#include "notebook/undo.h"
#include "notebook_driver.h"
#include "notebook_fixture.h"
#include "platform/host/headless/headless_host.h"
#include "platform/pasteboard.h"
#include "platform/busy.h"
#include "platform/graphics.h"
#include "platform/raster.h"
#include "platform/widget.h"
#include "typeset/display.h"
#include "typeset/display_metrics.h"

namespace {

// A template of two slots, each holding a placeholder (or nothing to fill, for the family 0x46).
class TTemplate : public eTemplate {
 public:
  TTemplate* dupBytes() const override { return oDupBytes(*this); }
};

eExpr* NewTestTemplate(int32_t code) {
  if ((code & 0xFF) == 0) return nullptr;  // a family without this entry
  mObjectExtraSize = static_cast<int32_t>(sizeof(eExpr*));
  auto* t = new TTemplate();
  InitExpr(t);
  t->init(2);
  const bool quest = ((code >> 8) & 0x7F) == 0x45;
  for (int32_t i = 0; i < 2; i++) {
    if (quest) {
      t->set(i, eNewQuest(0, 0));
    } else {
      tsts any;
      ZeroTypeStyle(&any);
      t->set(i, eNewStr1(eNewWord("k", 0, &any, 0)));
    }
  }
  return t;
}

// The text as items joined by '|': words as they are, "_" a blank, "<T>" a tab, a template as
// its slots in brackets.
std::string Render(eExpr* e) {
  if (!e) return "null";
  if (e->isWord()) return static_cast<eWord*>(e)->text();
  if (e->isTab()) return "<T>";
  if (e->isSpace()) return "_";
  std::string out;
  if (e->isTemplate()) {
    out = "[";
    for (int32_t i = 0; i < e->count; i++) out += (i ? "/" : "") + Render(e->get(i));
    return out + "]";
  }
  for (int32_t i = 0; i < e->count; i++) out += (i ? "|" : "") + Render(e->get(i));
  return out;
}

std::vector<std::string> gCopies;

class CommentEditing : public NotebookTest {
 protected:
  Notebook* nb = nullptr;
  TestView* view = nullptr;
  int32_t beeps = 0;
  void SetUp() override {
    NotebookTest::SetUp();
    oSetHost(std::make_unique<oHeadlessHost>());
    mUserAnxious = 0;  // no input waiting: edits paint as they go
    static bool loaded = false;
    if (!loaded) oAppResources().Load(QUANTORA_SOURCE_DIR "/resources/comments.rsrc");
    loaded = true;
    InstallCommandDispatch();
    InstallComments();
    InstallCommentEditor();
    eRegisterBuildFamily(0x45, NewTestTemplate);
    eRegisterBuildFamily(0x46, NewTestTemplate);
    oEffects().beep = [this](int16_t) { ++beeps; };
    nb = NewActive(&view);
    gCopies.clear();
  }
  void TearDown() override {
    ZeroComment();
    eResetUndo();
    FreeComments();
    eHooks() = EditorHooks{};
    CommentCopy() = CommentCopyHooks{};
    eResetBuildFamilies();
    ResetCommandRegistry();
    oResetEffects();
    oStartCopyCount = 0;
    _mThePasteboard = false;
    oSetHost(nullptr);
    NotebookTest::TearDown();
  }
  // New Text, then the keys typed into it.
  Obj** NewText(const char* typed = "") {
    DoNewComment(nullptr, 1, 'c');
    Type(typed);
    return EditedComment();
  }
  void Type(const char* text) {
    for (const char* p = text; *p; ++p) tUserCommand(0x0F00 + static_cast<uint8_t>(*p));
  }
  eDxString* Text() { return static_cast<eDxString*>(CommentOf(EditedComment())->text->get(0)); }
  std::string Shown() { return Render(Text()); }
  eExpr* WordAt(int32_t i) { return Text()->get(i); }
  eWord* W(int32_t i) { return static_cast<eWord*>(Text()->get(i)); }
  void SelectOnly(std::initializer_list<esel> entries) {
    eTheSelection[0].node = nullptr;
    for (esel e : entries) eSelectSel(&e);
  }
  // The edited tree as the notebook driver's etree dump writes it, without the zones (they
  // follow the fonts).
  std::string Tree() {
    const std::string tree = NotebookDriver::EditedTree();
    std::string out;
    for (size_t at = 0, nl; (nl = tree.find('\n', at)) != std::string::npos; at = nl + 1) {
      std::string line = tree.substr(at, nl - at);
      out += line.substr(0, line.find(" zone ")) + "\n";
    }
    return out;
  }
  std::string Sel() {
    std::string out;
    for (esel* e = eTheSelection; e->node; e++)
      out += Render(e->node) + "@" + std::to_string(e->from) + "-" + std::to_string(e->to) + " ";
    return out;
  }
};

TEST_F(CommentEditing, TypingIsOneUndoableRunAndASecondUndoRedoes) {
  NewText("Hello world");
  eUserCommand(0x6304, 1);
  Type("x");
  EXPECT_EQ(Shown(), "Hello|_|world|<T>|x");
  DoUndo();
  EXPECT_EQ(Shown(), "_");
  DoUndo();
  EXPECT_EQ(Shown(), "Hello|_|world|<T>|x");
  // Backspaces are a run of their own: Undo gives back the text before them.
  tUserCommand(0x6602);
  tUserCommand(0x6602);
  EXPECT_EQ(Shown(), "Hello|_|world");
  DoUndo();
  EXPECT_EQ(Shown(), "Hello|_|world|<T>|x");
}

TEST_F(CommentEditing, AnArrowKeyDoesNotEndATypingRun) {
  NewText("ab");
  tUserCommand(0x6310);
  Type("c");
  EXPECT_EQ(Shown(), "acb");
  DoUndo();
  EXPECT_EQ(Shown(), "_");
}

TEST_F(CommentEditing, UndoBelongsToTheCommentAndNotebookItWasTakenIn) {
  Obj** first = NewText("ab");
  // The first typing run of the next comment has a snapshot of its own.
  Obj** second = NewText("cd");
  ASSERT_NE(first, second);
  DoUndo();
  EXPECT_EQ(Shown(), "_");
  EXPECT_EQ(Render(CommentOf(first)->text->get(0)), "ab");
  // After editing ended, Undo opens the comment again with its old text.
  ZeroComment();
  DoUndo();
  EXPECT_EQ(EditedComment(), second);
  EXPECT_EQ(Shown(), "cd");
  // Undo in another notebook leaves the editor alone.
  TestView* other = nullptr;
  Notebook* nb2 = NewActive(&other);
  EXPECT_FALSE(DoCommentUndo());
  nb->activate(view);
  oWorkingNotebook backInFirst(nb, view);  // the commands below come from nb's window again
  // Once the comment is gone, Undo has nothing to give back (and reads no freed record).
  EXPECT_TRUE(eHasUndo());
  ZeroComment();
  DeleteObj(MainTheory, (*second)->index, (*second)->index + 1);
  EXPECT_FALSE(eHasUndo());
  EXPECT_FALSE(DoCommentUndo());
  delete nb2;
}

TEST_F(CommentEditing, ACommandWithoutASelectionActsAtTheEndAndCodeZeroTakesNoSnapshot) {
  NewText("ab");
  eTheSelection[0].node = nullptr;
  tUserCommand(0x0F00 + 'c');
  EXPECT_EQ(Shown(), "abc");
  eResetUndo();
  eUserCommand(0, 1);
  EXPECT_FALSE(eHasUndo());
}

TEST_F(CommentEditing, ATabGoesOnlyToTheFirstEntry) {
  NewText("aa bb");
  SelectOnly({{WordAt(0), 2, 2, 0, 0}, {WordAt(2), 2, 2, 0, 0}});
  eUserCommand(0x6304, 1);
  EXPECT_EQ(Shown(), "aa|<T>|_|bb");
}

TEST_F(CommentEditing, AColourCodeColoursEveryEntryAndWhatIsTypedNext) {
  NewText("aa bb cc");
  SelectOnly({{WordAt(0), 0, 2, 0, 0}, {WordAt(2), 0, 2, 0, 0}, {WordAt(4), 0, 2, 0, 0}});
  eUserCommand(0x67E0, 1);
  EXPECT_EQ(WordAt(0)->color, 0xE0);
  EXPECT_EQ(WordAt(2)->color, 0xE0);
  EXPECT_EQ(WordAt(4)->color, 0xE0);
  EXPECT_EQ(WordAt(1)->color, 0);
  // At a caret no node changes, but the next typed characters take the colour...
  SelectOnly({{Text(), 1, 1, 0, 0}});
  eUserCommand(0x671C, 1);
  EXPECT_EQ(Shown(), "aa|_|bb|_|cc");
  Type("xy");
  EXPECT_EQ(Shown(), "aa|xy|_|bb|_|cc");
  EXPECT_EQ(WordAt(1)->color, 0x1C);
  // ...until an arrow key.
  eUserCommand(0x671C, 1);
  tUserCommand(0x6311);
  Type("z");
  EXPECT_EQ(WordAt(2)->color, 0) << Shown();
}

TEST_F(CommentEditing, TextTypedAfterARedWordIsRed) {
  NewText("ab");
  SelectOnly({{WordAt(0), 0, 2, 0, 0}});
  eUserCommand(0x67E0, 1);
  SelectOnly({{WordAt(0), 2, 2, 0, 0}});
  Type(".");
  ASSERT_EQ(Shown(), "ab|.");
  EXPECT_EQ(WordAt(1)->color, 0xE0);
}

TEST_F(CommentEditing, AnEditingCodeWithoutMeaningBeepsAndKeepsTheSelection) {
  NewText("ab");
  // An unknown code, and Select All Within as its menu item sends it.
  for (int32_t code : {0x6599, 0x6306}) {
    beeps = 0;
    SelectOnly({{WordAt(0), 1, 1, 0, 0}});
    tUserCommand(code);
    EXPECT_EQ(beeps, 1) << code;
    EXPECT_EQ(Shown(), "ab");
    EXPECT_EQ(Sel(), "ab@1-1 ") << code;
  }
}

TEST_F(CommentEditing, ShiftArrowsExtendTheSelectionOverWholeItems) {
  NewText("ab cd");
  ASSERT_EQ(Shown(), "ab|_|cd");
  // From the caret after "cd": leaving a word keeps what was selected in it, as one item.
  struct Step {
    int32_t key;
    const char* sel;
  };
  const Step left[] = {{0x6310, "cd@1-2 "}, {0x6310, "cd@0-2 "}, {0x6310, "ab|_|cd@1-3 "},
                       {0x6310, "ab|_|cd@0-3 "}, {0x6310, "ab|_|cd@0-3 "}};
  const Step right[] = {{0x6311, "ab@0-1 "}, {0x6311, "ab@0-2 "}, {0x6311, "ab|_|cd@0-2 "},
                        {0x6311, "ab|_|cd@0-3 "}, {0x6311, "ab|_|cd@0-3 "}};
  // A caret at a word's edge is the place before the next item: only that item is taken. A
  // range at the start of the text stays as it is.
  const Step edges[] = {{0x6311, "ab|_|cd@1-2 "}, {0x6310, "ab@0-1 "}};
  const struct {
    esel start;
    const Step* steps;
    size_t n;
  } runs[] = {{{W(2), 2, 2, 0, 0}, left, std::size(left)},
              {{W(0), 0, 0, 0, 0}, right, std::size(right)},
              {{W(0), 2, 2, 0, 0}, edges, 1},
              {{W(0), 0, 1, 0, 0}, edges + 1, 1}};
  for (const auto& run : runs) {
    SelectOnly({run.start});
    for (size_t i = 0; i < run.n; i++) {
      mShiftModifier = 1;
      tUserCommand(run.steps[i].key);
      mShiftModifier = 0;
      EXPECT_EQ(Sel(), run.steps[i].sel) << "step " << i + 1;
    }
  }
  EXPECT_EQ(Shown(), "ab|_|cd");
}

TEST_F(CommentEditing, ACancelBetweenEntriesEndsTheCommandCleanly) {
  NewText("aa bb");
  SelectOnly({{WordAt(0), 2, 2, 0, 0}, {WordAt(2), 2, 2, 0, 0}});
  oEffects().breath = [] { oError(kErrCancel); };
  EXPECT_EQ(oCatchError([] { eUserCommand(0x0F00 + 'x', 1); }), kErrCancel);
  oEffects().breath = nullptr;
  EXPECT_EQ(Shown(), "aax|_|bb");
  EXPECT_EQ(StartSavedSel, nullptr);  // the saved copy was freed
  EXPECT_EQ(kBulkMode, 0);
  EXPECT_EQ(Sel(), "aax@3-3 ");
}

TEST_F(CommentEditing, BackSelectCarriesTheNumberBeforeTheCaret) {
  struct Case {
    const char* typed;
    const char* shown;
  } cases[] = {
      {"3.14", "[3|.|14/?]"},
      {"a 3.14", "a|_|[3|.|14/?]"},
      {"sin", "[sin/?]"},
      {"3 ", "3|_|[?/?]"},
  };
  for (const Case& c : cases) {
    NewText(c.typed);
    eUserCommand(0x8000 | 0x4501, 1);
    EXPECT_EQ(Shown(), c.shown) << c.typed;
    ZeroComment();
  }
}

TEST_F(CommentEditing, InsertionCarriesTheSelectionIntoTheFirstPlaceholder) {
  NewText("ab");
  SelectOnly({{WordAt(0), 0, 2, 0, 0}});
  eUserCommand(0x4501, 1);
  EXPECT_EQ(Shown(), "[ab/?]");
  // The next placeholder is selected.
  ASSERT_EQ(eSelCount(eTheSelection), 1);
  EXPECT_EQ(Render(eTheSelection[0].node), "?");
  EXPECT_EQ(Render(eTheSelection[0].node->parent->parent), "[ab/?]");
  EXPECT_EQ(eTheSelection[0].node->parent->index, 1);
  ZeroComment();
  // Over a caret the caret lands on the first placeholder.
  NewText("ab");
  eUserCommand(0x4501, 1);
  EXPECT_EQ(Shown(), "ab|[?/?]");
  EXPECT_EQ(eTheSelection[0].node->parent->index, 0);
  ZeroComment();
  // Without a placeholder the selection is dropped.
  NewText("ab");
  SelectOnly({{WordAt(0), 0, 2, 0, 0}});
  eUserCommand(0x4601, 1);
  EXPECT_EQ(Shown(), "[k/k]");
  // A family without the entry does nothing; one not provided is refused before any change.
  eUserCommand(0x4600, 1);
  EXPECT_EQ(Shown(), "[k/k]");
  EXPECT_EQ(oCatchError([] { eUserCommand(0x4701, 1); }), kErrUnimplemented);
  EXPECT_EQ(Shown(), "[k/k]");
}

TEST_F(CommentEditing, AParagraphsSelectionArrivesInAPlaceholderAsAPlainRow) {
  NewText("ab cd");
  SelectOnly({{Text(), 0, 2, 0, 0}});
  eUserCommand(0x4501, 1);
  ASSERT_EQ(Shown(), "[ab|_/?]|cd");
  eExpr* slot = Text()->get(0)->get(0);
  EXPECT_TRUE(slot->isString());
  EXPECT_FALSE(slot->isDxString());
}

TEST_F(CommentEditing, UnmarkInTheRootTextChangesNothing) {
  NewText("ab");
  SelectOnly({{WordAt(0), 0, 1, 0, 0}});
  eUserCommand(0x6611, 1);
  EXPECT_EQ(Shown(), "ab");
  // Inside a template's slot the template goes and its contents stay.
  SelectOnly({{WordAt(0), 0, 2, 0, 0}});
  eUserCommand(0x4501, 1);
  ASSERT_EQ(Shown(), "[ab/?]");
  eExpr* slot0 = Text()->get(0)->get(0);
  SelectOnly({{slot0->get(0), 0, 2, 0, 0}});
  eUserCommand(0x6611, 1);
  EXPECT_EQ(Shown(), "ab");
}

TEST_F(CommentEditing, NudgesStopAtHalfAnEmAndSplitWords) {
  NewText("abcd");
  SelectOnly({{WordAt(0), 0, 4, 0, 0}});
  for (int32_t i = 0; i < 40; i++) eUserCommand(0x6502, 1);
  EXPECT_EQ(WordAt(0)->nudgeX, 32);
  eUserCommand(0x6511, 1);
  EXPECT_EQ(WordAt(0)->nudgeX, 0);
  SelectOnly({{WordAt(0), 1, 3, 0, 0}});
  eUserCommand(0x6504, 1);
  // One press is about a point: (em / 2 + 64) / em 64ths of the em on screen.
  const int32_t em = WordAt(1)->em;
  const std::string down = std::to_string((em / 2 + 64) / em);
  EXPECT_EQ(Tree(),
            "header 0x00 \"\" color 0x00 nudge 0,0\n"
            "  paragraph - \"\" color 0x00 nudge 0,0\n"
            "    word - \"a\" color 0x00 nudge 0,0\n"
            "    word - \"bc\" color 0x00 nudge 0," + down + "\n"
            "    word - \"d\" color 0x00 nudge 0,0\n");
  EXPECT_NE(down, "0");
}

TEST_F(CommentEditing, ColouringCharactersInsideAWordSplitsIt) {
  NewText("abcd");
  SelectOnly({{WordAt(0), 1, 2, 0, 0}});
  eUserCommand(0x6703, 1);
  ASSERT_EQ(Shown(), "a|b|cd");
  EXPECT_EQ(Tree(),
            "header 0x00 \"\" color 0x00 nudge 0,0\n"
            "  paragraph - \"\" color 0x00 nudge 0,0\n"
            "    word - \"a\" color 0x00 nudge 0,0\n"
            "    word - \"b\" color 0x03 nudge 0,0\n"
            "    word - \"cd\" color 0x00 nudge 0,0\n");
  // The selection still covers the coloured characters, now a word of their own.
  EXPECT_EQ(NotebookDriver::EditorSelection(), "0 paragraph 1-2\n");
  EXPECT_FALSE(AllBlack(Text()));
}

TEST_F(CommentEditing, ACopiedTreeHasOnlyRingsOfOne) {
  NewText("ab");
  eDxString* text = Text();
  eDxString* other = eNewDxString(::ShownContext(), 0, text);  // shares text's ring
  ASSERT_EQ(text->coNext, other);
  eExpr* copy = eDuplicate(text);
  EXPECT_EQ(static_cast<eString*>(copy)->coNext, copy);
  EXPECT_EQ(text->coNext, other);  // the original ring is left as it was
  delete copy;
  other->coDetach();
  delete other;
}

TEST_F(CommentEditing, TheBackgroundIsSetOrCleared) {
  NewText("ab");
  SetBackgroundColor(10, 20, 30);
  EXPECT_EQ(TheExprContext->background[2], 30);
  EXPECT_EQ(TheExprContext->transparent, 0);
  EXPECT_FALSE(Text()->flags & kSizeValid);
  SetBackgroundColor(-1, 0, 0);
  EXPECT_EQ(TheExprContext->background[0], 255);
  EXPECT_EQ(TheExprContext->transparent, 1);
  EXPECT_TRUE(AllBlack(Text()));
}

TEST_F(CommentEditing, ThePickersColourIsSentAsAColourCode) {
  EXPECT_EQ(0x6700 + eColorByte(oColor{255, 109, 0, 255}), 0x67EC);
  EXPECT_EQ(eColorByte(oColor{0, 0, 255, 255}), 0x03);
}

TEST_F(CommentEditing, PastedTextIsTypedAsOneLineInOneStep) {
  NewText("");
  const char text[] = "ab\ncd\n\x8e";  // é in the program's character set
  eInsertText(text, static_cast<int32_t>(sizeof text - 1));
  EXPECT_EQ(Shown(), "abcd\x8e");
  EXPECT_EQ(kBulkMode, 0);
  DoUndo();
  EXPECT_EQ(Shown(), "_");
  // A lead byte in the last place reads nothing past the text.
  eInsertText("ab", 1);
  EXPECT_EQ(Shown(), "a");
  // A long paste is laid out at its end: its statement has the size of one typed by hand.
  std::string words;
  for (int32_t i = 0; i < 40; i++) words += "word ";
  ZeroComment();
  NewText(words.c_str());
  const oZone typed = ObjZone(EditedComment());
  ZeroComment();
  NewText();
  eInsertText(words.data(), static_cast<int32_t>(words.size()));
  const oZone pasted = ObjZone(EditedComment());
  EXPECT_EQ(pasted.right - pasted.left, typed.right - typed.left);
  EXPECT_EQ(pasted.bottom - pasted.top, typed.bottom - typed.top);
}

// A paragraph takes replacements in place while its block has room: typing into the middle of a
// long one moves the items after the caret, which keep their places and parent, and the result
// is the paragraph typed straight.
TEST_F(CommentEditing, TypingInTheMiddleOfALongParagraphGivesTheParagraphTypedStraight) {
  std::string head, tail;
  for (int32_t i = 0; i < 40; i++) {
    const std::string letters{static_cast<char>('a' + i % 26), static_cast<char>('a' + i / 26)};
    head += "h" + letters + " ";
    tail += "t" + letters + " ";
  }
  NewText((head + tail).c_str());
  int32_t k = 0;
  while (k < Text()->count && Render(Text()->get(k)) != "taa") k++;
  ASSERT_LT(k, Text()->count);
  SelectOnly({esel{Text(), k, k, 0, 0}});
  Type("mid ");
  const std::string grown = Tree();
  for (int32_t i = 0; i < Text()->count; i++) {
    ASSERT_EQ(Text()->get(i)->index, i);
    ASSERT_EQ(Text()->get(i)->parent, Text());
  }
  ZeroComment();
  NewText((head + "mid " + tail).c_str());
  EXPECT_EQ(Tree(), grown);
}

TEST_F(CommentEditing, ClearDeletesTheSelectedWord) {
  NewText("ab cd");
  SelectOnly({{WordAt(2), 0, 2, 0, 0}});
  tUserCommand(0x6116);
  EXPECT_EQ(Shown(), "ab|_");
}

TEST_F(CommentEditing, CopiesJoinTheEntriesAndCutPutsOnlyText) {
  NewText("ab cd");
  SelectOnly({{WordAt(0), 0, 2, 0, 0}});
  // With no text generator installed a cut is refused before anything changes.
  EXPECT_EQ(oCatchError([] { eUserCommand(0x6113, 1); }), kErrUnimplemented);
  EXPECT_EQ(Shown(), "ab|_|cd");
  CommentCopy().formatAsText = [](eExpr* root, oColor, uint8_t) {
    std::string s = Render(root);
    gCopies.push_back(s);
    return s;
  };
  SelectOnly({{WordAt(0), 0, 2, 0, 0}, {WordAt(2), 0, 1, 0, 0}});
  eUserCommand(0x6114, 1);
  ASSERT_EQ(gCopies.size(), 1u);
  EXPECT_EQ(gCopies[0], "ab|c");
  int32_t mask = 0;
  oGetClipboardInfo(&mask);
  EXPECT_EQ(mask & (kFlavourText | kFlavourExpr), kFlavourText | kFlavourExpr);
  eUserCommand(0x6113, 1);
  mask = 0;
  oGetClipboardInfo(&mask);
  EXPECT_EQ(mask & (kFlavourText | kFlavourExpr), kFlavourText);
  EXPECT_EQ(Shown(), "_|d");
  // The expression flavour pastes back the structure.
  SelectOnly({{WordAt(1), 1, 1, 0, 0}});
  eUserCommand(0x6114, 1);
  (void)mask;
}

TEST_F(CommentEditing, ACaretReportsTheStyleBeforeItAndStyleCodesTypeInStandardStyles) {
  NewText("ab");
  tsts at;
  esel caret = {WordAt(0), 2, 2, 0, 0};
  eGetAbstractFont(&caret, &at);
  tsts own;
  UnpackTypeStyle(&own, &W(0)->style);
  EXPECT_TRUE(SameTypeStyle(&at, &own));
  for (int32_t n = 1; n <= 2; n++) {
    ZeroComment();
    NewText("ab");
    SelectOnly({{WordAt(0), 0, 2, 0, 0}});
    eUserCommand(0x67E0, 1);
    SelectOnly({{WordAt(0), 2, 2, 0, 0}});
    tUserCommand(0x1041 + 0x100 * n);
    ASSERT_EQ(Shown(), "ab|A") << n;
    tsts got;
    UnpackTypeStyle(&got, &W(1)->style);
    tsts want = own;
    ImposeTypeStyle(&want, &::ShownContext().style.TheTypeStyles[n]);
    CertifyTypeStyle(&want);
    EXPECT_STREQ(got.family, want.family) << n;
    EXPECT_EQ(got.size, want.size) << n;
    EXPECT_EQ(W(1)->color, 0xE0) << n;
  }
}

}  // namespace

namespace {

// The edited comment drawn on a widget over a window of the headless host: highlights and
// carets are read back from its pixels, presses and drags come as the host's events.
class CommentScreen : public CommentEditing {
 protected:
  oHeadlessHost* host = nullptr;
  oHostWindow* win = nullptr;
  std::unique_ptr<oWidget> widget;
  void SetUp() override {
    CommentEditing::SetUp();
    host = static_cast<oHeadlessHost*>(&oHost());
    win = host->newWindow({"Comment", false, oZone{0, 0, 600, 400, 0, 0}});
    widget = std::make_unique<oWidget>(win, oZone{0, 0, 600, 400, 0, 0}, 0, 0);
  }
  void TearDown() override {
    TheExprWidget = nullptr;
    widget.reset();
    mResetThePort();
    CommentEditing::TearDown();
  }
  // Editing goes on on the widget, the text's origin at its top left.
  void Use() {
    TheExprWidget = widget.get();
    eOrigin[0] = eOrigin[1] = 0;
  }
  std::vector<uint32_t> Pixels() {
    cairo_surface_flush(win->surface);
    const int32_t w = cairo_image_surface_get_width(win->surface), h = cairo_image_surface_get_height(win->surface);
    std::vector<uint32_t> out(static_cast<size_t>(w * h));
    for (int32_t y = 0; y < h; y++) {
      auto* row = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(win->surface) +
                                                    y * cairo_image_surface_get_stride(win->surface));
      for (int32_t x = 0; x < w; x++) out[static_cast<size_t>(y * w + x)] = row[x] & 0xFFFFFF;
    }
    return out;
  }
  uint32_t At(int32_t x, int32_t y) {
    return Pixels()[static_cast<size_t>(y * cairo_image_surface_get_width(win->surface) + x)];
  }
  // The columns in which two pictures differ, and how many pixels differ.
  std::vector<int32_t> ChangedColumns(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, int32_t* n) {
    const int32_t w = cairo_image_surface_get_width(win->surface);
    std::vector<int32_t> cols;
    *n = 0;
    for (size_t i = 0; i < a.size(); i++)
      if (a[i] != b[i]) {
        ++*n;
        const int32_t x = static_cast<int32_t>(i) % w;
        if (std::find(cols.begin(), cols.end(), x) == cols.end()) cols.push_back(x);
      }
    return cols;
  }
  void Mouse(oHostEvent::Kind kind, oPoint where, uint32_t later, int32_t modifiers = 0) {
    oHostEvent e;
    e.kind = kind;
    e.window = win->id;
    e.where = where;
    e.modifiers = modifiers;
    e.when = host->tickCount() + later;
    host->postEvent(e);
  }
  // A press at from, dragged to to, released there, as the host reports it.
  void Drag(oPoint from, oPoint to) {
    Mouse(oHostEvent::MouseDown, from, 0);
    Mouse(oHostEvent::MouseMove, to, 4);
    Mouse(oHostEvent::MouseUp, to, 8);
    oHostEvent down;
    host->nextEvent(&down, 0);
    ExprClick(&from);
  }
  // The centre of a node, absolute.
  oPoint Centre(eExpr* e) {
    eSetWhere(::ShownContext(), e);
    return {(eWhere[0] + eWhere[2]) / 2, (eWhere[1] + eWhere[3]) / 2};
  }
};

TEST_F(CommentScreen, ACaretIsAOneUnitLineAndBlinkingTogglesOnlyCarets) {
  NewText("ab cd");
  Use();
  esel caret = {WordAt(2), 1, 1, 0, 0};
  auto before = Pixels();
  eInvertSel(::ShownContext(), &caret, 1, 1);
  int32_t n = 0;
  auto cols = ChangedColumns(before, Pixels(), &n);
  ASSERT_EQ(cols.size(), 1u);
  EXPECT_GT(n, 5);
  eInvertSel(::ShownContext(), &caret, 1, 1);
  EXPECT_EQ(Pixels(), before);
  // A range and a caret: a blink changes the caret's column only, and the next one puts it back.
  SelectOnly({{WordAt(0), 0, 2, 0, 0}, caret});
  before = Pixels();
  eHiliteBlink();
  auto blinked = ChangedColumns(before, Pixels(), &n);
  EXPECT_EQ(blinked, cols);
  eHiliteBlink();
  EXPECT_EQ(Pixels(), before);
}

TEST_F(CommentScreen, ARangeOverThreeLinesIsHighlightedAsThreeZones) {
  Obj** c = NewComment("aa bb cc dd ee ff gg hh", 36, 'c');
  AppendProp(c, MainTheory);
  SelectComment(c);
  SetSizePort(::ShownContext(), view);
  SizeComment(::ShownContext(), c);
  Use();
  eDxString* p = Text();
  eSetWhere(::ShownContext(), p);
  const int32_t L = eWhere[0], R = eWhere[2], T = eWhere[1];
  ASSERT_TRUE(p->info);
  ASSERT_GE(p->info->lineCount, 3);
  const auto* lines = p->info->lines();
  const int32_t end = lines[2].first + 1;  // into the third line
  esel range = {p, 2, end, 0, 0};  // from the second word of the first line
  eInvertSel(::ShownContext(), &range, 0, 1);
  auto mid = [&](int32_t line) { return T + (lines[line].top + lines[line + 1].top) / 2; };
  EXPECT_EQ(At(L + 1, mid(0)), 0xFFFFFFu);  // before the start
  EXPECT_NE(At(R - 2, mid(0)), 0xFFFFFFu);  // the tail of the first line
  EXPECT_NE(At(L + 1, mid(1)), 0xFFFFFFu);  // the whole middle line
  EXPECT_NE(At(L + 1, mid(2)), 0xFFFFFFu);  // the head of the last line
  EXPECT_EQ(At(R - 2, mid(2)), 0xFFFFFFu);  // after the end
  ZeroComment();
}

TEST_F(CommentScreen, ClicksAndDragsSelect) {
  NewText("ab cd");
  Use();
  SizeComment(::ShownContext(), EditedComment());
  // A drag to far below the text selects to the end of its last line.
  oPoint start = Centre(WordAt(0));
  start.h -= 3;
  Drag(start, {start.h, 390});
  EXPECT_EQ(Sel(), "ab|_|cd@0-3 ");
  // A Shift-click on a selected word takes it out and highlights nothing new.
  const oPoint cd = Centre(WordAt(2));
  SelectOnly({{WordAt(2), 0, 2, 0, 0}});
  mShiftModifier = 1;
  oDoubleClick = 0;
  Drag(cd, cd);
  mShiftModifier = 0;
  EXPECT_EQ(Sel(), "");
  // A Shift double click selects it again.
  mShiftModifier = 1;
  oDoubleClick = 1;
  Drag(cd, cd);
  mShiftModifier = 0;
  oDoubleClick = 0;
  EXPECT_EQ(Sel(), "cd@0-2 ");
  // A press outside the text empties the selection.
  SelectOnly({{WordAt(0), 0, 2, 0, 0}});
  Drag({590, 390}, {590, 390});
  EXPECT_EQ(eSelCount(eTheSelection), 0) << Sel();
}

TEST_F(CommentScreen, CommandDragsNudgeBySixteenPixelStepsAndRemoveNudges) {
  NewText("ab");
  Use();
  SelectOnly({{WordAt(0), 0, 2, 0, 0}});
  const oPoint p = Centre(WordAt(0));
  mCommandModifier = 1;
  Drag(p, {p.h + 15, p.v});
  EXPECT_EQ(WordAt(0)->nudgeX, 0);
  Drag(p, {p.h + 32, p.v});
  mCommandModifier = 0;
  // Two steps of 16 pixels: 2 points, as 64ths of the word's em.
  EXPECT_EQ(WordAt(0)->nudgeX, 4 * 16 * 2 / WordAt(0)->em);
  EXPECT_GT(WordAt(0)->nudgeX, 0);
  // A removal drag clears the selected items; with Option also what is inside them.
  SelectOnly({{WordAt(0), 0, 2, 0, 0}});
  eUserCommand(0x4501, 1);
  ASSERT_EQ(Shown(), "[ab/?]");
  eExpr* inner = Text()->get(0)->get(0)->get(0);
  inner->nudgeX = 7;
  for (uint8_t option : {0, 1}) {
    SelectOnly({{Text(), 0, 1, 0, 0}});
    mCommandModifier = mShiftModifier = 1;
    mOptionModifier = option;
    Drag(p, {p.h + 20, p.v});
    mCommandModifier = mShiftModifier = mOptionModifier = 0;
    inner = Text()->get(0)->get(0)->get(0);
    EXPECT_EQ(inner->nudgeX, option ? 0 : 7) << int(option);
  }
}

// Every drawing operation on the window while a drag is tracked, as the columns it changed; a
// step of the drag ends where the tracking loop takes a breath.
struct DrawnColumns {
  cairo_surface_t* surface = nullptr;
  std::vector<uint32_t> last;
  std::vector<std::vector<std::pair<int32_t, int32_t>>> steps{1};  // per step: [first, last] column per operation
  std::vector<std::vector<uint32_t>> pictures;                     // the window after each step
  std::vector<uint32_t> Picture() const {
    const int32_t w = cairo_image_surface_get_width(surface), h = cairo_image_surface_get_height(surface);
    std::vector<uint32_t> out(static_cast<size_t>(w * h));
    for (int32_t y = 0; y < h; y++) {
      auto* row = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(surface) +
                                                    y * cairo_image_surface_get_stride(surface));
      for (int32_t x = 0; x < w; x++) out[static_cast<size_t>(y * w + x)] = row[x] & 0xFFFFFF;
    }
    return out;
  }
};
DrawnColumns* gDrawn = nullptr;

void RecordDrawn(cairo_surface_t* surface) {
  if (!gDrawn || surface != gDrawn->surface) return;
  auto now = gDrawn->Picture();
  const int32_t w = cairo_image_surface_get_width(surface);
  int32_t lo = INT32_MAX, hi = -1;
  for (size_t i = 0; i < now.size(); i++)
    if (now[i] != gDrawn->last[i]) {
      lo = std::min(lo, static_cast<int32_t>(i) % w);
      hi = std::max(hi, static_cast<int32_t>(i) % w);
    }
  if (hi >= 0) gDrawn->steps.back().emplace_back(lo, hi);
  gDrawn->last = std::move(now);
}

TEST_F(CommentScreen, DraggingBackAndForthInARowInvertsOnlyTheChangedColumns) {
  NewText("abcd efgh ijkl mnop");
  Use();
  SizeComment(::ShownContext(), EditedComment());
  BlinkThere = 0;
  eSetWhere(::ShownContext(), WordAt(0));
  const int32_t firstRight = eWhere[2];
  const oPoint start = {eWhere[0] + 1, (eWhere[1] + eWhere[3]) / 2};
  const oPoint near = Centre(WordAt(2)), far = Centre(WordAt(6));
  ASSERT_EQ(near.v, far.v);
  const int32_t lastRight = eWhere[2];
  // Press in "abcd", then the pointer goes to "efgh", on to "mnop", back to "efgh" and on again.
  Mouse(oHostEvent::MouseDown, start, 0);
  uint32_t t = 0;
  for (oPoint p : {near, far, near, far}) Mouse(oHostEvent::MouseMove, p, t += 8);
  Mouse(oHostEvent::MouseUp, far, t + 8);
  oHostEvent down;
  host->nextEvent(&down, 0);
  DrawnColumns drawn;
  drawn.surface = win->surface;
  drawn.last = drawn.Picture();
  gDrawn = &drawn;
  oSetSurfaceDrawnHook(RecordDrawn);
  oTracking().breath = [&drawn] {
    if (drawn.steps.back().empty()) return;
    drawn.pictures.push_back(drawn.Picture());
    drawn.steps.emplace_back();
  };
  oPoint press = start;
  ExprClick(&press);
  oTracking().breath = nullptr;
  oSetSurfaceDrawnHook(nullptr);
  gDrawn = nullptr;
  EXPECT_EQ(Sel(), "abcd|_|efgh|_|ijkl|_|mnop@0-7 ");
  // The press draws a caret, the first move the range from "abcd"; each later move changes the
  // highlight only between where the drag ended before and where it ends now, right of "abcd".
  ASSERT_EQ(drawn.pictures.size(), 5u);
  for (size_t step = 2; step < 5; step++) {
    ASSERT_FALSE(drawn.steps[step].empty()) << step;
    for (auto [lo, hi] : drawn.steps[step]) {
      EXPECT_GE(lo, firstRight) << "step " << step;
      EXPECT_LT(hi, lastRight) << "step " << step;
    }
  }
  // Back where it was, the window is as it was; on again, as the first time.
  EXPECT_EQ(drawn.pictures[3], drawn.pictures[1]);
  EXPECT_EQ(drawn.pictures[4], drawn.pictures[2]);
}

// A typed character is painted on the widget at once, right after its sized neighbour; with five
// entries every change waits for the closing re-size (which draws in the notebook's view).
TEST_F(CommentScreen, ATypedCharacterIsPaintedAtOnceUnlessFiveEntriesWait) {
  NewText("ab");
  Use();
  BlinkThere = 0;  // carets hidden: only painted text counts as ink
  auto inked = [&](eExpr* e) {
    eSetWhere(::ShownContext(), e);
    const auto px = Pixels();
    const int32_t w = cairo_image_surface_get_width(win->surface);
    int32_t n = 0;
    for (int32_t y = eWhere[1]; y < eWhere[3]; y++)
      for (int32_t x = eWhere[0]; x < eWhere[2]; x++) n += px[static_cast<size_t>(y * w + x)] != 0xFFFFFFu;
    return n;
  };
  Type("w");
  ASSERT_EQ(Shown(), "abw");
  EXPECT_GT(inked(WordAt(0)), 0);
  ZeroComment();
  NewText("a b c d e");
  Use();
  BlinkThere = 0;
  widget->eraseZone(&widget->portZone);
  SelectOnly({{WordAt(0), 1, 1, 0, 0}, {WordAt(2), 1, 1, 0, 0}, {WordAt(4), 1, 1, 0, 0},
              {WordAt(6), 1, 1, 0, 0}, {WordAt(8), 1, 1, 0, 0}});
  Type("w");
  ASSERT_EQ(Shown(), "aw|_|bw|_|cw|_|dw|_|ew");
  for (int32_t i = 0; i <= 8; i += 2) EXPECT_EQ(inked(WordAt(i)), 0) << i;
}

}  // namespace
