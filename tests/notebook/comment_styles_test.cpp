// Styles, colours, splitting and joining of comments: the commands on the edited comment and on
// whole selected comments, the font, size and style dialog's record, the colour picker's start
// and answer, and the structure a split or a join leaves.
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/effects.h"
#include "core/errors.h"
#include "core/resources.h"
#include "editor/echar.h"
#include "editor/edxstring.h"
#include "editor/editing.h"
#include "editor/efont.h"
#include "editor/ematrix.h"
#include "editor/estring.h"
#include "editor/eword.h"
#include "expr/obj.h"
#include "expr/theories.h"
#include "expr/tree_ops.h"
#include "notebook/command_registry.h"
#include "notebook/commands.h"
#include "notebook/comment_editing.h"
#include "commands/comment_style_commands.h"
#include "notebook/comments.h"
#include "notebook/dialog_seams.h"
#include "commands/install_commands.h"
#include "notebook/notebook.h"
#include "notebook/selection.h"
#include "notebook/session.h"
#include "notebook/undo.h"
#include "notebook_fixture.h"
#include "platform/host/headless/headless_host.h"
#include "platform/platform_services.h"
#include "typeset/color.h"
#include "typeset/display_metrics.h"

namespace {

// Items of a row: words as their text, blanks "_", a galley's rows in braces split by '/'.
std::string Items(eExpr* s) {
  // A missing row or item prints as "null" instead of crashing, so a broken structure shows up in
  // the failed comparison.
  if (!s) return "null";
  std::string out;
  for (int32_t i = 0; i < s->count; i++) {
    eExpr* e = s->get(i);
    if (i) out += "|";
    if (!e)
      out += "null";
    else if (e->isWord())
      out += static_cast<eWord*>(e)->text();
    else if (e->isSpace())
      out += "_";
    else if (e->isMatrix()) {
      out += "{";
      // Cells are walked in storage order without regard to columns, which gives one part per row
      // only because a galley has a single column. An empty paragraph leaves nothing beside its
      // slash, as in {/z}.
      for (int32_t k = 0; k < e->count; k++) out += (k ? "/" : "") + Items(e->get(k));
      out += "}";
    } else if (e->isString())
      out += "[" + Items(e) + "]";
  }
  return out;
}

// Runs comment commands without a screen. Beeps, alerts and dialogs go to the fields below, and a
// test sets fss to play the user's answer to dialog 808. The helpers make comments either
// untouched in the theory (Comment) or through the typing commands (Edit).
class CommentStyles : public NotebookTest {
 protected:
  Notebook* nb = nullptr;
  std::vector<int16_t> alerts;
  int32_t beeps = 0;
  std::vector<int16_t> dialogs;
  // What the next font dialog answers: its status and a change to its record.
  std::function<int32_t(FSSAnswers*)> fss = [](FSSAnswers*) { return 1; };
  // The record as the dialog received it, copied before fss changes it.
  FSSAnswers shown{};

  void SetUp() override {
    NotebookTest::SetUp();
    oSetHost(std::make_unique<oHeadlessHost>());
    // The flag is static because the loaded resources outlast a single test; a second load is
    // skipped.
    static bool loaded = false;
    if (!loaded) oAppResources().Load(QUANTORA_SOURCE_DIR "/resources/comments.rsrc");
    loaded = true;
    InstallCommandDispatch();
    InstallComments();
    InstallCommentEditor();
    InstallCommentStyles();
    oEffects().beep = [this](int16_t) { ++beeps; };
    oEffects().alert = [this](int16_t, int16_t code, const char*) {
      alerts.push_back(code);
      return int16_t{1};
    };
    // Status 0 means cancel, 1 confirms and 100 asks for the further styles of dialog 809. A
    // dialog other than 808 is cancelled here, so a test that needs 809 installs its own function.
    DialogSeams().RunDialog = [this](int16_t id, void* record) -> int32_t {
      dialogs.push_back(id);
      if (id != 808) return 0;
      auto* a = static_cast<FSSAnswers*>(record);
      shown = *a;
      return fss(a);
    };
    nb = NewActive();
    UseEngineDefaults();
  }
  void TearDown() override {
    // Editing ends and the undo state is dropped before the comments are freed, so neither is
    // still in use when their storage goes.
    ZeroComment();
    eResetUndo();
    FreeComments();
    eHooks() = EditorHooks{};
    // The dialog and effect functions capture this fixture, and the colour chooser captures locals
    // of a test, so they must be removed before another test can call them.
    DialogSeams() = oDialogSeams{};
    ResetCommandRegistry();
    oResetEffects();
    oSetColourChooser(nullptr);
    oSetHost(nullptr);
    NotebookTest::TearDown();
  }
  Obj** Main() { return nb->mainTheory; }
  // A comment holding text, appended to the main theory (level given), not edited.
  Obj** Comment(const char* text, int32_t level = 0) {
    Obj** c = NewComment(text, 0, 'c');
    AppendProp(c, Main());
    (*c)->level = static_cast<uint8_t>(level);
    return c;
  }
  Obj** Edit(const char* text) {
    // Typing goes through the command dispatcher, so the comment gets its words and blanks the way
    // a user's keys make them. The cast to uint8_t keeps a character above 127 from becoming
    // negative and changing the command number.
    DoNewComment(nullptr, 1, 'c');
    for (const char* p = text; *p; ++p) tUserCommand(0x0F00 + static_cast<uint8_t>(*p));
    return EditedComment();
  }
  static eString* Text(Obj** c) { return static_cast<eString*>(CommentOf(c)->text->get(0)); }
  static std::string Shown(Obj** c) { return Items(Text(c)); }
  static eWord* Word(Obj** c, int32_t i) { return static_cast<eWord*>(Text(c)->get(i)); }
  std::vector<std::string> Comments() {
    std::vector<std::string> out;
    for (int32_t i = FirstProp(Main()); i < (*Main())->count; i++) {
      Obj** s = SubObj(Main(), i);
      if ((*s)->type == 'Q') out.push_back(Shown(s));
    }
    return out;
  }
  static tsts StyleOf(eExpr* e) {
    tsts s;
    // Reads the item's own packed style, without what it would inherit. The cast holds for words
    // and blanks only, so callers must not pass a row or matrix.
    UnpackTypeStyle(&s, &static_cast<eChar*>(e)->style);
    return s;
  }
  void Caret(eExpr* node, int32_t at) {
    // A null node ends the selection list. Clearing the first entry empties it, since eSelect
    // would otherwise add the caret to what is already selected.
    eTheSelection[0].node = nullptr;
    eSelect(node, at, at);
  }
};

// ---- colours ---------------------------------------------------------------------------------

TEST_F(CommentStyles, TextColoursReachACommentSelectedWholeAndBackgroundsAComment) {
  Obj** c = Comment("abc");
  Select(c, kWhole);
  RunCommand("SetComColor", CommandCall{255, 0, 0});
  EXPECT_EQ(Word(c, 0)->color, 0xE0);  // red, on every word of it
  // A background on a selected assumption changes nothing.
  Obj** a = CompiledStatement("x");
  // The comment from above must leave the selection, or the background command would reach it as
  // well.
  ZeroTheSel();
  Select(a, kWhole);
  RunCommand("SetComBGColor", CommandCall{255, 255, 0});
  EXPECT_EQ(CommentOf(c)->background, -1);
  // With nothing selected it colours the edited comment, packed as 0x00RRGGBB.
  Obj** edited = Edit("de");
  RunCommand("SetComBGColor", CommandCall{255, 255, 0});
  EXPECT_EQ(CommentOf(edited)->background, 0xFFFF00);
  EXPECT_EQ(CommentOf(c)->background, -1);
}

// Shows the loss between the two kinds of colour. A word keeps one byte, so the picker later
// starts from an approximation of the colour chosen; a background keeps 24 bits.
TEST_F(CommentStyles, ThePickerStartsFromTheSelectedTextsColour) {
  Obj** c = Edit("abc");
  Caret(Word(c, 0), 0);
  eTheSelection[0].to = 3;
  // The low byte of the command is the colour itself: the word then holds 0xEC.
  eUserCommand(0x67EC, 1);
  std::vector<oColor> starts;
  std::optional<oColor> answer = oColor{10, 200, 100, 255};
  oSetColourChooser([&](const std::string&, oColor& colour) {
    // The start is noted before the answer is looked at, so a cancelled picker counts as well.
    starts.push_back(colour);
    if (!answer) return false;
    colour = *answer;
    return true;
  });
  // Entries are node, from, to and two fields for matrix blocks, unused here. The null node after
  // the first entry ends the list.
  eTheSelection[0] = {Word(c, 0), 0, 3, 0, 0};
  eTheSelection[1].node = nullptr;
  answer.reset();
  RunCommand("SetOtherComColor", 0);  // cancelled: nothing changes
  EXPECT_EQ(Word(c, 0)->color, 0xEC);
  answer = oColor{10, 200, 100, 255};
  RunCommand("SetOtherComColor", 0);
  // 0x19 is binary 000 110 01: the top three bits of 10, the top three of 200 and the top two of
  // 100.
  EXPECT_EQ(Word(c, 0)->color, 0x19);
  ASSERT_EQ(starts.size(), 2u);
  EXPECT_TRUE(starts[0] == (oColor{255, 109, 0, 255}));
  // The other background starts from the text's colour too, and needs an edited comment.
  RunCommand("SetOtherComBGColor", 0);
  ASSERT_EQ(starts.size(), 3u);
  // The word was given 10, 200, 100, but the picker gets what the byte 0x19 expands to.
  EXPECT_TRUE(starts[2] == (oColor{0, 218, 73, 255}));
  // All 24 bits survive here: 0x0A, 0xC8 and 0x64 are 10, 200 and 100.
  EXPECT_EQ(CommentOf(c)->background, 0x0AC864);
  ZeroComment();
  RunCommand("SetOtherComBGColor", 0);
  // The count stays at 3: without an edited comment the picker is not even opened.
  EXPECT_EQ(starts.size(), 3u);
}

// ---- whole comments --------------------------------------------------------------------------

TEST_F(CommentStyles, TheDialogIsAskedOnceForThreeSelectedComments) {
  Obj** c[3] = {Comment("ab"), Comment("cd"), Comment("ef")};
  // Select adds to the selection, so the three comments end up selected together.
  for (Obj** x : c) Select(x, kWhole);
  fss = [](FSSAnswers* a) {
    a->sizeMode = 1;
    std::snprintf(a->size, sizeof a->size, "4");
    return 1;
  };
  tUserCommand(0x6400);
  EXPECT_EQ(dialogs, std::vector<int16_t>{808});
  // Size mode 1 takes the number as steps larger, and a relative size is stored as the steps minus
  // 1000: 4 gives -996.
  for (Obj** x : c) EXPECT_EQ(StyleOf(Word(x, 0)).size, -996);
  EXPECT_EQ(ActiveSelCount(), 3);
  EXPECT_EQ(kBulkMode, 0);
  EXPECT_EQ(EditedComment(), nullptr);
}

// A command on a selected row that is not a comment looks at the rows below it in the outline. The
// child sits one level deeper, so it takes the style; a row with no such comment raises an alert
// instead.
TEST_F(CommentStyles, OutlineChildrenAreStyledAndRowsWithoutACommentAreRefused) {
  Obj** a = CompiledStatement("x");
  Obj** child = Comment("ab", (*a)->level + 1);
  Select(a, kWhole);
  tUserCommand(0x6003);
  tsts got = StyleOf(Word(child, 0)), want;
  ZeroTypeStyle(&want);
  // The expected style is built as the command should leave it: entry 3, the last digit of 0x6003,
  // imposed on an empty style.
  ImposeTypeStyle(&want, &Metrics.style.TheTypeStyles[3]);
  EXPECT_STREQ(got.family, want.family);
  EXPECT_EQ(got.size, want.size);
  EXPECT_TRUE(alerts.empty());
  // An assumption without a comment below it: 13331, and the selection stays.
  Obj** b = CompiledStatement("y");
  // Without this the first assumption would stay selected, and its child would be styled again.
  ZeroTheSel();
  Select(b, kWhole);
  tUserCommand(0x6003);
  EXPECT_EQ(alerts, std::vector<int16_t>{13331});
  EXPECT_EQ(WorkingSel()[0].obj, b);
}

TEST_F(CommentStyles, AnErrorInTheSecondCommentEndsBulkModeAndRestoresTheSelection) {
  Obj** c[3] = {Comment("ab"), Comment("cd"), Comment("ef")};
  for (Obj** x : c) Select(x, kWhole);
  int32_t calls = 0;
  // The hook's lambda captures nothing, so it reaches this test's count through a static pointer.
  static int32_t* counter;
  counter = &calls;
  eHooks().prepChangeFont = [](DrawContext& dc, const tsts* s) {
    // The first call goes on to the real function and the second throws, which stops the command
    // in the middle of its pass over the selection.
    if (++*counter == 2) oError(kErrCancel);
    PrepChangeFont(dc, s);
  };
  // The command is called directly, without the dispatcher, so that the error arrives here and its
  // code can be compared.
  EXPECT_EQ(oCatchError([] { SetWholeCommentText(*WorkingNotebook(), WorkingView(), 0x6005); }), kErrCancel);
  EXPECT_EQ(kBulkMode, 0);
  EXPECT_EQ(EditedComment(), nullptr);
  EXPECT_EQ(ActiveSelCount(), 3);
  for (int32_t i = 0; i < 3; i++) EXPECT_EQ(WorkingSel()[i].obj, c[i]);
}

// ---- the font, size and style dialog ---------------------------------------------------------

TEST_F(CommentStyles, MixedFamiliesShowNoFamilyAndKeepEachCharactersFamily) {
  Obj** c = Edit("ab");
  tsts symbol, times;
  ZeroTypeStyle(&symbol);
  ZeroTypeStyle(&times);
  SetTypeStyleFamily(&symbol, "Symbol");
  SetTypeStyleFamily(&times, "Times");
  Word(c, 0)->imposeTypeStyle(&times);
  eString* s = Text(c);
  // Opens one empty slot after the first word. The returned pointer must be used from here on,
  // since replace may hand back another row.
  s = s->replace(1, 1, 1);
  s->set(1, eNewWord("a", 0, &symbol, 0));
  // Selects both items of the row, one in Times and one in Symbol, so there is no single family
  // for the dialog to show.
  eTheSelection[0] = {s, 0, 2, 0, 0};
  eTheSelection[1].node = nullptr;
  fss = [](FSSAnswers* a) {
    a->sizeMode = 1;
    std::snprintf(a->size, sizeof a->size, "60");
    return 1;
  };
  tUserCommand(0x6400);
  EXPECT_EQ(shown.keepFamilies, 1);
  EXPECT_STREQ(shown.family, "");
  EXPECT_EQ(beeps, 1);  // 60 steps larger is clamped to 50
  EXPECT_STREQ(StyleOf(s->get(1)).family, "Symbol");
  // The clamped 50 steps are stored as 50 - 1000 = -950, while the family stays as it was because
  // keepFamilies is set.
  EXPECT_EQ(StyleOf(s->get(1)).size, -950);
  EXPECT_STREQ(StyleOf(s->get(0)).family, "Times");
  EXPECT_EQ(StyleOf(s->get(0)).size, -950);
  // Cancel changes nothing.
  fss = [](FSSAnswers*) { return 0; };
  tUserCommand(0x6400);
  EXPECT_EQ(StyleOf(Text(c)->get(1)).size, -950);
}

TEST_F(CommentStyles, MoreStylesComesBackToTheMainDialogAndKeepsWhatItConfirmed) {
  Obj** c = Edit("ab");
  eTheSelection[0] = {Word(c, 0), 0, 2, 0, 0};
  eTheSelection[1].node = nullptr;
  int32_t round = 0;
  // The first showing of dialog 808 answers 100, which opens 809; the second answers 1 and
  // confirms.
  fss = [&round](FSSAnswers*) { return ++round == 1 ? 100 : 1; };
  // Replaces the fixture's function, which would cancel dialog 809.
  DialogSeams().RunDialog = [this, &round](int16_t id, void* record) -> int32_t {
    dialogs.push_back(id);
    if (id == 809) {
      static_cast<FSSAuxAnswers*>(record)->outline = 1;
      return 1;
    }
    return fss(static_cast<FSSAnswers*>(record));
  };
  tUserCommand(0x6400);
  EXPECT_EQ(dialogs, (std::vector<int16_t>{808, 809, 808}));
  // The outline was set in 809 only, so it must have been carried through the second showing of
  // 808.
  EXPECT_EQ(StyleOf(Word(c, 0)).outline, 1);
}

TEST_F(CommentStyles, StandardStyleZeroRemovesOwnStylesAndOthersBecomeTheTypingStyle) {
  Obj** c = Edit("ab");
  eTheSelection[0] = {Word(c, 0), 0, 2, 0, 0};
  eTheSelection[1].node = nullptr;
  RunCommand("SetComStyle", 5);
  tsts five = StyleOf(Word(c, 0));
  EXPECT_EQ(five.italic, 1);
  // Called directly with a standard style, this sets the style for further typing.
  // RemoveAbstractStyle tells whether the style asked for was entry 0, which strips styles instead
  // of adding one.
  PrepChangeFont(Metrics, &Metrics.style.TheTypeStyles[5]);
  EXPECT_TRUE(SameTypeStyle(&TheExprContext->defaultStyle, &Metrics.style.TheTypeStyles[5]));
  EXPECT_EQ(RemoveAbstractStyle(), 0);
  // The selection is set again so that style 0 falls on the same two letters as style 5 did.
  eTheSelection[0] = {Word(c, 0), 0, 2, 0, 0};
  eTheSelection[1].node = nullptr;
  RunCommand("SetComStyle", 0);
  tsts zero, got = StyleOf(Word(c, 0));
  ZeroTypeStyle(&zero);
  EXPECT_TRUE(SameTypeStyle(&got, &zero));
  PrepChangeFont(Metrics, &Metrics.style.TheTypeStyles[0]);
  EXPECT_TRUE(SameTypeStyle(&TheExprContext->defaultStyle, &zero));
  EXPECT_EQ(RemoveAbstractStyle(), 1);
  // Without an edited comment the menu's style does nothing.
  ZeroComment();
  RunCommand("SetComStyle", 5);
  got = StyleOf(Word(c, 0));
  EXPECT_TRUE(SameTypeStyle(&got, &zero));
}

// ---- splitting -------------------------------------------------------------------------------

TEST_F(CommentStyles, ASplitCutsAtTheCaret) {
  // The row "ab cd" holds three items: word, blank, word. Position 3 in the row and position 2 in
  // its last word are the same place in the text, and both must leave an empty second comment.
  struct Case {
    int32_t word, at;  // caret in word (or, word -1, in the paragraph at item `at`)
    std::vector<std::string> comments;
  } cases[] = {
      {-1, 0, {"", "ab|_|cd"}},
      {-1, 3, {"ab|_|cd", ""}},
      {0, 1, {"a", "b|_|cd"}},
      {2, 2, {"ab|_|cd", ""}},
  };
  for (const Case& k : cases) {
    ZeroComment();
    // Each case starts from an empty theory, so Comments() shows just the two halves.
    DeleteObj(Main(), FirstProp(Main()), (*Main())->count);
    Obj** c = Edit("ab cd");
    if (k.word < 0)
      Caret(Text(c), k.at);
    else
      Caret(Text(c)->get(k.word), k.at);
    tUserCommand(0x6642);
    EXPECT_EQ(Comments(), k.comments) << k.word << " " << k.at;
    // The edited object is kept and holds the text after the caret; the part before it goes into a
    // new comment above. The caret therefore stands at the start of the kept one.
    EXPECT_EQ(EditedComment(), c);
    eExpr* first = Text(c);
    EXPECT_EQ(eTheSelection[0].node, first);
    EXPECT_EQ(eTheSelection[0].from, 0);
  }
  // Undo gives back one comment with the whole text.
  tUserCommand(0x6111);
  EXPECT_EQ(Comments(), std::vector<std::string>{"ab|_|cd"});
}

TEST_F(CommentStyles, ASplitInAGalleysFirstParagraphLeavesAPlainParagraphAndAGalleyOfTwo) {
  Obj** c = Edit("ab");
  eUserCommand(0x6603 | 0, 1);  // a second paragraph
  for (const char* p = "cd"; *p; ++p) tUserCommand(0x0F00 + static_cast<uint8_t>(*p));
  eUserCommand(0x6603, 1);
  for (const char* p = "ef"; *p; ++p) tUserCommand(0x0F00 + static_cast<uint8_t>(*p));
  ASSERT_EQ(Shown(c), "{ab/cd/ef}");
  // The galley is the row's only item. The caret goes after the "a" of its first paragraph.
  eMatrix* g = static_cast<eMatrix*>(Text(c)->get(0));
  Caret(g->getMat(0, 0)->get(0), 1);
  tUserCommand(0x6642);
  EXPECT_EQ(Comments(), (std::vector<std::string>{"a", "{b/cd/ef}"}));
  // The statement just above c is the new one. Its single paragraph is no longer wrapped in a
  // matrix, while c keeps a galley with the rest "b" as its first row.
  EXPECT_TRUE(Text(SubObj(Main(), (*c)->index - 1))->isDxString());
}

TEST_F(CommentStyles, LooseItemsFoldIntoTheGalleyInTextOrderBeforeASplit) {
  Obj** c = Edit("ab");
  eUserCommand(0x6603, 1);
  for (const char* p = "cd"; *p; ++p) tUserCommand(0x0F00 + static_cast<uint8_t>(*p));
  eString* s = Text(c);
  ASSERT_EQ(Items(s), "{ab/cd}");
  tsts any;
  ZeroTypeStyle(&any);
  // Two slots open before the galley, which moves it from index 0 to 2, and one opens after it.
  // The row is then x, y, {ab/cd}, z.
  s = s->replace(0, 0, 2);
  s->set(0, eNewWord("x", 0, &any, 0));
  s->set(1, eNewWord("y", 0, &any, 0));
  s = s->replace(s->count, s->count, 1);
  s->set(s->count - 1, eNewWord("z", 0, &any, 0));
  eMatrix* g = static_cast<eMatrix*>(s->get(2));
  // The caret stands at the end of "cd", so nothing of that paragraph is left over for the second
  // comment.
  Caret(g->getMat(1, 0)->get(0), 2);
  tUserCommand(0x6642);
  // Each loose item has become a paragraph of its own. The second galley starts with the empty
  // rest of "cd" and then has z.
  EXPECT_EQ(Comments(), (std::vector<std::string>{"{x/y/ab/cd}", "{/z}"}));
}

// ---- joining ---------------------------------------------------------------------------------

TEST_F(CommentStyles, BackspaceAtTheStartJoinsPlacesTheCaretOrSelects) {
  // The first statement of the theory: only the caret moves.
  DeleteObj(Main(), FirstProp(Main()), (*Main())->count);
  // With no statement above there is nothing to join, so the text and the edited comment stay as
  // they are.
  Obj** first = Edit("ab");
  Caret(Text(first), 0);
  tUserCommand(0x6602);
  EXPECT_EQ(Comments(), std::vector<std::string>{"ab"});
  EXPECT_EQ(EditedComment(), first);
  // Below an assumption: the comment is selected whole.
  ZeroComment();
  Obj** a = CompiledStatement("x");
  Obj** lower = Edit("cd");
  // The comment must stand directly below the assumption, because Backspace looks at the statement
  // just above.
  ASSERT_EQ((*lower)->index, (*a)->index + 1);
  Caret(Text(lower), 0);
  tUserCommand(0x6602);
  EXPECT_EQ(EditedComment(), nullptr);
  EXPECT_EQ(WorkingSel()[0].obj, lower);
  // Below a comment: joined, the caret at the join, and Undo changes nothing.
  Obj** upper = Comment("ef");
  Obj** below = Comment("gh");
  // Comment() leaves its comment unedited, so editing has to start here before the caret can be
  // placed in it.
  SelectInComment(below);
  Caret(Text(below), 0);
  tUserCommand(0x6602);
  // The two words of one style become one word, the caret between their letters.
  EXPECT_EQ(Shown(upper), "efgh");
  // The upper comment is the one that remains, and editing moves over to it.
  EXPECT_EQ(EditedComment(), upper);
  EXPECT_EQ(eTheSelection[0].node, Text(upper)->get(0));
  // Position 2 is the length of "ef", the upper comment's share of the merged word.
  EXPECT_EQ(eTheSelection[0].from, 2);
  const std::vector<std::string> joined = Comments();
  tUserCommand(0x6111);
  EXPECT_EQ(Comments(), joined);
}

TEST_F(CommentStyles, CombiningGivesTheFirstTextThenTheSecond) {
  Obj** a = Comment("ab");
  Obj** b = Comment("cd");
  CommentOf(a)->background = 0x123456;
  // Builds a third comment and leaves both sources alone. Unlike the join by Backspace it does not
  // merge the words at the seam, so "ab" and "cd" stay two items.
  Obj** c = CombineTheseTwoComments(a, b);
  EXPECT_EQ(Shown(c), "ab|cd");
  EXPECT_EQ(CommentOf(c)->kind, 'c');
  // The background of the first comment is not taken over.
  EXPECT_EQ(CommentOf(c)->background, -1);
  EXPECT_EQ(Shown(a), "ab");
  // The combined comment was never put into a theory, so the test has to dispose of it.
  DisposeObj(c);
}

}  // namespace
