// Two-byte text (UTF-16 units of the Basic Multilingual Plane) measured and rendered by Pango.
// The program's own text goes through cairo glyph by glyph in one face; two-byte text needs
// shaping and faces the family may lack (the standard families carry no ideographs), which
// Pango's fontconfig fallback gives.
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/fonts.h"
#include "typeset/font_table.h"
#include "typeset/graph_port.h"

std::string oAsianToUtf8(const uint16_t* text, int32_t count) {
  std::string out;
  for (int32_t i = 0; i < count; ++i) {
    gunichar u = text[i];
    // Halves of surrogate pairs are no characters of their own.
    if (u == 0 || (u >= 0xD800 && u <= 0xDFFF)) u = 0xFFFD;
    char buf[8];
    const int n = g_unichar_to_utf8(u, buf);
    out.append(buf, static_cast<size_t>(n));
  }
  return out;
}

namespace {

// The font map of two-byte text, the program's own rather than Pango's default one, so that
// its caches go when the program ends (once Pango's font threads on it have ended).
struct FontMap {
  PangoFontMap* map = pango_cairo_font_map_new();
  ~FontMap() { oReleaseFontMap(map); }
};

PangoFontMap* fontMap() {
  static FontMap m;
  return m.map;
}

// A layout of the text on cr in the entry's face at the resolution's text size. Metrics are
// not hinted, so that a width measured once holds at every position the text is drawn.
PangoLayout* layoutFor(cairo_t* cr, const uint16_t* text, int32_t count, int32_t index,
                       int32_t sixteenPoints, bool antialias) {
  PangoContext* context = pango_font_map_create_context(fontMap());
  pango_cairo_update_context(cr, context);
  cairo_font_options_t* opt = cairo_font_options_create();
  cairo_font_options_set_hint_metrics(opt, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_hint_style(opt, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_antialias(opt, antialias ? CAIRO_ANTIALIAS_GRAY : CAIRO_ANTIALIAS_NONE);
  pango_cairo_context_set_font_options(context, opt);
  cairo_font_options_destroy(opt);
  PangoLayout* layout = pango_layout_new(context);
  g_object_unref(context);

  const oFontEntry* e = oFontTableEntry(index);
  const int32_t size = e ? std::max(1, mSetFontIX(index, sixteenPoints)) : 12;
  PangoFontDescription* d = pango_font_description_new();
  const std::string face = mFamilyFace(e ? e->id.family : mSystemID);
  pango_font_description_set_family(d, face.c_str());
  pango_font_description_set_absolute_size(d, size * PANGO_SCALE);
  const uint8_t style = e ? e->id.style : 0;
  pango_font_description_set_weight(d, style & kStyleBold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  pango_font_description_set_style(d, style & kStyleItalic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
  pango_layout_set_font_description(layout, d);
  pango_font_description_free(d);
  const std::string utf8 = oAsianToUtf8(text, count);
  pango_layout_set_text(layout, utf8.c_str(), static_cast<int>(utf8.size()));
  return layout;
}

// A context on a one-pixel surface, for measuring.
struct Scratch {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
  cairo_t* cr = cairo_create(surface);
  ~Scratch() {
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
  }
};

}  // namespace

int32_t mAsianStringWidth(oMeasurePort* port, const uint16_t* text, int32_t count, int32_t index) {
  if (count <= 0) return 0;
  Scratch s;
  PangoLayout* layout = layoutFor(s.cr, text, count, index, port->sixteenPoints, true);
  PangoRectangle logical;
  pango_layout_get_extents(layout, nullptr, &logical);
  g_object_unref(layout);
  return oRoundToUnits(static_cast<double>(logical.width) / PANGO_SCALE);
}

cairo_surface_t* oAsianTextMask(const uint16_t* text, int32_t count, int32_t index,
                                int32_t sixteenPoints, bool antialias, int32_t* originH,
                                int32_t* originV) {
  if (count <= 0) return nullptr;
  PangoRectangle ink, logical;
  int32_t baseline = 0;
  {
    Scratch s;
    PangoLayout* layout = layoutFor(s.cr, text, count, index, sixteenPoints, antialias);
    pango_layout_get_pixel_extents(layout, &ink, &logical);
    baseline = pango_layout_get_baseline(layout) / PANGO_SCALE;
    g_object_unref(layout);
  }
  // The mask covers ink and logical box with a margin for antialiasing.
  const int32_t left = std::min(ink.x, logical.x) - 2, top = std::min(ink.y, logical.y) - 2;
  const int32_t right = std::max(ink.x + ink.width, logical.x + logical.width) + 2;
  const int32_t bottom = std::max(ink.y + ink.height, logical.y + logical.height) + 2;
  cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, right - left, bottom - top);
  cairo_t* cr = cairo_create(mask);
  PangoLayout* layout = layoutFor(cr, text, count, index, sixteenPoints, antialias);
  cairo_set_source_rgba(cr, 0, 0, 0, 1);
  cairo_move_to(cr, -left, -top);
  pango_cairo_show_layout(cr, layout);
  g_object_unref(layout);
  cairo_destroy(cr);
  cairo_surface_flush(mask);
  *originH = -left;
  *originV = baseline - top;
  return mask;
}

cairo_path_t* oAsianTextPath(const uint16_t* text, int32_t count, int32_t index,
                             int32_t sixteenPoints) {
  if (count <= 0) return nullptr;
  Scratch s;
  PangoLayout* layout = layoutFor(s.cr, text, count, index, sixteenPoints, true);
  const double baseline = static_cast<double>(pango_layout_get_baseline(layout)) / PANGO_SCALE;
  cairo_move_to(s.cr, 0, -baseline);
  pango_cairo_layout_path(s.cr, layout);
  g_object_unref(layout);
  cairo_path_t* path = cairo_copy_path(s.cr);
  return path;
}

void oAsianTextShow(cairo_t* cr, const uint16_t* text, int32_t count, int32_t index, int32_t sixteenPoints) {
  if (count <= 0) return;
  PangoLayout* layout = layoutFor(cr, text, count, index, sixteenPoints, true);
  const double baseline = static_cast<double>(pango_layout_get_baseline(layout)) / PANGO_SCALE;
  double x = 0, y = 0;
  if (cairo_has_current_point(cr)) cairo_get_current_point(cr, &x, &y);
  cairo_move_to(cr, x, y - baseline);
  pango_cairo_show_layout(cr, layout);
  g_object_unref(layout);
}
