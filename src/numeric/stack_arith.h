// Arithmetic on the value stack: each operation combines the top entries and replaces them by
// the result, widening long -> real -> complex as needed and keeping a long only where the result
// is exact and fits. A binary operation takes its left operand from the entry below the top and
// its right operand from the top; the product is the exception (see MultStack).
#pragma once

#include <cstdint>

// Adds one pair of elements (types '1', '2', '3' at the given addresses) into a result of type
// resultType. For a long result, returns false on overflow (the result is then not stored).
bool AddValue(char typeA, const uint8_t* a, char typeB, const uint8_t* b, char resultType, uint8_t* result);

void AddStack();
// Negates the top entry. The long -2147483648 has no long negation and becomes the real
// 2147483648 (a matrix holding it becomes a matrix of reals).
void NegStack();
// Product of the top entry (the left factor, for matrices) by the entry below it.
void MultStack();
void DivStack();
void RecipStack();
// Base below, exponent on top.
void PowStack();
void SqrtStack();
// Absolute value of a scalar, Euclidean norm of a vector, determinant of a square matrix.
void AbsStack();

// Pops an integer n (PopInt) and pushes n!: the exact long up to 12!, then the double product,
// +infinity above 1754, and for negative n +infinity when n is odd, -infinity when even.
void FactorialInt();
// The factorial operator on the top entry: FactorialInt for a long, Gamma(x + 1) for a real x,
// cGamma(z + 1) for a complex z; a matrix fails with 13238.
void FactStack();
