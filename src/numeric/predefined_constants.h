// Values of the predefined constants: pi, e, infinity, i, the degree, and the graph-window
// constants read from the ranges of the enclosing graph.
#pragma once

#include <cstdint>

#include "numeric/complex.h"

enum : int32_t {
  kConstPi = 1,
  kConstE = 2,
  kConstInfinity = 3,
  kConstI = 4,
  kConstDegree = 5,
  kConstGraphFirst = 64,
  kConstGraphLast = 72,
};

inline constexpr double oDegree = 0.017453292519943295;  // pi / 180

// Value of a fixed constant (ids 1 to 5; all but i are real, with a zero imaginary part). Raises
// 13182 for every other id, the graph-window constants included.
cx FixedConstantValue(int32_t id);

inline bool IsGraphConstant(int32_t id) { return id >= kConstGraphFirst && id <= kConstGraphLast; }

// The calculated ends of the ranges of a graph: x and y of a 2-D graph, or the first, second and
// third range of a 3-D graph.
struct GraphWindow {
  bool is3D;
  double lower[3];
  double upper[3];
};

// Value of graph-window constant id (64 to 72) in the given graph; NaN outside any graph (null)
// and for the 3-D names 68 to 71 in a 2-D graph.
double GraphConstantValue(int32_t id, const GraphWindow* graph);

struct Obj;
// Pushes the value of predefined constant id: ids 1 to 5 from the table (i as a complex, the
// others as reals); ids 64 to 72 from the ranges of the graph that encloses the current theory,
// whose ends are calculated (NaN outside any graph). Every other id raises 13182.
void EvIntConstant(int32_t id);
