// Macro manipulations: textbook procedures carried out as chains of ordinary manipulations, each
// step a replayable conclusion, the selection moved between steps by the selection commands.
// Built so far: factor pairs, reducing a root and completing the square.
#pragma once

// Factor pairs of a selected whole number N: N = d x N/d for each divisor d from N down to the
// square root, each pair a conclusion at one outline level (steps 36).
void DoFactorPairs();
// Takes the square factors out of a root and simplifies (steps 19, 2 and 1).
void DoReduceRoot();
// Completes the square of the quadratic side of an equation (steps 27, 1 and 7, then Move Over
// when the square was built on the right).
void DoCompleteSquare();

// Registers the macros and the step functions' replay.
void InstallMacroCommands();
