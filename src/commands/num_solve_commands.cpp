// Solve Numerically and the replay of a recorded numeric solve.
#include "commands/num_solve_commands.h"

#include <cmath>

#include "algebra/definitions.h"
#include "algebra/num_solve.h"
#include "core/errors.h"
#include "core/messages.h"
#include "core/not_built.h"
#include "expr/constructors.h"
#include "expr/error_obj.h"
#include "expr/leaves.h"
#include "expr/theories.h"
#include "expr/tree_ops.h"
#include "notebook/command_registry.h"
#include "notebook/manip_replay.h"
#include "notebook/manip_steps.h"
#include "notebook/selection.h"
#include "notebook/shown_notebook.h"
#include "numeric/calculate.h"
#include "typeset/invalidate.h"

namespace {

oNumSolveSeam gSeam;

constexpr int32_t kStepNumSolve = 55;

// The step function of code 55: the solution is made by the replay, the part stays.
Obj** NumSolve(Obj** part) { return part; }

// A number leaf for x: a whole number as an integer, anything else as a real.
Obj** NumberLeaf(double x) {
  // 3.0 becomes the integer 3, while 2.5 becomes a real. The bound of 2e9 keeps the cast within
  // the range of int32_t; larger whole numbers stay reals.
  if (x == std::floor(x) && std::fabs(x) < 2e9) return NewInt(static_cast<int32_t>(x));
  return NewReal(x);
}

Obj** DefaultRange() { return nRange(NewInt(-3), NewInt(3)); }

// Puts the range statement's expression into the shape x = a : b with a < b, and gives a and b.
Obj** RightRange(Obj** rangeStatement, Obj** x, double* a, double* b) {
  // Repairs the statement in place and from the outside in: first the equation, then its right
  // side, then the order of the ends. Each child is fetched again after it is replaced, because
  // the old pointer no longer stands for what is in the tree.
  Obj** e = SubObj(rangeStatement, 0);
  if (e == nullptr || (*e)->type != oKind::Equal) {
    SetObj0(rangeStatement, nEqual(DupObj(x), DefaultRange()));
    e = SubObj(rangeStatement, 0);
  }
  int32_t first = FirstSubObj(e);
  Obj** range = SubObj(e, first + 1);
  if (range == nullptr || (*range)->type != oKind::Range || CalcChildCount(range) < 2) {
    SetObj(e, first + 1, DefaultRange());
    range = SubObj(e, first + 1);
  }
  // The left side is overwritten with the solve variable even when the rest was in order.
  SetObj(e, first, DupObj(x));
  int32_t r0 = FirstSubObj(range);
  *a = CalcToReal(SubObj(range, r0));
  *b = CalcToReal(SubObj(range, r0 + 1));
  // The tree and the two reals are swapped together, so 5 : 2 becomes 2 : 5 with a = 2 and b = 5.
  if (*b < *a) {
    Obj** low = TakeObj(range, r0 + 1);
    Obj** high = TakeObj(range, r0);
    SetObj(range, r0, low);
    SetObj(range, r0 + 1, high);
    std::swap(*a, *b);
  } else if (*a == *b) {
    *b = *a + 1;
    // An empty interval is widened by one: 4 : 4 becomes 4 : 5.
    SetObj(range, r0 + 1, NumberLeaf(*b));
  }
  return range;
}

// The graph's statements (sources 2 to 5), or false when any is missing.
bool GraphSources(Obj** con, NumSolveGraph& g) {
  Obj** found[4] = {};
  // A source that cannot be fetched raises an error. It is caught here, since a solve recorded
  // without its graph is still replayed. g is filled only when all four were found, never in part.
  int16_t code = oCatchError([&] {
    for (int32_t k = 0; k < 4; ++k) found[k] = GetStepContingent(con, 2 + k);
  });
  if (code != 0) {
    oDropError();
    ResetErrorNObj();
    return false;
  }
  g.graph = found[0];
  g.lhsPlot = found[1];
  g.rhsPlot = found[2];
  g.marker = found[3];
  return true;
}

}  // namespace

oNumSolveSeam& NumSolveSeam() { return gSeam; }

void DoNumSolve(CommandContext&) { oInfoDialog(kInfoNotImplemented); }

// Order matters here: the variable is taken from the step data, the range is repaired, the root is
// searched for in it, and the conclusion is rewritten before the graph is updated from it.
void ReNumSolve(Obj** con, const int32_t* data, int32_t count) {
  if (count < 2) oError(kErrStepPath);
  Sel sel{};
  GetStepSelection(con, data, &sel);
  if (sel.obj == nullptr) oError(kErrStepPath);
  // A selection of the whole part is duplicated and a partial one extracted. The holder keeps x
  // for the whole replay, as the range, the conclusion and the graph all use it.
  ObjHolder x(sel.where == kWhole ? DupObj(sel.obj) : ExtrSel(sel.obj, sel.where, 0));
  if (x.get() == nullptr) ErrorNObj(kErrStepPath, sel.obj);
  SetTheory(GetObjTheory(con));
  // Clears the current theory when the function's scope is left. It sets none rather than
  // restoring an earlier one.
  struct Reset {
    ~Reset() { SetTheory(nullptr); }
  } reset;
  Obj** equationStatement = GetStepContingent(con, 0);
  Obj** rangeStatement = GetStepContingent(con, 1);
  NumSolveGraph graph;
  bool withGraph = GraphSources(con, graph);
  Obj** equation = SubObj(equationStatement, 0);
  if (equation == nullptr || (*equation)->type != oKind::Equal) ErrorNObj(kErrNotAnEquation, equation);
  double a = 0, b = 0;
  Obj** range = RightRange(rangeStatement, x.get(), &a, &b);
  Obj** root = EssentialNumSolve(x.get(), equation, a, b);
  SetObj0(con, nEqual(DupObj(x.get()), root));
  if (withGraph) {
    if (!NumSolveSeam().updateGraph) oMissingHook("NumSolveSeam.updateGraph");
    graph.x = x.get();
    graph.equation = equation;
    graph.range = range;
    // The root is read back from the right side of the new conclusion, so the graph refers to the
    // node in the notebook.
    graph.root = SubObj(SubObj(con, 0), 1);
    NumSolveSeam().updateGraph(graph);
  }
  // The range statement is redrawn too, because RightRange may have changed it.
  DeSizeNDraw(rangeStatement);
  DeSizeNDraw(con);
}

void InstallNumSolveCommands() {
  RegisterCommand("DoNumSolve", DoNumSolve);
  ReplayTable().step[kStepNumSolve] = NumSolve;
  ReplayTable().ReNumSolve = ReNumSolve;
}
