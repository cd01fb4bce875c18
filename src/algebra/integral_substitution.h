// Substitutions that turn an integrand into a rational function of a new variable t, whose
// integral is exact (IntegrateQRational), then write t back:
// - rational functions of x and of powers of one linear fraction u = (ax + b)/(cx + d) with
//   rational exponents: t = u^(1/N), N the common denominator of the exponents;
// - binomial differentials x^m (a + b x^n)^p with (m + 1)/n an integer, t = (a + b x^n)^(1/s),
//   or (m + 1)/n + p an integer, t = (a x^-n + b)^(1/s), s the denominator of p (Chebyshev's
//   other case, p an integer, is the first substitution);
// - rational functions of e^(kx) (and of the hyperbolic functions): t = e^(gx), g the greatest
//   common divisor of the k;
// - rational functions of ln x times 1/x: t = ln x;
// - rational functions of sin, cos, tan, cot, sec and csc of multiples of one gx, by Bioche's
//   rules: t = cos gx when the differential is unchanged by x -> -x, t = sin gx when unchanged
//   by x -> pi - x, t = tan gx when unchanged by x -> pi + x (the smallest answer when several
//   hold).
// Each takes the variable and the integrand (neither consumed) and gives an antiderivative
// without a constant of integration, not yet checked, or null when its substitution does not
// apply or the rational integral is not exact.
#pragma once

struct Obj;

Obj** IntegrateRootOfLinearFraction(Obj** x, Obj** integrand);
Obj** IntegrateBinomialDifferential(Obj** x, Obj** integrand);
Obj** IntegrateRationalOfExp(Obj** x, Obj** integrand);
Obj** IntegrateRationalOfLn(Obj** x, Obj** integrand);
Obj** IntegrateRationalOfTrig(Obj** x, Obj** integrand);
