// Solving, integrating and rewriting commands of the Manipulate and Calculus menus on a notebook of
// the program's own start-up, each run by name through the command registry on a typed
// statement and checked by plain arithmetic (fixed seeds; points where either side has no value
// are skipped): Integrate by Parts and by Substitution against quadrature, Newton's method with
// its root put back into the function, Solve by Factoring of a left side written as a product
// with every root put back and none lost, Factor over the Reals multiplied back, and Transform
// with rules the user wrote.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "algebra/rule_hooks.h"
#include "algebra/rules.h"
#include "expr/constructors.h"
#include "expr/kinds.h"
#include "expr/predef.h"
#include "expr/theories.h"
#include "expr/tree_ops.h"
#include "expr_property.h"
#include "platform/event_script.h"
#include "expr_text.h"
#include "loop_test_env.h"
#include "manip_pad.h"

namespace {

using property::Cx;
using property::Pad;
using property::PadRun;
using property::Value;
using L = long double;

class SolveProperty : public LoopTest {};

std::string Lines(const std::vector<std::string>& failures) {
  std::string s;
  for (const auto& f : failures) s += f + "\n";
  return s;
}

// The first node below the statement's expression (or the expression itself) shown as text.
Obj** FindPart(Obj** e, const std::string& text) {
  if (e == nullptr) return nullptr;
  if (ShowExpr(e) == text) return e;
  for (int32_t i = FirstSubObj(e); i < (*e)->count; ++i)
    if (Obj** found = FindPart(SubObj(e, i), text)) return found;
  return nullptr;
}

// The factors of a product, nested products opened, in order.
void Factors(Obj** e, std::vector<Obj**>& out) {
  if ((*e)->type == oKind::Product) {
    for (int32_t i = 0; i < (*e)->count; ++i) Factors(SubObj(e, i), out);
  } else {
    out.push_back(e);
  }
}

// Values of trees that hold integrals, on top of the property evaluator:
// - an integral's integrand is a product ending in d·v for a name v; the definite one is
//   integrated between its limits, the indefinite one from `base` to the value v has, by
//   composite Gauss-Legendre quadrature;
// - @)[F, v = a, v = b] is F at b less F at a, and @)[F, v = g] is F with v at g;
// - a name beyond x y z a b takes its value from what binds it (an integral, an evaluation), or
//   else stands for a constant (an arbitrary constant of integration), which cancels in the
//   differences the checks compare.
class IntegralValues {
 public:
  IntegralValues(Obj** theory, L base) : eval_(theory), base_(base) {
    for (int32_t k = 0; k < property::kNameCount; ++k) {
      ObjHolder ref(ReadExpr(property::kNames[k], {.theory = theory}));
      names_[k] = (*ref.get())->type == oKind::VarRef ? VarRefDecl(ref.get()) : nullptr;
    }
    eval_.special = [this](Obj** e, const L* point, Value* out) { return Special(e, point, out); };
  }
  Value Eval(Obj** e, const L* point) { return eval_.Eval(e, point); }

 private:
  // The slot of decl among x y z a b, or -1.
  int32_t Slot(Obj** decl) const {
    for (int32_t k = 0; k < property::kNameCount; ++k)
      if (names_[k] == decl) return k;
    return -1;
  }

  // f with the name of decl at t.
  Value At(Obj** f, Obj** decl, Cx t, const L* point) {
    const int32_t k = Slot(decl);
    if (k >= 0) {
      if (t.imag() != 0) return Value{Cx(0), 0, false};
      std::vector<L> p(point, point + property::kNameCount);
      p[static_cast<size_t>(k)] = t.real();
      return eval_.Eval(f, p.data());
    }
    auto saved = bound_.find(decl);
    const bool had = saved != bound_.end();
    const Cx before = had ? saved->second : Cx(0);
    bound_[decl] = t;
    Value v = eval_.Eval(f, point);
    if (had) bound_[decl] = before;
    else bound_.erase(decl);
    return v;
  }

  // The integral of f over the name decl from lo to hi (real limits).
  Value Integrate(Obj** f, Obj** decl, Cx lo, Cx hi, const L* point) {
    static const L kNodes[] = {0.1488743389816312L, 0.4333953941292472L, 0.6794095682990244L,
                               0.8650633666889845L, 0.9739065285171717L};
    static const L kWeights[] = {0.2955242247147529L, 0.2692667193099963L, 0.2190863625159820L,
                                 0.1494513491505806L, 0.0666713443086881L};
    Value out;
    if (lo.imag() != 0 || hi.imag() != 0) return Value{Cx(0), 0, false};
    const int32_t panels = 8;
    const L a = lo.real(), h = (hi.real() - a) / panels;
    Cx sum = 0;
    for (int32_t p = 0; p < panels && out.ok; ++p) {
      const L mid = a + (p + 0.5L) * h;
      for (int32_t j = 0; j < 5 && out.ok; ++j)
        for (L sign : {-1.0L, 1.0L}) {
          Value v = At(f, decl, Cx(mid + sign * kNodes[j] * h / 2), point);
          if (!v.ok || !std::isfinite(v.size)) {
            out.ok = false;
            break;
          }
          sum += kWeights[j] * v.v;
          out.size = std::max(out.size, v.size * std::fabs(h) * panels);
        }
    }
    out.v = sum * (h / 2);
    return out;
  }

  bool Special(Obj** e, const L* point, Value* out) {
    const uint8_t kind = (*e)->type;
    if (kind == oKind::VarRef && PredefID(e) == 0) {
      Obj** decl = VarRefDecl(e);
      if (Slot(decl) >= 0) return false;
      auto it = bound_.find(decl);
      out->v = it != bound_.end() ? it->second : Cx(0.37L);
      out->size = std::abs(out->v);
      return true;
    }
    // An arbitrary constant c_k: a subscripted name beyond x y z a b.
    if (kind == oKind::Subscript && (*e)->count == 2 && (*SubObj(e, 0))->type == oKind::VarRef &&
        PredefID(SubObj(e, 0)) == 0 && Slot(VarRefDecl(SubObj(e, 0))) < 0) {
      out->v = Cx(0.37L);
      out->size = 0.37L;
      return true;
    }
    if (kind == oKind::Integral) {
      out->ok = false;
      Obj** body = SubObj(e, 0);
      if (body == nullptr || (*body)->type != oKind::Product) return true;
      std::vector<Obj**> fs;
      Factors(body, fs);
      // d, then the name: the factors before d are the integrand.
      if (fs.size() < 2 || !IsD(fs[fs.size() - 2]) || (*fs.back())->type != oKind::VarRef) return true;
      Obj** decl = VarRefDecl(fs.back());
      ObjHolder f(NewNary(KindCode(oKind::Product), 0));
      for (size_t i = 0; i + 2 < fs.size(); ++i) InsertObj(f.get(), (*f.get())->count, DupObj(fs[i]));
      Value lo, hi;
      if ((*e)->count == 3) {
        lo = eval_.Eval(SubObj(e, 1), point);
        hi = eval_.Eval(SubObj(e, 2), point);
      } else {
        lo.v = base_;
        hi = eval_.Eval(fs.back(), point);
      }
      if (!lo.ok || !hi.ok) return true;
      *out = Integrate(f.get(), decl, lo.v, hi.v, point);
      return true;
    }
    if (kind == oKind::EvalAt) {
      out->ok = false;
      const int32_t n = (*e)->count;
      auto binding = [&](int32_t i, Obj*** decl, Value* v) {
        Obj** eq = SubObj(e, i);
        if (!eq || (*eq)->type != oKind::Equal || (*SubObj(eq, 0))->type != oKind::VarRef) return false;
        *decl = VarRefDecl(SubObj(eq, 0));
        *v = eval_.Eval(SubObj(eq, 1), point);
        return v->ok;
      };
      Obj **d1 = nullptr, **d2 = nullptr;
      Value v1, v2;
      if (n == 2 && binding(1, &d1, &v1)) *out = At(SubObj(e, 0), d1, v1.v, point);
      if (n == 3 && binding(1, &d1, &v1) && binding(2, &d2, &v2) && d1 == d2) {
        Value high = At(SubObj(e, 0), d1, v2.v, point), low = At(SubObj(e, 0), d1, v1.v, point);
        out->ok = high.ok && low.ok;
        out->v = high.v - low.v;
        out->size = std::max(high.size, low.size);
      }
      return true;
    }
    return false;
  }

  property::Evaluator eval_;
  L base_;
  Obj** names_[property::kNameCount] = {};
  std::map<Obj**, Cx> bound_;
};

// The conclusion source = result holds where the source is an integral: a definite source
// equals the result at random values of the other names; an indefinite one, known only up to a
// constant, changes between two values of x by what the result changes. x is taken in
// [lo, hi], where the integrand is smooth; "" when it holds, else where it does not.
std::string IntegralHolds(Pad& pad, Obj** equation, L lo, L hi, uint32_t seed, int32_t* compared) {
  if (!equation || (*equation)->type != oKind::Equal) return "no equation";
  IntegralValues values(pad.Theory(), lo);
  Obj** source = SubObj(equation, 0);
  const bool definite = (*source)->type == oKind::Integral && (*source)->count == 3;
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> inside(static_cast<double>(lo), static_cast<double>(hi)),
      other(0.3, 1.5);
  int32_t n = 0;
  for (int32_t k = 0; k < 30 && n < 4; ++k) {
    std::vector<L> p1 = {inside(rng), other(rng), other(rng), other(rng), other(rng)}, p2 = p1;
    p2[0] = inside(rng);
    auto delta = [&](Obj** side, Value* v) {
      Value a = values.Eval(side, p1.data());
      if (definite) {
        *v = a;
        return;
      }
      Value b = values.Eval(side, p2.data());
      v->ok = a.ok && b.ok && std::isfinite(a.size) && std::isfinite(b.size);
      v->v = a.v - b.v;
      v->size = std::max(a.size, b.size);
    };
    Value l, r;
    delta(source, &l);
    delta(SubObj(equation, 1), &r);
    if (!l.ok || !r.ok) continue;
    ++n;
    std::string d = property::Differ(l, r, 1e-8L);
    if (!d.empty()) {
      char at[64];
      std::snprintf(at, sizeof at, " at x=%.4f (and %.4f) y=%.4f", static_cast<double>(p1[0]),
                    static_cast<double>(p2[0]), static_cast<double>(p1[1]));
      return d + at;
    }
  }
  *compared = n;
  return "";
}

// Integrate by Parts and by Substitution: the conclusion's right side is the source integral,
// checked by quadrature (indefinite integrals up to their constant) with x where each integrand
// is smooth. The part selected is found by its text.
TEST_F(SolveProperty, IntegralsByPartsAndSubstitutionKeepTheValue) {
  struct Row {
    const char* command;
    const char* integral;
    const char* part;  // the factor that becomes u, or the g of u = g
    L lo, hi;          // x in [lo, hi]
  };
  const Row rows[] = {
      {"DoIntegrateByParts", "@j[x*e^x*d*x]", "x", 0.2L, 2},
      {"DoIntegrateByParts", "@j[x*e^x*d*x, 0, 1]", "x", 0.2L, 2},
      {"DoIntegrateByParts", "@j[x^2*sin(x)*d*x]", "x^2", 0.2L, 2},
      {"DoIntegrateByParts", "@j[ln(x)*x*d*x]", "ln(x)", 0.5L, 2},
      {"DoIntegrateByParts", "@j[x*ln(x)*d*x, 1, 3]", "ln(x)", 0.5L, 2},
      {"DoIntegrateByParts", "@j[e^x*sin(x)*d*x]", "sin(x)", -1, 2},
      {"DoIntegrateByParts", "@j[x*cos(y*x)*d*x]", "x", -1, 2},
      {"DoIntegrateByParts", "@j[arctan(x)*d*x]", "arctan(x)", -1, 2},
      {"DoIntegrateByParts", "@j[x*@%[x + 1]*d*x, 0, 3]", "x", 0, 2},
      {"DoIntegrateByParts", "@j[(x + 1)^2*e^(-x)*d*x, -1, 1]", "(x + 1)^2", -1, 1},
      {"DoIntegrateByUSub", "@j[2*x*cos(x^2)*d*x]", "x^2", 0.2L, 2},
      {"DoIntegrateByUSub", "@j[2*x*cos(x^2)*d*x, 0, 1]", "x^2", 0.2L, 2},
      {"DoIntegrateByUSub", "@j[2*x*cos(x^2)*d*x, -1, 2]", "x^2", 0.2L, 2},
      {"DoIntegrateByUSub", "@j[x*e^(x^2)*d*x]", "x^2", -1, 1},
      {"DoIntegrateByUSub", "@j[cos(x)*sin(x)^3*d*x]", "sin(x)", -1, 2},
      {"DoIntegrateByUSub", "@j[ln(x)/x*d*x, 1, 2]", "ln(x)", 0.5L, 2},
      {"DoIntegrateByUSub", "@j[(3*x + 1)^4*d*x]", "3*x + 1", -1, 1},
      {"DoIntegrateByUSub", "@j[(3*x + 1)^4*d*x, -1, 1]", "3*x + 1", -1, 1},
      {"DoIntegrateByUSub", "@j[e^x/(e^x + 1)*d*x]", "e^x + 1", -1, 1},
      {"DoIntegrateByUSub", "@j[x*@%[x^2 + 1]*d*x, 0, 2]", "x^2 + 1", 0, 2},
      {"DoIntegrateByUSub", "@j[x/(x^2 + 1)*d*x]", "x^2 + 1", -1, 2},
      {"DoIntegrateByUSub", "@j[sin(2*x + 1)*d*x, 0, 1]", "2*x + 1", 0, 1},
      {"DoIntegrateByUSub", "@j[x^2*(x^3 + 1)^2*d*x]", "x^3 + 1", -1, 1},
  };
  std::vector<std::string> failures;
  int32_t checked = 0;
  int32_t rc = property::RunOnPad([&](Pad& pad) {
    uint32_t seed = 100;
    for (const Row& r : rows) {
      Obj** s = pad.Assume(r.integral);
      Obj** part = FindPart(SubObj(s, 0), r.part);
      ASSERT_NE(part, nullptr) << r.integral << " has no " << r.part;
      PadRun run = pad.Run(r.command, {part});
      std::string line = std::string(r.command) + " " + r.integral + " on " + r.part + " (" + run.outline + ")";
      Obj** c = run.Conclusion();
      if (run.error || !c) {
        failures.push_back(line + ": error " + std::to_string(run.error));
        pad.Clear();
        continue;
      }
      int32_t compared = 0;
      std::string d = IntegralHolds(pad, SubObj(c, 0), r.lo, r.hi, ++seed, &compared);
      if (!d.empty()) failures.push_back(line + ": " + d);
      else if (compared == 0) failures.push_back(line + ": no point to compare");
      else ++checked;
      pad.Clear();
    }
  });
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(Lines(failures), "");
  EXPECT_GT(checked, 0);
}

// Solve by Newton's Method: the root it defines makes the function small beside the size of the
// terms it is made of; where there is no real root, or the steps do not settle on one, it says
// so instead of defining one.
TEST_F(SolveProperty, NewtonRootsPutBackGiveZero) {
  struct Row {
    const char* f;
    bool root;  // a real root that twenty steps from 1 reach
  };
  const Row rows[] = {
      {"x^2 - 2", true},          {"x^3 - x - 1", true},       {"cos(x) - x", true},
      {"e^x - 3", true},          {"x^5 + x - 1", true},       {"x*e^x - 1", true},
      {"ln(x) + x - 2", true},    {"arctan(x) - 1/2", true},   {"sin(x)", true},
      {"(x - 3)^2", true},        {"x^3 - 8", true},           {"@%[x + 3] - 2", true},
      {"x^2 + 1", false},         {"@|[x] + 1", false},        {"e^x", false},
      {"1/x", false},             {"x^3 - 2*x + 2", false},    {"x^2 - 2*x + 2", false},
  };
  std::vector<std::string> failures;
  int32_t rc = property::RunOnPad([&](Pad& pad) {
    property::Evaluator eval(pad.Theory());
    for (const Row& r : rows) {
      const std::string text = std::string(r.f) + " = 0";
      PadRun run = pad.RunOn("DoSolveByNewton", text);
      std::string line = text + " (" + run.outline + ")";
      // The last conclusion x_0 = number is the root defined.
      Obj** root = nullptr;
      for (Obj** s : run.made) {
        Obj** e = SubObj(s, 0);
        if ((*s)->type == oKind::Conclusion && (*e)->type == oKind::Equal && (*SubObj(e, 1))->count == 0)
          root = SubObj(e, 1);
      }
      if (!root) {
        if (r.root) failures.push_back(line + ": no root");
        else if (run.error == 0 && run.alerts.empty()) failures.push_back(line + ": nothing made, nothing said");
        pad.Clear();
        continue;
      }
      const L origin[property::kNameCount] = {};
      Value x = eval.Eval(root, origin);
      ObjHolder f(pad.Read(r.f));
      std::vector<L> p(property::kNameCount, 0);
      p[0] = x.v.real();
      Value v = x.ok && x.v.imag() == 0 ? eval.Eval(f.get(), p.data()) : Value{Cx(0), 0, false};
      if (!v.ok) {
        failures.push_back(line + ": the function has no value at the root");
      } else if (std::abs(v.v) > 1e-9L * std::max<L>(1, v.size)) {
        char m[96];
        std::snprintf(m, sizeof m, ": at %.12g the function is %.3g", static_cast<double>(p[0]),
                      static_cast<double>(std::abs(v.v)));
        failures.push_back(line + m);
      }
      pad.Clear();
    }
  });
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(Lines(failures), "");
}

// Solve by Factoring of a left side already written as a product (or power) of polynomials: it
// solves it, each root put back makes the product zero, and every distinct root is given.
TEST_F(SolveProperty, SolveByFactoringTakesAFactoredLeftSide) {
  struct Row {
    const char* equation;
    std::vector<double> roots;  // the distinct real roots
  };
  const Row rows[] = {
      {"(x - 1)^2*(x + 2) = 0", {1, -2}},
      {"x*(x - 3)^2 = 0", {0, 3}},
      {"(2*x - 1)*(x + 1)^3 = 0", {0.5, -1}},
      {"-(x - 1)*(x - 2) = 0", {1, 2}},
      {"3*(x - 1)*(x + 4) = 0", {1, -4}},
      {"(x^2 - 4)*(x + 1) = 0", {2, -2, -1}},
      {"(x - 5)^2 = 0", {5}},
      {"(x + 1)*(x^2 - 5*x + 6) = 0", {-1, 2, 3}},
      {"x^2*(x - 1) = 0", {0, 1}},
      // A power of the variable alone: nothing factors, and the side simplified as a copy of
      // the source became 0 by the source's own knowledge (0 = 0, the root lost).
      {"x^2 = 0", {0}},
      {"x^5 = 0", {0}},
  };
  std::vector<std::string> failures;
  int32_t rc = property::RunOnPad([&](Pad& pad) {
    property::Evaluator eval(pad.Theory());
    const L origin[property::kNameCount] = {};
    for (const Row& r : rows) {
      Obj** s = pad.Assume(r.equation);
      PadRun run = pad.Run("DoSolveByFactoring", {SubObj(s, 0)});
      std::string line = std::string(r.equation) + " (" + run.outline + ")";
      if (run.error || !run.alerts.empty()) {
        failures.push_back(line + ": error " + std::to_string(run.error) +
                           (run.alerts.empty() ? "" : " alert " + std::to_string(run.alerts[0])));
        pad.Clear();
        continue;
      }
      std::vector<L> found;
      for (Obj** c : run.made) {
        Obj** e = SubObj(c, 0);
        if ((*c)->type != oKind::Conclusion || (*e)->type != oKind::Equal || ShowExpr(SubObj(e, 0)) != "x") continue;
        Value v = eval.Eval(SubObj(e, 1), origin);
        std::vector<L> p(property::kNameCount, 0);
        p[0] = v.v.real();
        Value left = eval.Eval(SubObj(SubObj(s, 0), 0), p.data());
        if (!v.ok || v.v.imag() != 0 || !left.ok || std::abs(left.v) > 1e-9L * std::max<L>(1, left.size))
          failures.push_back(line + ": " + ShowExpr(e) + " is no root");
        found.push_back(v.v.real());
      }
      for (double want : r.roots)
        if (std::none_of(found.begin(), found.end(), [&](L f) { return std::fabs(f - want) < 1e-9; }))
          failures.push_back(line + ": root " + std::to_string(want) + " lost");
      pad.Clear();
    }
  });
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(Lines(failures), "");
}

// A left side that holds x outside a polynomial (inside ln or arcsin, under a denominator) is
// no form Solve by Factoring takes: read as a polynomial with such a coefficient it gave roots
// where the side has no value (x = 0 of x ln(x) = 0, x = -1 of (x^2 - 1) ln(x) = 0, x = 0 of
// x^2 (x - 1)/x = 0) and lost the roots of that coefficient. It says so and makes nothing.
TEST_F(SolveProperty, SolveByFactoringRefusesSidesThatAreNoPolynomial) {
  const char* rows[] = {"x*ln(x) = 0", "(x - 1)*ln(x - 2) = 0", "(x^2 - 1)*ln(x) = 0", "(x - 1)*arcsin(x - 3) = 0",
                        "x^2*(x - 1)/x = 0"};
  constexpr int16_t kNotSolvable = 13300;
  std::vector<std::string> failures;
  int32_t rc = property::RunOnPad([&](Pad& pad) {
    for (const char* equation : rows) {
      Obj** s = pad.Assume(equation);
      PadRun run = pad.Run("DoSolveByFactoring", {SubObj(s, 0)});
      bool said = run.error == kNotSolvable ||
                  std::find(run.alerts.begin(), run.alerts.end(), kNotSolvable) != run.alerts.end();
      if (!said || !run.made.empty())
        failures.push_back(std::string(equation) + ": error " + std::to_string(run.error) + " (" + run.outline + ")");
      pad.Clear();
    }
  });
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(Lines(failures), "");
}

// Whether the tree holds the imaginary unit.
bool HoldsI(Obj** e) {
  if (e == nullptr) return false;
  if ((*e)->type == oKind::VarRef && PredefID(e) == kPredefI) return true;
  for (int32_t i = FirstSubObj(e); i < (*e)->count; ++i)
    if (HoldsI(SubObj(e, i))) return true;
  return false;
}

// The question whether to expand or factor by a formula or with numbers.
constexpr int16_t kLargeExpansionDialog = 819;

// Factor over the Reals: the factors multiply back to the polynomial at random points, real
// and complex, and none holds i.
TEST_F(SolveProperty, FactorOverTheRealsMultipliesBack) {
  const char* rows[] = {
      "x^3 + x",      "x^4 - 4",       "x^4 + 4",        "x^3 - 1",   "x^3 + 8",
      "x^4 - 1",      "2*x^2 - 4",     "x^2 + x + 1",    "x^6 - 1",   "x^4 + 1",
      "x^3 - 2",      "x^2*y - y",     "x^5 - x",        "x^4 + x^2 + 1", "6*x^2 + x - 2",
      "x^3 + x^2 + x + 1",             "(x^2 + 1)*(x - 2)",
  };
  std::vector<std::string> failures;
  int32_t rc = property::RunOnPad([&](Pad& pad) {
    property::Evaluator eval(pad.Theory());
    std::mt19937 rng(164);
    // A cubic or quartic without a rational root asks whether to use the formula (1) or to find
    // the roots as numbers (3): both answers are taken.
    for (int16_t answer : {1, 3})
    for (const char* in : rows) {
      oScriptAnswer().standing[kLargeExpansionDialog] = answer;
      PadRun run = pad.RunOn("DoFactorOverReal", in);
      oScriptAnswer().standing.erase(kLargeExpansionDialog);
      std::string line = std::string(in) + (answer == 1 ? " by formula" : " as numbers") + " (" + run.outline + ")";
      Obj** c = run.Conclusion();
      if (!c) {
        if (run.error == 0 && run.alerts.empty()) failures.push_back(line + ": nothing made, nothing said");
        pad.Clear();
        continue;
      }
      Obj** e = SubObj(c, 0);
      // Roots found as numbers pair into real quadratics. The formula's roots pair into
      // quadratics whose i terms cancel only where the simplifier sees that 4^(1/3) is
      // 2^(1/3)*2^(1/3); the values below check those.
      if (answer == 3 && HoldsI(SubObj(e, 1))) failures.push_back(line + ": a factor holds i");
      for (int32_t k = 0; k < 6; ++k) {
        std::vector<L> p;
        for (int32_t j = 0; j < property::kNameCount; ++j) p.push_back(std::uniform_real_distribution<double>(-2.5, 2.5)(rng));
        Value a = eval.Eval(SubObj(e, 0), p.data()), b = eval.Eval(SubObj(e, 1), p.data());
        std::string d = property::Differ(a, b, 1e-9L);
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

// Transform with a rule the user wrote (an identity with wildcards, made a transform rule): the
// result keeps the value of the part it rewrote at random points, whatever the wildcards bound.
// `p `q stand for any expression, `m `n for integers.
TEST_F(SolveProperty, TransformWithATrueRuleKeepsTheValue) {
  struct Row {
    const char* rule;     // pattern = replacement
    const char* subject;  // the statement
    const char* part;     // the part transformed
  };
  const Row rows[] = {
      {"sin(`p)^2 = 1 - cos(`p)^2", "sin(x)^2 + y", "sin(x)^2"},
      {"sin(`p)^2 = 1 - cos(`p)^2", "sin(x + y)^2", "sin(x + y)^2"},
      {"sin(2*`p) = 2*sin(`p)*cos(`p)", "sin(2*x)", "sin(2*x)"},
      {"sin(2*`p) = 2*sin(`p)*cos(`p)", "sin(4*x*y)", "sin(4*x*y)"},
      {"sin(2*`p) = 2*sin(`p)*cos(`p)", "sin(x)", "sin(x)"},
      {"cos(`p)^2 = (1 + cos(2*`p))/2", "cos(3*x)^2", "cos(3*x)^2"},
      {"`p^2 - `q^2 = (`p - `q)*(`p + `q)", "x^2 - 4", "x^2 - 4"},
      {"`p^2 - `q^2 = (`p - `q)*(`p + `q)", "x^2 - y^2", "x^2 - y^2"},
      {"`p^2 - `q^2 = (`p - `q)*(`p + `q)", "4*x^2 - 9", "4*x^2 - 9"},
      {"(`p + `q)^2 = `p^2 + 2*`p*`q + `q^2", "(x - y)^2", "(x - y)^2"},
      {"(`p + `q)^2 = `p^2 + 2*`p*`q + `q^2", "(2*x + 3)^2", "(2*x + 3)^2"},
      {"(`p + `q)^2 = `p^2 + 2*`p*`q + `q^2", "(x + y + z)^2", "(x + y + z)^2"},
      {"e^(`p + `q) = e^`p*e^`q", "e^(x - 2*y)", "e^(x - 2*y)"},
      {"`p^`m*`p^`n = `p^(`m + `n)", "x^2*x^3", "x^2*x^3"},
      {"`p^`m*`p^`n = `p^(`m + `n)", "y^3*y^2*z", "y^3*y^2*z"},
      {"`p^`m*`p^`n = `p^(`m + `n)", "(x + 1)^2*(x + 1)^(-3)", "(x + 1)^2*(x + 1)^(-3)"},
      // A wildcard of a class: `a stands for a constant, `x for a constant or a variable.
      {"sin(2*`a) = 2*sin(`a)*cos(`a)", "sin(2*3)", "sin(2*3)"},
      {"e^(`x*`y) = (e^`x)^`y", "e^(2*x)", "e^(2*x)"},
      {"ln(`x^2) = 2*ln(@|[`x])", "ln(y^2)", "ln(y^2)"},
      {"cos(`p + `q) = cos(`p)*cos(`q) - sin(`p)*sin(`q)", "cos(x - y)", "cos(x - y)"},
      {"cos(`p + `q) = cos(`p)*cos(`q) - sin(`p)*sin(`q)", "cos(2*x + y + 1)", "cos(2*x + y + 1)"},
  };
  std::vector<std::string> failures;
  int32_t rewritten = 0;
  int32_t rc = property::RunOnPad([&](Pad& pad) {
    property::Evaluator eval(pad.Theory());
    std::mt19937 rng(13);
    for (const Row& r : rows) {
      ObjHolder eq(pad.Read(r.rule));
      Obj** rule = NewRule(TakeObj(eq.get(), 0), TakeObj(eq.get(), 1));
      std::string line = std::string(r.rule) + " on " + r.part + " of " + r.subject;
      SetRuleKind(rule, kTransformRule);
      AppendProp(rule, pad.Theory());
      Obj** s = pad.Assume(r.subject);
      Obj** part = FindPart(SubObj(s, 0), r.part);
      ASSERT_NE(part, nullptr) << line;
      PadRun run = pad.Run("DoTransform", {part});
      line += " (" + run.outline + ")";
      Obj** c = run.Conclusion();
      if (!c) {
        if (run.error == 0 && run.alerts.empty()) failures.push_back(line + ": nothing made, nothing said");
        pad.Clear();
        continue;
      }
      Obj** e = SubObj(c, 0);
      ++rewritten;
      for (int32_t k = 0; k < 6; ++k) {
        std::vector<L> p;
        for (int32_t j = 0; j < property::kNameCount; ++j) p.push_back(std::uniform_real_distribution<double>(-2.5, 2.5)(rng));
        Value a = eval.Eval(SubObj(e, 0), p.data()), b = eval.Eval(SubObj(e, 1), p.data());
        if (!a.ok || !b.ok) continue;
        std::string d = property::Differ(a, b, 1e-9L);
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
  // The rules matched: a harness fault that leaves every part alone must not pass.
  EXPECT_GT(rewritten, static_cast<int32_t>(std::size(rows)) / 2);
}


// A point with every name a real in [-2.5, 2.5].
std::vector<L> AnyPoint(std::mt19937& rng) {
  std::vector<L> p;
  for (int32_t j = 0; j < property::kNameCount; ++j) p.push_back(std::uniform_real_distribution<double>(-2.5, 2.5)(rng));
  return p;
}

// Factor, Factor Selected Terms and Uncalculate rewrite a part into an equal one: each
// conclusion's two sides agree at random points where both have a value.
TEST_F(SolveProperty, FactorAndUncalculateKeepTheValue) {
  struct Row {
    const char* command;
    const char* in;
    std::vector<const char*> parts = {};  // the parts selected, by their text; none: the whole
  };
  const Row rows[] = {
      {"DoFactor", "x^2 - 5*x + 6"},        {"DoFactor", "x^3 - x"},
      {"DoFactor", "6*x^2 - 5*x + 1"},      {"DoFactor", "x^4 - 16"},
      {"DoFactor", "x^2*y^2 - 1"},          {"DoFactor", "2*x*y + 4*x"},
      {"DoFactor", "x^3 + 8"},              {"DoFactor", "x^2 + 2*x*y + y^2"},
      {"DoFactor", "x^6 - 1"},              {"DoFactor", "4*x^2 - 12*x + 9"},
      {"DoFactor", "-x^2 + 1"},             {"DoFactor", "x^2/4 - 1/9"},
      {"DoFactor", "x^5 - x^3 + x^2 - 1"},  {"DoFactor", "3*x^3 - 3*x^2 - 6*x"},
      {"DoFactor", "x^2 - 5*x + 6 = x - 3"}, {"DoFactor", "0.5*x^2 - 2"},
      {"DoUnCalculate", "0.5"},             {"DoUnCalculate", "-0.125*x"},
      {"DoUnCalculate", "2.75 + x"},        {"DoUnCalculate", "0.1 + 0.2"},
      {"DoUnCalculate", "1.2e-3"},          {"DoUnCalculate", "x^0.5"},
      {"DoFactorSelect", "x*y + x*z + 1", {"x*y", "x*z"}},
      {"DoFactorSelect", "2*x + y + 4*z", {"2*x", "4*z"}},
      {"DoFactorSelect", "x^2 - 1 + y", {"x^2", "-1"}},
      {"DoFactorSelect", "x^3 - x^2 + y*x^2", {"x^3", "y*x^2"}},
      {"DoFactorSelect", "a*b - a + 5", {"a*b", "-a"}},
  };
  std::vector<std::string> failures;
  int32_t rc = property::RunOnPad([&](Pad& pad) {
    property::Evaluator eval(pad.Theory());
    std::mt19937 rng(162);
    for (const Row& r : rows) {
      Obj** s = pad.Assume(r.in);
      std::vector<Obj**> parts;
      for (const char* t : r.parts) parts.push_back(FindPart(SubObj(s, 0), t));
      if (parts.empty()) parts.push_back(SubObj(s, 0));
      ASSERT_EQ(std::count(parts.begin(), parts.end(), nullptr), 0) << r.in;
      PadRun run = pad.Run(r.command, parts);
      std::string line = std::string(r.command) + " " + r.in + " (" + run.outline + ")";
      if (!run.Conclusion() && run.error == 0 && run.alerts.empty()) failures.push_back(line + ": nothing made, nothing said");
      for (Obj** c : run.made) {
        Obj** e = SubObj(c, 0);
        if ((*c)->type != oKind::Conclusion || (*e)->type != oKind::Equal) continue;
        // A relation rewritten side by side: each side keeps its value.
        Obj** source = SubObj(s, 0);
        const bool relation = (*source)->type == oKind::Equal;
        for (int32_t k = 0; k < 6; ++k) {
          std::vector<L> p = AnyPoint(rng);
          Value a = eval.Eval(relation ? SubObj(source, 0) : SubObj(e, 0), p.data());
          Value b = eval.Eval(SubObj(e, relation ? 0 : 1), p.data());
          std::string d = property::Differ(a, b, 1e-9L);
          if (relation && d.empty()) d = property::Differ(eval.Eval(SubObj(source, 1), p.data()), eval.Eval(SubObj(e, 1), p.data()), 1e-9L);
          if (!d.empty() && d != "no value") {
            failures.push_back(line + ": " + d);
            break;
          }
        }
      }
      pad.Clear();
    }
  });
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(Lines(failures), "");
}

// Complete the Square: every equation it derives holds exactly where the source holds: its left
// less its right side is a fixed nonzero multiple of the source's, at random points.
TEST_F(SolveProperty, CompletedSquaresHoldWhereTheEquationHolds) {
  const char* rows[] = {
      "x^2 + 6*x + 5 = 0", "x^2 - 3*x = 4",     "2*x^2 + 8*x - 1 = 0", "x^2 + x + 1 = 0",
      "3 = x^2 - 4*x",     "-x^2 + 2*x + 3 = 0", "x^2/2 + x = 1",       "y = x^2 + 2*x + 3",
      "5*x^2 - 3*x = x + 2",
  };
  std::vector<std::string> failures;
  int32_t rc = property::RunOnPad([&](Pad& pad) {
    property::Evaluator eval(pad.Theory());
    std::mt19937 rng(167);
    for (const char* in : rows) {
      Obj** s = pad.Assume(in);
      PadRun run = pad.Run("DoCompleteSquare", {SubObj(s, 0)});
      std::string line = std::string(in) + " (" + run.outline + ")";
      if (!run.Conclusion()) {
        failures.push_back(line + ": error " + std::to_string(run.error));
        pad.Clear();
        continue;
      }
      Obj** source = SubObj(s, 0);
      for (Obj** c : run.made) {
        Obj** e = SubObj(c, 0);
        if ((*c)->type != oKind::Conclusion || (*e)->type != oKind::Equal) continue;
        bool first = true;
        Cx ratio = 0;
        for (int32_t k = 0; k < 8; ++k) {
          std::vector<L> p = AnyPoint(rng);
          Value sl = eval.Eval(SubObj(source, 0), p.data()), sr = eval.Eval(SubObj(source, 1), p.data());
          Value cl = eval.Eval(SubObj(e, 0), p.data()), cr = eval.Eval(SubObj(e, 1), p.data());
          if (!sl.ok || !sr.ok || !cl.ok || !cr.ok) continue;
          const Cx ds = sl.v - sr.v, dc = cl.v - cr.v;
          const L size = std::max<L>({1, sl.size, sr.size, cl.size, cr.size});
          if (std::abs(ds) < 1e-6L * size) continue;
          const Cx q = dc / ds;
          if (first) {
            ratio = q;
            first = false;
          }
          if (std::abs(q) < 1e-9L || std::abs(q - ratio) > 1e-8L * std::max<L>(1, std::abs(ratio))) {
            char m[96];
            std::snprintf(m, sizeof m, ": %s is %.6g times the source's here, %.6g elsewhere", ShowExpr(e).c_str(),
                          static_cast<double>(q.real()), static_cast<double>(ratio.real()));
            failures.push_back(line + m);
            break;
          }
        }
      }
      pad.Clear();
    }
  });
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(Lines(failures), "");
}

}  // namespace
