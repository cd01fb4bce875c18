// New Case on the active notebook: a case theory, empty or holding the selected statements.
// Theories themselves (where statements go, nesting) live in src/expr/theories.
#pragma once

struct CommandContext;

struct Obj;

// Moves statement prop with its outline kids to the end of theory to, keeping their levels
// relative to prop's, journalled for undo once per New Case; then the conclusions of prop's old
// theory that depend on a moved statement follow it, and the other cases there are rescanned.
// Nothing moves (a beep) when to lies inside one of the statements that would move.
void PullOver(Obj** prop, Obj** to);
// New Case: with nothing selected, an empty case where new statements go, holding a new
// assumption whose placeholder is selected; else a case put before the first selected statement
// of the innermost theory, with every selected statement pulled over into it (13198 when the
// selected statements' theories do not nest). Compiles and shows the result.
void DoNewCase(CommandContext& ctx);
