// Pixel engine of the cairo ports.
#include "platform/raster.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

// Draws straight into the 32-bit pixels of a cairo image surface. Constructing an oRaster flushes
// cairo and caches the data pointer, stride and clip; destroying it marks the surface dirty and
// then runs the drawn hook, a single pointer shared by the whole program. Shapes are reduced to
// pixels and passed to plot, which clips, applies the pattern and ink operation and mixes by
// coverage; only solid rectangles write pixels themselves. penLine builds a hull and hands it to
// fillPolygon, and polygons and ovals are decided by testing pixel centres.
uint32_t oRgbOf(const oColor& c) {
  return (uint32_t{c.red} << 16) | (uint32_t{c.green} << 8) | c.blue;
}

// Mode 1 and every value without a case of its own become Ink.
oInkOp oInkOpForMode(uint8_t mode) {
  switch (mode) {
    case 0: return oInkOp::Opaque;
    case 2: return oInkOp::Filter;
    case 3: return oInkOp::Blend;
    default: return oInkOp::Ink;
  }
}

oRaster::oRaster(cairo_surface_t* surface, int32_t l, int32_t t, int32_t r, int32_t b)
    : surface_(surface) {
  // Drawing that cairo still holds back must reach the memory before the pixels are read or
  // changed directly.
  cairo_surface_flush(surface);
  data_ = cairo_image_surface_get_data(surface);
  stride_ = cairo_image_surface_get_stride(surface);
  const int32_t w = cairo_image_surface_get_width(surface);
  const int32_t h = cairo_image_surface_get_height(surface);
  // The clip is cut to the surface here because the drawing methods check coordinates against the
  // clip alone, not against the surface size.
  clipLeft = std::max(l, 0);
  clipTop = std::max(t, 0);
  clipRight = std::min(r, w);
  clipBottom = std::min(b, h);
}

oRaster::~oRaster() {
  // cairo must learn that its pixels changed behind its back before the hook gives the surface to
  // a host. Both calls run even if nothing was drawn.
  cairo_surface_mark_dirty(surface_);
  oSurfaceDrawn(surface_);
}

namespace {
oSurfaceDrawnHook surfaceDrawn = nullptr;
}  // namespace

void oSetSurfaceDrawnHook(oSurfaceDrawnHook hook) { surfaceDrawn = hook; }

void oSurfaceDrawn(cairo_surface_t* surface) {
  if (surfaceDrawn) surfaceDrawn(surface);
}

namespace {
uint8_t channel(uint32_t v, int shift) { return static_cast<uint8_t>(v >> shift); }

// Works on one 8-bit channel at a time. With d = 200 and c = 100, Filter gives 200 - 155 = 45 and
// Blend gives (300 + 200 + 2) / 4 = 125, the 2 rounding to nearest. The top byte of the result is
// 0; plot puts the old one back.
uint32_t combine(uint32_t d, uint32_t c, oInkOp op) {
  uint32_t out = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    const int32_t dc = channel(d, shift), cc = channel(c, shift);
    int32_t v = cc;
    if (op == oInkOp::Filter) v = std::max(0, dc - (255 - cc));
    else if (op == oInkOp::Blend) v = (3 * cc + dc + 2) / 4;
    out |= static_cast<uint32_t>(v) << shift;
  }
  return out;
}

uint32_t mix(uint32_t d, uint32_t s, uint8_t coverage) {
  if (coverage == 255) return s;
  uint32_t out = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    const int32_t dc = channel(d, shift), sc = channel(s, shift);
    // Division truncates toward zero, so the rounding term takes the sign of the difference. From
    // 200 to 100 at coverage 128: (-12800 - 127) / 255 = -50, giving 150.
    const int32_t v = dc + ((sc - dc) * coverage + (sc >= dc ? 127 : -127)) / 255;
    out |= static_cast<uint32_t>(v) << shift;
  }
  return out;
}
}  // namespace

void oRaster::plot(int32_t x, int32_t y, const oInk& ink, uint8_t coverage) {
  if (x < clipLeft || x >= clipRight || y < clipTop || y >= clipBottom || coverage == 0) return;
  // The stride counts bytes, so the row is found on the byte pointer and x is added only after the
  // cast to pixels.
  auto* px = reinterpret_cast<uint32_t*>(data_ + static_cast<ptrdiff_t>(y) * stride_) + x;
  const uint32_t d = *px & 0xFFFFFF;
  // A null pattern counts as set everywhere. Pixel (10, 3) tests row 3 with bit 0x80 >> 2 = 0x20;
  // using surface coordinates makes adjoining shapes share one seamless pattern.
  const bool set = !ink.pattern || (ink.pattern[y & 7] & (0x80 >> (x & 7)));
  uint32_t out = d;
  switch (ink.op) {
    case oInkOp::Opaque: out = set ? ink.color : ink.back; break;
    case oInkOp::Ink: if (set) out = ink.color; break;
    case oInkOp::Filter:
    case oInkOp::Blend: if (set) out = combine(d, ink.color, ink.op); break;
    case oInkOp::Invert: if (set) out = d ^ 0xFFFFFF; break;
    case oInkOp::Swap:
      // The comparison is on 24 bits, so ink colours need a zero top byte to match.
      if (set) out = d == ink.color ? ink.back : d == ink.back ? ink.color : d;
      break;
  }
  // Self-inverse operations must stay exact: they are never blended with coverage.
  if (ink.op != oInkOp::Invert && ink.op != oInkOp::Swap) out = mix(d, out, coverage);
  *px = (*px & 0xFF000000u) | out;
}

void oRaster::fillRect(int32_t left, int32_t top, int32_t right, int32_t bottom,
                       const oInk& ink) {
  left = std::max(left, clipLeft);
  top = std::max(top, clipTop);
  right = std::min(right, clipRight);
  bottom = std::min(bottom, clipBottom);
  // Without a pattern no pixel is clear, so Opaque never uses its back colour and equals Ink.
  if (!ink.pattern && (ink.op == oInkOp::Opaque || ink.op == oInkOp::Ink)) {
    // Solid ink sets every pixel to its colour: row by row, without the per-pixel decisions of
    // plot (erasing windows and pixmaps is most of the drawing a notebook does).
    for (int32_t y = top; y < bottom; ++y) {
      auto* px = reinterpret_cast<uint32_t*>(data_ + static_cast<ptrdiff_t>(y) * stride_);
      for (int32_t x = left; x < right; ++x) px[x] = (px[x] & 0xFF000000u) | ink.color;
    }
    return;
  }
  for (int32_t y = top; y < bottom; ++y)
    for (int32_t x = left; x < right; ++x) plot(x, y, ink);
}

void oRaster::fillPolygon(const std::vector<double>& xy, const oInk& ink) {
  const size_t n = xy.size() / 2;
  if (n < 3) return;
  double minY = xy[1], maxY = xy[1];
  for (size_t i = 0; i < n; ++i) {
    minY = std::min(minY, xy[2 * i + 1]);
    maxY = std::max(maxY, xy[2 * i + 1]);
  }
  // Clamping comes before the conversion so that huge coordinates fit in 32 bits. The extra row
  // below is harmless, since a row without crossings draws nothing.
  const int32_t y0 = static_cast<int32_t>(std::floor(std::clamp<double>(minY, clipTop, clipBottom)));
  const int32_t y1 = static_cast<int32_t>(std::ceil(std::clamp<double>(maxY + 1, clipTop, clipBottom)));
  std::vector<double> xs;
  for (int32_t y = y0; y < y1; ++y) {
    const double yc = y + 0.5;
    xs.clear();
    for (size_t i = 0; i < n; ++i) {
      const double ax = xy[2 * i], ay = xy[2 * i + 1];
      const double bx = xy[2 * ((i + 1) % n)], by = xy[2 * ((i + 1) % n) + 1];
      // An edge owns its upper end but not its lower one, so a vertex on the sampling line between
      // two descending edges counts once, not twice. Horizontal edges never pass, which also keeps
      // by - ay from being zero.
      if ((ay <= yc && yc < by) || (by <= yc && yc < ay))
        xs.push_back(ax + (yc - ay) * (bx - ax) / (by - ay));
    }
    std::sort(xs.begin(), xs.end());
    for (size_t k = 0; k + 1 < xs.size(); k += 2) {
      // Pixel x is inside when its centre x + 0.5 lies in [xs[k], xs[k + 1]).
      // Clamped to the clip first, so that far-away edges never overflow a conversion.
      const double lo = clipLeft - 1.0, hi = clipRight + 1.0;
      // A span from 2.3 to 5.5 gives from = ceil(1.8) = 2 and to = ceil(5.0) = 5, so pixels 2, 3
      // and 4 are drawn.
      const int32_t from = static_cast<int32_t>(std::ceil(std::clamp(xs[k], lo, hi) - 0.5));
      const int32_t to = static_cast<int32_t>(std::ceil(std::clamp(xs[k + 1], lo, hi) - 0.5));
      for (int32_t x = std::max(from, clipLeft); x < std::min(to, clipRight); ++x) plot(x, y, ink);
    }
  }
}

void oRaster::penLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t w,
                      const oInk& ink) {
  if (w < 1) return;
  // Convex hull of the eight corners (monotone chain).
  std::vector<std::pair<double, double>> pts;
  // The pen hangs right and down from its point: a line from (0, 0) to (10, 0) with w = 2 covers
  // 12 by 2 pixels.
  for (auto [x, y] : {std::pair{x0, y0}, std::pair{x1, y1}})
    for (auto [dx, dy] : {std::pair{0, 0}, std::pair{w, 0}, std::pair{0, w}, std::pair{w, w}})
      pts.emplace_back(x + dx, y + dy);
  // The chain needs points ordered by x, then y, without duplicates. When both ends coincide, four
  // corners remain and the result is one pen square.
  std::sort(pts.begin(), pts.end());
  pts.erase(std::unique(pts.begin(), pts.end()), pts.end());
  auto cross = [](auto o, auto a, auto b) {
    return (a.first - o.first) * (b.second - o.second) - (a.second - o.second) * (b.first - o.first);
  };
  std::vector<std::pair<double, double>> hull(2 * pts.size());
  size_t k = 0;
  for (size_t i = 0; i < pts.size(); ++i) {
    while (k >= 2 && cross(hull[k - 2], hull[k - 1], pts[i]) <= 0) --k;
    hull[k++] = pts[i];
  }
  // Walks back for the other side of the hull; t keeps this pass from popping points of the first
  // one.
  for (size_t i = pts.size() - 1, t = k + 1; i-- > 0;) {
    while (k >= t && cross(hull[k - 2], hull[k - 1], pts[i]) <= 0) --k;
    hull[k++] = pts[i];
  }
  // The second pass ends on the starting point again, so the repeated last entry is dropped.
  hull.resize(k - 1);
  std::vector<double> xy;
  for (auto [x, y] : hull) {
    xy.push_back(x);
    xy.push_back(y);
  }
  fillPolygon(xy, ink);
}

namespace {
bool inOval(double x, double y, double l, double t, double r, double b) {
  const double rx = (r - l) / 2, ry = (b - t) / 2;
  // An empty box contains nothing. frameOval relies on this: a pen at least half the box size
  // leaves no hole and fills the oval.
  if (rx <= 0 || ry <= 0) return false;
  const double dx = (x - (l + r) / 2) / rx, dy = (y - (t + b) / 2) / ry;
  return dx * dx + dy * dy <= 1.0;
}
}  // namespace

void oRaster::fillOval(int32_t left, int32_t top, int32_t right, int32_t bottom,
                       const oInk& ink) {
  for (int32_t y = std::max(top, clipTop); y < std::min(bottom, clipBottom); ++y)
    for (int32_t x = std::max(left, clipLeft); x < std::min(right, clipRight); ++x)
      if (inOval(x + 0.5, y + 0.5, left, top, right, bottom)) plot(x, y, ink);
}

void oRaster::frameOval(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t penW,
                        int32_t penH, const oInk& ink, int32_t wl, int32_t wt, int32_t wr,
                        int32_t wb) {
  // Only the loop bounds are limited; the oval tests below use the full box, so a partial redraw
  // picks the same pixels as a complete one.
  const int32_t l = std::max({left, clipLeft, wl}), r = std::min({right, clipRight, wr});
  const int32_t t = std::max({top, clipTop, wt}), b = std::min({bottom, clipBottom, wb});
  for (int32_t y = t; y < b; ++y)
    for (int32_t x = l; x < r; ++x) {
      const double cx = x + 0.5, cy = y + 0.5;
      if (inOval(cx, cy, left, top, right, bottom) &&
          !inOval(cx, cy, left + penW, top + penH, right - penW, bottom - penH))
        plot(x, y, ink);
    }
}

void oRaster::mask(cairo_surface_t* a8, int32_t x, int32_t y, const oInk& ink) {
  cairo_surface_flush(a8);
  const uint8_t* m = cairo_image_surface_get_data(a8);
  const int32_t ms = cairo_image_surface_get_stride(a8);
  const int32_t w = cairo_image_surface_get_width(a8), h = cairo_image_surface_get_height(a8);
  for (int32_t j = 0; j < h; ++j)
    for (int32_t i = 0; i < w; ++i) {
      // One byte per pixel is read, so the mask must be in A8 format. Parts that fall outside the
      // clip are dropped by plot.
      const uint8_t c = m[static_cast<ptrdiff_t>(j) * ms + i];
      if (c) plot(x + i, y + j, ink, c);
    }
}
