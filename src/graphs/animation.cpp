// Graph animation.
#include "graphs/animation.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "algebra/classes.h"
#include "algebra/conclusions.h"
#include "algebra/definitions.h"
#include "algebra/encode_one.h"
#include "algebra/equiv.h"
#include "algebra/expand.h"
#include "algebra/knowledge.h"
#include "algebra/simplify.h"
#include "core/assertion_log.h"
#include "core/effects.h"
#include "core/errors.h"
#include "core/memory.h"
#include "core/messages.h"
#include "core/real_to_int.h"
#include "core/special_reals.h"
#include "core/trace_log.h"
#include "expr/constructors.h"
#include "expr/display_utils.h"
#include "expr/error_obj.h"
#include "expr/kinds.h"
#include "expr/leaves.h"
#include "expr/obj.h"
#include "expr/range_loop.h"
#include "expr/theories.h"
#include "expr/tree_ops.h"
#include "expr/variables.h"
#include "graphs/graph_draw.h"
#include "graphs/graph_records.h"
#include "graphs/limits.h"
#include "graphs/pixmap_cache.h"
#include "graphs/projection.h"
#include "notebook/click.h"
#include "notebook/command_registry.h"
#include "notebook/notebook.h"
#include "notebook/notebook_hooks.h"
#include "notebook/selection.h"
#include "notebook/session.h"
#include "numeric/calculate.h"
#include "platform/busy.h"
#include "platform/pane.h"
#include "platform/pixmap.h"
#include "typeset/display.h"
#include "typeset/display_metrics.h"
#include "typeset/graph_port.h"
#include "typeset/invalidate.h"
#include "typeset/prefs.h"
#include "typeset/size_draw.h"
#include "typeset/typeset_hooks.h"

namespace {

// The mark of the row the animation made, a bit of its equation flags that no other meaning uses.
constexpr uint8_t kEquationAnimationParameter = 1 << 3;
static_assert((kEquationAnimationParameter & (kEquationDefinition | kEquationOutOfDate | kEquationWasAssumption)) == 0);

struct AnimationState {
  Obj** mostRecent = nullptr;      // the graph whose frames the list still holds
  Obj** recentlyClicked = nullptr;  // its next start request is dropped once
  RangeLoop loop;
  std::vector<oPixMap*> frames;     // one slot per frame; null = not computed
  Obj** range = nullptr;
  Obj** step = nullptr;
  Obj** count = nullptr;
  int64_t starttime = 0, nexttime = 0;
  int32_t ndigits = 6;
  bool recentlycalced = false;
  int32_t computed = 0;
} A;

int32_t AnimationChild(Obj** graph) { return GraphFirstChild(graph) + (Is3DGraph(graph) ? 3 : 2); }

void TakeChildren(Obj** graph) {
  const int32_t c = AnimationChild(graph);
  A.range = SubObj(graph, c);
  A.step = SubObj(graph, c + 1);
  A.count = SubObj(graph, c + 2);
}

// Ticks per frame: the speed popup's value (2 .. 120), never below one tick.
int64_t Speed(Obj** graph) { return std::max<int64_t>(1, GraphRec(graph)->speed.value); }

int64_t Now() { return oGetTicks(); }

// Floor division, toward minus infinity for negative differences too.
int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0); }

bool IsVar(Obj** e) { return e != nullptr && (*e)->type == oKind::VarRef; }

bool SameVariable(Obj** a, Obj** b) {
  if (a == nullptr || b == nullptr || (*a)->type != (*b)->type) return false;
  if ((*a)->type == oKind::VarRef) return GetVarDef(a) == GetVarDef(b);
  return IsSameThing(a, b);
}

Obj** RangeVariable(Obj** graph) {
  Obj** range = SubObj(graph, AnimationChild(graph));
  if (range == nullptr || (*range)->type != oKind::Equal) return nullptr;
  Obj** left = SubObj(range, 0);
  return IsVar(left) ? left : nullptr;
}

// The assumption row of the graph whose equation has var on its left; null when none.
Obj** RowDefining(Obj** graph, Obj** var) {
  if (var == nullptr) return nullptr;
  for (int32_t i = FirstProp(graph); i < (*graph)->count; ++i) {
    Obj** s = SubObj(graph, i);
    if (s == nullptr || (*s)->type != oKind::Assumption) continue;
    Obj** e = SubObj(s, 0);
    if (e != nullptr && (*e)->type == oKind::Equal && SameVariable(SubObj(e, 0), var)) return s;
  }
  return nullptr;
}

// The row the animation made: found by its mark, else (a notebook read from a file) as the row
// defining the parameter's variable; never "the first assumption with a variable on the left",
// which in a complex graph is x = R + I·i.
Obj** ParameterRow(Obj** graph) {
  for (int32_t i = FirstProp(graph); i < (*graph)->count; ++i) {
    Obj** s = SubObj(graph, i);
    if (s != nullptr && (*s)->type == oKind::Assumption && (EqFlags(s) & kEquationAnimationParameter)) return s;
  }
  Obj** row = RowDefining(graph, RangeVariable(graph));
  return row != nullptr && (EqFlags(row) & kEquationDefinition) ? row : nullptr;
}

void DeleteFrames(DrawContext& dc) {
  for (oPixMap*& pm : A.frames) {
    if (pm != nullptr) {
      if (dc.DrawPort == pm) dc.DrawPort = nullptr;
      oForgetCurrentPort(pm);
      delete pm;
    }
    pm = nullptr;
  }
}

// A new, empty frame list of `last` slots.
void ResetListOfPxMaps(DrawContext& dc) {
  DeleteFrames(dc);
  const int32_t n = A.loop.last < 0 ? -A.loop.last : A.loop.last;
  A.frames.assign(static_cast<size_t>(n), nullptr);
}

void Forget(DrawContext& dc, Obj** graph) {
  if (graph == A.mostRecent) {
    ResetListOfPxMaps(dc);
    A.mostRecent = nullptr;
    A.loop.i = 0;
  }
  A.recentlyClicked = nullptr;
}

void SetParameterDefinition(Obj** value) {
  Obj** graph = gAnimatingGraph;
  Obj** var = graph != nullptr ? RangeVariable(graph) : nullptr;
  if (var == nullptr) {
    DisposeObj(value);
    return;
  }
  if (Obj** row = ParameterRow(graph)) {
    Obj** equation = SubObj(row, 0);
    SetObj(equation, 1, value);
    EqData(row)->flags |= kEquationDefinition | kEquationAnimationParameter;
    if (!SameVariable(SubObj(equation, 0), var)) {
      SetObj(equation, 0, DupObj(var));
      Compile(graph);
    }
    return;
  }
  Obj** row = NewAssum(nEqual(DupObj(var), value));
  EqData(row)->flags |= kEquationDefinition | kEquationAnimationParameter;
  InsertDeclaration(row, graph);
  Compile(graph);
}

struct TheoryScope {
  explicit TheoryScope(Obj** t) { SetTheory(t); }
  ~TheoryScope() { ResetTheory(); }
};

Notebook* NotebookOf(Obj** g) { return g != nullptr ? GetObjNotebook(g) : nullptr; }

void DrawOverlays(const DrawContext& dc, Obj** graph) {
  oGraphPort* port = dc.DrawPort;
  const Prefs* prefs = dc.UpdatePrefs;
  if (port == nullptr || prefs == nullptr) return;
  const oZone vb = GraphNow().vbounds;
  const int32_t font = dc.dItalic != nullptr ? dc.dItalic[2] : dc.dTinyFont;
  const int32_t base = vb.top + dc.dTinySize;
  port->setColors(&oBlack, &oWhite);
  if (prefs->overlays[2]) {
    char text[64];
    std::snprintf(text, sizeof text, "%#1.*g", A.ndigits, A.loop.current);
    oZone z{};
    port->stringZone(text, font, &z);
    port->drawString(text, font, vb.right - dc.dHalfSize[2] - (z.right - z.left), base);
  }
  if (prefs->overlays[1]) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", static_cast<int>(A.loop.i + 1));
    port->drawString(text, font, vb.left + dc.dHalfSize[2], base);
  }
  if (prefs->overlays[0]) port->frameZone(&vb, std::max<int32_t>(1, port->onePoint), &oBlack, kLineSolid, 1);
  (void)graph;
}

// The frame's plots computed afresh on the current port, then the overlays. A frame that cannot
// be computed shows its error inside the frame and the animation goes on.
void RecalcRedraw(DrawContext& dc, Obj** graph) {
  DeQualifyGraphTheory(graph);
  const int16_t err = DoTheGraphics(dc, graph);
  if (err != 0) gDrawError(dc, err);
  DrawOverlays(dc, graph);
  ++A.computed;
}

// The note shown while a frame is computed: the busy icon and two lines.
void DrawBusyNote(const DrawContext& dc, int16_t firstLine) {
  oGraphPort* port = dc.DrawPort;
  if (port == nullptr) return;
  const oZone vb = GraphNow().vbounds;
  const int32_t one = std::max<int32_t>(1, dc.dOne), four = std::max<int32_t>(1, dc.dFour);
  const int32_t side = 16 * one;
  const oZone icon{vb.left + four, vb.bottom - four - side, vb.left + four + side, vb.bottom - four, 0, 0};
  port->drawImage(kBusyIcon, &icon, &oDkGray, &oWhite, 0);
  const std::string l1 = oGetString(firstLine), l2 = oGetString(static_cast<int16_t>(firstLine + 1));
  const int32_t font = dc.dPlain != nullptr ? dc.dPlain[1] : dc.dSmallFont;
  oZone z1{}, z2{};
  port->stringZone(l1.c_str(), font, &z1);
  port->stringZone(l2.c_str(), font, &z2);
  const int32_t width = std::max(z1.right - z1.left, z2.right - z2.left);
  oZone text{icon.right + four, vb.bottom - four - 2 * dc.dSmallSize, icon.right + four + width, vb.bottom - four, 0, 0};
  port->clipToZone(&vb);
  oZone grown{text.left - one, text.top - one, text.right + one, text.bottom + one, 0, 0};
  port->eraseZone(&grown);
  port->setColors(&oBlack, &oWhite);
  const int32_t baseline = text.top + dc.dHalfSize[1] + dc.dQuarterSize[1];
  port->drawString(l1.c_str(), font, text.left, baseline);
  port->drawString(l2.c_str(), font, text.left, baseline + dc.dSmallSize);
  port->clipToZone(nullptr);
}

// One frame into the current port (a view of the graph's notebook).
void RedrawGraph(DrawContext& dc) {
  Obj** graph = gAnimatingGraph;
  oGraphPort* view = dc.DrawPort;
  A.recentlycalced = false;
  SettWhere(dc, graph);
  {
    TheoryScope theory(graph);
    A.loop.current = A.loop.i * A.loop.step + A.loop.start;
    SetParameterDefinition(NewReal(A.loop.current));
  }
  SettWhere(dc, graph);
  SetLimits(dc, graph);
  const oZone vb = GraphNow().vbounds;
  if (view == nullptr) return;
  const int32_t last = static_cast<int32_t>(A.frames.size());
  if (A.loop.i >= A.loop.last || A.loop.i >= last || A.loop.i < 0) {
    // A frame beyond the list (the list is renewed only when its length changes) is shown empty.
    view->paintZone(&vb, &oLtGray);
    view->frameZone(&vb, std::max<int32_t>(1, view->onePoint), &oBlack, kLineSolid, 1);
    return;
  }
  const int32_t i = A.loop.i;
  oPixMap* pm = A.frames[static_cast<size_t>(i)];
  if (pm != nullptr && !pm->isPurged()) {
    pm->unpurgeable();
    view->restorePix(vb.left, vb.top, pm);
    for (int32_t k = 0; k < 4; ++k) oTakeABreath();
    return;
  }
  int16_t note = kStrFrameComputing;
  if (pm != nullptr) {
    note = kStrFrameRecomputing;
    if (!pm->realloc() && pm->isPurged()) {
      gDrawError(dc, -108);
      return;
    }
  } else {
    oZone z = vb;
    pm = oTryPixMap(&z);
    if (pm == nullptr) {
      gDrawError(dc, -108);
      return;
    }
    A.frames[static_cast<size_t>(i)] = pm;
  }
  if (!(GraphRec(graph)->flags & kGraphImageComplete) || i < 6) DrawBusyNote(dc, note);
  {
    ScopedValue frameArea(dc.VisDrawArea, vb);
    SetDrawPort(dc, pm);
    pm->setColors(&oBlack, &oWhite);
    pm->eraseZone(&vb);
    RecalcRedraw(dc, graph);
    if (dc.DrawPort == pm || dc.DrawPort == nullptr) SetDrawPort(dc, view);
  }
  view->restorePix(vb.left, vb.top, pm);
  A.recentlycalced = true;
  // Only the newest computed frame may be reclaimed: the one before it is pinned again.
  pm->purgeable();
  const size_t previous = static_cast<size_t>((i + last - 1) % last);
  if (previous != static_cast<size_t>(i) && A.frames[previous] != nullptr) A.frames[previous]->unpurgeable();
}

void DoOneFrame(DrawContext& dc) {
  Obj** graph = gAnimatingGraph;
  const int64_t s = Speed(graph);
  const int64_t k = FloorDiv(Now() - A.starttime, s);
  if (A.loop.last <= 0) A.loop.last = 1;
  const int32_t previous = A.loop.i;
  int64_t i = k % A.loop.last;
  if (i < 0) i += A.loop.last;
  // While frames are being computed every frame is shown in turn, none skipped.
  if (A.recentlycalced && i != previous) i = (previous + 1) % A.loop.last;
  A.loop.i = static_cast<int32_t>(i);
  Notebook* nb = NotebookOf(graph);
  if (nb == nullptr) {
    _oAssertionFailure(__FILE__, __LINE__, "DoOneFrame");
    return;
  }
  oGraphPort* saved = dc.DrawPort;
  Prefs* savedPrefs = dc.UpdatePrefs;
  SetUpdatePrefs(dc, &nb->prefs);
  for (int32_t v = 0; v < nb->viewCount; ++v) {
    if (nb->views[v] == nullptr) continue;
    SetDrawPort(dc, nb->views[v]);
    RedrawGraph(dc);
    if (gAnimatingGraph == nullptr) break;
  }
  SetUpdatePrefs(dc, savedPrefs);
  if (saved != nullptr) SetDrawPort(dc, saved);
  A.nexttime = A.starttime + (k + 1) * s;
  // A script's log learns of each frame shown, so that what watches the display waits for the
  // frame itself rather than for a time.
  if (gAnimatingGraph != nullptr && oTraceGoesToFile())
    oTrace("animation frame %d of %d shown%s", A.loop.i + 1, A.loop.last, A.recentlycalced ? ", computed" : "");
}

// The memory trial: every frame's pixmap must fit the pixmap budget beside the frames already
// computed; only frames computed before stay in the list afterwards.
bool FramesFit(const oZone& vb) {
  const int64_t bytes = int64_t{4} * std::max(0, vb.right - vb.left) * std::max(0, vb.bottom - vb.top);
  const int64_t budget = oPixMapBudget();
  int64_t total = oPurgeablePixMapBytes();
  for (oPixMap* pm : A.frames)
    if (pm == nullptr || pm->isPurged()) {
      total += bytes;
      if (total > budget) return false;
    }
  return true;
}

void StartAnimatingRisky(DrawContext& dc, Obj** graph) {
  if (graph == A.recentlyClicked) {
    A.recentlyClicked = nullptr;
    return;
  }
  A.recentlyClicked = nullptr;
  DePxCache(graph);
  gAnimatingGraph = graph;
  SettWhere(dc, graph);
  SetBounds(dc, graph);
  TakeChildren(graph);
  int32_t i0 = A.loop.i;
  {
    SetErrorNObj(A.step);
    TheoryScope theory(graph);
    struct Detach {
      ~Detach() { ResetErrorNObj(); }
    } detach;
    const double step = CalcToReal(A.step);
    A.loop.init(A.range, step, 1);
    EndRange(&A.loop);
  }
  if (A.loop.last < 1) {
    if (A.loop.start == A.loop.end) ErrorNObj(kErrAnimationNoSpan, A.range);
    if (oIsWicked(A.loop.step)) ErrorNObj(kErrRangeBounds, A.step);
    ErrorNObj(kErrAnimationNoFrames, A.count);
  }
  if (GraphRec(graph)->end.value == 0) ++A.loop.last;
  if (graph != A.mostRecent || static_cast<int32_t>(A.frames.size()) != A.loop.last) {
    ResetListOfPxMaps(dc);
    if (A.mostRecent != nullptr) i0 = 0;
  }
  A.ndigits = NDigits(A.loop.step, A.loop.end, A.loop.start) + 3;
  SettWhere(dc, graph);
  SetBounds(dc, graph);
  if (!FramesFit(GraphNow().vbounds)) oErrorDialog(kErrAnimationMemory);
  A.loop.i = std::clamp(i0, 0, std::max(0, A.loop.last - 1));
  A.starttime = Now() - A.loop.i * Speed(graph);
  A.recentlycalced = false;
  DoOneFrame(dc);
}

void StartAnimatingChecked(DrawContext& dc, Obj** graph) {
  const int16_t err = oCatchError([&] { StartAnimatingRisky(dc, graph); });
  if (err != 0) {
    gAnimatingGraph = nullptr;
    A.loop.var = nullptr;
    if (GetObjNotebook(graph) != nullptr) DeDrawObj(dc, graph);
    oError(err);
  }
}

bool IsVarName(Obj** e) {
  if ((*e)->type == oKind::VarRef) return true;
  if ((*e)->type != oKind::Subscript || (*e)->count < 1) return false;
  Obj** base = SubObj(e, 0);
  return base != nullptr && (*base)->type == oKind::VarRef;
}

// The variables a plot names as its own operands: an operand that is a variable, an element of
// its vector (x and y of (x, y)) and the variable a range runs (x of x = xmin...xmax). Deeper
// nodes are left alone: once compiled, a curve's vector holds what y stands for (c x^2 for
// y = c x^2), whose variables are the parameters the plot depends on, not its coordinates.
void CollectVariables(Obj** plot, std::vector<Obj**>* out) {
  for (int32_t i = FirstSubObj(plot); i < (*plot)->count; ++i) {
    Obj** operand = SubObj(plot, i);
    if (operand == nullptr) continue;
    if (IsVarName(operand)) {
      out->push_back(operand);
      continue;
    }
    for (int32_t j = FirstSubObj(operand); j < (*operand)->count; ++j)
      if (Obj** e = SubObj(operand, j); e != nullptr && IsVarName(e)) out->push_back(e);
  }
}

// The variables the graph's plots, grids and axes run over or place along an axis (x and y of a
// curve, the parameter of a parametric curve, the window limits). A frame that held one of them
// fixed would draw the plotted relation at a constant instead of the relation itself, so none of
// them can be what the animation steps.
std::vector<Obj**> PlottedVariables(Obj** graph) {
  std::vector<Obj**> vars;
  for (int32_t i = FirstProp(graph); i < (*graph)->count; ++i) {
    Obj** s = SubObj(graph, i);
    if (s != nullptr && IsPlot(s)) CollectVariables(s, &vars);
  }
  return vars;
}

bool IsPlotted(const std::vector<Obj**>& plotted, Obj** v) {
  for (Obj** p : plotted)
    if (SameVariable(v, p)) return true;
  return false;
}

// The first variable of class 1 or 2 in expr (not a predefined name) that the graph does not plot,
// in the order GetAVariable would find it.
Obj** FreeParameterIn(Obj** expr, const std::vector<Obj**>& plotted) {
  oCheckStack();
  if (IsVarName(expr) && GetAVariable(expr, nullptr, nullptr, 1, false) == expr && !IsPlotted(plotted, expr))
    return expr;
  for (int32_t i = FirstSubObj(expr); i < (*expr)->count; ++i)
    if (Obj** c = SubObj(expr, i))
      if (Obj** v = FreeParameterIn(c, plotted)) return v;
  return nullptr;
}

// The parameter the selection names for the graph: the first selected object that can carry
// knowledge with a class of 2 or less (13461 when the graph plots it), else the first variable of
// class 1 or 2 inside a selected non-graph that the graph does not plot.
Obj** SelectedParameter(Obj** graph, Obj*** firstSelected) {
  Sel* sel = WorkingSel();
  *firstSelected = sel != nullptr ? sel[0].obj : nullptr;
  if (sel == nullptr) return nullptr;
  const std::vector<Obj**> plotted = PlottedVariables(graph);
  for (int32_t i = 0; i < 5 && sel[i].obj != nullptr; ++i)
    if (IsKnowable(sel[i].obj) && GetClass(sel[i].obj) <= 2) {
      if (IsVarName(sel[i].obj) && IsPlotted(plotted, sel[i].obj)) {
        gAnimatingGraph = nullptr;
        ErrorNObj(kErrAnimatePlottedVariable, sel[i].obj);
      }
      return sel[i].obj;
    }
  for (int32_t i = 0; i < 5 && sel[i].obj != nullptr; ++i) {
    if (IsGraph(sel[i].obj)) continue;
    if (Obj** v = FreeParameterIn(sel[i].obj, plotted)) return v;
  }
  return nullptr;
}

// ---- parameter consistency ----

Obj** NoValue() { return NewUnk(); }

// e expanded and simplified; '?' when that fails.
Obj** Settle(Obj** e) {
  Obj** out = nullptr;
  if (int16_t code = oCatchError([&] { out = Simplify(Expand(e)); }); code != 0 || out == nullptr) {
    oDropError();
    return NoValue();
  }
  return out;
}

// A copy of the frame count ready to calculate with; a real number becomes its integer floor.
Obj** DupNRound(Obj** n) {
  Obj** c = DupObj(n);
  EncodeOneObj(c);
  if (IsReal(c)) {
    const double f = std::floor(GetReal(c));
    DisposeObj(c);
    return NewInt(oRealToInt32(f));
  }
  return c;
}

Obj** UpdateInc(Obj** a, Obj** b, Obj** n, int32_t m) {
  Obj** rounded = DupNRound(n);
  Obj** intervals = m == 0 ? nMinus(rounded, nOne()) : rounded;
  return Settle(nDiv(nMinus(DupObj(b), DupObj(a)), intervals));
}

Obj** UpdateNumSteps(Obj** a, Obj** b, Obj** s, int32_t extra) {
  double value = 1;
  if (oCatchError([&] { value = CalcToReal(s); }) != 0) oDropError();
  if (value == 0) return NoValue();
  Obj** q = nDiv(nMinus(DupObj(b), DupObj(a)), DupObj(s));
  return Settle(extra != 0 ? nPlus(q, NewInt(extra)) : q);
}

Obj** UpdateEnd(Obj** a, Obj** s, Obj** n, int32_t extra) {
  Obj** rounded = DupNRound(n);
  Obj** steps = extra != 0 ? nMinus(rounded, NewInt(extra)) : rounded;
  return Settle(nPlus(DupObj(a), nTimes(steps, DupObj(s))));
}

bool VarOrSymbol(Obj** e) { return e != nullptr && ((*e)->type == oKind::VarRef || (*e)->type == oKind::Symbol); }

void Replace(Obj** parent, int32_t slot, Obj** value) {
  SetObj(parent, slot, value);
  if (Obj** c = SubObj(parent, slot)) LiteDeSize(c);
}

}  // namespace

// ---- commands ----

void DoStartAnimation(DrawContext& dc) {
  Obj** g = GetSelectedGraph();
  if (g == nullptr) g = gAnimatingGraph;
  if (g == nullptr) g = A.mostRecent;
  if (g == nullptr || GetObjNotebook(g) != WorkingNotebook()) g = GetNearestGraph();
  if (g == nullptr) oError(kErrNoAnimationGraph);
  stopanimation(dc, g);
  gAnimatingGraph = g;
  SetBounds(dc, g);
  TakeChildren(g);
  CheckReCompile();
  Obj** first = nullptr;
  Obj** parameter = SelectedParameter(g, &first);
  if (parameter != nullptr) {
    if (!IsVar(parameter)) {
      gAnimatingGraph = nullptr;
      ErrorNObj(kErrRangeBounds, parameter);
    }
    if ((*A.range)->type == oKind::Equal) {
      SetObj(A.range, 0, DupObj(parameter));
    } else {
      SetObj(g, AnimationChild(g), nEqual(DupObj(parameter), nRange(NewUnk(), NewUnk())));
    }
    TakeChildren(g);
  } else if ((*A.range)->type != oKind::Equal || !IsVar(SubObj(A.range, 0))) {
    gAnimatingGraph = nullptr;
    if (first != nullptr && !IsGraph(first)) ErrorNObj(kErrNoFreeParameter, first);
    if (first != nullptr) ErrorNObj(kErrNoAnimationGraph, first);
    oError(kErrNoAnimationGraph);
  }
  if (!(GraphRec(g)->flags & kGraphAnimated)) {
    GraphRec(g)->flags |= kGraphAnimated;
    DeSizeObj(dc, g);
    ChangeNotebook();
    ScrollToSel(g, static_cast<uint32_t>(-1));
  }
  StartAnimating(dc, g);
}

void DoStopAnimation(DrawContext& dc) {
  Obj** g = gAnimatingGraph != nullptr ? gAnimatingGraph : GetNearestGraph();
  if (g == nullptr) {
    oBeep(1);
    return;
  }
  stopanimation(dc, g);
  ZeroTheSel();
}

void StartAnimating(DrawContext& dc, Obj** graph) { StartAnimatingChecked(dc, graph); }

bool KeepAnimating(DrawContext& dc, Notebook* nb) {
  Obj** graph = gAnimatingGraph;
  if (graph == nullptr || NotebookOf(graph) != nb) return false;
  const int64_t s = Speed(graph);
  const int64_t m = FloorDiv(Now() - A.nexttime, s);
  if (m == -1) return false;
  // Late by more than a frame, or the next frame lies more than a frame ahead: the frame due now
  // is shown (DoOneFrame finds it from the start time) and the loop goes on, so that presses,
  // window updates and scripts are seen between frames.
  DoOneFrame(dc);
  return true;
}

void FinishAnimating(DrawContext& dc) {
  Obj** graph = gAnimatingGraph;
  if (graph == nullptr) return;
  if (A.loop.var != nullptr) {
    TheoryScope theory(graph);
    A.loop.current = A.loop.start + A.loop.i * A.loop.step;
    SetParameterDefinition(NewReal(A.loop.current));
  }
  if (Obj** row = ParameterRow(graph))
    if (!((*row)->flags & kFlagHidden)) DeSizeObj(dc, row);
  A.mostRecent = graph;
  gAnimatingGraph = nullptr;
  A.loop.var = nullptr;
  // The views show the graph's static image again, drawn with the value the row now holds (or
  // message 301 when graphs are redrawn by hand); the frames stay for a restart.
  Notebook* nb = GetObjNotebook(graph);
  if (nb == nullptr) return;
  oZone area{};
  {
    ScopedValue keepPlace(dc.tWhere);
    SettWhere(dc, graph);
    SetBounds(dc, graph);
    area = GraphNow().vbounds;
  }
  DePxCache(graph);
  auto& th = TypesetHooks();
  if (th.viewCount && th.invalidateView)
    for (int32_t i = 0; i < th.viewCount(nb); ++i) th.invalidateView(nb, i, &area);
}

void stopanimation(DrawContext& dc, Obj** graph) {
  if (gAnimatingGraph != nullptr) {
    if (gAnimatingGraph == A.mostRecent) {
      ResetListOfPxMaps(dc);
      A.mostRecent = nullptr;
      A.loop.i = 0;
    }
    A.recentlyClicked = nullptr;
    FinishAnimating(dc);
  }
  if (graph == nullptr) return;
  GraphRecord* r = GraphRec(graph);
  if (!(r->flags & kGraphAnimated)) {
    if (graph == A.mostRecent) {
      ResetListOfPxMaps(dc);
      A.loop.i = 0;
    }
    A.recentlyClicked = nullptr;
    A.mostRecent = nullptr;
    return;
  }
  r->flags &= static_cast<uint8_t>(~kGraphAnimated);
  DeSizeObj(dc, graph);
  ChangeNotebook();
  TakeChildren(graph);
  // The row the animation made is found by the parameter's variable, never as "the first
  // assumption with a variable on the left": a row such as x = R + I·i of a complex graph stays.
  if (Obj** row = ParameterRow(graph)) {
    for (int32_t i = FirstProp(graph); i < (*graph)->count; ++i)
      if (SubObj(graph, i) == row) {
        DeleteObj(graph, i, i + 1);
        break;
      }
    Compile(graph);
  }
  gAnimatingGraph = nullptr;
  A.loop.var = nullptr;
  DeQualifyGraph(dc, graph, 0);
  if (graph == A.mostRecent) {
    ResetListOfPxMaps(dc);
    A.loop.i = 0;
  }
  A.recentlyClicked = nullptr;
  A.mostRecent = nullptr;
}

void InvalidateAnimatedGraph(DrawContext& dc, Obj** graph) { Forget(dc, graph); }

void PrepAnimated1Draw(Obj** graph) {
  // A parameter not yet written (? = a : b) or not of the form v = a : b leaves the drawing alone:
  // the plots draw as in a graph without animation, the errors show when Animate is chosen.
  if (RangeVariable(graph) == nullptr) return;
  DeQualifyGraphTheory(graph);
}

void FixAniParms(DrawContext& dc, Obj** graph, Obj** changed) {
  const int32_t c0 = AnimationChild(graph);
  int32_t edited = c0;
  if (changed != nullptr) {
    Obj** child = changed;
    while (child != nullptr && (*child)->parent != graph) child = (*child)->parent;
    if (child == nullptr) return;
    edited = -1;
    for (int32_t i = c0; i < c0 + 3; ++i)
      if (SubObj(graph, i) == child) edited = i;
    if (edited < 0) return;
  }
  if (WorkingCommand().wasMultiSelection) return;
  const int32_t m = GraphRec(graph)->end.value;
  Obj** P = SubObj(graph, c0);
  Obj** D = ParameterRow(graph);
  Obj** Dequation = D != nullptr ? SubObj(D, 0) : nullptr;
  if (edited == c0) {
    if (P == nullptr) return;
    if ((*P)->type != oKind::Equal) {
      if (Dequation != nullptr && !VarOrSymbol(P)) {
        SetObj(graph, c0, nEqual(DupObj(SubObj(Dequation, 0)), nRange(DupObj(P), NoValue())));
      } else {
        if (Dequation != nullptr && !SameVariable(P, SubObj(Dequation, 0))) SetObj(Dequation, 0, DupObj(P));
        SetObj(graph, c0, nEqual(DupObj(P), nRange(NoValue(), NoValue())));
      }
      LiteDeSize(SubObj(graph, c0));
      ResetListOfPxMaps(dc);
      return;
    }
    Obj** L = SubObj(P, 0);
    if (!VarOrSymbol(L)) return;
    if (Dequation != nullptr && !SameVariable(L, SubObj(Dequation, 0))) SetObj(Dequation, 0, DupObj(L));
    Obj** right = SubObj(P, 1);
    if (right == nullptr || (*right)->type != oKind::Range) {
      SetObj(P, 1, nRange(right != nullptr ? DupObj(right) : NoValue(), NoValue()));
      LiteDeSize(P);
      ResetListOfPxMaps(dc);
      return;
    }
  }
  P = SubObj(graph, c0);
  if (P == nullptr || (*P)->type != oKind::Equal || SubObj(P, 1) == nullptr || (*SubObj(P, 1))->type != oKind::Range) return;
  Obj** range = SubObj(P, 1);
  Obj** a = SubObj(range, 0);
  Obj** b = SubObj(range, 1);
  Obj** s = SubObj(graph, c0 + 1);
  Obj** n = SubObj(graph, c0 + 2);
  if (a == nullptr || b == nullptr || s == nullptr || n == nullptr) return;
  {
    TheoryScope theory(graph);
    if (m == 1) {
      if (edited == c0 + 1)
        Replace(graph, c0 + 2, UpdateNumSteps(a, b, s, 1 - m));
      else
        Replace(graph, c0 + 1, UpdateInc(a, b, n, m));
    } else {
      if (edited == c0)
        Replace(graph, c0 + 1, UpdateInc(a, b, n, m));
      else
        Replace(range, 1, UpdateEnd(a, s, n, 1 - m));
    }
  }
  ResetListOfPxMaps(dc);
  if (changed != nullptr && changed == SubObj(P, 0)) Compile(graph);
}

// ---- saving ----

// The save works on the graph it saves: on the context of its notebook's views, which its
// frames are made for.
bool PrepareAnimationSave(int32_t* frames, double* framesPerSecond) {
  Obj** g = gAnimatingGraph;
  if (g == nullptr) g = A.mostRecent;
  if (g == nullptr) {
    Obj** nearest = GetNearestGraph();
    if (nearest != nullptr && (GraphRec(nearest)->flags & kGraphAnimated)) g = nearest;
  }
  if (g == nullptr) return false;
  A.recentlyClicked = nullptr;
  int16_t err = 0;
  WithGraphContext(g, [&](DrawContext& dc) {
    err = oCatchError([&] { StartAnimatingRisky(dc, g); });
    if (err != 0) {
      gAnimatingGraph = g;
      FinishAnimating(dc);
      gAnimatingGraph = nullptr;
    }
  });
  if (err != 0) oError(err);
  if (A.loop.last < 1) {
    gAnimatingGraph = nullptr;
    oError(kErrAnimationSaveNoFrames);
  }
  *frames = A.loop.last;
  *framesPerSecond = 60.0 / static_cast<double>(Speed(g));
  return true;
}

const oPixMap* AnimationFrame(int32_t index) {
  Obj** g = gAnimatingGraph;
  if (g == nullptr || index < 0 || index >= static_cast<int32_t>(A.frames.size())) return nullptr;
  oPixMap* pm = A.frames[static_cast<size_t>(index)];
  if (pm == nullptr || pm->isPurged()) {
    // The frame is computed as the animation would show it: on the views, into its slot.
    A.loop.i = index;
    A.recentlycalced = false;
    Notebook* nb = NotebookOf(g);
    if (nb == nullptr) return nullptr;
    if (nb->viewCount > 0 && nb->views[0] != nullptr) {
      WithNotebookContext(nb, [&](DrawContext& dc) {
        oGraphPort* saved = dc.DrawPort;
        Prefs* savedPrefs = dc.UpdatePrefs;
        SetUpdatePrefs(dc, &nb->prefs);
        SetDrawPort(dc, nb->views[0]);
        RedrawGraph(dc);
        SetUpdatePrefs(dc, savedPrefs);
        if (saved != nullptr) SetDrawPort(dc, saved);
      });
    }
    pm = A.frames[static_cast<size_t>(index)];
  }
  if (pm == nullptr || pm->isPurged()) return nullptr;
  // Frames being saved stay until the save is over.
  pm->unpurgeable();
  return pm;
}

void FinishAnimationSave() {
  if (gAnimatingGraph != nullptr) WithGraphContext(gAnimatingGraph, [](DrawContext& dc) { FinishAnimating(dc); });
  gAnimatingGraph = nullptr;
}

void NoteClickStoppedAnimation(Obj** graph) { A.recentlyClicked = graph; }

Obj** MostRecentAnimatingGraph() { return A.mostRecent; }
const RangeLoop& AnimationLoop() { return A.loop; }
int32_t AnimationFrameSlots() { return static_cast<int32_t>(A.frames.size()); }
int32_t AnimationFramesComputed() { return A.computed; }
Obj** ParameterDefinitionRow(Obj** graph) { return ParameterRow(graph); }

void ResetAnimation(DrawContext& dc) {
  DeleteFrames(dc);
  A = AnimationState{};
  gAnimatingGraph = nullptr;
}

void InstallAnimation() {
  // Without a notebook there is no graph to animate or stop, and the commands say so as they do
  // when the notebook holds none.
  RegisterCommand("DoStartAnimation", [](CommandContext& ctx) {
    if (ctx.notebook == nullptr) oError(kErrNoAnimationGraph);
    DoStartAnimation(ctx.dc());
  });
  RegisterCommand("DoStopAnimation", [](CommandContext& ctx) {
    if (ctx.notebook == nullptr)
      oBeep(1);
    else
      DoStopAnimation(ctx.dc());
  });
  GraphMotion& m = GraphMotionTable();
  m.finish = FinishAnimating;
  m.keepAnimating = KeepAnimating;
  m.dropFrames = InvalidateAnimatedGraph;
  m.fixParameters = FixAniParms;
  m.prepareStatic = PrepAnimated1Draw;
  NotebookHooks().StartAnimating = [](Obj** graph) {
    WithGraphContext(graph, [&](DrawContext& dc) { StartAnimating(dc, graph); });
  };
  // A press inside the animating graph's frame is used up by stopping it, and the release that
  // follows does not start it again.
  auto& gm = GraphMouse();
  if (gm.stopMoving) {
    auto stop = gm.stopMoving;
    gm.stopMoving = [stop](DrawContext& dc, oPoint* where) -> uint8_t {
      Obj** animating = gAnimatingGraph;
      const uint8_t used = stop(dc, where);
      if (used && animating != nullptr) NoteClickStoppedAnimation(animating);
      return used;
    };
  }
}
