// Start-up of the user commands that codes and keys reach directly.
#include "commands/install_commands.h"

#include "expr/theory_hooks.h"
#include "commands/case_commands.h"
#include "notebook/command_registry.h"
#include "notebook/commands.h"
#include "commands/declare_commands.h"
#include "commands/engine_commands.h"
#include "notebook/manip_replay.h"
#include "commands/outline_commands.h"

// InstallKeyDispatch has to run first: it empties the registry, so a command registered before it
// would be lost. For the same reason a second call drops what other installers added.
void InstallCommandDispatch() {
  InstallKeyDispatch();
  RegisterCommand("DoNewCase", DoNewCase);
  RegisterCommand("DoNewVarDef", DoNewVarDef);
  RegisterCommand("DoNewIndepDecl", DoNewIndepDecl);
  RegisterCommand("DoNewRule", DoNewRule);
  RegisterCommand("ConverVarRefWithMark", ConverVarRefWithMark);
  RegisterCommand("DoMakeDefinition", DoMakeDefinition);
  InstallOutlineCommands();
  // This goes into the theory hooks, not the registry, so emptying the registry does not remove
  // it.
  TheoryHooks().AskWhatNameIs = AskWhatNameIs;
}

void InstallManipCommands() {
  RegisterCommand("DoSimplify", DoSimplify);
  RegisterCommand("DoTransform", DoTransform);
  RegisterCommand("DoCalculate", DoCalculate);
  RegisterCommand("DoUnCalculate", DoUnCalculate);
  // The function takes a notebook, not a context, so the wrapper unpacks it and does nothing when
  // none is active.
  RegisterCommand("DoReManipulateAll", [](CommandContext& ctx) {
    if (ctx.notebook) DoReManipulateAll(ctx.nb());
  });
  RegisterCommand("DoReDeriveMarked", [](CommandContext& ctx) {
    if (ctx.notebook) DoReDeriveMarked(ctx.nb());
  });
}
