// The factoring commands on the selection.
#include "commands/factor_commands.h"

#include <cstdint>

#include "algebra/factoring.h"
#include "algebra/simplify.h"
#include "notebook/command_registry.h"
#include "notebook/manip_driver.h"
#include "notebook/manip_replay.h"

namespace {

// Runs a factoring step with automatic simplification off, putting the mode back on every exit.
void WithoutAutoSimplify(ManipFunction fn, int32_t code) {
  struct Restore {
    uint8_t saved = AutoSimplifyMode;
    ~Restore() { AutoSimplifyMode = saved; }
  } restore;
  AutoSimplifyMode = 0;
  SingleManipulate(fn, code);
}

}  // namespace

void DoFactor() { WithoutAutoSimplify(Factor, kStepFactor); }

void DoFactorNice() { SingleManipulate(FactorNice, kStepFactorNice); }

void DoFactorOverReal() { SingleManipulate(FactorOverReal, kStepFactorOverReal); }

void DoFactorSelect() {}

void InstallFactorCommands() {
  RegisterPlainCommand("DoFactor", DoFactor);
  RegisterPlainCommand("DoFactorNice", DoFactorNice);
  RegisterPlainCommand("DoFactorOverReal", DoFactorOverReal);
  RegisterPlainCommand("DoFactorSelect", DoFactorSelect);
  oReplayTable& t = ReplayTable();
  t.step[kStepFactor] = Factor;
  t.step[kStepFactorNice] = FactorNice;
  t.step[kStepFactorInsideRoot] = FactorInsideRoot;
  t.step[kStepFactorOverReal] = FactorOverReal;
}
