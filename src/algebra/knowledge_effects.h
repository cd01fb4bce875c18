// What compiling, definitions and conclusions need from the notebook, the manipulation driver,
// the typesetter and the graphs: preferences, the re-derivation queue and recorded steps, the
// undo journal, marking and redrawing, graph invalidation. Each is filled at start-up by its
// owner; calling one that is unset logs its name and raises 13134.
#pragma once

#include <cstdint>
#include <functional>

#include "expr/obj.h"
#include "expr/theory_hooks.h"

struct ManipStep;

// Filled at start-up: the preferences, undo, marking and view slots and Replaying by
// InstallNotebookHooks (notebook/notebook.cpp), QueueReManipulate and DeQueueReManipulate by
// InstallManipHooks (notebook/manip_driver.cpp), the graph slots (DeQualifyGraph,
// FixAniParms, GraphAnimated, GraphContings) by InstallGraphs (graphs/graphs_start.cpp) and the
// table slots (RefreshTable, TableOptions, SetTableOptions) by InstallTableCommands
// (commands/table_commands.cpp).
struct oKnowledgeEffects {
  // ---- preferences of the active notebook ----
  // Definitions found among ordinary equations (on by default; off while no notebook is active).
  std::function<bool()> AutoDefinitions;
  // Both re-derivation switches (on by default).
  std::function<bool()> ReDeriveDependants;
  // Typed operations go to both sides of an equation.
  std::function<bool()> ApplyMode;
  // The edit being reported comes from the keyboard.
  std::function<bool()> FromKeyboard;
  // ---- re-derivation and steps ----
  // A conclusion is being derived again from its recorded steps.
  std::function<bool()> Replaying;
  std::function<void(Obj** conclusion)> QueueReManipulate;
  std::function<void(Obj** conclusion)> DeQueueReManipulate;
  // ---- undo, marking, views ----
  std::function<void(Obj** obj)> ElevateUndo;
  std::function<void(Obj** obj)> LiteDeSize;
  std::function<void(Obj** statement, int32_t where)> ScrollToSel;
  std::function<void(bool on)> HiliteSel;
  // What a check of the theory found, for the alert about it that follows: the notebook brings
  // found into view selected, or otherwise (when not null) if found cannot be shown.
  std::function<void(Obj** found, Obj** otherwise)> ShowFound;
  // ---- graphs and tables ----
  std::function<void(Obj** graph, int32_t how)> DeQualifyGraph;
  std::function<void(Obj** graph, Obj** obj)> FixAniParms;
  std::function<void(Obj** table)> RefreshTable;
  // A table's option byte (bit 2 its definition option, bit 3 an entry was edited).
  std::function<uint8_t(Obj** table)> TableOptions;
  std::function<void(Obj** table, uint8_t options)> SetTableOptions;
  // The graph's animation option is on.
  std::function<bool(Obj** graph)> GraphAnimated;
  // The dependency list handle a graph keeps (null when none).
  std::function<Obj**(Obj** graph)> GraphContings;
};
oKnowledgeEffects& KnowledgeEffects();
void ResetKnowledgeEffects();

#define KEFFECT(name, ...) CallTheoryHook(KnowledgeEffects().name, #name __VA_OPT__(, ) __VA_ARGS__)
