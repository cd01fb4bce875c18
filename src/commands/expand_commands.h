// The commands Expand Fully, Expand (one level), Collect and Rationalize Denominator: each runs
// its step of the algebra engine on the active notebook's selection through the manipulation
// driver; what is computed lives in src/algebra.
#pragma once

struct CommandContext;

// Expand Fully: Expand on the selection as step 2.
void DoSuperExpand(CommandContext& ctx);
// Expand one level: ExpandShallow on the selection as step 5.
void DoExpand(CommandContext& ctx);
// Collect: Collect on the selection as step 6.
void DoCollect(CommandContext& ctx);
// Rationalize Denominator: the selected quotient multiplied above and below by a form of one
// (step 20), the selection moved by the codes 25350, 25347, 25348 and 25344, then Expand Fully
// (step 2) and one simplification pass (step 1) on what is selected then.
void DoRationalizeDenominator(CommandContext& ctx);

// Registers the four commands; call it after InstallCommandDispatch, which empties the registry.
void InstallExpandCommands();
