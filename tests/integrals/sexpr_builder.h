// A rule-tree builder for tests: each node becomes a prefix string such as "(* `a `x)", so a
// built tree can be compared with the constructor calls that should have made it.
#pragma once

#include <cstdint>
#include <string>

struct SExprBuilder {
  using Node = std::string;
  int32_t made = 0;   // nodes built, to show that no-rule numbers build only their zero leaf

  Node Leaf(std::string s) {
    ++made;
    return s;
  }
  Node Op(const std::string& k, std::initializer_list<Node> kids) {
    ++made;
    std::string s = "(" + k;
    for (const Node& n : kids) s += " " + n;
    return s + ")";
  }
  Node Int(int32_t v) { return Leaf(std::to_string(v)); }
  Node Zero() { return Leaf("0"); }
  Node Wild(char c) { return Leaf(std::string("`") + c); }
  Node Unk() { return Leaf("?"); }
  Node Predef(int32_t id) { return Leaf("predef" + std::to_string(id)); }
  Node Un(uint8_t kind, Node a) { return Op(std::string(1, static_cast<char>(kind)), {a}); }
  Node Bin(uint8_t kind, Node a, Node b) {
    return Op(std::string(1, static_cast<char>(kind)), {a, b});
  }
  Node Plus(Node a, Node b) { return Op("+", {a, b}); }
  Node Times(Node a, Node b) { return Op("*", {a, b}); }
  Node Div(Node a, Node b) { return Op("/", {a, b}); }
  Node Power(Node a, Node b) { return Op("^", {a, b}); }
  Node Negate(Node a) { return Op("-", {a}); }
  Node Sqrt(Node a) { return Op("%", {a}); }
  Node Abs(Node a) { return Op("|", {a}); }
  Node Root(Node a, Node k) { return Op("$", {a, k}); }
  Node FFcall(Node f, Node u) { return Op(";", {f, u}); }
  Node Conditional(Node y, Node p, Node z, Node q) { return Op("{", {Op("m", {y, p, z, q})}); }
  Node SimplifyRule(Node pattern, Node result) { return Op("H", {pattern, result}); }
};
