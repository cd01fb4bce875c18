// The outline commands on the active notebook: collapse and expand what is selected or every
// row, toggle a row's collapse, drag rows with their kids, and indent or outdent a statement.
// They read the selection and redisplay; the moves on the tree are expr/rows.h's.
#pragma once

#include <cstdint>

#include "core/geometry.h"

struct DrawContext;
class Notebook;
class oPane;
struct CommandContext;

// Collapse All (code 1) collapses every row that has outline kids; Expand All (0) expands every
// row and every expression.
void DoCollapseAll(CommandContext& ctx);
// Collapse Selection (code 1) or Expand Selection (0) of each selected statement or expression;
// 13323 when nothing is selected. Expanding inside a collapsed sum or product shows a term
// more or fewer.
void DoCollapse(CommandContext& ctx);
// Toggles the collapse of each selected statement that has outline kids; true when one changed.
bool DoOutline(CommandContext& ctx);
// The outline drag of nb's selected rows over point of view: with doit they move (with their
// kids) after, under or inline with the row whose drop zone holds point; without, the drop zone
// is the drag highlight (DropTarget, notebook/drag_manipulate.h). False when no row's zone holds
// point.
bool TryOutline(DrawContext& dc, Notebook& nb, oPane* view, oPoint point, bool doit);
// Outdent and indent the statement of selection entry code with its kids, then reselect it;
// IndentRightRecurse moves only (no reselecting, no exposing).
void IndentLeft(CommandContext& ctx);
void IndentRight(CommandContext& ctx);
void IndentRightRecurse(Notebook& nb, int32_t entry);
// Registers the outline commands: the collapse commands, the outline toggle and drag, and the
// indents the Tab keys reach.
void InstallOutlineCommands();
