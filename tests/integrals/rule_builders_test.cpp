// The block builders GimmeRule1 .. GimmeRule15: their contract, the shape of every tree they
// build, and the independence of the trees of two calls.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "algebra/rules.h"
#include "core/errors.h"
#include "core/memory.h"
#include "expr/constructors.h"
#include "expr/leaves.h"
#include "integrals/rule_builders.h"
#include "integrals/rule_table.h"
#include "predef_fixture.h"

using namespace qintegrals;

namespace {

using Builder = Obj** (*)(int32_t);
const Builder kGimme[16] = {nullptr,     GimmeRule1,  GimmeRule2,  GimmeRule3,
                            GimmeRule4,  GimmeRule5,  GimmeRule6,  GimmeRule7,
                            GimmeRule8,  GimmeRule9,  GimmeRule10, GimmeRule11,
                            GimmeRule12, GimmeRule13, GimmeRule14, GimmeRule15};

int32_t BlockOf(int32_t n) { return (n - 1) / kIntegralBlockSize + 1; }
Obj** Gimme(int32_t n) { return kGimme[BlockOf(n)](n); }

const std::set<int32_t> kRepeats = {59,  118, 291, 292, 359, 400, 741, 777, 784,
                                    792, 798, 799, 816, 858, 873, 875, 877, 879};
const std::set<int32_t> kAbsent = {256, 1140, 1143};

// Reads an expression tree back into the rule notation's tree, checking on the way that every
// node is one the notation writes (no parenthesis node, no n-ary sum) and that every child is
// linked to its parent at its own slot. -1 for a node the notation has no spelling of.
int32_t ToRuleTree(Obj** h, RuleTree& t) {
  RuleNode n;
  const uint8_t kind = (*h)->type;
  const int32_t count = (*h)->count;
  auto kid = [&](int32_t i) -> int32_t {
    Obj** c = SubObj(h, i);
    if (c == nullptr || (*c)->parent != h || (*c)->index != i) {
      ADD_FAILURE() << "child " << i << " of '" << kind << "' is not linked to it";
      return -1;
    }
    return ToRuleTree(c, t);
  };
  n.kind = kind;
  switch (kind) {
    case 'i':
      if (count != 0) return -1;
      n.value = IntValue(h);
      return t.Add(n);
    case '`':
      if (count != 0) return -1;
      n.letter = static_cast<char>(WildLetter(h));
      return t.Add(n);
    case '?':
      return count == 0 ? t.Add(n) : -1;
    case '-': case '%': case '|': case 'j': case '!':
      if (count != 1) return -1;
      n.count = 1;
      if ((n.kid[0] = kid(0)) < 0) return -1;
      return t.Add(n);
    case '{': {
      Obj** m = count == 1 ? SubObj(h, 0) : nullptr;
      if (m == nullptr || (*m)->type != 'm' || (*m)->count != 4 || MatrixDimsWord(m) != (2 << 16 | 2) ||
          (*m)->parent != h)
        return -1;
      n.count = 4;
      for (int32_t i = 0; i < 4; ++i) {
        Obj** c = SubObj(m, i);
        if (c == nullptr || (*c)->parent != m || (*c)->index != i) return -1;
        if ((n.kid[i] = ToRuleTree(c, t)) < 0) return -1;
      }
      return t.Add(n);
    }
    case '+': case '*': case '/': case '^': case '$': case ';':
    case '<': case '>': case '=': case '[': case '\\': case ']':
      if (count != 2) return -1;
      n.count = 2;
      if ((n.kid[0] = kid(0)) < 0 || (n.kid[1] = kid(1)) < 0) return -1;
      return t.Add(n);
    default:
      return -1;
  }
}

// The row's two formulas as spelled by the tree; empty when the tree is no rule statement.
bool ReadBack(Obj** rule, std::string& integrand, std::string& result) {
  if ((*rule)->type != 'H' || (*rule)->count != 2) return false;
  Obj** pattern = SubObj(rule, 0);
  if ((*pattern)->type != 'j' || (*pattern)->count != 1) return false;
  RuleTree a, b;
  a.root = ToRuleTree(SubObj(pattern, 0), a);
  b.root = ToRuleTree(SubObj(rule, 1), b);
  if (a.root < 0 || b.root < 0) return false;
  integrand = PrintRuleText(a);
  result = PrintRuleText(b);
  return true;
}

// The whole tree in the notation, for comparing two trees node for node.
std::string Spell(Obj** rule) {
  std::string i, r;
  return ReadBack(rule, i, r) ? i + " -> " + r : "(not a rule)";
}

void CollectNodes(Obj** h, std::set<Obj**>& nodes) {
  TravObj(
      h, [](Obj** node, void* d) { static_cast<std::set<Obj**>*>(d)->insert(node); },
      [](Obj**, void*) {}, &nodes);
}

class RuleBuilderTest : public PredefTest {};

bool IsNewZero(Obj** h) { return (*h)->type == 'i' && (*h)->count == 0 && IntValue(h) == 0; }

TEST_F(RuleBuilderTest, NumbersWithoutARuleGiveANewZero) {
  for (int32_t block = 1; block <= 15; ++block) {
    const int32_t first = 100 * (block - 1) + 1, last = 100 * block;
    const int32_t other = block == 1 ? 150 : 50;
    for (int32_t n : {0, -1, INT32_MIN, first - 1, last + 1, other, 1356, 1400, 1401}) {
      ObjHolder got(kGimme[block](n));
      EXPECT_TRUE(IsNewZero(got.get())) << "block " << block << ", " << n;
      EXPECT_EQ((*got)->parent, nullptr);
    }
  }
  for (const auto* numbers : {&kRepeats, &kAbsent}) {
    for (int32_t n : *numbers) {
      ObjHolder got(Gimme(n));
      EXPECT_TRUE(IsNewZero(got.get())) << n;
    }
  }
  ObjHolder one(GimmeRule15(1)), last(GimmeRule15(1500));
  EXPECT_TRUE(IsNewZero(one.get()));
  EXPECT_TRUE(IsNewZero(last.get()));
  ObjHolder a(GimmeRule1(59)), b(GimmeRule1(59));
  EXPECT_NE(a.get(), b.get());
}

TEST_F(RuleBuilderTest, TheEndMarkerRefersToTheConstantE) {
  ObjHolder marker(GimmeRule14(1355));
  ASSERT_EQ((*marker)->type, 'v');
  EXPECT_EQ(VarRefDecl(marker.get()), Decl("e"));
  EXPECT_EQ(PredefID(marker.get()), kPredefE);
  ObjHolder wrongBlock(GimmeRule13(1355));
  EXPECT_TRUE(IsNewZero(wrongBlock.get()));
}

// Every number builds, and the tree of every rule spells its row back exactly: the builders
// make the row's shape node for node.
TEST_F(RuleBuilderTest, EveryNumberBuildsItsRowsShape) {
  int32_t rules = 0, zeros = 0, markers = 0;
  for (int32_t n = 1; n <= kIntegralRuleCount; ++n) {
    ObjHolder got(Gimme(n));
    const RuleRow& row = IntegralRuleRow(n);
    if (IsNewZero(got.get())) {
      ++zeros;
      EXPECT_NE(row.kind, RuleRowKind::kRule) << n;
      continue;
    }
    if ((*got)->type == 'v') {
      ++markers;
      EXPECT_EQ(n, kIntegralRuleCount);
      continue;
    }
    ++rules;
    std::string integrand, result;
    ASSERT_TRUE(ReadBack(got.get(), integrand, result)) << n;
    EXPECT_EQ(integrand, row.integrand) << n;
    EXPECT_EQ(result, row.result) << n;
    EXPECT_EQ(RuleKind(got.get()), kSimplificationRule) << n;
  }
  EXPECT_EQ(rules, 1333);
  EXPECT_EQ(zeros, 21);
  EXPECT_EQ(markers, 1);
}

// Row 408 and row 460 equal the trees made by the constructor calls that build them by hand.
TEST_F(RuleBuilderTest, WorkedExamplesEqualTheirConstructorCalls) {
  auto W = [](char c) { return NewWild(static_cast<uint8_t>(c)); };
  auto dx = [&] { return nTimes(W('E'), W('x')); };
  auto ax = [&] { return nTimes(W('a'), W('x')); };
  ObjHolder hand408(NewSimplifyRule(NewUn('j', nTimes(nDiv(NewInt(1), nFFcall(W('K'), ax())), dx())),
                           nPlus(nDiv(nNegate(nFFcall(W('I'), ax())), W('a')), NewUn('j', nZero()))));
  ObjHolder built408(GimmeRule5(408));
  EXPECT_EQ(Spell(built408.get()), Spell(hand408.get()));

  auto n1 = [&] { return nPlus(W('n'), NewInt(1)); };
  Obj** value = nPlus(nTimes(nDiv(nPower(W('x'), n1()), n1()), nFFcall(W('S'), W('x'))),
                      nPlus(nTimes(nDiv(NewInt(1), n1()),
                                   NewUn('j', nTimes(nDiv(nPower(W('x'), n1()),
                                                          nPlus(nPower(W('x'), NewInt(2)), NewInt(1))),
                                                     dx()))),
                            NewUn('j', nZero())));
  Obj** cond = nConditional(value, NewBin('\\', W('n'), nNegate(NewInt(1))), NewUnk(),
                            NewBin(']', NewUnk(), NewInt(0)));
  ObjHolder hand460(NewSimplifyRule(
      NewUn('j', nTimes(nPower(W('x'), W('n')), nTimes(nFFcall(W('S'), W('x')), dx()))), cond));
  ObjHolder built460(GimmeRule5(460));
  EXPECT_EQ(Spell(built460.get()), Spell(hand460.get()));
  EXPECT_NE(Spell(built460.get()), "(not a rule)");
}

// Two calls give equal trees that share no node, and so do the numbers that carry one rule:
// disposing of one tree leaves the other whole (under the sanitizers a shared node would be
// a use after free).
TEST_F(RuleBuilderTest, TreesOfTwoCallsShareNoNode) {
  const std::pair<int32_t, int32_t> pairs[] = {
      {408, 408}, {1346, 1346}, {460, 460}, {420, 422}, {974, 978}, {975, 979}, {976, 980},
      {1202, 1277}, {1212, 1246}, {1213, 1245}, {1242, 1243}};
  for (auto [m, n] : pairs) {
    Obj** first = Gimme(m);
    ObjHolder second(Gimme(n));
    ASSERT_NE(first, second.get());
    const std::string spelled = Spell(second.get());
    EXPECT_EQ(Spell(first), spelled) << m << " " << n;
    std::set<Obj**> a, b;
    CollectNodes(first, a);
    CollectNodes(second.get(), b);
    for (Obj** h : a) EXPECT_EQ(b.count(h), 0u) << m << " " << n << ": a node in both trees";
    DisposeObj(first);
    EXPECT_EQ(Spell(second.get()), spelled) << m << " " << n;
  }
}

// An allocation refused half-way through a rule gives the error and leaves no node of that
// rule behind. The budget leaves no room for a new heap chunk, so building fails wherever the
// current chunk runs out, mostly in the middle of a tree.
TEST_F(RuleBuilderTest, ARefusedAllocationLeavesNothingBehind) {
  std::vector<ObjHolder> kept;
  int32_t keptNodes = 0;
  const int32_t live = ObjLiveHandleCount();
  const int64_t budget = mMemoryBudget();
  mSetMemoryBudget(mAllocatedBytes());
  int16_t err = 0;
  for (int32_t i = 0; i < 1000 && err == 0; ++i) {
    Obj** rule = nullptr;
    err = oCatchError([&] { rule = GimmeRule14(1346); });
    if (err == 0) {
      std::set<Obj**> nodes;
      CollectNodes(rule, nodes);
      keptNodes += static_cast<int32_t>(nodes.size());
      kept.emplace_back(rule);
    }
  }
  mSetMemoryBudget(budget);
  EXPECT_EQ(err, kErrMemFull);
  EXPECT_EQ(ObjLiveHandleCount(), live + keptNodes);
}

}  // namespace
