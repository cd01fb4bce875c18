// Fixture of the pane tests: a headless host with the desktop, panes that log what reaches
// them, and a scroll pane whose panorama is bands of 16 rows in colours that tell them apart.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/assertion_log.h"
#include "platform/graphics.h"
#include "platform/host/headless/headless_host.h"
#include "platform/scroll_pane.h"
#include "platform/window.h"

// "(left,top,right,bottom)"; formatted in one call, as GCC 12 misreads long chains of string
// concatenation in optimised builds.
inline std::string zoneText(const oZone& z) {
  // Four 32-bit numbers of at most 11 characters, five punctuation marks and the terminator need
  // 50 bytes.
  char buf[64];
  std::snprintf(buf, sizeof buf, "(%d,%d,%d,%d)", z.left, z.top, z.right, z.bottom);
  return buf;
}

// With both numbers at full length, 39 characters remain for what; anything longer is cut off by
// snprintf.
inline std::string pairText(const char* what, int32_t a, int32_t b) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%s %d,%d", what, a, b);
  return buf;
}

// Writes a line to the fixture's log for the calls it receives. The log is borrowed and must
// outlive the pane, because even the destructor writes to it.
class RecPane : public oPane {
 public:
  RecPane(std::vector<std::string>* log, std::string name) : log_(log), name_(std::move(name)) {}
  ~RecPane() override { say("deleted"); }
  void click(oPoint p) override {
    say(pairText("click", p.h, p.v));
  }
  void cursor(oPoint p, int32_t* code, int32_t* value, oZone* zone) override {
    // A negative code, the default, leaves the answer to oPane; a test sets cursorCode to take
    // over.
    if (cursorCode < 0) return oPane::cursor(p, code, value, zone);
    *code = cursorCode;
    *value = 0;
    *zone = cursorZone;
  }
  bool confirmClose() override { return allowClose; }
  void repaint() override { say("repaint"); }
  void resize(oPoint d) override {
    // Logged before the base class runs, so this line precedes any that children write while being
    // resized.
    if (logResize) say(pairText("resize", d.h, d.v));
    oPane::resize(d);
  }
  void activateAux() override { say("activateAux"); }
  void deactivateAux() override { say("deactivateAux"); }
  void activate() override { say("activate"); }
  void deactivate() override { say("deactivate"); }

  int32_t cursorCode = -1;
  oZone cursorZone{};
  bool allowClose = true;
  bool logResize = false;

 private:
  void say(const std::string& s) {
    std::string line = name_;
    line.append(" ").append(s);
    log_->push_back(line);
  }
  std::vector<std::string>* log_;
  std::string name_;
};

// The colour of the panorama's band of 16 rows holding row v.
inline oColor bandColour(int32_t v) {
  // The band number is split over red and green: row 4112 is band 257, giving red 1 and green 1.
  const int32_t band = v / 16;
  return oColor{static_cast<uint8_t>(band & 255), static_cast<uint8_t>((band >> 8) & 255), 90,
                255};
}

class TestScrollPane : public oScrollPane {
 public:
  void drawPanorama(const oZone* z) override {
    drawn.push_back(*z);
    // Starts at the band boundary at or above the zone's top, then trims each band to the zone: a
    // top of 20 starts at 16 but paints from 20 to 32.
    for (int32_t v = z->top - z->top % 16; v < z->bottom; v += 16) {
      oZone band{z->left, std::max(v, z->top), z->right, std::min(v + 16, z->bottom), 0, 0};
      const oColor c = bandColour(v);
      paintZone(&band, &c);
    }
  }
  std::vector<oZone> drawn;
};

class PaneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto h = std::make_unique<oHeadlessHost>();
    // The plain pointer is taken before ownership moves away, and is valid only until TearDown
    // replaces the host.
    host = h.get();
    oSetHost(std::move(h));
    oInitWindows();
    oResetAssertionLog();
  }
  // Windows go first, while the host and the log their panes write to still exist; the window
  // globals are then cleared so none carries over into the next test.
  void TearDown() override {
    oFreeWindows();
    oActiveWindow = mNextActiveWindow = mFrontmostWindow = mCloseAfterDeactivate = nullptr;
    mResetThePort();
    oSetHost(nullptr);
  }
  oWindow* newWindow(const oZone& zone, uint8_t flags) {
    auto* w = new oWindow;
    w->initWindow("Window", zone, flags);
    return w;
  }
  RecPane* addPane(oPane* parent, const std::string& name, const oZone& location,
                   oPoint origin) {
    auto* p = new RecPane(&log, name);
    p->initPane(parent, location, origin);
    return p;
  }
  // A pixel of a window's backing surface as 0xRRGGBB.
  static uint32_t pixel(oHostWindow* w, int32_t x, int32_t y) {
    cairo_surface_flush(w->surface);
    const uint8_t* row = cairo_image_surface_get_data(w->surface) +
                         static_cast<ptrdiff_t>(y) * cairo_image_surface_get_stride(w->surface);
    // The mask drops the top byte, so the result compares directly with rgb().
    return reinterpret_cast<const uint32_t*>(row)[x] & 0xFFFFFFu;
  }
  static uint32_t rgb(const oColor& c) {
    return (uint32_t{c.red} << 16) | (uint32_t{c.green} << 8) | c.blue;
  }

  oHeadlessHost* host = nullptr;
  std::vector<std::string> log;
};
