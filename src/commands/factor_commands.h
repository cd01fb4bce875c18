// The factoring commands: Factor, Factor Nicely, Factor over the Reals and Factor Selected
// Terms, each run on the active notebook's selection through the manipulation driver; what is
// computed lives in src/algebra.
#pragma once

struct CommandContext;

#include <cstdint>
#include <vector>

struct Obj;

inline constexpr int16_t kErrFactorSelectNeedsTerms = 13217;
inline constexpr int16_t kErrFactorSelectNoFactor = 13218;

// Factor (step 7) with automatic simplification off while the step runs, so that it does not
// multiply the factors back out; the step records the mode and replays with it.
void DoFactor(CommandContext& ctx);
// Factor Nicely (step 18): fractions inside the polynomial factors cleared.
void DoFactorNice(CommandContext& ctx);
// Factor over the Reals (step 21): conjugate complex linear factors multiplied back.
void DoFactorOverReal(CommandContext& ctx);
// Factor Selected Terms: the selected terms of one sum (a run of them, or terms picked one by
// one) brought together at the first one's place and factored as one group, in a new
// conclusion whose steps are the drags of the terms moved and a Factor step on the group, so
// that it replays. 13217 when the selection is not two or more terms of one sum, 13218 when
// they have nothing to factor out; nothing changes then.
void DoFactorSelect(CommandContext& ctx);

// One move of the grouping: the term at `from` goes to place `to` (before the term there).
struct TermMove {
  int32_t from, to;
};
// The moves that bring the terms (ascending indexes into one sum) together at the first one's
// place, in the order they are made: each later term, if it is not next to the group already.
std::vector<TermMove> GatherTermMoves(const std::vector<int32_t>& terms);
// What Factor Selected Terms derives from a sum, consumed, for the terms (ascending, two or
// more): the sum with the terms grouped and the group factored; only grouped when the group
// does not factor. Runs in the current theory, automatic simplification off.
Obj** FactorTermsOf(Obj** sum, const std::vector<int32_t>& terms);

// Registers the four commands and the replay of the factoring steps (7, 18, 19, 21); call it
// after InstallCommandDispatch, which empties the registry.
void InstallFactorCommands();
