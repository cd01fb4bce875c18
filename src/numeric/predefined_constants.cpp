// Values of the predefined constants.
#include "numeric/predefined_constants.h"

#include <cmath>

#include "core/errors.h"
#include "core/math_constants.h"
#include "core/special_reals.h"
#include "expr/kinds.h"
#include "expr/obj.h"
#include "expr/tree_ops.h"
#include "numeric/builtin_values.h"
#include "numeric/calculate.h"
#include "numeric/stack_arith.h"
#include "numeric/value_stack.h"

namespace {
// Which range (0, 1, 2) and which end ids 64 to 71 read, in a 2-D and in a 3-D graph; -1 for none.
struct End {
  int8_t range2D, range3D;
  bool upper;
};
constexpr End kEnds[8] = {
    {0, 0, false},  {0, 0, true},    // 64, 65
    {1, 2, false},  {1, 2, true},    // 66, 67
    {-1, 0, true},  {-1, 0, false},  // 68, 69
    {-1, 1, false}, {-1, 1, true},   // 70, 71
};
}  // namespace

cx FixedConstantValue(int32_t id) {
  switch (id) {
    case kConstPi: return cx{oPi, 0.0};
    case kConstE: return cx{oE, 0.0};
    case kConstInfinity: return cx{oInfinity, 0.0};
    case kConstI: return cx{0.0, 1.0};
    case kConstDegree: return cx{oDegree, 0.0};
  }
  oError(kErrNoSuchFunction);
}

double GraphConstantValue(int32_t id, const GraphWindow* graph) {
  if (!IsGraphConstant(id)) oError(kErrNoSuchFunction);
  if (!graph) return oNAN;
  if (id == kConstGraphLast) {
    // A typical size of the window: half the mean extent of its first two ranges.
    double a = std::fabs(graph->lower[0] + -graph->upper[0]);
    double b = std::fabs(graph->lower[1] + -graph->upper[1]);
    return (a + b) * 0.25;
  }
  const End& e = kEnds[id - kConstGraphFirst];
  int8_t r = graph->is3D ? e.range3D : e.range2D;
  if (r < 0) return oNAN;
  return e.upper ? graph->upper[r] : graph->lower[r];
}

namespace {

// The nearest graph at or above the current theory.
Obj** EnclosingGraph() {
  for (Obj** t = TheTheory; t != nullptr; t = (*t)->parent)
    if (IsGraph(t)) return t;
  return nullptr;
}

// Pushes one end of range r (0, 1, 2: the graph's first fixed children) by calculating it.
void PushRangeEnd(Obj** graph, int32_t r, bool upper) {
  Obj** range = SubObj(graph, FirstSubObj(graph) + r);
  Obj** end = range ? SubObj(range, FirstSubObj(range) + (upper ? 1 : 0)) : nullptr;
  if (end == nullptr) {
    PushReal(oNAN);
    return;
  }
  CalcObj(end);
}

// |upper - lower| of range r, on the stack.
void PushRangeExtent(Obj** graph, int32_t r) {
  PushRangeEnd(graph, r, false);
  PushRangeEnd(graph, r, true);
  NegStack();
  AddStack();
  AbsStack();
}

}  // namespace

void EvIntConstant(int32_t id) {
  if (id >= kConstPi && id <= kConstDegree) {
    PushComplex(FixedConstantValue(id));
    return;
  }
  if (!IsGraphConstant(id)) oError(kErrNoSuchFunction);
  Obj** graph = EnclosingGraph();
  if (graph == nullptr) {
    PushReal(oNAN);
    return;
  }
  bool is3D = (*graph)->type == oKind::Graph3D;
  if (id == kConstGraphLast) {
    // A typical size of the window: half the mean extent of its first two ranges.
    PushRangeExtent(graph, 0);
    PushRangeExtent(graph, 1);
    AddStack();
    PushReal(0.25);
    MultStack();
    return;
  }
  const End& e = kEnds[id - kConstGraphFirst];
  int8_t r = is3D ? e.range3D : e.range2D;
  if (r < 0) {
    PushReal(oNAN);
    return;
  }
  PushRangeEnd(graph, r, e.upper);
}
