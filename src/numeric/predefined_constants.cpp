// Values of the predefined constants.
#include "numeric/predefined_constants.h"

#include <cmath>

#include "core/errors.h"
#include "core/special_reals.h"
#include "numeric/builtin_values.h"
#include "core/math_constants.h"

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
  // Which range (0, 1, 2) and which end each id reads, in a 2-D and in a 3-D graph; -1 for none.
  struct End {
    int8_t range2D, range3D;
    bool upper;
  };
  static constexpr End kEnds[8] = {
      {0, 0, false},  {0, 0, true},    // 64, 65
      {1, 2, false},  {1, 2, true},    // 66, 67
      {-1, 0, true},  {-1, 0, false},  // 68, 69
      {-1, 1, false}, {-1, 1, true},   // 70, 71
  };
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
