// Expand, Collect and Rationalize Denominator on the selection.
#include "commands/expand_commands.h"

#include "algebra/collect.h"
#include "algebra/expand.h"
#include "algebra/rationalize.h"
#include "algebra/simplify.h"
#include "core/command_codes.h"
#include "notebook/command_registry.h"
#include "notebook/commands.h"
#include "notebook/manip_driver.h"
#include "notebook/undo.h"

namespace {

// The selection commands that move from the rationalized quotient to the part that is expanded
// and simplified next.
constexpr int32_t kRationalizeSelectionCodes[] = {kCmdSelectAllWithin, kCmdSelectFirst, kCmdSelectNext, kCmdSelectIn};

Obj** OnePass(Obj** e) { return Simplify(e); }

}  // namespace

void DoSuperExpand(CommandContext& ctx) {
  if (ctx.notebook) SingleManipulate(ctx.nb(), ctx.view, Expand, kStepExpand);
}

void DoExpand(CommandContext& ctx) {
  if (ctx.notebook) SingleManipulate(ctx.nb(), ctx.view, ExpandShallow, kStepExpandShallow);
}

void DoCollect(CommandContext& ctx) {
  if (ctx.notebook) SingleManipulate(ctx.nb(), ctx.view, Collect, kStepCollect);
}

void DoRationalizeDenominator(CommandContext& ctx) {
  if (!ctx.notebook) return;
  Notebook& nb = ctx.nb();
  UndoAsOneStep oneStep;
  SingleManipulate(nb, ctx.view, MultiplyByOne, kStepRationalize);
  // No root below the line: nothing for the expansion and simplification that follow to tidy.
  if (LastManipChangedNothing()) return;
  for (int32_t code : kRationalizeSelectionCodes) tUserCommand(code);
  SingleManipulate(nb, ctx.view, Expand, kStepExpand);
  SingleManipulate(nb, ctx.view, OnePass, kStepSimplify);
}

void InstallExpandCommands() {
  RegisterCommand("DoSuperExpand", DoSuperExpand);
  RegisterCommand("DoExpand", DoExpand);
  RegisterCommand("DoCollect", DoCollect);
  RegisterCommand("DoRationalizeDenominator", DoRationalizeDenominator);
}
