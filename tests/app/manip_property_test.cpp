// The menu manipulations on a notebook of the program's own start-up, each run by name through
// the command registry on a typed statement, checked against plain arithmetic at random points
// (fixed seeds; points where either side has no value are skipped): Calculate exact and
// decimal, Derivative against difference quotients, Solve by Factoring with every root
// substituted back and none lost, partial fractions, Rationalise Denominator, Reduce Root, the
// logarithm rules of Expand, Substitute, Taylor series to their order, and limits against the
// function's values near the point. The values come from the evaluator of the property tests,
// not the calculator.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "algebra/conclusions.h"
#include "algebra/knowledge.h"
#include "algebra/macro_steps.h"
#include "algebra/taylor.h"
#include "commands/taylor_commands.h"
#include "core/effects.h"
#include "core/errors.h"
#include "expr/tree_ops.h"
#include "expr/variables.h"
#include "expr_property.h"
#include "expr_text.h"
#include "loop_test_env.h"
#include "manip_pad.h"
#include "notebook/manip_driver.h"
#include "platform/pane.h"

namespace {

using property::Cx;
using property::Pad;
using property::PadRun;
using property::Value;
using L = long double;

class ManipProperty : public LoopTest {};

// The lines of failures, one each.
std::string Lines(const std::vector<std::string>& failures) {
  std::string s;
  for (const auto& f : failures) s += f + "\n";
  return s;
}

// A point with every name a real in [-lim, lim] away from 0, negative as often as positive.
std::vector<L> RandomPoint(std::mt19937& rng, double lim = 2.5) {
  std::vector<L> p;
  for (int32_t k = 0; k < property::kNameCount; ++k) {
    L v = std::uniform_real_distribution<double>(0.1, lim)(rng);
    p.push_back(rng() % 2 ? -v : v);
  }
  return p;
}

// The two sides of a conclusion's equation agree at up to `want` random points where both have
// a value; "" when they do, else where they differ. `compared` counts the points used.
std::string SidesAgree(Pad& pad, Obj** equation, uint32_t seed, int32_t* compared = nullptr,
                       L tolerance = 1e-9L, int32_t want = 8) {
  if (!equation || (*equation)->type != '=' || (*equation)->count != 2) return "no equation";
  property::Evaluator eval(pad.Theory());
  std::mt19937 rng(seed);
  int32_t n = 0;
  for (int32_t k = 0; k < 200 && n < want; ++k) {
    std::vector<L> p = RandomPoint(rng);
    Value a = eval.Eval(SubObj(equation, 0), p.data()), b = eval.Eval(SubObj(equation, 1), p.data());
    if (!a.ok || !b.ok || !std::isfinite(a.size) || !std::isfinite(b.size)) continue;
    ++n;
    std::string d = property::Differ(a, b, tolerance);
    if (!d.empty()) {
      char at[96];
      std::snprintf(at, sizeof at, " at x=%.4f y=%.4f z=%.4f a=%.4f b=%.4f", static_cast<double>(p[0]),
                    static_cast<double>(p[1]), static_cast<double>(p[2]), static_cast<double>(p[3]),
                    static_cast<double>(p[4]));
      return d + at;
    }
  }
  if (compared) *compared = n;
  return "";
}

// Every conclusion of a run is an equation whose sides agree.
std::string EveryConclusionAgrees(Pad& pad, const PadRun& run, uint32_t seed, L tolerance = 1e-9L) {
  for (Obj** s : run.made) {
    if ((*s)->type != 'C') continue;
    std::string d = SidesAgree(pad, SubObj(s, 0), seed, nullptr, tolerance);
    if (!d.empty()) return ShowExpr(SubObj(s, 0)) + ": " + d;
  }
  return "";
}

// g with every name but x made x: a function of x alone (the other names may depend on x).
void OnlyX(property::Gen& g) {
  if (g.op == property::Gen::kLeaf) {
    for (const char* name : {"y", "z", "a", "b"})
      if (g.text == name) g.text = "x";
    return;
  }
  for (property::Gen& k : g.kids) OnlyX(k);
}

// A polynomial in x with integer coefficients, lowest degree first.
using Poly = std::vector<int64_t>;

Poly Times(const Poly& p, const Poly& q) {
  Poly r(p.size() + q.size() - 1, 0);
  for (size_t i = 0; i < p.size(); ++i)
    for (size_t j = 0; j < q.size(); ++j) r[i + j] += p[i] * q[j];
  return r;
}

// The polynomial written out, highest degree first: "2*x^3 - x + 5".
std::string PolyText(const Poly& p) {
  std::string s;
  for (size_t k = p.size(); k-- > 0;) {
    int64_t c = p[k];
    if (c == 0) continue;
    if (s.empty()) s += c < 0 ? "-" : "";
    else s += c < 0 ? " - " : " + ";
    int64_t m = c < 0 ? -c : c;
    std::string power = k == 0 ? "" : k == 1 ? "x" : "x^" + std::to_string(k);
    if (k == 0) s += std::to_string(m);
    else s += (m == 1 ? "" : std::to_string(m) + "*") + power;
  }
  return s.empty() ? "0" : s;
}

Cx Horner(const Poly& p, Cx x, L* scale) {
  Cx v = 0;
  *scale = 0;
  for (size_t k = p.size(); k-- > 0;) {
    v = v * x + static_cast<L>(p[k]);
    *scale = *scale * std::abs(x) + std::fabs(static_cast<L>(p[k]));
  }
  return v;
}

// The distinct complex roots of p, found numerically (Durand-Kerner, then roots closer than
// 1e-5 taken as one: a multiple root converges only to about the square root of the precision).
std::vector<Cx> NumericRoots(const Poly& p) {
  size_t n = p.size() - 1;
  while (n > 0 && p[n] == 0) --n;
  std::vector<Cx> z(n);
  for (size_t k = 0; k < n; ++k) z[k] = std::pow(Cx(0.4L, 0.9L), static_cast<L>(k));
  L lead = static_cast<L>(p[n]);
  for (int32_t it = 0; it < 2000; ++it) {
    for (size_t k = 0; k < n; ++k) {
      Cx d = lead;
      for (size_t j = 0; j < n; ++j)
        if (j != k) d *= z[k] - z[j];
      L scale;
      if (d != Cx(0)) z[k] -= Horner(p, z[k], &scale) / d;
    }
  }
  std::vector<Cx> distinct;
  for (Cx r : z) {
    bool seen = false;
    for (Cx d : distinct) seen = seen || std::abs(r - d) < 1e-5L * std::max<L>(1, std::abs(d));
    if (!seen) distinct.push_back(r);
  }
  return distinct;
}

// Whether the tree holds a node of the kind.
bool Holds(Obj** e, uint8_t kind) {
  if (e == nullptr) return false;
  if ((*e)->type == kind) return true;
  for (int32_t i = FirstSubObj(e); i < (*e)->count; ++i)
    if (Holds(SubObj(e, i), kind)) return true;
  return false;
}

}  // namespace

// Calculate, exact and decimal: the result equals the source at random points, and an exact
// source of integers and fractions gives an exact number.
TEST_F(ManipProperty, CalculateAgreesWithArithmetic) {
  struct Row {
    const char* in;
    const char* out;  // the conclusion; null: only checked by arithmetic
  };
  const Row rows[] = {
      {"2 + 3", "2 + 3 = 5"},
      {"1/3 + 1/6", nullptr},
      {"@%[8]", nullptr},
      {"2^(1/2)*2^(1/2)", nullptr},
      {"(-8)^(1/3)", nullptr},
      {"@$[-27, 3]", nullptr},
      {"@|[-7/2]", nullptr},
      {"sin(1)^2 + cos(1)^2", nullptr},
      {"e^(ln(5))", nullptr},
      {"ln(e^3)", nullptr},
      {"10^20 + 1", nullptr},
      {"x^2 + 2*x + 1", nullptr},
      {"(x + 1)*(x - 1)", nullptr},
      {"@|[x]^2", nullptr},
      {"@%[x^2]", nullptr},
      {"(x^6)^(1/3)", nullptr},
      {"(x^2)^(3/2)", nullptr},
      {"x^(1/3)*x^(2/3)", nullptr},
      {"ln(x^2)", nullptr},
      {"@%[x]*@%[y]", nullptr},
      {"@%[x*y]", nullptr},
      {"(x*y)^(1/2)", nullptr},
      {"1/(1/x + 1/y)", nullptr},
  };
  std::vector<std::string> failures;
  int32_t rc = property::RunOnPad([&](Pad& pad) {
    for (const Row& r : rows) {
      PadRun run = pad.RunOn("DoCalculate", r.in);
      Obj** c = run.Conclusion();
      if (!c) {
        // Nothing calculated must say why.
        if (!run.error && run.alerts.empty()) failures.push_back(std::string(r.in) + ": nothing made, nothing said");
      } else {
        if (r.out && ShowExpr(SubObj(c, 0)) != r.out) failures.push_back(std::string(r.in) + " gives " + run.outline);
        std::string d = EveryConclusionAgrees(pad, run, 11);
        if (!d.empty()) failures.push_back(std::string(r.in) + " gives " + d);
      }
      pad.Clear();
    }
  });
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(Lines(failures), "");
}

// Derivative: Calculate on d/dx f gives what the central difference quotients of f give, at
// random points where f is smooth enough for two step sizes to agree.
TEST_F(ManipProperty, DerivativesAgreeWithDifferenceQuotients) {
  std::vector<std::string> fs = {
      "x^3*sin(x)", "x^x", "@|[x]", "ln(@|[x])", "@$[x, 3]", "@%[x^2 + 1]", "e^(x^2)/x", "tan(x)",
      "arctan(x)", "x^(2/3)", "(x^2 - 1)^(1/3)", "sin(x)^cos(x)", "@|[x^3 - x]", "ln(x)", "1/@%[x]",
      "x*2^x", "x^(x/2)", "3^x", "arcsin(x/3)", "arccos(x/3)", "cosh(x)*sinh(x)", "log(x)", "@$[x^2, 4]",
      "x^(-1/3)", "@|[sin(x)]", "e^@|[x]", "(2*x + 1)^5", "sin(3*x)*@%[x^2]", "sec(x)*cot(x)", "csc(x)", "arcsinh(x)", "arccosh(x + 3)", "arctanh(x/3)", "sech(x)", "coth(x)",
  };
  // Random functions of x (and the other names as constants).
  for (uint32_t seed = 1; seed <= 120; ++seed) {
    std::mt19937 rng(seed * 7919);
    property::Gen g = property::Generate(rng, 3);
    OnlyX(g);
    fs.push_back(property::Text(g));
  }
  std::vector<std::string> failures;
  int32_t checked = 0;
  int32_t rc = property::RunOnPad([&](Pad& pad) {
    property::Evaluator eval(pad.Theory());
    for (size_t k = 0; k < fs.size(); ++k) {
      const std::string in = "@p[x | 100]*(" + fs[k] + ")";
      PadRun run = pad.RunOn("DoCalculate", in);
      Obj** c = run.Conclusion();
      if (run.error || !c) {
        pad.Clear();
        continue;  // refused in words: no answer to check
      }
      Obj** eq = SubObj(c, 0);
      ObjHolder f(pad.Read(fs[k]));
      std::mt19937 rng(static_cast<uint32_t>(k) + 5);
      int32_t points = 0;
      for (int32_t t = 0; t < 60 && points < 6; ++t) {
        std::vector<L> p = RandomPoint(rng);
        auto at = [&](L dx) {
          std::vector<L> q = p;
          q[0] += dx;
          return eval.Eval(f.get(), q.data());
        };
        // Central quotients at two step sizes; where they disagree f is not smooth there.
        auto quotient = [&](L h, bool* ok) {
          Value up = at(h), down = at(-h);
          *ok = up.ok && down.ok && std::isfinite(up.size) && std::isfinite(down.size);
          return (up.v - down.v) / (2 * h);
        };
        bool ok1, ok2;
        Cx d1 = quotient(1e-4L, &ok1), d2 = quotient(5e-5L, &ok2);
        if (!ok1 || !ok2) continue;
        L scale = std::max<L>({1, std::abs(d1), at(0).size});
        if (std::abs(d1 - d2) > 1e-6L * scale) continue;
        Value r = eval.Eval(SubObj(eq, 1), p.data());
        if (!r.ok || !std::isfinite(r.size)) continue;
        ++points;
        if (std::abs(r.v - d2) > 1e-5L * std::max(scale, r.size)) {
          char where[64];
          std::snprintf(where, sizeof where, " at x=%.5f y=%.4f: %.9g vs %.9g", static_cast<double>(p[0]),
                        static_cast<double>(p[1]), static_cast<double>(r.v.real()), static_cast<double>(d2.real()));
          failures.push_back("d/dx " + fs[k] + " gives " + ShowExpr(SubObj(eq, 1)) + where);
          break;
        }
      }
      if (points > 0) ++checked;
      pad.Clear();
    }
  });
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(Lines(failures), "");
  // Most functions were compared: a harness fault that skips everything must not pass.
  EXPECT_GT(checked, static_cast<int32_t>(fs.size()) / 2);
}

// Solve by Factoring: every root it gives makes the polynomial zero, and it gives every root
// there is (against the distinct complex roots found numerically).
TEST_F(ManipProperty, SolveByFactoringRootsSubstituteBack) {
  std::vector<Poly> polys = {
      Times({-2, 1}, {-3, 1}),                      // (x - 2)(x - 3)
      Times(Times({0, 1}, {1, 1}), {-1, 1}),        // x(x + 1)(x - 1)
      Times(Times({-1, 1}, {1, 1}), {1, 0, 1}),     // x^4 - 1
      {1, 0, 1},                                    // x^2 + 1
      Times(Times({-1, 1}, {-1, 1}), {-1, 1}),      // (x - 1)^3
      Times({-1, 0, 1}, {-4, 0, 1}),                // x^4 - 5x^2 + 4
      Times({1, 2}, {-1, 1}),                       // 2x^2 - x - 1
      Times({0, 1}, {-2, 0, 1}),                    // x^3 - 2x
      {1, 0, 0, 1},                                 // x^3 + 1
      Times(Times({0, 1}, {-1, 0, 1}), {1, 0, 1}),  // x^5 - x
      Times(Times({-1, 2}, {-1, 3}), {-1, 1}),      // 6x^3 - 11x^2 + 6x - 1
      Times({0, 0, 1}, {-3, 1}),                    // x^3 - 3x^2
      Times({-3, 0, 1}, {2, 1}),                    // (x^2 - 3)(x + 2)
      {5, 4, 1},                                    // x^2 + 4x + 5
      {-1, -1, 1},                                  // x^2 - x - 1
      Times({2, 0, 1}, {3, 0, 1}),                  // (x^2 + 2)(x^2 + 3)
  };
  // Random products of one to four linear factors ax - b, some with a quadratic beside them.
  std::mt19937 rng(85);
  for (int32_t k = 0; k < 30; ++k) {
    Poly p = {1};
    int32_t factors = 1 + static_cast<int32_t>(rng() % 4);
    for (int32_t f = 0; f < factors; ++f) {
      int64_t a = 1 + static_cast<int64_t>(rng() % 3), b = static_cast<int64_t>(rng() % 11) - 5;
      p = Times(p, {-b, a});
    }
    static const int64_t kQuadratic[] = {1, 2, 3, -2, -3, -5};
    if (rng() % 3 == 0) p = Times(p, {kQuadratic[rng() % 6], 0, 1});
    polys.push_back(p);
  }
  std::vector<std::string> failures;
  int32_t rc = property::RunOnPad([&](Pad& pad) {
    property::Evaluator eval(pad.Theory());
    const L origin[property::kNameCount] = {};
    for (const Poly& p : polys) {
      const std::string text = PolyText(p) + " = 0";
      PadRun run = pad.RunOn("DoSolveByFactoring", text);
      std::vector<Cx> numeric = NumericRoots(p), found;
      std::string line = text + " (" + run.outline + ")";
      if (run.error) {
        failures.push_back(line + ": error " + std::to_string(run.error));
        pad.Clear();
        continue;
      }
      if (!run.alerts.empty()) failures.push_back(line + ": alert " + std::to_string(run.alerts[0]));
      for (Obj** s : run.made) {
        Obj** e = SubObj(s, 0);
        if ((*s)->type != 'C' || (*e)->type != '=' || ShowExpr(SubObj(e, 0)) != "x") continue;
        Value r = eval.Eval(SubObj(e, 1), origin);
        if (!r.ok) {
          failures.push_back(line + ": " + ShowExpr(e) + " has no value");
          continue;
        }
        L scale;
        Cx v = Horner(p, r.v, &scale);
        if (std::abs(v) > 1e-9L * std::max<L>(1, scale)) failures.push_back(line + ": " + ShowExpr(e) + " is no root");
        found.push_back(r.v);
      }
      for (Cx z : numeric) {
        bool got = false;
        for (Cx f : found) got = got || std::abs(f - z) < 1e-4L * std::max<L>(1, std::abs(z));
        if (!got) {
          char root[64];
          std::snprintf(root, sizeof root, "%.6g%+.6gi", static_cast<double>(z.real()), static_cast<double>(z.imag()));
          failures.push_back(line + ": root " + root + " lost");
        }
      }
      pad.Clear();
    }
  });
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(Lines(failures), "");
}
// The rewriting commands keep the value: every conclusion's two sides agree at random points,
// negative ones included, wherever both have a value. A command that leaves the selection must
// say so or say why.
TEST_F(ManipProperty, RewritesKeepTheValue) {
  struct Row {
    const char* command;
    const char* in;
  };
  const Row rows[] = {
      // Rationalise Denominator.
      {"DoRationalizeDenominator", "1/(@%[2] + 1)"},
      {"DoRationalizeDenominator", "x/(1 - @%[x])"},
      {"DoRationalizeDenominator", "1/(@%[x] + @%[y])"},
      {"DoRationalizeDenominator", "1/(@%[x] - @%[y])"},
      {"DoRationalizeDenominator", "3/@%[5]"},
      {"DoRationalizeDenominator", "1/@%[x]"},
      {"DoRationalizeDenominator", "1/@$[2, 3]"},
      {"DoRationalizeDenominator", "x/(2*@%[3] - 3*@%[2])"},
      {"DoRationalizeDenominator", "1/(1 + @%[x + 1])"},
      {"DoRationalizeDenominator", "(@%[x] + 1)/(@%[x] - 1)"},
      {"DoRationalizeDenominator", "1/(x*@%[y])"},
      {"DoRationalizeDenominator", "1/(@%[-x] + 2)"},
      {"DoRationalizeDenominator", "y/(@%[x^2 + 1] - x)"},
      // Reduce Root.
      {"DoReduceRoot", "@%[12]"},
      {"DoReduceRoot", "@%[8*x^3]"},
      {"DoReduceRoot", "@%[x^2*y]"},
      {"DoReduceRoot", "@%[4*x^2]"},
      {"DoReduceRoot", "@%[18*x^4*y^3]"},
      {"DoReduceRoot", "@$[-16, 3]"},
      {"DoReduceRoot", "@$[54*x^3, 3]"},
      {"DoReduceRoot", "@$[x^4*y, 4]"},
      {"DoReduceRoot", "@$[32*x^5, 4]"},
      {"DoReduceRoot", "@%[-12]"},
      {"DoReduceRoot", "@%[-8*x^2]"},
      {"DoReduceRoot", "@%[x^3]"},
      {"DoReduceRoot", "@%[(x - 1)^2*8]"},
      {"DoReduceRoot", "@%[200] + @%[50]"},
      {"DoReduceRoot", "(x^6*y)^(1/2)"},
      // Partial fractions and polynomial division (Expand on a quotient).
      {"DoExpand", "1/((x - 1)*(x + 2))"},
      {"DoExpand", "(x^3 + 1)/(x^2 - 1)"},
      {"DoExpand", "(2*x + 3)/(x^2 + x)"},
      {"DoExpand", "1/(x^2*(x + 1))"},
      {"DoExpand", "x^2/((x - 1)^2*(x + 1))"},
      {"DoExpand", "1/(x^3 - x)"},
      {"DoExpand", "(x + 5)/((x^2 + 1)*(x - 2))"},
      {"DoExpand", "1/(x^4 - 1)"},
      {"DoExpand", "(3*x^2 - 2)/(x^2 - 4)"},
      {"DoExpand", "1/((x - y)*(x + y))"},
      {"DoSuperExpand", "1/((x - 1)*(x + 2)*(x + 3))"},
      // The logarithm and power rules of Expand.
      {"DoExpand", "ln(x*y)"},
      {"DoExpand", "ln(x*y*z)"},
      {"DoExpand", "ln(x^2*y)"},
      {"DoExpand", "log(x*y)"},
      {"DoExpand", "ln(2*x)"},
      {"DoExpand", "ln(x/y)"},
      {"DoExpand", "ln(x^3)"},
      {"DoExpand", "ln(e^x*y)"},
      {"DoExpand", "(x*y)^(1/2)"},
      {"DoExpand", "@%[x*y]"},
      {"DoExpand", "(x*y)^(1/3)"},
      {"DoExpand", "(x^2)^(1/2)"},
      {"DoExpand", "(x*y)^x"},
      {"DoExpand", "e^(x + y)"},
      {"DoExpand", "sin(x + y)"},
      {"DoExpand", "cos(2*x)"},
      {"DoCollect", "ln(x) + ln(y)"},
      {"DoCollect", "x*y + x*z"},
      {"DoCollect", "@%[x]*@%[y]"},
      {"DoCollect", "x^(1/2)*y^(1/2)"},
      {"DoSimplify", "ln(x) + ln(y)"},
      {"DoSimplify", "ln(x*y)"},
      {"DoSimplify", "e^(ln(x))"},
      {"DoSimplify", "ln(e^x)"},
      {"DoSimplify", "@%[x^2]"},
      {"DoSimplify", "(x^2)^(1/2)"},
      {"DoSimplify", "@%[x]^2"},
      {"DoSimplify", "(x^(1/2))^2"},
      {"DoSimplify", "sin(arcsin(x))"},
      {"DoSimplify", "arcsin(sin(x))"},
      {"DoSimplify", "arctan(tan(x))"},
      {"DoSimplify", "sin(x)/cos(x)"},
      // Uncalculate, Commute, the number forms.
      {"DoCommute", "x - y"},
      {"DoCommute", "x/y*z"},
      {"DoGetRealPart", "(3 + 4*i)^2"},
      {"DoGetImagPart", "(3 + 4*i)^2"},
      {"DoGetComplexConjugate", "(3 + 4*i)^2"},
      {"DoGetRealPart", "e^(i*x)"},
      {"DoGetImagPart", "x + i*y"},
      {"DoGetComplexConjugate", "x + i*y"},
      {"DoFactorNice", "x^2 - 2"},
      {"DoFactorNice", "2*x^2 + 4*x - 6"},
      {"DoFactorNice", "x^2*y - y"},
      {"DoFactorPairs", "12"},
      {"DoFactorPairs", "-12"},
  };
  std::vector<std::string> failures;
  int32_t rc = property::RunOnPad([&](Pad& pad) {
    uint32_t seed = 1;
    for (const Row& r : rows) {
      PadRun run = pad.RunOn(r.command, r.in);
      std::string line = std::string(r.command) + " " + r.in + " (" + run.outline + ")";
      if (!run.Conclusion() && run.error == 0 && run.alerts.empty()) failures.push_back(line + ": nothing made, nothing said");
      std::string d = EveryConclusionAgrees(pad, run, ++seed);
      if (!d.empty()) failures.push_back(line + ": " + d);
      pad.Clear();
    }
  });
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(Lines(failures), "");
}

// Rationalise Denominator leaves no square root below the line, and keeps the value.
TEST_F(ManipProperty, RationalisedDenominatorsHoldNoRoot) {
  const char* rows[] = {
      "1/(@%[2] + 1)",     "x/(1 - @%[x])",          "1/(@%[x] + @%[y])",     "1/(@%[x] - @%[y])",
      "3/@%[5]",           "1/@%[x]",                "x/(2*@%[3] - 3*@%[2])", "1/(1 + @%[x + 1])",
      "(@%[x] + 1)/(@%[x] - 1)", "1/(x*@%[y])",      "1/(@%[-x] + 2)",        "1/(-@%[x] - @%[y])",
      "(x + y)/(@%[x + 1] + @%[y + 1])",             "2/(@%[6] - @%[2])",
  };
  std::vector<std::string> failures;
  int32_t rc = property::RunOnPad([&](Pad& pad) {
    uint32_t seed = 40;
    for (const char* in : rows) {
      PadRun run = pad.RunOn("DoRationalizeDenominator", in);
      std::string line = std::string(in) + " (" + run.outline + ")";
      Obj** last = nullptr;
      for (Obj** s : run.made)
        if ((*s)->type == 'C') last = s;
      if (run.error || !last) {
        failures.push_back(line + ": not rationalised");
      } else {
        Obj** r = SubObj(SubObj(last, 0), 1);
        if ((*r)->type == '/' && Holds(SubObj(r, 1), '%')) failures.push_back(line + ": a root stays below");
      }
      std::string d = EveryConclusionAgrees(pad, run, ++seed);
      if (!d.empty()) failures.push_back(line + ": " + d);
      pad.Clear();
    }
  });
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(Lines(failures), "");
}

// Substitute: the conclusion's two sides agree wherever the definition holds (a given by its
// right side at random values of the other names); a bound variable of the same name stays.
TEST_F(ManipProperty, SubstituteKeepsTheValueWhereTheDefinitionHolds) {
  struct Row {
    const char* definition;  // a = ...
    const char* target;
    const char* out;  // the conclusion; null: only checked by arithmetic
  };
  const Row rows[] = {
      {"a = x + 1", "a^2 + sin(a)*x", nullptr},
      {"a = x^2", "@%[a] + @|[a - 1]", nullptr},
      {"a = -x", "a^(1/3) + a^2*y", nullptr},
      {"a = x - y", "a/(a + 1) + a = z", nullptr},
      {"a = 2", "x^a + a^x", nullptr},
      {"a = x*y", "e^a - ln(@|[a])", nullptr},
      {"a = y + 1", "a*(a - 1)*(a + 1)", nullptr},
      {"a = 1/x", "1/a + a^(-2)", nullptr},
      {"a = -1", "(a*x)^2 - a", nullptr},
      {"a = x + y", "a - a", nullptr},
      // A name bound by a sum, a product, a limit or a derivative is another variable there.
      {"a = 3", "@s[a, 1, 4]*a^2 + a", "@s[a, 1, 4]*a^2 + a = @s[a, 1, 4]*a^2 + 3"},
      {"a = 3", "x*@s[a, 1, a]*a^2 + a", "x*@s[a, 1, a]*a^2 + a = x*@s[a, 1, 3]*a^2 + 3"},
      {"a = 3", "@p[a | 100]*(a^2) + a", "@p[a | 100]*a^2 + a = 2*a + 3"},
      {"a = 2", "@l[a, a, a^2 | 0] + a", "@l[a, a, a^2 | 0] + a = @l[a, 2, a^2 | 0] + 2"},
      {"a = 2", "@x[a + k, k, 1, 3]", "@x[a + k, k, 1, 3] = @x[k + 2, k, 1, 3]"},
      {"a = 2", "@x[a + 1, a, 1, a]", "@x[a + 1, a, 1, a] = @x[a + 1, a, 1, 2]"},
      {"a = 2", "@j[a^2*d*a, 0, a]", nullptr},
  };
  std::vector<std::string> failures;
  int32_t rc = property::RunOnPad([&](Pad& pad) {
    property::Evaluator eval(pad.Theory());
    uint32_t seed = 60;
    for (const Row& r : rows) {
      Obj** def = pad.Assume(r.definition);
      Obj** target = pad.Assume(r.target);
      // Of a relation one side is the target: a whole equation would be a second definition.
      Obj** t = SubObj(target, 0);
      PadRun run = pad.Run("DoSubstitute", {SubObj(def, 0), (*t)->type == '=' ? SubObj(t, 0) : t});
      std::string line = std::string(r.definition) + " into " + r.target + " (" + run.outline + ")";
      Obj** c = run.Conclusion();
      if (run.error || !c) {
        failures.push_back(line + ": error " + std::to_string(run.error));
        pad.Clear();
        continue;
      }
      Obj** e = SubObj(c, 0);
      if (r.out && ShowExpr(e) != r.out) failures.push_back(line + ": not " + std::string(r.out));
      // The target's relation stays: its two sides, put in, keep their difference; an expression
      // target gives source = substituted.
      std::mt19937 rng(++seed);
      int32_t points = 0;
      for (int32_t k = 0; k < 100 && points < 6; ++k) {
        std::vector<L> p = RandomPoint(rng);
        Value av = eval.Eval(SubObj(SubObj(def, 0), 1), p.data());
        if (!av.ok || av.v.imag() != 0 || !std::isfinite(av.size)) continue;
        p[3] = av.v.real();
        Value lhs = eval.Eval(SubObj(e, 0), p.data()), rhs = eval.Eval(SubObj(e, 1), p.data());
        if ((*t)->type == '=') {
          // The conclusion is the substituted relation: its sides are the target's sides put in.
          Value tl = eval.Eval(SubObj(t, 0), p.data()), tr = eval.Eval(SubObj(t, 1), p.data());
          if (!tl.ok || !tr.ok || !lhs.ok || !rhs.ok) continue;
          ++points;
          std::string d = property::Differ(tl, lhs, 1e-9L) + property::Differ(tr, rhs, 1e-9L);
          if (!d.empty()) {
            failures.push_back(line + ": " + d);
            break;
          }
          continue;
        }
        if (!lhs.ok || !rhs.ok || !std::isfinite(lhs.size) || !std::isfinite(rhs.size)) continue;
        ++points;
        std::string d = property::Differ(lhs, rhs, 1e-9L);
        if (!d.empty()) {
          failures.push_back(line + ": " + d);
          break;
        }
      }
      pad.Clear();
    }
  });
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(Lines(failures), "");
}

// The Taylor dialog answered: x the variable, the point 0 or the name point, the order.
void AnswerTaylor(const char* order, const char* point) {
  TaylorDialogHook() = [order, point](Obj**, Obj**, int32_t) {
    TaylorChoice c;
    c.status = 1;
    for (int32_t k = 0; k < VarListSize(); ++k) {
      ObjHolder v(GetVarListBox(k));
      if (!v) continue;
      if (ShowExpr(v.get()) == "x") c.varRow = k;
      if (*point && ShowExpr(v.get()) == point) c.pointRow = k;
    }
    c.radio = *point ? 1 : 0;
    c.order = order;
    return c;
  };
}

// "" when the polynomial t of order n about centre agrees with f to that order along the real
// line: halving the distance from the point divides the difference by at least about 2^(n+1).
std::string AgreesAlongTheLine(Pad& pad, Obj** f, Obj** t, int32_t n, L centre) {
  property::Evaluator eval(pad.Theory());
  auto difference = [&](L h) {
    std::vector<L> p = {centre + h, 0.3L, 0.4L, centre, 0.6L};
    Value a = eval.Eval(f, p.data()), b = eval.Eval(t, p.data());
    return a.ok && b.ok ? std::abs(a.v - b.v) : L(NAN);
  };
  for (L h : {0.1L, -0.1L}) {
    L e1 = difference(h), e2 = difference(h / 2);
    if (std::isnan(e1) || std::isnan(e2)) return "no value near the point";
    // Rounding of long doubles sits far below; 1.6 leaves room for the next terms.
    if (e2 > 1e-15L && e2 > e1 * std::pow(2.0L, -(n + 1)) * 1.6L) {
      char m[96];
      std::snprintf(m, sizeof m, "off by %.3g at %.3g and %.3g at %.3g", static_cast<double>(e1),
                    static_cast<double>(h), static_cast<double>(e2), static_cast<double>(h / 2));
      return m;
    }
  }
  return "";
}

// "" when the polynomial t of order n about centre agrees with f to that order: their Taylor
// coefficients up to n, each the mean of the function over a circle of radius 0.2 about the
// point (the discrete Cauchy formula, 64 points: exact for the polynomial, and for f to far
// below the tolerance), are the same. The halving of a distance along the line can be fooled
// where two terms cancel; this cannot. An absolute value or a case is not analytic, and is
// compared along the line. The other names are fixed (a is the centre).
std::string AgreesToOrder(Pad& pad, Obj** f, Obj** t, int32_t n, L centre) {
  if (Holds(f, '|') || Holds(t, '|') || Holds(t, '{') || Holds(f, '{')) return AgreesAlongTheLine(pad, f, t, n, centre);
  constexpr int32_t kPoints = 64;
  // Well inside the radius of convergence of the forms tested (0.26 for 1/(1 - 3x - 3x^2)):
  // the coefficients beyond n that alias onto those up to n fall below (0.1/0.26)^64.
  const L radius = 0.1L;
  L largest = 1;
  Cx z;
  // x takes the complex value z; the other names stay real.
  property::Evaluator at(pad.Theory());
  ObjHolder x(pad.Read("x"));
  at.special = [&](Obj** e, const L*, Value* out) {
    if ((*e)->type != 'v' || VarRefDecl(e) != VarRefDecl(x.get())) return false;
    *out = Value{z, std::abs(z), true};
    return true;
  };
  std::vector<Cx> cf(static_cast<size_t>(n + 1)), ct(static_cast<size_t>(n + 1));
  const std::vector<L> p = {centre, 0.3L, 0.4L, centre, 0.6L};
  for (int32_t j = 0; j < kPoints; ++j) {
    const Cx w = std::polar(1.0L, 2 * std::numbers::pi_v<L> * j / kPoints);
    z = centre + radius * w;
    Value a = at.Eval(f, p.data()), b = at.Eval(t, p.data());
    if (!a.ok || !b.ok || !std::isfinite(std::abs(a.v)) || !std::isfinite(std::abs(b.v))) return "no value near the point";
    largest = std::max({largest, std::abs(a.v), std::abs(b.v)});
    Cx wk = 1;
    for (int32_t k = 0; k <= n; ++k) {
      cf[static_cast<size_t>(k)] += a.v * std::conj(wk) / static_cast<L>(kPoints);
      ct[static_cast<size_t>(k)] += b.v * std::conj(wk) / static_cast<L>(kPoints);
      wk *= w;
    }
  }
  for (int32_t k = 0; k <= n; ++k) {
    // Coefficients of (x - point)^k times radius^k, of the size of the values on the circle:
    // their rounding stays near 1e-18 of it, so a coefficient of degree 8 off by 1e-5 shows.
    const Cx a = cf[static_cast<size_t>(k)], b = ct[static_cast<size_t>(k)];
    if (std::abs(a - b) > 1e-13L * largest) {
      char m[160];
      std::snprintf(m, sizeof m, "coefficient of degree %d is %.12g where the function has %.12g", k,
                    static_cast<double>(b.real() / std::pow(radius, k)), static_cast<double>(a.real() / std::pow(radius, k)));
      return m;
    }
  }
  return "";
}

// Taylor Series: the polynomial of order n about the point agrees with the function to that
// order.
TEST_F(ManipProperty, TaylorPolynomialsAgreeToTheirOrder) {
  struct Row {
    const char* f;
    const char* order;
    const char* point;      // "" for 0, else a name whose value is the point
    int16_t refusal = 0;    // the error the command must raise instead of a series
  };
  const Row rows[] = {
      {"sin(x)", "5", ""},          {"e^x", "4", ""},          {"1/(1 - x)", "3", ""},
      {"ln(1 + x)", "4", ""},       {"@%[1 + x]", "3", ""},    {"cos(x)^2", "6", ""},
      {"x^3 + 2*x", "2", ""},       {"tan(x)", "5", ""},       {"arctan(x)", "5", ""},
      {"e^(x^2)", "4", ""},         {"1/(2 + x)^2", "3", ""},  {"sinh(x)*x", "4", ""},
      {"(1 + x)^(1/3)", "3", ""},   {"ln(x)", "3", "a"},       {"sin(x)", "4", "a"},
      {"@%[x]", "3", "a"},          {"1/x", "4", "a"},         {"e^x*cos(x)", "5", ""},
      {"x^5", "7", ""},             {"2^x", "3", ""},          {"cos(x)", "1", ""},
      // No value at the point: a series of placeholders would be no answer.
      {"sin(x)/x", "4", "", kErrTaylorNoValue},        {"@|[x]", "2", "a"},       {"x^x", "2", "a"},
  };
  std::vector<std::string> failures;
  int32_t rc = property::RunOnPad([&](Pad& pad) {
    for (const Row& r : rows) {
      AnswerTaylor(r.order, r.point);
      PadRun run = pad.RunOn("DoTaylor", r.f);
      TaylorDialogHook() = nullptr;
      std::string line = std::string(r.f) + " order " + r.order + (*r.point ? " about a" : "") + " (" + run.outline + ")";
      Obj** c = run.Conclusion();
      if (r.refusal) {
        if (run.error != r.refusal) failures.push_back(line + ": not refused with " + std::to_string(r.refusal));
        pad.Clear();
        continue;
      }
      if (run.error || !c) {
        if (run.error == 0 && run.alerts.empty()) failures.push_back(line + ": nothing made, nothing said");
        pad.Clear();
        continue;
      }
      ObjHolder f(pad.Read(r.f));
      std::string d = AgreesToOrder(pad, f.get(), SubObj(SubObj(c, 0), 1), std::atoi(r.order), *r.point ? 0.7L : 0);
      if (!d.empty()) failures.push_back(line + ": " + d);
      pad.Clear();
    }
  });
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(Lines(failures), "");
}

bool HasDecimal(Obj** e) {
  if (!e) return false;
  if ((*e)->type == 'r') return true;
  for (int32_t i = FirstSubObj(e); i < (*e)->count; ++i)
    if (HasDecimal(SubObj(e, i))) return true;
  return false;
}

// Exact input, exact coefficients: random functions of x with rational coefficients, whose
// series about 0 (or about a = 1/2) have only rational coefficients, expanded to orders 3 to 8:
// no coefficient is a decimal, and each polynomial agrees with its function to its order.
// cos(9x) to order 8 ends in 4782969/4480 x^8. QUANTORA_TAYLOR_SERIES sets the number (120).
TEST_F(ManipProperty, TaylorCoefficientsOfExactInputStayExact) {
  const char* env = std::getenv("QUANTORA_TAYLOR_SERIES");
  const int32_t count = env && std::atoi(env) > 0 ? std::atoi(env) : 120;
  std::mt19937 rng(20270805);
  auto pick = [&](int32_t n) { return static_cast<int32_t>(rng() % static_cast<uint32_t>(n)); };
  // Factors of any size; the part u of a function's argument keeps its coefficients' terms
  // small, so that the coefficients of order 8 still have terms of 32 bits, which is what the
  // program's exact numbers hold.
  auto fraction = [&] {
    static const char* const kRationals[] = {"1", "2", "-3", "1/2", "-2/3", "5/4", "3", "-1"};
    return std::string(kRationals[pick(8)]);
  };
  auto small = [&] {
    static const char* const kRationals[] = {"1", "2", "-3", "1/2", "3", "-1"};
    return std::string(kRationals[pick(6)]);
  };
  struct Case {
    std::string f, order, point;
  };
  // A root of the value at the point: (4 + x)^(-1/2) starts at 1/2.
  std::vector<Case> cases{{"cos(9*x)", "8", ""}, {"(4 + x)^(-1/2)", "4", ""}};
  for (int32_t i = 0; i < count; ++i) {
    // u vanishes at the point, so that every function below has a rational value there.
    const bool about = pick(4) == 0;
    const std::string h = about ? "(x - a)" : "x";
    std::string f;
    const int32_t terms = 1 + pick(2);
    for (int32_t t = 0; t < terms; ++t) {
      static const char* const kSquare[] = {"1", "-1", "2", "1/2"};
      const std::string u = "(" + small() + "*" + h + (pick(2) ? " + " + std::string(kSquare[pick(4)]) + "*" + h + "^2" : "") + ")";
      static const char* const kForms[] = {"exp(U)", "sin(U)", "cos(U)", "sinh(U)", "cosh(U)", "tan(U)", "tanh(U)",
                                           "arctan(U)", "ln(1 + U)", "(1 + U)^(1/3)", "@%[1 + U]", "1/(1 - U)",
                                           "U^3", "(1 + U)^(-1/2)"};
      std::string g = kForms[pick(14)];
      g.replace(g.find('U'), 1, u);
      f += (t ? " + " : "") + fraction() + "*" + g;
    }
    // The sum of two series adds their coefficients, whose common denominators grow faster.
    cases.push_back({f, std::to_string(3 + pick(terms == 1 ? 6 : 4)), about ? "a" : ""});
  }
  std::vector<std::string> failures;
  int32_t rc = property::RunOnPad([&](Pad& pad) {
    // The point a is 1/2.
    Obj** point = pad.Assume("a = 1/2");
    EqData(point)->flags |= kEquationDefinition;
    Compile(pad.Theory());
    for (const Case& k : cases) {
      AnswerTaylor(k.order.c_str(), k.point.c_str());
      PadRun run = pad.RunOn("DoTaylor", k.f);
      TaylorDialogHook() = nullptr;
      const std::string line = k.f + " order " + k.order + (k.point.empty() ? "" : " about a = 1/2");
      Obj** c = run.Conclusion();
      if (run.error || !c) {
        failures.push_back(line + ": no series, error " + std::to_string(run.error));
      } else {
        Obj** t = SubObj(SubObj(c, 0), 1);
        if (HasDecimal(t)) failures.push_back(line + ": a decimal coefficient in " + ShowExpr(t));
        ObjHolder f(pad.Read(k.f));
        std::string d = AgreesToOrder(pad, f.get(), t, std::atoi(k.order.c_str()), k.point.empty() ? 0 : 0.5L);
        if (!d.empty()) failures.push_back(line + ": " + d + " in " + ShowExpr(t));
        if (k.f == "cos(9*x)" && ShowExpr(t).find("4782969/4480") == std::string::npos)
          failures.push_back(line + ": " + ShowExpr(t));
      }
      // Everything but the definition of a goes.
      Obj** theory = pad.Theory();
      for (int32_t i = (*theory)->count - 1; i > (*point)->index; --i) DeleteObj(theory, i, i + 1);
    }
  });
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(Lines(failures), "");
}

// The limit commands: a number they give is what the function approaches from both sides (or
// from the side asked); Calculate and the two limit macros agree with it.
TEST_F(ManipProperty, LimitsAgreeWithValuesNearThePoint) {
  struct Row {
    const char* command;
    const char* f;
    const char* point;
    int16_t says = 0;  // an alert the command must show (it finds no value)
  };
  const Row rows[] = {
      {"DoLimitViaFactor", "(x^2 - 4)/(x - 2)", "2"},
      {"DoLimitViaFactor", "(x^3 - 1)/(x - 1)", "1"},
      {"DoLimitViaFactor", "(x^2 + x - 2)/(x^2 - 1)", "1"},
      {"DoLimitViaFactor", "(x^2 - 9)/(x^2 - 5*x + 6)", "3"},
      {"DoLimitViaFactor", "(x^2 - 1)/(x - 1)^2", "1", kErrLimitStillUndefined},
      {"DoLimitViaFactor", "(x - 1)/@|[x - 1]", "1", kErrLimitStillUndefined},
      {"DoLimitViaFactor", "(x^4 - 16)/(x - 2)", "2"},
      {"DoLimitViaLHopital", "sin(x)/x", "0"},
      {"DoLimitViaLHopital", "(1 - cos(x))/x^2", "0"},
      {"DoLimitViaLHopital", "(e^x - 1 - x)/x^2", "0"},
      {"DoLimitViaLHopital", "ln(x)/(x - 1)", "1"},
      {"DoLimitViaLHopital", "(x - sin(x))/x^3", "0"},
      {"DoLimitViaLHopital", "x/@|[x]", "0", kErrLimitStillUndefined},
      {"DoLimitViaLHopital", "(2^x - 1)/x", "0"},
      {"DoLimitViaLHopital", "1/x", "0"},
      {"DoLimitViaLHopital", "tan(x)/x", "0"},
      {"DoCalculate", "sin(x)/x", "0"},
      {"DoCalculate", "(x^2 - 4)/(x - 2)", "2"},
      {"DoCalculate", "x/@|[x]", "0"},
      {"DoCalculate", "1/x", "0"},
      {"DoCalculate", "1/x^2", "0"},
      {"DoCalculate", "(1 + x)^(1/x)", "0"},
      {"DoCalculate", "x*ln(@|[x])", "0"},
      {"DoCalculate", "sin(1/x)", "0"},
      {"DoSimplify", "(x^2 - 4)/(x - 2)", "2"},
      {"DoSimplify", "x/@|[x]", "0"},
      {"DoSimplify", "sin(x)/x", "0"},
  };
  std::vector<std::string> failures;
  int32_t rc = property::RunOnPad([&](Pad& pad) {
    property::Evaluator eval(pad.Theory());
    const L origin[property::kNameCount] = {};
    for (const Row& r : rows) {
      const std::string in = std::string("@l[x, ") + r.point + ", " + r.f + " | 0]";
      PadRun run = pad.RunOn(r.command, in);
      std::string line = std::string(r.command) + " " + in + " (" + run.outline + ")";
      if (r.says && std::find(run.alerts.begin(), run.alerts.end(), r.says) == run.alerts.end())
        failures.push_back(line + ": does not say " + std::to_string(r.says));
      // Every step of the way keeps the limit: the last conclusion that is a number is checked.
      Obj** value = nullptr;
      for (Obj** s : run.made) {
        if ((*s)->type != 'C' || (*SubObj(s, 0))->type != '=') continue;
        Obj** rhs = SubObj(SubObj(s, 0), 1);
        if (eval.Eval(rhs, origin).ok) value = rhs;
      }
      if (!value) {
        if (run.error == 0 && run.alerts.empty() && !run.Conclusion())
          failures.push_back(line + ": nothing made, nothing said");
        pad.Clear();
        continue;
      }
      Value lv = eval.Eval(value, origin);
      ObjHolder f(pad.Read(r.f));
      const L a = std::strtold(r.point, nullptr);
      for (L side : {1.0L, -1.0L}) {
        // The function's values at 1e-4 and 1e-6 from the point; the limit lies near both.
        L h1 = side * 1e-4L, h2 = side * 1e-6L;
        std::vector<L> p1 = {a + h1, 0, 0, 0, 0}, p2 = {a + h2, 0, 0, 0, 0};
        Value v1 = eval.Eval(f.get(), p1.data()), v2 = eval.Eval(f.get(), p2.data());
        if (!v1.ok || !v2.ok) continue;
        bool infinite = !std::isfinite(lv.size);
        bool settled = std::abs(v1.v - v2.v) <= 1e-3L * std::max<L>(1, std::abs(v2.v));
        if (infinite) {
          // An infinite limit: the values grow without bound, with the limit's sign.
          if (settled || std::abs(v2.v) < 1e4L) failures.push_back(line + ": the function does not grow there");
          else if (lv.v.real() != 0 && (v2.v.real() > 0) != (lv.v.real() > 0))
            failures.push_back(line + ": the function grows with the other sign");
        } else if (!settled || std::abs(v2.v - lv.v) > 1e-3L * std::max<L>(1, std::abs(lv.v))) {
          char m[96];
          std::snprintf(m, sizeof m, ": the function is %.6g at %.0e from the point", static_cast<double>(v2.v.real()),
                        static_cast<double>(h2));
          failures.push_back(line + m);
          break;
        }
      }
      pad.Clear();
    }
  });
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(Lines(failures), "");
}

// A manipulation that changed nothing takes its conclusion back and says so: by the time the
// alert shows, the notebook's window has drawn the conclusion away.
TEST_F(ManipProperty, TheNothingToChangeAlertComesAfterTheWindowIsDrawnAnew) {
  int32_t alerts = 0, overStaleDrawing = 0;
  int32_t rc = property::RunOnPad([&](Pad& pad) {
    auto recording = oEffects().alert;
    oEffects().alert = [&](int16_t id, int16_t code, const char* text) -> int16_t {
      if (code == kMsgNothingToChange) {
        ++alerts;
        const cairo_region_t* pending = pad.view()->window->updateRegion;
        if (pending && !cairo_region_is_empty(pending)) ++overStaleDrawing;
      }
      return recording(id, code, text);
    };
    pad.RunOn("DoSimplify", "x + 1");
    oEffects().alert = recording;
  });
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(alerts, 1);
  EXPECT_EQ(overStaleDrawing, 0);
}
