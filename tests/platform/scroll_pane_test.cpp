// Scroll panes, their bars and the grow box, headless.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pane_test_support.h"

namespace {
// Builds a scroll pane in a window of 400 by 300 and activates it. Tests queue mouse events first
// and then call click or track, which reads them from the queue. Events carry window points, while
// click takes a point in the pane's own coordinates.
class ScrollPaneTest : public PaneTest {
 protected:
  void SetUp() override {
    PaneTest::SetUp();
    sp = new TestScrollPane;
    sp->initScrollPane("Scroll", oZone{0, 0, 400, 300, 0, 0}, 7);
    // initScrollPane has put the pane into a window, which is reached as its parent.
    win = static_cast<oWindow*>(sp->parent);
    win->birth();
    // The bars are shown only in an active window, so tests of the bars need this step.
    win->activate();
  }
  // Events at window points, posted in the order of their times.
  void post(oHostEvent::Kind kind, oPoint at, uint32_t when) {
    oHostEvent e;
    e.kind = kind;
    e.window = win->window->id;
    e.where = at;
    e.when = when;
    host->postEvent(e);
  }
  // A press at a window point, let go `ticks` later at `to`.
  void press(oPoint at, uint32_t ticks, oPoint to) {
    post(oHostEvent::MouseDown, at, host->tickCount());
    // The release is queued together with the press, so that tracking started afterwards has an
    // end to find.
    post(oHostEvent::MouseUp, to, host->tickCount() + ticks);
  }
  void clearUpdates() {
    // Subtracting a region from itself leaves it empty.
    cairo_region_subtract(win->window->updateRegion, win->window->updateRegion);
  }
  TestScrollPane* sp = nullptr;
  oWindow* win = nullptr;
};
}  // namespace

TEST_F(ScrollPaneTest, PaneBarsAndGrowBoxShareTheWindow) {
  // Both bars are 15 pixels thick, which leaves 385 by 285 for the pane and a 15-pixel square in
  // the corner for the grow box.
  EXPECT_EQ(zoneText(sp->location), "(0,0,385,285)");
  EXPECT_EQ(zoneText(sp->vbar->location), "(385,0,400,285)");
  EXPECT_EQ(zoneText(sp->hbar->location), "(0,285,385,300)");
  EXPECT_EQ(win->focused, sp);
  EXPECT_TRUE(win->flags & kWinScrollPane);
  oPane* grow = win->firstChild;
  EXPECT_EQ(zoneText(grow->location), "(385,285,400,300)");
  // The bars show only while the window is active.
  EXPECT_TRUE(sp->vbar->shown);
  win->deactivate();
  EXPECT_FALSE(sp->vbar->shown);
}

TEST_F(ScrollPaneTest, ANarrowCentredPanoramaHasEqualMarginsAndAnInactiveBar) {
  sp->setPanorama(185, 2000, nullptr, 1);
  // The viewport is 385 wide and the panorama 185, so 200 pixels are left over, 100 on each side.
  // The left margin shows as a negative origin.
  EXPECT_EQ(sp->portZone.left, -100);
  EXPECT_EQ(sp->portZone.right - 185, 100);
  EXPECT_EQ(sp->hbar->maximum(), 0);
  EXPECT_EQ(sp->hbar->value, 0);
  EXPECT_GT(sp->vbar->maximum(), 0);
  sp->repaint();
  // The margins are erased, the panorama drawn between them.
  EXPECT_EQ(pixel(win->window, 50, 10), 0xFFFFFFu);
  EXPECT_EQ(pixel(win->window, 150, 10), rgb(bandColour(10)));
  EXPECT_EQ(pixel(win->window, 330, 10), 0xFFFFFFu);
}

TEST_F(ScrollPaneTest, AViewportWiderThanThePanoramaDeactivatesTheBar) {
  const oPoint at{480, 0};
  sp->setPanorama(1000, 1000, &at, 0);
  // The bar counts in units of 16 pixels: 1000 pixels round up to 63 units, of which 24 are
  // visible, giving 40 positions. 40 * 480 / 1000 is 19, and the pane starts at 19 * 16 = 304, not
  // at the 480 asked for.
  EXPECT_EQ(sp->hbar->value, (63 - 24 + 1) * 480 / 1000);
  EXPECT_EQ(sp->portZone.left, sp->hbar->value * 16);
  win->resize(oPoint{700, 0});  // the viewport becomes 1085 wide
  sp->setPanorama(1000, 1000, nullptr, 0);
  EXPECT_EQ(sp->hbar->maximum(), 0);
  EXPECT_EQ(sp->portZone.left, 0);
  EXPECT_EQ(sp->portZone.right, 1085);
}

TEST_F(ScrollPaneTest, APanoramaThatGrowsKeepsTheVisiblePartInProportion) {
  const oPoint at{0, 1000};
  sp->setPanorama(385, 2000, &at, 0);
  const double before = double(sp->vbar->value) / sp->vbar->maximum();
  sp->setPanorama(385, 4000, nullptr, 0);
  const double after = double(sp->vbar->value) / sp->vbar->maximum();
  // Values are whole units, so the proportion may be off by one unit of the new scale.
  EXPECT_NEAR(after, before, 1.0 / sp->vbar->maximum());
  EXPECT_EQ(sp->portZone.top, sp->vbar->value * 16);
}

TEST_F(ScrollPaneTest, ArrowsScrollALinePageAreasAPageNeverPastTheEnd) {
  sp->setPanorama(385, 10000, nullptr, 0);
  const int32_t visible = 285 / 16;
  press(oPoint{392, 277}, 1, oPoint{392, 277});  // the down arrow
  // Window point (392, 277) is the bar's own (7, 277), because the bar starts at 385.
  sp->vbar->click(oPoint{7, 277});
  EXPECT_EQ(sp->vbar->value, 1);
  EXPECT_EQ(sp->portZone.top, 16);
  press(oPoint{392, 250}, 1, oPoint{392, 250});  // below the thumb
  sp->vbar->click(oPoint{7, 250});
  // A page is one unit less than the 17 visible, so a line stays in view: 1 + 16 = 17. The up
  // arrow then takes it back to 16.
  EXPECT_EQ(sp->vbar->value, 1 + visible - 1);
  press(oPoint{392, 5}, 1, oPoint{392, 5});  // the up arrow
  sp->vbar->click(oPoint{7, 5});
  EXPECT_EQ(sp->vbar->value, visible - 1);

  // Held down, the arrow repeats until the end and no further.
  const oPoint nearEnd{0, 10000 - 400};
  sp->setPanorama(385, 10000, &nearEnd, 0);
  press(oPoint{392, 277}, 600, oPoint{392, 277});
  sp->vbar->click(oPoint{7, 277});
  // The end is 625 - 17 = 608 units, or pixel 9728. The viewport then reaches 13 pixels past the
  // panorama but keeps its full height.
  EXPECT_EQ(sp->vbar->value, sp->vbar->total - sp->vbar->visible);
  EXPECT_EQ(sp->portZone.top, sp->vbar->value * 16);
  EXPECT_EQ(sp->portZone.bottom - sp->portZone.top, 285);
}

TEST_F(ScrollPaneTest, TheThumbFollowsThePointerAndScrollsOnceWhenLetGo) {
  sp->setPanorama(385, 10000, nullptr, 0);
  int32_t from = 0, to = 0;
  sp->vbar->thumbSpan(&from, &to);
  // The thumb starts below a 15-pixel arrow and is 16 long. Its travel is 285 less two arrows and
  // the thumb, which is 239.
  ASSERT_EQ(from, 15);
  ASSERT_EQ(to, 31);
  sp->drawn.clear();
  const uint32_t t0 = host->tickCount();
  post(oHostEvent::MouseDown, oPoint{392, 20}, t0);
  post(oHostEvent::MouseMove, oPoint{392, 80}, t0 + 3);
  post(oHostEvent::MouseUp, oPoint{392, 140}, t0 + 6);
  sp->vbar->click(oPoint{7, 20});
  // 120 pixels of the 239 the thumb can travel, of 608 units.
  EXPECT_EQ(sp->vbar->value, 120 * 608 / 239);
  EXPECT_EQ(sp->portZone.top, sp->vbar->value * 16);
  // The pointer passes 80 on its way to 140, but the pane is drawn once, after the release.
  EXPECT_EQ(sp->drawn.size(), 1u);
}

TEST_F(ScrollPaneTest, ScrollingMovesPixelsAndDrawsOnlyTheExposedStrip) {
  sp->setPanorama(385, 3000, nullptr, 0);
  sp->repaint();
  std::vector<uint32_t> before;
  for (int32_t y = 0; y < 285; ++y) before.push_back(pixel(win->window, 40, y));
  sp->drawn.clear();
  // Three units are 48 pixels, so panorama rows 285 to 333 come into view and the rest is moved.
  sp->scroll(3, 1, 1);
  ASSERT_EQ(sp->drawn.size(), 1u);
  EXPECT_EQ(zoneText(sp->drawn[0]), "(0,285,385,333)");  // panorama coordinates
  for (int32_t y = 0; y < 285 - 48; ++y) ASSERT_EQ(pixel(win->window, 40, y), before[y + 48]) << y;
  EXPECT_EQ(pixel(win->window, 40, 284), rgb(bandColour(48 + 284)));

  // Without redrawing, the strip waits in the update region.
  sp->drawn.clear();
  // Emptied first, so that the extents below cover this scroll alone.
  clearUpdates();
  sp->scroll(3, 1, 0);
  EXPECT_TRUE(sp->drawn.empty());
  cairo_rectangle_int_t r;
  cairo_region_get_extents(win->window->updateRegion, &r);
  // The update region is in window coordinates: the lowest 48 rows of the viewport.
  EXPECT_EQ(zoneText(oZone{r.x, r.y, r.x + r.width, r.y + r.height, 0, 0}), "(0,237,385,285)");
  sp->scroll(0, 1, 1);  // nothing
  EXPECT_TRUE(sp->drawn.empty());
}

TEST_F(ScrollPaneTest, DraggingBelowTheViewportScrollsFasterTheFurtherOut) {
  sp->setPanorama(385, 10000, nullptr, 0);
  const uint32_t t0 = host->tickCount();
  post(oHostEvent::MouseDown, oPoint{100, 290}, t0);  // 5 pixels below the viewport
  post(oHostEvent::MouseMove, oPoint{100, 306}, t0 + 3);  // 21 pixels below
  post(oHostEvent::MouseMove, oPoint{100, 322}, t0 + 6);  // 37 pixels below
  post(oHostEvent::MouseUp, oPoint{100, 322}, t0 + 8);
  std::vector<int32_t> ghosts;
  int32_t drags = 0;
  const int32_t answer = sp->track([&](oPoint*) { ++drags; },
                                   [&](oPoint* p) { return p->v; },
                                   [&](oPoint*) { ghosts.push_back(sp->vbar->value); }, 0);
  // The steps are 1, 4 and 9 units for distances of 5, 21 and 37 pixels. Each scroll falls between
  // two ghost calls, so the six entries come from three drags.
  EXPECT_EQ(ghosts, (std::vector<int32_t>{0, 1, 1, 5, 5, 14}));
  EXPECT_EQ(drags, 3);
  EXPECT_EQ(answer, 322 + 14 * 16);  // the release point in panorama coordinates
  EXPECT_EQ(sp->portZone.top, 14 * 16);

  // Without a ghost procedure there is no scrolling.
  press(oPoint{100, 320}, 6, oPoint{100, 320});
  sp->track([](oPoint*) {}, [](oPoint*) { return 0; });
  EXPECT_EQ(sp->vbar->value, 14);
}

TEST_F(ScrollPaneTest, APanoramaBeyondSixteenBitUnitsScrollsToItsEnd) {
  const oPoint end{0, 599999};
  sp->setPanorama(385, 600000, &end, 0);
  EXPECT_EQ(sp->vbar->total, 37500);
  // 600000 / 16 is 37500 units, more than a signed 16-bit number holds. The last value, 37483,
  // puts the top at 599728, so the final panorama row is window row 271 and the rows below it are
  // blank.
  EXPECT_EQ(sp->vbar->value, 37500 - 17);
  sp->repaint();
  const int32_t last = 599999 - sp->portZone.top;  // the window row of the last panorama row
  ASSERT_LT(last, 285);
  EXPECT_EQ(pixel(win->window, 40, last), rgb(bandColour(599999)));
  EXPECT_EQ(pixel(win->window, 40, last + 1), 0xFFFFFFu);
  // The page-up area scrolls back from there by a page.
  press(oPoint{392, 20}, 1, oPoint{392, 20});
  sp->vbar->click(oPoint{7, 20});
  EXPECT_EQ(sp->vbar->value, 37500 - 17 - 16);
}

TEST_F(ScrollPaneTest, TheCursorEndsThePalettesHelpMode) {
  bool helpOn = true;
  int32_t ended = 0;
  oWindowing().isHelpOn = [&] { return helpOn; };
  oWindowing().endHelpMode = [&] { ++ended, helpOn = false; };
  int32_t code = -1, value = -1;
  oZone zone{};
  sp->cursor(oPoint{10, 10}, &code, &value, &zone);
  // The hook has cleared helpOn by now, so this second call must not end the mode again.
  sp->cursor(oPoint{10, 10}, &code, &value, &zone);
  // The hooks are global and refer to local variables of this test, so they are removed before it
  // returns.
  oWindowing() = oWindowHooks{};
  EXPECT_EQ(ended, 1);
  EXPECT_EQ(code, 0);
}

TEST_F(ScrollPaneTest, RepaintBeforeThePanoramaIsSetLogsAndErases) {
  const oZone all = sp->portZone;
  // Red is painted first, so the white found afterwards must come from the erasing.
  sp->paintZone(&all, &oRed);
  sp->repaint();
  EXPECT_NE(loggedInfo().find("setPanorama() never called"), std::string::npos);
  EXPECT_TRUE(sp->drawn.empty());
  EXPECT_EQ(pixel(win->window, 10, 10), 0xFFFFFFu);
  EXPECT_EQ(pixel(win->window, 380, 280), 0xFFFFFFu);
}

TEST_F(ScrollPaneTest, TheGrowBoxResizesEveryPaneWithinLimits) {
  clearUpdates();
  // The pointer moves by (-30, -20), which takes the window from 400 by 300 to 370 by 280. The box
  // and both bars keep their thickness of 15.
  press(oPoint{392, 292}, 5, oPoint{362, 272});
  win->firstChild->click(oPoint{7, 7});
  EXPECT_EQ(zoneText(win->location), "(0,0,370,280)");
  EXPECT_EQ(zoneText(sp->location), "(0,0,355,265)");
  EXPECT_EQ(zoneText(sp->vbar->location), "(355,0,370,265)");
  EXPECT_EQ(zoneText(sp->hbar->location), "(0,265,355,280)");
  EXPECT_EQ(zoneText(win->firstChild->location), "(355,265,370,280)");
  EXPECT_EQ(cairo_image_surface_get_width(win->window->surface), 370);
  // Every pane draws on the window's new surface.
  for (oPane* c = win->firstChild; c; c = c->next) EXPECT_EQ(c->surface(), win->window->surface);
  cairo_rectangle_int_t r;
  cairo_region_get_extents(win->window->updateRegion, &r);
  EXPECT_EQ(r.width, 370);

  press(oPoint{362, 272}, 5, oPoint{-2000, -2000});
  win->firstChild->click(oPoint{7, 7});
  // However far the drag goes, the window stops at 5 by 5, and its surface follows.
  EXPECT_EQ(win->portWidth, 5);
  EXPECT_EQ(win->portHeight, 5);
  EXPECT_EQ(cairo_image_surface_get_height(win->window->surface), 5);
}
