// The palette window on the headless host over a real notebook: a toggle button shows a change
// of its preference at once, drawn over the cached grid, which stays as it was.
#include <gtest/gtest.h>

#include <cairo.h>

#include <cstdlib>
#include <memory>

#include "app/palette.h"
#include "notebook/session.h"
#include "notebook_fixture.h"
#include "platform/event_script.h"
#include "platform/host/headless/headless_host.h"
#include "typeset/prefs.h"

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
    const int32_t id = mHostWindowByTitle(PaletteTitle());
    oHostWindow* w = id ? oHost().window(id) : nullptr;
    if (!w || !w->surface) return -1;
    cairo_surface_flush(w->surface);
    const unsigned char* row = cairo_image_surface_get_data(w->surface) + v * cairo_image_surface_get_stride(w->surface);
    return (reinterpret_cast<const uint32_t*>(row)[h] >> 8) & 0xFF;
  }
};

TEST_F(PaletteWindow, AToggleShowsItsPreferenceAtOnceOverTheCachedGrid) {
  Session.ThePrefs->autoSimplify = 1;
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
  Session.ThePrefs->autoSimplify = 0;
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

}  // namespace
