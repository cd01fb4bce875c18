// Command dispatch: every key and command code reaches the notebook through tUserCommand,
// which runs document commands and hands the rest to NotebookChar; NotebookChar applies a
// code to each selected part through the per-kind key table KeyMsg (expr/handlers.h). Commands built by other
// subsystems are reached through a registry of named handlers filled at start-up.
#pragma once

#include <cstdint>
#include <functional>

#include "notebook/selection.h"

class Notebook;

inline constexpr int16_t kErrTwoEmptyPlaceholders = 13328;

extern int32_t thechar;         // the code the key handlers apply; a handler may replace it
extern uint8_t lastOperator;    // operator kind attached by the last typed operator
extern uint8_t FromFile;        // the file reader types: no journal, no announcement, no drawing
extern uint8_t FromKeyboard;    // the user types into fewer than four parts: journal and redraw
extern uint8_t WasMultiSelection;

// Named command handlers of other subsystems: "DoSimplify", "CopySel", "Paste", "DoNewComment",
// "KeyComment", "SetWholeCommentText", "DoSetPrecision", "PrepInsertIJ" and so on. A handler
// gets the command code; its answer matters only where a caller asks for one (PrepInsertIJ:
// 0 when cancelled; TestKeystrokeFilter: non-zero when it consumed the key).
using CommandHandler = std::function<int32_t(int32_t code)>;
// The statement a handler that acts on one statement works on ("SelectInComment"); set by the
// caller just before it runs the handler.
extern Obj** CommandObject;
void RegisterCommand(const char* name, CommandHandler handler);
bool CommandRegistered(const char* name);
// Runs a registered handler; raises 13134 when none is registered under name.
int32_t RunCommand(const char* name, int32_t code);
void ResetCommandRegistry();

// Apply mode: "ApplyMode" answers non-zero while it records, "ApplyCommand" sees every code,
// "StopApplying" leaves it. Unregistered, Apply mode is off and these do nothing.
int32_t ApplyMode();

void tUserCommand(int32_t code, int32_t unused = 0);
void NotebookChar(int32_t code);
// A key typed in a view of nb (its program key code).
void NotebookKeystroke(Notebook* nb, int32_t key);

// The delete codes: Backspace, Clear, Cut.
inline bool IsDeleteCode(int32_t code) { return code == 0x6602 || code == 0x6116 || code == 0x6113; }

// Fills the notebook hook of the keystroke table; resets the table, registry and handlers.
void InstallCommandDispatch();
