// The graph of a recorded numeric solve.
#include "graphs/num_solve_graph.h"

#include "algebra/definitions.h"
#include "algebra/equiv.h"
#include "expr/constructors.h"
#include "expr/leaves.h"
#include "expr/obj.h"
#include "expr/predef.h"
#include "expr/tree_ops.h"
#include "graphs/auto_range.h"
#include "graphs/graph_draw.h"
#include "graphs/graph_records.h"
#include "graphs/new_graph.h"
#include "commands/num_solve_commands.h"
#include "numeric/calculate.h"
#include "typeset/invalidate.h"

namespace {

// x = left : right, the window's horizontal extent, so the curves fill whatever width the
// automatic ranges give.
Obj** AcrossTheWindow(Obj** x) {
  return nEqual(DupObj(x), nRange(NewPredef(kPredefLeft), NewPredef(kPredefRight)));
}

// A plot's coordinates and range (slots 1 and 2 of curves and scatter plots).
void SetPlot(Obj** plot, Obj** coordinates, Obj** range) {
  SetObj(plot, 1, coordinates);
  SetObj(plot, 2, range);
}

bool IsPlotOf(Obj** plot, uint8_t kind) { return plot != nullptr && (*plot)->type == kind && (*plot)->count >= 3; }

}  // namespace

void UpdateNumSolveGraph(const NumSolveGraph& g) {
  Obj** graph = g.graph;
  if (graph == nullptr || (*graph)->type != oKind::Graph2D) return;
  Obj** lhs = SubObj(g.equation, 0);
  Obj** rhs = SubObj(g.equation, 1);
  Obj** before = TheTheory;
  SetTheory(graph);
  struct Restore {
    Obj** theory;
    ~Restore() { SetTheory(theory); }
  } restore{before};
  SetObj(graph, GraphFirstChild(graph), DupObj(g.range));
  if (IsPlotOf(g.lhsPlot, 'L')) SetPlot(g.lhsPlot, nList(DupObj(g.x), DupObj(lhs)), AcrossTheWindow(g.x));
  if (IsPlotOf(g.rhsPlot, 'L')) SetPlot(g.rhsPlot, nList(DupObj(g.x), DupObj(rhs)), AcrossTheWindow(g.x));
  if (IsPlotOf(g.marker, 'S')) {
    // The left side's value at the root: a root that is no number (Newton failed) leaves the
    // height undefined, which the marker then does not draw.
    ObjHolder height(SubstAll(DupObj(lhs), g.x, g.root));
    ObjHolder value(Calculate(height.get()));
    height.release();
    SetPlot(g.marker, nList(DupObj(g.root), value.release()), NewUnk());
  }
  WithGraphContext(graph, [&](DrawContext& dc) {
    SetAutoGraphRange(dc, graph);
    DeSizeObj(dc, graph);
    DeQualifyGraph(dc, graph, 1);
  });
}

void InstallNumSolveGraph() { NumSolveSeam().updateGraph = UpdateNumSolveGraph; }
