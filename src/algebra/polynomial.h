// Polynomials in one chosen variable: the choice of the variable, the monomial and polynomial
// tests, the coefficient form and its arithmetic (sum, product, derivative, long division, zero
// test) and the conversion back into an ordinary sum. Expansion, collection, factoring and
// integration share them.
//
// The coefficient form of a polynomial is a sum whose slot k (k = 0 up to the degree) is the
// product (coefficient, variable^k); powers that do not occur have the coefficient 0. Only
// exponents up to 999 count as powers of the variable; a higher power is part of a coefficient.
#pragma once

#include <cstdint>

struct Obj;

// The current polynomial variable (null: none), owned here: choosing a new one disposes the
// old one. Users that choose their own save it first and restore it after (PolynomialVarGuard).
extern Obj** PolynomialVar;
// Set by IsMonomial when the variable itself occurs.
extern uint8_t hasrightvar;

// Hands the current variable to the caller and clears it.
void SavePolynomialVar(Obj*** saved);
// Puts saved back; the variable chosen in between is disposed.
void RestorePolynomialVar(Obj** saved);
// Disposes the variable and clears it.
void ResetPolynomialVar();

// Saves the variable (clearing it) for a scope and restores it on every exit.
class PolynomialVarGuard {
 public:
  PolynomialVarGuard() { SavePolynomialVar(&saved_); }
  ~PolynomialVarGuard();
  PolynomialVarGuard(const PolynomialVarGuard&) = delete;
  PolynomialVarGuard& operator=(const PolynomialVarGuard&) = delete;

 private:
  Obj** saved_ = nullptr;
};

// Disposes the current variable and chooses one from x (not consumed): the first scalar
// unknown met from the left, a power with an integer exponent offering its base. False when
// none is found.
bool ChoosePolynomialVar(Obj** x);
// Does not consume x.
bool IsMonomial(Obj** x);
// A sum of monomials, or a monomial holding the variable.
bool IsPoly(Obj** x);
// Chooses a name as the variable of x (not consumed) and tells whether x is a polynomial in
// it, either as written (*written set) or once multiplied out: (x - 1)^2 (x + 2) and (x - 5)^2
// are, written as products and powers of polynomials. Where ChoosePolynomialVar would take a
// whole base (x - 5 of (x - 5)^2) as the variable, the name inside is taken. Needs the
// current theory.
bool ChoosePolyVarExpanded(Obj** x, bool* written);
// The coefficient form of x (consumed); chooses a variable when none is set.
Obj** FormPoly(Obj** x);
// Sum and product of two forms, both consumed. A sum drops leading coefficients that cancel:
// exact zeros, and reals within 1e-14 of the summed magnitudes of the added coefficients.
Obj** AddPoly(Obj** p, Obj** q);
Obj** MultPoly(Obj** p, Obj** q);
// Negates every coefficient in place.
Obj** NegPoly(Obj** p);
// Derivative of a form, in place.
Obj** DerivPoly(Obj** p);
// Long division of n by d (both consumed): quotient and remainder in coefficient form. Without
// a polynomial variable the quotient is the empty form and the remainder is n.
void DividePoly(Obj** n, Obj** d, Obj*** quotient, Obj*** remainder);
// Whether x (not consumed) is zero as a polynomial: every coefficient simplifies to 0.
bool IsZeroPoly(Obj** x);
// A coefficient form (consumed) as an ordinary sum, highest power first; the empty form is 0.
Obj** CleanupPoly(Obj** p);
