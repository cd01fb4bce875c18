// Start-up of the user commands that command codes and keys reach directly: the dispatcher
// with New Case, the new declarations and rules, accent marks, definitions and the outline
// commands, and the manipulations of the engine.
#pragma once

// Installs the dispatcher (InstallKeyDispatch, which empties the registry) and registers the
// commands above; fills the question asked when a name nobody declared is compiled.
void InstallCommandDispatch();
// Registers Simplify, Transform, Calculate, UnCalculate and queueing every out-of-date
// conclusion (0x7522). Call it after InstallCommandDispatch, which empties the registry.
void InstallManipCommands();
