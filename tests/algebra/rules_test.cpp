// Rule statements, the rule lookup through the simplification pass, and product flattening.
#include "algebra/rules.h"

#include <vector>

#include "rule_fixture.h"

namespace {

// NewSimplifyRule and NewRule differ in the kind they give the statement: NewRule alone yields a
// transform rule, which is why the fixture's AddRule sets the kind afterwards.
TEST_F(RuleTest, RuleStatements) {
  ObjHolder s(NewSimplifyRule(X("g(`p)"), X("1"))), t(NewRule(X("`p"), X("`p + 0")));
  EXPECT_EQ(RuleKind(s.get()), kSimplificationRule);
  EXPECT_EQ(RuleKind(t.get()), kTransformRule);
  const popm& popup = KindRecord<RuleData>(s.get())->popup;
  EXPECT_EQ(popup.menuId, 199);
  EXPECT_EQ(popup.itemCode, 199 << 8 | 1);
  EXPECT_EQ(ShowStructure(s.get()), "@H[@;[g, `p], 1]");
  ObjHolder copy(DupObj(t.get()));  // the kind survives a copy
  EXPECT_EQ(RuleKind(copy.get()), kTransformRule);
}

TEST_F(RuleTest, RemoveParensFlattensNestedProducts) {
  EXPECT_EQ(ShowStructure(ObjHolder(RemoveParensObj(X("a*(b*(c*d))"))).get()), "@*[a, b, c, d]");
  // Both operands are products here, and the parenthesised single factor c loses its parentheses
  // as well.
  EXPECT_EQ(ShowStructure(ObjHolder(RemoveParensObj(X("(a*b)*@([c]*(x*y)"))).get()),
            "@*[a, b, c, x, y]");
  EXPECT_EQ(Show(RemoveParensObj(X("a + b*c"))), "a + b*c");
}

// Rules are tried in theory order, so the rule giving 1 hides the later one giving 2. f(x) matches
// nothing and adds no dependency, so Used() stays at one entry.
TEST_F(RuleTest, TheFirstMatchingSimplificationRuleApplies) {
  Obj** first = AddRule(main_, "g(`p)", "1", kSimplificationRule);
  AddRule(main_, "g(`p)", "2", kSimplificationRule);
  AddRule(main_, "g(`p)", "3", kTransformRule);
  EXPECT_EQ(Show(Simplify(X("g(x)"))), "1");
  EXPECT_EQ(Used(), std::vector<Obj**>{first});
  EXPECT_EQ(Show(Simplify(X("f(x)"))), "f(x)");
  EXPECT_EQ(Used().size(), 1u);
}

TEST_F(RuleTest, CaseRulesWinInsideTheCaseAndStayThere) {
  Obj** kase = AddTestCase(main_, {});
  AddRule(main_, "g(`p)", "1", kSimplificationRule);
  AddRule(kase, "g(`p)", "3", kSimplificationRule);
  AddRule(kase, "f(`p)", "5", kSimplificationRule);
  AddRule(main_, "sin(`p)", "7", kSimplificationRule);
  // TheTheory decides which rules are in reach: from the case its own come before those of main_,
  // from main_ the case's are not seen, and with null none apply.
  TheTheory = kase;
  EXPECT_EQ(Show(Simplify(X("g(x)"))), "3");
  EXPECT_EQ(Show(Simplify(X("sin(x)"))), "7");  // a main-theory rule applies in the case
  TheTheory = main_;
  EXPECT_EQ(Show(Simplify(X("g(x)"))), "1");
  EXPECT_EQ(Show(Simplify(X("f(x)"))), "f(x)");
  TheTheory = nullptr;
  EXPECT_EQ(Show(Simplify(X("g(x)"))), "g(x)");
}

TEST_F(RuleTest, LeftoversComeBackAroundTheResult) {
  AddRule(main_, "sin(`p)^2 + cos(`p)^2", "1", kSimplificationRule);
  // The identity handlers do no arithmetic, so the 0 and the 1 stay as separate terms beside the
  // leftover y.
  EXPECT_EQ(Show(Simplify(X("sin(x)^2 + cos(x)^2 + y"))), "0 + 1 + y");
}

// The rule fixture with the simplifier's own arithmetic in place of the identity handlers and
// automatic simplification on, as in a notebook.
class AutoSimplifyRuleTest : public RuleTest {
 protected:
  void SetUp() override {
    RuleTest::SetUp();
    // Must follow RuleTest::SetUp, which installs the identity handlers that this reset removes.
    SimplifyMsg.Reset();
    ResetAlgebraTables();
    InitAlgebraTables();
    AutoSimplifyMode = 1;
  }
};

TEST_F(AutoSimplifyRuleTest, ARuleOnPartOfASumLeavesTheRestSimplified) {
  Obj** rule = AddRule(main_, "sin(`p)^2 + cos(`p)^2", "1", kSimplificationRule);
  EXPECT_EQ(Show(DoAutoSimplify(X("sin(x)^2 + cos(x)^2 + y"))), "y + 1");
  EXPECT_EQ(Used(), std::vector<Obj**>{rule});
  // The matched terms need not be adjacent, and `p binds a whole product, a*b, in both.
  EXPECT_EQ(Show(DoAutoSimplify(X("cos(a*b)^2 + 2*x + sin(a*b)^2"))), "2*x + 1");
}

TEST_F(RuleTest, ExpansionRulesReadBackwardsCollect) {
  Obj** rule = AddRule(main_, "`p*(`q + `r)", "`p*`q + `p*`r", kExpansionRule);
  // A negative kind matches the replacement side and builds the pattern side: `p = x, `q = y, `r =
  // z gives x*(y + z).
  Obj** collected = LookupTransformation(X("x*y + x*z"), -kExpansionRule);
  ASSERT_NE(collected, nullptr);
  EXPECT_EQ(Show(collected), "x*(y + z)");
  EXPECT_EQ(Used(), std::vector<Obj**>{rule});
  EXPECT_EQ(Show(LookupTransformation(X("a*(b + 2)"), kExpansionRule)), "a*b + a*2");
  // Without a match the lookup returns null and the subject stays the caller's, so a holder frees
  // it.
  ObjHolder kept(X("x + y"));
  EXPECT_EQ(LookupTransformation(kept.get(), kExpansionRule), nullptr);
  EXPECT_EQ(ShowExpr(kept.get()), "x + y");
}

TEST_F(RuleTest, AnErrorAnywhereInTheLookupLeavesTheSubjectAndFreesTheResults) {
  AddRule(main_, "g(`p)^3", "1", kSimplificationRule);
  AddRule(main_, "g(`p)^`q", "`q*`p", kSimplificationRule);
  bool done = false;
  // Each round cancels one breath later than the last, until a lookup finishes before its cancel
  // comes. The first rule fails on the exponent (3 against y), so the rounds also cover moving on
  // to the second.
  for (int32_t after = 1; after <= 40 && !done; ++after) {
    int32_t breaths = 0;
    oEffects().breath = [&] {
      if (++breaths == after) oError(kErrCancel);
    };
    ObjHolder subject(X("g(x + 1)^y"));
    Obj** result = nullptr;
    int16_t code = oCatchError([&] { result = LookupTransformation(subject.get(), kSimplificationRule); });
    // Cleared before anything else runs, so that no cancel is raised outside oCatchError.
    oEffects().breath = nullptr;
    if (code == 0) {
      subject.release();  // consumed by the rule
      EXPECT_EQ(Show(result), "y*(x + 1)");
      done = true;
      continue;
    }
    EXPECT_EQ(code, kErrCancel);
    EXPECT_TRUE(replacements.empty());
    EXPECT_EQ(ShowExpr(subject.get()), "g(x + 1)^y") << after;
    oDropError();
  }
  // Guards against a loop that only ever saw cancelled lookups.
  EXPECT_TRUE(done);
}

}  // namespace
