// The menus after the program's own start-up (headless, on an event script): the bar is built
// and the switch is the loop's, for plain and Shift+Ctrl keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/engine_start.h"
#include "app/menu_bar.h"
#include "app/menu_commands.h"
#include "app/menu_start.h"
#include "notebook/command_registry.h"
#include "core/memory.h"
#include "loop_test_env.h"
#include "platform/app_hooks.h"
#include "platform/startup.h"

namespace {

class MenuStart : public LoopTest {
 protected:
  void TearDown() override {
    ResetCommandRegistry();
    LoopTest::TearDown();
  }
};

TEST_F(MenuStart, ChoicesAndCtrlKeysReachTheSwitch) {
  InstallEngineStart();
  InstallMenuStart();
  std::vector<int32_t> sent;
  std::vector<int16_t> titles;
  oApp().start = [&] {
    titles = oMenuBarTitles();
    RegisterCommand("tUserCommand", [&](CommandContext& ctx) {
      const int32_t code = ctx.code();
      sent.push_back(code);
      return 0;
    });
  };
  char prog[] = "quantora", headless[] = "--headless", scriptFlag[] = "--script";
  std::string script = QUANTORA_SOURCE_DIR "/tests/app/menu_start.qs";
  char* argv[] = {prog, headless, scriptFlag, script.data(), nullptr};
  mResetMemory();
  EXPECT_EQ(oRunProgram(4, argv), 0);

  EXPECT_EQ(titles.size(), 9u);
  // 157/5 sends its code three times, Ctrl+R chooses 154/1, Shift+Ctrl+R 154/2 and
  // Shift+Ctrl+S Save As; the separator 130/2 sends nothing.
  EXPECT_EQ(sent, (std::vector<int32_t>{0x4600, 0x4600, 0x4600, 0x4304, 0x4303, 0x7568}));
}

}  // namespace
