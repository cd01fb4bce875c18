/*
 * Draws through an oWidget into a window of the headless host and reads the window's cairo surface
 * to see which pixels changed. Each test gets a fresh host, a 120 by 80 window and a 100 by 60
 * widget placed 10 pixels in, so drawing that strays can show in the border. Positions given to
 * the widget are its own, while pixels read and events posted use window coordinates, 10 higher on
 * both axes. The pointer tests queue their events on the host first and then let track consume
 * them.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/fonts.h"
#include "platform/graphics.h"
#include "platform/host/headless/headless_host.h"
#include "platform/widget.h"
#include "test_fonts_env.h"

namespace {
class WidgetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto h = std::make_unique<oHeadlessHost>();
    host = h.get();
    oSetHost(std::move(h));
    win = host->newWindow({"Test", false, oZone{100, 100, 220, 180, 0, 0}});
    // The widget's (0, 0) is window pixel (10, 10).
    widget = std::make_unique<oWidget>(win, oZone{0, 0, 100, 60, 0, 0}, 10, 10);
  }
  void TearDown() override {
    // The widget and the current port go before the host, since both can still refer to the
    // surface of a window the host made.
    widget.reset();
    mResetThePort();
    oSetHost(nullptr);
  }
  std::vector<uint8_t> bytes() {
    // Cairo may hold back drawing, so the surface is flushed before its memory is read. The copy
    // takes whole rows, border included, so a ghost that strays outside the widget is compared
    // too.
    cairo_surface_flush(win->surface);
    const uint8_t* d = cairo_image_surface_get_data(win->surface);
    return std::vector<uint8_t>(d, d + cairo_image_surface_get_stride(win->surface) *
                                           cairo_image_surface_get_height(win->surface));
  }
  // Some ink in several colours, so that ghosts cross more than the background.
  void scribble() {
    oZone a{5, 5, 40, 30, 0, 0}, b{30, 20, 90, 50, 0, 0};
    widget->paintZone(&a, &oRed);
    widget->paintZone(&b, &oBlue);
    widget->drawString("Ag", oGetDefaultFont('t'), 10, 45);
  }
  oHeadlessHost* host = nullptr;
  oHostWindow* win = nullptr;
  std::unique_ptr<oWidget> widget;
};
}  // namespace

// Runs each operation twice on the same picture: the first run must change some byte and the
// second must restore all of them. Without the first check an operation that draws nothing would
// pass.
TEST_F(WidgetTest, GhostsAndInversionsUndoThemselves) {
  const oColor colour{40, 120, 90, 255};
  const int32_t font = oGetDefaultFont('t');
  struct Op {
    const char* name;
    std::function<void(oWidget&)> run;
  } ops[] = {
      {"outline", [](oWidget& w) { oZone z{8, 8, 70, 40, 0, 0}; w.outlineZone(&z, 2); }},
      {"outline region",
       [](oWidget& w) {
         oZone a{8, 8, 40, 40, 0, 0}, b{20, 20, 70, 55, 0, 0};
         void* r = oNewRegion(&a);
         oXorRegion(r, &b);
         w.outlineRegion(r, 2);
         oDisposeRegion(r);
       }},
      {"invert", [](oWidget& w) { oZone z{3, 3, 60, 50, 0, 0}; w.invertZone(&z); }},
      {"highlight", [](oWidget& w) { oZone z{3, 3, 60, 50, 0, 0}; w.highlightZone(&z); }},
      {"ghost line",
       [](oWidget& w) {
         w.startGhostLine(2);
         w.moveTo(2, 3);
         w.lineTo(80, 47);
         w.endLine();
       }},
      {"ghost string", [font](oWidget& w) { w.drawGhostString("Ghost", font, 2, 59); }},
      {"invert polygon",
       [](oWidget& w) {
         oPoint p[3] = {{0, 0}, {90, 10}, {20, 55}};
         w.invertPolygon(3, p, 0);
       }},
  };
  for (const oColor* back : {&oWhite, &colour}) {
    for (const Op& op : ops) {
      oZone all{0, 0, 100, 60, 0, 0};
      widget->setColors(nullptr, back);
      // Erasing and scribbling again gives each operation the same starting picture, so a failure
      // in one does not carry over into the next.
      widget->eraseZone(&all);
      scribble();
      const std::vector<uint8_t> before = bytes();
      op.run(*widget);
      EXPECT_TRUE(bytes() != before) << op.name << (back == &oWhite ? " on white" : " on colour");
      op.run(*widget);
      EXPECT_TRUE(bytes() == before) << op.name << (back == &oWhite ? " on white" : " on colour");
    }
  }
}

TEST_F(WidgetTest, HighlightSwapsBackgroundAndHighlightColour) {
  // Red plus green is 200 here, the largest sum still under the threshold of 201; white's 510 lies
  // above it and gets mHighlightColor.
  const oColor dark{100, 100, 255, 255};
  oZone all{0, 0, 100, 60, 0, 0}, z{0, 0, 10, 10, 0, 0};
  widget->setColors(nullptr, &dark);
  widget->eraseZone(&all);
  widget->highlightZone(&z);
  EXPECT_TRUE(pixelAt(win->surface, 10, 10) == oWhite);  // r + g < 201: white highlight
  widget->setColors(nullptr, &oWhite);
  widget->eraseZone(&all);
  widget->highlightZone(&z);
  EXPECT_TRUE(pixelAt(win->surface, 10, 10) == mHighlightColor);
}

TEST_F(WidgetTest, ScrollLeavesTheUncoveredStrip) {
  oZone all{0, 0, 100, 60, 0, 0}, stripe{0, 0, 100, 5, 0, 0};
  widget->setColors(nullptr, &oWhite);
  widget->eraseZone(&all);
  // The red rows 0 to 4 move to rows 10 to 14. Rows 0 to 9 are uncovered and keep their old
  // pixels, so row 2 stays red and row 7 white.
  widget->paintZone(&stripe, &oRed);
  widget->scrollZone(&all, 0, 10);
  EXPECT_TRUE(pixelAt(win->surface, 20, 10 + 10) == oRed);   // moved down by 10
  EXPECT_TRUE(pixelAt(win->surface, 20, 10 + 2) == oRed);    // uncovered strip left alone
  EXPECT_TRUE(pixelAt(win->surface, 20, 10 + 7) == oWhite);
  EXPECT_TRUE(pixelAt(win->surface, 5, 5) == oWhite);         // outside the widget
}

// Every pixel of the window, after a scroll in each direction, against the same move done by
// plain arithmetic on a copy: inside the widget's zone each pixel comes from (x - dh, y - dv)
// when that lies in the zone and is otherwise left as it was; outside the zone nothing changes.
TEST_F(WidgetTest, ScrollMovesEveryPixelOfTheZoneInEachDirection) {
  // The last two moves are longer than the zone is wide (100) or high (60), so no pixel has its
  // source inside and the whole window must stay as it was.
  struct Move {
    int32_t dh, dv;
  } moves[] = {{0, 10}, {0, -10}, {7, 0},  {-7, 0},  {5, -3},
               {-5, 3}, {9, 4},   {-9, -4}, {150, 0}, {0, -70}};
  const oZone all{0, 0, 100, 60, 0, 0};
  for (const Move& m : moves) {
    SCOPED_TRACE("move " + std::to_string(m.dh) + ", " + std::to_string(m.dv));
    cairo_surface_flush(win->surface);
    uint8_t* data = cairo_image_surface_get_data(win->surface);
    const int32_t stride = cairo_image_surface_get_stride(win->surface);
    const int32_t width = cairo_image_surface_get_width(win->surface);
    const int32_t height = cairo_image_surface_get_height(win->surface);
    auto at = [&](int32_t x, int32_t y) -> uint32_t& {
      return reinterpret_cast<uint32_t*>(data + static_cast<ptrdiff_t>(y) * stride)[x];
    };
    // Each pixel gets its own value: y * 1000 + x cannot repeat while the window is under 1000
    // wide, and the largest, 79 * 1000 + 119 = 79119, stays clear of the top byte.
    for (int32_t y = 0; y < height; ++y)
      for (int32_t x = 0; x < width; ++x) at(x, y) = 0xFF000000u | static_cast<uint32_t>(y * 1000 + x);
    // Tells cairo that the memory was changed directly; otherwise the scroll could work from stale
    // contents.
    cairo_surface_mark_dirty(win->surface);
    std::vector<uint32_t> before(static_cast<size_t>(width) * height);
    for (int32_t y = 0; y < height; ++y)
      for (int32_t x = 0; x < width; ++x) before[static_cast<size_t>(y) * width + x] = at(x, y);
    widget->scrollZone(&all, m.dh, m.dv);
    cairo_surface_flush(win->surface);
    int32_t wrong = 0;
    for (int32_t y = 0; y < height; ++y)
      for (int32_t x = 0; x < width; ++x) {
        // The widget's zone is window pixels 10..109 by 10..69.
        const bool inside = x >= 10 && x < 110 && y >= 10 && y < 70;
        // For the move 5, -3 pixel (15, 10) comes from (10, 13), while (14, 10) would come from
        // column 9, outside the zone, and so keeps its value.
        const int32_t sx = x - m.dh, sy = y - m.dv;
        const bool moved = inside && sx >= 10 && sx < 110 && sy >= 10 && sy < 70;
        const size_t from = moved ? static_cast<size_t>(sy) * width + sx : static_cast<size_t>(y) * width + x;
        if (at(x, y) != before[from]) ++wrong;
      }
    EXPECT_EQ(wrong, 0);
  }
}

TEST_F(WidgetTest, SaveIsOKInsideThePortAndTheSurface) {
  oPoint size{20, 10};
  EXPECT_TRUE(widget->saveIsOK(0, 0, &size));
  EXPECT_FALSE(widget->saveIsOK(90, 0, &size));
  mWeAreInFront = 0;
  EXPECT_FALSE(widget->saveIsOK(0, 0, &size));
  // Set back so that the next check fails for the surface alone: 110 + 20 = 130 fits the 200 wide
  // zone but not the 120 wide window.
  mWeAreInFront = 1;
  oWidget past(win, oZone{0, 0, 200, 200, 0, 0}, 0, 0);  // larger than its window
  EXPECT_FALSE(past.saveIsOK(110, 0, &size));
}

TEST_F(WidgetTest, TrackReleasedAtOnce) {
  host->postEvent({oHostEvent::MouseDown, win->id, {30, 20}});
  host->postEvent({oHostEvent::MouseUp, win->id, {31, 22}});
  int32_t drags = 0, releases = 0;
  oPoint at{};
  const int32_t r = widget->track([&](oPoint*) { ++drags; },
                                  [&](oPoint* p) {
                                    ++releases;
                                    at = *p;
                                    return 7;
                                  });
  EXPECT_EQ(r, 7);
  EXPECT_EQ(drags, 0);
  EXPECT_EQ(releases, 1);
  EXPECT_EQ(at.h, 21);  // window (31, 22) in widget coordinates
  EXPECT_EQ(at.v, 12);
  // Empties the queue without waiting: track must have taken the mouse-up itself, or a later loop
  // would see a release with no press.
  oHostEvent e;
  while (host->nextEvent(&e, 0)) EXPECT_NE(e.kind, oHostEvent::MouseUp);
}

TEST_F(WidgetTest, TrackFollowsThePointerUntilRelease) {
  const uint32_t t0 = host->tickCount();
  host->postEvent({oHostEvent::MouseDown, win->id, {20, 20}});
  host->postEvent({oHostEvent::MouseMove, win->id, {25, 20}, 0, 1, 0, t0 + 4});
  host->postEvent({oHostEvent::MouseMove, win->id, {40, 30}, 0, 1, 0, t0 + 8});
  // The moves are queued once, so only the first pass has a path to check. Its first report is the
  // pressed point, 20 - 10 = 10, and its last is 40 - 10 = 30; the second pass checks the release
  // alone.
  for (bool queuedUp : {true, false}) {
    std::vector<int32_t> xs;
    oPoint at{};
    if (queuedUp) host->postEvent({oHostEvent::MouseUp, win->id, {40, 30}, 0, 1, 0, t0 + 12});
    else host->postEvent({oHostEvent::MouseUp, win->id, {40, 30}, 0, 1, 0, host->tickCount() + 5});
    if (!queuedUp) {
      // The button goes down again and the mouse-up is taken by the loop before tracking ends.
      host->postEvent({oHostEvent::MouseDown, win->id, {40, 30}});
    }
    widget->track([&](oPoint* p) { xs.push_back(p->h); },
                  [&](oPoint* p) {
                    at = *p;
                    return 0;
                  });
    EXPECT_EQ(at.h, 30) << queuedUp;
    EXPECT_EQ(at.v, 20) << queuedUp;
    if (queuedUp) {
      ASSERT_FALSE(xs.empty());
      EXPECT_EQ(xs.front(), 10);
      EXPECT_EQ(xs.back(), 30);
    }
  }
}

TEST_F(WidgetTest, HeadlessHostClockEventsAndDumps) {
  const uint32_t t0 = host->tickCount();
  host->postEvent({oHostEvent::KeyDown, win->id, {0, 0}, kModCommand, 1, 'a', t0 + 30});
  oHostEvent e;
  // The event is due 30 ticks on, so a wait of 10 runs out and moves the clock by exactly that.
  // The next wait could run to t0 + 70 but ends when the event falls due.
  EXPECT_FALSE(host->nextEvent(&e, 10));
  EXPECT_EQ(host->tickCount(), t0 + 10);
  EXPECT_TRUE(host->nextEvent(&e, 60));
  EXPECT_EQ(e.key, static_cast<uint32_t>('a'));
  EXPECT_EQ(host->tickCount(), t0 + 30);  // the clock stopped at the event
  EXPECT_EQ(host->modifiers() & kModCommand, kModCommand);
  host->beep();
  EXPECT_EQ(host->log.back(), "beep");
  oZone z{0, 0, 5, 5, 0, 0};
  widget->paintZone(&z, &oRed);
  const std::string path = ::testing::TempDir() + "quantora_window.png";
  ASSERT_TRUE(host->dumpWindow(win, path));
  cairo_surface_t* back = cairo_image_surface_create_from_png(path.c_str());
  EXPECT_TRUE(pixelAt(back, 10, 10) == oRed);
  cairo_surface_destroy(back);
  std::remove(path.c_str());
}

// A window opened after another closed may paint on the closed one's surface, but shows none
// of its pixels, and never takes a surface something still draws on.
TEST_F(WidgetTest, ANewWindowStartsWhiteOnAClosedWindowsSurface) {
  const oZone place{100, 100, 220, 180, 0, 0};
  auto allWhite = [](cairo_surface_t* s) {
    cairo_surface_flush(s);
    const uint8_t* d = cairo_image_surface_get_data(s);
    const size_t n = static_cast<size_t>(cairo_image_surface_get_stride(s)) *
                     static_cast<size_t>(cairo_image_surface_get_height(s));
    // Compares the fourth byte of each pixel as well, so white here means 0xFFFFFFFF.
    for (size_t i = 0; i < n; ++i)
      if (d[i] != 0xFF) return false;
    return true;
  };
  scribble();
  // From here on the pointer serves only for comparing addresses, as the surface may be gone once
  // nothing refers to it.
  cairo_surface_t* drawnOn = win->surface;
  host->disposeWindow(win);
  // The widget's port still draws on the closed window's surface: the next window has its own.
  oHostWindow* second = host->newWindow({"Second", false, place});
  EXPECT_NE(second->surface, drawnOn);
  EXPECT_TRUE(allWhite(second->surface));
  // With the port gone, the scribbled surface serves the next window of its size, all white.
  widget.reset();
  mResetThePort();
  oHostWindow* third = host->newWindow({"Third", false, place});
  EXPECT_EQ(third->surface, drawnOn);
  EXPECT_TRUE(allWhite(third->surface));
  oHostWindow* wider = host->newWindow({"Wider", false, oZone{100, 100, 300, 180, 0, 0}});
  EXPECT_EQ(cairo_image_surface_get_width(wider->surface), 200);
  EXPECT_TRUE(allWhite(wider->surface));
}
