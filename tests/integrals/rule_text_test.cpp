// Reading and printing the integral rule notation.
#include <gtest/gtest.h>

#include <string>

#include "integrals/rule_table.h"
#include "integrals/rule_text.h"
#include "sexpr_builder.h"

using namespace qintegrals;

namespace {

// Parses the text and re-emits the tree through SExprBuilder, so grouping shows as explicit prefix
// nesting. Text that fails to parse gives "<unread>", which matches no expected shape, and the
// tree is never emitted.
std::string Shape(const char* text) {
  RuleTree t;
  if (!ParseRuleText(text, t).ok) return "<unread>";
  SExprBuilder b;
  return EmitRuleTree(t, t.root, b);
}

// The second field is a prefix form in the first test below but the printed notation in the
// second.
struct ShapeCase {
  const char* text;
  const char* shape;
};

TEST(RuleNotation, PrecedenceAndNesting) {
  // Sums and products nest to the right, while / binds tighter than *, so a*b/c is a times b/c. A
  // leading minus takes the whole product but stops at +: -a*b negates a*b, yet -a + b adds b to
  // -a.
  const ShapeCase cases[] = {
      {"a + b + c", "(+ `a (+ `b `c))"},
      {"(a + b) + c", "(+ (+ `a `b) `c)"},
      {"a*b*c", "(* `a (* `b `c))"},
      {"(a*b)*c", "(* (* `a `b) `c)"},
      {"a*b/c", "(* `a (/ `b `c))"},
      {"a/b*c", "(* (/ `a `b) `c)"},
      {"-a*b", "(- (* `a `b))"},
      {"(-a)*b", "(* (- `a) `b)"},
      {"-1/(a*b)*G(u)", "(- (* (/ 1 (* `a `b)) (; `G `u)))"},
      {"a + -b", "(+ `a (- `b))"},
      {"-a + b", "(+ (- `a) `b)"},
      {"-(-a)", "(- (- `a))"},
      {"x^(n + -1)", "(^ `x (+ `n (- 1)))"},
      {"(a*x)^2/(2*2!)", "(/ (^ (* `a `x) 2) (* 2 (! 2)))"},
      {"B^sqrt(x)", "(^ `B (% `x))"},
      {"2(x) + 2*x + 12", "(+ (; `2 `x) (+ (* 2 `x) 12))"},
      {"G(abs(x))", "(; `G (| `x))"},
      {"root(a, 3)", "($ `a 3)"},
      {"int[0]*?", "(* (j 0) ?)"},
      {"int[B^x/x*E*x]", "(j (* (/ (^ `B `x) `x) (* `E `x)))"},
      {"cond(y, n <> -1; ?, ? >= 0)", "({ (m `y (\\ `n (- 1)) ? (] ? 0)))"},
      {"a < b", "(< `a `b)"},
      {"a <= b", "([ `a `b)"},
      {"a > b + c", "(> `a (+ `b `c))"},
      {"a = b", "(= `a `b)"},
  };
  for (const auto& c : cases) EXPECT_EQ(Shape(c.text), c.shape) << c.text;
}

TEST(RuleNotation, PrintsTheOneSpellingOfATree) {
  // Parentheses go when the text reads to the same tree without them. They stay in (a/b)/c because
  // a chained a/b/c does not parse.
  const ShapeCase cases[] = {
      {"((a))", "a"},
      {"a + (b + c)", "a + b + c"},
      {"a*(b*c)", "a*b*c"},
      {"(a/b)*c", "a/b*c"},
      {"a*(b/c)", "a*b/c"},
      {"-(a*b)", "-a*b"},
      {"(x)^(2)", "x^2"},
      {"(-a)/b", "(-a)/b"},
      {"(a/b)/c", "(a/b)/c"},
      {"x^(y^z)", "x^(y^z)"},
      {"(n!)^2", "(n!)^2"},
      {"sqrt(x)^2", "sqrt(x)^2"},
      {"cond(a,b>0;c,b<=0)", "cond(a, b > 0; c, b <= 0)"},
  };
  for (const auto& c : cases) {
    RuleTree t;
    ASSERT_TRUE(ParseRuleText(c.text, t).ok) << c.text;
    EXPECT_EQ(PrintRuleText(t), c.shape) << c.text;
  }
}

TEST(RuleNotation, RejectsWhatDoesNotRead) {
  struct Bad {
    const char* text;
    // Zero-based offset of the error: 3 for a/b/c is the second slash, and 3 for "a +" is the end
    // of the text.
    int32_t at;
  };
  const Bad cases[] = {
      {"", 0},          {"a +", 3},          {"(a", 2},         {"ab", 0},
      {"a b", 2},       {"int[x", 5},        {"a/b/c", 3},      {"x^y^z", 3},
      {"sin(x)", 0},    {"6(x)", 1},         {"2147483648", 0}, {"cond(a, b)", 9},
      {"a)", 1},        {"#", 0},            {"a < b < c", 6},
  };
  for (const auto& c : cases) {
    RuleTree t;
    RuleParseResult r = ParseRuleText(c.text, t);
    EXPECT_FALSE(r.ok) << c.text;
    EXPECT_EQ(r.errorAt, c.at) << c.text;
    // A failed parse must leave no partly read nodes behind.
    EXPECT_TRUE(t.nodes.empty()) << c.text;
  }
  // Nesting deep enough to exhaust the stack is refused, not followed.
  std::string deep(100000, '(');
  RuleTree t;
  EXPECT_FALSE(ParseRuleText(deep, t).ok);
  std::string negs;
  // Alternates negation with parentheses, so the depth limit must hold along that path too.
  for (int i = 0; i < 50000; ++i) negs += "-(";
  EXPECT_FALSE(ParseRuleText(negs, t).ok);
}

}  // namespace
