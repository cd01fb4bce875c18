// Command dispatch: every key and command code reaches the notebook through tUserCommand,
// which runs the commands that codes name (the table of command codes) and hands the rest to
// NotebookChar; NotebookChar applies a code to each selected part through the per-kind key
// table KeyMsg (expr/handlers.h). Commands are run by name through the one command registry.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "core/command_codes.h"
#include "notebook/command_registry.h"
#include "notebook/selection.h"

class Notebook;

inline constexpr int16_t kErrTwoEmptyPlaceholders = 13328;

// Apply mode: "ApplyMode" answers non-zero while it records, "ApplyCommand" sees every code,
// "StopApplying" leaves it. Unregistered, Apply mode is off and these do nothing.
int32_t ApplyMode();

// Re-sizes each selected node that lost its size, so that the highlight can be placed.
void SizeSelection();
void tUserCommand(int32_t code, int32_t unused = 0);
void NotebookChar(int32_t code);
// A template code that stands for a typed character becomes that character's code (0x0Fcc).
int32_t TemplateAsCharacter(int32_t code);
// A code that names a character becomes the character.
int32_t CodeAsCharacter(int32_t code);
// A key typed in a view of nb (its program key code).
void NotebookKeystroke(Notebook* nb, int32_t key);


// A command code and the command it runs: with the row's argument, or with the code itself
// when the row passes it.
struct CommandCodeRow {
  int32_t code;
  const char* command;
  int32_t argument;
  bool passCode;
  bool needsNotebook;  // false: the application's commands, run with no notebook open
};
const std::vector<CommandCodeRow>& CommandCodeTable();
const CommandCodeRow* FindCommandCode(int32_t code);
// The command a code reaches (through the table, the manipulations, the clipboard, the marks
// and the new statements), or null for a code typed into the selection.
const char* CommandOfCode(int32_t code);

// Fills the notebook hook of the keystroke table; resets the table, registry and handlers, and
// registers the commands this layer holds (undo and the preference switches of the active
// notebook). InstallCommandDispatch (install_commands.h) adds the user commands that codes and
// keys reach directly.
void InstallKeyDispatch();
