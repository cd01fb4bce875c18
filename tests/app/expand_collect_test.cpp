// Expand, Collect, polynomial arithmetic and the factoring of integers on the program's own
// start-up, checked against plain arithmetic: every result equals its input at random points
// (an evaluator of the test's own, not the calculator), products multiplied back give the
// original, and quotient times divisor plus remainder gives the dividend.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "algebra/algebra_hooks.h"
#include "algebra/collect.h"
#include "algebra/definitions.h"
#include "algebra/expand.h"
#include "algebra/factor.h"
#include "algebra/knowledge.h"
#include "algebra/monomial_product.h"
#include "algebra/polynomial.h"
#include "algebra/rules.h"
#include "algebra/simplify.h"
#include "core/errors.h"
#include "expr/constructors.h"
#include "expr/tree_ops.h"
#include "expr_property.h"
#include "expr_text.h"
#include "loop_test_env.h"
#include "notebook/manip_steps.h"
#include "notebook/notebook_hooks.h"

namespace {

class ExpandCollect : public LoopTest {};

using Env = property::StepEnv;

// Runs body on the program with automatic simplification as the commands run it, extra names
// declared (A, B, M matrices; c, n, i scalars) and the large-expansion question answered by
// `answer` (counting the questions).
int32_t RunWith(const std::function<void(Env&)>& body) {
  return property::RunOnProgram([&](Obj** theory) {
    Env env;
    env.theory = theory;
    for (const char* name : {"c", "n", "k"}) InsertObj(theory, (*theory)->count, NewTestDeclaration(name, 2, 0));
    for (const char* name : {"A", "B", "M"}) InsertObj(theory, (*theory)->count, NewTestDeclaration(name, 3, 0));
    Compile(theory);
    SetTheory(theory);
    auto saved = NotebookHooks().BigExpandDialog;
    NotebookHooks().BigExpandDialog = [&env](Obj**, uint8_t, uint8_t*) {
      ++env.asked;
      return env.answer;
    };
    ExpandBigThings = 0;
    AutoSimplifyMode = 1;
    body(env);
    NotebookHooks().BigExpandDialog = saved;
  });
}

// Whether the tree holds a product with a sum among its factors.
bool HoldsProductOfSums(Obj** e) {
  bool found = false;
  TravObj(
      e,
      [](Obj** node, void* data) {
        if ((*node)->type != '*') return;
        for (int32_t i = 0; i < (*node)->count; ++i) {
          Obj** f = SubObj(node, i);
          if (f && (*f)->type == '+') *static_cast<bool*>(data) = true;
        }
      },
      [](Obj**, void*) {}, &found);
  return found;
}


}  // namespace


// The expansions of the commands, with automatic simplification on as they run it.
TEST_F(ExpandCollect, ExpandResults) {
  struct Row {
    const char* in;
    const char* full;
    const char* shallow;  // null: as full
  };
  const Row rows[] = {
      {"(x + 1)^2", "x^2 + 2*x + 1", nullptr},
      {"a*(b + c) + z", "a*b + a*c + z", "a*(b + c) + z"},
      {"(x^2 - 1)/(x - 1)", "x + 1", nullptr},
      {"(x^2 + 1)/x", "1/x + x", nullptr},
      {"2^9999", "2^9999", nullptr},
      {"2^10000", "2^10000", nullptr},
      {"3^5", "243", nullptr},
      {"(A*B)^(-2)", "B^(-1)*A^(-1)*B^(-1)*A^(-1)", nullptr},
      {"[1, 2; 3, 4]^0", "1", nullptr},
      {"[1, 2; 3, 4]^(-100)", "[1, 2; 3, 4]^(-100)", nullptr},
      {"[1, 2, 3; 4, 5, 6] + c", "[1, 2, 3; 4, 5, 6] + c", nullptr},
      {"c + [1, 2, 3; 4, 5, 6]", "[1, 2, 3; 4, 5, 6] + c", nullptr},
      {"[1, 2; 3, 4] + c", "[c + 1, 2; 3, c + 4]", nullptr},
      {"@|[a*b]", "@|[a]*@|[b]", nullptr},
      {"@|[x^3]", "@|[x]^3", nullptr},
      {"@|[[1, 2, 3; 4, 5, 6]]", "error 13235", nullptr},
      {"@d[[1, 2], [3, 4]]", "11", nullptr},
      {"@d[[1, 2], [3, 4, 5]]", "error 13219", nullptr},
      {"@c[[1, 2, 3], [4, 5, 6]]", "[-3, 6, -3]", nullptr},
      {"@c[[1; 2; 3], [4; 5; 6]]", "[-3, 6, -3]", nullptr},
      {"@c[[1, 2], [3, 4]]", "-2", nullptr},
      {"@c[[1, 2, 3, 4], [4, 5, 6, 7]]", "error 13220", nullptr},
      {"@a[[1, 2, 3; 4, 5, 6]]", "[1, 4; 2, 5; 3, 6]", nullptr},
      {"@s[x, 1, 0]*x", "0", nullptr},
      {"@x[x, x, 1, 0]", "1", nullptr},
      {"@s[x, 1, 4]*x^2", "30", nullptr},
      {"@s[x, 1, 40000]*x", "800020000", nullptr},
      {"@s[x, 1, 2000000]*x", "@s[x, 1, 2000000]*x", nullptr},
      // An even root or a logarithm spreads only over factors known non-negative (p > 0): two
      // negative factors have a positive product.
      {"@%[a*b*c]", "@%[a*b*c]", nullptr},
      {"@%[p*a*b]", "@%[a*b*p]", nullptr},
      {"@%[4*p*a]", "2*@%[a*p]", nullptr},
      {"@%[-x]", "@%[-x]", nullptr},
      {"ln(a*b*c)", "ln(a*b*c)", nullptr},
      {"ln(p*a*b)", "ln(p) + ln(a*b)", nullptr},
      {"ln(p*a)", "ln(a) + ln(p)", nullptr},
      {"ln(A*B)", "ln(A*B)", nullptr},
  };
  RunWith([&](Env& env) {
    for (const Row& r : rows) {
      EXPECT_EQ(env.Run(Expand, r.in), r.full) << r.in;
      EXPECT_EQ(env.Run(ExpandShallow, r.in), r.shallow ? r.shallow : r.full) << r.in << " (one level)";
    }
    EXPECT_EQ(env.asked, 0);
  });
}

// Without automatic simplification the handlers' own rewriting shows.
TEST_F(ExpandCollect, UnsimplifiedForms) {
  RunWith([](Env& env) {
    AutoSimplifyMode = 0;
    EXPECT_EQ(env.Run(Expand, "(-(x + 1))^2"), "(-1)^2*(x^2 + 2*x + 1)");
    EXPECT_EQ(env.Run(Expand, "(-x^2)^3"), "(-1)^3*(x^2)^3");
    EXPECT_EQ(env.Run(Expand, "@d[[1, 2], [3, 4]]"), "1*3 + 2*4");
    EXPECT_EQ(env.Run(Expand, "@s[x, 1, n]*c"), "c*(n - 1 + 1)");
    EXPECT_EQ(env.Run(Expand, "@%[-(a*b)]"), "@%[-a*b]");
    EXPECT_EQ(env.Run(Expand, "@%[-(p*b)]"), "@%[p]*@%[(-1)*b]");
    // A power of a sum inside a product is sized and asked about like any other.
    env.answer = 0;
    EXPECT_EQ(env.Run(Expand, "2*(a + b)^40"), "2*(a + b)^40");
    EXPECT_EQ(env.asked, 1);
  });
}

// The large-expansion question: asked beyond an estimated 75 terms, once, and declining keeps
// the power.
TEST_F(ExpandCollect, LargeExpansionsAskFirst) {
  RunWith([](Env& env) {
    struct Row {
      const char* in;
      int32_t answer;
      int32_t asked;
      const char* kept;  // null: written out
    };
    const Row rows[] = {
        {"(x + y)^5", 1, 0, nullptr},
        {"(x + y + z)^9", 1, 1, nullptr},
        {"(x + y)^199", 0, 1, "(x + y)^199"},
        {"(x + y)^200", 1, 0, "(x + y)^200"},
        {"x^50*(x + 1)", 1, 0, nullptr},
    };
    for (const Row& r : rows) {
      env.asked = 0;
      env.answer = r.answer;
      std::string out = env.Run(Expand, r.in);
      EXPECT_EQ(env.asked, r.asked) << r.in;
      if (r.kept) {
        EXPECT_EQ(out, r.kept) << r.in;
      } else {
        EXPECT_EQ(out.find("(x + y"), std::string::npos) << out;
      }
    }
    // x^50 stays a power inside a product; x^49 is written out and multiplied back.
    AutoSimplifyMode = 0;
    EXPECT_NE(env.Run(Expand, "x^50*y").find("x^50"), std::string::npos);
    EXPECT_EQ(env.Run(Expand, "x^49*y").find("x^49"), std::string::npos);
  });
}

// Every expansion equals its input at random points and holds no product of sums; powers of
// sums have the binomial number of terms.
TEST_F(ExpandCollect, ExpansionsAgreeWithArithmetic) {
  RunWith([](Env& env) {
    struct Row {
      std::string in;
      int32_t terms;  // -1: not counted
    };
    std::vector<Row> rows;
    for (int32_t n : {1, 2, 5, 10, 20, 33}) rows.push_back({"(a + b)^" + std::to_string(n), n + 1});
    for (int32_t n : {2, 5}) {
      std::string p = "(x + y + z + 1)^" + std::to_string(n);
      int32_t m = 2 * n + 3;
      rows.push_back({p + "*(" + p + " + 1)", m * (m - 1) * (m - 2) / 6});
    }
    // 32,400 products, more than one sum can hold, collecting to 359 terms.
    std::string geometric = "1";
    for (int32_t k = 1; k < 180; ++k) geometric += " + x^" + std::to_string(k);
    rows.push_back({"(" + geometric + ")*(" + geometric + ")", 359});
    for (const char* t : {"(x - y)*(x + y)*(a + b)", "(x + 1)^3*(y - 2)^2", "a*(b + x*(y + z*(a + 1)))",
                          "(x^3 - y^3)/(x - y)", "(x^2 + 3*x + 5)/(x + 1)", "(2*x + 1)^4/(x + y)", "(x + y)^3/x",
                          "(a + b/2)^3 - (a - b)^2"}) {
      rows.push_back({t, -1});
    }
    for (const Row& r : rows) {
      ObjHolder in(env.Read(r.in));
      ObjHolder out;
      int16_t code = oCatchError([&] { out.reset(Expand(DupObj(in.get()))); });
      ASSERT_EQ(code, 0) << r.in;
      EXPECT_FALSE(HoldsProductOfSums(out.get())) << r.in << " -> " << ShowExpr(out.get());
      EXPECT_EQ(property::AgreeAtPoints(env.theory, in.get(), out.get(), 7), "") << r.in << " -> " << ShowExpr(out.get());
      if (r.terms > 0) {
        ASSERT_EQ((*out)->type, '+') << r.in;
        EXPECT_EQ((*out)->count, r.terms) << r.in;
      }
    }
    // The binomial coefficients of (a + b)^10 at a = b = 1 sum to 2^10 and the middle one is 252.
    EXPECT_NE(env.Run(Expand, "(a + b)^10").find("252*a^5*b^5"), std::string::npos);
    EXPECT_EQ(env.asked, 4);  // (a + b)^20 and ^33 and the two larger products
  });
}

// Products of sums of monomials are multiplied out through exponent vectors; the result must be
// the general path's record for record, flags included, with and without automatic
// simplification: random sums (coefficients up to 2^31 - 1, so that products and sums of them
// outgrow 32 bits), powers of sums, coefficients that are whole reals and number text and one
// that passes the digits a number holds (both stop with the same error), a product formed in two
// parts, and sums the shortcut leaves to the general path (negative, rational and real
// coefficients, the imaginary unit, a matrix).
TEST_F(ExpandCollect, MonomialProductsGiveTheGeneralPathsRecords) {
  std::mt19937 random(87);
  auto sum = [&](int32_t terms) {
    const char* coefficients[] = {"", "", "2*", "3*", "7*", "65537*", "99991*", "2147483647*"};
    const char* variables[] = {"x", "y", "z", "c", "n"};
    std::string s;
    for (int32_t t = 0; t < terms; ++t) {
      std::string term = coefficients[random() % std::size(coefficients)];
      int32_t factors = static_cast<int32_t>(random() % 3);
      for (int32_t f = 0; f < factors; ++f) {
        term += std::string(f ? "*" : "") + variables[random() % std::size(variables)];
        if (random() % 2) term += "^" + std::to_string(2 + random() % 3);
      }
      if (factors == 0) term += "1";
      s += (t ? " + " : "") + term;
    }
    return "(" + s + ")";
  };
  std::vector<std::string> rows;
  for (int32_t k = 0; k < 12; ++k) {
    std::string r = sum(1 + static_cast<int32_t>(random() % 6)) + "*" + sum(2 + static_cast<int32_t>(random() % 6));
    if (k % 3 == 0) r += "*" + sum(2) + "^" + std::to_string(2 + random() % 4);
    rows.push_back(r);
  }
  rows.push_back("(x + y + z + 1)^4*((x + y + z + 1)^4 + 1)");
  for (const char* wide : {"(x + y + 1)^36", "(3000000000*x + #10000000000000000*y + 1)*(2147483647*x + 1)",
                           "(#3333333333333333333333333333333*x + 1)*(2*x + 1)",
                           "(#3333333333333333333333333333333*x + 1)*(4*x + 1)"}) {
    rows.push_back(wide);
  }
  for (const char* other : {"(x - y)*(x + y + 1)", "(x/2 + y)*(x + 3)", "(x + i)*(x + y)",
                            "(3000000000.5*x + y)*(x + 2)", "(A + x)*(x + y)"}) {
    rows.push_back(other);
  }
  RunWith([&](Env& env) {
    const int32_t before = MonomialProductsGiven();
    for (uint8_t autoMode : {1, 0}) {
      for (const std::string& r : rows) {
        ObjHolder results[2];
        int16_t codes[2];
        for (int32_t shortcut = 0; shortcut < 2; ++shortcut) {
          AutoSimplifyMode = autoMode;
          SetMonomialProducts(shortcut != 0);
          codes[shortcut] = oCatchError([&] { results[shortcut].reset(Expand(env.Read(r))); });
          if (codes[shortcut] != 0) oDropError();
        }
        SetMonomialProducts(true);
        std::string where;
        EXPECT_EQ(codes[0], codes[1]) << r;
        EXPECT_TRUE(SameRecords(results[0].get(), results[1].get(), &where))
            << r << (autoMode ? "" : " (no automatic simplification)") << ": " << where;
      }
    }
    EXPECT_GT(MonomialProductsGiven() - before, static_cast<int32_t>(rows.size()));
    // 17 terms times 2,000 are formed in two parts (15 terms of the first sum, then 2), whose
    // real coefficients add across the parts.
    std::string f = "1", g = "1", h = "1";
    for (int32_t k = 1; k < 17; ++k) f += " + 99991*x^" + std::to_string(k);
    for (int32_t k = 1; k < 80; ++k) g += " + 65537*x^" + std::to_string(k);
    for (int32_t k = 1; k < 25; ++k) h += " + y^" + std::to_string(k);
    const std::string parts = "(" + f + ")*((" + g + ")*(" + h + "))";
    ObjHolder results[2];
    for (int32_t shortcut = 0; shortcut < 2; ++shortcut) {
      AutoSimplifyMode = 1;
      SetMonomialProducts(shortcut != 0);
      ASSERT_EQ(oCatchError([&] { results[shortcut].reset(Expand(env.Read(parts))); }), 0);
    }
    SetMonomialProducts(true);
    std::string where;
    EXPECT_TRUE(SameRecords(results[0].get(), results[1].get(), &where)) << where;
    EXPECT_EQ((*results[1].get())->count, 96 * 25);
  });
}

// (x + y + z + t + 1)^n ((x + y + z + t + 1)^n + 1) in four variables: C(2n + 4, 4) terms, each
// coefficient the exact one (a multinomial sum, up to 6e16 for n = 12) where it fits 32 bits and
// within rounding where it had to be real. For n = 12 (20,475 terms) the expansion used to stop
// with 13175 as it collected its parts, although the result is far smaller than a sum can hold.
TEST_F(ExpandCollect, TheFourVariableFatemanProductIsCompleteAndExact) {
  const int32_t n = 12;
  // The exact coefficients, indexed by the exponents of x, y, z, t in base d = 2n + 1.
  const int32_t d = 2 * n + 1;
  auto index = [d](int32_t x, int32_t y, int32_t z, int32_t t) { return ((t * d + z) * d + y) * d + x; };
  std::vector<int64_t> power(static_cast<size_t>(d) * d * d * d, 0), exact(power.size(), 0);
  power[0] = 1;
  for (int32_t k = 0; k < n; ++k) {
    std::vector<int64_t> next(power.size(), 0);
    for (size_t at = 0; at < power.size(); ++at) {
      if (power[at] == 0) continue;
      next[at] += power[at];
      for (int32_t step : {1, d, d * d, d * d * d}) next[at + static_cast<size_t>(step)] += power[at];
    }
    power.swap(next);
  }
  std::vector<size_t> terms;
  for (size_t at = 0; at < power.size(); ++at)
    if (power[at] != 0) terms.push_back(at);
  for (size_t a : terms) {
    exact[a] += power[a];
    for (size_t b : terms) exact[a + b] += power[a] * power[b];
  }
  const auto expected = static_cast<int32_t>(std::count_if(exact.begin(), exact.end(), [](int64_t c) { return c != 0; }));
  RunWith([&](Env& env) {
    for (const char* name : {"t"}) InsertObj(env.theory, (*env.theory)->count, NewTestDeclaration(name, 2, 0));
    Compile(env.theory);
    const std::string p = "(x + y + z + t + 1)^" + std::to_string(n);
    ObjHolder out;
    ASSERT_EQ(oCatchError([&] { out.reset(Expand(env.Read(p + "*(" + p + " + 1)"))); }), 0);
    ASSERT_EQ((*out)->type, '+');
    ASSERT_EQ((*out)->count, expected);
    for (int32_t i = 0; i < (*out)->count; ++i) {
      Obj** term = SubObj(out.get(), i);
      double coefficient = 1;
      bool real = false;
      int32_t e[4] = {0, 0, 0, 0};
      for (int32_t k = 0; k < ((*term)->type == '*' ? (*term)->count : 1); ++k) {
        Obj** f = (*term)->type == '*' ? SubObj(term, k) : term;
        if ((*f)->type == 'i' || (*f)->type == 'r') {
          real = (*f)->type == 'r';
          coefficient = real ? RealValue(f) : IntValue(f);
          continue;
        }
        const std::string name = ShowExpr((*f)->type == '^' ? SubObj(f, 0) : f);
        e[name == "x" ? 0 : name == "y" ? 1 : name == "z" ? 2 : 3] += (*f)->type == '^' ? IntValue(SubObj(f, 1)) : 1;
      }
      const int64_t c = exact[static_cast<size_t>(index(e[0], e[1], e[2], e[3]))];
      ASSERT_NE(c, 0) << ShowExpr(term);
      if (c <= INT32_MAX) {
        EXPECT_FALSE(real) << ShowExpr(term);
        EXPECT_EQ(coefficient, static_cast<double>(c)) << ShowExpr(term);
      } else {
        EXPECT_TRUE(real) << ShowExpr(term);
        EXPECT_NEAR(coefficient / static_cast<double>(c), 1.0, 1e-12) << ShowExpr(term);
      }
    }
  });
}

// After 100 nodes expanded in one command deeper children stay, while the outer rewriting
// goes on.
TEST_F(ExpandCollect, TheBudgetStopsDescendingButNotRewriting) {
  RunWith([](Env& env) {
    std::string deep = "a";
    for (int32_t k = 0; k < 60; ++k) deep = "(" + deep + " + b)*c";
    ObjHolder out(Expand(env.Read("(" + deep + ")*(x + y)")));
    std::string text = ShowExpr(out.get());
    // The outer product was multiplied out; some product of a sum deep inside was left.
    EXPECT_EQ((*out)->type, '+') << text;
    EXPECT_TRUE(HoldsProductOfSums(out.get())) << text;
  });
}

// Collect pulls common factors out, peels equal factors and orders by powers; every result
// equals its input.
TEST_F(ExpandCollect, CollectResults) {
  struct Row {
    const char* in;
    const char* out;
  };
  const Row rows[] = {
      {"6*x + 9*y", "3*(2*x + 3*y)"},
      {"x*a + x*b", "x*(a + b)"},
      {"x^2*a + x^3*b", "x^2*(a + b*x)"},
      {"1/x + 1/y", "(x + y)/(x*y)"},
      {"@%[x]*a + @%[x]*b", "(a + b)*@%[x]"},
      {"(x - 1)*a + (1 - x)*b", "(a - b)*(x - 1)"},
      {"A*M + B*M", "(A + B)*M"},
      {"x^3", "x*x*x"},
      {"x^(-2)", "x^(-1)*x^(-1)"},
      {"x^20", "x^20"},
      {"x^(a + b)", "x^a*x^b"},
      {"x^(a*b)", "(x^a)^b"},
      // No factor 1 is written; a number stays whole.
      {"12*x*x^2", "2^2*3*x*x^2"},
      {"(x^2)^3*y", "x^6*y"},
      {"a/b", "a*1/b"},
      {"-3", "-3"},
      {"1/3", "1/3"},
      {"-12/5", "-12/5"},
      {"[2*x, 4*x; 6, 8]", "2*[x, 2*x; 3, 4]"},
      {"0 + 0*x", "0"},
      // A zero factor cannot be divided out (it would leave 0/0, undefined): nothing is.
      {"(x - 4)*0", "(x - 4)*0"},
      {"(x - 4)*(4*x - 4*x)", "(x - 4)*(4*x - 4*x)"},
      {"-(4 - x)*(x - x)", "-(2^2 - x)*(x - x)"},
      {"@)[x, x = 0, 1]", "error 13215"},
  };
  RunWith([&](Env& env) {
    for (const Row& r : rows) {
      std::string out = env.Run(Collect, r.in);
      EXPECT_EQ(out, r.out) << r.in;
      if (out.rfind("error", 0) == 0 || std::string(r.in).find_first_of("ABM[@") != std::string::npos) continue;
      ObjHolder in(env.Read(r.in)), result(env.Read(out));
      EXPECT_EQ(property::AgreeAtPoints(env.theory, in.get(), result.get(), 11), "") << r.in << " -> " << out;
    }
  });
}

// Half powers are no common factor: the terms keep their square roots (the peeling of equal
// front factors may still take them out).
TEST_F(ExpandCollect, SquareRootsStayInTheTerms) {
  RunWith([](Env& env) {
    ObjHolder sum(env.Read("@%[x]*a + @%[x]*b"));
    Obj** common = nullptr;
    CommonFactors(sum.get(), &common);
    ObjHolder c(common);
    EXPECT_EQ((*common)->count, 0);
    EXPECT_EQ(ShowExpr(sum.get()), "@%[x]*a + @%[x]*b");
  });
}

// Collect reads the theory's expansion rules backwards.
TEST_F(ExpandCollect, CollectUndoesAnExpansionRule) {
  RunWith([](Env& env) {
    Obj** rule = NewRule(env.Read("`p*(`q + `r)"), env.Read("`p*`q + `p*`r"));
    SetRuleKind(rule, kExpansionRule);
    InsertObj(env.theory, (*env.theory)->count, rule);
    Compile(env.theory);
    EXPECT_EQ(env.Run(Collect, "x*y + x*z"), "x*(y + z)");
  });
}

// The polynomial variable, the tests, the coefficient form and long division, checked by
// multiplying back.
TEST_F(ExpandCollect, Polynomials) {
  RunWith([](Env& env) {
    auto variable = [&](const char* text) {
      ObjHolder e(env.Read(text));
      PolynomialVarGuard guard;
      return ChoosePolynomialVar(e.get()) ? ShowExpr(PolynomialVar) : std::string("none");
    };
    EXPECT_EQ(variable("3*x^2 + y"), "x");
    EXPECT_EQ(variable("(x + 1)^3"), "x + 1");
    EXPECT_EQ(variable("2 + pi"), "none");
    {
      PolynomialVarGuard guard;
      ObjHolder five(env.Read("5")), sum(env.Read("5 + 3"));
      EXPECT_FALSE(IsPoly(five.get()));
      EXPECT_TRUE(IsPoly(sum.get()));
    }
    {
      PolynomialVarGuard guard;
      ObjHolder e(env.Read("x^1000 + x"));
      ChoosePolynomialVar(e.get());
      ObjHolder form(FormPoly(DupObj(e.get())));
      EXPECT_EQ((*form)->count, 2);
      EXPECT_EQ(ShowExpr(SubObj(SubObj(form.get(), 0), 0)), "x^1000");
    }
    struct Pair {
      const char* n;
      const char* d;
      const char* q;
      const char* r;
    };
    const Pair pairs[] = {
        {"x^2 - 1", "x - 1", "x + 1", "0"},
        {"x^2 + 1", "x", "x", "1"},
        {"x^5 + 3*x^2 - 7", "x^2 + x + 1", nullptr, nullptr},
        {"2*x^3 + a*x", "x - a", nullptr, nullptr},
        {"x^4 - y^4", "x - y", nullptr, nullptr},
    };
    for (const Pair& p : pairs) {
      PolynomialVarGuard guard;
      ObjHolder n(env.Read(p.n)), d(env.Read(p.d));
      ChoosePolynomialVar(n.get());
      Obj** q = nullptr;
      Obj** r = nullptr;
      DividePoly(DupObj(n.get()), DupObj(d.get()), &q, &r);
      ObjHolder quotient(DoAutoSimplify(CleanupPoly(q))), remainder(DoAutoSimplify(CleanupPoly(r)));
      if (p.q) {
        EXPECT_EQ(ShowExpr(quotient.get()), p.q) << p.n;
        EXPECT_EQ(ShowExpr(remainder.get()), p.r) << p.n;
      }
      // quotient * divisor + remainder expands back to the dividend.
      Obj** back = nPlus(nTimes(DupObj(quotient.get()), DupObj(d.get())), DupObj(remainder.get()));
      ObjHolder difference(Expand(nMinus(back, DupObj(n.get()))));
      EXPECT_EQ(ShowExpr(difference.get()), "0") << p.n << " / " << p.d;
    }
  });
}

// Leading real coefficients that cancel to rounding are dropped, symbolic ones only when zero.
TEST_F(ExpandCollect, CancelledLeadingCoefficients) {
  RunWith([](Env& env) {
    AutoSimplifyMode = 0;
    PolynomialVarGuard guard;
    ObjHolder v(env.Read("x"));
    ChoosePolynomialVar(v.get());
    auto added = [&](const char* p, const char* q) {
      ObjHolder sum(AddPoly(FormPoly(env.Read(p)), FormPoly(env.Read(q))));
      return (*sum)->count;
    };
    EXPECT_EQ(added("0.3*x^2 + 1", "-0.30000000000000004*x^2 + 2"), 1);
    EXPECT_EQ(added("0.3*x^2 + 1", "-0.2999*x^2 + 2"), 3);
    EXPECT_EQ(added("a*x^2 + 1", "-a*x^2 + x"), 2);
    EXPECT_EQ(added("a*x^2 + 1", "-b*x^2 + x"), 3);
  });
}

TEST_F(ExpandCollect, FactorInt) {
  struct Row {
    const char* in;
    const char* out;
  };
  const Row rows[] = {{"0", "0"},           {"1", "1"},          {"97", "97"},
                      {"360", "2^3*3^2*5"}, {"-12", "(-1)*2^2*3"}, {"1073938441", "1073938441"},
                      {"1073741824", "2^30"}, {"999999937", "999999937"}, {"2147483646", "2*3^2*7*11*31*151*331"}};
  RunWith([&](Env& env) {
    AutoSimplifyMode = 0;
    for (const Row& r : rows) EXPECT_EQ(env.Run(FactorInt, r.in), r.out) << r.in;
  });
}

namespace {

// Exact polynomials in two variables for checking coefficients: exponents of the first and the
// second name to the coefficient.
using ExactPoly = std::map<std::pair<int32_t, int32_t>, __int128>;

ExactPoly Times(const ExactPoly& p, const ExactPoly& q) {
  ExactPoly r;
  for (const auto& [e, c] : p)
    for (const auto& [f, d] : q) r[{e.first + f.first, e.second + f.second}] += c * d;
  return r;
}

ExactPoly Plus(ExactPoly p, const ExactPoly& q) {
  for (const auto& [e, c] : q) p[e] += c;
  return p;
}

ExactPoly Power(const ExactPoly& p, int32_t n) {
  ExactPoly r{{{0, 0}, 1}};
  for (int32_t k = 0; k < n; ++k) r = Times(r, p);
  return r;
}

// c1*u + c2*v + c0.
ExactPoly Linear(int32_t c1, int32_t c2, int32_t c0) {
  ExactPoly p;
  if (c1) p[{1, 0}] = c1;
  if (c2) p[{0, 1}] = c2;
  if (c0) p[{0, 0}] = c0;
  return p;
}

std::string Text(__int128 v) {
  bool negative = v < 0;
  unsigned __int128 m = negative ? -static_cast<unsigned __int128>(v) : static_cast<unsigned __int128>(v);
  std::string s;
  do {
    s.insert(s.begin(), static_cast<char>('0' + static_cast<int32_t>(m % 10)));
    m /= 10;
  } while (m);
  return negative ? "-" + s : s;
}

// Compares an expanded sum in the names u and v with the exact polynomial: every monomial once,
// none that is not there, and each coefficient exact: an integer node while it fits in 32 bits,
// a real up to 15 digits, number text of its digits beyond. "" when all agree, else the first
// differences.
std::string CompareCoefficients(Obj** sum, const std::string& u, const std::string& v, const ExactPoly& exact) {
  std::map<std::pair<int32_t, int32_t>, Obj**> terms;
  std::string out;
  auto note = [&out](const std::string& s) {
    if (std::count(out.begin(), out.end(), '\n') < 5) out += s + "\n";
  };
  int32_t n = (*sum)->type == '+' ? (*sum)->count : 1;
  for (int32_t i = 0; i < n; ++i) {
    Obj** term = (*sum)->type == '+' ? SubObj(sum, i) : sum;
    Obj** body = (*term)->type == '-' ? SubObj(term, 0) : term;
    std::pair<int32_t, int32_t> e{0, 0};
    auto number = [](Obj** f) { return (*f)->type == 'i' || (*f)->type == 'r' || (*f)->type == 'n'; };
    int32_t first = (*body)->type == '*' && number(SubObj(body, 0)) ? 1 : 0;
    int32_t count = (*body)->type == '*' ? (*body)->count : 1;
    if (number(body)) first = count = 1;
    for (int32_t k = first; k < count; ++k) {
      std::string f = ShowExpr((*body)->type == '*' ? SubObj(body, k) : body);
      std::string name = f.substr(0, f.find('^'));
      int32_t power = f.find('^') == std::string::npos ? 1 : std::stoi(f.substr(f.find('^') + 1));
      if (name == u) e.first += power;
      else if (name == v) e.second += power;
      else note("odd factor " + f);
    }
    if (terms.count(e)) note("two terms of " + ShowExpr(term));
    terms[e] = term;
  }
  for (const auto& [e, c] : exact) {
    std::string where = u + "^" + std::to_string(e.first) + "*" + v + "^" + std::to_string(e.second);
    auto found = terms.find(e);
    if (c == 0) {
      if (found != terms.end()) note("no term expected for " + where + ": " + ShowExpr(found->second));
      continue;
    }
    if (found == terms.end()) {
      note("missing " + where);
      continue;
    }
    Obj** term = found->second;
    terms.erase(found);
    bool negative = (*term)->type == '-';
    Obj** body = negative ? SubObj(term, 0) : term;
    Obj** leaf = (*body)->type == '*' ? SubObj(body, 0) : body;
    uint8_t kind = (*leaf)->type;
    double magnitude = kind == 'i' ? IntValue(leaf) : kind == 'r' ? RealValue(leaf) : 1.0;
    if (kind != 'i' && kind != 'r' && kind != 'n') kind = 'i';
    double got = negative ? -magnitude : magnitude;
    double want = static_cast<double>(c);
    __int128 m = c < 0 ? -c : c;
    bool ok;
    if (m <= INT32_MAX) ok = kind == 'i' && got == want;
    else if (m < static_cast<__int128>(1000000000000000)) ok = kind == 'r' && got == want;
    else ok = kind == 'n' && (c < 0) == negative && LeafText(leaf) == Text(m);
    if (!ok) note(where + ": " + ShowExpr(term) + ", exactly " + Text(c));
  }
  for (const auto& [e, term] : terms) note("unexpected term " + ShowExpr(term));
  return out;
}

}  // namespace

// Coefficients beyond 32 bits: the terms they belong to still combine with their like terms
// (an integer coefficient and one that outgrew 32 bits used to stay apart: 710 terms in place of
// 703 for the product below), they are exact at any size a number holds (binomials of 100 reach
// 30 digits), and coefficients that fit in 32 bits stay integers, also where the work passed
// through larger ones.
TEST_F(ExpandCollect, CoefficientsBeyond32BitsCombineAndStayExact) {
  struct Row {
    std::string in;
    const char* u;
    const char* v;
    ExactPoly exact;
    int32_t terms;  // -1: not counted
  };
  const ExactPoly ab = Linear(1, 1, 0), aMinusB = Linear(1, -1, 0), xy1 = Linear(1, 1, 1);
  const ExactPoly fateman = Power(xy1, 18);
  const Row rows[] = {
      {"(a + b)^34", "a", "b", Power(ab, 34), 35},      // up to 2.3e9
      {"(a - b)^41", "a", "b", Power(aMinusB, 41), 42},  // signs, up to 2.7e11
      {"(a + b)^60", "a", "b", Power(ab, 60), 61},      // up to 1.2e17, beyond 2^53
      {"(a - b)^100", "a", "b", Power(aMinusB, 100), 101},  // up to 1.0e29
      // Products of coefficients up to 3.4e10 that cancel down to 32 bits.
      {"(a + b)^20*(a - b)^20", "a", "b", Times(Power(ab, 20), Power(aMinusB, 20)), 21},
      // C(2n + 2, 2) monomials of degree at most 2n = 36, coefficients up to 1.1e16.
      {"(x + y + 1)^18*((x + y + 1)^18 + 1)", "x", "y", Times(fateman, Plus(fateman, ExactPoly{{{0, 0}, 1}})),
       703},
  };
  RunWith([&](Env& env) {
    for (const Row& r : rows) {
      ObjHolder out;
      int16_t code = oCatchError([&] { out.reset(Expand(env.Read(r.in))); });
      ASSERT_EQ(code, 0) << r.in;
      EXPECT_EQ(CompareCoefficients(out.get(), r.u, r.v, r.exact), "") << r.in;
      EXPECT_EQ((*out)->count, r.terms) << r.in;
    }
  });
}
