// Pixel-exact drawing on RGB24 cairo image surfaces: every stroke, fill, frame, oval and ghost
// is decided per pixel by its centre, without antialiasing, so that drawing the same ghost
// twice restores the surface byte for byte. Text is rasterised by cairo into a coverage mask
// and laid on the surface through the same transfer modes.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <vector>

#include "typeset/color.h"

// How ink meets the destination pixel.
enum class oInkOp : uint8_t {
  Opaque,    // mode 0: colour where the pattern is set, backColor where it is clear
  Ink,       // mode 1: colour where the pattern is set
  Filter,    // mode 2: each channel max(0, d - (255 - c))
  Blend,     // mode 3: 75 % colour over 25 % destination
  Invert,    // each channel c -> 255 - c
  Swap,      // exactly `color` <-> exactly `back`; other pixels untouched
};

struct oInk {
  oInkOp op = oInkOp::Ink;
  uint32_t color = 0;        // 0x00RRGGBB
  uint32_t back = 0xFFFFFF;  // 0x00RRGGBB
  const uint8_t* pattern = nullptr;  // 8x8, MSB leftmost, anchored at the surface origin
};

uint32_t oRgbOf(const oColor& c);
oInkOp oInkOpForMode(uint8_t mode);

// A surface opened for pixel work, clipped to a rectangle in surface pixels. Construction
// flushes cairo; destruction marks the surface dirty.
class oRaster {
 public:
  oRaster(cairo_surface_t* surface, int32_t clipLeft, int32_t clipTop, int32_t clipRight,
          int32_t clipBottom);
  ~oRaster();
  oRaster(const oRaster&) = delete;
  oRaster& operator=(const oRaster&) = delete;

  void plot(int32_t x, int32_t y, const oInk& ink, uint8_t coverage = 255);
  void fillRect(int32_t left, int32_t top, int32_t right, int32_t bottom, const oInk& ink);
  // Even-odd fill of a polygon with pixel-centre sampling.
  void fillPolygon(const std::vector<double>& xy, const oInk& ink);
  // The convex hull of the two pen squares at (x0, y0) and (x1, y1).
  void penLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t w, const oInk& ink);
  // The ellipse inscribed in the rectangle.
  void fillOval(int32_t left, int32_t top, int32_t right, int32_t bottom, const oInk& ink);
  // The ring between the oval of the box and the oval inset by (penW, penH), limited to the
  // rectangle `within`.
  void frameOval(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t penW,
                 int32_t penH, const oInk& ink, int32_t wl, int32_t wt, int32_t wr, int32_t wb);
  // Lays an A8 coverage mask (origin at surface pixel (x, y)) through the ink.
  void mask(cairo_surface_t* a8, int32_t x, int32_t y, const oInk& ink);

  int32_t clipLeft, clipTop, clipRight, clipBottom;

 private:
  cairo_surface_t* surface_;
  uint8_t* data_;
  int32_t stride_;
};

// Told of every surface whose pixels a raster changed, so that a host which shows surfaces on
// a screen can show drawing done outside a repaint (the caret, the highlight, ghosts).
using oSurfaceDrawnHook = void (*)(cairo_surface_t* surface);
void oSetSurfaceDrawnHook(oSurfaceDrawnHook hook);
void oSurfaceDrawn(cairo_surface_t* surface);
