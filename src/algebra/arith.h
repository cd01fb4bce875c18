// The arithmetic of the simplifier: sums, products and quotients rebuilt from term lists, the
// merging of like terms and factors, and the builders that turn a rational coefficient or
// exponent back into tree form.
#pragma once

#include <cstdint>

struct Obj;
struct TermList;

// Set by recoverfactor when it built a new product of two or more numerator factors.
extern uint8_t newmadeproduct;

// Rebuild a sum or a product from a term list; the list is freed.
Obj** RecoverAdd(TermList* list);
// cls, when given, gets the class of the product made when it follows from the factors' own
// classes without a walk of the product (every factor below a matrix's class and none a
// product), else 0.
Obj** RecoverMult(TermList* list, uint8_t* cls = nullptr);
// After the constant was appended as term n-1 of sum, puts it before an imaginary last term.
void FlipForI(Obj** sum, int32_t n);
// Constants to the front; runs of variables between matrices, operators and functions sorted.
void FactorSort(TermList* list);
// The product or quotient of entries from..to-1 (their terms taken out of the list).
Obj** recoverfactor(TermList* list, int32_t from, int32_t to);
// t^(p/q) and (p/q)*t, consuming t.
Obj** NewRatPower(Obj** t, int32_t p, int32_t q);
Obj** NewRatProd(Obj** t, int32_t p, int32_t q);
// A summation, or a product with a summation factor.
bool IsSummation(Obj** e);
// A partial derivative operator or the differential d.
bool IsDerivative(Obj** e);
// The pass's handler of sums for a sum (consumed) whose terms have each had their pass already:
// what siAdd gives for the sum they came from, when that sum was a candidate for keeping as it
// stands (two or more terms, each a variable, a power or a product, an integer last).
Obj** SumOfPassedTerms(Obj** sum);
// Merges neighbouring like entries of a sorted list; op is '+' or '*'. shapes, when given,
// holds a shape number per entry (TermSortKeyed): neighbours of one number are equal.
void TermCombine(TermList* list, uint8_t op, const int32_t* shapes = nullptr, bool shapesExact = false);
// The rebuilding pass: a product's term list built and rebuilt, without sorting or combining;
// the breath function first, no rules.
Obj** SimpNiceOne(Obj** e);
