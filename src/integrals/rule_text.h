// The integral table's rule notation: a reader into a small neutral tree and a printer back.
//
// Notation. Leaves: a decimal integer; a letter (a wildcard leaf); `?` (the empty placeholder).
// Atoms: `F(u)` for a placeholder letter or a digit 1-5 (function call), `sqrt(u)`, `abs(u)`,
// `root(u, k)`, `int[u]` (integral), `cond(y, p; z, q)` (conditional).
// Operators, loosest first: relations `<` `>` `=` `<=` `<>` `>=` (conditions only); `+`, nested
// to the right; unary `-`; `*`, nested to the right; `/`; `^` and postfix `!`. So `-a*b` is
// -(a*b), `a*b/c` is a*(b/c), `a/b*c` is (a/b)*c, and `a + b + c` is a + (b + c). Parentheses
// appear only where the tree needs them, so every tree has exactly one spelling.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qintegrals {

// Node kinds are the expression-tree kind bytes the rule builders will make.
enum : uint8_t {
  kRuleInt = 'i',
  kRuleWild = '`',
  kRuleUnk = '?',
  kRuleCall = ';',   // children: function (a wildcard), argument
  kRuleSqrt = '%',
  kRuleAbs = '|',
  kRuleRoot = '$',   // children: radicand, index
  kRuleIntegral = 'j',
  kRuleCond = '{',   // children: value 1, condition 1, value 2, condition 2
  kRulePlus = '+',
  kRuleNeg = '-',
  kRuleTimes = '*',
  kRuleDiv = '/',
  kRulePower = '^',
  kRuleFact = '!',
  kRuleLess = '<',
  kRuleGreater = '>',
  kRuleEqual = '=',
  kRuleAtMost = '[',
  kRuleUnequal = '\\',
  kRuleAtLeast = ']',
};

bool IsRuleRelation(uint8_t kind);

struct RuleNode {
  uint8_t kind = 0;
  char letter = 0;      // wildcard leaves
  uint8_t count = 0;    // children in use
  int32_t value = 0;    // integer leaves
  int32_t kid[4] = {-1, -1, -1, -1};
};

// A tree held in one array; children precede their parent, the root is the last node.
struct RuleTree {
  std::vector<RuleNode> nodes;
  int32_t root = -1;

  const RuleNode& at(int32_t i) const { return nodes[static_cast<size_t>(i)]; }
  const RuleNode& top() const { return at(root); }
  int32_t Add(const RuleNode& n) {
    nodes.push_back(n);
    return static_cast<int32_t>(nodes.size() - 1);
  }
};

struct RuleParseResult {
  bool ok = false;
  int32_t errorAt = 0;   // byte offset of the first thing that does not read
};

// Reads one formula; on failure the tree is left empty.
RuleParseResult ParseRuleText(std::string_view text, RuleTree& out);

// Prints the subtree at node (the root by default) in the notation.
std::string PrintRuleText(const RuleTree& tree, int32_t node = -1);

}  // namespace qintegrals
