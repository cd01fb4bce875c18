// Factoring: sums into their common factors times the polynomial factored in a chosen variable,
// products into powers of products, reals into prime powers, and the variants of the factoring
// commands (over the reals, clearing fractions, inside roots).
#pragma once

#include <cstdint>

struct Obj;

// Step codes of the factoring commands.
inline constexpr int32_t kStepFactor = 7;
inline constexpr int32_t kStepFactorNice = 18;
inline constexpr int32_t kStepFactorInsideRoot = 19;
inline constexpr int32_t kStepFactorOverReal = 21;

// Factor, consumed: integers and integral reals into prime powers, a sum into its common
// factors times the polynomial factored in a chosen variable, a product into a power of a
// product where the exponents allow; any other kind unchanged.
Obj** Factor(Obj** x);
// A real leaf (or its negation), consumed: an integral value of at most 1e18 into prime
// powers, another value recognised as a fraction with both parts factored; else unchanged.
Obj** FactorReal(Obj** r);
// Factor, then complex-conjugate linear factors multiplied back into real quadratics.
Obj** FactorOverReal(Obj** x);
// Factor, then the fractions inside the polynomial factors cleared into a leading product.
Obj** FactorNice(Obj** x);
// The radicands of the roots in a product (or a power) factored.
Obj** FactorInsideRoot(Obj** x);
