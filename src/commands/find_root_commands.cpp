// The Find Root command.
#include "commands/find_root_commands.h"

#include <cmath>

#include "algebra/conclusions.h"
#include "algebra/definitions.h"
#include "algebra/equiv.h"
#include "algebra/find_root.h"
#include "algebra/knowledge.h"
#include "core/errors.h"
#include "expr/constructors.h"
#include "expr/kinds.h"
#include "expr/leaves.h"
#include "expr/theories.h"
#include "expr/tree_ops.h"
#include "notebook/command_registry.h"
#include "notebook/notebook.h"
#include "notebook/session.h"
#include "notebook/shown_notebook.h"
#include "notebook/undo.h"
#include "numeric/calculate.h"
#include "typeset/invalidate.h"

namespace {

// The curve of a plotted expression: the last element of a list.
Obj** CurveOf(Obj** e) {
  if (e && ((*e)->type == oKind::Matrix || (*e)->type == oKind::OldList) && (*e)->count > 0) return SubObj(e, (*e)->count - 1);
  return e;
}

// The value of e (left minus right for an equation) with the variables at the given values;
// the temporary values are removed on every exit.
double ValueAt(Obj** e, Obj** xvar, double x, Obj** yvar = nullptr, double y = 0) {
  // The clearing guard is built before either value is set, so an error raised inside CalcToReal
  // still removes the temporary values. An equation gives the difference of its sides, so its zero
  // is where the two sides meet: sides 5 and 3 give 2.
  struct Clear {
    Obj** x;
    Obj** y;
    ~Clear() {
      if (x) ResetTempValue(x);
      if (y) ResetTempValue(y);
    }
  } clear{xvar, yvar};
  if (xvar) SetTempValue(xvar, x);
  if (yvar) SetTempValue(yvar, y);
  if ((*e)->type == oKind::Equal) return CalcToReal(SubObj(e, 0)) - CalcToReal(SubObj(e, 1));
  return CalcToReal(e);
}

// Leaving the scope sets the theory to null instead of the one before it, so two of these scopes
// must not be nested.
struct TheoryScope {
  explicit TheoryScope(Obj** t) { SetTheory(t); }
  ~TheoryScope() { SetTheory(nullptr); }
};

}  // namespace

oFindRootSeam& FindRootSeam() {
  static oFindRootSeam seam;
  return seam;
}

// Picks either one curve or two contours from the graph, solves numerically, and only then touches
// the notebook, so a refusal or a failed search leaves the document as it was.
void DoFindRoot(CommandContext& ctx) {
  FindRootGraph g;
  auto& seam = FindRootSeam();
  if (!seam.nearestGraph || !seam.nearestGraph(&g) || !g.graph || !g.twoD) oError(kErrNoGraphForRoot);
  const FindRootPlot* plot1 = nullptr;
  const FindRootPlot* plot2 = nullptr;
  double span = g.vmax - g.vmin;
  // A first contour goes into plot2 and a second into plot1, ending the search. Curves count only
  // while no contour has been seen; a later usable curve replaces an earlier one until one changes
  // sign over its range.
  for (const FindRootPlot& p : g.plots) {
    if (p.kind == 'L') {
      if (plot2) break;
      Obj** curve = CurveOf(p.expression);
      if (!curve || !p.xvar) continue;
      TheoryScope scope(p.theory);
      double lo = ValueAt(curve, p.xvar, p.xlow), hi = ValueAt(curve, p.xvar, p.xhigh);
      double below = g.vmin - 10 * span, above = g.vmax + 10 * span;
      // Both end values must lie within ten window heights of the window: limits -1 and 1 give a
      // span of 2 and a band from -21 to 21. The test is written negated so that a NaN end value
      // also skips the curve.
      if (!(lo > below && lo < above && hi > below && hi < above)) continue;
      plot1 = &p;
      // Ends of opposite sign, such as -2 and 3, settle the choice at once.
      if ((lo < 0) != (hi < 0)) break;
    } else if (p.kind == 'O') {
      if (plot2) {
        plot1 = &p;
        break;
      }
      plot2 = &p;
    }
  }
  double x = 0, y = 0;
  Obj** shown = nullptr;
  if (!plot2) {
    if (!plot1 || plot1->kind != 'L') oError(kErrNoGraphForRoot);
    shown = CurveOf(plot1->expression);
    TheoryScope scope(plot1->theory);
    FindRootInRange(plot1->xlow, plot1->xhigh, [&](double t) { return ValueAt(shown, plot1->xvar, t); }, &x, &y);
  } else {
    const FindRootPlot* a = plot1;
    const FindRootPlot* b = plot2;
    // A curve followed by a single contour also arrives here, with the curve in plot1, and the
    // kind test refuses it.
    if (!a || a->kind != 'O' || a->xlow != b->xlow || a->xhigh != b->xhigh || a->ylow != b->ylow ||
        a->yhigh != b->yhigh || !a->xvar || !a->yvar || !b->xvar || !b->yvar || !Equivalent(a->xvar, b->xvar) ||
        !Equivalent(a->yvar, b->yvar))
      oError(kErrNotTwoContours);
    TheoryScope scope(a->theory);
    FindCrossing(b->xlow, b->xhigh, b->ylow, b->yhigh,
                 [&](double u, double v) { return ValueAt(a->expression, a->xvar, u, a->yvar, v); },
                 [&](double u, double v) { return ValueAt(b->expression, b->xvar, u, b->yvar, v); }, &x, &y);
  }
  Notebook& nb = ctx.nb();
  // Undo is reset before the insertion, so the record made by UndoSavePropIns below belongs to
  // this command.
  ResetUndo(nb);
  Obj** kase = NewTheory();
  ObjHolder held(kase);
  const FindRootPlot* at = plot2 ? plot2 : plot1;
  AppendProp(NewAssum(nEqual(DupObj(at->xvar), NewReal(x))), kase);
  // For a curve the second assumption equates the plotted expression itself with the value found;
  // for contours it equates the vertical variable.
  Obj** second = plot2 ? DupObj(at->yvar) : DupObj(shown);
  AppendProp(NewAssum(nEqual(second, NewReal(y))), kase);
  InsertProp(held.release(), g.graph);
  (*kase)->level = (*g.graph)->level;
  UndoSavePropIns(kase);
  Compile((*kase)->parent);
  ChangeNotebook(nb);
  DeSizeNDraw(kase);
  DeDrawNotebook(&nb);
}

void InstallFindRootCommands() {
  RegisterCommand("DoFindRoot", DoFindRoot);
}
