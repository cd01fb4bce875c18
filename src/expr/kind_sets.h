// Membership of a kind code in a set of named kinds, for the tests that ask whether a node is one
// of several kinds.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "expr/kinds.h"

// True when code is one of kinds: KindIn((*obj)->type, {oKind::Graph2D, oKind::Graph3D}). Zero is
// no kind and is in no set.
constexpr bool KindIn(uint8_t code, std::initializer_list<oKind> kinds) {
  for (oKind k : kinds)
    if (code == k) return true;
  return false;
}
