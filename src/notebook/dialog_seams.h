// The dialogs as the notebook's commands reach them: the answers records of the preference and
// numbering dialogs these commands open, the runner that shows a dialog by its id (filled by the
// dialogs' start-up, app/dialog_start.cpp), and the initialisers and item actions of dialogs
// whose subjects are built by other parts of the program (tables, differential equations,
// graphs, printing, font styles). Each of those slots is filled by its owner at start-up or is
// on the not-built list; a dialog that needs an unfilled one raises 13134 before it is shown.
#pragma once

class Notebook;

#include <cstdint>
#include <functional>

struct Obj;
class oListBox;
class oDlgWidget;
struct mDialogPopup;

// A text item's buffer in an answers record.
inline constexpr int32_t kDialogTextSize = 240;

// 812: the numbering of matrix entries.
struct InsertIJAnswers {
  int32_t direction;  // radio 3-7: 0 row, 1 column, 2 row + column, 3 row - column, 4 column - row
  int32_t depth;      // pop-up 9 (menu 194)
  mDialogPopup* depthPopup;
  char start[kDialogTextSize];  // text 11
};
// 829: the expression fonts.
struct ExprFontAnswers {
  int32_t familyRow;  // list 5
  oListBox* familyList;
  char mainSize[kDialogTextSize];   // text 7
  char smallSize[kDialogTextSize];  // text 9
  char tinySize[kDialogTextSize];   // text 11
  uint8_t italicNames;              // check 12
  const char* family;               // the notebook's family, selected in the list when shown
};
// 808: the font, size and style of comment text.
struct FSSAnswers {
  int32_t familyRow;
  oListBox* familyList;
  uint8_t keepFamilies;  // check 6: each font stays as it is
  int32_t sizeMode;      // radio 7-9: set, larger by, smaller by
  char size[kDialogTextSize];
  int32_t bold;
  mDialogPopup* boldPopup;
  int32_t italic;
  mDialogPopup* italicPopup;
  int32_t underline;
  mDialogPopup* underlinePopup;
  int32_t squeeze;
  mDialogPopup* squeezePopup;
  char family[128];  // the family the list selects at first; empty: none
};
// 809: the further styles.
struct FSSAuxAnswers {
  int32_t outline;
  mDialogPopup* outlinePopup;
  int32_t shadow;
  mDialogPopup* shadowPopup;
  int32_t condensed;
  mDialogPopup* condensedPopup;
  int32_t extended;
  mDialogPopup* extendedPopup;
};
// 842: what Return, Enter, Shift-Return and Shift-Enter make (pop-ups 5, 7, 9, 11 on menu 239).
struct EnterKeyPrefsAnswers {
  int32_t returnKey;
  mDialogPopup* returnPopup;
  int32_t enterKey;
  mDialogPopup* enterPopup;
  int32_t shiftReturnKey;
  mDialogPopup* shiftReturnPopup;
  int32_t shiftEnterKey;
  mDialogPopup* shiftEnterPopup;
  uint8_t flags;  // check 12: a minus typed on a wholly selected object subtracts
};
// 841: numeric integration: the tolerances of an integral and of integrals nested one and two or
// more deep (texts 6, 8, 10), the halvings before any estimate (pop-up 12, menu 243) and the
// most halvings (pop-up 14, menu 244), each as the power of 2 of the pieces.
struct NumIntPrefsAnswers {
  char tolerances[3][kDialogTextSize];
  int32_t minimum;
  mDialogPopup* minimumPopup;
  int32_t maximum;
  mDialogPopup* maximumPopup;
};
// 851 to 855: the graph variables, N rows of a label, a list of variables and a check that marks
// the row dependent.
struct GraphVarRow {
  oDlgWidget* label;
  int32_t row;
  oListBox* list;
  uint8_t chosen;
};
template <int N>
struct GraphVarAnswers {
  oDlgWidget* widget;
  GraphVarRow rows[N];
};
// 849: the notebook information shows only.
struct GetNotebookInfoAnswers {
  const Notebook* notebook;  // the notebook the information is about
};
// 848: the web page's title (text 2) and paragraph (text 5).
struct SaveAsHTMLAnswers {
  char title[kDialogTextSize];
  char paragraph[kDialogTextSize];
};
// 824: the independent variable of differential equations.
struct ODEIndepAnswers {
  int32_t algorithm;  // pop-up 5 (menu 195): 0 Runge-Kutta, 1 Euler
  mDialogPopup* algorithmPopup;
  oDlgWidget* widget;             // 6: the first equation
  char from[kDialogTextSize];    // text 8
  char to[kDialogTextSize];      // text 10
  char points[kDialogTextSize];  // text 12
  char step[kDialogTextSize];    // text 15
};
// 825: the start value of one dependent variable.
struct ODEDepAnswers {
  oDlgWidget* widget;  // 3: the equation
  char initial[kDialogTextSize];  // text 5
};

struct oDialogSeams {
  // Shows dialog id over record and answers its status.
  std::function<int32_t(int16_t id, void* record)> RunDialog;
  // The same with shown in the dialog's expression widgets.
  std::function<int32_t(int16_t id, void* record, Obj** shown)> RunDialogShowing;
  // ---- initialisers and item actions of other parts ----
  std::function<void()> SetupFSS;                          // 808: the font, size and style
  std::function<oListBox*(int32_t item)> InitNTBox;         // 823: the table's variables
  std::function<void(int32_t item)> NTRecalcIncr;           // 823: texts 13, 15, 17
  std::function<void()> NTChangeSeparation;                // 823: text 20
  std::function<void(int32_t item)> ODERecalcNPoints;       // 824: texts 8, 10, 15
  std::function<void()> ODERecalcIncr;                     // 824: text 12
  std::function<oListBox*(int32_t item, int32_t row)> InitGraphVarListBox;  // 851-855
  std::function<void(int32_t row, oDlgWidget* label)> DrawGraphVarLabel;   // 851-855
  std::function<void(int32_t row, int32_t rows)> gnvUpdateChecks;          // 851-855
  std::function<void()> InitPrintWide;                     // 847
};
oDialogSeams& DialogSeams();

// Runs dialog id through DialogSeams().RunDialog (13134 while unfilled).
int32_t RunNotebookDialog(int16_t id, void* record);
// Runs dialog id through DialogSeams().RunDialogShowing (13134 while unfilled).
int32_t RunNotebookDialog(int16_t id, void* record, Obj** shown);
