// The numeric-table commands: New Table over its dialog, tables pasted from numeric text, and
// committing a table's cell editor; the start-up that fills the tables' hooks.
#pragma once

#include <cstdint>
#include <functional>

struct Obj;
struct Sel;
struct oPoint;
struct CommandContext;
struct DrawContext;
class Notebook;
class oPane;

// The New Table settings: kept for as long as the program runs, each use of the dialog leaving
// its values as the next defaults. The first defaults agree with each other as the dialog's
// callbacks keep them: 64 rows from 0 to 6.3, the last row at 6.3 exactly.
struct NewTableSettings {
  double start = 0, end = 6.3, step = (6.3 - 0) / (64 - 1);
  int32_t count = 64;
  Obj** variable = nullptr;  // owned copy, or null
  bool complex = false;
};
NewTableSettings& TableSettings();

// What the New Table dialog answered: its status (0 cancelled), the variable row chosen (-1
// none) and the complex choice (radio 0 real, 1 complex).
struct NewTableChoice {
  int32_t status = 0;
  int32_t varRow = -1;
  int32_t radio = 0;
};
// Shows dialog 823 over the prepared variable list with shown in its widget and the settings'
// texts. The start-up fills it; tests put a scripted answer in it.
std::function<NewTableChoice(Obj** shown, const char* from, const char* to, const char* count,
                             const char* step, int32_t radio)>&
NewTableDialogHook();

// The dialog's callbacks: read the texts into the settings, recompute the step or the end.
void GetNumbers();
void NTRecalcIncr(int32_t item);
void NTChangeSeparation();

// The graphs' part of New Table, filled by the graphs' start-up. curvePoints computes the limits
// of the graph holding a curve plot and answers the number of points in the plot's curve cache
// (-1 when it has no valid cache); limitsAround computes the limits of the graph holding an
// object (nothing outside graphs), so that the graph's window constants calculate;
// nearestCurvePlot answers the first curve plot of the nearest graph, or null.
struct oTableGraphSeam {
  std::function<int32_t(Obj** plot)> curvePoints;
  std::function<void(Obj** obj)> limitsAround;
  std::function<Obj**()> nearestCurvePlot;
};
oTableGraphSeam& TableGraphSeam();

// The command (menu 165 item 1, code 0x7520).
void DoNewTable(CommandContext& ctx);
// A table of nb sampling a curve plot: twice as many rows as the plot's cache has points (100
// without one) over its range, of its expression (a vector's last element), after the plot's
// graph. view: the view of the event, scrolled to the table.
void TableFromCurvePlot(Notebook& nb, oPane* view, Obj** plot);
// Runs the dialog for the expression at place (null: the empty placeholder) and inserts the
// table after place's row in theory, selecting it in nb.
void FormTable(Notebook& nb, oPane* view, Obj** place, Obj** expression, Obj** theory);
// A new table of nb made from numeric text, inserted at the insertion point.
void PasteNewTable(Notebook& nb, oPane* view, const char* text, int32_t length);
// Commits the cell editor's text into the selected field when an edit is pending.
void RefreshTable(Obj** table);

// Commits, then moves the cell editor to field (kFieldNone hides it).
void ReSelectTable(DrawContext& dc, Obj** table, int32_t field);
// The details button's release: shows or hides the details panel.
void detailshandler(DrawContext& dc, Obj** table);
// A press on a table whose zone is tWhere: the details button, the panel's buttons, a header
// field or a value cell. True when handled.
bool ClickTable(DrawContext& dc, Obj** table, oPoint* anchor, oPoint* point, Sel* entry);
bool RClickTable(DrawContext& dc, Obj** table, oPoint* anchor, oPoint* point, Sel* entry);
// A key the number editor passed on from a table's cell editor selected in nb.
void TableKeystroke(DrawContext& dc, Notebook& nb, int32_t code);
// A backspace that would empty a table's cell editor selected in nb.
void TableBS(DrawContext& dc, Notebook& nb);
// The panel's buttons: the values to and from a text file and the clipboard.
void TableSave(Obj** table);
void TableLoad(DrawContext& dc, Obj** table);
void TableCopy(Obj** table);
void TablePaste(DrawContext& dc, Obj** table);

void InstallTableCommands();
