// The vector port.
#include "output/vector_port.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/assertion_log.h"
#include "platform/fonts.h"
#include "platform/native_port.h"
#include "platform/pixmap.h"
#include "typeset/display_metrics.h"

namespace {

// Angles are hundredths of a degree counter-clockwise on the page; cairo turns clockwise in a
// user space whose y runs down.
double Radians(int32_t angle) { return -angle * M_PI / 18000.0; }

// The transfer mode's cairo operator and opacity: 2 filters (multiplies) and 3 lays 75 % of the
// colour over what is there; 0 and 1 ink.
void ModeOf(uint8_t mode, cairo_operator_t* op, double* alpha) {
  *op = mode == 2 ? CAIRO_OPERATOR_MULTIPLY : CAIRO_OPERATOR_OVER;
  *alpha = mode == 3 ? 0.75 : 1.0;
}

struct SurfaceRelease {
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
using SurfacePtr = std::unique_ptr<cairo_surface_t, SurfaceRelease>;

// Pictures and icon masks made once per process: drawn again, the same surface is the same image
// in a PDF, so a page of statement icons holds each icon once.
std::map<std::string, SurfacePtr>& PictureCache() {
  static std::map<std::string, SurfacePtr> cache;
  return cache;
}

cairo_surface_t* CachedPicture(const std::string& path) {
  auto& cache = PictureCache();
  auto it = cache.find(path);
  if (it == cache.end()) {
    cairo_surface_t* s = cairo_image_surface_create_from_png(path.c_str());
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
      cairo_surface_destroy(s);
      s = nullptr;
    }
    it = cache.emplace(path, SurfacePtr(s)).first;
  }
  return it->second.get();
}

// A one-bit icon as a coverage mask at its own size: the pixel port draws it black on white, and
// black becomes ink.
cairo_surface_t* IconMask(int32_t image, int32_t size) {
  const std::string key = "icon:" + std::to_string(image);
  auto& cache = PictureCache();
  if (auto it = cache.find(key); it != cache.end()) return it->second.get();
  oZone z{0, 0, size, size, 0, 0};
  cairo_surface_t* mask = nullptr;
  if (std::unique_ptr<oPixMap> pm{oNewPixMap(&z, 16, kConfPlatform32)}) {
    pm->drawImage(image, &z, &oBlack, &oWhite, 0);
    pm->unsetPort();  // the scratch port stops being the current one before it goes
    cairo_surface_t* rgb = pm->surface();
    cairo_surface_flush(rgb);
    mask = cairo_image_surface_create(CAIRO_FORMAT_A8, size, size);
    const uint8_t* s = cairo_image_surface_get_data(rgb);
    uint8_t* m = cairo_image_surface_get_data(mask);
    const int32_t ss = cairo_image_surface_get_stride(rgb), ms = cairo_image_surface_get_stride(mask);
    for (int32_t y = 0; y < size; ++y)
      for (int32_t x = 0; x < size; ++x) {
        uint32_t px;
        std::memcpy(&px, s + static_cast<ptrdiff_t>(y) * ss + 4 * x, 4);
        m[static_cast<ptrdiff_t>(y) * ms + x] = (px & 0xFFFFFF) == 0xFFFFFF ? 0 : 255;
      }
    cairo_surface_mark_dirty(mask);
  }
  cache.emplace(key, SurfacePtr(mask));
  return mask;
}

// The pen square's hull from a to b as a stroke: the centre line moved by half the width, with
// square caps that reach the squares' outer edges.
void PenPoint(cairo_t* cr, bool start, double h, double v, double w) {
  if (start)
    cairo_move_to(cr, h + w / 2, v + w / 2);
  else
    cairo_line_to(cr, h + w / 2, v + w / 2);
}

// Dash lengths of the line styles, in points, as the screen's 8-pixel patterns show them.
void SetDash(cairo_t* cr, oLineStyle style, double unitsPerPoint) {
  double on = 0, off = 0;
  switch (style) {
    case kLineDotted: on = 1, off = 1; break;
    case kLineDashed: on = 4, off = 4; break;
    case kLineSparse: on = 1, off = 3; break;
    default: cairo_set_dash(cr, nullptr, 0, 0); return;
  }
  const double dashes[2] = {on * unitsPerPoint, off * unitsPerPoint};
  cairo_set_dash(cr, dashes, 2, 0);
}

// The UTF-8 of one character.
void AppendUtf8(std::string& out, char32_t u) {
  if (u < 0x80) {
    out += static_cast<char>(u);
  } else if (u < 0x800) {
    out += static_cast<char>(0xC0 | (u >> 6));
    out += static_cast<char>(0x80 | (u & 0x3F));
  } else if (u < 0x10000) {
    out += static_cast<char>(0xE0 | (u >> 12));
    out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (u & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (u >> 18));
    out += static_cast<char>(0x80 | ((u >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (u & 0x3F));
  }
}

}  // namespace

oVectorPort::oVectorPort(cairo_t* cr, const oZone& zone, int32_t sp) : oGraphPort(sp, false), cr_(cairo_reference(cr)) {
  if (!MacLinePats[0][0]) mInitPatTables();
  portZone = clipZone = zone;
  portWidth = zone.right - zone.left;
  portHeight = zone.bottom - zone.top;
  // Outlines as they are: hinting belongs to pixels.
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_set_font_options(cr_, options);
  cairo_font_options_destroy(options);
  cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_WINDING);
  applyClip();
}

oVectorPort::~oVectorPort() {
  flush();
  cairo_destroy(cr_);
}

void oVectorPort::unsetPort() { oMeasurePort::unsetPort(); }

void oVectorPort::setColors(const oColor* fore, const oColor* back) {
  color = fore ? *fore : oBlack;
  backColor = back ? *back : oWhite;
}

void oVectorPort::applyClip() {
  cairo_reset_clip(cr_);
  cairo_rectangle(cr_, clipZone.left, clipZone.top, std::max(0, clipZone.right - clipZone.left),
                  std::max(0, clipZone.bottom - clipZone.top));
  cairo_clip(cr_);
}

void oVectorPort::clipToZone(const oZone* z) {
  flush();
  if (!z) {
    clipZone = portZone;
  } else {
    oZone c = clipZone;
    if (!oSectZone(z, &portZone, &c)) c.right = c.left, c.bottom = c.top;
    clipZone = c;
  }
  applyClip();
}

bool oVectorPort::meetsClip(double l, double t, double r, double b) const {
  return l < clipZone.right && r > clipZone.left && t < clipZone.bottom && b > clipZone.top;
}

void oVectorPort::source(const oColor& c) { cairo_set_source_rgb(cr_, c.red / 255.0, c.green / 255.0, c.blue / 255.0); }

void oVectorPort::ink(const oColor& c, uint8_t mode) {
  cairo_operator_t op;
  double alpha;
  ModeOf(mode, &op, &alpha);
  cairo_set_operator(cr_, op);
  cairo_set_source_rgba(cr_, c.red / 255.0, c.green / 255.0, c.blue / 255.0, alpha);
}

void oVectorPort::fillRect(double l, double t, double r, double b, const oColor& c, uint8_t mode) {
  if (r <= l || b <= t || !meetsClip(l, t, r, b)) return;
  cairo_save(cr_);
  ink(c, mode);
  cairo_rectangle(cr_, l, t, r - l, b - t);
  cairo_fill(cr_);
  cairo_restore(cr_);
}

// ---- lines ----

void oVectorPort::startDeluxeLine(int32_t width, const oColor* c, oLineStyle style, uint8_t mode) {
  mSetThePort(this);
  flush();
  penWidth_ = width;
  penColor_ = c ? *c : color;
  penStyle_ = std::clamp(style, 0, 3);
  penMode_ = mode;
}

void oVectorPort::flush() {
  if (!pathOpen_) {
    cairo_new_path(cr_);
    subpathOpen_ = false;
    return;
  }
  pathOpen_ = false;
  subpathOpen_ = false;
  const double unitsPerPoint = sixteenPoints / 16.0;
  cairo_save(cr_);
  cairo_set_line_width(cr_, penWidth_);
  cairo_set_line_cap(cr_, CAIRO_LINE_CAP_SQUARE);
  cairo_set_line_join(cr_, CAIRO_LINE_JOIN_MITER);
  cairo_set_miter_limit(cr_, 2);
  if (penStyle_ != kLineSolid && penMode_ == 0) {
    // Opaque: the gaps of the dashes in the background colour.
    ink(backColor, 1);
    cairo_stroke_preserve(cr_);
  }
  SetDash(cr_, penStyle_, unitsPerPoint);
  if (penStyle_ != kLineSolid) cairo_set_line_cap(cr_, CAIRO_LINE_CAP_BUTT);
  ink(penColor_, penMode_ == 0 ? 1 : penMode_);
  cairo_stroke(cr_);
  cairo_restore(cr_);
}

void oVectorPort::moveTo(int32_t h, int32_t v) {
  mSetThePort(this);
  pen_ = {h, v};
  subpathOpen_ = false;
}

void oVectorPort::move(int32_t dh, int32_t dv) { moveTo(pen_.h + dh, pen_.v + dv); }

void oVectorPort::lineTo(int32_t h, int32_t v) {
  mSetThePort(this);
  if (penWidth_ < 1) {
    pen_ = {h, v};
    return;
  }
  if (!subpathOpen_) {
    // A path that grows long is stroked in pieces: a curve of thousands of points stays cheap.
    if (pathOpen_ && cairo_has_current_point(cr_)) {
      cairo_path_t* p = cairo_copy_path(cr_);
      const bool big = p->num_data > 4096;
      cairo_path_destroy(p);
      if (big) flush();
    }
    PenPoint(cr_, true, pen_.h, pen_.v, penWidth_);
    subpathOpen_ = true;
  }
  PenPoint(cr_, false, h, v, penWidth_);
  pathOpen_ = true;
  pen_ = {h, v};
}

void oVectorPort::line(int32_t dh, int32_t dv) { lineTo(pen_.h + dh, pen_.v + dv); }

void oVectorPort::dotAt(int32_t h, int32_t v) {
  mSetThePort(this);
  flush();
  pen_ = {h, v};
  fillRect(h, v, h + penWidth_, v + penWidth_, penColor_, penMode_ == 0 ? 1 : penMode_);
}

void oVectorPort::endLine() { flush(); }

// ---- areas ----

void oVectorPort::paintZone(const oZone* z, const oColor* c) {
  mSetThePort(this);
  flush();
  fillRect(z->left, z->top, z->right, z->bottom, *c);
}

void oVectorPort::eraseZone(const oZone* z) {
  mSetThePort(this);
  flush();
  fillRect(z->left, z->top, z->right, z->bottom, backColor);
}

void oVectorPort::eraseArea(void* area) {
  mSetThePort(this);
  flush();
  auto* region = static_cast<cairo_region_t*>(area);
  for (int i = 0, n = cairo_region_num_rectangles(region); i < n; ++i) {
    cairo_rectangle_int_t r;
    cairo_region_get_rectangle(region, i, &r);
    fillRect(r.x, r.y, r.x + r.width, r.y + r.height, backColor);
  }
}

void oVectorPort::paintPolygon(int32_t n, const oPoint* pts, const oColor* fill, uint8_t mode,
                               int32_t frameWidth, int32_t) {
  if (n < 1) return;
  mSetThePort(this);
  flush();
  // The frame is stroked on the fill's own outline, as the PostScript port does: an opaque
  // fill and its frame then reach a document as one outline filled and stroked together, so a
  // surface's thousands of framed panes write each outline once.
  cairo_save(cr_);
  cairo_new_path(cr_);
  cairo_move_to(cr_, pts[0].h, pts[0].v);
  for (int32_t i = 1; i < n; ++i) cairo_line_to(cr_, pts[i].h, pts[i].v);
  cairo_close_path(cr_);
  if (fill) {
    ink(*fill, mode == 0 ? 1 : mode);
    if (frameWidth > 0)
      cairo_fill_preserve(cr_);
    else
      cairo_fill(cr_);
  }
  if (frameWidth > 0) {
    cairo_set_line_width(cr_, frameWidth);
    cairo_set_line_cap(cr_, CAIRO_LINE_CAP_SQUARE);  // as the port's lines: no change of state
    cairo_set_line_join(cr_, CAIRO_LINE_JOIN_MITER);
    cairo_set_miter_limit(cr_, 2);
    cairo_set_dash(cr_, nullptr, 0, 0);
    ink(color, 1);
    cairo_stroke(cr_);
  }
  cairo_new_path(cr_);
  cairo_restore(cr_);
}

void oVectorPort::frameZone(const oZone* z, int32_t width, const oColor* c, oLineStyle style, uint8_t mode) {
  mSetThePort(this);
  flush();
  if (width < 1) return;
  const double l = z->left, t = z->top, r = z->right, b = z->bottom;
  const double w = std::min({static_cast<double>(width), std::floor((r - l + 1) / 2), std::floor((b - t + 1) / 2)});
  if (w < 1 || !meetsClip(l, t, r, b)) return;
  cairo_save(cr_);
  style = std::clamp(style, 0, 3);
  if (style == kLineSolid) {
    // The frame inside the zone: the outer rectangle less the inner one.
    ink(*c, mode == 0 ? 1 : mode);
    cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_rectangle(cr_, l, t, r - l, b - t);
    cairo_rectangle(cr_, l + w, t + w, r - l - 2 * w, b - t - 2 * w);
    cairo_fill(cr_);
  } else {
    cairo_set_line_width(cr_, w);
    cairo_rectangle(cr_, l + w / 2, t + w / 2, r - l - w, b - t - w);
    if (mode == 0) {
      ink(backColor, 1);
      cairo_stroke_preserve(cr_);
    }
    SetDash(cr_, style, sixteenPoints / 16.0);
    ink(*c, mode == 0 ? 1 : mode);
    cairo_stroke(cr_);
  }
  cairo_restore(cr_);
}

void oVectorPort::paintCircle(const oZone* z) {
  mSetThePort(this);
  flush();
  const double w = z->right - z->left, h = z->bottom - z->top;
  if (w <= 0 || h <= 0 || !meetsClip(z->left, z->top, z->right, z->bottom)) return;
  cairo_save(cr_);
  ink(color, 1);
  cairo_translate(cr_, z->left + w / 2, z->top + h / 2);
  cairo_scale(cr_, w / 2, h / 2);
  cairo_arc(cr_, 0, 0, 1, 0, 2 * M_PI);
  cairo_restore(cr_);
  cairo_save(cr_);
  ink(color, 1);
  cairo_fill(cr_);
  cairo_restore(cr_);
}

void oVectorPort::strokeOval(double l, double t, double r, double b, double width, const oColor& c) {
  const double w = r - l, h = b - t;
  if (w <= 0 || h <= 0) return;
  cairo_save(cr_);
  cairo_translate(cr_, l + w / 2, t + h / 2);
  cairo_scale(cr_, w / 2, h / 2);
  cairo_arc(cr_, 0, 0, 1, 0, 2 * M_PI);
  cairo_restore(cr_);
  cairo_save(cr_);
  cairo_set_line_width(cr_, width);
  ink(c, 1);
  cairo_stroke(cr_);
  cairo_restore(cr_);
}

void oVectorPort::paintHorn(const oZone* z, int32_t t, int32_t quadrant, uint8_t lying) {
  mSetThePort(this);
  flush();
  // The quadrant's box holds a crescent between two quarter ellipses that meet at one end and
  // lie t apart at the other (horizontally when upright, vertically when lying).
  const double L = z->left, T = z->top, R = z->right, B = z->bottom;
  if (R <= L || B <= T || !meetsClip(L, T, R, B)) return;
  const bool two = (quadrant & 2) != 0, three = quadrant >= 3;
  // The corner of the ellipse's centre and the direction of its arc in this box.
  bool right, down;  // the quadrant lies right of / below the ellipse's centre
  if (!lying) {
    right = !three;
    down = two;
  } else {
    // Lying horns turn the table: 0/1 lower left, 2 lower right, 3 upper right, 4 upper left.
    right = two;
    down = !three;
  }
  const double cx = right ? L : R, cy = down ? T : B;  // the ellipse's centre
  const double ex = right ? R : L, ey = down ? B : T;  // the far corner
  const double k = 0.5522847498;  // a quarter circle's Bezier handle
  const double sx = right ? 1 : -1, sy = down ? 1 : -1;
  auto quarter = [&](double rx, double ry, bool fromSide) {
    // From the point on the horizontal through the centre (the side) to the point on the
    // vertical through it (the pole), or back.
    const double px = cx + sx * rx, py = cy;  // side
    const double qx = cx, qy = cy + sy * ry;  // pole
    if (fromSide)
      cairo_curve_to(cr_, px, py + sy * k * ry, qx + sx * k * rx, qy, qx, qy);
    else
      cairo_curve_to(cr_, qx + sx * k * rx, qy, px, py + sy * k * ry, px, py);
  };
  const double rx = std::fabs(ex - cx), ry = std::fabs(ey - cy);
  cairo_save(cr_);
  ink(color, 1);
  if (!lying) {
    // Thick (t) at the side, pointed at the pole.
    const double inner = std::max(0.0, rx - t);
    cairo_move_to(cr_, cx + sx * rx, cy);
    quarter(rx, ry, true);
    cairo_line_to(cr_, cx, cy + sy * ry);
    quarter(inner, ry, false);
  } else {
    // Thick (t) at the pole, pointed at the side.
    const double inner = std::max(0.0, ry - t);
    cairo_move_to(cr_, cx + sx * rx, cy);
    quarter(rx, ry, true);
    cairo_line_to(cr_, cx, cy + sy * inner);
    quarter(rx, inner, false);
  }
  cairo_close_path(cr_);
  cairo_fill(cr_);
  cairo_restore(cr_);
}

void oVectorPort::uprightIntegral(const oZone* z, int32_t step, int32_t count, int32_t flags, int32_t thickness) {
  // The shapes of the pixel port's sign, drawn as outlines.
  oZone r = *z;
  for (int32_t i = 0; i < count; ++i) {
    const int32_t H = (r.bottom - r.top) & ~1, W = r.right - r.left;
    const int32_t t = std::min(thickness, W), g = (W - 3 * t) / 2, h = (t + 1) / 2;
    const int32_t k = (flags & 16) ? H / 4 : H / 2;
    const int32_t xA = r.left + t + g, xR = r.left + 3 * t + 2 * g, yB = r.top + H;
    oZone upper{xA, r.top, xR - h, r.top + k, 0, 0};
    paintHorn(&upper, t, 4, 0);
    oZone lower{r.left + h, yB - k, xR - t - g, yB, 0, 0};
    paintHorn(&lower, t, 2, 0);
    if (flags & 16) fillRect(xA, r.top + k, xA + t, yB - k, color);
    oZone dot1{xR - t, r.top, xR, r.top + t, 0, 0}, dot2{r.left, yB - t, r.left + t, yB, 0, 0};
    paintCircle(&dot1);
    paintCircle(&dot2);
    oOffsetZone(&r, step, 0);
  }
  if (flags & 3) {
    const int32_t d = step / 8;
    const int32_t left = z->left + d, right = z->right + (count - 1) * step - d;
    const int32_t m = (z->top + z->bottom) / 2, reach = 3 * step / 8;
    const int32_t p = (thickness + 3) / 4;
    strokeOval(left + p / 2.0, m - reach + p / 2.0, right - p / 2.0, m + reach - p / 2.0, p, color);
    if (flags & 2) {
      const bool atRight = flags & 1;
      const oZone gap = atRight ? oZone{right - 2 * p, m - reach, right, m, 0, 0}
                                : oZone{left, m - reach, left + 2 * p, m, 0, 0};
      eraseZone(&gap);
      const int32_t c = atRight ? right - p : left;
      oColor ink = color;
      startDeluxeLine(p, &ink, kLineSolid, 1);
      moveTo(c + d, m + d - p);
      lineTo(c, m - p);
      lineTo(c - d, m + d - p);
      endLine();
    }
  }
}

void oVectorPort::integralSign(const oZone* z, int32_t step, int32_t count, int32_t flags, int32_t thickness,
                               int32_t angle) {
  mSetThePort(this);
  flush();
  if (angle == 0) {
    uprightIntegral(z, step, count, flags, thickness);
    return;
  }
  // Drawn upright in the zone turned back, turned about the centres onto z.
  oZone u = *z;
  oRotateZone(-angle, &u);
  cairo_save(cr_);
  cairo_translate(cr_, (z->left + z->right) / 2.0, (z->top + z->bottom) / 2.0);
  cairo_rotate(cr_, Radians(angle));
  cairo_translate(cr_, -(u.left + u.right) / 2.0, -(u.top + u.bottom) / 2.0);
  const oZone savedClip = clipZone;
  clipZone = oZone{INT32_MIN / 2, INT32_MIN / 2, INT32_MAX / 2, INT32_MAX / 2, 0, 0};
  uprightIntegral(&u, step, count, flags, thickness);
  flush();
  clipZone = savedClip;
  cairo_restore(cr_);
}

// ---- text ----

void oVectorPort::drawText(const char* text, int32_t font, int32_t h, int32_t v, const oColor& c, uint8_t mode) {
  oGlyphRun run = mLayoutString(text, font, sixteenPoints, true);
  cairo_font_extents_t fe;
  cairo_scaled_font_extents(run.font, &fe);
  const double ascent = std::ceil(fe.ascent), descent = std::ceil(fe.descent);
  const double advance = oRoundToUnits(run.advance);
  // Text wholly outside the clip is left out, not only hidden: a viewer would still find it.
  if (!meetsClip(h, v - ascent, h + std::max(advance, 1.0), v + descent)) return;
  if (mode != 1) fillRect(h, v - ascent, h + advance, v + descent, backColor);
  if (run.glyphs.empty()) return;
  // The characters behind the glyphs, one byte one glyph, for searching and copying.
  std::string utf8;
  std::vector<cairo_text_cluster_t> clusters;
  for (const char* p = text; *p; ++p) {
    const size_t before = utf8.size();
    if (const char32_t u = oCharOfByte(font, static_cast<uint8_t>(*p))) AppendUtf8(utf8, u);
    clusters.push_back(cairo_text_cluster_t{static_cast<int>(utf8.size() - before), 1});
  }
  for (cairo_glyph_t& g : run.glyphs) {
    g.x += h;
    g.y += v;
  }
  cairo_matrix_t fm;
  cairo_scaled_font_get_font_matrix(run.font, &fm);
  cairo_save(cr_);
  cairo_set_font_face(cr_, cairo_scaled_font_get_font_face(run.font));
  cairo_set_font_matrix(cr_, &fm);
  ink(c, mode == 0 ? 1 : mode);
  cairo_show_text_glyphs(cr_, utf8.data(), static_cast<int>(utf8.size()), run.glyphs.data(),
                         static_cast<int>(run.glyphs.size()), clusters.data(), static_cast<int>(clusters.size()),
                         static_cast<cairo_text_cluster_flags_t>(0));
  cairo_restore(cr_);
}

void oVectorPort::drawDeluxeString(const char* text, int32_t font, int32_t h, int32_t v, const oColor* c,
                                   uint8_t mode) {
  mSetThePort(this);
  flush();
  mSetFontIX(font, sixteenPoints);
  drawText(text, font, h, v, c ? *c : color, mode);
}

void oVectorPort::drawRotatedString(const char* text, int32_t font, int32_t h, int32_t v, const oColor* c,
                                    uint8_t mode, int32_t angle) {
  if (angle == 0) {
    drawDeluxeString(text, font, h, v, c, mode);
    return;
  }
  mSetThePort(this);
  flush();
  mSetFontIX(font, sixteenPoints);
  cairo_save(cr_);
  cairo_translate(cr_, h, v);
  cairo_rotate(cr_, Radians(angle));
  const oZone savedClip = clipZone;
  clipZone = oZone{INT32_MIN / 2, INT32_MIN / 2, INT32_MAX / 2, INT32_MAX / 2, 0, 0};
  drawText(text, font, 0, 0, c ? *c : color, mode);
  clipZone = savedClip;
  cairo_restore(cr_);
}

void oVectorPort::drawAsianString(const uint16_t* text, int32_t font, int32_t h, int32_t v, const oColor* c,
                                  uint8_t mode, int32_t angle) {
  mSetThePort(this);
  flush();
  int32_t count = 0;
  while (text[count]) ++count;
  cairo_path_t* path = oAsianTextPath(text, count, font, sixteenPoints);
  if (!path) return;
  cairo_save(cr_);
  cairo_translate(cr_, h, v);
  cairo_rotate(cr_, Radians(angle));
  if (mode != 1) {
    cairo_new_path(cr_);
    cairo_append_path(cr_, path);
    double x1, y1, x2, y2;
    cairo_path_extents(cr_, &x1, &y1, &x2, &y2);
    cairo_new_path(cr_);
    cairo_rectangle(cr_, x1, y1, x2 - x1, y2 - y1);
    ink(backColor, 1);
    cairo_fill(cr_);
  }
  // Shown as text, not filled as outlines: a reader of the document finds and copies the
  // characters (a typed sign outside the program's own set, such as the multiplication sign).
  ink(c ? *c : color, mode == 0 ? 1 : mode);
  cairo_new_path(cr_);
  cairo_move_to(cr_, 0, 0);
  oAsianTextShow(cr_, text, count, font, sixteenPoints);
  cairo_new_path(cr_);
  cairo_restore(cr_);
  cairo_path_destroy(path);
}

// ---- images ----

bool oVectorPort::saveIsOK(int32_t, int32_t, const oPoint*) { return false; }

void oVectorPort::savePix(int32_t, int32_t, oPixMap*) {
  _oAssertionFailure(__FILE__, __LINE__, "oVectorPort::savePix");
}

cairo_surface_t* oVectorPort::pixelsOf(oPixMap* pm) {
  // A copy: the pixmap may be drawn into again before the document is written.
  cairo_surface_t* from = pm->surface();
  cairo_surface_flush(from);
  const int32_t w = pm->portWidth, h = pm->portHeight;
  cairo_surface_t* copy = cairo_image_surface_create(CAIRO_FORMAT_RGB24, std::max(w, 1), std::max(h, 1));
  cairo_t* c = cairo_create(copy);
  cairo_set_source_surface(c, from, 0, 0);
  cairo_set_operator(c, CAIRO_OPERATOR_SOURCE);
  cairo_paint(c);
  cairo_destroy(c);
  return copy;
}

void oVectorPort::drawPixels(cairo_surface_t* image, const oZone& z) {
  const int32_t iw = cairo_image_surface_get_width(image), ih = cairo_image_surface_get_height(image);
  const double w = z.right - z.left, h = z.bottom - z.top;
  if (iw < 1 || ih < 1 || w <= 0 || h <= 0 || !meetsClip(z.left, z.top, z.right, z.bottom)) return;
  cairo_save(cr_);
  cairo_translate(cr_, z.left, z.top);
  cairo_scale(cr_, w / iw, h / ih);
  cairo_set_source_surface(cr_, image, 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr_), CAIRO_FILTER_GOOD);
  cairo_rectangle(cr_, 0, 0, iw, ih);
  cairo_fill(cr_);
  cairo_restore(cr_);
}

void oVectorPort::restorePix(int32_t h, int32_t v, oPixMap* pm) {
  mSetThePort(this);
  flush();
  const int32_t w = static_cast<int32_t>(int64_t{pm->portWidth} * sixteenPoints / pm->sixteenPoints);
  const int32_t ht = static_cast<int32_t>(int64_t{pm->portHeight} * sixteenPoints / pm->sixteenPoints);
  SurfacePtr pixels(pixelsOf(pm));
  drawPixels(pixels.get(), oZone{h, v, h + w, v + ht, 0, 0});
}

void oVectorPort::restoreStretch(const oZone* z, oPixMap* pm, oStretchMode) {
  mSetThePort(this);
  flush();
  SurfacePtr pixels(pixelsOf(pm));
  drawPixels(pixels.get(), *z);
}

void oVectorPort::restoreColorize(int32_t h, int32_t v, oPixMap* pm, const oColor* fore, const oColor* back) {
  mSetThePort(this);
  flush();
  const int32_t w = static_cast<int32_t>(int64_t{pm->portWidth} * sixteenPoints / pm->sixteenPoints);
  const int32_t ht = static_cast<int32_t>(int64_t{pm->portHeight} * sixteenPoints / pm->sixteenPoints);
  if (w < 1 || ht < 1 || !meetsClip(h, v, h + w, v + ht)) return;
  // The pixmap's dark pixels are the ink of fore; its light ones take back (none: they stay).
  cairo_surface_t* from = pm->surface();
  cairo_surface_flush(from);
  const int32_t pw = pm->portWidth, ph = pm->portHeight;
  SurfacePtr mask(cairo_image_surface_create(CAIRO_FORMAT_A8, pw, ph));
  const uint8_t* s = cairo_image_surface_get_data(from);
  uint8_t* m = cairo_image_surface_get_data(mask.get());
  const int32_t ss = cairo_image_surface_get_stride(from), ms = cairo_image_surface_get_stride(mask.get());
  for (int32_t y = 0; y < ph; ++y)
    for (int32_t x = 0; x < pw; ++x) {
      uint32_t px;
      std::memcpy(&px, s + static_cast<ptrdiff_t>(y) * ss + 4 * x, 4);
      const int32_t lum = (2 * ((px >> 16) & 255) + 3 * ((px >> 8) & 255) + (px & 255)) / 6;
      m[static_cast<ptrdiff_t>(y) * ms + x] = static_cast<uint8_t>(255 - lum);
    }
  cairo_surface_mark_dirty(mask.get());
  if (back) fillRect(h, v, h + w, v + ht, *back);
  cairo_save(cr_);
  cairo_translate(cr_, h, v);
  cairo_scale(cr_, static_cast<double>(w) / pw, static_cast<double>(ht) / ph);
  ink(fore ? *fore : color, 1);
  cairo_mask_surface(cr_, mask.get(), 0, 0);
  cairo_restore(cr_);
}

void oVectorPort::drawImage(int32_t image, const oZone* z, const oColor* fore, const oColor* back, uint8_t mode) {
  mSetThePort(this);
  flush();
  const int32_t kind = image & 0xF000;
  const double w = z->right - z->left, h = z->bottom - z->top;
  if (w < 1 || h < 1 || !meetsClip(z->left, z->top, z->right, z->bottom)) return;
  if (kind == 0x1000 || kind == 0x2000) {
    const int32_t size = kind == 0x2000 ? 16 : 32;
    cairo_surface_t* mask = IconMask(image, size);
    if (!mask) return;
    if (mode != 1) fillRect(z->left, z->top, z->right, z->bottom, back ? *back : backColor);
    cairo_save(cr_);
    cairo_translate(cr_, z->left, z->top);
    cairo_scale(cr_, w / size, h / size);
    ink(fore ? *fore : color, 1);
    cairo_pattern_t* p = cairo_pattern_create_for_surface(mask);
    cairo_pattern_set_filter(p, CAIRO_FILTER_NEAREST);
    cairo_mask(cr_, p);
    cairo_pattern_destroy(p);
    cairo_restore(cr_);
    return;
  }
  if (kind == 0x3000 || kind == 0x4000) {
    const std::string natural = oPictureFile(image, false);
    cairo_surface_t* picture = natural.empty() ? nullptr : CachedPicture(natural);
    if (!picture) {
      _oAssertionFailure(__FILE__, __LINE__, "No PICT d");
      return;
    }
    // A zone larger than the picture takes the double-size drawing.
    if (w > cairo_image_surface_get_width(picture) || h > cairo_image_surface_get_height(picture))
      if (cairo_surface_t* fine = CachedPicture(oPictureFile(image, true))) picture = fine;
    if (mode != 1) fillRect(z->left, z->top, z->right, z->bottom, backColor);
    drawPixels(picture, *z);
    return;
  }
  _oAssertionFailure(__FILE__, __LINE__, "mDrawImage");
}

void oVectorPort::stretchImage(int32_t image, const oZone* z) {
  int32_t w = 0, h = 0;
  if (!oGetImageSize(image, &w, &h)) return;
  oColor fore = color, back = backColor;
  drawImage(image, z, &fore, &back, 0);
}
