// New graphs from the selection and the graph primitives.
#include "graphs/new_graph.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "algebra/conclusions.h"
#include "algebra/definitions.h"
#include "algebra/equiv.h"
#include "algebra/knowledge.h"
#include "commands/web_page_commands.h"
#include "core/assertion_log.h"
#include "core/charset.h"
#include "core/command_codes.h"
#include "core/errors.h"
#include "core/not_built.h"
#include "core/messages.h"
#include "algebra/constant_linear.h"
#include "expr/constructors.h"
#include "expr/error_obj.h"
#include "expr/kinds.h"
#include "expr/knowledge_hooks.h"
#include "expr/leaves.h"
#include "expr/predef.h"
#include "expr/predef_names.h"
#include "expr/theories.h"
#include "expr/tree_ops.h"
#include "expr/variables.h"
#include "graphs/auto_range.h"
#include "graphs/contours.h"
#include "graphs/axes.h"
#include "graphs/curves.h"
#include "graphs/fields.h"
#include "graphs/graph_draw.h"
#include "graphs/graph_kind.h"
#include "graphs/graph_records.h"
#include "graphs/graph_vars.h"
#include "graphs/scatter.h"
#include "graphs/surfaces.h"
#include "graphs/tags.h"
#include "graphs/grids.h"
#include "notebook/command_registry.h"
#include "notebook/comments.h"
#include "notebook/dialog_seams.h"
#include "notebook/hilite.h"
#include "notebook/notebook.h"
#include "notebook/selection.h"
#include "notebook/session.h"
#include "notebook/shown_notebook.h"
#include "notebook/undo.h"
#include "numeric/builtin_values.h"
#include "numeric/calculate.h"
#include "numeric/tables.h"
#include "platform/popup_menu.h"
#include "platform/popup_values.h"
#include "typeset/display_metrics.h"
#include "typeset/invalidate.h"

namespace {

// Predefined functions the builders use.
constexpr int32_t kFnLog10 = 32, kFnRealPart = 33, kFnPolar = 128, kFnCylindrical = 130,
                  kFnSpherical = 132, kFnRows = 144, kFnMin = 161, kFnMax = 162;
constexpr int32_t kHeaderMessage = 603;
constexpr int32_t kMenuScatterMarker = 222;
constexpr int32_t kConstI = 4;
constexpr int16_t kImplicitNameMessage = 307, kComplexReMessage = 622, kComplexImMessage = 623;
constexpr int16_t kTagTextDialog = 850;
constexpr int32_t kCurvePlotLineColors[10] = {0x000000, 0xFF0000, 0x0000FF, 0x00FF00, 0xFF8000,
                                              0x9900FF, 0x804000, 0x00FFFF, 0xFFAA55, 0xFFFF00};

NewGraphWork& W() { return GraphWork(); }
GraphVarState& V() { return GraphVars(); }
Obj** S(int32_t i) { return V().spaces.at(i); }
Obj** I(int32_t i) { return V().indeps.at(i); }
Obj** D(int32_t i) { return V().deps.at(i); }
Obj** Dup(Obj** e) { return e != nullptr ? DupObj(e) : NewUnk(); }
Obj** Pi() { return NewSym("\xB9"); }
Obj** TwoPi() { return nTimes(NewInt(2), Pi()); }
Obj** Predef(int32_t id) { return NewPredef(id); }
Obj** RangeEq(Obj** var, Obj** low, Obj** high) { return nEqual(var, nRange(low, high)); }
uint8_t Resolution() { return W().TheNewGraph != nullptr ? GraphRec(W().TheNewGraph)->resolution : 5; }
bool Same(Obj** a, Obj** b) { return a != nullptr && b != nullptr && IsSameThing(a, b); }
bool BlankPref() { return WorkingPrefs() != nullptr && WorkingPrefs()->graphMenuSwitch != 0; }

void Append(Obj** plot) { AppendProp(plot, W().TheNewGraph); }
void Declaration(Obj** decl) { InsertDeclaration(decl, W().TheNewGraph); }

// A coordinate of a plot vector: the space variable of its axis, a predefined window value, the
// number 0, or an expression handed over.
struct Coord {
  int32_t kind;
  Obj** e = nullptr;
};
constexpr Coord kSpace{1};
Coord Expr(Obj** e) { return Coord{4, e}; }

Obj** prepCoord(Coord c, int32_t axis, int32_t predefined) {
  switch (c.kind) {
    case 1: return Dup(S(axis));
    case 2: return Predef(predefined);
    case 3: return nZero();
    default: return c.e;
  }
}

Obj** gnPrepareVector(int32_t minor, Coord a, Coord b, Coord c) {
  if (!Is3DMinor(minor)) {
    Obj** x = prepCoord(a, 0, kPredefLeft);
    if (minor & 256) x = nFcall(kFnLog10, x);
    Obj** y = prepCoord(b, 1, kPredefBottom);
    if (minor & 512) y = nFcall(kFnLog10, y);
    Obj** v = nList(x, y);
    return IsPolarFamily(minor) ? nFcall(kFnPolar, v) : v;
  }
  Obj** v = nList(prepCoord(a, 0, kPredefXLow), prepCoord(b, 1, kPredefYLow), prepCoord(c, 2, kPredefBottom));
  if (minor == kCylindrical) return nFcall(kFnCylindrical, v);
  if (minor == kSpherical) return nFcall(kFnSpherical, v);
  return v;
}

// A curve of a copy of vector over the window range of indep.
void LineOverX(Obj** indep, Obj** vector, bool is3D, bool log) {
  int32_t lo = kPredefBottom, hi = kPredefTop;
  if (is3D) {
    if (Same(indep, S(0))) lo = kPredefXLow, hi = kPredefXHigh;
    else if (Same(indep, S(1))) lo = kPredefYLow, hi = kPredefYHigh;
  } else if (Same(indep, S(0))) {
    lo = kPredefLeft, hi = kPredefRight;
  }
  Obj** low = Predef(lo);
  Obj** high = Predef(hi);
  if (log) {
    low = nPower(NewInt(10), low);
    high = nPower(NewInt(10), high);
  }
  Append(NewCurvePlot(DupObj(vector), RangeEq(Dup(indep), low, high), Resolution()));
}

// Selected equations v = e whose variable another statement defined already (not owned: the
// selected statements' own children). The earlier definition stays, so the plots that show it
// keep showing it, and a new plot draws a copy of e where it would draw v.
std::vector<std::pair<Obj**, Obj**>> heldDefinitions;

// A copy of the dependent variable at position i, or of what a held selected equation gives it.
Obj** DepCopy(int32_t i) {
  Obj** dep = D(i);
  for (const auto& [var, value] : heldDefinitions)
    if (Same(dep, var)) return DupObj(value);
  return Dup(dep);
}

// The statement other than st that defines the variable on the left of st's equation, or null.
Obj** OtherDefinition(Obj** st) {
  Obj** e = SubObj(st, 0);
  Obj** left = (*e)->count >= 2 ? SubObj(e, 0) : nullptr;
  if (left == nullptr) return nullptr;
  Obj** saved = ResetTheory();
  SetTheory((*st)->parent);
  Obj** other = nullptr;
  const int16_t code = oCatchError([&] {
    if (IsKnowable(left)) other = GetVarKnowledge(left)->value.statement();
  });
  if (code != 0) oDropError();
  ResetTheory();
  if (saved != nullptr) SetTheory(saved);
  return other != st ? other : nullptr;
}

// The dependent expression of a new curve: a selected table's function, else the first
// dependent variable.
Obj** GetRobustY() {
  Obj** table = V().table;
  if (table == nullptr) return DepCopy(0);
  Obj** f = TableHead(table);
  Obj** y = (*f)->type == oKind::Call && (*f)->count >= 2 ? DupObj(SubObj(f, 0)) : nFFcall(DupObj(f), Dup(I(0)));
  if (IsComplexTable(table)) {
    y = nFcall(kFnRealPart, y);
    oErrorDialog(kErrComplexTable);
  }
  return y;
}

bool IsOneOf(int32_t minor, std::initializer_list<int32_t> set) {
  for (int32_t m : set)
    if (m == minor) return true;
  return false;
}

void AddAxis(const DrawContext& dc, Obj** locus, Obj** range, Obj** label, bool side2 = false) {
  Obj** axis = NewAxis(dc, locus, range, label, Resolution());
  if (side2) SetPopupItem(&AxisRec(axis)->side, kMenuLabelSide, 2);
  Declaration(axis);
}

void XaxisBottom(const DrawContext& dc, Obj** x, bool log) {
  Obj** X = log ? nFcall(kFnLog10, Dup(x)) : Dup(x);
  AddAxis(dc, nList(DupObj(X), CenterExtreme(kPredefBottom, kPredefTop)),
          RangeEq(X, Predef(kPredefLeft), Predef(kPredefRight)), Dup(x));
}

void YaxisLeft(const DrawContext& dc, Obj** y, bool log) {
  Obj** Y = log ? nFcall(kFnLog10, Dup(y)) : Dup(y);
  AddAxis(dc, nList(CenterExtreme(kPredefLeft, kPredefRight), DupObj(Y)),
          RangeEq(Y, Predef(kPredefBottom), Predef(kPredefTop)), Dup(y), true);
}

void ReplaceRange(Obj** graph, int32_t axis, Obj** range) { SetObj(graph, GraphFirstChild(graph) + axis, range); }

// The insertion target of a new graph: the first selected object; with a second selected, the
// third when there is one, else the second; null with nothing selected.
Obj** InsertTarget() {
  const Sel* sel = WorkingSel();
  if (sel == nullptr || sel[0].obj == nullptr) return nullptr;
  if (sel[1].obj == nullptr) return sel[0].obj;
  return sel[2].obj != nullptr ? sel[2].obj : sel[1].obj;
}

// The minor types a new graph can be of.
bool NewGraphBuilt(int32_t minor) {
  return IsOneOf(minor, {kLinear, kSemilogX, kSemilog, kLogLog, kPolar, kParametric, kParametricThreeD, kDensity,
                         kContour, kZeroContour, kColor, kIlluminated, kParametricSurface, kSpherical, kCylindrical,
                         kField, kFieldThreeD, kScatter, kScatSemilogX, kScatSemilog, kScatLogLog, kScatPolar,
                         kScatThreeD, kImplicit, kComplex});
}

void WantedSizes(int32_t major, int32_t minor) {
  GraphVarState& s = V();
  int32_t spaces = Is3DMinor(minor) ? 3 : 2, indeps = 1, deps = 1;
  switch (major) {
    case kMajorNewGraph:
      if ((minor & 48) == 16) indeps = 2;
      if (minor == kComplex) indeps = 2, deps = 2;
      if (minor == kParametric) deps = 2;
      if (minor == kParametricThreeD) deps = 3;
      if (minor == kParametricSurface) indeps = 2, deps = 3;
      if (minor == kFieldThreeD) indeps = 3;
      if (IsScatterMinor(minor)) deps = spaces;
      if (minor == kImplicit) deps = 0, indeps = 2;
      break;
    case kAddLine:
      if (minor == kParametricThreeD) deps = 3;
      else if (minor == kParametric) deps = 2;
      else if (Is3DMinor(minor)) deps = 2, indeps = 1;
      break;
    case kAddSurface:
    case kAddContour: indeps = 2; break;
    case kAddScatter:
    case kAddAxes:
    case kAddGrids:
    case kAddTag: indeps = 0, deps = 0; break;
    case kAddField:
      if (minor == kField) indeps = 2, deps = 1;
      if (minor == kFieldThreeD) indeps = 3, deps = 1;
      break;
    case kAddImplicit: deps = 0, indeps = 2; break;
    default: break;
  }
  s.spaces.wanted = spaces;
  s.indeps.wanted = indeps;
  s.deps.wanted = deps;
  s.abstracts.wanted = std::max(0, indeps + deps - spaces);
  SetGraphTemplate(minor, indeps);
}

void StyleAddedCurve(Obj** graph) {
  Obj** last = SubObj(graph, (*graph)->count - 1);
  if (last == nullptr || (*last)->type != oKind::CurvePlot) return;
  const int32_t n = W().nCurvePlots;
  CurveData* d = CurveRec(last);
  SetPopupItem(&d->style, kMenuLineStyle, n % 4 + 1);
  const int32_t packed = kCurvePlotLineColors[n % 10];
  d->colour = oColor{static_cast<uint8_t>(packed >> 16), static_cast<uint8_t>(packed >> 8), static_cast<uint8_t>(packed), 255};
  SetColorPopup(&d->colour, &d->colourPopup);
}

struct RestoreHilite {
  ~RestoreHilite() { HiliteSel(1); }
};

// Whether the theory itself (not an enclosing one) declares name.
bool DeclaresName(Obj** theory, const char* name) {
  for (int32_t i = FirstProp(theory); i < (*theory)->count; ++i) {
    Obj** st = SubObj(theory, i);
    if (st == nullptr || (*st)->type != oKind::Declaration) continue;
    Obj** n = SubObj(st, 0);
    if (n != nullptr && (*n)->type == oKind::Symbol && std::strcmp(LeafText(n), name) == 0) return true;
  }
  return false;
}

// Whether theory or a theory around it binds a name to the predefined value id.
bool NamesPredef(Obj** theory, int32_t id) {
  for (; theory != nullptr && IsTheory(theory); theory = (*theory)->parent)
    for (int32_t i = FirstProp(theory); i < (*theory)->count; ++i) {
      Obj** st = SubObj(theory, i);
      if (st != nullptr && (*st)->type == oKind::Declaration && KindRecord<VarDefData>(st)->behaviorPopup.value == id) return true;
    }
  return false;
}

// Declares name as a plain variable of the graph unless the graph declares it already.
void DeclareInGraph(Obj** graph, const char* name) {
  if (!DeclaresName(graph, name)) Declare(name, 2, graph);
}

// The name of the implicit functions, f in f_0 = lhs - rhs.
std::string ImplicitName() {
  const char* text = GetOneString(kImplicitNameMessage, kProgramMessages);
  return text != nullptr && text[0] != 0 ? text : "f";
}

// A statement made a declaration of the graph: its names looked up there, inserted after the
// header comment, and marked as the definition of its left side.
void DefiningDeclaration(Obj** graph, Obj** statement) {
  ObjHolder held(statement);
  Compile(graph);
  SetTheory(graph);
  EncodeObj(statement);
  InsertDeclaration(held.release(), graph);
  Compile(graph);
  SetTheory(graph);
  MakeDefinition(statement, 1, 1);
}

}  // namespace

Obj** CenterExtreme(int32_t low, int32_t high) {
  if (WorkingPrefs() == nullptr || WorkingPrefs()->axesThroughZero == 0) return Predef(low);
  return nFcall(kFnMax, nList(Predef(low), nFcall(kFnMin, nList(nZero(), Predef(high)))));
}

namespace {
// The finite value of expr (consumed) in *v; false when it has none. Never raises.
bool SecureValue(Obj** expr, double* v) {
  if (expr == nullptr) return false;
  const int16_t code = oCatchError([&] { *v = CalcToReal(expr); });
  if (code != 0) oDropError();
  DisposeObjQuiet(expr);
  return code == 0 && std::isfinite(*v);
}
}  // namespace

Obj** secure(Obj** expr) {
  double v = 0;
  return SecureValue(expr, &v) ? NewReal(v) : nullptr;
}

Obj** NewDefinedRange(Obj** var) { return NewDefinedRange(var, nullptr); }

namespace {

// A circular function (sin, cos, tan, csc, sec, cot) whose argument is a t + b with a a whole
// number other than 0: 2 pi is one of its periods.
bool WholeTurnsCall(Obj** call, Obj** t) {
  if ((*call)->type != oKind::Call || CalcChildCount(call) != 2) return false;
  Obj** name = BindCallName(call);
  const int32_t id = name != nullptr ? PredefID(name) : 0;
  if (id != kFnSin && id != kFnCos && id != kFnTan && id != kFnCsc && id != kFnSec && id != kFnCot) return false;
  Obj** argument = CalcChild(call, 1);
  if (argument == nullptr || !IsLinear(argument, t)) return false;
  // The slope a = f(1) - f(0): the argument is affine in t.
  ObjHolder one(NewInt(1)), zero(NewInt(0));
  ObjHolder at1(SubstAll(DupObj(argument), t, one.get()));
  ObjHolder at0(SubstAll(DupObj(argument), t, zero.get()));
  const double a = CalcToReal(at1.get()) - CalcToReal(at0.get());
  const double whole = std::nearbyint(a);
  return whole != 0 && std::fabs(a - whole) <= 1e-12 * std::fabs(whole);
}

}  // namespace

bool PeriodicOverWholeTurn(Obj** e, Obj** t) {
  if (e == nullptr || t == nullptr) return false;
  bool periodic = true;
  const int16_t code = oCatchError([&] {
    // Every place t reaches the expression, also through the definitions of the names in it,
    // must be inside such a call; a function of 2 pi periodic values is 2 pi periodic. The
    // parts wait in a list (with how many definitions deep they are), so that no depth of
    // expression can exhaust the stack.
    constexpr int32_t kDefinitionDepth = 8;
    std::vector<std::pair<Obj**, int32_t>> waiting{{e, 0}};
    std::vector<ObjHolder> values;
    while (periodic && !waiting.empty()) {
      const auto [x, depth] = waiting.back();
      waiting.pop_back();
      if (x == nullptr) continue;
      if (IsSameThing(x, t)) {
        periodic = false;
        continue;
      }
      if (IsConstant(x, t)) continue;
      const uint8_t k = (*x)->type;
      if (k == oKind::VarRef || k == oKind::Symbol || k == oKind::Subscript) {
        Obj** value = nullptr;
        if (depth < kDefinitionDepth)
          GetVarValue(x, &value, nullptr, nullptr, nullptr, nullptr, 1, 1);
        if (value == nullptr) {
          periodic = false;
        } else {
          values.emplace_back(DupObj(value));
          waiting.emplace_back(values.back().get(), depth + 1);
        }
        continue;
      }
      if (WholeTurnsCall(x, t)) continue;
      const int32_t n = CalcChildCount(x);
      if (n == 0) periodic = false;
      // A call's first child names the function: its arguments are what vary.
      for (int32_t i = k == oKind::Call ? 1 : 0; i < n; ++i) waiting.emplace_back(CalcChild(x, i), depth);
    }
  });
  if (code != 0) {
    oDropError();
    ResetErrorNObj();
    return false;
  }
  return periodic;
}

Obj** NewDefinedRange(Obj** var, bool* unbounded) {
  if (unbounded) *unbounded = false;
  GraphVarState& s = V();
  double L = 0, H = 0;
  bool hasLow = false, hasHigh = false;
  if (var != nullptr && s.domainVar != nullptr && IsSameThing(var, s.domainVar)) {
    L = s.domainMin, H = s.domainMax;
    hasLow = hasHigh = true;
  } else if (var != nullptr && IsKnowable(var)) {
    Obj** lo = nullptr;
    Obj** hi = nullptr;
    uint8_t inclusive = 0;
    GetVarBounds(var, &lo, &hi, &inclusive);
    hasLow = SecureValue(lo != nullptr ? DupObj(lo) : nullptr, &L);
    hasHigh = SecureValue(hi != nullptr ? DupObj(hi) : nullptr, &H);
  }
  // One bound alone gives a range on its side: up to twice it, or 3 from 0 (and mirrored).
  if (hasLow && !hasHigh) H = L > 0 ? 2 * L : L == 0 ? 3 : 0;
  if (hasHigh && !hasLow) L = H > 0 ? 0 : H == 0 ? -3 : 2 * H;
  if (!hasLow && !hasHigh) {
    if (unbounded) *unbounded = true;
    return nRange(NewInt(-3), NewInt(3));
  }
  return nRange(NewReal(L), NewReal(H));
}

void DeclarationProps(Obj** graph, int32_t minor) {
  const char* text = GetOneString(kHeaderMessage, kProgramMessages);
  const int32_t size = WorkingPrefs() != nullptr ? WorkingPrefs()->fontSizes[0] : 12;
  Obj** comment = NewComment(text != nullptr ? text : "", 16 * size, 'c');
  (*comment)->flags |= kFlagCollapsed;
  InsertDeclaration(comment, graph);
  if (IsPolarFamily(minor)) GeneratePreDef(graph, kPredefRadius);
  if (minor == kComplex) {
    // The complex plane: x = Re + Im*i, a definition of the graph, over its two axes.
    for (int16_t m : {kComplexImMessage, kComplexReMessage}) {
      const char* name = GetOneString(m, kProgramMessages);
      DeclareInGraph(graph, name != nullptr ? name : "?");
    }
    Compile(graph);
    SetTheory(graph);
    // A blank graph has no variables to relate yet.
    if (!W().BlankSlots) {
      for (int32_t i = 0; i < 2; ++i)
        if (Obj** v = I(i)) EncodeObj(v);
      // The imaginary unit by its usual name, unless the notebook names it already.
      if (!NamesPredef(graph, kConstI)) GeneratePreDef(graph, kConstI);
      Compile(graph);
      SetTheory(graph);
      Obj** x = V().abstracts.at(0);
      DefiningDeclaration(graph, NewAssum(nEqual(Dup(x), nPlus(Dup(I(0)), nTimes(Dup(I(1)), Predef(kConstI))))));
    }
    ReCompile = ReMiniCompile = 1;
  } else if (minor == kImplicit) {
    ExtraImplicitStuff();
  }
  if (!Is3DGraph(graph)) {
    for (int32_t id : {kPredefTop, kPredefBottom, kPredefRight, kPredefLeft}) GeneratePreDef(graph, id);
    return;
  }
  // The short names of the window values are those of a 2-D window (bottom and top read ymin and
  // ymax) and of spare ranges (the x ends of a 3-D box read zmax and zmin): a 3-D graph names
  // its ends after the axis they bound instead, xmin to zmax.
  struct Named {
    int32_t id;
    int16_t message;
  };
  for (Named n : {Named{kPredefTop, 255}, Named{kPredefBottom, 254}, Named{kPredefYHigh, 253},
                  Named{kPredefYLow, 252}, Named{kPredefXHigh, 251}, Named{kPredefXLow, 250}}) {
    const char* name = GetOneString(n.message, kProgramMessages);
    if (name != nullptr) DeclarePredef(name, n.id, graph);
    else GeneratePreDef(graph, n.id);
  }
}

namespace {
// Whether an equation of the graph defines f_k.
bool DefinesInGraph(Obj** graph, const char* f, int32_t k) {
  ObjHolder fk(nIndex(NewSym(f), NewInt(k)));
  EncodeObj(fk.get());
  for (int32_t i = FirstProp(graph); i < (*graph)->count; ++i) {
    Obj** st = SubObj(graph, i);
    if (st == nullptr || ((*st)->type != oKind::Assumption && (*st)->type != oKind::Conclusion) || (*st)->count < 1) continue;
    Obj** e = SubObj(st, 0);
    if (e != nullptr && (*e)->type == oKind::Equal && (*e)->count >= 2 && IsSameThing(SubObj(e, 0), fk.get())) return true;
  }
  return false;
}

// lhs - rhs of copies, a sum on the left continued rather than nested: x^2 + y^2 - 4.
Obj** Difference(Obj** lhs, Obj** rhs) {
  if ((*lhs)->type != oKind::Sum) return nMinus(DupObj(lhs), DupObj(rhs));
  const int32_t n = (*lhs)->count;
  ObjHolder sum(NewNary('+', n + 1));
  for (int32_t i = 0; i < n; ++i) SetObj(sum.get(), i, DupObj(SubObj(lhs, i)));
  SetObj(sum.get(), n, nNegate(DupObj(rhs)));
  return sum.release();
}
}  // namespace

void ExtraImplicitStuff() {
  Obj** eq = V().equation;
  if (eq == nullptr || (*eq)->count < 2) oError(kErrNoImplicitEquation);
  Obj** graph = W().TheNewGraph;
  const std::string f = ImplicitName();
  // The implicit function f_k = lhs - rhs, whose zero level is the curve; k numbers the contour
  // plots, so each implicit plot of the graph has a function of its own.
  DeclareInGraph(graph, f.c_str());
  Compile(graph);
  SetTheory(graph);
  // The counter may meet a function the graph defines already (one made in another session):
  // the next free subscript is taken, and the contour plot uses the same.
  while (DefinesInGraph(graph, f.c_str(), W().nContourPlots)) ++W().nContourPlots;
  Obj** fk = nIndex(NewSym(f.c_str()), NewInt(W().nContourPlots));
  ObjHolder statement(NewAssum(nEqual(fk, Difference(SubObj(eq, 0), SubObj(eq, 1)))));
  // A conclusion of the equation: it follows the equation when that is edited.
  Obj** source = GetObjProp(eq);
  TxConclusion(statement.get(), source);
  ImplicitIzeStep(statement.get());
  DefiningDeclaration(graph, statement.release());
  ReCompile = ReMiniCompile = 1;
}

void SpecialCurvePlots(int32_t minor) {
  if (IsOneOf(minor, {kDensity, kContour, kLinear, kZeroContour, kField, kScatter, kImplicit, kSemilogX,
                      kScatSemilogX, kSemilog, kScatSemilog, kLogLog, kScatLogLog})) {
    Obj** y = GetRobustY();
    const bool overX = Same(I(0), S(0));
    ObjHolder vector(overX ? gnPrepareVector(minor, kSpace, Expr(y), kSpace)
                           : gnPrepareVector(minor, Expr(y), kSpace, kSpace));
    LineOverX(I(0), vector.get(), false, (minor & (overX ? 256 : 512)) != 0);
    return;
  }
  if (minor == kPolar || minor == kScatPolar) {
    Obj** y = GetRobustY();
    if (Same(I(0), S(0)))
      Append(NewCurvePlot(gnPrepareVector(minor, kSpace, Expr(y), kSpace),
                          RangeEq(Dup(I(0)), nZero(), Predef(kPredefRadius)), Resolution()));
    else
      Append(NewCurvePlot(gnPrepareVector(minor, Expr(y), kSpace, kSpace), RangeEq(Dup(I(0)), nZero(), TwoPi()),
                          Resolution()));
    return;
  }
  if (minor == kParametric || minor == kScatThreeD || minor == kParametricThreeD) {
    const int32_t vectorAt = minor == kParametric ? 2 : 3;
    Obj** vector = V().vectorForm ? Dup(D(vectorAt)) : gnPrepareVector(minor, kSpace, kSpace, kSpace);
    // A parameter with no bounds of its own runs over one whole period when the curve is periodic
    // in it (a circle, an ellipse, a Lissajous figure is then drawn closed), else over -3 : 3.
    bool unbounded = false;
    Obj** range = NewDefinedRange(I(0), &unbounded);
    if (unbounded && minor != kScatThreeD && PeriodicOverWholeTurn(vector, I(0))) {
      DisposeObj(range);
      range = nRange(nZero(), TwoPi());
    }
    Append(NewCurvePlot(vector, nEqual(Dup(I(0)), range), Resolution()));
    return;
  }
  if (IsOneOf(minor, {kFieldThreeD, kComplex, kColor, kIlluminated, kSpherical, kCylindrical})) {
    ObjHolder vector(V().vectorForm ? Dup(D(3)) : gnPrepareVector(minor, kSpace, kSpace, kSpace));
    LineOverX(I(0), vector.get(), true, false);
  }
}

namespace {

// The 2-D kinds whose surfaces, contours and fields lie flat over the window.
constexpr std::initializer_list<int32_t> kFlatKinds = {kDensity, kContour,      kLinear,   kZeroContour, kField,
                                                       kScatter, kParametric,   kSemilogX, kScatSemilogX, kSemilog,
                                                       kScatSemilog, kLogLog,   kScatLogLog, kPolar,   kScatPolar};
// The 3-D kinds whose surfaces and contours lie over the box.
constexpr std::initializer_list<int32_t> kBoxKinds = {kFieldThreeD, kComplex, kColor, kIlluminated, kScatThreeD,
                                                      kParametricThreeD, kParametricSurface, kSpherical, kCylindrical};

// The window range of a space variable: x over left : right (3-D low : high), y over bottom :
// top (3-D low : high), z over bottom : top. Any other variable takes the vertical window.
Obj** gnRectRange(Obj** var) {
  const bool threeD = W().TheNewGraph != nullptr && Is3DGraph(W().TheNewGraph);
  int32_t lo = kPredefBottom, hi = kPredefTop;
  if (Same(var, S(0))) {
    lo = threeD ? kPredefXLow : kPredefLeft;
    hi = threeD ? kPredefXHigh : kPredefRight;
  } else if (Same(var, S(1)) && threeD) {
    lo = kPredefYLow, hi = kPredefYHigh;
  } else if (!Same(var, S(1)) && !(threeD && Same(var, S(2)))) {
    _oAssertionFailure(__FILE__, __LINE__, threeD ? "gnGoodRange 3" : "gnGoodRange 2");
  }
  return RangeEq(Dup(var), Predef(lo), Predef(hi));
}

// The default range of a polar, cylindrical or spherical coordinate.
Obj** RangeForIndep(Obj** var, bool spherical) {
  if (Same(var, S(0))) return RangeEq(Dup(var), nZero(), Predef(kPredefRadius));
  if (Same(var, S(1))) return RangeEq(Dup(var), nZero(), spherical ? Pi() : TwoPi());
  if (Same(var, S(2)))
    return spherical ? RangeEq(Dup(var), nZero(), TwoPi()) : RangeEq(Dup(var), Predef(kPredefBottom), Predef(kPredefTop));
  _oAssertionFailure(__FILE__, __LINE__, "RangeForIndep");
  return RangeEq(Dup(var), nZero(), Predef(kPredefRadius));
}

void SetColours(SurfaceData* d) {
  oUnpackColor(&d->colour1, static_cast<uint32_t>(d->first.value) & 0xFFFFFF, kConfPacked);
  oUnpackColor(&d->colour2, static_cast<uint32_t>(d->second.value) & 0xFFFFFF, kConfPacked);
  d->colour1.alpha = d->colour2.alpha = 255;
}

// A surface of (S0, S1, S2) over the windows of I0 and I1. Mode 0 colours it by a colour map,
// mode 2 is the modulus of a complex value coloured by its argument, mode 1 keeps the defaults.
void Surface3D(Obj** colouring, int32_t mode) {
  Obj** third = Dup(S(2));
  if (mode == 2) third = nAbs(third);
  Obj** plot = NewSurfacePlot(nList(Dup(S(0)), Dup(S(1)), third), gnRectRange(I(0)), gnRectRange(I(1)), colouring,
                              Resolution());
  SurfaceData* d = SurfaceRec(plot);
  if (mode == 0) {
    SetPopupItem(&d->shading, kMenuShading, 3);
    SetPopupItem(&d->colouring, kMenuColouring, 3);
    SetPopupItem(&d->first, kMenuColourMap, 3);
  } else if (mode == 2) {
    SetPopupItem(&d->colouring, kMenuColouring, 5);
    SetPopupItem(&d->shading, kMenuShading, 3);
  }
  Append(plot);
}

}  // namespace

void SpecialSurfacePlots(int32_t minor) {
  if (IsOneOf(minor, kFlatKinds)) {
    Obj** plot = NewSurfacePlot(nList(Dup(S(0)), Dup(S(1))), RangeEq(Dup(S(0)), Predef(kPredefLeft), Predef(kPredefRight)),
                                RangeEq(Dup(S(1)), Predef(kPredefBottom), Predef(kPredefTop)), DepCopy(0), Resolution());
    SurfaceData* d = SurfaceRec(plot);
    SetPopupItem(&d->outline, kMenuOutline, 1);
    SetPopupItem(&d->shading, kMenuShading, 3);
    SetPopupItem(&d->colouring, kMenuColouring, 2);
    SetPopupItem(&d->first, kMenuColour, 4);
    SetPopupItem(&d->second, kMenuColour, 1);
    SetColours(d);
    Append(plot);
  } else if (IsOneOf(minor, {kFieldThreeD, kIlluminated, kScatThreeD, kParametricThreeD})) {
    Surface3D(RangeEq(Dup(S(2)), Predef(kPredefBottom), Predef(kPredefTop)), 1);
  } else if (minor == kColor) {
    Surface3D(RangeEq(Dup(S(2)), Predef(kPredefBottom), Predef(kPredefTop)), 0);
  } else if (minor == kComplex) {
    Surface3D(DepCopy(0), 2);
  } else if (minor == kParametricSurface) {
    Obj** locus = V().vectorForm ? Dup(D(3)) : gnPrepareVector(minor, kSpace, kSpace, kSpace);
    Append(NewSurfacePlot(locus, RangeEq(Dup(I(0)), Predef(kPredefXLow), Predef(kPredefXHigh)),
                          RangeEq(Dup(I(1)), Predef(kPredefYLow), Predef(kPredefYHigh)), DepCopy(0), Resolution()));
  } else if (minor == kSpherical || minor == kCylindrical) {
    const bool spherical = minor == kSpherical;
    Obj** locus = V().vectorForm ? Dup(D(3)) : gnPrepareVector(minor, kSpace, kSpace, kSpace);
    // The colour grows with the radius up to the window's.
    Obj** colouring = nAbs(nDiv(DepCopy(0), Predef(kPredefRadius)));
    Append(NewSurfacePlot(locus, RangeForIndep(I(0), spherical), RangeForIndep(I(1), spherical), colouring,
                          Resolution()));
  }
}

void SpecialContourPlots(int32_t minor) {
  if (minor == kImplicit) {
    if (V().equation == nullptr) return;
    // The zero level of the implicit function f_k.
    Obj** fk = nIndex(NewSym(ImplicitName().c_str()), NewInt(W().nContourPlots));
    Obj** plot = NewContourPlot(nList(Dup(S(0)), Dup(S(1))), RangeEq(Dup(S(0)), Predef(kPredefLeft), Predef(kPredefRight)),
                                RangeEq(Dup(S(1)), Predef(kPredefBottom), Predef(kPredefTop)), fk, Resolution());
    SetPopupItem(&ContourRec(plot)->levels, kMenuContourLevels, 1);
    ObjHolder held(plot);
    EncodeObj(plot);
    Append(held.release());
    return;
  }
  if (IsOneOf(minor, kBoxKinds)) {
    // On the floor of the box.
    Append(NewContourPlot(gnPrepareVector(kIlluminated, kSpace, kSpace, Coord{2}),
                          RangeEq(Dup(S(0)), Predef(kPredefXLow), Predef(kPredefXHigh)),
                          RangeEq(Dup(S(1)), Predef(kPredefYLow), Predef(kPredefYHigh)), DepCopy(0), Resolution()));
  } else if (IsOneOf(minor, kFlatKinds)) {
    Obj** plot = NewContourPlot(nList(Dup(S(0)), Dup(S(1))), RangeEq(Dup(S(0)), Predef(kPredefLeft), Predef(kPredefRight)),
                                RangeEq(Dup(S(1)), Predef(kPredefBottom), Predef(kPredefTop)), DepCopy(0), Resolution());
    ContourData* d = ContourRec(plot);
    if (minor == kZeroContour) SetPopupItem(&d->levels, kMenuContourLevels, 1);
    SetPopupItem(&d->colourPopup, kMenuColour, 4);
    oUnpackColor(&d->colour, static_cast<uint32_t>(d->colourPopup.value) & 0xFFFFFF, kConfPacked);
    d->colour.alpha = 255;
    SetPopupItem(&d->style, kMenuLineStyle, 1);
    SetPopupItem(&d->resolution, kMenuContourResolution, 1);
    SetPopupItem(&d->labels, kMenuContourLabels, 1);
    Append(plot);
  }
}

namespace {

// A field of D0 at (S0, S1) over the windows of I0 and I1, or at (S0, S1, S2) over I0, I1, I2.
void Field2D() {
  Append(NewFieldP(nList(Dup(S(0)), Dup(S(1))), DepCopy(0), nTimes(gnRectRange(I(0)), gnRectRange(I(1))), Resolution()));
}
void Field3D() {
  Append(NewFieldP(nList(Dup(S(0)), Dup(S(1)), Dup(S(2))), DepCopy(0),
                   nTimes(nTimes(gnRectRange(I(0)), gnRectRange(I(1))), gnRectRange(I(2))), Resolution()));
}

}  // namespace

void SpecialFieldPlots(int32_t minor) {
  if (IsOneOf(minor, kBoxKinds)) Field3D();
  else if (IsOneOf(minor, kFlatKinds) || minor == kImplicit) Field2D();
}

namespace {

// The class of a knowable name (3 a vector, 2 a plain variable, 5 a function); 0 for anything else.
int32_t DeclaredClass(Obj** v) {
  if (v == nullptr || (*v)->type != oKind::VarRef || VarRefDecl(v) == nullptr) return 0;
  return KindRecord<VarDefData>(VarRefDecl(v))->classPopup.value;
}

// Takes the new graph out of the notebook again: a scatter plot without points refuses the
// whole command. The journal held its insertion, so it is reset first.
void RemoveNewGraph(Obj** graph) {
  ResetTheory();
  ResetUndo();
  ZeroTheSel();
  if (graph != nullptr && (*graph)->parent != nullptr) DeleteObj((*graph)->parent, (*graph)->index, (*graph)->index + 1);
  W().TheNewGraph = nullptr;
  ReCompile = ReMiniCompile = 1;
  ChangeNotebook();
}

}  // namespace

void SpecialScatterPlots(const DrawContext& dc, int32_t minor, [[maybe_unused]] int32_t major) {
  GraphVarState& s = V();
  const bool threeD = Is3DMinor(minor);
  ObjHolder locus, ranges, assumption;
  Obj** eq = s.equation;
  Obj** M = eq != nullptr && (*eq)->type == oKind::Equal && (*eq)->count >= 2 ? SubObj(eq, 0) : nullptr;
  const int32_t mClass = M != nullptr && IsKnowable(M) ? DeclaredClass(M) : 0;
  if (W().BlankSlots) {
    locus.reset(threeD ? nList(NewUnk(), NewUnk(), NewUnk()) : nList(NewUnk(), NewUnk()));
    ranges.reset(NewUnk());
  } else if (mClass == 3 || mClass == 2) {
    // The rows of the matrix are the points: (M[n,1], M[n,2] (, M[n,3])) for n = 1 : rows(M).
    ObjHolder n(NewArbitraryConstant('v'));
    auto element = [&](int32_t column) { return nIndex(DupObj(M), nList(DupObj(n.get()), NewInt(column))); };
    ranges.reset(RangeEq(DupObj(n.get()), NewInt(1), nFcall(kFnRows, DupObj(M))));
    // Naming rows may have asked the user and compiled the notebook: the graph is current again.
    SetTheory(W().TheNewGraph);
    locus.reset(gnPrepareVector(minor, Expr(element(1)), Expr(element(2)), threeD ? Expr(element(3)) : Coord{3}));
  } else if (Obj** table = s.table) {
    const TableData* t = TableRec(table);
    const double start = t->start, step = t->step;
    const int32_t count = t->count;
    // The point index: an independent variable of the choice that is not an axis, unless it is
    // the table's own argument (which the assumption below defines by the index), else a new one.
    Obj** index = nullptr;
    for (int32_t i = 0; i < s.indeps.count && index == nullptr; ++i) {
      Obj** v = I(i);
      if (v != nullptr && !Same(v, S(0)) && !Same(v, S(1)) && !Same(v, s.domainVar)) index = v;
    }
    ObjHolder k(index != nullptr ? DupObj(index) : NewArbitraryConstant('v'));
    ObjHolder X(nPlus(NewReal(start), nTimes(NewReal(step), DupObj(k.get()))));
    ObjHolder y;
    Obj** f = TableHead(table);
    if ((*f)->type == oKind::Call && (*f)->count >= 2) {
      // A table of f(a): a runs through the table's arguments, and f there is the table's value.
      assumption.reset(NewAssum(nEqual(DupObj(SubObj(f, 1)), X.release())));
      X.reset(DupObj(SubObj(f, 1)));
      y.reset(DupObj(SubObj(f, 0)));
    } else {
      y.reset(nFFcall(DupObj(f), DupObj(X.get())));
    }
    if (IsComplexTable(table)) {
      y.reset(nFcall(kFnRealPart, y.release()));
      oErrorDialog(kErrComplexTable);
    }
    ranges.reset(RangeEq(k.release(), NewInt(0), NewInt(count - 1)));
    locus.reset(gnPrepareVector(minor, Expr(X.release()), Expr(y.release()), Coord{2}));
  } else {
    // A new graph goes with the rest of the command when the error ends it.
    if (eq != nullptr) ErrorNObj(kErrNoScatterPoints, eq);
    oError(kErrNoScatterPoints);
  }
  const int32_t tiny = dc.dTinySize > 0 ? dc.dTinySize : 9;
  ObjHolder plot(NewScatPlot(locus.release(), ranges.release(), NewInt(tiny / 2), Resolution()));
  if (assumption.get() == nullptr) {
    Append(plot.release());
    return;
  }
  // The index defines the table's argument in a case of its own, so that the graph's other
  // plots do not see it. The assumption is marked as the definition, so that it holds whatever
  // the notebook's setting for automatic definitions.
  Obj** graph = W().TheNewGraph;
  ObjHolder theory(NewTheory());
  Obj** defining = assumption.release();
  AppendProp(defining, theory.get());
  AppendProp(plot.release(), theory.get());
  Obj** c = theory.release();
  Append(c);
  Compile(c);
  MakeDefinition(defining, 1, 1);
  SetTheory(graph);
}

namespace {

// A title over the top centre of the window, pointing at its low corner; its text is the comment
// right after it, one level deeper.
void TitleTag(const DrawContext& dc, Obj** position, Obj** corner, const char* text) {
  Obj** tag = NewTagPlot(dc, position, corner, Resolution());
  Append(tag);
  InsertGraphProp(NewComment(text, 0, 'c'), tag);
}

}  // namespace

void SpecialTag(const DrawContext& dc, int32_t minor) {
  if (W().BlankSlots) {
    Append(NewTagPlot(dc, NewUnk(), NewUnk(), Resolution()));
    return;
  }
  // The tag-text dialog's record: its one text field.
  struct {
    char text[kDialogTextSize];
  } answers{};
  std::snprintf(answers.text, sizeof answers.text, "abcd");
  if (RunNotebookDialog(kTagTextDialog, &answers) != 1) return;
  if (IsOneOf(minor, kBoxKinds)) {
    TitleTag(dc, nList(nDiv(nPlus(Predef(kPredefXLow), Predef(kPredefXHigh)), NewInt(2)),
                   nDiv(nPlus(Predef(kPredefYLow), Predef(kPredefYHigh)), NewInt(2)), Predef(kPredefTop)),
             nList(Predef(kPredefXLow), Predef(kPredefYLow), Predef(kPredefBottom)), answers.text);
  } else if (IsOneOf(minor, kFlatKinds) || minor == kImplicit) {
    TitleTag(dc, nList(nDiv(nPlus(Predef(kPredefLeft), Predef(kPredefRight)), NewInt(2)), Predef(kPredefTop)),
             nList(Predef(kPredefLeft), Predef(kPredefBottom)), answers.text);
  }
}

void SpecialPlots(const DrawContext& dc, int32_t minor, int32_t major) {
  if (minor == kField) {
    Field2D();
    return;
  }
  if (minor == kFieldThreeD) {
    Field3D();
    return;
  }
  if (IsOneOf(minor, {kDensity, kComplex, kColor, kIlluminated, kParametricSurface, kSpherical, kCylindrical}))
    SpecialSurfacePlots(minor);
  else if (IsOneOf(minor, {kContour, kZeroContour, kImplicit}))
    SpecialContourPlots(minor);
  else if (IsOneOf(minor, {kLinear, kParametric, kParametricThreeD, kSemilogX, kSemilog, kLogLog, kPolar}))
    SpecialCurvePlots(minor);
  else if (IsScatterMinor(minor))
    SpecialScatterPlots(dc, minor, major);
}

void SpecialAxes(const DrawContext& dc, int32_t minor) {
  if (W().BlankSlots) {
    Append(NewAxis(dc, NewUnk(), NewUnk(), NewUnk(), Resolution()));
    return;
  }
  if (IsOneOf(minor, {kDensity, kContour, kLinear, kZeroContour, kField, kScatter, kParametric, kImplicit})) {
    XaxisBottom(dc, S(0), false);
    YaxisLeft(dc, S(1), false);
  } else if (IsOneOf(minor, {kSemilogX, kScatSemilogX, kSemilog, kScatSemilog, kLogLog, kScatLogLog})) {
    YaxisLeft(dc, S(1), (minor & 512) != 0);
    XaxisBottom(dc, S(0), (minor & 256) != 0);
  } else if (minor == kPolar || minor == kScatPolar) {
    AddAxis(dc, nFcall(kFnPolar, nList(Dup(S(0)), nZero())), RangeEq(Dup(S(0)), nZero(), Predef(kPredefRadius)), Dup(S(0)));
    AddAxis(dc, nFcall(kFnPolar, nList(Predef(kPredefRadius), Dup(S(1)))), RangeEq(Dup(S(1)), nZero(), TwoPi()), Dup(S(1)));
  } else if (minor == kSpherical) {
    AddAxis(dc, nFcall(kFnSpherical, nList(Predef(kPredefRadius), nDiv(Pi(), NewInt(2)), Dup(S(2)))),
            RangeEq(Dup(S(2)), nZero(), TwoPi()), Dup(S(2)));
    AddAxis(dc, nFcall(kFnSpherical, nList(Predef(kPredefRadius), Dup(S(1)), nZero())), RangeEq(Dup(S(1)), nZero(), Pi()),
            Dup(S(1)));
    AddAxis(dc, nFcall(kFnSpherical, nList(Dup(S(0)), nZero(), nZero())),
            RangeEq(Dup(S(0)), nZero(), Predef(kPredefRadius)), Dup(S(0)));
  } else if (minor == kCylindrical) {
    AddAxis(dc, nFcall(kFnCylindrical, nList(Predef(kPredefRadius), nZero(), Dup(S(2)))),
            RangeEq(Dup(S(2)), Predef(kPredefBottom), Predef(kPredefTop)), Dup(S(2)));
    AddAxis(dc, nFcall(kFnCylindrical, nList(Predef(kPredefRadius), Dup(S(1)), Predef(kPredefBottom))),
            RangeEq(Dup(S(1)), nZero(), TwoPi()), Dup(S(1)));
    AddAxis(dc, nFcall(kFnCylindrical, nList(Dup(S(0)), nZero(), Predef(kPredefBottom))),
            RangeEq(Dup(S(0)), nZero(), Predef(kPredefRadius)), Dup(S(0)));
  } else if (IsOneOf(minor, {kFieldThreeD, kComplex, kColor, kIlluminated, kScatThreeD, kParametricThreeD,
                             kParametricSurface})) {
    AddAxis(dc, nList(Dup(S(0)), CenterExtreme(kPredefYLow, kPredefYHigh), CenterExtreme(kPredefBottom, kPredefTop)),
            RangeEq(Dup(S(0)), Predef(kPredefXLow), Predef(kPredefXHigh)), Dup(S(0)));
    AddAxis(dc, nList(CenterExtreme(kPredefXLow, kPredefXHigh), Dup(S(1)), CenterExtreme(kPredefBottom, kPredefTop)),
            RangeEq(Dup(S(1)), Predef(kPredefYLow), Predef(kPredefYHigh)), Dup(S(1)));
    AddAxis(dc, nList(CenterExtreme(kPredefXLow, kPredefXHigh), CenterExtreme(kPredefYLow, kPredefYHigh), Dup(S(2))),
            RangeEq(Dup(S(2)), Predef(kPredefBottom), Predef(kPredefTop)), Dup(S(2)));
  }
}

namespace {
void AddGrid(const DrawContext& dc, Obj** locus, Obj** lineRange, Obj** gridRange, Obj** spacing) {
  Declaration(NewGrid(dc, locus, lineRange, gridRange, spacing));
}

// Lines of constant y across the window.
void HorizontalGrids(const DrawContext& dc, Obj** x, Obj** y, bool log) {
  Obj** Y = log ? nFcall(kFnLog10, Dup(y)) : Dup(y);
  AddGrid(dc, nList(Dup(x), DupObj(Y)), RangeEq(Dup(x), Predef(kPredefLeft), Predef(kPredefRight)),
          RangeEq(Y, Predef(kPredefBottom), Predef(kPredefTop)), nZero());
}

// Lines of constant x up the window.
void VerticalGrids(const DrawContext& dc, Obj** x, Obj** y, bool log) {
  Obj** X = log ? nFcall(kFnLog10, Dup(x)) : Dup(x);
  AddGrid(dc, nList(DupObj(X), Dup(y)), RangeEq(Dup(y), Predef(kPredefBottom), Predef(kPredefTop)),
          RangeEq(X, Predef(kPredefLeft), Predef(kPredefRight)), nZero());
}
}  // namespace

void SpecialGrids(const DrawContext& dc, int32_t minor) {
  if (W().BlankSlots) {
    Append(NewGrid(dc, NewUnk(), NewUnk(), NewUnk(), NewUnk()));
    return;
  }
  if (IsOneOf(minor, {kDensity, kContour, kLinear, kZeroContour, kField, kScatter, kParametric, kImplicit})) {
    HorizontalGrids(dc, S(0), S(1), false);
    VerticalGrids(dc, S(0), S(1), false);
  } else if (IsOneOf(minor, {kSemilogX, kScatSemilogX, kSemilog, kScatSemilog, kLogLog, kScatLogLog})) {
    HorizontalGrids(dc, S(0), S(1), (minor & 512) != 0);
    VerticalGrids(dc, S(0), S(1), (minor & 256) != 0);
  } else if (minor == kPolar || minor == kScatPolar) {
    ObjHolder V(nFcall(kFnPolar, nList(Dup(S(0)), Dup(S(1)))));
    ObjHolder R(RangeEq(Dup(S(0)), nZero(), Predef(kPredefRadius)));
    ObjHolder T(RangeEq(Dup(S(1)), nZero(), TwoPi()));
    AddGrid(dc, DupObj(V.get()), DupObj(R.get()), DupObj(T.get()), nZero());
    AddGrid(dc, DupObj(V.get()), DupObj(T.get()), DupObj(R.get()), nZero());
  } else if (minor == kSpherical) {
    ObjHolder V(nFcall(kFnSpherical, nList(Predef(kPredefRadius), Dup(S(1)), Dup(S(2)))));
    ObjHolder P(RangeEq(Dup(S(2)), nZero(), TwoPi()));
    ObjHolder T(RangeEq(Dup(S(1)), nZero(), Pi()));
    AddGrid(dc, DupObj(V.get()), DupObj(P.get()), DupObj(T.get()), nDiv(Pi(), NewInt(12)));
    AddGrid(dc, DupObj(V.get()), DupObj(T.get()), DupObj(P.get()), nDiv(Pi(), NewInt(12)));
  } else if (minor == kCylindrical) {
    ObjHolder V1(nFcall(kFnCylindrical, nList(Predef(kPredefRadius), Dup(S(1)), Dup(S(2)))));
    ObjHolder V2(nFcall(kFnCylindrical, nList(Dup(S(0)), Dup(S(1)), Predef(kPredefBottom))));
    ObjHolder R(RangeEq(Dup(S(0)), nZero(), Predef(kPredefRadius)));
    ObjHolder Z(RangeEq(Dup(S(2)), Predef(kPredefBottom), Predef(kPredefTop)));
    ObjHolder T(RangeEq(Dup(S(1)), nZero(), TwoPi()));
    AddGrid(dc, DupObj(V1.get()), DupObj(T.get()), DupObj(Z.get()), nZero());
    AddGrid(dc, DupObj(V2.get()), DupObj(R.get()), DupObj(T.get()), nDiv(Pi(), NewInt(6)));
    AddGrid(dc, DupObj(V2.get()), DupObj(T.get()), DupObj(R.get()), nZero());
  } else if (IsOneOf(minor, {kFieldThreeD, kComplex, kColor, kIlluminated, kScatThreeD, kParametricThreeD,
                             kParametricSurface})) {
    ObjHolder V(nList(Dup(S(0)), Dup(S(1)), Predef(kPredefBottom)));
    ObjHolder X(RangeEq(Dup(S(0)), Predef(kPredefXLow), Predef(kPredefXHigh)));
    ObjHolder Y(RangeEq(Dup(S(1)), Predef(kPredefYLow), Predef(kPredefYHigh)));
    AddGrid(dc, DupObj(V.get()), DupObj(X.get()), DupObj(Y.get()), nZero());
    AddGrid(dc, DupObj(V.get()), DupObj(Y.get()), DupObj(X.get()), nZero());
  }
}

bool NewGraphStuffBuilt(int32_t major, int32_t minor) {
  switch (major) {
    case kMajorNewGraph: return NewGraphBuilt(minor);
    case kAddLine: case kAddSurface: case kAddContour: case kAddScatter: case kAddAxes: case kAddGrids:
    case kAddField: case kAddTag: case kAddImplicit: return true;
    default: return false;
  }
}

namespace {

// A parametric curve whose two ranges are alike (neither over twice the other) is shown with
// equal units on both axes: a circle is drawn round, whatever the frame's buttons take of its
// width. Ranges that differ more are a curve the user wants spread over the frame.
void EqualScalesIfAlike(Obj** graph) {
  double span[2] = {};
  const int16_t code = oCatchError([&] {
    for (int32_t i = 0; i < 2; ++i) {
      Obj** range = GraphRange(graph, i);
      span[i] = std::fabs(CalcToReal(SubObj(range, 1)) - CalcToReal(SubObj(range, 0)));
    }
  });
  if (code != 0) {
    oDropError();
    return;
  }
  if (!(span[0] > 0 && span[1] > 0) || std::fmax(span[0], span[1]) > 2 * std::fmin(span[0], span[1])) return;
  SetPopupItem(&GraphRec(graph)->scales, kMenuScales, 2);
}

// Whether node names one of the new graph's dependent variables.
bool NamesADependent(Obj** node) {
  if (node == nullptr) return false;
  for (int32_t i = 0; i < V().deps.count; ++i)
    if (Same(node, D(i))) return true;
  return false;
}

// The command's work; false when it stopped without a graph (the variables were not chosen).
bool BuildNewGraphStuff(DrawContext& dc, int32_t major, int32_t minor) {
  HiliteSel(0);
  RestoreHilite restore;
  CheckReCompile();
  std::vector<Obj**> statements;
  if (const Sel* sel = WorkingSel())
    for (int32_t k = 0; sel[k].obj != nullptr; ++k)
      if (Obj** st = GetObjProp(sel[k].obj)) statements.push_back(st);
  // The held equations are the selected statements' own children: forgotten when this command ends.
  heldDefinitions.clear();
  struct Forget {
    ~Forget() { heldDefinitions.clear(); }
  } forget;
  if (major != kAddImplicit && minor != kImplicit) {
    for (Obj** st : statements) {
      const uint8_t t = (*st)->type;
      Obj** e = (t == oKind::Assumption || t == oKind::Conclusion) && (*st)->count >= 1 ? SubObj(st, 0) : nullptr;
      const bool equation = e != nullptr && (*e)->type == oKind::Equal && (*e)->count >= 2;
      // Making this equation the definition would take its variable from the statement that
      // defines it now, and every plot showing that one would change with it.
      if (equation && OtherDefinition(st) != nullptr) {
        heldDefinitions.emplace_back(SubObj(e, 0), SubObj(e, 1));
        continue;
      }
      if (t == oKind::Table || equation) {
        UndoSave((*st)->parent, (*st)->index);
        MakeDefinition(st, 1, 1);
      }
    }
  }
  NewGraphWork& w = W();
  w.TypicalVector = w.TypicalRange = w.TypicalRange2 = nullptr;
  Obj** graph = nullptr;
  if (major == kMajorNewGraph) {
    w.nCurvePlots = w.nSurfacePlots = w.nScatterPlots = w.nContourPlots = w.nFieldPlots = 0;
  } else {
    graph = GetNearestGraph();
    if (graph == nullptr) oError(kErrNoGraphToAddTo);
    w.TheNewGraph = graph;
    // The derivation also counts the graph's plots, which number an implicit plot's function.
    if (minor == 0) minor = DeriveMinorType(graph, major);
    if (major == kAddImplicit) minor = kImplicit;
  }
  WantedSizes(major, minor);
  w.BlankSlots = BlankPref() ? 1 : 0;
  if (w.BlankSlots) DummyOutVars();
  else if (!PickOutVars(dc, minor)) return false;
  // A selected expression is what the curve draws where it would draw the dependent variable.
  if (!w.BlankSlots && V().expression != nullptr && V().deps.count > 0) heldDefinitions.emplace_back(D(0), V().expression);

  if (major == kMajorNewGraph) {
    graph = Is3DMinor(minor) ? NewG3D(nRange(NewInt(-3), NewInt(3)), nRange(NewInt(-3), NewInt(3)),
                                      nRange(NewInt(-3), NewInt(3)))
                             : NewGraph(dc, nRange(NewInt(-3), NewInt(3)), nRange(NewInt(-3), NewInt(3)));
    if (minor == kPolar || minor == kParametric || minor == kField) {
      const int32_t sixteen = dc.dSixteen > 0 ? dc.dSixteen : 16;
      GraphRec(graph)->frame.right = GraphRec(graph)->frame.bottom = 13 * sixteen;
    }
    w.TheNewGraph = graph;
    {
      ObjHolder held(graph);
      InsertGraphProp(graph, InsertTarget());
      held.release();
    }
    UndoSavePropIns(graph);
    ReCompile = ReMiniCompile = 1;
  }
  DeSizeObj(dc, graph);
  DeDrawGraph(dc, graph, 0);
  ChangeNotebook();
  Compile(MainTheory);
  Compile(graph);
  SetTheory(graph);
  struct Reset {
    ~Reset() { ResetTheory(); }
  } reset;
  switch (major) {
    case kMajorNewGraph: {
      DeclarationProps(graph, minor);
      CheckReCompile();
      SetTheory(graph);
      const int32_t axes = Is3DGraph(graph) ? 3 : 2;
      if (!w.BlankSlots) {
        SpecialPlots(dc, minor, major);
        // A predefined function the plots named may have been asked for (and the notebook
        // compiled); the window values are looked up in the graph again.
        SetTheory(graph);
        SpecialAxes(dc, minor);
        if (minor & 128) SpecialGrids(dc, minor);
        for (int32_t i = 0; i < axes; ++i) ReplaceRange(graph, i, NewDefinedRange(S(i)));
        // A coordinate the plot is to compute that has no value draws nothing anywhere: no
        // graph. Another name without a value (a parameter, to be given one or animated later)
        // is said, and the graph stays.
        const int16_t ranged = oCatchError([&] { SetAutoGraphRange(dc, graph, true); });
        if (ranged != 0) {
          if (NamesADependent(ErrorObj)) oError(ranged);
          oErrorDialog(ranged);
          oDropError();
        }
        if (minor == kParametric) EqualScalesIfAlike(graph);
      } else {
        for (int32_t i = 0; i < axes; ++i) ReplaceRange(graph, i, NewUnk());
      }
      break;
    }
    case kAddLine:
      SpecialCurvePlots(minor);
      StyleAddedCurve(graph);
      DeSizeObj(dc, graph);
      break;
    case kAddSurface: {
      SpecialSurfacePlots(minor);
      Obj** last = SubObj(graph, (*graph)->count - 1);
      if (last != nullptr && (*last)->type == oKind::SurfacePlot)
        oInitPopupValue(&SurfaceRec(last)->shading, kMenuShading, (w.nSurfacePlots + 1) % 3 + 4);
      DeSizeObj(dc, graph);
      break;
    }
    case kAddContour:
      SpecialContourPlots(minor);
      DeSizeObj(dc, graph);
      break;
    case kAddScatter: {
      SpecialScatterPlots(dc, minor, major);
      Obj** last = SubObj(graph, (*graph)->count - 1);
      if (last != nullptr && (*last)->type == oKind::ScatterPlot)
        oInitPopupValue(&ScatterRec(last)->marker, kMenuScatterMarker, (w.nScatterPlots + 2) % 5 + 2);
      DeSizeObj(dc, graph);
      break;
    }
    case kAddField:
      SpecialFieldPlots(minor);
      DeSizeObj(dc, graph);
      break;
    case kAddTag:
      SpecialTag(dc, minor);
      DeSizeObj(dc, graph);
      break;
    case kAddImplicit:
      ExtraImplicitStuff();
      SpecialContourPlots(kImplicit);
      DeSizeObj(dc, graph);
      break;
    case kAddAxes:
      SpecialAxes(dc, minor);
      DeSizeObj(dc, graph);
      break;
    case kAddGrids:
      SpecialGrids(dc, minor);
      DeSizeObj(dc, graph);
      break;
    default: break;
  }
  if (minor == kImplicit) Compile(graph);
  ResetTheory();
  ScrollToSel(graph, kWhole);
  return true;
}

// The name a calculation error is about, in the program's character set; empty when the error
// shows no name.
std::string NamedInError() {
  if (ErrorObj == nullptr) return {};
  const uint8_t t = (*ErrorObj)->type;
  if (t != oKind::VarRef && t != oKind::Symbol && t != oKind::Subscript) return {};
  std::string name;
  oUtf8ToMacRoman(PlainTextOf(ErrorObj, false), name);
  return name;
}

}  // namespace

void DoNewGraphStuff(DrawContext& dc, int32_t major, int32_t minor) {
  Notebook* const nb = WorkingNotebook();
  if (nb == nullptr) return;
  // A pair that names no kind is a wiring fault, refused before anything changes.
  if (!NewGraphStuffBuilt(major, minor)) oMissingCapability("graph kind");
  // The names the notebook itself leaves undeclared are asked about first: the answers belong to
  // the notebook, not to this command, and stay whatever the command does.
  CheckReCompile();
  // Everything the command changes (definitions made of the selected equations, names declared,
  // the graph) is one step of Undo; a command that ends without a graph takes it all back.
  UndoAsOneStep oneStep;
  W().TheNewGraph = nullptr;
  bool built = false;
  const int16_t code = oCatchError([&] { built = BuildNewGraphStuff(dc, major, minor); });
  if (code == 0 && built) return;
  // The error is shown once the notebook is back: what it is about is kept until then.
  const std::string name = code == kErrNoValue ? NamedInError() : std::string();
  ObjHolder shown(code != 0 && ErrorObj != nullptr ? DupObj(ErrorObj) : nullptr);
  if (code != 0) oDropError();
  Obj** graph = W().TheNewGraph;
  W().TheNewGraph = nullptr;
  if (!UndoTakeBackStep(nb) && major == kMajorNewGraph && graph != nullptr) RemoveNewGraph(graph);
  ResetTheory();
  if (code == 0) return;
  if (!name.empty()) {
    oSetMessageArgument(kErrGraphNameNoValue, name);
    oError(kErrGraphNameNoValue);
  }
  if (shown.get() != nullptr) ErrorNObj(code, shown.get());
  oError(code);
}

void DoInsertGraphPrimitive(DrawContext& dc, int32_t code) {
  if (WorkingNotebook() == nullptr || code < GraphPrimitiveCode(1) || code > GraphPrimitiveCode(10)) return;
  HiliteSel(0);
  RestoreHilite restore;
  CheckReCompile();
  DummyOutVars();
  NewGraphWork& w = W();
  w.BlankSlots = BlankPref() ? 1 : 0;
  Obj** target = InsertTarget();
  Obj** object = nullptr;
  const bool isGraph = code == GraphPrimitiveCode(1) || code == GraphPrimitiveCode(2);
  if (isGraph) {
    const bool threeD = code == GraphPrimitiveCode(2);
    Obj** graph = threeD ? NewG3D(nRange(NewInt(-3), NewInt(3)), nRange(NewInt(-3), NewInt(3)),
                                  nRange(NewInt(-3), NewInt(3)))
                         : NewGraph(dc, nRange(NewInt(-3), NewInt(3)), nRange(NewInt(-3), NewInt(3)));
    {
      ObjHolder held(graph);
      InsertGraphProp(graph, target);
      held.release();
    }
    if ((*graph)->level > 0) --(*graph)->level;
    w.TheNewGraph = graph;
    ReCompile = ReMiniCompile = 1;
    DeSizeObj(dc, graph);
    DeDrawGraph(dc, graph, 0);
    ChangeNotebook();
    Compile(graph);
    SetTheory(graph);
    const int32_t minor = threeD ? kIlluminated : kLinear;
    DeclarationProps(graph, minor);
    CheckReCompile();
    SetTheory(graph);
    gnResetVars();
    for (const char* name : {"x", "y", "z"}) {
      if (!threeD && name[0] == 'z') break;
      ObjHolder sym(NewSym(name));
      gnAddToList(&V().spaces, sym.get());
    }
    SpecialAxes(dc, minor);
    SpecialGrids(dc, minor);
    ResetTheory();
    object = graph;
  } else {
    const uint8_t res = 5;
    Obj** plot = nullptr;
    switch (code) {
      case GraphPrimitiveCode(3): plot = NewCurvePlot(NewUnk(), NewUnk(), res); break;
      case GraphPrimitiveCode(4): plot = NewSurfacePlot(NewUnk(), NewUnk(), NewUnk(), NewUnk(), res); break;
      case GraphPrimitiveCode(6): plot = NewContourPlot(NewUnk(), NewUnk(), NewUnk(), NewUnk(), res); break;
      case GraphPrimitiveCode(5): plot = NewScatPlot(NewUnk(), NewUnk(), NewUnk(), res); break;
      case GraphPrimitiveCode(7): plot = NewFieldP(NewUnk(), NewUnk(), NewUnk(), res); break;
      case GraphPrimitiveCode(8): plot = NewGrid(dc, NewUnk(), NewUnk(), NewUnk(), NewUnk()); break;
      case GraphPrimitiveCode(9): plot = NewAxis(dc, NewUnk(), NewUnk(), NewUnk(), res); break;
      case GraphPrimitiveCode(10): plot = NewTagPlot(dc, NewUnk(), NewUnk(), res); break;
      default: return;
    }
    ObjHolder held(plot);
    // The tag's text: a blank comment directly after it, one level deeper.
    ObjHolder text(code == GraphPrimitiveCode(10) ? NewComment(" ", 0, 'c') : nullptr);
    Obj** theory = target != nullptr ? GetObjTheory(target) : (TheTheory != nullptr ? TheTheory : MainTheory);
    if (theory != nullptr && IsGraph(theory)) {
      AppendProp(plot, theory);
    } else if (target != nullptr) {
      InsertProp(plot, target);
    } else {
      if (MainTheory == nullptr) oError(kErrNoTheory);
      AppendProp(plot, MainTheory);
    }
    held.release();
    if (text.get() != nullptr) {
      InsertGraphProp(text.get(), plot);
      text.release();
    }
    object = plot;
  }
  ResetUndo();
  UndoSavePropIns(object);
  ReCompile = ReMiniCompile = 1;
  DeSizeObj(dc, object);
  if (isGraph) DeDrawGraph(dc, object, 0);
  ChangeNotebook();
  Compile(MainTheory);
  if (isGraph) {
    Compile(object);
    SetTheory(object);
  }
  ResetTheory();
  ScrollToSel(object, kWhole);
}

void DoGraphSimpleFunction() {
  const Sel* sel = WorkingSel();
  if (WorkingNotebook() == nullptr || sel == nullptr || sel[0].obj == nullptr) return;
  Obj** st = GetObjProp(sel[0].obj);
  if (st == nullptr || ((*st)->type != oKind::Assumption && (*st)->type != oKind::Conclusion) || (*st)->count < 1) return;
  Obj** eq = SubObj(st, 0);
  if (eq == nullptr || (*eq)->type != oKind::Equal || (*eq)->count < 2) return;
  Obj** call = SubObj(eq, 0);
  if (call == nullptr || (*call)->type != oKind::Call || (*call)->count < 2) return;
  Obj** v = SubObj(call, 1);
  Obj** indep = GetAVariable(SubObj(eq, 1), nullptr, nullptr, 2, false);
  if (v == nullptr || indep == nullptr || !IsSameThing(v, indep)) return;
  HiliteSel(0);
  RestoreHilite restore;
  ObjHolder wild(NewWild('x'));
  ObjHolder var(DupObj(v));
  ObjHolder conclusion(NewAssum(SubstAll(DupObj(eq), var.get(), wild.get())));
  Obj** c = conclusion.get();
  TxConclusion(c, st);
  InsertGraphProp(c, st);
  conclusion.release();
  UndoSavePropIns(c);
  ReCompile = ReMiniCompile = 1;
  DeSizeObj(c);
  ChangeNotebook();
  ZeroTheSel();
  Select(c, kWhole);
}

void DoGraphTwoEquations() {}

void InstallNewGraphs() {
  RegisterCommand("DoNewGraphStuff", [](CommandContext& ctx) {
    const CommandCall& c = ctx.call;
    if (ctx.notebook != nullptr) DoNewGraphStuff(ctx.dc(), c.a, c.b);
    return 0;
  });
  RegisterCommand("DoInsertGraphPrimitive", [](CommandContext& ctx) {
    const int32_t code = ctx.code();
    if (ctx.notebook != nullptr) DoInsertGraphPrimitive(ctx.dc(), code);
    return 0;
  });
}

int32_t CurvePlotLineColor(int32_t n) { return kCurvePlotLineColors[(n % 10 + 10) % 10]; }
