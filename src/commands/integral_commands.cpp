// Integrate by Parts, Integrate by Substitution and their replays.
#include "commands/integral_commands.h"

#include <vector>

#include "algebra/conclusions.h"
#include "algebra/definitions.h"
#include "algebra/equiv.h"
#include "algebra/integral_var.h"
#include "algebra/knowledge.h"
#include "algebra/classes.h"
#include "algebra/derivative.h"
#include "algebra/simplify.h"
#include "algebra/constant_linear.h"
#include "expr/kind_sets.h"
#include "expr/variables.h"
#include "notebook/shown_notebook.h"
#include "notebook/undo.h"
#include "core/errors.h"
#include "expr/constructors.h"
#include "expr/error_obj.h"
#include "expr/kinds.h"
#include "expr/leaves.h"
#include "expr/predef.h"
#include "expr/theories.h"
#include "expr/tree_ops.h"
#include "notebook/command_registry.h"
#include "notebook/hilite.h"
#include "notebook/manip_driver.h"
#include "notebook/manip_replay.h"
#include "notebook/manip_steps.h"
#include "notebook/notebook.h"
#include "notebook/session.h"
#include "platform/graphics.h"
#include "typeset/invalidate.h"

namespace {

using H = ObjHolder;

// The integral holding every selected part, climbing through products, quotients and
// negations only. Raises 13258 (no selection, a statement reached, two integrals) or 13259
// (another kind on the way).
Obj** FindIntegral(const Sel* sel) {
  Obj** integral = nullptr;
  if (sel == nullptr || sel[0].obj == nullptr) oError(kErrByPartsSelection);
  for (int32_t i = 0; sel[i].obj; ++i) {
    Obj** o = sel[i].obj;
    const bool whole = sel[i].where == kWhole || sel[i].where == kWholeParens;
    Obj** node = whole ? (*o)->parent : o;
    while (node && (*node)->type != oKind::Integral) {
      if (IsProp(node)) ErrorNObj(kErrByPartsSelection, o);
      const uint8_t k = (*node)->type;
      if (!KindIn(k, {oKind::Product, oKind::Quotient, oKind::Negate})) ErrorNObj(kErrByPartsShape, o);
      node = (*node)->parent;
    }
    if (node == nullptr) ErrorNObj(kErrByPartsSelection, o);
    if (integral && node != integral) ErrorNObj(kErrByPartsSelection, o);
    integral = node;
  }
  return integral;
}

// Puts the integrand back as it was and shows code.
Obj** GiveUp(Obj** integral, Obj** original, int16_t code) {
  SetObj(integral, 0, original);
  ErrorNObjDialog(code, integral);
  return integral;
}

// ---- substitution ----

// The integral holding every selected part, through any kinds; 13260 when a statement is
// reached first or the parts lie in different integrals.
Obj** FindSubstIntegral(const Sel* sel) {
  Obj** integral = nullptr;
  if (sel == nullptr || sel[0].obj == nullptr) oError(kErrSubstitution);
  for (int32_t i = 0; sel[i].obj; ++i) {
    Obj** o = sel[i].obj;
    const bool whole = sel[i].where == kWhole || sel[i].where == kWholeParens;
    Obj** node = whole ? (*o)->parent : o;
    while (node && (*node)->type != oKind::Integral) {
      if (IsProp(node)) ErrorNObj(kErrSubstitution, o);
      node = (*node)->parent;
    }
    if (node == nullptr || (integral && node != integral)) ErrorNObj(kErrSubstitution, o);
    integral = node;
  }
  return integral;
}

bool UsesDeclaration(Obj** tree, Obj** decl) {
  struct Search {
    Obj** decl;
    bool found;
  } search{decl, false};
  TravObj(
      tree,
      [](Obj** node, void* data) {
        auto* s = static_cast<Search*>(data);
        if ((*node)->type == oKind::VarRef && VarRefDecl(node) == s->decl) s->found = true;
      },
      [](Obj**, void*) {}, &search);
  return search.found;
}

// What a substitution makes of an integral before anything is declared: the integrand in the
// stand-in for u, the name chosen (with its declaration when it has one), g and x.
struct Substitution {
  H g, x, body;   // body: the integrand over d u, with the stand-in for u
  const char* name = nullptr;
  Obj** decl = nullptr;
};

// A wildcard of a letter that binds nothing stands for u until u is declared.
constexpr uint8_t kStandIn = '~';

// Shows (raises) 13260 with the equation u = g, or g alone before a name is chosen.
[[noreturn]] void SubstitutionFails(Obj** g, const char* name) {
  H shown(name ? nEqual(NewSym(name), DupObj(g)) : DupObj(g));
  ErrorNObj(kErrSubstitution, shown.get());
}

Substitution CheckForUComplete(Obj** integral, Sel* sel) {
  Substitution s;
  s.g.reset(ExtrSel(sel[0].obj, sel[0].where, 1));
  if (!s.g) oError(kErrSubstitution);
  Obj** integrand = SubObj(integral, 0);
  Obj** theory = GetObjTheory(integral);
  static const char* const kNames[] = {"u", "v", "w", "r", "s", "U", "V", "W", "R", "S"};
  for (const char* name : kNames) {
    Obj** decl = NameLookup(theory, name);
    if (decl) {
      H ref(MakeVarRef(decl));
      if (GetClass(ref.get()) == kClassFunction || UsesDeclaration(integrand, decl)) continue;
    }
    s.name = name;
    s.decl = decl;
    break;
  }
  if (s.name == nullptr) SubstitutionFails(s.g.get(), nullptr);
  Obj** found = GetIntegralVar(integrand);
  if (found == nullptr) SubstitutionFails(s.g.get(), s.name);
  s.x.reset(DupObj(found));
  // The integrand without its differential d·x.
  H f(DupObj(integrand));
  const int32_t n = (*f.get())->count;
  if ((*f.get())->type == oKind::Product && n >= 2 && IsD(SubObj(f.get(), n - 2))) {
    DeleteObj(f.get(), n - 2, n);
  } else if ((*f.get())->type == oKind::Product && n >= 1 && IsDifferential(SubObj(f.get(), n - 1))) {
    DeleteObj(f.get(), n - 1, n);
  } else {
    SubstitutionFails(s.g.get(), s.name);
  }
  f.reset(SmoothObj(f.release()));
  Obj** op = NewUn('p', DupObj(s.x.get()));
  SetDerivVariant(op, 'p');
  H gPrime(Simplify(Simplify(sDerivative(nTimes(op, DupObj(s.g.get()))))));
  if (IsZero(gPrime.get())) SubstitutionFails(s.g.get(), s.name);
  H q(Simplify(Simplify(nDiv(f.release(), gPrime.release()))));
  H standIn(NewWild(kStandIn));
  q.reset(Simplify(Simplify(SubstAll(q.release(), s.g.get(), standIn.get()))));
  // x is gone when putting the stand-in for it changes nothing.
  H without(SubstAll(DupObj(q.get()), s.x.get(), standIn.get()));
  if (!IsSameThing(without.get(), q.get())) SubstitutionFails(s.g.get(), s.name);
  s.body.reset(q.release());
  return s;
}

// The command around a rewrite: new conclusions from the selection, the paths and -5 recorded,
// the rewrite run in the conclusion, the step recorded and its result selected. An error
// removes the new conclusions and goes on to the caller.
void RunIntegralCommand(Notebook& nb, oPane* view, Obj** (*doIt)(Sel*), int32_t code) {
  ManipInPlace() = mCommandModifier && mOptionModifier ? 1 : 0;
  HiliteSel(nb, view, 0);
  CheckReCompile();
  std::vector<Sel> saved(kSelPairs);
  SaveSel(nb, saved.data());
  ZeroTheSel(nb, view);
  const int16_t err = oCatchError([&] {
    MakeConclusions(nb, saved.data(), nullptr, 0, 0);
    Obj** statement = GetObjProp(saved[0].obj);
    SetTheConclusion(statement);
    struct Reset {
      ~Reset() {
        SetTheory(nullptr);
        SetTheConclusion(nullptr);
      }
    } reset;
    for (int32_t i = 0; saved[static_cast<size_t>(i)].obj; ++i)
      RememberStepSelection(statement, saved[static_cast<size_t>(i)].obj, saved[static_cast<size_t>(i)].where);
    const int32_t end = -5;
    RememberAdditionalStepData(&end, 1);
    Obj** result = doIt(saved.data());
    RememberStep(code, statement);
    Select(nb, result, kWhole);
    DeSizeObj(result);
    ChangeNotebook(nb);
    DeSizeNDraw(statement);
  });
  if (err) {
    ForgetAdditionalStepData();
    ElimAllConclusions(nb.sel);
    HiliteSel(nb, view, 1);
    oError(err);
  }
  HiliteSel(nb, view, 1);
  ScrollToCurrentSel(nb, view);
}

}  // namespace

Obj** DoItByUSub(Sel* sel) {
  Obj** integral = FindSubstIntegral(sel);
  Obj** theory = GetObjTheory(integral);
  SetTheory(theory);
  Substitution s = CheckForUComplete(integral, sel);
  Obj** decl = s.decl;
  if (decl == nullptr) {
    decl = Declare(s.name, kClassVariable, theory);
    UndoSavePropIns(decl);
    // The new name gets its knowledge record before anything asks about it.
    ForceReCompile();
  }
  H u(MakeVarRef(decl));
  H standIn(NewWild(kStandIn));
  Obj** body = SubstAll(s.body.release(), standIn.get(), u.get());
  // One product ending in the differential d·u.
  if ((*body)->type != oKind::Product) {
    Obj** product = NewNary('*', 0);
    InsertObj(product, 0, body);
    body = product;
  }
  InsertObj(body, (*body)->count, NewPredef(kPredefD));
  InsertObj(body, (*body)->count, DupObj(u.get()));
  Obj** inU = NewUn('j', body);
  Obj** at = NewNary(')', 0);
  InsertObj(at, 0, inU);
  InsertObj(at, 1, nEqual(DupObj(u.get()), DupObj(s.g.get())));
  H result(at);
  if ((*integral)->count == 3 && !IsUnk(SubObj(integral, 1))) {
    Obj** outer = NewNary(')', 0);
    InsertObj(outer, 0, result.release());
    InsertObj(outer, 1, nEqual(DupObj(s.x.get()), DupObj(SubObj(integral, 1))));
    InsertObj(outer, 2, nEqual(DupObj(s.x.get()), DupObj(SubObj(integral, 2))));
    result.reset(outer);
  }
  result.reset(DoAutoSimplify(result.release()));
  Obj** parent = (*integral)->parent;
  const int32_t k = (*integral)->index;
  Obj** placed = result.release();
  SetObj(parent, k, placed);
  return placed;
}

void DoIntegrateByUSub(CommandContext& ctx) {
  if (!ctx.notebook) return;
  Notebook& nb = ctx.nb();
  // Checked on the source first: a substitution that does not work raises before any
  // conclusion is made or any name declared.
  {
    Obj** integral = FindSubstIntegral(nb.sel);
    SetTheory(GetObjTheory(integral));
    struct Reset {
      ~Reset() { SetTheory(nullptr); }
    } reset;
    CheckForUComplete(integral, nb.sel);
  }
  RunIntegralCommand(nb, ctx.view, DoItByUSub, kStepIntByUSub);
}

namespace {
// The recorded paths up to the word -5, ended by a null entry.
std::vector<Sel> RecordedSelection(Obj** con, const int32_t* data, int32_t count, int16_t code) {
  std::vector<Sel> sel;
  const int32_t* w = data;
  const int32_t* end = data + count;
  while (w < end && *w != -5) {
    Sel s{};
    w = GetStepSelection(con, w, &s);
    if (s.obj == nullptr) oError(code);
    sel.push_back(s);
  }
  sel.push_back(Sel{nullptr, 0});
  return sel;
}
}  // namespace

void ReIntByUSub(Obj** con, const int32_t* data, int32_t count) {
  std::vector<Sel> sel = RecordedSelection(con, data, count, kErrSubstitution);
  DoItByUSub(sel.data());
}

Obj** DoItByParts(Sel* sel) {
  Obj** integral = FindIntegral(sel);
  SetTheory(GetObjTheory(integral));
  H original(DupObj(SubObj(integral, 0)));
  H asTaken(Simplify(DupObj(SubObj(integral, 0))));
  H dpart(NewNary('*', 0));
  for (int32_t i = 0; sel[i].obj; ++i) {
    Obj** o = sel[i].obj;
    Obj** part = ExtrSel(o, sel[i].where, 1);
    if (part == nullptr) oError(kErrByPartsShape);
    InsertObj(dpart.get(), 0, part);
    Obj** p = (*o)->parent;
    const int32_t k = (*o)->index;
    TakeObj(p, k);
    SetObj(p, k, InsertSel(o, sel[i].where, NewInt(1)));
  }
  H ipart(TakeObj(integral, 0));
  SetObj(integral, 0, NewUnk());
  H simplified(Simplify(DupObj(ipart.get())));
  Obj** found = GetIntegralVar(simplified.get());
  if (found == nullptr) return GiveUp(integral, original.release(), kErrByPartsSelection);
  H wrt(DupObj(found));
  H back(Simplify(nTimes(DupObj(ipart.get()), DupObj(dpart.get()))));
  if (!Equivalent(back.get(), asTaken.get()))
    return GiveUp(integral, original.release(), kErrByPartsShape);
  H u(SmoothObj(dpart.release()));
  H du(nTimes(NewPredef(kPredefD), DupObj(u.get())));
  if (AutoSimplifyMode) {
    du.reset(DoAutoSimplify(du.release()));
    ipart.reset(DoAutoSimplify(ipart.release()));
    u.reset(DoAutoSimplify(u.release()));
  }
  Obj** v = NewUn('j', DupObj(ipart.get()));
  H first(nTimes(DupObj(u.get()), v));
  if ((*integral)->count == 3) {
    Obj** low = nEqual(DupObj(wrt.get()), DupObj(SubObj(integral, 1)));
    Obj** high = nEqual(DupObj(wrt.get()), DupObj(SubObj(integral, 2)));
    Obj** at = NewNary(')', 0);
    InsertObj(at, 0, first.release());
    InsertObj(at, 1, low);
    InsertObj(at, 2, high);
    first.reset(at);
  }
  SetObj(integral, 0, nTimes(NewUn('j', ipart.release()), du.release()));
  Obj** parent = (*integral)->parent;
  const int32_t k = (*integral)->index;
  Obj** taken = TakeObj(parent, k);
  Obj** result = nMinus(first.release(), taken);
  SetObj(parent, k, result);
  return result;
}

void DoIntegrateByParts(CommandContext& ctx) {
  if (!ctx.notebook) return;
  FindIntegral(ctx.sel());
  RunIntegralCommand(ctx.nb(), ctx.view, DoItByParts, kStepIntByParts);
}

void ReIntByParts(Obj** con, const int32_t* data, int32_t count) {
  std::vector<Sel> sel = RecordedSelection(con, data, count, kErrByPartsSelection);
  DoItByParts(sel.data());
}

void InstallIntegralCommands() {
  RegisterCommand("DoIntegrateByParts", DoIntegrateByParts);
  RegisterCommand("DoIntegrateByUSub", DoIntegrateByUSub);
  ReplayTable().ReIntByParts = [](Obj** con, const int32_t* data, int32_t count) {
    ReIntByParts(con, data, count);
  };
  ReplayTable().ReIntByUSub = [](Obj** con, const int32_t* data, int32_t count) {
    ReIntByUSub(con, data, count);
  };
}
