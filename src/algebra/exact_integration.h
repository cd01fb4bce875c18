// The integrator's exact back-ends as the pipeline calls them: rational functions, algebraic
// substitutions (roots of linear fractions, binomial differentials, rational functions of e^x,
// of ln x and of one trigonometric function) and the Risch-Norman ansatz. Each entry point takes
// the variable and the integrand (neither consumed) and gives an antiderivative with exact
// coefficients and no constant of integration, differentiated back at sample points before it
// is returned, or null when its method does not apply, gives up within its bound of work, or
// its answer fails the check.
#pragma once

struct Obj;

Obj** IntegrateRationalFunction(Obj** x, Obj** integrand);
Obj** IntegrateBySubstitution(Obj** x, Obj** integrand);
Obj** IntegrateRischNorman(Obj** x, Obj** integrand);
// The substitutions and Risch-Norman both tried; where both answer, the smaller answer.
Obj** IntegrateLateStages(Obj** x, Obj** integrand);

// The stages that run before the integral table (rational functions) or after it (the
// substitutions, then Risch-Norman) on an unevaluated integral as cantdoit makes it (not
// consumed): the integrand and its variable are read from it. Null when it names no variable
// or no stage answers.
Obj** IntegrateBeforeTable(Obj** integral);
// The integrand (a new tree) and, in *x, the variable of an unevaluated integral as cantdoit
// writes it (the product f1 * ... * fk * d * x); null when it names no variable.
Obj** IntegrandOf(Obj** integral, Obj*** x);
Obj** IntegrateAfterTable(Obj** integral);

// Whether d/dx F equals f at sample points: at least three points where both have finite
// values and none where they differ (relative 1e-7). Neither argument is consumed.
bool DifferentiatesBackAtPoints(Obj** antiderivative, Obj** integrand, Obj** x);
