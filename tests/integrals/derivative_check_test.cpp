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
#include <cstring>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "dual_numbers.h"
#include "integrals/rule_table.h"

using namespace qintegrals;

namespace {

}  // namespace

using namespace dual;

namespace {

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
// c = b, c = -b, a = 1, b = -1, bf = ag) where rows have rows or divisions of their own; four
// more take every letter near 0 or large, in mixed signs.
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
      // Near 0 and large.
      {{'a', 0.03}, {'b', -0.02}, {'c', 0.05}, {'d', -0.04}, {'f', 0.015}, {'g', 0.025}},
      {{'a', -0.02}, {'b', 0.04}, {'c', -0.03}, {'d', 0.05}, {'f', -0.025}, {'g', -0.015}},
      {{'a', 23}, {'b', -37}, {'c', 41}, {'d', -29}, {'f', 17}, {'g', 31}},
      {{'a', -31}, {'b', 19}, {'c', -23}, {'d', 37}, {'f', -41}, {'g', -17}},
  };
  for (const auto& s : special) sets.push_back(s);
  return sets;
}

// With QUANTORA_INTEGRAL_SWEEP=N the check adds N sets of seeded random constants, each letter
// of either sign with a magnitude spread evenly in logarithm over 1/20 .. 20, and the sample
// points of x stretched by a factor spread likewise over 1/3 .. 3: the longer sweep for a
// change to the table, beyond the seconds the fixed sets take.
struct ConstantSet {
  std::map<char, double> letters;
  double xScale = 1;
};
std::vector<ConstantSet> ConstantSets() {
  std::vector<ConstantSet> sets;
  for (auto& letters : MakeConstantSets()) sets.push_back({letters, 1});
  const char* sweep = std::getenv("QUANTORA_INTEGRAL_SWEEP");
  const int32_t extra = sweep ? std::atoi(sweep) : 0;
  std::mt19937 rng(20261214);
  std::uniform_real_distribution<double> logMag(std::log(0.05), std::log(20.0));
  std::uniform_real_distribution<double> logScale(std::log(1.0 / 3), std::log(3.0));
  for (int32_t i = 0; i < extra; ++i) {
    ConstantSet s;
    for (char c : {'a', 'b', 'c', 'd', 'f', 'g'})
      s.letters[c] = (rng() & 1 ? -1 : 1) * std::exp(logMag(rng));
    s.xScale = std::exp(logScale(rng));
    sets.push_back(s);
  }
  return sets;
}
const std::vector<ConstantSet> kConstantSets = ConstantSets();
const size_t kFixedSets = MakeConstantSets().size();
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
bool Agree(cd got, cd want, double bound = 1e-7) {
  const double scale = std::max({1.0, std::abs(got), std::abs(want)});
  return std::abs(got - want) <= bound * scale;
}

// Where a row is sampled: the relations of its condition in the table, and for a truncated
// series the neighbourhood of its centre (below).
struct Regime {
  std::vector<RuleTree> conditions;
};

Regime ReadRegime(const std::string& text) {
  Regime r;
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
    const auto& consts = kConstantSets[static_cast<size_t>(setIndex)].letters;
    const double xScale = kConstantSets[static_cast<size_t>(setIndex)].xScale;
    for (auto [m, n] : kIntegerPairs) {
      for (double x0 : kXs) {
        const double x = x0 * xScale;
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
        // The sweep's random constants leave out what the fixed sets are chosen to avoid: an
        // overflow of a large constant times x, and a point so near a singularity of the
        // result that its derivative moves beyond the bound when x moves by a millionth.
        const bool fixed = static_cast<size_t>(setIndex) < kFixedSets;
        if (!fixed && !Finite(r0.d)) continue;
        if (!fixed) {
          Sample near = s;
          near.x = x * (1 + 1e-6);
          try {
            if (!Agree(r0.d, Evaluator(result, near, 0).Eval(result.root).d, 1e-4)) continue;
          } catch (const NoValue&) {
            continue;
          }
        }
        ++out.compared;
        // Random constants can make a result a difference of terms many orders larger than
        // the integrand, so that rounding alone exceeds the tight bound; the faults the sweep
        // looks for (a sign, a branch, a wrong term) are far larger than its loose one.
        const double bound = fixed ? 1e-7 : 1e-4;
        if (!Finite(r0.d) || !Agree(r0.d, f, bound)) {
          out.failedSets.insert(setIndex);
          if (out.disagreed++ == 0) {
            char buf[240];
            std::snprintf(buf, sizeof buf,
                          "x=%g a=%g b=%g c=%g d=%g f=%g g=%g m=%d n=%d: d/dx=%g%+gi want %g", x,
                          consts.at('a'), consts.at('b'), consts.at('c'), consts.at('d'),
                          consts.at('f'), consts.at('g'), m, n, r0.d.real(), r0.d.imag(),
                          f.real());
            out.firstFault = buf;
          }
        }
      }
    }
  }
  return out;
}

// The truncated series: each is sampled only where its omitted terms are below the
// tolerance. No other row is excepted: every other rule is sampled wherever its integrand is
// real and its condition holds.
struct SeriesRow {
  int32_t number;
  const char* near;   // conditions joined by " and "
};
const SeriesRow kSeries[] = {
    {2, "abs(a*x) < 1/4"},  {3, "abs(x) < 1/4"},  {21, "abs(G(x)) < 1/10"},
    {22, "abs(G(x)) < 1/10"}, {29, "abs(a*x) < 1/4"}, {30, "abs(x) < 1/4"},
    {31, "abs(x) < 1/4"}, {32, "abs(a*x) < 1/4"},
};

const SeriesRow* FindSeries(int32_t number) {
  for (const SeriesRow& e : kSeries)
    if (e.number == number) return &e;
  return nullptr;
}

// The regime of a row: its condition, and the neighbourhood of a series.
Regime RegimeOf(int32_t number) {
  Regime r;
  ReadIntegralRuleCondition(IntegralRuleRow(number), r.conditions);
  if (const SeriesRow* e = FindSeries(number)) {
    Regime near = ReadRegime(e->near);
    for (RuleTree& t : near.conditions) r.conditions.push_back(std::move(t));
  }
  return r;
}

// Every rule, differentiated, gives its integrand at every sample where its integrand is real
// and its condition holds, and each leaves samples to compare.
TEST(IntegralDerivativeCheck, EveryResultIsAnAntiderivativeWhereItsConditionHolds) {
  for (int32_t number = 1; number < kIntegralRuleCount; ++number) {
    if (IntegralRuleRow(number).kind != RuleRowKind::kRule) continue;
    Outcome o = Check(number, RegimeOf(number));
    EXPECT_GE(o.compared, 4) << "rule " << number << " is hardly sampled";
    EXPECT_EQ(o.disagreed, 0) << "rule " << number << " at " << o.firstFault;
  }
}

// Rows whose results were mended, each at a point where the result it replaced was no
// antiderivative: a sign of a constant or of x the row did not state, both linear factors
// negative (or, in 1263, both positive with a < 0), an even power written as a square root,
// a cube root of a negative constant. Each point lies in the row's condition, and there the
// result now differentiates to its integrand.
TEST(IntegralDerivativeCheck, MendedRowsAtPointsWhereTheyFailedBefore) {
  const std::pair<int32_t, const char*> kPoints[] = {
      {301, "a=-0.45 b=0.55 c=-2.2 x=0.23"}, {302, "a=1.3 b=-2.6 x=0.23"},
      {352, "a=1.3 b=-2.6 c=3.1 x=0.23"},   {354, "b=-2.6 x=0.23"},
      {356, "b=-2.6 c=3.1 x=0.23"},         {357, "a=1.3 b=-2.6 x=0.23"},
      {434, "a=-0.7 x=0.23"},               {437, "a=-0.7 x=0.23"},
      {438, "a=-0.7 x=0.23"},               {440, "a=-0.7 x=0.23"},
      {442, "a=-0.7 x=0.23"},               {443, "a=-0.7 x=0.23"},
      {444, "a=-0.7 x=0.23"},               {446, "a=-0.7 x=0.23"},
      {456, "a=-0.7 n=3 x=0.23"},           {458, "a=-0.7 n=3 x=0.23"},
      {510, "x=-1.18"},                     {826, "b=-2.6 x=0.23"},
      {827, "a=0.35 x=0.23"},               {828, "a=1.3 b=-2.6 x=0.23"},
      {831, "b=1.3 x=0.23"},                {832, "a=0.35 x=0.23"},
      {833, "a=0.35 b=1.3 x=0.23"},         {834, "b=-2.6 x=0.23"},
      {835, "a=1.3 x=0.23"},                {836, "a=1.3 b=-2.6 x=0.23"},
      {839, "a=-0.7 x=-1.18"},              {841, "a=-0.7 x=0.23"},
      {843, "a=-0.7 x=-1.18"},              {850, "a=-0.7 x=-1.18"},
      {871, "x=-1.18"},                     {872, "x=-1.18"},
      {906, "a=-0.7 x=-0.47"},              {908, "a=-0.7 x=0.23"},
      {942, "a=-0.7 x=-1.18"},              {970, "a=-0.7 x=0.93"},
      {1091, "a=0.35 n=2 x=0.23"},          {1092, "a=0.35 n=4 x=0.23"},
      {1093, "a=0.35 n=2 x=0.23"},          {1094, "a=0.35 n=4 x=0.23"},
      {1096, "a=-0.7 x=-0.47"},             {1099, "a=-0.7 x=-0.47"},
      {1101, "a=-0.7 x=-0.47"},             {1102, "a=-0.7 x=-0.47"},
      {1103, "a=-0.7 x=-0.47"},             {1105, "a=0.35 b=1.3 x=-1.18"},
      {1154, "a=0.35 x=-1.18"},             {1249, "a=1.3 b=-2.6 f=-0.8 g=0.35 x=2.45"},
      {1250, "b=-2.6 f=-0.8 g=0.35 x=3.7"}, {1251, "a=1.3 b=-2.6 g=0.35 x=2.45"},
      {1252, "b=-2.6 g=0.35 x=3.7"},        {1257, "a=1.3 b=-2.6 f=-0.8 g=0.35 x=2.45"},
      {1258, "a=1.3 b=-2.6 g=0.35 x=2.45"}, {1259, "b=-2.6 f=-0.8 g=0.35 x=3.7"},
      {1260, "b=-2.6 g=0.35 x=3.7"},        {1262, "b=1.3 f=1.15 g=0.8 x=-2.9"},
      {1263, "a=-0.7 b=1.9 g=-1.6 x=2.45"}, {1264, "b=1.3 g=0.8 x=-2.9"},
      {1273, "a=1.3 b=-2.6 f=-0.8 g=0.35 x=0.61"},
      {1274, "a=1.3 b=-2.6 g=0.35 x=-0.47"}, {1275, "b=1.3 f=1.15 g=0.8 x=-2.9"},
      {1276, "b=1.3 g=0.8 x=-2.9"},         {1338, "a=-0.7 x=0.23"},
      {1339, "a=-0.7 x=0.23"},              {1341, "a=-0.7 x=0.23"},
      {1342, "a=-0.7 x=0.23"},              {1343, "a=-0.7 x=0.23"},
      {1353, "a=1.5 b=-1.5 x=0.23"},        {1354, "a=1.5 b=-1.5 x=0.23"},
  };
  for (auto [number, point] : kPoints) {
    Sample s;
    char letter;
    double value;
    for (const char* p = point; std::sscanf(p, " %c=%lf", &letter, &value) == 2;) {
      if (letter == 'x')
        s.x = value;
      else
        s.letters[static_cast<uint8_t>(letter)] = value;
      p = std::strchr(p + 1, ' ');
      if (!p) break;
    }
    ASSERT_TRUE(InRegime(RegimeOf(number), s)) << number << " at " << point;
    RuleTree integrand, result;
    ReadIntegralRule(IntegralRuleRow(number), integrand, result);
    const cd want = Evaluator(integrand, s, 0).IntegrandValue(integrand.root);
    const cd got = Evaluator(result, s, 0).Eval(result.root).d;
    EXPECT_TRUE(Finite(want) && Agree(got, want)) << number << " at " << point << ": " << got
                                                  << " want " << want;
  }
}

// The series list stays exact: every entry names a rule that fails away from its centre.
TEST(IntegralDerivativeCheck, EverySeriesIsSampledOnlyNearItsCentre) {
  for (const SeriesRow& e : kSeries) {
    ASSERT_EQ(IntegralRuleRow(e.number).kind, RuleRowKind::kRule) << e.number;
    Outcome o = Check(e.number);
    EXPECT_GT(o.disagreed, 0) << "rule " << e.number << " holds everywhere";
  }
}

// With QUANTORA_INTEGRAL_REPORT set, lists every rule that fails somewhere under its own
// condition and the first further condition (one or two relations) under which it holds: the
// tool for finding where a row goes wrong.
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
  std::vector<std::string> tries = singles;
  for (size_t i = 0; i < singles.size(); ++i)
    for (size_t j = i + 1; j < singles.size(); ++j) tries.push_back(singles[i] + " and " + singles[j]);
  for (int32_t number = 1; number < kIntegralRuleCount; ++number) {
    if (IntegralRuleRow(number).kind != RuleRowKind::kRule) continue;
    const Regime own = RegimeOf(number);
    Outcome o = Check(number, own);
    if (o.compared > 0 && o.disagreed == 0) continue;
    std::string found = "never";
    for (size_t k = 0; k < tries.size(); ++k) {
      Regime r = ReadRegime(tries[k]);
      for (const RuleTree& t : own.conditions) r.conditions.push_back(t);
      Outcome q = Check(number, r);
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
