// The starter library: what a row shows, the order of a column, and the chooser driven through
// the dialog runner on the headless host over a starters folder made for each test.
#include "app/starter_notebooks.h"

#include <sys/stat.h>

#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/dialog_runner.h"
#include "app/dialog_start.h"
#include "app/menu_state.h"
#include "core/effects.h"
#include "core/errors.h"
#include "core/program_folders.h"
#include "notebook/file_view.h"
#include "platform/dialog_engine.h"
#include "platform/host/headless/headless_host.h"
#include "platform/menu_model.h"
#include "platform/menu_primitives.h"
#include "starter_test_env.h"

namespace {

namespace fs = std::filesystem;

TEST(StarterRows, ShownNames) {
  const struct {
    const char* file;
    const char* shown;
  } cases[] = {
      {"1) a.vnb", "a"},
      {"2)b.vnb", "b"},
      {"My_Note.vnb", "My Note"},
      {"ab)c.vnb", "ab)c"},  // only a second character ')' makes a group prefix
      // Each ending once, in order: notebooks, web pages, ".qt?", movies.
      {"x.VNB", "x"},
      {"x.vnp", "x"},
      {"x.html", "x"},
      {"x.htm", "x"},
      {"x.qtx", "x"},
      {"x.QTM", "x"},
      {"x.mov", "x"},
      {"x.ram", "x"},
      {"x.rm", "x"},
      {"x.rm.vnb", "x"},
      {"x.htm.html", "x"},
      {"x.vnb.rm", "x.vnb"},
      {"x.vnb.vnb", "x.vnb"},
      {"x.txt", "x.txt"},
      // UTF-8 names in the program's character set; what it lacks shows as '?'.
      {"Caf\xC3\xA9.vnb", "Caf\x8E"},
      {"\xE4\xB8\xAD_1.vnb", "? 1"},
  };
  for (const auto& c : cases) EXPECT_EQ(StarterShownName(c.file), c.shown) << c.file;
}

TEST(StarterRows, GroupsAreSeparatedWhereTheirPrefixChanges) {
  EXPECT_FALSE(StarterGroupStarts("1) a.vnb", "1) b.vnb"));
  EXPECT_TRUE(StarterGroupStarts("1) b.vnb", "2) c.vnb"));
  EXPECT_TRUE(StarterGroupStarts("Intro.vnb", "1) a.vnb"));
  EXPECT_FALSE(StarterGroupStarts("1) a.vnb", "Zeta.vnb"));
}

TEST(StarterRows, SortingIgnoresTheCaseOfAToZ) {
  std::vector<oFilename> names;
  for (const char* n : {"b.vnb", "a.vnb", "C", "A.vnb", "_x", "\xC3\xA9"}) names.emplace_back("/s", n);
  SortStarterEntries(names);
  std::vector<std::string> got;
  for (const oFilename& f : names) got.push_back(f.get_CFname());
  // '_' sorts before the letters once they are lowered; names equal but for case keep byte order.
  EXPECT_EQ(got, (std::vector<std::string>{"_x", "A.vnb", "a.vnb", "b.vnb", "C", "\xC3\xA9"}));
}

void writeFile(const fs::path& p, const std::string& text = "~v300 200\n") {
  fs::create_directories(p.parent_path());
  std::ofstream(p) << text;
}

class StarterChooser : public ::testing::Test {
 protected:
  void SetUp() override {
    host = OpenStarterTestEnv("starters", data);
    starters = fs::path(data) / "Quantora" / "Starters";
    fs::create_directories(starters);
    oEffects().beep = [this](int16_t) { ++beeps; };
    oEffects().alert = [this](int16_t, int16_t code, const char*) -> int16_t {
      alerts.push_back(code);
      return 1;
    };
    oEffects().openWithDesktop = [this](const std::string& path) { opened.push_back(path); };
    oEffects().fileChooser = [this](const oFileChooserRequest&, std::string&, std::string&) {
      ++choosers;
      return false;
    };
    oDialogEngineHooks().noEvent = [this] {
      if (steps.empty()) oError(1);  // nothing more to answer: the test failed
      auto step = steps.front();
      steps.pop_front();
      step();
    };
    InstallStarterNotebooks();
  }
  void TearDown() override {
    ResetStarterChooser();
    StarterDialogHooks() = oStarterDialogHooks{};
    FileViewHooks().StarterNotebooks = nullptr;
    chmod(starters.c_str(), 0755);
    CloseStarterTestEnv(data);
  }
  void post(oHostEvent e) {
    e.window = mDialogWindow->id;
    e.when = std::max(e.when, host->tickCount());
    host->postEvent(e);
  }
  // Steps run one each time the open dialog waits for input.
  void hit(int16_t item) {
    steps.push_back([this, item] {
      shown.push_back(mTheDialog ? mTheDialog->id : 0);
      oHostEvent e;
      e.kind = oHostEvent::DialogItem;
      e.key = static_cast<uint32_t>(item);
      post(e);
    });
  }
  void row(int16_t item, int32_t r, bool twice = false) {
    steps.push_back([this, item, r, twice] {
      shown.push_back(mTheDialog ? mTheDialog->id : 0);
      const oPoint where = oListBoxOnItem(item)->rowCentre(r);
      host->delay(60);  // long after any earlier click
      uint32_t at = host->tickCount();
      for (int32_t n = 0; n < (twice ? 2 : 1); ++n)
        for (oHostEvent::Kind kind : {oHostEvent::MouseDown, oHostEvent::MouseUp}) {
          oHostEvent e;
          e.kind = kind;
          e.where = where;
          e.when = at++;
          post(e);
        }
    });
  }
  // A look at the open dialog, taking no turn of its own.
  void look(std::function<void()> f) {
    steps.push_back([this, f] {
      f();
      steps.front()();
      steps.pop_front();
    });
  }
  // Dark pixels of a list's row on the dialog's window: the row's text.
  int32_t inkOfRow(int16_t item, int32_t r) const {
    const oListBox* box = oListBoxOnItem(item);
    cairo_surface_t* surface = mDialogWindow->surface;
    cairo_surface_flush(surface);
    const uint8_t* px = cairo_image_surface_get_data(surface);
    const int32_t stride = cairo_image_surface_get_stride(surface);
    const int32_t top = box->itemZone.top + (r - box->top) * box->cellHeight;
    int32_t n = 0;
    for (int32_t v = top; v < top + box->cellHeight; ++v)
      for (int32_t h = box->itemZone.left; h < box->itemZone.right - 20; ++h) {
        const uint8_t* p = px + v * stride + h * 4;
        if (p[0] < 90 && p[1] < 90 && p[2] < 90) ++n;
      }
    return n;
  }
  bool openEnabled() const { return mTheDialog->Item(5)->highlight != 255; }
  int32_t rows(int16_t item) const { return oListBoxOnItem(item)->cellCount; }

  oHeadlessHost* host = nullptr;
  std::string data;
  fs::path starters;
  std::deque<std::function<void()>> steps;
  std::vector<int16_t> shown;  // the dialog each answer went to
  int32_t beeps = 0, choosers = 0;
  std::vector<int16_t> alerts;
  std::vector<std::string> opened;
};

TEST_F(StarterChooser, AFolderInTheThirdColumnOpensNoFourth) {
  writeFile(starters / "a" / "b" / "c" / "d" / "deep.vnb");
  hit(16);  // the story page
  row(20, 0);
  row(21, 0);
  row(22, 0);
  look([&] {
    // The chosen row's name is drawn on the highlight, as readable as an unchosen row's.
    EXPECT_GT(inkOfRow(22, 0), 5);
    EXPECT_EQ(rows(22), 1);
    EXPECT_FALSE(openEnabled());
    EXPECT_EQ(StarterSelectedFile().fullPath(), (starters / "a" / "b" / "c").string());
  });
  hit(6);
  DoStarterNotebook();
  EXPECT_TRUE(steps.empty());
  EXPECT_EQ(beeps, 0);
}

TEST_F(StarterChooser, ReopensOnTheRowsChosenLastAsFarAsTheyStillExist) {
  writeFile(starters / "1) Algebra" / "1) x.vnb");
  writeFile(starters / "1) Algebra" / "2) y.vnb");
  writeFile(starters / "2) Other.vnb");
  hit(16);
  row(20, 0);
  row(21, 1);
  hit(6);
  DoStarterNotebook();
  // Reopened: the same rows, Open enabled for the notebook.
  look([&] {
    EXPECT_EQ(oListBoxOnItem(20)->getValue(), 0);
    EXPECT_EQ(oListBoxOnItem(21)->getValue(), 1);
    EXPECT_EQ(rows(22), 0);
    EXPECT_TRUE(openEnabled());
  });
  hit(6);
  DoStarterNotebook();
  // The notebook has gone: its column selects nothing, and Open is disabled.
  fs::remove(starters / "1) Algebra" / "2) y.vnb");
  look([&] {
    EXPECT_EQ(oListBoxOnItem(20)->getValue(), 0);
    EXPECT_EQ(rows(21), 1);
    EXPECT_EQ(oListBoxOnItem(21)->getValue(), -1);
    EXPECT_FALSE(openEnabled());
  });
  hit(6);
  DoStarterNotebook();
  // The folder has gone too: the walk stops at the first column.
  fs::remove_all(starters / "1) Algebra");
  hit(16);  // the fourth opening shows the story page again
  look([&] {
    EXPECT_EQ(rows(20), 1);
    EXPECT_EQ(oListBoxOnItem(20)->getValue(), -1);
    EXPECT_EQ(rows(21), 0);
  });
  hit(6);
  DoStarterNotebook();
  EXPECT_TRUE(steps.empty());
  EXPECT_EQ(shown, (std::vector<int16_t>{1049, 1048, 1048, 1048, 1048, 1048, 1049, 1048}));
}

TEST_F(StarterChooser, TheStoryPageComesOnOpeningsOneFourAndSeven) {
  writeFile(starters / "x.vnb");
  std::vector<int16_t> first;
  for (int32_t opening = 1; opening <= 7; ++opening) {
    shown.clear();
    if (opening % 3 == 1) hit(16);
    hit(6);
    DoStarterNotebook();
    first.push_back(shown.front());
  }
  EXPECT_EQ(first, (std::vector<int16_t>{1049, 1048, 1048, 1049, 1048, 1048, 1049}));
}

TEST_F(StarterChooser, LeavingTheStoryPageWithoutContinuingEndsTheCommand) {
  writeFile(starters / "x.vnb");
  steps.push_back([this] {
    shown.push_back(mTheDialog->id);
    oHostEvent e;
    e.kind = oHostEvent::KeyDown;
    e.key = 'q';
    e.keyval = 'q';
    e.modifiers = kModCommand;
    post(e);
  });
  DoStarterNotebook();
  EXPECT_EQ(shown, (std::vector<int16_t>{1049}));
  EXPECT_FALSE(mTheDialog);
  // Not counted: the next opening shows the page again.
  hit(16);
  hit(6);
  DoStarterNotebook();
  EXPECT_EQ(shown, (std::vector<int16_t>{1049, 1049, 1048}));
}

TEST_F(StarterChooser, AnEntryOfAnotherTypeBeepsAndKeepsOpenDisabled) {
  writeFile(starters / "picture.png");
  writeFile(starters / "notes.vnp");
  hit(16);
  row(20, 1);
  look([&] { EXPECT_FALSE(openEnabled()); });
  row(20, 1, true);  // a double click on it opens nothing
  look([&] { EXPECT_FALSE(openEnabled()); });
  row(20, 0);  // a notebook may be opened
  look([&] { EXPECT_TRUE(openEnabled()); });
  hit(6);
  DoStarterNotebook();
  EXPECT_EQ(beeps, 2);
}

TEST_F(StarterChooser, OpenAnotherRunsTheOpenDialog) {
  writeFile(starters / "x.vnb");
  hit(16);
  hit(7);
  DoStarterNotebook();
  EXPECT_EQ(choosers, 1);
}

TEST_F(StarterChooser, CancelWithNoDocumentWindowLeavesTheNotebookMenusDisabled) {
  writeFile(starters / "x.vnb");
  NBMenuEnable(1, nullptr, nullptr);
  ASSERT_TRUE(oAppMenus().Find(162)->enabled);
  hit(16);
  hit(6);
  DoStarterNotebook();
  EXPECT_FALSE(oAppMenus().Find(162)->enabled);
  EXPECT_FALSE(oAppMenus().Find(138)->enabled);
}

TEST_F(StarterChooser, AStartersFolderThatCannotBeListedShows13361) {
  if (geteuid() == 0) {
    // root reads any folder: a file in the folder's place cannot be listed by anyone.
    fs::remove_all(starters);
    writeFile(starters);
  } else {
    chmod(starters.c_str(), 0);
  }
  DoStarterNotebook();
  EXPECT_EQ(alerts, (std::vector<int16_t>{kErrStartersFolder}));
  EXPECT_TRUE(shown.empty());
}

TEST_F(StarterChooser, AWebPageGoesToTheBrowserAndTheChooserComesAgain) {
  writeFile(starters / "page.html", "<html></html>");
  hit(16);
  row(20, 0, true);
  look([&] { EXPECT_EQ(opened.size(), 1u); });
  hit(6);  // the chooser again, cancelled
  DoStarterNotebook();
  EXPECT_EQ(opened, (std::vector<std::string>{(starters / "page.html").string()}));
  EXPECT_EQ(shown, (std::vector<int16_t>{1049, 1048, 1048}));
}

TEST_F(StarterChooser, EditStarterLibraryHandsTheFolderToTheDesktop) {
  fs::remove_all(starters);
  // A missing folder is copied from the shipped one first.
  writeFile(fs::path(data) / "shipped" / "Quantora" / "Starters" / "x.vnb");
  oSetShippedDataFolder(data + "/shipped");
  DoEditStarters();
  EXPECT_EQ(opened, (std::vector<std::string>{starters.string()}));
  EXPECT_TRUE(fs::exists(starters / "x.vnb"));
}

}  // namespace
