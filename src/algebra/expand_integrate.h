// Expand on an integral of a rational function.
#pragma once

struct Obj;

// The antiderivative of (p x + q)/(a x^2 + b x + c) in x: the logarithm of the denominator for
// the p part, then by the sign of 4ac - b^2 an arctangent (positive, or not calculable), an
// inverse hyperbolic tangent (negative) or a reciprocal (zero). num and den are coefficient
// forms (den of degree 2); none of the arguments is consumed.
Obj** integratequadradic(Obj** x, Obj** num, Obj** den);
// Expand on an indefinite integral (consumed) whose integrand is a quotient of polynomials in
// its variable: the polynomial part of the division integrated, the proper rest by its
// denominator's degree (linear, quadratic, or partial fractions of the factored denominator),
// plus a constant of integration when casing is on. Any other integral comes back as it is; a
// variable declared constant raises 13232.
Obj** ExpandIntegrate(Obj** integral);
// Fills AlgebraHooks().ExpandIntegrate. Idempotent.
void InstallExpandIntegrate();
