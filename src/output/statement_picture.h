// Pictures of a statement or of a selected part of one: a statement drawn with its outline
// children as when printing, a part as the picture of its editor tree carrying its encoding.
#pragma once

#include <cstdint>

struct DrawContext;
struct Obj;
struct mUFO;

// The picture of node: a statement (with the statements of its outline below it) drawn at the
// screen's scale as when printing, compiled in a temporary theory beside it that goes again on
// every path; any other node, the part `where` of it (selection place) converted to an editor
// tree with brackets by precedence and made an expression picture on white. Null when the
// place selects nothing.
mUFO* VantrelPict(DrawContext& dc, Obj** node, uint32_t where);
