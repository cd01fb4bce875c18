// Graph bounds and limits.
#include "graphs/limits.h"

#include <cmath>

#include "algebra/definitions.h"
#include "core/real_to_int.h"
#include "core/special_reals.h"
#include "expr/error_obj.h"
#include "expr/obj.h"
#include "expr/range_loop.h"
#include "graphs/graph_draw.h"
#include "graphs/graph_records.h"
#include "graphs/projection.h"
#include "numeric/calculate.h"
#include "platform/popup_values.h"
#include "typeset/display_metrics.h"
#include "typeset/graph_port.h"

// Turns a graph's stored frame, range expressions and popup choices into the numbers in the shared
// GraphNow() record. SetLimits runs SetBounds first, because units per pixel and centring depend
// on the plot area it leaves in fbounds, then evaluates each axis through setrange. A flat graph
// ends with spans and units per pixel, a 3-D one with centres, ratios, a matrix and projection
// values. Each run overwrites the record, so its values belong to the graph set last.
const int32_t kGraphMargins[7][4] = {{0, 0, 0, 0},     {3, 13, 9, 7},    {7, 27, 16, 13}, {10, 40, 25, 20},
                                     {24, 54, 37, 40}, {36, 66, 50, 60}, {50, 80, 65, 80}};
const int32_t kViewDistances[7] = {2, 4, 8, 16, 32, 64, 0};
const int32_t kMagnifications[7] = {25, 20, 16, 13, 10, 8, 6};

namespace {

int32_t MeasureSixteen(const DrawContext& dc) {
  if (dc.SizePort != nullptr) return dc.SizePort->sixteenPoints;
  return dc.dSixteen > 0 ? dc.dSixteen : 16;
}

// A value outside 1 to 7 falls back to the middle row, index 3: a perspective value of 0 gives
// distance 16.
int32_t PopupIndex(int32_t value) { return value >= 1 && value <= 7 ? value - 1 : 3; }

// A span in device units that is not positive counts as one unit.
int32_t Units(int32_t low, int32_t high) { return high - low > 0 ? high - low : 1; }

}  // namespace

void SetBounds(const DrawContext& dc, Obj** graph) {
  CurrentGraph& g = GraphNow();
  const int32_t sixteen = MeasureSixteen(dc);
  const oZone& f = GraphRec(graph)->frame;
  // Multiplying before dividing keeps precision in integers: with sixteen at 32, an edge at 13
  // lands on 26. The position is added afterwards, unscaled.
  g.vbounds = oZone{f.left * sixteen / 16, f.top * sixteen / 16, f.right * sixteen / 16, f.bottom * sixteen / 16, 0, 0};
  g.vbounds.left += dc.tWhere.left;
  g.vbounds.right += dc.tWhere.left;
  g.vbounds.top += dc.tWhere.top;
  g.vbounds.bottom += dc.tWhere.top;
  g.graph = graph;
  g.threeD = Is3DGraph(graph);
  g.fbounds = g.vbounds;
  const int32_t s = dc.dSixteen > 0 ? dc.dSixteen : sixteen;
  if (g.threeD) {
    // With s at 16 and no dFour, each side loses 16 + 4 = 20 units.
    const int32_t inset = s + (dc.dFour > 0 ? dc.dFour : s / 4);
    g.fbounds.left += inset;
    g.fbounds.top += inset;
    g.fbounds.right -= inset;
    g.fbounds.bottom -= inset;
  } else {
    const int32_t* m = kGraphMargins[PopupIndex(GraphRec(graph)->margin.value)];
    g.fbounds.top += m[0] * s / 16;
    g.fbounds.left += m[1] * s / 16;
    g.fbounds.bottom -= m[2] * s / 16;
    g.fbounds.right -= m[3] * s / 16;
  }
}

void setrange(Obj** range, double* low, double* high) {
  if (range == nullptr || (*range)->type != oKind::Range || (*range)->count < 2) ErrorNObj(kErrNotARange, range);
  *low = CalcToReal(SubObj(range, 0));
  *high = CalcToReal(SubObj(range, 1));
  if (oIsWicked(*low) || oIsWicked(*high)) ErrorNObj(kErrRangeBounds, range);
  const double a = std::fabs(*low), b = std::fabs(*high);
  // The equality test comes first so that 0 : 0 never reaches the division by a + b.
  if (*low == *high || std::fabs(*low - *high) / (a + b) < oROUNDOFFERROR) {
    double d = (a + b) * oROUNDOFFERROR;
    // Equal ends need an absolute step, so 5 : 5 moves each end by 1 plus 10 times oROUNDOFFERROR.
    if (*low == *high) d = 2 * a * oROUNDOFFERROR + 1;
    if (*low == 0 && *high == 0) d = oROUNDOFFERROR + 1;
    *high += d;
    *low -= d;
    // Only noted here, so the caller can finish its work with the widened range; a later narrow
    // range replaces an earlier one.
    GraphNow().setrangeerror = range;
  }
}

uint8_t ViewOrientation(const float* matrix) {
  const double x = matrix[6], y = matrix[7], z = matrix[8];
  const double zx = std::fabs(x), zy = std::fabs(y), zz = std::fabs(z);
  // Ties fall through: x level with z counts as z, and any tie for the largest that includes y
  // counts as y. For example (0.5, -0.7, 0.5) gives 3.
  if (zx > zy && zx > zz) return x < 0 ? 1 : 0;
  if (zz > zy || zx > zy) return z < 0 ? 5 : 4;
  return y < 0 ? 3 : 2;
}

void SetLimits(const DrawContext& dc, Obj** graph) {
  SetTheory(graph);
  SetBounds(dc, graph);
  CurrentGraph& g = GraphNow();
  g.gbounds = g.fbounds;
  // Cleared before the ranges are evaluated, or a mark left by an earlier graph would raise the
  // error below.
  g.setrangeerror = nullptr;
  const GraphRecord* r = GraphRec(graph);
  const bool equal = r->scales.itemCode == (kMenuScales << 8 | 2);
  if (!g.threeD) {
    setrange(GraphRange(graph, 0), &g.hmin, &g.hmax);
    setrange(GraphRange(graph, 1), &g.vmin, &g.vmax);
    g.hspan = g.hmax - g.hmin;
    g.vspan = g.vmax - g.vmin;
    g.hperpixel = g.hspan / Units(g.fbounds.left, g.fbounds.right);
    g.vperpixel = g.vspan / Units(g.fbounds.top, g.fbounds.bottom);
    if (equal) {
      // The coarser scale fits both spans. Spans of 6 by 6 over 300 by 200 pixels give 0.02 and
      // 0.03, so p is 0.03 and the plot becomes 200 wide, centred with 50 pixels free on either
      // side.
      const double p = std::fmax(std::fabs(g.vperpixel), std::fabs(g.hperpixel));
      g.hperpixel = g.vperpixel = p;
      const int32_t w = oRealToInt32(std::fabs(g.hspan) / p);
      g.gbounds.left = (g.fbounds.left + g.fbounds.right - w) / 2;
      g.gbounds.right = g.gbounds.left + w;
      const int32_t h = oRealToInt32(std::fabs(g.vspan) / p);
      g.gbounds.top = (g.fbounds.top + g.fbounds.bottom - h) / 2;
      g.gbounds.bottom = g.gbounds.top + h;
    }
  } else {
    for (int i = 0; i < 3; ++i) {
      setrange(GraphRange(graph, i), &g.min[i], &g.max[i]);
      g.center[i] = (g.min[i] + g.max[i]) * 0.5;
      g.span[i] = g.max[i] - g.min[i];
      // Scales the range to a length of 2; setrange has already widened equal ends, so the span is
      // not zero there.
      g.ratio[i] = 2 / g.span[i];
    }
    if (equal) {
      // The harmonic mean of the ratios, which is 2 over the mean span: spans 2, 4 and 6 give 3 /
      // (1 + 2 + 3) = 0.5.
      const double q = 3 / (1 / g.ratio[0] + 1 / g.ratio[1] + 1 / g.ratio[2]);
      g.ratio[0] = g.ratio[1] = g.ratio[2] = q;
    }
    const Graph3DRecord* r3 = Graph3DRec(graph);
    for (int i = 0; i < 9; ++i) {
      g.m[i] = r3->matrix[i];
      g.sfm[i] = RealToSFixed(g.m[i]);
    }
    g.orientation = ViewOrientation(r3->matrix);
    g.iDistance = kViewDistances[PopupIndex(r3->perspective.value)];
    g.rDistance = static_cast<double>(g.iDistance);
    g.iMagnification = kMagnifications[PopupIndex(r3->margin.value)];
    // Must precede the multiplication by 4096, as it uses the table distance. Distance 16 leaves
    // the magnification unchanged, while 2 turns 10 into 6 * 10 / 20 = 3; distance 0 skips the
    // adjustment.
    if (g.iDistance != 0) g.iMagnification = ((g.iDistance + 4) * g.iMagnification) / 20;
    g.rMagnification = static_cast<double>(g.iMagnification);
    g.iDistance *= 4096;
    g.iFactor = ProjectionScale(g.gbounds);
  }
  // Raised after all fields are filled, so the record already holds usable limits for the widened
  // range.
  if (g.setrangeerror != nullptr) ErrorNObj(kErrRangeTooNarrow, g.setrangeerror);
  ResetTheory();
}

// For callers with no context at hand (the output of pictures and exports, the table seams).
void SetBounds(Obj** graph) {
  // Passing dc selects the overload that takes a context, so this does not call itself.
  WithGraphContext(graph, [&](DrawContext& dc) { SetBounds(dc, graph); });
}
void SetLimits(Obj** graph) {
  WithGraphContext(graph, [&](DrawContext& dc) { SetLimits(dc, graph); });
}
