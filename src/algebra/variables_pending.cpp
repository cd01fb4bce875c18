// Stand-ins for the declarations layer until it is merged.
#include "algebra/variables_pending.h"

#include "algebra/equiv.h"
#include "expr/obj.h"
#include "expr/predef.h"

// Answers simple questions about variables: a node's type byte, a fixed no for independence, and a
// search of a tree for a variable.
uint8_t EncodeVar(Obj** sym) { return (*sym)->type; }
bool IsIndependent(Obj**, Obj**) { return false; }
Obj** GetAVariable(Obj** expr, Obj** not1, Obj** not2, int32_t, int32_t) {
  if (expr == nullptr) return nullptr;
  if ((*expr)->type == 'v') {
    if (PredefID(expr) != 0) return nullptr;
    if ((not1 && Equivalent(expr, not1)) || (not2 && Equivalent(expr, not2))) return nullptr;
    return expr;
  }
  for (int32_t i = FirstSubObj(expr); i < (*expr)->count; ++i) {
    // The first hit in child order wins: x + y with not1 = x gives the node y itself, not a copy.
    if (Obj** v = GetAVariable(SubObj(expr, i), not1, not2, 0, 0)) return v;
  }
  return nullptr;
}
