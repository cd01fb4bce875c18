// Numeric integration with an error estimate. Finite ranges: adaptive Gauss-Kronrod (21 points,
// nodes from Boost.Math) with one global error budget, always refining the piece whose error is
// largest, and the tanh-sinh rule for a piece at an end of the range where the integrand is
// singular. Infinite ranges: the double-exponential rules (exp-sinh, sinh-sinh) first, and
// Gauss-Kronrod over the range mapped onto a finite one where they do not meet the target. The
// integrand comes in as a callback, so the engine knows nothing of expression trees.
#pragma once

#include <cstdint>
#include <functional>

#include "numeric/complex.h"

// What bounds one integral: the target, met when the error estimate is at most
// max(tolerance, tolerance |value|), the number of halvings of any piece of the range, and the
// halvings made before any estimate (a finite range starts as 2^minDepth equal pieces, so that a
// feature narrower than the nodes' spacing is not missed).
struct oQuadSettings {
  int32_t maxDepth = 43;
  int32_t minDepth = 0;
  double tolerance = 1e-8;
};
// The largest first depth taken: 2^16 pieces.
inline constexpr int32_t kNumIntMostFirstDepth = 16;

struct oQuadResult {
  cx value{0, 0};
  double error = 0;         // estimate of the absolute error
  bool met = true;          // the estimate is within the target
  int32_t evaluations = 0;  // values of the integrand asked for
};

// The default depth and the tolerances of nesting levels 1, 2, and 3 or more.
inline constexpr int32_t kNumIntDefaultLevels = 43;
inline constexpr double kNumIntDefaultTolerances[3] = {1e-8, 1e-4, 1e-2};
// The tolerance of nesting level `level` (1 the outermost) from the three of a notebook; one
// below 1e-15 is raised to it (below that no double result can promise more), and no factors at
// all (null) give 1e-15.
double NumIntFactor(const double* tolerances, int32_t level);

// The value of the integrand at x (already divided by the differential's value). May raise.
using QuadIntegrand = std::function<cx(double x)>;

// The integral over [lo, hi] of f, either limit possibly infinite. Limits in descending order
// give the negative; a NaN limit gives NaN; equal limits give 0. A value of the integrand that is
// not a number (a singular point met by a node) makes its piece split off-centre; a piece that
// stays undefined at the deepest halving makes the value NaN.
oQuadResult Integrate(const QuadIntegrand& f, double lo, double hi, const oQuadSettings& settings);
