// Size and draw passes over editor trees.
#include "editor/esize.h"

#include "core/memory.h"
#include "editor/eselect.h"

#include "core/effects.h"
#include "editor/echar.h"
#include "platform/busy.h"
#include "platform/ps_fonts.h"
#include "typeset/color.h"
#include "typeset/display_metrics.h"
#include "typeset/graph_port.h"

// The style in force at the node being sized; SizeSubExpr steps its size on the way down and puts
// it back on the way up.
tsts LocalTypeStyle;
uint8_t GuideMode, MagnifyMode, RulerMode, PDFPreviewMode;
int32_t Guide1, Guide2, Guide3;
int32_t Magnify2 = 1;
uint8_t ColorUniMode, ColorFillMode, Interruptable;
// The colour byte last applied to the port, which lets DrawSubExpr change colours only where a
// node differs.
uint8_t LastColorByte;
int32_t eHeight, eWidth;

// Positive steps go up and negative ones down, one size at a time through the size functions; zero
// leaves the style alone.
static void StepSize(tsts* style, int32_t steps) {
  for (; steps > 0; steps--) style->size = eGetLargerSize(style->size);
  for (; steps < 0; steps++) style->size = eGetSmallerSize(style->size);
}

void SetGuideVars(uint8_t guide, uint8_t magnify, uint8_t ruler, uint8_t pdf) {
  GuideMode = guide;
  MagnifyMode = magnify;
  RulerMode = ruler;
  PDFPreviewMode = pdf;
  Guide1 = guide ? 2 : 0;
  Guide2 = guide ? 4 : 0;
  Guide3 = guide ? 6 : 0;
  Magnify2 = magnify ? 2 : 1;
}

void SetColorMode(uint8_t uni, uint8_t fill) {
  ColorUniMode = uni;
  ColorFillMode = fill;
}

int32_t PictureResolution = 72, PostScriptResolution = 300;
// Guide mode paints on white: a colour of all zeros would erase to black.
oColor GuideBackColor = {255, 255, 255, 255};

// Discards the sizes of e and its whole subtree; ancestors are left to eInvalAbove.
void InvalUnder(eExpr* e) {
  oCheckStack();
  e->desize();
  for (int32_t i = 0; i < e->count; i++)
    if (eExpr* c = e->get(i)) InvalUnder(c);
}

// Clears e and each ancestor up to the root, while eInvalOver starts one level higher and leaves
// e's own size alone.
void eInvalAbove(eExpr* e) {
  for (; e; e = e->parent) e->desize();
}

void eInvalOver(eExpr* e) {
  if (e) eInvalAbove(e->parent);
}

void SetGuideColors() {
  if (eHooks().setGuideColors) eHooks().setGuideColors();
}

void SetProperColors(oGraphPort* port, ExprContext* ctx) {
  if (!ctx->guideMode) {
    oColor back = {ctx->background[0], ctx->background[1], ctx->background[2], 255};
    port->setColors(nullptr, &back);
  } else {
    SetGuideColors();
    port->setColors(nullptr, &GuideBackColor);
  }
}

// Converts a laid-out subtree from PostScriptResolution to PictureResolution. On entry eWhere[0]
// and [1] hold the parent's origin in old units, [2] and [3] the same origin in new units. Edges
// are rounded as absolute positions and then made relative again, so rounding errors do not add up
// with depth.
void eExpr::shrink() {
  oCheckStack();
  const int32_t P = PostScriptResolution, R = PictureResolution, h = P / 2;
  const int32_t X = eWhere[0], Y = eWhere[1], X2 = eWhere[2], Y2 = eWhere[3];
  const oZone old = zone;
  int32_t top = old.top + Y, bottom = old.bottom + Y;
  // The math line is rounded first, and top and bottom are placed from it. At 300 to 72, a top at
  // 100 with math 50 gives a = 36 and k = 12, so the new top is 24.
  int32_t a = ((top + old.math) * R + h) / P, k = (old.math * R + h) / P;
  zone.bottom = a + ((bottom - top - old.math) * R + h) / P - Y2;
  zone.top = a - k - Y2;
  zone.base = ((old.base - old.math) * R + h) / P + k;
  zone.math = k;
  zone.left = ((old.left + X) * R + h) / P - X2;
  zone.right = ((old.right + X) * R + h) / P - X2;
  em = (em * R + h) / P;
  eWhere[0] = X + old.left;
  eWhere[1] = Y + old.top;
  eWhere[2] = X2 + zone.left;
  eWhere[3] = Y2 + zone.top;
  for (int32_t i = 0; i < count; i++)
    if (eExpr* c = get(i)) c->shrink();
  eWhere[0] = X;
  eWhere[1] = Y;
  eWhere[2] = X2;
  eWhere[3] = Y2;
}

// Adds up the size steps that the ancestors give on the path to e, so that a subtree can be sized
// without starting at the root.
void SetLocalTypeStyle(DrawContext& dc, eExpr* e) {
  int32_t steps = 0;
  for (eExpr* x = e; x->parent; x = x->parent) steps += x->parent->getSizeIndex(x->index);
  LocalTypeStyle = dc.style.TheTypeStyles[0];
  StepSize(&LocalTypeStyle, steps);
}

void SizeExpr(DrawContext& dc, eExpr* e, oMeasurePort* port, uint8_t guide, uint8_t magnify, uint8_t ruler,
              uint8_t pdf) {
  dc.SizePort = port;
  SetGuideVars(guide, magnify, ruler, pdf);
  SetLocalTypeStyle(dc, e);
  e->size(dc);
}

// The invalidation has to come first, as SizeSubExpr does not measure again a node still marked
// kSizeValid.
void RetroSizeExpr(DrawContext& dc, eExpr* e, oMeasurePort* port) {
  InvalUnder(e);
  SizeExpr(dc, e, port, 0, 0, 0, 0);
}

void SizeSubExpr(DrawContext& dc, eExpr* e) {
  oCheckStack();
  // A node with a valid size is only moved back to the origin. Its parent places it again by
  // adding an offset, which would otherwise pile up on the old one: top 10, bottom 30 becomes 0
  // and 20.
  if (e->flags & kSizeValid) {
    e->zone.bottom -= e->zone.top;
    e->zone.top = 0;
    e->zone.right -= e->zone.left;
    e->zone.left = 0;
    return;
  }
  int32_t saved = LocalTypeStyle.size;
  if (e->parent) StepSize(&LocalTypeStyle, e->parent->getSizeIndex(e->index));
  e->size(dc);
  LocalTypeStyle.size = saved;
}

void eExpr::size(DrawContext& dc) {
  oCheckStack();
  for (int32_t i = 0; i < count; i++)
    if (eExpr* c = get(i)) SizeSubExpr(dc, c);
  zone.left = 0;
  zone.top = 0;
  flags |= kSizeValid | kLaidOut;
  if (count > 0) oTakeABreath();
}

// Adds to the zone rather than setting it, so the zone must start at the origin. Nudges are in
// 64ths of the node's em: 16 with an em of 20 moves it 5 units.
void eOffsetSub(eExpr* e, int32_t x, int32_t y) {
  if (e->nudgeX || e->nudgeY) {
    x += e->nudgeX * e->em / 64;
    y += e->nudgeY * e->em / 64;
  }
  e->zone.left += x;
  e->zone.right += x;
  e->zone.top += y;
  e->zone.bottom += y;
}

// Zones are relative to the parent, so the absolute place is eOrigin plus the left and top of e
// and of each ancestor.
void eSetWhere(DrawContext& dc, eExpr* e) {
  if (!(e->flags & kSizeValid)) e->size(dc);
  int32_t x = eOrigin[0], y = eOrigin[1];
  for (eExpr* a = e; a; a = a->parent) {
    if (!(a->flags & kSizeValid)) a->size(dc);
    x += a->zone.left;
    y += a->zone.top;
  }
  eWhere[0] = x;
  eWhere[1] = y;
  eWhere[2] = x + e->zone.right - e->zone.left;
  eWhere[3] = y + e->zone.bottom - e->zone.top;
  eWhere[4] = e->zone.math;
}

static void SetPortColor(DrawContext& dc, uint8_t byte) {
  oColor c;
  ByteToColor(byte, &c);
  dc.DrawPort->setColors(&c, ColorFillMode ? &c : &dc.DrawPort->backColor);
}

// Expects the parent's absolute origin in eWhere[0] and [1]. The node's own zone replaces it while
// the node draws, and restoring it afterwards lets the next sibling start from the same origin.
void DrawSubExpr(DrawContext& dc, eExpr* e) {
  oCheckStack();
  bool recolor = !GuideMode && !ColorUniMode && e->color != LastColorByte;
  uint8_t remembered = LastColorByte;
  if (recolor) {
    SetPortColor(dc, e->color);
    LastColorByte = e->color;
  }
  int32_t saved[6] = {eWhere[0], eWhere[1], eWhere[2], eWhere[3], eWhere[4], eWhere[5]};
  int32_t savedH = eHeight, savedW = eWidth;
  eWhere[0] = e->zone.left + saved[0];
  eWhere[1] = e->zone.top + saved[1];
  eWhere[2] = e->zone.right + saved[0];
  eWhere[3] = e->zone.bottom + saved[1];
  eWhere[4] = e->zone.math;
  eWhere[5] = e->zone.base;
  const oZone& pz = dc.DrawPort->portZone;
  // A node with an empty zone or wholly outside the port is skipped together with everything below
  // it.
  if (eWhere[0] < pz.right && eWhere[2] > pz.left && eWhere[1] < pz.bottom &&
      eWhere[3] > pz.top && eWhere[1] < eWhere[3] && eWhere[0] < eWhere[2]) {
    eHeight = eWhere[3] - eWhere[1];
    eWidth = eWhere[2] - eWhere[0];
    e->draw(dc);
  }
  for (int32_t i = 0; i < 6; i++) eWhere[i] = saved[i];
  eHeight = savedH;
  eWidth = savedW;
  if (recolor) {
    SetPortColor(dc, remembered);
    LastColorByte = remembered;
  }
}

void eExpr::draw(DrawContext& dc) {
  oCheckStack();
  for (int32_t i = 0; i < count; i++) {
    if (eExpr* c = get(i)) DrawSubExpr(dc, c);
    // The test follows the drawing of a child, so an interrupted pass still finishes the child it
    // has begun and leaves later ones undrawn.
    if (Interruptable && oUserAnxious()) break;
  }
}

void DrawExpr(DrawContext& dc, eExpr* e, oGraphPort* port, uint8_t guide, uint8_t magnify, uint8_t ruler,
              uint8_t pdf, int32_t x, int32_t y) {
  dc.PrimeHack = 1;
  dc.DrawPort = port;
  dc.SizePort = port;
  // Nodes with colour byte 0 therefore draw in whatever colours the port already has.
  LastColorByte = 0;
  SetGuideVars(guide, magnify, ruler, pdf);
  eWhere[0] = x;
  eWhere[1] = y;
  DrawSubExpr(dc, e);
  dc.PrimeHack = 0;
}

void CollectDocFonts(eExpr* node) {
  if (!node) return;
  node->traverseExpr(0, 1, nullptr, [](eChar* c) {
    // Characters that have not been sized have no font index yet and are passed over, so sizing
    // has to come before this.
    if (c->fontIndex != kUnsizedFont) opsIncludeDocFont(c->fontIndex);
  });
}

// Measuring goes to the expression widget, so eSetWhere can size nodes outside a drawing pass.
eWidgetContext::eWidgetContext() : DrawContext(TheDisplayStyle) { SizePort = TheExprWidget; }
