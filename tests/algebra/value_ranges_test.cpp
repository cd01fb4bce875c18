// What the stated bounds of names prove about relations, by interval arithmetic.
#include <gtest/gtest.h>

#include "algebra/value_ranges.h"
#include "knowledge_fixture.h"

namespace {

class ValueRanges : public KnowledgeTest {};

const char* Show(Truth t) { return t == Truth::kTrue ? "true" : t == Truth::kFalse ? "false" : "unknown"; }

TEST_F(ValueRanges, BoundsDecideRelations) {
  InsertObj(main_, (*main_)->count, NewTestDeclaration("pi", 1, 1));
  InsertObj(main_, (*main_)->count, NewTestDeclaration("e", 2, 1));
  Decl(main_, "n", 1);
  Decl(main_, "b", 1);
  Assume("a > 0");
  Assume("n >= 2");
  Assume("n <= 5");
  Assume("b >= 0");
  Compile(main_);
  SetTheory(main_);
  struct Row {
    const char* relation;
    const char* truth;
  };
  const Row rows[] = {
      // An open bound at 0 proves strict signs through sums, products, quotients, roots and
      // powers; a closed one does not.
      {"a > 0", "true"},           {"a >= 0", "true"},       {"a <= 0", "false"},
      {"@%[b] > 0", "unknown"},    {"b^(1/3) >= 0", "true"}, {"a^(1/3) > 0", "true"},
      {"a = 0", "false"},          {"a <> 0", "true"},       {"a + n > 2", "true"},
      {"a*n > 0", "true"},         {"1/a > 0", "true"},      {"@%[a] > 0", "true"},
      {"a^2 <> 0", "true"},        {"a^(-3) > 0", "true"},   {"b > 0", "unknown"},
      {"b*a > 0", "unknown"},      {"b*a >= 0", "true"},     {"b + a > 0", "true"},
      // Both ends of a range; a square of a real is never negative.
      {"n^2 <> 1", "true"},        {"n < 6", "true"},        {"n > 5", "false"},
      {"n > 3", "unknown"},        {"(n - 1)^2 >= 1", "true"}, {"x^2 >= 0", "true"},
      {"@|[x - 3] >= 0", "true"},  {"x^2 > 0", "unknown"},
      // What is not known stays unknown: a name without bounds, the same name twice (the
      // intervals do not know they are one value), a quotient by what may be 0, a margin
      // beyond the bound.
      {"x > 0", "unknown"},        {"2*a - a > 0", "unknown"}, {"1/b > 0", "unknown"},
      {"a > 1e-300", "unknown"},   {"f(a) > 0", "unknown"},  {"pi > 3.14159", "true"},
      {"e < 2.71828", "false"},
  };
  for (const Row& r : rows) {
    ObjHolder relation(Bound(r.relation));
    EXPECT_STREQ(Show(RelationTruth(relation.get())), r.truth) << r.relation;
  }
}

}  // namespace
