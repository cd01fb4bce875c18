// The paragraph ruler: the scale, tab-stop icons, right-margin marker and the row of tab-kind
// and justification buttons over a ruled paragraph while rulers are shown, and the clicks and
// drags on it that set the paragraph's tab stops, column width and justification.
#include "editor/eruler.h"

#include <algorithm>
#include <cstdio>

#include "core/effects.h"
#include "editor/editing.h"
#include "editor/edxstring.h"
#include "editor/eselect.h"
#include "editor/esize.h"
#include "platform/fonts.h"
#include "platform/pixmap.h"
#include "platform/widget.h"
#include "typeset/display_metrics.h"
#include "typeset/font_table.h"

namespace {

// Geometry, recomputed from the measuring port at every drawing and click (device units).
int32_t S = 16, P = 1;
// These values are shared by drawing and hit testing, so both must run ComputeMetrics on their own
// port before reading them.
int32_t TicksHeight, MajorHeight, MinorHeight, IconDist, IconHeight, IconWidth, IconHalfWidth, IconSep;
oColor rulerink = {0x40, 0x40, 0x40, 0xFF};
int32_t OurFont = -1;

constexpr int32_t tabtypeimages[5] = {14560, 14576, 14592, 14608, 14624};
constexpr int32_t justifyimages[3] = {14640, 14656, 14672};

// Drag state, valid from the press that starts a drag to its release.
eDxString* tdds = nullptr;
// Index in tdds->tabs of the stop being dragged; trelease overwrites that slot and then moves it
// to its sorted place.
int32_t tdwhichone = 0;
uint8_t tdkind = 0;
// Added to the pointer position, this gives the icon's top left corner, so the icon keeps its
// distance from the pointer during the drag.
oPoint tdoffset = {0, 0};
// The pixels hidden by the dragged icon. DragAroundTabstop allocates the pixmap and trelease
// deletes it.
oPixMap* tdsaveunder = nullptr;
oPoint tdsaveloc = {0, 0};
// The strip now inverted on screen during a margin drag; its exact zone is needed to invert it
// back.
oZone mzone{};
// The paragraph's absolute zone when the drag started.
int32_t tdleft = 0, tdtop = 0, tdright = 0;

// The narrowest column the margin drag leaves, in points.
constexpr int32_t kMinColumn = 36;
// The largest position a tab stop's 13-bit field holds (kNoTabStop marks a free stop).
constexpr int32_t kMaxTabPosition = kNoTabStop - 1;

// S is the number of device units in 16 points and P the number in one point; a missing port or a
// zero value falls back to 16 and 1. With S = 32 the scale line lies 28 units below the top and a
// labelled tick is 12 units long.
void ComputeMetrics(oMeasurePort* port) {
  S = port && port->sixteenPoints > 0 ? port->sixteenPoints : 16;
  P = port && port->onePoint > 0 ? port->onePoint : 1;
  TicksHeight = 14 * S / 16;
  MajorHeight = 6 * S / 16;
  MinorHeight = S / 8;
  IconDist = 9 * S / 16;
  IconHeight = 7 * P;
  IconWidth = 13 * P;
  IconHalfWidth = 6 * P;
  IconSep = 24 * S / 16;
}

// The three channels add up to at most 765. A sum below 350 counts as dark and gets white ink; a
// mid grey of 128 each makes 384 and keeps the dark ink.
void ComputeInk(const oColor& back) {
  rulerink = back.red + back.green + back.blue < 350 ? oWhite : oColor{0x40, 0x40, 0x40, 0xFF};
}

// Rounds to the nearest unit: 9 points at S = 20 give (180 + 8) / 16 = 11.
int32_t ToUnits(int32_t points) { return (points * S + 8) / 16; }

bool Magnified() { return TheExprContext ? TheExprContext->magnifyMode != 0 : Magnify2 == 2; }

// Draws a ruler picture in the ruler's ink over the port's background: the pictures are black
// on white, taken through a one-bit pixmap so that their black becomes the ink.
void DrawIcon(oGraphPort* port, int32_t image, int32_t h, int32_t v) {
  oZone z = {0, 0, IconWidth, IconHeight, 0, 0};
  oPixMap* pm = oNewPixMap(&z, port->sixteenPoints, 0);
  if (!pm) return;
  pm->drawImage(image, &z, &oBlack, &oWhite, 0);
  const oColor back = port->backColor;
  port->restoreColorize(h, v, pm, &rulerink, &back);
  delete pm;
}

void Line(oGraphPort* port, int32_t h1, int32_t v1, int32_t h2, int32_t v2) {
  port->startDeluxeLine(P, &rulerink, kLineSolid, 1);
  port->moveTo(h1, v1);
  port->lineTo(h2, v2);
  port->endLine();
}

// Null when there is no expression widget or it is not an oWidget, so each caller checks the
// result.
oWidget* Widget() { return dynamic_cast<oWidget*>(TheExprWidget); }

// After a change from the ruler the caret goes to the start of the paragraph's innermost first
// item, the paragraph is laid out again and the edit is closed.
void FinishRulerEdit(eDxString* d) {
  eExpr* node = d;
  while (node->count > 0 && node->get(0) && node->get(0)->count > 0) node = node->get(0);
  eSelect(node, 0, 0);
  InvalUnder(d);
  PostLazyModify(d);
  ClosePostModify();
}

// Goes before the first change to the paragraph's fields, with FinishRulerEdit after the last one.
void OpenRulerEdit(eDxString* d) {
  PrePreModify(0);
  PreModify(d);
}

void tdrag(oPoint* p) {
  oWidget* w = Widget();
  oPoint at = {p->h + tdoffset.h, p->v + tdoffset.v};
  if (!w || !tdsaveunder || (at.h == tdsaveloc.h && at.v == tdsaveloc.v)) return;
  // The old pixels go back before the new ones are saved; otherwise, where the two places overlap,
  // the saved pixels would contain the icon itself and leave a trail.
  w->restorePix(tdsaveloc.h, tdsaveloc.v, tdsaveunder);
  w->savePix(at.h, at.v, tdsaveunder);
  tdsaveloc = at;
  DrawIcon(w, tabtypeimages[tdkind], at.h, at.v);
}

int32_t trelease(oPoint* p) {
  // This last move brings tdsaveloc to the release point; the drop position below is worked out
  // from tdsaveloc, not from p.
  tdrag(p);
  oWidget* w = Widget();
  if (w && tdsaveunder) w->restorePix(tdsaveloc.h, tdsaveloc.v, tdsaveunder);
  delete tdsaveunder;
  tdsaveunder = nullptr;
  eDxString* d = tdds;
  if (!d) return 0;
  OpenRulerEdit(d);
  const int32_t x = tdsaveloc.h + IconHalfWidth;
  const int32_t top = tdsaveloc.v, middle = top + IconHeight / 2;
  uint16_t& stop = d->tabs[tdwhichone];
  // A drop above the ruler, down in the button row or beyond either side removes the stop. Its
  // kind is kept, but the position kNoTabStop marks the slot as free.
  if (top < tdtop || middle > tdtop + 2 * S - IconDist || x < tdleft || x > tdright) {
    stop = MakeTabStop(kNoTabStop, TabKind(stop));
  } else {
    stop = MakeTabStop(static_cast<uint16_t>(DroppedTabPosition(x, tdleft, S, Magnified())), tdkind);
  }
  // Only this one stop can be out of order, so moving it past its neighbours sorts the array
  // again. Moving 72 to 144 in 36, 72, 108 gives 36, 108, 144. A freed stop has the largest
  // position and so ends up behind the stops in use.
  int32_t i = tdwhichone;
  while (i > 0 && TabPosition(d->tabs[i - 1]) > TabPosition(d->tabs[i])) {
    std::swap(d->tabs[i - 1], d->tabs[i]);
    i--;
  }
  while (i + 1 < kTabStops && TabPosition(d->tabs[i + 1]) < TabPosition(d->tabs[i])) {
    std::swap(d->tabs[i + 1], d->tabs[i]);
    i++;
  }
  // Stops are drawn and can be grabbed only while justification is 0, so a drop switches back to
  // it.
  d->justification = 0;
  // After sorting, a free first slot means that no stop is left; the paragraph then gets a left
  // tab at 36 points.
  if (TabPosition(d->tabs[0]) == kNoTabStop) d->tabs[0] = MakeTabStop(36, kTabLeft);
  tdds = nullptr;
  FinishRulerEdit(d);
  return 0;
}

void mdrag(oPoint* p) {
  oWidget* w = Widget();
  if (!w) return;
  // Inverting the same zone twice restores the pixels, so the old strip is inverted away before
  // mzone changes.
  w->invertZone(&mzone);
  mzone.left = p->h + tdoffset.h + 20;
  mzone.right = mzone.left + P;
  w->invertZone(&mzone);
}

int32_t mrelease(oPoint* p) {
  mdrag(p);
  oWidget* w = Widget();
  if (w) w->invertZone(&mzone);
  mzone.left -= 20;
  mzone.right -= 20;
  eDxString* d = tdds;
  if (!d) return 0;
  OpenRulerEdit(d);
  // Device units become points, halved first under magnification: 432 units at s = 24 make 288
  // points, or 144 when magnified. Anything narrower than kMinColumn is widened to it.
  int32_t width = mzone.left - tdleft;
  if (Magnified()) width /= 2;
  const int32_t s = w && w->sixteenPoints > 0 ? w->sixteenPoints : S;
  d->colWidth = std::max(width * 16 / s, kMinColumn);
  tdds = nullptr;
  FinishRulerEdit(d);
  return 0;
}

}  // namespace

// Adding s / 2 rounds to the nearest point: 50 units from the left at s = 20 give (800 + 10) / 20
// = 40, or 20 when magnified. The clamp keeps a far drop from reaching the value that means no
// stop.
int32_t DroppedTabPosition(int32_t x, int32_t left, int32_t s, bool magnified) {
  int32_t points = ((x - left) * 16 + s / 2) / s;
  if (magnified) points /= 2;
  return std::clamp(points, 0, kMaxTabPosition);
}

void eDrawRuler(DrawContext& dc, eExpr* paragraph) {
  auto* d = static_cast<eDxString*>(paragraph);
  oGraphPort* port = dc.DrawPort;
  if (!d || !port) return;
  if (OurFont < 0) {
    oFontID id{HelveticaID, 9, 0};
    OurFont = oGetFontIndex(dc, &id, 9);
  }
  ComputeMetrics(port);
  ComputeInk(port->backColor);
  const int32_t left = eWhere[0], top = eWhere[1], right = eWhere[2];
  const int32_t y0 = top + TicksHeight;
  // An inherited ruler gets a zone of no height, so just a line along the top is framed and the
  // rest is skipped.
  oZone ruler = {left, top, right, d->inherited ? top : top + 2 * S, 0, 0};
  port->frameZone(&ruler, P, &rulerink, kLineSolid, 1);
  if (d->inherited) return;
  const oZone savedClip = port->clipZone;
  port->clipToZone(&ruler);
  Line(port, left, y0, right - P, y0);
  const int32_t unit = dc.MetricSystem;
  // Ticks between labels: with unit 0 a tick comes every 9 points and a label every 72; the other
  // units label every fifth tick.
  const int32_t every = unit == 0 ? 8 : 5;
  for (int32_t i = 1; i < 32000; i++) {
    int32_t points;
    switch (unit) {
      case 1: points = (17 * i * Magnify2 + 1) / 3; break;
      case 2: points = 10 * i * Magnify2; break;
      case 3: points = 12 * i * Magnify2; break;
      default: points = 9 * i * Magnify2; break;
    }
    const int32_t x = left + ToUnits(points);
    if (x >= right) break;
    const bool labelled = i % every == 0;
    int32_t length = labelled ? MajorHeight : MinorHeight;
    // Within a labelled stretch of eight, the middle tick is two units longer than the shortest
    // and the quarter ticks one unit longer.
    if (unit == 0 && !labelled) length += (i % 2 == 0) + (i % 4 == 0);
    Line(port, x, y0, x, y0 - length);
    if (labelled) {
      // Unit 2 labels the points themselves (50, 100), unit 3 counts steps of 12 points (5, 10),
      // and the others count labelled ticks (1, 2).
      const int32_t label = unit == 2 ? 50 * (i / 5) : unit == 3 ? 5 * (i / 5) : i / every;
      char text[16];
      std::snprintf(text, sizeof text, "%d", static_cast<int>(label));
      port->drawDeluxeString(text, OurFont, x + MinorHeight, y0 - length + 2 + MinorHeight, &rulerink, 1);
    }
  }
  if (d->justification == 0)
    for (uint16_t stop : d->tabs) {
      if (TabPosition(stop) == kNoTabStop) continue;  // a free stop: nothing to show
      const int32_t x = left + ToUnits(TabPosition(stop));
      // Stops are kept in ascending order, so those after this one lie even further out.
      if (x > 32000) break;
      DrawIcon(port, tabtypeimages[std::min<int32_t>(TabKind(stop), 4)], x - IconHalfWidth, y0 + P);
    }
  oZone marker = {right - IconHalfWidth, y0 + 2, right, top + 2 * S - IconDist - 2, 0, 0};
  port->paintZone(&marker, &rulerink);
  Line(port, right, top, right, top + 2 * S);
  const int32_t buttons = top + 2 * S - IconDist;
  // A button's slot number times IconSep is its left edge. DoRulerClick divides by IconSep to find
  // the slot again, so the slot numbers 1 to 5 and 10 to 12 must agree in both places.
  for (int32_t b = 1; b <= 5; b++) DrawIcon(port, tabtypeimages[b - 1], left + b * IconSep, buttons);
  for (int32_t b = 10; b <= 12; b++) DrawIcon(port, justifyimages[b - 10], left + b * IconSep, buttons);
  port->clipToZone(&savedClip);
}

void DragAroundTabstop(int32_t h, int32_t v) {
  oWidget* w = Widget();
  if (!w) return;
  oZone z = {0, 0, IconWidth, IconHeight, 0, 0};
  tdsaveunder = oNewPixMap(&z, w->sixteenPoints, 32768);
  if (!tdsaveunder) return;
  // The pixels are saved before the icon is first drawn, so that tdrag and trelease can put them
  // back.
  tdsaveloc = {h + tdoffset.h, v + tdoffset.v};
  w->savePix(tdsaveloc.h, tdsaveloc.v, tdsaveunder);
  ComputeInk(w->backColor);
  DrawIcon(w, tabtypeimages[tdkind], tdsaveloc.h, tdsaveloc.v);
  w->track(tdrag, trelease);
}

void DoRulerClick(eExpr* paragraph, oPoint* where) {
  auto* d = static_cast<eDxString*>(paragraph);
  oWidget* w = Widget();
  if (!d || !where || !w) return;
  ComputeMetrics(w);
  const int32_t left = eWhere[0], top = eWhere[1], right = eWhere[2];
  const int32_t dx = where->h - left, dy = where->v - top;
  tdleft = left;
  tdtop = top;
  tdright = right;
  // Presses in the button row are settled here and never reach the margin or tab-stop tests below.
  // At S = 16 the row starts 23 units down, and dx = 80 falls in slot 80 / 24 = 3.
  if (dy > 2 * S - IconDist) {
    const int32_t b = dx / IconSep;
    if (b >= 1 && b <= 5) {
      // A new tab takes the first slot whose position lies beyond the column width, be it free or
      // a stop out of reach. If no slot qualifies, the press only beeps.
      int32_t free = -1;
      for (int32_t i = 0; i < kTabStops && free < 0; i++)
        if (TabPosition(d->tabs[i]) > d->colWidth) free = i;
      if (free < 0) {
        oBeep(1);
        return;
      }
      // The dragged icon starts exactly over its button: for dx = 80 in slot 3 the horizontal
      // offset is 72 - 80 = -8.
      tdoffset = {b * IconSep - dx, 2 * S - IconDist - dy};
      tdkind = static_cast<uint8_t>(b - 1);
      tdwhichone = free;
      tdds = d;
      DragAroundTabstop(where->h, where->v);
    } else if (b >= 10 && b <= 12) {
      oZone button = {left + b * IconSep, top + 2 * S - IconDist, left + b * IconSep + IconWidth,
                      top + 2 * S - IconDist + IconHeight, 0, 0};
      w->invertZone(&button);
      OpenRulerEdit(d);
      d->justification = static_cast<uint8_t>(b - 10);
      FinishRulerEdit(d);
    }
    return;
  }
  // The same 6 * P wide strip in which eDrawRuler paints the margin marker, here at any height
  // above the button row.
  if (where->h > right - 6 * P && where->h < right) {
    tdoffset = {right - 20 - where->h, 0};
    mzone = {where->h + tdoffset.h + 20, top, where->h + tdoffset.h + 20 + P, top + 2 * S, 0, 0};
    tdds = d;
    w->invertZone(&mzone);
    w->track(mdrag, mrelease);
    return;
  }
  if (d->justification != 0) return;
  for (int32_t i = 0; i < kTabStops; i++) {
    const int32_t x = ToUnits(TabPosition(d->tabs[i]));
    // The hit range reaches 13 * P to either side of the stop, wider than the icon; where two
    // ranges overlap, the lower index wins.
    if (x - 13 * P < dx && dx < x + IconWidth) {
      tdkind = std::min<uint8_t>(TabKind(d->tabs[i]), 4);
      tdoffset = {x - 6 * P - dx, TicksHeight - dy};
      tdwhichone = i;
      tdds = d;
      DragAroundTabstop(where->h, where->v);
      return;
    }
  }
}

void InstallRuler() {
  eHooks().drawRuler = eDrawRuler;
  eHooks().rulerClick = DoRulerClick;
}
