// The graph that shows a recorded numeric solve, brought up to date each time the solve is
// replayed.
#pragma once

struct NumSolveGraph;

// The graph's x range becomes the search range; the curves of the two sides run across the
// window's width; the marker stands on the root at the left side's height. Then the graph's
// ranges are set automatically and its picture is made again.
void UpdateNumSolveGraph(const NumSolveGraph& g);

// Fills NumSolveSeam().updateGraph.
void InstallNumSolveGraph();
