// Stepping of initial-value problems.
#include "numeric/ode.h"

// Each pass gives the current values to row, then advances them by one step, so n points take n -
// 1 steps and slopes is not called from the last point. Euler's method uses only the slope at the
// start of the step, while Runge-Kutta goes on to three more, each taken at a trial point built
// from the slope before it.
void SolveODE(int32_t algorithm, double first, double dx, int32_t n, const std::vector<double>& start,
              const OdeSlopes& slopes, const OdeRow& row) {
  if (n < 1) return;
  const size_t N = start.size();
  std::vector<double> value = start, trial(N), k1(N), slope(N), k23(N);
  const double halfdx = dx * 0.5;
  const double dx6 = dx * 0.16666666666666666;
  for (int32_t i = 0;;) {
    // x from the index, not accumulated, so that no rounding builds up over many points.
    const double x = i * dx + first;
    row(i, value.data());
    if (++i >= n) return;
    trial = value;
    slopes(x, trial.data(), slope.data());
    k1 = slope;
    if (algorithm != kOdeRungeKutta) {
      for (size_t j = 0; j < N; ++j) value[j] += dx * k1[j];
      continue;
    }
    for (size_t j = 0; j < N; ++j) trial[j] = value[j] + halfdx * k1[j];
    slopes(x + halfdx, trial.data(), slope.data());  // k2
    for (size_t j = 0; j < N; ++j) trial[j] = value[j] + halfdx * slope[j];
    slopes(x + halfdx, trial.data(), k23.data());  // k3
    for (size_t j = 0; j < N; ++j) {
      // The trial point for k4 needs k3 alone, so it is formed before the next line adds k2 into
      // the same array.
      trial[j] = value[j] + dx * k23[j];
      k23[j] += slope[j];  // k2 + k3
    }
    slopes(x + dx, trial.data(), slope.data());  // k4
    for (size_t j = 0; j < N; ++j) value[j] += dx6 * (k1[j] + slope[j] + 2 * k23[j]);
  }
}
