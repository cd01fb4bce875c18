// The numeric-table commands and the tables' start-up.
#include "notebook/table_commands.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "algebra/definitions.h"
#include "algebra/equiv.h"
#include "algebra/knowledge.h"
#include "algebra/knowledge_effects.h"
#include "core/effects.h"
#include "core/errors.h"
#include "core/messages.h"
#include "core/not_built.h"
#include "core/real_to_int.h"
#include "expr/constructors.h"
#include "expr/kinds.h"
#include "expr/leaves.h"
#include "expr/theories.h"
#include "expr/tree_ops.h"
#include "expr/variables.h"
#include "notebook/clipboard_commands.h"
#include "notebook/command_registry.h"
#include "notebook/dialog_seams.h"
#include "notebook/hilite.h"
#include "notebook/notebook.h"
#include "notebook/selection.h"
#include "notebook/session.h"
#include "notebook/undo.h"
#include "numeric/calc_state.h"
#include "numeric/calculate.h"
#include "numeric/tables.h"
#include "numeric/value_stack.h"
#include "platform/dialog_items.h"
#include "platform/list_box.h"
#include "typeset/invalidate.h"
#include "typeset/statement_hooks.h"
#include "typeset/table_layout.h"

namespace {

// Turns expressions into numeric tables, builds tables from pasted numeric text, and writes
// cell-editor changes back into a table. For a new table, DoNewTable takes an expression from each
// usable selected entry, and FormTable asks for the range, calculates row by row and inserts the
// result. The dialog callbacks and FormTable share one TableSettings record: callbacks fill in
// start, end, count and step while the dialog is open, and FormTable reads them once it returns.
// Trees under construction sit in Owned, so a raised error frees them before the notebook has been
// touched. InstallTableCommands connects all this to the drawing, knowledge, dialog and clipboard
// hooks.
constexpr int16_t kErrBadFileData = 13136;

// Frees a tree on the way out unless released.
struct Owned {
  Obj** h = nullptr;
  explicit Owned(Obj** o = nullptr) : h(o) {}
  ~Owned() {
    if (h) DisposeObj(h);
  }
  // The caller becomes the owner; with h null the destructor leaves the tree alone.
  Obj** release() {
    Obj** o = h;
    h = nullptr;
    return o;
  }
};

// The settings keep their own copy, so the caller still owns v. The old variable is freed before v
// is copied, so v must not be the settings' own tree.
void SetVariable(Obj** v) {
  NewTableSettings& s = TableSettings();
  if (s.variable) DisposeObj(s.variable);
  s.variable = v ? DupObj(v) : nullptr;
}

// %g keeps six significant digits: 1/3 becomes 0.333333. GetNumbers reads such text back, so a
// derived step or end may return rounded.
void FormatG(double v, char* buf, size_t size) { std::snprintf(buf, size, "%g", v); }

// The complex choice's default: complex exactly when a trial value is.
void JudgeComplexity(Obj** expr) {
  NewTableSettings& s = TableSettings();
  Obj** var = s.variable;
  int16_t code = oCatchError([&] {
    StartCalc(1);
    // The trial point lies inside the range, away from both ends: start 0 and end 10 give 1.49.
    if (var) SetTempValue(var, 0.851 * s.start + 0.149 * s.end);
    Owned e(DupObj(expr));
    CalcObj(e.h);
    // If the trial raises before this point, s.complex keeps its earlier value.
    s.complex = TopType() == '3';
    EndCalc();
  });
  if (var) ResetTempValue(var);
  if (code != 0) {
    // The EndCalc inside the block was skipped by the error, so the calculation is closed here. A
    // failed trial is dropped, since it only decides a default.
    EndCalc();
    oDropError();
  }
}

// The value of one row into the table.
void StoreRow(Obj** t, int32_t i) {
  if (!TopScalar()) {
    // A row that calculates to a 2-vector tabulates its second component (a parametric curve's
    // height); in a complex table it becomes the real part.
    double x = 0, y = 0;
    Pop2Vector(x, y);
    SetTableRow(t, i, cx{y, 0});
  } else if (IsComplexTable(t)) {
    SetTableRow(t, i, PopComplex());
  } else {
    SetTableRow(t, i, cx{PopReal(), 0});
  }
}

}  // namespace

// One record serves every table, so the numbers entered for one are offered again for the next.
NewTableSettings& TableSettings() {
  static NewTableSettings settings;
  return settings;
}

std::function<NewTableChoice(Obj**, const char*, const char*, const char*, const char*, int32_t)>&
NewTableDialogHook() {
  static std::function<NewTableChoice(Obj**, const char*, const char*, const char*, const char*, int32_t)> hook;
  return hook;
}

// ---- dialog callbacks --------------------------------------------------------------------------

void GetNumbers() {
  NewTableSettings& s = TableSettings();
  s.start = StringToReal(oGetDText(13));
  s.end = StringToReal(oGetDText(15));
  s.step = StringToReal(oGetDText(20));
  const double v = StringToReal(oGetDText(17));
  // Rounds to the nearest whole number, halves upward: 4.5 gives 5 and -0.5 gives 0, while -0.6
  // gives -1 and is refused below.
  int32_t count = oRealToInt32(std::floor(v + 0.5));
  // A count below zero (or not a number) is refused: the count stays as it was.
  if (count < 0) count = s.count;
  s.count = count;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%d", count);
  // The field is rewritten only when its text differs from the count taken, as when 4.6 becomes 5.
  if (strcmp(buf, oGetDText(17)) != 0) oSetDText(17, buf);
}

void NTRecalcIncr(int32_t) {
  GetNumbers();
  NewTableSettings& s = TableSettings();
  // One row has no step of its own: the step stays what it was.
  if (s.count > 1) {
    // The rows include both ends, so there is one step fewer than rows: 0 to 10 in 11 rows gives a
    // step of 1.
    s.step = (s.end - s.start) / (s.count - 1);
    char buf[40];
    FormatG(s.step, buf, sizeof buf);
    oSetDText(20, buf);
  }
}

void NTChangeSeparation() {
  GetNumbers();
  NewTableSettings& s = TableSettings();
  // The inverse of NTRecalcIncr: start 2, step 0.5 and 5 rows end at 4.
  s.end = s.start + (s.count - 1) * s.step;
  char buf[40];
  FormatG(s.end, buf, sizeof buf);
  oSetDText(15, buf);
}

// ---- New Table ---------------------------------------------------------------------------------

void FormTable(Obj** place, Obj** expression, Obj** theory) {
  if (theory == nullptr) oError(kErrBadFileData);
  Owned expr(DupObj(expression));
  SetTheory(theory);
  // Undoes SetTheory on every way out, including a cancelled dialog and a raised error.
  struct Reset {
    ~Reset() { ResetTheory(); }
  } reset;
  JudgeComplexity(expr.h);
  NewTableSettings& s = TableSettings();
  if (s.variable) PreflightVarListBox(s.variable);
  PrepVarListBox(true, true, false, false);
  char from[40], to[40], count[24], step[40];
  FormatG(s.start, from, sizeof from);
  FormatG(s.end, to, sizeof to);
  std::snprintf(count, sizeof count, "%d", s.count);
  FormatG(s.step, step, sizeof step);
  auto& dialog = NewTableDialogHook();
  if (!dialog) oMissingHook("NewTableDialogHook");
  const NewTableChoice c = dialog(expr.h, from, to, count, step, s.complex ? 1 : 0);
  // On cancel nothing has been inserted yet, so the notebook stays as it was.
  if (c.status == 0) return;
  Owned variable(c.varRow >= 0 ? GetVarListBox(c.varRow) : nullptr);
  SetVariable(variable.h);
  s.complex = c.radio == 1;
  // The numbers come from the shared settings, not from the returned choice, which carries only
  // the status, the variable's row and the radio button.
  const int32_t n = s.count < 0 ? 0 : s.count;
  Owned table(NewTable(1, s.complex, n));
  Obj** t = table.h;
  TableRec(t)->start = s.start;
  TableRec(t)->step = s.step;
  ResizeTable(t, n, true);
  // The head pairs expression and variable only when they differ; a table of x over x itself keeps
  // the head NewTable gave it.
  if (variable.h && IsKnowable(expr.h) && !IsSameThing(expr.h, variable.h)) {
    SetObj(t, kTableHead, NewBin(';', DupObj(expr.h), DupObj(variable.h)));
  }
  // A bare placeholder has nothing to calculate, so its rows stay as ResizeTable left them.
  if ((*expr.h)->type != '?') {
    // Errors are held here so that the variable's temporary value is reset and the calculation
    // closed before the error is raised again; the unfinished table is then freed by its Owned.
    int16_t code = oCatchError([&] {
      StartCalc(1);
      for (int32_t i = 0; i < n; ++i) {
        // Each value is worked out from the row number instead of by adding up steps, so rounding
        // does not accumulate: start 0, step 0.5, row 3 gives 1.5.
        if (variable.h) SetTempValue(variable.h, s.start + i * s.step);
        // CalcObj works on a copy, which leaves expr.h intact for the next row.
        Owned e(DupObj(expr.h));
        CalcObj(e.h);
        StoreRow(t, i);
        oTakeABreath();
      }
      EndCalc();
    });
    if (variable.h) ResetTempValue(variable.h);
    if (code != 0) {
      EndCalc();
      oError(code);
    }
  }
  Obj** row = place ? GetObjProp(place) : nullptr;
  // From here the notebook holds the table, so Owned must let go of it first.
  table.release();
  InsertProp(t, row);
  if (row) (*t)->level = static_cast<uint8_t>(RowLevel(row) + 1);
  UndoSavePropIns(t);
  DeSizeNDraw(t);
  Select(TableHead(t), kWhole);
  ScrollToCurrentSel();
  ChangeNotebook();
}

void DoNewTable() {
  if (Session.TheSelection == nullptr || Session.ActiveNotebook == nullptr) return;
  HiliteSel(0);
  CheckReCompile();
  std::vector<Sel> entries;
  // The entries are copied because the selection is cleared below, and FormTable selects each
  // table it makes.
  for (int32_t i = 0; Session.TheSelection[i].obj; ++i) entries.push_back(Session.TheSelection[i]);
  ZeroTheSel();
  ResetUndo();
  SetVariable(nullptr);
  struct Restore {
    ~Restore() { HiliteSel(1); }
  } restore;
  bool made = false;
  for (const Sel& entry : entries) {
    Obj** obj = entry.obj;
    Obj** statement = GetObjProp(obj);
    const bool isStatement = IsProp(obj);
    // A whole statement is used only if it is an equation; a selected part of one is always taken.
    if (!(!isStatement || IsEquation(obj))) continue;
    Owned e;
    if (isStatement) {
      e.h = DupObj(SubObj(obj, FirstSubObj(obj)));
    } else {
      e.h = ExtrSel(obj, entry.where, 0);
      if (e.h == nullptr) e.h = DupObj(obj);
    }
    // An equation is tabulated by its right side: y = x^2 gives x^2, and the rest is freed.
    if ((*e.h)->type == '=' && (*e.h)->count >= 2) {
      Obj** right = TakeObj(e.h, 1);
      DisposeObj(e.release());
      e.h = right;
    }
    Obj** var = GetAVariable(e.h, nullptr, nullptr, 2, false);
    if (var == nullptr) var = GetAVariable(e.h, nullptr, nullptr, 1, false);
    SetVariable(var);
    FormTable(obj, e.h, statement ? GetObjTheory(statement) : nullptr);
    // A cancelled dialog counts too, so the blank table below is offered only when no entry was
    // usable.
    made = true;
  }
  if (!made) {
    Owned unknown(NewUnk());
    FormTable(nullptr, unknown.h, Session.ActiveNotebook->mainTheory);
  }
}

// ---- tables from numeric text ----------------------------------------------------------------

void PasteNewTable(const char* text, int32_t length) {
  Owned t(NewR1Table(0, 1, 0, nullptr));
  TableReadResult result;
  int16_t code = oCatchError([&] { result = ReadTableText(t.h, text, length); });
  if (code != 0) {
    // Only a layout the real reading cannot take is tried again as complex text; a cancel or a
    // memory error stays what it is.
    if (code != kErrTableThreeColumns && code != kErrTableTooManyColumns && code != kErrTableInconsistent)
      oError(code);
    oDropError();
    DisposeObj(t.release());
    t.h = NewC1Table(0, 1, 0, nullptr);
    // This second reading is not caught: an error here goes to the caller, and Owned frees the
    // table.
    result = ReadTableText(t.h, text, length);
  }
  if (result.uneven) oErrorDialog(kInfoTableUneven);
  Obj** table = t.release();
  InsertProp(table, nullptr);
  DeSizeNDraw(table);
  Select(TableHead(table), kWhole);
  ScrollToCurrentSel();
  ChangeNotebook();
}

// ---- cell editor -------------------------------------------------------------------------------

void RefreshTable(Obj** t) {
  TableData* d = TableRec(t);
  if (!(d->flags & kTableEditPending)) return;
  // Cleared before the value is looked at, so an edit is applied at most once even when it is
  // refused.
  d->flags &= static_cast<uint8_t>(~kTableEditPending);
  const int32_t field = d->selected;
  Obj** editor = TableEditor(t);
  const double v = (field != kFieldNone && editor) ? NumToReal(editor) : std::nan("");
  auto same = [](double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); };
  d = TableRec(t);
  switch (field) {
    case kFieldNone: return;
    case kFieldStart:
      if (std::isnan(v) || same(v, d->start)) return;
      d->start = v;
      break;
    case kFieldEnd:
      // A table of one row has no step to derive: it keeps its step.
      if (std::isnan(v) || d->count < 2) return;
      {
        // The end is not stored but follows from start, step and count, so editing it changes the
        // step: start 0, 5 rows and a new end of 8 give a step of 2.
        const double step = (v - d->start) / (d->count - 1);
        if (same(step, d->step)) return;
        d->step = step;
      }
      break;
    case kFieldCount: {
      if (std::isnan(v) || same(v, d->count)) return;
      const int32_t n = oRealToInt32(v);
      if (n < 0 || n == INT32_MIN) return;  // a count below zero is refused
      ResizeTable(t, n, false);
      break;
    }
    case kFieldStep:
      if (std::isnan(v) || same(v, d->step)) return;
      d->step = v;
      break;
    default:
      // Other fields are indexes into the flat array of values, TableStride per row: 3 rows of
      // stride 2 allow 0 to 5. Unlike the fields above, a cell also accepts NaN.
      if (field >= 0 && field < d->count * TableStride(t)) TableValues(t)[field] = v;
  }
  DeSizeNDraw(t);
}

// ---- start-up ----------------------------------------------------------------------------------

void InstallTableCommands() {
  auto& sh = StatementHooks();
  sh.sizeTable = SizeTable;
  sh.drawTable = DrawTable;
  auto& ke = KnowledgeEffects();
  ke.RefreshTable = RefreshTable;
  ke.TableOptions = [](Obj** t) { return TableRec(t)->flags; };
  ke.SetTableOptions = [](Obj** t, uint8_t options) {
    const uint8_t was = TableRec(t)->flags;
    // The whole options byte is replaced, so callers must pass the flags they want kept.
    TableRec(t)->flags = options;
    // The definition option changes the sentence's icon.
    if ((was ^ options) & kTableDefinition) {
      if (StatementHooks().dropTableDrawing) StatementHooks().dropTableDrawing(t);
    }
  };
  CalcHooks().CalcTabulation = CalcTabulation;
  auto& ds = DialogSeams();
  ds.InitNTBox = [](int32_t item) {
    NewVarListBox(item, TableSettings().variable, nullptr);
    return oListBoxOnItem(item);
  };
  ds.NTRecalcIncr = NTRecalcIncr;
  ds.NTChangeSeparation = NTChangeSeparation;
  ClipboardSeams().pasteNewTable = PasteNewTable;
  RegisterPlainCommand("DoNewTable", DoNewTable);
  RegisterPlainCommand("PasteNewTable", [] {
    const std::string text = ClipboardPlainText();
    PasteNewTable(text.data(), static_cast<int32_t>(text.size()));
  });
}
