// The keystroke table, the character maps and the road of a code from a key to the per-kind
// key handlers (recorded by doubles), with document commands and errors.
#include <cstdio>
#include <string>
#include <vector>

#include "core/effects.h"
#include "expr/handlers.h"
#include "expr/leaves.h"
#include "expr/theory_hooks.h"
#include "expr/theories.h"
#include "expr/tree_ops.h"
#include "expr_text.h"
#include "notebook/commands.h"
#include "commands/install_commands.h"
#include "notebook/keystrokes.h"
#include "notebook/notebook.h"
#include "notebook/session.h"
#include "notebook/test_mode.h"
#include "notebook/undo.h"
#include "notebook_fixture.h"
#include "typeset/display_metrics.h"

namespace {

// Keys index a table running from 0 to 2047, and a result of 0 means no command, which is also
// what -1 and 2048 outside it give. A plain character is its byte under 0x0F00: 97 is 0x61 and
// gives 0x0F61, and 300 is 0x12C and gives 0x0F2C from its low byte.
TEST(KeystrokeTable, TranslateChar) {
  InitKeystrokeTable();
  const struct {
    int32_t key;
    int32_t code;
  } cases[] = {
      {97, 0x0F61},   {8, 0},         {130, 0x6128},  {140, 0x1261},  {264, 0x6602},
      {284, 0x6310},  {285, 0x6311},  {286, 0x6312},  {287, 0x6313},  {561, 0x7001},
      {1755, 0x6340}, {-1, 0},        {2048, 0},      {300, 0x0F2C},  {255, 0},
      {560, 0x7004},  {569, 0x7005},  {2047, 0},      {269, 0x6641},  {736, 0x7547},
  };
  for (const auto& c : cases) EXPECT_EQ(TranslateChar(c.key), c.code) << "key " << c.key;
}

TEST(KeystrokeTable, RewritesStayInsideTheTable) {
  InitKeystrokeTable();
  // Storing 0 turns a key off, so 269 has no command until the table is built again below.
  SetKeyCommand(269, 0);
  SetKeyCommand(2048, 0x6641);  // ignored
  SetKeyCommand(-5, 0x6641);
  EXPECT_EQ(TranslateChar(269), 0);
  MassagePrefs('r');
  EXPECT_EQ(TranslateChar(140), 0x1261);
  // With 'j' the key 140, which is 0x8C, becomes the plain character code 0x0F8C in place of the
  // symbol code 0x1261.
  MassagePrefs('j');
  EXPECT_EQ(TranslateChar(140), 0x0F8C);
  EXPECT_EQ(TranslateChar(8), 0);  // control characters stay
  // Building the table again brings back the default for 269 that was cleared above.
  InitKeystrokeTable();
  EXPECT_EQ(TranslateChar(269), 0x6641);
}

TEST(CharacterMaps, Lookups) {
  // The maps return char, which may be signed. Without the cast 0x8C could compare as -116 and
  // never equal the expected value.
  EXPECT_EQ(static_cast<uint8_t>(SymbolToVorn('a')), 0x8C);
  EXPECT_EQ(static_cast<uint8_t>(SymbolToVorn(static_cast<char>(0xDB))), 0x83);
  EXPECT_EQ(SymbolToVorn('!'), 0);
  EXPECT_EQ(VornToSymbol(static_cast<char>(0x8C)), 'a');
  // The first pair wins: 0xB4 is both a first and a second byte.
  EXPECT_EQ(static_cast<uint8_t>(SymbolToVorn(static_cast<char>(0xB4))), 0x84);
  EXPECT_EQ(VornToSymbol(static_cast<char>(0xB4)), 'y');
  EXPECT_EQ(static_cast<uint8_t>(ApostropheToVorn('a')), 0x8C);
  EXPECT_EQ(static_cast<uint8_t>(ApostropheToVorn('C')), 0x85);
  EXPECT_EQ(ApostropheToVorn('\''), '\'');
  // A result of 0 says the character has no special form; the text converters then leave the
  // apostrophe standing, as in "x'1".
  EXPECT_EQ(ApostropheToVorn('1'), 0);
  EXPECT_EQ(VornToApostrophe(static_cast<char>(0x85)), 'C');
  EXPECT_EQ(VornToApostrophe('\''), '\'');
}

TEST(CharacterMaps, NamesInTypedFormAndBack) {
  const std::string alpha(1, static_cast<char>(0x8C));
  const struct {
    std::string vorn, typed;
  } cases[] = {
      {"arctan", "arctan"},           // plain letters are never turned into special ones
      {alpha, "'a"},                  // a special letter becomes its apostrophe pair
      {"x" + alpha + "1", "x'a1"},
      {"x'1", "x'1"},                 // an apostrophe before a character without a special form
  };
  // Each row is checked in both directions, so a name must survive the round trip unchanged.
  for (const auto& c : cases) {
    EXPECT_EQ(VornToApostropheText(c.vorn), c.typed) << c.typed;
    EXPECT_EQ(ApostropheToVornText(c.typed), c.vorn) << c.typed;
  }
  EXPECT_EQ(ApostropheToVornText("x'"), "x'");  // a trailing apostrophe stays
}

TEST(CharacterMaps, OpFunctionList) {
  const OpFunctionRow* limit = FindOpFunction("LimitP");
  ASSERT_NE(limit, nullptr);
  EXPECT_EQ(limit->kind, 'l');
  EXPECT_EQ(limit->slots, 4);
  EXPECT_EQ(FindOpFunction("sqrt")->kind, '%');
  EXPECT_EQ(FindOpFunction("Sqrt"), nullptr);  // names match exactly
  EXPECT_EQ(FindOpFunction(""), nullptr);
}

// What the handler doubles saw.
struct Seen {
  // One entry for each handler call, in call order: the kind of the selected node, the code in
  // hex, then "kb" and Session.FromKeyboard.
  std::vector<std::string> calls;
};
// The handlers take no context argument, so they reach the running test's log through this
// pointer. It is set in SetUp and null outside a test, so a handler may only run in between.
Seen* gSeen = nullptr;

// Leaves the tree and the selection alone, so a test can send many codes to the same placeholder.
// pair->obj must point to a live node.
void RecordingHandler(Sel* pair, int32_t code) {
  char buf[96];
  std::snprintf(buf, sizeof buf, "%c 0x%X kb%d", (*pair->obj)->type, static_cast<unsigned>(code),
                Session.FromKeyboard);
  gSeen->calls.push_back(buf);
}

// Fills a placeholder with the typed letter, journalled when the user types.
void FillingHandler(Sel* pair, int32_t code) {
  // Logged first, while the node is still the placeholder; after SetMe the recorded kind would no
  // longer be that of the node that took the key.
  RecordingHandler(pair, code);
  if (code < 'a' || code > 'z') return;
  Obj** obj = pair->obj;
  // The parent's slot has to be journalled before SetMe changes it, or undo would have no
  // placeholder to put back. With FromKeyboard at 0 nothing is journalled.
  if (Session.FromKeyboard) UndoSave((*obj)->parent, (*obj)->index);
  char name[2] = {static_cast<char>(code), 0};
  Obj** sym = ReadExpr(name);
  SetMe(obj, sym);
  Select(sym, kCaretAfter);
}

// Runs the real command dispatcher against recording handlers for the kinds '?', apostrophe and
// 'A', and collects alert codes in a vector, so a test can follow a code from tUserCommand or a
// keystroke to its handler or its error.
class CommandsTest : public NotebookTest {
 protected:
  void SetUp() override {
    NotebookTest::SetUp();
    gSeen = &seen;
    InstallCommandDispatch();
    nb = NewActive();
    KeyMsg.Register('?', RecordingHandler);
    KeyMsg.Register('\'', RecordingHandler);
    KeyMsg.Register('A', RecordingHandler);
    Metrics.dIconSize = 0;
    // Returns 1 as the answer to the alert, so errors end without waiting for a user.
    oEffects().alert = [this](int16_t, int16_t code, const char*) {
      alerts.push_back(code);
      return int16_t{1};
    };
  }
  void TearDown() override {
    ResetCommandRegistry();
    // The handlers are unregistered before gSeen is cleared, since a recording handler called with
    // a null log would crash.
    KeyMsg.Reset();
    gSeen = nullptr;
    NotebookTest::TearDown();
  }
  // Appends a statement to the main theory and reads its expression into child 0. The expression
  // is read with MainTheory as its context.
  Obj** Stmt(const char* text) {
    Obj** s = NewTestStatement('A', 0);
    AppendProp(s, MainTheory);
    SetObj(s, 0, ReadExpr(text, ExprReadOptions{false, MainTheory}));
    return s;
  }
  // Joins the expressions of the theory's statements with "; ", starting at the first child
  // position for kind 'M'. A theory without statements gives an empty string.
  std::string Statements() {
    std::string out;
    for (int32_t i = FirstSubObjType('M'); i < (*MainTheory)->count; ++i) {
      out += (out.empty() ? "" : "; ") + ShowExpr(SubObj(SubObj(MainTheory, i), 0));
    }
    return out;
  }

  Seen seen;
  Notebook* nb = nullptr;
  std::vector<int16_t> alerts;
};

// A 0x12xx code has its low byte looked up in the symbol map: 0x1261 holds 'a', which maps to
// 0x8C. Without an entry the handler gets the whole code, not just the low byte.
TEST_F(CommandsTest, SymbolCodesReachTheHandlersMapped) {
  Obj** s = Stmt("x + ?");
  Obj** unk = SubObj(SubObj(s, 0), 1);
  const struct {
    int32_t code;
    const char* seen;
  } cases[] = {
      {0x1261, "? 0x8C kb1"},   // alpha
      {0x1201, "? 0x1201 kb1"}, // no map entry: unchanged
      {0x0F61, "? 0x61 kb1"},
      {0x4700 + '+', "? 0x2B kb1"},
      {0x5330, "? 0x65 kb1"},
      {0x5322, "? 0x80 kb1"},
      {0x4202, "? 0x5E kb1"},
  };
  for (const auto& c : cases) {
    // Cleared in each round so that the size check proves one call for one code.
    seen.calls.clear();
    Select(unk, kWhole);
    tUserCommand(c.code);
    ASSERT_EQ(seen.calls.size(), 1u) << std::hex << c.code;
    EXPECT_EQ(seen.calls[0], c.seen);
  }
  EXPECT_TRUE(alerts.empty());
}

TEST_F(CommandsTest, KeyWithoutCommandScrollsTheSelectionIntoView) {
  TestView* view = nullptr;
  Session.reset();
  // The notebook is made anew because this test needs its view, which SetUp did not ask for.
  nb = NewActive(&view);
  Session.ActiveNBView = view;
  view->visible = oZone{0, 2000, 400, 2300, 0, 0};  // scrolled far below the statement
  Obj** s = Stmt("y");
  Select(SubObj(s, 0), kWhole);
  nb->prefs.keyCommands[0] = 0;  // Return does nothing in this notebook
  // Drops what the setup recorded, so a "panorama" entry can only come from the keystroke.
  rec.Clear();
  nb->keystroke(269);
  EXPECT_TRUE(seen.calls.empty());
  EXPECT_EQ(Statements(), "y");
  EXPECT_EQ(WorkingSel()[0].obj, SubObj(s, 0));
  EXPECT_FALSE(rec.Of("panorama").empty()) << "the selection is brought into view";
  Session.ActiveNBView = nullptr;
}

// Three selected placeholders are typed as keyboard input and journalled one by one, yet a single
// DoUndo takes all three back. With four the handler sees FromKeyboard 0, so FillingHandler skips
// UndoSave and the journal stays empty.
TEST_F(CommandsTest, FourSelectedPartsAreTypedWithoutJournal) {
  for (int32_t n : {3, 4}) {
    SCOPED_TRACE(n);
    seen.calls.clear();
    // Empties the journal so that nmods counts this round's changes alone.
    ResetUndo();
    Obj** s = Stmt(n == 3 ? "? + ? + ?" : "? + ? + ? + ?");
    Obj** args = SubObj(s, 0);
    KeyMsg.Register('?', FillingHandler);
    ZeroTheSel();
    // Select adds to the selection, which is why it is emptied just before the loop.
    for (int32_t i = 0; i < n; ++i) Select(SubObj(args, i), kWhole);
    tUserCommand(0x0F61);
    EXPECT_EQ(ShowExpr(SubObj(s, 0)), n == 3 ? "a + a + a" : "a + a + a + a");
    ASSERT_EQ(seen.calls.size(), static_cast<size_t>(n));
    EXPECT_EQ(seen.calls[0], n == 3 ? "? 0x61 kb1" : "? 0x61 kb0");
    if (n == 3) {
      EXPECT_EQ(WorkingJournal()->nmods, 3);
      DoUndo();
      EXPECT_EQ(ShowExpr(SubObj(s, 0)), "? + ? + ?");
    } else {
      EXPECT_EQ(WorkingJournal()->nmods, 0) << "nothing to undo";
    }
  }
}

TEST_F(CommandsTest, DeletingTwoEmptyPlaceholdersOfOneParentIsRefused) {
  Obj** s = Stmt("?*? + ?");
  // The sum is child 0 of the statement and the product is child 0 of the sum, so both selected
  // placeholders share the product as parent.
  Obj** product = SubObj(SubObj(s, 0), 0);
  Select(SubObj(product, 0), kWhole);
  Select(SubObj(product, 1), kWhole);
  tUserCommand(0x6602);
  EXPECT_EQ(alerts, std::vector<int16_t>{13328});
  EXPECT_TRUE(seen.calls.empty());
  EXPECT_EQ(ShowExpr(SubObj(s, 0)), "?*? + ?");
  EXPECT_NE(WorkingSel()[1].obj, nullptr) << "the selection stays";
  // Placeholders of different parents may go.
  ZeroTheSel();
  Select(SubObj(product, 0), kWhole);
  // This placeholder hangs directly under the sum, while the other one is under the product.
  Select(SubObj(SubObj(s, 0), 1), kWhole);
  tUserCommand(0x6602);
  EXPECT_EQ(seen.calls.size(), 2u);
}

TEST_F(CommandsTest, TypingIntoNothingStartsAStatement) {
  tUserCommand(0x0F62);
  // The new statement still shows "?" because RecordingHandler only logs the letter.
  EXPECT_EQ(Statements(), "?");
  ASSERT_EQ(seen.calls.size(), 1u);
  EXPECT_EQ(seen.calls[0], "? 0x62 kb1");
  // With Return making comments, typing into nothing starts a comment.
  std::vector<std::string> comment;
  RegisterCommand("DoNewComment", [&](CommandContext& ctx) {
    const int32_t c = ctx.code(); comment.push_back("new " + std::string(1, static_cast<char>(c))); return 0; });
  RegisterCommand("KeyComment", [&](CommandContext& ctx) {
    const int32_t c = ctx.code(); comment.push_back("key " + std::to_string(c)); return 0; });
  WorkingPrefs()->keyCommands[0] = 0x6642;
  ZeroTheSel();
  tUserCommand(0x0F62);
  // DoNewComment gets the letter 'c' and not the typed key; the typed 'b' follows through
  // KeyComment as 98, which is 0x62.
  EXPECT_EQ(comment, (std::vector<std::string>{"new c", "key 98"}));
  EXPECT_EQ(Statements(), "?");
}

TEST_F(CommandsTest, ErrorsAreShownOnceAndTheSelectionShownAgain) {
  Obj** s = Stmt("x");
  Select(SubObj(s, 0), kWhole);
  HiliteSel(1);
  // Starts at 1 so that the 0 expected below can only have been stored by the alert.
  uint8_t shownDuringAlert = 1;
  oEffects().alert = [&](int16_t, int16_t code, const char*) {
    alerts.push_back(code);
    shownDuringAlert = WorkingHilite().on;
    return int16_t{1};
  };
  tUserCommand(0x7001);  // Simplify: nobody registered it
  EXPECT_EQ(alerts, std::vector<int16_t>{13134});
  EXPECT_EQ(shownDuringAlert, 0) << "the highlight is hidden while the command runs";
  EXPECT_EQ(WorkingHilite().on, 1) << "and shown again after the error";
  EXPECT_EQ(WorkingSel()[0].obj, SubObj(s, 0));
  int32_t simplified = 0;
  RegisterCommand("DoSimplify", [&](CommandContext&) { ++simplified; return 0; });
  tUserCommand(0x7001);
  EXPECT_EQ(simplified, 1);
  // Still the one alert from before: once DoSimplify is registered, the same code runs without an
  // error.
  EXPECT_EQ(alerts.size(), 1u);
  // Apply mode leaves on an error.
  int32_t stopped = 0;
  RegisterCommand("StopApplying", [&](CommandContext&) { ++stopped; return 0; });
  tUserCommand(0x7002);
  EXPECT_EQ(stopped, 1);
}

TEST_F(CommandsTest, DocumentCommandsAndComments) {
  uint8_t before = WorkingPrefs()->autoSimplify;
  tUserCommand(0x6208);
  EXPECT_NE(WorkingPrefs()->autoSimplify, before);
  int32_t precision = -1;
  RegisterCommand("DoSetPrecision", [&](CommandContext& ctx) {
    const int32_t c = ctx.code(); precision = c; return 0; });
  tUserCommand(0x754A);
  // The precision comes out of the code itself: 0x754A is 10 above 0x7540.
  EXPECT_EQ(precision, 10);
  // While a comment is edited the code goes to it unconverted.
  Obj** s = Stmt("x");
  std::vector<int32_t> keyed;
  RegisterCommand("KeyComment", [&](CommandContext& ctx) {
    const int32_t c = ctx.code(); keyed.push_back(c); return 0; });
  // A non-null result marks a comment as being edited. The same 0x4202 reaches a placeholder's
  // handler as 0x5E when no comment is open.
  NotebookHooks().theComment = [s] { return s; };
  tUserCommand(0x4202);
  EXPECT_EQ(keyed, std::vector<int32_t>{0x4202});
  EXPECT_TRUE(seen.calls.empty());
}

TEST_F(CommandsTest, TheTestModeSeesEveryKeyBeforeTheDispatcher) {
  InstallTestMode();
  Obj** s = Stmt("?");
  Select(SubObj(s, 0), kWhole);
  // F1 before the access code is Undo, with nothing to undo.
  nb->keystroke(385);
  EXPECT_EQ(Statements(), "?");
  // The code's letters go on to the key handlers.
  for (char c : TestAccessCode()) nb->keystroke(static_cast<uint8_t>(c));
  // The recording handler leaves the placeholder selected, so every letter of the code finds it
  // and is logged.
  EXPECT_EQ(seen.calls.size(), 9u);
  EXPECT_EQ(Session.testmode, 1);
  // Now F1 is test 1: an integer replaces the selected placeholder, and no handler saw the key.
  seen.calls.clear();
  ZeroTheSel();
  Select(SubObj(s, 0), kWhole);
  nb->keystroke(385);
  EXPECT_TRUE(seen.calls.empty());
  // Looks for a digit only, so the check does not depend on which integer the test puts in.
  EXPECT_NE(Statements().find_first_of("0123456789"), std::string::npos) << Statements();
}

}  // namespace
