/*
 * Gives the tests one shared set of resources and menus, and each LoopTest a fresh headless
 * program. Static initialisers set the font configuration and register the environment before the
 * tests run. SetUp then installs a new host and resets the global state, and the effects it hooks
 * up feed what dialogs and beeps() report.
 */
#include "loop_test_env.h"

#include <cstdlib>

#include "core/assertion_log.h"
#include "core/effects.h"
#include "core/resources.h"
#include "core/trace_log.h"
#include "platform/app_hooks.h"
#include "platform/busy.h"
#include "platform/event_loop.h"
#include "platform/graphics.h"
#include "platform/key_codes.h"
#include "platform/launch.h"
#include "platform/menu_model.h"

namespace {
const bool kPrivateFonts = [] {
  setenv("FONTCONFIG_FILE", QUANTORA_FIXTURES "/fonts.conf", 1);
  return true;
}();

class ResourcesEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    // Resources come first because the menus are loaded from them.
    if (oAppResources().Count() == 0) mInitResources();
    if (oAppMenus().Menus().empty()) oAppMenus().Load(oAppResources());
  }
};
const auto* kEnv = ::testing::AddGlobalTestEnvironment(new ResourcesEnvironment);
}  // namespace

void LoopTest::SetUp() {
  oSetHost(std::make_unique<oHeadlessHost>());
  oResetEffects();
  oResetAppHooks();
  oCallLog().clear();
  oResetEventLoop();
  oResetBusyState();
  oResetLaunchRequests();
  oResetAssertionLog();
  mWeAreInFront = 1;
  // Set after oResetEffects, which would otherwise undo these three.
  oEffects().beep = [](int16_t) { oHost().beep(); };
  oEffects().breath = [] { mTakeABreath(); };
  oEffects().alert = [this](int16_t id, int16_t code, const char*) -> int16_t {
    dialogs.emplace_back(id, code);
    return 1;
  };
}

// The alert effect captures this, so it must go before the fixture is destroyed.
void LoopTest::TearDown() {
  oSetEventFeeder(nullptr);
  oResetEffects();
  oResetAppHooks();
}

// Valid only while the host from SetUp is installed.
oHeadlessHost& LoopTest::host() { return static_cast<oHeadlessHost&>(oHost()); }

int32_t LoopTest::beeps() const {
  int32_t n = 0;
  for (const std::string& l : static_cast<oHeadlessHost&>(oHost()).log) n += l == "beep";
  return n;
}

oHostEvent LoopTest::keyDown(uint32_t keyval, int32_t mods) {
  oHostEvent e;
  e.kind = oHostEvent::KeyDown;
  e.keyval = keyval;
  e.key = keyval < 0x100 ? keyval : 0;
  e.hardwareKey = oKeypadHardwareKey(keyval);
  e.modifiers = mods;
  return e;
}
