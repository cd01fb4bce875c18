// Initial-value problems of systems of first-order equations y_j' = f_j(x, y_1 .. y_N), stepped
// over evenly spaced points by the classical fourth-order Runge-Kutta method or by Euler's
// method. The slopes come from the caller, so the same stepping serves the calculator's
// expressions and plain functions.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

// The method popup's value: 0 is Runge-Kutta, any other value Euler's method.
inline constexpr int32_t kOdeRungeKutta = 0;

// Fills slope[j] with f_j(x, trial); trial and slope hold one value per equation.
using OdeSlopes = std::function<void(double x, const double* trial, double* slope)>;
// Receives the values at point i (x = first + i dx) before the step from it.
using OdeRow = std::function<void(int32_t i, const double* values)>;

// Steps n points from x = first by dx, the values starting at start (one per equation), and
// gives each point's values to row, the first being start itself. An error raised by slopes or
// row passes on; the rows given before it stand. Nothing happens for n < 1.
void SolveODE(int32_t algorithm, double first, double dx, int32_t n, const std::vector<double>& start,
              const OdeSlopes& slopes, const OdeRow& row);
