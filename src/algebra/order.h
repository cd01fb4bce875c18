// Canonical order of the terms of a sum and the factors of a product.
//
// Each comparison answers 1 (the first goes before the second), 2 (after) or 3 (alike for
// ordering). Both orders compare algebraic classes first, then ranks from the tables motab and
// aotab (algebra_kinds.h), then, for equal ranks, the OrderMsg handler of the first node's kind.
// Products: constants, then variables, matrices, operators, functions. Sums: the higher class
// first. Integers sort in decreasing order, reals in increasing order, names by their bytes.
#pragma once

#include <cstdint>
#include <vector>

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

// Sum terms that are monomials, in a form sorted without walking trees. A monomial is a
// variable, a variable to a whole power of 2 or more, or a product of two or more such factors.
// For term i: keys[i] is AddOrderKey of the term, and codes from starts[i] to starts[i + 1] hold
// its factors from the last to the first as 64-bit codes and an end code, such that for two
// terms of one key, comparing their codes lexicographically (the smaller first) gives
// AddOrderSameKey's answer, and equal codes mean equal terms.
struct MonomialCodes {
  std::vector<int32_t> keys;
  std::vector<int32_t> starts;
  std::vector<uint64_t> codes;
  // -1, 0 or 1 as term a goes before, is alike to or goes after term b.
  int32_t Compare(int32_t a, int32_t b) const;
};
// The codes of terms[0..n-1]. False (out unspecified) when a term is no monomial or two
// different variables have the same name (AddOrderSameKey calls them alike, their terms being
// different). With skipCoefficient, a product whose first factor is a number stands for the
// monomial of its other factors (the term a sum's list keeps for it).
bool AddOrderMonomialCodes(Obj** const* terms, int32_t n, MonomialCodes* out, bool skipCoefficient = false);
// Whether t is a monomial (with a number in front, with skipCoefficient), without its codes.
bool IsMonomial(Obj** t, bool skipCoefficient);
