// The per-kind protocol of plot statements.
#include "graphs/plot_protocol.h"

#include "expr/obj.h"
#include "graphs/axes.h"
#include "graphs/contours.h"
#include "graphs/curves.h"
#include "graphs/fields.h"
#include "graphs/grids.h"
#include "graphs/scatter.h"
#include "graphs/surfaces.h"
#include "graphs/tags.h"

namespace {

// Holds a table of function pointers by plot kind, through which callers reach a plot's caching
// and drawing code without knowing its kind. InstallPlotProtocols must run first; until then a row
// has only null functions and pass 2.
PlotProtocol rows[128];

void InvalCurveCacheOf(Obj** plot) {
  // A plot without a cache handle has nothing to invalidate.
  if (Obj** c = PlotCacheHandle(plot)) InvalLCache(c);
}

}  // namespace

// The mask keeps the index inside the 128 rows, so kind 204 shares the row of 'L' (76).
PlotProtocol& PlotKindProtocol(uint8_t kind) { return rows[kind & 127]; }

void InstallPlotProtocols() {
  PlotKindProtocol('L') = {InvalCurveCacheOf, ResolveCurvePlot, 2, PlotCurvePlot, nullptr, nullptr};
  PlotKindProtocol('X') = {InvalCurveCacheOf, ResolveAxis, 1, PlotAxis, nullptr, nullptr};
  PlotKindProtocol('R') = {InvalGridOf, ResolveGrid, 0, PlotGrid, nullptr, nullptr};
  // Null marks a step the kind does not have: here there is nothing to resolve.
  PlotKindProtocol('S') = {InvalCurveCacheOf, nullptr, 2, PlotScatPlot, PrepScatPlot, DrawMarker};
  PlotKindProtocol('F') = {InvalCurveCacheOf, nullptr, 2, PlotFieldP, PrepFieldP, DrawArrow};
  PlotKindProtocol('Y') = {InvalCurveCacheOf, ResolveTagPlot, 2, PlotTagPlot, PrepTagPlot, PlotTagElement};
  // Surfaces and contours keep sheet caches; the depth-sorted drawer cuts them into cells itself.
  PlotKindProtocol('D') = {InvalSurfaceOf, ResolveSurfacePlot, 2, PlotSurface, nullptr, nullptr};
  PlotKindProtocol('O') = {InvalSurfaceOf, ResolveContourPlot, 2, PlotContour, nullptr, nullptr};
}
