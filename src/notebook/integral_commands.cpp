// Integrate by Parts and its replay.
#include "notebook/integral_commands.h"

#include <vector>

#include "algebra/conclusions.h"
#include "algebra/definitions.h"
#include "algebra/equiv.h"
#include "algebra/integral_var.h"
#include "algebra/knowledge.h"
#include "algebra/simplify.h"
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
  // Climbs once per selection entry and requires each climb to end at the same 'j' node, so the
  // selected factors may sit in different products or quotients of one integrand.
  Obj** integral = nullptr;
  if (sel == nullptr || sel[0].obj == nullptr) oError(kErrByPartsSelection);
  for (int32_t i = 0; sel[i].obj; ++i) {
    Obj** o = sel[i].obj;
    const bool whole = sel[i].where == kWhole || sel[i].where == kWholeParens;
    // A whole selection starts at the parent, so a selected integral looks for an enclosing one. A
    // partial selection starts at the node itself, which may already be the product inside the
    // integrand.
    Obj** node = whole ? (*o)->parent : o;
    while (node && (*node)->type != 'j') {
      if (IsProp(node)) ErrorNObj(kErrByPartsSelection, o);
      const uint8_t k = (*node)->type;
      if (k != '*' && k != '/' && k != '-') ErrorNObj(kErrByPartsShape, o);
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
  // Takes over original, so callers pass it with release(). Only slot 0 is restored, so this is of
  // use only while the integral still stands in its tree with its limits untouched.
  SetObj(integral, 0, original);
  ErrorNObjDialog(code, integral);
  return integral;
}

}  // namespace

// With x selected in x·cos(x)·dx, dpart collects x and ipart is left as 1·cos(x)·dx. The result is
// x·∫cos(x)dx − ∫(∫cos(x)dx)·d(x). The theory stays set on return; DoIntegrateByParts clears it.
Obj** DoItByParts(Sel* sel) {
  Obj** integral = FindIntegral(sel);
  SetTheory(GetObjTheory(integral));
  // Both copies must be taken before the loop tears the integrand apart: original is for putting
  // it back, asTaken for the check that the parts multiply back.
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
    // The slot is refilled, with 1 standing for the part, instead of being removed, so sibling
    // factors keep their indexes for the later entries of sel.
    SetObj(p, k, InsertSel(o, sel[i].where, NewInt(1)));
  }
  H ipart(TakeObj(integral, 0));
  SetObj(integral, 0, NewUnk());
  H simplified(Simplify(DupObj(ipart.get())));
  // The variable is looked up in what remains, so a selection that took the differential along
  // ends here with 13258.
  Obj** found = GetIntegralVar(simplified.get());
  if (found == nullptr) return GiveUp(integral, original.release(), kErrByPartsSelection);
  H wrt(DupObj(found));
  H back(Simplify(nTimes(DupObj(ipart.get()), DupObj(dpart.get()))));
  // Catches parts that FindIntegral lets through but that are not factors: with 3 selected in x/3,
  // dpart is 3 and the rest x/1, which multiply to 3x instead of x/3.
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
  // Three children mean limits in slots 1 and 2. The product u·v is then wrapped in a ')' node
  // with variable = low and variable = high, made from copies because the remaining integral keeps
  // its own limits.
  if ((*integral)->count == 3) {
    Obj** low = nEqual(DupObj(wrt.get()), DupObj(SubObj(integral, 1)));
    Obj** high = nEqual(DupObj(wrt.get()), DupObj(SubObj(integral, 2)));
    Obj** at = NewNary(')', 0);
    InsertObj(at, 0, first.release());
    InsertObj(at, 1, low);
    InsertObj(at, 2, high);
    first.reset(at);
  }
  // The old integral node is reused for the second term, so its limits carry over without copying.
  SetObj(integral, 0, nTimes(NewUn('j', ipart.release()), du.release()));
  Obj** parent = (*integral)->parent;
  const int32_t k = (*integral)->index;
  // The node has to leave its slot before it can become a child of the difference; parent and
  // index are read first because they describe the slot to refill.
  Obj** taken = TakeObj(parent, k);
  Obj** result = nMinus(first.release(), taken);
  SetObj(parent, k, result);
  return result;
}

void DoIntegrateByParts() {
  if (!Session.ActiveNotebook) return;
  // Called for its checks alone: an unsuitable selection raises here, before the highlight, the
  // selection or the notebook has been touched.
  FindIntegral(Session.TheSelection);
  Session.inplace = mCommandModifier && mOptionModifier ? 1 : 0;
  HiliteSel(0);
  CheckReCompile();
  std::vector<Sel> saved(kSelPairs);
  SaveSel(saved.data());
  ZeroTheSel();
  const int16_t err = oCatchError([&] {
    MakeConclusions(saved.data(), nullptr, 0, 0);
    Obj** statement = GetObjProp(saved[0].obj);
    SetTheConclusion(statement);
    struct Reset {
      ~Reset() {
        SetTheory(nullptr);
        SetTheConclusion(nullptr);
      }
    } reset;
    // The paths are recorded before DoItByParts moves the selected nodes. The -5 after them is the
    // end mark at which ReIntByParts stops reading.
    for (int32_t i = 0; saved[static_cast<size_t>(i)].obj; ++i)
      RememberStepSelection(statement, saved[static_cast<size_t>(i)].obj, saved[static_cast<size_t>(i)].where);
    const int32_t end = -5;
    RememberAdditionalStepData(&end, 1);
    Obj** result = DoItByParts(saved.data());
    RememberStep(kStepIntByParts, statement);
    Select(result, kWhole);
    DeSizeObj(result);
    ChangeNotebook();
    DeSizeNDraw(statement);
  });
  // Drops the step words gathered so far and the new conclusions, turns the highlight back on, and
  // only then raises the error again.
  if (err) {
    ForgetAdditionalStepData();
    ElimAllConclusions(Session.TheSelection);
    HiliteSel(1);
    oError(err);
  }
  HiliteSel(1);
  ScrollToCurrentSel();
}

void ReIntByParts(Obj** con, const int32_t* data, int32_t count) {
  // All paths are resolved before the rewrite starts, since they describe the tree as it stood
  // then. The null entry added last ends the list for the loops in FindIntegral and DoItByParts.
  std::vector<Sel> sel;
  const int32_t* w = data;
  const int32_t* end = data + count;
  while (w < end && *w != -5) {
    Sel s{};
    w = GetStepSelection(con, w, &s);
    if (s.obj == nullptr) oError(kErrByPartsSelection);
    sel.push_back(s);
  }
  sel.push_back(Sel{nullptr, 0});
  DoItByParts(sel.data());
}

void InstallIntegralCommands() {
  RegisterPlainCommand("DoIntegrateByParts", DoIntegrateByParts);
  ReplayTable().ReIntByParts = [](Obj** con, const int32_t* data, int32_t count) {
    ReIntByParts(con, data, count);
  };
}
