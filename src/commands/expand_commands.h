// The commands Expand Fully, Expand (one level), Collect and Rationalize Denominator: each runs
// its step of the algebra engine on the active notebook's selection through the manipulation
// driver; what is computed lives in src/algebra.
#pragma once

// Expand Fully: Expand on the selection as step 2.
void DoSuperExpand();
// Expand one level: ExpandShallow on the selection as step 5.
void DoExpand();
// Collect: Collect on the selection as step 6.
void DoCollect();
// Rationalize Denominator: the selected quotient multiplied above and below by a form of one
// (step 20), the selection moved by the codes 25350, 25347, 25348 and 25344, then Expand Fully
// (step 2) and one simplification pass (step 1) on what is selected then.
void DoRationalizeDenominator();

// Registers the four commands; call it after InstallCommandDispatch, which empties the registry.
void InstallExpandCommands();
