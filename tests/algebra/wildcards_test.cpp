// Wildcards, their letter classes and bindings, and PlugInWildcards.
#include "algebra/wildcards.h"

#include "match_fixture.h"

namespace {

using WildcardTest = MatchTest;

TEST_F(WildcardTest, LetterClasses) {
  // The `i rows turn on how a number is written, not its value alone: 7 matches, while 7.0, equal
  // in value, does not, nor do -7 and 2/3.
  struct {
    const char* subject;
    const char* pattern;
    bool matches;
  } cases[] = {
      {"3", "`a", true},       {"2*k", "`a", true},    {"y", "`a", false},
      {"7", "`i", true},       {"7.0", "`i", false},   {"-7", "`i", false},
      {"2/3", "`i", false},    {"y", "`i", false},     {"sin(x) + A", "`p", true},
      {"A", "`q", true},       {"y", "`x", true},      {"2*k", "`x", true},
      {"A", "`x", false},      {"f", "`z", false},     {"x + y", "`h", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Match(c.subject, c.pattern), c.matches) << c.subject << " ~ " << c.pattern;
  }
}

TEST_F(WildcardTest, ARepeatedLetterNeedsTheSameSubexpression) {
  EXPECT_TRUE(Match("[2*y, 2*y]", "[`x, `x]"));
  // Bound reads the latest match, so this check has to come before the next Match call.
  EXPECT_EQ(Bound('x'), "2*y");
  EXPECT_FALSE(Match("[2*y, 3*y]", "[`x, `x]"));
  EXPECT_TRUE(Match("2*y + 2*y", "`x + `x"));
  EXPECT_EQ(Bound('x'), "2*y");
  EXPECT_FALSE(Match("2*y + 3*y", "`x + `x"));
}

TEST_F(WildcardTest, ASubjectEqualToThePatternMatchesWithoutBinding) {
  EXPECT_TRUE(Match("f(`p)", "f(`p)"));
  // "-" is what Bound gives for a letter with no binding; `p stays unbound because the two sides
  // are already equal.
  EXPECT_EQ(Bound('p'), "-");
  EXPECT_EQ(WildcardsFree, 1);
  EXPECT_EQ(Plug("g(`p)"), "g(`p)");
}

TEST_F(WildcardTest, AFailedMatchKeepsItsBindingsUntilTheNextMatch) {
  // `p takes x before 2 fails against `i + 1, so a binding alone does not prove that a match
  // succeeded.
  EXPECT_FALSE(Match("[x, 2]", "[`p, `i + 1]"));
  EXPECT_EQ(Bound('p'), "x");
  EXPECT_TRUE(Match("f(3)", "f(`q)"));
  // The new match drops `p although its own pattern never mentions that letter.
  EXPECT_EQ(Bound('p'), "-");
  EXPECT_EQ(Bound('q'), "3");
}

TEST_F(WildcardTest, PlugInSubstitutesBoundLettersAndKeepsOthers) {
  ASSERT_TRUE(Match("[x^2, y]", "[`p, `q]"));
  // Swapping the letters shows that substitution goes by letter, not position; `r was not in the
  // pattern, so it stays.
  EXPECT_EQ(Plug("[`q, `p] + `r"), "[y, x^2] + `r");
  EXPECT_EQ(Plug("`p"), "x^2");
}

TEST_F(WildcardTest, LettersOutsideAToZBindNothingAndMatchOnlyThemselves) {
  ObjHolder w(NewWild('A')), other(NewWild('B')), x(X("x"));
  EXPECT_FALSE(EqWild(x.get(), w.get()));
  EXPECT_TRUE(EqWild(w.get(), w.get()));
  EXPECT_FALSE(EqWild(other.get(), w.get()));
  ObjHolder call(X("f(y)")), pattern(nFFcall(X("f"), NewWild(0xC1)));
  // Built separately from the pattern, so the match below rests on equal structure, not on a
  // shared node.
  ObjHolder wildCall(nFFcall(X("f"), NewWild(0xC1)));
  EXPECT_FALSE(EqWild(call.get(), pattern.get()));
  EXPECT_TRUE(EqWild(wildCall.get(), pattern.get()));
  EXPECT_EQ(WildcardsFree, 1);
  // '{' directly follows 'z' in ASCII, which tests the upper edge of the letter range.
  EXPECT_EQ(ShowExpr(ObjHolder(PlugInWildcards(NewWild('{'))).get()), ShowExpr(ObjHolder(NewWild('{')).get()));
}

TEST_F(WildcardTest, LeftoversGoAroundTheResult) {
  // The pattern covers two of the three terms, leaving y over for the right slot and 0 for the
  // left.
  ASSERT_TRUE(Match("sin(x)^2 + cos(x)^2 + y", "sin(`p)^2 + cos(`p)^2"));
  EXPECT_EQ(Slot(kWildLeftSlot), "0");
  EXPECT_EQ(Slot(kWildRightSlot), "y");
  EXPECT_EQ(Plug("1"), "0 + 1 + y");
  // Plugging in again still finds the leftovers, so one match serves several results.
  EXPECT_EQ(Plug("a + b"), "0 + a + b + y");
  EXPECT_EQ(Plug("a*b"), "0 + a*b + y");
}

}  // namespace
