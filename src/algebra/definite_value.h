// The value of a definite integral where F(b) - F(a) of its antiderivative is no answer: F has no
// number at a limit but a finite one-sided limit there (x ln x - x at 0), or an arctangent in F
// jumps by pi between the limits (the arctangent of a quotient whose denominator crosses 0, or
// of a tangent at its poles) while the integrand stays bounded.
#pragma once

struct Obj;

// evaluation: the node [F] between `var = a` and `var = b`; quadrature: the calculator's value of
// the integral. The integral's value as a new expression: F's one-sided limits from inside at the
// limits where the exact limit has a closed form (else F's value there), and each jumping
// arctangent made continuous by whole multiples of pi. Taken only when its value agrees with the
// quadrature; null otherwise (an infinite limit of F at a limit, a jump that cannot be made out,
// or another value).
Obj** ValueAcrossJumps(Obj** evaluation, Obj** var, double quadrature);
