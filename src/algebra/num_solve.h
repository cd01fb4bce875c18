// Numeric solving of an equation in one variable over a search range: a scan for a sign change
// of left side - right side, then ten Newton steps on the symbolic derivative.
#pragma once

#include <cstdint>

struct Obj;

// The derivative of g in x formed symbolically through the partial operator in x, simplified,
// expanded and simplified. Takes copies; the result is new.
Obj** NumSolveDerivative(Obj** g, Obj** x);
// A root of equation (lhs = rhs) in the variable x near [lo, hi], as a new real leaf, or the
// undefined leaf when Newton's method fails (a zero derivative, an undefined value or an error
// while calculating a step). Errors of the scan for a start pass on.
Obj** EssentialNumSolve(Obj** x, Obj** equation, double lo, double hi);
