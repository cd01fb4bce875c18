// The menu-command switch over the registry start-up fills, on a real active notebook: toggles
// flip the notebook's preference bytes, the notebook's dispatcher takes the codes.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "app/menu_commands.h"
#include "core/errors.h"
#include "notebook/commands.h"
#include "commands/install_commands.h"
#include "notebook/manip_driver.h"
#include "notebook/nb_prefs.h"
#include "notebook/session.h"
#include "notebook_fixture.h"
#include "typeset/prefs.h"

namespace {

// Unlike the recording fixture, this one fills the registry with the program's own commands, so a
// choice really changes the notebook.
class MenuOnNotebook : public NotebookTest {
 protected:
  void SetUp() override {
    NotebookTest::SetUp();
    InstallCommandDispatch();
    InstallManipCommands();
    RegisterAppCommands();
  }
  void TearDown() override {
    // Comes first because a test may have registered commands that refer to its local variables,
    // which are gone by now.
    ResetCommandRegistry();
    NotebookTest::TearDown();
  }
  static void choose(int16_t menu, int16_t item) {
    EXPECT_EQ(oCatchError([&] { genMenu(menu, item); }), 0) << menu << "/" << item;
  }
};

// Each item is chosen twice, which restores the byte, so 175/29 and 176/23 can share
// graphMenuSwitch without disturbing each other.
TEST_F(MenuOnNotebook, TogglesFlipTheActiveNotebooksPreferences) {
  NewActive();
  const struct {
    int16_t menu, item;
    uint8_t Prefs::*field;
  } toggles[] = {
      {137, 1, &Prefs::fortranish},     {137, 3, &Prefs::textCopySwitch},
      {137, 4, &Prefs::symbolFontSwitch}, {163, 3, &Prefs::knowledgeSwitch},
      {172, 1, &Prefs::liveUpdate},     {172, 3, &Prefs::reManipulate},
      {173, 3, &Prefs::autoCollapse},   {175, 29, &Prefs::graphMenuSwitch},
      {176, 23, &Prefs::graphMenuSwitch}, {180, 2, &Prefs::manualRedraw},
      {129, 9, &Prefs::autoSave},
  };
  for (const auto& t : toggles) {
    const uint8_t before = Session.ThePrefs->*t.field;
    choose(t.menu, t.item);
    // The switch must store exactly 0 or 1. The return to the old value below also relies on that:
    // 1 goes to 0 and back to 1, but a starting 2 would come back as 1.
    EXPECT_EQ(Session.ThePrefs->*t.field, before ? 0 : 1) << t.menu << "/" << t.item;
    choose(t.menu, t.item);
    EXPECT_EQ(Session.ThePrefs->*t.field, before) << t.menu << "/" << t.item;
  }
  // PrefsChanged ran: the working copy follows the preference.
  choose(137, 1);
  EXPECT_EQ(Session.Fortranish, Session.ThePrefs->fortranish);
}

TEST_F(MenuOnNotebook, CodesGoToTheNotebooksDispatcher) {
  NewActive();
  // 162/2 sends 0x6208, which toggles automatic simplification.
  const uint8_t before = Session.ThePrefs->autoSimplify;
  choose(162, 2);
  EXPECT_NE(Session.ThePrefs->autoSimplify, before);
}

TEST_F(MenuOnNotebook, MenuItemsAndCommandCodesRunTheOneRegistrysCommands) {
  std::vector<std::string> calls;
  // Registered after SetUp, so these recorders replace the installed commands of the same names.
  // They hold calls by reference and must not run once the test has ended.
  for (const char* name : {"DoFactor", "DoSetPrecision", "SetComColor"}) {
    RegisterCommand(name, CommandFunction([&calls, name](const CommandCall& c) {
      calls.push_back(std::string(name) + " " + std::to_string(c.a) + " " + std::to_string(c.b));
      return 0;
    }));
  }
  choose(164, 1);
  choose(141, 10);
  choose(133, 7);
  // The three menu choices above ran without an active notebook; the code below goes through the
  // notebook's dispatcher and needs one.
  NewActive();
  tUserCommand(0x7548);  // a precision code reaches the same command
  // Only the first two arguments are recorded, both in decimal, so the 0x6D of 133/7 reads 109
  // here.
  EXPECT_EQ(calls, (std::vector<std::string>{"DoFactor 0 0", "DoSetPrecision 15 0",
                                             "SetComColor 255 109", "DoSetPrecision 8 0"}));
}

TEST_F(MenuOnNotebook, WithoutANotebookTogglesDoNothing) {
  // Makes sure the null case is really what is tested; choose then fails if an item raises an
  // error.
  ASSERT_EQ(Session.ThePrefs, nullptr);
  for (const auto& t : {std::pair<int16_t, int16_t>{137, 1}, {172, 3}, {129, 9}})
    choose(t.first, t.second);
}

}  // namespace
