// Turning a 3-D graph by the mouse: a globe turn (spin about the graph's z axis and tilt toward
// the viewer) while the z axis stands upright on the screen, a free turn otherwise or with Alt;
// re-imaged at every step from the plot caches when the image is complete, else a ghost cube
// follows the mouse; a flick leaves the graph spinning in idle time.
#pragma once

#include <cstdint>

#include "core/geometry.h"

struct Obj;
struct DrawContext;

// Globe and free turns of a view matrix (rows x, y, z; row y points down the screen) in a plot
// area W by H device units wide and tall with its centre at (ch, cv).
void GlobeRotate(double m[9], oPoint from, oPoint to, const oZone& fbounds);
void SideRotate(double m[9], int32_t dh, int32_t dv, const oZone& fbounds);
// Makes the rows orthonormal again (Gram-Schmidt in the order x, y, z).
void Orthonormalize(double m[9]);
// The eight screen corners of the current graph's box, the corner sequence of the nine edges
// that do not meet at the far corner, and the ghost's pen width.
struct GhostCube {
  oPoint corner[8];
  int32_t index[11];
  int32_t width;
};
void CalcGhostCube(GhostCube* cube);

// A press in the plot area of a 3-D graph with no tool armed.
int32_t RotateDrag(DrawContext& dc, oPoint* where, Obj** graph);
// One spin step in idle time; false when nothing spins in nb.
bool KeepRotating(DrawContext& dc, Obj** graph);
// A graph read as spinning: it turns from its first paint at gRotatingVelocity.
void StartRotating(DrawContext& dc, Obj** graph);
