// Typesetting of graph and plot statements: a graph's statement box is its frame with what is
// shown below it, its width rounded up to a multiple of 32; each plot statement is a sentence
// holding its icon, its expressions and its pop-ups, wrapped at the width of its graph's frame.
#pragma once

#include <cstdint>

struct Obj;

inline constexpr int16_t kCurveSentence = 312, kAxisSentence = 314;
extern const int32_t kCurvePlotIcon[3], kAxisPlotIcon[3];

void sGraph(Obj** graph);
void dGraph(Obj** graph);
void sCurvePlot(Obj** plot);
void dCurvePlot(Obj** plot);
void sAxis(Obj** plot);
void dAxis(Obj** plot);
