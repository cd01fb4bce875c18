// Rows and outline levels: the statements of a theory form an outline. Each statement has a
// level 0..254; the later statements with a deeper level are its outline kids; a statement of
// level 255 continues the row of the statement before it (inline). This file holds the index
// arithmetic of rows and kids and the operations on the tree that the outline commands
// (commands/outline_commands.h) are built on: expose, collapse, move with kids, indent.
#pragma once

#include <cstdint>

#include "expr/obj.h"

inline constexpr uint8_t kInlineLevel = 255;
inline constexpr uint8_t kMaxOutlineLevel = 254;
inline constexpr int16_t kErrNothingSelected = 13323;
inline constexpr int16_t kErrLockedInline = 13325;

// Slot indexes of statements in a theory; results are at most count.
int32_t PropAndInlaws(Obj** theory, int32_t i);
int32_t PropAndKids(Obj** theory, int32_t i);
// The statement starting the row of obj's statement.
Obj** StartOfRowProp(Obj** obj);
// Index of the next visible row after the row holding slot i.
int32_t NextPropRow(Obj** theory, int32_t i);

// ---- outline operations (the commands are the commands library's: commands/outline_commands.h) ----
// Whether statement has outline kids (statements after its inline run that are deeper).
bool HasOutlineKids(Obj** statement);
void SetCollapsed(Obj** obj, bool on);
// A statement that is not locked and has a parent is collapsed when collapse is set and it has
// outline kids, else expanded.
void CollapseProp(Obj** statement, bool collapse);
// Makes obj visible: expands the collapsed expressions above it and its collapsed outline
// ancestors; answers the outermost ancestor that stays collapsed because it is locked, else
// obj's statement. Scrolling and selecting are the notebook's (notebook/notebook.h:
// ExposeInView, ExposeAndSelect).
Obj** ExposeThis(Obj** obj);
// The collapse commands' state: the collapse bit to set (1 collapse, 0 expand) and whether
// expression nodes are left alone; CollapseObj applies it to one node of a traversal.
extern uint8_t collapseThem;
extern uint8_t ignoreExprs;
void CollapseObj(Obj** obj, void* data);
void nothing(Obj** obj, void* data);
// Expanding the collapsed sum or product obj while the selection range *where lies inside it
// shows one term more (*step 1) or one fewer (*step -1), or moves the range only (*step 0);
// *where becomes the new range. False when the ordinary expansion applies (nothing changed).
bool StepCollapsedTerms(Obj** obj, int32_t* where, int32_t* step);
// Moves statement from with its kids next to statement to (see the outline drag). A result
// level above 254 is refused with a beep (returns false, nothing moved).
bool MovePropWithKids(Obj** theory, int32_t from, int32_t to, bool after, bool asKid,
                      bool inlineMove);
// Outdents statement p (not the first of its theory) with its kids: an inline statement
// becomes its row start's kid, a deeper one moves after its outline parent's kids taking its
// level; level 0 beeps.
void OutdentProp(Obj** p);
// Indents statement p with its kids: it joins the row before it inline, moves after the
// nearest earlier statement one level deeper (answering true: the caller exposes it), or
// becomes that row's kid; an inline statement or the first of its theory beeps.
bool IndentProp(Obj** p);
