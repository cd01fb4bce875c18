// What the program does not do yet, in one list: each entry names a capability in words
// ("graphs", "printing") with the commands it would bring and the hook slots it would fill.
// A hook slot is filled by the program's start-up or named here; a menu item whose command is
// here is shown disabled, and reaching such a command another way says so on screen. The
// work that builds a capability removes its entry.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

inline constexpr int16_t kErrNotAvailable = 13135;  // "^0 is not available in this version."

struct oNotBuiltEntry {
  const char* capability;            // as the README's list says it
  std::vector<const char*> commands;  // registered command names
  std::vector<const char*> slots;     // "Table.slot", the table named by its accessor
};

const std::vector<oNotBuiltEntry>& NotBuiltList();
// The entry that lists the command or the slot, or null.
const oNotBuiltEntry* NotBuiltCommand(const char* name);
const oNotBuiltEntry* NotBuiltSlot(const char* slot);

// Shows that what (a command's menu name, or a capability) is not available, as error 13135.
[[noreturn]] void oNotAvailable(const std::string& what);
// The name oNotAvailable gives the message being shown now.
const std::string& NotAvailableName();
// A command that has no registered function: a listed one is not available (named by its
// menu item when the menus know it); any other is a slot that should have been filled, which
// debug builds log by name before raising 13134.
[[noreturn]] void oMissingCommand(const char* name);
// The same for an empty hook slot ("ExprHooks.DePxCache"). A listed slot reached while a
// command runs is named by the outermost running command's menu item, else by its capability.
[[noreturn]] void oMissingHook(const char* slot);
// The same for a capability of the list that the code reaches by a direct call (capability as
// its entry names it).
[[noreturn]] void oMissingCapability(const char* capability);
// Marks the command being run for the time of its run (the command registry does this).
class oRunningCommand {
 public:
  explicit oRunningCommand(const char* name);
  ~oRunningCommand();
  oRunningCommand(const oRunningCommand&) = delete;
  oRunningCommand& operator=(const oRunningCommand&) = delete;

 private:
  bool outermost_;
};
// The menu item text of the outermost command running now; empty when none or unknown.
std::string RunningCommandTitle();
// How a command's menu item text is found (the menus' layer sets it); empty when none.
void SetCommandTitleLookup(std::function<std::string(const char* command)> lookup);
