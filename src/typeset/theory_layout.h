// The layout of a theory as rows of statements, its drawing and erasing, and the hatching that
// marks an out-of-date zone.
#pragma once

#include "core/geometry.h"
#include "expr/obj.h"

struct DrawContext;

// A flag of a statement of a main theory (the bit of Obj::flags that expr leaves free): its
// sizing waits (notebook/deferred_layout.h). The rows stop before it, and it holds no box.
inline constexpr uint8_t kFlagDeferred = 1 << 6;
static_assert((kFlagDeferred & (kFlagCollapsed | kFlagFresh | kFlagLocked | kFlagHidden | kFlagSizeValid | kFlagDrawn)) == 0);

// Sizes the statements of theory into rows from zone's left and top (an outline level indents a
// row by the icon size; rows under a collapsed one are hidden) and sets zone's right, bottom,
// math and base. A case theory leaves room for its bracket, its width rounded to steps of 32.
// The rows stop at the first statement marked kFlagDeferred; the bottom then counts the
// statements after it as tall on average as those sized.
void SizeTheory(DrawContext& dc, Obj** theory, oZone* zone);
// Draws the statements of theory that are not hidden, then sets the draw port's colours back to
// black on white.
void DrawTheory(DrawContext& dc, Obj** theory);
// Erases zone of the draw port except the parts of theory's shown statements inside it (their
// zones moved by origin).
void EraseTheory(DrawContext& dc, const oZone& zone, Obj** theory, oPoint origin);
// Dark grey 45-degree lines over zone in the current draw port.
void CrossHatchZone(DrawContext& dc, const oZone& zone);
