// The developer test mode on a notebook: the access code, random test data checked by plain
// arithmetic, the regression harness over small prepared theories, the resolution cycle and
// the memory report drawn into a recording palette pane.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <numeric>
#include <regex>
#include <string>
#include <vector>

#include "core/effects.h"
#include "core/errors.h"
#include "expr/error_obj.h"
#include "expr/kinds.h"
#include "expr/theories.h"
#include "expr/tree_ops.h"
#include "expr_text.h"
#include "notebook/commands.h"
#include "notebook/comments.h"
#include "commands/install_commands.h"
#include "notebook/manip_driver.h"
#include "notebook/notebook.h"
#include "notebook/selection.h"
#include "notebook/session.h"
#include "notebook/test_mode.h"
#include "notebook/undo.h"
#include "notebook_fixture.h"
#include "typeset/display_metrics.h"
#include "typeset/prefs.h"

namespace {

// F1 .. F15 as the host delivers them.
constexpr int32_t kF1 = 385;

class TestModeTest : public NotebookTest {
 protected:
  void SetUp() override {
    NotebookTest::SetUp();
    InstallCommandDispatch();
    InstallManipCommands();
    InstallComments();
    InstallTestMode();
    nb = NewActive(&view);
    UseEngineDefaults();
    beeps = 0;
    oEffects().beep = [this](int16_t) { ++beeps; };
    unsetenv("QUANTORA_TEST_CODE");
  }
  void TearDown() override {
    ZeroComment();
    ResetCommandRegistry();
    NotebookTest::TearDown();
  }
  static void Comment(const char* text) { AppendProp(NewComment(text, 0, 'c'), MainTheory); }
  static void Keys(const std::string& text) {
    for (char c : text) WorkingNotebook()->keystroke(static_cast<uint8_t>(c));
  }
  // The main theory's statements after the declarations: "kind infix" each.
  static std::string Tree() {
    std::string out;
    for (int32_t i = FirstProp(MainTheory); i < (*MainTheory)->count; ++i) {
      Obj** s = SubObj(MainTheory, i);
      if ((*s)->type == 'V') continue;
      out += (out.empty() ? "" : "; ") + std::string(1, static_cast<char>((*s)->type));
      if (IsEquation(s)) out += " " + ShowExpr(SubObj(s, 0));
    }
    return out;
  }
  static int16_t Run(int32_t n) {
    const int16_t code = oCatchError([n] { RunTest(n); });
    return code;
  }

  Notebook* nb = nullptr;
  TestView* view = nullptr;
  int32_t beeps = 0;
};

TEST_F(TestModeTest, TheAccessCodeSwitchesTheFKeysOverToTests) {
  const std::string code = TestAccessCode();
  ASSERT_EQ(code.size(), 9u);
  // Before the code the F-keys go to the dispatcher.
  EXPECT_FALSE(TestKeystrokeFilter(kF1));
  // One wrong letter in the middle: the mode stays off.
  std::string wrong = code;
  wrong[4] = wrong[4] == 'z' ? 'y' : 'z';
  for (char c : wrong) EXPECT_FALSE(TestKeystrokeFilter(static_cast<uint8_t>(c)));
  EXPECT_EQ(Session.testmode, 0);
  EXPECT_EQ(beeps, 0);
  // Typed again from its start: two beeps and the mode is on; the letters are never used up.
  for (char c : code) EXPECT_FALSE(TestKeystrokeFilter(static_cast<uint8_t>(c)));
  EXPECT_EQ(Session.testmode, 1);
  EXPECT_EQ(beeps, 2);
  // Now F1 (test 1) and the whole block are the mode's; numbers outside -5..12 do nothing.
  CompiledStatement("y");
  EXPECT_TRUE(TestKeystrokeFilter(kF1 + 30));
  EXPECT_TRUE(TestKeystrokeFilter(0x160));
  EXPECT_EQ(Tree(), "A y");
  EXPECT_FALSE(TestKeystrokeFilter(0x1A0));
}

TEST_F(TestModeTest, TheCodeIsASettingOfNineLowerCaseLetters) {
  const struct {
    const char* set;
    bool taken;
  } cases[] = {{"abcdefghi", true}, {"abcdefgh", false}, {"abcdefghij", false}, {"abcdEfghi", false}, {"", false}};
  const std::string standard = TestAccessCode();
  for (const auto& c : cases) {
    setenv("QUANTORA_TEST_CODE", c.set, 1);
    EXPECT_EQ(TestAccessCode(), c.taken ? std::string(c.set) : standard) << c.set;
  }
  setenv("QUANTORA_TEST_CODE", "abcdefghi", 1);
  for (char ch : std::string("abcdefghi")) TestKeystrokeFilter(static_cast<uint8_t>(ch));
  EXPECT_EQ(Session.testmode, 1);
}

TEST_F(TestModeTest, TypedLettersReachTheNotebookWithTheModeOffOrOn) {
  const std::string code = TestAccessCode();
  Keys(code);
  EXPECT_EQ(Session.testmode, 1);
  // The letters were typed into the notebook as usual.
  std::string typed = Tree();
  EXPECT_NE(typed.find(code.substr(0, 3)), std::string::npos) << typed;
}

// ---- random test data ----

// The integer value of an integer node (possibly negated).
bool IntOf(Obj** e, long long* v) {
  const std::string t = ShowExpr(e);
  char* end = nullptr;
  *v = std::strtoll(t.c_str(), &end, 10);
  return !t.empty() && *end == 0;
}

TEST_F(TestModeTest, TestOnePutsIntegersIntoTheSelectionUnjournalledAndRepeatably) {
  Obj** a = CompiledStatement("? + ?");
  Obj** sum = SubObj(a, 0);
  Select(SubObj(sum, 0), kWhole);
  Select(SubObj(sum, 1), kWhole);
  const int32_t journal = WorkingJournal()->nmods;
  Session.testSeed = kTestSeedStart;
  ASSERT_EQ(Run(1), 0);
  EXPECT_EQ(WorkingJournal()->nmods, journal);
  std::vector<long long> first;
  for (int32_t i = 0; i < 2; ++i) {
    Obj** part = WorkingSel()[i].obj;
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(WorkingSel()[i].where, kWhole);
    long long v = 0;
    EXPECT_TRUE(IntOf(part, &v)) << ShowExpr(part);
    first.push_back(v);
  }
  EXPECT_EQ(WorkingSel()[2].obj, nullptr);
  // From the same seed the same two come again.
  Session.testSeed = kTestSeedStart;
  ASSERT_EQ(Run(1), 0);
  long long v0 = 0, v1 = 0;
  IntOf(WorkingSel()[0].obj, &v0);
  IntOf(WorkingSel()[1].obj, &v1);
  EXPECT_EQ((std::vector<long long>{v0, v1}), first);
  // A statement selected whole keeps its place: its expression is what is replaced.
  ZeroTheSel();
  Select(a, kWhole);
  ASSERT_EQ(Run(1), 0);
  EXPECT_EQ(SubObj(MainTheory, (*a)->index), a);
  EXPECT_EQ(WorkingSel()[0].obj, SubObj(a, 0));
}

// "p/q" or "p" or "-p/q": numerator and denominator.
bool RationalOf(const std::string& t, long long* p, long long* q) {
  static const std::regex form(R"(^\(?(-?)\(?(\d+)\)?(?:/(\d+))?\)?$)");
  std::smatch m;
  if (!std::regex_match(t, m, form)) return false;
  *p = std::stoll(m[2]) * (m[1].length() ? -1 : 1);
  *q = m[3].matched ? std::stoll(m[3]) : 1;
  return true;
}

TEST_F(TestModeTest, RationalsComeInLowestTerms) {
  Obj** a = CompiledStatement("?");
  (void)a;
  Session.testSeed = 0.61803;
  for (int32_t draw = 0; draw < 60; ++draw) {
    Obj** r = nurat();
    const std::string t = ShowExpr(r);
    DisposeObj(r);
    long long p = 0, q = 0;
    ASSERT_TRUE(RationalOf(t, &p, &q)) << t;
    EXPECT_GT(q, 0) << t;
    EXPECT_EQ(std::gcd(p, q), p == 0 ? q : 1) << t;
    if (p == 0) {
      EXPECT_EQ(q, 1) << t;
    }
  }
}

TEST_F(TestModeTest, PolynomialsAreSimplifiedWithoutZeroTerms) {
  Session.testSeed = 0.1357;
  int32_t withX = 0;
  for (int32_t draw = 0; draw < 40; ++draw) {
    Obj** poly = nupoly();
    const std::string t = ShowExpr(poly);
    // Each term: a rational coefficient (or none) times x to a distinct power, never 0.
    std::vector<int32_t> powers;
    std::string rest;
    for (char c : t)
      if (c != ' ') rest += c;
    static const std::regex term(R"(^([+-]?)(\d+(?:/\d+)?)?\*?(x(?:\^(\d+))?)?)");
    std::smatch m;
    bool ok = true;
    while (!rest.empty()) {
      if (!std::regex_search(rest, m, term) || m.length(0) == 0) {
        ok = false;
        break;
      }
      if (m[2].matched && t != "0") {
        long long p = 0, q = 0;
        RationalOf(m[2].str(), &p, &q);
        EXPECT_NE(p, 0) << t;
        EXPECT_EQ(std::gcd(p, q), 1) << t;
      }
      const int32_t power = !m[3].matched ? 0 : m[4].matched ? std::stoi(m[4]) : 1;
      for (int32_t seen : powers) EXPECT_NE(seen, power) << t;
      powers.push_back(power);
      rest = m.suffix();
    }
    if (t == "0") {
      EXPECT_EQ(powers, std::vector<int32_t>{0});
    }
    if (powers.size() > 1 || (!powers.empty() && powers[0] > 0)) ++withX;
    EXPECT_TRUE(ok) << t;
    DisposeObj(poly);
  }
  EXPECT_GT(withX, 10);
}

// ---- the harness ----

TEST_F(TestModeTest, TheHarnessKeepsAPassingGroupsConclusion) {
  Comment("#Simplify");
  CompiledStatement("x + 0");
  CompiledStatement("x + 0 = x");
  const int32_t before = (*MainTheory)->count;
  ASSERT_EQ(Run(7), 0);
  EXPECT_EQ((*MainTheory)->count, before);
  EXPECT_EQ(Tree(), "Q; A x + 0; C x + 0 = x");
  EXPECT_EQ(WorkingSel()[0].obj, nullptr);
  EXPECT_EQ((*WorkingPrefs()).nextConstNumber, 100);
}

TEST_F(TestModeTest, TheHarnessRefusesWhatItCannotTest) {
  const struct {
    std::vector<const char*> comments;
    const char* expected;  // the statement after the assumption; null for none
    int16_t code;
    const char* shown;  // what the error shows
  } cases[] = {
      {{"#Simplify"}, "x + 0 = y", kErrTestFailed, "1"},
      {{"#Simplfy"}, "x + 0 = x", kErrUnknownManipulation, nullptr},
      {{"@Nograph"}, "x + 0 = x", kErrUnknownGraphKind, nullptr},
      // 16 letters whose first 15 name a manipulation: unknown, never cut to that name.
      {{"#IntegrateByUSubs"}, "x + 0 = x", kErrUnknownManipulation, nullptr},
      {{"#Simplify"}, nullptr, kErrTestFailed, "x + 0"},
      // The last directive counts.
      {{"#Nothing", "#Simplify"}, "x + 0 = x", 0, nullptr},
  };
  for (const auto& c : cases) {
    DeleteObj(MainTheory, FirstProp(MainTheory), (*MainTheory)->count);
    ZeroTheSel();
    for (const char* text : c.comments) Comment(text);
    CompiledStatement("x + 0");
    if (c.expected) CompiledStatement(c.expected);
    ResetErrorNObj();
    EXPECT_EQ(Run(7), c.code) << c.comments.back();
    if (c.shown) {
      ASSERT_NE(ErrorObj, nullptr);
      EXPECT_EQ(ShowExpr(IsEquation(ErrorObj) ? SubObj(ErrorObj, 0) : ErrorObj), c.shown);
    }
    ResetErrorNObj();
  }
}

TEST_F(TestModeTest, AGroupWithoutANameIsPassedOver) {
  // As in every new notebook: a plain assumption ends it, and no directive was given.
  CompiledStatement("x + 0");
  EXPECT_EQ(Run(7), 0);
  EXPECT_EQ(Tree(), "A x + 0");
  // An earlier group's name holds for the groups after it; a group without a statement after it
  // fails only then.
  Comment("#Simplify");
  CompiledStatement("y + 0");
  EXPECT_EQ(Run(7), kErrTestFailed);
  ResetErrorNObj();
}

TEST_F(TestModeTest, ParenthesesSwitchAutomaticSimplification) {
  Comment("(");
  EXPECT_EQ(Run(7), 0);
  EXPECT_EQ(WorkingPrefs()->autoSimplify, 0);
  EXPECT_EQ(nb->changed, 1);
  Comment(")");
  EXPECT_EQ(Run(7), 0);
  EXPECT_EQ(WorkingPrefs()->autoSimplify, 1);
}

// ---- resolution and memory ----

TEST_F(TestModeTest, TestEightCyclesTheScreensUnitsAndResizesEveryNotebook) {
  TestView* other = nullptr;
  NewActive(&other);
  const struct {
    int32_t sixteen, one;
  } expected[] = {{22, 1}, {67, 4}, {16, 1}};
  for (const auto& e : expected) {
    rec.Clear();
    ASSERT_EQ(Run(8), 0);
    EXPECT_EQ(Metrics.style.oScreenSixteenPoints, e.sixteen);
    EXPECT_EQ(Metrics.style.oScreenOnePoint, e.one);
    // Both notebooks' views were invalidated whole.
    EXPECT_GE(rec.Of("invalidate all").size(), 2u);
  }
}

// A palette pane that keeps what is drawn into it.
class RecordingPane : public TestView {
 public:
  void drawString(const char* text, int32_t, int32_t h, int32_t v) override {
    lines.push_back(std::to_string(h) + " " + std::to_string(v) + " " + text);
  }
  void eraseZone(const oZone*) override { lines.clear(); }
  std::vector<std::string> lines;
};

int32_t CountBelow(Obj** o) {
  int32_t n = 0;
  for (int32_t i = FirstSubObj(o); i < (*o)->count; ++i)
    if (Obj** c = SubObj(o, i)) n += 1 + CountBelow(c);
  return n;
}

TEST_F(TestModeTest, TheMemoryReportDrawsThreeLinesIntoThePalettePane) {
  CompiledStatement("x + 1 = y");
  CompiledStatement("2*x");
  RecordingPane pane;
  // Without the palette nothing is drawn.
  ASSERT_EQ(Run(11), 0);
  EXPECT_EQ(Session.omind, 0);
  NotebookHooks().PalettePane = [&pane] { return static_cast<oPane*>(&pane); };
  ASSERT_EQ(Run(11), 0);
  ASSERT_EQ(pane.lines.size(), 3u);
  long long free1 = 0, purge = 0, total1 = 0, consumed = 0;
  ASSERT_EQ(std::sscanf(pane.lines[0].c_str(), "10 15 %lld free by, %lld purgeable by, %lld total (consumed/leaked: %lld).",
                        &free1, &purge, &total1, &consumed),
            4)
      << pane.lines[0];
  EXPECT_EQ(total1, free1 + purge);
  EXPECT_EQ(pane.lines[1].rfind("10 30 ", 0), 0u) << pane.lines[1];
  int32_t count = 0;
  long long bytes = 0, average = 0;
  ASSERT_EQ(std::sscanf(pane.lines[2].c_str(), "10 45 Top notebook: %d obj's, totalling %lld bytes (%lld avg each).",
                        &count, &bytes, &average),
            3)
      << pane.lines[2];
  EXPECT_EQ(count, CountBelow(MainTheory) + 1);
  EXPECT_EQ(average, bytes / count);
  EXPECT_GT(bytes, 8LL * count);
  // Test 5 keeps 100,000 bytes: the next report counts them as consumed.
  ASSERT_EQ(Run(5), 0);
  ASSERT_EQ(Run(-2), 0);
  long long free2 = 0, total2 = 0;
  ASSERT_EQ(std::sscanf(pane.lines[0].c_str(), "10 15 %lld free by, %lld purgeable by, %lld total (consumed/leaked: %lld).",
                        &free2, &purge, &total2, &consumed),
            4);
  EXPECT_EQ(consumed, total1 - total2);
  EXPECT_GE(consumed, 100000);
  EXPECT_EQ(Session.omind, 2);
}

TEST_F(TestModeTest, OtherActionsSetTheirSwitches) {
  ASSERT_EQ(Run(6), 0);
  EXPECT_EQ(Session.sCanTake, 1);
  WorkingPrefs()->palette = 3;
  ASSERT_EQ(Run(-1), 0);
  EXPECT_EQ(WorkingPrefs()->palette, 1);
  EXPECT_EQ(nb->changed, 1);
  // Outside -5..12 nothing happens.
  for (int32_t n : {-16, -6, 13, 31}) EXPECT_EQ(Run(n), 0);
  // Test -5 makes its long-named file in the working folder, leaving an existing one's bytes.
  char folder[] = "/tmp/test-mode-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  char was[4096];
  ASSERT_NE(getcwd(was, sizeof was), nullptr);
  ASSERT_EQ(chdir(folder), 0);
  const char* name = "this file name is much longer than 32 chars";
  EXPECT_EQ(Run(-5), 0);
  std::FILE* f = std::fopen(name, "ab");
  ASSERT_NE(f, nullptr);
  std::fputs("kept", f);
  std::fclose(f);
  EXPECT_EQ(Run(-5), 0);
  f = std::fopen(name, "rb");
  char text[8] = {};
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(std::fread(text, 1, 7, f), 4u);
  std::fclose(f);
  std::remove(name);
  EXPECT_EQ(chdir(was), 0);
  rmdir(folder);
}

}  // namespace
