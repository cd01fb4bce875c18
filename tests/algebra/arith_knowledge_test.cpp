// The simplifier's arithmetic with the knowledge layer installed for real: declared orders of
// variables and constancy.
#include "algebra/simplify.h"
#include "knowledge_fixture.h"

namespace {

// Runs single simplifier passes on expressions bound by the knowledge fixture, after the theory is
// compiled and set, so that declared facts can steer the arithmetic.
class ArithKnowledgeTest : public KnowledgeTest {
 protected:
  std::string Once(const char* text) {
    ObjHolder e(Simplify(Bound(text)));
    return ShowExpr(e.get());
  }
};

TEST_F(ArithKnowledgeTest, PowersOfAVariableOfDeclaredOrderVanish) {
  // With no transformation found, results come from the built-in arithmetic.
  AlgebraHooks().LookupTransformation = [](Obj**, int32_t) -> Obj** { return nullptr; };
  Obj** order = Assume("x^3 = 0");
  Compile(main_);
  SetTheory(main_);
  // Recorded before any pass, since the vanishing powers below depend on it.
  ASSERT_EQ(RecordDefinition(order, nullptr, 'o'), 0);
  EXPECT_EQ(Once("x^3"), "0");
  EXPECT_EQ(Once("x^5"), "0");
  EXPECT_EQ(Once("x^2"), "x^2");
  EXPECT_EQ(Once("y^5"), "y^5");
  // The first term has a zero factor and drops out, leaving y.
  EXPECT_EQ(Once("x^3*y + y"), "y");
}

TEST_F(ArithKnowledgeTest, ConstantsAreDecidedByTheKnowledgeLayer) {
  AlgebraHooks().LookupTransformation = [](Obj**, int32_t) -> Obj** { return nullptr; };
  Compile(main_);
  SetTheory(main_);
  EXPECT_EQ(Once("0^2"), "0");
  EXPECT_EQ(Once("[1, 2, 3]_2"), "2");
  EXPECT_EQ(Once("[1, 2, 3]_x"), "[1, 2, 3]_x");
}

}  // namespace
