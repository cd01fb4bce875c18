// Dropping the selection onto a graph (the drag manipulation's add-to-graph target).
#pragma once

#include <cstdint>

#include "core/geometry.h"

struct Obj;
struct DrawContext;

// Whether point lies over the frame of a graph that takes the dropped selection; with doIt the
// drop is made there.
bool TryAddGraph(DrawContext& dc, oPoint* point, uint8_t doIt);
// The drop at fx, fy (fractions of the frame's width and height from its top left).
void UniDoIt(DrawContext& dc, Obj** graph, double fx, double fy);
// Fills the drag manipulation's add-to-graph slot.
void InstallGraphDrops();
