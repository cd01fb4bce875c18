// Theories laid out as rows of statements, drawn and erased; the hatching of out-of-date zones.
#include "typeset/theory_layout.h"

#include <algorithm>
#include <vector>

#include "expr/handlers.h"
#include "expr/kinds.h"
#include "expr/rows.h"
#include "expr/tree_ops.h"
#include "typeset/display_metrics.h"
#include "typeset/graph_port.h"
#include "typeset/size_draw.h"
#include "typeset/typeset_hooks.h"

// Places a theory's statements in rows, indented by level, and draws, erases or hatches the
// result. SizeTheory goes first: it stores each zone and marks the statements under a collapsed
// row as hidden, and EraseTheory and DrawTheory skip those marked. Sizing stops at the first
// deferred statement and estimates the height of the rest.
void SizeTheory(DrawContext& dc, Obj** theory, oZone* zone) {
  InitObjTables();
  int32_t left = zone->left;
  int32_t x = left;
  int32_t y = zone->top;
  int32_t rowHeight = 0;
  int32_t widest = 0;
  bool isCase = (*theory)->type == oKind::CaseTheory;
  bool icons = isCase && (dc.dShowIcons != 0 || dc.gShowIcons != 0);
  int32_t iconSize = dc.dIconSize;
  int32_t threshold = 250;
  int32_t rowLevel = 0;
  int32_t first = FirstProp(theory);
  bool any = false;
  int32_t deferredAt = -1;
  for (int32_t i = first; i < (*theory)->count; ++i) {
    Obj** s = SubObj(theory, i);
    if (s == nullptr) continue;
    if ((*s)->flags & kFlagDeferred) {
      // The statements from here on wait to be sized: the rows stop here.
      deferredAt = i;
      break;
    }
    bool startsRow = (*s)->level != kInlineLevel;
    if (startsRow) rowLevel = (*s)->level;
    // After a collapsed row the threshold is that row's level, so a collapse at level 1 hides
    // levels 2 and up until a row at level 1 or 0 starts. Inline statements have the level of
    // their row and are hidden or shown with it.
    if (rowLevel > threshold) {
      (*s)->flags = static_cast<uint8_t>(((*s)->flags | kFlagHidden) & ~kFlagSizeValid);
      ObjZone(s) = oZone{};
      continue;
    }
    (*s)->flags &= static_cast<uint8_t>(~kFlagHidden);
    if (startsRow) threshold = 250;
    SizeObj(dc, s);
    oZone z = ObjZone(s);
    int32_t w = z.right - z.left;
    int32_t h = z.bottom - z.top;
    // The first visible statement opens a row even if it is inline.
    if (startsRow || !any) {
      widest = std::max(widest, x);
      y += rowHeight;
      // Only the first row of a case and the rows nested under it make room for the icon; the next
      // row at level 0 ends that.
      if (rowLevel == 0 && i != first) icons = false;
      x = left + rowLevel * iconSize + (icons ? iconSize + 2 : 0);
      if ((*s)->flags & kFlagCollapsed) {
        rowHeight = h + 3;
        threshold = rowLevel;
      } else {
        rowHeight = h;
      }
    } else {
      rowHeight = std::max(rowHeight, h);
    }
    ObjZone(s).left = x;
    ObjZone(s).top = y;
    ObjZone(s).right = x + w;
    ObjZone(s).bottom = y + h;
    x += w;
    any = true;
  }
  int32_t right;
  if (any) {
    right = std::max(x, widest);
    zone->bottom = y + rowHeight;
    if (deferredAt > first) {
      // The statements not yet sized are taken to be as tall on average as those above them,
      // so that the bottom (the scroll extent) is about right before they are sized.
      const int64_t laid = deferredAt - first, waiting = (*theory)->count - deferredAt;
      // If 10 statements take 200 and 30 wait, 600 is added. The 64-bit arithmetic and the cap
      // keep the bottom within range.
      const int64_t estimate = int64_t{zone->bottom - zone->top} * waiting / laid;
      zone->bottom = static_cast<int32_t>(std::min<int64_t>(zone->bottom + estimate, kMaxObjBlock));
    }
  } else {
    right = std::max(left, 0);
    zone->bottom = zone->top;
  }
  // A case is drawn with a margin for its bracket, in steps of 32.
  if (isCase) right = (right + 34) / 32 * 32;
  zone->right = right;
  zone->math = 8;
  zone->base = 8;
}

// Erases the zone except where visible statements lie. Statement zones are relative, so origin
// moves them into the coordinates of the zone.
void EraseTheory(DrawContext& dc, const oZone& zone, Obj** theory, oPoint origin) {
  std::vector<oZone> keep;
  for (int32_t i = FirstProp(theory); i < (*theory)->count; ++i) {
    Obj** s = SubObj(theory, i);
    if (s == nullptr || ((*s)->flags & kFlagHidden)) continue;
    oZone a = ObjZone(s);
    a.left += origin.h;
    a.right += origin.h;
    a.top += origin.v;
    a.bottom += origin.v;
    if (a.bottom <= zone.top || a.top >= zone.bottom) continue;
    // Clipped to the zone because an exclusive-or with a part outside it would add that part to
    // the erased area.
    oZone cut{std::max(a.left, zone.left), std::max(a.top, zone.top), std::min(a.right, zone.right),
              std::min(a.bottom, zone.bottom), 0, 0};
    if (cut.right > cut.left && cut.bottom > cut.top) keep.push_back(cut);
  }
  // The host's erase area: the zone with the kept rectangles cut out of it.
  auto& th = TypesetHooks();
  if (!dc.DrawPort || !th.newEraseArea) return;
  void* area = th.newEraseArea(&zone);
  if (th.xorEraseArea)
    for (const oZone& k : keep) th.xorEraseArea(area, &k);
  dc.DrawPort->eraseArea(area);
  if (th.disposeEraseArea) th.disposeEraseArea(area);
}

void DrawTheory(DrawContext& dc, Obj** theory) {
  InitObjTables();
  for (int32_t i = FirstProp(theory); i < (*theory)->count; ++i) {
    Obj** s = SubObj(theory, i);
    if (s == nullptr || ((*s)->flags & kFlagHidden)) continue;
    DrawObj(dc, s);
  }
  // Leaves the port black on white, whatever colours the statements set.
  if (dc.DrawPort) dc.DrawPort->setColors(&oBlack, &oWhite);
}

void CrossHatchZone(DrawContext& dc, const oZone& zone) {
  oGraphPort* port = dc.DrawPort;
  if (!port) return;
  const int32_t pt = dc.dOne;
  int32_t left = zone.left + 2 * pt;
  int32_t top = zone.top + 2 * pt;
  int32_t right = zone.right - 2 * pt;
  int32_t bottom = zone.bottom - 2 * pt;
  int32_t h = bottom - top;
  int32_t w = right - left;
  // The first line starts at 8 * pt, so a smaller zone would get none.
  if (h + w <= 8 * pt) return;
  // Half a point wide, dark grey.
  port->startDeluxeLine(dc.dHalf, &oDkGray, kLineSolid, 1);
  // Each k is one diagonal rising to the right, clipped to the inset zone. With h = 100 and w =
  // 200, k = 40 runs from 40 below the top on the left edge to 40 along the top, and k = 250 ends
  // on the right edge 50 below the top.
  for (int32_t k = 8 * pt; k < h + w; k += 16 * pt) {
    int32_t x0 = left + k - h;
    int32_t y0 = bottom;
    int32_t x1 = left + k;
    int32_t y1 = top;
    if (k < h) {
      x0 = left;
      y0 = bottom - (h - k);
    }
    if (k > w) {
      x1 = right;
      y1 = top + (k - w);
    }
    port->moveTo(x0, y0);
    port->lineTo(x1, y1);
  }
  port->endLine();
}

