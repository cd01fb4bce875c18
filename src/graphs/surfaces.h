// Surface plots and the sheet cache: a locus sampled over a grid of two parameters into a sheet
// of fixed-point points, each grid cell (pane) drawn as a filled quadrilateral coloured by a
// colouring expression: one colour, a gradient between two, a colour map, the argument and
// modulus of a complex value, or a vector read in a colour space. The sheet also stores the
// samples of contour plots.
#pragma once

#include <cstdint>

#include "expr/obj.h"
#include "expr/statement_records.h"
#include "graphs/projection.h"
#include "typeset/color.h"

struct Obj;
struct DrawContext;

// Menus of the surface popups.
inline constexpr int32_t kMenuShading = 203, kMenuOutline = 204, kMenuColouring = 206, kMenuColourMap = 207,
                         kMenuColourScheme = 208;
inline constexpr int16_t kSurfaceSentence = 321;
extern const int32_t kSurfacePlotIcon[3];

// Point flag bits of a surface pane: colour computed, do not fill.
inline constexpr uint8_t kPaneColoured = kPointPlotBit1, kPaneUnfilled = kPointPlotBit2;

// ---- the sheet cache ----
struct SheetHeader {
  int32_t rows, columns;
  double firstLevel, step;  // contour levels; 0 in a new sheet
};
// Rows and columns of a sheet for a resolution byte: (1 << r) + 1.
inline int32_t SheetSide(uint8_t resolution) { return (1 << (resolution > 10 ? 10 : resolution)) + 1; }
// A cleared sheet (every record not computed, not coloured, coordinates 0x8000).
Obj** NewSheetCache(int32_t rows, int32_t columns);
// A plot record over a sheet of samples (a surface 'D' or a contour 'O'): the locus, the two
// ranges and the fourth slot in place, with a sheet cache of the resolution's side.
Obj** NewSheetPlot(uint8_t tag, int32_t dataSize, Obj** locus, Obj** range1, Obj** range2, Obj** fourth,
                   uint8_t resolution);
// Clears every record of a sheet.
void InvalSCache(Obj** sch);
inline SheetHeader* SheetHead(Obj** sch) { return reinterpret_cast<SheetHeader*>(*sch); }
inline Point3D* SheetPoints(Obj** sch) {
  return reinterpret_cast<Point3D*>(reinterpret_cast<uint8_t*>(*sch) + sizeof(SheetHeader));
}
inline Point3D* SheetAt(Obj** sch, int32_t i, int32_t j) { return SheetPoints(sch) + i * SheetHead(sch)->columns + j; }

// ---- the surface plot ----
// Kind data of a surface 'D' (after its sheet word and its four children: locus, first and
// second parameter ranges, colouring expression).
struct SurfaceData {
  popm shading;     // menu 203: 1 darkening, 2 translucent, 3 plain, 4-6 lit
  popm outline;     // menu 204: 1 no outline, 2 outline
  popm colouring;   // menu 206: 1 one colour, 2 gradient, 3 colour map, 5 complex, 6 vector
  popm first;       // menu 228; menu 207 (colour map) in mode 3, 208 (colour scheme) in mode 6
  popm second;      // menu 228, shown in mode 2
  oColor colour1, colour2;
  LineStart lines[6];
  LineStart lines2[4];
};
inline SurfaceData* SurfaceRec(Obj** p) { return KindRecord<SurfaceData>(p); }

// A new surface owning its arguments: a sheet for the resolution, shading item 5, outline item
// 2, one colour (white), second colour black.
Obj** NewSurfacePlot(Obj** locus, Obj** range1, Obj** range2, Obj** colouring, uint8_t resolution);
// Resizes the sheet for a finer (direction >= 0) or coarser resolution, keeping the records that
// stay on the grid with their colours to be computed again.
void ResolveSurfacePlot(Obj** plot, int32_t direction);
void InvalSurfaceOf(Obj** plot);
// Whether every expression the surface reads is written: a surface with a blank to fill in draws
// nothing, as the other plots do.
bool SurfaceComplete(Obj** plot);
// Draws a surface in a 2-D graph, pane by pane in row order.
void PlotSurface(DrawContext& dc, Obj** plot);
// Draws one pane; nothing when a corner has no pixel.
void gDrawPane(DrawContext& dc, Point3D* p0, Point3D* p1, Point3D* p2, Point3D* p3, int32_t outline, int32_t shading);

// ---- colouring ----
// Colours a pane record unless its colour is computed: the parameters are at the pane's centre.
void CalcColor(Obj** plot, Obj** expr, Point3D* p, uint8_t bounded, double lo, double hi);
// The seven colour maps of five key colours each.
extern const uint8_t kCustomMap[7][5][3];
// A value as a byte: 0 below 0, 255 above 1 or infinite, else t * 255.99 truncated.
int32_t ColourByte(double t);
// The pure arithmetic of the colouring modes, on red, green and blue bytes.
void GradientColour(const oColor& c1, const oColor& c2, double t, uint8_t rgb[3]);
void MapColour(int32_t map, double t, uint8_t rgb[3]);
void ComplexColour(double re, double im, uint8_t rgb[3]);
// Scheme 1 RGB, 2 CMY, 3 HLS, 4 HSV, 5 YIQ; false for another scheme (the colour is kept).
bool SchemeColour(int32_t scheme, double x, double y, double z, uint8_t rgb[3]);
// The colouring expression and its bounds from a colouring child written e or e = lo : hi.
Obj** ColouringBounds(Obj** spec, uint8_t* bounded, double* lo, double* hi);
