// Built-in functions on lists and shapes (coordinate conversions, rows, columns and size,
// modulo, minimum and maximum, Beta, Newton's method, random numbers), the shape of an
// expression's value and the variable that keeps an expression from being calculated.
#pragma once

#include <cstdint>

struct Obj;

// Pushes the value of a call of list built-in id (128 to 191 but 171); ids without a value
// raise 13182.
void EvNonScalar(Obj** call, int32_t id);
// The handler of function calls: list built-ins here, everything else as the numeric layer's.
void caFcallWithLists(Obj** call);

// The smallest (id 161) or largest (id 162) real element of e, nested lists included, starting
// from current.
double MinMax(Obj** e, int32_t id, double current);

// The shape of e's value from its structure, or -1 and -1 when it cannot be told.
void GetMatDims(Obj** e, int32_t* rows, int32_t* cols);

// The knowable node inside e whose lack of a value stops e's calculation, or null. An
// enclosing calculation keeps its values.
Obj** GetIndepVariable(Obj** e);

// Newton's method whose steps end where the function is not (nearly) 0: the last point is no
// root, and the call says so instead of giving it.
inline constexpr int16_t kErrNewtonNoRoot = 13446;

// Set while the Newton built-in works out its function: a Newton call met then gives 1.
extern uint8_t inSolveNewton;
