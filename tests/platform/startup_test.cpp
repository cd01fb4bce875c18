// Start-up phases: a raise in phase 1 is fatal, one in phase 2 is shown, too little memory
// after phase 2 shows -108; each ends the run without the loop. Which launches show the splash.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/effects.h"
#include "core/errors.h"
#include "core/memory.h"
#include "loop_test_env.h"
#include "platform/app_hooks.h"
#include "platform/startup.h"

namespace {
class Startup : public LoopTest {
 protected:
  // Runs the program headless with the launch arguments given after --headless, raising code
  // at the start of the step failAt.
  int32_t run(const char* failAt, int16_t code, std::vector<std::string> launch = {}) {
    std::string failStep = failAt;
    oSetStartupObserver([failStep, code](const char* step) {
      if (failStep == step) oError(code);
    });
    launch.insert(launch.begin(), {"quantora", "--headless"});
    std::vector<char*> argv;
    for (std::string& a : launch) argv.push_back(a.data());
    argv.push_back(nullptr);
    mResetMemory();
    const int32_t rc = oRunProgram(static_cast<int>(launch.size()), argv.data());
    oSetStartupObserver(nullptr);
    return rc;
  }
};

TEST_F(Startup, PhaseOneErrorIsFatalAndNamesTheCode) {
  testing::internal::CaptureStderr();
  EXPECT_NE(run("mInitGraphics", 1234), 0);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("1234"), std::string::npos);
  EXPECT_TRUE(dialogs.empty());
  // The splash shows before the graphics start; oStart never ran.
  EXPECT_EQ(oCallLog(), std::vector<std::string>{"splash shown"});
}

// A launch that opens notebooks shows their windows first, without a splash that would only
// flash before them; a plain launch and a print launch show it.
TEST_F(Startup, OnlyALaunchThatOpensNoNotebookShowsTheSplash) {
  const struct {
    std::vector<std::string> launch;
    bool splash;
  } cases[] = {
      {{}, true},
      {{"notes.vnb"}, false},
      {{"a.vnb", "b.vnb"}, false},
      {{"--print", "notes.vnb"}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.launch));
    oCallLog().clear();
    testing::internal::CaptureStderr();
    EXPECT_NE(run("mInitGraphics", 1234, c.launch), 0);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(oCallLog(), c.splash ? std::vector<std::string>{"splash shown"} : std::vector<std::string>{});
  }
}

TEST_F(Startup, PhaseTwoErrorIsShownAndTheProgramExits) {
  EXPECT_NE(run("mInitAppleEvents", 4321), 0);
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_EQ(dialogs[0].second, 4321);
}

TEST_F(Startup, TooLittleMemoryAfterPhaseTwoShowsMemFull) {
  oSetStartupObserver(nullptr);
  std::string seen;
  oSetStartupObserver([](const char* step) {
    if (std::string(step) == "oGotEnoughMem") mSetMemoryBudget(mAllocatedBytes() + 40000);
  });
  char prog[] = "quantora", headless[] = "--headless";
  char* argv[] = {prog, headless, nullptr};
  mResetMemory();
  EXPECT_NE(oRunProgram(2, argv), 0);
  oSetStartupObserver(nullptr);
  mResetMemory();
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_EQ(dialogs[0].second, kErrMemFull);
}
}  // namespace
