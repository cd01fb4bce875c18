// The Find Root command: the root of the curve of the 2-D graph nearest the selection, or the
// crossing of its two contour plots, written after the graph as a new case theory. The graph
// is read through one seam that the graphs layer fills.
#pragma once

struct CommandContext;

#include <cstdint>
#include <functional>
#include <vector>

struct Obj;

// One plot of a graph, in the graph's order: its kind ('L' curve, 'O' contour, others), the
// theory it is calculated in, its expression (a list: the curve is its last element), the
// horizontal variable and range and, for a contour plot, the vertical variable and range.
struct FindRootPlot {
  uint8_t kind = 0;
  Obj** theory = nullptr;
  Obj** expression = nullptr;
  Obj** xvar = nullptr;
  double xlow = 0, xhigh = 0;
  Obj** yvar = nullptr;
  double ylow = 0, yhigh = 0;
};
struct FindRootGraph {
  Obj** graph = nullptr;  // the graph statement the answer goes after
  bool twoD = false;
  double vmin = 0, vmax = 0;  // the window's vertical limits
  std::vector<FindRootPlot> plots;
};
// nearestGraph fills the graph nearest the selection; false when there is none.
struct oFindRootSeam {
  std::function<bool(FindRootGraph* out)> nearestGraph;
};
oFindRootSeam& FindRootSeam();

// Solve submenu item 3. 13286: no 2-D graph or no suitable curve; 13287: no root found; 13288:
// the plots are not two contour plots over the same ranges.
void DoFindRoot(CommandContext& ctx);
// Registers DoFindRoot.
void InstallFindRootCommands();
