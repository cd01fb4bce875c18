// Surface plots, the sheet cache and surface colouring.
#include "graphs/surfaces.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/effects.h"
#include "core/real_to_int.h"
#include "expr/display_utils.h"
#include "expr/kinds.h"
#include "expr/range_loop.h"
#include "expr/tree_ops.h"
#include "graphs/graph_records.h"
#include "notebook/manip_replay.h"
#include "numeric/calculate.h"
#include "typeset/draw_context.h"
#include "typeset/graph_port.h"

const int32_t kSurfacePlotIcon[3] = {15712, 15696, 15680};

const uint8_t kCustomMap[7][5][3] = {
    {{0, 0, 0}, {64, 64, 0}, {255, 0, 0}, {255, 255, 0}, {255, 255, 255}},
    {{0, 0, 0}, {0, 0, 255}, {128, 0, 128}, {255, 0, 0}, {255, 255, 255}},
    {{0, 0, 0}, {0, 0, 255}, {0, 255, 0}, {255, 255, 0}, {255, 255, 255}},
    {{0, 0, 0}, {0, 192, 0}, {240, 240, 0}, {255, 16, 16}, {255, 255, 255}},
    {{0, 0, 0}, {192, 0, 96}, {255, 0, 0}, {255, 128, 0}, {255, 255, 255}},
    {{0, 0, 0}, {128, 64, 0}, {96, 96, 96}, {48, 0, 208}, {255, 255, 255}},
    {{64, 0, 128}, {0, 0, 255}, {0, 255, 0}, {255, 255, 0}, {255, 0, 0}},
};

namespace {

// t scaled to 0..top: 0 below 0 (and for NaN), top above 1 or infinite, else truncated.
int32_t Scaled(double t, double top) {
  if (!(t >= 0)) return 0;
  if (t > 1) return static_cast<int32_t>(top);
  return static_cast<int32_t>(t * top);
}

uint8_t Mix(int32_t a, int32_t b, int32_t k) { return static_cast<uint8_t>((a * (255 - k) + b * k) / 255); }

// The pure hue of an angle in radians, in six sectors of pi/3. The angle is taken in single
// precision, as the colour needs no more.
void PureHue(double angle, uint8_t hue[3]) {
  float h = static_cast<float>(angle) / static_cast<float>(M_PI / 3);
  if (!std::isfinite(h)) h = 0;
  h = std::fmod(h, 6.0f);
  if (h < 0) h += 6;
  int32_t sector = static_cast<int32_t>(std::floor(h));
  if (sector > 5) sector = 0;
  const uint8_t q = static_cast<uint8_t>(static_cast<int32_t>((h - sector) * 255.99f));
  const uint8_t r = static_cast<uint8_t>(255 - q);
  const uint8_t table[6][3] = {{255, q, 0}, {r, 255, 0}, {0, 255, q}, {0, r, 255}, {q, 0, 255}, {255, 0, r}};
  std::copy(table[sector], table[sector] + 3, hue);
}

void Blend(int32_t grey, int32_t k, const uint8_t hue[3], uint8_t rgb[3]) {
  for (int i = 0; i < 3; ++i) rgb[i] = static_cast<uint8_t>(((255 - k) * grey + k * hue[i]) / 255);
}

double Normalised(double t, uint8_t bounded, double lo, double hi) { return bounded ? (t - lo) / (hi - lo) : t; }

struct RangeEnd {
  RangeLoop* loop;
  ~RangeEnd() { EndRange(loop); }
};

}  // namespace

// ---- the sheet cache ----

Obj** NewSheetCache(int32_t rows, int32_t columns) {
  const int64_t n = static_cast<int64_t>(rows) * columns;
  Obj** sch = AllocObjHandle(static_cast<int32_t>(sizeof(SheetHeader) + n * static_cast<int64_t>(sizeof(Point3D))));
  *SheetHead(sch) = SheetHeader{rows, columns, 0, 0};
  std::memset(SheetPoints(sch), 0, static_cast<size_t>(n) * sizeof(Point3D));
  InvalSCache(sch);
  return sch;
}

void InvalSCache(Obj** sch) {
  if (sch == nullptr) return;
  const SheetHeader h = *SheetHead(sch);
  for (int32_t i = 0; i < h.rows; ++i) {
    for (int32_t j = 0; j < h.columns; ++j) {
      Point3D* p = SheetAt(sch, i, j);
      p->flags &= static_cast<uint8_t>(~(kPointComputed | kPaneColoured));
      p->x = p->y = p->z = kSFixedNone;
    }
    oTakeABreath();
  }
}

// ---- colouring ----

int32_t ColourByte(double t) { return Scaled(t, 255.99); }

void GradientColour(const oColor& c1, const oColor& c2, double t, uint8_t rgb[3]) {
  const int32_t k = ColourByte(t);
  rgb[0] = Mix(c1.red, c2.red, k);
  rgb[1] = Mix(c1.green, c2.green, k);
  rgb[2] = Mix(c1.blue, c2.blue, k);
}

void MapColour(int32_t map, double t, uint8_t rgb[3]) {
  const int32_t u = Scaled(t, 1023.99);
  const int32_t s = u >> 8;
  const int32_t w = (u & 128) ? (u & 255) + 1 : (u & 255);
  const uint8_t(*key)[3] = kCustomMap[map - 1];
  for (int i = 0; i < 3; ++i) rgb[i] = static_cast<uint8_t>((key[s + 1][i] * w + key[s][i] * (256 - w)) >> 8);
}

void ComplexColour(double re, double im, uint8_t rgb[3]) {
  uint8_t hue[3];
  SetComplexColoring(re, im, hue, false);
  const double r = std::hypot(re, im);
  const int32_t base = r < 1 ? 0 : 255;
  const int32_t k = ColourByte(r < 1 ? r : 1 / r);
  for (int i = 0; i < 3; ++i) rgb[i] = Mix(base, hue[i], k);
}

bool SchemeColour(int32_t scheme, double x, double y, double z, uint8_t rgb[3]) {
  uint8_t hue[3];
  switch (scheme) {
    case 1:
      rgb[0] = static_cast<uint8_t>(ColourByte(x));
      rgb[1] = static_cast<uint8_t>(ColourByte(y));
      rgb[2] = static_cast<uint8_t>(ColourByte(z));
      return true;
    case 2:
      rgb[0] = static_cast<uint8_t>(ColourByte(1 - x));
      rgb[1] = static_cast<uint8_t>(ColourByte(1 - y));
      rgb[2] = static_cast<uint8_t>(ColourByte(1 - z));
      return true;
    case 3:
      PureHue(x, hue);
      Blend(ColourByte(y), ColourByte(y >= 0.5 ? 2 * (1 - y) * z : 2 * y * z), hue, rgb);
      return true;
    case 4:
      PureHue(x, hue);
      Blend(ColourByte(z), ColourByte(z * y), hue, rgb);
      return true;
    case 5:
      rgb[0] = static_cast<uint8_t>(ColourByte(x + 0.95 * y + 0.62 * z));
      rgb[1] = static_cast<uint8_t>(ColourByte(x - 0.28 * y - 0.64 * z));
      rgb[2] = static_cast<uint8_t>(ColourByte(x - 1.1 * y + 1.72 * z));
      return true;
    default:
      return false;
  }
}

Obj** ColouringBounds(Obj** spec, uint8_t* bounded, double* lo, double* hi) {
  *bounded = 0;
  *lo = 0;
  *hi = 1;
  if (spec != nullptr && (*spec)->type == oKind::Equal && (*spec)->count >= 2) {
    Obj** right = SubObj(spec, 1);
    if (right != nullptr && (*right)->type == oKind::Range) {
      *lo = CalcToReal(SubObj(right, 0));
      *hi = CalcToReal(SubObj(right, 1));
      *bounded = 1;
      return SubObj(spec, 0);
    }
  }
  return spec;
}

void CalcColor(Obj** plot, Obj** expr, Point3D* p, uint8_t bounded, double lo, double hi) {
  if (p->flags & kPaneColoured) return;
  p->flags &= static_cast<uint8_t>(~kPaneUnfilled);
  const SurfaceData d = *SurfaceRec(plot);
  uint8_t rgb[3] = {p->red, p->green, p->blue};
  bool unfilled = false;
  switch (d.colouring.value) {
    case 1:
      rgb[0] = d.colour1.red;
      rgb[1] = d.colour1.green;
      rgb[2] = d.colour1.blue;
      break;
    case 2:
    case 3: {
      const double t = Normalised(CalcToReal(expr), bounded, lo, hi);
      if (std::isnan(t))
        unfilled = true;
      else if (d.colouring.value == 2)
        GradientColour(d.colour1, d.colour2, t, rgb);
      else if (d.first.value >= 1 && d.first.value <= 7)
        MapColour(d.first.value, t, rgb);
      break;
    }
    case 5: {
      const cx z = CalcToComplex(expr);
      if (std::isnan(z.re) || std::isnan(z.im))
        unfilled = true;
      else
        ComplexColour(z.re, z.im, rgb);
      break;
    }
    case 6: {
      double v[3];
      CalcTo3Vector(expr, v[0], v[1], v[2]);
      for (double& c : v) c = Normalised(c, bounded, lo, hi);
      if (std::isnan(v[0]) || std::isnan(v[1]) || std::isnan(v[2]))
        unfilled = true;
      else
        SchemeColour(d.first.value, v[0], v[1], v[2], rgb);
      break;
    }
    default:
      break;
  }
  p->red = rgb[0];
  p->green = rgb[1];
  p->blue = rgb[2];
  if (unfilled) p->flags |= kPaneUnfilled;
  p->flags |= kPaneColoured;
}

// ---- the surface plot ----

Obj** NewSheetPlot(uint8_t tag, int32_t dataSize, Obj** locus, Obj** range1, Obj** range2, Obj** fourth,
                   uint8_t resolution) {
  Obj** p = NewObj(tag, RecordExtra(tag, 5, dataSize));
  (*p)->count = 5;
  const int32_t side = SheetSide(resolution);
  SetPlotCacheHandle(p, NewSheetCache(side, side));
  SetObj(p, 1, locus);
  SetObj(p, 2, range1);
  SetObj(p, 3, range2);
  SetObj(p, 4, fourth);
  return p;
}

Obj** NewSurfacePlot(Obj** locus, Obj** range1, Obj** range2, Obj** colouring, uint8_t resolution) {
  Obj** p = NewSheetPlot('D', static_cast<int32_t>(sizeof(SurfaceData)), locus, range1, range2, colouring, resolution);
  SurfaceData* d = SurfaceRec(p);
  SetPopupItem(&d->shading, kMenuShading, 5);
  SetPopupItem(&d->outline, kMenuOutline, 2);
  SetPopupItem(&d->colouring, kMenuColouring, 1);
  SetPopupItem(&d->first, kMenuColour, 1);
  SetPopupItem(&d->second, kMenuColour, 4);
  d->colour1 = oColor{255, 255, 255, 255};
  d->colour2 = oColor{0, 0, 0, 255};
  for (LineStart& l : d->lines) l.offset = -1;
  for (LineStart& l : d->lines2) l.offset = -1;
  return p;
}

bool SurfaceComplete(Obj** plot) {
  const int32_t mode = SurfaceRec(plot)->colouring.value;
  // One colour (and the modes that keep the colour) read no colouring expression: it may be blank.
  const int32_t last = mode == 2 || mode == 3 || mode == 5 || mode == 6 ? 4 : 3;
  for (int32_t i = 1; i <= last; ++i)
    if ((*plot)->count <= i || SubObj(plot, i) == nullptr || hasUnknown(SubObj(plot, i))) return false;
  return true;
}

void InvalSurfaceOf(Obj** plot) { InvalSCache(PlotCacheHandle(plot)); }

void ResolveSurfacePlot(Obj** plot, int32_t direction) {
  Obj** old = PlotCacheHandle(plot);
  if (old == nullptr) return;
  const SheetHeader h = *SheetHead(old);
  Obj** fresh = nullptr;
  auto carry = [&](int32_t i, int32_t j, int32_t oi, int32_t oj) {
    Point3D p = *SheetAt(old, oi, oj);
    p.flags &= static_cast<uint8_t>(~kPaneColoured);
    *SheetAt(fresh, i, j) = p;
  };
  if (direction >= 0) {
    fresh = NewSheetCache(2 * h.rows - 1, 2 * h.columns - 1);
    for (int32_t i = 0; i < h.rows; ++i)
      for (int32_t j = 0; j < h.columns; ++j) carry(2 * i, 2 * j, i, j);
  } else {
    fresh = NewSheetCache(h.rows / 2 + 1, h.columns / 2 + 1);
    if ((h.rows & 1) && (h.columns & 1)) {
      const SheetHeader n = *SheetHead(fresh);
      for (int32_t i = 0; i < n.rows; ++i)
        for (int32_t j = 0; j < n.columns; ++j) carry(i, j, 2 * i, 2 * j);
    }
  }
  SheetHead(fresh)->firstLevel = h.firstLevel;
  SheetHead(fresh)->step = h.step;
  SetPlotCacheHandle(plot, fresh);
  _DisposeObjHandle(old);
}

namespace {
// Points a pane must span for its outline to be drawn: the screen's one-point lines then cover
// at most half of the surface, a printer's quarter-point lines an eighth.
constexpr int32_t kMeshRoom = 4;
}  // namespace

void gDrawPane(DrawContext& dc, Point3D* p0, Point3D* p1, Point3D* p2, Point3D* p3, int32_t outline, int32_t shading) {
  oGraphPort* port = dc.DrawPort;
  if (port == nullptr) return;
  oPoint pts[4];
  if (!P3DToPix(p0, &pts[0], 0) || !P3DToPix(p1, &pts[1], 1) || !P3DToPix(p2, &pts[2], 3) ||
      !P3DToPix(p3, &pts[3], 2))
    return;
  oColor fill{p0->red, p0->green, p0->blue, 255};
  uint8_t mode = 0;
  switch (shading) {
    case 1: mode = 2; break;
    case 2: mode = 3; break;
    case 4:
    case 5:
    case 6: IlluminateColor(&fill, shading); break;
    default: break;
  }
  // The mesh is drawn only where a pane is a few points across: on a fine grid (257 samples
  // each way) the outlines of panes a pixel wide would cover every pixel and draw the surface
  // solid black, hiding its shading.
  const int32_t width = std::max(dc.dQuarter, 1);
  int32_t across = 0;
  for (int32_t a = 0; a < 4; ++a)
    for (int32_t b = a + 1; b < 4; ++b)
      across = std::max({across, std::abs(pts[a].h - pts[b].h), std::abs(pts[a].v - pts[b].v)});
  if (across < kMeshRoom * std::max(dc.dOne, 1)) outline = 0;
  port->setColors(&oBlack, &oWhite);
  port->paintPolygon(4, pts, (p0->flags & kPaneUnfilled) ? nullptr : &fill, mode, outline ? width : 0, 4);
}

namespace {

// A density map coloured by a gradient or a colour map without bounds of its own: the bounds are
// the least and greatest value over the panes' centres, so the colours spread over the values
// the map shows (a map of x y over -3 : 3 shows its hyperbolas, not only its sign). When a pane
// still lacks its colour, every pane is coloured again with the new bounds; a map whose values
// are all equal, or none finite, keeps the values as they are (0 to 1).
void SampledColourBounds(Obj** plot, Obj** shade, uint8_t* bounded, double* lo, double* hi) {
  const int32_t mode = SurfaceRec(plot)->colouring.value;
  if (*bounded || (mode != 2 && mode != 3)) return;
  Obj** sch = PlotCacheHandle(plot);
  const int32_t rows = SheetHead(sch)->rows, columns = SheetHead(sch)->columns;
  bool missing = false;
  for (int32_t i = 1; i < rows && !missing; ++i)
    for (int32_t j = 1; j < columns && !missing; ++j) missing = !(SheetAt(sch, i, j)->flags & kPaneColoured);
  // Panes coloured already keep their colours: the bounds are needed only to colour them all.
  if (!missing) return;
  RangeLoop RL1, RL2;
  RangeEnd end1{&RL1};
  InitRange(SubObj(plot, 2), &RL1, rows - 1, 2);
  double least = INFINITY, greatest = -INFINITY;
  for (int32_t i = 1; i < rows; ++i) {
    PutRange(&RL1, (i - 0.5 + 0.0001) * RL1.step + RL1.start);
    RangeEnd end2{&RL2};
    InitRange(SubObj(plot, 3), &RL2, columns - 1, 2);
    for (int32_t j = 1; j < columns; ++j) {
      PutRange(&RL2, (j - 0.5 + 0.0001) * RL2.step + RL2.start);
      const double t = CalcToReal(shade);
      if (std::isfinite(t)) {
        least = std::min(least, t);
        greatest = std::max(greatest, t);
      }
      oTakeABreath();
    }
  }
  sch = PlotCacheHandle(plot);
  for (int32_t i = 0; i < rows; ++i)
    for (int32_t j = 0; j < columns; ++j) SheetAt(sch, i, j)->flags &= static_cast<uint8_t>(~kPaneColoured);
  if (greatest > least) {
    *bounded = 1;
    *lo = least;
    *hi = greatest;
  }
}

}  // namespace

void PlotSurface(DrawContext& dc, Obj** plot) {
  Obj** sch = PlotCacheHandle(plot);
  if (sch == nullptr) return;
  if (!SurfaceComplete(plot)) return;
  const int32_t rows = SheetHead(sch)->rows, columns = SheetHead(sch)->columns;
  Obj** vector = SubObj(plot, 1);
  uint8_t bounded = 0;
  double lo = 0, hi = 1;
  Obj** shade = ColouringBounds(SubObj(plot, 4), &bounded, &lo, &hi);
  SampledColourBounds(plot, shade, &bounded, &lo, &hi);
  sch = PlotCacheHandle(plot);
  const int32_t drawoutline = SurfaceRec(plot)->outline.value - 1;
  const int32_t shading = SurfaceRec(plot)->shading.value;
  RangeLoop RL1, RL2;
  RangeEnd end1{&RL1};
  InitRange(SubObj(plot, 2), &RL1, rows - 1, 2);
  for (int32_t i = 0; i < rows; ++i) {
    // Samples sit a ten-thousandth of a step past the grid values, off exact values such as 0.
    const double u = (i + 0.0001) * RL1.step + RL1.start;
    PutRange(&RL1, u);
    RangeEnd end2{&RL2};
    InitRange(SubObj(plot, 3), &RL2, columns - 1, 2);
    for (int32_t j = 0; j < columns; ++j) {
      const double w = (j + 0.0001) * RL2.step + RL2.start;
      PutRange(&RL2, w);
      Point3D p = *SheetAt(sch, i, j);
      if (!(p.flags & kPaneColoured)) {
        // The colour of the pane whose far corner this record is, at that pane's centre.
        PutRange(&RL1, u - 0.5 * RL1.step);
        PutRange(&RL2, w - 0.5 * RL2.step);
        CalcColor(plot, shade, &p, bounded, lo, hi);
        PutRange(&RL1, u);
        PutRange(&RL2, w);
      }
      CalcToP3D(vector, &p);
      sch = PlotCacheHandle(plot);
      *SheetAt(sch, i, j) = p;
      if (i > 0 && j > 0) {
        Point3D c[4] = {*SheetAt(sch, i, j), *SheetAt(sch, i, j - 1), *SheetAt(sch, i - 1, j - 1),
                        *SheetAt(sch, i - 1, j)};
        gDrawPane(dc, &c[0], &c[1], &c[2], &c[3], drawoutline, shading);
      }
    }
  }
}
