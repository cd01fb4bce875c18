// Step functions of the macro manipulations.
#include "algebra/macro_steps.h"

#include "algebra/polynomial.h"
#include "algebra/simplify.h"
#include "core/effects.h"
#include "core/errors.h"
#include "expr/constructors.h"
#include "expr/leaves.h"
#include "expr/obj.h"
#include "expr/tree_ops.h"

oFactorPairState& FactorPairState() {
  static oFactorPairState state;
  return state;
}

oCompleteSquareState& CompleteSquareState() {
  static oCompleteSquareState state;
  return state;
}

int32_t NextPairDivisor(int32_t n, int32_t d) {
  if (n <= 0 || d <= 0) return 0;
  // d = n / k for the k found so far; the next pair has the next k that divides n.
  int32_t k = n / d + 1;
  for (; static_cast<int64_t>(k) * k <= n; ++k) {
    if ((k & 4095) == 0) oTakeABreath();
    if (n % k == 0) return n / k;
  }
  return 0;
}

Obj** FactorPairs(Obj** part) {
  ObjHolder hold(part);
  oFactorPairState& st = FactorPairState();
  int32_t n = 0;
  {
    ObjHolder value(Simplify(DupObj(part)));
    n = GetInt(value.get());
  }
  if (st.now == 1 && n != st.numLast) st.now = n;
  int32_t d = st.now;
  if (d == 0) d = 1;
  Obj** quotient = Simplify(nDiv(hold.release(), NewInt(d)));
  Obj** result = nTimes(NewInt(d), quotient);
  int32_t next = NextPairDivisor(n, d);
  if (next > 0 && next < d) {
    st.now = next;
    st.foundIt = 1;
  } else {
    st.foundIt = 0;
    st.now = 1;
    st.numLast = n;
  }
  return result;
}

namespace {

// c, b, a of a quadratic side; false when the side is no polynomial of degree 2.
bool Quadratic(Obj** side, Obj*** c, Obj*** b, Obj*** a) {
  ObjHolder p(FormPoly(Simplify(DupObj(side))));
  Obj** form = p.get();
  if (!form || (*form)->count != 3) oError(kErrNotQuadratic);
  Obj** slots[3];
  for (int32_t i = 0; i < 3; ++i) {
    Obj** s = SubObj(form, i);
    if (!s || (*s)->count < 1 || !SubObj(s, 0)) oError(kErrNotQuadratic);
    slots[i] = DupObj(SubObj(s, 0));
  }
  *c = slots[0];
  *b = slots[1];
  *a = slots[2];
  return true;
}

// (b / (2 a))^2 a
Obj** SquareTerm(Obj** b, Obj** a) { return nTimes(nSquare(nDiv(DupObj(b), nTimes(nTwo(), DupObj(a)))), DupObj(a)); }

}  // namespace

Obj** CompleteSquare(Obj** part) {
  ObjHolder hold(part);
  oCompleteSquareState& st = CompleteSquareState();
  st.done = 0;
  st.onLeft = 1;
  if ((*part)->type != '=' || (*part)->count < 2) return hold.release();
  Obj** l = SubObj(part, 0);
  Obj** r = SubObj(part, 1);
  PolynomialVarGuard guard;
  Obj **c = nullptr, **b = nullptr, **a = nullptr;
  if (ChoosePolynomialVar(r) && IsPoly(r)) {
    Quadratic(r, &c, &b, &a);
    ObjHolder hc(c), hb(b), ha(a);
    Obj** left = nPlus(nMinus(DupObj(l), DupObj(c)), SquareTerm(b, a));
    Obj** right = nPlus(Simplify(nMinus(DupObj(r), DupObj(c))), SquareTerm(b, a));
    st.done = 1;
    return nEqual(left, right);
  }
  if (!ChoosePolynomialVar(l) || !IsPoly(l)) return hold.release();
  Quadratic(l, &c, &b, &a);
  ObjHolder hc(c), hb(b), ha(a);
  Obj** left = nPlus(Simplify(nMinus(DupObj(l), DupObj(c))), SquareTerm(b, a));
  Obj** right = nPlus(nMinus(DupObj(r), DupObj(c)), SquareTerm(b, a));
  st.done = 1;
  st.onLeft = 0;
  return nEqual(left, right);
}
