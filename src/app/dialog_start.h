// The dialogs' start-up: fills every hook of the lower layers that waits for a dialog (the
// declare and name dialogs, the transform choice, the big-expand question, About, and the
// alerts 802, 803 and 804) with the runner's dialogs.
#pragma once

// Sets oApp().initDialogs so that the program's start-up fills the dialog hooks.
void InstallDialogStart();
// Fills the hooks now.
void InstallDialogSeams();
