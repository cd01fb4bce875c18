// Random cases of the commands of the Manipulate and Calculus menus, each run by name through the
// command registry on a notebook of the program's own start-up (with its default settings, so
// automatic simplification on) and checked by plain arithmetic with the property tests' own
// evaluator, never the calculator:
// - Expand, Expand Fully, Collect and Simplify: both sides of the conclusion at random points;
// - derivatives, simplified and calculated: against central difference quotients;
// - Substitute: the two sides at points where the definition holds;
// - Solve by Factoring: each root put back, and no root of the source lost (the real ones found
//   by sign changes, every complex one of a polynomial by iteration);
// - Taylor Series: the polynomial's coefficients against the function's (Cauchy's formula), or
//   along the real line where the function is not analytic;
// - definite integrals with a parameter: against quadrature at values of the parameter;
// - sums and products with limits, a name among them: against the terms added or multiplied;
// - expressions of matrices: each entry against the matrix arithmetic of plain numbers.
// A command that refuses in words, or a result the evaluator has no value for, is counted as
// unanswered, never as wrong. QUANTORA_SWEEP_CASES sets the random cases of each family (a few
// hundred in all by default), QUANTORA_SWEEP_SEED the first seed; every test prints its tally.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "algebra/classes.h"
#include "algebra/knowledge.h"
#include "algebra/taylor.h"
#include "commands/taylor_commands.h"
#include "expr/tree_ops.h"
#include "expr/variables.h"
#include "expr_property.h"
#include "expr_text.h"
#include "loop_test_env.h"
#include "manip_pad.h"
#include "notebook/notebook.h"
#include "platform/event_script.h"

namespace {

using property::Cx;
using property::Pad;
using property::PadRun;
using property::Value;
using L = long double;

class CommandSweep : public LoopTest {};

// Questions a command may ask on its way: whether to load the integral tables (yes), and whether
// to factor a cubic or quartic by its formula (1) or find its roots as numbers (3).
constexpr int16_t kIntegralTablesDialog = 826;
constexpr int16_t kLargeExpansionDialog = 819;

void AnswerQuestions(int16_t largeExpansion = 1) {
  oScriptAnswer().standing[kIntegralTablesDialog] = 1;
  oScriptAnswer().standing[kLargeExpansionDialog] = largeExpansion;
}

int32_t EnvCount(const char* name, int32_t fallback) {
  const char* v = std::getenv(name);
  const int32_t n = v ? std::atoi(v) : 0;
  return n > 0 ? n : fallback;
}

// Cases of a family: `fallback` unless the environment asks for more.
int32_t Cases(int32_t fallback) { return EnvCount("QUANTORA_SWEEP_CASES", fallback); }
uint32_t Seed(uint32_t salt) { return static_cast<uint32_t>(EnvCount("QUANTORA_SWEEP_SEED", 20271218)) + salt; }

int32_t Pick(std::mt19937& rng, int32_t n) { return std::uniform_int_distribution<int32_t>(0, n - 1)(rng); }

// What one command gave over a family of cases.
struct Tally {
  explicit Tally(std::string n) : name(std::move(n)) {}
  std::string name;
  int32_t cases = 0, checked = 0, unanswered = 0;
  std::vector<std::string> wrong;
  void Wrong(const std::string& line) { wrong.push_back(line); }
  // No answer to check: refused in words, or no value at the points. SWEEP_DEBUG lists them.
  void Unanswered(const std::string& line, const PadRun& run) {
    ++unanswered;
    if (std::getenv("SWEEP_DEBUG"))
      std::printf("unanswered %s (%s) error %d alert %d\n", line.c_str(), run.outline.c_str(), run.error,
                  run.alerts.empty() ? 0 : run.alerts[0]);
  }
  std::string Lines() const {
    std::string s;
    for (const auto& f : wrong) s += f + "\n";
    return s;
  }
  void Print() const {
    std::printf("sweep %s: %d cases, %d checked, %zu wrong, %d unanswered\n", name.c_str(), cases, checked,
                wrong.size(), unanswered);
  }
};

// A point with every name a real in [-lim, lim] away from 0, negative as often as positive.
std::vector<L> RandomPoint(std::mt19937& rng, double lim = 2.5) {
  std::vector<L> p;
  for (int32_t k = 0; k < property::kNameCount; ++k) {
    L v = std::uniform_real_distribution<double>(0.1, lim)(rng);
    p.push_back(rng() % 2 ? -v : v);
  }
  return p;
}

bool Usable(const Value& v) { return v.ok && std::isfinite(v.size) && std::isfinite(std::abs(v.v)); }

std::string At(const std::vector<L>& p) {
  char at[120];
  std::snprintf(at, sizeof at, " at x=%.4f y=%.4f z=%.4f a=%.4f b=%.4f", static_cast<double>(p[0]),
                static_cast<double>(p[1]), static_cast<double>(p[2]), static_cast<double>(p[3]),
                static_cast<double>(p[4]));
  return at;
}

// The equation of a conclusion, or null.
Obj** Equation(Obj** statement) {
  if (!statement || (*statement)->type != 'C') return nullptr;
  Obj** e = SubObj(statement, 0);
  return e && (*e)->type == '=' && (*e)->count == 2 ? e : nullptr;
}

// ---- Random sources of the families a person meets ----

// A polynomial in x and y with small integer coefficients: "3*x^2*y - x + 4".
std::string RandomPolynomial(std::mt19937& rng, int32_t degree, bool withY) {
  std::string s;
  const int32_t terms = 1 + Pick(rng, 4);
  for (int32_t t = 0; t < terms; ++t) {
    int32_t c = Pick(rng, 11) - 5;
    if (c == 0) c = 1;
    const int32_t i = Pick(rng, degree + 1), j = withY ? Pick(rng, 3) : 0;
    std::string m;
    if (i > 0) m += i == 1 ? "x" : "x^" + std::to_string(i);
    if (j > 0) m += (m.empty() ? "" : "*") + std::string(j == 1 ? "y" : "y^" + std::to_string(j));
    const int32_t a = std::abs(c);
    std::string term = m.empty() ? std::to_string(a) : (a == 1 ? m : std::to_string(a) + "*" + m);
    s += s.empty() ? (c < 0 ? "-" + term : term) : (c < 0 ? " - " : " + ") + term;
  }
  return s;
}

// Products and powers of sums, quotients, roots, powers with symbolic exponents, and the
// elementary functions of sums and products: what Expand, Collect and Simplify meet.
std::string RandomFamily(std::mt19937& rng) {
  auto poly = [&] { return "(" + RandomPolynomial(rng, 2, Pick(rng, 2) == 0) + ")"; };
  static const char* const kNames[] = {"x", "y", "a", "b"};
  auto name = [&] { return std::string(kNames[Pick(rng, 4)]); };
  switch (Pick(rng, 12)) {
    case 0: return poly() + "*" + poly();
    case 1: return poly() + "^" + std::to_string(2 + Pick(rng, 3));
    case 2: return poly() + "*" + poly() + " - " + poly() + "^2";
    case 3: return poly() + "/" + poly();
    case 4: return "(" + name() + " + " + name() + ")^" + name() + "*" + name() + "^(" + name() + " + 1)";
    case 5: return "e^(" + name() + " + " + name() + ")*e^(" + name() + " - 1)";
    case 6: return "ln(" + name() + "*" + name() + ") + ln(" + name() + "^2)";
    case 7: return "@%[" + poly() + "*" + poly() + "]";
    case 8: return "(" + name() + "*" + name() + ")^(" + std::to_string(1 + Pick(rng, 3)) + "/" + std::to_string(2 + Pick(rng, 2)) + ")";
    case 9: return "sin(" + name() + " + " + name() + ")*cos(" + name() + " - " + name() + ")";
    case 10: return poly() + "*(" + name() + "/" + name() + " + " + poly() + "/" + name() + ")";
    default: return property::Text(property::Generate(rng, 3));
  }
}

// Sums whose terms share factors (numbers, names, powers, roots, calls): what Collect gathers.
std::string RandomCollectable(std::mt19937& rng) {
  static const char* const kCoefficients[] = {"2", "-3", "a", "b", "y", "1/2", "a*b", "-1"};
  static const char* const kFactors[] = {"x", "x^2", "sin(y)", "e^x", "@%[x]", "(x + 1)", "x^a", "1/x"};
  std::string s;
  const int32_t terms = 2 + Pick(rng, 5);
  for (int32_t t = 0; t < terms; ++t) {
    s += (s.empty() ? "" : " + ") + std::string(kCoefficients[Pick(rng, 8)]) + "*" + kFactors[Pick(rng, 8)];
    if (Pick(rng, 3) == 0) s += "*" + std::string(kFactors[Pick(rng, 8)]);
  }
  return s;
}

// ---- Checks ----

// The two sides of an equation agree at up to `want` random points where both have a value.
// "" when they do (counting the points in *compared), else where they differ.
std::string SidesAgree(const property::Evaluator& eval, Obj** eq, std::mt19937& rng, int32_t* compared,
                       int32_t want = 6) {
  *compared = 0;
  for (int32_t k = 0; k < 150 && *compared < want; ++k) {
    std::vector<L> p = RandomPoint(rng);
    Value a = eval.Eval(SubObj(eq, 0), p.data()), b = eval.Eval(SubObj(eq, 1), p.data());
    if (!Usable(a) || !Usable(b)) continue;
    ++*compared;
    std::string d = property::Differ(a, b, 1e-9L);
    if (!d.empty()) return d + At(p);
  }
  return "";
}

// A command run on random sources, every conclusion's sides compared.
void RewriteSweep(const char* command, uint32_t salt, int32_t fallback,
                  std::string (*source)(std::mt19937&) = RandomFamily) {
  Tally tally(command);
  const int32_t n = Cases(fallback);
  int32_t rc = property::RunOnPad([&](Pad& pad) {
    AnswerQuestions();
    property::Evaluator eval(pad.Theory());
    std::mt19937 rng(Seed(salt));
    for (int32_t k = 0; k < n; ++k) {
      const std::string in = source(rng);
      PadRun run = pad.RunOn(command, in);
      ++tally.cases;
      bool any = false;
      for (Obj** s : run.made) {
        Obj** eq = Equation(s);
        if (!eq) continue;
        int32_t compared = 0;
        std::string d = SidesAgree(eval, eq, rng, &compared);
        if (!d.empty()) tally.Wrong(in + " gives " + ShowExpr(eq) + ": " + d);
        any = any || compared > 0;
      }
      if (!run.Conclusion() && run.error == 0 && run.alerts.empty()) tally.Wrong(in + ": nothing made, nothing said");
      if (any) ++tally.checked;
      else tally.Unanswered(in, run);
      pad.Clear();
    }
  });
  tally.Print();
  EXPECT_EQ(rc, 0);
  // Every case ran: an error out of the harness ends the program's run early and quietly.
  EXPECT_EQ(tally.cases, n);
  EXPECT_EQ(tally.Lines(), "");
  EXPECT_GT(tally.checked, tally.cases / 2) << command;
}

TEST_F(CommandSweep, ExpandKeepsTheValue) { RewriteSweep("DoExpand", 1, 120); }
TEST_F(CommandSweep, ExpandFullyKeepsTheValue) { RewriteSweep("DoSuperExpand", 2, 120); }
TEST_F(CommandSweep, CollectKeepsTheValue) {
  RewriteSweep("DoCollect", 3, 120, [](std::mt19937& rng) { return Pick(rng, 3) ? RandomCollectable(rng) : RandomFamily(rng); });
}
TEST_F(CommandSweep, SimplifyKeepsTheValue) { RewriteSweep("DoSimplify", 4, 120); }

// g with the leaf `from` made `to`.
void Rename(property::Gen& g, const char* from, const char* to) {
  if (g.op == property::Gen::kLeaf && g.text == from) g.text = to;
  for (property::Gen& k : g.kids) Rename(k, from, to);
}

// Whether text holds the one-letter name c (not a letter of a function's name).
bool HoldsName(const std::string& text, char c) {
  for (size_t i = 0; i < text.size(); ++i)
    if (text[i] == c && (i == 0 || !std::isalpha(static_cast<unsigned char>(text[i - 1]))) &&
        (i + 1 == text.size() || !std::isalpha(static_cast<unsigned char>(text[i + 1]))))
      return true;
  return false;
}

// g with every name but x made x: a function of x alone.
void OnlyX(property::Gen& g) {
  if (g.op == property::Gen::kLeaf) {
    for (const char* name : {"y", "z", "a", "b"})
      if (g.text == name) g.text = "x";
    return;
  }
  for (property::Gen& k : g.kids) OnlyX(k);
}

// d/dx of random functions, by Simplify and by Calculate: the result against central difference
// quotients of the function, at points where two step sizes agree (the function smooth there).
// The other names may depend on x, so the result holds their derivatives (d/dx y); they are
// taken as constants here, each such derivative 0.
TEST_F(CommandSweep, DerivativesAgreeWithDifferenceQuotients) {
  Tally simplify("derivative by Simplify"), calculate("derivative by Calculate");
  const int32_t n = Cases(100);
  int32_t rc = property::RunOnPad([&](Pad& pad) {
    AnswerQuestions();
    property::Evaluator eval(pad.Theory());
    ObjHolder x(pad.Read("x"));
    eval.special = [&](Obj** e, const L*, Value* out) {
      const int32_t count = (*e)->count;
      if ((*e)->type != '*' || count < 2 || (*SubObj(e, count - 2))->type != 'p') return false;
      Obj** last = SubObj(e, count - 1);
      if ((*last)->type != 'v' || VarRefDecl(last) == VarRefDecl(x.get())) return false;
      *out = Value{Cx(0), 0, true};
      return true;
    };
    std::mt19937 rng(Seed(5));
    for (int32_t k = 0; k < n; ++k) {
      const std::string f = Pick(rng, 2) ? RandomFamily(rng) : property::Text(property::Generate(rng, 3));
      ObjHolder fh(pad.Read(f));
      for (Tally* t : {&simplify, &calculate}) {
        PadRun run = pad.RunOn(t == &simplify ? "DoSimplify" : "DoCalculate", "@p[x | 100]*(" + f + ")");
        ++t->cases;
        Obj** eq = Equation(run.Conclusion());
        int32_t points = 0;
        for (int32_t tries = 0; eq && tries < 60 && points < 5; ++tries) {
          std::vector<L> p = RandomPoint(rng);
          auto at = [&](L dx) {
            std::vector<L> q = p;
            q[0] += dx;
            return eval.Eval(fh.get(), q.data());
          };
          auto quotient = [&](L h, bool* ok) {
            Value up = at(h), down = at(-h);
            *ok = Usable(up) && Usable(down);
            return (up.v - down.v) / (2 * h);
          };
          bool ok1, ok2;
          const Cx d1 = quotient(1e-4L, &ok1), d2 = quotient(5e-5L, &ok2);
          if (!ok1 || !ok2) continue;
          const L scale = std::max<L>({1, std::abs(d1), at(0).size});
          if (std::abs(d1 - d2) > 1e-6L * scale) continue;
          Value r = eval.Eval(SubObj(eq, 1), p.data());
          if (!Usable(r)) continue;
          ++points;
          if (std::abs(r.v - d2) > 1e-5L * std::max(scale, r.size)) {
            char m[80];
            std::snprintf(m, sizeof m, ": %.9g where the quotients give %.9g", static_cast<double>(r.v.real()),
                          static_cast<double>(d2.real()));
            t->Wrong("d/dx " + f + " gives " + ShowExpr(SubObj(eq, 1)) + m + At(p));
            break;
          }
        }
        if (points > 0) ++t->checked;
        else t->Unanswered("d/dx " + f, run);
        pad.Clear();
      }
    }
  });
  simplify.Print();
  calculate.Print();
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(simplify.cases, n);
  EXPECT_EQ(simplify.Lines() + calculate.Lines(), "");
  EXPECT_GT(simplify.checked, simplify.cases / 2);
}

// Substitute a definition a = g into a random target: the conclusion's sides agree wherever a
// has the value g gives it.
TEST_F(CommandSweep, SubstituteKeepsTheValueWhereTheDefinitionHolds) {
  Tally tally("Substitute");
  const int32_t n = Cases(100);
  int32_t rc = property::RunOnPad([&](Pad& pad) {
    AnswerQuestions();
    property::Evaluator eval(pad.Theory());
    std::mt19937 rng(Seed(6));
    for (int32_t k = 0; k < n; ++k) {
      // The definition must not hold a itself.
      property::Gen gen = property::Generate(rng, 2);
      Rename(gen, "a", "z");
      const std::string g = Pick(rng, 2) ? RandomPolynomial(rng, 2, true) : property::Text(gen);
      std::string target = RandomFamily(rng);
      if (!HoldsName(target, 'a')) target = "a*(" + target + ") + a^2";
      Obj** def = pad.Assume("a = " + g);
      Obj** tgt = pad.Assume(target);
      PadRun run = pad.Run("DoSubstitute", {SubObj(def, 0), SubObj(tgt, 0)});
      ++tally.cases;
      Obj** eq = Equation(run.Conclusion());
      ObjHolder gh(pad.Read(g));
      int32_t points = 0;
      for (int32_t tries = 0; eq && tries < 100 && points < 6; ++tries) {
        std::vector<L> p = RandomPoint(rng);
        Value av = eval.Eval(gh.get(), p.data());
        if (!Usable(av) || av.v.imag() != 0) continue;
        p[3] = av.v.real();
        Value l = eval.Eval(SubObj(eq, 0), p.data()), r = eval.Eval(SubObj(eq, 1), p.data());
        if (!Usable(l) || !Usable(r)) continue;
        ++points;
        std::string d = property::Differ(l, r, 1e-9L);
        if (!d.empty()) {
          tally.Wrong("a = " + g + " into " + target + " gives " + ShowExpr(eq) + ": " + d + At(p));
          break;
        }
      }
      if (!eq && run.error == 0 && run.alerts.empty()) tally.Wrong("a = " + g + " into " + target + ": nothing made, nothing said");
      if (points > 0) ++tally.checked;
      else tally.Unanswered("a = " + g + " into " + target, run);
      pad.Clear();
    }
  });
  tally.Print();
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(tally.cases, n);
  EXPECT_EQ(tally.Lines(), "");
  EXPECT_GT(tally.checked, tally.cases / 2);
}

// ---- Solve by Factoring ----

// A polynomial in x with integer coefficients, lowest degree first.
using Poly = std::vector<int64_t>;

Poly Times(const Poly& p, const Poly& q) {
  Poly r(p.size() + q.size() - 1, 0);
  for (size_t i = 0; i < p.size(); ++i)
    for (size_t j = 0; j < q.size(); ++j) r[i + j] += p[i] * q[j];
  return r;
}

Poly Minus(Poly p, const Poly& q) {
  if (p.size() < q.size()) p.resize(q.size(), 0);
  for (size_t i = 0; i < q.size(); ++i) p[i] -= q[i];
  return p;
}

// Written out, highest degree first: "2*x^3 - x + 5".
std::string PolyText(const Poly& p) {
  std::string s;
  for (size_t k = p.size(); k-- > 0;) {
    const int64_t c = p[k];
    if (c == 0) continue;
    s += s.empty() ? (c < 0 ? "-" : "") : (c < 0 ? " - " : " + ");
    const int64_t m = c < 0 ? -c : c;
    const std::string power = k == 0 ? "" : k == 1 ? "x" : "x^" + std::to_string(k);
    s += k == 0 ? std::to_string(m) : (m == 1 ? "" : std::to_string(m) + "*") + power;
  }
  return s.empty() ? "0" : s;
}

// The distinct complex roots of p (Durand-Kerner, then roots closer than 1e-3 taken as one: a
// root of multiplicity m converges only to about the m-th root of the precision).
std::vector<Cx> NumericRoots(const Poly& p) {
  size_t n = p.size() - 1;
  while (n > 0 && p[n] == 0) --n;
  auto value = [&](Cx x) {
    Cx v = 0;
    for (size_t k = n + 1; k-- > 0;) v = v * x + static_cast<L>(p[k]);
    return v;
  };
  std::vector<Cx> z(n);
  for (size_t k = 0; k < n; ++k) z[k] = std::pow(Cx(0.4L, 0.9L), static_cast<L>(k));
  for (int32_t it = 0; it < 2000; ++it)
    for (size_t k = 0; k < n; ++k) {
      Cx d = static_cast<L>(p[n]);
      for (size_t j = 0; j < n; ++j)
        if (j != k) d *= z[k] - z[j];
      if (d != Cx(0)) z[k] -= value(z[k]) / d;
    }
  std::vector<Cx> distinct;
  for (Cx r : z) {
    bool seen = false;
    for (Cx d : distinct) seen = seen || std::abs(r - d) < 1e-3L * std::max<L>(1, std::abs(d));
    if (!seen) distinct.push_back(r);
  }
  return distinct;
}

// A random equation in x: two polynomials, a product of factors (written as one or multiplied
// out) equal to 0 or to a number, rational coefficients, or a parameter y among the roots. The
// polynomial left less right is in *poly when it has integer coefficients and no y.
std::string RandomEquation(std::mt19937& rng, Poly* poly) {
  poly->clear();
  auto random = [&](int32_t degree) {
    Poly p(static_cast<size_t>(degree + 1));
    for (auto& c : p) c = Pick(rng, 9) - 4;
    if (p.back() == 0) p.back() = 1 + Pick(rng, 3);
    return p;
  };
  switch (Pick(rng, 6)) {
    case 0: {
      // Moved over already, or not (which the command refuses in words).
      Poly l = random(1 + Pick(rng, 4)), r = random(Pick(rng, 3));
      *poly = Minus(l, r);
      return Pick(rng, 4) ? PolyText(*poly) + " = 0" : PolyText(l) + " = " + PolyText(r);
    }
    case 1:
    case 2: {
      // Factors to powers 1 to 3, written as such or multiplied out.
      Poly p = {1};
      std::string factored;
      const int32_t factors = 1 + Pick(rng, 3);
      for (int32_t f = 0; f < factors; ++f) {
        static const Poly kFactors[] = {{-1, 1}, {2, 1}, {-3, 2}, {1, 3}, {0, 1}, {-2, 0, 1}, {1, 0, 1}, {1, 1, 1}, {-5, 1}, {4, -1}};
        const Poly& q = kFactors[Pick(rng, 10)];
        const int32_t power = Pick(rng, 3) == 0 ? 2 + Pick(rng, 2) : 1;
        for (int32_t j = 0; j < power; ++j) p = Times(p, q);
        factored += (factored.empty() ? "(" : "*(") + PolyText(q) + ")" + (power > 1 ? "^" + std::to_string(power) : "");
      }
      const int32_t c = Pick(rng, 5) == 0 ? Pick(rng, 7) - 3 : 0;
      *poly = Minus(p, {c});
      return (Pick(rng, 2) ? factored : PolyText(p)) + " = " + std::to_string(c);
    }
    case 3: {
      // Rational coefficients: p/6 - q/4 = 0, or (x - 1/2)(x + 2/3) multiplied out.
      if (Pick(rng, 2)) {
        Poly l = random(2), r = random(1);
        *poly = Minus(Times(l, {2}), Times(r, {3}));
        return "(" + PolyText(l) + ")/6 - (" + PolyText(r) + ")/4 = 0";
      }
      const int32_t p = 1 + Pick(rng, 4), q = 2 + Pick(rng, 3), u = Pick(rng, 5) - 2, v = 2 + Pick(rng, 3);
      // (x - p/q)(x - u/v) = x^2 - (p/q + u/v) x + p u/(q v).
      *poly = Times({-p, q}, {-u, v});
      return "x^2 - (" + std::to_string(p) + "/" + std::to_string(q) + " + " + std::to_string(u) + "/" +
             std::to_string(v) + ")*x + " + std::to_string(p * u) + "/" + std::to_string(q * v) + " = 0";
    }
    case 4: {
      // Roots y and a number, multiplied out: x^2 - (y + c)*x + c*y = 0.
      const std::string c = std::to_string(1 + Pick(rng, 4));
      return Pick(rng, 2) ? "x^2 - (y + " + c + ")*x + " + c + "*y = 0" : "x^2 - (y - " + c + ")*x - " + c + "*y = 0";
    }
    default: {
      // A quadratic with a parameter: x^2 + y*x - c = 0, real roots for c > 0.
      const std::string c = std::to_string(1 + Pick(rng, 5));
      return Pick(rng, 2) ? "x^2 + y*x - " + c + " = 0" : "y*x^2 - x - " + c + " = 0";
    }
  }
}

// Solve by Factoring of text (its left less its right side the polynomial poly when that is
// not empty): each root it gives makes the two sides equal (at values of y of either sign), and
// no root is lost: every real root the left less the right side changes sign at, and every
// complex root of poly.
void SolveCase(Pad& pad, const property::Evaluator& eval, const std::string& text, const Poly& poly, Tally& tally) {
  Obj** s = pad.Assume(text);
  PadRun run = pad.Run("DoSolveByFactoring", {SubObj(s, 0)});
  ++tally.cases;
  const std::string line = text + " (" + run.outline + ")";
  Obj** source = SubObj(s, 0);
  // The roots given: x = r.
  std::vector<Obj**> roots;
  for (Obj** c : run.made) {
    Obj** eq = Equation(c);
    if (eq && ShowExpr(SubObj(eq, 0)) == "x") roots.push_back(SubObj(eq, 1));
  }
  if (roots.empty()) {
    if (run.error == 0 && run.alerts.empty()) tally.Wrong(line + ": nothing made, nothing said");
    tally.Unanswered(text, run);
    return;
  }
  ++tally.checked;
  // y at three values of either sign; every other name at 0.
  for (L y : {0.7L, -1.3L, 2.2L}) {
    std::vector<L> p(property::kNameCount, 0);
    p[1] = y;
    auto difference = [&](Cx x, bool* ok) {
      std::vector<L> q = p;
      q[0] = x.real();
      Value l = eval.Eval(SubObj(source, 0), q.data()), r = eval.Eval(SubObj(source, 1), q.data());
      *ok = Usable(l) && Usable(r);
      return std::make_pair(l.v - r.v, std::max({l.size, r.size, L(1)}));
    };
    std::vector<Cx> found;
    for (Obj** r : roots) {
      Value v = eval.Eval(r, p.data());
      if (!Usable(v)) continue;
      found.push_back(v.v);
      // A complex root is put back into the polynomial (the evaluator's x is real).
      Cx left;
      L scale = 1;
      bool ok = true;
      if (v.v.imag() != 0) {
        if (poly.empty()) continue;
        Cx acc = 0;
        for (size_t j = poly.size(); j-- > 0;) {
          acc = acc * v.v + static_cast<L>(poly[j]);
          scale = scale * std::abs(v.v) + std::fabs(static_cast<L>(poly[j]));
        }
        left = acc;
      } else {
        auto d = difference(v.v, &ok);
        left = d.first;
        scale = d.second;
      }
      if (ok && std::abs(left) > 1e-9L * scale) {
        char m[64];
        std::snprintf(m, sizeof m, " (y = %.1f): sides differ by %.3g", static_cast<double>(y),
                      static_cast<double>(std::abs(left)));
        tally.Wrong(line + ": x = " + ShowExpr(r) + m);
      }
    }
    auto given = [&](Cx z, L tol) {
      return std::any_of(found.begin(), found.end(),
                         [&](Cx f) { return std::abs(f - z) < tol * std::max<L>(1, std::abs(z)); });
    };
    // Sign changes on a grid: a real root lies between.
    bool prevOk = false;
    std::pair<Cx, L> prev;
    for (int32_t i = 0; i <= 2400; ++i) {
      const L x = -12 + i * 0.01L + 0.0013L;
      bool ok;
      auto d = difference(Cx(x), &ok);
      ok = ok && d.first.imag() == 0;
      if (ok && prevOk && (d.first.real() < 0) != (prev.first.real() < 0) &&
          !given(Cx(x - 0.005L), 0.0051L)) {
        char m[80];
        std::snprintf(m, sizeof m, " (y = %.1f): the root between %.3f and %.3f is lost", static_cast<double>(y),
                      static_cast<double>(x - 0.01L), static_cast<double>(x));
        tally.Wrong(line + m);
        break;
      }
      prevOk = ok;
      prev = d;
    }
    if (!poly.empty()) {
      for (Cx z : NumericRoots(poly))
        if (!given(z, 2e-3L)) {
          char m[80];
          std::snprintf(m, sizeof m, ": the root %.6g%+.6gi is lost", static_cast<double>(z.real()),
                        static_cast<double>(z.imag()));
          tally.Wrong(line + m);
        }
      break;  // no y: one round does
    }
  }
}

// Solve by Factoring of random equations, with cubics and quartics solved by their formulas and
// as numbers in turn.
TEST_F(CommandSweep, SolveByFactoringPutsBackAndLosesNoRoot) {
  Tally tally("Solve by Factoring");
  const int32_t n = Cases(100);
  int32_t rc = property::RunOnPad([&](Pad& pad) {
    property::Evaluator eval(pad.Theory());
    std::mt19937 rng(Seed(7));
    for (int32_t k = 0; k < n; ++k) {
      Poly poly;
      const std::string text = RandomEquation(rng, &poly);
      AnswerQuestions(k % 2 ? 3 : 1);
      SolveCase(pad, eval, text, poly, tally);
      pad.Clear();
    }
  });
  tally.Print();
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(tally.cases, n);
  EXPECT_EQ(tally.Lines(), "");
  EXPECT_GT(tally.checked, tally.cases / 2);
}

// Cases the sweeps found wrong, kept: a power of the variable alone (x^2 = 0 gave 0 = 0), and a
// quartic whose formula's roots matched the numeric roots only by the calculator's square root
// of a negative number with a -0 imaginary part (and were, exactly, other numbers).
TEST_F(CommandSweep, SolveByFactoringFoundCases) {
  struct Row {
    const char* equation;
    Poly poly;  // left less right side, lowest degree first
  };
  const Row rows[] = {
      {"x^2 = 0", {0, 0, 1}},
      {"x^5 = 0", {0, 0, 0, 0, 0, 1}},
      {"-4*x^4 + 2*x^3 + 3*x^2 - 3*x - 2 = 0", {-2, -3, 3, 2, -4}},
  };
  Tally tally("Solve by Factoring, found cases");
  int32_t rc = property::RunOnPad([&](Pad& pad) {
    property::Evaluator eval(pad.Theory());
    for (const Row& r : rows)
      for (int16_t answer : {1, 3}) {
        AnswerQuestions(answer);
        SolveCase(pad, eval, r.equation, r.poly, tally);
        pad.Clear();
      }
  });
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(tally.Lines(), "");
  EXPECT_EQ(tally.unanswered, 0);
}

// ---- Taylor Series ----

// The Taylor dialog answered: x the variable, about 0 or about the name a, to the order.
void AnswerTaylor(const std::string& order, bool aboutA) {
  TaylorDialogHook() = [order, aboutA](Obj**, Obj**, int32_t) {
    TaylorChoice c;
    c.status = 1;
    for (int32_t k = 0; k < VarListSize(); ++k) {
      ObjHolder v(GetVarListBox(k));
      if (!v) continue;
      if (ShowExpr(v.get()) == "x") c.varRow = k;
      if (aboutA && ShowExpr(v.get()) == "a") c.pointRow = k;
    }
    c.radio = aboutA ? 1 : 0;
    c.order = order;
    return c;
  };
}

// Whether the tree holds a node of the kind.
bool HoldsKind(Obj** e, uint8_t kind) {
  std::vector<Obj**> stack{e};
  while (!stack.empty()) {
    Obj** n = stack.back();
    stack.pop_back();
    if (n == nullptr) continue;
    if ((*n)->type == kind) return true;
    for (int32_t i = FirstSubObj(n); i < (*n)->count; ++i) stack.push_back(SubObj(n, i));
  }
  return false;
}

// The Taylor coefficients of f up to degree n about the centre, each times radius^k: the mean
// of f(c + r w) w^-k over 64 points w of the unit circle (Cauchy's formula). False where f has
// no value on the circle.
bool CircleCoefficients(Pad& pad, Obj** f, L centre, L radius, int32_t n, std::vector<Cx>* out, L* largest) {
  constexpr int32_t kPoints = 64;
  property::Evaluator at(pad.Theory());
  ObjHolder x(pad.Read("x"));
  Cx z;
  at.special = [&](Obj** e, const L*, Value* v) {
    if ((*e)->type != 'v' || VarRefDecl(e) != VarRefDecl(x.get())) return false;
    *v = Value{z, std::abs(z), true};
    return true;
  };
  out->assign(static_cast<size_t>(n + 1), Cx(0));
  const std::vector<L> p = {centre, 0.3L, 0.4L, centre, 0.6L};
  for (int32_t j = 0; j < kPoints; ++j) {
    const Cx w = std::polar(1.0L, 2 * std::numbers::pi_v<L> * j / kPoints);
    z = centre + radius * w;
    Value a = at.Eval(f, p.data());
    if (!Usable(a)) return false;
    *largest = std::max(*largest, std::abs(a.v));
    Cx wk = 1;
    for (int32_t k = 0; k <= n; ++k) {
      (*out)[static_cast<size_t>(k)] += a.v * std::conj(wk) / static_cast<L>(kPoints);
      wk *= w;
    }
  }
  return true;
}

// "" when the polynomial t of order n about the centre agrees with f to that order. Where f is
// analytic on a disc about the point (its coefficients from circles of radius 0.1 and 0.01
// agree: a pole between them would change them, and it holds no absolute value or case), t's
// coefficients must be f's; elsewhere the difference along the
// real line must shrink as h^(n+1) or faster.
std::string TaylorAgrees(Pad& pad, Obj** f, Obj** t, int32_t n, L centre) {
  std::vector<Cx> f1, f2, tc;
  L largest = 1, unused = 1;
  // |z| makes ln|1 - z| harmonic, not analytic: the two circles agree on half its coefficients.
  if (!HoldsKind(f, '|') && !HoldsKind(t, '|') && !HoldsKind(t, '{') &&
      CircleCoefficients(pad, f, centre, 0.1L, n, &f1, &largest) &&
      CircleCoefficients(pad, f, centre, 0.01L, n, &f2, &unused) &&
      CircleCoefficients(pad, t, centre, 0.1L, n, &tc, &largest)) {
    bool analytic = true;
    for (int32_t k = 0; k <= n && analytic; ++k)
      analytic = std::abs(f1[static_cast<size_t>(k)] - f2[static_cast<size_t>(k)] * std::pow(10.0L, k)) <=
                 1e-10L * largest;
    if (analytic) {
      for (int32_t k = 0; k <= n; ++k) {
        const Cx a = f1[static_cast<size_t>(k)], b = tc[static_cast<size_t>(k)];
        if (std::abs(a - b) > 1e-11L * largest) {
          char m[160];
          std::snprintf(m, sizeof m, "coefficient of degree %d is %.12g where the function has %.12g", k,
                        static_cast<double>(b.real() / std::pow(0.1L, k)),
                        static_cast<double>(a.real() / std::pow(0.1L, k)));
          return m;
        }
      }
      return "";
    }
  }
  property::Evaluator eval(pad.Theory());
  auto difference = [&](L h, L* scale) {
    std::vector<L> p = {centre + h, 0.3L, 0.4L, centre, 0.6L};
    Value a = eval.Eval(f, p.data()), b = eval.Eval(t, p.data());
    *scale = std::max({L(1), a.size, b.size});
    return Usable(a) && Usable(b) ? std::abs(a.v - b.v) : L(NAN);
  };
  for (L h : {0.02L, -0.02L}) {
    L s1, s2;
    const L e1 = difference(h, &s1), e2 = difference(h / 2, &s2);
    if (std::isnan(e1) || std::isnan(e2)) return "no value near the point";
    // Halving h divides the error by 2^(n+1) at least, up to the next terms (1.8) and rounding.
    if (e2 > 1e-14L * s2 && e2 > e1 * std::pow(2.0L, -(n + 1)) * 1.8L) {
      char m[96];
      std::snprintf(m, sizeof m, "off by %.3g at %.3g and %.3g at %.3g", static_cast<double>(e1),
                    static_cast<double>(h), static_cast<double>(e2), static_cast<double>(h / 2));
      return m;
    }
  }
  return "";
}

// A function of x: one or two elementary functions of small polynomials, put together by a sum, a
// product or a quotient; or a random expression with every name made x.
std::string RandomFunctionOfX(std::mt19937& rng) {
  if (Pick(rng, 3) == 0) {
    property::Gen g = property::Generate(rng, 3);
    OnlyX(g);
    return property::Text(g);
  }
  static const char* const kForms[] = {"sin(U)", "cos(U)", "e^(U)", "ln(C + U)", "(C + U)^(1/3)", "1/(C + U)",
                                       "arctan(U)", "tan(U)", "sinh(U)", "cosh(U)", "@%[C + U]", "(U)^3",
                                       "(C + U)^(-3/2)", "x*e^(U)", "2^(U)", "@|[U - C]", "ln(@|[C + U])"};
  auto form = [&] {
    std::string g = kForms[Pick(rng, static_cast<int32_t>(std::size(kForms)))];
    static const char* const kSmall[] = {"1", "2", "-3", "1/2", "3", "-1"};
    const std::string u = std::string(kSmall[Pick(rng, 6)]) + "*x" + (Pick(rng, 2) ? " + " + std::string(kSmall[Pick(rng, 6)]) + "*x^2" : "");
    if (size_t at = g.find('U'); at != std::string::npos) g.replace(at, 1, u);
    if (size_t at = g.find('C'); at != std::string::npos) g.replace(at, 1, std::to_string(1 + Pick(rng, 3)));
    return g;
  };
  if (Pick(rng, 2)) return form();
  static const char* const kJoin[] = {" + ", "*", "/", " - "};
  return "(" + form() + ")" + kJoin[Pick(rng, 4)] + "(" + form() + ")";
}

// Taylor Series of random functions of x about 0 or about a (a = 0.7), orders 1 to 6.
TEST_F(CommandSweep, TaylorSeriesAgreeWithTheFunction) {
  Tally tally("Taylor Series");
  const int32_t n = Cases(100);
  int32_t rc = property::RunOnPad([&](Pad& pad) {
    AnswerQuestions();
    std::mt19937 rng(Seed(8));
    for (int32_t k = 0; k < n; ++k) {
      const std::string f = RandomFunctionOfX(rng);
      const int32_t order = 1 + Pick(rng, 6);
      const bool aboutA = Pick(rng, 3) == 0;
      AnswerTaylor(std::to_string(order), aboutA);
      PadRun run = pad.RunOn("DoTaylor", f);
      TaylorDialogHook() = nullptr;
      ++tally.cases;
      const std::string line = f + " order " + std::to_string(order) + (aboutA ? " about a" : "") + " (" + run.outline + ")";
      Obj** eq = Equation(run.Conclusion());
      if (!eq) {
        if (run.error == 0 && run.alerts.empty()) tally.Wrong(line + ": nothing made, nothing said");
        tally.Unanswered(f, run);
        pad.Clear();
        continue;
      }
      ObjHolder fh(pad.Read(f));
      std::string d = TaylorAgrees(pad, fh.get(), SubObj(eq, 1), order, aboutA ? 0.7L : 0);
      if (d == "no value near the point") tally.Unanswered(line, run);
      else if (!d.empty()) tally.Wrong(line + ": " + d);
      else ++tally.checked;
      pad.Clear();
    }
  });
  tally.Print();
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(tally.cases, n);
  EXPECT_EQ(tally.Lines(), "");
  EXPECT_GT(tally.checked, tally.cases / 3);
}

// ---- Definite integrals with a parameter ----

// The integral of f over x from lo to hi at the point (x's own value unused), by composite
// Gauss-Legendre quadrature of `panels` panels of ten nodes; false where f has no value.
bool Quadrature(const property::Evaluator& eval, Obj** f, std::vector<L> p, L lo, L hi, int32_t panels, Cx* sum,
                L* size) {
  static const L kNodes[] = {0.1488743389816312L, 0.4333953941292472L, 0.6794095682990244L, 0.8650633666889845L,
                             0.9739065285171717L};
  static const L kWeights[] = {0.2955242247147529L, 0.2692667193099963L, 0.2190863625159820L,
                               0.1494513491505806L, 0.0666713443086881L};
  const L h = (hi - lo) / panels;
  *sum = 0;
  *size = 0;
  for (int32_t k = 0; k < panels; ++k) {
    const L mid = lo + (k + 0.5L) * h;
    for (int32_t j = 0; j < 5; ++j)
      for (L sign : {-1.0L, 1.0L}) {
        p[0] = mid + sign * kNodes[j] * h / 2;
        Value v = eval.Eval(f, p.data());
        if (!Usable(v)) return false;
        *sum += kWeights[j] * v.v * (h / 2);
        *size = std::max(*size, v.size * std::fabs(hi - lo));
      }
  }
  return true;
}

// Definite integrals of the functions a person meets with a parameter c (a name declared a
// constant, as a parameter is declared: a variable may depend on x) in the integrand or the
// limits, by Simplify and by Calculate: the result at values of c of either sign against
// quadrature (where two panel counts agree, the integrand smooth over the interval).
TEST_F(CommandSweep, DefiniteIntegralsWithAParameterAgreeWithQuadrature) {
  static const char* const kIntegrands[] = {
      "x^2*c + x",    "e^(c*x)",           "sin(c*x)",         "x*e^(-c*x)",       "1/(x + c)",
      "1/(x^2 + c^2)", "c/(1 + c^2*x^2)",  "cos(x)^2*c",       "x*@%[x + c]",      "ln(x + c)",
      "x^c",          "e^x*sin(c*x)",      "(x + c)^3",        "x/(x^2 + c)",      "@%[c^2 - x^2]",
      "x*cos(c*x)",   "1/(1 + x^2)",       "x^2*e^x",          "c^x",              "@|[x - c]",
      "(x - c)^(1/3)", "x*ln(x)",          "sin(x)^3",         "1/@%[x + c]",      "arctan(c*x)",
  };
  static const char* const kLimits[][2] = {{"0", "1"}, {"1", "2"}, {"0", "c"}, {"-1", "1"}, {"c", "2*c"}, {"0", "\\xB9"}};
  Tally simplify("definite integral by Simplify"), calculate("definite integral by Calculate");
  const int32_t n = Cases(60);
  int32_t rc = property::RunOnPad([&](Pad& pad) {
    AnswerQuestions();
    {
      oWorkingNotebook working(pad.notebook(), pad.view());
      Declare("c", kClassConstant, pad.Theory());
      Compile(pad.Theory());
    }
    // c takes the value of y at each point.
    property::Evaluator eval(pad.Theory());
    ObjHolder c(pad.Read("c"));
    eval.special = [&](Obj** e, const L* p, Value* out) {
      if ((*e)->type != 'v' || VarRefDecl(e) != VarRefDecl(c.get())) return false;
      *out = Value{Cx(p[1]), std::fabs(p[1]), true};
      return true;
    };
    std::mt19937 rng(Seed(9));
    for (int32_t k = 0; k < n; ++k) {
      const std::string f = kIntegrands[Pick(rng, static_cast<int32_t>(std::size(kIntegrands)))];
      const auto& lim = kLimits[Pick(rng, static_cast<int32_t>(std::size(kLimits)))];
      const std::string text = "@j[(" + f + ")*d*x, " + lim[0] + ", " + lim[1] + "]";
      ObjHolder fh(pad.Read(f)), loh(pad.Read(lim[0])), hih(pad.Read(lim[1]));
      for (Tally* t : {&simplify, &calculate}) {
        PadRun run = pad.RunOn(t == &simplify ? "DoSimplify" : "DoCalculate", text);
        ++t->cases;
        Obj** eq = Equation(run.Conclusion());
        int32_t points = 0;
        for (L y : {0.4L, 1.3L, 2.1L, -0.6L, -1.7L}) {
          if (!eq) break;
          std::vector<L> p = {0, y, 0.5L, 0.8L, -0.9L};
          Value lo = eval.Eval(loh.get(), p.data()), hi = eval.Eval(hih.get(), p.data());
          Value r = eval.Eval(SubObj(eq, 1), p.data());
          if (!Usable(lo) || !Usable(hi) || !Usable(r)) continue;
          Cx q1, q2;
          L s1, s2;
          if (!Quadrature(eval, fh.get(), p, lo.v.real(), hi.v.real(), 16, &q1, &s1) ||
              !Quadrature(eval, fh.get(), p, lo.v.real(), hi.v.real(), 40, &q2, &s2))
            continue;
          // Panels that disagree: the integrand is not smooth enough for quadrature to judge.
          if (std::abs(q1 - q2) > 1e-12L * std::max<L>(1, s2)) continue;
          ++points;
          if (std::abs(r.v - q2) > 1e-9L * std::max({L(1), s2, r.size})) {
            char m[96];
            std::snprintf(m, sizeof m, " at c=%.2f: %.12g where quadrature gives %.12g", static_cast<double>(y),
                          static_cast<double>(r.v.real()), static_cast<double>(q2.real()));
            t->Wrong(text + " gives " + ShowExpr(SubObj(eq, 1)) + m);
            break;
          }
        }
        if (!eq && run.error == 0 && run.alerts.empty()) t->Wrong(text + ": nothing made, nothing said");
        if (points > 0) ++t->checked;
        else t->Unanswered(text, run);
        pad.Clear();
      }
    }
  });
  simplify.Print();
  calculate.Print();
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(simplify.cases, n);
  EXPECT_EQ(simplify.Lines() + calculate.Lines(), "");
  EXPECT_GT(simplify.checked + calculate.checked, (simplify.cases + calculate.cases) / 3);
}

// ---- Sums and products with limits ----

// Sums over z and products over z of terms in z and x, with limits that are numbers or hold
// the name a, by Expand (which finds sums of powers and of geometric terms) and by Calculate: the result at x of either sign and at whole values
// of a against the terms added or multiplied one by one.
TEST_F(CommandSweep, SumsAndProductsAgreeWithTheirTerms) {
  static const char* const kSumTerms[] = {"z", "z^2", "z^3 + x*z", "x^z", "2^z", "1/(z*(z + 1))", "z*x^z",
                                          "(z + x)^2", "1/z^2", "sin(z*x)", "(-1)^z*z", "3*z - x", "z/2^z",
                                          "1/((2*z + 1)*(2*z + 3))", "z*(z - 1)"};
  static const char* const kProductTerms[] = {"z", "x", "2*z", "z + 1", "x^z", "(z + 1)/z", "1 - 1/(z + 1)^2",
                                              "z/(z + x)", "2"};
  static const char* const kLimits[][2] = {{"1", "5"}, {"0", "4"}, {"1", "a"}, {"0", "a"}, {"2", "a + 1"}, {"3", "3"}};
  Tally expand("sum or product by Expand"), calculate("sum or product by Calculate");
  const int32_t n = Cases(80);
  int32_t rc = property::RunOnPad([&](Pad& pad) {
    AnswerQuestions();
    property::Evaluator eval(pad.Theory());
    std::mt19937 rng(Seed(10));
    for (int32_t k = 0; k < n; ++k) {
      const bool product = Pick(rng, 3) == 0;
      const std::string term = product ? kProductTerms[Pick(rng, static_cast<int32_t>(std::size(kProductTerms)))]
                                       : kSumTerms[Pick(rng, static_cast<int32_t>(std::size(kSumTerms)))];
      const auto& lim = kLimits[Pick(rng, static_cast<int32_t>(std::size(kLimits)))];
      // A product starts at 1 where a term has no value at 0.
      const std::string lo = product && std::string(lim[0]) == "0" ? "1" : lim[0];
      const std::string text = product ? "@x[" + term + ", z, " + lo + ", " + lim[1] + "]"
                                       : "@s[z, " + lo + ", " + lim[1] + "]*(" + term + ")";
      ObjHolder th(pad.Read(term)), loh(pad.Read(lo)), hih(pad.Read(lim[1]));
      for (Tally* t : {&expand, &calculate}) {
        PadRun run = pad.RunOn(t == &expand ? "DoExpand" : "DoCalculate", text);
        ++t->cases;
        Obj** eq = Equation(run.Conclusion());
        int32_t points = 0;
        for (int32_t a = 0; a <= 6 && eq; ++a) {
          for (L x : {0.6L, -1.4L}) {
            std::vector<L> p = {x, 0.3L, 0, static_cast<L>(a), 0.7L};
            Value lv = eval.Eval(loh.get(), p.data()), hv = eval.Eval(hih.get(), p.data());
            if (!Usable(lv) || !Usable(hv)) continue;
            const int32_t from = static_cast<int32_t>(std::lround(static_cast<double>(lv.v.real())));
            const int32_t to = static_cast<int32_t>(std::lround(static_cast<double>(hv.v.real())));
            // Empty ranges are left aside: their conventions are the notebook's to state.
            if (to < from) continue;
            Cx want = product ? 1 : 0;
            L size = 1;
            bool ok = true;
            for (int32_t j = from; j <= to && ok; ++j) {
              p[2] = j;
              Value v = eval.Eval(th.get(), p.data());
              ok = Usable(v);
              want = product ? want * v.v : want + v.v;
              size = std::max({size, v.size, std::abs(want)});
            }
            p[2] = 0;
            Value r = eval.Eval(SubObj(eq, 1), p.data());
            if (!ok || !Usable(r)) continue;
            ++points;
            if (std::abs(r.v - want) > 1e-9L * std::max(size, r.size)) {
              char m[96];
              std::snprintf(m, sizeof m, " at x=%.1f a=%d: %.12g where the terms give %.12g", static_cast<double>(x), a,
                            static_cast<double>(r.v.real()), static_cast<double>(want.real()));
              t->Wrong(text + " gives " + ShowExpr(SubObj(eq, 1)) + m);
              a = 7;
              break;
            }
          }
        }
        if (!eq && run.error == 0 && run.alerts.empty()) t->Wrong(text + ": nothing made, nothing said");
        if (points > 0) ++t->checked;
        else t->Unanswered(text, run);
        pad.Clear();
      }
    }
  });
  expand.Print();
  calculate.Print();
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(expand.cases, n);
  EXPECT_EQ(expand.Lines() + calculate.Lines(), "");
  EXPECT_GT(expand.checked + calculate.checked, (expand.cases + calculate.cases) / 3);
}

// ---- Matrices ----

// A square matrix of values, row by row.
struct Mat {
  int32_t n = 0;
  std::vector<Cx> e;
  Cx& at(int32_t i, int32_t j) { return e[static_cast<size_t>(i * n + j)]; }
  Cx at(int32_t i, int32_t j) const { return e[static_cast<size_t>(i * n + j)]; }
};

Mat Times(const Mat& a, const Mat& b) {
  Mat r{a.n, std::vector<Cx>(a.e.size(), Cx(0))};
  for (int32_t i = 0; i < a.n; ++i)
    for (int32_t j = 0; j < a.n; ++j)
      for (int32_t k = 0; k < a.n; ++k) r.at(i, j) += a.at(i, k) * b.at(k, j);
  return r;
}

// The inverse by Gauss-Jordan elimination with partial pivoting; false when singular.
bool Inverse(Mat a, Mat* out) {
  const int32_t n = a.n;
  Mat r{n, std::vector<Cx>(a.e.size(), Cx(0))};
  for (int32_t i = 0; i < n; ++i) r.at(i, i) = 1;
  for (int32_t c = 0; c < n; ++c) {
    int32_t pivot = c;
    for (int32_t i = c + 1; i < n; ++i)
      if (std::abs(a.at(i, c)) > std::abs(a.at(pivot, c))) pivot = i;
    if (std::abs(a.at(pivot, c)) < 1e-9L) return false;
    for (int32_t j = 0; j < n; ++j) {
      std::swap(a.at(c, j), a.at(pivot, j));
      std::swap(r.at(c, j), r.at(pivot, j));
    }
    const Cx d = a.at(c, c);
    for (int32_t j = 0; j < n; ++j) {
      a.at(c, j) /= d;
      r.at(c, j) /= d;
    }
    for (int32_t i = 0; i < n; ++i) {
      if (i == c) continue;
      const Cx f = a.at(i, c);
      for (int32_t j = 0; j < n; ++j) {
        a.at(i, j) -= f * a.at(c, j);
        r.at(i, j) -= f * r.at(c, j);
      }
    }
  }
  *out = r;
  return true;
}

// The value of a tree of matrices and scalars at a point: a matrix of the size, or a scalar as
// a matrix of size 0 holding one value. False where it has none or mixes sizes.
bool MatValue(const property::Evaluator& eval, Obj** e, const L* p, int32_t size, Mat* out) {
  const uint8_t kind = (*e)->type;
  const int32_t count = (*e)->count;
  auto scalar = [](Cx v) { return Mat{0, {v}}; };
  auto times = [](const Mat& a, const Mat& b, Mat* r) {
    if (a.n == 0 || b.n == 0) {
      const Mat& m = a.n == 0 ? b : a;
      const Cx c = a.n == 0 ? a.e[0] : b.e[0];
      *r = m;
      for (Cx& x : r->e) x *= c;
      return true;
    }
    if (a.n != b.n) return false;
    *r = Times(a, b);
    return true;
  };
  if (kind == 'm') {
    if (count != size * size) return false;
    *out = Mat{size, {}};
    for (int32_t i = 0; i < count; ++i) {
      Value v = eval.Eval(SubObj(e, i), p);
      if (!Usable(v)) return false;
      out->e.push_back(v.v);
    }
    return true;
  }
  if (kind == '+' || kind == '*') {
    for (int32_t i = 0; i < count; ++i) {
      Mat m;
      if (!MatValue(eval, SubObj(e, i), p, size, &m)) return false;
      if (i == 0) {
        *out = m;
      } else if (kind == '*') {
        Mat r;
        if (!times(*out, m, &r)) return false;
        *out = r;
      } else {
        if (m.n != out->n) return false;
        for (size_t j = 0; j < m.e.size(); ++j) out->e[j] += m.e[j];
      }
    }
    return count > 0;
  }
  if (kind == '-' && count == 1) {
    if (!MatValue(eval, SubObj(e, 0), p, size, out)) return false;
    for (Cx& x : out->e) x = -x;
    return true;
  }
  if (kind == '/' && count == 2) {
    Mat d;
    if (!MatValue(eval, SubObj(e, 0), p, size, out) || !MatValue(eval, SubObj(e, 1), p, size, &d) || d.n != 0)
      return false;
    for (Cx& x : out->e) x /= d.e[0];
    return true;
  }
  if (kind == '^' && count == 2) {
    Mat base;
    Value k = eval.Eval(SubObj(e, 1), p);
    if (!MatValue(eval, SubObj(e, 0), p, size, &base) || !Usable(k)) return false;
    if (base.n == 0) {
      Value v = eval.Eval(e, p);
      *out = scalar(v.v);
      return Usable(v);
    }
    const L power = k.v.real();
    if (k.v.imag() != 0 || power != std::nearbyint(power) || std::fabs(power) > 8) return false;
    if (power < 0 && !Inverse(base, &base)) return false;
    *out = Mat{size, std::vector<Cx>(static_cast<size_t>(size * size), Cx(0))};
    for (int32_t i = 0; i < size; ++i) out->at(i, i) = 1;
    for (int32_t j = 0; j < std::fabs(power); ++j) *out = Times(*out, base);
    return true;
  }
  Value v = eval.Eval(e, p);
  *out = scalar(v.v);
  return Usable(v);
}

// A random expression of square matrices of size n with entries that are small integers and
// names, and the function that gives its value at a point (false where it has none).
struct MatrixCase {
  std::string text;
  std::function<bool(const L* p, Mat* out)> value;
};

MatrixCase RandomMatrixCase(std::mt19937& rng, const property::Evaluator& eval, Pad& pad, int32_t n,
                            std::vector<ObjHolder>& held, int32_t depth) {
  if (depth <= 0 || Pick(rng, 3) == 0) {
    static const char* const kEntries[] = {"0", "1", "-2", "3", "x", "y", "a", "b", "x + 1", "2*y", "1/2", "x*a"};
    std::string text = "[";
    std::vector<Obj**> entries;
    for (int32_t i = 0; i < n * n; ++i) {
      const char* t = kEntries[Pick(rng, 12)];
      text += t;
      text += i + 1 == n * n ? "]" : (i + 1) % n == 0 ? "; " : ", ";
      held.emplace_back(pad.Read(t));
      entries.push_back(held.back().get());
    }
    return {text, [entries, n, &eval](const L* p, Mat* out) {
              out->n = n;
              out->e.clear();
              for (Obj** e : entries) {
                Value v = eval.Eval(e, p);
                if (!Usable(v)) return false;
                out->e.push_back(v.v);
              }
              return true;
            }};
  }
  MatrixCase a = RandomMatrixCase(rng, eval, pad, n, held, depth - 1);
  switch (Pick(rng, 6)) {
    case 0:
    case 1: {
      MatrixCase b = RandomMatrixCase(rng, eval, pad, n, held, depth - 1);
      const bool minus = Pick(rng, 2);
      return {"(" + a.text + (minus ? " - " : " + ") + b.text + ")", [a, b, minus](const L* p, Mat* out) {
                Mat u, v;
                if (!a.value(p, &u) || !b.value(p, &v)) return false;
                for (size_t i = 0; i < u.e.size(); ++i) u.e[i] += minus ? -v.e[i] : v.e[i];
                *out = u;
                return true;
              }};
    }
    case 2: {
      MatrixCase b = RandomMatrixCase(rng, eval, pad, n, held, depth - 1);
      return {a.text + "*" + b.text, [a, b](const L* p, Mat* out) {
                Mat u, v;
                if (!a.value(p, &u) || !b.value(p, &v)) return false;
                *out = Times(u, v);
                return true;
              }};
    }
    case 3: {
      static const char* const kScalars[] = {"2", "x", "-1/2", "(y - 1)"};
      const char* c = kScalars[Pick(rng, 4)];
      held.emplace_back(pad.Read(c));
      Obj** ch = held.back().get();
      return {"(" + std::string(c) + "*" + a.text + ")", [a, ch, &eval](const L* p, Mat* out) {
                Value s = eval.Eval(ch, p);
                if (!Usable(s) || !a.value(p, out)) return false;
                for (Cx& e : out->e) e *= s.v;
                return true;
              }};
    }
    case 4:
      return {"(" + a.text + ")^2", [a](const L* p, Mat* out) {
                Mat u;
                if (!a.value(p, &u)) return false;
                *out = Times(u, u);
                return true;
              }};
    default:
      return {"(" + a.text + ")^(-1)", [a](const L* p, Mat* out) {
                Mat u;
                return a.value(p, &u) && Inverse(u, out);
              }};
  }
}

// Calculate, Simplify and Expand of random expressions of 2 x 2 and 3 x 3 matrices (sums,
// products, scalar multiples, squares and inverses): the result, read as matrix arithmetic of
// its parts, against the same arithmetic on the source's matrices, entry by entry, at random
// points.
TEST_F(CommandSweep, MatrixExpressionsAgreeWithArithmetic) {
  Tally calculate("matrices by Calculate"), simplify("matrices by Simplify"), expand("matrices by Expand");
  const int32_t n = Cases(60);
  int32_t rc = property::RunOnPad([&](Pad& pad) {
    AnswerQuestions();
    property::Evaluator eval(pad.Theory());
    std::mt19937 rng(Seed(11));
    for (int32_t k = 0; k < n; ++k) {
      std::vector<ObjHolder> held;
      const int32_t size = Pick(rng, 3) ? 2 : 3;
      MatrixCase mc = RandomMatrixCase(rng, eval, pad, size, held, 2);
      for (Tally* t : {&calculate, &simplify, &expand}) {
        PadRun run = pad.RunOn(t == &calculate ? "DoCalculate" : t == &simplify ? "DoSimplify" : "DoExpand", mc.text);
        ++t->cases;
        Obj** eq = Equation(run.Conclusion());
        Obj** r = eq ? SubObj(eq, 1) : nullptr;
        int32_t points = 0;
        for (int32_t tries = 0; r && tries < 40 && points < 4; ++tries) {
          std::vector<L> p = RandomPoint(rng);
          Mat want, got;
          if (!mc.value(p.data(), &want) || !MatValue(eval, r, p.data(), size, &got)) continue;
          ++points;
          std::string d = got.n == size ? "" : "not a matrix of the size";
          for (int32_t i = 0; i < size * size && d.empty(); ++i) {
            const Cx g = got.e[static_cast<size_t>(i)], w = want.e[static_cast<size_t>(i)];
            d = property::Differ(Value{g, std::abs(g), true}, Value{w, std::abs(w), true}, 1e-8L);
          }
          if (!d.empty()) {
            t->Wrong(mc.text + " gives " + ShowExpr(r) + ": " + d + At(p));
            break;
          }
        }
        if (points > 0) ++t->checked;
        else t->Unanswered(mc.text, run);
        pad.Clear();
      }
    }
  });
  calculate.Print();
  simplify.Print();
  expand.Print();
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(expand.cases, n);
  EXPECT_EQ(calculate.Lines() + simplify.Lines() + expand.Lines(), "");
  EXPECT_GT(calculate.checked + simplify.checked + expand.checked, (calculate.cases + simplify.cases + expand.cases) / 3);
}

// Cases the sweeps found wrong, kept: equal products of square roots multiplied together were
// written as the square root of their square ((sqrt x sqrt y)(sqrt x sqrt y) as
// sqrt((sqrt x sqrt y)^2), which is not x y where x y < 0, and 1/(sqrt x x^(1/4)) squared as
// its own value), which made the fifth derivative of x sqrt(sqrt x), and so its Taylor series
// about a, wrong.
TEST_F(CommandSweep, SimplifyFoundCases) {
  const char* rows[] = {
      "(@%[x]*@%[y])*(@%[x]*@%[y])",
      "1/(@%[x]*@%[y])*1/(@%[x]*@%[y])",
      "1/(@%[x]*@%[x^(1/2)])*1/(@%[x]*@%[x^(1/2)])*(4*@%[x^(1/2)])^2",
      "@p[x | 100]*@p[x | 100]*@p[x | 100]*@p[x | 100]*@p[x | 100]*(x*@%[x^(1/2)])",
  };
  std::vector<std::string> failures;
  int32_t rc = property::RunOnPad([&](Pad& pad) {
    AnswerQuestions();
    property::Evaluator eval(pad.Theory());
    std::mt19937 rng(Seed(12));
    for (const char* in : rows) {
      PadRun run = pad.RunOn("DoSimplify", in);
      Obj** eq = Equation(run.Conclusion());
      if (!eq) {
        failures.push_back(std::string(in) + ": nothing made (" + std::to_string(run.error) + ")");
        pad.Clear();
        continue;
      }
      // The fifth derivative against its own formula: (5/4)(1/4)(-3/4)(-7/4)(-11/4) x^(-15/4).
      if (std::string(in).find("@p") != std::string::npos) {
        std::vector<L> p = {0.7L, 0, 0, 0, 0};
        Value got = eval.Eval(SubObj(eq, 1), p.data());
        const L want = 5.0L / 4 * (1.0L / 4) * (-3.0L / 4) * (-7.0L / 4) * (-11.0L / 4) * std::pow(0.7L, -15.0L / 4);
        std::string d = property::Differ(got, Value{Cx(want), std::fabs(want), true}, 1e-9L);
        if (!d.empty()) failures.push_back(std::string(in) + " gives " + ShowExpr(SubObj(eq, 1)) + ": " + d);
      } else {
        int32_t compared = 0;
        std::string d = SidesAgree(eval, eq, rng, &compared, 8);
        if (!d.empty() || compared == 0) failures.push_back(std::string(in) + " gives " + ShowExpr(eq) + ": " + d);
      }
      pad.Clear();
    }
  });
  EXPECT_EQ(rc, 0);
  std::string lines;
  for (const auto& f : failures) lines += f + "\n";
  EXPECT_EQ(lines, "");
}

}  // namespace
