// Expand: multiplying products out over sums, writing integer powers out as repeated products,
// dividing polynomials and splitting fractions, and the per-kind handlers behind it (matrices,
// absolute values, vector operations, roots, sums and products over ranges, calls).
//
// Every handler works on one node and reaches its children through ExpandOne. Descending is
// switched by ExpandRecursive and bounded by ExpandRecursiveCounter, a budget of nodes expanded
// since the last reset, so a single command never runs away on deep or growing trees: once
// the budget is spent, handlers still rewrite the node in hand but no longer descend.
#pragma once

#include <vector>

#include <cstdint>

struct Obj;

// Handlers descend into children only while it is non-zero.
extern uint8_t ExpandRecursive;
// ExpandOne calls since the last reset (Expand, and the remainder expansion of a division).
extern int32_t ExpandRecursiveCounter;
// The kept answer to the large-expansion question; 0: the question is asked.
extern uint8_t ExpandBigThings;

// Step codes of the full and the one-level expansion.
inline constexpr int32_t kStepExpand = 2;
inline constexpr int32_t kStepExpandShallow = 5;

// Children of algebraic kinds are expanded while the counter is at most this; children of the
// containers (sums, calls, integrals, limits, the passive kinds) one more.
inline constexpr int32_t kExpandBudget = 99;
inline constexpr int32_t kExpandContainerBudget = 100;

// Errors of the vector handlers.
inline constexpr int16_t kErrDotProduct = 13219;    // not two vectors of one length
inline constexpr int16_t kErrCrossProduct = 13220;  // not two vectors of length 2 or 3
inline constexpr int16_t kErrAbsMatrix = 13235;     // |M| of a matrix neither square nor a vector

// Full expansion: a fresh budget, recursion on, then the automatic simplification. Consumes x
// (also on an error). ExpandRecursive and ExpandRecursiveCounter are put back on every exit, so
// an expansion inside another one leaves the outer budget as it was.
Obj** Expand(Obj** x);
// One level: the automatic simplification around one ExpandOne with recursion off. Consumes x.
Obj** ExpandShallow(Obj** x);
// One expansion step on one node: an expansion rule of the current theory, else the node's
// handler. Consumes x.
Obj** ExpandOne(Obj** x);

// Replaces every child c of container by a new node kind(c, copy of x) when onRight, else
// kind(copy of x, c). x stays the caller's.
void DistOverAssoc(uint8_t kind, Obj** x, Obj** container, bool onRight);
// base^n written out as a product of n copies of base and multiplied out, after asking when
// the estimated size exceeds 75 terms; a declined question gives copy of base ^ n. node is the
// power shown in the question (not consumed); base is not consumed.
Obj** UnravelPower(Obj** node, Obj** base, int32_t n);
// Dangling derivative operators (a 'p', or a reference IsDerivative accepts) replaced by 0,
// looking into the last factor of a product, every child of a sum or negation and the
// numerator of a quotient. Consumes x.
Obj** destroyderivatives(Obj** x);

// A sum ('+') or product ('*') over a range written out: the body with the iteration's variable
// replaced by each value. Null when it cannot be written out (the range has no whole-number
// bounds, or more steps than a node can hold). body and iteration stay the caller's.
Obj** ExpIteration(Obj** body, Obj** iteration, uint8_t kind);
// Whether (u*v)^e equals u^e*v^e for all real u and v: e is an integer or a fraction of odd
// denominator (an odd root of a negative number is real).
bool PowerSpreadsOverRealFactors(Obj** e);
// The factors of a product that a power, an even root or a logarithm may be spread over:
// (P*u)^e = P^e*u^e and ln(P*u) = ln(P) + ln(u) hold for P >= 0 whatever u is, but not for two
// factors of unknown sign (sqrt((-1)*(-1)) is 1, sqrt(-1)*sqrt(-1) is -1). The factors known
// non-negative each, and the others as one product when there are several (copies). Empty
// when no factor can leave: several of unknown sign and none known non-negative.
std::vector<Obj**> FactorsToSpreadOver(const std::vector<Obj**>& factors);
// The root of a product (or of a power) as a product of roots; an even root leaves whole the
// factors of unknown sign (FactorsToSpreadOver). Consumes root.
Obj** ExpandRootsOfProduct(Obj** root);
// ln (or log) of a product as the sum of the logs of its factors (the factors of unknown sign
// kept together, FactorsToSpreadOver), unless a factor before the last does not commute.
// Anything else is returned unchanged. Consumes call.
Obj** ExpandPredef(Obj** call);
