// Variables of integration and differentials.
#include "algebra/integral_var.h"

#include "algebra/classes.h"
#include "core/memory.h"
#include "expr/obj.h"
#include "expr/predef.h"
#include "expr/theory_hooks.h"

namespace {
// Finds the variable of integration by a recursive search for d followed by a knowable node, and
// tests whether a node is just such a pair.
bool Knowable(Obj** var) { return THOOK(IsKnowable, var); }
}  // namespace

Obj** GetIntegralVar(Obj** e) {
  oCheckStack();
  if (e == nullptr || (*e)->type == oKind::Integral) return nullptr;
  int32_t n = (*e)->count;
  // A product without this ending falls through to the child search, so a * (d * x) still gives x
  // from its inner product.
  if ((*e)->type == oKind::Product && n >= 2 && IsD(SubObj(e, n - 2)) && SubObj(e, n - 1) &&
      Knowable(SubObj(e, n - 1))) {
    return SubObj(e, n - 1);
  }
  // With two differentials the later one wins: x*d*x + y*d*y gives y.
  for (int32_t i = n - 1; i >= FirstSubObj(e); --i) {
    Obj** c = SubObj(e, i);
    if (c == nullptr || (*c)->type == oKind::Integral) continue;
    if (Obj** v = GetIntegralVar(c)) return v;
  }
  return nullptr;
}

bool IsDifferential(Obj** e) {
  if (e == nullptr || (*e)->type != oKind::Product || (*e)->count != 2) return false;
  Obj** v = SubObj(e, 1);
  return IsD(SubObj(e, 0)) && v && Knowable(v) && GetClass(v) < kClassFunction;
}
