// The block builders of the integral table: GimmeRule1 .. GimmeRule15 build the rule of one
// number as a fresh expression tree that the caller owns.
//
// Block b (1..14) answers the numbers 100(b-1)+1 .. 100b: a rule statement 'H' whose pattern is
// an integral 'j' over the row's integrand and whose replacement is the row's result, each node
// made by the expression constructors in exactly the row's shape (two-operand sums and products
// nested as written, no parenthesis nodes). GimmeRule14(1355) gives the end marker, a reference
// to the predefined constant e. Every other number -- outside the block, zero, negative, past
// the table, absent, or repeating an earlier rule's pattern -- gives a new zero leaf, and
// GimmeRule15 always does. The builders keep no state; a damaged row raises kErrDamagedData
// naming the number before any node is made, and a failed allocation leaves nothing behind.
#pragma once

#include <cstdint>
#include <vector>

#include "expr/obj.h"

Obj** GimmeRule1(int32_t n);
Obj** GimmeRule2(int32_t n);
Obj** GimmeRule3(int32_t n);
Obj** GimmeRule4(int32_t n);
Obj** GimmeRule5(int32_t n);
Obj** GimmeRule6(int32_t n);
Obj** GimmeRule7(int32_t n);
Obj** GimmeRule8(int32_t n);
Obj** GimmeRule9(int32_t n);
Obj** GimmeRule10(int32_t n);
Obj** GimmeRule11(int32_t n);
Obj** GimmeRule12(int32_t n);
Obj** GimmeRule13(int32_t n);
Obj** GimmeRule14(int32_t n);
Obj** GimmeRule15(int32_t n);

namespace qintegrals {

// The one place where a built pattern and result become a rule statement (a simplification
// rule); consumes both, also when it fails.
Obj** NewIntegralRuleStatement(Obj** pattern, Obj** result);

// The relations of number n's condition as fresh trees the caller owns (none for a number
// without a condition). A damaged row raises kErrDamagedData.
std::vector<Obj**> NewIntegralRuleConditions(int32_t n);

}  // namespace qintegrals
