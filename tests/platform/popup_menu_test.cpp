// Pop-up menus: set-up from values, size, and tracking with queued answers.
#include "platform/popup_menu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "core/assertion_log.h"
#include "core/resources.h"
#include "platform/host/headless/headless_host.h"
#include "platform/menu_model.h"
#include "platform/fonts.h"
#include "platform/native_port.h"
#include "platform/popup_values.h"
#include "test_fonts_env.h"
#include "typeset/font_table.h"

namespace {

// Gives each test one menu, 214, whose eight titles are speeds: item 6 reads 30 and item 8 reads
// 120. The host, resources, menus, answer queue and log are shared state, so they are set up
// afresh each time.
class Popups : public ::testing::Test {
 protected:
  void SetUp() override {
    oSetHost(std::make_unique<oHeadlessHost>());
    oAppResources().Clear();
    oAppResources().LoadText(
        "== MENU 214 Speed\ntitle\tSpeed\n1\t2\n2\t4\n3\t6\n4\t10\n5\t15\n6\t30\n7\t60\n8\t120\n",
        "t.rsrc");
    oAppMenus().Load(oAppResources());
    oQueuedPopupAnswers().clear();
    oResetAssertionLog();
  }
  void TearDown() override {
    oAppMenus().Clear();
    oAppResources().Clear();
    oSetHost(nullptr);
  }
};

TEST_F(Popups, InitialisedFromValues) {
  popm p{};
  oInitPopupValue(&p, 214, 30);
  // An item code holds the menu id above the low eight bits and the item number in them: 214 * 256
  // + 6 is 54790.
  EXPECT_EQ(p.itemCode, 214 << 8 | 6);
  EXPECT_EQ(p.value, 30);
  EXPECT_EQ(loggedInfo(), "");
  // No item stands for 7, so the code falls back to 0 and the failure is logged.
  oInitPopupValue(&p, 214, 7);
  EXPECT_EQ(p.itemCode, 0);
  EXPECT_NE(loggedInfo().find("oInitPopup"), std::string::npos);
  // A menu without a table, or an item past its end, answers 0 and is logged.
  oResetAssertionLog();
  oInitPopup(&p, 300, 300 << 8 | 1);
  EXPECT_EQ(p.value, 0);
  // The table ends at item 8.
  oInitPopup(&p, 214, 214 << 8 | 9);
  EXPECT_EQ(p.value, 0);
  EXPECT_NE(loggedInfo(), "");
}

TEST_F(Popups, SizeFollowsTheFont) {
  cairo_surface_t* s = whiteSurface(200, 100);
  oNativePort port(s, oZone{0, 0, 200, 100, 0, 0}, 16, 0, 0);
  const oFontID times{TimesID, 12, 0};
  const int32_t font = oGetFontIndex(&times, 12);
  const oFontEntry* e = oGetMetrics(font, 16);
  ASSERT_NE(e, nullptr);
  popm p{};
  oInitPopupValue(&p, 214, 30);
  oSizePopup(&p, &port, font);
  // With 10 and 3 the quarter q is 13 / 4 = 3. The unit u would be 3 / 4 = 0, so the lower limit
  // makes it 1. The base line then falls at 13 and the math axis at 10.
  const int32_t a = e->metrics.ascent, d = e->metrics.descent, q = (a + d) / 4;
  const int32_t u = std::max(q / 4, 1);
  // Times at 12 points: ascent 10, descent 3, so the zone is 22 + w wide and 20 high.
  EXPECT_EQ(a, 10);
  EXPECT_EQ(d, 3);
  EXPECT_EQ(p.zone.right, 7 * u + 5 * q + port.stringWidth("30", font));
  EXPECT_EQ(p.zone.base, 3 * u + a);
  EXPECT_EQ(p.zone.math, 3 * u + a - q);
  EXPECT_EQ(p.zone.bottom, 3 * u + a + d + 4 * u);
  // Offset zero makes zone and surface coordinates the same. The pixel read below lies 11 left of
  // the zone's right edge, in row 8.
  oDrawPopup(&p, &port, font, 0, 0);
  // The triangle points down at the right.
  EXPECT_EQ(pixelAt(s, p.zone.right - 2 * q - 4 * u - u, (p.zone.top + p.zone.bottom) / 2 - q + 1),
            (oColor{0, 0, 0, 255}));
  cairo_surface_destroy(s);
}

TEST_F(Popups, ClicksAnswerWhatChanged) {
  popm p{};
  oInitPopupValue(&p, 214, 30);
  // The zone is set by hand, so hit testing does not depend on font sizes.
  p.zone = oZone{10, 10, 80, 30, 0, 0};
  const oPoint outside{5, 5}, inside{20, 20};
  EXPECT_EQ(mClickPopup(&p, &outside, 0, 0), 0);
  // The answers are 0 for a click outside, 1 for a click inside that changes nothing, and 2 for a
  // new value. With an empty queue the menu closes without a choice.
  EXPECT_EQ(mClickPopup(&p, &inside, 0, 0), 1);  // nothing chosen
  oQueuedPopupAnswers().push_back(214 << 8 | 6);
  EXPECT_EQ(mClickPopup(&p, &inside, 0, 0), 1);  // the current item
  EXPECT_EQ(p.value, 30);
  oQueuedPopupAnswers().push_back(214 << 8 | 8);
  EXPECT_EQ(mClickPopup(&p, &inside, 0, 0), 2);
  EXPECT_EQ(p.value, 120);
  EXPECT_EQ(p.itemCode, 214 << 8 | 8);
  // The offset moves the zone.
  EXPECT_EQ(mClickPopup(&p, &inside, 100, 0), 0);
}

}  // namespace
