// The step functions that only the macro manipulations use: factor pairs of a whole number,
// completing the square of a quadratic side, one factor of a factored side set to 0, the set-up
// of Newton's method, and limits by putting the point in or by l'Hospital's rule; with the
// state the macros read between steps.
#pragma once

#include <cstdint>

struct Obj;

inline constexpr int16_t kErrNotQuadratic = 13299;
inline constexpr int16_t kErrNoSquareToComplete = 13421;
// A side quadratic in one variable once a coefficient letter declared as a variable (which may
// depend on it) is taken as a constant: the letter is shown with the message.
inline constexpr int16_t kErrVariableCoefficient = 13396;
inline constexpr int16_t kErrNotWholeNumber = 13301;
inline constexpr int32_t kStepCompleteSquare = 27;
inline constexpr int32_t kStepFactorPairs = 36;
inline constexpr int32_t kStepSolveForEachFactor = 28;
inline constexpr int32_t kStepSolveByNewton = 29;
inline constexpr int32_t kStepLimitViaFactor = 30;
inline constexpr int32_t kStepLimitViaLHopital = 31;
inline constexpr int16_t kErrNotSolvableByFactoring = 13300;
inline constexpr int16_t kErrNotForNewton = 13374;
inline constexpr int16_t kErrNotALimit = 13377;
// The point put in still leaves no value (0/0, a division by 0, a part undefined there): the
// limit commands stop and say so.
inline constexpr int16_t kErrLimitStillUndefined = 13231;

struct oFactorPairState {
  int32_t now = 0;       // the first member of the next pair
  int32_t numLast = 1;   // the number whose pairs were last listed to the end
  uint8_t foundIt = 0;   // a further divisor was found by the last step
};
oFactorPairState& FactorPairState();

// The next divisor of n below d that is not below the square root of n, or 0 when none: the
// divisors are the quotients n / k for k counting up to the integer square root, so no
// rounding of a square root decides what is listed, and the loop breathes.
int32_t NextPairDivisor(int32_t n, int32_t d);
// d x part / d (part consumed) with d the state's current member; moves the state on.
Obj** FactorPairs(Obj** part);

struct oCompleteSquareState {
  uint8_t done = 0;    // the last CompleteSquare completed a square
  uint8_t onLeft = 1;  // 1: built from the right side (the macro then moves terms over)
  uint8_t bare = 0;    // 1: the square of a quadratic expression, no equation, was completed
};
oCompleteSquareState& CompleteSquareState();
// An equation l = r with a quadratic side a x^2 + b x + c: both sides less c plus q = b^2/(4a),
// simplified on the quadratic's side; raises kErrNoSquareToComplete when b is 0 and
// kErrNotQuadratic when neither side is a quadratic. A quadratic expression a x^2 + b x + c that
// is no equation becomes a (x + b/(2a))^2 + (c - b^2/(4a)). Consumes part.
Obj** CompleteSquare(Obj** part);

// The slot of the factored side that SolveForEachFactor takes next.
int32_t& WhichFactorNow();
// factor = 0 for the slot WhichFactorNow() of the product part (of its operand when part is a
// negation; of its left side when part is an equation); a part that is no product is its own
// factor; part unchanged when there is no such slot. Consumes part.
Obj** SolveForEachFactor(Obj** part);
// v[0] = f169([left side, NewtonSeed, 20]) with v the first variable of the equation part: the
// value Newton's method reaches from the seed; part unchanged when it has no variable.
// Consumes part.
Obj** SolveByNewton(Obj** part);

// A limit replaced by its expression with the point put in for the variable; anything else
// shows 13377 in the error dialog and is returned unchanged. Consumes part.
Obj** LimitViaFactor(Obj** part);
// The point can be put into the limit's quotient: its denominator there is not 0, and the
// quotient there is no 0/0 and no infinity over infinity.
bool LimitViaSubIfOK(Obj** limit);
// A limit of a quotient that is 0/0 or infinity over infinity at the point: the same limit of
// the quotient of the derivatives; anything else unchanged. Declares the working name
// "LHRVar" in the current theory when it is missing. Consumes part.
Obj** LimitViaLHopital(Obj** part);
