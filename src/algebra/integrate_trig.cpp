// Trigonometric and hyperbolic integrands. A product of powers of sin, cos, tan, sec, csc and cot
// of x is sin^m cos^n:
//  - m odd: u = cos x, and n odd: u = sin x, turn it into a rational function of u;
//  - m and n even and not negative: the power-reduction formulas, through the multiple angles
//    ((e^ix - e^-ix)/2i)^m ((e^ix + e^-ix)/2)^n, give a sum of cos(kx);
//  - m and n even and not positive: u = tan x gives u^m (1 + u^2)^(-(m+n)/2 - 1);
//  - of opposite signs: sin^2 = 1 - cos^2 (or the other way) gives a sum of the cases above.
// The hyperbolic functions go the same way (cosh^2 - sinh^2 = 1, u = tanh x). Products of sines
// and cosines of different linear arguments become sums (products to sums); a rational function of
// sin x and cos x that is none of these goes through t = tan(x/2).
#include <cstdint>
#include <cstdlib>
#include <utility>
#include <vector>

#include "algebra/equiv.h"
#include "algebra/exact_poly.h"
#include "algebra/integrate_methods.h"
#include "core/memory.h"
#include "algebra/constant_linear.h"
#include "expr/leaves.h"
#include "expr/predef.h"

namespace {

constexpr int32_t kMaxExponent = 24;
constexpr int32_t kMaxProductTerms = 32;

struct TrigPower {
  int32_t id = 0;
  Ex arg;
  int32_t power = 1;
};

bool Circular(int32_t id) { return id >= kIdSin && id <= kIdCot && id != 259; }
bool Hyperbolic(int32_t id) { return id >= kIdSinh && id <= kIdCoth && id != kIdExp; }

// f as T(arg)^power with T one of the twelve functions and power an integer.
bool ReadTrig(const Ex& f, TrigPower* out) {
  Ex base = f;
  int32_t power = 1;
  if (f.Is(oKind::Power) && f.count() == 2) {
    if (!IntOf(f.sub(1), &power) || std::abs(power) > kMaxExponent) return false;
    base = f.sub(0);
  }
  const int32_t id = CallId(base.get());
  if (!Circular(id) && !Hyperbolic(id)) return false;
  out->id = id;
  out->arg = base.sub(1);
  out->power = power;
  return true;
}

Ex Rational(int64_t p, int64_t q) {
  QNum n;
  if (q < 0) {
    p = -p;
    q = -q;
  }
  fmpq_set_si(n.get(), p, static_cast<ulong>(q));
  fmpq_canonicalise(n.get());
  return Ex::Take(ExactNumberTree(n.get()));
}

int64_t Binomial(int32_t n, int32_t k) {
  int64_t r = 1;
  for (int32_t i = 1; i <= k; ++i) r = r * (n - k + i) / i;
  return r;
}

// The coefficients of (z - 1/z)^m (z + 1/z)^n, index k + m + n for z^k.
std::vector<int64_t> Laurent(int32_t m, int32_t n) {
  std::vector<int64_t> c{1};
  auto times = [&](int64_t sign) {
    std::vector<int64_t> next(c.size() + 2, 0);
    for (size_t i = 0; i < c.size(); ++i) {
      next[i + 2] += c[i];
      next[i] += sign * c[i];
    }
    c = std::move(next);
  };
  for (int32_t i = 0; i < m; ++i) times(-1);
  for (int32_t i = 0; i < n; ++i) times(1);
  return c;
}

// The antiderivative of sin^m cos^n (or sinh^m cosh^n) of x, m and n even and not negative: the
// product is a sum of 2 c_k cos(k x) (cosh(k x)) and c_0, and integrates term by term.
Ex MultipleAngles(bool hyperbolic, int32_t m, int32_t n, Obj** x) {
  const std::vector<int64_t> L = Laurent(m, n);
  const int32_t centre = m + n;
  const int64_t scale = int64_t{1} << (m + n);
  // sin = (z - 1/z)/2i: (2i)^-m = (-1)^(m/2) / 2^m for m even; sinh = (z - 1/z)/2.
  const int64_t sign = !hyperbolic && (m / 2) % 2 == 1 ? -1 : 1;
  Ex total = Rational(sign * L[static_cast<size_t>(centre)], scale) * Ex::Copy(x);
  for (int32_t k = 1; k <= centre; ++k) {
    const int64_t ck = L[static_cast<size_t>(centre + k)];
    if (ck == 0) continue;
    Ex angle = Int(k) * Ex::Copy(x);
    total = std::move(total) + Rational(2 * sign * ck, scale * k) * Fn(hyperbolic ? kIdSinh : kIdSin, std::move(angle));
  }
  return total;
}

// u^a (1 + s u^2)^b as an expression in x standing for u (s = 1 or -1).
Ex PowerForm(Obj** x, int32_t a, int32_t s, int32_t b) {
  Ex u = Ex::Copy(x);
  Ex left = a == 0 ? Int(1) : Pow(u, Int(a));
  Ex inner = s > 0 ? Int(1) + Pow(u, Int(2)) : Int(1) - Pow(u, Int(2));
  Ex right = b == 0 ? Int(1) : Pow(std::move(inner), Int(b));
  return std::move(left) * std::move(right);
}

// The integral of h(x) dx, x standing for u = by(x): h integrated and by put back.
Ex Through(IntegralSearch& s, Ex h, int32_t by) {
  Obj** x = s.x();
  Ex H = s.Sub(Settle(std::move(h)));
  if (!H) return {};
  Ex u = Fn(by, Ex::Copy(x));
  return Subst(H, x, u.get());
}

// sin^m cos^n of x (sinh^m cosh^n).
Ex SameArgument(IntegralSearch& s, bool hyp, int32_t m, int32_t n) {
  Obj** x = s.x();
  const int32_t idS = hyp ? kIdSinh : kIdSin, idC = hyp ? kIdCosh : kIdCos, idT = hyp ? kIdTanh : kIdTan;
  if (m == 0 && n == 0) return Ex::Copy(x);
  // sec^k and csc^k, k odd: the reduction formulas give the forms of the tables,
  //   integral of sec^k = sec^(k-2) tan/(k-1) + (k-2)/(k-1) integral of sec^(k-2),
  //   integral of csc^k = -csc^(k-2) cot/(k-1) + (k-2)/(k-1) integral of csc^(k-2),
  // down to sec and csc themselves.
  if (!hyp && (m == 0 || n == 0) && std::abs(m + n) >= 3 && (m + n) % 2 != 0 && m + n < 0) {
    const int32_t k = -(m + n);
    const bool secant = m == 0;
    Ex power = Pow(Fn(secant ? kIdSec : kIdCsc, Ex::Copy(x)), Int(k - 2));
    Ex lower = s.Sub(power);
    if (lower) {
      Ex first = power * Fn(secant ? kIdTan : kIdCot, Ex::Copy(x)) / Int(k - 1);
      return (secant ? std::move(first) : -std::move(first)) + Frac(k - 2, k - 1) * std::move(lower);
    }
  }
  if (std::abs(m) % 2 == 1) {
    // u = cos x: sin^(m-1) = (1 - u^2)^((m-1)/2), sin x dx = -du. Hyperbolic: sinh^2 = u^2 - 1,
    // sinh x dx = du.
    const int32_t k = (m - 1) / 2;
    Ex h = hyp ? Pow(Pow(Ex::Copy(x), Int(2)) - Int(1), Int(k)) * Pow(Ex::Copy(x), Int(n))
               : -PowerForm(x, n, -1, k);
    return Through(s, std::move(h), idC);
  }
  if (std::abs(n) % 2 == 1) {
    // u = sin x: cos^(n-1) = (1 - u^2)^((n-1)/2), cos x dx = du; cosh^2 = 1 + u^2.
    return Through(s, PowerForm(x, m, hyp ? 1 : -1, (n - 1) / 2), idS);
  }
  if (m >= 0 && n >= 0) return MultipleAngles(hyp, m, n, x);
  if (m <= 0 && n <= 0) {
    // u = tan x: sin = u/sqrt(1 + u^2), cos = 1/sqrt(1 + u^2), dx = du/(1 + u^2).
    // u = tanh x: sinh = u/sqrt(1 - u^2), cosh = 1/sqrt(1 - u^2), dx = du/(1 - u^2).
    return Through(s, PowerForm(x, m, hyp ? -1 : 1, -(m + n) / 2 - 1), idT);
  }
  // Opposite signs: the positive even power written in the other function, term by term.
  const bool sinPositive = m > 0;
  const int32_t half = (sinPositive ? m : n) / 2;
  const int32_t other = sinPositive ? n : m;
  Ex total;
  for (int32_t j = 0; j <= half; ++j) {
    // sin^2 = 1 - cos^2, cos^2 = 1 - sin^2; sinh^2 = cosh^2 - 1, cosh^2 = 1 + sinh^2.
    int64_t c = Binomial(half, j);
    if (!hyp && j % 2 == 1) c = -c;
    if (hyp && sinPositive && (half - j) % 2 == 1) c = -c;
    const int32_t p = other + 2 * j;
    Ex term = Rational(c, 1) * (p == 0 ? Int(1) : Pow(Fn(sinPositive ? idC : idS, Ex::Copy(x)), Int(p)));
    total = total ? std::move(total) + std::move(term) : std::move(term);
  }
  return s.Sub(Settle(std::move(total)));
}

// One sine or cosine (hyperbolic or not) with its coefficient.
struct Wave {
  Ex coefficient;
  int32_t id;
  Ex arg;
};

// c sin A times sin B, cos A cos B, sin A cos B (and the hyperbolic ones) as two waves:
//   sin A sin B = (cos(A - B) - cos(A + B))/2     sinh A sinh B = (cosh(A + B) - cosh(A - B))/2
//   cos A cos B = (cos(A - B) + cos(A + B))/2     cosh A cosh B = (cosh(A - B) + cosh(A + B))/2
//   sin A cos B = (sin(A + B) + sin(A - B))/2     sinh A cosh B = (sinh(A + B) + sinh(A - B))/2
void Multiply(const Wave& w, int32_t idB, const Ex& B, std::vector<Wave>* out) {
  const bool hyp = Hyperbolic(w.id);
  const int32_t S = hyp ? kIdSinh : kIdSin, C = hyp ? kIdCosh : kIdCos;
  Ex half = Settle(w.coefficient * Frac(1, 2));
  Ex sum = Settle(w.arg + B);
  Ex difference = w.id == C && idB == S ? Settle(B - w.arg) : Settle(w.arg - B);
  // cos(-u) = cos u and sin(-u) = -sin u: the difference is written with its sign outside.
  const bool negative = difference.Is(oKind::Negate) && difference.count() == 1;
  if (negative) difference = difference.sub(0);
  const bool sines = !(w.id == C && idB == C) && !(w.id == S && idB == S);
  Ex differenceCoefficient = negative && sines ? -half : half;
  if (w.id == S && idB == S) {
    out->push_back({hyp ? -differenceCoefficient : differenceCoefficient, C, std::move(difference)});
    out->push_back({hyp ? half : -half, C, std::move(sum)});
  } else if (w.id == C && idB == C) {
    out->push_back({differenceCoefficient, C, std::move(difference)});
    out->push_back({half, C, std::move(sum)});
  } else {
    out->push_back({half, S, std::move(sum)});
    out->push_back({differenceCoefficient, S, std::move(difference)});
  }
}

// A product of sines and cosines (natural powers, linear arguments) as a sum of sines and cosines.
Ex ProductToSum(std::vector<TrigPower> factors) {
  std::vector<std::pair<int32_t, Ex>> single;
  for (TrigPower& t : factors)
    for (int32_t k = 0; k < t.power; ++k) single.emplace_back(t.id, t.arg);
  if (single.size() < 2 || single.size() > 6) return {};
  std::vector<Wave> waves{{Int(1), single[0].first, single[0].second}};
  for (size_t i = 1; i < single.size(); ++i) {
    std::vector<Wave> next;
    for (const Wave& w : waves) Multiply(w, single[i].first, single[i].second, &next);
    if (static_cast<int32_t>(next.size()) > kMaxProductTerms) return {};
    waves = std::move(next);
  }
  Ex total;
  for (Wave& w : waves) {
    Ex term = std::move(w.coefficient) * Fn(w.id, std::move(w.arg));
    total = total ? std::move(total) + std::move(term) : std::move(term);
  }
  return total;
}

}  // namespace

Ex IntegrateTrigonometric(IntegralSearch& s, const Ex& f) {
  Obj** x = s.x();
  std::vector<TrigPower> factors;
  for (const Ex& factor : Factors(f)) {
    if (IsConst(factor, x)) continue;
    TrigPower t;
    if (!ReadTrig(factor, &t) || !IsLinear(t.arg.get(), x) || IsConst(t.arg, x)) return {};
    factors.push_back(std::move(t));
  }
  if (factors.empty()) return {};
  const bool hyp = Hyperbolic(factors[0].id);
  bool sameArgument = true, naturalSinCos = true;
  for (const TrigPower& t : factors) {
    if (Hyperbolic(t.id) != hyp) return {};
    sameArgument = sameArgument && Equivalent(t.arg.get(), factors[0].arg.get());
    const bool sinCos = t.id == kIdSin || t.id == kIdCos || t.id == kIdSinh || t.id == kIdCosh;
    naturalSinCos = naturalSinCos && sinCos && t.power >= 1;
  }
  if (!sameArgument) {
    if (!naturalSinCos) return {};
    Ex sum = ProductToSum(std::move(factors));
    return sum ? s.Sub(Settle(std::move(sum))) : Ex();
  }
  // One argument; the linear-argument step has made it x.
  if (!Equivalent(factors[0].arg.get(), x)) return {};
  int32_t m = 0, n = 0;
  for (const TrigPower& t : factors) {
    switch (t.id) {
      case kIdSin: case kIdSinh: m += t.power; break;
      case kIdCos: case kIdCosh: n += t.power; break;
      case kIdTan: case kIdTanh: m += t.power; n -= t.power; break;
      case kIdCot: case kIdCoth: m -= t.power; n += t.power; break;
      case kIdSec: case kIdSech: n -= t.power; break;
      case kIdCsc: case kIdCsch: m -= t.power; break;
      default: return {};
    }
  }
  if (std::abs(m) + std::abs(n) > kMaxExponent * 2) return {};
  return SameArgument(s, hyp, m, n);
}

Ex IntegrateHalfAngle(IntegralSearch& s, const Ex& f) {
  Obj** x = s.x();
  // Every trigonometric call of x replaced by its form in t = tan(x/2); then no x may be left.
  struct Calls {
    Obj** x;
    std::vector<Ex> found;
    bool other = false;
  } calls{x, {}};
  TravObj(
      f.get(),
      [](Obj** node, void* data) {
        auto* c = static_cast<Calls*>(data);
        const int32_t id = CallId(node);
        if (id == 0 || IsConstant(node, c->x)) return;
        if (!Circular(id) || !Equivalent(SubObj(node, 1), c->x)) {
          c->other = true;
          return;
        }
        for (const Ex& seen : c->found)
          if (Equivalent(seen.get(), node)) return;
        c->found.push_back(Ex::Copy(node));
      },
      [](Obj**, void*) {}, &calls);
  if (calls.other || calls.found.empty()) return {};
  Ex t = Ex::Copy(x);
  Ex onePlus = Int(1) + Pow(t, Int(2)), oneMinus = Int(1) - Pow(t, Int(2));
  Ex h = f;
  ObjHolder marker(NewInt(2));
  Ex test = f;
  for (const Ex& call : calls.found) {
    Ex sin = Int(2) * t / onePlus, cos = oneMinus / onePlus;
    Ex by;
    switch (CallId(call.get())) {
      case kIdSin: by = std::move(sin); break;
      case kIdCos: by = std::move(cos); break;
      case kIdTan: by = std::move(sin) / std::move(cos); break;
      case kIdCot: by = std::move(cos) / std::move(sin); break;
      case kIdSec: by = Int(1) / std::move(cos); break;
      case kIdCsc: by = Int(1) / std::move(sin); break;
      default: return {};
    }
    test = Subst(test, call.get(), marker.get());
    h = Subst(h, call.get(), by.get());
  }
  if (!IsConst(test, x)) return {};
  h = Settle(std::move(h) * Int(2) / onePlus);
  Ex H = s.Sub(h);
  if (!H) return {};
  Ex back = Fn(kIdTan, Ex::Copy(x) / Int(2));
  return Subst(H, x, back.get());
}
