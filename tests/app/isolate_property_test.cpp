// Isolate and Move Over on the program's own start-up, checked against plain arithmetic: each
// case a split produces is read back (its relation and the assumptions of the case theories
// around it), and at random values of the other names that satisfy those assumptions the
// isolated value, put into the source relation, makes it true; values that satisfy an isolated
// inequality satisfy its source; the cases of an equation together give all its roots; and a
// relation moved over holds wherever its source and its case's assumptions hold. The values come
// from an evaluator of the test's own, not the calculator.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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

class IsolateProperty : public LoopTest {};

// One case of an isolation: the relation, and the assumptions of the case theories around it.
struct Case {
  std::string text;
  ObjHolder relation;
  std::vector<ObjHolder> assumptions;
};

struct Outcome {
  std::vector<Case> cases;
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
  // pair), automatic casing on.
  Outcome Isolate(const std::string& text, const char* name = "x", int32_t which = 0, int32_t second = -1,
                  bool isolate = true) {
    Outcome run;
    int32_t before = (*theory_)->count;
    Obj** s = NewAssum(Read(text));
    AppendProp(s, theory_);
    Obj** decl = NameLookup(theory_, name);
    int32_t n = which;
    Obj** part = Occurrence(SubObj(s, 0), decl, &n);
    int32_t m = second;
    Obj** other = second >= 0 ? Occurrence(SubObj(s, 0), decl, &m) : nullptr;
    oUnwrapState st;
    st.autoCasing = 1;
    SetTheory(theory_);
    run.error = oCatchError([&] {
      Obj** p = CheckWrap(st, part, other);
      EssentialUnWrap(st, p, isolate);
    });
    if (run.error) oDropError();
    if (!run.error) run.error = st.error;
    for (const auto& c : st.frontier) {
      Case k;
      Obj** rel = c.relation;
      if (AutoSimplifyMode) rel = DoAutoSimplify(DupObj(rel));
      else rel = DupObj(rel);
      k.relation.reset(rel);
      k.text = ShowExpr(rel);
      for (Obj** t = (*GetObjProp(c.relation))->parent; t && (*t)->type == 'T'; t = (*t)->parent) {
        Obj** a = SubObj(t, FirstProp(t));
        if (a && (*a)->type == 'A' && SubObj(a, 0) != c.relation) k.assumptions.emplace_back(DupObj(SubObj(a, 0)));
      }
      std::reverse(k.assumptions.begin(), k.assumptions.end());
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

std::vector<std::string> Texts(const Outcome& r) {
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
  int32_t which = 0;
};

TEST_F(IsolateProperty, CasesAndTheirAssumptions) {
  const Shape shapes[] = {
      {"2*x+3=7", {"x = 1/2*(7 - 3)"}},
      {"x^2=4", {"x = 4^(1/2)", "x = -4^(1/2)"}},
      {"x/y<1", {"x > 1*y | y < 0", "x < 1*y | y > 0"}},
      {"x^3=8", {"x = 8^(1/3)", "x = (-1/2 + i*@%[3]/2)*8^(1/3)", "x = (-1/2 - i*@%[3]/2)*8^(1/3)"}},
      {"x^4=16", {"x = 16^(1/4)", "x = i*16^(1/4)", "x = -16^(1/4)", "x = -i*16^(1/4)"}},
      {"x^2>4", {"x > 4^(1/2)", "x < -4^(1/2)"}},
      {"x^2>=4", {"x >= 4^(1/2)", "x <= -4^(1/2)"}},
      {"x^2<4", {"(-4^(1/2) < x)*(x < 4^(1/2))"}},
      {"a*x=b", {"x = 1/a*b | a <> 0", "0 = b | a = 0"}},
      {"x/y=0", {"y = \\xB0"}, "y"},
      {"2^x=8", {"x = log_2(8)"}},
      {"10^x=8", {"x = log(8)"}},
      {"e^x=8", {"x = ln(8)"}},
      {"(1-\\xB9)*x<3", {"x > 1/(1 - \\xB9)*3"}},
      // Without a notebook's preferences the constants' counter stays at 100.
      {"sin(x)=y", {"x = arcsin(y) + 2*\\xB9*n_100", "x = \\xB9 - arcsin(y) + 2*\\xB9*n_100"}},
  };
  std::vector<std::vector<std::string>> got;
  int32_t rc = property::RunOnProgram([&](Obj** theory) {
    Bench bench(theory);
    AutoSimplifyMode = 0;
    for (const Shape& s : shapes) {
      got.push_back(Texts(bench.Isolate(s.source, s.name, s.which)));
    }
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
  // Where the source has the root at all: a square root's value is never negative, and the
  // unwrapping squares both sides without a case for that.
  const char* domain = nullptr;
};

TEST_F(IsolateProperty, IsolatedValuesSatisfyTheirSource) {
  const Check checks[] = {
      {"2*x+3=7", 1},           {"x^2=4", 2},          {"x^3=8", 3},          {"x^4=16", 4},
      {"a*x+b=y", 2},           {"(x+a)/b=y", 1},      {"x/y<1", 2},          {"x^2>4", 2},
      {"x^2>=4", 2},            {"x^2<4", 1},          {"(1-\\xB9)*x<3", 1},     {"a*x>b", 2},
      {"-x+a<=y", 1},           {"x^3<8", 1},          {"sin(x)=y", 2},       {"2^x=a", 1},
      {"e^(x+a)=y", 1},         {"@%[x]+a=b", 1, false, 0, -1, "b-a>=0"},    {"(x-a)^2=b", 2},      {"cos(x)=y", 2},
      {"x^2+3*x+2=0", 2, true, 0, 1},                  {"a*x^2+b*x+y=0", 2, true, 0, 1},
  };
  std::vector<std::string> failures;
  size_t done = 0;
  int32_t rc = property::RunOnProgram([&](Obj** theory) {
    Bench bench(theory);
    std::mt19937 rng(20261214);
    ObjHolder x(bench.Read("x"));
    for (const Check& c : checks) {
      AutoSimplifyMode = c.simplify ? 1 : 0;
      Outcome run = bench.Isolate(c.source, "x", c.which, c.second);
      ObjHolder source(bench.Read(c.source));
      ObjHolder domain(c.domain ? bench.Read(c.domain) : nullptr);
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
          if (!assumed || (domain && !bench.Holds(domain.get(), point))) continue;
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
      Outcome run = bench.Isolate(r.source, "x", 0, r.second);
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
      {"a*x/b=y", "b", 2},     {"-(a*x)=y", "a", 2},  {"b/(a*x)=y", "a", 2}, {"(x+b)*a=y", "b", 1},
      {"x^2+a=y", "a", 1},     {"a+x<y", "a", 1},     {"a*x<y", "a", 2},     {"x-b>=y", "b", 1},
  };
  std::vector<std::string> failures;
  size_t done = 0;
  int32_t rc = property::RunOnProgram([&](Obj** theory) {
    Bench bench(theory);
    std::mt19937 rng(20261215);
    AutoSimplifyMode = 0;
    for (const Move& m : moves) {
      Outcome run = bench.Isolate(m.source, m.name, 0, -1, false);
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

}  // namespace
