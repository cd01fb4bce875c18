// Graph bounds and limits: the frame, plot area and coordinate system of the current graph, made
// current before a graph is drawn, imaged or hit-tested.
#pragma once

#include <cstdint>

#include "core/geometry.h"

struct Obj;
struct DrawContext;

inline constexpr int16_t kErrNotARange = 13179;
inline constexpr int16_t kErrRangeTooNarrow = 13305;

// Margins of the 2-D plot area by the margin popup's value 1..7: top, left, bottom, right, in
// points.
extern const int32_t kGraphMargins[7][4];
// 3-D viewing distances (menu 200) and magnifications (menu 201) by popup value 1..7.
extern const int32_t kViewDistances[7];
extern const int32_t kMagnifications[7];

// The frame (vbounds) and the frame less its margins (fbounds) at the statement's position
// (the context's tWhere), in device units of the measuring port.
void SetBounds(const DrawContext& dc, Obj** graph);
// On the context of the views of the graph's notebook (WithGraphContext), for callers that
// come with none.
void SetBounds(Obj** graph);
// Evaluates one range child low : high; raises 13179 (not a range) or 13184 (an end not finite);
// a range narrower than round-off is widened and remembered for 13305.
void setrange(Obj** range, double* low, double* high);
// Bounds, ranges, scales and the 3-D projection; raises 13179, 13184, 13305 and calculation
// errors. The graph's knowledge is current while its ranges are evaluated.
void SetLimits(const DrawContext& dc, Obj** graph);
void SetLimits(Obj** graph);  // as SetBounds(graph)
// Which face of the box a 3-D view matrix turns towards the viewer (0 to 5): the axis with the
// largest depth component, by its sign.
uint8_t ViewOrientation(const float* matrix);
