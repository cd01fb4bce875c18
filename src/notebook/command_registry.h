// The program's one command registry: every command a menu item, a key, a command code or a
// script reaches is registered here by name, and every caller runs it by name. A command gets a
// context: the notebook and view of the event that asked for it and the call's arguments (a
// command code, a menu item's numbers, a topic text).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct DrawContext;
class Notebook;
class oPane;
struct Prefs;
struct Sel;

// Arguments of a command. Callers that pass one number (a key handler's code, a menu's
// precision) pass it as `a`.
struct CommandCall {
  int32_t a = 0, b = 0, c = 0;
  const char* text = nullptr;
};

// What a command acts on and was asked with. The notebook and view are those of the window the
// menu choice, key, click or script line went to, fixed when the event was taken: a window
// coming to the front while the command runs does not change them. A command reads its
// notebook, view, selection and preferences from here and passes them on to what it calls.
// The application's commands (New, Open, Quit) may run with no notebook.
struct CommandContext {
  Notebook* notebook = nullptr;
  oPane* view = nullptr;
  CommandCall call;
  int16_t menu = 0, item = 0;  // the menu item chosen, when one was
  // The command's notebook; raises 13134 for a notebook command run without one.
  Notebook& nb() const;
  // The notebook's selection and preferences (raising as nb() does without a notebook).
  Sel* sel() const;
  Prefs& prefs() const;
  // The drawing context the command's view owns (ViewContext, notebook.h; with no view, that of
  // the notebook's first): what the command lays out, hit-tests and draws on. Raises as nb()
  // does without a notebook.
  DrawContext& dc() const;
  int32_t code() const { return call.a; }
};

using CommandFunction = std::function<int32_t(CommandContext& ctx)>;

// Each registration keeps the place in the source that registered the command, file and line
// of the call (the wiring test reads there which function the command is).
void RegisterCommand(const char* name, CommandFunction function, const char* file = __builtin_FILE(),
                     int32_t line = __builtin_LINE());
// A command whose answer does not matter.
void RegisterCommand(const char* name, void (*function)(CommandContext& ctx), const char* file = __builtin_FILE(),
                     int32_t line = __builtin_LINE());
// A command that needs neither a notebook nor arguments (the application's own).
void RegisterPlainCommand(const char* name, void (*function)(), const char* file = __builtin_FILE(),
                          int32_t line = __builtin_LINE());
bool CommandRegistered(const char* name);
// Runs a registered command. One on the not-built list shows that it is not available; any
// other name without a command raises 13134. The forms without a context run it on the notebook
// and view the event being handled works on (WorkingNotebook, notebook.h).
int32_t RunCommand(const char* name, CommandContext& ctx);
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
