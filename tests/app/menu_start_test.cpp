// The menus after the program's own start-up (headless, on an event script): the bar is built,
// the switch is the loop's, and the registry holds what the program has.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/engine_start.h"
#include "app/menu_bar.h"
#include "app/menu_commands.h"
#include "app/menu_start.h"
#include "core/memory.h"
#include "loop_test_env.h"
#include "platform/app_hooks.h"
#include "platform/startup.h"

namespace {

class MenuStart : public LoopTest {
 protected:
  void TearDown() override {
    oResetMenuCommands();
    LoopTest::TearDown();
  }
};

TEST_F(MenuStart, ChoicesAndCtrlKeysReachTheSwitch) {
  InstallEngineStart();
  InstallMenuStart();
  std::vector<int32_t> sent;
  std::vector<int16_t> titles;
  std::vector<std::string> unfilled;
  oApp().start = [&] {
    titles = oMenuBarTitles();
    for (const oMenuEntry* e : oUnfilledMenuEntries())
      unfilled.push_back(std::to_string(e->menu) + "/" + std::to_string(e->item));
    oMenuCommands().tUserCommand = [&](int16_t code, int32_t) { sent.push_back(code); };
  };
  char prog[] = "quantora", headless[] = "--headless", scriptFlag[] = "--script";
  std::string script = QUANTORA_SOURCE_DIR "/tests/app/menu_start.qs";
  char* argv[] = {prog, headless, scriptFlag, script.data(), nullptr};
  mResetMemory();
  EXPECT_EQ(oRunProgram(4, argv), 0);

  EXPECT_EQ(titles.size(), 9u);
  // 157/5 sends its code three times, Ctrl+R chooses 154/1; Shift+Ctrl+R and the separator
  // 130/2 send nothing.
  EXPECT_EQ(sent, (std::vector<int32_t>{0x4600, 0x4600, 0x4600, 0x4304}));
  // The dispatcher, the preference switches and the functions that exist are registered.
  auto listed = [&](const char* item) {
    return std::find(unfilled.begin(), unfilled.end(), item) != unfilled.end();
  };
  for (const char* item : {"157/5", "137/1", "172/3", "129/9", "162/7", "166/1", "128/1"})
    EXPECT_FALSE(listed(item)) << item;
  EXPECT_TRUE(listed("181/1"));
}

}  // namespace
