// The cairo drawing port.
#include "platform/native_port.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "core/assertion_log.h"
#include "core/resources.h"
#include "platform/fonts.h"
#include "platform/graphics.h"
#include "typeset/display_metrics.h"

// Renders text, lines, shapes, integral signs and resource images into a cairo image surface,
// working in port coordinates and adding originH and originV when pixels are addressed. Each
// drawing method takes a fresh raster() clipped to clipZone and hands it an oInk of operation,
// colours and pattern. Text becomes an A8 coverage mask, is turned by oRotateMask if needed, and
// is then laid down through that raster. Line state (position, width, colour, mode, style) sits in
// file-level variables shared by all ports, so a run must begin with startDeluxeLine before moveTo
// and lineTo. Pictures come from a cache keyed by path.
const oPattern mWhitePat = {0, 0, 0, 0, 0, 0, 0, 0};
const oPattern mLtGrayPat = {0x88, 0x22, 0x88, 0x22, 0x88, 0x22, 0x88, 0x22};
const oPattern mGrayPat = {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55};
const oPattern mDkGrayPat = {0x77, 0xDD, 0x77, 0xDD, 0x77, 0xDD, 0x77, 0xDD};
const oPattern mBlackPat = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
// The horizontal patterns repeat one row eight times, so a thick line is cut straight across its
// whole width.
const oPattern hordot = {0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55};
const oPattern hordash = {0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F};
const oPattern horsparse = {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11};
// The vertical patterns switch whole rows on and off, which breaks up a line running down the
// surface whatever its column.
const oPattern verdot = {0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF};
const oPattern verdash = {0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF};
const oPattern versparse = {0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00, 0xFF};
// Frame patterns vary along both rows and columns, so one pattern breaks up the horizontal and the
// vertical sides alike.
const oPattern framedot = {0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA};
const oPattern framedash = {0x0F, 0x0F, 0x0F, 0x0F, 0xF0, 0xF0, 0xF0, 0xF0};
const oPattern framesparse = {0x11, 0x22, 0x44, 0x88, 0x11, 0x22, 0x44, 0x88};

const uint8_t* MacGrayPat[5];
// Null until mInitPatTables runs; the constructor tests entry [0][0] to learn whether the tables
// are filled.
const uint8_t* MacLinePats[3][12];

oLineStyle mTheLineStyle = kLineSolid;
int32_t theMonoLineColor = 0;
// The pen position is kept in port coordinates; the origin is added only when a line or dot is
// drawn.
int32_t xhere = 0, yhere = 0;

namespace {
// The rest of the line state: pen, colour and transfer mode of the current run.
int32_t penWidth = 1;
oColor penColor = oBlack;
uint8_t penMode = 1;

// Ghost lines replace the pen's ink with an exact, self-inverse operation.
bool penGhost = false;
// Meaningful only while penGhost is set. startDeluxeLine clears the flag and leaves the old value
// here.
oInk ghostInk;

// The style must lie in 0 to 3 and the colour in 0 to 2, or the index leaves the row of twelve.
// Style 2 with colour 0 in group 0 gives entry 6, which is hordash.
const uint8_t* linePattern(int32_t group) {
  return MacLinePats[group][mTheLineStyle * 3 + theMonoLineColor];
}
}  // namespace

// Call this after startDeluxeLine, which switches the ghost pen off again. The width of that run
// still applies; its colour, mode and style are ignored.
void mSetGhostPen(const oInk& ink) {
  penGhost = true;
  ghostInk = ink;
}

void mInitPatTables() {
  const uint8_t* grays[5] = {mBlackPat, mDkGrayPat, mGrayPat, mLtGrayPat, mWhitePat};
  std::copy(grays, grays + 5, MacGrayPat);
  const uint8_t* styled[3][3] = {{hordot, hordash, horsparse},
                                 {verdot, verdash, versparse},
                                 {framedot, framedash, framesparse}};
  for (int g = 0; g < 3; ++g) {
    // Style 0 has no dots or dashes, so here the monochrome colour alone picks the pattern.
    MacLinePats[g][0] = mBlackPat;
    MacLinePats[g][1] = mGrayPat;
    MacLinePats[g][2] = mWhitePat;
    for (int s = 1; s <= 3; ++s) {
      MacLinePats[g][s * 3 + 0] = styled[g][s - 1];
      // Grey shares the black pattern in the broken styles, because a dotted or dashed line is
      // already thinned out; only white differs.
      MacLinePats[g][s * 3 + 1] = styled[g][s - 1];
      MacLinePats[g][s * 3 + 2] = mWhitePat;
    }
  }
}

// The weights add up to 6. With channels of 0 to 255, white gives 1530 >> 9 = 2, a middle grey of
// 128 gives 768 >> 9 = 1, and black gives 0.
int32_t mMonoLineColorOf(const oColor* c) { return (2 * c->red + 3 * c->green + c->blue) >> 9; }
// Here the weights add up to 5, so white gives 1275 >> 8 = 4, while pure blue gives 255 >> 8 = 0
// and counts as black.
int32_t fillStyle(const oColor* c) { return (2 * c->red + 2 * c->green + c->blue) >> 8; }

int16_t oPictureResourceId(int32_t image) {
  // Sixteen consecutive image numbers share one resource: 0x3020 lies 32 above 12288 and gives
  // 802, as does 0x302F. Images from 0x4000 continue at 1056.
  return static_cast<int16_t>(800 + (image - 12288) / 16);
}

oNativePort::oNativePort(cairo_surface_t* surface, const oZone& zone, int32_t sp, int32_t oh,
                         int32_t ov)
    : oGraphPort(sp, false) {
  // The first port built fills the pattern tables, which must happen before any styled line is
  // drawn.
  if (!MacLinePats[0][0]) mInitPatTables();
  // The port holds its own reference, so the caller keeps its own and must still release it.
  platformPort = cairo_surface_reference(surface);
  portZone = clipZone = zone;
  portWidth = zone.right - zone.left;
  portHeight = zone.bottom - zone.top;
  originH = oh;
  originV = ov;
}

// Gives back the reference taken by the constructor; the surface itself lives on while others hold
// one.
oNativePort::~oNativePort() {
  oForgetCurrentPort(this);
  cairo_surface_destroy(surface());
}

// The surface needs no selection; installing the port means taking its background.
void oNativePort::setPort() { mSetBack(&backColor); }

void oNativePort::unsetPort() { oForgetCurrentPort(this); }

// A null colour falls back to black for the foreground and white for the background. The pen is
// untouched: lines use the colour given to startDeluxeLine, while ovals and horns use this
// foreground.
void oNativePort::setColors(const oColor* fore, const oColor* back) {
  color = fore ? *fore : oBlack;
  backColor = back ? *back : oWhite;
}

// The new clip is cut against portZone and not against the previous clip, so successive calls
// replace each other instead of narrowing further. Null restores the whole port.
void oNativePort::clipToZone(const oZone* z) {
  if (!z) {
    clipZone = portZone;
  } else {
    oZone c = clipZone;
    // A zone that misses the port leaves a clip of no width and height, so nothing is drawn until
    // the clip is set again.
    if (!oSectZone(z, &portZone, &c)) c.right = c.left, c.bottom = c.top;
    clipZone = c;
  }
  mResetThePort();
}

// The clip is taken at the moment of the call; a raster obtained before clipToZone keeps the older
// bounds.
oRaster oNativePort::raster() {
  return oRaster(surface(), clipZone.left + originH, clipZone.top + originV,
                 clipZone.right + originH, clipZone.bottom + originV);
}

void oNativePort::stampMask(cairo_surface_t* a8, int32_t h, int32_t v, const oInk& ink) {
  oRaster r = raster();
  r.mask(a8, h + originH, v + originV, ink);
}

// The caller owns the returned surface. Sizes below 1 are raised to 1, text without glyphs gives a
// blank mask, and ink falling outside the given size is cut off.
cairo_surface_t* oTextMask(const char* text, int32_t font, int32_t sp, int32_t width,
                           int32_t height, int32_t oh, int32_t ov, bool antialias) {
  cairo_surface_t* mask =
      cairo_image_surface_create(CAIRO_FORMAT_A8, std::max(width, 1), std::max(height, 1));
  oGlyphRun run = mLayoutString(text, font, sp, true);
  if (run.glyphs.empty()) return mask;
  cairo_t* cr = cairo_create(mask);
  cairo_set_scaled_font(cr, run.font);
  if (!antialias) {
    // Starting from the font's own options keeps its other settings. They must be set after
    // cairo_set_scaled_font, which replaces the context's options with those of the font.
    cairo_font_options_t* opt = cairo_font_options_create();
    cairo_scaled_font_get_font_options(run.font, opt);
    cairo_font_options_set_antialias(opt, CAIRO_ANTIALIAS_NONE);
    cairo_set_font_options(cr, opt);
    cairo_font_options_destroy(opt);
  }
  // The layout places glyphs relative to the text origin; this moves that origin to (oh, ov)
  // inside the mask.
  for (cairo_glyph_t& g : run.glyphs) {
    g.x += oh;
    g.y += ov;
  }
  cairo_show_glyphs(cr, run.glyphs.data(), static_cast<int>(run.glyphs.size()));
  cairo_destroy(cr);
  cairo_surface_flush(mask);
  return mask;
}

// Returns a new surface and leaves src with the caller. Angles are in hundredths of a degree, and
// a positive quarter turn runs anticlockwise. The flush makes pending cairo drawing visible to the
// direct pixel reads below.
cairo_surface_t* oRotateMask(cairo_surface_t* src, int32_t angle) {
  cairo_surface_flush(src);
  const int32_t w = cairo_image_surface_get_width(src), h = cairo_image_surface_get_height(src);
  const bool quarter = angle == 9000 || angle == -9000;
  const int32_t ow = quarter ? h : w, oh = quarter ? w : h;
  cairo_surface_t* out = cairo_image_surface_create(CAIRO_FORMAT_A8, ow, oh);
  const uint8_t* s = cairo_image_surface_get_data(src);
  uint8_t* d = cairo_image_surface_get_data(out);
  // Cairo pads rows, so the two strides may differ from the widths and, after a quarter turn, from
  // each other.
  const int32_t ss = cairo_image_surface_get_stride(src), ds = cairo_image_surface_get_stride(out);
  for (int32_t j = 0; j < h; ++j)
    for (int32_t i = 0; i < w; ++i) {
      int32_t x = i, y = j;
      switch (angle) {
        // For a source 3 wide and 2 high, the top right pixel (2, 0) goes to (0, 0) here, to (1,
        // 2) for -9000 and to (0, 1) for a half turn.
        case 9000: x = j; y = oh - 1 - i; break;
        case -9000: x = ow - 1 - j; y = i; break;
        case 18000:
        case -18000: x = ow - 1 - i; y = oh - 1 - j; break;
        default: break;
      }
      d[static_cast<ptrdiff_t>(y) * ds + x] = s[static_cast<ptrdiff_t>(j) * ss + i];
    }
  // Cairo must be told that the pixels were written behind its back before it uses the surface
  // again.
  cairo_surface_mark_dirty(out);
  return out;
}

// The point (h, v) is the start of the baseline. Two measures are used: the font's ascent, descent
// and the run's advance give the background cell, while the actual ink extents give the size of
// the mask.
void oNativePort::drawGlyphs(const char* text, int32_t font, int32_t h, int32_t v,
                             const oInk& ink, bool antialias, bool paintCells) {
  oGlyphRun run = mLayoutString(text, font, sixteenPoints, true);
  cairo_font_extents_t fe;
  cairo_scaled_font_extents(run.font, &fe);
  const int32_t ascent = static_cast<int32_t>(std::ceil(fe.ascent));
  const int32_t descent = static_cast<int32_t>(std::ceil(fe.descent));
  const int32_t advance = oRoundToUnits(run.advance);
  // The cell is painted before the test for an empty run, so background can appear even where
  // there are no glyphs.
  if (paintCells) {
    oRaster r = raster();
    oInk cells{oInkOp::Ink, oRgbOf(backColor), 0, nullptr};
    r.fillRect(h + originH, v - ascent + originV, h + advance + originH, v + descent + originV,
               cells);
  }
  if (run.glyphs.empty()) return;
  cairo_text_extents_t ext;
  cairo_scaled_font_glyph_extents(run.font, run.glyphs.data(),
                                  static_cast<int>(run.glyphs.size()), &ext);
  // The mask covers the ink with a margin for antialiasing.
  const int32_t left = static_cast<int32_t>(std::floor(ext.x_bearing)) - 2;
  // Bearings are relative to the baseline and negative above it: a y_bearing of -9.4 gives -10 - 2
  // = -12, so the baseline lies 12 rows down in the mask.
  const int32_t top = static_cast<int32_t>(std::floor(ext.y_bearing)) - 2;
  // Rounding the bearing down can shift the ink by almost one pixel beyond the left margin of 2;
  // adding 5 still leaves 2 pixels on the right. A width of 20.3 gives 21 + 5 = 26.
  const int32_t width = static_cast<int32_t>(std::ceil(ext.width)) + 5;
  const int32_t height = static_cast<int32_t>(std::ceil(ext.height)) + 5;
  cairo_surface_t* mask =
      oTextMask(text, font, sixteenPoints, width, height, -left, -top, antialias);
  // The offsets undo the -left and -top given to oTextMask, so the text origin lands exactly on
  // (h, v).
  stampMask(mask, h + left, v + top, ink);
  cairo_surface_destroy(mask);
}

void oNativePort::drawDeluxeString(const char* text, int32_t font, int32_t h, int32_t v,
                                   const oColor* c, uint8_t mode) {
  mSetThePort(this);
  const int32_t size = mSetFontIX(font, sixteenPoints);
  const oFontEntry* e = oFontTableEntry(font);
  // The symbol font's f at 14 points is drawn with a trailing blank, as its cell would
  // otherwise clip the hook.
  if (e && e->id.family == SymbolID && size == 14 && std::strcmp(text, "f") == 0) text = "f ";
  // In mode 0 the cells supply the background, so the glyphs need plain ink only. Mode 1 leaves
  // the background alone.
  const oInk ink{mode == 0 ? oInkOp::Ink : oInkOpForMode(mode), oRgbOf(*c), oRgbOf(backColor),
                 nullptr};
  drawGlyphs(text, font, h, v, ink, true, mode != 1);
}

// The mode matters only at angle 0, where drawDeluxeString does the work; a turned string has its
// background painted whatever the mode.
void oNativePort::drawRotatedString(const char* text, int32_t font, int32_t h, int32_t v,
                                    const oColor* c, uint8_t mode, int32_t angle) {
  if (angle == 0) {
    drawDeluxeString(text, font, h, v, c, mode);
    return;
  }
  mSetThePort(this);
  oZone z;
  stringZone(text, font, &z);
  const int32_t w = z.right - z.left, ht = z.bottom - z.top;
  if (w < 1 || ht < 1) return;
  // The mask is exactly the string's zone: its origin is -z.left columns in and z.base rows down
  // from the top left corner.
  cairo_surface_t* upright = oTextMask(text, font, sixteenPoints, w, ht, -z.left, z.base, true);
  cairo_surface_t* turned = oRotateMask(upright, angle);
  oZone zr = z;
  oRotateZone(angle, &zr);
  // This is the start of the baseline in the zone's coordinates. It is turned by the same angle as
  // the zone, and subtracting the result below puts the turned origin on (h, v).
  int32_t oh = 0, ov = z.top + z.base;
  oRotateCoords(angle, &oh, &ov);
  const int32_t left = h + zr.left - oh, top = v + zr.top - ov;
  // Drawn as a colourised pixmap over the background colour.
  oRaster r = raster();
  r.fillRect(left + originH, top + originV, left + zr.right - zr.left + originH,
             top + zr.bottom - zr.top + originV, oInk{oInkOp::Ink, oRgbOf(backColor), 0, nullptr});
  r.mask(turned, left + originH, top + originV, oInk{oInkOp::Ink, oRgbOf(*c), 0, nullptr});
  cairo_surface_destroy(turned);
  cairo_surface_destroy(upright);
}

// The text must end with a zero unit, since the count is found by scanning for it.
void oNativePort::drawAsianString(const uint16_t* text, int32_t font, int32_t h, int32_t v,
                                  const oColor* c, uint8_t mode, int32_t angle) {
  mSetThePort(this);
  int32_t count = 0;
  while (text[count]) ++count;
  // Filled in with the text origin inside the mask, which is why the mask is later placed at (h -
  // oh, v - ov).
  int32_t oh = 0, ov = 0;
  cairo_surface_t* mask = oAsianTextMask(text, count, font, sixteenPoints, mode != 1, &oh, &ov);
  if (!mask) return;
  if (angle != 0) {
    const int32_t w = cairo_image_surface_get_width(mask), ht = cairo_image_surface_get_height(mask);
    cairo_surface_t* turned = oRotateMask(mask, angle);
    cairo_surface_destroy(mask);
    mask = turned;
    // The origin turns with the mask.
    switch (angle) {
      // These are the pixel formulas of oRotateMask applied to the origin. With a mask 20 wide and
      // 10 high, origin (2, 8) becomes (8, 17) here and (1, 2) for -9000. The pair copies both
      // values before either is overwritten.
      case 9000: std::tie(oh, ov) = std::make_pair(ov, w - 1 - oh); break;
      case -9000: std::tie(oh, ov) = std::make_pair(ht - 1 - ov, oh); break;
      case 18000:
      case -18000: std::tie(oh, ov) = std::make_pair(w - 1 - oh, ht - 1 - ov); break;
      default: break;
    }
  }
  if (mode == 0) {
    oRaster r = raster();
    r.fillRect(h - oh + originH, v - ov + originV, h - oh + cairo_image_surface_get_width(mask) + originH,
               v - ov + cairo_image_surface_get_height(mask) + originV,
               oInk{oInkOp::Ink, oRgbOf(backColor), 0, nullptr});
  }
  const oInk ink{mode == 0 ? oInkOp::Ink : oInkOpForMode(mode), oRgbOf(*c), oRgbOf(backColor), nullptr};
  stampMask(mask, h - oh, v - ov, ink);
  cairo_surface_destroy(mask);
}

// Begins a run of pen moves by replacing the whole shared pen state except the position. The style
// is clamped because linePattern uses it as an index.
void oNativePort::startDeluxeLine(int32_t width, const oColor* c, oLineStyle style,
                                  uint8_t mode) {
  mSetThePort(this);
  penWidth = width;
  penColor = *c;
  penMode = mode;
  mTheLineStyle = std::clamp(style, 0, 3);
  theMonoLineColor = 0;  // a colour surface: the monochrome colour is always black
  penGhost = false;
}

void oNativePort::moveTo(int32_t h, int32_t v) {
  xhere = h;
  yhere = v;
}

void oNativePort::move(int32_t dh, int32_t dv) {
  xhere += dh;
  yhere += dv;
}

// Draws at once from the current position and leaves the pen at the end, so successive calls make
// a connected path. The pattern follows the steeper direction: 3 across and 10 down takes group 1,
// while an exact diagonal takes group 0.
void oNativePort::lineTo(int32_t h, int32_t v) {
  const int32_t group = std::abs(h - xhere) < std::abs(v - yhere) ? 1 : 0;
  const oInk ink = penGhost ? ghostInk
                            : oInk{oInkOpForMode(penMode), oRgbOf(penColor), oRgbOf(backColor),
                                   mTheLineStyle == kLineSolid ? nullptr : linePattern(group)};
  oRaster r = raster();
  r.penLine(xhere + originH, yhere + originV, h + originH, v + originV, penWidth, ink);
  xhere = h;
  yhere = v;
}

void oNativePort::line(int32_t dh, int32_t dv) { lineTo(xhere + dh, yhere + dv); }

// Also moves the pen, so a following lineTo starts at the dot.
void oNativePort::dotAt(int32_t h, int32_t v) {
  xhere = h;
  yhere = v;
  const int32_t group = std::abs(h) < std::abs(v) ? 1 : 0;
  const oInk ink = penGhost ? ghostInk
                            : oInk{oInkOpForMode(penMode), oRgbOf(penColor), oRgbOf(backColor),
                                   mTheLineStyle == kLineSolid ? nullptr : linePattern(group)};
  oRaster r = raster();
  // A line whose two ends coincide inks a single square of the pen's width.
  r.penLine(h + originH, v + originV, h + originH, v + originV, penWidth, ink);
}

// Nothing is left to finish, because lineTo and dotAt draw immediately.
void oNativePort::endLine() {}

void oNativePort::paintZone(const oZone* z, const oColor* c) {
  mSetThePort(this);
  oRaster r = raster();
  r.fillRect(z->left + originH, z->top + originV, z->right + originH, z->bottom + originV,
             oInk{oInkOp::Ink, oRgbOf(*c), 0, nullptr});
}

void oNativePort::eraseZone(const oZone* z) {
  mSetThePort(this);
  paintZone(z, &backColor);
}

// The area must be a cairo region in port coordinates; it stays with the caller. Each of its
// rectangles is filled in turn with the background colour.
void oNativePort::eraseArea(void* area) {
  mSetThePort(this);
  auto* region = static_cast<cairo_region_t*>(area);
  oRaster r = raster();
  const oInk ink{oInkOp::Ink, oRgbOf(backColor), 0, nullptr};
  for (int i = 0, n = cairo_region_num_rectangles(region); i < n; ++i) {
    cairo_rectangle_int_t rect;
    cairo_region_get_rectangle(region, i, &rect);
    r.fillRect(rect.x + originH, rect.y + originV, rect.x + rect.width + originH,
               rect.y + rect.height + originV, ink);
  }
}

// Fill and frame are independent: a null fill draws only the outline, and a frameWidth below 1
// only the interior. The outline uses the port's foreground, not the fill colour.
void oNativePort::paintPolygon(int32_t n, const oPoint* pts, const oColor* fill, uint8_t mode,
                               int32_t frameWidth, int32_t) {
  if (n < 1) return;
  mSetThePort(this);
  if (fill) {
    std::vector<double> xy;
    for (int32_t i = 0; i < n; ++i) {
      xy.push_back(static_cast<double>(pts[i].h) + originH);
      xy.push_back(static_cast<double>(pts[i].v) + originV);
    }
    oRaster r = raster();
    r.fillPolygon(xy, oInk{oInkOpForMode(mode), oRgbOf(*fill), oRgbOf(backColor), nullptr});
  }
  if (frameWidth > 0) {
    oColor c = color;
    // This overwrites the shared pen, so a caller in the middle of its own line run must start it
    // again after drawing a framed polygon.
    startDeluxeLine(frameWidth, &c, kLineSolid, 1);
    moveTo(pts[0].h, pts[0].v);
    // Counting up to n with the remainder closes the outline: for three points the pen visits 1, 2
    // and then 0.
    for (int32_t i = 1; i <= n; ++i) lineTo(pts[i % n].h, pts[i % n].v);
    endLine();
  }
}

void oNativePort::frameZone(const oZone* z, int32_t width, const oColor* c, oLineStyle style,
                            uint8_t mode) {
  mSetThePort(this);
  if (width < 1) return;
  // The style is written to the shared line state because linePattern reads it there. Lines drawn
  // afterwards without a new startDeluxeLine take on this style.
  mTheLineStyle = std::clamp(style, 0, 3);
  theMonoLineColor = 0;
  const oInk ink{oInkOpForMode(mode), oRgbOf(*c), oRgbOf(backColor),
                 mTheLineStyle == kLineSolid ? nullptr : linePattern(2)};
  const int32_t l = z->left + originH, t = z->top + originV;
  const int32_t rt = z->right + originH, b = z->bottom + originV;
  // Half the side, rounded up, is the limit that keeps the strips inside the zone: a zone 5 wide
  // and 10 high with width 4 gets min(4, 3, 5) = 3. An empty zone gives 0 and draws nothing.
  const int32_t w = std::min({width, (rt - l + 1) / 2, (b - t + 1) / 2});
  if (w < 1) return;
  oRaster r = raster();
  r.fillRect(l, t, rt, t + w, ink);
  r.fillRect(l, b - w, rt, b, ink);
  // The side strips start below the top strip and stop above the bottom one, which leaves the
  // corners to those two.
  r.fillRect(l, t + w, l + w, b - w, ink);
  r.fillRect(rt - w, t + w, rt, b - w, ink);
}

void oNativePort::paintCircle(const oZone* z) {
  mSetThePort(this);
  oRaster r = raster();
  r.fillOval(z->left + originH, z->top + originV, z->right + originH, z->bottom + originV,
             oInk{oInkOp::Ink, oRgbOf(color), 0, nullptr});
}

// Draws a quarter of an oval. The zone is doubled in both directions to get the box of the whole
// oval, which is then framed with drawing limited to the original zone.
void oNativePort::paintHorn(const oZone* z, int32_t t, int32_t quadrant, uint8_t lying) {
  mSetThePort(this);
  int32_t l = z->left, top = z->top, r = z->right, b = z->bottom;
  bool down, left;
  if (!lying) {
    // Upright quadrant 4 extends down and right: a zone 10 wide and 20 high becomes a box of 20 by
    // 40 whose top left quarter is the zone. Quadrant 2 extends up and left, making the zone the
    // bottom right quarter.
    down = !(quadrant & 2);
    left = quadrant == 1 || quadrant == 2;
  } else {
    down = quadrant == 3 || quadrant == 4;
    left = quadrant & 2;
  }
  if (down) b = 2 * b - top; else top = 2 * top - b;
  if (left) l = 2 * l - r; else r = 2 * r - l;
  // The pen is t thick in one direction and 1 in the other, so the stroke swells where it meets
  // the stem and thins towards its end.
  const int32_t penW = lying ? 1 : t, penH = lying ? t : 1;
  const oInk ink{oInkOp::Ink, oRgbOf(color), 0, nullptr};
  oRaster ras = raster();
  const int32_t wl = z->left + originH, wt = z->top + originV;
  const int32_t wr = z->right + originH, wb = z->bottom + originV;
  ras.frameOval(l + originH, top + originV, r + originH, b + originV, penW, penH, ink, wl, wt, wr,
                wb);
  // The box pulled in by a pixel on each extended side thickens the stroke by one.
  if (left) ++l; else --r;
  if (down) --b; else ++top;
  ras.frameOval(l + originH, top + originV, r + originH, b + originV, penW, penH, ink, wl, wt, wr,
                wb);
}

// Draws count signs, each step to the right of the last. Bit 16 of flags inserts a straight stem
// between the hooks, bits 1 and 2 add a loop across all signs, and bit 2 also gives the loop an
// arrowhead.
void oNativePort::uprightIntegral(const oZone* z, int32_t step, int32_t count, int32_t flags,
                                  int32_t thickness) {
  oZone r = *z;
  for (int32_t i = 0; i < count; ++i) {
    // The height is made even so that the two hooks meet without a gap: 41 becomes 40, and each
    // hook takes 20 rows.
    const int32_t H = (r.bottom - r.top) & ~1, W = r.right - r.left;
    // The width is shared by a dot, the stem, another dot and two gaps. For W = 20 and t = 4, g is
    // 4, the stem covers 8 to 12 and xR is 20. When W equals t, g is negative and all three fall
    // on the same columns.
    const int32_t t = std::min(thickness, W), g = (W - 3 * t) / 2, h = (t + 1) / 2;
    const int32_t k = (flags & 16) ? H / 4 : H / 2;
    const int32_t xA = r.left + t + g, xR = r.left + 3 * t + 2 * g, yB = r.top + H;
    oZone upper{xA, r.top, xR - h, r.top + k, 0, 0};
    paintHorn(&upper, t, 4, 0);
    // The lower hook ends at the right edge of the stem, as the upper one begins at its left edge,
    // so both strokes share the same t columns.
    oZone lower{r.left + h, yB - k, xR - t - g, yB, 0, 0};
    paintHorn(&lower, t, 2, 0);
    if (flags & 16) {
      startLine(t);
      moveTo(xA, r.top + k);
      // The pen hangs t rows below its point, so stopping t early makes the stem end where the
      // lower hook begins.
      lineTo(xA, yB - k - t);
      endLine();
    }
    oZone dot1{xR - t, r.top, xR, r.top + t, 0, 0}, dot2{r.left, yB - t, r.left + t, yB, 0, 0};
    paintCircle(&dot1);
    paintCircle(&dot2);
    oOffsetZone(&r, step, 0);
  }
  if (flags & 3) {
    const int32_t d = step / 8;
    // The loop spans all the signs, from d inside the first one's left edge to d inside the last
    // one's right edge.
    const int32_t left = z->left + d, right = z->right + (count - 1) * step - d;
    const int32_t m = (z->top + z->bottom) / 2, reach = 3 * step / 8;
    const int32_t p = (thickness + 3) / 4;
    oRaster ras = raster();
    const oInk ink{oInkOp::Ink, oRgbOf(color), 0, nullptr};
    // The extreme limits mean no window is applied, unlike the quarter ovals of paintHorn.
    ras.frameOval(left + originH, m - reach + originV, right + originH, m + reach + originV, p, p,
                  ink, INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX);
    if (flags & 2) {
      const bool atRight = flags & 1;
      // Clears the upper half of the loop at the chosen end, making room for the arrowhead; bit 1
      // of flags selects the right end.
      const oZone gap = atRight ? oZone{right - 2 * p, m - reach, right, m, 0, 0}
                                : oZone{left, m - reach, left + 2 * p, m, 0, 0};
      eraseZone(&gap);
      const int32_t c = atRight ? right - p : left;
      startLine(p);
      moveTo(c + d, m + d - p);
      // The tip of the arrowhead; the other two points lie d to either side and d lower, so it
      // points upward.
      lineTo(c, m - p);
      lineTo(c - d, m + d - p);
      endLine();
    }
  }
}

void oNativePort::integralSign(const oZone* z, int32_t step, int32_t count, int32_t flags,
                               int32_t thickness, int32_t angle) {
  mSetThePort(this);
  if (angle == 0) {
    uprightIntegral(z, step, count, flags, thickness);
    return;
  }
  // Drawn upright on a scratch surface in the zone turned back, then turned onto this port.
  oZone u = *z;
  // Turning the zone back gives the upright shape; for a quarter turn its width and height change
  // places.
  oRotateZone(-angle, &u);
  const int32_t w = u.right - u.left, h = u.bottom - u.top;
  if (w < 1 || h < 1) return;
  cairo_surface_t* scratch = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
  cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
  {
    // This origin puts the top left corner of the turned-back zone on scratch pixel (0, 0).
    oNativePort upright(scratch, u, sixteenPoints, -u.left, -u.top);
    upright.eraseZone(&u);
    upright.uprightIntegral(&u, step, count, flags, thickness);
    // Drawing on the temporary port made it current, so this port is installed again before the
    // other is destroyed at the end of the block.
    mSetThePort(this);
  }
  cairo_surface_flush(scratch);
  const uint8_t* s = cairo_image_surface_get_data(scratch);
  uint8_t* m = cairo_image_surface_get_data(mask);
  const int32_t ss = cairo_image_surface_get_stride(scratch), ms = cairo_image_surface_get_stride(mask);
  for (int32_t j = 0; j < h; ++j)
    for (int32_t i = 0; i < w; ++i) {
      const uint32_t px = *reinterpret_cast<const uint32_t*>(s + static_cast<ptrdiff_t>(j) * ss + 4 * i);
      // Any pixel that is not pure white counts as full ink, which relies on a white scratch
      // background. The top byte of an RGB24 pixel is undefined and must be masked off. The final
      // colour comes from this port when the mask is stamped.
      m[static_cast<ptrdiff_t>(j) * ms + i] = (px & 0xFFFFFF) == 0xFFFFFF ? 0 : 255;
    }
  cairo_surface_mark_dirty(mask);
  cairo_surface_t* turned = oRotateMask(mask, angle);
  stampMask(turned, z->left, z->top, oInk{oInkOp::Ink, oRgbOf(color), 0, nullptr});
  cairo_surface_destroy(turned);
  cairo_surface_destroy(mask);
  cairo_surface_destroy(scratch);
}

namespace {
// The bits of a one-bit icon resource: its lines are hexadecimal digits, rows of 32 (ICON) or
// 16 (SICN) pixels, most significant bit leftmost; a SICN holds its sub-icons one after another.
std::vector<uint8_t> iconBits(const char* type, int16_t id) {
  std::vector<uint8_t> bits;
  const oResource* r = oAppResources().Find(type, id);
  if (!r) return bits;
  // Characters other than hex digits are dropped and the digits of all lines joined, so spacing
  // and line breaks do not matter. An odd digit at the end is ignored.
  std::string hex;
  for (const std::string& line : r->lines)
    for (char ch : line)
      if (std::isxdigit(static_cast<unsigned char>(ch))) hex.push_back(ch);
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    bits.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return bits;
}

// Pictures read once per file: icons are drawn with every statement. A file written anew (a
// test's fixture) is read again.
struct SurfaceRelease {
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct LoadedPicture {
  std::filesystem::file_time_type written;
  std::unique_ptr<cairo_surface_t, SurfaceRelease> surface;
};
// Entries stay until the program ends; a changed file replaces its surface but keeps its entry.
std::map<std::string, LoadedPicture>& loadedPictures() {
  static std::map<std::string, LoadedPicture> pictures;
  return pictures;
}

// The picture at path, or null when it is missing or not a PNG. The caller destroys it.
cairo_surface_t* loadPicture(const std::string& path) {
  // With an error code a missing file is reported here instead of thrown as an exception.
  std::error_code ec;
  const auto written = std::filesystem::last_write_time(path, ec);
  if (ec) return nullptr;
  // A path seen for the first time creates an entry with a null surface, which the next test
  // treats as not loaded.
  LoadedPicture& p = loadedPictures()[path];
  if (!p.surface || p.written != written) {
    p.surface.reset(cairo_image_surface_create_from_png(path.c_str()));
    p.written = written;
    // Cairo reports a failed read through the status of a non-null surface. The entry is emptied
    // so that the next call tries again.
    if (cairo_surface_status(p.surface.get()) != CAIRO_STATUS_SUCCESS) {
      p.surface.reset();
      return nullptr;
    }
  }
  // The extra reference lets the caller destroy its surface without emptying the cache. The pixels
  // are shared, so callers must not draw on them.
  return cairo_surface_reference(p.surface.get());
}

// The picture of an image at its natural size.
cairo_surface_t* pictureOf(int32_t image) {
  const std::string path = oPictureFile(image, false);
  return path.empty() ? nullptr : loadPicture(path);
}
}  // namespace

std::string oPictureFile(int32_t image, bool twice) {
  const oResource* r = oAppResources().Find("PICT", oPictureResourceId(image));
  if (!r || r->lines.empty()) return {};
  std::string name = r->lines.front();
  // Only files inside the resource folder, named as PNG files.
  const std::string png = ".png";
  if (name.size() <= png.size() || name[0] == '/' || name.find("..") != std::string::npos ||
      name.compare(name.size() - png.size(), png.size(), png) != 0)
    return {};
  if (twice) name.insert(name.size() - png.size(), "@2x");
  return oDefaultResourceFolder() + "/" + name;
}

// The top four bits select the kind of image. On failure both outputs are left unchanged.
bool oGetImageSize(int32_t image, int32_t* width, int32_t* height) {
  switch (image & 0xF000) {
    case 0x1000: *width = *height = 32; return true;
    case 0x2000: *width = *height = 16; return true;
    case 0x3000:
    case 0x4000: {
      cairo_surface_t* p = pictureOf(image);
      if (!p) {
        _oAssertionFailure(__FILE__, __LINE__, "No PICT s");
        return false;
      }
      *width = cairo_image_surface_get_width(p);
      *height = cairo_image_surface_get_height(p);
      cairo_surface_destroy(p);
      return true;
    }
    default: _oAssertionFailure(__FILE__, __LINE__, "oNativePort::drawImage"); return false;
  }
}

void oNativePort::drawImage(int32_t image, const oZone* z, const oColor* fore, const oColor* back,
                            uint8_t mode) {
  mSetThePort(this);
  const int32_t kind = image & 0xF000;
  const int32_t l = z->left + originH, t = z->top + originV;
  const int32_t w = z->right - z->left, h = z->bottom - z->top;
  if (w < 1 || h < 1) return;
  oRaster r = raster();
  if (kind == 0x1000 || kind == 0x2000) {
    const bool small = kind == 0x2000;
    const int32_t size = small ? 16 : 32, rowBytes = small ? 2 : 4;
    const std::vector<uint8_t> bits =
        small ? iconBits("SICN", static_cast<int16_t>((image & 0x0FFF) >> 4))
              : iconBits("ICON", static_cast<int16_t>(image & 0x0FFF));
    // A small icon takes 16 rows of 2 bytes, so image 0x2035 means resource 3, sub-icon 5,
    // starting at byte 160.
    const size_t offset = small ? static_cast<size_t>(image & 15) * 32 : 0;
    // A missing resource yields no bytes and fails here too, so the loops below cannot read beyond
    // the data.
    if (bits.size() < offset + static_cast<size_t>(size * rowBytes)) {
      _oAssertionFailure(__FILE__, __LINE__, small ? "No SICN" : "No ICON");
      return;
    }
    // The source is the icon itself, scaled to the zone: a larger zone never reads past it.
    const oInk fg{oInkOp::Ink, oRgbOf(fore ? *fore : color), 0, nullptr};
    const oInk bg{oInkOp::Ink, oRgbOf(back ? *back : backColor), 0, nullptr};
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) {
        // Since x stays below w, the result stays below size: at double width, x = 63 of 64 gives
        // column 31 of 32.
        const int32_t sx = x * size / w, sy = y * size / h;
        // Column 10 is in byte 1 of its row, under the bit 0x80 >> 2 = 0x20.
        const bool on = bits[offset + static_cast<size_t>(sy * rowBytes + sx / 8)] & (0x80 >> (sx & 7));
        if (on) r.plot(l + x, t + y, fg);
        else if (mode != 1) r.plot(l + x, t + y, bg);
      }
    return;
  }
  if (kind == 0x3000 || kind == 0x4000) {
    int32_t naturalW = 0, naturalH = 0;
    cairo_surface_t* p = pictureOf(image);
    if (p) {
      naturalW = cairo_image_surface_get_width(p);
      naturalH = cairo_image_surface_get_height(p);
    }
    // If there is no double-size file the natural one is kept and enlarged.
    if (p && (w > naturalW || h > naturalH)) {
      // A zone larger than the picture (a finer screen, large icons) takes the double-size file.
      if (cairo_surface_t* fine = loadPicture(oPictureFile(image, true))) {
        cairo_surface_destroy(p);
        p = fine;
      }
    }
    if (!p) {
      _oAssertionFailure(__FILE__, __LINE__, "No PICT d");
      return;
    }
    if (mode != 1) r.fillRect(l, t, l + w, t + h, oInk{oInkOp::Ink, oRgbOf(backColor), 0, nullptr});
    // The picture is laid over white because RGB24 has no transparency; see-through parts
    // therefore come out white, and mode 1 skips them.
    cairo_surface_t* rgb = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    cairo_t* cr = cairo_create(rgb);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    // The scale must be set before the source, as cairo ties a source pattern to the coordinates
    // in force when it is set.
    cairo_scale(cr, static_cast<double>(w) / cairo_image_surface_get_width(p),
                static_cast<double>(h) / cairo_image_surface_get_height(p));
    cairo_set_source_surface(cr, p, 0, 0);
    // Drawn at its own size the picture is copied as it is; scaled, it is filtered so that
    // thin strokes do not break up.
    const bool same = w == cairo_image_surface_get_width(p) && h == cairo_image_surface_get_height(p);
    cairo_pattern_set_filter(cairo_get_source(cr), same ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_GOOD);
    cairo_paint(cr);
    cairo_destroy(cr);
    // Drawing must be completed before the pixels are read directly.
    cairo_surface_flush(rgb);
    const uint8_t* d = cairo_image_surface_get_data(rgb);
    const int32_t stride = cairo_image_surface_get_stride(rgb);
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) {
        const uint32_t px = reinterpret_cast<const uint32_t*>(d + static_cast<ptrdiff_t>(y) * stride)[x] & 0xFFFFFF;
        if (mode == 1 && px == 0xFFFFFF) continue;  // ink only
        r.plot(l + x, t + y, oInk{oInkOp::Ink, px, 0, nullptr});
      }
    cairo_surface_destroy(rgb);
    cairo_surface_destroy(p);
    return;
  }
  _oAssertionFailure(__FILE__, __LINE__, "mDrawImage");
}

void oNativePort::stretchImage(int32_t image, const oZone* z) {
  int32_t w = 0, h = 0;
  // The size serves only as a check that the image can be found; the scaling to the zone is done
  // by drawImage.
  if (!oGetImageSize(image, &w, &h)) return;
  oColor fore = color, back = backColor;
  drawImage(image, z, &fore, &back, 0);
}
