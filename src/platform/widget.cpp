// Widgets: ghosts, inversion, highlighting, scrolling and tracking.
#include "platform/widget.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/fonts.h"
#include "platform/graphics.h"
#include "typeset/display_metrics.h"

namespace {
// Draws reversible marks on a widget's surface, scrolls its pixels and follows the mouse during a
// drag. Zones arrive in widget coordinates and are shifted by originH and originV to reach surface
// pixels. Ghosts and inversions take their ink from ghostInk, whose effect a second pass cancels,
// so no drawing call here may ink a pixel twice. The tracking loop works the other way round,
// taking the origin off the pointer's position, and calls the hooks kept here while the button is
// down.
oTrackHooks trackHooks;

bool isWhite(const oColor& c) { return c.red == 255 && c.green == 255 && c.blue == 255; }

// The exact, self-inverse ink of ghosts and inversions on the widget's background.
oInk ghostInk(oWidget* w, const uint8_t* pattern) {
  mSetThePort(w);
  if (isWhite(w->backColor)) return oInk{oInkOp::Invert, 0, 0, pattern};
  // The swap pairs the background with mCurrentHighlight as it stands after this call, so the
  // background must be set before the ink is built.
  mSetBack(&w->backColor);
  return oInk{oInkOp::Swap, oRgbOf(w->backColor), oRgbOf(mCurrentHighlight), pattern};
}
}  // namespace

oTrackHooks& oTracking() { return trackHooks; }

// A widget is made at the screen's resolution.
oWidget::oWidget(oHostWindow* win, const oZone& zone, int32_t oh, int32_t ov)
    : oNativePort(win ? win->surface : nullptr, zone, TheDisplayStyle.oScreenSixteenPoints, oh, ov),
      window(win) {}

void oWidget::initWidget(const oZone& zone) {
  portZone = clipZone = zone;
  portWidth = zone.right - zone.left;
  portHeight = zone.bottom - zone.top;
  color = oBlack;
  backColor = oWhite;
  sixteenPoints = TheDisplayStyle.oScreenSixteenPoints;
  // Adding 8 rounds the sixteenth to the nearest pixel: 20 gives 1, 24 gives 2.
  onePoint = (sixteenPoints + 8) / 16;
}

oWidget::~oWidget() = default;

// Moves the widget to the window's present surface, or to none without a window. Comparing
// addresses is enough, because the reference held on the old surface keeps its address from being
// reused.
void oWidget::followSurface() {
  cairo_surface_t* s = window ? window->surface : nullptr;
  if (platformPort == s) return;
  // The port is given up while the old surface still exists, so that the current port never refers
  // to a destroyed one.
  if (oCurrentPort() == this) mResetThePort();
  cairo_surface_destroy(surface());
  platformPort = s ? cairo_surface_reference(s) : nullptr;
}

// Tells whether the pixels of a rectangle can be saved from the surface: the program must be in
// front, and the rectangle must lie wholly inside both the port and the surface. The surface's
// bounds are brought into widget coordinates for the test: with originH 10, a surface 200 wide
// runs from -10 to 190.
bool oWidget::saveIsOK(int32_t h, int32_t v, const oPoint* size) {
  if (!mWeAreInFront) return false;
  const oZone r{h, v, h + size->h, v + size->v, 0, 0};
  if (!oZoneInZone(&portZone, &r)) return false;
  // A retained surface has no covered pixels: inside the surface is enough.
  const oZone surfaceZone{-originH, -originV,
                          cairo_image_surface_get_width(surface()) - originH,
                          cairo_image_surface_get_height(surface()) - originV, 0, 0};
  return oZoneInZone(&surfaceZone, &r);
}

void oWidget::outlineZone(const oZone* z, int32_t width) {
  if (!surface()) return;  // a pane not placed in a window has nothing to draw on
  const oInk ink = ghostInk(this, mGrayPat);
  const int32_t l = z->left + originH, t = z->top + originV;
  const int32_t r = z->right + originH, b = z->bottom + originV;
  const int32_t w = std::min({width, (r - l + 1) / 2, (b - t + 1) / 2});
  // An empty zone ends here, since half of its size comes to 0.
  if (w < 1) return;
  oRaster ras = raster();
  ras.fillRect(l, t, r, t + w, ink);
  ras.fillRect(l, b - w, r, b, ink);
  // The sides run only between the top and bottom strips. Reaching into the corners would ink them
  // twice and so erase them: in a 10 by 10 zone with width 2, the sides cover rows 2 to 7.
  ras.fillRect(l, t + w, l + w, b - w, ink);
  ras.fillRect(r - w, t + w, r, b - w, ink);
}

// Visits every pixel of the region's extents and plots those that have a point outside the region
// at the given width to the left, right, top or bottom. Each pixel is plotted at most once, so a
// second call removes the outline. The cost grows with the area of the extents, not with the
// length of the edge.
void oWidget::outlineRegion(void* region, int32_t width) {
  const oInk ink = ghostInk(this, mGrayPat);
  auto* rgn = static_cast<cairo_region_t*>(region);
  cairo_rectangle_int_t box;
  cairo_region_get_extents(rgn, &box);
  auto inside = [&](int32_t x, int32_t y) { return cairo_region_contains_point(rgn, x, y); };
  oRaster ras = raster();
  // The frame of a w x w pen inside the region: its pixels whose pen square would leave it.
  for (int32_t y = box.y; y < box.y + box.height; ++y)
    for (int32_t x = box.x; x < box.x + box.width; ++x)
      if (inside(x, y) && !(inside(x - width, y) && inside(x + width, y) &&
                            inside(x, y - width) && inside(x, y + width)))
        ras.plot(x + originH, y + originV, ink);
}

void oWidget::startGhostLine(int32_t width) {
  startDeluxeLine(width, &oBlack, kLineSolid, 1);
  // The line is first started as plain solid black; the ghost ink then takes over its pen, so this
  // has to follow startDeluxeLine.
  mSetGhostPen(ghostInk(this, nullptr));
}

void oWidget::drawGhostString(const char* text, int32_t font, int32_t h, int32_t v) {
  // Not antialiased: an inversion must be all or nothing per pixel.
  drawGlyphs(text, font, h, v, ghostInk(this, nullptr), false, false);
}

void oWidget::invertPolygon(int32_t n, const oPoint* pts, int32_t) {
  std::vector<double> xy;
  for (int32_t i = 0; i < n; ++i) {
    xy.push_back(static_cast<double>(pts[i].h) + originH);
    xy.push_back(static_cast<double>(pts[i].v) + originV);
  }
  const oInk ink = ghostInk(this, nullptr);
  oRaster ras = raster();
  ras.fillPolygon(xy, ink);
}

void oWidget::invertZone(const oZone* z, int32_t) {
  if (!surface()) return;
  const oInk ink = ghostInk(this, nullptr);
  oRaster ras = raster();
  ras.fillRect(z->left + originH, z->top + originV, z->right + originH, z->bottom + originV, ink);
}

// The rectangles of a cairo region do not overlap, so filling them one by one inverts each pixel
// once.
void oWidget::invertRegion(void* region) {
  const oInk ink = ghostInk(this, nullptr);
  auto* rgn = static_cast<cairo_region_t*>(region);
  oRaster ras = raster();
  for (int i = 0, n = cairo_region_num_rectangles(rgn); i < n; ++i) {
    cairo_rectangle_int_t r;
    cairo_region_get_rectangle(rgn, i, &r);
    ras.fillRect(r.x + originH, r.y + originV, r.x + r.width + originH, r.y + r.height + originV,
                 ink);
  }
}

void oWidget::highlightZone(const oZone* z, int32_t) {
  mSetThePort(this);
  mSetBack(&backColor);
  // The background and the highlight colour trade places, on white as on any colour.
  const oInk ink{oInkOp::Swap, oRgbOf(backColor), oRgbOf(mCurrentHighlight), nullptr};
  oRaster ras = raster();
  ras.fillRect(z->left + originH, z->top + originV, z->right + originH, z->bottom + originV, ink);
}

// Works on the part of z inside both the clip zone and the surface. With height 10 and dv 3,
// target rows 9 down to 3 are filled from rows 6 down to 0, and rows 0 to 2 keep their old pixels
// for the caller to redraw.
void oWidget::scrollZone(const oZone* z, int32_t dh, int32_t dv) {
  mSetThePort(this);
  oZone area = *z;
  if (!oSectZone(&area, &clipZone, &area)) return;
  const int32_t l = std::max(area.left + originH, 0), t = std::max(area.top + originV, 0);
  const int32_t r = std::min(area.right + originH, cairo_image_surface_get_width(surface()));
  const int32_t b = std::min(area.bottom + originV, cairo_image_surface_get_height(surface()));
  if (r <= l || b <= t) return;
  // Cairo must finish pending drawing before the pixels are touched directly, and must be told
  // afterwards through cairo_surface_mark_dirty, or it may go on using what it had cached.
  cairo_surface_flush(surface());
  uint8_t* data = cairo_image_surface_get_data(surface());
  const int32_t stride = cairo_image_surface_get_stride(surface());
  const int32_t w = r - l, h = b - t;
  // Each row's part that stays inside the area moves as one block; rows are visited away from
  // where they move to, so that no row is overwritten before it has moved.
  const int32_t x0 = std::max(0, dh), x1 = std::min(w, w + dh);
  const int32_t y0 = std::max(0, dv), y1 = std::min(h, h + dv);
  // A shift as large as the area leaves nothing to move: width 10 with dh 10 gives x0 and x1 both
  // 10.
  if (x0 < x1 && y0 < y1) {
    const size_t bytes = 4 * static_cast<size_t>(x1 - x0);
    auto row = [&](int32_t ty) {
      uint8_t* to = data + static_cast<ptrdiff_t>(t + ty) * stride + 4 * static_cast<ptrdiff_t>(l + x0);
      const uint8_t* from =
          data + static_cast<ptrdiff_t>(t + ty - dv) * stride + 4 * static_cast<ptrdiff_t>(l + x0 - dh);
      // In a purely horizontal scroll the source and target lie in the same row and overlap, which
      // memcpy does not allow.
      std::memmove(to, from, bytes);
    };
    if (dv > 0)
      for (int32_t ty = y1 - 1; ty >= y0; --ty) row(ty);
    else
      for (int32_t ty = y0; ty < y1; ++ty) row(ty);
  }
  cairo_surface_mark_dirty(surface());
  oSurfaceDrawn(surface());
}

// Polls the button instead of waiting for events. If the button is already up, drag is never
// called, but release still gets the final point. Without a release function the result is 0.
int32_t oWidget::track(const std::function<void(oPoint*)>& drag,
                       const std::function<int32_t(oPoint*)>& release) {
  mSetThePort(this);
  oHostBackend& host = oHost();
  mInhibitClockCursor = 1;
  while (mStillDown()) {
    const oPoint local = host.pointer(window);
    // Made afresh on each turn, so a drag function that changes the point does not affect the next
    // turn. The cursor hook gets the window coordinates instead.
    oPoint p{local.h - originH, local.v - originV};
    if (drag) drag(&p);
    if (trackHooks.overCursor) trackHooks.overCursor(this, local);
    if (trackHooks.breath) trackHooks.breath();
    host.delay(3);
  }
  mInhibitClockCursor = 0;
  oHostEvent up;
  // The queued mouse-up holds the place where the button was let go; the pointer may have moved on
  // since.
  oPoint local = host.takeMouseUp(&up) ? up.where : host.pointer(window);
  oPoint p{local.h - originH, local.v - originV};
  return release ? release(&p) : 0;
}
