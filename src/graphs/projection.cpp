// Fixed-point coordinates and projection. Products that scale fixed-point values by screen sizes
// are 64-bit: a coordinate times a plot width, or times the factor and the magnification of a
// 3-D graph, does not fit 32 bits on large high-resolution ports.
#include "graphs/projection.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/special_reals.h"
#include "numeric/calculate.h"
#include "core/effects.h"

// Turns graph coordinates into pixels along two paths. CalcToP3D evaluates an expression and
// ValuesToP3D normalises it to 16-bit fixed point with 12 fraction bits, which P3DToPix projects;
// ThreeDToPix and Norm3DToPix do the 3-D projection in doubles. Both read the one shared
// CurrentGraph, so its window, matrices and bounds must be set for the graph first. P3DToPix also
// leaves rotated corners there, which IlluminateColor needs: a cell's four corners are projected
// before its colour is shaded.
CurrentGraph& GraphNow() {
  static CurrentGraph state;
  return state;
}

// Adding 2048 rounds before the 12 extra fraction bits are dropped: 1.5 times 2 is 6144 * 8192,
// which gives 12288, or 3.0. A product outside 16 bits wraps.
SFixed MultSFixed(SFixed a, SFixed b) {
  return static_cast<SFixed>(static_cast<uint16_t>((static_cast<int32_t>(a) * b + 2048) >> 12));
}

SFixed RealToSFixed(double v) {
  // The limit keeps the rounded result within 16 bits: 7.99975 * 4096 rounds to 32767.
  if (oIsWicked(v) || v < -7.99975 || v > 7.99975) return kSFixedNone;
  return static_cast<SFixed>(std::floor(v * 4096 + 0.5));
}

// Keeps -3 to 3. As a 2-D window spans -1 to 1, points up to one window width beyond either edge
// still count as on scale.
SFixed BoundSFixed(SFixed s) { return s >= -12288 && s <= 12288 ? s : kSFixedNone; }

double SFixedToReal(SFixed s) { return s == kSFixedNone ? NAN : s / 4096.0; }

void ValuesToP3D(double x, double y, double z, Point3D* p) {
  const CurrentGraph& g = GraphNow();
  double n[3];
  if (g.threeD) {
    const double v[3] = {x, y, z};
    for (int i = 0; i < 3; ++i) n[i] = (v[i] - g.center[i]) * g.ratio[i];
  } else {
    // With hmin 0 and hspan 10, x = 7.5 becomes 0.5, stored as 2048.
    n[0] = 2 * (x - g.hmin) / g.hspan - 1;
    n[1] = 2 * (y - g.vmin) / g.vspan - 1;
    n[2] = 0;
  }
  p->x = BoundSFixed(RealToSFixed(n[0]));
  p->y = BoundSFixed(RealToSFixed(n[1]));
  p->z = g.threeD ? BoundSFixed(RealToSFixed(n[2])) : 0;
  p->flags |= kPointComputed;
  if (p->x == kSFixedNone || p->y == kSFixedNone || p->z == kSFixedNone)
    p->flags |= kPointOffScale;
  else
    p->flags &= static_cast<uint8_t>(~kPointOffScale);
}

void CalcToP3D(Obj** expr, Point3D* p) {
  // A point is evaluated once; whoever changes the expression or the window must clear the flag to
  // have it computed again.
  if (p->flags & kPointComputed) return;
  double x = 0, y = 0, z = 0;
  if (GraphNow().threeD)
    CalcTo3Vector(expr, x, y, z);
  else
    CalcTo2Vector(expr, x, y);
  ValuesToP3D(x, y, z, p);
  oTakeABreath();
}

bool P3DToPix(const Point3D* p, oPoint* result, int32_t corner) {
  if (p->flags & kPointOffScale) return false;
  CurrentGraph& g = GraphNow();
  const oZone& b = g.gbounds;
  int64_t xnum, ynum, denom;
  if (!g.threeD) {
    xnum = static_cast<int64_t>(p->x) * (b.right - b.left);
    ynum = static_cast<int64_t>(p->y) * (b.bottom - b.top);
    // Twice 4096, because the window is two units wide: with left 100 and right 300, x = 2048
    // gives 250.
    denom = 8192;
  } else {
    auto row = [&](int r) {
      return static_cast<SFixed>(static_cast<uint16_t>(MultSFixed(g.sfm[3 * r], p->x) + MultSFixed(g.sfm[3 * r + 1], p->y) +
                                                       MultSFixed(g.sfm[3 * r + 2], p->z)));
    };
    const SFixed X = row(0), Y = static_cast<SFixed>(static_cast<uint16_t>(-row(1))), Z = row(2);
    corner &= 3;
    // Stored before the distance test, so a point too near the eye still leaves its corner for
    // IlluminateColor.
    g.corners[corner] = X;
    g.corners[4 + corner] = Y;
    g.corners[8 + corner] = Z;
    const int64_t scale = g.iFactor * g.iMagnification;
    if (g.iDistance != 0) {
      denom = Z + g.iDistance;
      // 1024 is 0.25, the same near limit as in Norm3DToPix.
      if (denom <= 1024) return false;
    } else {
      // 81920 is 20.0, matching the factor 0.05 of the parallel projection in Norm3DToPix.
      denom = 81920;
    }
    xnum = X * scale;
    ynum = Y * scale;
  }
  g.xydenom = denom;
  const int64_t half = denom >> 1;
  result->h = static_cast<int32_t>((static_cast<int64_t>(b.left + b.right) * half + xnum + half) / denom);
  result->v = static_cast<int32_t>((static_cast<int64_t>(b.top + b.bottom) * half - ynum + half) / denom);
  return true;
}

// Depth is the third row of the rotation, the same sum as Z in P3DToPix.
int64_t GetPDZ(const Point3D* p) {
  const CurrentGraph& g = GraphNow();
  if (!g.threeD) return 0;
  return MultSFixed(g.sfm[6], p->x) + MultSFixed(g.sfm[7], p->y) + MultSFixed(g.sfm[8], p->z);
}

void Norm3DToPix(double x, double y, double z, double* h, double* v) {
  const CurrentGraph& g = GraphNow();
  const double X = x * g.m[0] + y * g.m[1] + z * g.m[2];
  const double Y = -(x * g.m[3] + y * g.m[4] + z * g.m[5]);
  const double Z = x * g.m[6] + y * g.m[7] + z * g.m[8];
  if (g.rDistance != 0) {
    const double d = Z + g.rDistance;
    if (d > 0.25) {
      *h = X / d * g.rMagnification;
      *v = Y / d * g.rMagnification;
    } else {
      *h = *v = NAN;
    }
  } else {
    *h = X * g.rMagnification * 0.05;
    *v = Y * g.rMagnification * 0.05;
  }
  const oZone& b = g.gbounds;
  const int32_t s = ProjectionScale(b);
  *h = s * *h + (b.left + b.right) / 2;
  *v = (b.top + b.bottom) / 2 - s * *v;
}

void ThreeDToPix(double x, double y, double z, double* h, double* v) {
  const CurrentGraph& g = GraphNow();
  Norm3DToPix((x - g.center[0]) * g.ratio[0], (y - g.center[1]) * g.ratio[1], (z - g.center[2]) * g.ratio[2], h, v);
}

void IlluminateColor(oColor* c, int32_t mode) {
  const CurrentGraph& g = GraphNow();
  int32_t a[3], b[3];
  for (int i = 0; i < 3; ++i) {
    a[i] = g.corners[4 * i + 0] - g.corners[4 * i + 3];
    b[i] = g.corners[4 * i + 1] - g.corners[4 * i + 2];
  }
  // The cross product of the two corner differences is the cell's normal; a degenerate cell has
  // none and keeps its colour.
  int64_t nx = static_cast<int64_t>(a[1]) * b[2] - static_cast<int64_t>(a[2]) * b[1];
  int64_t ny = static_cast<int64_t>(a[2]) * b[0] - static_cast<int64_t>(a[0]) * b[2];
  int64_t nz = static_cast<int64_t>(a[0]) * b[1] - static_cast<int64_t>(a[1]) * b[0];
  int64_t m = std::max({std::llabs(nx), std::llabs(ny), std::llabs(nz)});
  if (m == 0) return;
  // Shifting all components alike keeps the direction while making the numbers small; the division
  // below then scales the largest to about 256.
  while (m > 0x100000) {
    m >>= 8;
    nx >>= 8;
    ny >>= 8;
    nz >>= 8;
  }
  if (m == 0) return;
  nx = (nx << 8) / m;
  ny = (ny << 8) / m;
  nz = (nz << 8) / m;
  int64_t f[3];
  if (mode == 4) {
    int64_t s = 4 * (nx - ny + nz) / 7;
    // A normal pointing away is flipped, so both sides of a sheet are lit alike.
    if (nz < 0) s = -s;
    // A normal along z gives s = 146 and a factor of 49, so a channel of 200 becomes 200 * 49 / 64
    // = 153. Unlit cells keep 20/64 of their colour.
    f[0] = f[1] = f[2] = (std::max<int64_t>(s, 0) + 100) / 5;
  } else {
    const int64_t l1 = 4 * (nz - nx - ny) / 7, l2 = 4 * (nz + nx - ny) / 7, l3 = 4 * (nz + ny - nx) / 7,
                  l4 = 4 * (nz + nx + ny) / 7;
    int64_t l[3] = {l1, l2, l4};
    if (mode == 5) l[0] = l3, l[1] = l1, l[2] = l2;
    int64_t f0[3];
    for (int i = 0; i < 3; ++i) f0[i] = std::max<int64_t>(0, ((nz < 0 ? -l[i] : l[i]) + 100) / 5);
    if (mode == 5) {
      const int64_t t = 3 * ((f0[0] + f0[1] + f0[2]) / 3);
      // Mode 5 weights the mean of the three lights by three quarters, the remaining modes by
      // half, so its tints are paler.
      for (int i = 0; i < 3; ++i) f[i] = (f0[i] + t) / 4;
    } else {
      const int64_t avg = (f0[0] + f0[1] + f0[2]) / 3;
      for (int i = 0; i < 3; ++i) f[i] = (f0[i] + avg) / 2;
    }
  }
  uint8_t* ch[3] = {&c->red, &c->green, &c->blue};
  // Factors above 64 brighten the channel, hence the cap at 255.
  for (int i = 0; i < 3; ++i) *ch[i] = static_cast<uint8_t>(std::min<int64_t>(255, *ch[i] * f[i] / 64));
}
