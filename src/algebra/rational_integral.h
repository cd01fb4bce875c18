// Antiderivatives of rational functions with rational coefficients, exactly where the answer is
// exact: the polynomial part, Hermite's reduction of repeated factors to rational terms, and
// logarithms (and arctangents) over the irreducible factors of the denominator over the
// rationals, found by FLINT. Linear and quadratic factors give exact logarithms and
// arctangents (with square roots); a factor of higher degree gives exact logarithms when the
// Rothstein-Trager resultant has only rational roots, else logarithms and arctangents at its
// numeric roots, whose coefficients are shown as approximate numbers.
#pragma once

struct Obj;

// The antiderivative in x of integrand (neither consumed), without a constant of integration;
// null when the integrand is not a quotient of polynomials in x with rational coefficients
// and a non-constant denominator.
Obj** IntegrateRational(Obj** x, Obj** integrand);
