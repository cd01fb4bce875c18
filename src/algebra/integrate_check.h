// The check every antiderivative passes before the integrator returns it: differentiated back, the
// difference from the integrand simplifies to zero, or, where the simplifier cannot tell, the
// derivative and the integrand agree at sample points.
#pragma once

struct Obj;

// Whether d/dx of F is the integrand f. None of the arguments is consumed. First the simplified
// difference d/dx F - f is tested for zero; failing that, both sides are calculated at fixed
// points spread over several magnitudes on both sides of 0 (other names get fixed values, in two
// sets) wherever the integrand has a finite real value, and must agree to 1e-7 relative at every
// such point, with at least three points judged. F holding an integral, or a derivative the
// calculator cannot evaluate, fails.
bool IsAntiderivative(Obj** F, Obj** f, Obj** x);
