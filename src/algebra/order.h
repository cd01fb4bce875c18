// Canonical order of the terms of a sum and the factors of a product.
//
// Each comparison answers 1 (the first goes before the second), 2 (after) or 3 (alike for
// ordering). Both orders compare algebraic classes first, then ranks from the tables motab and
// aotab (algebra_kinds.h), then, for equal ranks, the OrderMsg handler of the first node's kind.
// Products: constants, then variables, matrices, operators, functions. Sums: the higher class
// first. Integers sort in decreasing order, reals in increasing order, names by their bytes.
#pragma once

#include <cstdint>

struct Obj;

inline constexpr int32_t kOrderBefore = 1;
inline constexpr int32_t kOrderAfter = 2;
inline constexpr int32_t kOrderAlike = 3;

// Order of two terms of a sum.
int32_t AddOrder(Obj** a, Obj** b);
// Order of two factors of a product.
int32_t MultOrder(Obj** a, Obj** b);
// Each order in two steps, for sorts that compute a term's key once: the key compared first
// (the smaller first; a missing term has the smallest), then the rest of the order for two
// terms of equal keys.
int32_t AddOrderKey(Obj** a);
int32_t AddOrderSameKey(Obj** a, Obj** b);
int32_t MultOrderKey(Obj** a);
int32_t MultOrderSameKey(Obj** a, Obj** b);
// The rank comparison of sums (powers and roots by their bases first), used by AddOrder.
int32_t aorder(Obj** a, Obj** b);
