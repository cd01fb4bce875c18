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
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "commands/taylor_commands.h"
#include "core/errors.h"
#include "expr/tree_ops.h"
#include "expr/variables.h"
#include "expr_property.h"
#include "expr_text.h"
#include "loop_test_env.h"
#include "manip_pad.h"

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
        if (getenv("SHOWALL")) printf("REFUSED %s: %d %s\n", in.c_str(), run.error, run.outline.c_str());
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
      else if (getenv("SHOWALL")) printf("NOPOINT %s\n", run.outline.c_str());
      pad.Clear();
    }
  });
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(Lines(failures), "");
  // Most functions were compared: a harness fault that skips everything must not pass.
  EXPECT_GT(checked, static_cast<int32_t>(fs.size()) / 2);
}
