/*
 * Checks what genMenu does with a menu and item number, from the table entry it finds to the
 * commands it runs. Recorders take the place of the commands the table names, so a choice leaves
 * lines of text in calls instead of doing real work, and the tests compare that text. The fixture
 * supplies an active notebook because the switches act on its preferences. Further tests cover
 * raised errors, items added at run time with a callback, unfilled table entries, highlighting in
 * the background and the conversion of Unicode titles.
 */
#include "app/menu_commands.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/not_built.h"
#include "core/resources.h"
#include "notebook/command_registry.h"
#include "notebook/notebook.h"
#include "notebook/session.h"
#include "typeset/prefs.h"
#include "platform/menu_model.h"
#include "platform/menu_primitives.h"

namespace {

// At namespace scope so that callbacks without captures can append to it too.
std::vector<std::string> calls;
Notebook* notebook = nullptr;  // the active notebook, whose preferences the switches toggle

std::string hex(int32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%X", static_cast<unsigned>(v));
  return buf;
}

// Registers a recording command under every name the table runs: the table is what is tested.
void recordAll() {
  ResetCommandRegistry();
  auto record = [](const std::string& name) {
    return CommandFunction([name](CommandContext& ctx) {
      const CommandCall& c = ctx.call;
      std::string s = name;
      // The three numbers are written together or not at all: 179/2 gives "GenerateEPSPICT 65 0x0
      // 0", while a call with three zeros leaves the bare name.
      if (c.a || c.b || c.c) s += " " + std::to_string(c.a) + " " + hex(c.b) + " " + std::to_string(c.c);
      if (c.text) s += std::string(" \"") + c.text + "\"";
      calls.push_back(s);
      return 0;
    });
  };
  for (const oMenuEntry& e : oMenuTable())
    for (const char* name : oEntryCommands(e)) RegisterCommand(name, record(name));
  // Registered after the loop, so this recorder, which writes the code alone, is the one that
  // stays. The cast keeps the low 16 bits, so a code shows at most four hex digits.
  RegisterCommand("tUserCommand", [](CommandContext& ctx) {
    const int32_t code = ctx.code();
    calls.push_back(hex(static_cast<uint16_t>(code)));
    return 0;
  });
}

std::string join(const std::vector<std::string>& v) {
  std::string s;
  for (const auto& x : v) s += (s.empty() ? "" : "; ") + x;
  return s;
}

class MenuSwitch : public ::testing::Test {
 protected:
  void SetUp() override {
    recordAll();
    calls.clear();
    notebook = new Notebook;
    notebook->prefs = Prefs{};
    SetActiveNotebook(notebook);
    mHilitedMenu = 0;
  }
  void TearDown() override {
    // The session must let go of the notebook before the delete, or it would be left pointing at
    // freed memory.
    ResetActiveNotebook();
    delete notebook;
    notebook = nullptr;
    ResetCommandRegistry();
    oForgetAdHocItems();
    oAppMenus().Clear();
  }
  // The menu is highlighted first, so the zero expected afterwards shows that genMenu itself
  // removed the highlight. Returns the recorded calls in order, or an empty string when nothing
  // ran.
  std::string choose(int16_t menu, int16_t item) {
    calls.clear();
    mHiliteMenu(menu);
    EXPECT_EQ(oCatchError([&] { genMenu(menu, item); }), 0);
    EXPECT_EQ(mHilitedMenu, 0) << menu << "/" << item;
    return join(calls);
  }
};

// An item may send several codes, and their order counts: 154/4 must give 0x4202 and then 0x472F.
// The second argument is recorded in hex, so the 109 of 133/7 appears as 0x6D.
TEST_F(MenuSwitch, ItemsSendTheirCodesAndCalls) {
  const struct {
    int16_t menu, item;
    const char* expected;
  } cases[] = {
      {157, 1, "0x4800"},
      {157, 2, "0x4600"},
      {157, 4, "0x4600; 0x4600"},
      {157, 5, "0x4600; 0x4600; 0x4600"},
      {159, 10, "DoInverse"},
      {154, 1, "0x4304"},
      {154, 4, "0x4202; 0x472F"},
      {148, 1, "0x1261"},
      {148, 8, "0x1271"},
      {148, 22, "0x1277"},
      {149, 8, "0x12A1"},
      {151, 2, "0x5561"},
      {151, 33, "0x557A"},
      {158, 1, "0x5212"},
      {158, 5, "0x5221"},
      {158, 18, "0x5244"},
      {147, 12, "0x770A"},
      {156, 2, "0x64; 0x20"},
      {175, 2, "DoNewGraphStuff 2 0xA1 0"},
      {175, 21, "DoNewGraphStuff 95 0x0 0"},
      {176, 21, "DoNewGraphStuff 10 0x0 0"},
      {177, 8, "DoNewGraphStuff 2 0xE6 0"},
      {133, 7, "SetComColor 255 0x6D 0"},
      {134, 2, "SetComBGColor 182 0xB6 182"},
      {134, 19, "SetOtherComBGColor"},
      {132, 5, "SetComStyle 12 0x0 0"},
      {141, 10, "DoSetPrecision 15 0x0 0"},
      {142, 1, "DoShowIcons 3 0x0 0"},
      {162, 18, "DoMoveOver"},
      {179, 2, "GenerateEPSPICT 65 0x0 0"},
      {188, 5, "DoExampleG5"},
      {182, 4, "DoExampleA4"},
      {190, 4, "oSurfQuantora \"faq\""},
      {-16490, 3, "oSurfQuantora \"checkupdate\""},
      {128, 1, "oDoAboutDialog"},
      {128, 2, ""},
      {130, 2, ""},  // not listed: only the highlight goes
      {140, 4, "SetActivePalette 3 0x0 0"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(choose(c.menu, c.item), c.expected) << c.menu << "/" << c.item;
}

TEST_F(MenuSwitch, TogglesNeedANotebook) {
  const int16_t toggles[][2] = {{137, 1}, {163, 3}, {172, 1}, {172, 3}, {173, 3},
                                {175, 29}, {176, 23}, {180, 2}, {140, 1}};
  // Only the session's link is cut; the fixture still owns the notebook and makes it active again
  // below.
  ResetActiveNotebook();
  for (const auto& t : toggles) EXPECT_EQ(choose(t[0], t[1]), "") << t[0] << "/" << t[1];

  SetActiveNotebook(notebook);
  Prefs& prefs = notebook->prefs;
  const uint8_t before = prefs.fortranish;
  EXPECT_EQ(choose(137, 1), "PrefsChanged");
  EXPECT_NE(prefs.fortranish, before);
  EXPECT_EQ(choose(137, 1), "PrefsChanged");
  EXPECT_EQ(prefs.fortranish, before);
  // Re-derivation turned on replays the marked conclusions; turned off it only clears.
  EXPECT_EQ(choose(172, 3), "PrefsChanged; DoReManipulateAll");
  EXPECT_EQ(choose(172, 3), "PrefsChanged");
}

TEST_F(MenuSwitch, RaisedCodesComeBackWithTheHighlightRemoved) {
  RegisterCommand("DoCalculate", [](CommandContext&) -> int32_t { oError(13000); });
  mHiliteMenu(162);
  EXPECT_EQ(oCatchError([] { genMenu(162, 6); }), 13000);
  EXPECT_EQ(mHilitedMenu, 0);

  // A command reaching a slot on the not-built list says that it is not available; a missing
  // command that is not listed raises 13134. Nothing else happens.
  // (Any slot the list still holds: entries leave it as they are built.)
  static const char* listed = nullptr;
  // Keeps the first slot of the last entry that has any. If no entry has one, listed stays null
  // and the check below is skipped.
  for (const oNotBuiltEntry& e : NotBuiltList())
    if (!e.slots.empty()) listed = e.slots.front();
  if (listed != nullptr) {
    RegisterCommand("DoGenerateVRML", [](CommandContext&) -> int32_t { oMissingHook(listed); });
    calls.clear();
    EXPECT_EQ(oCatchError([] { genMenu(179, 3); }), kErrNotAvailable);
    EXPECT_TRUE(calls.empty());
  }
  // An empty function counts as a missing command, so the first code of 157/5 already raises the
  // error.
  RegisterCommand("tUserCommand", CommandFunction());
  EXPECT_EQ(oCatchError([] { genMenu(157, 5); }), kErrUnimplemented);
  EXPECT_TRUE(calls.empty());
}

TEST_F(MenuSwitch, AnAdHocItemsCallbackRunsFirst) {
  oResourceFile file;
  file.LoadText("== MENU 139\ntitle\tWindows\n1\tArrange\n", "t.rsrc");
  oAppMenus().Load(file);
  static int dummy;
  // Position 0 puts the item after "Arrange", which makes it item 2. The address of dummy serves
  // only as the item's reference.
  oNewMenuItem(139, 0, "Notebook 1", [](void*) { calls.push_back("window"); }, &dummy);
  EXPECT_EQ(choose(139, 2), "window");
}

TEST_F(MenuSwitch, EveryUnfilledEntryIsListed) {
  EXPECT_TRUE(oUnfilledMenuEntries().empty());
  ResetCommandRegistry();
  // With the registry empty, the count must match the whole table, so no entry may be left out of
  // the report.
  EXPECT_EQ(oUnfilledMenuEntries().size(), oMenuTable().size());
}

}  // namespace

namespace {

TEST(MenuHighlight, WaitsWhileInTheBackground) {
  static bool inFront = false;
  oSetInFrontHook([] { return inFront; });
  mHilitedMenu = 0;
  // A start value other than 130 makes the deferred request visible.
  mDeferredHiliteMenu = 65535;
  mHiliteMenu(130);
  EXPECT_EQ(mHilitedMenu, 0);
  EXPECT_EQ(mDeferredHiliteMenu, 130);
  inFront = true;
  mHiliteMenu(138);
  EXPECT_EQ(mHilitedMenu, 138);
  // No fixture cleans up here, so the hook and the highlight on 138 are removed by hand for later
  // tests.
  oSetInFrontHook(nullptr);
  mHiliteMenu(0);
}

TEST(MenuItems, UnicodeTitlesBecomeTheProgramsText) {
  oResourceFile file;
  file.LoadText("== MENU 139\ntitle\tWindows\n1\tArrange\n", "t.rsrc");
  oAppMenus().Load(file);
  static int ref;
  // The two UTF-8 bytes CF 80 must become the single byte B9, which is π in Mac Roman.
  oNewMenuItemUnicode(139, 0, "Notebook \xCF\x80", nullptr, &ref);  // "π"
  EXPECT_EQ(oAppMenus().Item(139, 2)->text, "Notebook \xB9");
  // An empty title is stored as one space. The pointer past ref is a second distinct reference and
  // is not read through here.
  oNewMenuItemUnicode(139, 0, "", nullptr, &ref + 1);
  EXPECT_EQ(oAppMenus().Item(139, 3)->text, " ");
  oForgetAdHocItems();
  oAppMenus().Clear();
}

}  // namespace
