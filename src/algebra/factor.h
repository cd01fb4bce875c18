// Factoring of numbers: an integer as the product of its prime powers.
#pragma once

struct Obj;

// The prime factorisation of an integer leaf (or its negation), consumed: 0 and 1 unchanged,
// a negative value with the factor -1 in front, each prime with its count as exponent when the
// count is not 1, a single factor alone. Trial division stops before the divisor 32771, so a
// remaining value with no smaller factor is kept whole even when composite.
Obj** FactorInt(Obj** i);
