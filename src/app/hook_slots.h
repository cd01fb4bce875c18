// Every slot of every hook table by which a lower layer calls up into a higher one, with
// whether it is filled now: the start-up wiring check reads it, and so do debug logs.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

struct oHookSlot {
  std::string name;  // "ExprHooks.DePxCache": the table's accessor and the slot
  bool filled;
  // An override: left empty, its caller does the whole job itself (the host pane draws, the
  // typesetter sizes), so start-up need not fill it.
  bool optional = false;
};

std::vector<oHookSlot> HookSlots();

// ---- how the lists are written (hook_slots*.cpp) ----
inline constexpr size_t kHookFunction = sizeof(std::function<void()>);
inline constexpr size_t kHookPointer = sizeof(void (*)());

// Appends a table's slots; extra: the bytes of the table that are not slots.
template <class Table, size_t SlotSize, size_t Extra = 0, size_t N>
void AddHookSlots(std::vector<oHookSlot>& out, const oHookSlot (&slots)[N]) {
  static_assert(sizeof(Table) == N * SlotSize + Extra, "a slot of this table is not listed");
  out.insert(out.end(), slots, slots + N);
}
#define HOOK_SLOT(table, slot) oHookSlot{#table "." #slot, static_cast<bool>(table().slot)}
#define HOOK_OVERRIDE(table, slot) oHookSlot{#table "." #slot, static_cast<bool>(table().slot), true}

// The dialog engine's slots (its header and the expression layer's cannot meet in one file).
void AddDialogHookSlots(std::vector<oHookSlot>& out);
