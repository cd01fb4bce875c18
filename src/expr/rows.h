// Rows and outline levels: the statements of a theory form an outline. Each statement has a
// level 0..254; the later statements with a deeper level are its outline kids; a statement of
// level 255 continues the row of the statement before it (inline). This file holds the index
// arithmetic of rows and kids and the outline commands built on it (expose, collapse, drag,
// indent).
#pragma once

#include <cstdint>

#include "core/zone.h"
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

// ---- outline commands ----
Obj** ExposeThis(Obj** obj);
void ExposeAndSelectThis(Obj** obj);
extern uint8_t collapseThem;
extern uint8_t ignoreExprs;
void CollapseObj(Obj** obj, void* data);
void nothing(Obj** obj, void* data);
void DoCollapseAll(int32_t collapse);
void DoCollapse(int32_t collapse);
bool DoOutline();
// Moves statement from with its kids next to statement to (see the outline drag). A result
// level above 254 is refused with a beep (returns false, nothing moved).
bool MovePropWithKids(Obj** theory, int32_t from, int32_t to, bool after, bool asKid,
                      bool inlineMove);
bool TryOutline(oPoint point, bool doit);
// The statement of the selection entry entry.
void IndentLeft(int32_t entry);
void IndentRight(int32_t entry);
void IndentRightRecurse(int32_t entry);
