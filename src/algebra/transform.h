// The Transform command (apply the user's choice among every transform rule that matches the
// selection, recorded as a step and replayed), its choice dialog's callbacks, and the New Rule
// command. Effects above the engine go through RuleHooks (rule_hooks.h), the manipulation
// driver through AlgebraHooks().SingleManipulate and the selection, undo and sizing through
// TheoryHooks.
#pragma once

#include <cstdint>

struct Obj;
class oGraphPort;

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
// The Transform command: UserTransform on each selected part as step 3.
void DoTransform();
// Replays a Transform step whose data word *stepData is the index of its rule among
// conclusion's dependencies (-1: none was used). Raises 13271 when that entry is not a rule.
Obj** ReTransform(Obj** subject, int32_t* stepData, Obj** conclusion);

// The choice dialog's callbacks: enabling the page items, drawing candidate startid + i into
// port (false when there is none), and whether candidate startid + i exists.
void InitTransAmbigDialog();
bool SetTransAmbigExp(oGraphPort* port, int32_t i);
bool TransAmbigClickable(int32_t i);

// Debugging aid: shows a and b as two candidates under text in the short choice dialog and
// answers its answer.
int32_t Trace(Obj** a, Obj** b, const char* text);

// The New Rule command: a transform rule after each selected row, made from the row's
// equation when it is one, else of two placeholders; with nothing selected one rule of two
// placeholders. The new rule's pattern is selected.
void DoNewRule();
// Inserts the transform rule pattern -> replacement after row (null: as a new statement with
// nothing selected), journals it and selects its pattern. Takes both sides.
void dnr(Obj** pattern, Obj** replacement, Obj** row);
