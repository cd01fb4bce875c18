// The pop-up rows of graph and plot statements: each kind's pop-ups in the order a press tries
// them, as places in its record.
#include "graphs/graph_popups.h"

#include <cstddef>

#include "expr/obj.h"
#include "graphs/contours.h"
#include "graphs/fields.h"
#include "graphs/graph_draw.h"
#include "graphs/graph_records.h"
#include "graphs/grids.h"
#include "graphs/scatter.h"
#include "graphs/surfaces.h"
#include "graphs/tags.h"
#include "notebook/click.h"

namespace {

// Describes where each graph and plot statement keeps its pop-ups, as byte offsets into its
// record, and supplies the graph operations that a changed pop-up calls for. InstallGraphPopups
// fills the two graph rows itself and goes through PlotRow for the plot kinds. A row pairs the
// function that finds a record's start with offsets measured from that same start, so the two must
// agree. The rows' places are replaced rather than appended to, which lets the installation run
// again without doubling them.
uint8_t* GraphRecordStart(Obj** graph) { return reinterpret_cast<uint8_t*>(GraphRec(graph)); }
uint8_t* PlotRecordStart(Obj** plot) { return KindData(*plot); }

// Measures the offset on a sample object. The graph rows name GraphRecord as R, so even the 3-D
// perspective is counted from the address GraphRecordStart returns.
template <class R>
int32_t At(const R* r, const void* member) {
  return static_cast<int32_t>(static_cast<const uint8_t*>(member) - reinterpret_cast<const uint8_t*>(r));
}

// A plot kind's row: its children, then its pop-ups (a colour pop-up with the colour it sets).
template <class Data>
void PlotRow(uint8_t kind, int32_t lastChild, std::initializer_list<std::pair<popm Data::*, oColor Data::*>> popups) {
  // Only the addresses within this sample are used, never its values; a pointer to member needs
  // some object to apply to.
  static const Data d{};
  oStatementPopups& row = StatementPopups(kind);
  row.record = PlotRecordStart;
  row.firstChild = 1;
  row.endChild = lastChild + 1;
  row.places.clear();
  // List order becomes the order of the places; -1 marks a pop-up with no colour tied to it.
  for (const auto& [popup, colour] : popups)
    row.places.push_back(oPopupPlace{At(&d, &(d.*popup)), colour ? At(&d, &(d.*colour)) : -1});
}

}  // namespace

void InstallGraphPopups() {
  // Graphs: the animation's speed and end, then the range sentences' scales, margin (or
  // magnification) and, in 3-D, perspective.
  static const Graph3DRecord g{};
  for (uint8_t kind : {uint8_t{'G'}, uint8_t{'Z'}}) {
    oStatementPopups& row = StatementPopups(kind);
    row.record = GraphRecordStart;
    row.places = {{At<GraphRecord>(&g, &g.speed)}, {At<GraphRecord>(&g, &g.end)},
                  {At<GraphRecord>(&g, &g.scales)}, {At<GraphRecord>(&g, &g.margin)}};
    // Only the 3-D record has this pop-up; in a 2-D record the bytes after the shared part hold
    // the x range's line starts.
    if (kind == oKind::Graph3D) row.places.push_back({At<GraphRecord>(&g, &g.perspective)});
  }
  using C = CurveData;
  PlotRow<C>('L', 2, {{&C::colourPopup, &C::colour}, {&C::style, nullptr}});
  using T = TagData;
  PlotRow<T>('Y', 2, {{&T::colourPopup, &T::colour}, {&T::alignment, nullptr}, {&T::pointer, nullptr}});
  using A = AxisData;
  PlotRow<A>('X', 3, {{&A::colourPopup, &A::colour}, {&A::side, nullptr}});
  using S = ScatterData;
  PlotRow<S>('S', 3, {{&S::colourPopup, &S::colour}, {&S::marker, nullptr}});
  using R = GridData;
  PlotRow<R>('R', 4, {{&R::colourPopup, &R::colour}, {&R::style, nullptr}});
  using F = FieldData;
  PlotRow<F>('F', 3, {{&F::colourPopup, &F::colour}, {&F::style, nullptr}, {&F::heads, nullptr},
                      {&F::density, nullptr}, {&F::length, nullptr}});
  using O = ContourData;
  PlotRow<O>('O', 4, {{&O::levels, nullptr}, {&O::colourPopup, &O::colour}, {&O::style, nullptr},
                      {&O::resolution, nullptr}, {&O::labels, nullptr}});
  using D = SurfaceData;
  PlotRow<D>('D', 4, {{&D::outline, nullptr}, {&D::shading, nullptr}, {&D::colouring, nullptr},
                      {&D::first, &D::colour1}, {&D::second, &D::colour2}});

  auto& gs = GraphPopupServices();
  gs.DeDrawGraph = [](Obj** graph, uint8_t force) {
    WithGraphContext(graph, [&](DrawContext& dc) { DeDrawGraph(dc, graph, force); });
  };
  gs.GetGraphResolution = GetGraphResolution;
  gs.ResolveSurfacePlot = ResolveSurfacePlot;
  gs.InvalidateAnimatedGraph = [](Obj** graph) {
    // The hook is looked up at each call, so it may be filled in after this installation; until
    // then the call does nothing.
    if (GraphMotionTable().dropFrames)
      WithGraphContext(graph, [&](DrawContext& dc) { GraphMotionTable().dropFrames(dc, graph); });
  };
}
