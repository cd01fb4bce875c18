// The program's whole start-up wiring.
#include "app/program_start.h"

#include "app/dialog_start.h"
#include "app/document_hooks.h"
#include "app/engine_start.h"
#include "app/menu_start.h"
#include "app/script_state.h"

// Runs five installers in a fixed order, the engine first and the script-state probe last, passing
// nothing between them.
void InstallProgram() {
  InstallEngineStart();
  InstallMenuStart();
  InstallDocumentHooks();
  InstallDialogStart();
  InstallScriptStateProbe();
}
