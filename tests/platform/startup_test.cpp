// Start-up phases: a raise in phase 1 is fatal, one in phase 2 is shown, too little memory
// after phase 2 shows -108; each ends the run without the loop.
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
  int32_t run(const char* failAt, int16_t code) {
    std::string failStep = failAt;
    oSetStartupObserver([failStep, code](const char* step) {
      if (failStep == step) oError(code);
    });
    char prog[] = "quantora", headless[] = "--headless";
    char* argv[] = {prog, headless, nullptr};
    mResetMemory();
    const int32_t rc = oRunProgram(2, argv);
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
