// The simplification pass, its drivers and the handlers of leaves, parentheses and the kinds
// whose children are only simplified.
#include "algebra/simplify.h"

#include "algebra/algebra_handlers.h"
#include "algebra/algebra_hooks.h"
#include "algebra/algebra_kinds.h"
#include "algebra/equiv.h"
#include "core/assertion_log.h"
#include "core/effects.h"
#include "core/memory.h"
#include "core/messages.h"
#include "expr/constructors.h"
#include "expr/error_obj.h"
#include "expr/handlers.h"
#include "expr/leaves.h"
#include "expr/obj.h"
#include "expr/theories.h"
#include "expr/theory_hooks.h"
#include "expr/variables.h"
#include "expr/tree_ops.h"

uint8_t AutoSimplifyMode = 0;

namespace {

constexpr int32_t kMaxAutoPasses = 10;
constexpr int32_t kSimplificationRules = 1;

}  // namespace

Obj** SimpOne(Obj** e) {
  if (e == nullptr) return nullptr;
  InitAlgebraTables();
  {
    ObjHolder held(e);
    GoDeeper(e);  // the stack check and the one breath of this node
    held.release();
  }
  Obj** place = e;
  SimplifyMsg[(*e)->type](e, &place);
  if (place == nullptr) return nullptr;
  ObjHolder result(place);
  if (Obj** rule = CallAlgebraHook(AlgebraHooks().LookupTransformation, "LookupTransformation",
                                   place, kSimplificationRules)) {
    result.release();  // the rule disposed it
    result.reset(rule);
  }
  (*result)->flags |= kFlagFresh;
  return result.release();
}

Obj** Simplify(Obj** e) { return SimpOne(e); }

Obj** DoAutoSimplify(Obj** e) {
  if (!AutoSimplifyMode || e == nullptr) return e;
  // Whether a pass changed anything is asked of a compact record of the tree before it; only
  // a tree the record cannot stand for is copied whole. A large result would otherwise be held
  // twice at the peak.
  SameThingRecord record;
  for (int32_t passes = kMaxAutoPasses;;) {
    ObjHolder held(e);
    ObjHolder before(record.Take(e) ? nullptr : DupObj(e));
#ifndef NDEBUG
    // Debug builds also keep the copy and check that the record answered as it would have.
    ObjHolder check(before ? nullptr : DupObj(e));
#endif
    e = SimpOne(held.release());
    held.reset(e);
    bool same = before ? IsSameThing(e, before.get()) : record.SameAs(e);
#ifndef NDEBUG
    if (check && IsSameThing(e, check.get()) != same) {
      _oAssertionFailure(__FILE__, __LINE__, "DoAutoSimplify: record");
    }
#endif
    if (--passes == 0 || same) return held.release();
    held.release();
  }
}

Obj** SimplifyManip(Obj** e) { return AutoSimplifyMode ? DoAutoSimplify(e) : SimpOne(e); }

// ---- Handlers -------------------------------------------------------------------------------

void siVarInt(Obj** node, Obj*** place) { *place = node; }

void siNum(Obj** node, Obj*** place) {
  EncodeNum(node);
  *place = node;
}

void siSym(Obj** node, Obj*** place) {
  EncodeVar(node);
  *place = node;
}

void siParen(Obj** node, Obj*** place) {
  if ((*node)->count < 1 || SubObj(node, 0) == nullptr) {
    *place = node;
    return;
  }
  Obj** content = TakeObj(node, 0);
  DisposeObj(node);
  *place = SimpOne(content);
}

namespace {

// A derivative operator applied to an operand (variants 117 and 118): the operator times the
// operand is differentiated, and bare operators left in the result take what follows them.
bool AppliedDerivative(Obj** node) {
  if ((*node)->type != oKind::Derivative || (*node)->count < 2) return false;
  int32_t variant = DerivVariant(node);
  Obj** operand = SubObj(node, 1);
  return (variant == 117 || variant == 118) && operand && !IsUnk(operand);
}

}  // namespace

void siOther(Obj** node, Obj*** place) {
  ObjHolder held(node);
  if (AppliedDerivative(node)) {
    Obj** operand = TakeObj(node, 1);
    SetObj(node, 1, NewUnk());
    ObjHolder product(nTimes(held.release(), operand));
    Obj** derivative = CallAlgebraHook(AlgebraHooks().sDerivative, "sDerivative", DupObj(product.get()));
    product.reset();
    *place = TravObj2(derivative, siConvertDOverDxBack);
    return;
  }
  for (int32_t i = FirstSubObj(node); i < (*node)->count; ++i) {
    Obj** child = TakeObj(node, i);
    if (child) SetObj(node, i, SimpOne(child));
  }
  *place = held.release();
}

void siLimit(Obj** node, Obj*** place) { siOther(node, place); }

void siIntegral(Obj** node, Obj*** place) {
  if (!AlgebraHooks().sIntegral) {
    ObjHolder held(node);  // the handler owns the node also when it fails
    MissingAlgebraHook("sIntegral");
  }
  *place = CallAlgebraHook(AlgebraHooks().sIntegral, "sIntegral", node);
}

Obj** siConvertDOverDxBack(Obj** e) {
  if (e == nullptr || (*e)->type != oKind::Product) return e;
  auto isBareOperator = [](Obj** f) {
    return f && (*f)->type == oKind::Derivative && (*f)->count >= 2 && IsUnk(SubObj(f, 1));
  };
  bool found = false;
  for (int32_t i = 0; i < (*e)->count && !found; ++i) found = isBareOperator(SubObj(e, i));
  if (!found) return e;
  ObjHolder product(e);
  ObjHolder op;
  // Every bare operator gives way to 1; the last one met takes the simplified rest.
  for (int32_t i = 0; i < (*e)->count; ++i) {
    if (isBareOperator(SubObj(e, i))) {
      op.reset(TakeObj(e, i));
      SetObj(e, i, nOne());
    }
  }
  SetObj(op.get(), 1, SimpOne(product.release()));
  return op.release();
}

Obj** TravObj2(Obj** e, Obj** (*f)(Obj** e)) {
  oCheckStack();
  if (e == nullptr) return nullptr;
  ObjHolder result(f(e));
  Obj** r = result.get();
  if (r == nullptr) return nullptr;
  for (int32_t i = FirstSubObj(r); i < (*r)->count; ++i) {
    Obj** child = TakeObj(r, i);
    if (child) SetObj(r, i, TravObj2(child, f));
  }
  return result.release();
}
