// The notebook-level preference commands and the small notebook commands around them: the
// displayed digits, icons and ruler, the Return and Enter keys, the expression fonts, Clarify,
// new page breaks, the notebook information, the numbering of matrix entries, and the item
// logic of the preference dialogs. Each works on the active notebook and does nothing without
// one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "expr/obj.h"

class oListBox;
class Notebook;
struct CommandContext;

inline constexpr int16_t kErrFontSizeField = 13366;   // "^0" names the field
inline constexpr int16_t kErrFirstIndexField = 13367;

// Registers the commands of this file (and the empty ones the menus and palettes call).
void InstallPrefCommands();

// The digits numbers are shown with (the call's code) and the icons shown (its mode).
void DoSetPrecision(CommandContext& ctx);
void DoShowIcons(CommandContext& ctx);
void FlipRulerMode(CommandContext& ctx);
// Shows palette design n (the call's code, 1 to 4) for the notebook; choosing the one shown
// hides it.
void SetActivePalette(CommandContext& ctx);
void DoEnterKeyPrefs(CommandContext& ctx);
// Numeric integration (dialog 841): the tolerances of an integral by nesting level, and the
// fewest and most halvings of its range, for the notebook.
void DoNumIntPrefs(CommandContext& ctx);
void DoNotebookFontPrefs(CommandContext& ctx);
void DoClarify(CommandContext& ctx);
void DoNewPageBreak(CommandContext& ctx);
// A page-break statement, detached.
Obj** NewPageBreak();
void DoNotebookInfo(CommandContext& ctx);
// The numbering dialog (812) with the current settings; 0 when cancelled, else the settings
// are stored and the answer is 1.
int32_t PrepInsertIJ();

// ---- item logic of the dialogs ----
// 829: the family list on item, the family of record (an ExprFontAnswers) selected, or the
// row it holds when it holds one.
oListBox* InitExprFontListBox(int32_t item, void* record);
// 829: keeps the main, small and tiny sizes (items 7, 9, 11) in step after item changed.
void AdjustExprFontSizeProgression(int32_t item);
// 837: the width (item 3) converted from the unit current so far to unit 0..3 (inches,
// centimetres, points, picas), which becomes current. SetCommentRulerUnit sets it.
void RulerUnitChange(int32_t unit);
void SetCommentRulerUnit(int32_t unit);
// 841: after the tolerance item of which (1: item 6, 2: item 8, 4: item 10) changed.
void NIEpsilonType(int32_t which);
// 834: after the colour pop-up (item 5) changed: a negative value ends the dialog with 9.
void ngpPopup();
// 838: the lists on items 3, 4, 5 from three name lists, which are then disposed.
oListBox* InitRealCmplxList(int32_t item);
oListBox* InitIntegerList(int32_t item);
oListBox* InitVariableList(int32_t item);
// The three name lists those lists show (0 real or complex, 1 integer, 2 variable), filled by
// whoever shows the dialog.
std::vector<std::string>& ArbitraryNameList(int32_t which);

// ---- the notebook information (849) ----
struct NotebookCounts {
  int32_t statements = 0, comments = 0, rules = 0, names = 0, objects = 0;
  int32_t theories = 0, graphs2D = 0, graphs3D = 0;
};
// The counts of a main theory: every node an object; every statement (the main theory
// included) a statement; comments, rules and theories among them ('G' also a 2-D graph, 'Z' a
// 3-D graph); names: the declarations among the main theory's own children.
NotebookCounts cntm(Obj** mainTheory);
// The oldest program version that reads a file of version number n: "2.50" for 200, else its
// three decimal digits as "d.d.d".
std::string OldProgramVersionText(int32_t n);
// Texts of items 3 and 5 of 849 for nb: the file of its first view (empty when untitled) and
// its two header strings as "first <second>" (empty without a first).
std::string NotebookInfoFileName(const Notebook& nb);
std::string NotebookInfoHeader(const Notebook& nb);
