// The pane tree, windows and their placement, headless.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/assertion_log.h"
#include "platform/graphics.h"
#include "platform/host/headless/headless_host.h"
#include "platform/scroll_pane.h"
#include "platform/window.h"
#include "pane_test_support.h"

namespace {
// The drawing offset rule holds for p and everything below it.
void expectOffsetsConsistent(const oPane* p) {
  for (const oPane* c = p->firstChild; c; c = c->next) {
    EXPECT_EQ(c->originH, p->originH + c->location.left - c->portZone.left);
    EXPECT_EQ(c->originV, p->originV + c->location.top - c->portZone.top);
    expectOffsetsConsistent(c);
  }
}

cairo_rectangle_int_t updateExtents(oWindow* w) {
  cairo_rectangle_int_t r;
  cairo_region_get_extents(w->window->updateRegion, &r);
  return r;
}
}  // namespace

TEST_F(PaneTest, ClicksAndCursorsGoToTheFirstChildUnderThePoint) {
  oWindow* win = newWindow(oZone{0, 0, 300, 200, 0, 0}, 0);
  RecPane* a = addPane(win, "a", oZone{10, 10, 110, 110, 0, 0}, oPoint{50, 60});
  RecPane* b = addPane(win, "b", oZone{50, 50, 150, 150, 0, 0}, oPoint{0, 0});
  win->click(oPoint{60, 70});      // covered by both: a was added first
  win->click(oPoint{120, 120});    // only b
  win->rclick(oPoint{250, 180});   // nobody: ignored
  EXPECT_EQ(log, (std::vector<std::string>{"a click 100,120", "b click 70,70"}));

  int32_t code = -1, value = -1;
  oZone zone{};
  b->cursor(oPoint{5, 5}, &code, &value, &zone);  // no children: the arrow over it all
  EXPECT_EQ(code, 0);
  EXPECT_EQ(value, 0);
  EXPECT_EQ(zoneText(zone), zoneText(b->portZone));

  a->cursorCode = 3;
  a->cursorZone = oZone{50, 60, 70, 80, 0, 0};
  win->cursor(oPoint{20, 20}, &code, &value, &zone);
  EXPECT_EQ(code, 3);
  EXPECT_EQ(zoneText(zone), "(10,10,30,30)");
}

TEST_F(PaneTest, ResizeFollowsEdgeFlagsAndKeepsDrawingOffsets) {
  oWindow* win = newWindow(oZone{0, 0, 300, 200, 0, 0}, 0);
  RecPane* stretch = addPane(win, "s", oZone{0, 0, 100, 80, 0, 0}, oPoint{0, 0});
  RecPane* bottomBar = addPane(win, "b", oZone{0, 180, 100, 200, 0, 0}, oPoint{0, 0});
  bottomBar->edgeFlags = 1 | 4 | 8;
  RecPane* corner = addPane(win, "c", oZone{280, 180, 300, 200, 0, 0}, oPoint{0, 0});
  corner->edgeFlags = 1 | 2 | 4 | 8;
  RecPane* inner = addPane(stretch, "i", oZone{10, 10, 60, 50, 0, 0}, oPoint{-7, 30});
  inner->edgeFlags = 1 | 2 | 4 | 8;

  win->resize(oPoint{30, 20});
  EXPECT_EQ(zoneText(stretch->location), "(0,0,130,100)");
  EXPECT_EQ(stretch->portWidth, 130);
  EXPECT_EQ(stretch->portHeight, 100);
  EXPECT_EQ(zoneText(bottomBar->location), "(0,200,130,220)");
  EXPECT_EQ(bottomBar->portHeight, 20);
  EXPECT_EQ(zoneText(corner->location), "(310,200,330,220)");
  EXPECT_EQ(corner->portWidth, 20);
  EXPECT_EQ(zoneText(inner->location), "(40,30,90,70)");
  expectOffsetsConsistent(oDesktop);

  // Scrolling moves a drawing zone; resetOffset brings the offsets below it along.
  oOffsetZone(&stretch->portZone, 0, 64);
  stretch->resetOffset();
  expectOffsetsConsistent(oDesktop);
  EXPECT_EQ(inner->originV, -64);
}

TEST_F(PaneTest, InvalidationIsClippedToThePaneExceptForScrollPanes) {
  oWindow* win = newWindow(oZone{0, 0, 300, 200, 0, 0}, 0);
  RecPane* p = addPane(win, "p", oZone{10, 10, 110, 110, 0, 0}, oPoint{0, 0});
  const oZone partly{-20, -20, 50, 50, 0, 0};
  p->invalidate(&partly);
  cairo_rectangle_int_t r = updateExtents(win);
  EXPECT_EQ(r.x, 10);
  EXPECT_EQ(r.y, 10);
  EXPECT_EQ(r.width, 50);
  EXPECT_EQ(r.height, 50);

  auto* sp = new TestScrollPane;
  sp->initScrollPane("S", oZone{0, 0, 400, 300, 0, 0}, 7);
  sp->setPanorama(385, 5000, nullptr, 0);
  sp->scroll(10, 1, 0);  // the viewport now shows panorama rows 160..445
  oWindow* swin = static_cast<oWindow*>(sp->parent);
  cairo_region_subtract(swin->window->updateRegion, swin->window->updateRegion);
  // Rows 440..455 reach past the viewport's bottom (445) into the bar below it.
  const oZone rows{5, 440, 20, 455, 0, 0};
  sp->invalidate(&rows);
  r = updateExtents(swin);
  EXPECT_EQ(r.x, 5);
  EXPECT_EQ(r.y, 280);
  EXPECT_EQ(r.width, 15);
  EXPECT_EQ(r.height, 15);
}

TEST_F(PaneTest, DeletingAWindowDeletesItsPanesAndLeavesTheDesktop) {
  auto* sp = new TestScrollPane;
  sp->initScrollPane("S", oZone{0, 0, 400, 300, 0, 0}, 7);
  oWindow* win = static_cast<oWindow*>(sp->parent);
  // Watchers inside the bars and the grow box report when their parents go.
  int32_t bars = 0;
  for (oPane* c = win->firstChild; c; c = c->next)
    if (c != sp) addPane(c, pairText("in", bars++, 0), oZone{0, 0, 2, 2, 0, 0}, oPoint{0, 0});
  EXPECT_EQ(bars, 3);
  newWindow(oZone{50, 50, 300, 200, 0, 0}, 0);
  delete win;
  int32_t windows = 0;
  for (oPane* c = oDesktop->firstChild; c; c = c->next) ++windows;
  EXPECT_EQ(windows, 1);
  EXPECT_EQ(log, (std::vector<std::string>{"in 0,0 deleted", "in 1,0 deleted", "in 2,0 deleted"}));
}

TEST(WindowPlacement, FitsTheWishedFrameOnTheScreen) {
  const oZone screen{0, 20, 1600, 1200, 0, 0};
  const struct {
    oZone wish;
    const char* placed;
  } cases[] = {
      {{10, 30, 1510, 1130, 0, 0}, "(10,30,1034,1054)"},   // cut to the maximum
      {{100, 100, 120, 110, 0, 0}, "(100,100,150,130)"},   // grown to the minimum
      {{100, 1100, 400, 1300, 0, 0}, "(100,1000,400,1200)"},  // moved up
      {{100, 0, 400, 300, 0, 0}, "(100,20,400,320)"},      // moved below the top
      {{1500, 500, 1700, 600, 0, 0}, "(1400,500,1600,600)"},  // moved left
  };
  for (const auto& c : cases) {
    oZone out{};
    oPlaceNewWindow(&screen, nullptr, &c.wish, &out, minmaxwin);
    EXPECT_EQ(zoneText(out), c.placed) << zoneText(c.wish);
  }
}

TEST_F(PaneTest, WindowsPlaceTheirFrameOnTheMonitorUnderTheirCentre) {
  host->screens = {{oZone{0, 0, 1280, 800, 0, 0}, oZone{0, 0, 1280, 760, 0, 0}},
                   {oZone{1280, 0, 2560, 1024, 0, 0}, oZone{1280, 30, 2560, 1024, 0, 0}}};
  oZone out{};
  const oZone onSecond{1300, 10, 1500, 200, 0, 0};
  mRectifyScreenRect(&onSecond, &out, false);  // the title bar (22) must fit below 30
  EXPECT_EQ(zoneText(out), "(1300,52,1500,242)");
  const oZone onFirst{100, 700, 400, 790, 0, 0};
  mRectifyScreenRect(&onFirst, &out, true);
  EXPECT_EQ(zoneText(out), "(100,667,400,757)");
}

// A floating window that would hide a notebook's title bar or menu bar (the band from the frame's
// top down to barsBottom) goes right of the notebook, else left of it, its content (below its own
// title bar of 22) level with the notebook's, else above it, else over its right part just below
// the bars; always inside the work area.
TEST_F(PaneTest, FloatingWindowsGoBesideTheNotebookClearOfItsBars) {
  const oZone work{0, 30, 1280, 1000, 0, 0};
  const struct {
    oZone owner;
    int32_t barsBottom;
    const char* placed;
  } cases[] = {
      {{40, 60, 640, 560, 0, 0}, 104, "(640,82,1140,222)"},      // room on the right
      {{700, 60, 1260, 560, 0, 0}, 104, "(200,82,700,222)"},    // on the left
      {{40, 300, 1240, 900, 0, 0}, 344, "(40,160,540,300)"},    // above: a notebook that made room
      {{0, 30, 1280, 1000, 0, 0}, 74, "(780,74,1280,214)"},     // filling the screen: below the bars
      {{40, 900, 640, 1000, 0, 0}, 944, "(640,860,1140,1000)"}, // kept inside the work area
  };
  for (const auto& c : cases) {
    const oZone to = oPlaceFloating(c.owner, c.barsBottom, 500, 140, 22, work);
    EXPECT_EQ(zoneText(to), c.placed) << zoneText(c.owner);
    const bool roomBeside = c.owner.right + 500 <= work.right || c.owner.left - 500 >= work.left;
    EXPECT_FALSE(oCoversBars(to, c.owner, c.barsBottom)) << zoneText(c.owner);
    const bool roomAbove = c.owner.top - 140 >= work.top;
    EXPECT_TRUE(!roomBeside || to.left >= c.owner.right || to.right <= c.owner.left) << zoneText(c.owner);
    EXPECT_TRUE(roomBeside || !roomAbove || to.bottom <= c.owner.top) << zoneText(c.owner);
  }
  // A window just touching the bars' edge does not cover them; one reaching a pixel in does.
  EXPECT_FALSE(oCoversBars(oZone{640, 0, 900, 200, 0, 0}, oZone{40, 60, 640, 560, 0, 0}, 104));
  EXPECT_TRUE(oCoversBars(oZone{639, 0, 900, 200, 0, 0}, oZone{40, 60, 640, 560, 0, 0}, 104));
  EXPECT_FALSE(oCoversBars(oZone{100, 104, 300, 200, 0, 0}, oZone{40, 60, 640, 560, 0, 0}, 104));
}

TEST_F(PaneTest, ActivationMovesBetweenWindowsOnce) {
  RecPane* a = new RecPane(&log, "a");
  a->initNormalPane("A", oZone{0, 0, 300, 200, 0, 0}, 7);
  RecPane* b = new RecPane(&log, "b");
  b->initNormalPane("B", oZone{40, 40, 300, 200, 0, 0}, 7);
  auto* wa = static_cast<oWindow*>(a->parent);
  auto* wb = static_cast<oWindow*>(b->parent);
  EXPECT_EQ(wa->focused, a);
  EXPECT_EQ(zoneText(a->location), zoneText(wa->portZone));
  wa->activate();
  wb->activate();
  wb->activate();
  EXPECT_EQ(oActiveWindow, wb);
  EXPECT_EQ(log, (std::vector<std::string>{"a activateAux", "a activate", "a deactivate",
                                           "a deactivateAux", "b activateAux", "b activate"}));
  // A pane that refuses keeps its window open and active.
  b->allowClose = false;
  EXPECT_FALSE(wb->close());
  EXPECT_EQ(oActiveWindow, wb);
  b->allowClose = true;
  EXPECT_TRUE(wb->close());
  EXPECT_EQ(oActiveWindow, nullptr);
}

TEST_F(PaneTest, DeletingTheFrontWindowQueuesTheNextDocumentWindow) {
  oWindow* first = newWindow(oZone{0, 0, 300, 200, 0, 0}, 7);
  newWindow(oZone{30, 30, 200, 100, 0, 0}, 13);  // a floating window
  oWindow* second = newWindow(oZone{50, 50, 350, 250, 0, 0}, 7);
  mBringToFront(second->window);
  EXPECT_EQ(oActiveWindow, second);
  mNextActiveWindow = nullptr;
  delete second;
  EXPECT_EQ(mNextActiveWindow, first);
  EXPECT_EQ(oActiveWindow, nullptr);
}

TEST_F(PaneTest, TitlesAreConvertedAtTheHost) {
  oWindow* win = newWindow(oZone{0, 0, 300, 200, 0, 0}, 0);
  RecPane* p = addPane(win, "p", oZone{10, 10, 110, 110, 0, 0}, oPoint{0, 0});
  p->setTitle("Caf\x8E \xB9");  // the pane asks its window
  EXPECT_EQ(win->window->title, "Caf\xC3\xA9 \xCF\x80");
  std::string back;
  p->getTitle(&back);
  EXPECT_EQ(back, "Caf\x8E \xB9");
}

TEST_F(PaneTest, AWindowPaintsOnlyOnceBorn) {
  oWindow* win = newWindow(oZone{0, 0, 300, 200, 0, 0}, 0);
  addPane(win, "p", oZone{10, 10, 110, 110, 0, 0}, oPoint{0, 0});
  win->repaint();
  EXPECT_TRUE(log.empty());
  win->birth();
  EXPECT_EQ(updateExtents(win).width, 300);
  // During an update only what meets the updated region is repainted.
  cairo_rectangle_int_t elsewhere{200, 150, 20, 20};
  cairo_region_t* updating = cairo_region_create_rectangle(&elsewhere);
  win->window->updating = updating;
  win->repaint();
  EXPECT_TRUE(log.empty());
  win->window->updating = nullptr;
  cairo_region_destroy(updating);
  win->repaint();
  EXPECT_EQ(log, std::vector<std::string>{"p repaint"});
}

TEST_F(PaneTest, BringingToTheFrontKeepsFloatingWindowsAbove) {
  oWindow* a = newWindow(oZone{0, 0, 300, 200, 0, 0}, 7);
  oWindow* b = newWindow(oZone{40, 40, 300, 200, 0, 0}, 7);
  EXPECT_EQ(mBringToFront(b->window), 1);
  EXPECT_EQ(mBringToFront(b->window), 0);  // already active and in front
  oWindow* palette = newWindow(oZone{500, 40, 700, 100, 0, 0}, 13);
  EXPECT_EQ(mBringToFront(a->window), 1);
  EXPECT_EQ(oActiveWindow, a);
  EXPECT_EQ(host->frontToBack(),
            (std::vector<oHostWindow*>{palette->window, a->window, b->window}));
  // Zooming fills the work area; the new size comes as an event for the loop.
  mMaximizeWindow(b->window, 8);
  oHostEvent e;
  ASSERT_TRUE(host->nextEvent(&e, 0));
  EXPECT_EQ(e.kind, oHostEvent::Resize);
  mHostWindowResized(b->window, e.area.right, e.area.bottom);
  EXPECT_EQ(b->portWidth, 1280);
  EXPECT_EQ(b->portHeight, 800 - 22);
  EXPECT_EQ(cairo_image_surface_get_height(b->window->surface), 778);
}

TEST_F(PaneTest, TheWindowStepsAsideForThePaletteAndComesBack) {
  oWindow* win = newWindow(oZone{100, 100, 600, 500, 0, 0}, 7);
  RecPane* content = addPane(win, "c", win->portZone, oPoint{0, 0});
  content->logResize = true;
  win->activate();
  log.clear();
  oZone palette{100, 50, 400, 150, 0, 0};
  MakeRoomForPalette(&palette);
  oZone w{};
  win->getLocation(&w);
  EXPECT_EQ(w.top, 100 + 23 + 22 + 20);  // palette height, gap, title bar, margin
  EXPECT_EQ(w.bottom, 500);
  EXPECT_EQ(log, std::vector<std::string>{"c resize 0,-65"});
  EXPECT_EQ(content->portHeight, 400 - 65);
  log.clear();
  FillInBehindPalette(&palette);
  win->getLocation(&w);
  EXPECT_EQ(w.top, 50 + 22 - 12);
  EXPECT_EQ(log, std::vector<std::string>{"c resize 0,105"});
}
