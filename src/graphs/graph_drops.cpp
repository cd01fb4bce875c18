// Dropping the selection onto a graph: a comment becomes a tag at the drop point, another graph
// of the same kind gives copies of its plots, a numeric vector or matrix asks for a scatter
// plot, and other equations that are neither definitions nor equations of a variable ask the
// new-graph command for the plots that fit them.
#include "graphs/graph_drops.h"

#include "algebra/classes.h"
#include "algebra/definitions.h"
#include "algebra/knowledge.h"
#include "core/errors.h"
#include "expr/constructors.h"
#include "expr/kinds.h"
#include "expr/leaves.h"
#include "expr/predef.h"
#include "expr/rows.h"
#include "expr/theories.h"
#include "expr/tree_ops.h"
#include "graphs/graph_kind.h"
#include "graphs/graph_records.h"
#include "graphs/limits.h"
#include "graphs/new_graph.h"
#include "graphs/projection.h"
#include "graphs/tags.h"
#include "notebook/drag_manipulate.h"
#include "notebook/notebook.h"
#include "notebook/pref_commands.h"
#include "notebook/selection.h"
#include "notebook/session.h"
#include "numeric/calculate.h"
#include "typeset/display_metrics.h"
#include "typeset/invalidate.h"
#include "typeset/size_draw.h"
#include "typeset/zone.h"

namespace {

// The first selected object; a selected assumption or conclusion stands for its equation.
Obj** Dropped() {
  Obj** d = Session.TheSelection[0].obj;
  if (d != nullptr && ((*d)->type == 'A' || (*d)->type == 'C') && (*d)->count > FirstSubObj(d)) {
    Obj** e = SubObj(d, FirstSubObj(d));
    if (e != nullptr && (*e)->type == '=') return e;
  }
  return d;
}

// lo + f * (hi - lo) over two window values: the tag keeps its relative place when the ranges
// change.
Obj** Between(int32_t lo, int32_t hi, double f) {
  return nPlus(NewPredef(lo), nTimes(NewReal(f), nMinus(NewPredef(hi), NewPredef(lo))));
}

void Finish(Obj** graph) {
  CheckReCompile();
  Compile(graph);
  DeSizeNDraw(graph);
}

void CommentToTag(Obj** graph, Obj** comment, double fx, double fy) {
  const uint8_t res = GraphRec(graph)->resolution;
  Obj** position;
  Obj** second;
  if (Is3DGraph(graph)) {
    position = nList(Between(69, 68, fx), Between(70, 71, fx), Between(66, 67, 1 - fy));
    second = nList(NewPredef(69), NewPredef(70), NewPredef(66));
  } else {
    position = nList(Between(64, 65, fx), Between(66, 67, 1 - fy));
    second = nList(NewPredef(64), NewPredef(66));
  }
  Obj** tag = NewTagPlot(position, second, res);
  AppendProp(tag, graph);
  InsertGraphProp(DupObj(comment), tag);
  DeSizeNDraw(graph);
  DoClarify();
}

// The plots of another graph of the same kind, each tag with its text.
void GraphOntoGraph(Obj** graph, Obj** from) {
  if (from == graph || Is3DGraph(from) != Is3DGraph(graph)) return;
  for (int32_t i = FirstProp(from); i < (*from)->count; ++i) {
    Obj** s = SubObj(from, i);
    if (s == nullptr) continue;
    const uint8_t kind = (*s)->type;
    if (kind != 'D' && kind != 'F' && kind != 'L' && kind != 'O' && kind != 'S' && kind != 'Y') continue;
    Obj** copy = DupObj(s);
    AppendProp(copy, graph);
    if (kind == 'Y') {
      Obj** last = copy;
      for (int32_t k = i + 1; k < PropAndKids(from, i); ++k) {
        Obj** row = SubObj(from, k);
        if (row == nullptr || (*row)->type != 'Q') continue;
        Obj** text = DupObj(row);
        InsertGraphProp(text, last);
        last = text;
      }
      DeSizeObj(copy);
    }
    Finish(graph);
  }
  DoClarify();
}

// Equations whose left side is neither a function call nor a variable: a numeric vector asks
// for a scatter plot, an operator expression for an implicit plot, anything else for the plots
// of the graph's own kind.
bool OtherEquation(Obj** graph, Obj** eq) {
  Obj** left = SubObj(eq, 0);
  Obj** right = SubObj(eq, 1);
  const uint8_t l = (*left)->type;
  if (l == ';' || l == 'v' || l == '_') return false;
  if (GetClass(left) >= 3 && (*right)->type == 'm') {
    if (oCatchError([&] { CalcToReal(right); }) != 0) {
      oDropError();
      return false;
    }
    ZeroTheSel();
    Select(graph, kWhole);
    DoNewGraphStuff(kAddScatter, Is3DGraph(graph) ? 230 : 161);
    return true;
  }
  ZeroTheSel();
  Select(graph, kWhole);
  if (l == '+' || l == '-' || l == '*' || l == '/' || l == '%' || l == '$') {
    DoNewGraphStuff(kAddImplicit, 180);
    return true;
  }
  int32_t major = 0, minor = 0;
  if (GetGraphType(graph, &major, &minor)) DoNewGraphStuff(major, minor);
  return true;
}

// Whether the dropped object is one this module builds plots from.
bool Takes(Obj** graph, Obj** d) {
  if (d == nullptr) return false;
  if ((*d)->type == 'Q') return true;
  if (IsGraph(d)) return d != graph && Is3DGraph(d) == Is3DGraph(graph);
  if ((*d)->type != '=') return false;
  const uint8_t l = (*SubObj(d, 0))->type;
  return l != ';' && l != 'v' && l != '_';
}

bool Search(Obj** theory, oPoint* point, uint8_t doIt) {
  for (int32_t i = FirstProp(theory); i < (*theory)->count; ++i) {
    Obj** s = SubObj(theory, i);
    if (s == nullptr || ((*s)->flags & kFlagHidden)) continue;
    if (IsTheory(s) && !IsGraph(s)) {
      if (Search(s, point, doIt)) return true;
      continue;
    }
    if (!IsGraph(s)) continue;
    SettWhere(s);
    const oZone where = Metrics.tWhere;
    if (!oPtInZone(&where, point)) continue;
    SetBounds(s);
    const oZone vb = GraphNow().vbounds;
    // The details below the frame take no drops.
    if (point->h > vb.right || point->v > vb.bottom) return false;
    if (!Takes(s, Dropped())) return false;
    if (!doIt) {
      Session.ManHiliteRegion.assign(1, where);
      Session.ManHiliteRow = 2;
      Session.ManHiliteCol = 3;
      return true;
    }
    UniDoIt(s, (point->h - vb.left) / static_cast<double>(vb.right - vb.left),
            (point->v - vb.top) / static_cast<double>(vb.bottom - vb.top));
    return true;
  }
  return false;
}

}  // namespace

void UniDoIt(Obj** graph, double fx, double fy) {
  Obj** d = Dropped();
  if (d == nullptr || !IsGraph(graph)) return;
  SetTheory(graph);
  CheckReCompile();
  if ((*d)->type == 'Q') {
    CommentToTag(graph, d, static_cast<float>(fx), static_cast<float>(fy));
    return;
  }
  NewGraphWork& w = GraphWork();
  w.nCurvePlots = w.nSurfacePlots = w.nScatterPlots = w.nContourPlots = w.nFieldPlots = 0;
  CountUpGraphTypes(graph);
  if (IsGraph(d)) {
    GraphOntoGraph(graph, d);
  } else if ((*d)->type == '=') {
    OtherEquation(graph, d);
  }
}

bool TryAddGraph(oPoint* point, uint8_t doIt) {
  if (Session.ActiveNotebook == nullptr || Session.ActiveNotebook->mainTheory == nullptr) return false;
  const oZone saved = Metrics.tWhere;
  const bool hit = Search(Session.ActiveNotebook->mainTheory, point, doIt);
  Metrics.tWhere = saved;
  return hit;
}

void InstallGraphDrops() {
  DropHandlers()[kDropAddGraph] = [](oPoint* p, uint8_t act) { return TryAddGraph(p, act); };
}
