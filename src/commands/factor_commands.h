// The factoring commands: Factor, Factor Nicely, Factor over the Reals and Factor Selected
// Terms, each run on the active notebook's selection through the manipulation driver; what is
// computed lives in src/algebra.
#pragma once

// Factor (step 7) with automatic simplification off while the step runs, so that it does not
// multiply the factors back out; the step records the mode and replays with it.
void DoFactor();
// Factor Nicely (step 18): fractions inside the polynomial factors cleared.
void DoFactorNice();
// Factor over the Reals (step 21): conjugate complex linear factors multiplied back.
void DoFactorOverReal();
// Factor Selected Terms: changes nothing.
void DoFactorSelect();

// Registers the four commands and the replay of the factoring steps (7, 18, 19, 21); call it
// after InstallCommandDispatch, which empties the registry.
void InstallFactorCommands();
