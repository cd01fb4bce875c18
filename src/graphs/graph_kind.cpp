// The kind of an existing graph, read from its plots.
#include "graphs/graph_kind.h"

#include "algebra/definitions.h"
#include "algebra/constant_linear.h"
#include "expr/constructors.h"
#include "expr/kind_sets.h"
#include "expr/kinds.h"
#include "expr/obj.h"
#include "expr/predef.h"
#include "expr/tree_ops.h"
#include "graphs/graph_records.h"

namespace {

// Predefined functions that a typical vector may be wrapped in.
constexpr int32_t kPredefLog10 = 32, kPredefCylindrical = 130, kPredefSpherical = 132;

// Main plots carry the vector that tells the kind of graph. Both scans visit them in a first pass,
// before the frame plots.
bool IsMainPlot(uint8_t t) {
  return KindIn(t, {oKind::CurvePlot, oKind::SurfacePlot, oKind::ContourPlot, oKind::ScatterPlot, oKind::FieldPlot});
}
bool IsFramePlot(uint8_t t) { return KindIn(t, {oKind::Axis, oKind::GridPlot, oKind::Tag}); }

// Null when the plot has no operand i, so callers can store the result without checking the length
// of the plot first.
Obj** Child(Obj** plot, int32_t i) { return i < (*plot)->count ? SubObj(plot, i) : nullptr; }

// The count must be at least 2 because operand 0 is the function and the argument follows it.
bool IsLogCall(Obj** e) {
  return e != nullptr && (*e)->type == oKind::Call && (*e)->count >= 2 && SubObj(e, 0) != nullptr &&
         PredefID(SubObj(e, 0)) == kPredefLog10;
}

// A scatter plot's vector that is a constant point, a matrix of several rows or a list with a
// constant element says nothing about the graph's variables.
bool UntypicalScatter(Obj** v) {
  if (IsConstant(v, nullptr)) return true;
  // A list of points is not told apart here: anything that is neither constant nor a matrix passes
  // as typical.
  if ((*v)->type != oKind::Matrix) return false;
  int32_t rows = 0, cols = 0;
  GetDimensions(v, &rows, &cols);
  // Only a single row can read as one point with variable coordinates, and even that row fails
  // below if one element is constant.
  if (rows > 1) return true;
  for (int32_t i = 0; i < (*v)->count; ++i)
    if (Obj** e = SubObj(v, i); e != nullptr && IsConstant(e, nullptr)) return true;
  return false;
}

// Resets the scan results only. The plot counters and the Typical operands keep their values, and
// PickOverPlot fills an operand only while it is null, so an operand already there wins over those
// of the plots scanned now.
void StartScan(Obj** graph) {
  NewGraphWork& w = GraphWork();
  w.threed = Is3DGraph(graph) ? 1 : 0;
  w.coordsys = 0;
  w.xlog = w.ylog = 0;
}

}  // namespace

NewGraphWork& GraphWork() {
  static NewGraphWork work;
  return work;
}

// Findings gather in GraphWork() over successive calls, so a return of 0 does not mean the plot
// added nothing: the callers read coordsys, xlog and ylog once all plots are done.
int32_t PickOverPlot(int32_t major, uint8_t is3D, Obj** plot) {
  NewGraphWork& w = GraphWork();
  Obj** first = Child(plot, 1);
  if (w.TypicalVector == nullptr) w.TypicalVector = first;
  const uint8_t kind = (*plot)->type;
  // The first plot that has a range supplies it; later plots leave the slot alone.
  auto keepRange = [&](Obj*** slot, int32_t child) {
    if (*slot == nullptr) *slot = Child(plot, child);
  };
  switch (static_cast<oKind>(kind)) {
    case oKind::SurfacePlot:
      ++w.nSurfacePlots;
      keepRange(&w.TypicalRange, 2);
      keepRange(&w.TypicalRange2, 3);
      break;
    case oKind::FieldPlot: ++w.nFieldPlots; break;
    case oKind::CurvePlot:
      ++w.nCurvePlots;
      keepRange(&w.TypicalRange, 2);
      break;
    case oKind::ContourPlot:
      ++w.nContourPlots;
      keepRange(&w.TypicalRange, 2);
      keepRange(&w.TypicalRange2, 3);
      break;
    case oKind::GridPlot:
      keepRange(&w.TypicalRange, 2);
      keepRange(&w.TypicalRange2, 3);
      break;
    case oKind::ScatterPlot:
      ++w.nScatterPlots;
      // Dropped only if this very plot supplied it, which leaves the slot open for the next plot.
      // A vector from an earlier plot stays.
      if (first != nullptr && first == w.TypicalVector && UntypicalScatter(first)) w.TypicalVector = nullptr;
      break;
    case oKind::Axis:
      // An axis has a single range, so the first axis fills the first slot and a second axis the
      // other, where main plots have not filled them already.
      if (w.TypicalRange == nullptr) w.TypicalRange = Child(plot, 2);
      else if (w.TypicalRange2 == nullptr) w.TypicalRange2 = Child(plot, 2);
      if (first == w.TypicalVector) w.TypicalVector = nullptr;
      break;
    case oKind::Tag:
      if (first == w.TypicalVector) w.TypicalVector = nullptr;
      break;
    default: break;
  }
  // Frame parts added to a 2-D graph take the kind of the plot they go with, whatever its vector
  // looks like.
  if ((major == kAddAxes || major == kAddGrids || major == kAddTag) && !is3D) {
    if (kind == oKind::SurfacePlot) return kDensity;
    if (kind == oKind::ContourPlot) return kContour;
  }
  Obj** v = w.TypicalVector;
  if (v == nullptr) return 0;
  if ((*v)->type == oKind::Call && (*v)->count >= 2) {
    // In 2-D any call around the vector counts as polar, without a look at which function it is.
    // In 3-D the function's number decides, and an unlisted function leaves coordsys as it was.
    if (!is3D) {
      w.coordsys = 1;
    } else {
      const int32_t id = PredefID(SubObj(v, 0));
      if (id == kPredefCylindrical) w.coordsys = 2;
      if (id == kPredefSpherical) w.coordsys = 3;
    }
    // The unwrapped argument replaces the call in the shared state, so later plots and the
    // variable choice see the bare vector. The coordinate system found here stays in coordsys.
    v = w.TypicalVector = SubObj(v, 1);
    if (v == nullptr) return 0;
  }
  if ((*v)->type == oKind::Matrix) {
    // The flags are only ever set here, never cleared: one plot with a logarithmic first element
    // is enough to make xlog 1 for the whole scan.
    if ((*v)->count >= 1 && IsLogCall(SubObj(v, 0))) w.xlog = 1;
    if ((*v)->count >= 2 && IsLogCall(SubObj(v, 1))) w.ylog = 1;
  }
  // Only a curve can decide the type by its vector: 177 in 2-D, 242 in 3-D.
  if (IsKnowable(v) && kind == oKind::CurvePlot) return is3D ? kParametricThreeD : kParametric;
  return 0;
}

int32_t DeriveMinorType(Obj** graph, int32_t major) {
  NewGraphWork& w = GraphWork();
  StartScan(graph);
  for (int32_t i = FirstProp(graph); i < (*graph)->count; ++i)
    if (Obj** s = SubObj(graph, i); s != nullptr && (*s)->type == oKind::ContourPlot) ++w.nContourPlots;
  // Main plots go first so that their vector and ranges win; axes, grids and tags then fill only
  // what is still empty.
  for (int pass = 0; pass < 2; ++pass) {
    for (int32_t i = FirstProp(graph); i < (*graph)->count; ++i) {
      Obj** s = SubObj(graph, i);
      if (s == nullptr) continue;
      const uint8_t t = (*s)->type;
      if (pass == 0 ? !IsMainPlot(t) : !IsFramePlot(t)) continue;
      // The first plot that decides ends the scan, so the plots after it are not examined. For an
      // implicit plot the kind it found is overridden.
      if (int32_t r = PickOverPlot(major, w.threed, s); r != 0) return major == kAddImplicit ? kImplicit : r;
    }
  }
  if (major == kAddScatter) {
    if (w.threed) return kScatThreeD;
    if (w.coordsys == 1) return kScatPolar;
    // With both axes logarithmic the result is 932, with only x 419, with only y 674 and with
    // neither 161.
    if (w.xlog) return w.ylog ? kScatLogLog : kScatSemilogX;
    return w.ylog ? kScatSemilog : kScatter;
  }
  // In 3-D the logarithmic flags play no part, and a spherical or cylindrical system wins even
  // over an added field.
  if (w.threed) {
    if (w.coordsys == 3) return kSpherical;
    if (w.coordsys == 2) return kCylindrical;
    return major == kAddField ? kFieldThreeD : kIlluminated;
  }
  // The added kind settles the type for these three, so polar or logarithmic axes of the existing
  // plots matter only to the line kinds below.
  if (major == kAddImplicit) return kImplicit;
  if (major == kAddContour || major == kAddSurface) return kContour;
  if (major == kAddField) return kField;
  if (w.coordsys == 1) return kPolar;
  if (w.ylog) return w.xlog ? kLogLog : kSemilog;
  if (w.xlog) return kSemilogX;
  return kLinear;
}

bool GetGraphType(Obj** graph, int32_t* major, int32_t* minor) {
  StartScan(graph);
  const uint8_t threed = GraphWork().threed;
  bool anyStatement = false, scatter = false;
  for (int pass = 0; pass < 2; ++pass) {
    for (int32_t i = FirstProp(graph); i < (*graph)->count; ++i) {
      Obj** s = SubObj(graph, i);
      if (s == nullptr) continue;
      anyStatement = true;
      const uint8_t t = (*s)->type;
      if (t == oKind::ScatterPlot) scatter = true;
      if (pass == 0 ? !IsMainPlot(t) : !IsFramePlot(t)) continue;
      // No major type is known yet, so each is tried in turn on the plot. A 2-D surface plot, for
      // example, gives 0 for majors 2 to 6 and then 21 at major 7, so the pair returned is 7 and
      // 21.
      for (int32_t m = kMajorNewGraph; m <= kAddTag; ++m) {
        if (int32_t r = PickOverPlot(m, threed, s); r != 0) {
          *major = m;
          *minor = r;
          return true;
        }
      }
    }
  }
  const NewGraphWork& w = GraphWork();
  // Scatter plots never decide inside PickOverPlot, so they are settled here from the flags that
  // the scan left, and only if no other plot decided first.
  if (anyStatement && scatter) {
    *major = kAddScatter;
    if (threed) *minor = kScatThreeD;
    else if (w.coordsys == 1) *minor = kScatPolar;
    else if (w.xlog) *minor = w.ylog ? kScatLogLog : kScatSemilogX;
    else *minor = w.ylog ? kScatSemilog : kScatter;
    return true;
  }
  *major = threed ? kAddSurface : kAddLine;
  *minor = 0;
  // Both outputs hold a usable default even now: a surface or a line, with minor type 0.
  return false;
}

// Adds to the counters without clearing them, so a caller that wants the numbers of one graph must
// zero them first. Only the graph's own statements are looked at, not plots nested deeper.
void CountUpGraphTypes(Obj** graph) {
  NewGraphWork& w = GraphWork();
  for (int32_t i = FirstProp(graph); i < (*graph)->count; ++i) {
    Obj** s = SubObj(graph, i);
    if (s == nullptr) continue;
    switch (static_cast<oKind>((*s)->type)) {
      case oKind::SurfacePlot: ++w.nSurfacePlots; break;
      case oKind::FieldPlot: ++w.nFieldPlots; break;
      case oKind::CurvePlot: ++w.nCurvePlots; break;
      case oKind::ContourPlot: ++w.nContourPlots; break;
      case oKind::ScatterPlot: ++w.nScatterPlots; break;
      default: break;
    }
  }
}
