// Numeric integration: adaptive three-point Gauss-Legendre quadrature that reuses every
// integrand value, maps infinite ranges to finite ones through t = 1/x, and retries an interval
// whose result is undefined split once at an off-centre point. The integrand comes in as a
// callback, so the engine knows nothing of expression trees.
#pragma once

#include <cstdint>
#include <functional>

#include "numeric/complex.h"

// The settings that bound one integral: the refinement depth at which an interval counts as
// undefined, and the tolerance factor of the integral's nesting level.
struct oQuadSettings {
  int32_t maxDepth = 43;
  double factor = 1e-8;
};

// The default depth and the tolerance factors of nesting levels 1, 2, and 3 or more.
inline constexpr int32_t kNumIntDefaultLevels = 43;
inline constexpr double kNumIntDefaultTolerances[3] = {1e-8, 1e-4, 1e-2};
// The factor of nesting level `level` (1 the outermost) from the three of a notebook; a factor
// below 1e-20, or no factors at all (null), gives 1e-20.
double NumIntFactor(const double* tolerances, int32_t level);

// The value of the integrand at x (already divided by the differential's value). May raise.
using QuadIntegrand = std::function<cx(double x)>;

// The integral over [lo, hi] of f, either limit possibly infinite. Limits in descending order
// give the negative; a NaN limit gives NaN; equal infinite limits give 0.
cx IntegrateLimits(const QuadIntegrand& f, double lo, double hi, const oQuadSettings& settings);
// The integral of one finite interval [a, b] (reciprocal: over the x whose reciprocals run from a
// to b), retried split at 0.512345 a + 0.487655 b (or its reciprocal form) when undefined.
cx IntegrateInterval(const QuadIntegrand& f, bool reciprocal, double a, double b,
                     const oQuadSettings& settings);
