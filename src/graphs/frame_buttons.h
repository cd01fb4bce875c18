// The frame of a graph as the user sees it: the column of four buttons inside its right edge
// (tool, zoom out, resolution, details), the resize corner, the kind icon and, in 3-D, the
// orientation icon. Zones are in device units of the current graph (SetBounds first).
#pragma once

#include <cstdint>
#include <vector>

#include "core/geometry.h"

struct Obj;
struct DrawContext;

// Button codes: the button number 0..3, plus 16 for its upper half or 32 for its lower half.
inline constexpr int32_t kGBTool = 0, kGBZoomOut = 1, kGBResolution = 2, kGBDetails = 3;
inline constexpr int32_t kGBUpperHalf = 16, kGBLowerHalf = 32;

// The zone of a button or half-button; empty when the frame is too short for the buttons.
void SetAGBRect(const DrawContext& dc, oZone* zone, int32_t code);
// The zone of the whole column; empty when the frame is too short for the buttons.
void SetGBRect(const DrawContext& dc, oZone* zone);
// Where the resolution tip goes: its right edge and its text's origin line.
oPoint GBTipAnchor(const DrawContext& dc);
// Draws the column into the current draw port.
void DrawGBs(DrawContext& dc, Obj** graph);
// The graph's icons: the kind icon, the resize corner and, in 3-D, the orientation icon.
void DrawGraphIcons(DrawContext& dc, Obj** graph);
// The zones the buttons and icons (with their edges) cover inside the frame; none when the icons
// are not shown.
std::vector<oZone> GraphFrameObstacles(DrawContext& dc, Obj** graph);
