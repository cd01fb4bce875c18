// The Risch-Norman ("parallel Risch") ansatz: the integrand is read as a rational function of
// x and of the kernels it holds, each a generator of a differential field over Q: e^u, ln u,
// arctan u, and sin u with cos u as a pair (D sin u = u' cos u, D cos u = -u' sin u). The
// antiderivative is sought as A/V + sum of b_j ln l_j, V made of the integrand's denominator
// (each factor to its power less one, special factors such as e^u to their full power), the l_j
// the denominator's irreducible factors and those of the derivatives' denominators, and A a
// polynomial in all generators of bounded total degree. Its unknown coefficients (and the b_j)
// come from one linear system over the rationals (FLINT), equating the derivative of the ansatz
// with the integrand coefficient by coefficient; degrees are tried upward a few steps. The
// relation sin^2 + cos^2 = 1 is not used while solving (a solution in the free ring is still an
// antiderivative) and is used to shorten the answer.
#pragma once

struct Obj;

// The antiderivative of integrand in x (neither consumed) without a constant of integration, not
// yet checked; null when the integrand is not a rational function of its kernels with rational
// coefficients, holds no kernel, the tower is too large, the system has no solution at the
// degrees tried, or the work bound runs out.
Obj** RischNormanAntiderivative(Obj** x, Obj** integrand);
