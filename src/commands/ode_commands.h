// Solve Differential Equation (menu 165 item 3): the selected equations dy/dx = f, or the
// derivative operator of x applied to y = f, integrated numerically over a range of x into
// tables y(x) that follow their equations and define each y; and the item actions of its
// independent-variable dialog, which keep the number of points and the increment in step.
#pragma once

struct CommandContext;

#include <cstdint>
#include <vector>

#include "expr/range_loop.h"

enum : int16_t {
  kErrODENotEquation = 13289,      // a selected statement, or its expression, is no equation
  kErrODENothingSelected = 13290,
  kErrODENotDerivative = 13291,    // a left side that is no derivative of a variable
  kErrODETooFewPoints = 13362,     // fewer than one point asked for
};

// What one run leaves for the next: the first and last x (rangeloop.start, rangeloop.end), the
// number of points (rangeloop.last), the increment (rangeloop.step), the method (0 Runge-Kutta,
// else Euler) and each equation's start value in selection order (grown, never shrunk).
struct ODESettings {
  ODESettings() { rangeloop.last = 0; }
  RangeLoop rangeloop;
  int32_t algorithm = 0;
  std::vector<double> startValues;
};
ODESettings& ODESettingsOf();
// Back to the settings of a fresh start (tests).
void ResetODESettings();

// The actions of dialog 824: after the number of points (item 12) changed, the increment
// (item 15) becomes (last x - first x) / (points - 1) when there are two or more points; after
// the first x (8), the last x (10) or the increment changed, the number of points becomes
// floor((last x - first x) / increment + 0.5) + 1 when that is a count of two or more. Both
// first read the four items (a number of points that is not whole is rounded and shown so).
void ODERecalcIncr();
void ODERecalcNPoints(int32_t item);

// The command: the range, points and method from dialog 824, each start value from dialog 825,
// then one table per equation inserted after it one level deeper, filled by Runge-Kutta or
// Euler steps, made a definition and selected. Cancel in either dialog ends it with nothing
// made. An error while stepping keeps the tables when two or more points were stored (deletes
// them otherwise) and is raised again.
void DoODE(CommandContext& ctx);

// Registers DoODE and fills the dialog's item actions.
void InstallODECommands();
