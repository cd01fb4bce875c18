// The tools of an armed tool button: the zoom box of a 2-D graph, whose ranges become the box,
// and the knife of a 3-D graph, which selects a block of cells on the nearest surface or contour
// sheet under the pointer and makes the graph's box the bounding box of that block.
#pragma once

#include <cstdint>

#include "core/geometry.h"

struct Obj;
struct DrawContext;

inline constexpr int16_t kErrKnifeMissed = 13310;

void ZoomDrag(DrawContext& dc, oPoint* point, Obj** graph);
void KnifeDrag(DrawContext& dc, oPoint* point, Obj** graph);

// The nearest cell of step s of a sheet containing the point, projected with the current graph;
// row and column -1 when none.
void FindCell(Obj** sheet, const oPoint* point, int32_t* row, int32_t* column, int64_t* depth, int32_t s);
// The knife's step on a sheet: 1 below 32 rows plus columns, else (rows + columns) / 32.
int32_t KnifeStep(Obj** sheet);
// The consecutive knife presses that hit nothing.
int32_t& KnifeMisses();
