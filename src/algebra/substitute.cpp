// Substitution of definitions into expressions.
#include "algebra/substitute.h"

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
  while (e && (*e)->type == '(' && (*e)->count > 0 && SubObj(e, 0)) e = SubObj(e, 0);
  return e;
}

bool Hidden(Obj** node) { return ((*node)->flags & kFlagHidden) != 0; }

}  // namespace

bool AddSubstDefinition(oSubstitution& s, Obj** statement) {
  if (!statement || !IsEquation(statement)) return false;
  if (static_cast<int32_t>(s.defs.size()) >= kMaxSubstDefinitions) return false;
  Obj** e = SubObj(statement, 0);
  if (!e || (*e)->type != '=' || (*e)->count < 2) return false;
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
  if ((*node)->type != 'j' || (*node)->count < 2) return false;
  bool definite = false;
  for (int32_t i = FirstSubObj(node) + 1; i < (*node)->count; ++i) {
    Obj** limit = SubObj(node, i);
    if (limit && (*limit)->type != '=') definite = true;
  }
  if (!definite) return false;
  Obj** var = GetIntegralVar(SubObj(node, FirstSubObj(node)));
  if (!var) return false;
  for (int32_t j = 0; j < static_cast<int32_t>(s.defs.size()); ++j)
    if (s.Pattern(j) && Equivalent(var, s.Pattern(j))) return true;
  return false;
}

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
  if (SubstBoundIntegral(s, node)) return 0;
  int32_t n = 0;
  for (int32_t i = FirstSubObj(node); i < (*node)->count; ++i) n += SubstituteEverywhere(s, SubObj(node, i), place);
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
  if (SubstBoundIntegral(s, node)) return true;
  for (int32_t i = FirstSubObj(node); i < (*node)->count; ++i)
    if (!EachMatch(s, SubObj(node, i), place, withHidden, visit, limit, seen)) return false;
  return true;
}

}  // namespace

void ForEachSubstMatch(const oSubstitution& s, Obj** node, Obj** place, bool withHidden,
                       const std::function<bool(Obj** match, int32_t which)>& visit, int32_t limit) {
  int32_t seen = 0;
  EachMatch(s, node, place, withHidden, visit, limit, seen);
}
