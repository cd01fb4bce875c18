// Dropping the selection onto a graph: a comment becomes a tag at the drop point, another
// graph's plots are copied (converted between 2-D and 3-D), a function definition becomes a
// curve, contour plot, surface or field over the graph's window, a numeric vector or matrix asks
// for a scatter plot, and other equations ask the new-graph command for the plots that fit them.
#include "graphs/graph_drops.h"

#include <algorithm>
#include <vector>

#include "algebra/classes.h"
#include "algebra/conclusions.h"
#include "algebra/definitions.h"
#include "algebra/knowledge.h"
#include "algebra/simplify.h"
#include "core/errors.h"
#include "core/memory.h"
#include "expr/constructors.h"
#include "expr/kind_sets.h"
#include "expr/kinds.h"
#include "expr/leaves.h"
#include "expr/predef.h"
#include "expr/rows.h"
#include "expr/theories.h"
#include "expr/tree_ops.h"
#include "expr/variables.h"
#include "graphs/contours.h"
#include "graphs/curves.h"
#include "graphs/fields.h"
#include "graphs/graph_kind.h"
#include "graphs/graph_records.h"
#include "graphs/limits.h"
#include "graphs/new_graph.h"
#include "graphs/projection.h"
#include "graphs/surfaces.h"
#include "graphs/tags.h"
#include "notebook/drag_manipulate.h"
#include "notebook/notebook.h"
#include "commands/pref_commands.h"
#include "notebook/command_registry.h"
#include "notebook/selection.h"
#include "notebook/session.h"
#include "commands/substitute_commands.h"
#include "notebook/shown_notebook.h"
#include "numeric/calculate.h"
#include "typeset/display_metrics.h"
#include "typeset/invalidate.h"
#include "typeset/size_draw.h"
#include "typeset/zone.h"

namespace {

// The first selected object; a selected assumption or conclusion stands for its equation.
Obj** Dropped() {
  Obj** d = WorkingSel()[0].obj;
  if (d != nullptr && ((*d)->type == oKind::Assumption || (*d)->type == oKind::Conclusion) && (*d)->count > FirstSubObj(d)) {
    Obj** e = SubObj(d, FirstSubObj(d));
    if (e != nullptr && (*e)->type == oKind::Equal) return e;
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

void CommentToTag(DrawContext& dc, Obj** graph, Obj** comment, double fx, double fy) {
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
  Obj** tag = NewTagPlot(dc, position, second, res);
  AppendProp(tag, graph);
  InsertGraphProp(DupObj(comment), tag);
  DeSizeNDraw(dc, graph);
  RunCommand("DoClarify", 0);
}

// The ends of a graph's window swapped between the 2-D and 3-D predefined values: a plot
// brought over from a graph of the other dimension follows the new graph's window.
int32_t WindowCounterpart(int32_t id, bool toThreeD) {
  static constexpr int32_t kTwoD[4] = {kPredefLeft, kPredefRight, kPredefBottom, kPredefTop};
  static constexpr int32_t kThreeD[4] = {kPredefXLow, kPredefXHigh, kPredefYLow, kPredefYHigh};
  const int32_t* from = toThreeD ? kTwoD : kThreeD;
  const int32_t* to = toThreeD ? kThreeD : kTwoD;
  for (int32_t i = 0; i < 4; ++i)
    if (from[i] == id) return to[i];
  return 0;
}

Obj** Swapped(Obj** e, bool toThreeD) {
  const int32_t id = (*e)->type == oKind::VarRef ? PredefID(e) : 0;
  const int32_t other = id != 0 ? WindowCounterpart(id, toThreeD) : 0;
  if (other == 0) return e;
  DisposeObj(e);
  return NewPredef(other);
}

Obj** convert2DWindowCoordinateVars(Obj** e) { return Swapped(e, true); }
Obj** convert3DWindowCoordinateVars(Obj** e) { return Swapped(e, false); }

bool IsMatrix(Obj** e) { return e != nullptr && (*e)->type == oKind::Matrix; }

// Element k (from 1) of a vector: the element itself when it is written out, else e_k.
Obj** Element(Obj** e, int32_t k) {
  if (IsMatrix(e) && FirstSubObj(e) + k - 1 < (*e)->count) return DupObj(SubObj(e, FirstSubObj(e) + k - 1));
  return nIndex(DupObj(e), NewInt(k));
}

// A vector written with two or three elements for the other dimension: (e1, e2) or (e1, e2, 0).
Obj** Reshaped(Obj** e, bool toThreeD) {
  if (toThreeD) return nList(Element(e, 1), Element(e, 2), nZero());
  return nList(Element(e, 1), Element(e, 2));
}

void ReshapeChild(Obj** plot, int32_t slot, bool toThreeD) {
  if (slot >= (*plot)->count || SubObj(plot, slot) == nullptr) return;
  ObjHolder old(TakeObj(plot, slot));
  SetObj(plot, slot, Reshaped(old.get(), toThreeD));
}

// A copy of a plot for a graph of the other dimension: window values swapped, its locus (and a
// field's vectors, a tag's second point) cut to two elements or extended by 0.
Obj** ConvertedPlot(Obj** plot, bool toThreeD) {
  Obj** copy = TravObj2(DupObj(plot), toThreeD ? convert2DWindowCoordinateVars : convert3DWindowCoordinateVars);
  ReshapeChild(copy, 1, toThreeD);
  if ((*copy)->type == oKind::FieldPlot || (*copy)->type == oKind::Tag) ReshapeChild(copy, 2, toThreeD);
  return copy;
}

// The plots of another graph, converted when the dimensions differ, each tag with its text.
void GraphOntoGraph(Obj** graph, Obj** from) {
  if (from == graph) return;
  const bool converting = Is3DGraph(from) != Is3DGraph(graph);
  for (int32_t i = FirstProp(from); i < (*from)->count; ++i) {
    Obj** s = SubObj(from, i);
    if (s == nullptr) continue;
    const uint8_t kind = (*s)->type;
    if (!KindIn(kind, {oKind::SurfacePlot, oKind::FieldPlot, oKind::CurvePlot, oKind::ContourPlot, oKind::ScatterPlot,
                       oKind::Tag}))
      continue;
    Obj** copy = converting ? ConvertedPlot(s, Is3DGraph(graph)) : DupObj(s);
    AppendProp(copy, graph);
    if (kind == oKind::Tag) {
      Obj** last = copy;
      for (int32_t k = i + 1; k < PropAndKids(from, i); ++k) {
        Obj** row = SubObj(from, k);
        if (row == nullptr || (*row)->type != oKind::Comment) continue;
        Obj** text = DupObj(row);
        InsertGraphProp(text, last);
        last = text;
      }
      DeSizeObj(copy);
    }
    Finish(graph);
    if (converting) RunCommand("DoClarify", 0);
  }
  RunCommand("DoClarify", 0);
}

// ---- plots from equations ----

Obj** RangeOf(Obj** var, int32_t lo, int32_t hi) { return nEqual(DupObj(var), nRange(NewPredef(lo), NewPredef(hi))); }

bool IsWild(Obj** e) { return e != nullptr && (*e)->type == oKind::Wildcard; }

// A vector of n elements written as a row or a column.
bool IsVector(Obj** e, int32_t n) {
  if (!IsMatrix(e)) return false;
  int32_t rows = 0, cols = 0;
  GetDimensions(e, &rows, &cols);
  return (rows == 1 && cols == n) || (rows == n && cols == 1);
}

bool IsScalar(Obj** e) { return !IsMatrix(e) || IsVector(e, 1); }

// The style a dropped curve takes: the next line style and colour of the graph's sequence.
void CurveDropDefaults(Obj** plot) {
  const int32_t n = GraphWork().nCurvePlots;
  CurveData* d = CurveRec(plot);
  SetPopupItem(&d->style, kMenuLineStyle, n % 4 + 1);
  oUnpackColor(&d->colour, static_cast<uint32_t>(CurvePlotLineColor(n)), kConfPacked);
  d->colour.alpha = 255;
  SetColorPopup(&d->colour, &d->colourPopup);
}

// A dropped surface: outlined, lit by the next of three lights, its colour the next of the
// graph's sequence, the second colour that of item 4.
void SurfaceDropDefaults(Obj** plot) {
  const int32_t n = GraphWork().nSurfacePlots;
  SurfaceData* d = SurfaceRec(plot);
  SetPopupItem(&d->outline, kMenuOutline, 2);
  static constexpr int32_t kLight[3] = {5, 4, 6};
  SetPopupItem(&d->shading, kMenuShading, kLight[n % 3]);
  SetPopupItem(&d->colouring, kMenuColouring, 1);
  SetPopupItem(&d->second, kMenuColour, 4);
  oUnpackColor(&d->colour2, static_cast<uint32_t>(d->second.value) & 0xFFFFFF, kConfPacked);
  oUnpackColor(&d->colour1, static_cast<uint32_t>(CurvePlotLineColor(n)), kConfPacked);
  d->colour1.alpha = d->colour2.alpha = 255;
  SetColorPopup(&d->colour1, &d->first);
}

void Reselect(Obj** d) {
  ZeroTheSel();
  Select(d, kWhole);
}

// Tucks the assumptions a_k = `x, `y, `z under the dropped statement and makes the statement
// with its arguments replaced by those wildcards a definition, so the function is known for
// every argument the plot samples. Arguments that are wildcards already need no assumption
// unless every argument must have one.
void AssumeArguments(Obj** statement, Obj** d, const std::vector<Obj**>& args, bool everyArgument) {
  static constexpr uint8_t kLetters[3] = {'x', 'y', 'z'};
  std::vector<Obj**> assumptions;
  Obj** after = statement;
  for (size_t k = 0; k < args.size() && k < 3; ++k) {
    if (!everyArgument && IsWild(args[k])) continue;
    Obj** a = NewAssum(nEqual(DupObj(args[k]), NewWild(kLetters[k])));
    InsertProp(a, after);
    DeSizeNDraw(a);
    assumptions.push_back(a);
    after = a;
  }
  if (assumptions.empty()) {
    // Nothing to put in: the statement defines the function as it stands.
    MakeDefinition(statement, 1, 1);
    Reselect(d);
    return;
  }
  ZeroTheSel();
  for (Obj** a : assumptions) Select(SubObj(a, FirstSubObj(a)), kWhole);
  Select(statement, kWhole);
  RunCommand("DoSubstitute", 0);
  if (WorkingSel() != nullptr && WorkingSel()[0].obj != nullptr)
    if (Obj** made = GetObjProp(WorkingSel()[0].obj)) MakeDefinition(made, 1, 1);
  const uint8_t level = RowLevel(statement);
  for (Obj** a : assumptions) {
    (*a)->level = static_cast<uint8_t>(std::min<int32_t>(level + 1, kMaxOutlineLevel));
    InvalidateSizeUpward(a);
  }
  (*statement)->flags |= kFlagCollapsed;
  InvalidateSizeUpward(statement);
  ChangeObjNotebook(statement);
  Reselect(d);
}

std::vector<Obj**> Arguments(Obj** a) {
  std::vector<Obj**> args;
  if (IsMatrix(a))
    for (int32_t i = FirstSubObj(a); i < (*a)->count; ++i) args.push_back(SubObj(a, i));
  else
    args.push_back(a);
  return args;
}

// f(a1, a2[, a3]) = R: a surface or field in 3-D, a contour plot or field in 2-D.
Obj** FunctionOfSeveral(Obj** graph, Obj** statement, Obj** d, Obj** L, Obj** R, const std::vector<Obj**>& a) {
  const uint8_t res = GraphRec(graph)->resolution;
  const size_t n = a.size();
  if (Is3DGraph(graph)) {
    const bool scalar = IsScalar(R), two = IsVector(R, 2), three = IsVector(R, 3);
    if (!((n == 2 && (scalar || two || three)) || (n == 3 && three))) return nullptr;
    AssumeArguments(statement, d, a, false);
    if (n == 3)
      return NewFieldP(nList(DupObj(a[0]), DupObj(a[1]), DupObj(a[2])), DupObj(L),
                       nTimes(RangeOf(a[0], kPredefXLow, kPredefXHigh), RangeOf(a[1], kPredefYLow, kPredefYHigh),
                              RangeOf(a[2], kPredefYLow, kPredefYHigh)),
                       res);
    if (two) {
      ObjHolder k(NewArbitraryConstant('v'));
      return NewFieldP(nList(DupObj(a[0]), DupObj(a[1]), nZero()), nList(Element(L, 1), Element(L, 2), nZero()),
                       nTimes(RangeOf(a[0], kPredefXLow, kPredefXHigh), RangeOf(a[1], kPredefYLow, kPredefYHigh),
                              RangeOf(k.get(), kPredefYLow, kPredefYHigh)),
                       res);
    }
    Obj** locus = scalar ? nList(DupObj(a[0]), DupObj(a[1]), DupObj(L)) : DupObj(L);
    Obj** plot = NewSurfacePlot(locus, RangeOf(a[0], kPredefXHigh, kPredefXLow),
                                RangeOf(a[1], kPredefYLow, kPredefYHigh), DupObj(L), res);
    SurfaceDropDefaults(plot);
    return plot;
  }
  if (n != 2) return nullptr;
  if (!IsMatrix(R)) {
    AssumeArguments(statement, d, a, true);
    return NewContourPlot(nList(DupObj(a[0]), DupObj(a[1])), RangeOf(a[0], kPredefLeft, kPredefRight),
                          RangeOf(a[1], kPredefBottom, kPredefTop), DupObj(L), res);
  }
  if (!IsVector(R, 2)) return nullptr;
  AssumeArguments(statement, d, a, false);
  return NewFieldP(nList(DupObj(a[0]), DupObj(a[1])), DupObj(L),
                   nTimes(RangeOf(a[0], kPredefLeft, kPredefRight), RangeOf(a[1], kPredefBottom, kPredefTop)), res);
}

// f(A) = R: a curve over the graph's horizontal window.
Obj** FunctionOfOne(Obj** graph, Obj** statement, Obj** d, Obj** L, Obj** R, Obj** A) {
  const uint8_t res = GraphRec(graph)->resolution;
  const bool threeD = Is3DGraph(graph);
  ObjHolder s, product;
  Obj** e = L;
  Obj** v = A;
  if (IsWild(A)) {
    // f(`t) = R defines f already: the curve samples f at a name of the wildcard's letter.
    MakeDefinition(statement, 1, 1);
    const char name[2] = {static_cast<char>(WildLetter(A)), 0};
    s.reset(NewSym(name));
    product.reset(nTimes(DupObj(SubObj(L, FirstSubObj(L))), DupObj(s.get())));
    e = product.get();
    v = s.get();
  } else {
    AssumeArguments(statement, d, {A}, false);
  }
  Obj** plot = nullptr;
  if (IsMatrix(R)) {
    if (IsVector(R, 2))
      plot = NewCurvePlot(DupObj(e), RangeOf(v, kPredefLeft, kPredefRight), res);
    else if (IsVector(R, 3))
      plot = NewCurvePlot(DupObj(e), RangeOf(v, kPredefXLow, kPredefXHigh), res);
    else if (threeD)
      plot = NewCurvePlot(nList(DupObj(v), DupObj(A), DupObj(L)), RangeOf(A, kPredefXLow, kPredefXHigh), res);
    else
      plot = NewCurvePlot(nList(DupObj(A), DupObj(L)), RangeOf(A, kPredefLeft, kPredefRight), res);
  } else if (IsWild(A)) {
    plot = NewCurvePlot(nList(DupObj(s.get()), DupObj(e)), RangeOf(s.get(), kPredefLeft, kPredefRight), res);
  } else if (threeD) {
    plot = NewCurvePlot(nList(DupObj(A), DupObj(L), nZero()), RangeOf(A, kPredefXLow, kPredefXHigh), res);
  } else {
    plot = NewCurvePlot(nList(DupObj(A), DupObj(L)), RangeOf(A, kPredefLeft, kPredefRight), res);
  }
  CurveDropDefaults(plot);
  return plot;
}

// An equation defining a function: the plot of the function over the graph's window.
void FunctionDefinition(Obj** graph, Obj** d) {
  Obj** L = SubObj(d, 0);
  Obj** R = SubObj(d, 1);
  Obj** statement = GetObjProp(d);
  if (statement == nullptr || (*L)->count < FirstSubObj(L) + 2) return;
  Obj** A = SubObj(L, FirstSubObj(L) + 1);
  const std::vector<Obj**> args = Arguments(A);
  Obj** plot = args.size() >= 2 ? FunctionOfSeveral(graph, statement, d, L, R, args)
                                : FunctionOfOne(graph, statement, d, L, R, A);
  if (plot == nullptr) return;
  AppendProp(plot, graph);
  Finish(graph);
}

// Appends a plot built here and shows it.
void AppendBuilt(Obj** graph, Obj** plot) {
  AppendProp(plot, graph);
  Finish(graph);
  RunCommand("DoClarify", 0);
}

// Adds the graph to the selection, so that the new-graph command sees the dropped equation and
// adds its plots to this graph.
void WithGraph(Obj** graph) { Select(graph, kWhole); }

// Whether every element of a vector or matrix has a number as its value.
bool Numeric(Obj** m) {
  for (int32_t i = FirstSubObj(m); i < (*m)->count; ++i) {
    Obj** e = SubObj(m, i);
    if (e == nullptr) return false;
    if (oCatchError([&] { CalcToComplex(e); }) != 0) {
      oDropError();
      return false;
    }
  }
  return true;
}

// A vector or matrix equation whose left side is no variable.
void VectorEquation(DrawContext& dc, Obj** graph, Obj** L, Obj** R) {
  const bool threeD = Is3DGraph(graph);
  if (Numeric(R)) {
    WithGraph(graph);
    DoNewGraphStuff(dc, kAddScatter, threeD ? 230 : 161);
    return;
  }
  Obj** u = GetAVariable(R, nullptr, nullptr, 2, false);
  Obj** w = u != nullptr ? GetAVariable(R, u, nullptr, 2, false) : nullptr;
  const uint8_t res = GraphRec(graph)->resolution;
  if (threeD && IsVector(R, 3)) {
    WithGraph(graph);
    if (u == nullptr) {
      DoNewGraphStuff(dc, kAddField, 114);
    } else if (w == nullptr) {
      DoNewGraphStuff(dc, kAddLine, 242);
    } else {
      Obj** plot = NewSurfacePlot(DupObj(L), RangeOf(u, kPredefXHigh, kPredefXLow),
                                  RangeOf(w, kPredefYLow, kPredefYHigh), DupObj(L), res);
      AppendBuilt(graph, plot);
    }
    return;
  }
  if (!IsVector(R, 2)) return;
  WithGraph(graph);
  if (u == nullptr) return;
  if (w == nullptr) {
    if (!threeD) {
      DoNewGraphStuff(dc, kAddLine, 177);
      return;
    }
    Obj** plot = NewCurvePlot(nList(Element(L, 1), Element(L, 2), nZero()), RangeOf(u, kPredefXLow, kPredefXHigh), res);
    CurveDropDefaults(plot);
    AppendBuilt(graph, plot);
    return;
  }
  if (!threeD) {
    DoNewGraphStuff(dc, kAddField, 156);
    return;
  }
  AppendBuilt(graph, NewFieldP(nList(DupObj(u), DupObj(w), nZero()), nList(Element(L, 1), Element(L, 2), nZero()),
                               nTimes(RangeOf(u, kPredefXLow, kPredefXHigh), RangeOf(w, kPredefYLow, kPredefYHigh)),
                               res));
}

// L = R with L a variable: a curve of L against the variable of R, or a surface or contour plot
// of two. When L is defined already by another statement beside this one, the dropped
// equation is about a new name L_n, put in for L, so both stay.
void VariableEquation(DrawContext& dc, Obj** graph, Obj** d, Obj** L, Obj** R) {
  Obj** statement = GetObjProp(d);
  Obj** name = L;
  knowledge* k = GetVarKnowledge(L);
  Obj** other = k != nullptr ? k->value.statement() : nullptr;
  if (statement != nullptr && other != nullptr && other != statement && *other != nullptr &&
      (*other)->parent == (*statement)->parent) {
    int32_t n = WorkingPrefs() != nullptr ? WorkingPrefs()->nextConstNumber : 0;
    if (WorkingPrefs() != nullptr) WorkingPrefs()->nextConstNumber = (n + 1) % 1000000000;
    Obj** a = NewAssum(nEqual(nIndex(DupObj(L), NewInt(n)), DupObj(L)));
    InsertProp(a, statement);
    DeSizeNDraw(a);
    Obj** eq = SubObj(a, FirstSubObj(a));
    ZeroTheSel();
    Select(d, kWhole);
    Select(SubObj(eq, 1), kWhole);
    RunCommand("DoSubstitute", 0);
    if (WorkingSel() != nullptr && WorkingSel()[0].obj != nullptr)
      if (Obj** made = GetObjProp(WorkingSel()[0].obj)) MakeDefinition(made, 1, 1);
    (*a)->level = static_cast<uint8_t>(std::min<int32_t>(RowLevel(statement) + 1, kMaxOutlineLevel));
    InvalidateSizeUpward(a);
    (*statement)->flags |= kFlagCollapsed;
    InvalidateSizeUpward(statement);
    ChangeObjNotebook(statement);
    Reselect(d);
    name = SubObj(eq, 0);
  }
  struct Reselected {
    Obj** d;
    ~Reselected() { Reselect(d); }
  } reselected{d};
  Obj** u = GetAVariable(R, nullptr, nullptr, 2, false);
  if (u == nullptr) return;
  Obj** w = GetAVariable(R, u, nullptr, 2, false);
  WithGraph(graph);
  if (w != nullptr) {
    if (Is3DGraph(graph))
      DoNewGraphStuff(dc, kAddSurface, 0);
    else
      DoNewGraphStuff(dc, kAddContour, 22);
    return;
  }
  if (!Is3DGraph(graph)) {
    DoNewGraphStuff(dc, kAddLine, 0);
    return;
  }
  Obj** plot = NewCurvePlot(nList(DupObj(u), DupObj(name), nZero()), RangeOf(u, kPredefXLow, kPredefXHigh),
                            GraphRec(graph)->resolution);
  CurveDropDefaults(plot);
  AppendBuilt(graph, plot);
}

// Equations whose left side is neither a function call nor a variable: a vector or matrix
// through VectorEquation, an operator expression asks for an implicit plot, anything else for
// the plots of the graph's own kind.
void OtherEquation(DrawContext& dc, Obj** graph, Obj** d) {
  Obj** L = SubObj(d, 0);
  Obj** R = SubObj(d, 1);
  const uint8_t l = (*L)->type;
  struct Reselected {
    Obj** d;
    ~Reselected() { Reselect(d); }
  } reselected{d};
  if (GetClass(L) >= 3 && IsMatrix(R)) {
    VectorEquation(dc, graph, L, R);
    return;
  }
  WithGraph(graph);
  if (KindIn(l, {oKind::Sum, oKind::Negate, oKind::Product, oKind::Quotient, oKind::SquareRoot, oKind::Root})) {
    DoNewGraphStuff(dc, kAddImplicit, 180);
    return;
  }
  int32_t major = 0, minor = 0;
  if (GetGraphType(graph, &major, &minor)) DoNewGraphStuff(dc, major, minor);
}

// Whether the dropped object is one this module builds plots from.
bool Takes(Obj** graph, Obj** d) {
  if (d == nullptr) return false;
  if ((*d)->type == oKind::Comment || (*d)->type == oKind::Equal) return true;
  return IsGraph(d) && d != graph;
}

bool Search(DrawContext& dc, Obj** theory, oPoint* point, uint8_t doIt) {
  oCheckStack();
  for (int32_t i = FirstProp(theory); i < (*theory)->count; ++i) {
    Obj** s = SubObj(theory, i);
    if (s == nullptr || ((*s)->flags & kFlagHidden)) continue;
    if (IsTheory(s) && !IsGraph(s)) {
      if (Search(dc, s, point, doIt)) return true;
      continue;
    }
    if (!IsGraph(s)) continue;
    SettWhere(dc, s);
    const oZone where = dc.tWhere;
    if (!oPtInZone(&where, point)) continue;
    SetBounds(dc, s);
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
    UniDoIt(dc, s, (point->h - vb.left) / static_cast<double>(vb.right - vb.left),
            (point->v - vb.top) / static_cast<double>(vb.bottom - vb.top));
    return true;
  }
  return false;
}

}  // namespace

void UniDoIt(DrawContext& dc, Obj** graph, double fx, double fy) {
  Obj** d = Dropped();
  if (d == nullptr || !IsGraph(graph)) return;
  SetTheory(graph);
  CheckReCompile();
  if ((*d)->type == oKind::Comment) {
    CommentToTag(dc, graph, d, static_cast<float>(fx), static_cast<float>(fy));
    return;
  }
  NewGraphWork& w = GraphWork();
  w.nCurvePlots = w.nSurfacePlots = w.nScatterPlots = w.nContourPlots = w.nFieldPlots = 0;
  CountUpGraphTypes(graph);
  if (IsGraph(d)) {
    GraphOntoGraph(graph, d);
  } else if ((*d)->type == oKind::Equal) {
    const uint8_t l = (*SubObj(d, 0))->type;
    if (l == oKind::Call)
      FunctionDefinition(graph, d);
    else if (l == oKind::VarRef || l == oKind::Subscript)
      VariableEquation(dc, graph, d, SubObj(d, 0), SubObj(d, 1));
    else
      OtherEquation(dc, graph, d);
  }
}

bool TryAddGraph(DrawContext& dc, oPoint* point, uint8_t doIt) {
  if (WorkingNotebook() == nullptr || WorkingNotebook()->mainTheory == nullptr) return false;
  ScopedValue keepPlace(dc.tWhere);
  return Search(dc, WorkingNotebook()->mainTheory, point, doIt);
}

void InstallGraphDrops() {
  DropHandlers()[kDropAddGraph] = [](Notebook& nb, oPane* view, oPoint* p, uint8_t act) {
    return TryAddGraph(ViewContext(nb, view), p, act);
  };
}
