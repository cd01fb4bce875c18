// The simplification pass and its drivers.
//
// One pass rewrites a tree bottom-up: the SimplifyMsg handler of the root's kind runs (after
// running a pass on each child it keeps), then the first simplification rule of the current
// theory chain that matches is applied to its result. Every handler follows one contract:
// handler(node, place) consumes node and leaves its result in *place; on an error it has
// disposed everything it owned.
//
// The pass calls the breath function once per node (so a user cancel, 13091, stops long
// passes) and checks the stack at each node (13176 with the node attached when it runs short).
// It sets the fresh-result flag on the root of every result.
#pragma once

#include <cstdint>

struct Obj;

// Nonzero while results are simplified automatically (set from the active notebook's
// preferences; saved with each recorded step).
extern uint8_t AutoSimplifyMode;

// Step code of the Simplify command.
inline constexpr int32_t kStepSimplify = 1;
// Information shown when Simplify leaves a selected integral unevaluated.
inline constexpr int16_t kMsgIntegralStays = 13222;

// One pass; consumes e (also on an error) and returns the result. Null gives null.
Obj** Simplify(Obj** e);
// The same pass, as the engine calls it on the parts it works on.
Obj** SimpOne(Obj** e);
// With AutoSimplifyMode off, e unchanged and no pass. Otherwise passes until one leaves the
// expression the same (IsSameThing) or 10 have run. An error inside a pass reaches the caller
// with its code; e is then consumed.
Obj** DoAutoSimplify(Obj** e);
// Step function of the Simplify command: DoAutoSimplify when AutoSimplifyMode is on, else
// one pass.
Obj** SimplifyManip(Obj** e);
// A product holding a bare derivative operator (operand '?') becomes the operator applied to
// the rest of the product, simplified once. Anything else is returned unchanged. Consumes e.
Obj** siConvertDOverDxBack(Obj** e);
// Top-down rewrite: f on e, then TravObj2 on every child of the result. Consumes e.
Obj** TravObj2(Obj** e, Obj** (*f)(Obj** e));
