// The graph-variable dialogs (2 to 6 rows): for each row of the graph's template a label naming
// its letter, a list of the theory's variables to pick from and a check that marks it dependent;
// the rule that keeps the number of checked rows right, and the lists rebuilt from the answers.
#pragma once

#include <cstdint>
#include <string>

struct Obj;
struct DrawContext;
class oDlgWidget;

// Runs the dialog for the current variable lists; false when it was cancelled or cannot be
// shown (fewer than 2 or more than 6 rows).
// The labels draw on dc, the context of the command that asks.
bool gnQueryVariable(DrawContext& dc, Obj** statement, int32_t minor);
// Keeps the checks consistent after a click on row's box (row 0 when the dialog opens).
void gnvUpdateChecks(int32_t row, int32_t rows);
// The label text of a row: its message with the row's letter in place of the first "%c" (or
// after the text when it has none).
std::string GraphVarLabelText(int32_t row);
void DrawGraphVarLabel(DrawContext& dc, int32_t row, oDlgWidget* widget);
// Fills the dialog seams of the graph-variable dialogs.
void InstallGraphVarDialog();
