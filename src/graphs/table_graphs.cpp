// New Table's graph side.
#include "graphs/table_graphs.h"

#include "core/memory.h"
#include "expr/obj.h"
#include "expr/tree_ops.h"
#include "graphs/curves.h"
#include "graphs/graph_records.h"
#include "graphs/limits.h"
#include "commands/table_commands.h"

// Connects New Table to graphs through three callbacks, which bring the limits of an enclosing
// graph up to date, report a curve cache's size or find a curve in the nearest graph. The curve
// search starts at FirstProp and, among the children, descends only into CaseTheory.
Obj** FirstCurvePlot(Obj** graph) {
  oCheckStack();
  for (int32_t i = FirstProp(graph); i < (*graph)->count; ++i) {
    Obj** s = SubObj(graph, i);
    if (s == nullptr) continue;
    if ((*s)->type == oKind::CurvePlot) return s;
    if ((*s)->type == oKind::CaseTheory)
      if (Obj** p = FirstCurvePlot(s)) return p;
  }
  return nullptr;
}

void InstallTableGraphs() {
  auto& seam = TableGraphSeam();
  seam.curvePoints = [](Obj** plot) {
    if (Obj** graph = EnclosingGraph(plot)) SetLimits(graph);
    Obj** cache = PlotCacheHandle(plot);
    // Read only after SetLimits has run; -1 marks a missing or invalid cache.
    if (cache == nullptr || CacheHead(cache)->validity == kCacheInvalid) return int32_t{-1};
    return CacheHead(cache)->n;
  };
  seam.limitsAround = [](Obj** obj) {
    if (Obj** graph = EnclosingGraph(obj)) SetLimits(graph);
  };
  seam.nearestCurvePlot = []() -> Obj** {
    Obj** graph = GetNearestGraph();
    return graph ? FirstCurvePlot(graph) : nullptr;
  };
}
