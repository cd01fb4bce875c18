// Collect, the companion of Expand: common factors pulled out of a sum (prime factors of integer
// coefficients, rational powers, a common denominator), equal factors peeled off the front and
// back of every term, and the rest ordered by descending powers of a chosen variable. Products
// and quotients are written as bases with rational exponents, powers have their exponents
// split, and an evaluation bracket around an indefinite integral becomes a definite integral.
#pragma once

#include <cstdint>

struct Obj;

// Step code of the Collect command.
inline constexpr int32_t kStepCollect = 6;

// The theory's expansion rules read right to left, else the node's collect handler. Consumes x.
Obj** Collect(Obj** x);
// Pulls the factors common to every child of container (a sum, a negation or a matrix) out:
// the children are divided by them in place (and simplified), and *common receives a new
// product of the common factors, possibly empty: positive powers first, then a reciprocal for
// each factor of the common denominator.
void CommonFactors(Obj** container, Obj*** common);
// Whether after divides by something named (a divisor of a quotient, the base of a power to a
// negative number, not a constant) that before never divided by: a rewrite that does so has no
// value where that divisor is 0, where before has one (a b + c d = b (a + c d / b)).
bool DividesAnew(Obj** after, Obj** before);
// Every integer leaf reachable through products, sums, negations, quotients, matrices and the
// bases of powers replaced by its prime factorisation. Consumes x.
Obj** breakupints(Obj** x);
