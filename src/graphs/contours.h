// Contour plots: a real expression sampled over a grid of two parameters into a sheet cache,
// evenly spaced levels of a round step, and in every grid cell the straight segments where the
// expression crosses a level, with one numeric label per level in a sparse set of cells. One
// setting draws the zero level alone (implicit curves f = 0).
#pragma once

#include <cstdint>

#include "expr/obj.h"
#include "expr/statement_records.h"
#include "graphs/projection.h"
#include "typeset/color.h"

struct Obj;
struct DrawContext;

inline constexpr int32_t kMenuContourLevels = 217, kMenuContourLabels = 218, kMenuContourResolution = 219;
inline constexpr int16_t kContourSentence = 320;
extern const int32_t kContourPlotIcon[3];
// The level code of a sample that is NaN, infinite or far outside the levels.
inline constexpr uint16_t kNoLevel = 0xFFFF;
// Level indexes that can carry a label.
inline constexpr int32_t kMaxLabelledLevels = 100;
// Crossings kept for one cell.
inline constexpr int32_t kMaxCellCrossings = 99;

// Kind data of a contour plot 'O' (after its sheet word and its four children: locus, first and
// second parameter ranges, contoured expression).
struct ContourData {
  popm levels;       // menu 217: 1 the zero level alone, 2..6 ever closer levels
  popm colourPopup;  // menu 228
  popm style;        // menu 216
  oColor colour;
  popm resolution;   // menu 219: 1 follows the graph; v >= 2 the sheet of resolution 11 - v
  popm labels;       // menu 218: 1 shown, 2 hidden
  LineStart lines[8];
};
inline ContourData* ContourRec(Obj** p) { return KindRecord<ContourData>(p); }

// A new contour plot owning its arguments: a sheet for the resolution, levels item 4, the next
// colour of the cycle red, orange, yellow, green, dark green, cyan, blue, solid lines, labels.
Obj** NewContourPlot(Obj** locus, Obj** range1, Obj** range2, Obj** expression, uint8_t resolution);
// The graph's resolution changed: the sheet follows only when the sheet-resolution popup is 1.
void ResolveContourPlot(Obj** plot, int32_t direction);

// A sample's level code: 256 per step, 0x1000 at the first level.
inline uint16_t LevelCode(const Point3D* p) { return static_cast<uint16_t>(p->red << 8 | p->green); }
inline void SetLevelCode(Point3D* p, uint16_t code) {
  p->red = static_cast<uint8_t>(code >> 8);
  p->green = static_cast<uint8_t>(code);
}
// The code of a value for the levels first, first + step, ... up to last.
uint16_t ContourCode(double value, double first, double step, double last);

// Computes the samples, chooses the levels and codes every sample; the plot's labels start
// afresh.
void PrepContour(Obj** plot);
// Makes a prepared plot the one whose cells and labels the following calls draw.
void UseContour(Obj** plot);
// Draws the segments of one cell, corners in order around it; returns the level index whose
// label position the cell recorded, else kNoLevel.
int32_t ContourPanel(DrawContext& dc, Point3D* q1, Point3D* q2, Point3D* q3, Point3D* q4, uint8_t labelWanted, const oColor* colour,
                     int32_t style);
// Appends the level crossings of the edge A to B; count is updated and stays below kMaxCellCrossings.
void FillEndpoints(const Point3D* A, const Point3D* B, oPoint a, oPoint b, oPoint* points, int32_t* levels,
                   int32_t* count);
// Draws a contour plot in a 2-D graph.
void PlotContour(DrawContext& dc, Obj** plot);
// Draws the label of a level at the position its cell recorded.
void ContourLabel(DrawContext& dc, int32_t level, const oColor* colour);
// Whether cell (i, j) of a sheet of rows rows may place a label.
bool ContourLabelCell(int32_t rows, int32_t i, int32_t j);
// The value a label of level index n shows: 0 for a residue of round-off within a hundredth of
// a step.
double ContourLevelShown(int32_t n, double first, double step);
// Drops the label positions of every plot (after a drawing).
void ForgetContourLabels();
