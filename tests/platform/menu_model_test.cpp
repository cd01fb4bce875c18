/*
 * Checks how menus written as resource text become an oMenuModel, and how pop-up rows and their
 * values map to each other. The model tests go through loadMenus, which turns a raised error into
 * a code and a text, and then query the model by menu id and item number. The pop-up tests use one
 * integer for a row, the menu id shifted left by 8 with the item number in the low bits. Where
 * logging matters, the assertion log is reset just before the calls under test.
 */
#include "platform/menu_model.h"

#include <gtest/gtest.h>

#include <string>

#include "core/assertion_log.h"
#include "core/errors.h"
#include "core/resources.h"
#include "platform/popup_values.h"

namespace {

// Loads resource text into a model; returns the raised code (0 for none) and the attached text.
std::pair<int16_t, std::string> loadMenus(const std::string& text, oMenuModel& model) {
  oResourceFile file;
  // LoadText runs inside the catch too, so an error in reading the text and one in building the
  // menus both come back as a code.
  int16_t code = oCatchError([&] {
    file.LoadText(text, "menus.rsrc");
    model.Load(file);
  });
  // The text is asked for only after an error and may still be null. It is copied into a string
  // before oDropError, so the result does not depend on the error's own storage.
  const char* aux = code ? oGetErrorAuxString() : nullptr;
  std::string what = aux ? aux : "";
  oDropError();
  return {code, what};
}

// Each row exercises a different mix of attributes. Row 4 names submenu 155, which the text does
// not define: the load still succeeds, and looking up 155 simply finds nothing.
TEST(MenuModel, ReadsItemsWithTheirAttributes) {
  oMenuModel model;
  auto [code, what] = loadMenus(
      "== MENU 154 Roots\n"
      "title\tRoots\n"
      "1\tSquare Root\tkey=R\tpict=0x34F0\n"
      "2\tRoot\tkey=R\tmods=1\tglyph=0x1261\tsmall\n"
      "3\t-\n"
      "4\tPower\tchecked\tdisabled\tsub=155\n"
      "5\tNew Math\tkey=return\tmods=8\n"
      "6\tCaf\xC3\xA9\tkey==\n",
      model);
  ASSERT_EQ(code, 0) << what;
  const oMenu* m = model.Find(154);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->title, "Roots");
  ASSERT_EQ(m->items.size(), 6u);
  const oMenuItem* root = model.Item(154, 1);
  EXPECT_EQ(root->key, 'R');
  EXPECT_EQ(root->modifiers, 0);
  // pict gives a large picture icon; glyph in the next row marks the code as a glyph, and small
  // clears iconLarge.
  EXPECT_EQ(root->iconCode, 0x34F0);
  EXPECT_FALSE(root->iconGlyph);
  EXPECT_TRUE(root->iconLarge);
  const oMenuItem* nth = model.Item(154, 2);
  EXPECT_EQ(nth->modifiers, kMenuShiftModifier);
  EXPECT_TRUE(nth->iconGlyph);
  EXPECT_FALSE(nth->iconLarge);
  EXPECT_TRUE(model.Item(154, 3)->separator);
  // A separator is disabled without any attribute saying so.
  EXPECT_FALSE(model.Item(154, 3)->enabled);
  const oMenuItem* power = model.Item(154, 4);
  EXPECT_TRUE(power->checkItem && power->checked);
  EXPECT_FALSE(power->enabled);
  EXPECT_EQ(power->submenu, 155);
  // A named key such as return is kept as a glyph, and the plain key stays 0.
  EXPECT_EQ(model.Item(154, 5)->keyGlyph, kMenuReturnGlyph);
  EXPECT_EQ(model.Item(154, 5)->key, 0);
  EXPECT_EQ(model.Item(154, 6)->text, "Caf\x8E");  // the program's character set
  // Only the first = separates name and value, so key== means the = key.
  EXPECT_EQ(model.Item(154, 6)->key, '=');
  // Items count from 1, so 0 and 7 both lie outside this six-item menu and give null.
  EXPECT_EQ(model.Item(154, 0), nullptr);
  EXPECT_EQ(model.Item(154, 7), nullptr);
  EXPECT_EQ(model.Item(155, 1), nullptr);
}

// The menu text holds only a title. The strings count from 0 and the items from 1, so string 0
// becomes item 1, and "-" makes a separator here as well.
TEST(MenuModel, HelpMenuTakesItsItemsFromStringList4000) {
  oMenuModel model;
  auto [code, what] = loadMenus(
      "== MENU -16490\ntitle\tHelp\n"
      "== STR# 4000\n0\tUsers' Library\n1\t-\n2\tCheck for Updates\n",
      model);
  ASSERT_EQ(code, 0) << what;
  const oMenu* help = model.Find(kHelpMenuID);
  ASSERT_NE(help, nullptr);
  ASSERT_EQ(help->items.size(), 3u);
  EXPECT_EQ(help->items[0].text, "Users' Library");
  EXPECT_TRUE(help->items[1].separator);
  EXPECT_EQ(help->items[2].text, "Check for Updates");
}

TEST(MenuModel, MalformedMenusRaiseNamingMenuAndLine) {
  struct Case {
    const char* body;
    const char* expected;  // part of the attached text
  } cases[] = {
      {"", "MENU 200 line 0: missing title"},
      {"1\tOpen\n", "line 1: expected \"title"},
      {"title\tT\n2\tOpen\n", "line 2: item 2 out of order"},
      {"title\tT\n1\tOpen\n1\tClose\n", "line 3: item 1 out of order"},
      {"title\tT\nx\tOpen\n", "line 2: expected \"ITEM"},
      {"title\tT\n256\tOpen\n", "line 2: expected \"ITEM"},
      {"title\tT\n1\t\n", "line 2: empty item text"},
      {"title\tT\n1\tOpen\tkey=ab\n", "a key equivalent is one character"},
      {"title\tT\n1\tOpen\tmods=16\n", "modifiers must be 0 to 15"},
      {"title\tT\n1\tOpen\tpict=0xZZ\n", "bad icon code"},
      {"title\tT\n1\tOpen\tsub=0\n", "bad submenu id"},
      {"title\tT\n1\tOpen\tsub=40000\n", "bad submenu id"},
      {"title\tT\n1\tOpen\tbold\n", "unknown attribute \"bold\""},
      {"title\tT\n1\t-\tcheck\n", "a separator can be neither checked nor a submenu"},
      {"title\tT\n1\tOpen\xFF\n", "not valid UTF-8"},
      {"title\tT\n1\t-\n", nullptr},
  };
  for (const Case& c : cases) {
    oMenuModel model;
    auto [code, what] = loadMenus(std::string("== MENU 200\n") + c.body, model);
    if (!c.expected) {
      EXPECT_EQ(code, 0) << c.body;
      continue;
    }
    EXPECT_EQ(code, kErrBadData) << c.body;
    EXPECT_NE(what.find(c.expected), std::string::npos) << c.body << " gave: " << what;
    // Checks that the menu is absent after the error, not left half built.
    EXPECT_EQ(model.Find(200), nullptr) << "a failed load keeps nothing";
  }
}

// Menus 229 and 230: item 3 of 229 opens 230, like the behaviour menu and its constants.
constexpr const char* kPopupMenus =
    "== MENU 229\ntitle\tBehaviour\n1\tNone\n2\t-\n3\tConstants\tsub=230\n4\tNumeric\tsub=231\n"
    "== MENU 230\ntitle\tConstants\n1\tpi\n2\te\n3\ti\n4\tinfinity\n5\tgamma\n"
    "== MENU 214\ntitle\tSpeed\n1\t2\n2\t4\n3\t6\n4\t10\n5\t15\n6\t30\n7\t60\n8\t120\n"
    "== MENU 231\ntitle\tNumeric\n";

TEST(PopupValues, LookupFindsValuesInTheMenuThenInItsSubmenus) {
  oMenuModel model;
  auto [code, what] = loadMenus(kPopupMenus, model);
  ASSERT_EQ(code, 0) << what;
  oResetAssertionLog();
  // Value 30 is in row 6, so the result is 214 * 256 + 6 = 54790. A value that no row holds gives
  // 0, as 7 does on the next line.
  EXPECT_EQ(oLookupPopupValue(model, 214, 30), 214 << 8 | 6);
  EXPECT_EQ(oLookupPopupValue(model, 214, 7), 0);
  // Values are not the row texts: 0 finds the row "None".
  EXPECT_EQ(oLookupPopupValue(model, 229, 0), 229 << 8 | 1);
  // Value 4 is not in 229's own rows; its submenu 230 has it as item 3 (the constant i).
  EXPECT_EQ(oLookupPopupValue(model, 229, 4), 230 << 8 | 3);
  // Separator and submenu rows never match, whatever value is asked for.
  EXPECT_EQ(oLookupPopupValue(model, 229, kPopupSeparatorRow), 0);
  // Row 3 of 229 does carry this marker in its table, yet the lookup must not return it.
  EXPECT_EQ(oLookupPopupValue(model, 229, kPopupSubmenuRow), 0);
  EXPECT_EQ(loggedInfo(), "") << "lookups in pop-up menus log nothing";
  // A menu missing from the model also gives 0, but this time with a log line.
  EXPECT_EQ(oLookupPopupValue(model, 300, 1), 0);
  EXPECT_NE(loggedInfo().find("no such pop-up menu"), std::string::npos);
}

// Row 2 of 229 opens 231, whose only row opens 229 again. Value 999 is in neither, so the search
// would go round forever without a depth limit; it must end with 0 and a log line.
TEST(PopupValues, SubmenusLeadingBackToThemselvesEndTheLookup) {
  oMenuModel model;
  auto [code, what] = loadMenus(
      "== MENU 229\ntitle\tB\n1\tNone\n2\tLoop\tsub=231\n"
      "== MENU 231\ntitle\tN\n1\tBack\tsub=229\n",
      model);
  ASSERT_EQ(code, 0) << what;
  oResetAssertionLog();
  EXPECT_EQ(oLookupPopupValue(model, 229, 999), 0);
  EXPECT_NE(loggedInfo().find("nested too deeply"), std::string::npos);
}

// No model is loaded here, so the values come from the program's own tables.
TEST(PopupValues, TableValuesAreBoundedByTheTables) {
  struct Case {
    int32_t menu, item, value;
    // Needed because 0 can also be a real value, as for "None" in 229; the log line tells a
    // missing row from a row that holds 0.
    bool logged;
  } cases[] = {
      {214, 6, 30, false},
      {214, 8, 120, false},
      {214, 9, 0, true},  // past the table's end
      {214, 0, 0, true},
      {228, 20, -1, false},  // "other colour"
      {228, 5, kPopupSeparatorRow, false},
      {229, 3, kPopupSubmenuRow, false},
      {192, 1, 1, false},
      {260, 5, 614, false},
      {191, 1, 0, true},  // a menu-bar menu has no table
      {300, 1, 0, true},
      {-16490, 3, 0, true},  // the Help menu
  };
  for (const Case& c : cases) {
    oResetAssertionLog();
    EXPECT_EQ(oPopupTableValue(c.menu << 8 | c.item), c.value) << c.menu << "/" << c.item;
    EXPECT_EQ(loggedInfo().find("oPopupTableValue") != std::string::npos, c.logged) << c.menu << "/" << c.item;
  }
  // Agrees with the cases above, where row 8 is the last to give a value and row 9 is logged.
  EXPECT_EQ(oPopupItemCount(214), 8);
  EXPECT_EQ(oPopupItemCount(191), 0);
  EXPECT_EQ(mMenuTable(191), nullptr);
  EXPECT_EQ(mMenuTable(261), nullptr);
}

}  // namespace
