// The preference dialogs behind the File, Notebook, Calculus and Graph menus' preference items.
#pragma once

// Registers Print Preferences, Comments, Show Steps, Arbitrary Constants,
// New Graph Preferences, Graph Saving and Graph Settings.
void RegisterPrefDialogCommands();
