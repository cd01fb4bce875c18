// The Taylor Series command: asks for the variable, point and order and replaces each selected
// part by its Taylor polynomial in a new conclusion (step 12), and the replay of that step.
// The expansion itself lives in src/algebra/taylor.cpp.
#pragma once

struct CommandContext;

#include <cstdint>
#include <functional>
#include <string>

struct Obj;

// What the Taylor dialog (822) answered: status 1 OK, 0 Cancel; the rows chosen in the variable
// list (item 4) and the point list (item 8), -1 none; the radio index of items 6-7 (0 zero, 1
// the value chosen below); the order text of item 10.
struct TaylorChoice {
  int32_t status = 0;
  int32_t varRow = -1;
  int32_t radio = 0;
  int32_t pointRow = -1;
  std::string order;
};
// Shows the dialog over the prepared variable list with shown in its widget, variable (may be
// null) preselected in the variable list, no point chosen and order as the order text. The
// start-up fills it with dialog 822; tests put a scripted answer in it.
std::function<TaylorChoice(Obj** shown, Obj** variable, int32_t order)>& TaylorDialogHook();

// The command (menu Calculus, item 1; code 0x700C).
void DoTaylor(CommandContext& ctx);
// Step function: asks and expands; the expression itself when the dialog is cancelled.
Obj** Taylor(Obj** e);
// Replay of a recorded step: data after the selection path, new form (-1, N, reserved, -1,
// point contingent, variable contingent) or old form (N, point contingent, variable
// contingent).
Obj** ReTaylor(Obj** e, const int32_t* data, int32_t count, Obj** conclusion);

// Registers DoTaylor and ReplayTable().ReTaylor.
void InstallTaylorCommands();
