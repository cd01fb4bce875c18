// Antiderivatives of rational functions with rational coefficients, always exact: the
// polynomial part, Hermite's reduction of repeated factors to rational terms, and the
// logarithmic part over each irreducible factor of the denominator over the rationals (FLINT).
// Linear and quadratic factors give logarithms and arctangents with square roots. A factor of
// higher degree gives r ln f when the Rothstein-Trager resultant has a single rational root;
// logarithms over Q(sqrt d) (and arctangents of polynomials, by Rioboo's conversion, when d < 0)
// when its roots are quadratic irrationals; for a cubic with one real root, logarithms and an
// arctangent over the field of that root written by Cardano's formula; for a quartic that splits
// into two quadratics over a real quadratic field (a rational root of its resolvent cubic),
// logarithms and arctangents over that field. What none of these reach stays an integral
// inside the answer: never an approximate coefficient.
#pragma once

struct Obj;
class QPoly;

// The antiderivative in x of num/den (den not zero) without a constant of integration. The part
// over irreducible factors without an exact form here is left as one integral at the end of
// the sum; null when that would be the whole integral, or the denominator's degree is above 64.
Obj** IntegrateQRational(const QPoly& num, const QPoly& den, Obj** x);
// The antiderivative in x of integrand (neither consumed), as IntegrateQRational; null when the
// integrand is not a quotient of polynomials in x with rational coefficients and a
// non-constant denominator.
Obj** IntegrateRational(Obj** x, Obj** integrand);
