// The per-kind protocol of plot statements: how the graph core invalidates a plot's cache,
// re-resolves it when the graph's resolution changes, which 2-D drawing pass draws it and how,
// and how the depth-sorted 3-D drawer prepares it and draws one of its elements. Each plot kind
// fills its row at start-up; an empty drawer shows 13134 inside the graph's frame.
#pragma once

#include <cstdint>

struct Obj;
struct DrawContext;

struct PlotProtocol {
  void (*invalidate)(Obj** plot) = nullptr;
  void (*resolve)(Obj** plot, int32_t direction) = nullptr;
  int32_t pass = 2;  // 0 grids, 1 axes, 2 the others
  void (*draw2D)(DrawContext& dc, Obj** plot) = nullptr;
  void (*prepare3D)(DrawContext& dc, Obj** plot) = nullptr;
  void (*drawElement3D)(DrawContext& dc, Obj** plot, int32_t element) = nullptr;
};

// The row of a plot kind ('L', 'R', 'X', 'S', 'D', 'O', 'F', 'Y').
PlotProtocol& PlotKindProtocol(uint8_t kind);
// Fills the rows of the kinds built so far.
void InstallPlotProtocols();
