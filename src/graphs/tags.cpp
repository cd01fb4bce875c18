// Tag plots.
#include "graphs/tags.h"

#include <algorithm>

#include "core/assertion_log.h"
#include "core/effects.h"
#include "core/errors.h"
#include "editor/edxstring.h"
#include "editor/esize.h"
#include "editor/estring.h"
#include "expr/error_obj.h"
#include "expr/obj.h"
#include "expr/tree_ops.h"
#include "graphs/curves.h"
#include "graphs/graph_records.h"
#include "graphs/projection.h"
#include "notebook/comments.h"
#include "notebook/notebook.h"
#include "notebook/session.h"
#include "typeset/display_metrics.h"
#include "typeset/graph_port.h"
#include "typeset/prefs.h"

// Builds, prepares and draws tags. PrepTagPlot calculates the two points and fills the tag's curve
// cache: record 0 is the anchor of the text, and the later records divide the pointer line evenly.
// PlotTagElement reads that cache, so preparation must come first. PlotTagPlot does both and draws
// from the last piece down to element 0, which puts the text over the pointer.
const int32_t kTagPlotIcon[3] = {15616, 15600, 15584};

namespace {

// Resolution 5 with a pointer gives 32 records, hence 31 line pieces; the cap at 12 limits a tag
// to 4096 records.
int32_t Records(Obj** tag) {
  return TagRec(tag)->pointer.value != 0 ? 1 << std::min<int32_t>(GetGraphResolution(tag), 12) : 1;
}

// Point3D of an expression, calculated afresh.
Point3D Calculated(Obj** e) {
  Point3D p{};
  // Preset to no value, so a coordinate that CalcToP3D leaves unset is recognised by PrepTagPlot's
  // validity test.
  p.x = p.y = p.z = kSFixedNone;
  CalcToP3D(e, &p);
  return p;
}

// The comment holding the tag's text: the row after it, one level deeper.
Obj** TextComment(Obj** tag) {
  Obj** parent = (*tag)->parent;
  if (parent == nullptr) {
    _oAssertionFailure(__FILE__, __LINE__, "GetTextComment1");
    return nullptr;
  }
  const int32_t next = (*tag)->index + 1;
  Obj** row = next < (*parent)->count ? SubObj(parent, next) : nullptr;
  // A missing row, a row of another type or one at the wrong level is reported against the tag
  // itself.
  if (row == nullptr || (*row)->type != oKind::Comment || (*row)->level != (*tag)->level + 1) ErrorNObj(kErrTagWithoutText, tag);
  return row;
}

void DrawText(DrawContext& dc, Obj** tag) {
  Obj** comment = TextComment(tag);
  if (comment == nullptr) return;
  Obj** cache = PlotCacheHandle(tag);
  oPoint at{};
  oGraphPort* port = dc.DrawPort;
  if (port == nullptr || !P3DToPix(&CachePoints(cache)[0].p, &at, 0)) return;
  eHeader* t = CommentOf(comment)->text;
  if (t == nullptr) return;
  // The text is laid out afresh in the standard style; the comment's own layout is put back.
  const oZone savedZone = t->zone;
  const uint8_t savedFlags = t->flags;
  const uint8_t savedPrint = ePrintDrawing;
  const tsts savedStyle = LocalTypeStyle;
  // The text is measured on the port it is drawn on; both ports come back afterwards.
  ScopedValue keepDraw(dc.DrawPort);
  ScopedValue measureOnDraw(dc.SizePort, static_cast<oMeasurePort*>(port));
  // Restoring in a destructor covers an exception thrown while sizing or drawing as well as the
  // normal return.
  struct Restore {
    eHeader* t;
    oZone zone;
    uint8_t flags, print;
    oGraphPort* draw;
    tsts style;
    ~Restore() {
      t->zone = zone;
      t->flags = flags;
      ePrintDrawing = print;
      LocalTypeStyle = style;
      if (draw) draw->setColors(&oBlack, &oWhite);
    }
  } restore{t, savedZone, savedFlags, savedPrint, port, savedStyle};
  LocalTypeStyle = dc.style.TheTypeStyles[0];
  const uint8_t ruler = WorkingPrefs() != nullptr ? WorkingPrefs()->rulerMode : 0;
  SetGuideVars(0, 0, ruler, 0);
  InvalUnder(t);
  SizeSubExpr(dc, t);
  ePrintDrawing = 1;
  port->setColors(&oBlack, &oWhite);
  const int32_t a = TagRec(tag)->alignment.value;
  // Taken after SizeSubExpr, because the zone must be that of the fresh layout.
  const int32_t W = t->zone.right - t->zone.left, H = t->zone.bottom - t->zone.top;
  // Digits 1, 2 and 3 shift by nothing, half the size and the full size. With alignment 22, W =
  // 100 and H = 40, x is at.h - 50 and y is at.v - 20.
  const int32_t x = at.h - ((a % 10 - 1) * W) / 2, y = at.v - ((a / 10 - 1) * H) / 2;
  DrawExpr(dc, t, port, 0, 0, ruler, 0, x, y);
}

}  // namespace

Obj** NewTagPlot(const DrawContext& dc, Obj** position, Obj** second, uint8_t resolution) {
  Obj** p = NewObj('Y', RecordExtra('Y', 3, sizeof(TagData)));
  (*p)->count = 3;
  // Only a starting size, 96 for resolution 5; PrepTagPlot resizes the cache to Records before
  // drawing.
  SetPlotCacheHandle(p, NewCurveCache(3 << std::min<int32_t>(resolution, 12)));
  SetObj(p, 1, position);
  SetObj(p, 2, second);
  TagData* d = TagRec(p);
  SetPopupItem(&d->alignment, kMenuTagAlignment, 6);
  SetPopupItem(&d->pointer, kMenuTagPointer, 2);
  const Prefs* prefs = dc.UpdatePrefs;
  d->colour = prefs != nullptr ? prefs->colour : oColor{0, 0, 0, 255};
  SetColorPopup(&d->colour, &d->colourPopup);
  for (LineStart& l : d->lines) l.offset = -1;
  for (LineStart& l : d->pointerLines) l.offset = -1;
  return p;
}

Obj** NewTagPlot(Obj** position, Obj** second, uint8_t resolution) {
  const DrawContext none(TheDisplayStyle);
  return NewTagPlot(none, position, second, resolution);
}

// The direction is ignored: the size follows from the graph's current resolution, whether that
// became finer or coarser.
void ResolveTagPlot(Obj** tag, int32_t) {
  if (Obj** cache = PlotCacheHandle(tag)) ResizeCurveCache(cache, Records(tag));
}

void PrepTagPlot(DrawContext&, Obj** tag) {
  const int32_t n = Records(tag);
  Obj** cache = PlotCacheHandle(tag);
  if (cache == nullptr) {
    cache = NewCurveCache(n);
    SetPlotCacheHandle(tag, cache);
  }
  ResizeCurveCache(cache, n);
  const Point3D first = Calculated(SubObj(tag, 1));
  // Stored even without a pointer, since DrawText places the text from this record.
  CachePoints(cache)[0].p = first;
  // With one record there is no line to divide: the second point is not calculated, and m below
  // would be zero.
  if (n == 1) {
    oTakeABreath();
    return;
  }
  const Point3D second = Calculated(SubObj(tag, 2));
  const int32_t m = n - 1;
  // One missing coordinate at either end drops the whole pointer, while record 0 keeps whatever
  // was calculated.
  const bool valid = first.x != kSFixedNone && first.y != kSFixedNone && first.z != kSFixedNone &&
                     second.x != kSFixedNone && second.y != kSFixedNone && second.z != kSFixedNone;
  for (int32_t j = 1; j <= m; ++j) {
    Point3D& p = CachePoints(cache)[j].p;
    if (valid) {
      // A weighted mean of the ends: for n = 4, m is 3, and x from 0 to 300 gives 100, 200 and
      // 300, so the last record falls on the second point.
      p.x = static_cast<SFixed>((second.x * j + first.x * (m - j)) / m);
      p.y = static_cast<SFixed>((second.y * j + first.y * (m - j)) / m);
      p.z = static_cast<SFixed>((second.z * j + first.z * (m - j)) / m);
      // The off-scale bit is cleared because an earlier preparation with a missing coordinate may
      // have set it.
      p.flags = static_cast<uint8_t>((p.flags | kPointComputed) & ~kPointOffScale);
    } else {
      p.x = p.y = p.z = kSFixedNone;
      p.flags |= kPointComputed | kPointOffScale;
    }
    oTakeABreath();
  }
}

void PlotTagElement(DrawContext& dc, Obj** tag, int32_t i) {
  if (i == 0) {
    DrawText(dc, tag);
    return;
  }
  oGraphPort* port = dc.DrawPort;
  Obj** cache = PlotCacheHandle(tag);
  if (port == nullptr || cache == nullptr || i >= CacheHead(cache)->n) return;
  oPoint a{}, b{};
  // A piece is skipped when either of its ends has no pixel; the other pieces are still drawn.
  if (!P3DToPix(&CachePoints(cache)[i - 1].p, &a, 0) || !P3DToPix(&CachePoints(cache)[i].p, &b, 0)) return;
  const oColor colour = TagRec(tag)->colour;
  port->startDeluxeLine(std::max(dc.dQuarter, 1), &colour, kLineSolid, 1);
  port->moveTo(a.h, a.v);
  port->lineTo(b.h, b.v);
  port->endLine();
}

void PlotTagPlot(DrawContext& dc, Obj** tag) {
  PrepTagPlot(dc, tag);
  for (int32_t i = CacheHead(PlotCacheHandle(tag))->n - 1; i >= 0; --i) PlotTagElement(dc, tag, i);
}
