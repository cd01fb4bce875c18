// Find Root's numerics.
#include "algebra/find_root.h"

#include <cmath>

#include "core/errors.h"
#include "core/effects.h"

namespace {

// Relative tests against a value that may be 0: against 1 then, an absolute test.
double Relative(double d, double x) { return std::fabs(x) > 0 ? std::fabs(d / x) : std::fabs(d); }

// Where a bracket has closed, the value there as a share of the values at the bracket's ends
// above which the closing point is a jump rather than a root. A steep root such as that of
// the cube root of x - 1 leaves about 1e-5 there; a step leaves a value like its ends'.
constexpr double kRootTolerance = 1e-3;

// d, or a step of the same sign just large enough for a difference quotient at `at`.
double AtLeast(double d, double at) {
  const double least = 1e-9 * std::fmax(1.0, std::fabs(at));
  return std::fabs(d) >= least ? d : d < 0 ? -least : least;
}


}  // namespace

bool FindBracketedRoot(double a, double g, double b, const RootFunction& f, double* root, double* value) {
  double scale = std::fabs(a) + std::fabs(b);
  if (scale == 0 || std::fabs(b - a) / scale < 1e-13) return false;
  double x1 = a, f1 = f(a);
  double x2 = b, f2 = f(b);
  if (!std::isfinite(f1) || !std::isfinite(f2)) return false;
  double flo = std::fmin(f1, f2), fhi = std::fmax(f1, f2);
  double x = g;
  for (int32_t it = 0; it < 100; ++it) {
    double fx = f(x);
    if (!std::isfinite(fx) || !std::isfinite(x)) return false;
    if (fx == 0) {
      *root = x;
      *value = 0;
      return true;
    }
    if (Relative(x - x1, x) < 1e-14 || Relative(x2 - x, x) < 1e-14) break;
    if (!(x > a && x <= b) || fx < flo || fx > fhi) return false;
    if ((fx < 0) == (f1 < 0)) {
      x1 = x;
      f1 = fx;
    } else {
      x2 = x;
      f2 = fx;
    }
    oTakeABreath();
    if (f2 == f1) break;
    x = (x1 * f2 - x2 * f1) / (f2 - f1);
    // Every fourth step is pulled a tenth of the way to the bracket's middle, so that a secant
    // that keeps one end fixed still closes the bracket.
    if (it % 4 == 3) x = (18 * x + x1 + x2) * 0.05;
  }
  // The bracket closed without meeting 0. It holds a root only where the function changes
  // sign across it and comes close to 0 there: ends of one sign mean no crossing was found,
  // and a change of sign with values far from 0 on both sides is a jump (x/|x|, a step), not
  // a root.
  if ((f1 < 0) == (f2 < 0)) return false;
  const double size = std::fmax(std::fabs(flo), std::fabs(fhi));
  if (std::fabs(f2) < std::fabs(f1)) {
    *root = x2;
    *value = f2;
  } else {
    *root = x1;
    *value = f1;
  }
  if (!(std::fabs(*value) <= kRootTolerance * size)) return false;
  return std::isfinite(*root) && std::isfinite(*value);
}

void FindRootInRange(double lo, double hi, const RootFunction& f, double* root, double* value) {
  for (double g : {(lo + hi) / 2, (3 * lo + 2 * hi) / 5, (2 * lo + 3 * hi) / 5})
    if (FindBracketedRoot(lo, g, hi, f, root, value)) return;
  double w = hi - lo;
  double c = 0.3758349302 * w;
  for (int32_t i = 0; i < 32; ++i) {
    double h = w * 0.707106781185 / (i + 4);
    if (h > c) h = c;
    if (h >= w - c) h = w - c;
    if (FindBracketedRoot(lo + c - h, lo + c, lo + c + h, f, root, value)) return;
    c = std::fmod(c + 0.707106781185 * w, w);
  }
  oError(kErrNoRootFound);
}

void FindCrossing(double lowx, double highx, double lowy, double highy, const RootFunction2& f1,
                  const RootFunction2& f2, double* outx, double* outy) {
  double x = (lowx + highx) / 2, y = (lowy + highy) / 2;
  double dx = (highx - lowx) / 10, dy = (highy - lowy) / 10;
  for (int32_t it = 0; it < 91; ++it) {
    oTakeABreath();
    double F1 = f1(x, y), F2 = f2(x, y);
    double a = (f1(x + dx, y) - F1) / dx, b = (f1(x, y + dy) - F1) / dy;
    double c = (f2(x + dx, y) - F2) / dx, d = (f2(x, y + dy) - F2) / dy;
    double det = a * d - c * b;
    double nx = x + (b * F2 - d * F1) / det;
    double ny = y + (c * F1 - a * F2) / det;
    // A singular Jacobian or a function without a value gives no next point at all.
    if (!std::isfinite(nx) || !std::isfinite(ny)) oError(kErrNoRootFound);
    // Both coordinates must have settled: one that is right already (the centre may lie on
    // one of the curves) says nothing about the other.
    if (Relative(x - nx, x) < 1e-14 && Relative(y - ny, y) < 1e-14) {
      *outx = x;
      *outy = y;
      return;
    }
    // The next difference steps are a tenth of this step, but never so small that the
    // quotients lose every digit (or divide by 0 where one coordinate has settled already).
    dx = AtLeast((nx - x) / 10, nx);
    dy = AtLeast((ny - y) / 10, ny);
    x = nx;
    y = ny;
    if (x < lowx || x > highx || y < lowy || y > highy) oError(kErrNoRootFound);
  }
  oError(kErrNoRootFound);
}
