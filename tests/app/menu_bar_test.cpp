#include "app/menu_bar.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "../platform/test_fonts_env.h"
#include "core/assertion_log.h"
#include "core/resources.h"
#include "notebook/nb_prefs.h"
#include "platform/menu_model.h"
#include "platform/menu_primitives.h"
#include "shipped_resources.h"
#include "typeset/display.h"
#include "typeset/display_metrics.h"
#include "typeset/prefs.h"

namespace {

class MenuBar : public ::testing::Test {
 protected:
  void SetUp() override {
    LoadShippedResources();
    oAppMenus().Clear();
  }
  void TearDown() override {
    oResetMenuBar();
    oAppMenus().Clear();
    oAppResources().Clear();
  }
};

bool samePixels(cairo_surface_t* a, cairo_surface_t* b) {
  if (!a || !b) return false;
  cairo_surface_flush(a);
  cairo_surface_flush(b);
  const int32_t w = cairo_image_surface_get_width(a), h = cairo_image_surface_get_height(a);
  if (w != cairo_image_surface_get_width(b) || h != cairo_image_surface_get_height(b)) return false;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x)
      if (!(pixelAt(a, x, y) == pixelAt(b, x, y))) return false;
  return true;
}

TEST_F(MenuBar, BuildsTheBarInOrder) {
  genInitRes();
  EXPECT_EQ(mLastMenuInBar, 191);
  EXPECT_EQ(mSplashDialogID, 1046);
  const std::vector<int16_t> bar{128, 129, 130, 138, 144, 162, 174, 181, kHelpMenuID};
  EXPECT_EQ(oMenuBarTitles(), bar);
  const auto& sub = oHierarchicalMenus();
  for (int16_t id = 192; id <= 260; ++id) {
    EXPECT_NE(std::find(sub.begin(), sub.end(), id), sub.end()) << id;
    EXPECT_NE(oAppMenus().Find(id), nullptr) << id;
  }
  EXPECT_EQ(std::find(sub.begin(), sub.end(), 138), sub.end());
}

TEST_F(MenuBar, KeyLabelsAndCommandKeys) {
  genInitRes();
  EXPECT_EQ(oMenuKeyLabel(*oAppMenus().Item(154, 1)), "Ctrl+R");
  EXPECT_EQ(oMenuKeyLabel(*oAppMenus().Item(154, 2)), "Shift+Ctrl+R");
  EXPECT_EQ(oMenuKeyLabel(*oAppMenus().Item(148, 1)), "Alt+A");
  EXPECT_EQ(oMenuKeyLabel(*oAppMenus().Item(145, 1)), "Return");
  EXPECT_EQ(oMenuKeyLabel(*oAppMenus().Item(151, 2)), "");
  // Only a plain Command key chooses an item; hints choose nothing.
  EXPECT_EQ(oMenuForCommandKey('r'), oItemCode(154, 1));
  EXPECT_EQ(oMenuForCommandKey('R'), oItemCode(154, 1));
  EXPECT_NE(oMenuForCommandKey('a'), oItemCode(148, 1));
  oEnableMenu(oItemCode(154, 1), 0);
  EXPECT_EQ(oMenuForCommandKey('r'), 0);
}

TEST_F(MenuBar, IconsOfTheSameCodeAreTheSame) {
  genInitRes();
  for (int16_t k = 1; k <= 17; ++k) {
    if (k == 5 || k == 15) continue;
    EXPECT_TRUE(samePixels(oMenuIcon(133, k), oMenuIcon(134, k))) << k;
  }
  // The light grey swatch paints exactly the square 5..19 of its 24 pixels.
  cairo_surface_t* s = oMenuIcon(133, 2);
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(cairo_image_surface_get_width(s), 24);
  const oColor grey{182, 182, 182, 255};
  for (int32_t y = 0; y < 24; ++y)
    for (int32_t x = 0; x < 24; ++x) {
      const bool in = x >= 5 && x <= 19 && y >= 5 && y <= 19;
      EXPECT_EQ(pixelAt(s, x, y) == grey, in) << x << "," << y;
    }
}

// The integral items insert the form without limits (0x4800) or the one with two limit slots
// (0x4600): the item's name and icon must say which, or a user picks the wrong template.
TEST_F(MenuBar, IntegralItemsNameAndDrawTheFormTheyInsert) {
  genInitRes();
  const struct {
    int16_t menu, item;
    bool limits;
  } cases[] = {{157, 1, false}, {157, 2, true}, {249, 4, true}, {249, 5, false}};
  for (const auto& c : cases) {
    const std::string text = oAppMenus().Item(c.menu, c.item)->text;
    EXPECT_EQ(text.find("Definite") != std::string::npos, c.limits) << c.menu << "/" << c.item << " " << text;
    if (c.menu != 157) continue;
    // The upper limit's slot sits at the top right of the integral sign.
    cairo_surface_t* icon = oMenuIcon(c.menu, c.item);
    ASSERT_NE(icon, nullptr) << c.item;
    int32_t inked = 0;
    for (int32_t y = 1; y <= 3; ++y)
      for (int32_t x = 8; x <= 10; ++x) {
        const oColor p = pixelAt(icon, x, y);
        inked += p.alpha > 0 && std::min({p.red, p.green, p.blue}) < 235;
      }
    EXPECT_EQ(inked > 4, c.limits) << "157/" << c.item << " inked " << inked;
  }
}

TEST_F(MenuBar, GlyphAndWildcardIconsAreDrawn) {
  genInitRes();
  for (const auto& [menu, item] : {std::pair<int16_t, int16_t>{148, 1}, {151, 2}, {156, 2}}) {
    cairo_surface_t* s = oMenuIcon(menu, item);
    ASSERT_NE(s, nullptr) << menu << "/" << item;
    int dark = 0;
    for (int32_t y = 0; y < 24; ++y)
      for (int32_t x = 0; x < 24; ++x) dark += pixelAt(s, x, y).red < 100;
    EXPECT_GT(dark, 5) << menu << "/" << item;
  }
}

// A wildcard's icon is drawn when its menu is first shown, which may be after a notebook gave the
// program's context its own fonts (24-point Helvetica here): the letter is still the one drawn
// with the bar's built-in fonts before any notebook.
TEST_F(MenuBar, WildcardIconsDrawnAfterANotebookOpenedLookAsBeforeIt) {
  genInitRes();
  cairo_surface_t* before = cairo_surface_reference(oMenuIcon(151, 2));
  ASSERT_NE(before, nullptr);
  oResetMenuBar();
  Prefs notebook{};
  DefaultPrefs(&notebook);
  std::strcpy(notebook.fontFamily, "Helvetica");
  notebook.fontSizes[0] = 24;
  notebook.fontSizes[1] = 18;
  notebook.fontSizes[2] = 14;
  PrecalcFonts(&notebook, 1);
  SetUpdatePrefs(Metrics, &notebook);
  genInitRes();
  EXPECT_TRUE(oMenuHasIcon(151, 2));
  EXPECT_TRUE(samePixels(before, oMenuIcon(151, 2)));
  ForgetPrefsInEveryContext(&notebook);
  cairo_surface_destroy(before);
}

TEST_F(MenuBar, PictureIconsFromTheirImage) {
  // A fixture picture for image 0x3BD0 (resource 989) in the resource folder.
  const std::string name = "menu-icon-fixture.png";
  cairo_surface_t* png = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 32, 32);
  cairo_t* cr = cairo_create(png);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  cairo_set_source_rgb(cr, 1, 0, 0);
  cairo_rectangle(cr, 4, 8, 20, 12);
  cairo_fill(cr);
  cairo_destroy(cr);
  ASSERT_EQ(cairo_surface_write_to_png(png, (oDefaultResourceFolder() + "/" + name).c_str()),
            CAIRO_STATUS_SUCCESS);
  cairo_surface_destroy(png);
  // The shipped menus, with the fixture as the only picture.
  oAppMenus().Load(oAppResources());
  oAppResources().Clear();
  oAppResources().LoadText("== PICT 989 fixture\n" + name + "\n", "fixture.rsrc");
  oResetAssertionLog();
  genInitRes();
  cairo_surface_t* a = oMenuIcon(147, 1);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(cairo_image_surface_get_width(a), 16);
  EXPECT_TRUE(samePixels(a, oMenuIcon(174, 1)));
  EXPECT_EQ(pixelAt(a, 8, 8), (oColor{255, 0, 0, 255}));
  // Without the picture the item has no icon, and the gap is recorded.
  EXPECT_EQ(oMenuIcon(147, 2), nullptr);
  EXPECT_NE(loggedInfo().find("No PICT s"), std::string::npos);
}

// Every menu item's picture ships: with the shipped resources no picture is missing.
TEST_F(MenuBar, ShippedPicturesGiveEveryPictureItemItsIcon) {
  oResetAssertionLog();
  genInitRes();
  EXPECT_EQ(loggedInfo().find("No PICT"), std::string::npos) << loggedInfo();
  for (auto [menu, item] : {std::pair<int16_t, int16_t>{130, 1}, {145, 1}, {145, 4}, {147, 7}, {158, 15}}) {
    cairo_surface_t* icon = oMenuIcon(menu, item);
    ASSERT_NE(icon, nullptr) << menu << "/" << item;
    int32_t inked = 0;
    for (int32_t y = 0; y < cairo_image_surface_get_height(icon); ++y)
      for (int32_t x = 0; x < cairo_image_surface_get_width(icon); ++x)
        inked += std::min({pixelAt(icon, x, y).red, pixelAt(icon, x, y).green, pixelAt(icon, x, y).blue}) < 160;
    EXPECT_GT(inked, 10) << menu << "/" << item;
  }
}

}  // namespace
