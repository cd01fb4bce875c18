// Special real values.
#include "core/special_reals.h"

#include <cmath>

// Moves a bound by 1e-13 of its magnitude; fabs keeps the direction right for negatives, and zero
// stays zero.
void oNextHigherReal(double& x) {
  if (oIsWicked(x)) {
    x = oMINREAL;
    return;
  }
  x = x + std::fabs(x) * oROUNDOFFERROR;
}

void oNextLowerReal(double& x) {
  if (oIsWicked(x)) {
    x = oMINREAL;
    return;
  }
  x = x - std::fabs(x) * oROUNDOFFERROR;
}

void mInitMath() {}
