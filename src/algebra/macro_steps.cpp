// Step functions of the macro manipulations.
#include "algebra/macro_steps.h"

#include <vector>

#include "algebra/definitions.h"
#include "algebra/encode_one.h"
#include "algebra/equiv.h"
#include "algebra/expand.h"
#include "algebra/list_builtins.h"
#include "algebra/polynomial.h"
#include "algebra/simplify.h"
#include "core/effects.h"
#include "core/errors.h"
#include "core/memory.h"
#include "core/messages.h"
#include "expr/constructors.h"
#include "expr/error_obj.h"
#include "expr/kinds.h"
#include "expr/leaves.h"
#include "expr/obj.h"
#include "expr/predef.h"
#include "expr/tree_ops.h"
#include "expr/variables.h"

namespace {
constexpr int32_t kPredefNewton = 169;  // Newton's method over [function, seed, steps]
constexpr const char* kLHopitalName = "LHRVar";
}  // namespace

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

// The distinct variables of e, in the order met.
void CollectVariables(Obj** e, std::vector<Obj**>* found) {
  oCheckStack();
  if (e == nullptr) return;
  if ((*e)->type == oKind::VarRef) {
    for (Obj** v : *found)
      if (Equivalent(v, e)) return;
    found->push_back(e);
    return;
  }
  if (IsLeaf(e)) return;
  for (int32_t i = FirstSubObj(e); i < (*e)->count; ++i) CollectVariables(SubObj(e, i), found);
}

bool DegreeTwo(Obj** side) {
  if (!IsPoly(side)) return false;
  ObjHolder p(FormPoly(Simplify(DupObj(side))));
  return p.get() != nullptr && (*p.get())->count == 3;
}

// side is a polynomial of degree 2 in one of its variables, which becomes the polynomial
// variable: the one the polynomial code chooses when it serves, else the first that does (in
// x^2 + k x + 1 the first term met may be k x, linear in k).
bool IsQuadraticSide(Obj** side) {
  if (!ChoosePolynomialVar(side)) return false;
  if (DegreeTwo(side)) return true;
  std::vector<Obj**> vars;
  CollectVariables(side, &vars);
  for (Obj** v : vars) {
    ResetPolynomialVar();
    PolynomialVar = DupObj(v);
    if (DegreeTwo(side)) return true;
  }
  ResetPolynomialVar();
  return false;
}

// The first variable of side, other than the one the side would be a quadratic in, that keeps
// it from being one: with every other variable put to a number, side is of degree 2 in that
// variable. A variable's value may depend on another variable, so a polynomial in x takes only
// numbers and constants as coefficients; the user is told which letter to declare a constant.
// Null when no such variable is found.
Obj** VariableCoefficient(Obj** side) {
  std::vector<Obj**> vars;
  CollectVariables(side, &vars);
  if (vars.size() < 2) return nullptr;
  for (Obj** v : vars) {
    Obj** first = nullptr;
    ObjHolder trial(DupObj(side));
    int32_t n = 0;
    for (Obj** w : vars) {
      if (w == v) continue;
      if (first == nullptr) first = w;
      // Numbers unlikely to cancel a term: 7/3, 11/5, 13/7, ...
      static const int32_t kTops[] = {7, 11, 13, 17, 19, 23, 29};
      const int32_t top = kTops[n % 7], bottom = 3 + 2 * (n % 7);
      ++n;
      ObjHolder value(nDiv(NewInt(top), NewInt(bottom)));
      trial.reset(SubstAll(trial.release(), w, value.get()));
    }
    ResetPolynomialVar();
    PolynomialVar = DupObj(v);
    const bool quadratic = DegreeTwo(trial.get());
    ResetPolynomialVar();
    if (quadratic) return first;
  }
  return nullptr;
}

bool IsZeroTerm(Obj** e) {
  ObjHolder zero(nZero());
  return Equivalent(e, zero.get());
}

// side - c, or side itself when c is 0.
Obj** WithoutConstant(Obj** side, Obj** c) { return IsZeroTerm(c) ? DupObj(side) : nMinus(DupObj(side), DupObj(c)); }

// b^2 / (4 a), simplified: the constant that makes a x^2 + b x a times a square.
Obj** SquareTerm(Obj** b, Obj** a) { return Simplify(nDiv(nSquare(DupObj(b)), nTimes(NewInt(4), DupObj(a)))); }

// A quadratic expression a x^2 + b x + c written as a (x + b/(2a))^2 + (c - b^2/(4a)), the same
// polynomial with its square completed; what is no quadratic raises kErrNotQuadratic. Consumes
// part.
Obj** SquareOfQuadratic(Obj** part) {
  ObjHolder hold(part);
  PolynomialVarGuard guard;
  if (!IsQuadraticSide(part)) {
    if (Obj** letter = VariableCoefficient(part)) ErrorNObj(kErrVariableCoefficient, letter);
    oError(kErrNotQuadratic);
  }
  ObjHolder x(DupObj(PolynomialVar));
  Obj **c = nullptr, **b = nullptr, **a = nullptr;
  Quadratic(part, &c, &b, &a);
  ObjHolder hc(c), hb(b), ha(Simplify(a));
  a = ha.get();
  if (IsZeroTerm(b)) oError(kErrNoSquareToComplete);
  ObjHolder shift(Simplify(nDiv(DupObj(b), nTimes(NewInt(2), DupObj(a)))));
  ObjHolder rest(Simplify(nMinus(DupObj(c), SquareTerm(b, a))));
  Obj** square = nPower(Simplify(nPlus(x.release(), shift.release())), NewInt(2));
  ObjHolder one(NewInt(1)), minusOne(NewInt(-1));
  if (Equivalent(a, minusOne.get()))
    square = nNegate(square);
  else if (!Equivalent(a, one.get()))
    square = nTimes(ha.release(), square);
  Obj** result = IsZeroTerm(rest.get()) ? square : nPlus(square, rest.release());
  CompleteSquareState().done = 1;
  CompleteSquareState().bare = 1;
  return result;
}

}  // namespace

Obj** CompleteSquare(Obj** part) {
  ObjHolder hold(part);
  oCompleteSquareState& st = CompleteSquareState();
  st.done = 0;
  st.onLeft = 1;
  st.bare = 0;
  if ((*part)->type != oKind::Equal || (*part)->count < 2) return SquareOfQuadratic(hold.release());
  Obj** l = SubObj(part, 0);
  Obj** r = SubObj(part, 1);
  PolynomialVarGuard guard;
  // The right side when it is a quadratic, else the left.
  const bool quadraticRight = IsQuadraticSide(r);
  if (!quadraticRight && !IsQuadraticSide(l)) {
    for (Obj** side : {r, l})
      if (Obj** letter = VariableCoefficient(side)) ErrorNObj(kErrVariableCoefficient, letter);
    oError(kErrNotQuadratic);
  }
  Obj** quadratic = quadraticRight ? r : l;
  Obj** other = quadraticRight ? l : r;
  Obj **c = nullptr, **b = nullptr, **a = nullptr;
  Quadratic(quadratic, &c, &b, &a);
  ObjHolder hc(c), hb(b), ha(a);
  // a x^2 + c is a square plus a constant already: there is no first-degree term to absorb.
  if (IsZeroTerm(b)) oError(kErrNoSquareToComplete);
  // Both sides less c plus b^2/(4a): the quadratic side becomes a x^2 + b x + b^2/(4a).
  Obj** q = SquareTerm(b, a);
  ObjHolder hq(q);
  Obj** squareSide = Simplify(nPlus(Simplify(WithoutConstant(quadratic, c)), DupObj(q)));
  Obj** otherSide = nPlus(WithoutConstant(other, c), DupObj(q));
  st.done = 1;
  st.onLeft = quadraticRight ? 1 : 0;
  return quadraticRight ? nEqual(otherSide, squareSide) : nEqual(squareSide, otherSide);
}

// ---- solving ----

int32_t& WhichFactorNow() {
  static int32_t which = 0;
  return which;
}

Obj** SolveForEachFactor(Obj** part) {
  ObjHolder hold(part);
  // The macro may hand the whole factored equation (factored side = 0): its left side counts.
  Obj** f = part;
  if ((*f)->type == '=' && (*f)->count >= 2) f = SubObj(f, 0);
  if ((*f)->type == '-' && (*f)->count == 1) f = SubObj(f, 0);
  // A side that did not factor is its own single factor.
  if ((*f)->type != '*') return nEqual(DupObj(f), nZero());
  const int32_t k = WhichFactorNow();
  if (k < 0 || k >= (*f)->count || !SubObj(f, k)) return hold.release();
  return nEqual(DupObj(SubObj(f, k)), nZero());
}

Obj** SolveByNewton(Obj** part) {
  ObjHolder hold(part);
  Obj** v = GetAVariable(part, nullptr, nullptr, 2, false);
  if (!v) v = GetAVariable(part, nullptr, nullptr, 1, false);
  if (!v || (*part)->type != '=' || (*part)->count < 2) return hold.release();
  Obj** call = nFcall(kPredefNewton, nList(DupObj(SubObj(part, 0)), NewSym("NewtonSeed"), NewInt(20)));
  return nEqual(nIndex(DupObj(v), nZero()), call);
}

// ---- limits ----

namespace {

constexpr int32_t kLimitVariable = 0, kLimitPoint = 1, kLimitExpression = 2;

bool IsLimit(Obj** e) { return e && (*e)->type == 'l' && (*e)->count >= 3; }

// side with x replaced by the point, simplified, expanded and simplified again.
Obj** AtPoint(Obj** side, Obj** x, Obj** point) {
  Obj** e = DupObj(side);
  if (x) e = SubstAll(e, x, point);
  return Simplify(Expand(Simplify(e)));
}

bool EquivalentToZero(Obj** e) {
  ObjHolder zero(nZero());
  return Equivalent(e, zero.get());
}

// A part without a value at the point: the placeholder a conditional or 0/0 leaves.
bool HoldsNoValue(Obj** e) {
  oCheckStack();
  if (e == nullptr || IsUnk(e)) return true;
  for (int32_t i = FirstSubObj(e); i < (*e)->count; ++i)
    if (SubObj(e, i) && HoldsNoValue(SubObj(e, i))) return true;
  return false;
}

}  // namespace

Obj** LimitViaFactor(Obj** part) {
  if (!IsLimit(part)) {
    oErrorDialog(kErrNotALimit);
    return part;
  }
  ObjHolder hold(part);
  return SubstAll(DupObj(SubObj(part, kLimitExpression)), SubObj(part, kLimitVariable), SubObj(part, kLimitPoint));
}

bool LimitViaSubIfOK(Obj** limit) {
  if (!IsLimit(limit)) return false;
  Obj** q = SubObj(limit, kLimitExpression);
  if ((*q)->type != '/' || (*q)->count < 2) return false;
  Obj** x = GetIndepVariable(q);
  Obj** point = SubObj(limit, kLimitPoint);
  ObjHolder n(AtPoint(SubObj(q, 0), x, point));
  ObjHolder d(AtPoint(SubObj(q, 1), x, point));
  if (HoldsNoValue(n.get()) || HoldsNoValue(d.get())) return false;
  if (EquivalentToZero(d.get())) return false;
  if (IsInf(n.get()) && IsInf(d.get())) return false;
  if (!EquivalentToZero(n.get())) return true;
  return !IsInf(d.get());
}

Obj** LimitViaLHopital(Obj** part) {
  ObjHolder hold(part);
  if (!IsLimit(part)) return hold.release();
  Obj** q = SubObj(part, kLimitExpression);
  if ((*q)->type != '/' || (*q)->count < 2) return hold.release();
  Obj** found = GetIndepVariable(q);
  if (!found) return hold.release();
  ObjHolder x(DupObj(found));
  Obj** theory = TheTheory ? TheTheory : MainTheory;
  {
    ObjHolder name(NewSym(kLHopitalName));
    if (!IsKnowable(name.get()) && theory) {
      Declare(kLHopitalName, 2, theory);
      CheckReCompile();
      SetTheory(theory);
    }
  }
  ObjHolder work(NewSym(kLHopitalName));
  EncodeOneObj(work.get());
  Obj** point = SubObj(part, kLimitPoint);
  {
    ObjHolder n(AtPoint(SubObj(q, 0), x.get(), point));
    ObjHolder d(AtPoint(SubObj(q, 1), x.get(), point));
    const bool zeros = EquivalentToZero(n.get()) && EquivalentToZero(d.get());
    const bool infinities = IsInf(n.get()) && IsInf(d.get());
    if (!zeros && !infinities) return hold.release();
  }
  // The derivative in the working name, which is a variable whatever x was declared as.
  auto derivative = [&](Obj** side) {
    Obj** e = SubstAll(DupObj(side), x.get(), work.get());
    Obj** op = NewUn('p', DupObj(work.get()));
    SetDerivVariant(op, 'p');
    Obj** dx = Simplify(Expand(Simplify(nTimes(op, e))));
    return SubstAll(dx, work.get(), x.get());
  };
  ObjHolder top(derivative(SubObj(q, 0)));
  ObjHolder bottom(derivative(SubObj(q, 1)));
  Obj** result = DupObj(part);
  SetObj(result, kLimitExpression, nDiv(top.release(), bottom.release()));
  return result;
}
