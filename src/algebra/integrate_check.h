// The check every antiderivative passes before the integrator returns it: differentiated back, the
// difference from the integrand simplifies to zero, or, where the simplifier cannot tell, the
// derivative and the integrand agree at sample points.
#pragma once

struct Obj;

// Whether d/dx of F is the integrand f. None of the arguments is consumed. The difference
// d/dx F - f simplified to zero decides; failing that, both sides are calculated at fixed points
// spread over several magnitudes on both sides of 0 wherever the integrand has a finite real value,
// and must agree to 1e-7 relative at every such point. Other names get fixed values in two sets:
// positive ones, where at least three points must be judged (ten are enough) and F must have a
// real value at one of them at least, and values of either sign, which can only refute. F holding
// an integral, or a derivative the calculator cannot evaluate, fails.
bool IsAntiderivative(Obj** F, Obj** f, Obj** x);
