// Algebraic classes and commutation.
//
// Every expression has a class from 1 to 5: 1 constant, 2 variable, 3 matrix, 4 operator
// (derivative operators, sums over a range, undeclared names), 5 function. A declaration
// carries its class; an expression's class is computed from its parts through CommuMsg. Two
// factors whose classes add up to less than 6 always commute; otherwise CommutesWith decides
// by their kinds.
#pragma once

#include <cstdint>

struct Obj;

inline constexpr uint8_t kClassConstant = 1;
inline constexpr uint8_t kClassVariable = 2;
inline constexpr uint8_t kClassMatrix = 3;
inline constexpr uint8_t kClassOperator = 4;
inline constexpr uint8_t kClassFunction = 5;

// The class of e, 1..5 (null counts as a constant). A handler answering anything else is
// logged ("GetClass:invalid 't'") and the class taken as an operator's, which commutes with the
// fewest things.
uint8_t GetClass(Obj** e);
// Whether a and b may change places in a product.
bool CommutesWith(Obj** a, Obj** b);
// Class of an operator binding variable over body, with bounds bound1 and bound2 (each may be
// null): the class of body, except that the bound variable itself no longer counts.
uint8_t cmEnclosing(Obj** body, Obj** variable, Obj** bound1, Obj** bound2);
