// The integrator on the program's own engine: handlers, definite integrals, constants of
// integration, the messages, the integral table at work, and every answer differentiated back
// by an evaluator of the tests' own (dual numbers, apart from the calculator and sDerivative).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "algebra/calc_operators.h"
#include "algebra/expand_integrate.h"
#include "algebra/integrate.h"
#include "algebra/wildcards.h"
#include "calculus_fixture.h"
#include "integrals_fixture.h"
#include "core/effects.h"
#include "dual_numbers.h"
#include "integrals_fixture.h"
#include "expr/theories.h"
#include "integrals/integral_table.h"
#include "integrals/rule_table.h"

using namespace qintegrals;

// From algebra/symbolic_matrix.h, whose error codes clash with the calculator's that this
// test's headers bring in: partial fractions solve their coefficients through them.
Obj** InvertMatrix(Obj** m, bool byElimination);
Obj** ExpMatrix(Obj** a, Obj** b);

namespace {

TEST_F(Integrals, HandlersIntegrateWithoutTheTable) {
  const char* const cases[][2] = {
      {"@j[(x^3 + x)*d*x]", "1/4*x^4 + 1/2*x^2"},
      {"@j[3*sin(2*x)*d*x]", "-3/2*cos(2*x)"},
      {"@j[d*x]", "x"},
  };
  for (const auto& c : cases) EXPECT_EQ(Show(c[0]), c[1]) << c[0];
  EXPECT_EQ(asked_, 0);
  EXPECT_FALSE(IntegralTablesLoaded());
}

TEST_F(Integrals, DefiniteIntegralsBecomeEvaluationsBetweenTheirLimits) {
  ObjHolder r(sIntegral(Bound("@j[x^2*d*x, 0, 1]")));
  ASSERT_EQ((*r.get())->type, ')');
  ASSERT_EQ((*r.get())->count, 3);
  EXPECT_EQ(ShowExpr(SubObj(r.get(), 1)), "x = 0");
  EXPECT_EQ(ShowExpr(SubObj(r.get(), 2)), "x = 1");
  ObjHolder kept(sIntegral(Bound("@j[x^2*d*x, y = 2, 1]")));
  EXPECT_EQ(ShowExpr(SubObj(kept.get(), 1)), "y = 2");
  EXPECT_EQ(Show("@j[x^2*d*x, 0, 1]"), "1/3");
  // The template's empty limits are none.
  EXPECT_EQ(Show("@j[x*d*x, ?, ?]"), "1/2*x^2");
}

TEST_F(Integrals, ConstantsOfIntegrationFollowCasing) {
  EXPECT_EQ(Show("@j[0]"), "0");
  AlgebraHooks().AutoCasing = [] { return true; };
  EXPECT_EQ(Show("@j[0]"), "c_100");
  EXPECT_EQ(Show("@j[2*x*d*x]"), "c_101 + x^2");
}

TEST_F(Integrals, MessagesForWhatCannotBeIntegrated) {
  // The absolute value of a linear expression integrates; of anything else it is said once.
  ObjHolder first(Integral("@j[@|[x^2 - 1]*d*x]"));
  ObjHolder second(Integral("@j[@|[x^2 - 1]*d*x]"));
  EXPECT_EQ(Shown(kErrIllegalIntegrand), 1);
  EXPECT_EQ((*second.get())->type, 'j');
  EXPECT_EQ(oCatchError([&] { ObjHolder r(Integral("@j[x^2*d*a]")); }), kErrIntegralVarConstant);
  EXPECT_EQ(Show("@j[5]"), "@j[5]");
  EXPECT_EQ(Shown(kErrIntegralNoVariable), 1);
}

// The table is asked about an integral no method before it answers; declined, the substitutions
// after it still answer.
TEST_F(Integrals, DeclinedTablesAreAskedForAgainAfterOneRequest) {
  answer_ = false;
  const char* integral = "@j[@%[1 + @%[x]]*d*x]";
  ObjHolder r(sIntegral(Bound(integral)));
  EXPECT_TRUE(DifferentiatesBack(r.get(), "@%[1 + @%[x]]", 0.1, 4)) << ShowExpr(r.get());
  EXPECT_EQ(asked_, 1);
  r.reset(sIntegral(Bound(integral)));
  EXPECT_EQ(asked_, 1);
  answer_ = true;
  r.reset(Integral(integral));
  EXPECT_EQ(asked_, 2);
  EXPECT_EQ(ShowExpr(r.get()), "4/15*(3*@%[x] - 2)*(@%[x] + 1)^(3/2)");
  r.reset(Integral("@j[sin(x^2)*d*x]"));
  EXPECT_EQ(ShowExpr(r.get()), "@j[sin(x^2)*d*x]");
  EXPECT_EQ(asked_, 2);
  r.reset(TableIntegral(Bound("@j[sin(x^2)*d*x]")));
  const std::vector<int32_t>& tried = IntegralRulesTried();
  for (int32_t absent : {256, 1140, 1143, 1355})
    EXPECT_EQ(std::count(tried.begin(), tried.end(), absent), 0) << absent;
  EXPECT_EQ(tried.back(), 1354);
  // Every pattern is one flat product ending in the differential and x.
  for (int32_t n = 1; n < intrulecount(); ++n) {
    Obj** rule = IntegralRule(n);
    if (rule == nullptr || (*rule)->count < 2) continue;
    Obj** product = SubObj(SubObj(rule, 0), 0);
    ASSERT_EQ((*product)->type, '*') << n;
    const int32_t k = (*product)->count;
    for (int32_t i = 0; i < k; ++i) EXPECT_NE((*SubObj(product, i))->type, '*') << n;
    EXPECT_EQ(WildLetter(SubObj(product, k - 2)), 'E') << n;
    EXPECT_EQ(WildLetter(SubObj(product, k - 1)), 'x') << n;
  }
}

// The table loaded while one notebook's theory is current answers in another after the first
// is gone: its results refer only to the theory they are made in.
TEST_F(Integrals, TableOutlivesTheNotebookItWasLoadedIn) {
  ObjHolder r(Integral("@j[@%[1 + @%[x]]*d*x]"));
  r.reset();
  ASSERT_TRUE(IntegralTablesLoaded());
  Obj** second = NewTestMainTheory({{"x"}, {"d", 16, 4}, {"e", 2, 1}, {"sinh", 288, 5}, {"cosh", 289, 5},
                                    {"ln", 307, 5}, {"tanh", 290, 5}, {"abs", 0, 5}});
  std::swap(second, main_);
  DisposeObj(second);
  MainTheory = main_;
  SetTheoryNotebook(main_, reinterpret_cast<Notebook*>(this));
  Ready();
  r.reset(Settle(TableIntegral(Bound("@j[1/sinh(x)*d*x]"))));
  EXPECT_EQ(LastIntegralRule(), 38);
  bool foreign = false;
  TravObj(
      r.get(),
      [](Obj** node, void* data) {
        if ((*node)->type == 'v' && GetObjTheory(VarRefDecl(node)) != MainTheory) *static_cast<bool*>(data) = true;
      },
      [](Obj**, void*) {}, &foreign);
  EXPECT_FALSE(foreign) << ShowExpr(r.get());
  EXPECT_TRUE(DifferentiatesBack(r.get(), "1/sinh(x)", 0.1, 3));
}

// A rule whose condition does not hold for the bound constants is passed over.
TEST_F(Integrals, RuleConditionsAreCheckedAgainstTheValues) {
  ObjHolder r(TableIntegral(Bound("@j[sinh(x)*sinh(2*x)*d*x]")));
  EXPECT_EQ(LastIntegralRule(), 46);
  r.reset(TableIntegral(Bound("@j[sinh(x)*sinh(1*x)*d*x]")));
  EXPECT_NE(LastIntegralRule(), 46);
}

// The rules for a quotient by two linear factors divide by the difference of the factors'
// roots (b f - g, b - a g). Where the roots are the same the factors are one factor squared and the
// result was infinity times logarithms; each such rule now needs distinct roots, as its siblings
// for (x + b)^2 (x + g) did. Each case: integrand whose factors share their root, the rule that
// answered it. Distinct roots still reach the rule, and the integrator answers every case.
TEST_F(Integrals, LinearFactorRulesNeedDistinctRoots) {
  struct Case {
    const char* integrand;
    int32_t rule;
  } cases[] = {
      {"1/((2*x + 2)^2*(x + 1))", 1165},
      {"1/((x + 1)^2*(2*x + 2))", 1166},
      {"1/((x + 1)*(2*x + 2))", 1217},
      {"x/((2*x + 2)*(x + 1))", 1222},
      {"x/((x + 1)^2*(2*x + 2))", 1227},
      {"x/((2*x + 2)^2*(x + 1))", 1228},
      {"x^2/((x - 5/3)^2*(3/2*x - 5/2))", 1231},
      {"x^2/((2*x + 2)^2*(x + 1))", 1232},
  };
  auto table = [this](const char* integrand) {
    ObjHolder x(Bound("x"));
    return ObjHolder(TableIntegral(cantdoit(DupObj(x.get()), Settle(Bound(integrand)))));
  };
  for (const Case& c : cases) {
    ObjHolder r = table(c.integrand);
    EXPECT_NE(LastIntegralRule(), c.rule) << c.integrand << " gave " << ShowExpr(r.get());
    r.reset(Integral("@j[(" + std::string(c.integrand) + ")*d*x]"));
    EXPECT_TRUE(DifferentiatesBack(r.get(), c.integrand, 2, 5)) << c.integrand << " " << ShowExpr(r.get());
  }
  ObjHolder r = table("x^2/((x + 1)^2*(2*x + 3))");
  EXPECT_EQ(LastIntegralRule(), 1231);
  r.reset(Settle(r.release()));
  EXPECT_TRUE(DifferentiatesBack(r.get(), "x^2/((x + 1)^2*(2*x + 3))", 0, 3)) << ShowExpr(r.get());
}

// A case of a result whose relation has one constant on both sides (a^2 = b^2 with a and b both
// the constant a) is decided by the table: the case that holds is the answer. Left undecided, the
// result was a conditional whose other case divided by a - a (an infinity in it), which the
// integrator's check then turned down. A relation between different constants stays a case.
TEST_F(Integrals, CasesBetweenTheSameConstantAreDecided) {
  ObjHolder r(Settle(TableIntegral(Bound("@j[sin(a*x)*cos(a*x)*d*x]"))));
  EXPECT_EQ(LastIntegralRule(), 397);
  EXPECT_EQ(ShowExpr(r.get()), "1/2/a*sin(a*x)^2");
  Decl(main_, "b", 1);
  Ready();
  r.reset(Settle(TableIntegral(Bound("@j[sin(a*x)*cos(b*x)*d*x]"))));
  EXPECT_EQ(LastIntegralRule(), 397);
  EXPECT_EQ((*r.get())->type, KindCode(oKind::Conditional)) << ShowExpr(r.get());
}

// Every answer differentiated back: handler cases (every function the handlers know, sampled on
// both signs where its domain allows), logarithms to a base, powers, and table rules from
// several blocks. Each case: integrand, interval to sample.
TEST_F(Integrals, AnswersDifferentiateBackToTheirIntegrands) {
  struct Case {
    const char* integrand;
    double lo, hi;
  } cases[] = {
      {"x^3 - 2*x^2 + 5", -3, 3},
      {"(2*x + 1)^5", -2, 2},
      {"@%[2*x + 3]", -1, 4},
      {"@$[x + 1, 3]", -4, 4},
      {"e^(3*x)", -2, 2},
      {"2^x", -2, 2},
      {"1/(2*x + 1)", 0, 3},
      {"x/(x^2 + 1)", -3, 3},
      {"1/x^3", 0.5, 3},
      {"log_2(2*x)", 0.1, 4},
      {"sin(2*x + 1)", -3, 3},
      {"cos(3*x)", -3, 3},
      {"tan(x/2)", -2, 2},
      {"csc(x)", -3, 3},
      {"sec(x)", -3, 3},
      {"cot(x)", -3, 3},
      {"arcsin(x/2)", -2, 2},
      {"arccos(x/2)", -2, 2},
      {"arctan(2*x)", -3, 3},
      {"arccsc(x)", -4, 4},
      {"arcsec(x)", -4, 4},
      {"arccot(x)", -3, 3},
      {"sinh(x)", -2, 2},
      {"cosh(x)", -2, 2},
      {"tanh(x)", -2, 2},
      {"exp(x)", -2, 2},
      {"csch(x)", -3, 3},
      {"sech(x)", -3, 3},
      {"coth(x)", -3, 3},
      {"arcsinh(x)", -3, 3},
      {"arccosh(x)", 1, 4},
      {"arctanh(x)", -1, 1},
      {"ln(x)", 0.1, 4},
      {"arccsch(x)", -4, 4},
      {"arcsech(x)", 0.05, 1},
      {"arccoth(x)", -4, 4},
      {"log(x)", 0.1, 4},
      // Table rules from several blocks.
      {"e^@%[x]/@%[x]", 0.1, 4},
      {"x*e^x", -2, 2},
      {"1/sinh(x)", 0.1, 3},
      {"sinh(2*x)^2", -2, 2},
      {"ln(x)^3/x", 0.2, 4},
      {"x^2*e^(2*x)", -2, 2},
      {"x*sin(x)", -3, 3},
      {"1/(x^2 + 4)", -3, 3},
      {"x*ln(x)", 0.1, 3},
      {"sin(x)^2", -3, 3},
      // Denominators that are constants written in x: the logarithm rule divided by their
      // derivative 0 and gave infinity times a logarithm.
      {"1/(-2*cos(x)^2 - 2*sin(x)^2)", -3, 3},
      {"(x + 1)/(cosh(x)^2 - sinh(x)^2)", -2, 2},
  };
  // The check itself tells a wrong answer.
  ObjHolder wrong(Bound("x^3/3 + x"));
  EXPECT_FALSE(DifferentiatesBack(wrong.get(), "x^2", -2, 2));
  for (const Case& c : cases) {
    ObjHolder r(Integral("@j[(" + std::string(c.integrand) + ")*d*x]"));
    EXPECT_TRUE(DifferentiatesBack(r.get(), c.integrand, c.lo, c.hi)) << c.integrand << " " << ShowExpr(r.get());
  }
}

// The program's own integrand text of a rule's pattern with numbers for its constants: the
// constants a..g and the exponents m, n from the set given, the table's placeholder letters as
// the functions and constants they stand for. Empty where the pattern holds what a typed
// integrand cannot (a factorial, a conditional, an integral).
std::string PatternText(const RuleTree& t, int32_t i, const std::map<char, std::string>& values) {
  static const std::map<char, std::string> kNames = {
      {'A', "pi"},      {'B', "e"},       {'F', "log"},     {'G', "ln"},      {'H', "sin"},     {'I', "cos"},
      {'J', "tan"},     {'K', "csc"},     {'L', "sec"},     {'M', "cot"},     {'N', "arcsin"},  {'O', "arccos"},
      {'P', "arctan"},  {'Q', "arccsc"},  {'R', "arcsec"},  {'S', "arccot"},  {'T', "sinh"},    {'U', "cosh"},
      {'V', "tanh"},    {'W', "csch"},    {'X', "sech"},    {'Y', "coth"},    {'Z', "arcsinh"}, {'1', "arccosh"},
      {'2', "arctanh"}, {'3', "arccsch"}, {'4', "arcsech"}, {'5', "arccoth"}};
  const RuleNode& n = t.at(i);
  auto k = [&](int32_t j) { return PatternText(t, n.kid[j], values); };
  auto both = [&](const char* op) {
    const std::string l = k(0), r = k(1);
    return l.empty() || r.empty() ? std::string() : "(" + l + op + r + ")";
  };
  switch (n.kind) {
    case kRuleInt: return n.value < 0 ? "(" + std::to_string(n.value) + ")" : std::to_string(n.value);
    case kRuleWild: {
      if (n.letter == 'x') return "x";
      auto v = values.find(n.letter);
      if (v != values.end()) return v->second;
      auto f = kNames.find(n.letter);
      return f == kNames.end() || f->first >= 'F' ? std::string() : f->second;
    }
    case kRuleCall: {
      auto f = kNames.find(t.at(n.kid[0]).letter);
      const std::string u = k(1);
      return f == kNames.end() || u.empty() ? std::string() : f->second + "(" + u + ")";
    }
    case kRuleSqrt: return k(0).empty() ? std::string() : "@%[" + k(0) + "]";
    case kRuleAbs: return k(0).empty() ? std::string() : "@|[" + k(0) + "]";
    case kRuleRoot: return k(0).empty() || k(1).empty() ? std::string() : "@$[" + k(0) + ", " + k(1) + "]";
    case kRuleNeg: return k(0).empty() ? std::string() : "(-" + k(0) + ")";
    case kRulePlus: return both(" + ");
    case kRuleTimes: return both("*");
    case kRuleDiv: return both("/");
    case kRulePower: return both("^");
    default: return std::string();
  }
}

// Whether e holds an integral anywhere.
bool HoldsIntegral(Obj** e) {
  bool found = false;
  TravObj(
      e, [](Obj** node, void* data) { if ((*node)->type == 'j') *static_cast<bool*>(data) = true; },
      [](Obj**, void*) {}, &found);
  return found;
}

// The integral table as the program uses it: rules loaded into expression trees, matched against
// typed integrands whose constants are numbers, conditions decided on those numbers, cases chosen
// and results simplified. The rows themselves are checked apart from the program (the
// derivative check of the table); here each rule's pattern is typed with two sets of constants
// (seeded: both signs, magnitudes 1/2 to 5) and whatever the program answers must differentiate
// back to the integrand at random points of [-3, 3] where the integrand is real. Every fourth
// rule in this run; QUANTORA_LONG_CHECKS takes every rule.
TEST_F(Integrals, TypedPatternsOfTheTableDifferentiateBack) {
  const int32_t stride = std::getenv("QUANTORA_LONG_CHECKS") ? 1 : 4;
  std::mt19937 rng(85);
  const char* const numbers[] = {"2", "3", "5", "(-2)", "(-3)", "(1/2)", "(-1/2)", "(3/2)", "4", "(-5)"};
  std::uniform_int_distribution<int32_t> pick(0, 9), exponent(2, 4);
  std::set<int32_t> answeredBy;
  int32_t integrated = 0;
  for (int32_t number = 1; number < kIntegralRuleCount; number += stride) {
    const RuleRow& row = IntegralRuleRow(number);
    if (row.kind != RuleRowKind::kRule) continue;
    RuleTree pattern, result;
    ReadIntegralRule(row, pattern, result);
    const RuleNode& root = pattern.at(pattern.root);
    if (root.kind != kRuleTimes) continue;
    for (int32_t set = 0; set < 2; ++set) {
      std::map<char, std::string> values;
      for (char c : {'a', 'b', 'c', 'd', 'f', 'g'}) values[c] = numbers[pick(rng)];
      values['m'] = std::to_string(exponent(rng));
      values['n'] = std::to_string(exponent(rng));
      const std::string integrand = PatternText(pattern, root.kid[0], values);
      if (integrand.empty()) continue;
      SCOPED_TRACE("rule " + std::to_string(number) + ": " + integrand);
      // The rule the table itself matches the integrand with; the program may answer it by a
      // method of its own before it asks the table.
      ObjHolder r;
      ASSERT_EQ(oCatchError([&] { r.reset(TableIntegral(Bound("@j[" + integrand + "*d*x]"))); }), 0);
      const int32_t rule = LastIntegralRule();
      ASSERT_EQ(oCatchError([&] { r.reset(Integral("@j[" + integrand + "*d*x]")); }), 0);
      if (HoldsIntegral(r.get())) continue;   // no answer, or one with an integral left for later
      int32_t judged = 0;
      EXPECT_TRUE(DifferentiatesBack(r.get(), integrand, -3, 3, &judged)) << ShowExpr(r.get());
      if (judged >= 5) {
        ++integrated;
        if (rule != 0) answeredBy.insert(rule);
      }
    }
  }
  // The corpus reaches the table widely, not only the handlers.
  // (515 integrands answered by 167 rules when this was written.)
  EXPECT_GT(integrated, 350 * 4 / stride) << answeredBy.size();
  EXPECT_GT(static_cast<int32_t>(answeredBy.size()), 110 * 4 / stride) << integrated;
}

// The exponential, logarithmic and hyperbolic integrals have no closed form: the table's rows for
// them hold power series cut off after a few terms, which miss away from 0 (and more inside a
// recursive rule: sinh(5x)/x^2 through the series of cosh(5x)/x missed by 12% at x = 1.9). They
// stay integrals; a rule that reaches one through a remainder leaves the remainder as written.
TEST_F(Integrals, SeriesRowsGiveNoAnswer) {
  for (const char* integrand : {"e^x/x", "e^(2*x)/x", "1/ln(x)", "x^2/ln(x)", "sinh(x)/x", "sinh(3*x)/x",
                                "cosh(x)/x", "cosh(2*x)/x"}) {
    ObjHolder r(Integral("@j[(" + std::string(integrand) + ")*d*x]"));
    EXPECT_EQ((*r.get())->type, 'j') << integrand << " gave " << ShowExpr(r.get());
  }
  ObjHolder r(Integral("@j[(sinh(5*x)/x^2)*d*x]"));
  EXPECT_TRUE(HoldsIntegral(r.get())) << ShowExpr(r.get());
  // Its value between limits is still the calculator's.
  r.reset(Integral("@j[(e^x/x)*d*x, 1, 2]"));
  EXPECT_EQ((*r.get())->type, 'j') << ShowExpr(r.get());
  EXPECT_NEAR(CalcToReal(r.get()), 3.0591165396459977, 1e-7);
}

// Mended cases: a power -1 with automatic simplification off gives a logarithm; a logarithm to
// a base of a non-linear argument is integrated by parts, not by the rule for a linear one.
TEST_F(Integrals, MendedPowerAndLogarithmCases) {
  AutoSimplifyMode = 0;
  ObjHolder r(sIntegral(Bound("@j[x^(-1)*d*x]")));
  EXPECT_TRUE(DifferentiatesBack(r.get(), "x^(-1)", 0.1, 4));
  AutoSimplifyMode = 1;
  r.reset(Integral("@j[log_2(x^2)*d*x]"));
  EXPECT_TRUE(DifferentiatesBack(r.get(), "log_2(x^2)", 0.1, 4));
}

// Expand on an integral of a rational function: the closed forms of quadratic denominators by
// the sign of the discriminant, division first when the fraction is improper, and partial
// fractions for higher degrees; each answer is differentiated back.
TEST_F(Integrals, ExpandIntegratesRationalFunctions) {
  // The cubic formula question declined: factors come from trial division.
  AlgebraHooks().AskConfirmation = [](Obj**, uint8_t*, uint8_t) -> int32_t { return 0; };
  AlgebraHooks().InvertMatrix = [](Obj** m) {
    ObjHolder held(m);
    return InvertMatrix(m, false);
  };
  AlgebraHooks().ExpMatrix = ExpMatrix;
  auto expand = [this](const std::string& integrand) {
    return Settle(ExpandIntegrate(Bound("@j[(" + integrand + ")*d*x]")));
  };
  Decl(main_, "b", 1);  // a constant, as a is
  Ready();
  ObjHolder r(expand("1/(x^2 + 1)"));
  EXPECT_EQ(ShowExpr(r.get()), "arctan(x)");
  r.reset(expand("1/(x^2 - 1)"));
  EXPECT_EQ(ShowExpr(r.get()), "-arctanh(x)");
  struct Case {
    const char* integrand;
    double lo, hi;
  } cases[] = {
      {"1/(x^2 + 1)", -3, 3},
      {"1/(x^2 - 1)", -0.9, 0.9},
      {"(2*x + 3)/(x^2 + 1)", -3, 3},
      {"1/(x^2 + 2*x + 1)", 0, 3},
      {"(x + 5)/(2*x^2 + x + 3)", -3, 3},
      {"(3*x - 1)/(x^2 - 4*x + 1)", 0.3, 3.6},
      {"1/(x^2 + a)", -3, 3},
      // The square of a x - b, a and b constants: its discriminant is 0 for every a and b.
      {"(x + 1)/(a^2*x^2 - 2*a*b*x + b^2)", 0, 3},
      {"(x^3 + 2*x)/(x^2 + 1)", -3, 3},
      {"(x^2 + 1)/(x - 2)", 2.5, 5},
      {"1/(x^3 - x)", 1.2, 4},
      {"(x^4 + 1)/(x^3 - 2*x^2 - x + 2)", 2.2, 5},
      {"1/(-x^3 + x)", 1.2, 4},
  };
  for (const Case& c : cases) {
    r.reset(expand(c.integrand));
    EXPECT_TRUE(DifferentiatesBack(r.get(), c.integrand, c.lo, c.hi)) << c.integrand << " " << ShowExpr(r.get());
  }
  // Expand Fully distributes the numerator first: fractions over one denominator whose
  // coefficients are letters are integrated as the one fraction they came from.
  r.reset(Settle(ExpandIntegrate(Bound("@j[(x/(a^2*x^2 - 2*a*b*x + b^2))*d*x + (1/(a^2*x^2 - 2*a*b*x + b^2))*d*x]"))));
  EXPECT_TRUE(DifferentiatesBack(r.get(), "(x + 1)/(a^2*x^2 - 2*a*b*x + b^2)", 0, 3)) << ShowExpr(r.get());
  // The degree-3 denominator went through partial fractions: no arctangent, three logarithms.
  r.reset(expand("1/(x^3 - x)"));
  EXPECT_EQ(ShowExpr(r.get()).find("arctan"), std::string::npos) << ShowExpr(r.get());
  // Casing on: one constant of integration.
  AlgebraHooks().AutoCasing = [] { return true; };
  r.reset(expand("1/(x^2 + 1)"));
  EXPECT_EQ(ShowExpr(r.get()), "c_100 + arctan(x)");
  AlgebraHooks().AutoCasing = nullptr;
  // What is not a quotient of polynomials in x stays an integral.
  // Nor is a denominator whose x follows an operator (q, undeclared): read as a polynomial, the
  // term 2 a q x went into the constant coefficient and the answer was an arctangent of x.
  for (const char* other : {"@j[sin(x)*d*x]", "@j[(1/(sin(x) + 1))*d*x]", "@j[(1/(x^2 + 1))*d*x, 0, 1]",
                            "@j[((x + 1)/(a^2*x^2 - 2*a*q*x + q^2))*d*x]"}) {
    r.reset(ExpandIntegrate(Bound(other)));
    EXPECT_EQ((*r.get())->type, 'j') << other;
  }
  EXPECT_EQ(oCatchError([&] { r.reset(ExpandIntegrate(Bound("@j[(1/(a^2 + 1))*d*a]"))); }),
            kErrIntegralVarConstant);
}

// Expand on integrals of rational functions with rational coefficients, exactly: the rows of the
// fault report (numeric roots gave logarithms whose derivative was not the integrand), then
// random integrands whose denominators have rational, irrational and complex roots, repeated
// factors and cubic factors. Each answer differentiates back; the rows hold no approximate number
// (random ones may, where an exact fraction outgrows the 32-bit fractions of the trees).
// QUANTORA_LONG_CHECKS multiplies the cases.
TEST_F(Integrals, RationalIntegrandsIntegrateExactly) {
  AlgebraHooks().AskConfirmation = [](Obj**, uint8_t*, uint8_t) -> int32_t { return 1; };
  auto expand = [this](const std::string& integrand) {
    return Settle(ExpandIntegrate(Bound("@j[(" + integrand + ")*d*x]")));
  };
  auto holdsReal = [](Obj** e) {
    bool found = false;
    TravObj(
        e, [](Obj** node, void* data) { if ((*node)->type == 'r') *static_cast<bool*>(data) = true; },
        [](Obj**, void*) {}, &found);
    return found;
  };
  EXPECT_EQ(ShowExpr(ObjHolder(expand("1/(3*x^3 - 11*x^4)")).get()),
            "-(22*x + 3)/(18*x^2) + 121/27*ln(x) - 121/27*ln(11*x - 3)");
  for (const char* row : {"2/(2*x^4 - 5*x^3 + x^2)", "1/(3*x^3 - 11*x^4)", "(x^2 + 1)/((x^2 + x + 1)^2*(x - 1))",
                          "1/(x^4 - 2*x^2 - 3)", "(3*x^2)/(x^3 - 2)"}) {
    ObjHolder r(expand(row));
    EXPECT_FALSE(holdsReal(r.get())) << row << " " << ShowExpr(r.get());
    EXPECT_TRUE(DifferentiatesBack(r.get(), row, -3, 3)) << row;
  }
  // A sum of fractions and a constant factor, as Expand leaves them, is one rational integrand
  // with one constant of integration.
  AlgebraHooks().AutoCasing = [] { return true; };
  ObjHolder sum(expand("1/(x - 1) + 2/(x^2 + 1)"));
  EXPECT_EQ(ShowExpr(sum.get()).find("c_101"), std::string::npos) << ShowExpr(sum.get());
  AlgebraHooks().AutoCasing = nullptr;

  const int32_t cases = std::getenv("QUANTORA_LONG_CHECKS") ? 2000 : 200;
  std::mt19937 rng(127);
  std::uniform_int_distribution<int32_t> coef(-5, 5), lead(1, 4), kind(0, 5), mult(1, 3), parts(1, 3);
  auto poly = [&](int32_t degree, int32_t top) {
    std::string t = "(" + std::to_string(top) + "*x^" + std::to_string(degree);
    for (int32_t k = degree - 1; k >= 0; --k) t += " + (" + std::to_string(coef(rng)) + ")*x^" + std::to_string(k);
    return t + ")";
  };
  for (int32_t n = 0; n < cases; ++n) {
    std::string den;
    int32_t degree = 0;
    for (int32_t k = parts(rng); k > 0 && degree < 7; --k) {
      int32_t kindOf = kind(rng);
      int32_t d = kindOf <= 1 ? 1 : kindOf <= 4 ? 2 : 3;
      int32_t m = d == 3 ? 1 : mult(rng);
      degree += d * m;
      den += (den.empty() ? "" : "*") + poly(d, lead(rng)) + (m > 1 ? "^" + std::to_string(m) : "");
    }
    std::string integrand = poly(std::uniform_int_distribution<int32_t>(0, degree + 1)(rng), lead(rng)) + "/(" + den + ")";
    SCOPED_TRACE(integrand);
    ObjHolder r;
    ASSERT_EQ(oCatchError([&] { r.reset(expand(integrand)); }), 0);
    EXPECT_TRUE(DifferentiatesBack(r.get(), integrand, -3, 3)) << ShowExpr(r.get());
  }
}

}  // namespace

// 1/(1 + cos x), 1/(1 - cos x), 1/(1 + sin x), 1/(1 - sin x): the table's rules for cos(a*x) and
// sin(a*x) serve x itself (a = 1); a rule whose cases all fail for the integrand (1/(b + cos x)
// with b = 1 has a case for b^2 > 1 and one for b^2 < 1) is passed over instead of giving an
// undefined result. Each answer differentiates back.
TEST_F(Integrals, HalfAngleFormsIntegrate) {
  for (const char* integrand : {"1/(1 + cos(x))", "1/(1 - cos(x))", "1/(1 + sin(x))", "1/(1 - sin(x))",
                                "1/(1 + cos(3*x))", "1/(2 + cos(x))", "1/(1 + 2*cos(x))", "1/(cos(x) - 3)"}) {
    ObjHolder r(Integral("@j[(" + std::string(integrand) + ")*d*x]"));
    EXPECT_TRUE(DifferentiatesBack(r.get(), integrand, -3, 3)) << integrand << " " << ShowExpr(r.get());
  }
}

// A constant stated positive (a > 0) meets the condition a > 0 of a rule; unstated, the rule is
// passed over.
TEST_F(Integrals, StatedBoundsMeetRuleConditions) {
  const std::string integral = "@j[1/(x^2 - a)*d*x]";
  ObjHolder r(Integral(integral));
  EXPECT_EQ((*r.get())->type, 'j') << ShowExpr(r.get());
  Assume("a > 0");
  Ready();
  r.reset(Integral(integral));
  EXPECT_TRUE(DifferentiatesBack(r.get(), "1/(x^2 - a)", -3, 3)) << ShowExpr(r.get());
  // 1/(a + x^2)^2 holds a root of a^3, real only for a > 0.
  r.reset(Integral("@j[1/(a + x^2)^2*d*x]"));
  EXPECT_TRUE(DifferentiatesBack(r.get(), "1/(a + x^2)^2", -3, 3)) << ShowExpr(r.get());
}

// Definite integrals against a quadrature of the tests' own (composite 5-point Gauss-Legendre
// on 400 panels, exact to far below the tolerance for these smooth integrands): limits on both
// signs, results holding logarithms, roots, arctangents and hyperbolic functions, rules of the
// table and of the handlers. An integrand that is unbounded inside its interval has no value
// there: the answer must not be a finite number. Table answers carry a constant term of their
// own, and rules may leave integrals for later passes: neither may take the evaluation between
// the limits past the check.
TEST_F(Integrals, DefiniteIntegralsAgreeWithQuadrature) {
  struct Case {
    const char* integrand;
    double lo, hi;
  };
  const std::vector<Case> cases = {
      {"x^2", 0, 1},           {"x^3 - 2*x^2 + 5", -2, 3}, {"e^(2*x)", -1, 1},     {"1/x", 1, 2},
      {"1/x", -3, -1},         {"1/(x^2 + 4)", -1, 2},      {"x*e^x", 0, 2},        {"ln(x)", 1, 3},
      {"x*sin(x)", -1, 3},     {"1/sinh(x)", 0.5, 2},       {"@%[x]", 0.25, 4},     {"x/(x^2 + 1)", -2, 1},
      {"cos(3*x)", -1, 2},     {"sin(x)^2", 0, 3},          {"x^2*e^(2*x)", -1, 1}, {"1/(1 + cos(x))", -2, 2},
      {"sec(x)", -1, 1},       {"tanh(x)", -1, 2},          {"arctan(2*x)", -1, 2}, {"x*ln(x)", 0.5, 2},
      {"2^x", -1, 2},          {"@$[x + 1, 3]", -3, 2},     {"cosh(x)^2", -1, 1},   {"1/(x^2 - 1)", 2, 4},
      {"sec(x)^2", -1, 1},     {"1/(2 + cos(x))", -1, 1},
      // Arctangents that jump by pi between the limits while the integrand stays bounded: the
      // arctangent of a quotient whose denominator crosses 0 (at x = +-2pi/3 for 1/(2 + cos x)),
      // of a tangent at its poles; the limits either way round.
      {"1/(2 + cos(x))", -3, 3}, {"1/(2 + cos(x))", 3, -3},   {"1/(2 + cos(x))", 0, 10},
      {"1/(2 + sin(x))", -4, 5}, {"1/(3 + cos(2*x))", 0, 4},  {"1/(3 + cos(2*x))", -2, 7},
      // No number at a limit, a finite one-sided limit there: x ln x - x and x^3 ln x at 0.
      {"ln(x)", 0, 1},           {"x^2*ln(x)", 0, 1},         {"ln(x)", 2, 0},
      {"@%[x]", 0, 4},           {"1/@%[x]", 0, 1},
  };
  auto bound = [](double v) {
    char text[64];
    std::snprintf(text, sizeof text, "%.17g", v);
    return v < 0 ? "(" + std::string(text) + ")" : std::string(text);
  };
  auto definite = [&](const Case& c) {
    return Integral("@j[(" + std::string(c.integrand) + ")*d*x, " + bound(c.lo) + ", " + bound(c.hi) + "]");
  };
  // Gauss-Legendre nodes and weights on [-1, 1].
  const double node[5] = {0, -0.5384693101056831, 0.5384693101056831, -0.9061798459386640, 0.9061798459386640};
  const double weight[5] = {0.5688888888888889, 0.4786286704993665, 0.4786286704993665, 0.2369268850561891,
                            0.2369268850561891};
  // Composite Gauss-Legendre; the first and last panels are cut in halves toward the limit, 100
  // times, so that an integrable singularity at a limit (ln x, 1/sqrt x at 0) is integrated to
  // the last digits.
  auto quadrature = [&](const Case& c) {
    ObjHolder f(Bound(c.integrand));
    auto panel = [&](double l, double r) {
      double sum = 0;
      for (int32_t k = 0; k < 5; ++k)
        sum += 0.5 * (r - l) * weight[k] * ObjEvaluator(l + (r - l) * (0.5 + 0.5 * node[k])).Eval(f.get()).v.real();
      return sum;
    };
    auto towards = [&](double end, double inner) {
      double sum = 0;
      for (int32_t level = 0; level < 100; ++level) {
        const double near = end + (inner - end) / std::ldexp(1.0, level + 1);
        if (near == end) break;
        sum += panel(near, end + (inner - end) / std::ldexp(1.0, level));
      }
      return sum;
    };
    const int32_t panels = 400;
    const double h = (c.hi - c.lo) / panels;
    double want = towards(c.lo, c.lo + h) - towards(c.hi, c.hi - h);
    for (int32_t p = 1; p < panels - 1; ++p) want += panel(c.lo + h * p, c.lo + h * (p + 1));
    return want;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.integrand);
    const double want = quadrature(c);
    ObjHolder r(definite(c));
    dual::D got;
    try {
      got = ObjEvaluator(0).Eval(r.get());
    } catch (const Unevaluated&) {
      ADD_FAILURE() << "still an integral: " << ShowExpr(r.get());
      continue;
    }
    EXPECT_NEAR(got.v.real(), want, 1e-8 * (1 + std::fabs(want))) << ShowExpr(r.get());
    EXPECT_NEAR(got.v.imag(), 0, 1e-9) << ShowExpr(r.get());
  }
  // Limits written exactly, with the closed forms worked by hand: 2 pi/sqrt 3 over a whole period
  // of 1/(2 + cos x) (its arctangent jumps twice), pi/sqrt 3 up to the jump at pi itself.
  const struct {
    const char* integral;
    double value;
  } exact[] = {
      {"@j[(1/(2 + cos(x)))*d*x, 0, 2*pi]", 2 * M_PI / std::sqrt(3.0)},
      {"@j[(1/(2 + cos(x)))*d*x, 0, pi]", M_PI / std::sqrt(3.0)},
      {"@j[(1/(3 + cos(2*x)))*d*x, 0, pi]", M_PI / std::sqrt(8.0)},
      {"@j[ln(x)*d*x, 0, 1]", -1},
      {"@j[(1/@%[x])*d*x, 0, 1]", 2},
  };
  for (const auto& c : exact) {
    SCOPED_TRACE(c.integral);
    ObjHolder r(Integral(c.integral));
    try {
      EXPECT_NEAR(ObjEvaluator(0).Eval(r.get()).v.real(), c.value, 1e-12) << ShowExpr(r.get());
    } catch (const Unevaluated&) {
      ADD_FAILURE() << "still an integral: " << ShowExpr(r.get());
    }
  }
  const std::vector<Case> unbounded = {{"1/x^2", -1, 1},        {"1/x", -1, 2},        {"tan(x)", 0, 2},
                                       {"1/(x^2 - 1)", 0, 2},   {"sec(x)^2", 1, 2},    {"1/(1 + cos(x))", 0, 4},
                                       {"1/x^3", 0, 1},         {"1/(x^2 - 1)", -2, 0},
                                       {"1/x", 0, 1},           {"ln(x)/x", 0, 1},     {"1/(1 + 2*cos(x))", 0, 3}};
  for (const Case& c : unbounded) {
    SCOPED_TRACE(c.integrand);
    ObjHolder r(definite(c));
    double value = NAN;
    try {
      dual::D got = ObjEvaluator(0).Eval(r.get());
      if (std::fabs(got.v.imag()) < 1e-12) value = got.v.real();
    } catch (const Unevaluated&) {
    }
    EXPECT_FALSE(std::isfinite(value)) << "an unbounded integrand given the value " << ShowExpr(r.get());
  }
}

// A constant of integration cancels between the limits: with casing on, a definite integral
// gets none and uses up no number of the counter.
TEST_F(Integrals, DefiniteIntegralsMakeNoConstantOfIntegration) {
  AlgebraHooks().AutoCasing = [] { return true; };
  EXPECT_EQ(Show("@j[x^2*d*x, 0, 1]"), "1/3");
  EXPECT_EQ(Show("@j[(1/(1 + cos(x)))*d*x, 0, 1]"), "tan(1/2)");
  EXPECT_EQ(Show("@j[2*x*d*x]"), "c_100 + x^2");
}

// Limits or integrands holding a constant without a value cannot be calculated: the evaluation
// is taken only where the antiderivative is continuous for every value of x (polynomials,
// exponentials, sines and cosines), so that F(b) - F(a) is the integral whatever the constant.
TEST_F(Integrals, SymbolicLimitsAreEvaluatedOnlyWhereNoValueCanBreakTheAntiderivative) {
  const char* const evaluated[][2] = {
      {"@j[x^2*d*x, 0, a]", "1/3*a^3"},
      {"@j[(a*x + 1)*d*x, 0, 1]", "1/2*a + 1"},
      {"@j[cos(x)*d*x, 0, a]", "sin(a)"},
  };
  for (const auto& c : evaluated) EXPECT_EQ(Show(c[0]), c[1]) << c[0];
  // 1/x^2 from -1 to a is -1/a - 1 only for a < 0; 1/(x - a) has its pole at a.
  // 1/(x^2 + a) has a pole for a <= 0 and no jump-free form for every a.
  for (const char* kept : {"@j[(1/x^2)*d*x, -1, a]", "@j[(1/(x - a))*d*x, 0, 1]", "@j[tan(x)*d*x, 0, a]",
                           "@j[(1/(x^2 + a))*d*x, 0, 1]"}) {
    ObjHolder r(Integral(kept));
    EXPECT_EQ((*r.get())->type, 'j') << kept << " gave " << ShowExpr(r.get());
  }
}
