// Field plots.
#include "graphs/fields.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "core/effects.h"
#include "core/errors.h"
#include "expr/constructors.h"
#include "expr/leaves.h"
#include "expr/obj.h"
#include "expr/tree_ops.h"
#include "graphs/curves.h"
#include "graphs/graph_records.h"
#include "graphs/projection.h"
#include "graphs/scatter.h"
#include "notebook/notebook.h"
#include "notebook/selection.h"
#include "notebook/session.h"
#include "numeric/calculate.h"
#include "platform/popup_menu.h"
#include "typeset/draw_context.h"
#include "typeset/graph_port.h"

// Builds field plots and turns them into arrows on the page. Preparation makes two passes: the
// range iteration calls back once per grid point, storing the base and tip in the plot's curve
// cache and the raw vector in the shared work record; a second pass then squeezes the components
// into bytes relative to the field's typical magnitude. Drawing needs the cache, the plot's
// settings and the current graph but not the work record, so arrows can be drawn singly and in
// another order, though only after a preparation. The work record serves one field at a time.
const int32_t kFieldPlotIcon[3] = {15520, 15504, 15488};

namespace {

// TypicalMagnitude wants at most six components and each slot in use stands for at least one, so
// five full slots leave it at most one short.
constexpr int32_t kMaxExps = 5;

// The field being prepared (one at a time: drawing is single-threaded).
struct FieldWork {
  Obj** location = nullptr;
  Obj** arrow = nullptr;
  // Indexed like the cache's points; the unscaled vectors wait here because the scale is known
  // only after the last arrow.
  std::vector<double> xxx, yyy, zzz;
  int32_t topExps[kMaxExps] = {};
  int32_t freqExps[kMaxExps] = {};
  int32_t nExps = 0;
  double largest = 0;  // the largest finite magnitude met
  double typical = 1;
};
FieldWork fw;

// ceil(v / 2) on integers.
int64_t CeilHalf(int64_t v) { return (v + 1) >> 1; }

// Keeps the largest distinct binary exponents in descending order, each with its count. frexp puts
// the magnitude in [0.5, 1) times 2 to the e, so 5 and 7 both count under e = 3. Zeros, tiny
// values and NaN fail the first test and leave no trace.
void CountExponent(double c) {
  if (!(std::fabs(c) >= 1e-100)) return;
  if (std::isfinite(c)) fw.largest = std::max(fw.largest, std::fabs(c));
  int e = 0;
  std::frexp(std::fabs(c), &e);
  for (int32_t j = 0; j < fw.nExps; ++j) {
    if (e == fw.topExps[j]) {
      ++fw.freqExps[j];
      return;
    }
    if (e > fw.topExps[j]) {
      // When the table is full the smallest exponent drops out. It can't be needed again, because
      // five larger ones are then already held, so the final table doesn't depend on the order of
      // the arrows.
      const int32_t last = std::min(fw.nExps, kMaxExps - 1);
      for (int32_t m = last; m > j; --m) {
        fw.topExps[m] = fw.topExps[m - 1];
        fw.freqExps[m] = fw.freqExps[m - 1];
      }
      fw.topExps[j] = e;
      fw.freqExps[j] = 1;
      if (fw.nExps < kMaxExps) ++fw.nExps;
      return;
    }
  }
  if (fw.nExps < kMaxExps) {
    fw.topExps[fw.nExps] = e;
    fw.freqExps[fw.nExps] = 1;
    ++fw.nExps;
  }
}

// The typical magnitude: leaving out the k largest components, 2 to the mean exponent of the
// next k. With fewer than 16 arrows (k = 0) it is the largest magnitude met; when fewer
// components were recorded than the walk needs, the mean is over those it reached.
double TypicalMagnitude(int32_t n) {
  // 16 to 31 arrows give k = 1, 32 to 47 give 2, and 48 or more give 3. With 40 arrows and
  // exponents 5 (once) and 3 (four times), the walk is 5, 3, 3, 3; the first two are left out and
  // the mean 3 gives a typical magnitude of 8.
  const int32_t k = std::min(n >> 4, 3);
  if (k == 0) return fw.largest > 0 ? fw.largest : 1.0;
  std::vector<int32_t> walk;
  for (int32_t j = 0; j < fw.nExps && static_cast<int32_t>(walk.size()) < 2 * k; ++j)
    for (int32_t c = 0; c < fw.freqExps[j] && static_cast<int32_t>(walk.size()) < 2 * k; ++c) walk.push_back(fw.topExps[j]);
  if (walk.empty()) return 1.0;
  size_t from = static_cast<size_t>(k);
  if (walk.size() <= from) from = 0;
  double sum = 0;
  for (size_t j = from; j < walk.size(); ++j) sum += walk[j];
  return std::exp(sum * 0.693147180559945 / static_cast<double>(walk.size() - from));
}

// Maps -typical..typical onto 1..255 with 128 for zero, clamping larger components; 0 is kept free
// to mark a value that isn't finite. Half the typical magnitude gives 63.5, cut to 63, hence 191.
uint8_t ArrowCode(double c, double typical) {
  if (!std::isfinite(c)) return 0;
  const double r = std::clamp(c / typical, -1.0, 1.0);
  return static_cast<uint8_t>(static_cast<int32_t>(r * 127) + 128);
}

// Inside any parentheses.
Obj** Bare(Obj** e) {
  while (e != nullptr && (*e)->type == oKind::Parens && (*e)->count > FirstSubObj(e)) e = SubObj(e, FirstSubObj(e));
  return e;
}

// Components of a list written (a, b) or {a, b}; 0 for anything else.
int32_t Components(Obj** e) {
  e = Bare(e);
  if (e == nullptr || ((*e)->type != oKind::Matrix && (*e)->type != oKind::OldList)) return 0;
  return (*e)->count - FirstSubObj(e);
}

// Accepts one minus sign, with parentheses inside or outside it, so -(3) passes but a doubly
// negated number doesn't.
bool IsNumber(Obj** e) {
  e = Bare(e);
  if (e == nullptr) return false;
  if ((*e)->type == oKind::Negate && (*e)->count >= 1) e = Bare(SubObj(e, FirstSubObj(e)));
  return e != nullptr && ((*e)->type == oKind::Integer || (*e)->type == oKind::Real);
}

// The selection's constant vector of dims numbers: its equation's right side.
bool SelectionIsConstantVector(int32_t dims) {
  const Sel* sel = WorkingSel();
  if (sel == nullptr || sel[0].obj == nullptr) return false;
  Obj** e = Bare(sel[0].obj);
  // A selected object that isn't itself an equation may still hold one as its first child; nothing
  // deeper is searched.
  if ((*e)->type != oKind::Equal) {
    const int32_t first = FirstSubObj(e);
    e = (*e)->count > first ? Bare(SubObj(e, first)) : nullptr;
  }
  if (e == nullptr || (*e)->type != oKind::Equal || (*e)->count < 2) return false;
  Obj** right = Bare(SubObj(e, 1));
  // A longer list also passes, and only its first dims entries have to be numbers.
  if (Components(right) < dims) return false;
  const int32_t first = FirstSubObj(right);
  for (int32_t i = 0; i < dims; ++i)
    if (!IsNumber(SubObj(right, first + i))) return false;
  return true;
}

Obj** ZeroVector(int32_t dims) {
  Obj** m = NewMatrix(1, dims);
  for (int32_t i = 0; i < dims; ++i) SetObj(m, FirstSubObj(m) + i, NewInt(0));
  return m;
}

}  // namespace

Obj** NewFieldP(Obj** location, Obj** field, Obj** ranges, uint8_t resolution) {
  Obj** p = NewObj('F', RecordExtra('F', 4, sizeof(FieldData)));
  (*p)->count = 4;
  // The resolution doubles the cache's size per step, from 3 at 0 up to 12288 at 12, where the
  // shift is capped.
  SetPlotCacheHandle(p, NewCurveCache(3 << std::min<int32_t>(resolution, 12)));
  // Must be settled before the location is disposed of below, since its component count may be
  // what makes the plot three-dimensional.
  const int32_t dims = std::max(Components(location), Components(field)) == 3 ? 3 : 2;
  int32_t length = 2;
  if (SelectionIsConstantVector(dims)) {
    // The plot owns its arguments, so the two being replaced are released here; the field
    // expression itself is kept.
    DisposeObj(location);
    DisposeObj(ranges);
    location = ZeroVector(dims);
    ranges = NewUnk();
    length = kFieldTrueSize;
  }
  SetObj(p, 1, location);
  SetObj(p, 2, field);
  SetObj(p, 3, ranges);
  FieldData* d = FieldRec(p);
  oInitPopupValue(&d->style, kMenuFieldStyle, 1);
  oInitPopupValue(&d->heads, kMenuFieldHeads, 1);
  oInitPopupValue(&d->density, kMenuFieldDensity, 3);
  oInitPopupValue(&d->length, kMenuFieldLength, length);
  // The first colour of the plot-colour table; a new graph's builder varies it by its count of
  // field plots.
  d->colour = oColor{0, 0, 0, 255};
  SetColorPopup(&d->colour, &d->colourPopup);
  for (LineStart& l : d->lines) l.offset = -1;
  return p;
}

// Called back by IterateMultiRange for grid point i, with the arrays already sized by PrepFieldP.
// It also feeds the exponent statistics, so the byte codes can't be made here: the scale would
// still be changing.
void PrepOneArrow(Obj** cache, int32_t i) {
  // The base and the tip (location + field) from the calculated values.
  const bool threeD = GraphNow().threeD != 0;
  const size_t at = static_cast<size_t>(i);
  double lx = 0, ly = 0, lz = 0;
  if (threeD) {
    CalcTo3Vector(fw.location, lx, ly, lz);
    CalcTo3Vector(fw.arrow, fw.xxx[at], fw.yyy[at], fw.zzz[at]);
  } else {
    CalcTo2Vector(fw.location, lx, ly);
    CalcTo2Vector(fw.arrow, fw.xxx[at], fw.yyy[at]);
  }
  Point3D tip{};
  // In 2-D, lz and the zzz entry are both still 0, so one call serves both cases.
  ValuesToP3D(lx + fw.xxx[at], ly + fw.yyy[at], lz + fw.zzz[at], &tip);
  Point3D base = CachePoints(cache)[i].p;
  ValuesToP3D(lx, ly, lz, &base);
  // The tip travels in the same cache point as the base, which lets true-size drawing work without
  // evaluating the field again.
  base.tipX = tip.x;
  base.tipY = tip.y;
  base.tipZ = tip.z;
  CachePoints(cache)[i].p = base;
  CountExponent(fw.xxx[at]);
  CountExponent(fw.yyy[at]);
  if (threeD) CountExponent(fw.zzz[at]);
  oTakeABreath();
}

void PrepFieldP(DrawContext&, Obj** plot) {
  fw.location = SubObj(plot, 1);
  fw.arrow = SubObj(plot, 2);
  // Only registers the ranges and the callback; the arrows are calculated in IterateMultiRange,
  // after the increment is set and the arrays have their size.
  PrepMultiRange(SubObj(plot, 3), PrepOneArrow);
  const int32_t density = FieldRec(plot)->density.value;
  // Each density step halves the spacing: a span of 8 over two ranges at density 3 gives 8 * 2 *
  // 0.5 / 8 = 1, and at density 4 gives 0.5.
  const double d = GetMultiRangeSpan() * GetMultiRangeDimensions() * 0.5 / std::ldexp(1.0, density);
  SetMultiRangeIncrement(plot, d, 'f');
  const int32_t n = GetMultiRangeCount();
  // A point that the iteration never fills keeps NAN, gets code 0 and is skipped by DrawArrow. The
  // z values start at 0 instead, because 2-D fields leave them alone and still add them.
  fw.xxx.assign(static_cast<size_t>(n), NAN);
  fw.yyy.assign(static_cast<size_t>(n), NAN);
  fw.zzz.assign(static_cast<size_t>(n), 0.0);
  fw.nExps = 0;
  fw.largest = 0;
  struct Free {
    // Empties the arrays however the function is left, an exception during the iteration included.
    ~Free() {
      fw.xxx = {};
      fw.yyy = {};
      fw.zzz = {};
    }
  } release;
  IterateMultiRange();
  fw.typical = TypicalMagnitude(n);
  Obj** cache = PlotCacheHandle(plot);
  const bool threeD = GraphNow().threeD != 0;
  for (int32_t i = 0; i < n; ++i) {
    Point3D& p = CachePoints(cache)[i].p;
    const size_t at = static_cast<size_t>(i);
    p.red = ArrowCode(fw.xxx[at], fw.typical);
    p.green = ArrowCode(fw.yyy[at], fw.typical);
    // 128 is the code of a zero component, so a 2-D arrow has no z part.
    p.blue = threeD ? ArrowCode(fw.zzz[at], fw.typical) : 128;
  }
}

double FieldTypicalMagnitude() { return fw.typical; }

void DrawArrow(DrawContext& dc, Obj** plot, int32_t i) {
  oGraphPort* port = dc.DrawPort;
  Obj** cache = PlotCacheHandle(plot);
  if (port == nullptr || cache == nullptr || i < 0 || i >= CacheHead(cache)->n) return;
  const Point3D p = CachePoints(cache)[i].p;
  const FieldData d = *FieldRec(plot);
  const CurrentGraph& g = GraphNow();
  const bool threeD = g.threeD != 0;
  const bool trueSize = d.length.value == kFieldTrueSize;
  oPoint pix0{}, pix1{};
  if (!P3DToPix(&p, &pix0, 0)) return;
  if (trueSize) {
    if (p.tipX == kSFixedNone || p.tipY == kSFixedNone || p.tipZ == kSFixedNone) return;
    Point3D tip{};
    tip.x = p.tipX;
    tip.y = p.tipY;
    tip.z = p.tipZ;
    if (!P3DToPix(&tip, &pix1, 0)) return;
    Point3D origin{};
    oPoint o{};
    if (!P3DToPix(&origin, &o, 0)) return;
  }
  // Code 0 marks a component that wasn't finite; the arrow has no usable direction and is left
  // out.
  if (p.red == 0 || p.green == 0 || (threeD && p.blue == 0)) return;
  int64_t ax = p.red - 128, ay = p.green - 128, az = threeD ? p.blue - 128 : 0;
  if (d.style.value & kFieldNormalised) {
    // Estimates the vector's length without a square root: 11/16 stands near 1/sqrt(2) and 37/64
    // near 1/sqrt(3). In 2-D, (100, 100) gives L = 137 and becomes (46, 46). The 3-D estimate is
    // halved, so its components come out about twice as large. L = 0 leaves the vector as it is.
    const int64_t X = std::llabs(ax), Y = std::llabs(ay), Z = std::llabs(az);
    int64_t L;
    if (threeD)
      L = std::max({X, Y, Z, (X + Y) * 11 / 16, (X + Z) * 11 / 16, (Z + Y) * 11 / 16, (X + Y + Z) * 37 / 64}) / 2;
    else
      L = std::max({X, Y, (X + Y) * 11 / 16});
    if (L != 0) {
      ax = ax * 64 / L;
      ay = ay * 64 / L;
      az = az * 64 / L;
    }
  }
  int32_t width, shift;
  if (trueSize) {
    width = dc.dTwo;
    shift = 3;
  } else {
    // A step up in density halves the arrow just as it halves the grid spacing, so the arrows keep
    // their proportion to the gaps; a step up in length doubles it.
    shift = 5 - d.length.value + d.density.value;
    width = d.density.value < 4 ? dc.dOne : dc.dHalf;
  }
  width = std::max(width, 1);
  const int64_t S = port->sixteenPoints;
  int64_t dx, dy;
  if (threeD) {
    const auto part = [](SFixed m, int64_t a) { return static_cast<int64_t>(MultSFixed(m, static_cast<SFixed>(a))); };
    // Only the first two rows of the matrix are needed, for across and down. The base's position
    // doesn't enter, so equal vectors give equal arrows all over the graph.
    const int64_t X = part(g.sfm[0], ax) + part(g.sfm[1], ay) + part(g.sfm[2], az);
    const int64_t Y = part(g.sfm[3], ax) + part(g.sfm[4], ay) + part(g.sfm[5], az);
    // 64-bit: X * S * 49152 passes 32 bits already at S = 267.
    const int64_t den = g.xydenom != 0 ? g.xydenom : 1;
    dx = CeilHalf((X * S * 49152 / den) >> shift);
    dy = CeilHalf((Y * S * 49152 / den) >> shift);
  } else {
    dx = CeilHalf((ax * S) >> shift);
    // Device units grow downward, hence the sign; in the 3-D branch the matrix supplies it.
    dy = -CeilHalf((ay * S) >> shift);
  }
  const oColor colour = d.colour;
  port->startDeluxeLine(width, &colour, kLineSolid, 1);
  if (d.style.value & kFieldCentred) {
    // The base is the middle here, so the shaft runs from -d to +d and is twice as long as one
    // starting at its base.
    port->moveTo(static_cast<int32_t>(pix0.h - dx), static_cast<int32_t>(pix0.v - dy));
    port->line(static_cast<int32_t>(2 * dx), static_cast<int32_t>(2 * dy));
  } else {
    port->moveTo(pix0.h, pix0.v);
    if (trueSize)
      port->lineTo(pix1.h, pix1.v);
    else
      port->line(static_cast<int32_t>(dx), static_cast<int32_t>(dy));
  }
  if (d.heads.value != 0) {
    int64_t hx, hy, qx, qy;
    if (!trueSize) {
      hx = CeilHalf(dx);
      hy = CeilHalf(dy);
    } else {
      const int64_t W = std::max(g.vbounds.right - g.vbounds.left, 1), H = std::max(g.vbounds.bottom - g.vbounds.top, 1);
      const int64_t Dh = pix1.h - pix0.h, Dv = pix1.v - pix0.v;
      // For arrows under half the frame the head is a third of the arrow. Beyond that the divisor
      // grows with the length: 600 units across a frame 800 wide give f = 6 and a head of 100, so
      // long arrows don't get huge heads.
      int64_t f = std::max(std::llabs(Dv * 8 / H), std::llabs(Dh * 8 / W));
      if (f < 4) f = 3;
      hx = Dh / f;
      hy = Dv / f;
      qx = CeilHalf(hx);
      qy = CeilHalf(hy);
      if (std::llabs(qx) > W / 8 || std::llabs(qy) > H / 8) {
        hx = CeilHalf(hx);
        hy = CeilHalf(hy);
      }
    }
    qx = CeilHalf(hx);
    qy = CeilHalf(hy);
    // Relies on the pen standing at the tip. It steps back by h and sideways by q, draws to the
    // tip, then draws the other barb. For dx = 40, dy = 0 the moves are (-20, 10), (20, -10) and
    // (-20, -10).
    port->move(static_cast<int32_t>(-qy - hx), static_cast<int32_t>(qx - hy));
    port->line(static_cast<int32_t>(hx + qy), static_cast<int32_t>(hy - qx));
    port->line(static_cast<int32_t>(qy - hx), static_cast<int32_t>(-qx - hy));
  }
  port->endLine();
}

// Draws in grid order with no regard to depth; the count is read after the preparation, which sets
// up the grid.
void PlotFieldP(DrawContext& dc, Obj** plot) {
  PrepFieldP(dc, plot);
  const int32_t n = CacheHead(PlotCacheHandle(plot))->n;
  for (int32_t i = 0; i < n; ++i) DrawArrow(dc, plot, i);
}
