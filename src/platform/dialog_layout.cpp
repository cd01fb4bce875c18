// Laying out the open dialog for the host's controls, and the headless picture of its items.
#include "platform/dialog_layout.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cstdlib>

#include "core/charset.h"
#include "platform/fonts.h"
#include "platform/host/host.h"

namespace {

// The template's line of text: the small system font the rectangles were drawn for.
constexpr int32_t kTemplateLine = 16;
// The largest margin kept right of and below the items.
constexpr int32_t kMaxMargin = 20;
// A label is taken as centred on a taller neighbour of its row when their centres were this
// close in the template.
constexpr int32_t kRowSlack = 3;

// The toolkit's default theme: padding and borders around a control's text. A check box or
// radio button is at least 20 pixels tall (its indicator and margins); taller text makes it
// taller.
constexpr int32_t kButtonPadW = 34, kButtonMinH = 34, kButtonPadH = 17;
constexpr int32_t kToggleIndicatorW = 28, kToggleMinH = 20, kTogglePadH = 5;
constexpr int32_t kEntryPadW = 18, kEntryMinH = 34;
constexpr int32_t kIndicator = 14;

// The font map of the controls' texts, the program's own rather than Pango's default one, so
// that its caches go when the program ends (once Pango's font threads on it have ended).
struct ControlFonts {
  PangoFontMap* map = pango_cairo_font_map_new();
  PangoContext* measure = nullptr;  // for sizes: 96 dots per inch, no surface
  ControlFonts() {
    measure = pango_font_map_create_context(map);
    pango_cairo_context_set_resolution(measure, 96);
  }
  ~ControlFonts() {
    g_object_unref(measure);
    oReleaseFontMap(map);
  }
};

ControlFonts& controlFonts() {
  static ControlFonts fonts;
  return fonts;
}

// A layout in the controls' font, for measuring (cr null) or drawing on cr.
PangoLayout* newLayout(cairo_t* cr) {
  PangoLayout* layout = nullptr;
  if (cr) {
    PangoContext* context = pango_font_map_create_context(controlFonts().map);
    pango_cairo_update_context(cr, context);
    pango_cairo_context_set_resolution(context, 96);
    layout = pango_layout_new(context);
    g_object_unref(context);
  } else {
    layout = pango_layout_new(controlFonts().measure);
  }
  PangoFontDescription* font = pango_font_description_from_string("Sans 10");
  pango_layout_set_font_description(layout, font);
  pango_font_description_free(font);
  return layout;
}

// The pixel size of text on one line (width < 0) or wrapped at width.
oPoint textSize(const std::string& text, int32_t width) {
  PangoLayout* layout = newLayout(nullptr);
  pango_layout_set_text(layout, text.empty() ? " " : text.c_str(), -1);
  if (width >= 0) {
    pango_layout_set_width(layout, std::max(width, 1) * PANGO_SCALE);
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
  }
  int w = 0, h = 0;
  pango_layout_get_pixel_size(layout, &w, &h);
  g_object_unref(layout);
  return oPoint{text.empty() ? 0 : w, h};
}

bool placed(const oDialogItemState& it) {
  return it.visible && it.right > it.left && it.bottom > it.top;
}

// The size the item needs on the host, from its template rectangle; free is the width the
// template's window leaves right of the item (less its margin).
oPoint neededSize(const oDialogItemState& it, int32_t free) {
  const int32_t w = it.right - it.left, h = it.bottom - it.top;
  if (it.kind == kUserDItem) return oPoint{w, h};
  const std::string text = oMacRomanToUtf8(it.text);
  if (it.kind == kStaticTextDItem) {
    const int32_t line = oHost().dialogItemSize(kStaticTextDItem, "Ag", 0).v;
    const int32_t lines = std::max<int32_t>(1, (h + kTemplateLine / 4) / kTemplateLine);
    if (lines == 1) {
      // A one-line label widens into the room the window has; a longer text wraps there.
      const oPoint one = oHost().dialogItemSize(kStaticTextDItem, text, 0);
      const int32_t width = std::max(w, std::min(one.h, w + std::max(free, 0)));
      const oPoint wrapped = oHost().dialogItemSize(kStaticTextDItem, text, width);
      return oPoint{std::max(width, wrapped.h), std::max({h, line, wrapped.v})};
    }
    // A block of text keeps its width and takes the lines it needs, and at least as many as
    // the template gave it (texts set later fill them).
    const oPoint block = oHost().dialogItemSize(kStaticTextDItem, text, w);
    return oPoint{w, std::max({h, lines * line, block.v})};
  }
  const oPoint s = oHost().dialogItemSize(it.kind, text, w);
  return oPoint{std::max(w, s.h), std::max(h, s.v)};
}

void setColour(cairo_t* cr, uint32_t rgb) {
  cairo_set_source_rgb(cr, ((rgb >> 16) & 255) / 255.0, ((rgb >> 8) & 255) / 255.0, (rgb & 255) / 255.0);
}

void showText(cairo_t* cr, const std::string& text, double x, double y, int32_t width, bool active) {
  PangoLayout* layout = newLayout(cr);
  pango_layout_set_text(layout, text.c_str(), -1);
  if (width > 0) {
    pango_layout_set_width(layout, width * PANGO_SCALE);
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
  }
  setColour(cr, active ? 0x2E3436 : 0x8B8E8F);
  cairo_move_to(cr, x, y);
  pango_cairo_show_layout(cr, layout);
  g_object_unref(layout);
}

}  // namespace

oPoint oHostBackend::dialogItemSize(uint8_t kind, const std::string& text, int32_t width) {
  return oModelDialogItemSize(kind, text, width);
}

oPoint oModelDialogItemSize(uint8_t kind, const std::string& text, int32_t width) {
  switch (kind) {
    case kButtonDItem: {
      const oPoint t = textSize(text, -1);
      return oPoint{std::max(width, t.h + kButtonPadW), std::max(kButtonMinH, t.v + kButtonPadH)};
    }
    case kCheckDItem:
    case kRadioDItem: {
      const oPoint t = textSize(text, -1);
      return oPoint{std::max(width, t.h + kToggleIndicatorW), std::max(kToggleMinH, t.v + kTogglePadH)};
    }
    case kEditTextDItem:
      return oPoint{std::max(width, kEntryPadW), kEntryMinH};
    case kStaticTextDItem: {
      if (width <= 0) return textSize(text, -1);
      return oPoint{width, textSize(text, width).v};
    }
    default:
      return oPoint{width, 0};
  }
}

std::vector<std::pair<int32_t, int32_t>> oRadioGroups(const oDialog& d) {
  std::vector<std::pair<int32_t, int32_t>> groups;
  const auto count = static_cast<int32_t>(d.items.size());
  for (int32_t n = 1; n <= count; ++n) {
    if (d.items[static_cast<size_t>(n - 1)].kind != kRadioDItem) continue;
    if (!groups.empty() && groups.back().second == n - 1)
      groups.back().second = n;
    else
      groups.emplace_back(n, n);
  }
  return groups;
}

void oChooseFirstRadios(oDialog& d) {
  for (const auto& [first, last] : oRadioGroups(d)) {
    bool any = false;
    for (int32_t n = first; n <= last; ++n) any = any || d.items[static_cast<size_t>(n - 1)].value;
    if (!any) d.items[static_cast<size_t>(first - 1)].value = 1;
  }
}

void oLayoutDialog(oDialog& d) {
  const size_t count = d.items.size();
  // The items as the template placed them, with their present texts and states.
  std::vector<oDialogItemState> old = d.items;
  const bool fromTemplate = d.templateItems.size() == count;
  if (fromTemplate)
    for (size_t i = 0; i < count; ++i) {
      const oDialogItem& t = d.templateItems[i];
      old[i].left = t.left, old[i].top = t.top, old[i].right = t.right, old[i].bottom = t.bottom;
    }
  const int32_t templateWidth = fromTemplate ? d.templateWidth : d.width;
  const int32_t templateHeight = fromTemplate ? d.templateHeight : d.height;
  std::vector<size_t> order;
  for (size_t i = 0; i < count; ++i)
    if (placed(old[i])) order.push_back(i);
  if (order.empty()) return;
  int32_t oldRight = 0, oldBottom = 0;
  for (size_t i : order) {
    oldRight = std::max<int32_t>(oldRight, old[i].right);
    oldBottom = std::max<int32_t>(oldBottom, old[i].bottom);
  }
  const int32_t marginRight = std::clamp<int32_t>(templateWidth - oldRight, 0, kMaxMargin);
  const int32_t marginBottom = std::clamp<int32_t>(templateHeight - oldBottom, 0, kMaxMargin);
  std::vector<oPoint> size(count);
  for (size_t i : order) size[i] = neededSize(old[i], oldRight - old[i].right);

  // Across: an item moves right as far as the items left of it in its row grew, keeping the
  // gap the template left between them.
  std::vector<int32_t> left(count), top(count);
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return old[a].left < old[b].left; });
  for (size_t i : order) {
    int32_t x = old[i].left;
    for (size_t j : order) {
      if (old[j].left >= old[i].left) break;
      const bool sameRow = old[j].top < old[i].bottom && old[i].top < old[j].bottom;
      if (sameRow && old[j].right <= old[i].left)
        x = std::max(x, left[j] + size[j].h + (old[i].left - old[j].right));
    }
    left[i] = x;
  }

  // Down: likewise below every item above it; a label beside a taller item of its row is
  // centred on it.
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    if (old[a].top != old[b].top) return old[a].top < old[b].top;
    return old[a].bottom - old[a].top > old[b].bottom - old[b].top;
  });
  for (size_t k = 0; k < order.size(); ++k) {
    const size_t i = order[k];
    int32_t y = old[i].top;
    for (size_t m = 0; m < k; ++m) {
      const size_t j = order[m];
      if (old[j].bottom <= old[i].top) y = std::max(y, top[j] + size[j].v + (old[i].top - old[j].bottom));
    }
    if (old[i].kind != kUserDItem) {
      const int32_t centre = old[i].top + old[i].bottom;
      for (size_t m = 0; m < k; ++m) {
        const size_t j = order[m];
        const bool beside = old[j].right <= old[i].left || old[i].right <= old[j].left;
        if (beside && size[j].v > size[i].v && std::abs(old[j].top + old[j].bottom - centre) <= 2 * kRowSlack)
          y = std::max(y, top[j] + (size[j].v - size[i].v) / 2);
      }
    }
    top[i] = y;
  }

  int32_t right = 0, bottom = 0;
  for (size_t i : order) {
    oDialogItemState& it = d.items[i];
    it.left = static_cast<int16_t>(left[i]);
    it.top = static_cast<int16_t>(top[i]);
    it.right = static_cast<int16_t>(left[i] + size[i].h);
    it.bottom = static_cast<int16_t>(top[i] + size[i].v);
    right = std::max<int32_t>(right, it.right);
    bottom = std::max<int32_t>(bottom, it.bottom);
  }
  d.width = static_cast<int16_t>(right + marginRight);
  d.height = static_cast<int16_t>(bottom + marginBottom);
}

void oPaintDialogItem(cairo_t* cr, const oDialogItemState& it, bool isDefault, bool focused) {
  if (it.kind == kUserDItem || it.right <= it.left || it.bottom <= it.top) return;
  const double x = it.left, y = it.top, w = it.right - it.left, h = it.bottom - it.top;
  cairo_save(cr);
  cairo_rectangle(cr, x, y, w, h);
  cairo_clip(cr);
  setColour(cr, 0xFFFFFF);
  cairo_paint(cr);
  if (!it.visible) {
    cairo_restore(cr);
    return;
  }
  cairo_set_line_width(cr, 1);
  const bool active = it.highlight != 255;
  const std::string text = oMacRomanToUtf8(it.text);
  const oPoint t = textSize(text, -1);
  switch (it.kind) {
    case kButtonDItem:
      setColour(cr, it.highlight == 1 ? 0xC0C4C8 : 0xEDEDED);
      cairo_rectangle(cr, x + 0.5, y + 0.5, w - 1, h - 1);
      cairo_fill_preserve(cr);
      setColour(cr, isDefault ? 0x3584E4 : 0xB6B6B3);
      cairo_set_line_width(cr, isDefault ? 2 : 1);
      cairo_stroke(cr);
      showText(cr, text, x + (w - t.h) / 2, y + (h - t.v) / 2, 0, active);
      break;
    case kCheckDItem:
    case kRadioDItem: {
      const double iy = y + (h - kIndicator) / 2;
      if (it.kind == kCheckDItem)
        cairo_rectangle(cr, x + 4.5, iy + 0.5, kIndicator - 1, kIndicator - 1);
      else
        cairo_arc(cr, x + 4 + kIndicator / 2.0, iy + kIndicator / 2.0, kIndicator / 2.0 - 0.5, 0, 6.2832);
      setColour(cr, 0x8B8E8F);
      cairo_stroke(cr);
      if (it.value) {
        setColour(cr, 0x3584E4);
        if (it.kind == kCheckDItem)
          cairo_rectangle(cr, x + 7, iy + 3, kIndicator - 6, kIndicator - 6);
        else
          cairo_arc(cr, x + 4 + kIndicator / 2.0, iy + kIndicator / 2.0, 3.5, 0, 6.2832);
        cairo_fill(cr);
      }
      showText(cr, text, x + kToggleIndicatorW - 4, y + (h - t.v) / 2, 0, active);
      break;
    }
    case kStaticTextDItem:
      showText(cr, text, x, y, static_cast<int32_t>(w), active);
      break;
    case kEditTextDItem: {
      cairo_rectangle(cr, x + 0.5, y + 0.5, w - 1, h - 1);
      setColour(cr, focused ? 0x3584E4 : 0xCDC7C2);
      cairo_stroke(cr);
      const double tx = x + kEntryPadW / 2, ty = y + (h - t.v) / 2;
      if (focused && it.selEnd > it.selStart) {
        const int32_t a = std::clamp<int32_t>(it.selStart, 0, static_cast<int32_t>(it.text.size()));
        const int32_t b = std::clamp<int32_t>(it.selEnd, a, static_cast<int32_t>(it.text.size()));
        const double from = textSize(oMacRomanToUtf8(it.text.substr(0, static_cast<size_t>(a))), -1).h;
        const double to = textSize(oMacRomanToUtf8(it.text.substr(0, static_cast<size_t>(b))), -1).h;
        setColour(cr, 0xB5D2F5);
        cairo_rectangle(cr, tx + from, ty, to - from, t.v);
        cairo_fill(cr);
      }
      showText(cr, text, tx, ty, 0, active);
      break;
    }
    default:
      break;
  }
  // The keyboard focus on a button, check box or radio button: a dotted ring inside its edge.
  if (focused && (it.kind == kButtonDItem || it.kind == kCheckDItem || it.kind == kRadioDItem)) {
    const double dash[] = {1, 1};
    cairo_set_dash(cr, dash, 2, 0);
    cairo_set_line_width(cr, 1);
    setColour(cr, 0x2E3436);
    cairo_rectangle(cr, x + 3.5, y + 3.5, w - 7, h - 7);
    cairo_stroke(cr);
  }
  cairo_restore(cr);
}
