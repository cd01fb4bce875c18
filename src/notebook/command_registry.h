// The program's one command registry: every command a menu item, a key, a command code or a
// script reaches is registered here by name, and every caller runs it by name. A command gets
// the arguments its caller fixes (a command code, a menu item's numbers, a topic text).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Arguments of a command. Callers that pass one number (a key handler's code, a menu's
// precision) pass it as `a`.
struct CommandCall {
  int32_t a = 0, b = 0, c = 0;
  const char* text = nullptr;
};

// A command of one number; its answer matters only where a caller asks for one (PrepInsertIJ:
// 0 when cancelled; TestKeystrokeFilter: non-zero when it consumed the key).
using CommandHandler = std::function<int32_t(int32_t code)>;
// A command that reads more of its call (colours, graph kinds, topics).
using CommandFunction = std::function<int32_t(const CommandCall& call)>;

// Each registration keeps the place in the source that registered the command, file and line
// of the call (the wiring test reads there which function the command is).
void RegisterCommand(const char* name, CommandHandler handler, const char* file = __builtin_FILE(),
                     int32_t line = __builtin_LINE());
void RegisterCommand(const char* name, CommandFunction function, const char* file = __builtin_FILE(),
                     int32_t line = __builtin_LINE());
// A command without arguments or answer.
void RegisterPlainCommand(const char* name, void (*function)(), const char* file = __builtin_FILE(),
                          int32_t line = __builtin_LINE());
bool CommandRegistered(const char* name);
// Runs a registered command. One on the not-built list shows that it is not available; any
// other name without a command raises 13134.
int32_t RunCommand(const char* name, int32_t code);
int32_t RunCommand(const char* name, const CommandCall& call);
// Empties the registry (tests, shutdown).
void ResetCommandRegistry();
// The names registered now, in order.
std::vector<std::string> RegisteredCommands();
// Where each command registered now was registered: the source file (as the compiler named
// it) and the line of the registering call.
struct CommandSite {
  std::string name;
  std::string file;
  uint32_t line;
};
std::vector<CommandSite> RegisteredCommandSites();
