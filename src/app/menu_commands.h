// The menu-command switch: every (menu, item) of the application's menus mapped to its action
// by a table of data. Actions run commands of the one command registry by name (command codes
// go to the notebook's dispatcher, the registered "tUserCommand") or flip the active
// notebook's preference switches. A command on the not-built list says that it is not
// available; any other missing command raises 13134.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Registers the commands whose work the application layer reaches (the calculator's Round and
// parts, the manipulations' factoring and solving that exist, autosave, About), and tells the
// not-built list how a command's menu item reads. The notebook's start-up calls it after the
// dispatcher emptied the registry.
void RegisterAppCommands();
// The text of the menu item that runs command name ("Save As…"), or empty when no item does.
std::string MenuTitleOfCommand(const char* name);

enum class oMenuAction : uint8_t {
  Codes,       // the command "tUserCommand" with each non-zero code in turn
  Call,        // a named command with the entry's arguments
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
// The commands an entry runs, in order ("tUserCommand" for codes, "PrefsChanged" for toggles).
std::vector<const char*> oEntryCommands(const oMenuEntry& e);
// The listed items whose action would find a command missing from the registry now (those on
// the not-built list included).
std::vector<const oMenuEntry*> oUnfilledMenuEntries();
// Whether every command the entry runs is on the not-built list.
bool oEntryNotBuilt(const oMenuEntry& e);
// Shows every item whose commands are all on the not-built list disabled (the menus' model).
void oDisableNotBuiltItems();
// The byte of a preference switch of the active notebook ("Fortranish"), null without one.
uint8_t* oPrefSwitch(const char* name);

// What a menu item that acts only on a notebook can change there: the text a save writes, the
// selection with the collapse marks of what is selected, and the edited comment's selection and
// the style its next text takes. Scripts compare it before and after an item.
class Notebook;
std::string NotebookChangeState(Notebook* nb);
// The selection part of it alone, read in time independent of the notebook's length.
std::string NotebookSelectionState(const Notebook* nb);

// Runs the choice of item of menu: the ad-hoc item's callback first, then the table's action;
// the title highlight is removed afterwards, also when the action raises (the code is raised
// again).
void genMenu(int16_t menu, int16_t item);
