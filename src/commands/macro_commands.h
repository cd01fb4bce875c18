// Macro manipulations: textbook procedures carried out as chains of ordinary manipulations, each
// step a replayable conclusion, the selection moved between steps by the selection commands.
#pragma once

struct CommandContext;

// Factor pairs of a selected whole number N: N = d x N/d for each divisor d from N down to the
// square root, each pair a conclusion at one outline level (steps 36).
void DoFactorPairs(CommandContext& ctx);
// Takes the square factors out of a root and simplifies (steps 19, 2 and 1).
void DoReduceRoot(CommandContext& ctx);
// Completes the square of the quadratic side of an equation (steps 27, 1 and 7, then Move Over
// when the square was built on the right).
void DoCompleteSquare(CommandContext& ctx);
// An equation polynomial = 0: the factored side, then for each factor holding the variable the
// equation factor = 0 and the variable isolated from it (steps 7, 1, 28, 9). Simplification on
// and case splitting off while it runs, both given back however it ends. 13300 outside the form.
void DoSolveByFactoring(CommandContext& ctx);
// An equation f = 0: NewtonSeed = 1 below it, then v[0] = the value Newton's method reaches from
// the seed, calculated and made a definition (steps 29, 4). A call on the left is first replaced
// from the equation defining it. 13374 in the error dialog outside the form.
void DoSolveByNewton(CommandContext& ctx);
// A limit: numerator and denominator factored, the quotient simplified, then the point put in
// where the denominator allows (steps 21, 1, 30, 2). 13377 in the error dialog for a non-limit.
void DoLimitViaFactor(CommandContext& ctx);
// A limit of a quotient that is 0/0 or infinity over infinity: l'Hospital's rule up to five
// times, then the point put in and simplified (steps 31, 30, 1); any other limit is left as it
// is. 13377 in the error dialog for a non-limit.
void DoLimitViaLHopital(CommandContext& ctx);

// Registers the macros and the step functions' replay.
void InstallMacroCommands();
