// Find Root's numerics: a root of a function of one variable inside a bracket (safeguarded
// secant steps), the sweep of sub-brackets over a range, and the crossing of two functions of
// two variables (Newton's method with finite-difference derivatives). The functions come in as
// callbacks, so the search knows nothing of graphs or of the calculator.
#pragma once

#include <cstdint>
#include <functional>

inline constexpr int16_t kErrNoGraphForRoot = 13286;
inline constexpr int16_t kErrNoRootFound = 13287;
inline constexpr int16_t kErrNotTwoContours = 13288;

using RootFunction = std::function<double(double)>;
using RootFunction2 = std::function<double(double, double)>;

// A root of f in (a, b] starting from the guess g: true with the root and f there.
bool FindBracketedRoot(double a, double g, double b, const RootFunction& f, double* root, double* value);
// The root of f on [low, high]: three guesses, then 32 sub-brackets spread over the range.
// Raises 13287 when none gives one.
void FindRootInRange(double low, double high, const RootFunction& f, double* root, double* value);
// The common zero of f1 and f2 inside [lowx, highx] x [lowy, highy], from the centre. Raises
// 13287 when the search leaves the ranges, meets a value that is not finite, or takes too many
// iterations.
void FindCrossing(double lowx, double highx, double lowy, double highy, const RootFunction2& f1,
                  const RootFunction2& f2, double* x, double* y);
