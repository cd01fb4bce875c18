// Sums and products matched in any order.
#include "algebra/nary_match.h"

#include "match_fixture.h"

namespace {

using NaryTest = MatchTest;

TEST_F(NaryTest, LeftoversOnlyAtTheTopLevel) {
  // Both squares must agree on one binding, x for `p; the y that no pattern term takes is
  // tolerated because this sum is the whole subject.
  EXPECT_TRUE(Match("sin(x)^2 + cos(x)^2 + y", "sin(`p)^2 + cos(`p)^2"));
  EXPECT_EQ(Bound('p'), "x");
  // Inside the argument of f the same spare y makes the match fail. The next case swaps the
  // squares and still matches, so it is the extra term that fails here, not the order.
  EXPECT_FALSE(Match("f(sin(x)^2 + cos(x)^2 + y)", "f(sin(`p)^2 + cos(`p)^2)"));
  EXPECT_TRUE(Match("f(cos(x)^2 + sin(x)^2)", "f(sin(`p)^2 + cos(`p)^2)"));
}

TEST_F(NaryTest, WildcardsGatherWhatNoOtherTermTakes) {
  ASSERT_TRUE(Match("x + 2 + y", "`p + `q"));
  EXPECT_EQ(Bound('p'), "y + x");
  EXPECT_EQ(Bound('q'), "2");
  // With nothing left over in a sum, the side slots hold 0 rather than staying unbound, which Slot
  // would show as "-".
  EXPECT_EQ(Slot(kWildLeftSlot), "0");
  EXPECT_EQ(Slot(kWildRightSlot), "0");
  // The group gathered around a fixed term is brought together in the subject's order.
  ASSERT_TRUE(Match("a + b + z", "`p + b"));
  EXPECT_EQ(Bound('p'), "a + z");
  ASSERT_TRUE(Match("x*A*2*M", "`a*A*M"));
  EXPECT_EQ(Bound('a'), "2");
  // `a takes the 2 between the matrices, and the unused x in front of A lands in the left slot.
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
  // The scalars 3 and k are gathered from both sides of A, while A and M keep their relative
  // order.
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
  // 17 terms, x + 1 + ... + 16, match when the order is the same, but the reversed sum does not.
  EXPECT_TRUE(Match(sum, sum));
  EXPECT_FALSE(Match(sum, reversed));
  std::string sixteen = "x";
  std::string back = "15";
  for (int32_t k = 1; k < 16; ++k) sixteen += " + " + std::to_string(k);
  for (int32_t k = 14; k >= 1; --k) back += " + " + std::to_string(k);
  back += " + x";
  // One term fewer, x and 1 to 15, and the reversed sum matches: 16 terms are still tried in any
  // order.
  EXPECT_TRUE(Match(sixteen, back));
}

TEST_F(NaryTest, SubjectAndPatternAreLeftAsTheyWere) {
  // The trees are held here instead of going through Match, so they can be printed after a match
  // that has to reorder factors.
  ObjHolder s(X("y*A*3")), p(X("3*`p*y"));
  EXPECT_TRUE(EqWild(s.get(), p.get()));
  EXPECT_EQ(ShowExpr(s.get()), "y*A*3");
  EXPECT_EQ(ShowExpr(p.get()), "3*`p*y");
}

}  // namespace
