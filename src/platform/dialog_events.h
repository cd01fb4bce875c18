// The modal dialog engine's ties to the event loop: how a captured key is coded and depicted,
// Ctrl+Q quitting on the loop's next turn, the random seeds, waiting for an anxious user, the
// splash that a dialog replaces, and the program's suspend and resume while a dialog runs.
#pragma once

// Fills the engine's hooks (oDialogEngineHooks) from the event layer; start-up calls it.
void mInstallDialogEngineHooks();
