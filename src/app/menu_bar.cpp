// The menu bar's construction, key labels and item icons.
#include "app/menu_bar.h"

#include <cstring>
#include <map>
#include <memory>
#include <utility>

#include "core/charset.h"
#include "core/resources.h"
#include "platform/fonts.h"
#include "platform/host/host.h"
#include "platform/menu_model.h"
#include "platform/menu_primitives.h"
#include "platform/native_port.h"
#include "typeset/color.h"
#include "typeset/display.h"
#include "typeset/display_metrics.h"
#include "typeset/expr_layout.h"

namespace {

std::vector<int16_t> barTitles;
std::vector<int16_t> hierarchical;
// The icons live as long as the program (or until the bar is reset).
struct SurfaceFree {
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
std::map<std::pair<int16_t, int16_t>, std::unique_ptr<cairo_surface_t, SurfaceFree>> icons;
oMenuBarBuiltHook builtHook = nullptr;
int32_t menuSymbolfont = 0, menuPlainfont = 0;

// The menu bar's own drawing context: the wildcard letters of its icons are laid out and drawn
// on it, with the built-in fonts (it reads no notebook's preferences), and drawing them leaves
// the windows' contexts as they were.
DrawContext& IconContext() {
  static DrawContext context(TheDisplayStyle);
  return context;
}

// The plain button face under synthesised icons.
constexpr int32_t kButtonFaceImage = 0x3710;
// The bevel of glyph icons: the character sits one pixel right of and below the centre.
constexpr int32_t kIconBevel = 1;

void setIcon(int16_t menu, int16_t item, cairo_surface_t* s) {
  icons[{menu, item}].reset(s);
}

// Icons not drawn yet, drawn when an item's icon is first asked for (its menu is first shown):
// start-up draws none. The wildcard letters are drawn on the menu bar's own context with the
// built-in fonts, so a notebook opened before leaves them as they would have been.
struct PendingIcon {
  int32_t code;
  uint8_t glyph;
  uint8_t large;
};
std::map<std::pair<int16_t, int16_t>, PendingIcon> pendingIcons;

// Notes the icons of a menu's items, to be drawn when first asked for.
void setItemIcons(int16_t id) {
  const oMenu* menu = oAppMenus().Find(id);
  if (!menu) return;
  for (size_t i = 0; i < menu->items.size(); ++i) {
    const oMenuItem& it = menu->items[i];
    if (!it.iconCode) continue;
    pendingIcons[{id, static_cast<int16_t>(i + 1)}] =
        PendingIcon{it.iconCode, static_cast<uint8_t>(it.iconGlyph ? 1 : 0), static_cast<uint8_t>(it.iconLarge ? 1 : 0)};
  }
}

// A picture id without a picture is a fault of the resources: it is recorded (the resource
// check names it), and the item goes without its icon.
bool hasPicture(int32_t image) {
  int32_t w = 0, h = 0;
  return oGetImageSize(image, &w, &h);
}

// The button face under synthesised icons; without its picture the icon's white ground stays.
void face(oNativePort& port, const oZone& zone) {
  if (hasPicture(kButtonFaceImage)) port.stretchImage(kButtonFaceImage, &zone);
}

void insertTitle(int16_t id) {
  barTitles.push_back(id);
  setItemIcons(id);
}

void insertHierarchical(int16_t id) {
  hierarchical.push_back(id);
  setItemIcons(id);
}

int32_t iconFont(const char* family) {
  oFontSpec spec{};
  std::strncpy(spec.family, family, sizeof spec.family - 1);
  spec.size = 14;
  return oCreateFont(&spec);
}

}  // namespace

void genInitRes() {
  if (oAppMenus().Menus().empty()) oAppMenus().Load(oAppResources());
  oResetMenuBar();
  // The application menu is already in the bar when this runs.
  barTitles.push_back(128);
  insertTitle(129);
  mLastMenuInBar = 129;
  const int16_t groups[][3] = {
      {130, 131, 137}, {138, 139, 142}, {144, 145, 161},
      {162, 163, 173}, {174, 175, 180}, {181, 182, 191},
  };
  for (const auto& g : groups) {
    insertTitle(g[0]);
    for (int16_t id = g[1]; id <= g[2]; ++id) insertHierarchical(id);
    mLastMenuInBar = g[2];
  }
  insertTitle(kHelpMenuID);
  for (int16_t id = 192; id <= 260; ++id) insertHierarchical(id);
  mSplashDialogID = 1046;
  if (builtHook) builtHook();
}

void genExitRes() {}

const std::vector<int16_t>& oMenuBarTitles() { return barTitles; }
const std::vector<int16_t>& oHierarchicalMenus() { return hierarchical; }

std::string oMenuKeyLabel(const oMenuItem& item) {
  if (!item.key && item.keyGlyph != kMenuReturnGlyph) return {};
  std::string label;
  if (item.modifiers & kMenuShiftModifier) label += "Shift+";
  if (item.modifiers & kMenuControlModifier) label += "Super+";
  if (item.modifiers & kMenuOptionModifier) label += "Alt+";
  if (!(item.modifiers & kMenuNoCommandModifier)) label += "Ctrl+";
  if (item.keyGlyph == kMenuReturnGlyph) return label + "Return";
  const uint8_t c = item.key;
  if (c >= 'a' && c <= 'z') return label + static_cast<char>(c - 'a' + 'A');
  return label + oMacRomanToUtf8(std::string(1, static_cast<char>(c)));
}

int32_t oMenuForCommandKey(uint32_t c) {
  if (c >= 'a' && c <= 'z') c -= 'a' - 'A';
  std::vector<int16_t> order = barTitles;
  order.insert(order.end(), hierarchical.begin(), hierarchical.end());
  for (int16_t id : order) {
    if (id >= 192) break;  // pop-up menus have no key equivalents
    const oMenu* menu = oAppMenus().Find(id);
    if (!menu || !menu->enabled) continue;
    for (size_t i = 0; i < menu->items.size(); ++i) {
      const oMenuItem& it = menu->items[i];
      uint32_t k = it.key;
      if (k >= 'a' && k <= 'z') k -= 'a' - 'A';
      if (k && k == c && it.modifiers == 0 && it.enabled && !it.separator)
        return oItemCode(id, static_cast<int32_t>(i + 1));
    }
  }
  return 0;
}

void mDrawThisMenuIcon(DrawContext& dc, int16_t menu, int16_t item, int32_t code, uint8_t glyph, uint8_t large) {
  if (!menuSymbolfont) {
    menuSymbolfont = iconFont("Symbol");
    menuPlainfont = iconFont("Times");
  }
  const int32_t S = large ? 24 : 16;
  oZone zone{0, 0, S, S, 0, 0};
  if (!glyph && !hasPicture(code)) return;  // no picture: no icon
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, S, S);
  {
    oNativePort port(s, zone, 16, 0, 0);
    port.eraseZone(&zone);
    const int32_t high = (code >> 8) & 0xFF;
    if (!glyph) {
      port.stretchImage(code, &zone);
    } else if (!(code & 0xC000)) {
      face(port, zone);
      const char text[2] = {static_cast<char>(code & 0xFF), 0};
      const int32_t font = high == 0x12 ? menuSymbolfont : menuPlainfont;
      const int32_t w = port.stringWidth(text, font);
      port.drawDeluxeString(text, font, kIconBevel + (zone.left + zone.right - w) / 2,
                            kIconBevel + (3 * zone.bottom + zone.top) / 4, &oBlack, 1);
    } else if (high == 0x67) {
      oColor c{};
      ByteToColor(static_cast<uint8_t>(code & 0xFF), &c);
      face(port, zone);
      oZone sw{zone.left + 5, zone.top + 5, zone.right - 4, zone.bottom - 4, 0, 0};
      port.paintZone(&sw, &c);
    } else if (high == 0x55) {
      face(port, zone);
      oZone z = zone;
      z.top += 2;
      // The icon port becomes the typesetter's port for the letter (before any notebook it
      // brings the built-in wildcard fonts); the former ports come back afterwards.
      ScopedValue<oGraphPort*> keepDraw(dc.DrawPort);
      ScopedValue<oMeasurePort*> keepSize(dc.SizePort);
      SetDrawPort(dc, &port);
      const char text[2] = {static_cast<char>(code & 0xFF), 0};
      z.left = (zone.left + zone.right - port.stringWidth(text, dc.dWild[0])) / 2;
      z.math = (z.bottom - z.top) / 2;
      port.setColors(&oBlack, &port.backColor);
      DrawWildCard(dc, text, &z, 0);
      // Measuring on the former port again brings back its metrics; the guards then put
      // the former ports back (a null measuring port too).
      if (keepSize.saved()) SetSizePort(dc, keepSize.saved());
    }
  }
  cairo_surface_flush(s);
  setIcon(menu, item, s);
}

cairo_surface_t* oMenuIcon(int16_t menu, int16_t item) {
  if (auto p = pendingIcons.find({menu, item}); p != pendingIcons.end()) {
    const PendingIcon icon = p->second;
    pendingIcons.erase(p);
    mDrawThisMenuIcon(IconContext(), menu, item, icon.code, icon.glyph, icon.large);
  }
  auto it = icons.find({menu, item});
  return it == icons.end() ? nullptr : it->second.get();
}

bool oMenuHasIcon(int16_t menu, int16_t item) {
  if (auto p = pendingIcons.find({menu, item}); p != pendingIcons.end())
    return p->second.glyph || hasPicture(p->second.code);
  return icons.count({menu, item}) != 0;
}

void oResetMenuBar() {
  icons.clear();
  pendingIcons.clear();
  // The font table may have been rebuilt since (a new start-up in the same process).
  menuSymbolfont = menuPlainfont = 0;
  barTitles.clear();
  hierarchical.clear();
}

void oSetMenuBarBuiltHook(oMenuBarBuiltHook hook) { builtHook = hook; }

void oShowMenuBarInHost() {
  oHostMenuBar bar;
  bar.titles = barTitles;
  bar.icon = [](int16_t menu, int16_t item) { return oMenuIcon(menu, item); };
  bar.hasIcon = [](int16_t menu, int16_t item) { return oMenuHasIcon(menu, item); };
  bar.keyLabel = [](int16_t menu, int16_t item) {
    const oMenuItem* it = oAppMenus().Item(menu, item);
    return it ? oMenuKeyLabel(*it) : std::string();
  };
  oHost().setMenuBar(bar);
  oSetMenuChangedHook([](int16_t menu) { oHost().menuChanged(menu); });
}
