// The scan for a sign change that starts Newton's method.
#include "numeric/newton_start.h"

#include <utility>

double FindGoodInterval(double a, double b, int32_t n, const SolveFunction& g, const SolveFunction& dg,
                        int32_t& findgoodcount) {
  if (findgoodcount > 5) return a;
  double lo = a, hi = b;
  if (hi < lo) std::swap(lo, hi);
  if (a == b) hi = a + 1;
  ++findgoodcount;
  double step = (hi - lo) / n;
  double previous = g(lo);
  // The last point lies one step past hi, so a root at hi itself is still seen as a change.
  for (int32_t k = 0; k <= n; ++k) {
    double t = lo + (k + 1) * step;
    double G = g(t), D = dg(t);
    bool fall = (previous > 0 && G <= 0) || (previous == 0 && G < 0);
    bool rise = !fall && previous <= 0 && G >= 0;
    if (fall || rise) {
      // Where the derivative agrees with the change, the step's start is close enough;
      // otherwise the step hides more than one turn and is scanned again.
      if (fall ? D < 0 : D >= 0) return t - step;
      return FindGoodInterval(t - step, t, n, g, dg, findgoodcount);
    }
    previous = G;
  }
  return lo;
}
