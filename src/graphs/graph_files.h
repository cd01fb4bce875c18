// Graph and plot records of notebook text: the 2-D and 3-D graph records, the curve and axis
// plot records and the curve-cache record, writers beside readers.
#pragma once

#include "notebook/selection.h"

struct Obj;

void txGraph(Obj** graph);
void txG3D(Obj** graph);
void txCurvePlot(Obj** plot);
void txAxis(Obj** plot);
void txGrid(Obj** plot);
void txScatPlot(Obj** plot);
void txField(Obj** plot);
void txTag(Obj** plot);
void rdGraph(Sel* place);
void rdG3D(Sel* place);
void rdCurvePlot(Sel* place);
void rdAxis(Sel* place);
void rdGrid(Sel* place);
void rdScatPlot(Sel* place);
void rdField(Sel* place);
void rdTag(Sel* place);
void rdGraphicCache(Sel* place);
// Registers the writers in TextMsg and the readers of G, Z, L, X, R, S, F, Y and g.
void InstallGraphRecords();
