// Term lists: the work record in which a sum or a product is flattened into entries before it
// is ordered, combined and rebuilt.
//
// For a sum every entry is a term with a coefficient, rational num/den, a wider exact fraction
// or, once it is real, a double; for a product every entry is a factor with a rational exponent
// num/den. Numbers fold into the list's constant: an exact fraction (32-bit while it fits, then
// wide, expr/wide_rational.h) until the first real, and a double from then on (never back). An
// exact constant or coefficient that would leave the wide bound raises kErrTooManyDigits: no
// exact value is ever rounded, and none is kept as an entry of its own, which would leave like
// terms apart. Building a list runs one simplification pass on every term, so a sum or product
// is simplified children first.
//
// Three kind codes travel with a list: op, the list's operator ('+' or '*'); inv, its inverse
// ('-' for sums, '/' for products); pow, the node that carries a number part ('*' for sums,
// whose first factor is a coefficient, '^' for products, whose exponent is an exponent).
#pragma once

#include <cstdint>
#include <vector>

#include "expr/wide_rational.h"

struct Obj;
struct MonomialCodes;

struct TermEntry {
  int32_t num;  // coefficient (sums) or exponent (products): num / den
  int32_t den;
  Obj** term;   // owned by the list until rebuilt or disposed
  // Sums only: the coefficient is the real `real` (num/den unused). A real first factor of a
  // term is its coefficient, so that 2.5*x and x, or an integer coefficient and one that
  // outgrew 32 bits, are entries of one term and meet when the list is combined.
  uint8_t isReal = 0;
  // Products only: the term's class when FactorSort has found it, 0 when not known. Whatever
  // puts another term in the entry clears it.
  uint8_t cls = 0;
  // Sums only: the coefficient is the exact fraction wides[num] of the list (num/den unused),
  // one that outgrew 32 bits.
  uint8_t isWide = 0;
  double real = 0.0;
};

struct TermList {
  int32_t constNum;        // the rational constant while constIsRational
  int32_t constDen;
  double realConst;        // the constant once it is real
  uint8_t constIsRational;
  int32_t capacity;        // entries there is room for
  int32_t count;           // entries in use
  TermEntry* entries;
  // The room was counted from the sum's own terms only (terms of sums within it not counted):
  // a full list grows without logging.
  uint8_t estimated = 0;
  // While constIsRational: the constant is wides[wideConst] rather than constNum/constDen.
  int32_t wideConst = -1;
  // Exact values wider than 32 bits, of the constant and of entries' coefficients; owned, null
  // until the first is needed.
  std::vector<WideQ>* wides = nullptr;
};

// The constant as an exact fraction; false once it is real.
bool ExactConstant(const TermList* list, WideQ* out);
// Makes q the (exact) constant.
void SetExactConstant(TermList* list, const WideQ& q);
// A sum entry's coefficient as an exact fraction; false when it is real.
bool ExactCoefficient(const TermList* list, const TermEntry& entry, WideQ* out);
// Makes q the entry's (exact) coefficient.
void SetExactCoefficient(TermList* list, TermEntry& entry, const WideQ& q);
// A sum entry's coefficient as a double.
double CoefficientValue(const TermList* list, const TermEntry& entry);

// New list of e (consumed): sums use ('+', '-', '*'), products and quotients ('*', '/', '^').
// A sum's list has room for twice its own terms and 16 more, and grows when sums within it
// bring more.
// A product list starts from the constant 1, a sum list from 0. May raise (a user cancel or an
// error of a pass); the list and e are then freed.
TermList* NewTermList(Obj** e, uint8_t op, uint8_t inv, uint8_t pow);
// An empty list for op with room for capacity entries: constant 0 for '+', 1 for '*'.
TermList* NewEmptyTermList(uint8_t op, int32_t capacity);
// The room NewTermList gives the list of e.
int32_t TermListCapacity(Obj** e, uint8_t op, uint8_t inv);
// The room TermListCapacity gives a sum or product of this many leaves.
int32_t TermListCapacityOfCount(int32_t terms);
// Leaves below e: a node of kind op, inv or '-' counts its children's counts, anything else 1.
int32_t CountTerms(Obj** e, uint8_t op, uint8_t inv);
// Adds t (consumed), standing with multiplier e: +-1 in a sum, the exponent's sign in a product.
void AppAnyTerm(TermList* list, Obj** t, uint8_t op, uint8_t inv, uint8_t pow, int32_t e);
// Adds s (consumed), already simplified, as AppAnyTerm adds a term after simplifying it.
void AppSimplifiedTerm(TermList* list, Obj** s, uint8_t op, uint8_t inv, uint8_t pow, int32_t e);
// Appends the simplified, non-numeric s (consumed) as one entry, its number part pulled out.
void AppLiveTerm(TermList* list, Obj** s, uint8_t op, uint8_t inv, uint8_t pow, int32_t e);
// Folds the number c (an integer, a real or infinity, possibly negated; consumed) into the
// constant: multiplied (e > 0) or divided (e < 1) for '*', added e times for '+'.
void AppConstant(TermList* list, Obj** c, uint8_t op, int32_t e);
// Appends an entry, growing the list when it is full (logged "AppTermRaw").
void AppTermRaw(TermList* list, int32_t num, int32_t den, Obj** term);

// order(a, b): 1 when a goes before b, 2 after, 3 alike (AddOrder, MultOrder).
using TermOrder = int32_t (*)(Obj** a, Obj** b);
// Sorts entries lo..hi-1 by their terms. A merge sort: n log n comparisons, stable, alike
// entries kept adjacent, and never out of the list even for an inconsistent order. Breathes
// once per merge step (may raise 13091; the list then still holds every entry).
void TermSort(TermList* list, int32_t lo, int32_t hi, TermOrder order);
// A key an order compares first (the smaller key first). It reads no more of a term than its
// shape (below): terms of one shape have one key.
using TermKey = int32_t (*)(Obj** term);
// TermSort by an order that compares key(a) with key(b) first and asks sameKey only for equal
// keys: each term's key is computed once instead of at every comparison. Same result.
void TermSortKeyed(TermList* list, int32_t lo, int32_t hi, TermKey key, TermOrder sameKey);
// The same, and when every term of lo..hi-1 has a shape (a tree of arithmetic operators over
// numbers and variable references of at most a few hundred distinct forms), *shapesOut gets
// each sorted entry's shape number: entries of one number are equal terms. Otherwise
// *shapesOut is left empty. givenKeys, when given, holds key(term) of each entry lo..hi-1,
// already asked.
void TermSortKeyed(TermList* list, int32_t lo, int32_t hi, TermKey key, TermOrder sameKey,
                   std::vector<int32_t>* shapesOut, const int32_t* givenKeys = nullptr);
// Sorts a sum's entries as TermSortKeyed(list, 0, count, AddOrderKey, AddOrderSameKey,
// shapesOut) does, when every term is a monomial (AddOrderMonomialCodes): the order of two terms
// is then read from short codes instead of their trees. shapesOut gets each sorted entry's
// number, equal numbers for equal terms. False, with the list untouched, when it does not apply.
// known, when given, holds the codes of the list's terms in their order.
bool TermSortMonomials(TermList* list, std::vector<int32_t>* shapesOut, const MonomialCodes* known = nullptr);
// Frees the list and every term it still owns.
void DisposeTermList(TermList* list);
