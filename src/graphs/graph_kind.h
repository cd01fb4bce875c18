// The working state of the new-graph command and the kind of an existing graph: which minor
// type (Linear, Polar, Semilog, Parametric...) plots added to a graph should take, derived from
// the plots it already holds, and the typical vector and ranges of those plots.
#pragma once

#include <cstdint>

struct Obj;

// Minor types of graphs (bit-coded: 64 3-D, 128 grid lines, 256 and 512 logarithmic axes,
// 1024 the polar family; bits 4-5 tell two-variable, scatter and parametric kinds apart).
enum : int32_t {
  kDensity = 21, kContour = 22, kLinear = 129, kZeroContour = 151, kField = 156, kScatter = 161,
  kParametric = 177, kImplicit = 180, kSemilogX = 387, kScatSemilogX = 419, kSemilog = 642,
  kScatSemilog = 674, kLogLog = 900, kScatLogLog = 932, kPolar = 1157, kScatPolar = 1189,
  kFieldThreeD = 114, kComplex = 196, kColor = 216, kIlluminated = 217, kScatThreeD = 230,
  kParametricThreeD = 242, kParametricSurface = 243, kSpherical = 1114, kCylindrical = 1115,
};
// Major types: what the new-graph command builds or adds.
enum : int32_t {
  kMajorNewGraph = 2, kAddLine = 3, kAddSurface = 4, kAddContour = 5, kAddScatter = 6,
  kAddAxes = 7, kAddGrids = 8, kAddField = 9, kAddTag = 10, kAddImplicit = 95,
};
inline bool Is3DMinor(int32_t minor) { return (minor & 64) != 0; }
inline bool IsScatterMinor(int32_t minor) { return (minor & 48) == 32; }
inline bool IsPolarFamily(int32_t minor) { return (minor & 1024) != 0; }

// The state one new-graph command works with (the command is not re-entrant). TheNewGraph and
// the plot counters outlive it: commands that add to the graph just built read them.
struct NewGraphWork {
  Obj** TheNewGraph = nullptr;
  int32_t nCurvePlots = 0, nSurfacePlots = 0, nScatterPlots = 0, nContourPlots = 0, nFieldPlots = 0;
  uint8_t BlankSlots = 0;
  // The subscript base of the relation-graph command that ran last; the grab steps read it.
  int32_t prefcount = 1;
  // Operands of the existing graph's plots (not owned) that the variable choice reads.
  Obj** TypicalVector = nullptr;
  Obj** TypicalRange = nullptr;
  Obj** TypicalRange2 = nullptr;
  // The scan: 3-D graph; 0 rectangular, 1 polar, 2 cylindrical, 3 spherical; logarithmic axes.
  uint8_t threed = 0;
  int32_t coordsys = 0;
  uint8_t xlog = 0, ylog = 0;
};
NewGraphWork& GraphWork();

// Scans one plot for the derivation: records typical operands, counts it and returns a minor
// type when the plot decides one, else 0.
int32_t PickOverPlot(int32_t major, uint8_t is3D, Obj** plot);
// The minor type for plots of the given major type added to graph (counts its plots too).
int32_t DeriveMinorType(Obj** graph, int32_t major);
// A major and minor type that rebuild the graph's kind; false when its plots decide none.
bool GetGraphType(Obj** graph, int32_t* major, int32_t* minor);
// Adds the numbers of the graph's surface, field, curve, contour and scatter plots to the counters.
void CountUpGraphTypes(Obj** graph);
