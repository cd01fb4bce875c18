// The palette designs and their geometry: button blocks, hit testing, default icons, copies
// and the help numbers of the tips.
#include <gtest/gtest.h>

#include "app/palette.h"
#include "core/assertion_log.h"

namespace {

class PaletteModel : public ::testing::Test {
 protected:
  void SetUp() override {
    Palette().CurrentPalNum = 1;
    Palette().clickdesign = nullptr;
    SetPaletteButtonMode(0);
    CalcPaletteMetrics();
  }
  const paldes& d1 = *StaticPaletteDesign(1);
};

struct Block {
  int32_t row, column;  // any cell of the block
  uint32_t code;
  oZone zone;           // in pixels, mode 0
};

TEST_F(PaletteModel, ButtonBlocksOfDesignOne) {
  const Block cases[] = {
      {2, 16, 0x6806, {384, 8, 408, 32, 0, 0}},   // three cells high, one wide
      {6, 18, 0x6904, {384, 48, 504, 56, 0, 0}},  // a title bar over its whole run
      {5, 17, 0x6809, {408, 32, 432, 48, 0, 0}},  // only two cells of the code: two high
      {13, 11, 0x4904, {264, 104, 288, 112, 0, 0}},  // split digits are one row high
      {9, 0, 0x7004, {0, 64, 24, 88, 0, 0}},
  };
  for (const Block& b : cases) {
    EXPECT_EQ(d1.at(b.row, b.column).command, b.code) << b.row << "," << b.column;
    oZone z{};
    PaletteSensitiveZone(d1, b.row, b.column, &z);
    EXPECT_EQ(z.left, b.zone.left) << std::hex << b.code;
    EXPECT_EQ(z.top, b.zone.top) << std::hex << b.code;
    EXPECT_EQ(z.right, b.zone.right) << std::hex << b.code;
    EXPECT_EQ(z.bottom, b.zone.bottom) << std::hex << b.code;
  }
  // Six equal cells in a column are two buttons of three.
  paldes tall;
  tall.rows = 6;
  tall.columns = 1;
  tall.cells.assign(6, PaletteButton{0x7001, 0});
  oZone a{}, b{};
  EXPECT_FALSE(PaletteSensitiveZone(tall, 3, 0, &a));
  EXPECT_TRUE(PaletteSensitiveZone(tall, 5, 0, &b));
  EXPECT_EQ(a.top, b.top);
  EXPECT_EQ(a.top, 24);
}

TEST_F(PaletteModel, QualifyLocation) {
  struct Case {
    oPoint p;
    int32_t result;
    uint32_t code;
    int32_t zoneWidth;
  };
  // 0x4904 lies at row 13, column 11 (x 264..288); 0x490A at column 14 (x 336..360).
  const Case cases[] = {
      {{266, 106}, 1, 0x0F34, 12}, {{280, 106}, 1, 0x0F35, 12},
      {{340, 106}, 1, 0x12A5, 12}, {{350, 106}, 1, 0x0F2E, 12},
      {{348, 20}, 1, 0x4004, 24},  {{10, 3}, 0, 0x6900, 216},  // a title bar
      {{320, 84}, 0, 0, 24},                                     // an empty cell
  };
  for (const Case& c : cases) {
    oZone z{};
    bool qualified = false;
    int32_t row = -1, col = -1;
    uint32_t code = 0;
    EXPECT_EQ(QualifyLocation(c.p, d1, &z, &qualified, &row, &col, &code), c.result)
        << c.p.h << "," << c.p.v;
    EXPECT_TRUE(qualified);
    EXPECT_EQ(code, c.code) << c.p.h << "," << c.p.v;
    EXPECT_EQ(z.right - z.left, c.zoneWidth) << c.p.h << "," << c.p.v;
  }
  for (oPoint p : {oPoint{-1, 10}, oPoint{10, -1}, oPoint{504, 10}, oPoint{10, 112}}) {
    oZone z{};
    bool qualified = true;
    int32_t row = 0, col = 0;
    uint32_t code = 0;
    EXPECT_EQ(QualifyLocation(p, d1, &z, &qualified, &row, &col, &code), 0);
    EXPECT_FALSE(qualified);
  }
}

TEST_F(PaletteModel, OpenPopupSelectedCellDoesNotAct) {
  const paldes* popup = StaticPopupDesign(0x04, false);
  ASSERT_NE(popup, nullptr);
  Palette().clickdesign = popup;
  Palette().popupbounds = oZone{100, 50, 100 + 4 * 24, 50 + 9 * 8, 0, 0};
  oZone z{};
  bool qualified = false;
  int32_t row = 0, col = 0;
  uint32_t code = 0;
  // The selected cell (0, 1) is the face: nothing.
  EXPECT_EQ(QualifyLocation(oPoint{130, 52}, *popup, &z, &qualified, &row, &col, &code), 0);
  // A lower cell of the same button acts, with its zone moved by the pop-up's origin.
  EXPECT_EQ(QualifyLocation(oPoint{130, 62}, *popup, &z, &qualified, &row, &col, &code), 1);
  EXPECT_EQ(code, 0x6A03u);
  EXPECT_EQ(z.left, 124);
  // Row 1 column 3 is the division.
  EXPECT_EQ(QualifyLocation(oPoint{100 + 3 * 24 + 5, 50 + 4 * 8}, *popup, &z, &qualified, &row,
                            &col, &code),
            1);
  EXPECT_EQ(code, 0x472Fu);
  Palette().clickdesign = nullptr;
}

TEST_F(PaletteModel, DefaultIconsAndCopies) {
  PaletteButton b{0x4800, 0};
  SetDefaultIcon(&b);
  EXPECT_EQ(b.icon, 0x4AE0u);  // the command table's, not the composite one's
  Palette().CurrentPalNum = 3;
  SetDefaultIcon(&b);
  EXPECT_EQ(b.icon, 0x43E0u);
  Palette().CurrentPalNum = 1;
  b.command = 0;
  SetDefaultIcon(&b);
  EXPECT_EQ(b.icon, 0u);

  oResetAssertionLog();
  PaletteDesign small = CopyPalette(d1, 2, 2);
  EXPECT_EQ(small->at(1, 1).command, d1.at(1, 1).command);
  // Every lost non-empty cell is reported; the copy goes on.
  size_t reports = 0;
  for (size_t at = loggedInfo().find("CopyPalette Looses Button"); at != std::string::npos;
       at = loggedInfo().find("CopyPalette Looses Button", at + 1))
    ++reports;
  size_t lost = 0;
  for (int32_t r = 0; r < d1.rows; ++r)
    for (int32_t c = 0; c < d1.columns; ++c)
      if ((r >= 2 || c >= 2) && d1.at(r, c).command != 0) ++lost;
  EXPECT_EQ(reports, lost);
}

TEST_F(PaletteModel, HelpNumbers) {
  struct Case {
    uint32_t code;
    int32_t palette, help;
  };
  const Case cases[] = {
      {0x7001, 1, 463}, {0x0F34, 1, 111}, {0x5565, 1, 508}, {0x6804, 1, 117},
      {0x6804, 3, 117}, {0x6804, 2, 501}, {0x6804, 4, 501}, {0x6A01, 1, 111},
  };
  for (const Case& c : cases)
    EXPECT_EQ(PaletteHelpNumber(c.code, c.palette), c.help) << std::hex << c.code << " " << c.palette;
}

TEST_F(PaletteModel, ButtonModes) {
  SetPaletteButtonMode(4);
  CalcPaletteMetrics();
  EXPECT_EQ(Palette().ButtonXSpacing, 48);
  EXPECT_EQ(Palette().ButtonYSpacing, 16);
  EXPECT_EQ(Palette().ButtonBorder, 2);
  SetPaletteButtonMode(0);
  CalcPaletteMetrics();
  EXPECT_EQ(Palette().ButtonBorder, 1);
}

// The colours by the screen's grey levels: the full set on a colour screen, a light grey ground
// with black composite and macro foregrounds on 4 or 5 levels, black on white below that.
TEST(PaletteColours, SchemeByGreyLevels) {
  const oColor comp{127, 0, 30, 255}, cmd{0, 0, 127, 255}, macro{100, 50, 0, 255}, dark{51, 51, 51, 255};
  struct Case {
    int32_t greys;
    oColor back, foreComp, foreMacro, foreCmd, darkBevel, border;
  };
  const Case cases[] = {
      {256, oWhite, comp, macro, cmd, dark, {204, 204, 204, 255}},
      {6, oWhite, comp, macro, cmd, dark, {204, 204, 204, 255}},
      {5, oLtGray, oBlack, oBlack, cmd, dark, {204, 204, 204, 255}},
      {4, oLtGray, oBlack, oBlack, cmd, dark, {204, 204, 204, 255}},
      {3, oWhite, oBlack, oBlack, oBlack, oLtGray, oWhite},
      {2, oWhite, oBlack, oBlack, oBlack, oLtGray, oWhite},
  };
  for (const Case& c : cases) {
    const PaletteColors s = PaletteColorScheme(c.greys);
    EXPECT_TRUE(s.back == c.back) << c.greys;
    EXPECT_TRUE(s.foreComp == c.foreComp) << c.greys;
    EXPECT_TRUE(s.foreMacro == c.foreMacro) << c.greys;
    EXPECT_TRUE(s.foreCmd == c.foreCmd) << c.greys;
    EXPECT_TRUE(s.darkBevel == c.darkBevel) << c.greys;
    EXPECT_TRUE(s.border == c.border) << c.greys;
    EXPECT_TRUE(s.foreChar == oBlack) << c.greys;
  }
}


// Where a help tip goes, beside the pointer or beside an open pop-up, in a palette of the given
// width and height; the large palettes double every measure.
TEST(PaletteTips, TipZones) {
  const oZone noPopup{};
  const struct {
    oPoint lp;
    oZone popup;  // all zero: no pop-up open
    int32_t width, height;
    bool big;
    oZone tip;
  } cases[] = {
      {{10, 10}, noPopup, 400, 200, false, {34, 10, 234, 60, 0, 0}},     // right of the pointer
      {{300, 10}, noPopup, 400, 200, false, {76, 10, 276, 60, 0, 0}},    // left of it near the edge
      {{10, 180}, noPopup, 400, 200, false, {34, 145, 234, 195, 0, 0}},  // lifted off the bottom
      {{100, 10}, noPopup, 200, 200, false, {124, 10, 324, 60, 0, 0}},   // no room left: right again
      {{10, 10}, noPopup, 600, 300, true, {58, 10, 458, 110, 0, 0}},     // twice as large
      {{10, -5}, noPopup, 400, 200, false, {34, 0, 234, 50, 0, 0}},      // never above the top
      {{0, 0}, {300, 40, 400, 120, 0, 0}, 600, 400, false, {95, 40, 295, 90, 0, 0}},   // left of it
      {{0, 0}, {100, 40, 200, 120, 0, 0}, 600, 400, false, {205, 40, 405, 90, 0, 0}},  // right of it
      // Too narrow on both sides: left of the pop-up, 100 units wide.
      {{0, 0}, {100, 40, 200, 120, 0, 0}, 280, 400, false, {-5, 40, 95, 90, 0, 0}},
      {{0, 0}, {300, -20, 400, 60, 0, 0}, 600, 400, false, {95, 0, 295, 50, 0, 0}},
      {{0, 0}, {300, 180, 400, 260, 0, 0}, 600, 200, false, {95, 145, 295, 195, 0, 0}},
  };
  for (const auto& c : cases) {
    const bool open = c.popup.right != 0;
    const oZone t = PaletteTipZone(c.lp, open ? &c.popup : nullptr, c.width, c.height, c.big);
    EXPECT_EQ(t.left, c.tip.left) << c.lp.h << "," << c.lp.v << " pop-up " << c.popup.left;
    EXPECT_EQ(t.top, c.tip.top) << c.lp.h << "," << c.lp.v << " pop-up " << c.popup.left;
    EXPECT_EQ(t.right, c.tip.right) << c.lp.h << "," << c.lp.v << " pop-up " << c.popup.left;
    EXPECT_EQ(t.bottom, c.tip.bottom) << c.lp.h << "," << c.lp.v << " pop-up " << c.popup.left;
  }
}

}  // namespace
