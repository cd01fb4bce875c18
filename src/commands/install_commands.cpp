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
  RegisterCommand("ConverVarRefWithMark", [](int32_t mark) {
    ConverVarRefWithMark(mark);
    return 0;
  });
  RegisterCommand("DoMakeDefinition", [](int32_t make) {
    DoMakeDefinition(static_cast<uint8_t>(make));
    return 0;
  });
  InstallOutlineCommands();
  TheoryHooks().AskWhatNameIs = AskWhatNameIs;
}

void InstallManipCommands() {
  RegisterCommand("DoSimplify", [](int32_t) {
    DoSimplify();
    return 0;
  });
  RegisterCommand("DoTransform", [](int32_t) {
    DoTransform();
    return 0;
  });
  RegisterCommand("DoCalculate", [](int32_t) {
    DoCalculate();
    return 0;
  });
  RegisterCommand("DoUnCalculate", [](int32_t) {
    DoUnCalculate();
    return 0;
  });
  RegisterCommand("DoReManipulateAll", [](int32_t) {
    DoReManipulateAll();
    return 0;
  });
}
