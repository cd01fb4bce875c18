/*
 * Checks the calls that tick, enable, name, add and delete menu items in the shared oAppMenus()
 * model. Each test starts from three small menus loaded by the fixture, and a hook records which
 * menus were reported as changed. Items are addressed by menu id and item number packed into one
 * integer, while ad-hoc items are also found by their callback and reference.
 */
#include "platform/menu_primitives.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/assertion_log.h"
#include "core/errors.h"
#include "core/resources.h"
#include "platform/menu_model.h"

namespace {

// Menu ids in the order reported, repeats included.
std::vector<int16_t> changedMenus;

class MenuPrimitives : public ::testing::Test {
 protected:
  void SetUp() override {
    oResourceFile file;
    ASSERT_EQ(oCatchError([&] {
                file.LoadText(
                    "== MENU 130\ntitle\tEdit\n1\tUndo\n2\t-\n3\tCut\n"
                    "== MENU 139\ntitle\tWindows\n1\tArrange\n2\t-\n"
                    "== MENU 256\ntitle\tStyle\n1\tBody\n2\tTitle\tcheck\n",
                    "t.rsrc");
                oAppMenus().Load(file);
              }),
              0);
    // Cleared after the load, so whatever loading does to the counter, the list or the log does
    // not count in the test.
    mMenuBarRepaint = 0;
    changedMenus.clear();
    oSetMenuChangedHook([](int16_t menu) { changedMenus.push_back(menu); });
    oResetAssertionLog();
  }
  void TearDown() override {
    // The hook goes first, so the clean-up below adds nothing to changedMenus.
    oSetMenuChangedHook(nullptr);
    oForgetAdHocItems();
    oAppMenus().Clear();
  }
};

TEST_F(MenuPrimitives, CheckAndEnableItemsAndWholeMenus) {
  oCheckMenu(256 << 8 | 2, 1);  // a context menu: its id does not fit in 8 bits
  EXPECT_TRUE(oAppMenus().Item(256, 2)->checked);
  oCheckMenu(256 << 8 | 2, 0);
  EXPECT_FALSE(oAppMenus().Item(256, 2)->checked);

  oEnableMenu(130 << 8 | 3, 0);
  EXPECT_FALSE(oAppMenus().Item(130, 3)->enabled);
  EXPECT_EQ(mMenuBarRepaint, 0) << "an item change needs no menu-bar redraw";
  // A bare menu id, with no item packed in, addresses the menu as a whole.
  oEnableMenu(130, 0);
  EXPECT_FALSE(oAppMenus().Find(130)->enabled);
  EXPECT_EQ(mMenuBarRepaint, 1);
  // One entry for each of the four calls, whether it changed an item or the whole menu.
  EXPECT_EQ(changedMenus, (std::vector<int16_t>{256, 256, 130, 130}));
  EXPECT_EQ(loggedInfo(), "");

  // Bit 0 is the menu, bit i item i.
  EXPECT_EQ(GetMenuEnableFlags(130), 0b0010u);
  oEnableMenu(130, 1);
  oEnableMenu(130 << 8 | 3, 1);
  // Menu, Undo and Cut give 1 + 2 + 8 = 11. Bit 2 stays clear because item 2 is a separator.
  EXPECT_EQ(GetMenuEnableFlags(130), 0b1011u);

  char title[256];
  oGetMenuTitle(130 << 8 | 3, title);
  EXPECT_STREQ(title, "Cut");

  // Items that do not exist are logged and change nothing.
  changedMenus.clear();
  oCheckMenu(130 << 8 | 9, 1);
  oEnableMenu(131 << 8 | 1, 0);
  oEnableMenu(131, 0);
  oGetMenuTitle(140 << 8 | 1, title);
  // The buffer still held "Cut", so a failed call must empty it.
  EXPECT_STREQ(title, "");
  EXPECT_TRUE(changedMenus.empty());
  std::string log = loggedInfo();
  for (const char* op : {"oCheckMenu", "oEnableMenu", "oGetMenuTitle"})
    EXPECT_NE(log.find(op), std::string::npos) << op;
}

std::vector<std::string> calls;
// The reference is whatever was given to oNewMenuItem, here a C string that names the item.
void record(void* reference) { calls.push_back(static_cast<const char*>(reference)); }
void other(void*) { calls.push_back("other"); }

TEST_F(MenuPrimitives, AdHocItemsCallBackAndRenumberWhenOneIsDeleted) {
  static char a[] = "a", b[] = "b", c[] = "c";
  oAdHocItem* ra = oNewMenuItem(139, 0, "Notebook A", record, a);
  oNewMenuItem(139, 0, "Notebook B", record, b);
  oNewMenuItem(139, 0, "", record, c);
  ASSERT_NE(ra, nullptr);
  // Menu 139 has two fixed items, so the first added one is number 3.
  EXPECT_EQ(ra->item, 3);
  ASSERT_EQ(oAppMenus().Find(139)->items.size(), 5u);
  // An empty title is stored as one space.
  EXPECT_EQ(oAppMenus().Item(139, 5)->text, " ");

  EXPECT_TRUE(mDoAdHocMenu(139, 4));
  EXPECT_FALSE(mDoAdHocMenu(139, 1)) << "a fixed item is no ad-hoc item";
  EXPECT_EQ(calls, (std::vector<std::string>{"b"}));

  // The item is found by its reference, although the first argument is 0 and not 139. B moves from
  // 4 to 3 and C from 5 to 4, and their callbacks must follow them.
  oDeleteMenuItem(0, a);
  ASSERT_EQ(oAppMenus().Find(139)->items.size(), 4u);
  EXPECT_EQ(oAppMenus().Item(139, 3)->text, "Notebook B");
  calls.clear();
  mDoAdHocMenu(139, 3);
  mDoAdHocMenu(139, 4);
  EXPECT_FALSE(mDoAdHocMenu(139, 5));
  EXPECT_EQ(calls, (std::vector<std::string>{"b", "c"}));

  oSetCheckMenuItem(0, record, c, 1);
  EXPECT_TRUE(oAppMenus().Item(139, 4)->checked);
  oSetCheckMenuItem(0, other, c, 0);  // another callback: not this item
  EXPECT_TRUE(oAppMenus().Item(139, 4)->checked);

  EXPECT_EQ(loggedInfo(), "");
  // The item is already gone, so this is logged and the menu keeps its four items.
  oDeleteMenuItem(0, a);
  EXPECT_NE(loggedInfo().find("oDeleteMenuItem"), std::string::npos);
  EXPECT_EQ(oAppMenus().Find(139)->items.size(), 4u);
}

// A title of 300 characters is cut to 255, which with its terminating zero fills a 256-byte
// buffer.
TEST_F(MenuPrimitives, LongAdHocTitlesKeep255Characters) {
  std::string title(300, 'x');
  oNewMenuItem(139, 0, title.c_str(), record, nullptr);
  EXPECT_EQ(oAppMenus().Item(139, 3)->text, std::string(255, 'x'));
}

}  // namespace
