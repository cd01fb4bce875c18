// Typesetting of graph and plot statements: a graph's statement box is its frame with what is
// shown below it, its width rounded up to a multiple of 32; each plot statement is a sentence
// holding its icon, its expressions and its pop-ups, wrapped at the width of its graph's frame.
#pragma once

#include <cstdint>

struct Obj;
struct DrawContext;

inline constexpr int16_t kCurveSentence = 312, kAxisSentence = 314;
extern const int32_t kCurvePlotIcon[3], kAxisPlotIcon[3];

void sGraph(DrawContext& dc, Obj** graph);
void dGraph(DrawContext& dc, Obj** graph);
void sCurvePlot(DrawContext& dc, Obj** plot);
void dCurvePlot(DrawContext& dc, Obj** plot);
void sAxis(DrawContext& dc, Obj** plot);
void dAxis(DrawContext& dc, Obj** plot);
// The size and draw handlers of grids, scatter plots, fields and tags.
void InstallPlotSentences();
