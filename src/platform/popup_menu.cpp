// Pop-up menus: set-up, size, drawing and tracking.
#include "platform/popup_menu.h"

#include <algorithm>

#include "core/assertion_log.h"
#include "platform/fonts.h"
#include "platform/graphics.h"
#include "platform/host/host.h"
#include "platform/menu_model.h"
#include "platform/menu_primitives.h"
#include "platform/popup_values.h"
#include "platform/widget.h"
#include "typeset/font_table.h"

namespace {

// The default chooser ignores its arguments and takes the oldest queued answer. An empty queue
// gives 0, which mClickPopup treats as nothing chosen.
int32_t queuedChooser(int32_t, int32_t, oPoint) {
  auto& q = oQueuedPopupAnswers();
  if (q.empty()) return 0;
  const int32_t code = q.front();
  q.pop_front();
  return code;
}

oPopupChooser chooser = queuedChooser;

// The pop-up's proportions at a font: a, d ascent and descent, q a quarter of the height,
// u the line unit.
struct Measures {
  int32_t a, d, q, u;
};

// With ascent 12, descent 4 and a point of 1, q is 4 and u is 1. Without metrics a, d and q stay 0
// and u falls back to one point, so the box still has line widths.
Measures measures(oMeasurePort* port, int32_t font) {
  Measures m{0, 0, 0, 1};
  if (const oFontEntry* e = oGetMetrics(font, port->sixteenPoints)) {
    m.a = e->metrics.ascent;
    m.d = e->metrics.descent;
  }
  m.q = (m.a + m.d) / 4;
  m.u = std::max(m.q / 4, port->onePoint);
  return m;
}

}  // namespace

oHostWindow* oPopupWindow = nullptr;

std::deque<int32_t>& oQueuedPopupAnswers() {
  static std::deque<int32_t> answers;
  return answers;
}

std::vector<int32_t>& oPoppedMenus() {
  static std::vector<int32_t> menus;
  return menus;
}

void oSetPopupChooser(oPopupChooser c) { chooser = c ? c : queuedChooser; }

const oMenu* mGetPopupHandle(int32_t menu) { return oAppMenus().Find(static_cast<int16_t>(menu)); }

// A zero code is logged and then stored with value 0; the test on the last line keeps
// oPopupTableValue from logging it again.
void oInitPopup(popm* p, int32_t menu, int32_t code) {
  if (!code) _oAssertionFailure(__FILE__, __LINE__, "oInitPopup");
  p->menuId = menu;
  p->itemCode = code;
  p->zone.left = p->zone.top = p->zone.right = p->zone.bottom = 0;
  p->value = code ? oPopupTableValue(code) : 0;
}

void oInitPopupValue(popm* p, int32_t menu, int32_t value) {
  // A value found nowhere gives code 0, which oInitPopup logs.
  oInitPopup(p, menu, oLookupPopupValue(menu, value));
}

// Keeps the top-left corner and derives the rest from it. With a 12, d 4, q 4, u 1 and a title 60
// wide, the box is 87 wide and 23 high; base is 15 and math 11, both measured from the top.
void oSizePopup(popm* p, oMeasurePort* port, int32_t font) {
  const Measures m = measures(port, font);
  char title[256];
  oGetMenuTitle(p->itemCode, title);
  p->fontIndex = font;
  p->zone.right = p->zone.left + 7 * m.u + 5 * m.q + port->stringWidth(title, font);
  const int32_t b = 3 * m.u + m.a;
  p->zone.base = b;
  p->zone.math = b - m.q;
  p->zone.bottom = p->zone.top + b + m.d + 4 * m.u;
}

void oDrawPopup(popm* p, oGraphPort* port, int32_t font, int32_t dh, int32_t dv) {
  const Measures m = measures(port, font);
  oZone z = p->zone;
  oOffsetZone(&z, dh, dv);
  char title[256];
  oGetMenuTitle(p->itemCode, title);
  port->drawDeluxeString(title, font, z.left + 4 * m.u, z.top + z.base, &oBlack, 1);
  p->fontIndex = font;
  z.left += m.u;
  z.top += m.u;
  z.right -= m.u;
  z.bottom -= m.u;
  // A thin left and top edge, a heavy right and bottom edge.
  port->startDeluxeLine(m.u, &oBlack, kLineSolid, 1);
  port->moveTo(z.left, z.bottom - 2 * m.u);
  port->lineTo(z.left, z.top);
  port->lineTo(z.right - 2 * m.u, z.top);
  port->endLine();
  port->startDeluxeLine(2 * m.u, &oBlack, kLineSolid, 1);
  port->moveTo(z.right - 2 * m.u, z.top + m.u);
  port->lineTo(z.right - 2 * m.u, z.bottom - 2 * m.u);
  port->lineTo(z.left + m.u, z.bottom - 2 * m.u);
  port->endLine();
  // The triangle is 4q wide and 2q high, centred vertically, in the room oSizePopup left to the
  // right of the title.
  const int32_t x0 = z.right - 4 * m.q - 4 * m.u, y0 = (z.top + z.bottom) / 2 - m.q;
  const oPoint tri[3] = {{x0, y0}, {x0 + 2 * m.q, y0 + 2 * m.q}, {x0 + 4 * m.q, y0}};
  port->paintPolygon(3, tri, &oBlack, 1, 0, 0);
}

int32_t mClickPopup(popm* p, const oPoint* where, int32_t dh, int32_t dv) {
  oZone z = p->zone;
  oOffsetZone(&z, dh, dv);
  if (where->h < z.left || where->h >= z.right || where->v < z.top || where->v >= z.bottom)
    return 0;
  const oMenu* menu = mGetPopupHandle(p->menuId);
  const int32_t count = menu ? static_cast<int32_t>(menu->items.size()) : 0;
  // One past the last item stands for a current item that is neither in this menu nor in a submenu
  // it opens directly.
  int32_t initial = count + 1;
  if ((p->itemCode >> 8) == p->menuId) {
    initial = p->itemCode & 255;
  } else if (menu) {
    // Looks for the item whose submenu holds the current item. Ids are matched by their low byte,
    // so the test for a nonzero submenu matters: without it a plain item would match menu 256,
    // whose low byte is 0.
    for (int32_t i = 0; i < count; ++i)
      if ((menu->items[i].submenu & 255) == ((p->itemCode >> 8) & 255) && menu->items[i].submenu) {
        initial = i + 1;
        break;
      }
  }
  oHost().setCursor(0);
  oPoint global{z.left + 1, z.top + 1};
  if (oPopupWindow) {
    const oZone b = oHost().contentBounds(oPopupWindow);
    global.h += b.left;
    global.v += b.top;
  }
  // Recorded before the chooser runs, so a menu dismissed without a choice is listed too.
  oPoppedMenus().push_back(p->menuId);
  const int32_t chosen = chooser(p->menuId, initial, global);
  if (!chosen || chosen == p->itemCode) return 1;
  // The code and its value change together, so the record stays consistent.
  p->itemCode = chosen;
  p->value = oPopupTableValue(chosen);
  return 2;
}

int32_t oClickPopup(popm* p, const oPoint* where, oWidget* w, int32_t font, int32_t dh,
                    int32_t dv) {
  mSetThePort(w);
  mSetFontIX(font, w->sixteenPoints);
  // The widget's origin turns widget coordinates into the window's.
  const oPoint local{where->h + w->originH, where->v + w->originV};
  // Saved and put back, so that the window applies to this click only.
  oHostWindow* saved = oPopupWindow;
  oPopupWindow = w->window;
  // The point and the zone are shifted by the same origin, which leaves the hit test unchanged but
  // puts the menu's corner in window coordinates, as the global point needs.
  const int32_t r = mClickPopup(p, &local, w->originH + dh, w->originV + dv);
  oPopupWindow = saved;
  return r;
}
