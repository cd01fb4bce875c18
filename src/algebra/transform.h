// Transform: the user's choice among every transform rule that matches a part (the step
// function, recorded as a step and replayed) and what its choice dialog shows. Effects above
// the engine go through RuleHooks (rule_hooks.h). The Transform and New Rule commands are the
// commands library's (commands/engine_commands.h).
#pragma once

#include <cstdint>

struct Obj;

inline constexpr int32_t kStepTransform = 3;
// Replaying a Transform step whose recorded contingency is not a rule.
inline constexpr int16_t kErrStepRuleGone = 13271;
// Items of the choice dialog.
inline constexpr int32_t kTransAmbigNextItem = 9;
inline constexpr int32_t kTransAmbigPreviousItem = 10;
inline constexpr int32_t kTransAmbigPageSize = 4;

// Index of the first candidate shown on the choice dialog's page.
extern int32_t startid;

// Step function of Transform: consumes subject, returns the result of the chosen rule (or of
// the only match), simplified by SimpNiceOne; records the rule used (-1: none) for the step.
Obj** UserTransform(Obj** subject);
// Replays a Transform step whose data word *stepData is the index of its rule among
// conclusion's dependencies (-1: none was used). Raises 13271 when that entry is not a rule.
Obj** ReTransform(Obj** subject, int32_t* stepData, Obj** conclusion);

// What the choice dialog shows (its callbacks are the Transform command's,
// commands/engine_commands.h): candidate startid + i of the page (i 0..3), or null when there
// is none; whether a next or a previous page of candidates exists.
Obj** TransAmbigCandidate(int32_t i);
bool TransAmbigNextPage();
bool TransAmbigPreviousPage();

// Debugging aid: shows a and b as two candidates under text in the short choice dialog and
// answers its answer.
int32_t Trace(Obj** a, Obj** b, const char* text);

