// The graphs' start-up.
#include "graphs/graphs_start.h"

#include <cstring>
#include <vector>

#include "algebra/algebra_hooks.h"
#include "algebra/definitions.h"
#include "algebra/knowledge_effects.h"
#include "core/memory.h"
#include "expr/handlers.h"
#include "expr/kinds.h"
#include "expr/obj.h"
#include "expr/range_loop.h"
#include "expr/tree_ops.h"
#include "graphs/animation.h"
#include "graphs/curves.h"
#include "graphs/graph_draw.h"
#include "graphs/graph_files.h"
#include "graphs/graph_drops.h"
#include "graphs/graph_mouse.h"
#include "graphs/graph_popups.h"
#include "graphs/graph_records.h"
#include "graphs/graph_var_dialog.h"
#include "graphs/grids.h"
#include "graphs/limits.h"
#include "graphs/new_graph.h"
#include "graphs/num_solve_graph.h"
#include "graphs/relation_graphs.h"
#include "graphs/table_graphs.h"
#include "graphs/pixmap_cache.h"
#include "graphs/plot_protocol.h"
#include "graphs/plot_sentences.h"
#include "notebook/command_registry.h"
#include "notebook/file_view.h"
#include "commands/find_root_commands.h"
#include "notebook/notebook.h"
#include "notebook/notebook_hooks.h"
#include "notebook/session.h"
#include "typeset/display_metrics.h"
#include "typeset/statement_hooks.h"

namespace {

// What two graphs or plots show alike beyond their expressions.
bool GraphSettingsEqual(Obj** a, Obj** b) {
  if ((*a)->type != (*b)->type) return false;
  if (IsGraph(a)) {
    const GraphRecord* x = GraphRec(a);
    const GraphRecord* y = GraphRec(b);
    if (memcmp(&x->frame, &y->frame, sizeof x->frame) != 0 || x->resolution != y->resolution ||
        x->scales.value != y->scales.value || x->margin.value != y->margin.value || x->speed.value != y->speed.value ||
        x->end.value != y->end.value)
      return false;
    if (Is3DGraph(a))
      return Graph3DRec(a)->perspective.value == Graph3DRec(b)->perspective.value &&
             memcmp(Graph3DRec(a)->matrix, Graph3DRec(b)->matrix, sizeof Graph3DRec(a)->matrix) == 0;
    return true;
  }
  if ((*a)->type == oKind::CurvePlot) return CurveRec(a)->style.value == CurveRec(b)->style.value && oPackColor2(&CurveRec(a)->colour) == oPackColor2(&CurveRec(b)->colour);
  if ((*a)->type == oKind::Axis) return AxisRec(a)->side.value == AxisRec(b)->side.value && oPackColor2(&AxisRec(a)->colour) == oPackColor2(&AxisRec(b)->colour);
  return true;
}

// The ends of a range as the plot itself samples it (declared bounds narrow it as they narrow
// the drawing); false when the range names no variable.
bool RootRange(Obj** range, Obj*** var, double* low, double* high) {
  *var = range != nullptr ? GetRangeVar(range) : nullptr;
  if (*var == nullptr) return false;
  RangeLoop loop;
  loop.init(range, 65535, 2);
  *low = loop.start;
  *high = loop.start + 65535 * loop.step;
  EndRange(&loop);
  return true;
}

// The curve and contour plots of a graph and of the theories inside it, in order, each with the
// theory it is calculated in and its ranges: a curve's horizontal one, a contour's horizontal and
// vertical ones.
void CollectRootPlots(Obj** theory, std::vector<FindRootPlot>* out) {
  oCheckStack();
  SetTheory(theory);
  for (int32_t i = FirstProp(theory); i < (*theory)->count; ++i) {
    Obj** s = SubObj(theory, i);
    if (s == nullptr) continue;
    if ((*s)->type == oKind::CaseTheory) {
      CollectRootPlots(s, out);
      SetTheory(theory);
      continue;
    }
    FindRootPlot p;
    p.kind = (*s)->type;
    p.theory = theory;
    if (p.kind == 'L') {
      p.expression = SubObj(s, 1);
      if (!RootRange(SubObj(s, 2), &p.xvar, &p.xlow, &p.xhigh)) continue;
    } else if (p.kind == 'O') {
      p.expression = SubObj(s, 4);
      if (p.expression == nullptr || !RootRange(SubObj(s, 2), &p.xvar, &p.xlow, &p.xhigh) ||
          !RootRange(SubObj(s, 3), &p.yvar, &p.ylow, &p.yhigh))
        continue;
    } else {
      continue;
    }
    out->push_back(p);
  }
}

// The graph nearest the selection as Find Root reads it: its window's vertical limits and its
// curve and contour plots.
bool NearestGraphForRoot(FindRootGraph* out) {
  Obj** graph = GetNearestGraph();
  if (graph == nullptr) return false;
  out->graph = graph;
  out->twoD = !Is3DGraph(graph);
  if (!out->twoD) return true;
  struct Reset {
    ~Reset() { ResetTheory(); }
  } reset;
  SetTheory(graph);
  setrange(GraphRange(graph, 1), &out->vmin, &out->vmax);
  CollectRootPlots(graph, &out->plots);
  return true;
}

}  // namespace

void InstallGraphs() {
  SizeMsg.Register('G', sGraph);
  DrawMsg.Register('G', dGraph);
  SizeMsg.Register('Z', sGraph);
  DrawMsg.Register('Z', dGraph);
  SizeMsg.Register('L', sCurvePlot);
  DrawMsg.Register('L', dCurvePlot);
  SizeMsg.Register('X', sAxis);
  DrawMsg.Register('X', dAxis);
  InstallPlotSentences();
  InstallGraphRecords();
  InstallPlotProtocols();
  InstallGraphPopups();
  InstallNumSolveGraph();

  auto& eh = ExprHooks();
  // Statements drop their cached picture; tables keep theirs with the table.
  eh.DePxCache = [](Obj** statement) {
    auto& drop = StatementHooks().dropTableDrawing;
    if ((*statement)->type == oKind::Table && drop) drop(statement);
    DePxCache(statement);
  };
  eh.diGridCache = diGridCache;
  eh.duGridCache = duGridCache;
  eh.StopMovingGraphs = StopMovingGraphs;
  // A graph going away leaves no stale handle in any imaging queue, nor animation frames.
  eh.InvalidateAnimatedGraph = [](Obj** graph) {
    ForgetQueuedGraph(graph);
    if (GraphMotionTable().dropFrames)
      WithGraphContext(graph, [&](DrawContext& dc) { GraphMotionTable().dropFrames(dc, graph); });
    // A graph going away while it animates leaves no animation behind it.
    if (graph == gAnimatingGraph) gAnimatingGraph = nullptr;
  };

  auto& ke = KnowledgeEffects();
  ke.DeQualifyGraph = [](Obj** graph, int32_t how) {
    WithGraphContext(graph, [&](DrawContext& dc) { DeQualifyGraph(dc, graph, static_cast<uint8_t>(how)); });
  };
  ke.GraphContings = [](Obj** graph) { return GraphContings(graph); };
  ke.GraphAnimated = [](Obj** graph) { return (GraphRec(graph)->flags & kGraphAnimated) != 0; };
  ke.FixAniParms = [](Obj** graph, Obj** obj) {
    if (GraphMotionTable().fixParameters)
      WithGraphContext(graph, [&](DrawContext& dc) { GraphMotionTable().fixParameters(dc, graph, obj); });
  };
  AlgebraHooks().GraphSettingsEqual = GraphSettingsEqual;

  auto& sh = StatementHooks();
  // Statements of the kinds that keep a cached picture are drawn through the pixmap cache. A
  // collapsed row is drawn directly: its dots count the rows hidden under it, which change
  // without the row itself being touched.
  sh.cacheUndrawn = [](DrawContext& dc, Obj** statement, const oZone* zone, int32_t layout) {
    if ((*statement)->flags & kFlagCollapsed) return true;
    return CacheUndrawn(dc, statement, zone, static_cast<oColorConf>(layout));
  };
  sh.endCacheDrawn = [](DrawContext& dc) { EndCacheDrawn(dc); };
  sh.graphFrameWidth = [](Obj** graph) {
    const oZone& f = GraphRec(graph)->frame;
    return f.right - f.left;
  };

  auto& nh = NotebookHooks();
  nh.bggraphs = [](Notebook* nb) { return bggraphs(nb) ? 1 : 0; };
  nh.StopMovingGraphs = StopMovingGraphs;
  nh.DeDrawAllGraphs = [] { DeDrawAllGraphs(WorkingNotebook()); };
  // Redraw Everything: every graph of the active notebook is computed again and every cached
  // picture is dropped.
  nh.DeQualifyAllGraphs = [] {
    if (Notebook* nb = WorkingNotebook()) DeQualifyAllGraphs(nb, nb->mainTheory);
  };
  nh.FlushPixCaches = FlushPixCaches;
  auto& fh = FileViewHooks();
  fh.DeDrawAllGraphs = DeDrawAllGraphs;
  // Tables keep the picture of their strip in the statement pixmap cache.
  fh.DePxCache = DePxCache;

  RegisterCommand("DoReDrawAll", [](CommandContext& ctx) {
    if (ctx.notebook != nullptr) DoReDrawAll(ctx.dc());
  });
  InstallNewGraphs();
  InstallRelationGraphs();
  InstallGraphVarDialog();
  InstallGraphMouse();
  InstallAnimation();
  InstallGraphDrops();
  FindRootSeam().nearestGraph = NearestGraphForRoot;
  InstallTableGraphs();
}
