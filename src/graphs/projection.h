// Fixed-point plot coordinates and the projection of the current graph: the 16-bit SFixed
// number, the sample point every plot cache stores, and the state that SetLimits makes current
// for the graph being drawn (bounds, scales, view matrix, perspective), with the integer and
// floating-point projections of normalised points onto the port.
#pragma once

#include <cstdint>

#include "core/geometry.h"
#include "typeset/color.h"

struct Obj;

// 12 fraction bits: 4096 is 1.0; kSFixedNone means no value.
using SFixed = int16_t;
inline constexpr SFixed kSFixedNone = INT16_MIN;
inline constexpr SFixed kSFixedOne = 4096;

// Point flags: bit 0 computed, bit 3 off scale; bits 1 and 2 belong to the plots.
enum : uint8_t { kPointComputed = 1 << 0, kPointPlotBit1 = 1 << 1, kPointPlotBit2 = 1 << 2, kPointOffScale = 1 << 3 };

struct Point3D {
  uint8_t red, green, blue;
  uint8_t flags;
  SFixed tipX, tipY, tipZ;  // field plots' arrow tips
  SFixed x, y, z;           // normalised coordinates
};

SFixed MultSFixed(SFixed a, SFixed b);
SFixed RealToSFixed(double v);
SFixed BoundSFixed(SFixed s);
double SFixedToReal(SFixed s);

// The state of the graph last passed to SetBounds or SetLimits.
struct CurrentGraph {
  Obj** graph = nullptr;  // TheGraph
  uint8_t threeD = 0;
  oZone vbounds{}, fbounds{}, gbounds{};
  double hmin = 0, hmax = 0, hspan = 1, hperpixel = 1;
  double vmin = 0, vmax = 0, vspan = 1, vperpixel = 1;
  double min[3] = {}, max[3] = {}, span[3] = {}, center[3] = {}, ratio[3] = {1, 1, 1};
  double m[9] = {};      // view matrix rows: mxx mxy mxz, myx myy myz, mzx mzy mzz
  SFixed sfm[9] = {};
  uint8_t orientation = 0;
  int64_t iDistance = 0;  // viewing distance x 4096; 0 without perspective
  double rDistance = 0;
  int64_t iMagnification = 0;
  double rMagnification = 0;
  int64_t iFactor = 0;
  SFixed corners[12] = {};  // rotated X, Y, Z of the last projected corners 0..3
  int64_t xydenom = 0;
  Obj** setrangeerror = nullptr;
};
CurrentGraph& GraphNow();
// Device units per normalised unit (before magnification) of a 3-D graph over a plot area: half
// the area's shorter side, so that a frame made wider or taller shows the box as large as the
// square its shorter side makes, not cut off at the short sides.
inline int32_t ProjectionScale(const oZone& area) {
  const int32_t w = area.right - area.left, h = area.bottom - area.top;
  return (w < h ? w : h) / 2;
}

// Normalised coordinates of values in the current graph, with flags.
void ValuesToP3D(double x, double y, double z, Point3D* p);
// Calculates a point whose computed bit is clear: expr as a 2-vector (3-vector in 3-D).
void CalcToP3D(Obj** expr, Point3D* p);
// Integer projection; false when the point has no position on the port.
bool P3DToPix(const Point3D* p, oPoint* result, int32_t corner);
int64_t GetPDZ(const Point3D* p);
void Norm3DToPix(double x, double y, double z, double* h, double* v);
void ThreeDToPix(double x, double y, double z, double* h, double* v);
// Shades a colour for the panel whose four corners were projected last (modes 4: one white
// light; 5 and others: coloured lights).
void IlluminateColor(oColor* c, int32_t mode);
