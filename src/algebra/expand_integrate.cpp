// Expand on an integral of a rational function: long division, the closed forms for a
// quadratic denominator, and partial fractions over the factored denominator.
#include "algebra/expand_integrate.h"

#include "algebra/algebra_hooks.h"
#include "algebra/integrate.h"
#include "algebra/partial_fractions.h"
#include "algebra/poly_roots.h"
#include "algebra/polynomial.h"
#include "algebra/simplify.h"
#include "core/errors.h"
#include "core/memory.h"
#include "expr/constant_linear.h"
#include "expr/constructors.h"
#include "expr/error_obj.h"
#include "expr/leaves.h"
#include "expr/obj.h"
#include "expr/predef.h"
#include "expr/theory_hooks.h"
#include "expr/tree_ops.h"
#include "expr/variables.h"
#include "numeric/calculate.h"

namespace {

using H = ObjHolder;

enum : int32_t { kPredefArctan = 274, kPredefArtanh = 306 };

bool Is(Obj** e, uint8_t kind) { return e != nullptr && (*e)->type == kind; }
int32_t Slots(Obj** form) { return form ? (*form)->count : 0; }
Obj** Coef(Obj** form, int32_t k) { return SubObj(SubObj(form, k), 0); }
bool EmptyOrZero(Obj** form) { return form == nullptr || (*form)->count == 0 || IsZeroPoly(form); }

// 4ac - b^2 as a number; false when it cannot be calculated (symbolic coefficients).
bool Discriminant(Obj** a, Obj** b, Obj** c, double* value) {
  H disc(nMinus(nTimes(NewInt(4), DupObj(a), DupObj(c)), nSquare(DupObj(b))));
  bool known = false;
  int16_t code = oCatchError([&] {
    *value = CalcToReal(disc.get());
    known = true;
  });
  if (code != 0) oDropError();
  return known && *value == *value;
}

}  // namespace

Obj** integratequadradic(Obj** x, Obj** num, Obj** den) {
  Obj** a = Coef(den, 2);
  Obj** b = Coef(den, 1);
  Obj** c = Coef(den, 0);
  H q(Slots(num) > 0 ? DupObj(Coef(num, 0)) : nZero());
  H log;
  if (Slots(num) > 1 && !IsZero(Coef(num, 1))) {
    // (p x + q) = p/(2a) (2a x + b) + (q - p b/(2a)): the first part is f'/f.
    Obj** p = Coef(num, 1);
    Obj** shift = Simplify(nDiv(nTimes(DupObj(p), DupObj(b)), nTimes(NewInt(2), DupObj(a))));
    q.reset(Simplify(nMinus(q.release(), shift)));
    Obj** ln = nFFcall(NewPredef(kPredefLn), CleanupPoly(DupObj(den)));
    log.reset(nTimes(nDiv(DupObj(p), nTimes(NewInt(2), DupObj(a))), ln));
  }
  double d = 0;
  bool known = Discriminant(a, b, c, &d);
  H part;
  if (known && d == 0) {
    part.reset(nNegate(nDiv(q.release(), nPlus(nTimes(DupObj(a), DupObj(x)), nDiv(DupObj(b), NewInt(2))))));
  } else if (!IsZero(q.get())) {
    bool below = known && d < 0;
    Obj** disc = nMinus(nTimes(NewInt(4), DupObj(a), DupObj(c)), nSquare(DupObj(b)));
    H s(Simplify(nSqrt(below ? nNegate(disc) : disc)));
    Obj** arg = nDiv(nPlus(nTimes(NewInt(2), DupObj(a), DupObj(x)), DupObj(b)), DupObj(s.get()));
    Obj** call = nFFcall(NewPredef(below ? kPredefArtanh : kPredefArctan), arg);
    Obj** term = nTimes(nDiv(NewInt(2), s.release()), q.release(), call);
    part.reset(below ? nNegate(term) : term);
  }
  if (!log) return part ? part.release() : nZero();
  if (!part) return log.release();
  return nPlus(log.release(), part.release());
}

Obj** ExpandIntegrate(Obj** integral) {
  H held(integral);
  if ((*integral)->count != 1) return held.release();
  Obj** product = SubObj(integral, 0);
  if (!Is(product, '*') || (*product)->count != 3) return held.release();
  Obj** f = SubObj(product, 0);
  Obj** x = SubObj(product, 2);
  if (PredefID(SubObj(product, 1)) != kPredefD || !THOOK(IsKnowable, x)) return held.release();
  if (IsConstant(x, nullptr)) ErrorNObj(kErrIntegralVarConstant, x);
  if (!Is(f, '/') || (*f)->count < 2) return held.release();

  PolynomialVarGuard guard;
  ChoosePolynomialVar(x);
  Obj** num = SubObj(f, 0);
  Obj** den = SubObj(f, 1);
  if (!IsPoly(den) || !(IsPoly(num) || IsConstant(num, x))) return cantdoit(DupObj(x), DupObj(f));

  H nform(FormPoly(Simplify(DupObj(num))));
  H dform(FormPoly(Simplify(DupObj(den))));
  const int32_t degree = Slots(dform.get()) - 1;
  H whole, rem;
  if (Slots(nform.get()) >= Slots(dform.get())) {
    Obj** quotient = nullptr;
    Obj** remainder = nullptr;
    DividePoly(Simplify(DupObj(num)), Simplify(DupObj(den)), &quotient, &remainder);
    rem.reset(remainder);
    whole.reset(Integrate(DupObj(x), Simplify(CleanupPoly(quotient))));
  } else {
    rem.reset(nform.release());
  }

  H part;
  if (!EmptyOrZero(rem.get())) {
    if (degree == 1) {
      part.reset(Integrate(DupObj(x), nDiv(CleanupPoly(rem.release()), DupObj(den))));
    } else if (degree == 2) {
      part.reset(integratequadradic(x, rem.get(), dform.get()));
    } else if (degree >= 3) {
      H factored(Simplify(FactorPoly(Simplify(DupObj(den)))));
      bool negated = Is(factored.get(), '-');
      if (negated) factored.reset(TakeObj(factored.get(), 0));
      H top(CleanupPoly(rem.release()));
      if (Obj** split = PartialFractions(top.get(), factored.get())) {
        (void)top.release();
        (void)factored.release();
        part.reset(Integrate(DupObj(x), Simplify(split)));
        if (negated) part.reset(nNegate(part.release()));
      } else {
        part.reset(cantdoit(DupObj(x), nDiv(top.release(), DupObj(den))));
      }
    }
  }
  H result(whole ? whole.release() : nullptr);
  if (part) result.reset(result ? nPlus(result.release(), part.release()) : part.release());
  if (!result) result.reset(nZero());
  if (IntegrationCasing()) result.reset(nPlus(result.release(), NewArbitraryConstant('r')));
  return result.release();
}

void InstallExpandIntegrate() {
  oAlgebraHooks& h = AlgebraHooks();
  if (!h.ExpandIntegrate) h.ExpandIntegrate = ExpandIntegrate;
}
