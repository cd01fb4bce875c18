// Isolate and Move Over on the program's own start-up, checked against plain arithmetic. Each
// case a split produces is read back (its relation and the assumptions of the case theories
// around it). Fixed sources show the forms; random sources built from square roots, roots,
// powers, absolute values, linear parts, and logarithms and exponentials to bases on both sides
// of 1, with the other side of either sign, are checked
// point by point: at every real point, the source holds exactly where one of its cases holds
// (all its assumptions and its relation). The values come from an evaluator of the test's own,
// not the calculator; over the reals, a part without a real value makes its relation false.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <numbers>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "algebra/conclusions.h"
#include "algebra/definitions.h"
#include "algebra/equiv.h"
#include "algebra/isolate.h"
#include "algebra/knowledge.h"
#include "algebra/simplify.h"
#include "core/errors.h"
#include "expr/constructors.h"
#include "expr/kinds.h"
#include "expr/leaves.h"
#include "expr/predef.h"
#include "expr/theories.h"
#include "expr/tree_ops.h"
#include "expr/variables.h"
#include "expr_property.h"
#include "expr_text.h"
#include "loop_test_env.h"

namespace {

using property::Cx;
using L = long double;
using Outcome = oUnwrapState::Outcome;

class IsolateProperty : public LoopTest {};

// One case of an isolation: the relation, and the assumptions of the case theories around it.
struct Case {
  std::string text;
  ObjHolder relation;
  std::vector<ObjHolder> assumptions;
};

struct Result {
  std::vector<Case> cases;
  Outcome outcome = Outcome::kCases;
  int16_t error = 0;
};

// The occurrence of name that the selection takes: the n-th in depth-first order.
Obj** Occurrence(Obj** e, Obj** decl, int32_t* n) {
  if (!e) return nullptr;
  if ((*e)->type == 'v' && VarRefDecl(e) == decl && (*n)-- == 0) return e;
  for (int32_t i = FirstSubObj(e); i < (*e)->count; ++i)
    if (Obj** hit = Occurrence(SubObj(e, i), decl, n)) return hit;
  return nullptr;
}

class Bench {
 public:
  // Declares n, the name of the arbitrary integer constants a periodic inverse adds.
  explicit Bench(Obj** theory) : theory_(theory), eval_(theory) {
    InsertObj(theory, (*theory)->count, NewTestDeclaration("n", 2, 0));
    Compile(theory);
  }

  // Isolates occurrence `which` of `name` in text (with `second` also selected: a quadratic
  // pair), automatic casing on unless casing is 0.
  Result Isolate(const std::string& text, const char* name = "x", int32_t which = 0, int32_t second = -1,
                 bool isolate = true, uint8_t casing = 1) {
    Result run;
    int32_t before = (*theory_)->count;
    Obj** s = NewAssum(Read(text));
    AppendProp(s, theory_);
    Obj** decl = NameLookup(theory_, name);
    int32_t n = which;
    Obj** part = Occurrence(SubObj(s, 0), decl, &n);
    int32_t m = second;
    Obj** other = second >= 0 ? Occurrence(SubObj(s, 0), decl, &m) : nullptr;
    oUnwrapState st;
    st.autoCasing = casing;
    SetTheory(theory_);
    run.error = oCatchError([&] {
      Obj** p = CheckWrap(st, part, other);
      EssentialUnWrap(st, p, isolate);
    });
    if (run.error) oDropError();
    if (!run.error) run.error = st.error;
    run.outcome = st.outcome;
    for (const auto& c : st.frontier) {
      Case k;
      Obj** rel = c.relation;
      if (AutoSimplifyMode) rel = SimplifyCaseRelation(DupObj(rel));
      else rel = DupObj(rel);
      k.relation.reset(rel);
      k.text = ShowExpr(rel);
      // The assumptions that open each case theory around the case, outermost first.
      std::vector<std::vector<Obj**>> levels;
      for (Obj** child = GetObjProp(c.relation); (*child)->parent && (*child)->parent != theory_;
           child = (*child)->parent) {
        Obj** t = (*child)->parent;
        std::vector<Obj**> here;
        for (int32_t i = FirstProp(t); i < (*child)->index; ++i)
          if (Obj** a = SubObj(t, i); a && (*a)->type == 'A') here.push_back(SubObj(a, 0));
        levels.insert(levels.begin(), here);
      }
      for (const auto& here : levels)
        for (Obj** a : here) k.assumptions.emplace_back(DupObj(a));
      run.cases.push_back(std::move(k));
    }
    SetTheory(nullptr);
    DeleteObj(theory_, before, (*theory_)->count);
    return run;
  }

  Obj** Read(const std::string& text) { return ReadExpr(text, {.encodeNumbers = true, .theory = theory_}); }

  // The value of e at the point (x y z a b), with every arbitrary integer constant set to k.
  property::Value Value(Obj** e, const std::vector<L>& point, int32_t k = 1) {
    ObjHolder copy(DupObj(e));
    ReplaceConstants(copy.get(), k);
    return eval_.Eval(copy.get(), point.data());
  }

  // Whether a relation (or a product of relations) holds; false when it has no value.
  bool Holds(Obj** rel, const std::vector<L>& point, L tolerance = 1e-9L) {
    uint8_t t = (*rel)->type;
    if (t == '*') {
      for (int32_t i = 0; i < (*rel)->count; ++i)
        if (!Holds(SubObj(rel, i), point, tolerance)) return false;
      return true;
    }
    property::Value a = Value(SubObj(rel, 0), point), b = Value(SubObj(rel, 1), point);
    if (!a.ok || !b.ok) return false;
    L scale = std::max<L>({1, a.size, b.size});
    Cx d = a.v - b.v;
    bool equal = std::abs(d) <= tolerance * scale;
    if (t == '=') return equal;
    if (t == '\\') return !equal;
    if (std::fabs(a.v.imag()) > tolerance * scale || std::fabs(b.v.imag()) > tolerance * scale) return false;
    L x = a.v.real(), y = b.v.real();
    switch (t) {
      case '<': return x < y;
      case '>': return x > y;
      case '[': return x <= y || equal;
      case ']': return x >= y || equal;
      default: return false;
    }
  }

  static std::vector<L> RandomPoint(std::mt19937& rng) {
    std::vector<L> p;
    for (int32_t k = 0; k < property::kNameCount; ++k) {
      L v = std::uniform_real_distribution<double>(0.1, 3.0)(rng);
      p.push_back(rng() % 2 ? -v : v);
    }
    return p;
  }

 private:
  static void ReplaceConstants(Obj** e, int32_t k) {
    for (int32_t i = FirstSubObj(e); i < (*e)->count; ++i) {
      Obj** c = SubObj(e, i);
      if (!c) continue;
      // An arbitrary constant is a subscripted name n_j.
      if ((*c)->type == '_' && SubObj(c, 1) && (*SubObj(c, 1))->type == 'i' && PredefID(SubObj(c, 0)) == 0) {
        SetObj(e, i, NewInt(k));
        continue;
      }
      ReplaceConstants(c, k);
    }
  }

  Obj** theory_;
  property::Evaluator eval_;
};

// The failures, one a line.
std::string Lines(const std::vector<std::string>& failures) {
  std::string s;
  for (const auto& f : failures) s += f + "\n";
  return s;
}

// The relations each case gives, as text, with the assumptions of its case theories after
// bars; "no solution" or "every value" for the outcomes that leave the source as it was.
std::vector<std::string> Texts(const Result& r) {
  if (r.outcome == Outcome::kNoSolution) return {"no solution"};
  if (r.outcome == Outcome::kEveryValue) return {"every value"};
  std::vector<std::string> out;
  for (const Case& c : r.cases) {
    std::string line = c.text;
    for (const ObjHolder& a : c.assumptions) line += " | " + ShowExpr(a.get());
    out.push_back(line);
  }
  return out;
}

// The relations each case gives, as text, with the assumption of each case theory after a bar.
struct Shape {
  const char* source;
  std::vector<std::string> cases;
  const char* name = "x";
  uint8_t casing = 1;
};

TEST_F(IsolateProperty, CasesAndTheirAssumptions) {
  const Shape shapes[] = {
      {"2*x+3=7", {"x = 1/2*(7 - 3)"}},
      {"x^2=4", {"x = 4^(1/2)", "x = -4^(1/2)"}},
      // Without automatic casing the roots that are never real are left out, the real ones not.
      {"x^2=4", {"x = 4^(1/2)", "x = -4^(1/2)"}, "x", 0},
      {"x^3=8", {"x = 8^(1/3)"}, "x", 0},
      {"x/y<1", {"x > 1*y | y < 0", "x < 1*y | y > 0"}},
      {"x^3=8", {"x = 8^(1/3)", "x = (-1/2 + i*@%[3]/2)*8^(1/3)", "x = (-1/2 - i*@%[3]/2)*8^(1/3)"}},
      {"x^4=16", {"x = 16^(1/4)", "x = i*16^(1/4)", "x = -16^(1/4)", "x = -i*16^(1/4)"}},
      {"x^2>4", {"x > 4^(1/2)", "x < -4^(1/2)"}},
      {"x^2>=4", {"x >= 4^(1/2)", "x <= -4^(1/2)"}},
      {"x^2<4", {"(-4^(1/2) < x)*(x < 4^(1/2))"}},
      {"a*x=b", {"x = 1/a*b | a <> 0", "0 = b | a = 0"}},
      // The dividing factor: either sign, or 0 where the source says 0 < 3 whatever x is.
      {"a*x<3", {"x > 1/a*3 | a < 0", "x < 1/a*3 | a > 0", "0 < 3 | a = 0"}},
      {"2^x=8", {"x = log_2(8)"}},
      {"10^x=8", {"x = log(8)"}},
      {"e^x=8", {"x = ln(8)"}},
      {"(1/2)^x<8", {"x > log_(1/2)(8)"}},
      // Through a logarithm to a base between 0 and 1 an inequality turns round.
      {"log_(1/2)(x)<3", {"x > (1/2)^3"}},
      {"log_(1/2)(x)>=3", {"(0 < x)*(x <= (1/2)^3)"}},
      {"log_2(x)<3", {"(0 < x)*(x < 2^3)"}},
      // A negative power is never 0.
      {"x^(-1)=0", {"no solution"}},
      {"x^(-1)=y", {"x = y^(1/(-1)) | y <> 0"}},
      {"(1-\\xB9)*x<3", {"x > 1/(1 - \\xB9)*3"}},
      // Without a notebook's preferences the constants' counter stays at 100.
      {"sin(x)=y", {"x = arcsin(y) + 2*\\xB9*n_100", "x = \\xB9 - arcsin(y) + 2*\\xB9*n_100"}},
      // Squaring keeps the sign of the other side: known, it decides; unknown, it is assumed.
      {"@%[x]=-3", {"no solution"}},
      {"@%[x]=y", {"x = y^2 | y >= 0"}},
      {"@%[x+8]-2=-6", {"no solution"}},
      {"@%[x]>-2", {"x >= 0"}},
      {"@%[x]>y", {"x > y^2 | y >= 0", "x >= 0 | y < 0"}},
      {"@%[x]<3", {"(0 <= x)*(x < 3^2)"}},
      {"@%[x]<y", {"(0 <= x)*(x < y^2) | y > 0"}},
      {"x^(1/4)>-1", {"x >= 0"}},
      {"x^(1/3)<-2", {"x < (-2)^(1/(1/3))"}},
      {"x^2>-1", {"every value"}},
      {"x^2<-1", {"no solution"}},
      {"x^2>y", {"x > y^(1/2) | y >= 0", "x < -y^(1/2) | y >= 0", "x^2 > y | y < 0"}},
      {"x^2=y", {"x = y^(1/2) | y >= 0", "x = -y^(1/2) | y >= 0"}},
      {"x^(-1)<2", {"x^(-1) < 2"}},
      {"@|[x]<2", {"(-2 < x)*(x < 2)"}},
      {"@|[x]=-3", {"no solution"}},
      {"@|[x]=3", {"x = 3", "-x = 3"}},
      {"@|[x]>2", {"x > 2", "-x > 2"}},
      {"@|[x]>-1", {"every value"}},
      // Below the absolute value both bounds go on to x.
      {"@|[2*x-1]<=3", {"(1/2*(-3 + 1) <= x)*(x <= 1/2*(3 + 1))"}},
      {"@|[@%[x]-1]<2", {"(0 <= x)*(x < (2 + 1)^2)"}},
      // The inverse functions: their values are a range.
      {"arctan(x)=-2", {"no solution"}},
      {"arcsin(x)=8/5", {"no solution"}},
      {"arcsin(x)=1/2", {"x = sin(1/2)"}},
      {"arcsin(x)=y", {"x = sin(y) | -\\xB9/2 <= y | y <= \\xB9/2"}},
      {"arccos(x)=y", {"x = cos(y) | 0 <= y | y <= \\xB9"}},
      {"arctan(x)=y", {"x = tan(y) | -\\xB9/2 < y | y < \\xB9/2"}},
      {"ln(x)=y", {"x = exp(y)"}},
      {"ln(x)<y", {"(0 < x)*(x < exp(y))"}},
      {"exp(x)=-1", {"no solution"}},
      {"sin(x)=2", {"no solution"}},
      {"cos(x)>y", {"cos(x) > y"}},
      // Automatic casing off drops the exponential's periodic term 2*pi*i*n, which is never
      // real, and keeps the sine's, without which solutions would be lost.
      {"sin(x)=y", {"x = arcsin(y) + 2*\\xB9*n_100", "x = \\xB9 - arcsin(y) + 2*\\xB9*n_100"}, "x", 0},
      {"exp(x)=y", {"x = ln(y)"}, "x", 0},
      {"exp(x)>y", {"x > ln(y) | y > 0", "exp(x) > y | y <= 0"}},
      {"arcsinh(x)<y", {"x < sinh(y)"}},
      {"arccot(x)=y", {"x = cot(y) | 0 < y | y < \\xB9"}},
      {"arccosh(x)=-1", {"no solution"}},
      {"arctan(x)=\\xB9/2", {"no solution"}},
      {"x^(\\xB9)>2", {"x > 2^(1/\\xB9)"}},
      // An exponent of unknown value: x^a = 2 may have a negative root, or none; not undone.
      {"x^a=2", {"x^a = 2"}},
      // Division: the divisor is not 0, nor the numerator where R is not.
      {"a/x=b", {"x = a/b | b <> 0 | a <> 0", "a/x = b | b = 0"}},
      {"x/a=b", {"x = b*a | a <> 0"}},
      // The complex roots of an inner level never make cases; a base of known sign has one root.
      {"@%[x]^4=16", {"x = (16^(1/4))^2"}},
      {"@|[x]^3=8", {"x = 8^(1/3)", "-x = 8^(1/3)"}},
  };
  std::vector<std::vector<std::string>> got;
  int32_t rc = property::RunOnProgram([&](Obj** theory) {
    Bench bench(theory);
    AutoSimplifyMode = 0;
    for (const Shape& s : shapes) got.push_back(Texts(bench.Isolate(s.source, s.name, 0, -1, true, s.casing)));
  });
  EXPECT_EQ(rc, 0);
  ASSERT_EQ(got.size(), std::size(shapes));
  for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], shapes[i].cases) << shapes[i].source;
}

// With automatic simplification on, as a notebook has it: a square root squared is not its
// radicand where that may be negative, so no case holds where the source has no real value.
TEST_F(IsolateProperty, SimplifiedCasesKeepTheirRoots) {
  const Shape shapes[] = {
      {"@%[x]^(-2)<5", {"1/@%[x]^2 < 5"}},
      {"@%[-x/2-5]^2>-2", {"@%[-1/2*x - 5]^2 > -2"}},
      {"@%[x]^2=-4", {"no solution"}},
      {"@%[x]^2<0", {"no solution"}},
      {"x^(-1)=0", {"no solution"}},
      {"(x-2)^(-2)=0", {"no solution"}},
  };
  std::vector<std::vector<std::string>> got;
  int32_t rc = property::RunOnProgram([&](Obj** theory) {
    Bench bench(theory);
    AutoSimplifyMode = 1;
    for (const Shape& s : shapes) got.push_back(Texts(bench.Isolate(s.source, s.name, 0, -1, true, s.casing)));
  });
  EXPECT_EQ(rc, 0);
  ASSERT_EQ(got.size(), std::size(shapes));
  for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], shapes[i].cases) << shapes[i].source;
}

// What a source relation's isolation must satisfy: each case's value (or each value that
// satisfies an isolated inequality) makes the source true wherever the case's assumptions hold.
struct Check {
  const char* source;
  size_t cases;
  bool simplify = false;
  int32_t which = 0;
  int32_t second = -1;
};

TEST_F(IsolateProperty, IsolatedValuesSatisfyTheirSource) {
  const Check checks[] = {
      {"2*x+3=7", 1},           {"x^2=4", 2},          {"x^3=8", 3},          {"x^4=16", 4},
      {"a*x+b=y", 2},           {"(x+a)/b=y", 1},      {"x/y<1", 2},          {"x^2>4", 2},
      {"x^2>=4", 2},            {"x^2<4", 1},          {"(1-\\xB9)*x<3", 1},     {"a*x>b", 3},
      {"-x+a<=y", 1},           {"x^3<8", 1},          {"sin(x)=y", 2},       {"2^x=a", 1},
      {"e^(x+a)=y", 1},         {"@%[x]+a=b", 1},      {"(x-a)^2=b", 2},      {"cos(x)=y", 2},
      {"x^2+3*x+2=0", 2, true, 0, 1},                  {"a*x^2+b*x+y=0", 3, true, 0, 1},
      {"arcsin(x)=y", 1},       {"arctan(x)=y", 1},    {"@|[x-a]=y", 2},      {"@|[x]<y", 1},
  };
  std::vector<std::string> failures;
  size_t done = 0;
  int32_t rc = property::RunOnProgram([&](Obj** theory) {
    Bench bench(theory);
    std::mt19937 rng(20261214);
    ObjHolder x(bench.Read("x"));
    for (const Check& c : checks) {
      AutoSimplifyMode = c.simplify ? 1 : 0;
      Result run = bench.Isolate(c.source, "x", c.which, c.second);
      ObjHolder source(bench.Read(c.source));
      ++done;
      if (run.error || run.cases.size() != c.cases) {
        failures.push_back(std::string(c.source) + ": " + std::to_string(run.cases.size()) + " cases, error " +
                           std::to_string(run.error));
        continue;
      }
      for (const Case& k : run.cases) {
        Obj** rel = k.relation.get();
        bool twoSided = (*rel)->type == '*';
        Obj** left = twoSided ? nullptr : SubObj(rel, 0);
        bool isolated = twoSided || Equivalent(left, x.get());
        if (!isolated) continue;  // the branch where a factor vanished: no value of x to check
        int32_t tried = 0, held = 0;
        for (int32_t trial = 0; trial < 400 && held < 12; ++trial) {
          std::vector<L> point = Bench::RandomPoint(rng);
          bool assumed = true;
          for (const ObjHolder& a : k.assumptions) assumed = assumed && bench.Holds(a.get(), point);
          if (!assumed) continue;
          ++tried;
          if (!twoSided && (*rel)->type == '=') {
            ObjHolder right(DupObj(SubObj(rel, 1)));
            for (int32_t n = -1; n <= 1; ++n) {
              property::Value v = bench.Value(right.get(), point, n);
              if (!v.ok || !std::isfinite(static_cast<double>(std::abs(v.v)))) continue;
              ObjHolder put(SubstAll(DupObj(source.get()), x.get(), right.get()));
              // The arbitrary constant gets the same value in both evaluations.
              if (!bench.Holds(put.get(), point) && bench.Value(SubObj(put.get(), 0), point, n).ok) {
                ObjHolder again(SubstAll(DupObj(source.get()), x.get(), right.get()));
                property::Value a = bench.Value(SubObj(again.get(), 0), point, n);
                property::Value b = bench.Value(SubObj(again.get(), 1), point, n);
                if (std::abs(a.v - b.v) > 1e-9L * std::max<L>({1, a.size, b.size}))
                  failures.push_back(std::string(c.source) + ": " + k.text + " fails at a=" +
                                     std::to_string(static_cast<double>(point[3])) + " y=" +
                                     std::to_string(static_cast<double>(point[1])));
              }
              ++held;
            }
            continue;
          }
          // An inequality: values of x on either side of the bound that satisfy the isolated
          // relation satisfy the source.
          for (int32_t t = 0; t < 8; ++t) {
            point[0] = std::uniform_real_distribution<double>(-6, 6)(rng);
            if (!bench.Holds(rel, point, 0)) continue;
            ++held;
            if (!bench.Holds(source.get(), point, 0))
              failures.push_back(std::string(c.source) + ": " + k.text + " holds at x=" +
                                 std::to_string(static_cast<double>(point[0])) + " but the source does not");
          }
        }
        if (held == 0) failures.push_back(std::string(c.source) + ": " + k.text + " never checked (" +
                                          std::to_string(tried) + " points met the assumptions)");
      }
    }
  });
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(done, std::size(checks));
  EXPECT_TRUE(failures.empty()) << Lines(failures);
}

// The cases of an equation together give all its roots.
TEST_F(IsolateProperty, TheCasesGiveEveryRoot) {
  struct Roots {
    const char* source;
    std::vector<Cx> roots;
    int32_t second = -1;
  };
  const L h = std::sqrt(3.0L);
  const Roots table[] = {
      {"x^2=4", {2, -2}},
      {"x^2+3*x+2=0", {-1, -2}, 1},
      {"x^3=8", {2, Cx(-1, h), Cx(-1, -h)}},
      {"x^4=16", {2, Cx(0, 2), -2, Cx(0, -2)}},
  };
  std::vector<std::string> failures;
  size_t done = 0;
  int32_t rc = property::RunOnProgram([&](Obj** theory) {
    Bench bench(theory);
    std::vector<L> point(property::kNameCount, 1);
    for (const Roots& r : table) {
      AutoSimplifyMode = r.second >= 0 ? 1 : 0;
      Result run = bench.Isolate(r.source, "x", 0, r.second);
      std::vector<Cx> got;
      for (const Case& k : run.cases) got.push_back(bench.Value(SubObj(k.relation.get(), 1), point).v);
      bool same = got.size() == r.roots.size();
      for (const Cx& want : r.roots) {
        bool met = false;
        for (const Cx& g : got) met = met || std::abs(g - want) < 1e-9L;
        same = same && met;
      }
      if (!same) failures.push_back(r.source);
      ++done;
    }
  });
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(done, std::size(table));
  EXPECT_TRUE(failures.empty()) << failures.size() << " wrong, first " << (failures.empty() ? "" : failures[0]);
}

// Move Over: wherever the source holds (and the case's assumptions), each relation it gives holds
// too. Equations are made true by choosing y, which only their right side holds; inequalities
// keep the random points that satisfy them.
TEST_F(IsolateProperty, MovedOverRelationsHoldWhereTheirSourceHolds) {
  struct Move {
    const char* source;
    const char* name;  // the part moved: this name's first occurrence
    size_t cases;
  };
  const Move moves[] = {
      {"a+x=y", "a", 1},       {"x+a=y", "x", 1},     {"a*x=y", "a", 2},     {"x-a=y", "a", 1},
      {"a*x/b=y", "b", 1},     {"-(a*x)=y", "a", 2},  {"b/(a*x)=y", "a", 1}, {"(x+b)*a=y", "b", 2},
      {"x^2+a=y", "a", 1},     {"a+x<y", "a", 1},     {"a*x<y", "a", 3},     {"x-b>=y", "b", 1},
  };
  std::vector<std::string> failures;
  size_t done = 0;
  int32_t rc = property::RunOnProgram([&](Obj** theory) {
    Bench bench(theory);
    std::mt19937 rng(20261215);
    AutoSimplifyMode = 0;
    for (const Move& m : moves) {
      Result run = bench.Isolate(m.source, m.name, 0, -1, false);
      ObjHolder source(bench.Read(m.source));
      ++done;
      if (run.error || run.cases.size() != m.cases) {
        failures.push_back(std::string(m.source) + " moving " + m.name + ": " + std::to_string(run.cases.size()) +
                           " cases, error " + std::to_string(run.error));
        continue;
      }
      const bool equation = (*source.get())->type == '=';
      for (const Case& k : run.cases) {
        int32_t held = 0;
        for (int32_t trial = 0; trial < 400 && held < 12; ++trial) {
          std::vector<L> point = Bench::RandomPoint(rng);
          if (equation) {
            property::Value left = bench.Value(SubObj(source.get(), 0), point);
            if (!left.ok || std::fabs(left.v.imag()) > 1e-12L) continue;
            point[1] = left.v.real();
          }
          if (!bench.Holds(source.get(), point, 0)) continue;
          bool assumed = true;
          for (const ObjHolder& a : k.assumptions) assumed = assumed && bench.Holds(a.get(), point);
          if (!assumed) continue;
          ++held;
          if (!bench.Holds(k.relation.get(), point))
            failures.push_back(std::string(m.source) + " moving " + m.name + ": " + k.text + " fails at x=" +
                               std::to_string(static_cast<double>(point[0])) + " a=" +
                               std::to_string(static_cast<double>(point[3])) + " b=" +
                               std::to_string(static_cast<double>(point[4])));
        }
        // A case assuming a factor is 0 holds at no random point; every other case must be tried.
        bool degenerate = false;
        for (const ObjHolder& a : k.assumptions) degenerate = degenerate || (*a.get())->type == '=';
        if (held == 0 && !degenerate) failures.push_back(std::string(m.source) + ": " + k.text + " never checked");
      }
    }
  });
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(done, std::size(moves));
  EXPECT_TRUE(failures.empty()) << Lines(failures);
}


// ---- random sources ------------------------------------------------------------------------------

// One layer of a random left side, around the part u below it.
struct Layer {
  enum Kind : uint8_t { kSqrt, kRootPower, kRoot, kPower, kFraction, kAbs, kNeg, kLinear, kLog, kExp } kind = kNeg;
  int32_t p = 1, q = 1;  // a power's exponent p/q; a root's index q; a logarithm's or exponential's base p/q
  int32_t c = 1, d = 0;  // a linear layer c*u + d
};

// A relation L(x) r R: L is layers around the inner part k*x + m; k, m and R numbers or names.
struct Source {
  std::string k = "1", m = "0", relation = "=", other = "0";
  std::vector<Layer> layers;  // innermost first

  std::string Text() const {
    std::string u = k == "1" ? "x" : k + "*x";
    if (m != "0") u += (m[0] == '-' ? "" : "+") + m;
    for (const Layer& l : layers) {
      const std::string q = std::to_string(l.q), p = std::to_string(l.p);
      switch (l.kind) {
        case Layer::kSqrt: u = "@%[" + u + "]"; break;
        case Layer::kRootPower: u = "(" + u + ")^(1/" + q + ")"; break;
        case Layer::kRoot: u = "@$[" + u + ", " + q + "]"; break;
        case Layer::kPower: u = "(" + u + ")^(" + p + ")"; break;
        case Layer::kFraction: u = "(" + u + ")^(" + p + "/" + q + ")"; break;
        case Layer::kAbs: u = "@|[" + u + "]"; break;
        case Layer::kNeg: u = "-(" + u + ")"; break;
        case Layer::kLinear:
          u = std::to_string(l.c) + "*(" + u + ")" + (l.d < 0 ? "" : "+") + std::to_string(l.d);
          break;
        case Layer::kLog: u = "log_" + (l.q == 1 ? p : "(" + p + "/" + q + ")") + "(" + u + ")"; break;
        case Layer::kExp: u = (l.q == 1 ? p : "(" + p + "/" + q + ")") + "^(" + u + ")"; break;
      }
    }
    return u + relation + other;
  }
};

Source RandomSource(std::mt19937& rng) {
  auto pick = [&](int32_t n) { return static_cast<int32_t>(rng() % static_cast<uint32_t>(n)); };
  Source s;
  static const char* const kInnerK[] = {"1", "1", "2", "-3", "1/2", "-1", "a"};
  static const char* const kInnerM[] = {"0", "0", "1", "-2", "5", "-1/3", "b"};
  s.k = kInnerK[pick(7)];
  s.m = kInnerM[pick(7)];
  int32_t depth = 1 + pick(3);
  for (int32_t i = 0; i < depth; ++i) {
    Layer l;
    // A logarithm or an exponential (9, 10) only outermost: its bound is then the other side
    // itself, and an exponential of a power would leave the range of the evaluator.
    int32_t choice = pick(11);
    if (choice >= 9 && i + 1 < depth) choice = 8;
    switch (choice) {
      case 0: l.kind = Layer::kSqrt; break;
      case 1: l.kind = Layer::kRootPower; l.q = 2 + pick(4); break;
      case 2: l.kind = Layer::kRoot; l.q = 2 + pick(3); break;
      case 3: case 4: {
        static const int32_t kExp[] = {2, 3, 4, 5, 2, -1, -2};
        l.kind = Layer::kPower;
        l.p = kExp[pick(7)];
        break;
      }
      case 5: {
        static const int32_t kFrac[][2] = {{2, 3}, {3, 2}, {-1, 2}, {3, 5}, {4, 3}};
        l.kind = Layer::kFraction;
        int32_t f = pick(5);
        l.p = kFrac[f][0];
        l.q = kFrac[f][1];
        break;
      }
      case 6: l.kind = Layer::kAbs; break;
      case 7: l.kind = Layer::kNeg; break;
      case 9:
      case 10: {
        // Bases on both sides of 1: through a base between 0 and 1 an inequality turns round.
        static const int32_t kBase[][2] = {{2, 1}, {1, 2}, {10, 1}, {1, 3}, {3, 2}, {2, 3}};
        bool powers = false;
        for (const Layer& below : s.layers) powers = powers || below.kind == Layer::kPower || below.kind == Layer::kFraction;
        l.kind = pick(2) || powers ? Layer::kLog : Layer::kExp;
        int32_t b = pick(6);
        l.p = kBase[b][0];
        l.q = kBase[b][1];
        break;
      }
      default:
        l.kind = Layer::kLinear;
        l.c = (pick(2) ? 1 : -1) * (1 + pick(3));
        l.d = pick(9) - 4;
        break;
    }
    s.layers.push_back(l);
  }
  static const char* const kRelations[] = {"=", "=", "<", ">", "<=", ">="};
  s.relation = kRelations[pick(6)];
  static const char* const kOther[] = {"0", "1", "-1", "3", "-2", "5/2", "-7/3", "9", "y", "y", "-y", "y-2", "a"};
  s.other = kOther[pick(13)];
  return s;
}

// The values u below a layer may take for the layer to have the value t (the real ones).
std::vector<L> Preimages(const Layer& l, L t) {
  std::vector<L> out;
  auto evenRoot = [&](L e) {  // u^e = t with u >= 0
    if (t > 0 || (t == 0 && e > 0)) out.push_back(std::pow(t, 1 / e));
  };
  switch (l.kind) {
    case Layer::kSqrt: evenRoot(0.5L); break;
    case Layer::kRootPower:
    case Layer::kRoot:
      if (l.q % 2 == 0) evenRoot(1.0L / l.q);
      else out.push_back(std::copysign(std::pow(std::fabs(t), static_cast<L>(l.q)), t));
      break;
    case Layer::kPower:
    case Layer::kFraction: {
      L e = static_cast<L>(l.p) / l.q;
      if (l.q % 2 == 0) {
        evenRoot(e);
      } else if (l.p % 2 == 0) {
        if (t > 0 || (t == 0 && e > 0)) {
          L r = std::pow(t, 1 / e);
          out.push_back(r);
          out.push_back(-r);
        }
      } else if (t != 0 || e > 0) {
        out.push_back(std::copysign(std::pow(std::fabs(t), 1 / e), t));
      }
      break;
    }
    case Layer::kAbs:
      if (t >= 0) {
        out.push_back(t);
        out.push_back(-t);
      }
      break;
    case Layer::kNeg: out.push_back(-t); break;
    case Layer::kLinear: out.push_back((t - l.d) / l.c); break;
    case Layer::kLog: out.push_back(std::pow(static_cast<L>(l.p) / l.q, t)); break;
    case Layer::kExp:
      if (t > 0) out.push_back(std::log(t) / std::log(static_cast<L>(l.p) / l.q));
      break;
  }
  return out;
}

// The values of x where the left side reaches the other side's value, where any layer's part
// is 0 (kinks, ends of domains) and where an outer layer reaches 0: the places where the truth
// of the source or of a case may change.
std::vector<L> CriticalPoints(const Source& s, L other, bool hasOther, L k, L m) {
  std::vector<L> targets{0};
  if (hasOther) targets.push_back(other);
  for (size_t i = s.layers.size(); i-- > 0;) {
    std::vector<L> below{0};
    for (L t : targets)
      for (L u : Preimages(s.layers[i], t))
        if (std::isfinite(u) && std::fabs(u) < 1e6) below.push_back(u);
    targets = below;
  }
  std::vector<L> xs;
  if (k == 0) return xs;
  for (L t : targets) xs.push_back((t - m) / k);
  return xs;
}

// The real value of an expression as an interval that holds it despite rounding, or that it
// has none; kMaybe where rounding cannot tell (a square root of [-1e-19, 1e-19]).
struct Interval {
  enum State : uint8_t { kValue, kNone, kMaybe } state = kValue;
  L lo = 0, hi = 0;
  bool known = true;   // false: a kind this evaluator does not read
  bool exact = false;  // one value, computed without rounding (1 - 1 is 0, not 0 give or take)
};

class Intervals {
 public:
  explicit Intervals(Obj** theory) {
    for (int32_t k = 0; k < property::kNameCount; ++k) {
      ObjHolder ref(ReadExpr(property::kNames[k], {.theory = theory}));
      decls_[k] = (*ref.get())->type == 'v' ? VarRefDecl(ref.get()) : nullptr;
    }
  }

  Interval Eval(Obj** e, const L* point) const {
    Interval out;
    if (!e) return None();
    switch ((*e)->type) {
      case 'i': return Point(IntValue(e), false);
      case 'r': return Point(RealValue(e), true);
      case 'n': return Point(NumToReal(e), true);
      case '(': return Eval(SubObj(e, 0), point);
      case 'v':
        switch (PredefID(e)) {
          case 0:
            // x is a point computed to lie on a root or a boundary: it stands for the values
            // within a few units in its last place, so that a relation holding there is found to
            // hold. The other names are exact.
            if (VarRefDecl(e) == decls_[0]) {
              Interval v = Point(point[0], false);
              const L r = 1e-15L * std::max<L>(1, std::fabs(point[0]));
              v.lo -= r;
              v.hi += r;
              v.exact = false;
              return v;
            }
            for (int32_t k = 1; k < property::kNameCount; ++k)
              if (VarRefDecl(e) == decls_[k]) return Point(point[k], false);
            return Unknown();
          case kPredefPi: return Point(std::numbers::pi_v<L>, true);
          case kPredefE: return Point(std::numbers::e_v<L>, true);
          default: return None();  // i, infinity: no real value
        }
      case '+': {
        out = Point(0, false);
        for (int32_t i = 0; i < (*e)->count; ++i) {
          Interval c = Eval(SubObj(e, i), point);
          if (Stop(c, &out)) return out;
          if (out.exact && c.exact) {
            // The rounding error of the sum, exactly (two-sum): none, and the sum is exact.
            const L sum = out.lo + c.lo, back = sum - out.lo;
            out.exact = (out.lo - (sum - back)) + (c.lo - back) == 0;
            out.lo = out.hi = sum;
            continue;
          }
          out.exact = false;
          out.lo += c.lo;
          out.hi += c.hi;
        }
        return out.exact ? out : Widen(out);
      }
      case '-': {
        if ((*e)->count != 1) return Unknown();
        Interval c = Eval(SubObj(e, 0), point);
        if (Stop(c, &out)) return out;
        return Keep(c, -c.hi, -c.lo, false);
      }
      case '*': {
        out = Point(1, false);
        for (int32_t i = 0; i < (*e)->count; ++i) {
          Interval c = Eval(SubObj(e, i), point);
          if (Stop(c, &out)) return out;
          out = Times(out, c);
        }
        return out;
      }
      case '/': {
        Interval a = Eval(SubObj(e, 0), point), b = Eval(SubObj(e, 1), point);
        if (Stop(a, &out) || Stop(b, &out)) return out;
        if (b.lo == 0 && b.hi == 0) return None();
        if (b.lo <= 0 && b.hi >= 0) return Maybe();
        if (a.exact && b.exact && std::fmal(a.lo / b.lo, b.lo, -a.lo) == 0) return Point(a.lo / b.lo, false);
        return Times(a, Keep(b, 1 / b.hi, 1 / b.lo));
      }
      case '^': {
        Interval b = Eval(SubObj(e, 0), point);
        if (Stop(b, &out)) return out;
        int64_t p = 0, q = 1;
        if (Ratio(SubObj(e, 1), &p, &q)) return Power(b, p, q);
        Interval x = Eval(SubObj(e, 1), point);
        if (Stop(x, &out)) return out;
        return PowerReal(b, x);
      }
      case '%': {
        Interval b = Eval(SubObj(e, 0), point);
        if (Stop(b, &out)) return out;
        return Power(b, 1, 2);
      }
      case '$': {
        Interval b = Eval(SubObj(e, 0), point);
        if (Stop(b, &out)) return out;
        int64_t p = 0, q = 1;
        if (!Ratio(SubObj(e, 1), &p, &q) || p == 0) return Unknown();
        return Power(b, q, p);
      }
      case '|': {
        Interval c = Eval(SubObj(e, 0), point);
        if (Stop(c, &out)) return out;
        if (c.lo >= 0) return c;
        if (c.hi <= 0) return Keep(c, -c.hi, -c.lo, false);
        return Keep(c, 0, std::max(-c.lo, c.hi), false);
      }
      case ';': return Call(e, point);
      default: return Unknown();
    }
  }

 private:
  static Interval Point(L v, bool rounded) {
    Interval out;
    out.lo = out.hi = v;
    out.exact = !rounded;
    return rounded ? Widen(out) : out;
  }
  static Interval None() {
    Interval out;
    out.state = Interval::kNone;
    return out;
  }
  static Interval Maybe() {
    Interval out;
    out.state = Interval::kMaybe;
    return out;
  }
  static Interval Unknown() {
    Interval out = Maybe();
    out.known = false;
    return out;
  }
  // Passes on a part without value (or of unknown kind) as the whole's.
  static bool Stop(const Interval& c, Interval* out) {
    if (c.state == Interval::kValue && c.known) return false;
    *out = c;
    return true;
  }
  // Every operation rounds: its interval grows by a few units of the last place of its ends (a
  // result that is exactly 0 is exact).
  static Interval Widen(Interval v) {
    const L u = 1e-18L;
    v.lo -= std::fabs(v.lo) * u;
    v.hi += std::fabs(v.hi) * u;
    v.exact = false;
    return v;
  }
  static Interval Keep(const Interval& like, L lo, L hi, bool rounded = true) {
    Interval out = like;
    out.lo = lo;
    out.hi = hi;
    return rounded ? Widen(out) : out;
  }
  static Interval Times(const Interval& a, const Interval& b) {
    if (a.exact && b.exact && std::fmal(a.lo, b.lo, -(a.lo * b.lo)) == 0) return Point(a.lo * b.lo, false);
    L c[] = {a.lo * b.lo, a.lo * b.hi, a.hi * b.lo, a.hi * b.hi};
    return Keep(a, *std::min_element(c, c + 4), *std::max_element(c, c + 4));
  }
  // The exponent as an exact fraction when the tree writes one.
  static bool Ratio(Obj** e, int64_t* p, int64_t* q) {
    if (!e) return false;
    switch ((*e)->type) {
      case 'i': *p = IntValue(e); *q = 1; return true;
      case '(': return Ratio(SubObj(e, 0), p, q);
      case '-':
        if ((*e)->count != 1 || !Ratio(SubObj(e, 0), p, q)) return false;
        *p = -*p;
        return true;
      case '/': {
        int64_t a, b, c, d;
        if (!Ratio(SubObj(e, 0), &a, &b) || !Ratio(SubObj(e, 1), &c, &d) || c == 0) return false;
        *p = a * d;
        *q = b * c;
        if (*q < 0) {
          *p = -*p;
          *q = -*q;
        }
        int64_t g = std::gcd(*p < 0 ? -*p : *p, *q);
        if (g > 1) {
          *p /= g;
          *q /= g;
        }
        return true;
      }
      default: return false;
    }
  }
  // t^(p/q) over the reals: for odd q also of negative t (odd p keeping the sign).
  static L RealPower(L t, int64_t p, int64_t q) {
    L m = std::pow(std::fabs(t), static_cast<L>(p) / static_cast<L>(q));
    return t < 0 && p % 2 != 0 ? -m : m;
  }
  static Interval Power(Interval b, int64_t p, int64_t q) {
    Interval out = b;
    if (p == 0) return b.lo <= 0 && b.hi >= 0 ? Maybe() : Point(1, false);
    if (q % 2 == 0) {
      if (b.hi < 0) return None();
      if (b.lo < 0) {
        b.lo = 0;
        out.state = Interval::kMaybe;
      }
    }
    if (p < 0 && b.lo <= 0 && b.hi >= 0) return b.lo == 0 && b.hi == 0 ? None() : Maybe();
    // A whole power of an exact integer is exact, and every power of exactly 1 or 0.
    out.exact = false;
    if (b.exact && b.lo == 1) return Point(1, false);
    if (b.exact && b.lo == 0 && p > 0) return Point(0, false);
    if (b.exact && q == 1 && p > 0 && b.lo == std::nearbyint(b.lo)) {
      L r = std::pow(b.lo, static_cast<L>(p));
      if (std::fabs(r) < 1e18L) return Point(r, false);
    }
    // Monotone on each side of 0: the ends, and 0 itself when inside.
    std::vector<L> v{RealPower(b.lo, p, q), RealPower(b.hi, p, q)};
    if (b.lo < 0 && b.hi > 0) v.push_back(0);
    const L u = 1e-17L;
    out.lo = *std::min_element(v.begin(), v.end());
    out.hi = *std::max_element(v.begin(), v.end());
    out.lo -= std::fabs(out.lo) * u;
    out.hi += std::fabs(out.hi) * u;
    return out;
  }
  // ln, exp, log and log to a constant base: each monotone, a logarithm only of a positive part.
  Interval Call(Obj** e, const L* point) const {
    Interval out;
    Obj** f = SubObj(e, 0);
    Interval u = Eval(SubObj(e, 1), point);
    if (Stop(u, &out)) return out;
    L base = 0;
    switch (f && (*f)->type == '_' ? PredefID(SubObj(f, 0)) : PredefID(f)) {
      case kPredefExp: return Ranged(u, std::exp(u.lo), std::exp(u.hi));
      case kPredefLn: base = std::numbers::e_v<L>; break;
      case kPredefLog10: base = 10; break;
      default: return Unknown();
    }
    if ((*f)->type == '_') {
      Interval b = Eval(SubObj(f, 1), point);
      if (Stop(b, &out)) return out;
      base = (b.lo + b.hi) / 2;
      if (b.hi - b.lo > 1e-15L * base || b.lo <= 0 || b.lo == 1) return Unknown();
    }
    if (u.hi <= 0) return None();
    if (u.lo <= 0) return Maybe();
    L a = std::log(u.lo) / std::log(base), z = std::log(u.hi) / std::log(base);
    return Keep(u, std::min(a, z), std::max(a, z));
  }
  static Interval PowerReal(const Interval& b, const Interval& x) {
    if (b.lo <= 0) return b.hi < 0 ? None() : Maybe();
    std::vector<L> v{std::pow(b.lo, x.lo), std::pow(b.lo, x.hi), std::pow(b.hi, x.lo), std::pow(b.hi, x.hi)};
    return Ranged(b, *std::min_element(v.begin(), v.end()), *std::max_element(v.begin(), v.end()));
  }
  // A positive result from lo to hi; unsure where it overflowed or underflowed (10^(-20000) is
  // not 0, and 2 + 10^(-20000) is not 2).
  static Interval Ranged(const Interval& like, L lo, L hi) {
    if (!std::isnormal(lo) || !std::isnormal(hi)) return Maybe();
    return Keep(like, lo, hi);
  }

  Obj** decls_[property::kNameCount] = {};
};

enum class Truth : uint8_t { kFalse, kTrue, kUnsure };
Truth And(Truth a, Truth b) {
  if (a == Truth::kFalse || b == Truth::kFalse) return Truth::kFalse;
  return a == Truth::kUnsure || b == Truth::kUnsure ? Truth::kUnsure : Truth::kTrue;
}
Truth Or(Truth a, Truth b) {
  if (a == Truth::kTrue || b == Truth::kTrue) return Truth::kTrue;
  return a == Truth::kUnsure || b == Truth::kUnsure ? Truth::kUnsure : Truth::kFalse;
}

// Whether a relation (or a product of relations) holds over the reals: false where a side has
// no real value; unsure where rounding could decide either way. unknown is set for a kind the
// intervals do not read.
Truth RelationTruth(const Intervals& iv, Obj** rel, const L* point, bool* unknown) {
  uint8_t t = (*rel)->type;
  if (t == '*') {
    Truth all = Truth::kTrue;
    for (int32_t i = 0; i < (*rel)->count; ++i) all = And(all, RelationTruth(iv, SubObj(rel, i), point, unknown));
    return all;
  }
  Interval a = iv.Eval(SubObj(rel, 0), point), b = iv.Eval(SubObj(rel, 1), point);
  if (!a.known || !b.known) *unknown = true;
  if (a.state == Interval::kNone || b.state == Interval::kNone) return Truth::kFalse;
  if (a.state == Interval::kMaybe || b.state == Interval::kMaybe) return Truth::kUnsure;
  // Equal where the intervals meet: x stands for a neighbourhood in which the root lies.
  const bool apart = a.hi < b.lo || b.hi < a.lo;
  switch (t) {
    case '=': return apart ? Truth::kFalse : Truth::kTrue;
    case '\\': return apart ? Truth::kTrue : Truth::kFalse;
    case '<': return a.hi < b.lo ? Truth::kTrue : a.lo >= b.hi ? Truth::kFalse : Truth::kUnsure;
    case '>': return a.lo > b.hi ? Truth::kTrue : a.hi <= b.lo ? Truth::kFalse : Truth::kUnsure;
    case '[': return a.hi <= b.lo ? Truth::kTrue : a.lo > b.hi ? Truth::kFalse : Truth::kUnsure;
    case ']': return a.lo >= b.hi ? Truth::kTrue : a.hi < b.lo ? Truth::kFalse : Truth::kUnsure;
    default: *unknown = true; return Truth::kUnsure;
  }
}

bool HasName(Obj** e) {
  if (!e) return false;
  if ((*e)->type == 'v' && PredefID(e) == 0) return true;
  for (int32_t i = FirstSubObj(e); i < (*e)->count; ++i)
    if (HasName(SubObj(e, i))) return true;
  return false;
}
bool HasImaginaryUnit(Obj** e) {
  if (!e) return false;
  if ((*e)->type == 'v' && PredefID(e) == kPredefI) return true;
  for (int32_t i = FirstSubObj(e); i < (*e)->count; ++i)
    if (HasImaginaryUnit(SubObj(e, i))) return true;
  return false;
}
// An order relation (< > <= >=) with a bound that is not real whatever the names are: the
// imaginary unit in it, or a constant off the real line.
bool ComplexBound(Bench& bench, Obj** rel) {
  uint8_t t = (*rel)->type;
  if (t == '*') {
    for (int32_t i = 0; i < (*rel)->count; ++i)
      if (ComplexBound(bench, SubObj(rel, i))) return true;
    return false;
  }
  if (t != '<' && t != '>' && t != '[' && t != ']') return false;
  for (int32_t side = 0; side < 2; ++side) {
    Obj** e = SubObj(rel, side);
    if (HasImaginaryUnit(e)) return true;
    std::vector<L> zero(property::kNameCount, 0);
    property::Value v = bench.Value(e, zero);
    if (!HasName(e) && v.ok && std::fabs(v.v.imag()) > 1e-12L * std::max<L>(1, std::abs(v.v))) return true;
  }
  return false;
}

// Whether the part x stands alone on one side of every relation of the case.
bool Isolated(Obj** rel, Obj** x) {
  if ((*rel)->type == '*') {
    for (int32_t i = 0; i < (*rel)->count; ++i)
      if (!Isolated(SubObj(rel, i), x)) return false;
    return true;
  }
  return Equivalent(SubObj(rel, 0), x) || Equivalent(SubObj(rel, 1), x);
}

int32_t EnvCount(const char* name, int32_t fallback) {
  const char* v = std::getenv(name);
  int32_t n = v ? std::atoi(v) : 0;
  return n > 0 ? n : fallback;
}

// Random sources: at 200 real points or more each (the names a, b and y of either sign, x also
// where the truth may change and outside the domain), the source holds exactly where one of its
// cases holds, and no case bounds x by a number that is not real; with automatic
// simplification off and on. QUANTORA_ISOLATE_SOURCES sets
// the number of sources (2000 by default), QUANTORA_ISOLATE_SEED the first seed.
TEST_F(IsolateProperty, RandomSourcesHoldExactlyWhereTheirCasesHold) {
  const int32_t sources = EnvCount("QUANTORA_ISOLATE_SOURCES", 2000);
  constexpr int32_t kPointsEach = 200;
  std::vector<std::string> failures;
  int64_t checked = 0, unsure = 0, mismatches = 0;
  int32_t done = 0, isolated = 0, noSolution = 0, everyValue = 0, tooMany = 0;
  bool unknown = false;
  int32_t rc = property::RunOnProgram([&](Obj** theory) {
    Bench bench(theory);
    Intervals iv(theory);
    ObjHolder x(bench.Read("x"));
    std::mt19937 rng(static_cast<uint32_t>(EnvCount("QUANTORA_ISOLATE_SEED", 20270611)));
    Source src;
    for (int32_t n = 0; n < 2 * sources; ++n) {
      // Each source twice: the cases as the unwrapping leaves them, then as a notebook with its
      // default settings shows them (automatic simplification on).
      AutoSimplifyMode = static_cast<uint8_t>(n % 2);
      if (n % 2 == 0) src = RandomSource(rng);
      const std::string text = src.Text();
      const std::string label = text + (AutoSimplifyMode ? " (simplified)" : "");
      Result run = bench.Isolate(text);
      ObjHolder source(bench.Read(text));
      ObjHolder k(bench.Read(src.k)), m(bench.Read(src.m)), other(bench.Read(src.other));
      ++done;
      // Too many cases: the relation stays where the splitting stopped, which must hold as well.
      tooMany += run.error == kErrTooManyCases;
      if (run.error && run.error != kErrTooManyCases) {
        failures.push_back(label + ": error " + std::to_string(run.error));
        continue;
      }
      noSolution += run.outcome == Outcome::kNoSolution;
      everyValue += run.outcome == Outcome::kEveryValue;
      bool all = run.outcome == Outcome::kCases;
      for (const Case& c : run.cases) {
        all = all && Isolated(c.relation.get(), x.get());
        bool complex = ComplexBound(bench, c.relation.get());
        for (const ObjHolder& a : c.assumptions) complex = complex || ComplexBound(bench, a.get());
        if (complex) failures.push_back(label + ": a bound that is not real in " + c.text);
      }
      isolated += all;
      // Where the cases together say the source holds.
      auto cases = [&](const L* p) {
        if (run.outcome == Outcome::kNoSolution) return Truth::kFalse;
        if (run.outcome == Outcome::kEveryValue) return Truth::kTrue;
        Truth any = Truth::kFalse;
        for (const Case& c : run.cases) {
          Truth one = RelationTruth(iv, c.relation.get(), p, &unknown);
          for (const ObjHolder& a : c.assumptions) one = And(one, RelationTruth(iv, a.get(), p, &unknown));
          any = Or(any, one);
        }
        return any;
      };
      int32_t here = 0, wrongHere = 0;
      for (int32_t scene = 0; scene < 60 && here < kPointsEach; ++scene) {
        // The other names: small integers (0 among them) or reals, of either sign.
        std::vector<L> point(property::kNameCount, 0);
        for (int32_t name : {1, 3, 4}) {
          point[static_cast<size_t>(name)] =
              rng() % 4 == 0 ? static_cast<L>(static_cast<int32_t>(rng() % 7) - 3)
                             : std::uniform_real_distribution<double>(-6, 6)(rng);
        }
        Interval kv = iv.Eval(k.get(), point.data()), mv = iv.Eval(m.get(), point.data()),
                 ov = iv.Eval(other.get(), point.data());
        auto mid = [](const Interval& v) { return (v.lo + v.hi) / 2; };
        std::vector<L> critical;
        if (kv.state == Interval::kValue && mv.state == Interval::kValue)
          critical = CriticalPoints(src, mid(ov), ov.state == Interval::kValue, mid(kv), mid(mv));
        // The values and bounds the cases give x, where a wrong root or bound would show.
        for (const Case& c : run.cases) {
          std::vector<Obj**> rels{c.relation.get()};
          if ((*rels[0])->type == '*') {
            rels.clear();
            for (int32_t i = 0; i < (*c.relation.get())->count; ++i) rels.push_back(SubObj(c.relation.get(), i));
          }
          for (Obj** r : rels) {
            for (int32_t side = 0; side < 2; ++side) {
              if (!Equivalent(SubObj(r, side), x.get())) continue;
              Interval v = iv.Eval(SubObj(r, 1 - side), point.data());
              if (v.state == Interval::kValue && std::fabs(mid(v)) < 1e6) critical.push_back(mid(v));
            }
          }
        }
        std::vector<L> xs;
        {
          for (L c : critical) {
            xs.push_back(c);
            xs.push_back(c + 0.3L);
            xs.push_back(c - 0.3L);
            // Just beside a boundary of an inequality; beside a root of an equation the source's
            // sides may differ by less than any rounding band (x^24 = 0).
            if (src.relation == "=") continue;
            L step = 1e-4L * std::max<L>(1, std::fabs(c));
            xs.push_back(c + step);
            xs.push_back(c - step);
          }
        }
        for (int32_t i = 0; i < 6; ++i) xs.push_back(std::uniform_real_distribution<double>(-15, 15)(rng));
        for (L xv : xs) {
          point[0] = xv;
          Truth want = RelationTruth(iv, source.get(), point.data(), &unknown);
          Truth got = cases(point.data());
          if (want == Truth::kUnsure || got == Truth::kUnsure) {
            ++unsure;
            continue;
          }
          ++checked;
          ++here;
          if (want == got) continue;
          ++mismatches;
          if (wrongHere++ == 0 && failures.size() < 40) {
            std::string line = label + " at x=" + std::to_string(static_cast<double>(xv)) +
                               " y=" + std::to_string(static_cast<double>(point[1])) +
                               " a=" + std::to_string(static_cast<double>(point[3])) +
                               " b=" + std::to_string(static_cast<double>(point[4])) + ": source " +
                               (want == Truth::kTrue ? "holds" : "fails") + ", cases:";
            for (const std::string& t : Texts(run)) line += " [" + t + "]";
            failures.push_back(line);
          }
        }
      }
      if (here < kPointsEach) {
        std::string line = label + ": compared at " + std::to_string(here) + " points only;";
        for (const std::string& t : Texts(run)) line += " [" + t + "]";
        failures.push_back(line);
      }
    }
  });
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(done, 2 * sources);
  EXPECT_FALSE(unknown) << "a result of a kind the intervals do not read";
  EXPECT_EQ(mismatches, 0);
  EXPECT_TRUE(failures.empty()) << Lines(failures);
  std::printf("isolate property: %d sources (%d with every case isolated, %d without solution, %d true for every "
              "value, %d with too many cases), %lld points compared, %lld near a boundary skipped, %lld mismatches\n",
              done, isolated, noSolution, everyValue, tooMany, static_cast<long long>(checked),
              static_cast<long long>(unsure), static_cast<long long>(mismatches));
}

}  // namespace
