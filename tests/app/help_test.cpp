// Web help addresses, the pause between example steps on the virtual clock, the settings
// bracket, and the guided examples' scripts run with recording actions.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "algebra/simplify.h"
#include "app/guided_examples.h"
#include "app/help_pages.h"
#include "app/web_help.h"
#include "core/effects.h"
#include "core/errors.h"
#include "core/program_folders.h"
#include "core/resources.h"
#include "notebook/command_registry.h"
#include "notebook/notebook.h"
#include "notebook/session.h"
#include "platform/busy.h"
#include "platform/dialog_engine.h"
#include "platform/dialog_templates.h"
#include "platform/graphics.h"
#include "platform/host/headless/headless_host.h"
#include "shipped_resources.h"

namespace {

namespace fs = std::filesystem;

// Runs the help code against a headless host, with the clock taken from the host's tick count and
// alerts captured in a vector. The Help fixture builds that world before a test and takes it down
// afterwards: host first, then resources, a private data folder and the replaced effects. Tests
// steer the code by advancing the host or queueing events, then look at return values and global
// settings. The Examples fixture adds a second layer: it swaps the example actions for recorders,
// so a guided script leaves a list of strings in log instead of touching a notebook or dialog. Its
// stopAt and cancelInPause fields choose how a run ends.
class Help : public ::testing::Test {
 protected:
  void SetUp() override {
    auto h = std::make_unique<oHeadlessHost>();
    // The raw pointer has to be taken before the move, because h is empty afterwards; the tests go
    // on using host to post events and advance the clock.
    host = h.get();
    oSetHost(std::move(h));
    LoadShippedResources();
    // A data folder whose path holds a blank, so file addresses must escape it.
    char pattern[] = "/tmp/quantora help XXXXXX";
    // mkdtemp writes the unique suffix over the six X's in place, so pattern has to be a writable
    // array and not a string literal.
    data = mkdtemp(pattern);
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    oSetShippedDataFolder(QUANTORA_SOURCE_DIR "/resources");
    // Sixty ticks make a second and the division drops the rest: tick 59 still reads 1000, tick 60
    // reads 1001.
    oEffects().now = [this] { return static_cast<time_t>(1000 + host->tickCount() / 60); };
    oEffects().breath = [] { mTakeABreath(); };
    oEffects().alert = [this](int16_t dialog, int16_t code, const char*) -> int16_t {
      // Dialog and code are packed into one number, so a test can compare both at once: dialog 804
      // with code 13373 becomes 80413373.
      alerts.push_back(dialog * 100000 + code);
      return 1;
    };
    mWeAreInFront = 1;
    mUserAnxious = 0;
  }
  void TearDown() override {
    ResetExampleActions();
    ResetCommandRegistry();
    // The replaced effects capture this fixture, so they must not outlive it.
    oResetEffects();
    oSetShippedDataFolder("");
    unsetenv("XDG_DATA_HOME");
    fs::remove_all(data);
    mUserAnxious = 0;
  }
  void post(oHostEvent::Kind kind, int32_t modifiers = 0, uint32_t keyval = 0) {
    oHostEvent e{};
    e.kind = kind;
    e.modifiers = modifiers;
    e.keyval = keyval;
    e.when = host->tickCount();
    host->postEvent(e);
  }
  oHeadlessHost* host = nullptr;
  std::string data;
  std::vector<int32_t> alerts;
};

TEST_F(Help, TopicsOpenTheLocalPageElseTheWebPage) {
  // The last six characters of data are mkdtemp's suffix, the one part of the path that differs
  // between runs; the rest is spelled out with its blanks already escaped as %20.
  const std::string local = "file:///tmp/quantora%20help%20" + data.substr(data.size() - 6) +
                            "/Quantora/askzoral/faq/index.html";
  EXPECT_EQ(oHelpTopicURI("faq"), local);
  ASSERT_TRUE(fs::exists(data + "/Quantora/askzoral/faq/index.html"));  // copied on first use
  // A missing page still opens there: the browser says that it is missing.
  fs::remove(data + "/Quantora/askzoral/faq/index.html");
  EXPECT_EQ(oHelpTopicURI("faq"), local);
  // Without the folder (and no shipped copy to restore it) the web page of the topic.
  fs::remove_all(data + "/Quantora/askzoral");
  // The shipped folder must point nowhere before the next call, or the folder just deleted could
  // be copied in again as on first use.
  oSetShippedDataFolder(data + "/no such folder");
  EXPECT_EQ(oHelpTopicURI("faq"), "https://www.quantora.example/3.0/?type=faq&lang=en&ver=3.0.0__U1_");
  // A topic that is not a plain word never reaches an address.
  for (const char* bad : {"faq&x=1", "../etc", "", "a b"})
    EXPECT_NE(oCatchError([&] { oHelpTopicURI(bad); }), 0) << bad;
}

TEST_F(Help, AnAddressTheDesktopCannotOpenIsShownToTheUser) {
  std::vector<std::string> opened;
  // Recording the address and reporting success keeps the test from starting a browser.
  oEffects().openURI = [&](const std::string& uri) {
    opened.push_back(uri);
    return true;
  };
  EXPECT_EQ(oSurfQuantora("support"), 0);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_NE(opened[0].find("/askzoral/support/index.html"), std::string::npos);
  // Only the program's own kinds of address go to xdg-open.
  for (const char* uri : {"http://x.example/", "javascript:alert(1)", "-h", "file:relative", "ftp://x"})
    EXPECT_FALSE(oSpawnXdgOpenURI(uri)) << uri;
}

TEST_F(Help, LanguageCategories) {
  // The one-letter code "e" is included to show that a code of the wrong length still gets a
  // category, the same 'w' as "de".
  const struct {
    const char* code;
    char category;
  } cases[] = {{"en", 'r'}, {"de", 'w'}, {"ja", 'j'}, {"ru", 'x'}, {"zz", 'w'},
               {"ko", 'a'}, {"ms", 'r'}, {"qb", 'w'}, {"sl", 'x'}, {"e", 'w'}};
  for (const auto& c : cases) EXPECT_EQ(LanguageCategoryOf(c.code), c.category) << c.code;
  EXPECT_EQ(oGetLanguageCategory(), 'r');  // the shipped interface language is en
}

TEST_F(Help, APauseLastsMoreThanTwoAndAtMostThreeSecondsOfTheClock) {
  for (int32_t offset : {0, 1, 30, 59}) {
    host->advance(static_cast<uint32_t>(offset));
    const time_t start = oEffects().now();
    const uint32_t ticks = host->tickCount();
    DoWait();
    // Whole seconds are compared, so the ticks needed depend on where in a second the pause
    // starts. From the first tick of a second, three seconds on is 180 ticks; from tick 59 of it,
    // 121. Hence the bounds of more than 120 and at most 180.
    EXPECT_EQ(oEffects().now() - start, 3) << offset;
    EXPECT_GT(host->tickCount() - ticks, 120u) << offset;
    EXPECT_LE(host->tickCount() - ticks, 180u) << offset;
  }
}

TEST_F(Help, AClickEndsThisPauseAndEveryLaterOneUntilTheNextEventFetch) {
  // A single click is queued for all three pauses; the later two are cut short by the state it
  // leaves behind, seen in mUserAnxious at the end.
  post(oHostEvent::MouseDown);
  for (int i = 0; i < 3; ++i) {
    const uint32_t ticks = host->tickCount();
    DoWait();
    EXPECT_LE(host->tickCount() - ticks, 1u) << i;
  }
  EXPECT_EQ(mUserAnxious, 1);
}

TEST_F(Help, ControlPeriodInAPauseCancels) {
  post(oHostEvent::KeyDown, kModCommand, '.');
  EXPECT_EQ(oCatchError([] { DoWait(); }), kErrCancel);
}

TEST_F(Help, AHelpPageWithNoNotebookGivesBackSimplificationAndTypedMath) {
  ASSERT_EQ(WorkingNotebook(), nullptr);
  struct Case {
    int32_t (*page)(CommandContext&);
    int16_t item;  // the item that ends it: continue, or 994's stop
  } const cases[] = {{DoCustomizeNewNotebook, 8}, {DoCustomizeNewNotebook, 9}, {DoCustomizeStarterLibrary, 5},
                     {DoSecretKeystrokes, 8},     {DoTypingFunctionNames, 3},  {DoContextualMenus, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    // Both settings start opposite to what the page runs with, so a page that failed to change
    // them, or to put them back, would be noticed.
    AutoSimplifyMode = 1;
    Session.Fortranish = 0;
    // Starts false so that a page which never reaches the waiting hook fails the test.
    bool bracketed = false;
    // Once the page is open and waiting: look at the settings it runs with, then end it.
    oDialogEngineHooks().noEvent = [&] {
      bracketed = AutoSimplifyMode == 0 && Session.Fortranish == 1 && WorkingPrefs() == nullptr;
      oHostEvent e{};
      e.kind = oHostEvent::DialogItem;
      // The window is looked up inside the hook because it belongs to the page that is open at
      // that moment.
      e.window = mDialogWindow->id;
      e.key = static_cast<uint32_t>(c.item);
      e.when = host->tickCount();
      host->postEvent(e);
    };
    CommandContext none;
    c.page(none);
    EXPECT_TRUE(bracketed);
    EXPECT_EQ(AutoSimplifyMode, 1);
    EXPECT_EQ(Session.Fortranish, 0);
    EXPECT_EQ(WorkingPrefs(), nullptr);
  }
  // The hook refers to variables of the finished loop, so it is removed before another dialog
  // could call it.
  oDialogEngineHooks().noEvent = nullptr;
}

// ---- the guided examples, with recording actions ----

class Examples : public Help {
 protected:
  void SetUp() override {
    // The base set-up comes first; the recorders then replace the example actions, which TearDown
    // resets.
    Help::SetUp();
    oExampleActions& a = ExampleActions();
    a.newNotebook = [this] { log.push_back("notebook"); };
    a.page = [this](int16_t id) {
      log.push_back("page " + std::to_string(id));
      // Zero stands for the user stopping. The default stopAt of 0 matches no page, since page
      // numbers start at 856.
      return stopAt == id ? 0 : 1;
    };
    a.pause = [this] {
      // The pause is logged before the error is raised, so a cancelled pause still leaves its
      // mark.
      log.push_back("~");
      if (cancelInPause) oError(kErrCancel);
    };
    a.command = [this](int32_t code) {
      char text[16];
      // Codes below 0x100 are logged as a quoted character, larger ones as four hex digits, so
      // typed keys and menu commands read differently in the log.
      snprintf(text, sizeof text, code < 0x100 ? "'%c'" : "0x%04x", code);
      log.push_back(text);
    };
    a.call = [this](const std::string& name, int32_t, int32_t) { log.push_back(name); };
  }
  // Registers a stand-in for each command the example calls.
  void registerCalls(const oGuidedExample& e) {
    for (const std::string& name : ExampleMissing(e))
      RegisterCommand(name.c_str(), [](CommandContext&) { return 0; });
  }
  std::vector<std::string> log;
  int16_t stopAt = 0;
  bool cancelInPause = false;
};

TEST_F(Examples, TypingAnEquationSendsItsStepsWithAPauseBetweenEachTwo) {
  const oGuidedExample* a1 = GuidedExample("A1");
  ASSERT_NE(a1, nullptr);
  EXPECT_EQ(RunGuidedExample(*a1), 1);
  // The typed characters spell y=x^2, with pages 856 to 861 between them, and a pause follows the
  // last character too.
  const std::vector<std::string> want = {
      "notebook", "page 856", "~", "0x6641", "~", "page 857", "~", "'y'", "~", "page 858", "~",
      "'='",      "~",        "page 859", "~", "'x'", "~", "page 860", "~", "'^'", "~",
      "page 861", "~",        "'2'",      "~"};
  EXPECT_EQ(log, want);
}

TEST_F(Examples, ThePagesOfTheScriptsAreEachPageOnceInOrder) {
  std::vector<int16_t> all;
  for (const oGuidedExample& e : GuidedExamples()) {
    const std::vector<int16_t> pages = ExamplePages(e);
    all.insert(all.end(), pages.begin(), pages.end());
  }
  // 993 - 856 + 1 is 138 pages. With the count fixed, the consecutive check below rules out gaps,
  // repeats and wrong order across the examples.
  ASSERT_EQ(all.size(), 993u - 856u + 1u);
  for (size_t i = 0; i < all.size(); ++i) EXPECT_EQ(all[i], static_cast<int16_t>(856 + i));
  // Each example sits on its menu item.
  const char* letters = "ABCDEFG";
  for (const oGuidedExample& e : GuidedExamples()) {
    // The letter picks the menu and the digit the item: D3 is the fourth letter, so menu 185, item
    // 3.
    EXPECT_EQ(e.menu, 182 + (std::strchr(letters, e.name[0]) - letters)) << e.name;
    EXPECT_EQ(e.item, e.name[1] - '0') << e.name;
  }
}

// A page that tells the example is over is its last page, and the last page tells it.
TEST_F(Examples, OnlyTheLastPageSaysTheExampleEnds) {
  for (const oGuidedExample& e : GuidedExamples()) {
    const std::vector<int16_t> pages = ExamplePages(e);
    for (size_t i = 0; i < pages.size(); ++i) {
      oDialogTemplate t;
      oLoadDialogTemplate(oAppResources(), pages[i], t);
      ASSERT_FALSE(t.items.empty()) << pages[i];
      const std::string& text = t.items[0].text;
      const bool ends = text.find("end of the example") != std::string::npos ||
                        text.find("the example ends") != std::string::npos;
      // Comparing the two booleans checks both directions: an ending phrase on an earlier page
      // fails, and so does a last page without one.
      EXPECT_EQ(ends, i + 1 == pages.size()) << e.name << " page " << pages[i] << ": " << text;
    }
  }
}

TEST_F(Examples, AStopOnAnyPageRunsNoFurtherStep) {
  const oGuidedExample* a1 = GuidedExample("A1");
  for (int16_t page : ExamplePages(*a1)) {
    // Runs append to the same log, so it is emptied to make its last entry belong to this stop.
    log.clear();
    stopAt = page;
    EXPECT_EQ(RunGuidedExample(*a1), 0) << page;
    EXPECT_EQ(log.back(), "page " + std::to_string(page));
  }
}

TEST_F(Examples, AnExampleWhoseCommandsAreMissingSaysSoAndMakesNoNotebook) {
  const oGuidedExample* c1 = GuidedExample("C1");
  ASSERT_FALSE(CommandRegistered("DoFactor"));
  EXPECT_EQ(RunGuidedExample(*c1), 0);
  // An empty log shows that the missing commands are found before the notebook action is called.
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(alerts, std::vector<int32_t>{804 * 100000 + 13373});
}

TEST_F(Examples, SettingsComeBackOnEveryWayOut) {
  // D3 turns simplification on and case splitting off; G1 is the full bracket with no notebook.
  for (const char* name : {"D3", "G1"}) {
    const oGuidedExample* e = GuidedExample(name);
    registerCalls(*e);
    for (int way = 0; way < 3; ++way) {  // to its end, stopped on its second page, cancelled
      // These are the reverse of what D3 sets, and are set afresh for each way so that one run's
      // leftovers cannot hide in the next.
      AutoSimplifyMode = 0;
      Session.AutoCasingMode = 1;
      Session.Fortranish = 0;
      stopAt = way == 1 ? ExamplePages(*e)[1] : 0;
      cancelInPause = way == 2;
      const int16_t error = oCatchError([&] { RunGuidedExample(*e); });
      // Stopping on a page is an ordinary return, so cancelling in a pause is the one way that
      // yields an error code.
      EXPECT_EQ(error, way == 2 ? kErrCancel : 0) << name << way;
      EXPECT_EQ(AutoSimplifyMode, 0) << name << way;
      EXPECT_EQ(Session.AutoCasingMode, 1) << name << way;
      EXPECT_EQ(Session.Fortranish, 0) << name << way;
    }
  }
}

TEST_F(Examples, OnlyTheDefinitionsExampleSkipsTheFinalRedraw) {
  for (const char* name : {"G1", "D1", "D3"}) {
    const oGuidedExample* e = GuidedExample(name);
    registerCalls(*e);
    log.clear();
    EXPECT_EQ(RunGuidedExample(*e), 1) << name;
    // Guards the unsigned subtraction below, which would wrap round for a log of fewer than two
    // entries.
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[log.size() - 2] == "DoClarify", std::string(name) != "G1") << name;
  }
}

}  // namespace
