// The mouse over a graph: the cursor and help over each part of its frame, the four frame
// buttons (tool, zoom out, resolution, details), resizing by the corner, the orientation icon,
// scrolling a 2-D graph live or as a moving picture, the zoom box, zooming out, and a press that
// stops a moving graph. Points are in the active view's coordinates.
#pragma once

#include <cstdint>

#include "core/geometry.h"

struct Obj;
struct DrawContext;

// Cursor shapes over a graph's plot area: plain, tool armed, tool locked.
inline constexpr int32_t kGraphCursorPlot = 6, kGraphCursorArmed = 7, kGraphCursorLocked = 8;
// Help texts of the parts of a graph's frame.
inline constexpr int32_t kHelpGraphKind = 421, kHelpGraph2D = 442, kHelpGraph3D = 443, kHelpGraphTool = 444,
                         kHelpGraphZoom = 445, kHelpGraphResolution = 446, kHelpGraphDetails = 447,
                         kHelpGraphResize = 448, kHelpGraphOrientation = 449, kHelpGraphArmed = 450,
                         kHelpGraphBelow = 451, kHelpGraphAnimation = 452, kHelpGraphRows = 453;
// The size label of a frame being resized: points, inches and hundredths, millimetres.
inline constexpr int16_t kStrFrameSize = 306;

// The cursor, help and the zone where they hold, for a point over a graph statement laid out at
// the context's tWhere; help comes preset (442 in 2-D, 443 in 3-D).
void CursorGraph(DrawContext& dc, Obj** graph, oPoint* point, int32_t* cursor, int32_t* help, oZone* zone);

// A press on a graph statement outside its icon square; true when the graph took it.
bool ClickGraph(DrawContext& dc, Obj** graph, oPoint* point);
bool RClickGraph(DrawContext& dc, Obj** graph, oPoint* point);

// A press on the button column: true when the point lies in the column (button hit or not).
bool ClickGB(DrawContext& dc, Obj** graph, oPoint* point);
// The direction of the resolution change being tracked.
int32_t ResolutionDirection();
// The tip shown over a resolution half-button at resolution r: "   2^r  -> 2^(r+direction)";
// empty when the new resolution is outside 0..10.
void ResolutionTip(int32_t resolution, int32_t direction, char* out, int32_t size);
// The button handlers, run when a press is released inside the button.
void handleknifebuttonclick(DrawContext& dc, Obj** graph);
void handlezoombuttonclick(DrawContext& dc, Obj** graph);
void handleresolutionbuttonclick(DrawContext& dc, Obj** graph);
void handledetailsbuttonclick(DrawContext& dc, Obj** graph);
// Adapts every plot of a graph or case theory to a resolution change of direction +1 or -1.
void AccTheory(Obj** graphOrTheory, int32_t direction);

// The size label of an extent in device units at sixteenPoints units per 16 points.
void FrameSizeLabel(int32_t extent, int32_t sixteenPoints, char* out, int32_t size);

// Shifts the 2-D ranges of the graph by dx, dy (stored, rounded, with doIt).
void do2dGraphInc(DrawContext& dc, Obj** graph, double dx, double dy, uint8_t doIt);
// The zoom-out button: twice as wide, or half as wide with Alt; a range too narrow is repaired
// first.
void ZoomOut(DrawContext& dc, Obj** graph);
// The view matrix of a new 3-D graph.
void ResetG3DMatrix(Obj** graph);

// A press anywhere in a notebook stops a spinning or animating graph; true when the press fell
// inside the animating graph's frame and is used up.
uint8_t ClickStopMovingGraphs(DrawContext& dc, oPoint* where);

// Fills the graph mouse seam, rotation and the notebook's rotation hooks.
void InstallGraphMouse();
