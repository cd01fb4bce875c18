// Taylor polynomials: an expression expanded in a variable about a point to a number of terms.
// Sums, negations and products with constant leading factors are expanded term by term,
// powers of the variable below the order and linear parts stay as they are, and everything
// else is expanded by repeated differentiation, with coefficients calculated numerically and
// recognised as exact numbers.
#pragma once

#include <cstdint>

struct Obj;

inline constexpr int32_t kStepTaylor = 12;
inline constexpr int16_t kErrTaylorRelation = 13264;      // raised, the relation shown
inline constexpr int16_t kErrTaylorNoDerivative = 13265;  // raised: no series is concluded
inline constexpr int16_t kErrTaylorVariableIsPoint = 13266;
inline constexpr int16_t kErrTaylorNoVariable = 13267;
// The expression or a derivative has no value at the point (sin(x)/x about 0): raised.
inline constexpr int16_t kErrTaylorNoValue = 13237;
// The derivatives grew too large to go on to the order asked for: raised.
inline constexpr int16_t kErrTaylorTooLarge = 13436;
inline constexpr int32_t kTaylorMinOrder = 1;
inline constexpr int32_t kTaylorMaxOrder = 99;
inline constexpr int32_t kTaylorFirstOrder = 3;  // the order the first dialog offers

// An order brought into 1..99.
int32_t TaylorClampOrder(int32_t order);

// The Taylor polynomial of f (consumed) with N terms in variable about point (a variable
// reference; null for 0). variable and point stay the caller's.
Obj** TaylorExpand(Obj** f, int32_t N, Obj** variable, Obj** point);

// The expansion itself, in the variable and point TaylorExpand set.
Obj** DeriveTaylor(Obj** f, int32_t N);
Obj** OtherTaylor(Obj** f, int32_t N);
// True when e or a node below it is a partial operator in variable; the parent of the first
// one found is attached as the expression the next error shows.
bool includespartial(Obj** e, Obj** variable);
