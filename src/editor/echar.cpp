// Character nodes: style resolution and font choice, pseudo-characters, embedded pictures and
// the factories of typed characters and placeholders.
#include "editor/echar.h"

#include <cmath>
#include <cstring>

#include "core/assertion_log.h"
#include "core/errors.h"
#include "core/not_built.h"
#include "core/real_to_int.h"
#include "editor/esize.h"
#include "editor/estring.h"
#include "editor/eword.h"
#include "expr/handlers.h"
#include "platform/fonts.h"
#include "typeset/color.h"
#include "typeset/display.h"
#include "typeset/display_metrics.h"
#include "typeset/font_table.h"
#include "typeset/graph_port.h"

// Builds the leaf nodes of an expression tree, measures them, draws them and turns clicks on them
// into selections. A size pass merges a node's own style with the style in force, picks a font
// index from the result and fills the zone; the draw methods return at once while that index is
// still kUnsizedFont, so sizing must come first. Drawing and clicking take the node's place from
// the shared eWhere box, which the caller has to load beforehand. Pictures are reached through
// registered hooks, and a needed hook that is absent raises an error.
#define eAssertTag(text) _oAssertionFailure(__FILE__, __LINE__, text)

const int16_t elltab[32][2] = {
    {0, 55},  {32, 44}, {56, 31}, {64, 23}, {64, 14}, {60, 6},  {49, 1},  {40, 0},
    {28, 0},  {19, 2},  {12, 9},  {5, 23},  {7, 37},  {14, 50}, {29, 61}, {44, 64},
    {32, 61}, {20, 50}, {13, 37}, {11, 23}, {16, 9},  {22, 2},  {31, 0},  {25, 2},
    {20, 9},  {17, 23}, {19, 37}, {24, 50}, {38, 61}, {47, 64}, {56, 64}, {64, 60}};

// The static local is built on the first call, so hooks can be registered from other static
// initialisers whatever order they run in.
eUFOHooks& eUFOs() {
  static eUFOHooks hooks;
  return hooks;
}

void GetTheCommandFont(DrawContext& dc, tsts* style, uint8_t* color) {
  if (!eHooks().getTheCommandFont) oMissingHook("eHooks.getTheCommandFont");
  eHooks().getTheCommandFont(dc, style, color);
}

void GetAbstractFont(esel* s, tsts* style) {
  if (!eHooks().getAbstractFont) oMissingHook("eHooks.getAbstractFont");
  eHooks().getAbstractFont(s, style);
}

// Only the first byte is tested, and '?' is treated like '*'. No copy is made: the result is valid
// only as long as s and dc are.
const char* eFamilyOf(DrawContext& dc, const tsts* s) {
  return s->family[0] == '*' || s->family[0] == '?' ? dc.style.TheTypeStyles[0].family : s->family;
}

// An attribute counts only when its field is exactly 1, so any other mark leaves the font plain in
// that respect. The size is clamped to 1..oMaximumSize before the lookup; a size of 0 becomes 1.
int32_t eStyleFont(DrawContext& dc, const tsts* s) {
  uint8_t bits = static_cast<uint8_t>(
      (s->bold == 1 ? kStyleBold : 0) | (s->italic == 1 ? kStyleItalic : 0) |
      (s->underline == 1 ? kStyleUnderline : 0) | (s->outline == 1 ? kStyleOutline : 0) |
      (s->shadow == 1 ? kStyleShadow : 0) | (s->condense == 1 ? kStyleCondense : 0) |
      (s->extend == 1 ? kStyleExtend : 0));
  int32_t size = s->size < 1 ? 1 : s->size > oMaximumSize ? oMaximumSize : s->size;
  return TypesetFont(dc, eFamilyOf(dc, s), size, bits);
}

// A null style packs as the zeroed one, which leaves the node to inherit from the style in force.
static void PackOrZero(const tsts* style, eStyle* out) {
  tsts z;
  if (!style) {
    ZeroTypeStyle(&z);
    style = &z;
  }
  PackTypeStyle(style, out);
}

// ---- factories -------------------------------------------------------------------------------

eExpr* eNewChar(uint8_t c, const tsts* style, uint8_t color) {
  if (c == '\t') return eNewPseudo('T', style, color);
  if (c == ' ') return eNewPseudo('s', style, color);
  char text[2] = {static_cast<char>(c), 0};
  return eNewWord(text, 0, style, color);
}

ePseudo* eNewPseudo(char code, const tsts* style, uint8_t color) {
  ePseudo* p = new ePseudo();
  InitExpr(p);
  p->init(0);
  PackOrZero(style, &p->style);
  // Marks the node as not yet measured; ePseudo::draw paints nothing until a size pass replaces
  // this value.
  p->fontIndex = kUnsizedFont;
  p->inkMode = 0;
  p->code = code;
  p->color = color;
  return p;
}

// The node takes over ufo: its destructor disposes of the picture, so the caller must not do so as
// well.
eUFO* eNewUFO(mUFO* ufo, const tsts* style, uint8_t color) {
  eUFO* u = new eUFO();
  InitExpr(u);
  u->init(0);
  PackOrZero(style, &u->style);
  u->fontIndex = kUnsizedFont;
  u->inkMode = 0;
  u->ufo = ufo;
  u->color = color;
  return u;
}

eSimpString* eNewQuest(uint8_t color, uint8_t selectionFont) {
  tsts style;
  if (selectionFont)
    GetAbstractFont(TheSel, &style);
  else
    ZeroTypeStyle(&style);
  eSimpString* s = eNewStr1(eNewWord("?", 0, &style, color));
  s->color = color;
  return s;
}

// ---- the common character ----------------------------------------------------------------------

void eChar::effectiveStyle(DrawContext& dc, tsts* b) {
  // The order matters: the node's own style is imposed on a copy of LocalTypeStyle, magnification
  // then doubles the merged size, and the slant rule comes last because it reads the merged
  // attributes.
  tsts a;
  UnpackTypeStyle(dc, &a, &style);
  *b = LocalTypeStyle;
  ImposeTypeStyle(dc, b, &a);
  // Testing against half the maximum before doubling keeps the result in range: 12 becomes 24,
  // while a size of half the maximum or more becomes oMaximumSize.
  if (MagnifyMode) b->size = b->size < oMaximumSize / 2 ? 2 * b->size : oMaximumSize;
  // Math italic: 3 sets only letters slanted, 4 only declared one-letter variables.
  uint8_t rule = SlantOf(b->attributes);
  if (rule == 3 && !alphabetic(dc)) b->italic = 0;
  if (rule == 4 && (!alphabetic(dc) || funcname())) b->italic = 0;
}

void eChar::size(DrawContext& dc) {
  tsts b;
  effectiveStyle(dc, &b);
  // Converts points to port units, rounded to nearest: size 10 with sixteenPoints 20 gives (200 +
  // 8) / 16 = 13 for an exact 12.5.
  em = (b.size * dc.SizePort->sixteenPoints + 8) / 16;
  fontIndex = eStyleFont(dc, &b);
  inkMode = FurtherOf(b.attributes);
  // Only the left and top edges are set here; a subclass calls this first and then fills in the
  // right, bottom, math and base values.
  zone.left = 0;
  zone.top = 0;
  flags |= kSizeValid | kLaidOut;
}

// Changes the stored style rather than the effective one, so inheritance goes on working. The
// desize call is needed because the font and extents on record were measured with the old style.
void eChar::imposeTypeStyle(const tsts* s) {
  tsts own;
  UnpackTypeStyle(&own, &style);
  ImposeTypeStyle(&own, s);
  PackTypeStyle(&own, &style);
  desize();
}

// A character is selected once a drag crosses three eighths of it from the side it started on.
static void CharClick(eChar* c, oPoint* anchor, oPoint* current, esel* sel) {
  // Needs the character's box in eWhere. With l = 100 and r = 116 the middle is 108 and the limits
  // are 106 and 110. A press at 102 dragged to 105 gives a caret before the character, to 106
  // selects it; a press at 112 selects it down to 110, while 111 gives a caret after it. A press
  // anywhere from 106 to 110 therefore selects the character without a drag.
  int32_t l = eWhere[0], r = eWhere[2], w = r - l;
  *sel = {c->parent, c->index, c->index, 0, 0};
  if (eDoubleClick) {
    sel->to = c->index + 1;
  } else if (anchor->h > (l + r) / 2) {
    sel->to = c->index + 1;
    if (current->h > l + 5 * w / 8) sel->from = c->index + 1;
  } else if (current->h >= l + 3 * w / 8) {
    sel->to = c->index + 1;
  }
}

void eChar::click(DrawContext&, oPoint* anchor, oPoint* current, esel* s) { CharClick(this, anchor, current, s); }
void eChar::rclick(DrawContext&, oPoint* anchor, oPoint* current, esel* s) { CharClick(this, anchor, current, s); }

// CharClick reports selections as positions in the parent, not in the character itself, so this
// and the similar base methods below merely report an assertion when a selection or edit reaches a
// plain character.
void eChar::getHiliteArea(DrawContext&, esel*) { eAssertTag("CharGHA"); }

eExpr* eChar::extract(esel*) {
  eAssertTag("CharE");
  return nullptr;
}

void eChar::insert(esel*, eExpr*) { eAssertTag("CharI"); }

void eChar::traverseSel(esel*, uint8_t, uint8_t, exprFn, charFn, selFn) {
  eAssertTag("eChar::traverseSel");
}

// A leaf has nothing below it, so split and deep are ignored; ef runs before cf, and either may be
// null.
void eChar::traverseExpr(uint8_t, uint8_t, exprFn ef, charFn cf) {
  if (ef) ef(this);
  if (cf) cf(this);
}

void eChar::keystroke() { eAssertTag("CharK"); }
void eChar::backspace(int32_t) { eAssertTag("CharBS"); }

int32_t eChar::whereChar(DrawContext&, uint8_t) {
  eAssertTag("eChar::whereChar");
  return 0;
}

void eChar::asianKeystroke(uint16_t) { eAssertTag("eCharAK"); }

// ---- pseudo-characters -----------------------------------------------------------------------

static bool IsSymbolFamily(const char* family) {
  return strncmp(family, "Symbol", 6) == 0 || strncmp(family, "Qurfet", 6) == 0;
}

// The font's line height replaces the em set by eChar::size, and the pen widths in draw derive
// from it. Missing metrics count as zero. Cases that return inside the switch skip the ink
// adjustment at the end.
void ePseudo::size(DrawContext& dc) {
  eChar::size(dc);
  const oFontEntry* f = oGetMetrics(fontIndex, dc.SizePort->sixteenPoints);
  int32_t h = f ? f->metrics.height : 0, a = f ? f->metrics.ascent : 0;
  int32_t d = f ? f->metrics.descent : 0;
  em = h;
  zone.math = a - d;
  zone.bottom = a + d;
  zone.base = a;
  switch (code) {
    case '-':
    case '|':
    case '/':
    case '\\':
      zone.right = em;
      return;
    case 'T':
      zone.right = dc.SizePort->stringWidth("\t    ", fontIndex);
      break;
    case 's':
      zone.right = dc.SizePort->stringWidth(" ", fontIndex);
      break;
    case 't': {
      // A quarter of a blank, rounded, and at least one unit so that the thin blank keeps a width:
      // a blank of 6 gives 2, a blank of 1 gives 1.
      int32_t w = (dc.SizePort->stringWidth(" ", fontIndex) + 2) / 4;
      zone.right = w < 1 ? 1 : w;
      break;
    }
    case 'h': {
      tsts b;
      effectiveStyle(dc, &b);
      // The bar is drawn over an ordinary h: a symbol family has none, so Times lends its own.
      if (IsSymbolFamily(eFamilyOf(dc, &b))) {
        SetTypeStyleFamily(&b, "Times");
        fontIndex = eStyleFont(dc, &b);
      }
      if (inkMode) {
        dc.SizePort->stringZone("h", fontIndex, &zone);
        // Ink may start left of the origin: a zone from -2 to 9 becomes 0 to 11, the same width
        // with its left edge at 0.
        if (zone.left < 0) {
          zone.right -= zone.left;
          zone.left = 0;
        }
      } else {
        zone.right = dc.SizePort->stringWidth("h", fontIndex);
        zone.bottom = a;
      }
      return;
    }
    case 'l': {
      const oFontEntry* e = oFontTableEntry(fontIndex);
      bool italic = e && (e->id.style & kStyleItalic);
      zone.bottom = a;
      // The italic form gets a quarter of the ascent extra for its slant. With ascent 12 and
      // descent 4 the width is 4 + 3 = 7; draw takes the same 3 off again, since the box is as
      // high as the ascent.
      zone.right = (a + d) / 4 + (italic ? a / 4 : 0);
      return;
    }
    default:
      zone.right = em;
      break;
  }
  // Moves the top of the box down to the math line. With ascent 12 and descent 4, math is 8 and
  // base 12; afterwards math is 0 and both base and bottom are 4.
  if (inkMode) {
    zone.base -= zone.math;
    zone.bottom = zone.base;
    zone.math = 0;
  }
}

void ePseudo::draw(DrawContext& dc) {
  if (fontIndex == kUnsizedFont || !dc.DrawPort) return;
  // K and S are offsets from the top T, not positions: S leads to the baseline of the h, K to the
  // height of the guides and blank marks.
  int32_t L = eWhere[0], T = eWhere[1], R = eWhere[2], B = eWhere[3], K = eWhere[4];
  int32_t S = eWhere[5];
  int32_t dx = 0, dy = 0;
  switch (code) {
    case '-': dx = 1; break;
    case '|': dy = 1; break;
    case '/': dx = 1; dy = -1; break;
    case '\\': dx = 1; dy = 1; break;
    default: break;
  }
  if (dx || dy) {
    // The dot size is an eighth of em, rounded. For em 16 and a box from 0 to 16, r is 2, the
    // inset runs from 2 to 12, and horizontal dots land at 2, 7 and 12. For '/', dy is -1, so the
    // first dot is the lower left one.
    int32_t r = (4 * em + 16) / 32;
    int32_t il = L + r, it = T + r, ir = R - 2 * r, ib = B - 2 * r;
    int32_t sx = (ir - il) / 2 * dx, sy = (ib - it) / 2 * dy;
    int32_t cx = (il + ir) / 2, cy = (it + ib) / 2;
    dc.DrawPort->startLine(r);
    dc.DrawPort->dotAt(cx - sx, cy - sy);
    dc.DrawPort->dotAt(cx, cy);
    dc.DrawPort->dotAt(cx + sx, cy + sy);
    dc.DrawPort->endLine();
    return;
  }
  switch (code) {
    case 's':
    case 't': {
      if (!GuideMode && !RulerMode) return;
      // The mark is one point thick for a blank and half a point for a thin blank, but at least
      // one unit so that it stays visible.
      int32_t t = dc.SizePort->sixteenPoints / (code == 's' ? 16 : 32);
      if (t < 1) t = 1;
      dc.DrawPort->startLine(t);
      dc.DrawPort->dotAt((L + R - t) / 2, T + K);
      dc.DrawPort->endLine();
      return;
    }
    case 'T': {
      if (!GuideMode && !RulerMode) return;
      int32_t p = dc.DrawPort->onePoint;
      dc.DrawPort->startDeluxeLine(p, &oBlack, kLineDotted, 1);
      dc.DrawPort->moveTo(L + p, T + K + Guide2);
      dc.DrawPort->lineTo(R - 2 * p, T + K + Guide2);
      dc.DrawPort->endLine();
      return;
    }
    case 'h': {
      dc.DrawPort->drawString("h", fontIndex, L, T + S);
      int32_t a, b, k = 0;
      getAccentLoc(dc, &a, &b, &k);
      int32_t pen = (em + 16) / 32;
      dc.DrawPort->startLine(pen < 1 ? 1 : pen);
      dc.DrawPort->moveTo(L + a / 4, T + K / 2);
      dc.DrawPort->lineTo(L + (a + b) / 2, T + K / 4);
      dc.DrawPort->endLine();
      return;
    }
    case 'l': {
      const oFontEntry* e = oFontTableEntry(fontIndex);
      bool italic = e && (e->id.style & kStyleItalic);
      bool bold = e && (e->id.style & kStyleBold);
      int32_t t = (3 * em + 64) / 128;
      if (t < 1) t = 1;
      if (bold) t *= 2;
      if (italic) R -= (B - T) / 4;
      // The pen thickness is left out of the width and height, so that the outline plus its stroke
      // fits the box.
      int32_t w = R - t - L, h = B - t - T;
      dc.DrawPort->startLine(t);
      for (int32_t i = 0; i < 32; i++) {
        int32_t x = elltab[i][0], y = elltab[i][1];
        // Scales 64ths to the box; the slant shifts the top by h / 4 and the bottom by nothing.
        // With w 32 and h 64 the point (64, 23) goes to X = L + 32 + 10 and Y = T + 23.
        int32_t X = L + (x * w + 32) / 64 + (italic ? (64 - y) * h / 256 : 0);
        int32_t Y = T + (y * h + 32) / 64;
        if (i == 0)
          dc.DrawPort->moveTo(X, Y);
        else
          dc.DrawPort->lineTo(X, Y);
      }
      dc.DrawPort->endLine();
      return;
    }
    default:
      return;
  }
}

// Symbols without a letter shape, and unsized ones, report their full width and leave skew
// unwritten, so callers must preset it, as draw does with k.
void ePseudo::getAccentLoc(DrawContext& dc, int32_t* start, int32_t* end, int32_t* skew) {
  if ((code == 'h' || code == 'l') && fontIndex != kUnsizedFont && dc.SizePort) {
    dc.SizePort->getAccentLoc(code == 'h' ? "h" : "l", fontIndex, start, end, skew);
    return;
  }
  *start = 0;
  *end = zone.right;
}

// A match is at position 0, the only one there is. Thin blanks also match ' ', whereas tabs and
// dots match nothing.
int32_t ePseudo::whereChar(DrawContext&, uint8_t c) {
  if ((code == 'h' || code == 'l') && c == static_cast<uint8_t>(code)) return 0;
  if ((code == 's' || code == 't') && c == ' ') return 0;
  return kNoChar;
}

// ---- embedded pictures -----------------------------------------------------------------------

eUFO::~eUFO() {
  if (!ufo) return;
  if (ExprHooks().oDisposeUFO)
    ExprHooks().oDisposeUFO(ufo);
  else
    eAssertTag("eUFO dispose");  // a destructor must not raise
}

eExpr* eUFO::dupExpr() const {
  if (!ExprHooks().oDuplicateUFO) oMissingHook("ExprHooks.oDuplicateUFO");
  // The picture is copied before the node, so a missing hook raises while no second node exists.
  // The duplicated bytes still hold the original's pointer, which must be replaced or both
  // destructors would dispose of one picture.
  mUFO* copy = ExprHooks().oDuplicateUFO(ufo);
  eUFO* u = static_cast<eUFO*>(dupBytes());
  u->init(0);
  u->ufo = copy;
  return u;
}

void eUFO::size(DrawContext& dc) {
  eChar::size(dc);
  if (!eUFOs().info) oMissingHook("eUFOs.info");
  int32_t w = 0, h = 0, descent = 0, scale = 16;
  eUFOs().info(ufo, &w, &h, &descent, &scale);
  int32_t base = h - descent;
  // With sixteenPoints 20 and scale 16, f is 1.25 and a width of 40 becomes 50. A scale of zero or
  // less leaves the picture's units unscaled.
  double f = scale > 0 ? static_cast<double>(dc.SizePort->sixteenPoints) / scale : 1.0;
  if (std::fabs(f - 1.0) > 0.0001) {
    w = oRealToInt32(w * f);
    h = oRealToInt32(h * f);
    base = oRealToInt32(base * f);
  }
  // The math line lies a quarter em above the baseline.
  zone = {0, 0, w, h, base - em / 4, base};
}

void eUFO::draw(DrawContext& dc) {
  if (fontIndex == kUnsizedFont || !dc.DrawPort) return;
  if (!eUFOs().draw) oMissingHook("eUFOs.draw");
  eUFOs().draw(ufo, dc.DrawPort, eWhere[0], eWhere[1]);
}

static void UFOModified(void*, eExpr* node) { PostModify(node); }

// Unlike info and draw, the click hook is optional: without it, or when it declines, the picture
// is selected like any other character.
void eUFO::click(DrawContext& dc, oPoint* anchor, oPoint* current, esel* s) {
  if (eUFOs().click &&
      eUFOs().click(ufo, TheExprWidget, eWhere[0], eWhere[1], anchor, current, UFOModified, this)) {
    // The picture handled it (opened for editing, or a movie played): nothing is selected.
    *s = {nullptr, 0, 0, 0, 0};
    return;
  }
  eChar::click(dc, anchor, current, s);
}
