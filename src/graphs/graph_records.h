// Graph and plot records: the 2-D graph 'G' and the 3-D graph 'Z' (payload words, fixed children,
// popups and view matrix) and the kind data of the plot statements, as typed views over the
// records; their constructors, defaults and the per-kind protocol of the plot kinds.
#pragma once

#include <cstddef>
#include <cstdint>

#include "expr/obj.h"
#include "expr/statement_records.h"
#include "typeset/color.h"

struct DrawContext;

// Slot counts and the first child and prop slots.
inline constexpr int32_t kGraphFirstChild = 82, kGraphFirstProp = 87;
inline constexpr int32_t kG3DFirstChild = 110, kG3DFirstProp = 116;
// The record after the contingency list starts at payload word 2.
inline constexpr int32_t kGraphRecordWord = 2;

// Graph flag bits (the first byte of payload word 8).
enum : uint8_t {
  kGraphDetails = 1 << 0,
  kGraphToolArmed = 1 << 1,
  kGraphMustImage = 1 << 2,
  kGraphToolLocked = 1 << 3,
  kGraphAnimated = 1 << 4,
  kGraphImageComplete = 1 << 5,
};

// Menus of the graph popups.
inline constexpr int32_t kMenuPerspective = 200, kMenuMargin = 201, kMenuScales = 202,
                         kMenuLabelSide = 209, kMenuSpeed = 214, kMenuEnd = 215,
                         kMenuLineStyle = 216, kMenuColour = 228;

// The 2-D record (payload words 2..81) and the 3-D record (words 2..109) share their start.
struct GraphRecord {
  oZone frame;             // words 2-4: the frame, in points, relative to the statement
  uint8_t unused[24];      // words 5-7
  uint8_t flags;           // word 8: kGraph* bits
  uint8_t resolution;      // 0..10
  uint8_t pad[6];
  popm speed;              // menu 214
  popm end;                // menu 215
  LineStart animLines[5];  // sentence 339
  popm scales;             // menu 202
  popm margin;             // menu 201 (2-D margin; 3-D magnification)
};
struct Graph2DRecord : GraphRecord {
  LineStart xLines[3];  // sentence 334
  LineStart yLines[3];  // sentence 335
};
struct Graph3DRecord : GraphRecord {
  popm perspective;     // menu 200
  float matrix[9];      // rows: horizontal, vertical (down), depth
  LineStart xLines[3];  // sentence 336
  LineStart yLines[3];  // sentence 337
  LineStart zLines[3];  // sentence 338
};
static_assert(offsetof(GraphRecord, flags) == (kGraphFlagWord - kGraphRecordWord) * kPayloadWordSize);
static_assert(sizeof(Graph2DRecord) <= (kGraphFirstChild - kGraphRecordWord) * kPayloadWordSize);
static_assert(sizeof(Graph3DRecord) <= (kG3DFirstChild - kGraphRecordWord) * kPayloadWordSize);

inline GraphRecord* GraphRec(Obj** g) {
  return reinterpret_cast<GraphRecord*>(&PayloadWords(*g)[kGraphRecordWord]);
}
inline Graph3DRecord* Graph3DRec(Obj** g) {
  return reinterpret_cast<Graph3DRecord*>(&PayloadWords(*g)[kGraphRecordWord]);
}
inline bool Is3DGraph(Obj** g) { return (*g)->type == oKind::Graph3D; }
// The fixed children: x, y (and z) ranges, the animation parameter, step and frame count.
inline int32_t GraphFirstChild(Obj** g) { return Is3DGraph(g) ? kG3DFirstChild : kGraphFirstChild; }
inline Obj** GraphRange(Obj** g, int32_t axis) { return SubObj(g, GraphFirstChild(g) + axis); }

// The default view matrix of a 3-D graph.
extern const float kDefaultViewMatrix[9];

// A new 2-D graph owning both ranges (its frame in the units of the context's measuring port);
// a new 3-D graph owning its three.
Obj** NewGraph(const DrawContext& dc, Obj** xRange, Obj** yRange);
// With no context: the frame at 16 units to 16 points, for a reader that sets it from its file.
Obj** NewGraph(Obj** xRange, Obj** yRange);
Obj** NewG3D(Obj** xRange, Obj** yRange, Obj** zRange);
// Sets a popup to its menu's item (the value comes from the menu's value table).
void SetPopupItem(popm* p, int32_t menu, int32_t item);

// ---- Plots ----

// The colour menu's item values are packed 0xRRGGBB colours; item 20 matches none.
inline constexpr int32_t kNoColourItem = 20;
// Sets a colour popup (menu 228) to the item carrying the colour, else item 20.
void SetColorPopup(const oColor* colour, popm* popup);
inline uint32_t oPackColor2(const oColor* c) {
  return static_cast<uint32_t>(c->red) << 16 | static_cast<uint32_t>(c->green) << 8 | c->blue;
}

// Kind data of a curve plot 'L' (after its cache word and its two children).
struct CurveData {
  popm style;   // menu 216
  popm colourPopup;  // menu 228
  oColor colour;
  LineStart lines[6];  // its sentence (string 312) as last laid out
};
// Kind data of an axis 'X' (after its cache word and its three children).
struct AxisData {
  popm side;    // menu 209
  popm colourPopup;
  oColor colour;
  LineStart lines[6];  // string 314
};
inline CurveData* CurveRec(Obj** p) { return KindRecord<CurveData>(p); }
inline AxisData* AxisRec(Obj** p) { return KindRecord<AxisData>(p); }

// The plot kinds a graph holds: 'L' curve, 'R' grid, 'X' axis, 'S' scatter, 'D' surface,
// 'O' contour, 'F' field, 'Y' tag (IsPlot, expr/kinds.h).
// Which drawing pass of a 2-D graph draws a plot: 0 grids, 1 axes, 2 the others.
int32_t PlotPass(uint8_t kind);

// The nearest graph at or above obj, or null.
Obj** EnclosingGraph(Obj** obj);
// The resolution byte of the nearest graph at or above obj; 8 outside graphs.
uint8_t GetGraphResolution(Obj** obj);

// The graph that the selection designates: the first selected object inside a graph, else the
// first graph after a selected statement in its theory (searching from its theory's start when
// none follows); null when nothing is selected or no graph is found.
Obj** GetSelectedGraph();
// The first graph of a theory, depth first.
Obj** GetAnyGraph(Obj** theory);
// A graph in the same theory as obj, searching forward from obj and then from the theory's start.
Obj** GetNearGraph(Obj** obj);
// GetSelectedGraph, else the first graph of the notebook.
Obj** GetNearestGraph();
