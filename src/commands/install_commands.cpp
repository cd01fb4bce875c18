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

void InstallCommandDispatch() {
  InstallKeyDispatch();
  RegisterPlainCommand("DoNewCase", DoNewCase);
  RegisterPlainCommand("DoNewVarDef", DoNewVarDef);
  RegisterPlainCommand("DoNewIndepDecl", DoNewIndepDecl);
  RegisterPlainCommand("DoNewRule", DoNewRule);
  RegisterCommand("ConverVarRefWithMark", [](CommandContext& ctx) {
    const int32_t mark = ctx.code();
    ConverVarRefWithMark(mark);
    return 0;
  });
  RegisterCommand("DoMakeDefinition", [](CommandContext& ctx) {
    const int32_t make = ctx.code();
    DoMakeDefinition(static_cast<uint8_t>(make));
    return 0;
  });
  InstallOutlineCommands();
  TheoryHooks().AskWhatNameIs = AskWhatNameIs;
}

void InstallManipCommands() {
  RegisterCommand("DoSimplify", [](CommandContext&) {
    DoSimplify();
    return 0;
  });
  RegisterCommand("DoTransform", [](CommandContext&) {
    DoTransform();
    return 0;
  });
  RegisterCommand("DoCalculate", [](CommandContext&) {
    DoCalculate();
    return 0;
  });
  RegisterCommand("DoUnCalculate", [](CommandContext&) {
    DoUnCalculate();
    return 0;
  });
  RegisterCommand("DoReManipulateAll", [](CommandContext&) {
    DoReManipulateAll();
    return 0;
  });
  RegisterCommand("DoReDeriveMarked", [](CommandContext&) {
    DoReDeriveMarked();
    return 0;
  });
}
