// Structural equality of expression trees and its two common users, substitution and the
// additive-inverse test.
//
// Every comparison goes through Equiv, which ignores parentheses, compares leaves by value
// (reals within a relative 1e-13), and dispatches other kinds through EquivalentMsg. The first
// argument is the subject, the second the pattern: only the pattern's wildcards are
// interpreted, and only while UseWild is set. Comparing encodes both trees in place (symbols
// become references where declared, number text becomes numbers).
//
// The mode is global and inherited by nested calls, so Equiv is not reentrant across modes:
// Equivalent and IsSameThing set it before they compare; code that calls Equiv directly runs in
// the mode of the last entry point.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "expr/theories.h"  // kErrTooDeep

struct Obj;

// Pattern wildcards bind or test, and sums and products may match in another order.
extern uint8_t UseWild;
// An integer and a real of equal value are equal, '?' equals '?', and the integral-of-zero
// rule does not apply.
extern uint8_t SameThing;
// Depth of the handler running: -1 before the top call, 0 in the top node's handler.
extern int32_t levelfromtop;
// First statement (or statement child) found to differ while statements were compared;
// written only while null, cleared by its reader.
extern Obj** seqDifferentProp;

// The recursive core, in the current mode. A tree nested deeper than the stack allows raises
// 13176 with the node attached.
bool Equiv(Obj** a, Obj** b);
// Plain structural equality.
bool Equivalent(Obj** a, Obj** b);
// As Equivalent, but 2 equals 2.0 and '?' equals '?'.
bool IsSameThing(Obj** a, Obj** b);

// What IsSameThing needs of a tree, in a few bytes a node instead of a copy: the repeated
// simplification keeps one to see whether a pass changed anything. It stands for trees of
// operators compared child by child and of numbers, symbols, references and unknowns; any
// other kind (statements, matrices, integrals, graphs) or a tree deeper than kMaxDepth
// operators is refused, and the caller keeps a copy instead.
class SameThingRecord {
 public:
  static constexpr int32_t kMaxDepth = 1000;
  // Records tree (unchanged; lets the event loop breathe, which may raise 13091). False, with
  // nothing recorded, when the tree holds what the record cannot stand for.
  bool Take(Obj** tree);
  // IsSameThing(tree, the recorded tree): the same answer, and the same nodes of tree encoded
  // in place on the way.
  bool SameAs(Obj** tree);

 private:
  bool Put(Obj** node, std::vector<std::pair<Obj**, int32_t>>& open);
  bool Compare(Obj** node, std::vector<std::pair<Obj**, int32_t>>& open);
  std::vector<uint8_t> bytes_;
  size_t at_ = 0;
  int64_t breath_ = 0;
};

// Consumes tree; every subtree Equivalent to old is replaced by a fresh copy of replacement
// (old and replacement stay the caller's). Only child slots are visited. On an error tree is
// disposed.
Obj** SubstAll(Obj** tree, Obj** old, Obj** replacement);
// Both are sums of as many terms, and at each position exactly one term is a negation whose
// operand is Equivalent to the other term. Two empty sums are inverse.
bool IsAddInverse(Obj** a, Obj** b);
