// What New Table asks of graphs: a curve plot's cache size with its graph's limits computed,
// the limits of the graph around an object, and the first curve plot of the nearest graph.
#pragma once

struct Obj;

// The first curve plot of a graph, depth first through its cases; null when it has none.
Obj** FirstCurvePlot(Obj** graph);
// Fills the notebook's New Table seam.
void InstallTableGraphs();
