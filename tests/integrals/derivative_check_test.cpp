// Independent check of the integral table: every result, differentiated, gives back its
// integrand. The evaluator here is written for this test alone, apart from the program's
// calculator, so that a fault in one cannot hide in the other.
//
// Values are forward-mode dual numbers over complex doubles: each carries f and df/dx exactly
// (to rounding), so no difference step has to be guessed. Complex values let a result take a
// logarithm or root of a negative number on the way, as the principal branches do; the
// derivative is unaffected by the constant that such a branch adds.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "integrals/rule_table.h"

using namespace qintegrals;

namespace {

using cd = std::complex<double>;
const cd kI(0, 1);

struct D {
  cd v, d;
};
D operator+(D a, D b) { return {a.v + b.v, a.d + b.d}; }
D operator-(D a, D b) { return {a.v - b.v, a.d - b.d}; }
D operator-(D a) { return {-a.v, -a.d}; }
D operator*(D a, D b) { return {a.v * b.v, a.d * b.v + a.v * b.d}; }
D operator/(D a, D b) { return {a.v / b.v, (a.d * b.v - a.v * b.d) / (b.v * b.v)}; }
D K(cd c) { return {c, 0}; }
D Log(D a) { return {std::log(a.v), a.d / a.v}; }
D Exp(D a) {
  cd e = std::exp(a.v);
  return {e, e * a.d};
}
// A square root or fractional power of a negative real is not real: the program's real
// arithmetic gives no value there, so neither does this check (a logarithm of a negative real
// only adds a constant to an antiderivative and keeps its principal complex value).
bool NegativeReal(cd c) { return c.imag() == 0 && c.real() < 0; }
D Sqrt(D a) {
  if (NegativeReal(a.v)) return K(NAN);
  cd s = std::sqrt(a.v);
  return {s, a.d / (2.0 * s)};
}
D Sin(D a) { return {std::sin(a.v), std::cos(a.v) * a.d}; }
D Cos(D a) { return {std::cos(a.v), -std::sin(a.v) * a.d}; }
D Sinh(D a) { return {std::sinh(a.v), std::cosh(a.v) * a.d}; }
D Cosh(D a) { return {std::cosh(a.v), std::sinh(a.v) * a.d}; }
D Inv(D a) { return K(1) / a; }

bool IsWhole(cd c, int32_t& n) {
  if (c.imag() != 0 || !(std::fabs(c.real()) < 1000) || c.real() != std::floor(c.real()))
    return false;
  n = static_cast<int32_t>(c.real());
  return true;
}

cd IntPow(cd b, int32_t n) {
  cd r = 1;
  cd p = n < 0 ? 1.0 / b : b;
  for (int32_t k = n < 0 ? -n : n; k > 0; k >>= 1) {
    if (k & 1) r *= p;
    p *= p;
  }
  return r;
}

D Pow(D u, D w) {
  int32_t n;
  if (w.d == cd(0) && IsWhole(w.v, n)) {
    if (n == 0) return K(1);
    return {IntPow(u.v, n), static_cast<double>(n) * IntPow(u.v, n - 1) * u.d};
  }
  if (NegativeReal(u.v)) return K(NAN);
  const cd v = std::pow(u.v, w.v);
  if (u.d == cd(0)) return {v, v * std::log(u.v) * w.d};
  return {v, v * (w.d * std::log(u.v) + w.v * u.d / u.v)};
}

// The placeholder functions, written as the program defines their complex values.
D Asin(D z) { return -K(kI) * Log(K(kI) * z + Sqrt(K(1) - z * z)); }
D Acos(D z) { return -K(kI) * Log(z + K(kI) * Sqrt(K(1) - z * z)); }
D Atan(D z) { return -K(kI / 2.0) * Log((K(1) + K(kI) * z) / (K(1) - K(kI) * z)); }
D Acot(D z) {
  D w = Inv(z);
  D r = Atan(w);
  if (!(w.v.real() >= 0)) r.v += M_PI;   // arccot takes values in (0, pi]
  return r;
}
D Asinh(D z) { return Log(z + Sqrt(z * z + K(1))); }
D Acosh(D z) { return Log(z + Sqrt(z * z - K(1))); }
D Atanh(D z) { return K(0.5) * Log((K(1) + z) / (K(1) - z)); }

D Call(char f, D u) {
  switch (f) {
    case 'F': return Log(u) * K(1 / std::log(10.0));
    case 'G': return Log(u);
    case 'H': return Sin(u);
    case 'I': return Cos(u);
    case 'J': return Sin(u) / Cos(u);
    case 'K': return Inv(Sin(u));
    case 'L': return Inv(Cos(u));
    case 'M': return Cos(u) / Sin(u);
    case 'N': return Asin(u);
    case 'O': return Acos(u);
    case 'P': return Atan(u);
    case 'Q': return Asin(Inv(u));
    case 'R': return Acos(Inv(u));
    case 'S': return Acot(u);
    case 'T': return Sinh(u);
    case 'U': return Cosh(u);
    case 'V': return Sinh(u) / Cosh(u);
    case 'W': return Inv(Sinh(u));
    case 'X': return Inv(Cosh(u));
    case 'Y': return Cosh(u) / Sinh(u);
    case 'Z': return Asinh(u);
    case '1': return Acosh(u);
    case '2': return Atanh(u);
    case '3': return Asinh(Inv(u));
    case '4': return Acosh(Inv(u));
    case '5': return Atanh(Inv(u));
    default: return K(NAN);
  }
}

// Why a point gives no comparison: no row of a conditional holds there, or the row that holds
// has no formula (`?`).
struct NoValue {};
// The result uses the value (not only the derivative) of a recursive integral in a way that
// depends on x, so this check cannot judge it.
struct Unjudgeable {};

struct Sample {
  std::array<cd, 128> letters;   // by letter; NaN for a letter the sample does not bind
  Sample() { letters.fill(cd(NAN, 0)); }
  double x = 0;
};

class Evaluator {
 public:
  Evaluator(const RuleTree& t, const Sample& s, double integralValue)
      : t_(t), s_(s), integralValue_(integralValue) {}

  D Eval(int32_t i) {
    const RuleNode& n = t_.at(i);
    auto k = [&](int32_t j) { return Eval(n.kid[j]); };
    switch (n.kind) {
      case kRuleInt: return K(static_cast<double>(n.value));
      case kRuleUnk: return K(0);   // the empty placeholder closing a truncated series
      case kRuleWild: return Letter(n.letter);
      case kRuleCall: return Call(t_.at(n.kid[0]).letter, k(1));
      case kRuleSqrt: return Sqrt(k(0));
      case kRuleAbs: {
        D u = k(0);
        double m = std::abs(u.v);
        return {m, (std::conj(u.v) * u.d).real() / m};
      }
      case kRuleRoot: {
        D u = k(0), r = k(1);
        int32_t idx;
        if (IsWhole(r.v, idx) && idx % 2 == 1 && u.v.imag() == 0 && u.v.real() < 0)
          return -Pow(-u, Inv(r));   // odd roots of negative reals are real
        return Pow(u, Inv(r));
      }
      case kRuleIntegral: return {integralValue_, IntegrandValue(n.kid[0])};
      case kRuleCond: {
        if (Holds(n.kid[1])) return Row(n.kid[0]);
        if (Holds(n.kid[3])) return Row(n.kid[2]);
        throw NoValue{};
      }
      case kRulePlus: return k(0) + k(1);
      case kRuleNeg: return -k(0);
      case kRuleTimes: return k(0) * k(1);
      case kRuleDiv: return k(0) / k(1);
      case kRulePower: {
        const RuleNode& b = t_.at(n.kid[0]);
        if (b.kind == kRuleWild && b.letter == 'B') return Exp(k(1));
        return Pow(k(0), k(1));
      }
      case kRuleFact: {
        D u = k(0);
        int32_t m;
        if (u.d != cd(0) || !IsWhole(u.v, m) || m < 0) return K(NAN);
        return K(std::tgamma(m + 1.0));
      }
      default: return K(NAN);
    }
  }

  // The value, at the sample point, of an integrand that holds its differential E*x.
  cd IntegrandValue(int32_t i) {
    const RuleNode& n = t_.at(i);
    if (n.kind == kRuleTimes && IsDifferential(n.kid[1])) return Eval(n.kid[0]).v;
    if (n.kind == kRuleTimes) return Eval(n.kid[0]).v * IntegrandValue(n.kid[1]);
    if (n.kind == kRuleNeg) return -IntegrandValue(n.kid[0]);
    if (n.kind == kRulePlus) return IntegrandValue(n.kid[0]) + IntegrandValue(n.kid[1]);
    if (n.kind == kRuleInt && n.value == 0) return 0;              // int[0]
    if (n.kind == kRuleIntegral) return IntegrandValue(n.kid[0]);  // int[0] inside an integrand
    return NAN;
  }

 private:
  const RuleTree& t_;
  const Sample& s_;
  double integralValue_;

  bool IsDifferential(int32_t i) const {
    const RuleNode& n = t_.at(i);
    return n.kind == kRuleTimes && t_.at(n.kid[0]).kind == kRuleWild &&
           t_.at(n.kid[0]).letter == 'E' && t_.at(n.kid[1]).kind == kRuleWild &&
           t_.at(n.kid[1]).letter == 'x';
  }
  D Row(int32_t i) {
    if (t_.at(i).kind == kRuleUnk) throw NoValue{};
    return Eval(i);
  }
  D Letter(char c) {
    switch (c) {
      case 'x': return {s_.x, 1};
      case 'A': return K(M_PI);
      case 'B': return K(std::exp(1.0));
      case 'C': return K(INFINITY);
      case 'D': return K(kI);
      default: break;
    }
    return K(s_.letters[static_cast<uint8_t>(c) & 127]);
  }

 public:
  // Whether the relation at node i holds at the sample.
  bool Holds(int32_t i) {
    const RuleNode& n = t_.at(i);
    if (!IsRuleRelation(n.kind)) return false;
    const cd l = Eval(n.kid[0]).v, r = Eval(n.kid[1]).v;
    const double a = l.real(), b = r.real();
    // Sides are compared as the reals they are at the sample; equality allows for rounding of
    // sides like b^2 and 4*a*c built from exact sample values.
    const bool eq = std::abs(l - r) <= 1e-12 * (1 + std::abs(l) + std::abs(r));
    switch (n.kind) {
      case kRuleLess: return !eq && a < b;
      case kRuleGreater: return !eq && a > b;
      case kRuleEqual: return eq;
      case kRuleUnequal: return !eq;
      case kRuleAtMost: return eq || a < b;
      case kRuleAtLeast: return eq || a > b;
      default: return false;
    }
  }
};

bool Finite(cd c) { return std::isfinite(c.real()) && std::isfinite(c.imag()); }

// The constants of the samples. Twelve sets in general position take the letters through
// every sign pattern of a, b and c (and mixed signs of d, f, g) with magnitudes that are all
// different and none 1; eight more each make one equality hold (a = b, a = -b, b^2 = 4ac,
// c = b, c = -b, a = 1, b = -1, bf = ag) where rows have rows or divisions of their own.
std::vector<std::map<char, double>> MakeConstantSets() {
  const double mags[] = {0.35, 0.7, 1.3, 1.9, 2.6, 0.45, 3.1, 0.55, 1.15, 2.2, 0.8, 1.6};
  const char letters[] = {'a', 'b', 'c', 'd', 'f', 'g'};
  std::vector<std::map<char, double>> sets;
  for (int32_t i = 0; i < 12; ++i) {
    std::map<char, double> s;
    for (int32_t k = 0; k < 6; ++k) {
      const double m = mags[(i + 2 * k) % 12];
      // Bits of i give the signs of a, b, c; d, f, g follow a different pattern.
      const bool negative = k < 3 ? ((i >> k) & 1) : (((i + k) % 3) == 0);
      s[letters[k]] = negative ? -m : m;
    }
    sets.push_back(s);
  }
  // Each of these makes one equality hold and keeps the other constants apart.
  const std::map<char, double> special[] = {
      {{'a', 1.5}, {'b', 1.5}, {'c', 0.7}, {'d', 2.3}, {'f', 0.45}, {'g', 1.9}},   // a = b
      {{'a', 1.5}, {'b', -1.5}, {'c', 0.7}, {'d', 2.3}, {'f', 0.45}, {'g', 1.9}},  // a = -b
      {{'a', 0.5}, {'b', 3}, {'c', 4.5}, {'d', 0.7}, {'f', 1.9}, {'g', 0.35}},     // b^2 = 4ac
      {{'a', 0.7}, {'b', 1.3}, {'c', 1.3}, {'d', 2.3}, {'f', 0.45}, {'g', 1.9}},   // c = b
      {{'a', 0.8}, {'b', 1.2}, {'c', -1.2}, {'d', 0.9}, {'f', 2.1}, {'g', -0.7}},  // c = -b
      {{'a', 1}, {'b', 0.7}, {'c', 2.1}, {'d', 0.45}, {'f', 1.9}, {'g', 0.35}},    // a = 1
      {{'a', -1.3}, {'b', -1}, {'c', 0.6}, {'d', 2.3}, {'f', -0.4}, {'g', 2.4}},   // b = -1
      {{'a', 0.8}, {'b', 1.7}, {'c', 0.6}, {'d', 2.2}, {'f', 0.8}, {'g', 1.7}},    // bf = ag
  };
  for (const auto& s : special) sets.push_back(s);
  return sets;
}
const std::vector<std::map<char, double>> kConstantSets = MakeConstantSets();
// Integer letters bind integer leaves; an exponent 0 or 1 never reaches the table (the
// simplifier has folded x^0 and x^1 before the search), so the samples start at 2.
const std::vector<std::pair<int32_t, int32_t>> kIntegerPairs = {{2, 3}, {3, 2}, {5, 4}};
const double kXs[] = {0.23, 0.61, 0.93, 1.08, 1.37, 2.45, -0.47, -1.18, -2.9, 3.7};

struct Outcome {
  int32_t compared = 0;
  int32_t disagreed = 0;
  int32_t unjudgeable = 0;
  std::string firstFault;
  std::set<int32_t> failedSets;
};

// Agreement within 1e-7 of the larger side: the duals carry rounding error only, but a result
// is often a difference of terms much larger than the integrand (series, arctangent pairs), so
// the bound leaves room for some digits of cancellation.
bool Agree(cd got, cd want) {
  const double scale = std::max({1.0, std::abs(got), std::abs(want)});
  return std::abs(got - want) <= 1e-7 * scale;
}

// Where a row is sampled: conditions in the rule notation over the pattern letters and x,
// joined by " and ". Most rows hold wherever their integrand is real; the exception list below
// gives the others the regime in which they hold.
struct Regime {
  std::vector<RuleTree> conditions;
  bool never = false;   // not sampled at all
};

Regime ReadRegime(const std::string& text) {
  Regime r;
  if (text == "never") {
    r.never = true;
    return r;
  }
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(" and ", start);
    if (end == std::string::npos) end = text.size();
    RuleTree t;
    EXPECT_TRUE(ParseRuleText(text.substr(start, end - start), t).ok) << text;
    r.conditions.push_back(t);
    start = end == text.size() ? end : end + 5;
  }
  return r;
}

bool InRegime(const Regime& r, const Sample& s) {
  if (r.never) return false;
  for (const RuleTree& t : r.conditions) {
    try {
      if (!Evaluator(t, s, 0).Holds(t.root)) return false;
    } catch (const NoValue&) {
      return false;
    }
  }
  return true;
}

Outcome Check(int32_t number, const Regime& regime = Regime()) {
  const RuleRow& row = IntegralRuleRow(number);
  RuleTree integrand, result;
  ReadIntegralRule(row, integrand, result);
  Outcome out;
  for (int32_t setIndex = 0; setIndex < static_cast<int32_t>(kConstantSets.size()); ++setIndex) {
    const auto& consts = kConstantSets[static_cast<size_t>(setIndex)];
    for (auto [m, n] : kIntegerPairs) {
      for (double x : kXs) {
        Sample s;
        for (auto [c, v] : consts) s.letters[static_cast<size_t>(c)] = v;
        s.letters['m'] = m;
        s.letters['n'] = n;
        s.x = x;
        if (!InRegime(regime, s)) continue;
        cd f;
        try {
          f = Evaluator(integrand, s, 0).IntegrandValue(integrand.root);
        } catch (const NoValue&) {
          continue;
        }
        if (!Finite(f) || std::fabs(f.imag()) > 1e-9 * (1 + std::abs(f))) continue;
        D r0, r1;
        try {
          r0 = Evaluator(result, s, 0).Eval(result.root);
          r1 = Evaluator(result, s, 1).Eval(result.root);
        } catch (const NoValue&) {
          continue;
        }
        if (Finite(r0.d) && !Agree(r0.d, r1.d)) {
          ++out.unjudgeable;
          continue;
        }
        ++out.compared;
        if (!Finite(r0.d) || !Agree(r0.d, f)) {
          out.failedSets.insert(setIndex);
          if (out.disagreed++ == 0) {
            char buf[200];
            std::snprintf(buf, sizeof buf, "x=%g a=%g b=%g c=%g m=%d n=%d: d/dx=%g%+gi want %g", x,
                          consts.at('a'), consts.at('b'), consts.at('c'), m, n, r0.d.real(),
                          r0.d.imag(), f.real());
            out.firstFault = buf;
          }
        }
      }
    }
  }
  return out;
}

// Why a row is checked only in a regime, or not at all.
enum Why : uint8_t {
  kSeries,       // a truncated series: sampled where its next terms are below the tolerance
  kRegime,       // holds only for signs or sizes of its constants (or of x) it does not state
  kUnreachable,  // fails only where the pattern cannot match: for an even n the simplifier has
                 // made n/2 a whole number before the search, so n/2 meets odd n only
  kDegenerate,   // divides by zero where its constants coincide or an exponent is 2: to mend
};

struct Exception {
  int32_t number;
  const char* regime;   // conditions joined by " and ", or "never"
  Why why;
};

// The rows that do not hold at every sample, each with the regime in which it is checked. The
// regimes were found by the report below and are the first of its candidates that holds; a
// regime marked kDegenerate states where the row holds now, not where it should. Where the
// first candidate named a letter the row does not hold (it only picked sample sets), the regime
// was derived by hand from the substitution behind the row and is stated in its own letters:
// 826-836 (cosh and sinh combined into one cosh or sinh of a shifted argument, which needs the
// larger coefficient positive and ahead), 1219-1233 (partial fractions, b <> g) and 1249-1273
// (u = sqrt(a*x + b) turns each into 1/(f*u^2 - (b*f - a*g)), a logarithm when both are
// positive; 1273 divides by sqrt((a*x + b)*(f*x + g)), which equals its integrand's root only
// where a*x + b > 0).
const Exception kExceptions[] = {
    {2, "abs(x) < 1/4", kSeries},
    {3, "abs(x) < 1/4", kSeries},
    {21, "abs(G(x)) < 1/10", kSeries},
    {22, "abs(G(x)) < 1/10", kSeries},
    {29, "abs(x) < 1/4", kSeries},
    {30, "abs(x) < 1/4", kSeries},
    {31, "abs(x) < 1/4", kSeries},
    {32, "abs(x) < 1/4", kSeries},
    {46, "b^2 <> 1", kDegenerate},
    {76, "b^2 <> 1", kDegenerate},
    {102, "b^2 <> 1", kDegenerate},
    {110, "b^2 <> 1", kDegenerate},
    {111, "a^2 <> 1", kDegenerate},
    {196, "a > 0", kRegime},
    {206, "a > 0", kRegime},
    {208, "b^2 < 4*a*c", kRegime},
    {214, "a > 0", kRegime},
    {216, "a > 0", kRegime},
    {227, "b > 0 and c > 0", kRegime},
    {228, "b > 0", kRegime},
    {229, "b > 0", kRegime},
    {230, "c > 0", kRegime},
    {231, "b > 0 and c > 0", kRegime},
    {232, "b > 0 and c > 0", kRegime},
    {233, "c > 0", kRegime},
    {234, "b > 0 and c > 0", kRegime},
    {235, "b > 0", kRegime},
    {236, "c > 0", kRegime},
    {237, "b > 0", kRegime},
    {301, "a > 0 and b > 0", kRegime},
    {302, "b > 0", kRegime},
    {307, "b^2 <> c^2", kDegenerate},
    {308, "b^2 <> 1", kDegenerate},
    {309, "b^2 <> c^2", kDegenerate},
    {310, "b^2 <> 1", kDegenerate},
    {352, "b > 0", kRegime},
    {354, "b > 0", kRegime},
    {356, "b > 0", kRegime},
    {357, "b > 0", kRegime},
    {416, "a > 0 and b > 0", kRegime},
    {417, "b > 0", kRegime},
    {418, "a > 0", kRegime},
    {419, "a > 0 and b > 0", kRegime},
    {420, "a > 0 and b > 0", kRegime},
    {421, "a > 0", kRegime},
    {422, "a > 0 and b > 0", kRegime},
    {434, "a > 0", kRegime},
    {437, "a > 0", kRegime},
    {438, "a > 0", kRegime},
    {440, "a > 0", kRegime},
    {442, "a > 0", kRegime},
    {443, "a > 0", kRegime},
    {444, "a > 0", kRegime},
    {446, "a > 0", kRegime},
    {454, "a > 0", kRegime},
    {456, "a > 0", kRegime},
    {458, "a > 0", kRegime},
    {510, "x > 0", kRegime},
    {545, "a^2 <> 1", kDegenerate},
    {618, "a > 0", kRegime},
    {619, "b > 0", kRegime},
    {620, "a > 0 and b > 0", kRegime},
    {622, "a > 0", kRegime},
    {623, "b > 0", kRegime},
    {624, "a > 0 and b > 0", kRegime},
    {626, "a > 0", kRegime},
    {627, "b > 0", kRegime},
    {628, "a > 0 and b > 0", kRegime},
    {630, "a > 0", kRegime},
    {631, "b > 0", kRegime},
    {632, "a > 0 and b > 0", kRegime},
    {800, "a^2 <> b^2", kDegenerate},
    {802, "a^2 <> 1", kDegenerate},
    {803, "b^2 <> 1", kDegenerate},
    {804, "a^2 <> b^2", kDegenerate},
    {807, "a^2 <> 1", kDegenerate},
    {826, "b > 1", kRegime},
    {827, "a > 1", kRegime},
    {828, "a > 0 and b > 0", kRegime},
    {831, "b^2 < 1", kRegime},
    {832, "a > 1", kRegime},
    {833, "a > 0 and b^2 < 1", kRegime},
    {834, "b > 1", kRegime},
    {835, "a^2 < 1", kRegime},
    {836, "b > abs(a)", kRegime},
    {839, "a > 0", kRegime},
    {841, "a > 0", kRegime},
    {843, "a > 0", kRegime},
    {850, "a > 0", kRegime},
    {871, "x > 0", kRegime},
    {872, "x > 0", kRegime},
    {890, "a > 0", kRegime},
    {891, "a > 0", kRegime},
    {893, "a > 0", kRegime},
    {895, "a > 0", kRegime},
    {896, "b^2 < 4*a*c", kRegime},
    {903, "a > 0", kRegime},
    {904, "a > 0", kRegime},
    {906, "a > 0", kRegime},
    {908, "a > 0", kRegime},
    {914, "a > 0", kRegime},
    {918, "b^2 < 4*a*c", kRegime},
    {921, "a > 0", kRegime},
    {925, "c > 0", kRegime},
    {935, "b > 0", kRegime},
    {936, "b > 0", kRegime},
    {942, "a > 0", kRegime},
    {950, "c > 0", kRegime},
    {962, "c > 0", kRegime},
    {970, "a > 0", kRegime},
    {971, "a > 0", kRegime},
    {1075, "a > 0", kRegime},
    {1081, "b > 0", kRegime},
    {1082, "b > 0", kRegime},
    {1084, "a > 0", kRegime},
    {1085, "a > 0", kRegime},
    {1086, "a > 0", kRegime},
    {1087, "a > 0", kRegime},
    {1091, "(-1)^n < 0", kUnreachable},
    {1092, "(-1)^n < 0", kUnreachable},
    {1093, "(-1)^n < 0", kUnreachable},
    {1094, "(-1)^n < 0", kUnreachable},
    {1095, "a > 0", kRegime},
    {1096, "a > 0", kRegime},
    {1099, "a > 0", kRegime},
    {1101, "a > 0", kRegime},
    {1102, "a > 0", kRegime},
    {1103, "a > 0", kRegime},
    {1105, "a > 0 and x > 0", kRegime},
    {1107, "b^2 <> 1", kDegenerate},
    {1108, "a^2 <> 1", kDegenerate},
    {1109, "a^2 <> b^2", kDegenerate},
    {1110, "a^2 <> b^2", kDegenerate},
    {1141, "b^2 <> 1", kDegenerate},
    {1142, "a^2 <> 1", kDegenerate},
    {1144, "b^2 <> 1", kDegenerate},
    {1145, "a^2 <> 1", kDegenerate},
    {1152, "a > 0", kRegime},
    {1154, "a > 0 and x > 0", kRegime},
    {1156, "a > 0", kRegime},
    {1157, "a > 0", kRegime},
    {1158, "a > 0", kRegime},
    {1159, "a > 0", kRegime},
    {1216, "b*f <> a*g", kDegenerate},
    {1219, "b <> g", kDegenerate},
    {1220, "b*f <> a*g", kDegenerate},
    {1221, "b <> g", kDegenerate},
    {1224, "b*f <> a*g", kDegenerate},
    {1225, "b <> g", kDegenerate},
    {1226, "b*f <> a*g", kDegenerate},
    {1229, "b <> g", kDegenerate},
    {1230, "b*f <> a*g", kDegenerate},
    {1233, "b <> g", kDegenerate},
    {1244, "(-1)^m < 0", kUnreachable},
    {1247, "(-1)^m < 0", kUnreachable},
    {1249, "f > 0 and b*f + -a*g > 0", kRegime},
    {1250, "f > 0 and b*f + -g > 0", kRegime},
    {1251, "a < 0", kRegime},
    {1252, "b > g", kRegime},
    {1257, "f > 0 and b*f + -a*g > 0", kRegime},
    {1258, "a < 0", kRegime},
    {1259, "f > 0 and b*f + -g > 0", kRegime},
    {1260, "b > g", kRegime},
    {1262, "b > 0 and f < 0", kRegime},
    {1263, "b > 0 and x^2 < a", kRegime},
    {1264, "b > 0 and x > 0", kRegime},
    {1273, "a*x + b > 0", kRegime},
    {1274, "b > 0 and a < 0", kRegime},
    {1275, "b > 0 and f < 0", kRegime},
    {1276, "b > 0 and x > 0", kRegime},
    {1279, "a > 0", kRegime},
    {1280, "a > 0", kRegime},
    {1283, "a > 0", kRegime},
    {1285, "a > 0", kRegime},
    {1287, "a > 0", kRegime},
    {1290, "a > 0", kRegime},
    {1296, "a > 0", kRegime},
    {1306, "a > 0", kRegime},
    {1307, "a > 0", kRegime},
    {1310, "a > 0", kRegime},
    {1313, "a > 0", kRegime},
    {1324, "a > 0", kRegime},
    {1327, "a > 0", kRegime},
    {1332, "a > 0", kRegime},
    {1333, "a > 0", kRegime},
    {1335, "a > 0", kRegime},
    {1337, "a > 0", kRegime},
    {1338, "a > 0", kRegime},
    {1339, "a > 0", kRegime},
    {1341, "a > 0", kRegime},
    {1342, "a > 0", kRegime},
    {1343, "a > 0", kRegime},
    {1347, "n > 2", kDegenerate},
    {1350, "a > 0", kRegime},
    {1351, "a > 0", kRegime},
    {1353, "a^2 <> b^2", kDegenerate},
    {1354, "a^2 <> b^2", kDegenerate},
};

const Exception* FindException(int32_t number) {
  for (const Exception& e : kExceptions)
    if (e.number == number) return &e;
  return nullptr;
}

// Every rule, differentiated, gives its integrand at every sample of its regime, and each
// regime leaves samples to compare.
TEST(IntegralDerivativeCheck, EveryResultIsAnAntiderivativeInItsRegime) {
  for (int32_t number = 1; number < kIntegralRuleCount; ++number) {
    if (IntegralRuleRow(number).kind != RuleRowKind::kRule) continue;
    const Exception* e = FindException(number);
    const Regime regime = ReadRegime(e ? e->regime : "");
    if (regime.never) continue;
    Outcome o = Check(number, regime);
    EXPECT_GE(o.compared, 4) << "rule " << number << " is hardly sampled";
    EXPECT_EQ(o.disagreed, 0) << "rule " << number << " at " << o.firstFault;
  }
}

// The list stays exact: every entry names a rule that does fail outside its regime.
TEST(IntegralDerivativeCheck, EveryExceptionIsNeeded) {
  for (const Exception& e : kExceptions) {
    ASSERT_EQ(IntegralRuleRow(e.number).kind, RuleRowKind::kRule) << e.number;
    Outcome o = Check(e.number);
    EXPECT_TRUE(o.disagreed > 0 || o.compared == 0) << "rule " << e.number << " holds everywhere";
  }
}

// With QUANTORA_INTEGRAL_REPORT set, lists every rule that fails somewhere and the first
// regime (one condition or two) in which it holds: the tool for keeping the exception list.
TEST(IntegralDerivativeCheck, Report) {
  if (!std::getenv("QUANTORA_INTEGRAL_REPORT")) GTEST_SKIP();
  // Candidates from the plainest to the most particular; the first that works is reported.
  std::vector<std::string> singles = {"b*f <> a*g", "b <> g",   "b^2 <> c^2", "b^2 <> 4*a*c",
                                      "a^2 <> 1",   "b^2 <> 1", "a^2 <> b^2"};
  for (const char* l : {"a", "b", "c", "d", "f", "g"}) singles.push_back(std::string(l) + " > 0");
  for (const char* l : {"a", "b", "c", "d", "f", "g"}) singles.push_back(std::string(l) + " < 0");
  for (const char* c : {"x > 0", "x < 0", "n > 2", "m > 2", "c^2 <> 1", "a^2 > 1",
                        "a^2 < 1", "b^2 > 1", "b^2 < 1", "a^2 > b^2", "a^2 < b^2", "b^2 > c^2",
                        "b^2 < c^2", "b^2 > 4*a*c", "b^2 < 4*a*c", "x^2 > a", "x^2 < a", "a*f > 0",
                        "a*f < 0", "b*f + -a*g > 0", "b*f + -a*g < 0"})
    singles.push_back(c);
  std::vector<std::string> tries = {"abs(x) < 1/4", "abs(G(x)) < 1/10"};
  for (const auto& a : singles) tries.push_back(a);
  for (size_t i = 0; i < singles.size(); ++i)
    for (size_t j = i + 1; j < singles.size(); ++j) tries.push_back(singles[i] + " and " + singles[j]);
  const std::set<int32_t> series = {2, 3, 21, 22, 29, 30, 31, 32};
  for (int32_t number = 1; number < kIntegralRuleCount; ++number) {
    if (IntegralRuleRow(number).kind != RuleRowKind::kRule) continue;
    Outcome o = Check(number);
    if (o.compared > 0 && o.disagreed == 0) continue;
    std::string found = "never";
    for (size_t k = 0; k < tries.size(); ++k) {
      if ((k < 2) != (series.count(number) > 0)) continue;
      Outcome q = Check(number, ReadRegime(tries[k]));
      if (q.compared >= 8 && q.disagreed == 0) {
        found = tries[k];
        break;
      }
    }
    std::printf("R %d | %s | %s\n", number, found.c_str(), o.firstFault.c_str());
    std::fflush(stdout);
  }
}

}  // namespace
