// Substitution of definitions into expressions.
#include "algebra/substitute.h"

#include <functional>

#include "algebra/definitions.h"
#include "algebra/equiv.h"
#include "algebra/integral_var.h"
#include "algebra/wildcards.h"
#include "core/errors.h"
#include "core/memory.h"
#include "expr/kinds.h"
#include "expr/obj.h"
#include "expr/theories.h"
#include "expr/tree_ops.h"

namespace {

Obj** WithoutParens(Obj** e) {
  while (e && (*e)->type == oKind::Parens && (*e)->count > 0 && SubObj(e, 0)) e = SubObj(e, 0);
  return e;
}

bool Hidden(Obj** node) { return ((*node)->flags & kFlagHidden) != 0; }

}  // namespace

bool AddSubstDefinition(oSubstitution& s, Obj** statement) {
  if (!statement || !IsEquation(statement)) return false;
  if (static_cast<int32_t>(s.defs.size()) >= kMaxSubstDefinitions) return false;
  Obj** e = SubObj(statement, 0);
  if (!e || (*e)->type != oKind::Equal || (*e)->count < 2) return false;
  s.defs.push_back(oSubstDefinition{WithoutParens(SubObj(e, 0)), WithoutParens(SubObj(e, 1)), e,
                                    (*statement)->parent, statement});
  return true;
}

int32_t MatchSubstDefinition(const oSubstitution& s, Obj** node, Obj** place) {
  if (!node) return -1;
  if (!place) place = TheTheory ? TheTheory : MainTheory;
  Obj** holder = GetObjProp(node);
  for (int32_t j = 0; j < static_cast<int32_t>(s.defs.size()); ++j) {
    const oSubstDefinition& d = s.defs[static_cast<size_t>(j)];
    if (holder && holder == d.statement) continue;
    Obj** seen = LCTheory(place, d.inTheory);
    if (!seen) continue;
    SetTheory(seen);
    Obj** pattern = s.Pattern(j);
    if (pattern && EqWild(node, pattern)) return j;
  }
  return -1;
}

Obj** SubstBound(const oSubstitution& s, int32_t j) { return PlugInWildcards(DupObj(s.Replacement(j))); }

bool SubstBoundIntegral(const oSubstitution& s, Obj** node) {
  if ((*node)->type != oKind::Integral || (*node)->count < 2) return false;
  bool definite = false;
  for (int32_t i = FirstSubObj(node) + 1; i < (*node)->count; ++i) {
    Obj** limit = SubObj(node, i);
    if (limit && (*limit)->type != oKind::Equal) definite = true;
  }
  if (!definite) return false;
  Obj** var = GetIntegralVar(SubObj(node, FirstSubObj(node)));
  if (!var) return false;
  for (int32_t j = 0; j < static_cast<int32_t>(s.defs.size()); ++j)
    if (s.Pattern(j) && Equivalent(var, s.Pattern(j))) return true;
  return false;
}

namespace {

// The variable a summation, a range product, a limit or a derivative binds, or null.
Obj** BoundVariable(Obj** node) {
  const int32_t first = FirstSubObj(node);
  const auto type = (*node)->type;
  if (type == oKind::Summation || type == oKind::Limit || type == oKind::Derivative)
    return first < (*node)->count ? SubObj(node, first) : nullptr;
  if (type == oKind::RangeProduct) return first + 1 < (*node)->count ? SubObj(node, first + 1) : nullptr;
  return nullptr;
}

// Whether node binds a name that a definition defines: inside its scope that name is another
// variable, which the definition does not speak of.
bool BindsDefinedName(const oSubstitution& s, Obj** node) {
  Obj** var = BoundVariable(node);
  if (!var) return false;
  for (int32_t j = 0; j < static_cast<int32_t>(s.defs.size()); ++j)
    if (s.Pattern(j) && Equivalent(var, s.Pattern(j))) return true;
  return false;
}

// Visits the children of node that lie outside the scope of a bound name the definitions
// define (until visit answers false): of such a summation only its bounds, of such a range
// product its bounds, of such a limit its point, of such a derivative nothing; in a product,
// the factors after such a summation or derivative are its body and are not visited.
bool EachFreeChild(const oSubstitution& s, Obj** node, const std::function<bool(Obj**)>& visit) {
  const int32_t first = FirstSubObj(node);
  int32_t from = first;
  if (SubstBoundIntegral(s, node)) {
    // Inside, the variable of integration is another name; the limits lie outside its scope
    // and take the definitions (a = 2 makes the upper limit a of an integral over a 2).
    // A limit written a = 0 names the variable on its left: only its value is visited.
    for (int32_t i = first + 1; i < (*node)->count; ++i) {
      Obj** limit = SubObj(node, i);
      if (limit && (*limit)->type == oKind::Equal) limit = (*limit)->count == 2 ? SubObj(limit, 1) : nullptr;
      if (limit && !visit(limit)) return false;
    }
    return true;
  }
  if (BindsDefinedName(s, node)) {
    const auto type = (*node)->type;
    if (type == oKind::Summation) {
      from = first + 1;
    } else if (type == oKind::RangeProduct) {
      from = first + 2;
    } else if (type == oKind::Limit) {
      return first + 1 < (*node)->count && SubObj(node, first + 1) ? visit(SubObj(node, first + 1)) : true;
    } else {
      return true;
    }
  }
  const bool product = (*node)->type == oKind::Product;
  for (int32_t i = from; i < (*node)->count; ++i) {
    Obj** child = SubObj(node, i);
    // Judged before the visit, which may replace the child.
    const bool opensBody = product && child && BindsDefinedName(s, child) &&
                           ((*child)->type == oKind::Summation || (*child)->type == oKind::Derivative);
    if (!visit(child)) return false;
    if (opensBody) break;
  }
  return true;
}

}  // namespace

int32_t SubstituteEverywhere(const oSubstitution& s, Obj** node, Obj** place) {
  oCheckStack();
  if (!node) return 0;
  if ((*node)->parent) {
    int32_t j = MatchSubstDefinition(s, node, place);
    if (j >= 0) {
      SetMe(node, SubstBound(s, j));
      return 1;
    }
  }
  int32_t n = 0;
  EachFreeChild(s, node, [&](Obj** child) {
    n += SubstituteEverywhere(s, child, place);
    return true;
  });
  return n;
}

Obj** SubstituteInPart(const oSubstitution& s, Obj** part, Obj** place) {
  ObjHolder hold(part);
  int32_t j = MatchSubstDefinition(s, part, place);
  if (j >= 0) return SubstBound(s, j);
  SubstituteEverywhere(s, part, place);
  return hold.release();
}

namespace {

bool EachMatch(const oSubstitution& s, Obj** node, Obj** place, bool withHidden,
               const std::function<bool(Obj**, int32_t)>& visit, int32_t limit, int32_t& seen) {
                 oCheckStack();
  if (!node || (!withHidden && Hidden(node))) return true;
  int32_t j = MatchSubstDefinition(s, node, place);
  if (j >= 0) {
    ++seen;
    return visit(node, j) && seen < limit;
  }
  return EachFreeChild(s, node, [&](Obj** child) { return EachMatch(s, child, place, withHidden, visit, limit, seen); });
}

}  // namespace

void ForEachSubstMatch(const oSubstitution& s, Obj** node, Obj** place, bool withHidden,
                       const std::function<bool(Obj** match, int32_t which)>& visit, int32_t limit) {
  int32_t seen = 0;
  EachMatch(s, node, place, withHidden, visit, limit, seen);
}
