// The rationalizing step of the Rationalize command.
#include "algebra/rationalize.h"

#include <vector>

#include "algebra/equiv.h"
#include "algebra/expand.h"
#include "algebra/sign_safety.h"
#include "algebra/simplify.h"
#include "core/memory.h"
#include "expr/constructors.h"
#include "expr/obj.h"
#include "expr/predef.h"
#include "expr/tree_ops.h"

namespace {

// Simplifying twice may keep changing the denominator; the retries stop here.
constexpr int32_t kMaxRetries = 8;

bool Is(Obj** e, uint8_t kind) { return e != nullptr && (*e)->type == kind; }

bool HasRootChild(Obj** e) {
  if ((*e)->count < 2) return false;
  for (int32_t i = FirstSubObj(e); i < (*e)->count; ++i) {
    if (Is(SubObj(e, i), '%')) return true;
  }
  return false;
}

// A term of a sum that changes sign in the conjugate.
bool HoldsSquareRoot(Obj** t) {
  if (t == nullptr) return false;
  if (Is(t, '%') || HasRootChild(t)) return true;
  if (Is(t, '-') && (*t)->count >= 1 && SubObj(t, 0)) {
    Obj** u = SubObj(t, 0);
    return Is(u, '%') || HasRootChild(u);
  }
  return false;
}

bool IsNegatedRoot(Obj** d) { return Is(d, '-') && (*d)->count >= 1 && Is(SubObj(d, 0), '%'); }

// The radicands of the square roots in e, outer before inner and left before right. The walk
// keeps its own list, so a tree of any depth is looked through.
void Radicands(Obj** e, std::vector<Obj**>& out) {
  std::vector<Obj**> pending{e};
  while (!pending.empty()) {
    Obj** node = pending.back();
    pending.pop_back();
    if (node == nullptr) continue;
    if (Is(node, '%') && (*node)->count >= 1 && SubObj(node, 0)) out.push_back(SubObj(node, 0));
    for (int32_t i = (*node)->count - 1; i >= FirstSubObj(node); --i) pending.push_back(SubObj(node, i));
  }
}

// n c / (d c), the denominator multiplied out and simplified. The roots below the line are the
// source's, which has a value only where their radicands are at least 0; there (sqrt u)^2 is u,
// which an expression of its own could not assume.
Obj** Times(Obj** n, Obj** d, Obj** c) {
  ObjHolder cHeld(c);
  Obj** top = nTimes(DupObj(n), DupObj(c));
  ObjHolder topHeld(top);
  std::vector<Obj**> found, radicands;
  Radicands(d, found);
  // Each as the simplifier meets it (x + 1 in the order it gives a sum).
  std::vector<ObjHolder> simplified;
  for (Obj** r : found) {
    simplified.emplace_back(Simplify(DupObj(r)));
    radicands.push_back(simplified.back().get());
  }
  RadicandsOfSource scope(radicands);
  ObjHolder below(Simplify(Expand(nTimes(DupObj(d), cHeld.release()))));
  return nDiv(topHeld.release(), below.release());
}

Obj** Step(Obj** e, int32_t retries) {
  oCheckStack();
  ObjHolder held(e);
  if (!Is(e, '/') || (*e)->count < 2 || !SubObj(e, 0) || !SubObj(e, 1)) return held.release();
  Obj** n = SubObj(e, 0);
  Obj** d = SubObj(e, 1);
  if (IsI(d)) return held.release();
  if (Is(d, '+')) {
    int32_t count = (*d)->count;
    // When every term holds a root, negating them all would give -D, whose product with D keeps
    // the roots: the first term keeps its sign and the others change theirs.
    bool allRoots = true;
    for (int32_t k = 0; k < count; ++k) allRoots = allRoots && HoldsSquareRoot(SubObj(d, k));
    ObjHolder conj(NewNary('+', count));
    for (int32_t k = 0; k < count; ++k) {
      Obj** t = SubObj(d, k);
      Obj** c;
      if (!HoldsSquareRoot(t) || (allRoots && k == 0)) c = DupObj(t);
      else if (Is(t, '-') && (*t)->count >= 1) c = DupObj(SubObj(t, 0));  // -(-u) is u
      else c = nNegate(DupObj(t));
      SetObj(conj.get(), k, c);
    }
    return Times(n, d, conj.release());
  }
  if (Is(d, '%') || IsNegatedRoot(d)) return Times(n, d, DupObj(d));
  if (Is(d, '*') || Is(d, '-')) {
    ObjHolder d2(SimpOne(SimpOne(DupObj(d))));
    if (!IsSameThing(d2.get(), d) && retries > 0) {
      Obj** n2 = SimpOne(SimpOne(DupObj(n)));
      return Step(nDiv(n2, d2.release()), retries - 1);
    }
    // No progress: a product's square roots are multiplied in above and below.
    if (Is(d, '*')) {
      std::vector<Obj**> roots;
      for (int32_t i = 0; i < (*d)->count; ++i) {
        if (Is(SubObj(d, i), '%')) roots.push_back(SubObj(d, i));
      }
      if (!roots.empty()) {
        Obj** c = DupObj(roots[0]);
        if (roots.size() > 1) {
          ObjHolder first(c);
          c = NewNary('*', static_cast<int32_t>(roots.size()));
          SetObj(c, 0, first.release());
          for (size_t i = 1; i < roots.size(); ++i) SetObj(c, static_cast<int32_t>(i), DupObj(roots[i]));
        }
        return Times(n, d, c);
      }
    }
  }
  return held.release();
}

}  // namespace

Obj** MultiplyByOne(Obj** e) { return Step(e, kMaxRetries); }
