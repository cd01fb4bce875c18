// Running a registered command from above the registry: a caller that sits above the commands
// it runs (the menus) looks the command's function up and calls it itself, inside the same
// bracket RunCommand puts around every command.
#pragma once

#include <cstdint>

#include "core/not_built.h"
#include "notebook/command_registry.h"
#include "notebook/notebook.h"

// The function registered under name, or null (unregistered, or registered empty).
const CommandFunction* FindCommand(const char* name);
// The plain function of a command registered as one (RegisterCommand with a function of the
// context), else null.
using CommandPointer = void (*)(CommandContext& ctx);
CommandPointer FindCommandPointer(const char* name);

// While it lives the command is the running one (its title names it in messages), ctx's
// notebook and view are the working ones, and the outermost command's manipulations are
// counted; Finish, reached when the command returned, says when the one manipulation it made
// changed nothing.
class CommandRun {
 public:
  CommandRun(const char* name, CommandContext& ctx);
  ~CommandRun();
  CommandRun(const CommandRun&) = delete;
  CommandRun& operator=(const CommandRun&) = delete;
  int32_t Finish(int32_t result);

 private:
  oRunningCommand running_;
  oWorkingNotebook working_;
};
