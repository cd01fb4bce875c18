// Scatter plots, markers and the multi-range iteration.
#include "graphs/scatter.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "algebra/knowledge.h"
#include "core/effects.h"
#include "core/errors.h"
#include "core/memory.h"
#include "core/real_to_int.h"
#include "expr/constructors.h"
#include "expr/error_obj.h"
#include "expr/leaves.h"
#include "expr/obj.h"
#include "expr/range_loop.h"
#include "expr/tree_ops.h"
#include "graphs/curves.h"
#include "graphs/graph_records.h"
#include "graphs/projection.h"
#include "numeric/calculate.h"
#include "platform/popup_menu.h"
#include "typeset/draw_context.h"
#include "typeset/graph_port.h"

// Computes and draws markers at the points a locus gives for the value combinations of its range
// variables. PrepMultiRange collects the ranges, SetMultiRangeIncrement counts their values and
// sizes the plot's cache, and IterateMultiRange calls the callback once per record; they must run
// in that order and share the single record mr. PrepOneMarker is the scatter plot's callback and
// stores position and size, which DrawMarker later turns into shapes. PlotCurveDots goes through
// the same steps with a temporary plot.
const int32_t kScatterPlotIcon[3] = {15472, 15456, 15440};

namespace {

// The multi-range being iterated (one at a time: drawing is single-threaded).
struct MultiRange {
  MultiRangeCallback prepOne = nullptr;
  std::vector<Obj**> exprs;
  // References into this vector are held while the callback runs, so a callback must not start
  // another multi-range: PrepMultiRange would replace the vector under them.
  std::vector<RangeLoop> ranges;
  std::vector<int32_t> counts;
  double increment = 1;
  int32_t count = 0;
  Obj** cache = nullptr;
  int32_t index = 0;
};
MultiRange mr;

// The scatter plot being prepared.
Obj** ourLocus = nullptr;
Obj** ourSizes = nullptr;
int32_t ourSixteen = 16;  // device units in 16 points on the port it is prepared for

// Range j set up from its equation with its bounds moved inward to multiples of d (d = 0: as
// written, in whole steps).
void InitOnGrid(int32_t j, double d) {
  RangeLoop& L = mr.ranges[static_cast<size_t>(j)];
  L.init(mr.exprs[static_cast<size_t>(j)], 1.0, 1);
  if (d == 0) return;
  // Bounds 0.3 : 2.2 with d = 0.5 become 0.5 : 2, which leaves the values 0.5, 1, 1.5 and 2.
  L.start = std::ceil(L.start / d) * d;
  L.end = std::floor(L.end / d) * d;
  L.setIncrement(d, 1);
}

// Sets up every range in turn, outermost first, each on the multiples of d (0: as written), and
// hands it to fn; the ranges outside it hold their first values
// meanwhile, so that a range depending on an outer variable can be set up. All are ended after.
template <class Fn>
void SetUpInTurn(double d, Fn fn) {
  struct End {
    ~End() {
      for (RangeLoop& L : mr.ranges) EndRange(&L);
    }
  } end;
  for (size_t j = 0; j < mr.exprs.size(); ++j) {
    RangeLoop& L = mr.ranges[j];
    InitOnGrid(static_cast<int32_t>(j), d);
    fn(j, L);
    L.i = 0;
    L.setCurrent();
  }
}

// Recurses one level per range; past the last one the callback gets the next record number. The
// innermost range varies fastest: with counts 2 and 3, steps i and j give record 3 i + j. Without
// ranges the callback runs once.
void IterOnePlane(int32_t depth) {
  oCheckStack();
  if (depth >= static_cast<int32_t>(mr.exprs.size())) {
    mr.prepOne(mr.cache, mr.index);
    ++mr.index;
    return;
  }
  RangeLoop& L = mr.ranges[static_cast<size_t>(depth)];
  struct End {
    RangeLoop* l;
    ~End() { EndRange(l); }
  } end{&L};
  // The range is set up again for each value of the outer ones, since its bounds may depend on
  // them.
  InitOnGrid(depth, mr.increment);
  // The cache was sized from the counts at set-up, so a larger count here would run past its end.
  // With x = 1 : 3 and y = 1 : x, y was counted as 1 value at x = 1, and x = 2 raises.
  if (L.last + 1 != mr.counts[static_cast<size_t>(depth)])
    ErrorNObj(kErrRangesNotRectangular, mr.exprs[static_cast<size_t>(depth)]);
  for (int32_t i = 0; i <= L.last; ++i) {
    L.i = i;
    L.setCurrent();
    IterOnePlane(depth + 1);
  }
}

oColor MarkerColour(Obj** plot) { return ScatterRec(plot)->colour; }

}  // namespace

Obj** NewScatPlot(Obj** locus, Obj** ranges, Obj** size, uint8_t resolution) {
  Obj** p = NewObj('S', RecordExtra('S', 4, sizeof(ScatterData)));
  (*p)->count = 4;
  // This size is provisional, as SetMultiRangeIncrement resizes the cache. The shift stops at 12,
  // which is 12288 records.
  SetPlotCacheHandle(p, NewCurveCache(3 << std::min<int32_t>(resolution, 12)));
  SetObj(p, 1, locus);
  SetObj(p, 2, ranges);
  SetObj(p, 3, size);
  ScatterData* d = ScatterRec(p);
  SetPopupItem(&d->marker, 222, 4);
  SetPopupItem(&d->colourPopup, kMenuColour, 12);
  d->colour = oColor{0, 0, 255, 255};
  for (LineStart& l : d->lines) l.offset = -1;
  return p;
}

void PrepMultiRange(Obj** ranges, MultiRangeCallback prepOne) {
  // Clears the cache too, so IterateMultiRange does nothing until SetMultiRangeIncrement has run.
  mr = MultiRange{};
  mr.prepOne = prepOne;
  if (ranges == nullptr || (*ranges)->type == oKind::Unknown) return;
  if ((*ranges)->type != oKind::Product && (*ranges)->type != oKind::Matrix) {
    mr.exprs.push_back(ranges);
  } else {
    for (int32_t i = FirstSubObj(ranges); i < (*ranges)->count; ++i) mr.exprs.push_back(SubObj(ranges, i));
  }
  mr.ranges.resize(mr.exprs.size());
  mr.counts.assign(mr.exprs.size(), 0);
  // Each range must be an equation over a variable: its set-up raises otherwise.
  SetUpInTurn(0, [](size_t, RangeLoop&) {});
}

void SetMultiRangeIncrement(Obj** plot, double increment, char) {
  // Kept because IterOnePlane sets the ranges up again and must arrive at the same counts.
  mr.increment = increment;
  int64_t count = 1;
  // Each range is counted while the ranges outside it hold their first values, so that a range
  // depending on an outer variable can be set up; the iteration then finds its count changing.
  SetUpInTurn(increment, [&](size_t j, RangeLoop& L) {
    // An empty range counts as 0, which makes the product 0 and leaves nothing to iterate.
    mr.counts[j] = std::max(L.last + 1, 0);
    count *= mr.counts[j];
    // The product is bounded before any cache is sized: it could overflow.
    if (count > kMaxMultiRangeRecords) oError(kErrMemFull);
  });
  mr.count = static_cast<int32_t>(std::max<int64_t>(count, 0));
  Obj** cache = PlotCacheHandle(plot);
  if (cache == nullptr) {
    cache = NewCurveCache(mr.count);
    SetPlotCacheHandle(plot, cache);
  } else {
    ResizeCurveCache(cache, mr.count);
  }
  CurvePoint* pts = CachePoints(cache);
  // Records kept from an earlier preparation must not pass as computed.
  for (int32_t i = 0; i < mr.count; ++i) pts[i].p.flags &= static_cast<uint8_t>(~kPointComputed);
  mr.cache = cache;
}

void IterateMultiRange() {
  mr.index = 0;
  if (mr.cache == nullptr || CacheHead(mr.cache)->n < 1) return;
  IterOnePlane(0);
}

int32_t GetMultiRangeDimensions() { return static_cast<int32_t>(mr.exprs.size()); }

// Measures the ranges as written and leaves the counts and the cache alone, so it can be called
// between PrepMultiRange and SetMultiRangeIncrement to choose an increment.
double GetMultiRangeSpan() {
  if (mr.exprs.empty()) return 1.0;
  double sum = 0;
  SetUpInTurn(0, [&](size_t, RangeLoop& L) { sum += std::fabs(L.end - L.start); });
  return sum / static_cast<double>(mr.exprs.size());
}

int32_t GetMultiRangeCount() { return mr.count; }

void PrepOneMarker(Obj** cache, int32_t i) {
  Point3D p = CachePoints(cache)[i].p;
  p.flags &= static_cast<uint8_t>(~kPointComputed);
  CalcToP3D(ourLocus, &p);
  double size = std::fabs(CalcToReal(ourSizes));
  if (std::isnan(size)) size = 0;
  // ourSixteen units are 16 points, so a size of 4 points with ourSixteen at 32 gives 8 units. The
  // cap comes before the conversion to an integer, which is undefined for a double out of range.
  const double device = size * std::max(ourSixteen, 1) * 0.0625;
  const int32_t units = device >= 32767 ? 32767 : static_cast<int32_t>(device);
  // The record is looked up again after the evaluations, so no pointer into the cache is held
  // across them.
  CurvePoint& c = CachePoints(cache)[i];
  c.p = p;
  c.position = static_cast<uint16_t>(units);
  oTakeABreath();
}

void PrepScatPlot(DrawContext& dc, Obj** plot) {
  // The callback receives just a cache and an index, so what it needs from the plot is left in
  // these variables first.
  ourSixteen = dc.dSixteen;
  ourLocus = SubObj(plot, 1);
  ourSizes = SubObj(plot, 3);
  PrepMultiRange(SubObj(plot, 2), PrepOneMarker);
  SetMultiRangeIncrement(plot, 1.0, 's');
  IterateMultiRange();
}

void DrawMarker(DrawContext& dc, Obj** plot, int32_t i) {
  oGraphPort* port = dc.DrawPort;
  Obj** cache = PlotCacheHandle(plot);
  if (port == nullptr || cache == nullptr || i < 0 || i >= CacheHead(cache)->n) return;
  const CurvePoint c = CachePoints(cache)[i];
  const int32_t size = c.position;
  oPoint at{};
  if (size == 0 || !P3DToPix(&c.p, &at, 0)) return;
  const oColor colour = MarkerColour(plot);
  const int32_t h = at.h, v = at.v;
  if (size == 1) {
    port->startDeluxeLine(std::max(dc.dQuarter, 1), &colour, kLineSolid, 1);
    port->dotAt(h, v);
    port->endLine();
    return;
  }
  // The size is rounded down to an even width so that the shape is symmetric about its point: size
  // 7 gives s = 6 and r = 3.
  const int32_t s = size & ~1, r = s / 2;
  const int32_t kind = ScatterRec(plot)->marker.value;
  if (kind == kMarkerDisc) {
    const oColor back = port->backColor;
    port->setColors(&colour, &back);
    const oZone box{h - r, v - r, h + r, v + r, 0, 0};
    port->paintCircle(&box);
    if (GraphNow().threeD && s > 3) {
      const int32_t q = (r + 2) >> 2;
      const oColor light{static_cast<uint8_t>((colour.red + 255) >> 1), static_cast<uint8_t>((colour.green + 255) >> 1),
                         static_cast<uint8_t>((colour.blue + 255) >> 1), 255};
      port->setColors(&light, &back);
      const oZone shine{h - r + q, v - r + q, h, v, 0, 0};
      port->paintCircle(&shine);
    }
    port->setColors(&oBlack, &back);
    return;
  }
  if (kind == kMarkerBlock) {
    const oZone box{h - r, v - r, h + r, v + r, 0, 0};
    port->paintZone(&box, &colour);
    return;
  }
  if (kind < kMarkerOctagon || kind > kMarkerDiamond) return;
  port->startDeluxeLine(std::max(size >> 3, 1), &colour, kLineSolid, 1);
  switch (kind) {
    case kMarkerOctagon: {
      // a is half a straight side and k the reach of a slanted one; a + k = r closes the outline.
      // With r = 10, k is 6 and a is 4, so the straight sides are 8 long.
      const int32_t k = 3 * r / 5, a = r - k;
      port->moveTo(h + a, v - r);
      port->lineTo(h - a, v - r);
      port->lineTo(h - a - k, v - r + k);
      port->lineTo(h - a - k, v - r + k + 2 * a);
      port->lineTo(h - a, v + r);
      port->lineTo(h + a, v + r);
      port->lineTo(h + a + k, v - r + k + 2 * a);
      port->lineTo(h + a + k, v - r + k);
      port->lineTo(h + a, v - r);
      break;
    }
    case kMarkerPlus:
      port->moveTo(h + r, v);
      port->lineTo(h + r - s, v);
      port->moveTo(h, v + r);
      port->lineTo(h, v + r - s);
      break;
    case kMarkerCross:
      port->moveTo(h + r, v + r);
      port->lineTo(h + r - s, v + r - s);
      port->moveTo(h + r, v + r - s);
      port->lineTo(h + r - s, v + r);
      break;
    // The closed shapes start from the centre with a pen move to their first corner.
    case kMarkerTriangle:
      port->moveTo(h, v);
      port->move(0, -r);
      port->lineTo(h - r, v - r + s);
      port->lineTo(h - r + s, v - r + s);
      port->lineTo(h, v - r);
      break;
    case kMarkerSquare:
      port->moveTo(h, v);
      port->move(0, -r);
      port->lineTo(h - r, v - r);
      port->lineTo(h - r, v - r + s);
      port->lineTo(h - r + s, v - r + s);
      port->lineTo(h - r + s, v - r);
      port->lineTo(h, v - r);
      break;
    case kMarkerDiamond: {
      const int32_t R = r + r / 2;
      port->moveTo(h, v);
      port->move(0, -R);
      port->lineTo(h - R, v);
      port->lineTo(h, v + R);
      port->lineTo(h + R, v);
      port->lineTo(h, v - R);
      break;
    }
    default: break;
  }
  port->endLine();
}

void PlotScatPlot(DrawContext& dc, Obj** plot) {
  PrepScatPlot(dc, plot);
  const int32_t n = CacheHead(PlotCacheHandle(plot))->n;
  for (int32_t i = 0; i < n; ++i) DrawMarker(dc, plot, i);
}

void PlotCurveDots(DrawContext& dc, Obj** curve) {
  Obj** range = SubObj(curve, 2);
  if (range != nullptr && (*range)->type == oKind::Product && (*range)->count > FirstSubObj(range))
    range = SubObj(range, FirstSubObj(range));
  if (range == nullptr || (*range)->type != oKind::Equal || SubObj(range, 1) == nullptr || (*SubObj(range, 1))->type != oKind::Range)
    ErrorNObj(kErrNoRangeVar, range != nullptr ? range : curve);
  Obj** t = SubObj(range, 0);
  const double a = CalcToReal(SubObj(SubObj(range, 1), 0));
  const double b = CalcToReal(SubObj(SubObj(range, 1), 1));
  const uint8_t resolution = GetGraphResolution(curve);
  // Resolution 2 gives 160 intervals and so 161 markers, both ends included.
  const int32_t n = 80 * resolution;
  const double step = n > 0 ? (b - a) / n : 0;
  // The curve at t = a + (b - a) t / N for t = 0 .. N, as small filled squares.
  Obj** at = NewBin('=', DupObj(t), NewBin('+', NewReal(a), NewBin('*', NewReal(step), DupObj(t))));
  // The variable now counts from 0 to n and is mapped back into a : b: with a = 0, b = 2 and n =
  // 160, the value 80 gives 1. The trees are copies because the temporary plot owns its children.
  Obj** locus = NewBin(')', DupObj(SubObj(curve, 1)), at);
  Obj** ranges = NewBin('=', DupObj(t), NewBin(':', NewInt(0), NewInt(n)));
  Obj** dots = NewScatPlot(locus, ranges, NewInt(2 * std::max(dc.dOne, 1)), resolution);
  // Declared before the encoding, so that the plot and the trees it owns are disposed even when an
  // exception leaves the function there.
  struct Drop {
    Obj** plot;
    ~Drop() { DisposeObj(plot); }
  } drop{dots};
  EncodeObj(locus);
  EncodeObj(ranges);
  ScatterData* d = ScatterRec(dots);
  oInitPopupValue(&d->marker, 222, kMarkerBlock);
  d->colour = CurveRec(curve)->colour;
  PlotScatPlot(dc, dots);
}
