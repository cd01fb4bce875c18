// Graph and plot records of notebook text: the 2-D and 3-D graph records, the curve and axis
// plot records and the curve-cache record, writers beside readers.
#pragma once

#include "notebook/selection.h"

struct Obj;
class NotebookReader;
class NotebookWriter;

void txGraph(NotebookWriter& out, Obj** graph);
void txG3D(NotebookWriter& out, Obj** graph);
void txCurvePlot(NotebookWriter& out, Obj** plot);
void txAxis(NotebookWriter& out, Obj** plot);
void txGrid(NotebookWriter& out, Obj** plot);
void txScatPlot(NotebookWriter& out, Obj** plot);
void txField(NotebookWriter& out, Obj** plot);
void txTag(NotebookWriter& out, Obj** plot);
void rdGraph(NotebookReader& in, Sel* place);
void rdG3D(NotebookReader& in, Sel* place);
void rdCurvePlot(NotebookReader& in, Sel* place);
void rdAxis(NotebookReader& in, Sel* place);
void rdGrid(NotebookReader& in, Sel* place);
void rdScatPlot(NotebookReader& in, Sel* place);
void rdField(NotebookReader& in, Sel* place);
void rdTag(NotebookReader& in, Sel* place);
void rdGraphicCache(NotebookReader& in, Sel* place);
// Registers the writers in TextMsg and the readers of G, Z, L, X, R, S, F, Y and g.
void InstallGraphRecords();
