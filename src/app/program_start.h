// The program's whole start-up wiring: what main installs before the event loop runs, and what
// tests of the running program install the same way.
#pragma once

// The engine's start and end, the menus' start and switch, and the notebook side of the
// application's hooks, and the hooks that wait for a dialog.
void InstallProgram();
