// Numeric solving in notebooks: the Solve Numerically command, which tells that starting a new
// numeric solve is not available, and the replay of a recorded numeric solve (steps 55 and
// 1079), which finds the root again when the equation or its range changed.
#pragma once

struct CommandContext;

#include <cstdint>
#include <functional>

struct Obj;

inline constexpr int16_t kInfoNotImplemented = 13373;

// What a recorded numeric solve shows in its graph: the graph statement, the curve plots of the
// left and right sides, the plot that marks the root; the variable, the equation, the search
// range a : b and the root found.
struct NumSolveGraph {
  Obj** graph = nullptr;
  Obj** lhsPlot = nullptr;
  Obj** rhsPlot = nullptr;
  Obj** marker = nullptr;
  Obj** x = nullptr;
  Obj** equation = nullptr;
  Obj** range = nullptr;
  Obj** root = nullptr;
};
// updateGraph brings the graph of a replayed numeric solve up to date (filled by the graphs
// layer's InstallNumSolveGraph, graphs/num_solve_graph.cpp).
struct oNumSolveSeam {
  std::function<void(const NumSolveGraph& g)> updateGraph;
};
oNumSolveSeam& NumSolveSeam();

// Solve submenu item 20 (code 0x7037): shows information message 13373 and does nothing else.
void DoNumSolve(CommandContext& ctx);
// Replay of a numeric solve: the selected variable from the step's data, the equation and the
// range statement from the conclusion's first two sources, the graph's statements from the
// next four when present. The range statement is put right first (no equation: x = -3 : 3; a
// right side that is no range: -3 : 3; ends in descending order swapped; equal ends a : a + 1).
void ReNumSolve(Obj** conclusion, const int32_t* data, int32_t count);

// Registers DoNumSolve, the step function of code 55 and ReplayTable().ReNumSolve.
void InstallNumSolveCommands();
