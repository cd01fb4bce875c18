// Calculation of what operators and ranges mean: a product whose factors may be operators on the
// factors after them (a derivative operator, the differential of a variable, a summation), the
// product over a range, evaluation at a point or between two points, and limits. Each
// gives a variable temporary values and puts back the variable's previous temporary state when it
// is done, also on an error or a cancel.
#pragma once

#include <cstdint>
#include <functional>

struct Obj;

inline constexpr int16_t kErrRangeVariable = 13225;  // a sum or product over a non-variable

// Pushes the product of factors n .. last of product, applying the operators among them.
void EvOpFromHere(Obj** product, int32_t n);


// A complex constant written out: sums, negations, quotients and two-factor products over
// leaves, with i as the only variable and at least one real literal among the leaves.
bool IsComplexNumber(Obj** x);

// The value of v's differential, the default one where none is declared, without disturbing
// the calculation under way.
double VarDiffValue(Obj** v);
// Runs work, then puts v's temporary state back as it was, also on an error or a cancel.
void KeepTempOf(Obj** v, const std::function<void()>& work);

// The handler of a definite integral: numeric integration of its integrand between its limits.
// Raises 13230 (no variable of integration) and 13245 (not both limits), showing the integral.
void caIntegral(Obj** node);
inline constexpr int16_t kErrNoIntegralVar = 13230;
// Information: an integral whose error estimate missed its tolerance (shown with its figures).
inline constexpr int16_t kMsgIntegralEstimated = 13445;
// An integral whose error estimate is as large as its value: no digit of it is known.
inline constexpr int16_t kErrIntegralNoDigits = 13447;
// The nesting level of integrals being calculated: 1 outside any, one more inside each
// integrand being evaluated.
extern uint8_t integralrecursion;

// Registers the calculation handlers of products, operators, ranges, evaluation at a point,
// limits, integrals and the list built-ins' function calls in CalcMsg (over the numeric layer's own).
void InstallCalcOperators();
