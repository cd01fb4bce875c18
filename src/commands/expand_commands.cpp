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

void DoSuperExpand() { SingleManipulate(Expand, kStepExpand); }

void DoExpand() { SingleManipulate(ExpandShallow, kStepExpandShallow); }

void DoCollect() { SingleManipulate(Collect, kStepCollect); }

void DoRationalizeDenominator() {
  UndoAsOneStep oneStep;
  SingleManipulate(MultiplyByOne, kStepRationalize);
  // No root below the line: nothing for the expansion and simplification that follow to tidy.
  if (LastManipChangedNothing()) return;
  for (int32_t code : kRationalizeSelectionCodes) tUserCommand(code);
  SingleManipulate(Expand, kStepExpand);
  SingleManipulate(OnePass, kStepSimplify);
}

void InstallExpandCommands() {
  RegisterPlainCommand("DoSuperExpand", DoSuperExpand);
  RegisterPlainCommand("DoExpand", DoExpand);
  RegisterPlainCommand("DoCollect", DoCollect);
  RegisterPlainCommand("DoRationalizeDenominator", DoRationalizeDenominator);
}
