// What reaching something that is not there says: a listed command or slot is not available
// (by its menu name, or by its capability); anything else is a wiring fault, 13134, logged by
// name in debug builds.
#include "core/not_built.h"

#include <gtest/gtest.h>

#include <string>

#include "core/assertion_log.h"
#include "core/errors.h"
#include "core/messages.h"
#include "core/resources.h"

namespace {

class NotBuilt : public ::testing::Test {
 protected:
  void SetUp() override {
    oAppResources().Clear();
    oResourceFile& f = oAppResources();
    f.LoadText("== messages 10000\n13135\t^0 is not available in this version.\n", "t.rsrc");
    oResetAssertionLog();
    SetCommandTitleLookup([](const char* name) {
      return std::string(name) == "DoTransform" ? "Transform" : "";
    });
  }
  void TearDown() override {
    SetCommandTitleLookup(nullptr);
    oAppResources().Clear();
  }
  // The code raised and the message it shows.
  static std::pair<int16_t, std::string> Reach(void (*what)()) {
    const int16_t code = oCatchError(what);
    return {code, code == kErrNotAvailable ? oErrorString(code) : ""};
  }
};

TEST_F(NotBuilt, ListedThingsAreNotAvailableByName) {
  // A slot that the list still holds, whichever it is: entries leave the list as they are built.
  const oNotBuiltEntry* listed = nullptr;
  for (const oNotBuiltEntry& e : NotBuiltList())
    if (!e.slots.empty()) listed = &e;
  if (listed == nullptr) GTEST_SKIP() << "no slot is listed";
  static std::string slot;
  slot = listed->slots.front();
  const std::string byCapability = std::string(listed->capability) + " is not available in this version.";
  const struct {
    void (*what)();
    std::string message;
  } cases[] = {
      {[] { oMissingHook(slot.c_str()); }, byCapability},
      // Reached inside a command, a listed slot is named by the command.
      {[] {
         oRunningCommand running("DoTransform");
         oMissingHook(slot.c_str());
       },
       "Transform is not available in this version."},
      // Inside a command without a menu item, by its capability.
      {[] {
         oRunningCommand running("DoTransform");
         SetCommandTitleLookup(nullptr);
         oMissingHook(slot.c_str());
       },
       byCapability},
  };
  for (const auto& c : cases) EXPECT_EQ(Reach(c.what), std::make_pair(kErrNotAvailable, c.message));
}

TEST_F(NotBuilt, AnythingElseIsAWiringFaultLoggedByName) {
  EXPECT_EQ(Reach([] { oMissingHook("ExprHooks.Simplify"); }).first, kErrUnimplemented);
  EXPECT_EQ(Reach([] { oMissingCommand("DoSimplify"); }).first, kErrUnimplemented);
#ifndef NDEBUG
  EXPECT_NE(loggedInfo().find("unfilled: ExprHooks.Simplify"), std::string::npos);
  EXPECT_NE(loggedInfo().find("unfilled: DoSimplify"), std::string::npos);
#endif
}

}  // namespace
