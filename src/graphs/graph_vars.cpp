// Choosing the variables of a new graph.
#include "graphs/graph_vars.h"

#include <algorithm>
#include <cstring>

#include "algebra/definitions.h"
#include "algebra/equiv.h"
#include "algebra/knowledge.h"
#include "core/errors.h"
#include "core/messages.h"
#include "algebra/constant_linear.h"
#include "expr/constructors.h"
#include "expr/leaves.h"
#include "expr/obj.h"
#include "expr/predef.h"
#include "expr/tree_ops.h"
#include "expr/variables.h"
#include "graphs/graph_kind.h"
#include "graphs/graph_var_dialog.h"
#include "notebook/notebook.h"
#include "notebook/selection.h"
#include "notebook/session.h"
#include "numeric/tables.h"

namespace {

// Positions beyond any list: a link "into" the abstract list gives no position there.
constexpr int32_t kNoPosition = 8;

int32_t VarClass(Obj** v) {
  while (v != nullptr && (*v)->type == oKind::Subscript && (*v)->count >= 1) v = SubObj(v, 0);
  if (v == nullptr || (*v)->type != oKind::VarRef || VarRefDecl(v) == nullptr) return 0;
  return KindRecord<VarDefData>(VarRefDecl(v))->classPopup.value;
}

// Appends a variable's index to a list (at most 8 positions).
void Append(gnVarList* l, int32_t k) {
  if (l->count < 8) l->index[l->count++] = k;
}

// Adds a one-letter symbol to a list.
void AddLetter(gnVarList* l, char letter) {
  const char name[2] = {letter, 0};
  ObjHolder sym(NewSym(name));
  gnAddToList(l, sym.get());
}

bool IsSubscriptedByVariable(Obj** e) {
  return (*e)->type == oKind::Subscript && (*e)->count >= 2 && SubObj(e, 1) != nullptr && !IsConstant(SubObj(e, 1), nullptr);
}

// Whether v is the plain symbol of a complex-plane axis (messages 622 and 623).
bool IsComplexAxisName(Obj** v) {
  if ((*v)->type != oKind::Symbol) return false;
  for (int16_t m : {622, 623}) {
    const char* name = GetOneString(m, kProgramMessages);
    if (name != nullptr && std::strcmp(LeafText(v), name) == 0) return true;
  }
  return false;
}

// A plain symbol among the variables becomes a reference, declared in the main theory when no
// declaration names it. The complex plane's axes are declared by the graph itself (they would
// shadow the real and imaginary part functions in the whole notebook).
void EncodeSymbols(int32_t minor) {
  for (Obj** v : GraphVars().vars) {
    if ((*v)->type != oKind::Symbol) continue;
    if (EncodeVar(v) == 'v') continue;
    if (minor == kComplex && IsComplexAxisName(v)) continue;
    if (MainTheory == nullptr) continue;
    Declare(LeafText(v), 2, MainTheory);
    EncodeVar(v);
  }
}

void OrderAxes() {
  GraphVarState& s = GraphVars();
  gnVarList& l = s.spaces;
  bool matched[8] = {};
  for (int32_t i = 0; i < l.count && i < 7; ++i) {
    const uint8_t want = static_cast<uint8_t>(s.spacelabel[i]);
    if (GraphVarLetter(l.at(i)) == want) {
      matched[i] = true;
      continue;
    }
    for (int32_t j = 0; j < l.count; ++j) {
      if (j == i || matched[j] || GraphVarLetter(l.at(j)) != want) continue;
      std::swap(l.index[i], l.index[j]);
      matched[i] = true;
      matched[j] = false;
      break;
    }
  }
}

void ScanEquation(Obj** statement, Obj** eq, int32_t minor) {
  GraphVarState& s = GraphVars();
  s.equation = eq;
  if (IsScatterMinor(minor)) return;
  Obj** lhs = SubObj(eq, 0);
  Obj** v = GetAVariable(lhs, nullptr, nullptr, 3, false);
  if (v != nullptr && (minor == kParametric || minor == kParametricThreeD || minor == kParametricSurface) &&
      VarClass(v) == 3) {
    s.vectorForm = 1;
    ++s.abstracts.wanted;
    ++s.deps.wanted;
    s.spaces.count = 0;
    const int32_t letters = Is3DMinor(minor) ? 3 : 2;
    for (int32_t k = 0; k < letters; ++k) {
      const char name[2] = {s.spacelabel[k], 0};
      ObjHolder sym(NewSym(name));
      gnAddToList(&s.spaces, sym.get());
      gnAddToList(&s.deps, sym.get());
    }
  }
  if (v != nullptr) gnAddToList(&s.deps, v);
  Obj** searched = minor == kImplicit ? eq : SubObj(eq, 1);
  (void)statement;
  for (int k = 0; k < 2; ++k) {
    Obj** w = GetAVariable(searched, s.indeps.at(0), s.indeps.at(1), 2, false);
    if (w != nullptr) gnAddToList(&s.indeps, w);
  }
}

// A curve of y over x from a statement holding an expression e, not an equation: the graph
// shows y = e, with y the template's dependent letter and x the variable of e (the template's
// letter when e has none). An expression in two variables, or in y itself, has no such curve;
// nor has a vector, whose value is no number at any x.
bool IsCurveOverX(int32_t minor) {
  return minor == kLinear || minor == kSemilogX || minor == kSemilog || minor == kLogLog;
}

void ScanExpression(Obj** e) {
  GraphVarState& s = GraphVars();
  if ((*e)->type == oKind::Matrix) oError(kErrCurveOfVector);
  Obj** v = GetAVariable(e, nullptr, nullptr, 2, false);
  if (v != nullptr && GetAVariable(e, v, nullptr, 2, false) != nullptr) oError(kErrCurveOfExpression);
  if (v != nullptr && GraphVarLetter(v) == static_cast<uint8_t>(s.spacelabel[1])) oError(kErrCurveOfExpression);
  AddLetter(&s.deps, s.spacelabel[1]);
  if (v != nullptr)
    gnAddToList(&s.indeps, v);
  else
    AddLetter(&s.indeps, s.spacelabel[0]);
  s.expression = e;
}

// The variables of the list whose letter is one of the graph's template letters (x, y, z for a
// curve) come first, the others keep their order behind them: y = a x^2 offers x as the variable
// the curve runs over, not the parameter a that the search met first.
void PreferTemplateLetters(gnVarList* l) {
  const GraphVarState& s = GraphVars();
  auto named = [&](int32_t k) {
    if (k < 0 || k >= static_cast<int32_t>(s.vars.size())) return false;
    const uint8_t c = GraphVarLetter(s.vars[k]);
    return c != 0 && std::memchr(s.spacelabel, c, sizeof s.spacelabel) != nullptr;
  };
  std::stable_partition(l->index, l->index + l->count, named);
}

void ScanTable(Obj** table, int32_t minor) {
  GraphVarState& s = GraphVars();
  Obj** f = TableHead(table);
  if (f != nullptr && (*f)->type == oKind::Call && (*f)->count >= 2) {
    if (Obj** a = GetAVariable(SubObj(f, 1), nullptr, nullptr, 2, false)) {
      // A table of f(a) runs over a: its argument is the plot's independent variable.
      gnAddToList(&s.indeps, a);
      s.domainVar = a;
      const TableData* t = TableRec(table);
      s.domainMin = t->start;
      s.domainMax = t->start + (t->count - 1) * t->step;
    }
    if (Obj** g = GetAVariable(SubObj(f, 0), nullptr, nullptr, 2, false)) gnAddToList(&s.deps, g);
  } else if (f == nullptr || !IsKnowable(f) || VarClass(f) != 5) {
    oErrorAuxString(nullptr);
    oError(kErrTableNotPlottable);
  }
  (void)minor;
  s.table = table;
}

void ScanTypicalVector() {
  GraphVarState& s = GraphVars();
  Obj** v = GraphWork().TypicalVector;
  if (v == nullptr || (*v)->type != oKind::Matrix) return;
  Obj** theory = GetObjTheory(v);
  SetTheory(theory);
  struct Reset {
    ~Reset() { ResetTheory(); }
  } reset;
  for (int32_t k = 0; k < 2 && k < (*v)->count; ++k) {
    Obj** e = SubObj(v, k);
    if (e == nullptr || !IsKnowable(e) || PredefSubID(e) != 0 || IsSubscriptedByVariable(e)) continue;
    gnAddToList(&s.spaces, e);
    Obj** i0 = s.indeps.at(0);
    if (i0 == nullptr || !IsSameThing(e, i0)) gnAddToList(&s.deps, e);
  }
  if ((*v)->count > 2) {
    Obj** e = SubObj(v, 2);
    if (e != nullptr && (*e)->type == oKind::Abs && (*e)->count >= 1) e = SubObj(e, 0);
    if (e != nullptr && IsKnowable(e) && PredefSubID(e) == 0 && !IsSubscriptedByVariable(e)) gnAddToList(&s.spaces, e);
  }
}

}  // namespace

GraphVarState& GraphVars() {
  static GraphVarState state;
  return state;
}

Obj** gnVarList::at(int32_t i) const {
  const GraphVarState& s = GraphVars();
  if (i < 0 || i >= 8) return nullptr;
  if (s.blank) return i < 3 && !s.vars.empty() ? s.vars[0] : nullptr;
  if (i >= count) return nullptr;
  const int32_t k = index[i];
  return k >= 0 && k < static_cast<int32_t>(s.vars.size()) ? s.vars[static_cast<size_t>(k)] : nullptr;
}

bool gnVarList::holds(int32_t varIndex) const {
  for (int32_t i = 0; i < count; ++i)
    if (index[i] >= 0 && index[i] == varIndex) return true;
  return false;
}

void gnResetLists() {
  GraphVarState& s = GraphVars();
  for (Obj** v : s.vars) DisposeObjQuiet(v);
  s.vars.clear();
  s.blank = 0;
  for (gnVarList* l : {&s.spaces, &s.indeps, &s.deps, &s.abstracts}) {
    l->count = 0;
    for (int32_t& k : l->index) k = 0;
  }
  s.spaces.partner = &s.abstracts;
  s.abstracts.partner = &s.spaces;
  s.indeps.partner = &s.deps;
  s.deps.partner = &s.indeps;
}

void gnResetVars() {
  gnResetLists();
  GraphVarState& s = GraphVars();
  s.equation = s.table = s.domainVar = s.expression = nullptr;
  s.vectorForm = 0;
}

void gnAddToList(gnVarList* list, Obj** var) {
  GraphVarState& s = GraphVars();
  int32_t k = -1;
  for (size_t i = 0; i < s.vars.size(); ++i)
    if (IsSameThing(s.vars[i], var)) {
      k = static_cast<int32_t>(i);
      break;
    }
  if (k < 0) {
    if (static_cast<int32_t>(s.vars.size()) >= kMaxGraphVars) oError(kErrTooManyGraphVars);
    s.vars.push_back(DupObj(var));
    k = static_cast<int32_t>(s.vars.size()) - 1;
  }
  if (!list->holds(k)) Append(list, k);
}

void share1var(gnVarList* l, int32_t i, gnVarList* m, int32_t j) {
  if (i < l->count) {
    const int32_t v = l->index[i];
    if (v >= 0 && !m->holds(v) && !(m->partner && m->partner->holds(v))) Append(m, v);
  }
  if (j < m->count) {
    const int32_t w = m->index[j];
    if (w >= 0 && !l->holds(w) && !(l->partner && l->partner->holds(w))) Append(l, w);
  }
}

void ShareVars(int32_t minor) {
  GraphVarState& s = GraphVars();
  gnVarList *I = &s.indeps, *D = &s.deps, *S = &s.spaces, *A = &s.abstracts;
  auto toA = [&](gnVarList* l, int32_t i) { share1var(l, i, A, kNoPosition); };
  switch (minor) {
    case kDensity: case kContour: case kZeroContour: case kField: case kImplicit:
      share1var(I, 0, S, 0); share1var(I, 1, S, 1); toA(D, 0);
      s.depChangeAllowed = 0;
      break;
    case kFieldThreeD:
      share1var(I, 0, S, 0); share1var(I, 1, S, 1); share1var(I, 2, S, 2); toA(D, 0);
      s.depChangeAllowed = 0;
      break;
    case kLinear: case kSemilogX: case kSemilog: case kLogLog:
      share1var(I, 0, S, 0); share1var(D, 0, S, 1);
      s.depChangeAllowed = 1;
      break;
    case kScatter: case kScatSemilogX: case kScatSemilog: case kScatLogLog: case kScatPolar:
      toA(I, 0); share1var(D, 0, S, 0); share1var(D, 1, S, 1);
      s.depChangeAllowed = 0;
      break;
    case kParametric:
      toA(I, 0); share1var(D, 0, S, 0); share1var(D, 1, S, 1);
      if (s.vectorForm) toA(D, 2);
      s.depChangeAllowed = 0;
      break;
    case kComplex:
      share1var(I, 0, S, 0); share1var(I, 1, S, 1); share1var(D, 0, S, 2); toA(D, 1);
      s.depChangeAllowed = 0;
      break;
    case kColor: case kIlluminated:
      share1var(I, 0, S, 0); share1var(I, 1, S, 1); share1var(D, 0, S, 2);
      s.depChangeAllowed = 1;
      break;
    case kScatThreeD:
      toA(I, 0); share1var(D, 0, S, 0); share1var(D, 1, S, 1); share1var(D, 2, S, 2);
      s.depChangeAllowed = 0;
      break;
    case kParametricThreeD:
      toA(I, 0); share1var(D, 0, S, 0); share1var(D, 1, S, 1); share1var(D, 2, S, 2);
      if (s.vectorForm) toA(D, 3);
      s.depChangeAllowed = 0;
      break;
    case kParametricSurface:
      toA(I, 0); toA(I, 1); share1var(D, 0, S, 0); share1var(D, 1, S, 1); share1var(D, 2, S, 2);
      if (s.vectorForm) toA(D, 3);
      s.depChangeAllowed = 0;
      break;
    case kSpherical: case kCylindrical:
      share1var(D, 0, S, 0); share1var(I, 0, S, 1); share1var(I, 1, S, 2);
      s.depChangeAllowed = 1;
      break;
    case kPolar:
      share1var(D, 0, S, 0); share1var(I, 0, S, 1);
      s.depChangeAllowed = 1;
      break;
    default: break;
  }
}

bool FillInVars() {
  GraphVarState& s = GraphVars();
  auto shortOf = [](const gnVarList& l) { return l.count < l.wanted; };
  while (shortOf(s.spaces) || shortOf(s.indeps) || shortOf(s.deps)) {
    ObjHolder v(NewArbitraryConstant('v'));
    for (gnVarList* l : {&s.spaces, &s.indeps, &s.deps})
      if (shortOf(*l)) gnAddToList(l, v.get());
  }
  return true;
}

void DummyOutVars() {
  gnResetVars();
  GraphVarState& s = GraphVars();
  s.vars.push_back(NewUnk());
  s.blank = 1;
}

uint8_t GraphVarLetter(Obj** var) {
  Obj** v = var;
  while (v != nullptr && (*v)->type == oKind::Subscript && (*v)->count >= 1) v = SubObj(v, 0);
  if (v == nullptr) return 0;
  if ((*v)->type == oKind::Symbol) {
    if (EncodeVar(v) != 'v') return static_cast<uint8_t>(LeafText(v)[0]);
  }
  if ((*v)->type != oKind::VarRef || VarRefDecl(v) == nullptr) return 0;
  Obj** name = SubObj(VarRefDecl(v), 0);
  if (name == nullptr || (*name)->type != oKind::Symbol) return 0;
  return static_cast<uint8_t>(LeafText(name)[0]);
}

void SetGraphTemplate(int32_t minor, int32_t independents) {
  struct Template {
    int32_t minor;
    const char* letters;
    const char* defaults;  // null: by the count of independent variables
  };
  static const Template kTemplates[] = {
      {kDensity, "xyD", "001"},   {kContour, "xyA", "001"},     {kLinear, "xyz", nullptr},
      {kZeroContour, "xy0", "001"}, {kField, "xyF", "001"},    {kScatter, "xyn", "110"},
      {kParametric, "xytr", "1101"}, {kImplicit, "xyz", nullptr}, {kSemilogX, "xyz", nullptr},
      {kScatSemilogX, "xyn", "110"}, {kSemilog, "xyz", nullptr}, {kScatSemilog, "xyn", "110"},
      {kLogLog, "xyz", nullptr},  {kScatLogLog, "xyn", "110"},  {kPolar, "r\xCF", "10"},
      {kScatPolar, "r\xCFn", "110"}, {kFieldThreeD, "xyzF", "0001"}, {kComplex, "RIyx", "0011"},
      {kColor, "xyz", nullptr},   {kIlluminated, "xyz", nullptr}, {kScatThreeD, "xyzn", "1110"},
      {kParametricThreeD, "xyztr", "11101"}, {kParametricSurface, "xyzstr", "111001"},
      {kSpherical, "r\xCF\xC6", "100"}, {kCylindrical, "r\xCFz", "100"},
  };
  GraphVarState& s = GraphVars();
  std::memset(s.spacelabel, 0, sizeof s.spacelabel);
  std::memset(s.depdefaults, 0, sizeof s.depdefaults);
  for (const Template& t : kTemplates) {
    if (t.minor != minor) continue;
    for (int32_t i = 0; t.letters[i] != 0 && i < 7; ++i) {
      s.spacelabel[i] = t.letters[i];
      s.depdefaults[i] = t.defaults ? static_cast<uint8_t>(t.defaults[i] - '0') : (i >= independents ? 1 : 0);
    }
    return;
  }
}

bool PickOutVars(DrawContext& dc, int32_t minor) {
  GraphVarState& s = GraphVars();
  gnResetVars();
  // One statement selected, holding an expression rather than an equation: a curve of it.
  Obj** single = nullptr;
  if (const Sel* sel = WorkingSel(); sel != nullptr && sel[0].obj != nullptr)
    for (int32_t k = 0; sel[k].obj != nullptr; ++k) {
      Obj** st = GetObjProp(sel[k].obj);
      if (st == nullptr || (single != nullptr && st != single)) {
        single = nullptr;
        break;
      }
      single = st;
    }
  Obj** expression = nullptr;
  if (single != nullptr && ((*single)->type == oKind::Assumption || (*single)->type == oKind::Conclusion) &&
      (*single)->count >= 1 && IsCurveOverX(minor)) {
    Obj** e = SubObj(single, 0);
    // A name alone is graphed from its own definition, as before (a curve of y defined by
    // y = x^2 elsewhere).
    const bool name = e != nullptr && ((*e)->type == oKind::VarRef || (*e)->type == oKind::Symbol ||
                                       (*e)->type == oKind::Subscript);
    if (e != nullptr && !name && !IsUnk(e) && !IsRelational(e)) expression = e;
  }
  if (expression != nullptr) ScanExpression(expression);
  if (const Sel* sel = WorkingSel(); sel != nullptr && expression == nullptr) {
    for (int32_t k = 0; sel[k].obj != nullptr; ++k) {
      Obj** st = GetObjProp(sel[k].obj);
      if (st == nullptr) continue;
      const uint8_t t = (*st)->type;
      if ((t == oKind::Assumption || t == oKind::Conclusion) && (*st)->count >= 1) {
        Obj** e = SubObj(st, 0);
        if (e != nullptr && (*e)->type == oKind::Equal && (*e)->count >= 2) ScanEquation(st, e, minor);
      } else if (t == oKind::Table) {
        ScanTable(st, minor);
      }
    }
  }
  PreferTemplateLetters(&s.indeps);
  if (minor == kComplex) {
    for (int32_t i = 0; i < s.indeps.count; ++i) Append(&s.deps, s.indeps.index[i]);
    s.indeps.count = 0;
    for (int32_t msg : {622, 623}) {
      const char* name = GetOneString(msg, kProgramMessages);
      ObjHolder sym(NewSym(name ? name : "?"));
      gnAddToList(&s.indeps, sym.get());
    }
  }
  ShareVars(minor);
  const NewGraphWork& w = GraphWork();
  for (Obj** r : {w.TypicalRange, w.TypicalRange2})
    if (r != nullptr && (*r)->type == oKind::Equal && (*r)->count >= 1 && SubObj(r, 0) != nullptr) gnAddToList(&s.indeps, SubObj(r, 0));
  ScanTypicalVector();
  ShareVars(minor);
  // Missing axes take the template letters, from the last wanted position down.
  for (int32_t p = s.spaces.wanted - 1; p >= 0 && s.spaces.count < s.spaces.wanted; --p) {
    bool has = false;
    for (int32_t i = 0; i < s.spaces.count; ++i)
      if (GraphVarLetter(s.spaces.at(i)) == static_cast<uint8_t>(s.spacelabel[p])) has = true;
    if (!has && s.spacelabel[p] != 0) AddLetter(&s.spaces, s.spacelabel[p]);
  }
  EncodeSymbols(minor);
  OrderAxes();
  ShareVars(minor);
  if (minor == kImplicit && s.equation == nullptr) oError(kErrNoImplicitEquation);
  auto found = [](const gnVarList& l) { return l.wanted < 2 && (l.wanted != 1 || l.count == 1); };
  if (!found(s.deps) || !found(s.indeps)) {
    // Not clear from the selection: the user chooses, with the theory of the first selected
    // equation current.
    Obj** statement = nullptr;
    if (const Sel* sel = WorkingSel())
      for (int32_t k = 0; sel[k].obj != nullptr && statement == nullptr; ++k)
        if (Obj** st = GetObjProp(sel[k].obj); st != nullptr && ((*st)->type == oKind::Assumption || (*st)->type == oKind::Conclusion)) statement = st;
    Obj** theory = statement != nullptr ? (*statement)->parent : MainTheory;
    SetTheory(theory);
    struct Reset {
      ~Reset() { ResetTheory(); }
    } reset;
    // An axis the graph named from its template letters because the equation has no such
    // variable (a constant equation under a spherical or cylindrical surface) is declared but
    // not compiled: it cannot be offered for choice. What the selection lacks is said instead.
    bool chosen = true;
    const int16_t code = oCatchError([&] { chosen = gnQueryVariable(dc, statement, minor); });
    if (code != 0) {
      oDropError();
      if (code != kErrNotCompiled) oError(code);
      oErrorDialog(kErrTooFewIndeps);
      return false;
    }
    if (!chosen) return false;
    ShareVars(minor);
  }
  if (IsScatterMinor(minor)) return FillInVars();
  if (minor == kComplex) s.deps.wanted = 1;
  bool ok = true;
  if (s.spaces.count < s.spaces.wanted) {
    oErrorDialog(kErrTooFewSpaces);
    ok = false;
  }
  if (s.indeps.count < s.indeps.wanted) {
    oErrorDialog(kErrTooFewIndeps);
    ok = false;
  }
  if (s.deps.count < s.deps.wanted) {
    oErrorDialog(kErrTooFewDeps);
    ok = false;
  }
  return ok;
}
