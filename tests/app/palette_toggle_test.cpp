// The palette window on the headless host over a real notebook: a toggle button shows a change
// of its preference at once, drawn over the cached grid, which stays as it was; a pop-up opened
// by a click shows in its font box the style of the text selected in the comment editor.
#include <gtest/gtest.h>

#include <cairo.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

#include "app/palette.h"
#include "core/charset.h"
#include "editor/efont.h"
#include "editor/eselect.h"
#include "editor/estring.h"
#include "editor/eword.h"
#include "platform/pixmap.h"
#include "platform/window.h"
#include "typeset/type_styles.h"
#include "notebook/notebook.h"
#include "notebook/session.h"
#include "notebook_fixture.h"
#include "platform/event_script.h"
#include "platform/host/headless/headless_host.h"
#include "typeset/prefs.h"
#include "typeset/display_metrics.h"

namespace {

class PaletteWindow : public NotebookTest {
 protected:
  void SetUp() override {
    static const bool host = [] {
      oSetHost(std::make_unique<oHeadlessHost>());
      return true;
    }();
    (void)host;
    NotebookTest::SetUp();
    NewActive();
  }
  void TearDown() override {
    ClosePaletteWindow();
    for (auto& p : Palette().popups) p.reset();
    Palette().ThePaletteDesign.reset();
    NotebookTest::TearDown();
  }
  // The green level of the pixel at (h, v) of the palette window.
  static int32_t greenAt(int32_t h, int32_t v) {
    const int32_t id = mHostWindowByTitle(oMacRomanToUtf8(PaletteTitle()));
    oHostWindow* w = id ? oHost().window(id) : nullptr;
    if (!w || !w->surface) return -1;
    cairo_surface_flush(w->surface);
    const unsigned char* row = cairo_image_surface_get_data(w->surface) + v * cairo_image_surface_get_stride(w->surface);
    return (reinterpret_cast<const uint32_t*>(row)[h] >> 8) & 0xFF;
  }
  // The pixels of zone z of the palette window, a row after another.
  static std::vector<uint32_t> windowPixels(const oZone& z) {
    const int32_t id = mHostWindowByTitle(oMacRomanToUtf8(PaletteTitle()));
    oHostWindow* w = id ? oHost().window(id) : nullptr;
    std::vector<uint32_t> out;
    if (!w || !w->surface) return out;
    cairo_surface_flush(w->surface);
    for (int32_t v = z.top; v < z.bottom; ++v) {
      const auto* row = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(w->surface) +
                                                          v * cairo_image_surface_get_stride(w->surface));
      for (int32_t h = z.left; h < z.right; ++h) out.push_back(row[h] & 0xFFFFFF);
    }
    return out;
  }
  // The zone of the first button of design d with this code, moved by (dh, dv).
  static oZone buttonZone(const paldes& d, uint32_t code, int32_t dh = 0, int32_t dv = 0) {
    for (int32_t r = 0; r < d.rows; ++r)
      for (int32_t c = 0; c < d.columns; ++c) {
        oZone z{};
        if (d.at(r, c).command == code && !PaletteSensitiveZone(d, r, c, &z)) {
          oOffsetZone(&z, dh, dv);
          return z;
        }
      }
    return oZone{};
  }
};

TEST_F(PaletteWindow, AToggleShowsItsPreferenceAtOnceOverTheCachedGrid) {
  WorkingPrefs()->autoSimplify = 1;
  Palette().CurrentPalNum = 1;
  RevealPalette();
  ASSERT_NE(Palette().ThePalettePane, nullptr);
  Palette().ThePalettePane->repaint();
  const oPixMap* cache = Palette().ThePaletteCache;
  ASSERT_NE(cache, nullptr);
  // The AutoSimplify toggle: a point on its face away from the lettering.
  const paldes& d = *Palette().ThePaletteDesign;
  oZone z{};
  bool found = false;
  for (int32_t r = 0; r < d.rows && !found; ++r)
    for (int32_t c = 0; c < d.columns && !found; ++c)
      if (d.at(r, c).command == 0x6208 && !PaletteSensitiveZone(d, r, c, &z)) found = true;
  ASSERT_TRUE(found);
  const int32_t h = z.left + 2, v = z.bottom - 2;
  const int32_t on = greenAt(h, v);
  WorkingPrefs()->autoSimplify = 0;
  DrawToggleModeButtons();
  const int32_t off = greenAt(h, v);
  EXPECT_LT(on, 128) << "the switched-on toggle is dark";
  EXPECT_GT(off, 200) << "the switched-off toggle is light";
  EXPECT_EQ(Palette().ThePaletteCache, cache);
  // A repaint from the cache shows the toggle's present state too.
  Palette().ThePalettePane->repaint();
  EXPECT_EQ(Palette().ThePaletteCache, cache);
  EXPECT_GT(greenAt(h, v), 200);
}

// The font box of an open pop-up is drawn with the common style of the editor's selection,
// found when the pop-up opens: the window shows what the box draws for that style, and another
// style draws another box.
TEST_F(PaletteWindow, AnOpenPopupsFontBoxShowsTheSelectedTextsStyle) {
  Palette().CurrentPalNum = 1;
  RevealPalette();
  ASSERT_NE(Palette().ThePalettePane, nullptr);
  Palette().ThePalettePane->repaint();
  // A click acts only while some window of the program is active.
  oWindow* const wasActive = oActiveWindow;
  oActiveWindow = static_cast<oWindow*>(Palette().ThePalettePane->parent);
  tsts big{};
  ZeroTypeStyle(&big);
  SetTypeStyleFamily(&big, "Times");
  big.size = 18;
  big.bold = 1;
  eWord* word = eNewWord("Hello", 8, &big, 0);
  eExpr* text = eNewStr1(word);
  esel sels[2] = {{word, 0, 5, 0, 0}, {nullptr, 0, 0, 0, 0}};
  ExprContext context{};
  context.sels = sels;
  TheExprContext = &context;
  // The style pop-up: pressed on its button and let go where no cell of it lies.
  const paldes& d = *Palette().ThePaletteDesign;
  const oZone button = buttonZone(d, 0x6807);
  ASSERT_LT(button.left, button.right);
  Palette().ThePalettePane->click(oPoint{(button.left + button.right) / 2, (button.top + button.bottom) / 2});
  TheExprContext = nullptr;
  oActiveWindow = wasActive;
  EXPECT_NE(FSSBoxText(Metrics).find("18"), std::string::npos) << FSSBoxText(Metrics);
  const paldes* popup = PalettePopup(0x07);
  ASSERT_NE(popup, nullptr);
  const oZone& pb = Palette().popupbounds;
  const oZone box = buttonZone(*popup, 0x6400, pb.left, pb.top);
  ASSERT_LT(box.left, box.right);
  const std::vector<uint32_t> shown = windowPixels(box);
  // The same box drawn for the same style on a pixmap of the window's size.
  oZone all = Palette().ThePalettePane->portZone;
  std::unique_ptr<oPixMap> reference(oNewPixMap(&all, Palette().ThePalettePane->sixteenPoints, 0x36C));
  auto drawn = [&] {
    std::vector<uint32_t> out;
    reference->eraseZone(&all);
    DrawButtonImage(Metrics, reference.get(), PaletteButton{0x6400, 0}, box);
    for (int32_t v = box.top; v < box.bottom; ++v)
      for (int32_t h = box.left; h < box.right; ++h) out.push_back(reference->rawPixel(h, v) & 0xFFFFFF);
    return out;
  };
  const std::vector<uint32_t> expected = drawn();
  EXPECT_EQ(shown, expected);
  const size_t inked = std::count_if(expected.begin(), expected.end(), [](uint32_t p) {
    return (p & 0xFF) > ((p >> 16) & 0xFF) + 30;  // the box's blue lettering
  });
  EXPECT_GT(inked, 20u);
  // Another style draws another box.
  tsts small = big;
  small.size = 9;
  small.bold = 0;
  PackTypeStyle(&small, &word->style);
  context.sels = sels;
  TheExprContext = &context;
  SetFSSTypeStyle(Metrics);
  TheExprContext = nullptr;
  EXPECT_NE(drawn(), expected);
  delete text;
}

}  // namespace
