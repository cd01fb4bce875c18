// Curve plots and the curve cache.
#include "graphs/curves.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "algebra/definitions.h"
#include "core/assertion_log.h"
#include "core/effects.h"
#include "core/real_to_int.h"
#include "algebra/constant_linear.h"
#include "expr/error_obj.h"
#include "expr/kinds.h"
#include "expr/obj.h"
#include "expr/predef.h"
#include "expr/range_loop.h"
#include "expr/tree_ops.h"
#include "graphs/graph_records.h"
#include "graphs/scatter.h"
#include "numeric/calculate.h"
#include "typeset/draw_context.h"
#include "typeset/graph_port.h"

namespace {

// Samples an expression along a range into a cache of points and draws them as a polyline. A
// record's position, 0 to 65535, is its fraction of the range; PrecalcCurve calculates the records
// and adds or drops points by how sharply the curve turns on screen. PrepCurve must first load the
// shared work state that the calculating and drawing helpers read, so one curve is handled at a
// time. Refinement replaces the cache handle, which is why callers pass a reference and store the
// result. A family keeps all its members end to end in one cache and draws them through temporary
// caches of their own.
constexpr int32_t kCacheSlack = 8;

// The working state of one curve being prepared or drawn (drawing is single-threaded).
struct CurveWork {
  RangeLoop loop;
  uint8_t linear = 0;
  Obj** vector = nullptr;
  Obj** range = nullptr;
  int32_t resolution = 32;
  std::vector<CurvePoint> out;
  // Outlive the loop, so that StealMinMax can still report the range after drawing.
  double start = 0, end = 0;
};
CurveWork work;
int64_t calculated = 0;

// Leaves room for one record even when n is 0.
int32_t CacheBytes(int32_t n) {
  return static_cast<int32_t>(sizeof(CurveCacheHeader)) + std::max(n, 1) * static_cast<int32_t>(sizeof(CurvePoint));
}

// The parameter value at a position, given to the variable; then the point is calculated.
void ComputeAt(CurvePoint* c) {
  // A point already calculated returns at once and leaves the variable untouched, so redrawing a
  // refined cache costs no evaluation.
  if (c->p.flags & kPointComputed) return;
  const double t = work.loop.start + c->position * work.loop.step;
  work.loop.current = t;
  if (work.loop.var != nullptr) SetTempValue(work.loop.var, t);
  ++calculated;
  CalcToP3D(work.vector, &c->p);
}

// Divides the range into 65535 steps, so position 0 is its start and 65535 its end. Needs
// work.range, and must be matched by EndLoop.
void StartLoop() {
  oTakeABreath();
  work.loop = RangeLoop{};
  work.loop.init(work.range, 65535, 2);
  work.start = work.loop.start;
  work.end = work.loop.start + 65535 * work.loop.step;
}

void EndLoop() { EndRange(&work.loop); }

void AppendBetterPoints(CurvePoint mid, CurvePoint next, int32_t tol);

// Adds a point k eighths of the way from a to b: positions 100 and 180 with k = 5 give (300 + 900)
// >> 3 = 150. Record a must be the last one appended, because AppendBetterPoints measures from
// there; b is left for the caller to append. The recursion ends because each new point lies
// strictly inside a shrinking gap.
void SplitUpSegment(const CurvePoint& a, int32_t k, const CurvePoint& b, int32_t tol) {
  if (std::abs(static_cast<int32_t>(b.position) - static_cast<int32_t>(a.position)) <= 1) return;
  CurvePoint c{};
  c.position = static_cast<uint16_t>((static_cast<int32_t>(a.position) * (8 - k) + k * static_cast<int32_t>(b.position)) >> 3);
  // A gap of two rounds down onto a itself: that point is a's again, and the positions of a
  // curve's records must rise strictly (a family's members are told apart by where they fall).
  if (c.position <= a.position || c.position >= b.position) return;
  c.p.flags = 0;
  ComputeAt(&c);
  oTakeABreath();
  AppendBetterPoints(c, b, tol);
}

// Appends mid (and points between) after the last appended record, so that the turn at mid is
// within tol degrees, plus a bonus for short segments.
void AppendBetterPoints(CurvePoint mid, CurvePoint next, int32_t tol) {
  // A copy, since appending may move the vector's storage.
  const CurvePoint prev = work.out.back();
  if (!(prev.position <= mid.position && mid.position <= next.position))
    _oAssertionFailure(__FILE__, __LINE__, "BackwardsAngle");
  oPoint a{}, b{}, c{};
  const bool pa = P3DToPix(&prev.p, &a, 0);
  const bool pb = P3DToPix(&mid.p, &b, 1);
  const bool pc = P3DToPix(&next.p, &c, 2);
  // A value of 0 or more is the turn in degrees; -2 means that some of the three points have no
  // pixel position, -3 that none has.
  int64_t angle = 0, bonus = 0, len1 = 0, len2 = 0;
  if (!pa) {
    angle = (!pb && !pc) ? -3 : -2;
  } else if (!pb || !pc) {
    angle = -2;
  } else {
    const int64_t d1h = b.h - a.h, d1v = b.v - a.v, d2h = c.h - b.h, d2v = c.v - b.v;
    // Two points on the same pixel have no direction between them, so mid adds nothing and is
    // dropped. This also keeps the divisions below from meeting zero.
    if ((d1h == 0 && d1v == 0) || (d2h == 0 && d2v == 0)) {
      angle = 0;
    } else {
      len1 = std::max(std::llabs(d1h), std::llabs(d1v));
      len2 = std::max(std::llabs(d2h), std::llabs(d2v));
      // Short segments turn sharply through pixel rounding alone: a length of 1 allows 29 degrees
      // more, 10 allows 2, and 30 or more nothing.
      bonus = 29 / std::min(len1, len2);
      const int64_t dot = d1h * d2h + d1v * d2v;
      const int64_t cross = d1h * d2v - d1v * d2h;
      // Approximates the angle without trigonometry, exact at multiples of 45 degrees. Directions
      // (10,0) and (10,10) give 45; (10,0) and (10,5) give 45 * 50 / 100 = 22, where the true
      // angle is 26.6.
      if (std::llabs(cross) >= std::llabs(dot))
        angle = 90 - 45 * dot / std::llabs(cross);
      else if (dot > 0)
        angle = 45 * std::llabs(cross) / dot;
      else
        angle = 180 + 45 * std::llabs(cross) / dot;
    }
  }
  if (angle > tol + bonus) {
    // Both new points are placed near the turn at mid, 5/8 of the way towards it and 3/8 of the
    // way beyond it. Segments of two pixels or less are not split.
    if (len1 > 2) SplitUpSegment(prev, 5, mid, tol);
    work.out.push_back(mid);
    if (len2 > 2) SplitUpSegment(mid, 3, next, tol);
  } else if (angle > 0) {
    work.out.push_back(mid);
  } else if (angle == -2) {
    // Where the curve enters or leaves the drawable part, gaps are halved until they span five
    // positions or fewer, which brings the break close to the true edge.
    if (mid.position - prev.position > 5) SplitUpSegment(prev, 4, mid, tol);
    work.out.push_back(mid);
    if (next.position - mid.position > 5) SplitUpSegment(mid, 4, next, tol);
  }
  // angle 0 or -3: mid is dropped.
}

// Computes every record and refines the cache into a new one; returns the cache to keep.
Obj** PrecalcCurve(Obj** cache) {
  StartLoop();
  struct Ender {
    ~Ender() { EndLoop(); }
  } ender;
  const int32_t n = CacheHead(cache)->n;
  // All records are calculated before refinement, which looks at a point together with both its
  // neighbours.
  for (int32_t i = 0; i < n; ++i) {
    CurvePoint c = CachePoints(cache)[i];
    ComputeAt(&c);
    CachePoints(cache)[i] = c;
    oTakeABreath();
  }
  // The tolerance shrinks with resolution: 32 allows 2 degrees, and above 90 it is 0.
  const int32_t tol = 90 / work.resolution;
  std::vector<CurvePoint> old(CachePoints(cache), CachePoints(cache) + n);
  const uint8_t validity = CacheHead(cache)->validity;
  work.out.clear();
  work.out.reserve(2 * static_cast<size_t>(n) + 2);
  if (n == 0) return cache;
  // Seeds the output, because AppendBetterPoints reads the last appended record.
  work.out.push_back(old[0]);
  if (n > 2) {
    // Refinement would drop the inner points of a straight line, so in 3-D they are copied
    // unchanged.
    const bool keep = GraphNow().threeD && work.linear;
    for (int32_t i = 1; i < n - 1; ++i) {
      if (keep)
        work.out.push_back(old[i]);
      else
        AppendBetterPoints(old[i], old[i + 1], tol);
    }
  } else if (n == 2 && validity != 0) {
    // A valid curve cache of two records was refined to them already: its middle point was
    // calculated then and dropped, and would be again.
    CurvePoint mid{};
    // Probes the middle of a two-point line. The probe is dropped if the line is straight and
    // drawable there; otherwise it stays and starts further splitting.
    mid.position = static_cast<uint16_t>((old[0].position + old[1].position) >> 1);
    ComputeAt(&mid);
    AppendBetterPoints(mid, old[1], tol);
  }
  if (n > 1) work.out.push_back(old[n - 1]);
  const int32_t m = static_cast<int32_t>(work.out.size());
  Obj** fresh = AllocObjHandle(CacheBytes(m));
  CacheHead(fresh)->validity = validity;
  CacheHead(fresh)->n = m;
  memcpy(CachePoints(fresh), work.out.data(), m * sizeof(CurvePoint));
  // The old handle is dead from here on; the caller must store the returned one.
  _DisposeObjHandle(cache);
  return fresh;
}

bool IsPowerOfWindowValue(Obj** b) {
  return b != nullptr && (*b)->type == oKind::Power && (*b)->count >= 2 && SubObj(b, 0) != nullptr &&
         (*SubObj(b, 0))->type == oKind::Integer && SubObj(b, 1) != nullptr && PredefID(SubObj(b, 1)) != 0;
}

// Spaces the positions geometrically over a range 10^a : 10^b that spans two decades or more.
void Respace(Obj** cache) {
  // The range is an equation, so child 1 is its right side, the bounds.
  Obj** bounds = SubObj(work.range, 1);
  if (bounds == nullptr || (*bounds)->type != oKind::Range || !IsPowerOfWindowValue(SubObj(bounds, 0)) ||
      !IsPowerOfWindowValue(SubObj(bounds, 1)))
    return;
  RangeLoop loop;
  loop.init(work.range, 65535, 2);
  const double start = loop.start, end = loop.start + 65535 * loop.step;
  EndRange(&loop);
  // The negated form also rejects bounds that are NaN.
  if (!(start > 0 && end > 0 && end / start >= 100)) return;
  const int32_t n = CacheHead(cache)->n;
  if (n < 2) return;
  // Gives neighbouring records a constant ratio of values. From 1 to 10000 with 5 records, the
  // values 1, 10, 100, 1000, 10000 fall at positions 0, 59, 649, 6548 and 65535.
  const double k = std::log(end / start) / (n - 1);
  const double c = start * 65535 / (end - start);
  int32_t previous = -1;
  for (int32_t i = 0; i < n; ++i) {
    int32_t p = oRealToInt32(std::floor((std::exp(i * k) - 1) * c + 0.5));
    // Near the start several records can round to one position; each is pushed at least one past
    // the previous, until the top of the range.
    p = std::clamp(std::max(p, previous + 1), 0, 65535);
    CachePoints(cache)[i].position = static_cast<uint16_t>(p);
    previous = p;
  }
}

bool KnowableLeft(Obj** range) {
  return range != nullptr && (*range)->type == oKind::Equal && (*range)->count >= 2 && SubObj(range, 0) != nullptr &&
         IsKnowable(SubObj(range, 0));
}

// Draws the records as polylines, lifting the pen at points without a position; true when
// some point had none.
bool DrawAllSegments(DrawContext& dc, Obj** cache) {
  // Leaves starting and ending the line to the caller. Without a port the points are still
  // calculated, and missing ones reported.
  StartLoop();
  struct Ender {
    ~Ender() { EndLoop(); }
  } ender;
  bool broke = true, missing = false;
  oGraphPort* port = dc.DrawPort;
  const int32_t n = CacheHead(cache)->n;
  for (int32_t i = 0; i < n; ++i) {
    CurvePoint c = CachePoints(cache)[i];
    ComputeAt(&c);
    CachePoints(cache)[i] = c;
    oPoint pt{};
    if (!P3DToPix(&c.p, &pt, 0)) {
      broke = missing = true;
      continue;
    }
    if (port == nullptr) continue;
    if (broke) {
      port->moveTo(pt.h, pt.v);
      broke = false;
    } else {
      port->lineTo(pt.h, pt.v);
    }
  }
  return missing;
}

}  // namespace

int64_t CurvePointsCalculated() { return calculated; }

Obj** NewCurveCache(int32_t n) {
  Obj** c = AllocObjHandle(CacheBytes(n + kCacheSlack));
  memset(*c, 0, sizeof(CurveCacheHeader));
  CacheHead(c)->n = n;
  InvalLCache(c);
  return c;
}

// Never shrinks the block, and does not set up the records it gains, so InvalLCache has to follow.
void ResizeCurveCache(Obj** cache, int32_t n) {
  if (_GetObjHandleSize(cache) < CacheBytes(n)) _ResizeObjHandle(cache, CacheBytes(n), CacheBytes(kCacheSlack));
  CacheHead(cache)->n = n;
}

void InvalLCache(Obj** cache) {
  CurveCacheHeader* h = CacheHead(cache);
  h->validity = kCacheInvalid;
  const int32_t n = h->n;
  // Shifts some inner points by an eighth of the spacing, since even steps could keep pace with a
  // periodic function and miss its shape. Five records land at 0, 18430, 32767, 51198 and 65535;
  // the two ends stay exact.
  int32_t jitter = n > 1 ? (65535 / (n - 1)) / 8 : 8191;
  if (jitter < 1) jitter = 1;
  CurvePoint* pts = CachePoints(cache);
  for (int32_t i = 0; i < n; ++i) {
    CurvePoint& c = pts[i];
    if (n > 1) {
      int32_t pos = static_cast<int32_t>(static_cast<int64_t>(i) * 65535 / (n - 1));
      if (i > 0 && i < n - 1 && (i % 3 == 1 || i == n - 2)) pos += (i & 1) ? jitter : -jitter;
      c.position = static_cast<uint16_t>(pos);
    }
    c.p.flags &= 0xF0;
    c.p.x = c.p.y = c.p.z = kSFixedNone;
  }
}

// Thins a curve when the resolution drops, keeping each member's ends and its odd offsets: seven
// records keep 0, 1, 3, 5 and 6. For a rise nothing is done here, as the next PrepCurve refines
// the same records with a smaller tolerance. Straight lines are returned as they are.
Obj** ResolveCurve(Obj** cache, int32_t direction, Obj**) {
  if (cache == nullptr || CacheHead(cache)->validity == 1 || direction >= 0) return cache;
  // Thinned member by member, so that each member of a family keeps its own ends.
  std::vector<CurvePoint> kept;
  for (const auto& [first, end] : CurveMemberSpans(cache))
    for (int32_t i = first; i < end; ++i)
      if (i == first || i == end - 1 || ((i - first) & 1)) kept.push_back(CachePoints(cache)[i]);
  const int32_t m = static_cast<int32_t>(kept.size());
  Obj** fresh = AllocObjHandle(CacheBytes(m));
  CacheHead(fresh)->validity = CacheHead(cache)->validity;
  CacheHead(fresh)->n = m;
  if (m > 0) memcpy(CachePoints(fresh), kept.data(), m * sizeof(CurvePoint));
  _DisposeObjHandle(cache);
  return fresh;
}

void ResolveCurvePlot(Obj** plot, int32_t direction) {
  SetPlotCacheHandle(plot, ResolveCurve(PlotCacheHandle(plot), direction, plot));
}

Obj** NewCurvePlot(Obj** expr, Obj** range, uint8_t resolution) {
  Obj** p = NewObj('L', RecordExtra('L', 3, sizeof(CurveData)));
  (*p)->count = 3;
  SetPlotCacheHandle(p, NewCurveCache(3 << std::min<int32_t>(resolution, 12)));
  SetObj(p, 1, expr);
  SetObj(p, 2, range);
  CurveData* d = CurveRec(p);
  SetPopupItem(&d->style, kMenuLineStyle, 1);
  SetPopupItem(&d->colourPopup, kMenuColour, 4);
  d->colour = oColor{0, 0, 0, 255};
  for (LineStart& l : d->lines) l.offset = -1;
  return p;
}

// A valid cache keeps its records, and its validity tells a straight line (1) from a curve (0).
// Otherwise the expression is tested for linearity, and the cache is resized and laid out afresh
// before calculation.
void PrepCurve(Obj*** cacheRef, Obj** expr, Obj** range, uint8_t) {
  Obj** cache = *cacheRef;
  // Stored in the caller's variable before any calculation, so the caller holds the new cache even
  // if that fails.
  if (cache == nullptr) cache = NewCurveCache(2);
  *cacheRef = cache;
  work.resolution = 1 << std::min<int32_t>(GetGraphResolution(expr), 12);
  work.vector = expr;
  work.range = range;
  if (!KnowableLeft(range)) ErrorNObj(kErrNoRangeVar, range);
  const uint8_t validity = CacheHead(cache)->validity;
  if (validity == 0 || validity == 1) {
    work.linear = validity;
  } else {
    Obj** var = GetRangeVar(range);
    work.linear = var != nullptr && IsLinear(expr, var) ? 1 : 0;
    if (work.linear) {
      // A straight line needs just its two ends in 2-D; in 3-D a resolution of 32 gives 18
      // records.
      ResizeCurveCache(cache, GraphNow().threeD ? work.resolution / 2 + 2 : 2);
    } else {
      ResizeCurveCache(cache, 4 * work.resolution);
    }
    // Order matters: this marks the cache invalid and spaces it evenly, so the validity must be
    // set after it, and so must Respace's own positions.
    InvalLCache(cache);
    CacheHead(cache)->validity = work.linear;
    if (!work.linear) Respace(cache);
  }
  cache = PrecalcCurve(cache);
  *cacheRef = cache;
}

void gStartCurve(DrawContext& dc, const oColor* colour, int32_t style) {
  oGraphPort* port = dc.DrawPort;
  if (port == nullptr) return;
  // Widths are kept at 1 or more, so a coarse device still shows a line.
  const int32_t half = std::max(dc.dHalf, 1), one = std::max(dc.dOne, 1);
  const int32_t quarter = std::max(dc.dQuarter, 1);
  int32_t width = half;
  oLineStyle line = kLineSolid;
  switch (style) {
    case 1: break;
    case 2: width = 2 * half; break;
    case 3: line = kLineDotted; break;
    case 4: line = kLineDashed; break;
    case 5:
      // At half width 1 the line cannot get thinner, so a sparser pattern sets this style apart;
      // at 4 it becomes a dotted line of width 2.
      width = half <= 1 ? half : (half + 1) / 2;
      line = half <= 1 ? kLineSparse : kLineDotted;
      break;
    case 6: line = half == one ? kLineDotted : kLineSolid; break;
    case 7: width = quarter; break;
    case 8: width = 4 * half; break;
    case 9: width = 2 * half; break;
    default: _oAssertionFailure(__FILE__, __LINE__, "gStartCurve"); return;
  }
  port->startDeluxeLine(width, colour, line, 1);
}

void PlotCurve(DrawContext& dc, Obj*** cacheRef, Obj** expr, Obj** range, uint8_t flag, const oColor* colour, int32_t style) {
  PrepCurve(cacheRef, expr, range, flag);
  gStartCurve(dc, colour, style);
  Obj** cache = *cacheRef;
  // A straight line is tried first with its few records. If a point has no pixel position, the
  // cache becomes an ordinary curve for good, and later drawings start from the sampled records.
  if (work.linear) {
    if (!DrawAllSegments(dc, cache)) {
      if (dc.DrawPort) dc.DrawPort->endLine();
      return;
    }
    // The straight line leaves the drawable part: sample it as a curve toward the edge.
    ResizeCurveCache(cache, 4 * work.resolution);
    InvalLCache(cache);
    CacheHead(cache)->validity = 0;
    work.linear = 0;
    cache = PrecalcCurve(cache);
    *cacheRef = cache;
    // Closes the line begun by the first attempt, so the second pass starts with a fresh pen.
    if (dc.DrawPort) {
      dc.DrawPort->endLine();
      gStartCurve(dc, colour, style);
    }
  }
  DrawAllSegments(dc, cache);
  if (dc.DrawPort) dc.DrawPort->endLine();
}

void PlotCurvePlot(DrawContext& dc, Obj** plot) {
  const CurveData d = *CurveRec(plot);
  Obj** range = SubObj(plot, 2);
  if (IsCurveFamily(range)) {
    if (d.style.value == 9) {
      ForEachFamilyValue(plot, [&](int32_t) { PlotCurveDots(dc, plot); });
      return;
    }
    Obj** line = FamilyCurveRange(range);
    ForEachFamilyMember(plot, [&](int32_t, Obj*** cache) { PlotCurve(dc, cache, SubObj(plot, 1), line, 1, &d.colour, d.style.value); });
    return;
  }
  if (d.style.value == 9) {
    PlotCurveDots(dc, plot);
    return;
  }
  Obj** cache = PlotCacheHandle(plot);
  // PlotCurve may dispose of the plot's cache and make another, so the current handle goes back
  // into the plot on every exit, including a failure.
  struct Store {
    Obj** plot;
    Obj*** cache;
    ~Store() { SetPlotCacheHandle(plot, *cache); }
  } store{plot, &cache};
  PlotCurve(dc, &cache, SubObj(plot, 1), range, 1, &d.colour, d.style.value);
}

namespace {

// The expression inside any parentheses: a range read from a file keeps the parentheses it was
// written with until the graph is compiled.
Obj** InsideParens(Obj** e) {
  while (e != nullptr && (*e)->type == oKind::Parens && (*e)->count > FirstSubObj(e)) e = SubObj(e, FirstSubObj(e));
  return e;
}

}  // namespace

// Accepts a product of exactly two equations, with or without parentheses. The first is the
// curve's own range, the second gives the members' values.
bool IsCurveFamily(Obj** range) {
  range = InsideParens(range);
  if (range == nullptr || (*range)->type != oKind::Product) return false;
  const int32_t first = FirstSubObj(range);
  if ((*range)->count - first != 2) return false;
  for (int32_t i = first; i < first + 2; ++i) {
    Obj** e = InsideParens(SubObj(range, i));
    if (e == nullptr || (*e)->type != oKind::Equal) return false;
  }
  return true;
}

// Call this and FamilyMemberRange only on a range that IsCurveFamily accepts, as neither checks
// for null.
Obj** FamilyCurveRange(Obj** range) {
  range = InsideParens(range);
  return InsideParens(SubObj(range, FirstSubObj(range)));
}
Obj** FamilyMemberRange(Obj** range) {
  range = InsideParens(range);
  return InsideParens(SubObj(range, FirstSubObj(range) + 1));
}

// Resolution 5 gives 30 members. At least two are needed, because ForEachFamilyValue divides the
// range into one interval fewer.
int32_t CurveFamilyMembers(uint8_t resolution) { return std::max(2, 6 * static_cast<int32_t>(resolution)); }

// Spans are half open: positions 0, 30000, 65535, 0, 65535 give (0, 3) and (3, 5).
std::vector<std::pair<int32_t, int32_t>> CurveMemberSpans(Obj** cache) {
  std::vector<std::pair<int32_t, int32_t>> spans;
  if (cache == nullptr) return spans;
  const int32_t n = CacheHead(cache)->n;
  int32_t first = 0;
  // A member's positions rise strictly (refinement splits only gaps of two or more); the next
  // member starts again from position 0.
  for (int32_t i = 1; i < n; ++i)
    if (CachePoints(cache)[i].position <= CachePoints(cache)[i - 1].position) {
      spans.emplace_back(first, i);
      first = i;
    }
  if (n > 0) spans.emplace_back(first, n);
  return spans;
}

void ForEachFamilyValue(Obj** plot, const std::function<void(int32_t member)>& fn) {
  Obj** values = FamilyMemberRange(SubObj(plot, 2));
  if (!KnowableLeft(values)) ErrorNObj(kErrNoRangeVar, values);
  const int32_t m = CurveFamilyMembers(GetGraphResolution(plot));
  RangeLoop s;
  struct End {
    RangeLoop* loop;
    ~End() { EndRange(loop); }
  } end{&s};
  // m values from the range's start to its end, both ends included.
  s.init(values, m - 1, 2);
  for (int32_t j = 0; j < m; ++j) {
    // The last value is taken from the range's end directly, so round-off in the multiplication
    // cannot miss it.
    PutRange(&s, j == m - 1 ? s.end : s.start + j * s.step);
    fn(j);
  }
}

// Cuts the stored cache into members, lends fn a separate cache for each, and joins the results
// into a new one. The plot keeps its old cache until that is complete, so a failure on the way
// leaves it intact.
void ForEachFamilyMember(Obj** plot, const std::function<void(int32_t member, Obj*** cacheRef)>& fn) {
  Obj** old = PlotCacheHandle(plot);
  const int32_t m = CurveFamilyMembers(GetGraphResolution(plot));
  std::vector<std::pair<int32_t, int32_t>> spans;
  if (old != nullptr && CacheHead(old)->validity != kCacheInvalid) spans = CurveMemberSpans(old);
  // A different count means that the stored records belong to another number of members, so every
  // member starts again.
  const bool reuse = static_cast<int32_t>(spans.size()) == m;
  // The members share one validity: straight lines (1) when every member stayed one, else
  // curves (0), which a straight member's records also are.
  const uint8_t validity = reuse ? CacheHead(old)->validity : 0;
  bool allLinear = true;
  std::vector<CurvePoint> all;
  ForEachFamilyValue(plot, [&](int32_t j) {
    Obj** member = nullptr;
    if (reuse) {
      const int32_t n = spans[j].second - spans[j].first;
      member = AllocObjHandle(CacheBytes(n));
      CacheHead(member)->validity = validity;
      CacheHead(member)->n = n;
      memcpy(CachePoints(member), CachePoints(old) + spans[j].first, n * sizeof(CurvePoint));
    } else {
      // A new cache is marked invalid, so PrepCurve picks its size and layout.
      member = NewCurveCache(2);
    }
    // Holds the address of the variable, not the handle, so it frees whichever cache fn left
    // there.
    struct Drop {
      Obj*** cache;
      ~Drop() {
        if (*cache != nullptr) _DisposeObjHandle(*cache);
      }
    } drop{&member};
    fn(j, &member);
    allLinear = allLinear && CacheHead(member)->validity == 1;
    all.insert(all.end(), CachePoints(member), CachePoints(member) + CacheHead(member)->n);
  });
  const int32_t n = static_cast<int32_t>(all.size());
  Obj** fresh = AllocObjHandle(CacheBytes(n));
  CacheHead(fresh)->validity = allLinear ? 1 : 0;
  CacheHead(fresh)->n = n;
  if (n > 0) memcpy(CachePoints(fresh), all.data(), n * sizeof(CurvePoint));
  SetPlotCacheHandle(plot, fresh);
  if (old != nullptr) _DisposeObjHandle(old);
}

// Reports the range of the curve prepared last, so call it before another one is prepared.
void StealMinMax(double* start, double* end) {
  *start = work.start;
  *end = work.end;
}
