// Sums and products matched in any order.
#include "algebra/nary_match.h"

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "match_fixture.h"

namespace {

using NaryTest = MatchTest;

TEST_F(NaryTest, LeftoversOnlyAtTheTopLevel) {
  EXPECT_TRUE(Match("sin(x)^2 + cos(x)^2 + y", "sin(`p)^2 + cos(`p)^2"));
  EXPECT_EQ(Bound('p'), "x");
  EXPECT_FALSE(Match("f(sin(x)^2 + cos(x)^2 + y)", "f(sin(`p)^2 + cos(`p)^2)"));
  EXPECT_TRUE(Match("f(cos(x)^2 + sin(x)^2)", "f(sin(`p)^2 + cos(`p)^2)"));
}

TEST_F(NaryTest, WildcardsGatherWhatNoOtherTermTakes) {
  ASSERT_TRUE(Match("x + 2 + y", "`p + `q"));
  EXPECT_EQ(Bound('p'), "y + x");
  EXPECT_EQ(Bound('q'), "2");
  EXPECT_EQ(Slot(kWildLeftSlot), "0");
  EXPECT_EQ(Slot(kWildRightSlot), "0");
  // The group gathered around a fixed term is brought together in the subject's order.
  ASSERT_TRUE(Match("a + b + z", "`p + b"));
  EXPECT_EQ(Bound('p'), "a + z");
  ASSERT_TRUE(Match("x*A*2*M", "`a*A*M"));
  EXPECT_EQ(Bound('a'), "2");
  EXPECT_EQ(Slot(kWildLeftSlot), "x");
}

TEST_F(NaryTest, Failures) {
  struct {
    const char* subject;
    const char* pattern;
  } cases[] = {
      {"1 + y", "`x + 1"},      // the in-order attempt binds x to 1 first
      {"x + 2 + y", "`a + `b"},  // both can only take 2
      {"A*M", "M*A"},           // matrices do not commute
      {"x + y + z", "f(`p) + x"},
  };
  for (const auto& c : cases) EXPECT_FALSE(Match(c.subject, c.pattern)) << c.subject << " ~ " << c.pattern;
}

TEST_F(NaryTest, CommutingFactorsComeTogether) {
  EXPECT_TRUE(Match("2*x", "x*2"));
  EXPECT_TRUE(Match("y*A*3", "3*`p*y"));
  EXPECT_EQ(Bound('p'), "A");
  EXPECT_TRUE(Match("3*A*k*M", "`a*A*M"));
  EXPECT_EQ(Bound('a'), "3*k");
}

TEST_F(NaryTest, APatternTermNoSubjectTermMatchesBindsNothing) {
  EXPECT_FALSE(Match("x + y + 2", "`p + f(`q)"));
  EXPECT_EQ(WildcardsFree, 1);
}

TEST_F(NaryTest, SeventeenTermsMatchOnlyTermByTerm) {
  std::string sum = "x";
  for (int32_t k = 1; k < 17; ++k) sum += " + " + std::to_string(k);
  std::string reversed = "16";
  for (int32_t k = 15; k >= 1; --k) reversed += " + " + std::to_string(k);
  reversed += " + x";
  EXPECT_TRUE(Match(sum, sum));
  EXPECT_FALSE(Match(sum, reversed));
  std::string sixteen = "x";
  std::string back = "15";
  for (int32_t k = 1; k < 16; ++k) sixteen += " + " + std::to_string(k);
  for (int32_t k = 14; k >= 1; --k) back += " + " + std::to_string(k);
  back += " + x";
  EXPECT_TRUE(Match(sixteen, back));
}

TEST_F(NaryTest, SubjectAndPatternAreLeftAsTheyWere) {
  ObjHolder s(X("y*A*3")), p(X("3*`p*y"));
  EXPECT_TRUE(EqWild(s.get(), p.get()));
  EXPECT_EQ(ShowExpr(s.get()), "y*A*3");
  EXPECT_EQ(ShowExpr(p.get()), "3*`p*y");
}

}  // namespace

namespace {

// Counts the terms of a leftover of a sum (0 stands for none).
int32_t LeftoverTerms(Obj** h) {
  if (h == nullptr || IsZero(h)) return 0;
  return (*h)->type == '+' ? (*h)->count : 1;
}

TEST_F(NaryTest, AnyOrderOfAnySubsetOfDistinctTermsMatchesWithTheRestLeftOver) {
  const std::vector<std::string> terms = {"x", "y", "z", "2", "f(x)", "sin(y)", "k", "x^2"};
  std::mt19937 random(14);
  for (int32_t round = 0; round < 60; ++round) {
    std::vector<std::string> s = terms;
    std::shuffle(s.begin(), s.end(), random);
    int32_t n = 2 + static_cast<int32_t>(random() % 7);
    s.resize(static_cast<size_t>(n));
    std::vector<std::string> p = s;
    std::shuffle(p.begin(), p.end(), random);
    int32_t k = 1 + static_cast<int32_t>(random() % static_cast<uint32_t>(n));
    p.resize(static_cast<size_t>(k));
    auto join = [](const std::vector<std::string>& v, const char* op) {
      std::string out;
      for (const auto& t : v) out += (out.empty() ? "" : op) + t;
      return out;
    };
    std::string subject = join(s, " + "), pattern = join(p, " + ");
    if (k == 1) pattern = "@+[" + pattern + "]";
    ASSERT_TRUE(Match(subject, pattern)) << subject << " ~ " << pattern;
    EXPECT_EQ(LeftoverTerms(WildArgs[kWildLeftSlot]) + LeftoverTerms(WildArgs[kWildRightSlot]), n - k)
        << subject << " ~ " << pattern;
    std::string product = join(s, "*"), factors = join(p, "*");
    if (k == 1) factors = "@*[" + factors + "]";
    EXPECT_TRUE(Match(product, factors)) << product << " ~ " << factors;
    // A wildcard among the pattern terms gathers every term the others leave.
    if (k < n) {
      std::string wild = join(p, " + ") + " + `p";
      ASSERT_TRUE(Match(subject, wild)) << subject << " ~ " << wild;
      EXPECT_EQ(LeftoverTerms(WildArgs['p' - 'a']), n - k == 1 ? 1 : n - k) << subject << " ~ " << wild;
      // Nothing is left over (a match in order binds no leftovers at all).
      std::string rest = Slot(kWildLeftSlot) + Slot(kWildRightSlot);
      EXPECT_TRUE(rest == "00" || rest == "--") << subject << " ~ " << wild << ": " << rest;
    }
  }
}

TEST_F(NaryTest, FactorsMatchInAnyOrderThatKeepsTheMatricesInTheirs) {
  const std::vector<std::string> factors = {"x", "2", "A", "M", "k", "y"};
  std::mt19937 random(3);
  auto join = [](const std::vector<std::string>& v) {
    std::string out;
    for (const auto& t : v) out += (out.empty() ? "" : "*") + t;
    return out;
  };
  auto before = [](const std::vector<std::string>& v, const char* a, const char* b) {
    return std::find(v.begin(), v.end(), a) < std::find(v.begin(), v.end(), b);
  };
  for (int32_t round = 0; round < 40; ++round) {
    std::vector<std::string> s = factors, p = factors;
    std::shuffle(s.begin(), s.end(), random);
    std::shuffle(p.begin(), p.end(), random);
    bool sameOrder = before(s, "A", "M") == before(p, "A", "M");
    EXPECT_EQ(Match(join(s), join(p)), sameOrder) << join(s) << " ~ " << join(p);
  }
}

}  // namespace
