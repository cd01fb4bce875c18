// Test support: trees written as compact structural text, so that results are compared as text
// and a failing test reads like the tree. Leaves: integers as digits, symbols by name, number
// text as "#text", reals as "r(value)", '?' as "?", wildcards as "`letter", references as
// "v"; every other node as its kind code followed by its children in parentheses, an empty
// slot as "_", a matrix as "m<rows>x<cols>(...)".
#pragma once

#include <cstdio>
#include <string>

#include "expr/constructors.h"
#include "expr/obj.h"
#include "expr/tree_ops.h"

inline std::string ShowTree(Obj** h) {
  if (h == nullptr) return "_";
  uint8_t kind = (*h)->type;
  switch (kind) {
    case 'i':
      return std::to_string(IntValue(h));
    case '\'':
      return LeafText(h);
    case 'n':
      return std::string("#") + LeafText(h);
    case 'r': {
      char buf[40];
      snprintf(buf, sizeof buf, "r(%.17g)", RealValue(h));
      return buf;
    }
    case '?':
      return "?";
    case '`':
      return std::string("`") + static_cast<char>(WildLetter(h));
    case 'v':
      return "v";
    default:
      break;
  }
  std::string s(1, static_cast<char>(kind));
  if (kind == 'm') {
    int32_t rows, cols;
    GetDimensions(h, &rows, &cols);
    s += std::to_string(rows) + "x" + std::to_string(cols);
  }
  s += "(";
  for (int32_t i = FirstSubObj(h); i < (*h)->count; ++i) {
    if (i > FirstSubObj(h)) s += ", ";
    s += ShowTree(SubObj(h, i));
  }
  return s + ")";
}

// Shows the tree, then disposes it.
inline std::string ShowAndDispose(Obj** h) {
  std::string s = ShowTree(h);
  DisposeObj(h);
  return s;
}

inline Obj** Sym(const char* name) { return NewSym(name); }
