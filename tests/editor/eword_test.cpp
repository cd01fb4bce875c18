// Characters and words: typed characters, cutting and joining words while typing, deleting,
// merging, the italic rules, the prime after f, pseudo-characters, pictures and clicks.
#include <gtest/gtest.h>

#include <string>

#include "core/assertion_log.h"
#include "core/errors.h"
#include "core/memory.h"
#include "editor/echar.h"
#include "editor/eselect.h"
#include "editor/esize.h"
#include "editor/estring.h"
#include "editor/eword.h"
#include "editor_fixture.h"
#include "expr/constructors.h"
#include "expr/handlers.h"
#include "expr/theories.h"
#include "expr/theory_hooks.h"
#include "expr/tree_ops.h"
#include "expr/variables.h"
#include "platform/graphics.h"
#include "typeset/display_metrics.h"
#include "typeset/font_table.h"
#include "typeset/statement_hooks.h"

namespace {

// The getTheCommandFont hook reads gStyle and gColor each time it is called, so a test changes the
// look of the next typed letter by assigning to them. SetUp puts both back to zero.
tsts gStyle;
uint8_t gColor;

// Writes one row as text with "|" between items, "_" for a blank and a nested string in brackets
// through recursion. Typing "ab cd" thus reads "ab|_|cd".
std::string Items(eExpr* s) {
  std::string out;
  for (int32_t i = 0; i < s->count; i++) {
    eExpr* e = s->get(i);
    if (i) out += "|";
    if (e->isWord())
      out += static_cast<eWord*>(e)->text();
    else if (e->isSpace())
      out += "_";
    else if (e->isTab())
      out += "\\t";
    else if (e->isString())
      out += "[" + Items(e) + "]";
    else
      out += "?";
  }
  return out;
}

class Typing : public ::testing::Test {
 protected:
  ExprContext ctx{};
  TPort port;
  // Some tests call TearDown and SetUp themselves to start again with an empty row, so the two
  // must stay an exact pair. The context has to be current and eTheSelection has to point at its
  // entries before the eSelect at the end places the caret.
  void SetUp() override {
    ResetTypeStyles();
    oResetAssertionLog();
    SetUpContext(&ctx, eNewBlank(), 0, 0, 0, 0);
    TheExprContext = &ctx;
    eTheSelection = ctx.sels;
    ZeroTypeStyle(&gStyle);
    gColor = 0;
    eHooks().preModify = [](eExpr*) {};
    eHooks().postModify = [](eExpr*) {};
    eHooks().postLazyModify = [](eExpr*) {};
    eHooks().getTheCommandFont = [](DrawContext&, tsts* s, uint8_t* c) {
      *s = gStyle;
      *c = gColor;
    };
    // Only the low byte of TheCommand becomes the new character, which is why Type stores each
    // character there before sending the keystroke.
    eHooks().theCommandWord = []() -> eExpr* {
      return eNewChar(static_cast<uint8_t>(TheCommand & 0xFF), &gStyle, gColor);
    };
    eSelect(Text(), 0, 0);
  }
  // Only eHooks is reset here. A test that fills other hook tables has to reset those itself.
  void TearDown() override {
    TheExprContext = nullptr;
    eTheSelection = nullptr;
    eHooks() = EditorHooks{};
    delete ctx.root;
    _oDisposeMem(ctx.sels);
  }
  // Fetched from the root on each call, because an edit may put a different string object in that
  // slot. A pointer kept across edits could be stale.
  eString* Text() { return static_cast<eString*>(ctx.root->get(0)); }
  // Applies one command to every selection entry, as the command dispatcher does.
  void Each(void (*apply)(eExpr*)) {
    // Runs over a saved copy, because the handlers change the live selection while the loop is
    // going. TheSel points at the saved entry during each call, and entries without a node are
    // skipped. The copy is released only after the last handler has run.
    esel* saved = eSaveSel();
    for (esel* e = saved; e < EndSavedSel; e++)
      if (e->node) {
        TheSel = e;
        apply(e->node);
      }
    eDisposeSel(saved);
  }
  void Type(const char* chars) {
    for (; *chars; chars++) {
      // The cast keeps bytes above 0x7F positive where char is signed.
      TheCommand = static_cast<uint8_t>(*chars);
      Each([](eExpr* n) { n->keystroke(); });
    }
  }
  void Backspace() {
    Each([](eExpr* n) { n->backspace(-1); });
  }
  // The one selection entry: the word's text (or "row") and its range.
  std::string Caret() {
    // A count other than one is returned as text, so a failed comparison shows how many entries
    // there were.
    if (eSelCount(ctx.sels) != 1) return "entries: " + std::to_string(eSelCount(ctx.sels));
    esel& s = ctx.sels[0];
    std::string n = s.node->isWord() ? static_cast<eWord*>(s.node)->text() : "row";
    return n + " " + std::to_string(s.from) + "," + std::to_string(s.to);
  }
};

TEST_F(Typing, TypedCharactersMakePseudoCharactersOrWords) {
  eExpr* blank = eNewChar(' ', nullptr, 0);
  eExpr* tab = eNewChar('\t', nullptr, 0);
  eExpr* x = eNewChar('x', &gStyle, 0);
  EXPECT_TRUE(blank->isSpace());
  EXPECT_FALSE(blank->isTab());
  EXPECT_TRUE(tab->isTab());
  EXPECT_FALSE(tab->isSpace());
  ASSERT_TRUE(x->isWord());
  EXPECT_STREQ(static_cast<eWord*>(x)->text(), "x");
  delete blank;
  delete tab;
  delete x;
}

TEST_F(Typing, WordsJoinSameClassCharactersUpToSeventeen) {
  // A change from letter to digit starts a new word, while two digits share one. Twenty letters
  // give a word of 17 and a word of 3, with the caret at 3 in the second.
  struct Case {
    const char* typed;
    const char* items;
    const char* caret;
  } cases[] = {
      {"x2", "x|2", "2 1,1"},
      {"23", "23", "23 2,2"},
      {"abcdefghijklmnopqrst", "abcdefghijklmnopq|rst", "rst 3,3"},
      {"ab cd", "ab|_|cd", "cd 2,2"},
  };
  for (const Case& c : cases) {
    TearDown();
    SetUp();
    Type(c.typed);
    EXPECT_EQ(Items(Text()), c.items) << c.typed;
    EXPECT_EQ(Caret(), c.caret) << c.typed;
  }
  TearDown();
  SetUp();
  Type("abcdefghijklmnopqrst");
  // Merging the two words would give 20 characters, so they stay apart and the caret does not
  // move.
  UnifyWords();
  EXPECT_EQ(Items(Text()), "abcdefghijklmnopq|rst");
  EXPECT_EQ(Caret(), "rst 3,3");
}

TEST_F(Typing, UnifyWordsMergesNeighboursAndMovesTheCaretIntoTheMerge) {
  // Opens three slots at position 0 without removing an item. Each slot is then filled with set,
  // which leaves equal neighbours unmerged as typing would not.
  eString* t = Text()->replace(0, 0, 3);
  t->set(0, eNewWord("ab", 0, &gStyle, 0));
  t->set(1, eNewWord("cd", 0, &gStyle, 0));
  t->set(2, eNewWord("9", 0, &gStyle, 0));
  // The old entry is emptied first, so that the caret placed next is the only one Caret finds.
  ctx.sels[0].node = nullptr;
  // The caret is after "c" in the second word. The two characters of "ab" come before it in the
  // merge, so 1 becomes 3. The digit stays a word of its own.
  eSelect(t->get(1), 1, 1);
  UnifyWords();
  EXPECT_EQ(Items(Text()), "abcd|9");
  EXPECT_EQ(Caret(), "abcd 3,3");
  // A caret in the row between the two becomes a caret inside the merged word.
  eString* u = Text()->replace(0, 2, 2);
  u->set(0, eNewWord("xy", 0, &gStyle, 0));
  u->set(1, eNewWord("zw", 0, &gStyle, 0));
  ctx.sels[0].node = nullptr;
  eSelect(u, 1, 1);
  UnifyWords();
  EXPECT_EQ(Items(Text()), "xyzw");
  EXPECT_EQ(Caret(), "xyzw 2,2");
}

TEST_F(Typing, ALetterInANewColourCutsTheWordInThree) {
  Type("abcd");
  ctx.sels[0].from = ctx.sels[0].to = 2;
  // A word has one colour, so the new letter cannot join "abcd". The parts on both sides keep
  // colour 0 and the caret follows the new letter.
  gColor = 0xE0;
  Type("x");
  EXPECT_EQ(Items(Text()), "ab|x|cd");
  EXPECT_EQ(Caret(), "x 1,1");
  EXPECT_EQ(Text()->get(1)->color, 0xE0);
  EXPECT_EQ(Text()->get(2)->color, 0);
}

TEST_F(Typing, TypingAtTheStartOfAFullWordLeavesNoEmptyWord) {
  // Seventeen letters fill a word as far as typing at its end goes. A letter at its start still
  // joins it, giving one word of 18 and no empty word in front.
  Type("abcdefghijklmnopq");
  ctx.sels[0].from = ctx.sels[0].to = 0;
  Type("z");
  EXPECT_EQ(Items(Text()), "zabcdefghijklmnopq");
  EXPECT_EQ(Caret(), "zabcdefghijklmnopq 1,1");
}

TEST_F(Typing, BackspaceDeletesCharactersThenTheNodeBefore) {
  Type("ab 12");
  ctx.sels[0].from = ctx.sels[0].to = 0;  // the start of "12"
  Backspace();  // the blank before the word goes
  EXPECT_EQ(Items(Text()), "ab|12");
  EXPECT_EQ(Caret(), "row 1,1");
  // Saving the selection and dropping the saved copy clears the row caret, so the next eSelect
  // starts from nothing.
  eSaveSel();
  eDisposeSel(StartSavedSel);
  eSelect(Text()->get(0), 2, 2);
  Backspace();
  Backspace();  // the last character removes the word's slot
  EXPECT_EQ(Items(Text()), "12");
  EXPECT_EQ(Caret(), "row 0,0");
}

TEST_F(Typing, WordsOutgrowingTheirBlockAreReplacedAndTheSelectionFollows) {
  // Eight characters do not fit the block made for two, so replace returns another object. The
  // row's slot, the nudge and the selection entry must all carry over to it, and callers must go
  // on with the returned pointer.
  eWord* w = eNewWord("ab", 0, &gStyle, 0);
  eString* t = Text()->replace(0, 0, 1);
  t->set(0, w);
  w->nudgeX = 3;
  ctx.sels[0].node = nullptr;
  eSelect(w, 2, 2);
  eWord* grown = w->replace(2, 2, "cdefgh");
  EXPECT_NE(grown, w);
  EXPECT_EQ(Text()->get(0), grown);
  EXPECT_STREQ(grown->text(), "abcdefgh");
  EXPECT_EQ(grown->nudgeX, 3);
  EXPECT_EQ(ctx.sels[0].node, grown);
  EXPECT_EQ(grown->replace(0, 1, ""), grown);  // shrinking stays in place
  // A word never passes 255 characters, and a copy carries its whole text.
  std::string longText(300, 'q');
  // Seven characters are left after the shrink, so 300 more would make 307. The length stops at
  // kMaxWordLength.
  eWord* big = grown->replace(0, 0, longText.c_str());
  EXPECT_EQ(big->length, kMaxWordLength);
  eWord* copy = static_cast<eWord*>(big->dupExpr());
  EXPECT_STREQ(copy->text(), big->text());
  delete copy;
}

TEST_F(Typing, RightArrowAtTheEndOfAWordEntersTheNextItem) {
  Type("ab");
  // The second colour keeps "cd" from joining "ab", which gives the arrow a word boundary to
  // cross.
  gColor = 0xE0;
  Type("cd");
  ASSERT_EQ(Items(Text()), "ab|cd");
  struct Case {
    uint8_t shift;
    const char* caret;
  } cases[] = {{0, "cd 1,1"}, {1, "row 1,2"}};  // with Shift the caret extends over the item
  for (const Case& c : cases) {
    ctx.sels[0].node = nullptr;
    eSelect(Text()->get(0), 2, 2);
    mShiftModifier = c.shift;
    // Each takes a plain function pointer, so the lambda cannot capture and gets its selection
    // entry through TheSel.
    Each([](eExpr* n) { n->arrowRight(TheSel); });
    mShiftModifier = 0;
    EXPECT_EQ(Caret(), c.caret) << int(c.shift);
  }
}

// A global, because SeeChar is passed as a plain function and has no other place to collect its
// text.
std::string seen;
void SeeChar(eChar* c) { seen += c->isWord() ? static_cast<eWord*>(c)->text() : "?"; }

TEST_F(Typing, SplitTraversalOfPartOfAWordShowsTheCallbacksOnlyTheCopy) {
  Type("abcdef");
  // Offsets 2 to 5 of "abcdef" are "cde". The traversal cuts the word in three, and InsertedSel
  // then spans the one row item that holds the middle part.
  esel range = {Text()->get(0), 2, 5, 0, 0};
  seen.clear();
  Text()->get(0)->traverseSel(&range, 1, 1, nullptr, SeeChar, nullptr);
  EXPECT_EQ(seen, "cde");
  EXPECT_EQ(Items(Text()), "ab|cde|f");
  EXPECT_EQ(InsertedSel.node, Text());
  EXPECT_EQ(InsertedSel.to - InsertedSel.from, 1);
}

class Sizing : public Typing {
 protected:
  eExpr* Sized(eExpr* e) {
    RetroSizeExpr(Metrics, e, &port);
    return e;
  }
  // Reads the style of the font chosen during sizing, so the node must have gone through Sized
  // first.
  bool Italic(eExpr* c) {
    return oFontTableEntry(static_cast<eChar*>(c)->fontIndex)->id.style & kStyleItalic;
  }
};

TEST_F(Sizing, MathItalicRules) {
  tsts rule3;
  ZeroTypeStyle(&rule3);
  rule3.attributes = 0x23;  // letters slanted only
  tsts rule4 = rule3;
  rule4.attributes = 0x24;  // declared one-letter variables slanted only
  // Static so that the lambdas below can use it without a capture.
  static Obj** theory;
  ResetObjTables();
  ResetExprHooks();
  TheoryHooks().MeasureName = [](Obj**, int32_t, oGraphPort*, oZone*) {};
  InstallStatementDrawingCache();
  int16_t err = oCatchError([] {
    theory = NewTheory();
    InsertObj(theory, (*theory)->count, NewVarDef(NewSym("x"), 2));
  });
  ASSERT_EQ(err, 0);
  eHooks().commentTheory = [] { return theory; };
  // Under 0x23 the digit stays upright and every letter word slants. Under 0x24 only "x" slants,
  // because it is the one name declared in the theory: "y" is undeclared and "xx" is a different
  // name.
  struct Case {
    const char* text;
    const tsts* style;
    bool italic;
  } cases[] = {{"7", &rule3, false}, {"a", &rule3, true}, {"sin", &rule3, true},
               {"x", &rule4, true},  {"y", &rule4, false}, {"xx", &rule4, false}};
  for (const Case& c : cases) {
    eExpr* w = Sized(eNewWord(c.text, 0, c.style, 0));
    EXPECT_EQ(Italic(w), c.italic) << c.text << " " << int(c.style->attributes);
    delete w;
  }
  DisposeObj(theory);
  ResetTheoryHooks();
}

TEST_F(Sizing, APrimeAfterFMovesRightByItsOwnWidth) {
  eSimpString* row = eNewString(2);
  row->set(0, eNewWord("f", 0, &gStyle, 0));
  row->set(1, eNewWord("'", 0, &gStyle, 0));
  Sized(row);
  EXPECT_EQ(row->zone.right, 15);  // "f" 5, "'" 5 + 5
  EXPECT_EQ(static_cast<eWord*>(row->get(1))->inkOffset, 5);
  // "f" starts at 100 and is 5 wide, and the prime's ink moves 5 more, so it is drawn at 110.
  DrawExpr(Metrics, row, &port, 0, 0, 0, 0, 100, 0);
  EXPECT_EQ(port.log, "text(f@100,10) text('@110,10) ");
  delete row;
}

TEST_F(Sizing, MagnificationDoublesUpToTheLargestSize) {
  tsts big;
  ZeroTypeStyle(&big);
  big.size = 9000;
  // Twice 9000 would be 18000, so the second case must stop at 16000.
  struct Case {
    const tsts* style;
    int32_t em;
  } cases[] = {{&gStyle, 24}, {&big, 16000}};
  for (const Case& c : cases) {
    eChar* w = eNewWord("a", 0, c.style, 0);
    SizeExpr(Metrics, w, &port, 0, 1, 0, 0);
    EXPECT_EQ(oFontTableEntry(w->fontIndex)->id.size, c.em);
    delete w;
  }
}

TEST_F(Sizing, PseudoCharacters) {
  tsts symbol;
  ZeroTypeStyle(&symbol);
  SetTypeStyleFamily(&symbol, "Symbol");
  ePseudo* hbar = eNewPseudo('h', &symbol, 0);
  Sized(hbar);
  tsts times = Metrics.style.TheTypeStyles[0];
  EXPECT_EQ(hbar->fontIndex, eStyleFont(Metrics, &times));  // a symbol font has no h of its own
  ePseudo* thin = eNewPseudo('t', nullptr, 0);
  Sized(thin);
  EXPECT_EQ(thin->zone.right, 1);  // a quarter of a 5-unit blank
  eSimpString* row = eNewString(2);
  row->set(0, eNewPseudo('s', nullptr, 0));
  row->set(1, eNewPseudo('-', nullptr, 0));
  Sized(row);
  // Counts the dots drawn since the last call and then clears the log, so each count covers one
  // drawing.
  auto dots = [&] {
    int32_t n = 0;
    for (size_t at = port.log.find("dot("); at != std::string::npos; at = port.log.find("dot(", at + 1)) n++;
    port.log.clear();
    return n;
  };
  DrawExpr(Metrics, row, &port, 0, 0, 0, 0, 0, 0);
  EXPECT_EQ(dots(), 3);  // the ellipsis only: a blank is invisible
  DrawExpr(Metrics, row, &port, 1, 0, 0, 0, 0, 0);
  EXPECT_EQ(dots(), 4);  // with guides the blank shows as a dot
  delete hbar;
  delete thin;
  delete row;
}

// Number of live pictures: the duplicate hook adds one and the dispose hook takes one away, so
// zero at the end means each was released once.
int32_t gPictures = 0;
TEST_F(Sizing, ACopiedPictureIsItsOwnAndIsScaledToThePort) {
  ExprHooks().oDuplicateUFO = [](mUFO* u) {
    gPictures++;
    return reinterpret_cast<mUFO*>(new int32_t(*reinterpret_cast<int32_t*>(u)));
  };
  ExprHooks().oDisposeUFO = [](mUFO* u) {
    gPictures--;
    delete reinterpret_cast<int32_t*>(u);
  };
  eUFOs().info = [](mUFO* u, int32_t* w, int32_t* h, int32_t* d, int32_t* scale) {
    *w = *reinterpret_cast<int32_t*>(u);
    *h = 20;
    *d = 4;
    *scale = 32;
  };
  gPictures = 1;
  eSimpString* row = eNewStr1(eNewUFO(reinterpret_cast<mUFO*>(new int32_t(40)), nullptr, 0));
  eExpr* copy = row->dupExpr();
  EXPECT_EQ(gPictures, 2);
  EXPECT_NE(static_cast<eUFO*>(copy->get(0))->ufo, static_cast<eUFO*>(row->get(0))->ufo);
  // The original goes first, so the copy is measured with only its own picture left.
  delete row;
  Sized(copy);
  // The width is 40 * 16 / 32 = 20. The base is the height less the depth, 20 - 4 = 16, halved to
  // 8.
  EXPECT_EQ(copy->get(0)->zone.right, 20);  // 32 picture units per 16 points at 16
  EXPECT_EQ(copy->get(0)->zone.base, 8);
  delete copy;
  EXPECT_EQ(gPictures, 0);
  // These tables are outside what TearDown resets, and they must stay in place until the last
  // picture has been disposed of.
  eUFOs() = eUFOHooks{};
  ResetExprHooks();
}

TEST_F(Sizing, ACharacterIsSelectedOnceADragCrossesThreeEighths) {
  eSimpString* row = eNewStr1(eNewPseudo('-', nullptr, 0));
  eExpr* dots = row->get(0);
  // The item spans 0 to 80, so three eighths is 30 from the left edge and 50 when coming from the
  // right. Reaching 30 selects it and stopping at 20 does not; from 70, 60 falls short and 40 is
  // past.
  eWhere[0] = 0;
  eWhere[2] = 80;
  struct Case {
    int32_t anchor, current, from, to;
  } cases[] = {{10, 20, 0, 0}, {10, 30, 0, 1}, {70, 60, 1, 1}, {70, 40, 0, 1}};
  for (const Case& c : cases) {
    oPoint a = {c.anchor, 5}, b = {c.current, 5};
    esel s;
    dots->click(Metrics, &a, &b, &s);
    EXPECT_EQ(s.from, c.from) << c.anchor << "->" << c.current;
    EXPECT_EQ(s.to, c.to) << c.anchor << "->" << c.current;
  }
  delete row;
}

TEST(FunctionNames, TheListIsNeverLoadedSoNothingIsAFunction) {
  // This lookup has to come before InitFuncs, since the names are known only from then until
  // FreeFuncs.
  EXPECT_EQ(oCheckForMathSpeakFunction("sin"), 0);
  InitFuncs();
  EXPECT_EQ(oCheckForMathSpeakFunction("sin"), 1);
  EXPECT_EQ(oCheckForMathSpeakFunction("arccoth"), 1);
  EXPECT_EQ(oCheckForMathSpeakFunction("si"), 0);
  tsts s;
  ZeroTypeStyle(&s);
  eWord* w = eNewWord("xarcsin", 0, &s, 0);
  // The second argument is where the name must end. At 7 the longest match is "arcsin" with 6
  // letters, not "sin" with 3; at 4 the text is "xarc", which ends in no function name.
  EXPECT_EQ(MathTypeFuncLen(w, 7), 6);
  EXPECT_EQ(MathTypeFuncLen(w, 4), 0);
  delete w;
  FreeFuncs();
}

}  // namespace
