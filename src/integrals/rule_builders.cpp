// The block builders of the integral table over the expression constructors.
#include "integrals/rule_builders.h"

#include <algorithm>
#include <vector>

#include "algebra/rules.h"
#include "expr/constructors.h"
#include "expr/leaves.h"
#include "expr/predef.h"
#include "expr/tree_ops.h"
#include "integrals/rule_table.h"

namespace qintegrals {

namespace {

// Builds rule trees with the expression constructors, children first. Every node made and not
// yet taken over by a parent is held here, so an error raised half-way through (an allocation
// refused) disposes of the finished subtrees instead of leaking them: the constructors leave
// the nodes given to them unlinked when they fail.
class ObjRuleBuilder {
 public:
  using Node = Obj**;

  ObjRuleBuilder() = default;
  ObjRuleBuilder(const ObjRuleBuilder&) = delete;
  ObjRuleBuilder& operator=(const ObjRuleBuilder&) = delete;
  // A node that already has a parent went into a constructor that failed after linking it
  // (nConditional fills its matrix before wrapping it); it belongs to that parent now, and
  // freeing it here would free it twice.
  ~ObjRuleBuilder() {
    for (Obj** h : loose_) {
      if ((*h)->parent == nullptr) DisposeObjQuiet(h);
    }
  }

  // Hands the finished tree to the caller.
  Obj** Release(Obj** root) {
    loose_.clear();
    return root;
  }

  Node Int(int32_t v) { return Made(NewInt(v), {}); }
  Node Wild(char c) { return Made(NewWild(static_cast<uint8_t>(c)), {}); }
  Node Unk() { return Made(NewUnk(), {}); }
  Node Zero() { return Made(nZero(), {}); }
  Node Predef(int32_t id) { return Made(NewPredef(id), {}); }
  Node Un(uint8_t kind, Node a) { return Made(NewUn(kind, a), {a}); }
  Node Bin(uint8_t kind, Node a, Node b) { return Made(NewBin(kind, a, b), {a, b}); }
  Node Plus(Node a, Node b) { return Made(nPlus(a, b), {a, b}); }
  Node Times(Node a, Node b) { return Made(nTimes(a, b), {a, b}); }
  Node Div(Node a, Node b) { return Made(nDiv(a, b), {a, b}); }
  Node Power(Node a, Node b) { return Made(nPower(a, b), {a, b}); }
  Node Negate(Node a) { return Made(nNegate(a), {a}); }
  Node Sqrt(Node a) { return Made(nSqrt(a), {a}); }
  Node Abs(Node a) { return Made(nAbs(a), {a}); }
  Node Root(Node a, Node k) { return Made(nRoot(a, k), {a, k}); }
  Node FFcall(Node f, Node u) { return Made(nFFcall(f, u), {f, u}); }
  Node Conditional(Node y, Node p, Node z, Node q) {
    return Made(nConditional(y, p, z, q), {y, p, z, q});
  }
  // NewSimplifyRule takes both sides even when it fails, so they are no longer ours to free.
  Node SimplifyRule(Node pattern, Node result) {
    Forget({pattern, result});
    return Made(NewIntegralRuleStatement(pattern, result), {});
  }

 private:
  // Runs after the constructor returned: its arguments now belong to the new node.
  Obj** Made(Obj** node, std::initializer_list<Obj**> taken) {
    Forget(taken);
    loose_.push_back(node);
    return node;
  }
  void Forget(std::initializer_list<Obj**> taken) {
    for (Obj** h : taken) {
      auto it = std::find(loose_.rbegin(), loose_.rend(), h);
      if (it != loose_.rend()) loose_.erase(std::next(it).base());
    }
  }

  std::vector<Obj**> loose_;
};

Obj** GimmeBlock(int32_t block, int32_t n) {
  ObjRuleBuilder b;
  return b.Release(GimmeRuleFrom(block, n, b));
}

}  // namespace

std::vector<Obj**> NewIntegralRuleConditions(int32_t n) {
  const RuleRow& row = IntegralRuleRow(n);
  if (row.kind != RuleRowKind::kRule || row.condition.empty()) return {};
  std::vector<RuleTree> relations;
  ReadIntegralRuleCondition(row, relations);
  // Relations already built are freed when a later one fails.
  struct Built {
    std::vector<Obj**> trees;
    ~Built() {
      for (Obj** h : trees) DisposeObjQuiet(h);
    }
  } built;
  for (const RuleTree& t : relations) {
    ObjRuleBuilder b;
    built.trees.push_back(b.Release(EmitRuleTree(t, t.root, b)));
  }
  std::vector<Obj**> out;
  out.swap(built.trees);
  return out;
}

Obj** NewIntegralRuleStatement(Obj** pattern, Obj** result) {
  return NewSimplifyRule(pattern, result);
}

}  // namespace qintegrals

Obj** GimmeRule1(int32_t n) { return qintegrals::GimmeBlock(1, n); }
Obj** GimmeRule2(int32_t n) { return qintegrals::GimmeBlock(2, n); }
Obj** GimmeRule3(int32_t n) { return qintegrals::GimmeBlock(3, n); }
Obj** GimmeRule4(int32_t n) { return qintegrals::GimmeBlock(4, n); }
Obj** GimmeRule5(int32_t n) { return qintegrals::GimmeBlock(5, n); }
Obj** GimmeRule6(int32_t n) { return qintegrals::GimmeBlock(6, n); }
Obj** GimmeRule7(int32_t n) { return qintegrals::GimmeBlock(7, n); }
Obj** GimmeRule8(int32_t n) { return qintegrals::GimmeBlock(8, n); }
Obj** GimmeRule9(int32_t n) { return qintegrals::GimmeBlock(9, n); }
Obj** GimmeRule10(int32_t n) { return qintegrals::GimmeBlock(10, n); }
Obj** GimmeRule11(int32_t n) { return qintegrals::GimmeBlock(11, n); }
Obj** GimmeRule12(int32_t n) { return qintegrals::GimmeBlock(12, n); }
Obj** GimmeRule13(int32_t n) { return qintegrals::GimmeBlock(13, n); }
Obj** GimmeRule14(int32_t n) { return qintegrals::GimmeBlock(14, n); }
// Block 15 lies past the table's last number: it holds nothing.
Obj** GimmeRule15(int32_t) { return nZero(); }
