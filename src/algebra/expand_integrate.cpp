// Expand on an integral of a rational function: long division, the closed forms for a
// quadratic denominator, and partial fractions over the factored denominator.
#include "algebra/expand_integrate.h"

#include "algebra/algebra_hooks.h"
#include "algebra/equiv.h"
#include "algebra/exact_poly.h"
#include "algebra/expand.h"
#include "algebra/integrate.h"
#include "algebra/partial_fractions.h"
#include "algebra/poly_roots.h"
#include "algebra/polynomial.h"
#include "algebra/rational_integral.h"
#include "algebra/simplify.h"
#include "core/errors.h"
#include "core/memory.h"
#include "algebra/constant_linear.h"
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
  bool square = known && d == 0;
  if (!known) {
    // Coefficients in parameters: the denominator may still be a square, as (n + c x)^2 is,
    // whose discriminant 4 n^2 c^2 - (2 n c)^2 is 0 for every n and c (Expand shows it; the
    // automatic simplification keeps (2 n c)^2 as it is); the arctangent form would divide by
    // its square root. A discriminant that cannot be expanded keeps the arctangent form.
    Obj** disc = nullptr;
    const int16_t code = oCatchError(
        [&] { disc = Expand(nMinus(nTimes(NewInt(4), DupObj(a), DupObj(c)), nSquare(DupObj(b)))); });
    if (code == kErrCancel || code < 0) oError(code);
    if (code != 0) {
      oDropError();
      ResetErrorNObj();
    }
    H held(disc);
    square = disc != nullptr && IsZero(disc);
  }
  H part;
  if (square) {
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

namespace {

// The integrand of a product f1 * ... * fk * d * x (k >= 1) as a new tree, and its x (not
// owned); null when the product does not end in d and a knowable name.
Obj** IntegrandOf(Obj** product, Obj*** x) {
  if (!Is(product, '*') || (*product)->count < 3) return nullptr;
  int32_t k = (*product)->count - 2;
  Obj** v = SubObj(product, k + 1);
  if (PredefID(SubObj(product, k)) != kPredefD || !THOOK(IsKnowable, v)) return nullptr;
  *x = v;
  if (k == 1) return DupObj(SubObj(product, 0));
  H factors(NewNary('*', k));
  for (int32_t i = 0; i < k; ++i) SetObj(factors.get(), i, DupObj(SubObj(product, i)));
  return factors.release();
}

// The integrand of a sum of such products (or their negations) in one x, as Expand leaves an
// integral after distributing its integrand; null when the terms differ in x or one is not
// such a product.
Obj** SumIntegrandOf(Obj** sum, Obj*** x) {
  H out(NewNary('+', (*sum)->count));
  *x = nullptr;
  for (int32_t i = 0; i < (*sum)->count; ++i) {
    Obj** term = SubObj(sum, i);
    bool negated = Is(term, '-') && (*term)->count == 1;
    Obj** v = nullptr;
    Obj** f = IntegrandOf(negated ? SubObj(term, 0) : term, &v);
    if (f == nullptr) return nullptr;
    SetObj(out.get(), i, negated ? nNegate(f) : f);
    if (*x != nullptr && !Equivalent(*x, v)) return nullptr;
    *x = v;
  }
  return out.release();
}

// A sum of fractions over one denominator, as Expand leaves (p + q)/d, joined again into one
// fraction; null when a term is not a fraction over a denominator equivalent to the first's.
Obj** OverOneDenominator(Obj** sum) {
  if (!Is(sum, '+') || (*sum)->count < 2) return nullptr;
  Obj** den = nullptr;
  H top(NewNary('+', (*sum)->count));
  for (int32_t i = 0; i < (*sum)->count; ++i) {
    Obj** term = SubObj(sum, i);
    const bool negated = Is(term, '-') && (*term)->count == 1;
    Obj** f = negated ? SubObj(term, 0) : term;
    if (!Is(f, '/') || (*f)->count != 2 || (den != nullptr && !Equivalent(den, SubObj(f, 1)))) return nullptr;
    den = SubObj(f, 1);
    SetObj(top.get(), i, negated ? nNegate(DupObj(SubObj(f, 0))) : DupObj(SubObj(f, 0)));
  }
  return nDiv(top.release(), DupObj(den));
}

// The exact antiderivative of a rational integrand with rational coefficients, with a constant
// of integration when casing is on; null when the integrand is not one.
Obj** ExactRational(Obj** x, Obj** f) {
  H result(IntegrateRational(x, f));
  if (!result) return nullptr;
  if (IntegrationCasing()) result.reset(nPlus(result.release(), NewArbitraryConstant('r')));
  return result.release();
}

}  // namespace

Obj** ExpandIntegrate(Obj** integral) {
  H held(integral);
  if ((*integral)->count != 1) return held.release();
  Obj** product = SubObj(integral, 0);
  Obj** x = nullptr;
  bool sum = Is(product, '+') && (*product)->count >= 1;
  H integrand(sum ? SumIntegrandOf(product, &x) : IntegrandOf(product, &x));
  if (!integrand) return held.release();
  if (IsConstant(x, nullptr)) ErrorNObj(kErrIntegralVarConstant, x);
  Obj** f = integrand.get();
  bool joinedSum = false;
  // A rational integrand that is not one quotient (a constant factor, a sum of fractions, or
  // an integral whose integrand Expand has distributed) is integrated exactly over its common
  // denominator, with one constant of integration.
  if (sum || (*product)->count != 3 || !Is(f, '/') || (*f)->count < 2) {
    if (Obj** exact = ExactRational(x, f)) return exact;
    // Coefficients in parameters: fractions over one denominator of degree 1 or 2 go on as one
    // fraction to the closed forms below; anything else stays as Expand left it.
    Obj** joined = sum ? OverOneDenominator(f) : nullptr;
    if (joined == nullptr) return held.release();
    integrand.reset(joined);
    f = joined;
    joinedSum = true;
  }

  PolynomialVarGuard guard;
  ChoosePolynomialVar(x);
  Obj** num = SubObj(f, 0);
  Obj** den = SubObj(f, 1);
  if (joinedSum && !(IsPoly(den) && IsPoly(num))) return held.release();
  if (!IsPoly(den) || !(IsPoly(num) || IsConstant(num, x))) {
    // A denominator typed as a product or a power: exact when the coefficients are rational.
    if (Obj** exact = ExactRational(x, f)) return exact;
    return cantdoit(DupObj(x), DupObj(f));
  }

  H nform(FormPoly(Simplify(DupObj(num))));
  H dform(FormPoly(Simplify(DupObj(den))));
  const int32_t degree = Slots(dform.get()) - 1;
  if (joinedSum && (degree < 1 || degree > 2)) return held.release();
  // Denominators of degree 3 or more with rational coefficients: exact partial fractions over
  // the factors over the rationals, never over numeric roots.
  if (degree >= 3) {
    if (Obj** exact = ExactRational(x, f)) return exact;
    // Rational coefficients without an exact antiderivative here: the integral stays as it is
    // rather than take coefficients from numeric roots.
    QPoly exactNum, exactDen;
    if (ReadQRational(f, x, &exactNum, &exactDen)) return held.release();
  }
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
