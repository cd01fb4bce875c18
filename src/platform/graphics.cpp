// Graphics start-up, background and highlight, regions.
#include "platform/graphics.h"

#include <cstdio>

#include "platform/fonts.h"
#include "platform/native_port.h"
#include "platform/pane.h"
#include "typeset/display_metrics.h"
#include "typeset/font_table.h"
#include "typeset/typeset_hooks.h"

// Sets up the drawing layer and holds the colours and flags it shares as globals. The hooks behind
// oGraphics() should be filled before mInitGraphics runs, because it calls them at once and
// mCheckScreenDepth later compares against the monitor noted there. The region functions wrap
// cairo regions as void pointers, which the typesetter reaches through the lambdas of
// mConnectTypesetter; whoever creates or duplicates a region has to dispose of it.
int32_t oScreenDepth = 24;
oColor mHighlightColor{181, 213, 255, 255};
oColor mCurrentHighlight{181, 213, 255, 255};

// One factor scales each channel's distance from 255, which lifts the luma to about 209.2. Black
// gives keep = 45.8 / 255, about 0.18, and comes out as 209, 209, 209.
oColor oLightHighlight(const oColor& c) {
  // Luma of the colour and the lightest it needs to be (that of the fixed light blue).
  auto luma = [](const oColor& k) { return 0.2126 * k.red + 0.7152 * k.green + 0.0722 * k.blue; };
  const double lightest = luma(oColor{181, 213, 255, 255}), y = luma(c);
  if (y >= lightest) return c;
  // y is below lightest here, so the divisor is above zero even for near-white colours.
  const double keep = (255.0 - lightest) / (255.0 - y);  // of the colour's distance from white
  auto mix = [keep](uint8_t v) { return static_cast<uint8_t>(255.0 - (255.0 - v) * keep + 0.5); };
  return oColor{mix(c.red), mix(c.green), mix(c.blue), 255};
}
uint8_t mWeAreInFront = 1;
uint8_t mInhibitClockCursor = 0;
uint8_t oDoubleClick = 0;
uint8_t mShiftModifier = 0, mOptionModifier = 0, mCommandModifier = 0, mControlModifier = 0;
uint8_t mCurrentContextMenu = 0;

namespace {
oGraphicsHooks hooks;
int32_t lastMonitor = 0;
}  // namespace

oGraphicsHooks& oGraphics() { return hooks; }

void mInitGraphics() {
  TheDisplayStyle.oScreenSixteenPoints = 16;
  TheDisplayStyle.oScreenOnePoint = 1;
  oScreenDepth = 24;
  lastMonitor = hooks.monitorId ? hooks.monitorId() : 0;
  if (hooks.breath) hooks.breath();
  oInitWindows();
  mInitFonts();
  mInitPatTables();
  mConnectTypesetter();
}

void mConnectTypesetter() {
  auto& h = TypesetHooks();
  h.createFont = [](const char* family, int32_t size, uint8_t style) {
    oFontSpec spec{};
    // A family name longer than 127 bytes is cut so that its terminator fits.
    std::snprintf(spec.family, sizeof spec.family, "%s", family);
    spec.size = size;
    spec.bold = (style & kStyleBold) ? 1 : 0;
    spec.italic = (style & kStyleItalic) ? 1 : 0;
    spec.underline = (style & kStyleUnderline) ? 1 : 0;
    spec.outline = (style & kStyleOutline) ? 1 : 0;
    spec.shadow = (style & kStyleShadow) ? 1 : 0;
    spec.condense = (style & kStyleCondense) ? 1 : 0;
    spec.extend = (style & kStyleExtend) ? 1 : 0;
    return oCreateFont(&spec);
  };
  h.newEraseArea = [](const oZone* z) { return oNewEraseArea(z); };
  h.xorEraseArea = [](void* area, const oZone* z) { oXorEraseArea(area, z); };
  h.disposeEraseArea = [](void* area) { oDisposeEraseArea(area); };
}

void mCheckScreenDepth() {
  const int32_t monitor = hooks.monitorId ? hooks.monitorId() : 0;
  // Without a monitorId hook both values stay 0 and nothing is invalidated.
  if (monitor == lastMonitor) return;
  lastMonitor = monitor;
  if (hooks.invalidatePixMaps) hooks.invalidatePixMaps();
}

// Blue has no part in the darkness test: pure blue sums to 0 and gets white, pure red sums to 255
// and gets black. The highlight is a copy, so a new mHighlightColor shows only after the next
// call.
void mSetBack(const oColor* c) {
  if (c->red == 255 && c->green == 255 && c->blue == 255)
    mCurrentHighlight = mHighlightColor;
  else
    mCurrentHighlight = c->red + c->green < 201 ? oWhite : oBlack;
}

namespace {
cairo_rectangle_int_t rectOf(const oZone* z) {
  return cairo_rectangle_int_t{z->left, z->top, z->right - z->left, z->bottom - z->top};
}
}  // namespace

void* oNewRegion(const oZone* z) {
  // A null or empty zone gives an empty region, not a null pointer, so it can still be xored into.
  if (!z || z->right <= z->left || z->bottom <= z->top) return cairo_region_create();
  cairo_rectangle_int_t r = rectOf(z);
  return cairo_region_create_rectangle(&r);
}

// Unlike oNewRegion this needs a non-null zone. Doubly covered parts drop out: 0 to 10 xored with
// 5 to 15 leaves 0 to 5 and 10 to 15, and repeating a zone undoes it.
void oXorRegion(void* region, const oZone* z) {
  if (z->right <= z->left || z->bottom <= z->top) return;
  cairo_rectangle_int_t r = rectOf(z);
  cairo_region_xor_rectangle(static_cast<cairo_region_t*>(region), &r);
}

void oOffsetRegion(void* region, int32_t dh, int32_t dv) {
  cairo_region_translate(static_cast<cairo_region_t*>(region), dh, dv);
}

bool oEqualRegion(void* a, void* b) {
  return cairo_region_equal(static_cast<cairo_region_t*>(a), static_cast<cairo_region_t*>(b));
}

void* oDuplicateRegion(void* region) {
  return cairo_region_copy(static_cast<cairo_region_t*>(region));
}

void oDisposeRegion(void* region) {
  if (region) cairo_region_destroy(static_cast<cairo_region_t*>(region));
}
