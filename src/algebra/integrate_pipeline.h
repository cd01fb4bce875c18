// The integration of an integrand in a known variable: the integrand taken apart the way a person
// does it (sums split, constant factors out, linear arguments, derivative-divides, by parts,
// trigonometric and hyperbolic powers, square roots of quadratics, products multiplied out),
// rational functions integrated exactly, the integral table matched on the integrand as given and
// on the forms these steps reach, every answer differentiated back before it is taken.
#pragma once

struct Obj;

// The antiderivative of f in x without a constant of integration; where no method finds one, the
// unevaluated integral, or for a sum the antiderivative of the terms found plus the unevaluated
// integral of the others. Consumes x and f.
Obj** IntegrateInVariable(Obj** x, Obj** f);
// The antiderivative of f in x, checked; null when none is found. Neither argument is consumed.
Obj** FindAntiderivative(Obj** x, Obj** f);
