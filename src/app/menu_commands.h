// The menu-command switch: every (menu, item) of the application's menus mapped to its action
// by a table of data. Actions reach the rest of the program through a registry that the
// subsystems fill at start-up: the notebook command dispatcher (tUserCommand), named command
// functions, and the active notebook's preference switches. An action whose registry entry is
// still empty raises 13134.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

// Arguments of a named command function (the table fixes which ones a function reads).
struct oMenuCall {
  int32_t a = 0, b = 0, c = 0;
  const char* text = nullptr;
};

struct oMenuCommandRegistry {
  // The notebook command dispatcher: tUserCommand(code, 0).
  std::function<void(int16_t code, int32_t arg)> tUserCommand;
  // Command functions by name ("DoCalculate", "SetComColor", "oSurfQuantora", "PrefsChanged" ...).
  std::map<std::string, std::function<void(const oMenuCall&)>> functions;
  // The byte of a preference switch of the active notebook ("Fortranish", "AutoUpdate" ...);
  // null when no notebook is active.
  std::function<uint8_t*(const char* name)> prefSwitch;
  // Whether a notebook is active (the palette choices act only then).
  std::function<bool()> notebookActive;
  // Command functions of one number that another layer keeps by name (the notebook layer's
  // named handlers): whether one is there, and the call. A listed function that is not in
  // `functions` and takes at most one argument is looked up here.
  std::function<bool(const char* name)> hasNamedCommand;
  std::function<void(const char* name, int32_t n)> runNamedCommand;
};
oMenuCommandRegistry& oMenuCommands();
// Empties the registry (tests, shutdown).
void oResetMenuCommands();
// Registers what the program already has: the notebook's command dispatcher, the preference
// switches of the active notebook, and the command functions built so far (start-up calls it;
// the subsystems add theirs).
void oRegisterAvailableMenuCommands();

enum class oMenuAction : uint8_t {
  Codes,       // tUserCommand with each non-zero code in turn
  Call,        // a named command function with the entry's arguments
  Toggle,      // invert a preference switch and call PrefsChanged; nothing without a notebook
  ToggleThen,  // as Toggle; when the switch is now on, also call the named function
  Palette,     // the named function, only while a notebook is active
};

struct oMenuEntry {
  int16_t menu;
  int16_t item;
  oMenuAction action;
  const char* name;  // function or switch; null for Codes
  int32_t a, b, c;   // codes, or the function's arguments
  const char* text;  // a text argument, or the function called after ToggleThen
};

// The switch's table; of menu 128 only item 1 (About) is in it, the others do nothing.
const std::vector<oMenuEntry>& oMenuTable();
// The entry of (menu, item), or null when the table does not list it.
const oMenuEntry* oFindMenuEntry(int16_t menu, int16_t item);
// The listed items whose action would find an empty registry entry now.
std::vector<const oMenuEntry*> oUnfilledMenuEntries();

// Runs the choice of item of menu: the ad-hoc item's callback first, then the table's action;
// the title highlight is removed afterwards, also when the action raises (the code is raised
// again).
void genMenu(int16_t menu, int16_t item);
