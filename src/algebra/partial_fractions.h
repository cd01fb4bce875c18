// Partial fractions by undetermined coefficients: a proper fraction whose denominator is already
// a product of factors (or a single factor) written as a sum of simple fractions.
#pragma once

#include <cstdint>

struct Obj;

// A denominator of more than this many factors is refused (13251).
inline constexpr int16_t kErrTooManyFractionFactors = 13251;
// The coefficient system's solution could not be brought into matrix form.
inline constexpr int16_t kErrFractionSystem = 13252;

// The remembered answer to the partial-fractions question (0: ask).
extern uint8_t AlwaysPartialFractions;

// n/d as a sum of terms x^k * c / F^j, one for each factor F of d, each power j up to the
// factor's multiplicity and each k below the factor's degree. n and d are consumed only when it
// succeeds; null (both untouched) when the question is declined, no variable is found, the
// fraction is not proper, a multiplicity or degree exceeds 255, or a system with symbolic
// coefficients has more than 8 unknowns.
// With rational coefficients the decomposition is exact (FLINT): over the factors given when
// they are pairwise coprime, else over the irreducible factors of their product.
Obj** PartialFractions(Obj** n, Obj** d);
// Expand Fully on n/d (neither consumed) whose denominator is a sum: with rational coefficients
// in one variable, the polynomial part and the partial fractions over the irreducible factors
// of d over the rationals (found by FLINT, no typing in factored form needed). Null when d
// does not split (a single simple factor), the coefficients are not rational, or the question
// asked for more than three factors is declined.
Obj** ExpandPartialFractions(Obj** n, Obj** d);
