// The Substitute command, the drop of dragged definitions onto an expression, automatic
// simplification of a changed side, and their replay. The engine is algebra/substitute.cpp.
#pragma once

#include <cstdint>

#include "core/geometry.h"
#include "notebook/selection.h"

struct Obj;
struct oSubstitution;
struct CommandContext;
struct DrawContext;
class Notebook;
class oPane;

inline constexpr int16_t kErrNothingToSubstitute = 13256;
inline constexpr int32_t kStepSubstitute = 16;
inline constexpr int32_t kStepDropSubstitute = 1040;

// Manipulate item 17 (0x7010): puts the selected definitions into the other selected parts,
// each part's equation copied as a new conclusion (steps 16).
void DoSubstitute(CommandContext& ctx);
// Substitutes into the part (obj, where) in place; returns the node now at obj's place.
Obj** DoSubOnSel(const oSubstitution& s, Obj** obj, uint32_t where);
// Simplifies the side of the relation that holds obj when automatic simplification is on;
// an error is shown and dropped.
void autosimplify(Obj** anchor, Obj** obj);
// Replays a step 16 or 1040 on the re-found target.
void ReSubstitute(Obj** conclusion, Sel* target, const int32_t* words, int32_t count);
// The drop handler: dragged definitions onto a matching node (forward, then backward) or onto
// a side or expression holding matches.
bool TrySubstitute(DrawContext& dc, Notebook& nb, oPane* view, oPoint* where, uint8_t act);

// The statement under a point (view coordinates) in theory and the theories it holds; null when
// none. Hidden statements are passed over.
Obj** PropUnderPoint(DrawContext& dc, Obj** theory, const oPoint& point);
// The deepest subexpression of node under the point (node itself when no child holds it).
Obj** GetPointedToSubexpr(DrawContext& dc, Obj** node, const oPoint& point);

// The absolute zone of a node in the active view.
oZone NodeZone(DrawContext& dc, Obj** node);
// An empty run of characters or terms, or a caret: a selection entry that selects nothing.
bool EmptyRunOrCaret(uint32_t where);

// Registers DoSubstitute, the replay slot and the drop handler.
void InstallSubstituteCommands();
