// The variable lists of dialogs (Taylor, new table, graph variables): a list box over the
// variables PrepVarListBox prepared (expr/variables.h), each drawn as laid-out mathematics,
// with an optional label row on top.
#pragma once

#include <cstdint>

#include "core/geometry.h"

struct DrawContext;
struct Obj;

// A list box on dialog item over the prepared variables, var's row selected (none when var is
// null or not listed); label names the label row when the list has one. Before
// PrepVarListBox it logs an assertion and makes nothing.
void NewVarListBox(int32_t item, Obj** var, const char* label);
// Draws row of item's list in cell of the list box being drawn: the label row as its label in
// the dialog's tiny font over a rule, the others as their variable.
void drawNameItem(int32_t item, int32_t row, const oZone& cell);
// The height of a row: three descents and the size of the main text level.
int32_t VarListRowHeight(const DrawContext& dc);
