// Graphs of equations' crossings and of inequalities' solution sets.
#include "graphs/relation_graphs.h"

#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "algebra/conclusions.h"
#include "algebra/definitions.h"
#include "algebra/equiv.h"
#include "algebra/knowledge.h"
#include "algebra/simplify.h"
#include "core/command_codes.h"
#include "core/effects.h"
#include "core/errors.h"
#include "core/memory.h"
#include "core/messages.h"
#include "expr/constructors.h"
#include "expr/error_obj.h"
#include "expr/kind_sets.h"
#include "expr/kinds.h"
#include "expr/leaves.h"
#include "expr/predef.h"
#include "expr/predef_names.h"
#include "expr/rows.h"
#include "expr/theories.h"
#include "expr/tree_ops.h"
#include "editor/estring.h"
#include "editor/expr_to_editor.h"
#include "expr/variables.h"
#include "graphs/axes.h"
#include "graphs/curves.h"
#include "graphs/graph_draw.h"
#include "graphs/graph_kind.h"
#include "graphs/graph_records.h"
#include "graphs/grids.h"
#include "graphs/new_graph.h"
#include "graphs/scatter.h"
#include "graphs/tags.h"
#include "notebook/command_registry.h"
#include "notebook/commands.h"
#include "notebook/comments.h"
#include "notebook/hilite.h"
#include "notebook/infix_text.h"
#include "notebook/manip_driver.h"
#include "notebook/manip_replay.h"
#include "notebook/notebook.h"
#include "commands/pref_commands.h"
#include "notebook/selection.h"
#include "notebook/shown_notebook.h"
#include "notebook/undo.h"
#include "platform/popup_menu.h"
#include "platform/popup_values.h"
#include "typeset/invalidate.h"
#include "typeset/color.h"

namespace {

constexpr int32_t kFnMin = 161, kFnMax = 162;
constexpr int32_t kHeaderMessage = 603;
constexpr int32_t kLeftSideLabel = 660, kRightSideLabel = 661;
constexpr int32_t kMenuMarker = 222;
constexpr int32_t kMarkerDot = 1, kMarkerSquareDot = 21;
constexpr int32_t kRed = 0xFF0000, kBlue = 0x0000FF;

NewGraphWork& W() { return GraphWork(); }

bool IsInequalityKind(uint8_t t) { return KindIn(t, {oKind::Greater, oKind::Less, oKind::GreaterEqual, oKind::LessEqual}); }

// The relation held by the k-th selected object: a whole statement's expression or a selected
// node; null when there is no such object.
Obj** SelectedRelation(int32_t k) {
  const Sel* sel = WorkingSel();
  if (sel == nullptr) return nullptr;
  for (int32_t i = 0; i < k; ++i)
    if (sel[i].obj == nullptr) return nullptr;
  const SelOperand operand = OperandOf(sel[k]);
  return operand.whole ? operand.expr : nullptr;
}

bool IsInequality(Obj** e) { return e != nullptr && IsInequalityKind((*e)->type) && (*e)->count >= 2; }

Obj** Side(Obj** rel, int32_t i) { return SubObj(rel, i); }

// A copy of the first variable of e; null when it has none.
Obj** VariableCopy(Obj** e) {
  if (e == nullptr) return nullptr;
  // A name typed since the last compile is still plain text: it is looked up in the theory that
  // holds the expression, on a copy.
  if (Obj** theory = GetObjTheory(e)) SetTheory(theory);
  ObjHolder copy(DupObj(e));
  EncodeObj(copy.get());
  Obj** v = GetAVariable(copy.get(), nullptr, nullptr, 2, false);
  return v != nullptr ? DupObj(v) : nullptr;
}

// l - r holds a variable other than x.
bool HasSecondVariable(Obj** rel, Obj** x) {
  if (Obj** theory = GetObjTheory(rel)) SetTheory(theory);
  ObjHolder d(nMinus(DupObj(Side(rel, 0)), DupObj(Side(rel, 1))));
  EncodeObj(d.get());
  return GetAVariable(d.get(), x, nullptr, 2, false) != nullptr;
}

// The name sym_sub, declaring sym in the current theory when it is not knowable there.
Obj** GrabName(const char* name, int32_t sub) {
  {
    ObjHolder sym(NewSym(name));
    if (!IsKnowable(sym.get())) Declare(name, 2, TheTheory != nullptr ? TheTheory : MainTheory);
  }
  return nIndex(NewSym(name), NewInt(sub));
}

Obj** Grab(Obj** part, const char* name, int32_t offset, int32_t side) {
  ObjHolder held(part);
  if (part == nullptr || (side >= 0 && (*part)->count < 2)) oError(kErrNotAnInequality);
  Obj** taken = side >= 0 ? DupObj(SubObj(part, side)) : held.release();
  ObjHolder value(taken);
  Obj** eq = nEqual(GrabName(name, W().prefcount + offset), value.release());
  return eq;
}

// The next subscript base, handed out by the arbitrary-constant counter.
int32_t NextBase() {
  if (WorkingPrefs() == nullptr) return W().prefcount;
  return ++WorkingPrefs()->nextConstNumber;
}

Obj** Predef(int32_t id) { return NewPredef(id); }
Obj** L() { return Predef(kPredefLeft); }
Obj** R() { return Predef(kPredefRight); }
Obj** B() { return Predef(kPredefBottom); }
Obj** T() { return Predef(kPredefTop); }
Obj** Width() { return nMinus(R(), L()); }
// The height of the horizontal axis: 0 when it lies inside the window, else the nearer edge.
Obj** AxisHeight() { return nFcall(kFnMax, nList(B(), nFcall(kFnMin, nList(nZero(), T())))); }
Obj** AxisLeft() { return nFcall(kFnMax, nList(L(), nFcall(kFnMin, nList(nZero(), R())))); }
Obj** Sub0(Obj** v) { return nIndex(DupObj(v), nZero()); }
Obj** EvalAt(Obj** f, Obj** var, Obj** value) { return NewBin(')', f, nEqual(DupObj(var), value)); }
Obj** Always() { return NewBin('>', nOne(), nZero()); }
Obj** Blank2() { return nList(NewUnk(), NewUnk()); }
Obj** Sym(const char* name) { return NewSym(name); }

uint8_t Resolution(Obj** graph) { return GraphRec(graph)->resolution; }

void SetColour(oColor* colour, popm* popup, int32_t packed) {
  *colour = oColor{static_cast<uint8_t>(packed >> 16), static_cast<uint8_t>(packed >> 8), static_cast<uint8_t>(packed),
                   255};
  SetColorPopup(colour, popup);
}

// Appends a statement to the graph, its names made references in the graph's theory.
void Put(Obj** graph, Obj** statement) {
  SetTheory(graph);
  EncodeObj(statement);
  AppendProp(statement, graph);
}

void Recompile(Obj** graph) {
  Compile(graph);
  SetTheory(graph);
}

// Clarifies the notebook; the graph stays the current theory, where its names are looked up.
void Clarify(Obj** graph) {
  RunCommand("DoClarify", 0);
  SetTheory(graph);
}

// Declares name (class cls) in the graph unless it is knowable there.
void DeclareIfNeeded(Obj** graph, const char* name, int32_t cls) {
  SetTheory(graph);
  ObjHolder sym(NewSym(name));
  if (!IsKnowable(sym.get())) Declare(name, cls, graph);
}

// The collapsed header comment, appended as the graph's first statement.
void HeaderComment(Obj** graph) {
  const char* text = GetOneString(kHeaderMessage, kProgramMessages);
  const int32_t width = WorkingPrefs() != nullptr ? WorkingPrefs()->commentWidth : 0;
  Obj** comment = NewComment(text != nullptr ? text : "", width, 'c');
  (*comment)->flags |= kFlagCollapsed;
  AppendProp(comment, graph);
  Recompile(graph);
}

void DeclareWindow(Obj** graph, std::initializer_list<int32_t> ids) {
  for (int32_t id : ids) GeneratePreDef(graph, id);
  Recompile(graph);
}

// xParse·X = L + ((R - L)/n)·X: the function from sample number to x position.
void SampleFunction(Obj** graph, int32_t n) {
  DeclareIfNeeded(graph, "xParse", 5);
  Recompile(graph);
  Obj** rule = nEqual(nTimes(Sym("xParse"), NewWild('x')),
                      nPlus(L(), nTimes(nDiv(Width(), NewInt(n)), NewWild('x'))));
  Put(graph, NewAssum(rule));
  Recompile(graph);
}

Obj** SampleX(Obj** k) { return nTimes(Sym("xParse"), k); }

// A new 2-D graph below statement (one level deeper, after its rows), with the window given.
Obj** InsertNewGraph(DrawContext& dc, Obj** statement, int32_t bottom, int32_t top) {
  Obj** graph = NewGraph(dc, nRange(NewInt(-7), NewInt(7)), nRange(NewInt(bottom), NewInt(top)));
  {
    ObjHolder held(graph);
    InsertGraphProp(graph, statement);
    held.release();
  }
  UndoSavePropIns(graph);
  W().TheNewGraph = graph;
  ReCompile = ReMiniCompile = 1;
  DeSizeObj(dc, graph);
  DeDrawGraph(dc, graph, 0);
  ChangeNotebook();
  Compile(MainTheory);
  Recompile(graph);
  Clarify(graph);
  return graph;
}

// Moves the grab conclusion with its rows under the graph, as its outline kid. Each statement
// moves alone and is journalled as a move of itself, so Undo puts these very statements back
// where they were (the graph's plots name them) before it takes the graph away.
void MoveUnderGraph(Obj** conclusion, Obj** graph) {
  Obj** theory = (*conclusion)->parent;
  const int32_t from = (*conclusion)->index;
  std::vector<Obj**> block;
  for (int32_t i = from, end = PropAndKids(theory, from); i < end; ++i) block.push_back(SubObj(theory, i));
  const int32_t delta = (*graph)->level + 1 - (*conclusion)->level;
  for (Obj** s : block) {
    const int32_t l = (*s)->level;
    if (l != kInlineLevel && (l + delta > kMaxOutlineLevel || l + delta < 0)) oError(kErrCannotCopyOut);
  }
  SetCollapsed(graph, false);
  for (size_t k = 0; k < block.size(); ++k) {
    Obj** s = block[k];
    const int32_t was = (*s)->index;
    const uint8_t level = (*s)->level;
    TakeObj(theory, was);
    DeleteObj(theory, was, was + 1);
    if (k == 0 || level != kInlineLevel) (*s)->level = static_cast<uint8_t>(level + delta);
    InsertObj(theory, PropAndInlaws(theory, (*graph)->index) + static_cast<int32_t>(k), s);
    UndoSavePropMove(s, theory, was, level);
    InvalidateSizeUpward(s);
  }
  DeSizeObj(theory);
  ChangeObjNotebook(theory);
  Clarify(graph);
}

void Collapse(Obj** graph) {
  (*graph)->flags |= kFlagCollapsed;
  DeSizeObj(graph);
  ChangeNotebook();
  Clarify(graph);
}

// The grab step's conclusion for the first selected object: its relation and its statement.
struct Grabbed {
  Obj** relation;
  Obj** statement;
  Obj** name;  // the relation's left side: the grabbed name
};
Grabbed GrabSelected(ManipFunction step, int32_t code) {
  SingleManipulate(step, code);
  Obj** rel = SelectedRelation(0);
  if (rel == nullptr || (*rel)->type != oKind::Equal) oError(kErrCannotCopyOut);
  Obj** statement = GetObjProp(rel);
  // Its name is defined by the relation it copied, so plots can calculate it; the step may
  // have declared the name, so the knowledge is compiled first.
  ReCompile = ReMiniCompile = 1;
  CheckReCompile();
  MakeDefinition(statement, 1, 1);
  return Grabbed{rel, statement, Side(rel, 0)};
}

// The selection as it was: to select the source again between two grab steps.
Sel FirstSelected() { return WorkingSel()[0]; }

void Reselect(const Sel& s) {
  HiliteSel(0);
  ZeroTheSel();
  Select(s.obj, s.where);
}

// The variables of a relation l rel r in the plane: x of l - r and y of it with x put to 1,
// completed by the pair rule (a lone y gives (x, y), a lone other name v gives (x, v), a lone
// x gives (x, y)). False when the relation has no variable.
bool PlaneVariables(Obj** rel, ObjHolder* x, ObjHolder* y, bool simplifySecond) {
  ObjHolder d(Simplify(nMinus(DupObj(Side(rel, 0)), DupObj(Side(rel, 1)))));
  x->reset(VariableCopy(d.get()));
  if (x->get() == nullptr) return false;
  ObjHolder one(nOne());
  ObjHolder rest(SubstAll(DupObj(d.get()), x->get(), one.get()));
  if (simplifySecond) rest.reset(Simplify(rest.release()));
  y->reset(VariableCopy(rest.get()));
  return true;
}

// The expression as typed text.
std::string InfixOf(Obj** e) {
  // A label is one line.
  return InfixText(e);
}

bool Named(Obj** v, const char* name) { return v != nullptr && InfixOf(v) == name; }

void CompletePair(ObjHolder* x, ObjHolder* y) {
  if (y->get() != nullptr) return;
  if (Named(x->get(), "y")) {
    y->reset(x->release());
    x->reset(NewSym("x"));
  } else if (!Named(x->get(), "x")) {
    y->reset(x->release());
    x->reset(NewSym("x"));
  } else {
    y->reset(NewSym("y"));
  }
}

// A plain symbol among the pair is declared in the graph when nothing names it yet.
void DeclarePairNames(Obj** graph, Obj** x, Obj** y) {
  for (Obj** v : {x, y})
    if ((*v)->type == oKind::Symbol) DeclareIfNeeded(graph, LeafText(v), 2);
  Recompile(graph);
  SetTheory(graph);
  EncodeObj(x);
  EncodeObj(y);
}

// The horizontal axis on x and the vertical one on y, through the origin when it is inside.
void PlaneAxes(const DrawContext& dc, Obj** graph, Obj** x, Obj** y) {
  const uint8_t r = Resolution(graph);
  Put(graph, NewAxis(dc, nList(Sub0(x), AxisHeight()), nEqual(Sub0(x), nRange(L(), R())), Sub0(x), r));
  Recompile(graph);
  Put(graph, NewAxis(dc, nList(AxisLeft(), Sub0(y)), nEqual(Sub0(y), nRange(B(), T())), Sub0(y), r));
  Clarify(graph);
  Recompile(graph);
}

// Hatching of the region where g holds: lines along the first range, spaced by spacing.
void Hatching(const DrawContext& dc, Obj** graph, Obj** g, Obj** x, Obj** y, bool horizontal, Obj** spacing, int32_t colour) {
  Obj** q = EvalAt(EvalAt(DupObj(g), x, Sub0(x)), y, Sub0(y));
  Obj** locus = nConditional(nList(Sub0(x), Sub0(y)), q, Blank2(), Always());
  Obj** xr = nEqual(Sub0(x), nRange(L(), R()));
  Obj** yr = nEqual(Sub0(y), nRange(B(), T()));
  Obj** grid = horizontal ? NewGrid(dc, locus, xr, yr, spacing) : NewGrid(dc, locus, yr, xr, spacing);
  GridData* d = GridRec(grid);
  SetColour(&d->colour, &d->colourPopup, colour);
  Put(graph, grid);
  Clarify(graph);
  Recompile(graph);
}

Obj** NewMarkers(Obj** locus, Obj** ranges, int32_t size, int32_t marker, uint8_t r) {
  Obj** s = NewScatPlot(locus, ranges, NewInt(size), r);
  oInitPopupValue(&ScatterRec(s)->marker, kMenuMarker, marker);
  return s;
}

// A tag at point, its text placed by alignment (an item of the tag alignment menu) and shown
// without a stem, and the message text one level deeper.
void Label(const DrawContext& dc, Obj** graph, Obj** point, int32_t alignment, int32_t message) {
  Obj** tag = NewTagPlot(dc, point, DupObj(point), Resolution(graph));
  SetPopupItem(&TagRec(tag)->alignment, kMenuTagAlignment, alignment);
  Put(graph, tag);
  const char* text = GetOneString(message, kProgramMessages);
  Obj** comment = NewComment(text != nullptr ? text : "", 0, 'c');
  AppendProp(comment, graph);
  (*comment)->level = static_cast<uint8_t>((*tag)->level + 1);
}

struct RestoreHilite {
  ~RestoreHilite() {
    ResetTheory();
    HiliteSel(1);
  }
};

// The body of a graph command made of steps, run inside the command's UndoAsOneStep. When it
// fails after its first change (the source so deep in the outline that the graph cannot hold
// the copied relation one level below it, say), what it changed is taken back before the error
// is said: the notebook is as it was, the counter of new constant numbers and the selection
// included, and the error reads as the command's sentence.
void AllOrNothing(Notebook& nb, const std::function<void()>& body) {
  std::vector<Sel> selected;
  for (int32_t i = 0; i < kMaxSelEntries && nb.sel[i].obj != nullptr; ++i) selected.push_back(nb.sel[i]);
  const int32_t nextConst = nb.prefs.nextConstNumber;
  const int16_t code = oCatchError(body);
  if (code == 0) return;
  // What the error is about is kept until the notebook is back.
  ObjHolder shown(ErrorObj != nullptr ? DupObj(ErrorObj) : nullptr);
  oDropError();
  W().TheNewGraph = nullptr;
  if (UndoTakeBackStep(&nb)) {
    nb.prefs.nextConstNumber = nextConst;
    HiliteSel(0);
    ZeroTheSel();
    for (const Sel& s : selected) Select(s.obj, s.where);
    HiliteSel(1);
  }
  ResetTheory();
  if (shown.get() != nullptr) ErrorNObj(code, shown.get());
  oError(code);
}

}  // namespace

Obj** GrabLHS(Obj** part) { return Grab(part, "y", 0, 0); }
Obj** GrabRHS(Obj** part) { return Grab(part, "y", 1, 1); }
Obj** GrabExpression(Obj** part) { return Grab(part, "GrabExp", 0, -1); }
Obj** GrabExpression2(Obj** part) { return Grab(part, "GrabExp", 1, -1); }

void DoGraph2DIntersection(DrawContext& dc) {
  Notebook* const nb = WorkingNotebook();
  if (nb == nullptr) return;
  Obj** source = SelectedRelation(0);
  if (source == nullptr || (*source)->type != oKind::Equal || (*source)->count < 2) oError(kErrIntersectionNeedsEquation);
  // The crossings are sampled along the variable of the left side (of the right side when the
  // left has none); an equation without a variable has nothing to graph.
  ObjHolder x(VariableCopy(Side(source, 0)));
  if (x.get() == nullptr) x.reset(VariableCopy(Side(source, 1)));
  if (x.get() == nullptr) oError(kErrIntersectionNeedsEquation);
  // Each side is a curve over that one variable: a second variable (y = x^2, x y = 1) leaves a
  // side that no value of x alone evaluates, so no crossing could be found.
  if (HasSecondVariable(source, x.get())) oError(kErrIntersectionNeedsOneVariable);
  CheckReCompile();
  // The two copied sides, their definitions, the graph and the moves under it are one step of
  // Undo: the Clarify calls on the way start no journal of their own.
  UndoAsOneStep oneStep;
  AllOrNothing(*nb, [&] {
    const Sel first = FirstSelected();
    NewGraphWork& w = W();
    w.prefcount = NextBase();
    const Grabbed e1 = GrabSelected(GrabLHS, kStepGrabLHS);
    Reselect(first);
    const Grabbed e2 = GrabSelected(GrabRHS, kStepGrabRHS);
    NextBase();
    RunCommand("DoClarify", 0);
    oTakeABreath();
    // The graph of y_(p+1), selected alone.
    HiliteSel(0);
    ZeroTheSel();
    Select(e2.statement, kWhole);
    // A cancelled variable choice builds no graph, and the command leaves the notebook as it was:
    // the graph command takes back the whole step, the copied sides with it.
    w.TheNewGraph = nullptr;
    DoNewGraphStuff(dc, kMajorNewGraph, kLinear);
    Obj** graph = w.TheNewGraph;
    if (graph == nullptr) return;
    RestoreHilite restore;
    HiliteSel(0);
    ZeroTheSel();
    Select(e1.statement, kWhole);
    HiliteSel(0);

    ObjHolder yp(DupObj(e1.name));
    ObjHolder yq(DupObj(e2.name));
    // The curve of y_p: a red copy of the curve of y_(p+1).
    Obj** last = SubObj(graph, (*graph)->count - 1);
    if (last != nullptr && (*last)->type == oKind::CurvePlot) {
      Obj** second = SubstAll(DupObj(last), yq.get(), yp.get());
      CurveData* d = CurveRec(second);
      SetColour(&d->colour, &d->colourPopup, kRed);
      Put(graph, second);
    }
    // The vertical axis and the grid run over a plain y, not over the working name they were made
    // for: that name is defined by the right side, so a grid line over it would be drawn through
    // the definition (a curve of x + 2 against x, not a line at a height).
    DeclareIfNeeded(graph, "y", 2);
    Recompile(graph);
    {
      ObjHolder plainY(Sym("y"));
      SetTheory(graph);
      EncodeObj(plainY.get());
      for (int32_t i = FirstProp(graph); i < (*graph)->count; ++i) {
        Obj** st = SubObj(graph, i);
        if (st == nullptr || ((*st)->type != oKind::Axis && (*st)->type != oKind::GridPlot)) continue;
        for (int32_t j = FirstSubObj(st); j < (*st)->count; ++j)
          if (SubObj(st, j) != nullptr) SetObj(st, j, SubstAll(DupObj(SubObj(st, j)), yq.get(), plainY.get()));
      }
    }
    DeclareWindow(graph, {kFnMax, kFnMin});
    Clarify(graph);
    SampleFunction(graph, 500);
    DeclareIfNeeded(graph, "xN", 2);
    Recompile(graph);
    const uint8_t r = Resolution(graph);
    auto N = [] { return nEqual(Sym("xN"), nRange(nZero(), NewInt(500))); };
    auto xk = [] { return SampleX(Sym("xN")); };
    auto xk1 = [] { return SampleX(nPlus(Sym("xN"), nOne())); };
    auto E = [&](Obj** y, Obj** at) { return EvalAt(DupObj(y), x.get(), at); };
    // The two sides change order between neighbouring samples: a crossing lies between them.
    auto D = [&] { return nMinus(E(yp.get(), xk()), E(yq.get(), xk())); };
    auto D1 = [&] { return nMinus(E(yp.get(), xk1()), E(yq.get(), xk1())); };
    auto C1 = [&] { return nTimes(NewBin(']', D(), nZero()), NewBin('[', D1(), nZero())); };
    auto C2 = [&] { return nTimes(NewBin('[', D(), nZero()), NewBin(']', D1(), nZero())); };
    auto points = [&](auto at) {
      return nTriConditional(at(), C1(), at(), C2(), Blank2(), Always());
    };
    Put(graph, NewMarkers(points([&] { return nList(xk(), E(yp.get(), xk())); }), N(), 8, kMarkerDot, r));
    Recompile(graph);
    Put(graph, NewMarkers(points([&] { return nList(xk(), AxisHeight()); }), N(), 6, kMarkerDot, r));
    Recompile(graph);
    Clarify(graph);
    DeclareIfNeeded(graph, "xK", 2);
    Recompile(graph);
    // A dotted line of 7 points from the axis up to the crossing.
    auto drop = [&] {
      return nList(xk(), nPlus(AxisHeight(), nTimes(nDiv(nMinus(E(yp.get(), xk()), AxisHeight()), NewInt(6)), Sym("xK"))));
    };
    Put(graph, NewMarkers(points(drop), nTimes(N(), nEqual(Sym("xK"), nRange(nZero(), NewInt(6)))), 3,
                          kMarkerSquareDot, r));
    Recompile(graph);
    // Labels: each side's name sits on its curve, the left side's a quarter of the way across
    // (the text above and to the right of the point), the right side's three quarters across
    // (below and to the left), kept inside the window. A stem from a corner of the window to the
    // curve would cross the graph as a long line that reads as a third curve.
    // They name the sides in words: the working names y_p are no concern of the user's, and a
    // copy of a side's math would go stale when the source is edited and the curves follow it.
    auto at = [&](int32_t num, int32_t den) { return nPlus(L(), nDiv(nTimes(NewInt(num), Width()), NewInt(den))); };
    auto inside = [&](Obj** y) {
      auto eighth = [] { return nDiv(nMinus(T(), B()), NewInt(8)); };
      return nFcall(kFnMax, nList(nPlus(B(), eighth()), nFcall(kFnMin, nList(y, nMinus(T(), eighth())))));
    };
    constexpr int32_t kBottomLeft = 9, kTopRight = 3;  // items of the tag alignment menu
    Label(dc, graph, nList(at(1, 4), inside(E(yp.get(), at(1, 4)))), kBottomLeft, kLeftSideLabel);
    Label(dc, graph, nList(at(3, 4), inside(E(yq.get(), at(3, 4)))), kTopRight, kRightSideLabel);
    Recompile(graph);
    // The two definitions the curves are drawn from go under the graph, which is collapsed: the
    // notebook shows the equation and its graph.
    if ((*graph)->level > (*e2.statement)->level) (*graph)->level = (*e2.statement)->level;
    MoveUnderGraph(e1.statement, graph);
    MoveUnderGraph(e2.statement, graph);
    Collapse(graph);
    DeSizeObj(graph);
    DeDrawGraph(dc, graph, 0);
    ChangeNotebook();
    RunCommand("DoClarify", 0);
  });
}

void DoGraph1DInequality(DrawContext& dc) {
  Notebook* const nb = WorkingNotebook();
  if (nb == nullptr) return;
  Obj** source = SelectedRelation(0);
  if (!IsInequality(source)) oError(kErrNotAnInequality);
  // Both sides' variables must agree; the variable is the left side's, else the right side's.
  ObjHolder x(VariableCopy(Side(source, 0)));
  {
    ObjHolder u(VariableCopy(Side(source, 1)));
    if (x.get() != nullptr && u.get() != nullptr && !Equivalent(x.get(), u.get())) oError(kErrNotAnInequality);
    if (x.get() == nullptr) x.reset(u.release());
  }
  if (x.get() == nullptr) oError(kErrNotAnInequality);
  CheckReCompile();
  // The copied inequality, its name's declaration, the graph and the move under it are one
  // step of Undo, taken back together when the command fails on the way.
  UndoAsOneStep oneStep;
  AllOrNothing(*nb, [&] {
    Obj** sourceStatement = GetObjProp(source);
    NewGraphWork& w = W();
    w.prefcount = WorkingPrefs() != nullptr ? WorkingPrefs()->nextConstNumber : w.prefcount;
    NextBase();
    const Grabbed g = GrabSelected(GrabExpression, kStepGrabExpression);
    RestoreHilite restore;
    HiliteSel(0);
    Obj** graph = InsertNewGraph(dc, sourceStatement, -1, 1);
    HeaderComment(graph);
    DeclareWindow(graph, {kPredefBottom, kPredefRight, kPredefLeft, kPredefTop, kFnMax, kFnMin});
    const uint8_t r = Resolution(graph);
    Put(graph, NewAxis(dc, nList(Sub0(x.get()), nZero()), nEqual(Sub0(x.get()), nRange(L(), R())), Sub0(x.get()), r));
    // Samples every width/200 from the left edge; those past the right edge fall outside.
    SampleFunction(graph, 200);
    DeclareIfNeeded(graph, "xN", 2);
    Recompile(graph);
    Obj** locus = nConditional(nList(SampleX(Sym("xN")), nZero()),
                               EvalAt(DupObj(g.name), x.get(), SampleX(Sym("xN"))), Blank2(), Always());
    Put(graph, NewMarkers(locus, nEqual(Sym("xN"), nRange(nZero(), NewInt(500))), 4, kMarkerSquareDot, r));
    Clarify(graph);
    MoveUnderGraph(g.statement, graph);
    Collapse(graph);
  });
}

void DoGraph2DInequality(DrawContext& dc) {
  Notebook* const nb = WorkingNotebook();
  if (nb == nullptr) return;
  Obj** source = SelectedRelation(0);
  if (!IsInequality(source)) oError(kErrNotAnInequality);
  CheckReCompile();
  ObjHolder x, y;
  if (!PlaneVariables(source, &x, &y, true)) oError(kErrNotAnInequality);
  UndoAsOneStep oneStep;
  AllOrNothing(*nb, [&] {
    Obj** sourceStatement = GetObjProp(source);
    NewGraphWork& w = W();
    w.prefcount = WorkingPrefs() != nullptr ? WorkingPrefs()->nextConstNumber : w.prefcount;
    NextBase();
    const Grabbed g = GrabSelected(GrabExpression, kStepGrabExpression);
    RestoreHilite restore;
    HiliteSel(0);
    oTakeABreath();
    Obj** graph = InsertNewGraph(dc, sourceStatement, -7, 7);
    HeaderComment(graph);
    DeclareWindow(graph, {kPredefLeft, kPredefRight, kPredefBottom, kPredefTop, kFnMax, kFnMin});
    CompletePair(&x, &y);
    DeclarePairNames(graph, x.get(), y.get());
    Clarify(graph);
    PlaneAxes(dc, graph, x.get(), y.get());
    Hatching(dc, graph, g.name, x.get(), y.get(), true, nDiv(Width(), NewInt(10 * Resolution(graph))), kRed);
    MoveUnderGraph(g.statement, graph);
    Collapse(graph);
    Recompile(graph);
  });
}

void DoGraphDouble2DInequality(DrawContext& dc) {
  Notebook* const nb = WorkingNotebook();
  if (nb == nullptr) return;
  Obj** first = SelectedRelation(0);
  Obj** second = SelectedRelation(1);
  if (!IsInequality(first) || !IsInequality(second)) oError(kErrNotTwoInequalities);
  CheckReCompile();
  ObjHolder x1, y1, x2, y2;
  // The second variables are found without simplifying again.
  if (!PlaneVariables(first, &x1, &y1, false) || !PlaneVariables(second, &x2, &y2, false))
    oError(kErrNotAnInequality);
  auto same = [](Obj** a, Obj** b) { return a != nullptr && b != nullptr && Equivalent(a, b); };
  if (!same(x1.get(), x2.get()) && !same(y1.get(), y2.get())) oError(kErrNotTwoInequalities);
  UndoAsOneStep oneStep;
  AllOrNothing(*nb, [&] {
    const Sel firstSel = WorkingSel()[0];
    const Sel secondSel = WorkingSel()[1];
    NewGraphWork& w = W();
    w.prefcount = NextBase();
    NextBase();
    HiliteSel(0);
    ZeroTheSel();
    Select(firstSel.obj, firstSel.where);
    const Grabbed g1 = GrabSelected(GrabExpression, kStepGrabExpression);
    Reselect(secondSel);
    const Grabbed g2 = GrabSelected(GrabExpression2, kStepGrabExpression2);
    RestoreHilite restore;
    HiliteSel(0);
    Obj** graph = InsertNewGraph(dc, g2.statement, -7, 7);
    if ((*graph)->level > 0) --(*graph)->level;
    HeaderComment(graph);
    DeclareWindow(graph, {kPredefBottom, kPredefRight, kPredefLeft, kPredefTop, kFnMax, kFnMin});
    Clarify(graph);
    CompletePair(&x1, &y1);
    CompletePair(&x2, &y2);
    DeclarePairNames(graph, x1.get(), y1.get());
    DeclarePairNames(graph, x2.get(), y2.get());
    PlaneAxes(dc, graph, x1.get(), y1.get());
    Hatching(dc, graph, g1.name, x1.get(), y1.get(), true, nDiv(Width(), NewInt(40)), kRed);
    Hatching(dc, graph, g2.name, x2.get(), y2.get(), false, nDiv(Width(), NewInt(40)), kBlue);
    MoveUnderGraph(g1.statement, graph);
    MoveUnderGraph(g2.statement, graph);
    Collapse(graph);
    Recompile(graph);
    Clarify(graph);
  });
}

void DoGraphSolutionPoints(DrawContext& dc) {
  if (WorkingNotebook() == nullptr) return;
  tUserCommand(kCmdSplitIntoComponents);
  tUserCommand(kCmdSelectIn);
  oTakeABreath();
  DoNewGraphStuff(dc, kMajorNewGraph, kLinear);
  tUserCommand(kCmdSelectStatement);
  const Sel* sel = WorkingSel();
  if (sel == nullptr || sel[0].obj == nullptr) return;
  if (Obj** st = GetObjProp(sel[0].obj)) Unselect(st);
  DoNewGraphStuff(dc, kAddLine, 0);
}

void InstallRelationGraphs() {
  RegisterCommand("DoGraph2DIntersection", [](CommandContext& ctx) {
    if (ctx.notebook != nullptr) DoGraph2DIntersection(ctx.dc());
  });
  RegisterCommand("DoGraph1DInequality", [](CommandContext& ctx) {
    if (ctx.notebook != nullptr) DoGraph1DInequality(ctx.dc());
  });
  RegisterCommand("DoGraph2DInequality", [](CommandContext& ctx) {
    if (ctx.notebook != nullptr) DoGraph2DInequality(ctx.dc());
  });
  RegisterCommand("DoGraphDouble2DInequality", [](CommandContext& ctx) {
    if (ctx.notebook != nullptr) DoGraphDouble2DInequality(ctx.dc());
  });
  oReplayTable& t = ReplayTable();
  t.step[kStepGrabLHS] = GrabLHS;
  t.step[kStepGrabRHS] = GrabRHS;
  t.step[kStepGrabExpression] = GrabExpression;
  t.step[kStepGrabExpression2] = GrabExpression2;
}
