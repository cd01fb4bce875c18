// The long names of predefined constants and functions are the texts of their menu items.
#include <gtest/gtest.h>

#include <string>

#include "expr/predef.h"
#include "platform/menu_model.h"
#include "shipped_resources.h"

namespace {

TEST(PredefMenus, EveryPredefinedNameHasItsMenuItem) {
  LoadShippedResources();
  oMenuModel menus;
  menus.Load(oAppResources());
  for (int32_t row = 0; row < kPredefRows; ++row) {
    const IntrinRow& r = IntrinTable[row];
    const oMenuItem* item = menus.Item(static_cast<int16_t>(r.itemCode >> 8), r.itemCode & 255);
    ASSERT_NE(item, nullptr) << std::hex << r.itemCode;
    EXPECT_FALSE(item->separator) << std::hex << r.itemCode;
  }
  const struct {
    int32_t id;
    const char* name;  // in the program's character set
  } names[] = {{kPredefInfinity, "\xB0 (Infinity)"}, {kPredefPi, "\xB9"}, {kPredefI, "i"},
               {260, "csc"}, {262, "cot"}, {69, "z Maximum"}, {35, "Gamma Function"}};
  char buf[256];
  for (const auto& n : names) {
    IDToLongName(n.id, buf);
    EXPECT_STREQ(buf, n.name) << n.id;
  }
  oAppResources().Clear();
}

}  // namespace
