// The rows of the integral table and the block-builder contract, checked over the whole table.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/errors.h"
#include "integrals/rule_table.h"
#include "sexpr_builder.h"

using namespace qintegrals;

namespace {

std::string Build(int32_t block, int32_t n) {
  SExprBuilder b;
  return GimmeRuleFrom(block, n, b);
}

int32_t BlockOf(int32_t n) { return (n - 1) / kIntegralBlockSize + 1; }

std::string PatternOf(int32_t n) {
  SExprBuilder b;
  RuleTree t;
  EXPECT_TRUE(ParseRuleText(IntegralRuleRow(n).integrand, t).ok);
  return "(j " + EmitRuleTree(t, t.root, b) + ")";
}

// The result of the rule built for n, in prefix form.
std::string ResultOf(int32_t n) {
  const std::string built = Build(BlockOf(n), n);
  return built.substr(4 + PatternOf(n).size(), built.size() - 5 - PatternOf(n).size());
}

const std::set<int32_t> kRepeats = {59,  118, 291, 292, 359, 400, 741, 777, 784,
                                    792, 798, 799, 816, 858, 873, 875, 877, 879};
const std::set<int32_t> kAbsent = {256, 1140, 1143};

TEST(IntegralTable, RowKindsAndCounts) {
  int32_t rules = 0;
  std::set<int32_t> same, none;
  for (int32_t n = 1; n <= kIntegralRuleCount; ++n) {
    const RuleRow& r = IntegralRuleRow(n);
    EXPECT_EQ(r.number, n);
    switch (r.kind) {
      case RuleRowKind::kRule: ++rules; break;
      case RuleRowKind::kSame:
        same.insert(n);
        EXPECT_EQ(IntegralRuleRow(r.sameAs).kind, RuleRowKind::kRule) << n;
        break;
      case RuleRowKind::kNone: none.insert(n); break;
      case RuleRowKind::kEnd: EXPECT_EQ(n, kIntegralRuleCount); break;
      case RuleRowKind::kMissing: ADD_FAILURE() << "row " << n << " does not read"; break;
    }
  }
  EXPECT_EQ(rules, 1333);
  EXPECT_EQ(same, kRepeats);
  EXPECT_EQ(none, kAbsent);
  EXPECT_EQ(IntegralRuleRow(59).sameAs, 57);
  EXPECT_EQ(IntegralRuleRow(879).sameAs, 495);
  EXPECT_EQ(IntegralRuleRow(0).kind, RuleRowKind::kMissing);
  EXPECT_EQ(IntegralRuleRow(1356).kind, RuleRowKind::kMissing);
}

// Every row reads, and printing what was read gives the row back: the data file holds each
// tree in its one spelling, so two rows that read alike are equal trees.
TEST(IntegralTable, EveryRowReadsAndPrintsBack) {
  for (int32_t n = 1; n <= kIntegralRuleCount; ++n) {
    const RuleRow& r = IntegralRuleRow(n);
    if (r.kind != RuleRowKind::kRule) continue;
    RuleTree a, b;
    ASSERT_TRUE(ParseRuleText(r.integrand, a).ok) << n;
    ASSERT_TRUE(ParseRuleText(r.result, b).ok) << n;
    EXPECT_EQ(PrintRuleText(a), r.integrand) << n;
    EXPECT_EQ(PrintRuleText(b), r.result) << n;
  }
}

bool IsDifferential(const RuleTree& t, int32_t i) {
  const RuleNode& n = t.at(i);
  return n.kind == kRuleTimes && t.at(n.kid[0]).kind == kRuleWild &&
         t.at(n.kid[0]).letter == 'E' && t.at(n.kid[1]).kind == kRuleWild &&
         t.at(n.kid[1]).letter == 'x';
}

int32_t CountLetter(const RuleTree& t, char c) {
  int32_t k = 0;
  for (const RuleNode& n : t.nodes) k += n.kind == kRuleWild && n.letter == c;
  return k;
}

// The integrand is a chain of products whose innermost right operand is E*x (under one
// negation in 966), E stands nowhere else, and no pattern letter binds arbitrary expressions.
TEST(IntegralTable, IntegrandsEndInTheDifferential) {
  for (int32_t n = 1; n <= kIntegralRuleCount; ++n) {
    const RuleRow& r = IntegralRuleRow(n);
    if (r.kind != RuleRowKind::kRule) continue;
    RuleTree t;
    ASSERT_TRUE(ParseRuleText(r.integrand, t).ok);
    int32_t i = t.root;
    if (n == 966) {
      ASSERT_EQ(t.at(i).kind, kRuleNeg);
      i = t.at(i).kid[0];
    }
    while (!IsDifferential(t, i)) {
      ASSERT_EQ(t.at(i).kind, kRuleTimes) << n << ": " << r.integrand;
      i = t.at(i).kid[1];
    }
    EXPECT_EQ(CountLetter(t, 'E'), 1) << n;
    for (char c : {'o', 'p', 'q', 'r'}) EXPECT_EQ(CountLetter(t, c), 0) << n;
  }
}

TEST(IntegralTable, BuilderContract) {
  // Numbers that give a zero leaf from every builder.
  for (int32_t block = 1; block <= 15; ++block) {
    const int32_t first = 100 * (block - 1) + 1, last = 100 * block;
    for (int32_t n : {0, -1, -100000, first - 1, last + 1, 1356, 1400, 100000})
      EXPECT_EQ(Build(block, n), "0") << block << " " << n;
  }
  for (int32_t n : kRepeats) EXPECT_EQ(Build(BlockOf(n), n), "0") << n;
  for (int32_t n : kAbsent) EXPECT_EQ(Build(BlockOf(n), n), "0") << n;
  EXPECT_EQ(Build(14, 1355), "predef2");
  EXPECT_EQ(Build(15, 1401), "0");
  EXPECT_EQ(Build(15, 1), "0");
  EXPECT_EQ(Build(0, 1), "0");
  // Each number of a block builds a rule only in its own block, and only for itself.
  for (int32_t n = 1; n < kIntegralRuleCount; ++n) {
    if (IntegralRuleRow(n).kind != RuleRowKind::kRule) continue;
    const std::string own = Build(BlockOf(n), n);
    ASSERT_EQ(own.rfind("(H (j ", 0), 0u) << n;
    EXPECT_EQ(Build(BlockOf(n) % 14 + 1, n), "0") << n;
  }
  // A number without a rule builds its zero leaf and nothing else.
  SExprBuilder b;
  (void)GimmeRuleFrom(1, 59, b);
  EXPECT_EQ(b.made, 1);
}

// The worked examples: the constructor calls that make rows 408, 452 and 460.
TEST(IntegralTable, ShapesOfTheWorkedExamples) {
  const std::string ax = "(* `a `x)", dx = "(* `E `x)";
  EXPECT_EQ(Build(5, 408), "(H (j (* (/ 1 (; `K " + ax + ")) " + dx + ")) (+ (/ (- (; `I " + ax +
                               ")) `a) (j 0)))");
  const std::string m2 = "(^ `x (+ `m (- 2)))", x2a = "(+ (^ `x 2) `a)";
  EXPECT_EQ(Build(5, 452), "(H (j (* (/ (^ `x `m) " + x2a + ") " + dx + ")) (+ (j (* " + m2 + " " +
                               dx + ")) (+ (- (* `a (j (* (/ " + m2 + " " + x2a + ") " + dx +
                               ")))) (j 0))))");
  const std::string n1 = "(+ `n 1)";
  EXPECT_EQ(Build(5, 460),
            "(H (j (* (^ `x `n) (* (; `S `x) " + dx + "))) ({ (m (+ (* (/ (^ `x " + n1 + ") " + n1 +
                ") (; `S `x)) (+ (* (/ 1 " + n1 + ") (j (* (/ (^ `x " + n1 + ") (+ (^ `x 2) 1)) " +
                dx + "))) (j 0))) (\\ `n (- 1)) ? (] ? 0))))");
  // Rule 5: x/b plus a sum whose left operand negates a product.
  EXPECT_EQ(ResultOf(5).rfind("(+ (/ `x `b) (+ (- (* (/ 1 (* `a `b)) (; `G ", 0), 0u);
}

// The recursive integrals of some rules are, node for node, the patterns of others.
TEST(IntegralTable, RecursiveIntegralsRepeatEarlierPatterns) {
  const std::pair<int32_t, int32_t> pairs[] = {{13, 2},  {14, 3},  {33, 32}, {34, 31},
                                               {35, 29}, {36, 30}, {56, 54}, {60, 55}};
  for (auto [rule, target] : pairs) {
    EXPECT_NE(ResultOf(rule).find(PatternOf(target)), std::string::npos) << rule << " " << target;
  }
}

// Pairs of numbers that carry one rule build equal trees.
TEST(IntegralTable, EqualRulesAtTwoNumbers) {
  const std::pair<int32_t, int32_t> pairs[] = {{420, 422},  {974, 978},  {975, 979}, {976, 980},
                                               {1202, 1277}, {1212, 1246}, {1213, 1245},
                                               {1242, 1243}};
  for (auto [a, b] : pairs) EXPECT_EQ(Build(BlockOf(a), a), Build(BlockOf(b), b)) << a << " " << b;
}

// The rules that hold only under a condition, by condition. A row of the table outside this
// list holds wherever its integrand is real; one in it, only where every relation holds (the
// derivative check samples each on exactly that domain).
TEST(IntegralTable, ConditionsOfTheRules) {
  const std::pair<const char*, std::vector<int32_t>> kConditions[] = {
      {"a <> 1", {545}},
      {"a > 0", {196, 418, 421, 454, 618, 622, 626, 630, 890, 891, 893, 895, 903, 904, 971, 1075,
        1084, 1085, 1086, 1087, 1095, 1105, 1152, 1154, 1156, 1157, 1158, 1159, 1279, 1280, 1283,
        1285, 1287, 1290, 1296, 1306, 1307, 1310, 1313, 1324, 1327, 1332, 1333, 1335, 1337, 1350,
        1351}},
      {"a > 0 and 1 <> 4*a*c", {214, 216}},
      {"a > 0 and a + b > 0", {419, 420, 422}},
      {"a > 0 and b > 0", {416, 620, 624, 628, 632}},
      {"a > 0 and b^2 <> 4*a*c", {206, 208, 896, 914, 918, 921}},
      {"a^2 <> 1", {111, 802, 807, 1108, 1142, 1145}},
      {"a^2 <> b^2", {800, 804, 1109, 1110}},
      {"b <> a*g", {1165, 1218, 1222, 1228, 1232}},
      {"b <> g", {1219, 1221, 1225, 1229, 1233}},
      {"b > 0", {228, 229, 235, 237, 417, 619, 623, 627, 631, 935, 936, 1081, 1082}},
      {"b > 0 and c > 0", {227, 231, 232, 234}},
      {"b*f <> a*g", {1216, 1220, 1224, 1226, 1230}},
      {"b*f <> g", {1166, 1217, 1223, 1227, 1231}},
      {"b^2 <> 1", {46, 76, 102, 110, 308, 310, 803, 1107, 1141, 1144}},
      {"b^2 <> c^2", {307, 309}},
      {"c > 0", {230, 233, 236, 925, 950, 962}},
      {"m <> 2", {1244, 1247}},
      {"n <> -1", {1091}},
      {"n <> -2", {1093}},
      {"n <> 2", {1092, 1094, 1347}},
  };
  std::map<int32_t, std::string> want;
  for (const auto& [condition, numbers] : kConditions)
    for (int32_t n : numbers) want[n] = condition;
  for (int32_t n = 1; n <= kIntegralRuleCount; ++n) {
    const RuleRow& r = IntegralRuleRow(n);
    if (r.kind != RuleRowKind::kRule) continue;
    const auto it = want.find(n);
    EXPECT_EQ(std::string(r.condition), it == want.end() ? "" : it->second) << n;
    std::vector<RuleTree> relations;
    ReadIntegralRuleCondition(r, relations);
    std::string printed;
    for (const RuleTree& t : relations)
      printed += (printed.empty() ? "" : " and ") + PrintRuleText(t);
    EXPECT_EQ(printed, r.condition) << n;
  }
}

TEST(IntegralTable, ADamagedRowRaisesNamingItsNumber) {
  RuleRow row;
  row.kind = RuleRowKind::kRule;
  row.number = 7;
  row.integrand = "x*E*x";
  row.result = "x^2/2 +";
  RuleTree a, b;
  EXPECT_EQ(oCatchError([&] { ReadIntegralRule(row, a, b); }), kErrDamagedData);
  EXPECT_STREQ(oGetErrorAuxString(), "integral rule 7");
  EXPECT_TRUE(b.nodes.empty());
  // A condition that is not relations joined by " and ".
  row.result = "x^2/2";
  std::vector<RuleTree> relations;
  for (const char* condition : {"a >", "a + 1", "a > 0 and ", "a > 0 and b"}) {
    row.condition = condition;
    EXPECT_EQ(oCatchError([&] { ReadIntegralRuleCondition(row, relations); }), kErrDamagedData)
        << condition;
    EXPECT_TRUE(relations.empty()) << condition;
  }
}

}  // namespace
