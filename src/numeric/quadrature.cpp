// Adaptive Gauss-Kronrod and double-exponential quadrature with a global error budget.
#include "numeric/quadrature.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <array>
#include <queue>
#include <utility>
#include <vector>

// tanh-sinh asserts that no node rounds onto an end of the range, which rounding breaks on a
// narrow piece; the integrand here is guarded against such nodes instead (TanhSinhPiece).
#define BOOST_DISABLE_ASSERTS
#include <boost/math/policies/policy.hpp>
#include <boost/math/quadrature/exp_sinh.hpp>
#include <boost/math/quadrature/gauss.hpp>
#include <boost/math/quadrature/gauss_kronrod.hpp>
#include <boost/math/quadrature/sinh_sinh.hpp>
#include <boost/math/quadrature/tanh_sinh.hpp>

#include "core/special_reals.h"

namespace {

namespace bq = boost::math::quadrature;
// The double-exponential rules answer NaN instead of throwing when the integrand is not finite
// where they look; the caller falls back to Gauss-Kronrod then.
using Quiet = boost::math::policies::policy<boost::math::policies::domain_error<boost::math::policies::ignore_error>,
                                            boost::math::policies::evaluation_error<boost::math::policies::ignore_error>>;

constexpr double kEps = std::numeric_limits<double>::epsilon();
// At most this many pieces in one range (QUADPACK has a limit too): a range that needs more is left
// with its estimate.
constexpr int32_t kMaxPieces = 200;

cx Add(cx a, cx b) { return cx{a.re + b.re, a.im + b.im}; }
cx Scale(cx a, double s) { return cx{a.re * s, a.im * s}; }
// |a|: hypot only for a complex value (it is slow, and a real one is most of what comes in).
double Abs(cx a) { return a.im == 0 ? std::fabs(a.re) : std::hypot(a.re, a.im); }
bool Finite(cx a) { return std::isfinite(a.re) && std::isfinite(a.im); }

double Target(const oQuadSettings& s, cx value) { return std::max(s.tolerance, s.tolerance * Abs(value)); }

// A sum with Neumaier's compensation of the rounding of each addition.
struct Neumaier {
  double sum = 0, compensation = 0;
  void Add(double x) {
    double t = sum + x;
    compensation += std::fabs(sum) >= std::fabs(x) ? (sum - t) + x : (x - t) + sum;
    sum = t;
  }
  double Sum() const { return sum + compensation; }
};

// Counts the integrand's values.
struct Counted {
  const QuadIntegrand& f;
  int32_t n = 0;
  cx operator()(double x) {
    ++n;
    return f(x);
  }
};

// ---- Gauss-Kronrod ----

struct Piece {
  double a, b;
  cx value;
  double error;
  int32_t depth;
  bool undefined;  // a node met a value that is not a number
  bool final;      // integrated by another rule, or too narrow to halve
  cx ends[2];      // the polynomial through the node values, at a and at b
  cx probes[2];    // the same polynomial at two points between nodes (Probes)
  double scale;    // the largest magnitude of the node values
  double gap;      // the width between the outermost node and each end
  bool known[2];   // the integrand's value at a and at b was asked for (not at the range's ends)
  cx atEnd[2];     // that value
};

struct ByError {
  const std::vector<Piece>* pieces;
  bool operator()(int32_t x, int32_t y) const {
    return (*pieces)[static_cast<size_t>(x)].error < (*pieces)[static_cast<size_t>(y)].error;
  }
};

// The polynomial through a Kronrod rule's node values (the centre counted once) in barycentric
// form, as fixed combinations of the values: at the ends -1 and 1 of the rule's range, and at two
// points between nodes, one each side of the centre and at different distances from it.
template <unsigned N>
struct NodePolynomial {
  static constexpr size_t kValues = 2 * ((N + 1) / 2);  // values[2i] at +x_i, values[2i+1] at -x_i
  std::array<std::array<double, kValues>, 2> ends{};
  std::array<std::array<double, kValues>, 2> probes{};
  double probeAt[2];

  NodePolynomial() {
    const auto& x = bq::gauss_kronrod<double, N>::abscissa();
    const size_t h = x.size();
    auto node = [&](size_t j) { return j % 2 == 0 ? x[j / 2] : -x[j / 2]; };
    std::array<double, kValues> w{};
    for (size_t j = 0; j < kValues; ++j) {
      w[j] = 1;
      for (size_t k = 0; k < kValues; ++k) {
        if (k == j || k == 1) continue;  // the centre is listed twice, counted once
        w[j] /= node(j) - node(k);
      }
    }
    auto combination = [&](double z, std::array<double, kValues>& c) {
      double den = 0;
      for (size_t j = 0; j < kValues; ++j) {
        if (j == 1) continue;
        c[j] = w[j] / (z - node(j));
        den += c[j];
      }
      for (size_t j = 0; j < kValues; ++j) c[j] = j == 1 ? 0 : c[j] / den;
    };
    combination(-1, ends[0]);
    combination(1, ends[1]);
    probeAt[0] = (x[2] + x[3]) / 2;
    probeAt[1] = -(x[h - 3] + x[h - 2]) / 2;
    combination(probeAt[0], probes[0]);
    combination(probeAt[1], probes[1]);
  }

  // The four combinations of the values (ends, then probes) in one pass, the imaginary parts only
  // when there are any; four sums side by side do not wait on each other.
  void Apply(const cx* values, bool complex, cx* end, cx* probe) const {
    double e0 = 0, e1 = 0, p0 = 0, p1 = 0;
    for (size_t j = 0; j < kValues; ++j) {
      const double v = values[j].re;
      e0 += ends[0][j] * v;
      e1 += ends[1][j] * v;
      p0 += probes[0][j] * v;
      p1 += probes[1][j] * v;
    }
    end[0] = cx{e0, 0};
    end[1] = cx{e1, 0};
    probe[0] = cx{p0, 0};
    probe[1] = cx{p1, 0};
    if (!complex) return;
    e0 = e1 = p0 = p1 = 0;
    for (size_t j = 0; j < kValues; ++j) {
      const double v = values[j].im;
      e0 += ends[0][j] * v;
      e1 += ends[1][j] * v;
      p0 += probes[0][j] * v;
      p1 += probes[1][j] * v;
    }
    end[0].im = e0;
    end[1].im = e1;
    probe[0].im = p0;
    probe[1].im = p1;
  }
};

template <unsigned N>
const NodePolynomial<N>& Polynomial() {
  static const NodePolynomial<N> polynomial;
  return polynomial;
}

// The N-point Kronrod rule (15 or 21) on [a, b] with the error estimate QUADPACK gives it: the
// difference from the embedded Gauss rule, scaled down where the integrand is smooth beside its
// spread, and never below what rounding of the sum allows.
template <unsigned N>
Piece Kronrod(Counted& f, double a, double b, int32_t depth) {
  using K = bq::gauss_kronrod<double, N>;
  using G = bq::gauss<double, (N - 1) / 2>;
  const auto& x = K::abscissa();
  const auto& wk = K::weights();
  const auto& wg = G::weights();
  double centre = (a + b) / 2, half = (b - a) / 2;
  Piece p{a, b, cx{0, 0}, 0, depth, false, false, {}, {}, 0, 0, {false, false}, {}};
  std::array<cx, NodePolynomial<N>::kValues> values;
  cx gauss{0, 0};
  double resabs = 0;
  bool complex = false;
  for (size_t i = 0; i < x.size(); ++i) {
    cx fp = f(centre + half * x[i]);
    cx fm = i == 0 ? fp : f(centre - half * x[i]);
    values[2 * i] = fp;
    values[2 * i + 1] = fm;
    if (!Finite(fp) || !Finite(fm)) p.undefined = true;
    if (fp.im != 0 || fm.im != 0) complex = true;
  }
  // Sums in QUADPACK's order (the centre, the Gauss nodes from the outside in, the other
  // Kronrod nodes likewise), so that the two round alike.
  const unsigned gaussParity = N == 21 ? 1u : 0u;
  cx kronrod = Scale(values[0], wk[0]);
  if (gaussParity == 0) gauss = Scale(values[0], wg[0]);
  resabs = wk[0] * Abs(values[0]);
  for (unsigned pass = 0; pass < 2 && !p.undefined; ++pass) {
    for (size_t i = x.size() - 1; i >= 1; --i) {
      bool isGauss = i % 2 == gaussParity;
      if (isGauss != (pass == 0)) continue;
      cx fp = values[2 * i], fm = values[2 * i + 1];
      cx sum = Add(fp, fm);
      kronrod = Add(kronrod, Scale(sum, wk[i]));
      resabs += wk[i] * (Abs(fp) + Abs(fm));
      if (isGauss) gauss = Add(gauss, Scale(sum, wg[i / 2]));
    }
  }
  if (p.undefined) {
    p.value = cx{oNAN, 0};
    p.error = oInfinity;
    return p;
  }
  // The interpolating polynomial at the ends: a kink hiding in the gap between the outermost node
  // and an end shows as a mismatch with the value there.
  Polynomial<N>().Apply(values.data(), complex, p.ends, p.probes);
  for (size_t j = 0; j < values.size(); ++j) p.scale = std::max(p.scale, Abs(values[j]));
  p.gap = (1 - x[x.size() - 1]) * std::fabs(half);
  cx mean = Scale(kronrod, 0.5);
  double resasc = 0;
  for (size_t i = 0; i < x.size(); ++i) {
    double d = Abs(cx{values[2 * i].re - mean.re, values[2 * i].im - mean.im});
    if (i > 0) d += Abs(cx{values[2 * i + 1].re - mean.re, values[2 * i + 1].im - mean.im});
    resasc += wk[i] * d;
  }
  double err = Abs(cx{kronrod.re - gauss.re, kronrod.im - gauss.im}) * std::fabs(half);
  resasc *= std::fabs(half);
  resabs *= std::fabs(half);
  if (resasc != 0 && err != 0) err = resasc * std::min(1.0, std::pow(200 * err / resasc, 1.5));
  if (resabs > std::numeric_limits<double>::min() / (50 * kEps)) err = std::max(50 * kEps * resabs, err);
  p.value = Scale(kronrod, half);
  p.error = err;
  return p;
}

// Whether the polynomial through a piece's node values is the integrand between its nodes too:
// true when the integrand at the two probe points matches it there. A kink or a jump between the
// nodes puts the polynomial off by a fraction of the jump everywhere between them, so a piece
// that passes has none, and its own estimate holds. Costs two values.
template <unsigned N>
bool Smooth(Counted& f, const Piece& q) {
  const NodePolynomial<N>& poly = Polynomial<N>();
  double centre = (q.a + q.b) / 2, half = (q.b - q.a) / 2;
  for (int32_t k = 0; k < 2; ++k) {
    cx v = f(centre + half * poly.probeAt[k]);
    if (!Finite(v) || Abs(cx{v.re - q.probes[k].re, v.im - q.probes[k].im}) > 1e-9 * q.scale) return false;
  }
  return true;
}

// Runs a double-exponential rule on the real and the imaginary part of f: the second pass asks
// for the same nodes, which the first one keeps. Gives NaN when the rule found no finite value.
template <class Rule>
oQuadResult Doubly(Counted& f, const Rule& rule) {
  // The imaginary parts by node, sorted for the second pass when there is one (most integrands
  // are real, and then the record is only appended to).
  std::vector<std::pair<double, double>> imaginary;
  bool complex = false;
  auto re = [&](double x) {
    cx v = f(x);
    imaginary.emplace_back(x, v.im);
    if (v.im != 0) complex = true;
    return v.re;
  };
  oQuadResult r;
  double err = 0, errIm = 0;
  r.value.re = rule(re, &err);
  r.value.im = 0;
  if (complex) {
    std::sort(imaginary.begin(), imaginary.end());
    auto im = [&](double x) {
      auto it = std::lower_bound(imaginary.begin(), imaginary.end(), std::make_pair(x, -oInfinity));
      return it != imaginary.end() && it->first == x ? it->second : f(x).im;
    };
    r.value.im = rule(im, &errIm);
  }
  r.error = std::hypot(err, errIm);
  if (!Finite(r.value) || !std::isfinite(r.error)) {
    r.value = cx{oNAN, 0};
    r.error = oInfinity;
  }
  return r;
}

bq::tanh_sinh<double, Quiet>& TanhSinh() {
  // Ten levels of refinement: about a thousand values at most, where QUADPACK's extrapolation
  // would take a few hundred.
  static bq::tanh_sinh<double, Quiet> rule(10);
  return rule;
}

// The tanh-sinh rule on a piece at an end of the range where the integrand is singular (or
// steep): its nodes crowd in on the ends double-exponentially. Near an end other than 0 they
// cannot come closer than the spacing of doubles there, and the values they take at rounded
// points miss a sliver of that width; its share, about width x |f| there over (1 - a power below
// 1), is added to the rule's error estimate: ten times width x |f| covers powers down to -0.9.
oQuadResult TanhSinhPiece(Counted& f, const Piece& p, double budget) {
  double tolerance = std::clamp(budget / std::max(Abs(p.value), 1e-300), 64 * kEps, 1e-4);
  oQuadResult r = Doubly(f, [&](auto g, double* err) {
    auto guarded = [&](double x) { return x <= p.a || x >= p.b ? 0.0 : g(x); };
    return TanhSinh().integrate(guarded, p.a, p.b, tolerance, err);
  });
  for (double end : {p.a, p.b}) {
    if (end == 0 || !Finite(r.value)) continue;
    double width = std::nextafter(std::fabs(end), INFINITY) - std::fabs(end);
    double inside = end == p.a ? std::nextafter(end, p.b) : std::nextafter(end, p.a);
    r.error += 10 * width * Abs(f(inside));
  }
  return r;
}

// Global adaptive Gauss-Kronrod on [a, b]: the pieces' errors add up to the whole error, and the
// piece with the largest error is halved until the sum is within the target. lo and hi are the
// range's own ends (a piece touching one may be singular there).
template <unsigned N>
oQuadResult Adaptive(Counted& f, double a, double b, const oQuadSettings& s, int32_t maxPieces = kMaxPieces) {
  std::vector<Piece> pieces;
  int32_t first = 1 << std::clamp(s.minDepth, 0, kNumIntMostFirstDepth);
  for (int32_t k = 0; k < first; ++k) {
    double lo = k == 0 ? a : a + (b - a) * k / first, hi = k == first - 1 ? b : a + (b - a) * (k + 1) / first;
    pieces.push_back(Kronrod<N>(f, lo, hi, s.minDepth));
  }
  maxPieces = std::max(maxPieces, 2 * first);
  ByError order{&pieces};
  std::priority_queue<int32_t, std::vector<int32_t>, ByError> worst(order);
  for (int32_t k = 0; k < first; ++k) worst.push(k);
  // How many halvings in a row went to the piece at each end of the range.
  int32_t endRun[2] = {0, 0};
  bool triedEnd[2] = {false, false};
  oQuadResult r;
  auto totals = [&] {
    // Compensated sums: hundreds of pieces of an oscillating integrand cancel each other.
    Neumaier re, im;
    double error = 0;
    bool undefined = false;
    for (const Piece& p : pieces) {
      if (p.undefined) {
        undefined = true;
        continue;
      }
      re.Add(p.value.re);
      im.Add(p.value.im);
      error += p.error;
    }
    r.value = undefined ? cx{oNAN, 0} : cx{re.Sum(), im.Sum()};
    r.error = undefined ? oInfinity : error;
  };
  for (;;) {
    totals();
    if (r.error <= Target(s, r.value)) break;
    if (worst.empty() || static_cast<int32_t>(pieces.size()) >= maxPieces) break;
    int32_t i = worst.top();
    worst.pop();
    Piece p = pieces[static_cast<size_t>(i)];
    if (p.final) continue;
    int32_t end = p.a == a ? 0 : p.b == b ? 1 : -1;
    if (end >= 0 && !p.undefined && endRun[end] >= 3 && !triedEnd[end]) {
      // Three halvings in a row at the same end have not settled it: a singularity there (or a
      // kink close to the end, which halving resolves better). The rule is tried once per end,
      // and its result replaces the piece when it meets half the target.
      triedEnd[end] = true;
      double budget = Target(s, r.value) / 2;
      oQuadResult t = TanhSinhPiece(f, p, budget);
      if (Finite(t.value) && t.error <= budget) {
        Piece& q = pieces[static_cast<size_t>(i)];
        q.value = t.value;
        q.error = t.error;
        q.final = true;
        continue;
      }
    }
    double mid = p.undefined ? 0.512345 * p.a + 0.487655 * p.b : (p.a + p.b) / 2;
    if (p.depth >= s.maxDepth || !(mid > p.a && mid < p.b) ||
        std::fabs(p.b - p.a) <= 64 * kEps * std::max(std::fabs(p.a), std::fabs(p.b))) {
      // Too deep or too narrow: the piece keeps its estimate (an undefined one stays so).
      pieces[static_cast<size_t>(i)].final = true;
      continue;
    }
    if (end >= 0) {
      ++endRun[end];
      endRun[1 - end] = 0;
    } else {
      endRun[0] = endRun[1] = 0;
    }
    Piece left = Kronrod<N>(f, p.a, mid, p.depth + 1), right = Kronrod<N>(f, mid, p.b, p.depth + 1);
    // The integrand's values at the pieces' ends inside the range, asked for at each halving, go
    // to the halves (the ends of the range itself may be singular and are never asked for).
    left.known[0] = p.known[0];
    left.atEnd[0] = p.atEnd[0];
    right.known[1] = p.known[1];
    right.atEnd[1] = p.atEnd[1];
    if (!p.undefined && !left.undefined && !right.undefined) {
      // The value at the new end shared by the halves, and at their outer ends when known: a
      // mismatch with a half's polynomial there is a kink in the gap past its outermost node,
      // which its estimate cannot see; it may cost up to the mismatch over the gap.
      cx atMid = f(mid);
      left.known[1] = right.known[0] = true;
      left.atEnd[1] = right.atEnd[0] = atMid;
      auto check = [&](Piece& q, int32_t side) {
        if (!q.known[side] || !Finite(q.atEnd[side])) return;
        cx v = q.atEnd[side];
        double mismatch = Abs(cx{v.re - q.ends[side].re, v.im - q.ends[side].im});
        if (mismatch > 1e-9 * q.scale) q.error = std::max(q.error, mismatch * q.gap);
      };
      check(left, 0);
      check(left, 1);
      check(right, 0);
      check(right, 1);
      // The Kronrod estimate assumes a smooth integrand; at a kink it can be far too small
      // (QUADPACK's too). The change from the whole to its halves measures what the whole
      // missed; when the halves' own estimates do not account for it, a kink is at the point
      // of halving (the halves are smooth and their estimates hold) or inside a half. A half
      // whose polynomial misses the integrand between its nodes is not trusted below the change,
      // and is halved once more, which shows where the kink is.
      double change = Abs(cx{p.value.re - left.value.re - right.value.re, p.value.im - left.value.im - right.value.im});
      if (change > left.error + right.error) {
        for (Piece* half : {&left, &right})
          if (!Smooth<N>(f, *half)) half->error = std::max(half->error, change);
      }
    }
    pieces[static_cast<size_t>(i)] = left;
    pieces.push_back(right);
    worst.push(i);
    worst.push(static_cast<int32_t>(pieces.size()) - 1);
  }
  totals();
  r.met = r.error <= Target(s, r.value);
  return r;
}

// ---- Infinite ranges ----

// x = a + (1 - t)/t maps (0, 1] onto [a, infinity), dx = -dt/t^2 (QUADPACK's mapping), integrated
// by the 15-point rule, as QUADPACK does; one piece only when maxPieces is 1.
oQuadResult MappedHalfLine(Counted& f, double a, int32_t direction, const oQuadSettings& s,
                           int32_t maxPieces = kMaxPieces) {
  QuadIntegrand g = [&](double t) { return Scale(f(a + direction * (1 - t) / t), 1 / (t * t)); };
  Counted mapped{g};
  return Adaptive<15>(mapped, 0, 1, s, maxPieces);
}

// Better of two results: the one that meets the target, else the smaller error.
oQuadResult Better(const oQuadResult& x, const oQuadResult& y, const oQuadSettings& s) {
  bool xm = Finite(x.value) && x.error <= Target(s, x.value);
  bool ym = Finite(y.value) && y.error <= Target(s, y.value);
  if (xm != ym) return xm ? x : y;
  if (!Finite(y.value)) return x;
  if (!Finite(x.value)) return y;
  return x.error <= y.error ? x : y;
}

bool Meets(const oQuadResult& r, const oQuadSettings& s) {
  return Finite(r.value) && r.error <= Target(s, r.value);
}

// [a, infinity) (direction 1) or (-infinity, a] (-1): one Kronrod piece over the mapped range
// first, which ends at once for an integrand that is smooth in 1/x; then the exp-sinh rule, made
// for the decay of a half line; then adaptive Kronrod over the mapped range.
oQuadResult HalfLine(Counted& f, double a, int32_t direction, const oQuadSettings& s) {
  oQuadResult one = MappedHalfLine(f, a, direction, s, 1);
  if (Meets(one, s)) return one;
  static bq::exp_sinh<double, Quiet> rule;
  double tolerance = std::max(s.tolerance, 64 * kEps);
  oQuadResult r = Doubly(f, [&](auto g, double* err) {
    auto h = [&](double u) { return g(a + direction * u); };
    return rule.integrate(h, 0.0, std::numeric_limits<double>::infinity(), tolerance, err);
  });
  if (Meets(r, s)) return r;
  return Better(MappedHalfLine(f, a, direction, s), r, s);
}

oQuadResult Sum(const oQuadResult& x, const oQuadResult& y) {
  oQuadResult r;
  r.value = Add(x.value, y.value);
  r.error = x.error + y.error;
  return r;
}

// The whole line: a Kronrod piece over each mapped half, then the sinh-sinh rule, then each half
// adaptively.
oQuadResult WholeLine(Counted& f, const oQuadSettings& s) {
  oQuadSettings half = s;
  half.tolerance = s.tolerance / 2;
  oQuadResult one = Sum(MappedHalfLine(f, 0, -1, half, 1), MappedHalfLine(f, 0, 1, half, 1));
  if (Meets(one, s)) return one;
  static bq::sinh_sinh<double, Quiet> rule;
  double tolerance = std::max(s.tolerance, 64 * kEps);
  oQuadResult r = Doubly(f, [&](auto g, double* err) { return rule.integrate(g, tolerance, err); });
  if (Meets(r, s)) return r;
  return Better(Sum(MappedHalfLine(f, 0, -1, half), MappedHalfLine(f, 0, 1, half)), r, s);
}

}  // namespace

double NumIntFactor(const double* tolerances, int32_t level) {
  constexpr double kFloor = 1e-14;
  if (tolerances == nullptr) return kFloor;
  double f = tolerances[std::clamp(level, 1, 3) - 1];
  return f < kFloor || std::isnan(f) ? kFloor : f;
}

oQuadResult Integrate(const QuadIntegrand& f, double lo, double hi, const oQuadSettings& settings) {
  oQuadResult r;
  if (std::isnan(lo) || std::isnan(hi)) {
    r.value = cx{oNAN, 0};
    r.error = oInfinity;
    r.met = false;
    return r;
  }
  if (lo == hi) return r;
  bool negate = lo > hi;
  if (negate) std::swap(lo, hi);
  Counted counted{f};
  bool loInf = std::isinf(lo), hiInf = std::isinf(hi);
  if (!loInf && !hiInf) {
    r = Adaptive<21>(counted, lo, hi, settings);
  } else if (!loInf) {
    r = HalfLine(counted, lo, 1, settings);
  } else if (!hiInf) {
    r = HalfLine(counted, hi, -1, settings);
  } else {
    r = WholeLine(counted, settings);
  }
  r.met = Finite(r.value) && r.error <= Target(settings, r.value);
  r.evaluations = counted.n;
  if (negate) r.value = cx{-r.value.re, -r.value.im};
  return r;
}
