// Polynomials in one chosen variable and their coefficient form.
#include "algebra/polynomial.h"

#include <cmath>

#include "algebra/algebra_hooks.h"
#include "algebra/classes.h"
#include "algebra/equiv.h"
#include "algebra/expand.h"
#include "algebra/simplify.h"
#include "core/errors.h"
#include "core/memory.h"
#include "expr/constructors.h"
#include "expr/kinds.h"
#include "expr/leaves.h"
#include "expr/predef.h"
#include "expr/tree_ops.h"

// Keeps a polynomial as a '+' node whose child k is a slot, the product of a coefficient and the
// variable to the power k, so a child's index is its degree. FormPoly builds this form by
// splitting terms and collecting equal orders. AddPoly, MultPoly, NegPoly, DerivPoly and
// DividePoly compute on it, and CleanupPoly turns it back into an ordinary sum. They share the
// global PolynomialVar, so the variable has to stay the same from building a form to cleaning it
// up.
Obj** PolynomialVar = nullptr;
uint8_t hasrightvar = 0;

namespace {

// Powers of the variable above this count as part of a coefficient.
constexpr int32_t kMaxPolyDegree = 999;
// Real coefficients that cancel to within this share of the magnitudes added are zero.
constexpr double kCancelTolerance = 1e-14;

bool Is(Obj** e, uint8_t kind) { return e != nullptr && (*e)->type == kind; }

bool ConstantIn(Obj** e) {
  return CallAlgebraHook(AlgebraHooks().IsConstant, "IsConstant", e, PolynomialVar);
}

bool IsVar(Obj** e) { return PolynomialVar != nullptr && e != nullptr && Equivalent(e, PolynomialVar); }

// Without a chosen variable the power's base is 1, which lets FormPoly still build a slot for a
// wholly constant expression.
Obj** VarCopy() { return PolynomialVar ? DupObj(PolynomialVar) : nOne(); }

Obj** Coef(Obj** form, int32_t k) { return SubObj(SubObj(form, k), 0); }

// The slot (coefficient, variable^k); takes coef.
Obj** MakeSlot(Obj** coef, int32_t k) {
  ObjHolder c(coef);
  ObjHolder var(VarCopy());  // copying may be cancelled: nothing else is made before it
  ObjHolder power(nPower(var.release(), NewInt(k)));
  return nTimes(c.release(), power.release());
}

// Stores a copy, so c stays with its owner. The old PolynomialVar is not disposed here; Visit
// calls this only while it is null.
bool Accept(Obj** c) {
  if (c == nullptr) return false;
  uint8_t k = (*c)->type;
  if (k == oKind::Integer || k == oKind::Real || k == oKind::NumberText) return false;
  if (PredefID(c) != 0) return false;
  if (GetClass(c) > kClassVariable) return false;
  PolynomialVar = DupObj(c);
  return true;
}

// Finds the variable in one term: signs and denominators are stripped, and a power offers its base
// only if the exponent is an integer. Stops as soon as a variable is set.
bool Visit(Obj** t) {
  oCheckStack();
  if (PolynomialVar != nullptr) return true;
  while (t != nullptr && (Is(t, '-') || Is(t, '/')) && (*t)->count >= 1) t = SubObj(t, 0);
  if (t == nullptr) return false;
  if (Is(t, '*')) {
    int32_t m = 0;
    while (m < (*t)->count && GetClass(SubObj(t, m)) <= kClassMatrix) ++m;
    // Scans backwards from the last factor before the first one above kClassMatrix, so a*x gives x
    // rather than a.
    for (int32_t i = m - 1; i >= 0; --i) {
      if (Visit(SubObj(t, i))) return true;
    }
    return false;
  }
  if (Is(t, '-') && (*t)->count >= 1) t = SubObj(t, 0);
  if (Is(t, '^') && (*t)->count >= 2) {
    Obj** e = SubObj(t, 1);
    if (Is(e, 'n')) EncodeNum(e);
    return IsInteger(e) && Accept(SubObj(t, 0));
  }
  return Accept(t);
}

// The order of a term in the variable.
int32_t OrderOf(Obj** t) {
  oCheckStack();
  if (t == nullptr) return 0;
  switch (static_cast<oKind>((*t)->type)) {
    case oKind::Product:
      for (int32_t i = 0; i < (*t)->count; ++i) {
        Obj** f = SubObj(t, i);
        // A power behind a factor of a class above kClassMatrix is not pulled out; the term then
        // counts as order 0 and stays whole in the coefficient.
        if (GetClass(f) > kClassMatrix) return 0;
        if (int32_t o = OrderOf(f); o > 0) return o;
      }
      return 0;
    case oKind::Negate:
    case oKind::Quotient:
      return (*t)->count >= 1 ? OrderOf(SubObj(t, 0)) : 0;
    case oKind::Power:
      if ((*t)->count >= 2 && IsVar(SubObj(t, 0)) && IsInt(SubObj(t, 1))) {
        int32_t k = GetInt(SubObj(t, 1));
        // x^999 has order 999, while x^1000 gives 0 and so goes into the constant coefficient.
        return k <= kMaxPolyDegree ? k : 0;
      }
      break;
    default:
      break;
  }
  return IsVar(t) ? 1 : 0;
}

// Splits a term (consumed) into its coefficient and its order.
int32_t Split(Obj** t, Obj*** coef) {
  oCheckStack();
  ObjHolder held(t);
  int32_t order = OrderOf(t);
  // Order 0 means no usable power was found, so the whole term is the coefficient.
  if (order == 0) {
    *coef = held.release();
    return 0;
  }
  switch (static_cast<oKind>((*t)->type)) {
    case oKind::Product:
      for (int32_t i = 0; i < (*t)->count; ++i) {
        // Only the factor carrying the variable is replaced, by its own coefficient and in the
        // same place: 3*x^2 becomes 3*1 with order 2, and the sequence of the other factors is
        // kept.
        if (OrderOf(SubObj(t, i)) > 0) {
          Obj** c = nullptr;
          Split(TakeObj(t, i), &c);
          SetObj(t, i, c);
          break;
        }
      }
      *coef = held.release();
      return order;
    case oKind::Negate:
    case oKind::Quotient: {
      Obj** c = nullptr;
      Split(TakeObj(t, 0), &c);
      SetObj(t, 0, c);
      *coef = held.release();
      return order;
    }
    // Reached by the bare variable or its power, whose coefficient is 1.
    default:
      *coef = nOne();
      return order;
  }
}

// Takes c and adds it to the coefficient of degree k; p stays the caller's. Missing slots up to k
// are first filled with zeros, which keeps index and exponent equal.
void AddToTerm(Obj** p, Obj** c, int32_t k) {
  ObjHolder held(c);
  while ((*p)->count <= k) InsertObj(p, (*p)->count, MakeSlot(nZero(), (*p)->count));
  Obj** slot = SubObj(p, k);
  if (IsZero(SubObj(slot, 0))) {
    SetObj(slot, 0, held.release());
  } else if (!IsZero(c)) {
    Obj** old = TakeObj(slot, 0);
    Obj** sum = nPlus(old, held.release());
    // With AutoSimplifyMode on, the sum is stored as nPlus built it, so a coefficient may be zero
    // in value without being a literal zero.
    if (!AutoSimplifyMode) sum = Simplify(Simplify(sum));
    SetObj(slot, 0, sum);
  }
}

// A numeric literal, or its negation, and its magnitude.
bool NumericCoef(Obj** c, double* magnitude) {
  Obj** n = Is(c, '-') && (*c)->count >= 1 ? SubObj(c, 0) : c;
  if (!Is(n, 'i') && !Is(n, 'r')) return false;
  *magnitude = std::fabs(GetReal(c));
  return true;
}

// The tolerance applies to numeric literals alone; a symbolic coefficient is negligible only if
// IsZero accepts it.
bool Negligible(Obj** c, double tolerance) {
  double m = 0;
  return IsZero(c) || (NumericCoef(c, &m) && m <= tolerance);
}

}  // namespace

// ---- The variable ---------------------------------------------------------------------------

void SavePolynomialVar(Obj*** saved) {
  *saved = PolynomialVar;
  // Ownership has moved to the caller. Without the null, the next ChoosePolynomialVar would
  // dispose the saved variable.
  PolynomialVar = nullptr;
}

// Takes ownership of saved and disposes whatever variable was chosen in between.
void RestorePolynomialVar(Obj** saved) {
  DisposeObjQuiet(PolynomialVar);
  PolynomialVar = saved;
}

void ResetPolynomialVar() {
  DisposeObjQuiet(PolynomialVar);
  PolynomialVar = nullptr;
}

PolynomialVarGuard::~PolynomialVarGuard() { RestorePolynomialVar(saved_); }

// Drops the previous choice even when no new variable is found. In a sum the first term that
// offers one decides.
bool ChoosePolynomialVar(Obj** x) {
  ResetPolynomialVar();
  for (int32_t k = 0; k < 2 && Is(x, '-') && (*x)->count >= 1; ++k) x = SubObj(x, 0);
  if (x == nullptr) return false;
  if (Is(x, '+')) {
    for (int32_t i = 0; i < (*x)->count && PolynomialVar == nullptr; ++i) Visit(SubObj(x, i));
  } else {
    Visit(x);
  }
  return PolynomialVar != nullptr;
}

// ---- Tests ----------------------------------------------------------------------------------

bool IsMonomial(Obj** x) {
  oCheckStack();
  if (x == nullptr) return false;
  // Constants pass without touching hasrightvar, so the flag records whether the variable itself
  // was met.
  if (ConstantIn(x)) return true;
  switch (static_cast<oKind>((*x)->type)) {
    case oKind::Product: {
      // The variable's power is taken out of the factors before the first one that does not
      // commute with it (an operator, a function): the coefficient form puts it back there
      // (OrderOf and CleanupPoly). From that factor on, a factor holding the variable makes
      // the product no monomial: read as one, its variable would be taken for part of a
      // constant coefficient.
      bool commuting = true;
      for (int32_t i = 0; i < (*x)->count; ++i) {
        Obj** f = SubObj(x, i);
        if (commuting && GetClass(f) > kClassMatrix) commuting = false;
        if (commuting ? !IsMonomial(f) : !ConstantIn(f)) return false;
      }
      return true;
    }
    case oKind::Negate:
      return (*x)->count >= 1 && IsMonomial(SubObj(x, 0));
    case oKind::Quotient:
      // The variable may stand only in the numerator: x/a passes, a/x does not.
      return (*x)->count >= 2 && IsMonomial(SubObj(x, 0)) && ConstantIn(SubObj(x, 1));
    case oKind::Power:
      if ((*x)->count >= 2 && IsVar(SubObj(x, 0)) && IsInt(SubObj(x, 1))) {
        hasrightvar = 1;
        return true;
      }
      return false;
    case oKind::VarRef:
    case oKind::Subscript:
      if (IsVar(x)) {
        hasrightvar = 1;
        return true;
      }
      return false;
    default:
      return false;
  }
}

// A single term must contain the variable, but a sum of constants alone also passes; hasrightvar
// then stays 0 and tells the two cases apart.
bool IsPoly(Obj** x) {
  hasrightvar = 0;
  if (x == nullptr) return false;
  if (Is(x, '+')) {
    for (int32_t i = 0; i < (*x)->count; ++i) {
      if (!IsMonomial(SubObj(x, i))) return false;
    }
    return true;
  }
  return IsMonomial(x) && hasrightvar;
}

bool ChoosePolyVarExpanded(Obj** x, bool* written) {
  auto aName = [] {
    return PolynomialVar != nullptr &&
           ((*PolynomialVar)->type == oKind::VarRef || (*PolynomialVar)->type == oKind::Subscript);
  };
  *written = ChoosePolynomialVar(x) && aName() && IsPoly(x);
  if (*written) return true;
  // An expansion that fails (too large, declined) only means the form is not recognised.
  bool poly = false;
  // Works on an expanded copy, so x is unchanged. On success PolynomialVar fits the expansion, not
  // necessarily x as written, which is why written is reported separately.
  const int16_t err = oCatchError([&] {
    ObjHolder expanded(Expand(DupObj(x)));
    poly = ChoosePolynomialVar(expanded.get()) && aName() && IsPoly(expanded.get());
  });
  if (err) {
    oDropError();
    // An error may come after a variable was chosen, so it is cleared here. A plain false result
    // can still leave one set.
    ResetPolynomialVar();
    return false;
  }
  return poly;
}

// ---- The coefficient form --------------------------------------------------------------------

Obj** FormPoly(Obj** x) {
  // Consumes x. A lone term is wrapped in a sum so that one loop serves both cases.
  ObjHolder sum(Is(x, '+') ? x : NewUn('+', x));
  if (PolynomialVar == nullptr) ChoosePolynomialVar(sum.get());
  if (PolynomialVar == nullptr) {
    Obj** whole = Simplify(SmoothObj(sum.release()));
    return NewUn('+', MakeSlot(whole, 0));
  }
  // Starting with a zero constant slot gives at least one slot. For 3*x^2 + 5 the coefficients end
  // up as 5, 0 and 3*1, by ascending degree.
  ObjHolder form(NewUn('+', MakeSlot(nZero(), 0)));
  for (int32_t i = 0; i < (*sum)->count; ++i) {
    Obj** t = TakeObj(sum.get(), i);
    if (t == nullptr) continue;
    Obj** c = nullptr;
    int32_t order = Split(t, &c);
    AddToTerm(form.get(), c, order);
  }
  return form.release();
}

// Consumes both forms and adds q into p. If everything cancels, the result is a sum with no slots,
// which callers must expect.
Obj** AddPoly(Obj** p, Obj** q) {
  ObjHolder sum(p), added(q);
  double magnitude = 0;
  for (int32_t j = 0; j < (*q)->count; ++j) {
    Obj** c = Coef(q, j);
    double m = 0;
    if (NumericCoef(c, &m)) magnitude += m;
    AddToTerm(p, DupObj(c), j);
  }
  // Scales with the numeric coefficients of q. Adding -0.3 to 0.30000000000000004 leaves about
  // 5.6e-17, below the tolerance of 3e-15, so a leading term like that is dropped.
  double tolerance = magnitude * kCancelTolerance;
  // Leading coefficients that cancel are dropped. One stored unsimplified (automatic
  // simplification on) is judged by its simplified value, so that a cancelled leading term
  // never stays to stall a division.
  while ((*p)->count > 0) {
    Obj** c = Coef(p, (*p)->count - 1);
    bool drop = Negligible(c, tolerance);
    if (!drop && AutoSimplifyMode && (*c)->count > 0) {
      ObjHolder value(Simplify(Simplify(DupObj(c))));
      drop = Negligible(value.get(), tolerance);
    }
    if (!drop) break;
    DeleteObj(p, (*p)->count - 1, (*p)->count);
  }
  return sum.release();
}

// Consumes both forms and adds each product of non-zero coefficients at degree i + j. Coefficients
// 2, 1 times 3, 1 give 6, 3 + 2 and 1, which is (x + 2)(x + 3). Factors of p stay on the left.
Obj** MultPoly(Obj** p, Obj** q) {
  ObjHolder a(p), b(q);
  ObjHolder form(NewUn('+', MakeSlot(nZero(), 0)));
  for (int32_t i = 0; i < (*p)->count; ++i) {
    if (IsZero(Coef(p, i))) continue;
    for (int32_t j = 0; j < (*q)->count; ++j) {
      if (IsZero(Coef(q, j))) continue;
      // Held so that the first copy is released if making the second one is interrupted.
      ObjHolder left(DupObj(Coef(p, i)));
      Obj** right = DupObj(Coef(q, j));
      AddToTerm(form.get(), nTimes(left.release(), right), i + j);
    }
  }
  return form.release();
}

// Negates in place and returns the same p.
Obj** NegPoly(Obj** p) {
  for (int32_t k = 0; k < (*p)->count; ++k) {
    Obj** slot = SubObj(p, k);
    SetObj(slot, 0, SmoothObj(nNegate(TakeObj(slot, 0))));
  }
  return p;
}

Obj** DerivPoly(Obj** p) {
  ObjHolder held(p);
  int32_t n = (*p)->count;
  // Ascending k matters: each step overwrites slot k - 1 after it was read. Coefficients 5, 0, 3
  // become 0, 6 and a leftover 3.
  for (int32_t k = 1; k < n; ++k) {
    Obj** c = DupObj(Coef(p, k));
    SetObj(SubObj(p, k - 1), 0, Simplify(nTimes(NewInt(k), c)));
  }
  // Removes the leftover top slot; a constant thus becomes an empty sum.
  if (n > 0) DeleteObj(p, n - 1, n);
  return held.release();
}

// Long division that consumes n and d and hands both results to the caller. For x^2 + 5x + 6 by x
// + 2 the steps give x and then 3, with an empty remainder.
void DividePoly(Obj** n, Obj** d, Obj*** quotient, Obj*** remainder) {
  ObjHolder num(n), den(d);
  *quotient = *remainder = nullptr;
  if (PolynomialVar == nullptr) {
    *quotient = NewNary('+', 0);
    *remainder = num.release();
    return;
  }
  int32_t limit = 0;
  ObjHolder rem(FormPoly(num.release()));
  ObjHolder div(FormPoly(den.release()));
  ObjHolder q(NewNary('+', 0));
  // A step normally removes the leading term, so this bound is enough; it ends the loop when a
  // leading term fails to cancel.
  limit = (*rem)->count + 2;
  for (int32_t step = 0; step < limit; ++step) {
    if ((*div)->count > (*rem)->count || (*div)->count == 0) break;
    Obj** leadD = SubObj(div.get(), (*div)->count - 1);
    {
      // A leading divisor coefficient that simplifies to zero must not be divided by; the quotient
      // found so far and the current remainder are returned.
      ObjHolder lead(Simplify(DupObj(leadD)));
      if (IsZero(lead.get())) break;
    }
    ObjHolder top(DupObj(SubObj(rem.get(), (*rem)->count - 1)));
    // Whole slots are divided, powers included, so the simplified ratio carries its own power of
    // the variable and FormPoly can place it at the right degree.
    Obj** ratio = Simplify(nDiv(top.release(), DupObj(leadD)));
    ObjHolder t(FormPoly(ratio));
    q.reset(AddPoly(q.release(), DupObj(t.get())));
    Obj** product = NegPoly(MultPoly(t.release(), DupObj(div.get())));
    rem.reset(AddPoly(rem.release(), product));
    // IsZeroPoly also expands coefficients, so it catches a remainder that is zero but was not
    // cancelled by AddPoly.
    if ((*rem)->count == 0 || IsZeroPoly(rem.get())) {
      rem.reset(NewNary('+', 0));
      break;
    }
  }
  *quotient = q.release();
  *remainder = rem.release();
}

// Tests a copy, so x stays the caller's. If no variable is set, FormPoly may choose one, and it
// remains set afterwards.
bool IsZeroPoly(Obj** x) {
  ObjHolder form(FormPoly(Simplify(Simplify(DupObj(x)))));
  for (int32_t k = 0; k < (*form)->count; ++k) {
    Obj** c = Simplify(Simplify(Expand(Simplify(DupObj(Coef(form.get(), k))))));
    ObjHolder value(c);
    if (!IsZero(c)) return false;
  }
  return true;
}

// Consumes the form and returns an ordinary expression: 0 for an empty form, the bare coefficient
// for a single slot.
Obj** CleanupPoly(Obj** p) {
  ObjHolder form(p);
  int32_t n = (*p)->count;
  if (n == 0) return nZero();
  SetObj(p, 0, TakeObj(SubObj(p, 0), 0));
  if (n == 1) return TakeObj(p, 0);
  for (int32_t k = 1; k < n; ++k) {
    ObjHolder c(TakeObj(SubObj(p, k), 0));
    Obj** power = k == 1 ? VarCopy() : nPower(VarCopy(), NewInt(k));
    if (Is(c.get(), '*')) {
      int32_t at = 0;
      while (at < (*c)->count && GetClass(SubObj(c.get(), at)) <= kClassMatrix) ++at;
      // The power goes before the first factor above kClassMatrix, within the range OrderOf
      // searches, so a later FormPoly finds it again.
      InsertObj(c.get(), at, power);
      SetObj(p, k, c.release());
    } else {
      SetObj(p, k, nTimes(c.release(), power));
    }
  }
  // Highest power first.
  for (int32_t i = 0, j = n - 1; i < j; ++i, --j) {
    Obj** a = TakeObj(p, i);
    Obj** b = TakeObj(p, j);
    SetObj(p, i, b);
    SetObj(p, j, a);
  }
  return SmoothObj(form.release());
}
