// The layout of a theory as rows of statements, its drawing and erasing, and the hatching that
// marks an out-of-date zone.
#pragma once

#include "core/geometry.h"
#include "expr/obj.h"

struct DrawContext;

// Sizes the statements of theory into rows from zone's left and top (an outline level indents a
// row by the icon size; rows under a collapsed one are hidden) and sets zone's right, bottom,
// math and base. A case theory leaves room for its bracket, its width rounded to steps of 32.
void SizeTheory(DrawContext& dc, Obj** theory, oZone* zone);
// Draws the statements of theory that are not hidden, then sets the draw port's colours back to
// black on white.
void DrawTheory(DrawContext& dc, Obj** theory);
// Erases zone of the draw port except the parts of theory's shown statements inside it (their
// zones moved by origin).
void EraseTheory(DrawContext& dc, const oZone& zone, Obj** theory, oPoint origin);
// Dark grey 45-degree lines over zone in the current draw port.
void CrossHatchZone(DrawContext& dc, const oZone& zone);
