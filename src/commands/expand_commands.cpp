// Expand, Collect and Rationalize Denominator on the selection.
#include "commands/expand_commands.h"

#include "algebra/collect.h"
#include "algebra/expand.h"
#include "algebra/rationalize.h"
#include "algebra/simplify.h"
#include "notebook/command_registry.h"
#include "notebook/commands.h"
#include "notebook/manip_driver.h"

namespace {

// The selection commands that move from the rationalized quotient to the part that is expanded
// and simplified next.
constexpr int32_t kRationalizeSelectionCodes[] = {25350, 25347, 25348, 25344};

Obj** OnePass(Obj** e) { return Simplify(e); }

}  // namespace

void DoSuperExpand() { SingleManipulate(Expand, kStepExpand); }

void DoExpand() { SingleManipulate(ExpandShallow, kStepExpandShallow); }

void DoCollect() { SingleManipulate(Collect, kStepCollect); }

void DoRationalizeDenominator() {
  SingleManipulate(MultiplyByOne, kStepRationalize);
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
