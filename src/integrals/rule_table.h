// The rows of the integral table, numbered 1 to 1355, and the block-builder contract.
//
// The rows are compiled in from data/integral_rules.txt, one tab-separated line per number:
//   N  rule  INTEGRAND  RESULT     a rule; the integrand ends in the differential E*x
//   N  rule  INTEGRAND  RESULT  CONDITION
//                                  a rule that holds only where its condition does: relations
//                                  over the pattern letters joined by " and "
//   N  same  M                     no rule: the pattern repeats the earlier rule M
//   N  none                        no rule at this number
//   N  end                         the end marker (the last number)
// Each rule is turned into a tree through a builder object, so the same contract serves the
// expression trees of the program and the plain trees the tests inspect.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "expr/predef.h"   // kPredefE, the constant e that marks the end
#include "integrals/rule_text.h"

namespace qintegrals {

inline constexpr int32_t kIntegralRuleCount = 1355;   // the last number holds the end marker
inline constexpr int32_t kIntegralBlockSize = 100;
inline constexpr int32_t kIntegralLastBlock = 15;     // block 15 is asked for but holds nothing
inline constexpr int16_t kErrDamagedData = 13136;

enum class RuleRowKind : uint8_t { kMissing, kRule, kSame, kNone, kEnd };

struct RuleRow {
  RuleRowKind kind = RuleRowKind::kMissing;
  int32_t number = 0;
  int32_t sameAs = 0;           // kSame: the earlier number whose pattern this one repeats
  std::string_view integrand;   // kRule
  std::string_view result;      // kRule
  std::string_view condition;   // kRule: empty where the result holds for every value of the
                                // pattern letters that makes the integrand real
};

// The row of a number 1..kIntegralRuleCount (kind kMissing outside). The index over the compiled
// text is made on first use and never changes.
const RuleRow& IntegralRuleRow(int32_t number);

// The whole compiled text, for tools and tests that read it line by line.
std::string_view IntegralRuleText();

// Reads both formulas of a rule row. On a damaged row (or a row that is not a rule) raises kErrDamagedData with the auxiliary
// text naming the number; nothing is built then.
void ReadIntegralRule(const RuleRow& row, RuleTree& integrand, RuleTree& result);

// Reads the condition of a rule row, one tree per relation (none for a row without one). A
// row's result is an antiderivative of its integrand only where every relation holds, so an
// integration applies the rule only where it knows they do. Raises kErrDamagedData as above
// when a part does not read as a relation.
void ReadIntegralRuleCondition(const RuleRow& row, std::vector<RuleTree>& relations);

// Builds the subtree at node through the builder, children first.
//
// A builder provides:  using Node = ...;
//   Node Int(int32_t), Wild(char), Unk(), Zero(), Predef(int32_t id),
//   Node Un(uint8_t kind, Node)             -- integral 'j', factorial '!'
//   Node Bin(uint8_t kind, Node, Node)      -- relations
//   Node Plus(Node, Node), Times(Node, Node), Div(Node, Node), Power(Node, Node),
//   Node Negate(Node), Sqrt(Node), Abs(Node), Root(Node, Node), FFcall(Node f, Node u),
//   Node Conditional(Node y, Node p, Node z, Node q), SimplifyRule(Node pattern, Node result)
template <class Builder>
typename Builder::Node EmitRuleTree(const RuleTree& t, int32_t i, Builder& b) {
  const RuleNode& n = t.at(i);
  using Node = typename Builder::Node;
  auto k = [&](int32_t j) { return EmitRuleTree(t, n.kid[j], b); };
  switch (n.kind) {
    case kRuleInt: return b.Int(n.value);
    case kRuleWild: return b.Wild(n.letter);
    case kRuleUnk: return b.Unk();
    case kRuleNeg: return b.Negate(k(0));
    case kRuleSqrt: return b.Sqrt(k(0));
    case kRuleAbs: return b.Abs(k(0));
    case kRuleIntegral: return b.Un(kRuleIntegral, k(0));
    case kRuleFact: return b.Un(kRuleFact, k(0));
    default: break;
  }
  if (n.kind == kRuleCond) {
    Node y = k(0);
    Node p = k(1);
    Node z = k(2);
    Node q = k(3);
    return b.Conditional(y, p, z, q);
  }
  Node l = k(0);
  Node r = k(1);
  switch (n.kind) {
    case kRulePlus: return b.Plus(l, r);
    case kRuleTimes: return b.Times(l, r);
    case kRuleDiv: return b.Div(l, r);
    case kRulePower: return b.Power(l, r);
    case kRuleRoot: return b.Root(l, r);
    case kRuleCall: return b.FFcall(l, r);
    default: return b.Bin(n.kind, l, r);   // the relations; the reader makes no other kind
  }
}

// The contract of the block builders GimmeRule1 .. GimmeRule15 (block b answers the numbers
// 100(b-1)+1 .. 100b): the rule statement for a number of the block that holds a rule, the end
// marker for the last number, and a new zero leaf for every other number -- one outside the
// block, zero, negative, past the table, or a number without a rule. Block 15 always answers
// zero. Each call builds a fresh tree.
template <class Builder>
typename Builder::Node GimmeRuleFrom(int32_t block, int32_t n, Builder& b) {
  if (block < 1 || block >= kIntegralLastBlock) return b.Zero();
  const int32_t first = kIntegralBlockSize * (block - 1) + 1;
  const int32_t last = kIntegralBlockSize * block;
  if (n < first || n > last || n > kIntegralRuleCount) return b.Zero();
  const RuleRow& row = IntegralRuleRow(n);
  if (row.kind == RuleRowKind::kEnd) return b.Predef(kPredefE);
  if (row.kind == RuleRowKind::kSame || row.kind == RuleRowKind::kNone) return b.Zero();
  RuleTree integrand, result;
  ReadIntegralRule(row, integrand, result);
  auto pattern = b.Un(kRuleIntegral, EmitRuleTree(integrand, integrand.root, b));
  auto value = EmitRuleTree(result, result.root, b);
  return b.SimplifyRule(pattern, value);
}

}  // namespace qintegrals
