// Adaptive Gauss-Legendre quadrature over finite and infinite intervals.
#include "numeric/quadrature.h"

#include <algorithm>
#include <cmath>

#include "core/special_reals.h"

namespace {

// Gauss-Legendre with three nodes: the outer nodes sit at +-sqrt(3/5) of the half width, that
// is sqrt(3/20) of the width from the middle, with weights 5/18, 8/18, 5/18 of the width.
constexpr double sqrt3o20 = 0.3872983346207417;
constexpr double Five18ths = 5.0 / 18.0;
constexpr double Eight18ths = 8.0 / 18.0;

struct GaussLevel {
  double a, b;
  double x1, m, x3;
  cx f1, fm, f3;
};

cx Estimate(const GaussLevel& g) {
  double w = g.b - g.a;
  return cx{w * (Five18ths * g.f1.re + Eight18ths * g.fm.re + Five18ths * g.f3.re),
            w * (Five18ths * g.f1.im + Eight18ths * g.fm.im + Five18ths * g.f3.im)};
}

bool HasNaN(cx v) { return std::isnan(v.re) || std::isnan(v.im); }

// One interval in t (x = t, or x = 1/t in reciprocal form, where dx = -dt / t^2).
class Interval {
 public:
  Interval(const QuadIntegrand& f, bool reciprocal, const oQuadSettings& settings)
      : f_(f), reciprocal_(reciprocal), settings_(settings) {}

  cx Integrate(double A, double B) {
    GaussLevel g = Sub(A, B, At((A + B) / 2));
    tolerance_ = Tolerance(g);
    depth_ = 0;
    return Adapt(g);
  }

 private:
  cx At(double t) {
    if (!reciprocal_) return f_(t);
    cx v = f_(1 / t);
    double k = 1 / (-t * t);
    return cx{v.re * k, v.im * k};
  }

  // The upper middle of the non-zero magnitudes of the three values, times the level's factor:
  // a scale of the integrand that one huge or undefined value does not set.
  double Tolerance(const GaussLevel& g) const {
    double n[6] = {g.f1.re, g.f1.im, g.fm.re, g.fm.im, g.f3.re, g.f3.im};
    for (double& x : n) x = std::isfinite(x) ? std::fabs(x) : 0.0;
    std::sort(n, n + 6);
    int32_t i = 0;
    while (i < 6 && !(n[i] > 0)) ++i;
    if (i == 6) return 0;
    return n[(i + 5) / 2] * settings_.factor;
  }

  // The level over [a, b] whose middle value is known: its two outer nodes are evaluated.
  GaussLevel Sub(double a, double b, cx middle) {
    GaussLevel g;
    g.a = a;
    g.b = b;
    g.m = (a + b) / 2;
    double s = (b - a) * sqrt3o20;
    g.x1 = g.m - s;
    g.x3 = g.m + s;
    g.fm = middle;
    g.f1 = At(g.x1);
    g.f3 = At(g.x3);
    return g;
  }

  // Splits the level into three parts centred on its nodes, so that each part's middle value is
  // one already known, and refines until the three parts agree with the whole. The accepted
  // value is the finer estimate itself: extrapolating (3 new - old) / 2 moves away from it.
  cx Adapt(const GaussLevel& g) {
    cx old = Estimate(g);
    double c1 = 2 * g.x1 - g.a, c3 = 2 * g.x3 - g.b;
    GaussLevel s1 = Sub(g.a, c1, g.f1);
    GaussLevel s2 = Sub(c1, c3, g.fm);
    GaussLevel s3 = Sub(c3, g.b, g.f3);
    cx e1 = Estimate(s1), e2 = Estimate(s2), e3 = Estimate(s3);
    cx now{e1.re + e2.re + e3.re, e1.im + e2.im + e3.im};
    if (HasNaN(now)) return now;
    if (depth_ >= settings_.maxDepth) return cx{oNAN, now.im};
    if (std::fabs(now.re - old.re) + std::fabs(now.im - old.im) <= tolerance_) return now;
    int32_t depth = depth_;
    depth_ = depth + 1;
    cx r1 = Adapt(s1);
    depth_ = depth + 2;
    cx r2 = Adapt(s2);
    depth_ = depth + 2;
    cx r3 = Adapt(s3);
    depth_ = depth;
    return cx{r1.re + r2.re + r3.re, r1.im + r2.im + r3.im};
  }

  const QuadIntegrand& f_;
  bool reciprocal_;
  const oQuadSettings& settings_;
  double tolerance_ = 0;
  int32_t depth_ = 0;
};

cx IntegrateSafeInterval(const QuadIntegrand& f, bool reciprocal, double a, double b,
                         const oQuadSettings& settings) {
  Interval interval(f, reciprocal, settings);
  return reciprocal ? interval.Integrate(1 / a, 1 / b) : interval.Integrate(a, b);
}

cx Add(cx a, cx b) { return cx{a.re + b.re, a.im + b.im}; }

}  // namespace

double NumIntFactor(const double* tolerances, int32_t level) {
  if (tolerances == nullptr) return 1e-20;
  double f = tolerances[std::clamp(level, 1, 3) - 1];
  return f < 1e-20 || std::isnan(f) ? 1e-20 : f;
}

cx IntegrateInterval(const QuadIntegrand& f, bool reciprocal, double a, double b,
                     const oQuadSettings& settings) {
  cx r = IntegrateSafeInterval(f, reciprocal, a, b, settings);
  if (!HasNaN(r)) return r;
  // An off-centre split, so that a point where the integrand is undefined (often the middle of
  // a symmetric interval) becomes no node of either half.
  double p = reciprocal ? 1 / (0.512345 / a + 0.487655 / b) : 0.512345 * a + 0.487655 * b;
  return Add(IntegrateSafeInterval(f, reciprocal, a, p, settings),
             IntegrateSafeInterval(f, reciprocal, p, b, settings));
}

cx IntegrateLimits(const QuadIntegrand& f, double lo, double hi, const oQuadSettings& settings) {
  if (std::isnan(lo) || std::isnan(hi)) return cx{oNAN, 0};
  bool negate = lo > hi;
  if (negate) std::swap(lo, hi);
  bool loInf = lo == oNegInfinity, hiInf = hi == oInfinity;
  cx r;
  if (std::isinf(lo) && lo == hi) {
    r = cx{0, 0};
  } else if (!loInf && !hiInf) {
    r = IntegrateInterval(f, false, lo, hi, settings);
  } else if (!loInf) {
    // The finite part reaches far enough from the origin that 1/x stays well scaled beyond it.
    double c = lo == 0 ? 3 : 2 * std::fabs(lo);
    r = Add(IntegrateInterval(f, false, lo, c, settings), IntegrateInterval(f, true, c, hi, settings));
  } else if (!hiInf) {
    double c = hi == 0 ? -3 : -2 * std::fabs(hi);
    r = Add(IntegrateInterval(f, true, lo, c, settings), IntegrateInterval(f, false, c, hi, settings));
  } else {
    r = Add(Add(IntegrateInterval(f, true, lo, -3, settings), IntegrateInterval(f, false, -3, 3, settings)),
            IntegrateInterval(f, true, 3, hi, settings));
  }
  if (negate) r = cx{-r.re, -r.im};
  return r;
}
