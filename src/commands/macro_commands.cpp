// Macro manipulations.
#include "commands/macro_commands.h"

#include <cmath>

#include "algebra/classes.h"
#include "algebra/definitions.h"
#include "algebra/equiv.h"
#include "algebra/expand.h"
#include "algebra/factoring.h"
#include "algebra/knowledge.h"
#include "algebra/macro_steps.h"
#include "algebra/polynomial.h"
#include "algebra/simplify.h"
#include "algebra/wildcards.h"
#include "core/command_codes.h"
#include "core/effects.h"
#include "core/errors.h"
#include "core/memory.h"
#include "core/messages.h"
#include "algebra/constant_linear.h"
#include "expr/constructors.h"
#include "expr/leaves.h"
#include "expr/obj.h"
#include "expr/predef.h"
#include "expr/tree_ops.h"
#include "expr/variables.h"
#include "notebook/command_registry.h"
#include "notebook/commands.h"
#include "commands/engine_commands.h"
#include "commands/factor_commands.h"
#include "commands/isolate_commands.h"
#include "notebook/manip_driver.h"
#include "notebook/manip_replay.h"
#include "notebook/manip_steps.h"
#include "notebook/notebook.h"
#include "notebook/selection.h"
#include "notebook/session.h"
#include "notebook/undo.h"
#include "commands/substitute_commands.h"
#include "numeric/calculate.h"

namespace {

constexpr int32_t kLHopitalTries = 5;

void S(int32_t code) { tUserCommand(code, 0); }
void S(std::initializer_list<int32_t> codes) {
  for (int32_t c : codes) tUserCommand(c, 0);
}

Obj** OnePass(Obj** e) { return Simplify(e); }

// The equation the selected object is or whose expression it is, else null.
Obj** SelectedEquation(Obj** o) {
  if (!o) return nullptr;
  if (IsProp(o)) o = IsEquation(o) ? SubObj(o, 0) : nullptr;
  return o && (*o)->type == oKind::Equal && (*o)->count >= 2 ? o : nullptr;
}

bool IsZeroSide(Obj** side) {
  ObjHolder zero(nZero());
  return Equivalent(side, zero.get());
}

// The step as the command runs it: the factor's slot is recorded after the path, so that replay
// takes the same factor of the new factored side.
Obj** SolveForEachFactorRecorded(Obj** part) {
  const int32_t k = WhichFactorNow();
  RememberAdditionalStepData(&k, 1);
  return SolveForEachFactor(part);
}

void SelectOnly(Notebook& nb, oPane* view, Obj** o) {
  ZeroTheSel(nb, view);
  Select(nb, o, kWhole);
}

Obj** Selected(const Notebook& nb) { return nb.sel[0].obj; }

// The first node inside e that is the variable v.
Obj** FirstOccurrence(Obj** e, Obj** v) {
  oCheckStack();
  if (!e || !v) return nullptr;
  if ((*e)->type == oKind::VarRef && Equivalent(e, v)) return e;
  if (IsLeaf(e)) return nullptr;
  for (int32_t i = FirstSubObj(e); i < (*e)->count; ++i)
    if (Obj** found = FirstOccurrence(SubObj(e, i), v)) return found;
  return nullptr;
}

// Whether every part of e that depends on x is x, a sum, product or negation, a quotient by a
// constant or a natural power: x stands in e only as in a polynomial. Needs the current theory.
bool HoldsVarAsPolynomial(Obj** e, Obj** x) {
  if (!e || !x) return false;
  struct Walk {
    Obj** x;
    bool ok = true;
  } walk{x};
  TravObj(
      e,
      [](Obj** node, void* data) {
        auto* w = static_cast<Walk*>(data);
        if (!w->ok || IsConstant(node, w->x)) return;
        switch (static_cast<oKind>((*node)->type)) {
          case oKind::VarRef:
          case oKind::Subscript:
          case oKind::Sum:
          case oKind::Negate:
          case oKind::Parens:
            return;
          case oKind::Product: {
            // A function's name among the factors is applied to the factor after it (x ln (x)
            // as typed): that argument may not hold x.
            bool applied = false;
            for (int32_t i = FirstSubObj(node); i < (*node)->count; ++i) {
              Obj** f = SubObj(node, i);
              if (!f) continue;
              if (applied && !IsConstant(f, w->x)) {
                w->ok = false;
                return;
              }
              applied = GetClass(f) > kClassMatrix;
            }
            return;
          }
          case oKind::Quotient:
            if ((*node)->count == 2 && IsConstant(SubObj(node, 1), w->x)) return;
            break;
          case oKind::Power: {
            Obj** k = (*node)->count == 2 ? SubObj(node, 1) : nullptr;
            if (k && IsInt(k) && GetInt(k) >= 1) return;
            break;
          }
          default:
            break;
        }
        w->ok = false;
      },
      [](Obj**, void*) {}, &walk);
  return walk.ok;
}

// The limit that holds o (o itself when it is one), or null.
Obj** EnclosingLimit(Obj** o) {
  for (; o && !IsProp(o); o = (*o)->parent)
    if ((*o)->type == oKind::Limit) return o;
  return nullptr;
}

Obj** SelectedLimit(const Notebook& nb) {
  Obj** o = Selected(nb);
  if (o && IsProp(o) && IsEquation(o)) o = SubObj(o, 0);
  return o && (*o)->type == oKind::Limit && (*o)->count >= 3 ? o : nullptr;
}

void DeclareIfMissing(const char* name, Obj** statement) {
  Obj** theory = GetObjTheory(statement);
  SetTheory(theory);
  ObjHolder sym(NewSym(name));
  const bool known = IsKnowable(sym.get());
  SetTheory(nullptr);
  if (known) return;
  Declare(name, 2, theory);
  S(kCmdClarify);
}

}  // namespace

void DoFactorPairs(CommandContext& ctx) {
  if (!ctx.notebook) return;
  Notebook& nb = ctx.nb();
  oPane* view = ctx.view;
  UndoAsOneStep oneStep;
  if (nb.sel[0].obj == nullptr) oError(kErrManipNothingSelected);
  Obj** first = nb.sel[0].obj;
  // A number typed in stays number text until it is calculated; it counts when it is whole.
  if (!first || ((*first)->type != oKind::Integer && (*first)->type != oKind::NumberText)) oError(kErrNotWholeNumber);
  int32_t n = -1;
  int16_t err = oCatchError([&] {
    n = GetInt(first);
    if (GetReal(first) != n) n = -1;
  });
  if (err) oDropError();
  if (err || n < 0) oError(kErrNotWholeNumber);
  oFactorPairState& st = FactorPairState();
  struct Finish {
    ~Finish() { FactorPairState().now = 1; }
  } finish;
  st.now = n;
  Obj** previous = nullptr;
  for (int32_t d = n; d > 0; d = NextPairDivisor(n, d)) {
    st.now = d;
    SingleManipulate(nb, view, FactorPairs, kStepFactorPairs);
    Obj** made = nb.sel[0].obj ? GetObjProp(nb.sel[0].obj) : nullptr;
    // Each pair comes from the one before; they stand at one outline level.
    if (previous && made && made != previous && (*made)->level > 0) (*made)->level--;
    previous = made;
    oTakeABreath();
  }
  st.now = 1;
  S(kCmdClarify);
}

void DoReduceRoot(CommandContext& ctx) {
  if (!ctx.notebook) return;
  Notebook& nb = ctx.nb();
  oPane* view = ctx.view;
  UndoAsOneStep oneStep;
  SingleManipulate(nb, view, FactorInsideRoot, kStepFactorInsideRoot);
  // No square factor to take out of a root: the tidying steps below would work on the
  // statement anyway and change what the user did not ask for.
  if (LastManipChangedNothing()) return;
  SingleManipulate(nb, view, Expand, kStepExpand);
  SingleManipulate(nb, view, Expand, kStepExpand);
  S({kCmdSelectAllWithin, kCmdSelectFirst, kCmdSelectNext, kCmdSelectIn});
  SingleManipulate(nb, view, OnePass, kStepSimplify);
  S({kCmdSelectStatement, kCmdSelectFirst, kCmdSelectFirst, kCmdSelectNext});
  SingleManipulate(nb, view, OnePass, kStepSimplify);
  SingleManipulate(nb, view, OnePass, kStepSimplify);
}

void DoCompleteSquare(CommandContext& ctx) {
  if (!ctx.notebook) return;
  Notebook& nb = ctx.nb();
  oPane* view = ctx.view;
  UndoAsOneStep oneStep;
  oCompleteSquareState& st = CompleteSquareState();
  st.done = 0;
  SingleManipulate(nb, view, CompleteSquare, kStepCompleteSquare);
  if (st.done != 1) oError(kErrNotQuadratic);
  // A quadratic expression is complete with its square written: there are no sides to factor
  // or move terms between.
  if (st.bare) return;
  const bool moveOver = st.onLeft != 0;
  S({kCmdSelectAllWithin, kCmdSelectIn});
  SingleManipulate(nb, view, OnePass, kStepSimplify);
  SingleManipulate(nb, view, OnePass, kStepSimplify);
  S({kCmdSelectStatement, kCmdSelectIn, kCmdSelectFirst});
  if (moveOver) S(kCmdSelectNext);
  DoFactor(ctx);
  if (moveOver) {
    S({kCmdSelectStatement, kCmdSelectIn, kCmdSelectFirst, kCmdSelectFirst, kCmdSelectNext});
    DoMoveOver(ctx);
  }
}

void DoSolveByFactoring(CommandContext& ctx) {
  if (!ctx.notebook) return;
  Notebook& nb = ctx.nb();
  oPane* view = ctx.view;
  UndoAsOneStep oneStep;
  if (nb.sel[0].obj == nullptr) oError(kErrManipNothingSelected);
  // The macro needs simplification on and case splitting off, and gives both back however it
  // ends, so the modes keep agreeing with the preferences and their menu marks.
  struct Modes {
    uint8_t simplify = AutoSimplifyMode;
    uint8_t casing = AutoCasing();
    ~Modes() {
      AutoSimplifyMode = simplify;
      AutoCasing() = casing;
      WhichFactorNow() = 0;
    }
  } modes;
  AutoSimplifyMode = 1;
  AutoCasing() = 0;
  PolynomialVarGuard guard;
  Obj** eq = SelectedEquation(Selected(nb));
  if (!eq) oError(kErrNotSolvableByFactoring);
  Obj** statement = GetObjProp(eq);
  SetTheory(GetObjTheory(statement));
  bool written = false;
  // The variable may stand only where a polynomial holds it: x ln(x) = 0 read as a polynomial in
  // x with the coefficient ln(x) gives x = 0, where ln has no value, and loses x = 1; a
  // denominator holding it (x^2 (x - 1)/x = 0) gives a root where the side has no value.
  const bool form = ChoosePolyVarExpanded(SubObj(eq, 0), &written) && IsZeroSide(SubObj(eq, 1)) &&
                    HoldsVarAsPolynomial(SubObj(eq, 0), PolynomialVar);
  SetTheory(nullptr);
  if (!form) oError(kErrNotSolvableByFactoring);
  ObjHolder var(PolynomialVar ? DupObj(PolynomialVar) : nullptr);
  // x = 0 states its root already: there is nothing to factor or isolate.
  if (var && Equivalent(SubObj(eq, 0), var.get())) {
    oInfoDialogNaming(kMsgNothingToChange, "Solve by Factoring");
    StartCommandManips();
    return;
  }
  SelectOnly(nb, view, SubObj(eq, 0));
  // A left side written as a product of polynomials is multiplied out first, so that Factor
  // takes it apart as it takes any polynomial, down to factors it can solve.
  if (!written) SingleManipulate(nb, view, Expand, kStepExpand);
  DoFactor(ctx);
  // The factored side is tidied in its own conclusion. Where nothing factored the selection is
  // still the source's side, and a simplified copy of the source would be rewritten by the
  // source's own knowledge: x^2 = 0 knows x^2 as 0 and its copy became 0 = 0, losing x = 0.
  if (Selected(nb) && GetObjProp(Selected(nb)) != statement) SingleManipulate(nb, view, OnePass, kStepSimplify);
  Obj** f = Selected(nb);
  if (!f) return;
  ObjHolder factors(DupObj((*f)->type == oKind::Negate && (*f)->count == 1 ? SubObj(f, 0) : f));
  Obj** F = factors.get();
  // A side that did not factor is its own single factor.
  const bool product = (*F)->type == oKind::Product;
  const int32_t n = product ? (*F)->count : 1;
  for (int32_t k = 0; k < n; ++k) {
    Obj** factor = product ? SubObj(F, k) : F;
    if (!factor || !FirstOccurrence(factor, var.get())) continue;  // a constant factor has no root
    SetTheory(GetObjTheory(GetObjProp(f)));
    const bool solvable = (*factor)->type == oKind::Power || IsPoly(factor);
    SetTheory(nullptr);
    if (!solvable) continue;
    WhichFactorNow() = k;
    SelectOnly(nb, view, (*f)->parent);
    SingleManipulate(nb, view, SolveForEachFactorRecorded, kStepSolveForEachFactor);
    Obj** zero = Selected(nb);
    Obj** x = zero && (*zero)->type == oKind::Equal ? FirstOccurrence(SubObj(zero, 0), var.get()) : nullptr;
    // The factor that is the variable itself gives var = 0, solved already: Isolate would only
    // say that it has nothing to change.
    if (x && x != SubObj(zero, 0)) {
      SelectOnly(nb, view, x);
      DoIsolate(ctx);
      if (Obj** solved = Selected(nb)) {
        SelectOnly(nb, view, GetObjProp(solved));
        SingleManipulate(nb, view, OnePass, kStepSimplify);
      }
    }
    ZeroTheSel(nb, view);
    oTakeABreath();
    Select(nb, f, kWhole);
  }
}

void DoSolveByNewton(CommandContext& ctx) {
  if (!ctx.notebook) return;
  Notebook& nb = ctx.nb();
  oPane* view = ctx.view;
  UndoAsOneStep oneStep;
  Obj** eq = SelectedEquation(Selected(nb));
  if (!eq || !IsZeroSide(SubObj(eq, 1))) {
    oErrorDialog(kErrNotForNewton);
    return;
  }
  Obj** statement = GetObjProp(eq);
  SelectOnly(nb, view, eq);
  S(kCmdNewtonSetUp);
  SelectOnly(nb, view, eq);
  Obj** l = SubObj(eq, 0);
  // A call of a function the user defined is put in from its definition; a built-in function
  // (sin x = 0) needs none.
  Obj** head = (*l)->type == oKind::Call ? SubObj(l, 0) : nullptr;
  if (head && !((*head)->type == oKind::VarRef && PredefID(head) != 0)) {
    // A call is put in from the equation that defines it in the same theory.
    Obj** theory = GetObjTheory(statement);
    Obj** definition = nullptr;
    for (int32_t i = 0; i < (*theory)->count && !definition; ++i) {
      Obj** s = SubObj(theory, i);
      if (!s || s == statement || !IsProp(s) || !IsEquation(s)) continue;
      Obj** e = SubObj(s, 0);
      if ((*e)->type == oKind::Equal && (*e)->count >= 2 && (*SubObj(e, 0))->type == oKind::Call && EqWild(l, SubObj(e, 0)))
        definition = s;
    }
    if (!definition) {
      oErrorDialog(kErrNotForNewton);
      return;
    }
    Select(nb, l, kWhole);
    Select(nb, definition, kWhole);
    DoSubstitute(ctx);
    if (Obj** put = Selected(nb)) SelectOnly(nb, view, SelectedEquation(GetObjProp(put)) ? SubObj(GetObjProp(put), 0) : put);
  }
  SingleManipulate(nb, view, SolveByNewton, kStepSolveByNewton);
  Obj** made = Selected(nb);
  if (!made || (*made)->type != oKind::Equal || (*made)->count < 2) return;
  SelectOnly(nb, view, SubObj(made, 1));
  DoCalculate(ctx);
  S(kCmdMakeDefinition);
}

void DoLimitViaFactor(CommandContext& ctx) {
  if (!ctx.notebook) return;
  Notebook& nb = ctx.nb();
  oPane* view = ctx.view;
  UndoAsOneStep oneStep;
  Obj** lim = SelectedLimit(nb);
  if (!lim || (*SubObj(lim, 2))->type == oKind::Conditional) {
    oErrorDialog(kErrNotALimit);
    return;
  }
  // Numerator and denominator factored, then the quotient simplified to cancel what they share.
  Obj** q = SubObj(lim, 2);
  ZeroTheSel(nb, view);
  if ((*q)->type == oKind::Quotient && (*q)->count >= 2) {
    Select(nb, SubObj(q, 0), kWhole);
    Select(nb, SubObj(q, 1), kWhole);
  } else {
    Select(nb, q, kWhole);
  }
  SingleManipulate(nb, view, FactorOverReal, kStepFactorOverReal);
  lim = EnclosingLimit(Selected(nb));
  if (!lim) return;
  SelectOnly(nb, view, SubObj(lim, 2));
  SingleManipulate(nb, view, OnePass, kStepSimplify);
  lim = EnclosingLimit(Selected(nb));
  if (!lim) return;
  q = SubObj(lim, 2);
  if ((*q)->type == oKind::Quotient && (*q)->count >= 2) {
    // The point cannot be put in where the denominator vanishes or is infinite.
    SetTheory(GetObjTheory(lim));
    double d = 0;
    int16_t err = oCatchError([&] {
      ObjHolder at(SubstAll(DupObj(SubObj(q, 1)), SubObj(lim, 0), SubObj(lim, 1)));
      d = CalcToReal(at.get());
    });
    SetTheory(nullptr);
    if (err) oDropError();
    if (err || d == 0 || std::isinf(d)) {
      oErrorDialog(kErrLimitStillUndefined);
      return;
    }
  }
  SelectOnly(nb, view, lim);
  SingleManipulate(nb, view, LimitViaFactor, kStepLimitViaFactor);
  Obj** value = Selected(nb);
  if (value && (*value)->type == oKind::Quotient && (*value)->count >= 2) {
    ZeroTheSel(nb, view);
    Select(nb, SubObj(value, 0), kWhole);
    Select(nb, SubObj(value, 1), kWhole);
    SingleManipulate(nb, view, Expand, kStepExpand);
    if (Obj** part = Selected(nb)) SelectOnly(nb, view, (*part)->parent);
  }
  SingleManipulate(nb, view, OnePass, kStepSimplify);
  SingleManipulate(nb, view, OnePass, kStepSimplify);
}

void DoLimitViaLHopital(CommandContext& ctx) {
  if (!ctx.notebook) return;
  Notebook& nb = ctx.nb();
  oPane* view = ctx.view;
  UndoAsOneStep oneStep;
  Obj** lim = SelectedLimit(nb);
  if (!lim) {
    oErrorDialog(kErrNotALimit);
    return;
  }
  DeclareIfMissing("LHRVar", GetObjProp(lim));
  SelectOnly(nb, view, lim);
  for (int32_t tries = 0; tries < kLHopitalTries; ++tries) {
    Obj** before = GetObjProp(lim);
    SingleManipulate(nb, view, LimitViaLHopital, kStepLimitViaLHopital);
    Obj** now = SelectedLimit(nb);
    // The rule did not apply (no 0/0 or infinity over infinity): the driver took the unchanged
    // conclusion away again, and nothing is put in. After a first step that applied, the limit
    // it left still has no value at the point: say so rather than stop in silence.
    if (!now || GetObjProp(now) == before) {
      if (tries > 0) oErrorDialog(kErrLimitStillUndefined);
      return;
    }
    lim = now;
    SetTheory(GetObjTheory(lim));
    const bool ok = LimitViaSubIfOK(lim);
    SetTheory(nullptr);
    if (ok) {
      SingleManipulate(nb, view, LimitViaFactor, kStepLimitViaFactor);
      SingleManipulate(nb, view, OnePass, kStepSimplify);
      return;
    }
  }
  oErrorDialog(kErrLimitStillUndefined);
}

void InstallMacroCommands() {
  RegisterCommand("DoFactorPairs", DoFactorPairs);
  RegisterCommand("DoReduceRoot", DoReduceRoot);
  RegisterCommand("DoCompleteSquare", DoCompleteSquare);
  RegisterCommand("DoSolveByFactoring", DoSolveByFactoring);
  RegisterCommand("DoSolveByNewton", DoSolveByNewton);
  RegisterCommand("DoLimitViaFactor", DoLimitViaFactor);
  RegisterCommand("DoLimitViaLHopital", DoLimitViaLHopital);
  oReplayTable& t = ReplayTable();
  t.step[kStepSolveForEachFactor] = SolveForEachFactor;
  t.ReSolveForEachFactor = [](Obj** part, const int32_t* rest, int32_t count, Obj**) {
    // A step with no word after its path takes the first factor.
    WhichFactorNow() = count > 0 ? rest[0] : 0;
    struct Reset {
      ~Reset() { WhichFactorNow() = 0; }
    } reset;
    return SolveForEachFactor(part);
  };
  t.step[kStepSolveByNewton] = SolveByNewton;
  t.step[kStepLimitViaFactor] = LimitViaFactor;
  t.step[kStepLimitViaLHopital] = LimitViaLHopital;
  t.step[kStepFactorPairs] = FactorPairs;
  t.step[kStepCompleteSquare] = CompleteSquare;
}
