// Automatic graph ranges and the storing of rounded range ends.
#include "graphs/auto_range.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "algebra/definitions.h"
#include "algebra/expand.h"
#include "algebra/simplify.h"
#include "core/errors.h"
#include "core/memory.h"
#include "core/messages.h"
#include "expr/constructors.h"
#include "expr/kind_sets.h"
#include "expr/kinds.h"
#include "expr/leaves.h"
#include "expr/range_loop.h"
#include "expr/theories.h"
#include "expr/tree_ops.h"
#include "graphs/curves.h"
#include "graphs/graph_records.h"
#include "graphs/limits.h"
#include "notebook/notebook.h"
#include "notebook/shown_notebook.h"
#include "numeric/calculate.h"
#include "typeset/display_metrics.h"
#include "typeset/invalidate.h"

namespace {

constexpr double kMaxReal = 1.7976931348623157e308;

// The first curve, surface, contour or scatter plot of a container, depth first through its
// case theories.
bool getaplot(Obj** container, Obj*** plot) {
  oCheckStack();
  for (int32_t i = FirstProp(container); i < (*container)->count; ++i) {
    Obj** s = SubObj(container, i);
    if (s == nullptr) continue;
    const uint8_t t = (*s)->type;
    if (t == oKind::CaseTheory) {
      if (getaplot(s, plot)) return true;
      continue;
    }
    if (KindIn(t, {oKind::CurvePlot, oKind::SurfacePlot, oKind::ContourPlot, oKind::ScatterPlot})) {
      *plot = s;
      return true;
    }
  }
  return false;
}

// Pseudo-random numbers in [0, 1): the same sequence for every call, so a graph always gets the
// same samples.
struct Sequence {
  static constexpr double C1 = 2482.634976591441, C2 = 4369.58557314881;
  double r;
  Sequence() : r(frac((M_PI + C1) * (M_PI + C2))) {}
  static double frac(double t) { return t - std::floor(t); }
  double next() {
    const double now = r;
    r = frac((r + C1) * (r + C2));
    return now;
  }
};

// A range operand var = a : b, read as its variable and the values of its ends.
bool ReadRange(Obj** range, Obj** var[], double* a, double* b) {
  if (range == nullptr || (*range)->type != oKind::Equal || (*range)->count < 2) return false;
  Obj** ends = SubObj(range, 1);
  if (ends == nullptr || (*ends)->type != oKind::Range || (*ends)->count < 2) return false;
  *var = SubObj(range, 0);
  *a = CalcToReal(SubObj(ends, 0));
  *b = CalcToReal(SubObj(ends, 1));
  return true;
}

void TypicalPoint(Obj** vector, bool threeD, AutoRangeSamples* s) {
  if (s->npoints >= kAutoRangePoints) return;
  double x = 0, y = 0, z = 0;
  if (threeD) CalcTo3Vector(vector, x, y, z);
  else CalcTo2Vector(vector, x, y);
  if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) return;
  s->x[s->npoints] = x;
  s->y[s->npoints] = y;
  s->z[s->npoints] = z;
  ++s->npoints;
}

bool IsNumberLike(Obj** e) {
  oCheckStack();
  if (e == nullptr) return false;
  const uint8_t t = (*e)->type;
  if (KindIn(t, {oKind::Integer, oKind::Real, oKind::NumberText})) return true;
  if (t == oKind::Negate && (*e)->count >= 1) return IsNumberLike(SubObj(e, 0));
  if (t == oKind::Quotient && (*e)->count >= 2) return IsNumberLike(SubObj(e, 0)) && IsNumberLike(SubObj(e, 1));
  return false;
}

// How far a scatter plot's markers reach from their points, in device units: the diamond, the
// widest marker, reaches 1.5 times half the size, and its line a unit more. The size is
// calculated once, without the index variables; a size that needs them counts as the default.
int32_t ScatterMarkerReach(const DrawContext& dc, Obj** plot) {
  double points = 0;
  if ((*plot)->count > 3 && SubObj(plot, 3) != nullptr) {
    const int16_t code = oCatchError([&] { points = std::fabs(CalcToReal(SubObj(plot, 3))); });
    if (code != 0) oDropError();
  }
  const int32_t sixteen = dc.dSixteen > 0 ? dc.dSixteen : 16;
  if (!std::isfinite(points) || points <= 0) points = dc.dTinySize > 0 ? dc.dTinySize / 2.0 : 5;
  const double size = std::min(points * sixteen / 16, 512.0);
  return static_cast<int32_t>(std::ceil(0.75 * size)) + std::max(dc.dOne, 1);
}

}  // namespace

void PadForMarkers(double* low, double* high, int32_t reach, int32_t pixels) {
  const double span = *high - *low;
  if (!(span > 0) || reach <= 0 || pixels <= 0) return;
  // The padding p puts an extreme point reach units inside the plot area: p / (span + 2p) of the
  // area is reach units, so p = reach * span / (pixels - 2 reach). A plot area too small for the
  // markers gets a tenth of the span on each side.
  double pad = pixels > 2 * reach + 2 ? reach * span / (pixels - 2 * reach) : span / 10;
  // The ends are then rounded to the nearest multiple of a thirtieth of the span (rounded to 1, 2
  // or 5 times a power of ten), which may take back up to half of it: one such step is added.
  pad += FindInc((span + 2 * pad) / 30);
  *low -= pad;
  *high += pad;
}

void AnalyzeOne(double* v, int32_t n, double* low, double* high) {
  if (n == 0 || (n == 1 && v[0] == 0)) {
    *low = -3;
    *high = 3;
    return;
  }
  if (n == 1) {
    *low = std::min(0.0, v[0]);
    *high = std::max(0.0, v[0]);
    return;
  }
  // The three smallest values at the front and the three largest at the end, each in
  // increasing order.
  std::sort(v, v + n);
  const double s0 = v[0], s1 = v[std::min(1, n - 1)], s2 = v[std::min(2, n - 1)];
  const double l0 = v[n - 1], l1 = v[std::max(n - 2, 0)], l2 = v[std::max(n - 3, 0)];
  auto sameSign = [](double a, double b) { return (a >= 0) == (b >= 0); };
  // An isolated extreme (twice the next one) is pulled in to the harmonic mean of the three
  // outermost values, so one sample near a pole does not flatten the whole picture.
  *low = std::fabs(s0) > 2 * std::fabs(s1) && n > 5 && sameSign(s0, s2) ? 3 / (1 / s0 + 1 / s1 + 1 / s2) : s0;
  *high = std::fabs(l0) > 2 * std::fabs(l1) && n > 5 && sameSign(l0, l2) ? 3 / (1 / l0 + 1 / l1 + 1 / l2) : l0;
  if (*low == kMaxReal) *low = -3;
  if (*high == -kMaxReal) *high = 3;
  const double d = std::fabs(*high - *low), s = std::fabs(*low) + std::fabs(*high);
  if (d != 0 && d / s >= 1e-10) return;
  if (s / 2 != 0) {
    *low -= s / 2;
    *high += s / 2;
  } else {
    *low -= 1;
    *high += 1;
  }
}

void SetAutoGraphRange(DrawContext& dc, Obj** graph, bool raiseNoValue) {
  AutoRangeSamples samples;
  Obj** var1 = nullptr;
  Obj** var2 = nullptr;
  const bool threeD = Is3DGraph(graph);
  bool found = false, scatter = false;
  int32_t markerSize = 0;
  const int16_t code = oCatchError([&] {
    Obj** plot = nullptr;
    if (!getaplot(graph, &plot)) return;
    found = true;
    SetLimits(dc, graph);
    SetTheory((*plot)->parent);
    Obj** vector = SubObj(plot, 1);
    Obj** range1 = (*plot)->count > 2 ? SubObj(plot, 2) : nullptr;
    const uint8_t t = (*plot)->type;
    Obj** range2 = (t == oKind::SurfacePlot || t == oKind::ContourPlot) && (*plot)->count > 3 ? SubObj(plot, 3) : nullptr;
    // A product of two range equations (a family of curves, a scatter plot over two indices)
    // is sampled over both, as a surface's two ranges are.
    if (range2 == nullptr && IsCurveFamily(range1)) {
      range2 = FamilyMemberRange(range1);
      range1 = FamilyCurveRange(range1);
    }
    if (t == oKind::ScatterPlot && !threeD) {
      scatter = true;
      markerSize = ScatterMarkerReach(dc, plot);
    }
    double a1 = 0, b1 = 0, a2 = 0, b2 = 0;
    if (vector == nullptr || range1 == nullptr || (*range1)->type == oKind::Unknown || !ReadRange(range1, &var1, &a1, &b1)) return;
    if (range2 != nullptr && !ReadRange(range2, &var2, &a2, &b2)) var2 = nullptr;
    const double w1 = b1 - a1, w2 = b2 - a2;
    for (double p : {a1, (a1 + b1) * 0.5, b1}) {
      SetTempValue(var1, p);
      if (var2 == nullptr) {
        TypicalPoint(vector, threeD, &samples);
        continue;
      }
      for (double q : {a2, (a2 + b2) * 0.5, b2}) {
        SetTempValue(var2, q);
        TypicalPoint(vector, threeD, &samples);
      }
    }
    Sequence r;
    for (int32_t tries = 0; tries < 300 && samples.npoints < kAutoRangePoints; ++tries) {
      SetTempValue(var1, a1 + w1 * r.next());
      if (var2 != nullptr) SetTempValue(var2, a2 + w2 * r.next());
      TypicalPoint(vector, threeD, &samples);
    }
  });
  if (var1 != nullptr) ResetTempValue(var1);
  if (var2 != nullptr) ResetTempValue(var2);
  if (code != 0) {
    ResetTheory();
    // A name without a value fails every point alike: the caller that asks for it decides.
    if (raiseNoValue && code == kErrNoValue) oError(code);
    oErrorDialog(code);
    oDropError();
    return;
  }
  if (!found) return;
  double xl, xh, yl, yh, zl = 0, zh = 0;
  AnalyzeOne(samples.x, samples.npoints, &xl, &xh);
  AnalyzeOne(samples.y, samples.npoints, &yl, &yh);
  if (threeD) AnalyzeOne(samples.z, samples.npoints, &zl, &zh);
  if (scatter) {
    const oZone& area = GraphNow().gbounds;
    PadForMarkers(&xl, &xh, markerSize, area.right - area.left);
    PadForMarkers(&yl, &yh, markerSize, area.bottom - area.top);
  }
  SetTheory(graph);
  const int16_t stored = oCatchError([&] {
    if (threeD)
      ResetLimits3(graph, NewReal(xl), NewReal(xh), NewReal(yl), NewReal(yh), NewReal(zl), NewReal(zh));
    else
      ResetLimits2(graph, NewReal(xl), NewReal(xh), NewReal(yl), NewReal(yh));
  });
  ResetTheory();
  if (stored != 0) {
    oErrorDialog(stored);
    oDropError();
  }
}


Obj** DoRoundify(Obj** e, double inc) {
  oCheckStack();
  if (IsNumberLike(e)) {
    const double v = CalcToReal(e);
    DisposeObj(e);
    return NewReal(v >= 0 ? inc * std::floor(v / inc + 0.5) : -inc * std::floor(-v / inc + 0.5));
  }
  if ((*e)->type == oKind::Sum) {
    for (int32_t i = (*e)->count - 1; i >= 0; --i)
      if (Obj** term = SubObj(e, i)) SetObj(e, i, DoRoundify(DupObj(term), inc));
  }
  return e;
}

void checknSetRange(Obj** low, Obj** high, Obj** range) {
  ObjHolder heldHigh(high);
  ObjHolder lo(Expand(Simplify(low)));
  ObjHolder hi(Expand(Simplify(heldHigh.release())));
  const int16_t code = oCatchError([&] {
    const double a = CalcToReal(lo.get()), b = CalcToReal(hi.get());
    double d = b - a;
    if (d == 0) {
      const double m = (std::fabs(a) + std::fabs(b)) * 0.01;
      d = (b + m) - (a - m);
    }
    const double inc = FindInc(d / 30);
    if (!(inc > 0) || !std::isfinite(inc)) return;
    lo.reset(DoRoundify(lo.release(), inc));
    hi.reset(DoRoundify(hi.release(), inc));
  });
  if (code != 0) oDropError();
  SetObj0(range, lo.release());
  SetObj1(range, hi.release());
}

namespace {
// Stores new ends into the first n range children; every end is owned from the start, so an
// error on the way leaves nothing behind.
void ResetLimits(Obj** graph, Obj** const* ends, int32_t n) {
  std::vector<ObjHolder> held;
  for (int32_t i = 0; i < 2 * n; ++i) held.emplace_back(ends[i]);
  for (int32_t i = 0; i < n; ++i) checknSetRange(held[2 * i].release(), held[2 * i + 1].release(), GraphRange(graph, i));
  for (int32_t i = 0; i < n; ++i) DeSizeObj(GraphRange(graph, i));
  ChangeNotebook();
}
}  // namespace

void ResetLimits2(Obj** graph, Obj** xLow, Obj** xHigh, Obj** yLow, Obj** yHigh) {
  Obj** const ends[] = {xLow, xHigh, yLow, yHigh};
  ResetLimits(graph, ends, 2);
}

void ResetLimits3(Obj** graph, Obj** xLow, Obj** xHigh, Obj** yLow, Obj** yHigh, Obj** zLow, Obj** zHigh) {
  Obj** const ends[] = {xLow, xHigh, yLow, yHigh, zLow, zHigh};
  ResetLimits(graph, ends, 3);
}
