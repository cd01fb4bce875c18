// The numeric-table commands and the tables' start-up.
#include "commands/table_commands.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "algebra/definitions.h"
#include "algebra/equiv.h"
#include "algebra/knowledge.h"
#include "algebra/knowledge_effects.h"
#include "commands/declare_commands.h"
#include "core/command_codes.h"
#include "core/effects.h"
#include "core/errors.h"
#include "core/file_streams.h"
#include "core/file_types.h"
#include "core/memory.h"
#include "core/messages.h"
#include "core/not_built.h"
#include "core/real_to_int.h"
#include "expr/constructors.h"
#include "expr/kinds.h"
#include "expr/leaf_text.h"
#include "expr/leaves.h"
#include "expr/range_loop.h"
#include "expr/theories.h"
#include "expr/tree_ops.h"
#include "expr/variables.h"
#include "notebook/click.h"
#include "commands/clipboard_commands.h"
#include "commands/var_list_box.h"
#include "notebook/command_registry.h"
#include "notebook/dialog_seams.h"
#include "notebook/hilite.h"
#include "notebook/key_edit.h"
#include "notebook/notebook.h"
#include "notebook/notebook_hooks.h"
#include "notebook/selection.h"
#include "notebook/session.h"
#include "notebook/shown_notebook.h"
#include "notebook/undo.h"
#include "numeric/calc_state.h"
#include "numeric/calculate.h"
#include "numeric/tables.h"
#include "numeric/value_stack.h"
#include "platform/dialog_items.h"
#include "platform/list_box.h"
#include "platform/pasteboard.h"
#include "typeset/display_metrics.h"
#include "typeset/invalidate.h"
#include "typeset/statement_hooks.h"
#include "typeset/table_layout.h"
#include "typeset/zone.h"

namespace {

constexpr int16_t kErrBadFileData = 13136;

// Frees a tree on the way out unless released.
struct Owned {
  Obj** h = nullptr;
  explicit Owned(Obj** o = nullptr) : h(o) {}
  ~Owned() {
    if (h) DisposeObj(h);
  }
  Obj** release() {
    Obj** o = h;
    h = nullptr;
    return o;
  }
};

void SetVariable(Obj** v) {
  NewTableSettings& s = TableSettings();
  if (s.variable) DisposeObj(s.variable);
  s.variable = v ? DupObj(v) : nullptr;
}

void FormatG(double v, char* buf, size_t size) { std::snprintf(buf, size, "%g", v); }

// The complex choice's default: complex exactly when a trial value is.
void JudgeComplexity(Obj** expr) {
  NewTableSettings& s = TableSettings();
  Obj** var = s.variable;
  int16_t code = oCatchError([&] {
    StartCalc(1);
    if (var) SetTempValue(var, 0.851 * s.start + 0.149 * s.end);
    Owned e(DupObj(expr));
    CalcObj(e.h);
    s.complex = TopType() == '3';
    EndCalc();
  });
  if (var) ResetTempValue(var);
  if (code != 0) {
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
  int32_t count = oRealToInt32(std::floor(v + 0.5));
  // A count below zero (or not a number) is refused: the count stays as it was.
  if (count < 0) count = s.count;
  s.count = count;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%d", count);
  if (strcmp(buf, oGetDText(17)) != 0) oSetDText(17, buf);
}

void NTRecalcIncr(int32_t) {
  GetNumbers();
  NewTableSettings& s = TableSettings();
  // One row has no step of its own: the step stays what it was.
  if (s.count > 1) {
    s.step = (s.end - s.start) / (s.count - 1);
    char buf[40];
    FormatG(s.step, buf, sizeof buf);
    oSetDText(20, buf);
  }
}

void NTChangeSeparation() {
  GetNumbers();
  NewTableSettings& s = TableSettings();
  s.end = s.start + (s.count - 1) * s.step;
  char buf[40];
  FormatG(s.end, buf, sizeof buf);
  oSetDText(15, buf);
}

// ---- New Table ---------------------------------------------------------------------------------

void FormTable(Notebook& nb, oPane* view, Obj** place, Obj** expression, Obj** theory) {
  if (theory == nullptr) oError(kErrBadFileData);
  Owned expr(DupObj(expression));
  SetTheory(theory);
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
  if (c.status == 0) return;
  Owned variable(c.varRow >= 0 ? GetVarListBox(c.varRow) : nullptr);
  SetVariable(variable.h);
  s.complex = c.radio == 1;
  const int32_t n = s.count < 0 ? 0 : s.count;
  Owned table(NewTable(1, s.complex, n));
  Obj** t = table.h;
  TableRec(t)->start = s.start;
  TableRec(t)->step = s.step;
  ResizeTable(t, n, true);
  if (variable.h && IsKnowable(expr.h) && !IsSameThing(expr.h, variable.h)) {
    SetObj(t, kTableHead, NewBin(';', DupObj(expr.h), DupObj(variable.h)));
  } else if (!IsKnowable(expr.h) && (*expr.h)->type != oKind::Unknown) {
    // A table of an expression, not of a name, says what it tabulates: "Table of x^2", where
    // '?' read as if the program did not know. It names no function, so it defines nothing
    // and is no function to plot, as under '?'; typing a name such as y(x) over it names it.
    SetObj(t, kTableHead, DupObj(expr.h));
  }
  if ((*expr.h)->type != oKind::Unknown) {
    int16_t code = oCatchError([&] {
      StartCalc(1);
      for (int32_t i = 0; i < n; ++i) {
        if (variable.h) SetTempValue(variable.h, s.start + i * s.step);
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
  table.release();
  // With no place, the table goes where new statements go: after the selection, else at the end.
  InsertProp(t, row ? row : nb.sel[0].obj);
  if (row) (*t)->level = static_cast<uint8_t>(RowLevel(row) + 1);
  UndoSavePropIns(t);
  DeSizeNDraw(t);
  Select(nb, TableHead(t), kWhole);
  ScrollToCurrentSel(nb, view);
  ChangeNotebook(nb);
}

oTableGraphSeam& TableGraphSeam() {
  static oTableGraphSeam seam;
  return seam;
}

void TableFromCurvePlot(Notebook& nb, oPane* view, Obj** plot) {
  auto& seam = TableGraphSeam();
  if (!seam.curvePoints) oMissingHook("TableGraphSeam.curvePoints");
  const int32_t points = seam.curvePoints(plot);
  const int32_t rows = points > 0 ? 2 * points : 100;
  Obj** expr = SubObj(plot, 1);
  // A curve is a vector (x, y) or (x(t), y(t)): the table holds its last element.
  if (expr && (*expr)->type == oKind::Matrix && (*expr)->count > 0) expr = SubObj(expr, (*expr)->count - 1);
  Obj** graph = GetObjTheory(plot);
  NewTableSettings& s = TableSettings();
  {
    SetTheory(graph);
    struct Reset {
      ~Reset() { ResetTheory(); }
    } reset;
    RangeLoop loop;
    InitRange(SubObj(plot, 2), &loop, rows - 1, 2);
    SetVariable(loop.var);
    s.start = loop.start;
    s.end = loop.end;
    s.step = (loop.end - loop.start) / (rows - 1);
    s.count = rows;
    EndRange(&loop);
  }
  FormTable(nb, view, graph, expr, graph);
}

void DoNewTable(CommandContext& ctx) {
  if (ctx.notebook == nullptr) return;
  Notebook& nb = ctx.nb();
  oPane* view = ctx.view;
  NameQuestionsFor questions(nb);
  HiliteSel(nb, view, 0);
  CheckReCompile();
  if (questions.cancelled()) {
    HiliteSel(nb, view, 1);
    return;
  }
  std::vector<Sel> entries;
  for (int32_t i = 0; nb.sel[i].obj; ++i) entries.push_back(nb.sel[i]);
  ZeroTheSel(nb, view);
  ResetUndo(nb);
  SetVariable(nullptr);
  struct Restore {
    CommandContext& ctx;
    ~Restore() { HiliteSel(ctx.nb(), ctx.view, 1); }
  } restore{ctx};
  bool made = false;
  for (const Sel& entry : entries) {
    Obj** obj = entry.obj;
    Obj** statement = GetObjProp(obj);
    // A caret selects no part: the table is of the statement it stands in, as when the
    // statement is selected (not of the node the caret touches, the 2 of x^2 just typed).
    if (statement && IsEquation(statement) && IsCaretOrEmptyRun(entry.where)) obj = statement;
    if (statement && (*statement)->type == oKind::CurvePlot) {
      TableFromCurvePlot(nb, view, statement);
      made = true;
      continue;
    }
    const bool isStatement = IsProp(obj);
    if (!(!isStatement || IsEquation(obj))) continue;
    Owned e;
    if (isStatement) {
      e.h = DupObj(SubObj(obj, FirstSubObj(obj)));
    } else {
      e.h = ExtrSel(obj, entry.where, 0);
      if (e.h == nullptr) e.h = DupObj(obj);
    }
    if ((*e.h)->type == oKind::Equal && (*e.h)->count >= 2) {
      Obj** right = TakeObj(e.h, 1);
      DisposeObj(e.release());
      e.h = right;
    }
    Obj** var = GetAVariable(e.h, nullptr, nullptr, 2, false);
    if (var == nullptr) var = GetAVariable(e.h, nullptr, nullptr, 1, false);
    SetVariable(var);
    // Inside a graph its window constants calculate once its limits are computed.
    if (TableGraphSeam().limitsAround) TableGraphSeam().limitsAround(obj);
    FormTable(nb, view, obj, e.h, statement ? GetObjTheory(statement) : nullptr);
    made = true;
  }
  if (!made) {
    if (Obj** plot = TableGraphSeam().nearestCurvePlot ? TableGraphSeam().nearestCurvePlot() : nullptr) {
      TableFromCurvePlot(nb, view, plot);
      return;
    }
    Owned unknown(NewUnk());
    FormTable(nb, view, nullptr, unknown.h, nb.mainTheory);
  }
}

// ---- tables from numeric text ----------------------------------------------------------------

void PasteNewTable(Notebook& nb, oPane* view, const char* text, int32_t length) {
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
    result = ReadTableText(t.h, text, length);
  }
  if (result.uneven) oErrorDialog(kInfoTableUneven);
  Obj** table = t.release();
  InsertProp(table, nb.sel[0].obj);
  DeSizeNDraw(table);
  Select(nb, TableHead(table), kWhole);
  ScrollToCurrentSel(nb, view);
  ChangeNotebook(nb);
}

// ---- cell editor -------------------------------------------------------------------------------

void RefreshTable(Obj** t) {
  TableData* d = TableRec(t);
  if (!(d->flags & kTableEditPending)) return;
  d->flags &= static_cast<uint8_t>(~kTableEditPending);
  const int32_t field = d->selected;
  Obj** editor = TableEditor(t);
  // Text that is no number (an emptied cell while it is typed into) reads as NaN: a header
  // field keeps its value, a value cell becomes empty.
  const bool number = field != kFieldNone && editor && (*editor)->type == oKind::NumberText && IsNumberText(LeafText(editor));
  const double v = number || (editor && (*editor)->type != oKind::NumberText) ? NumToReal(editor) : std::nan("");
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
      if (field >= 0 && field < d->count * TableStride(t)) TableValues(t)[field] = v;
  }
  DeSizeNDraw(t);
}

// ---- cell editing -------------------------------------------------------------------------------

namespace {

// The table whose cell editor is obj, or null.
Obj** EditorTable(Obj** obj) {
  if (obj == nullptr) return nullptr;
  Obj** parent = (*obj)->parent;
  return parent && (*parent)->type == oKind::Table && (*obj)->index == kTableEditor ? parent : nullptr;
}

// The key handlers hand the cell editor's selection entry on as the selection: takes it out
// of the selection (the command places the selection itself); false when there is none.
bool TakeEditorEntry(Notebook& nb, Sel* pair) {
  for (int32_t i = 0; nb.sel[i].obj; ++i) {
    if (EditorTable(nb.sel[i].obj)) {
      *pair = nb.sel[i];
      Unselect(nb, pair->obj);
      return true;
    }
  }
  return false;
}

// Puts text into the cell editor, which stays a number node of its own.
void SetEditorText(Obj** t, const char* text) {
  Obj** editor = TableEditor(t);
  if (editor == nullptr || (*editor)->type != oKind::NumberText) {
    Obj** fresh = NewNum("0");
    SetObj(t, kTableEditor, fresh);
    editor = TableEditor(t);
  }
  // Cut to the leaf's size: the editor holds one number's text.
  const size_t n = std::min(std::strlen(text), static_cast<size_t>(kLeafTextSize - 1));
  SetLeafText(editor, text, n);
}

double FieldValue(Obj** t, int32_t field) {
  const TableData& d = *TableRec(t);
  switch (field) {
    case kFieldStart: return d.start;
    case kFieldEnd: return d.start + (d.count - 1) * d.step;
    case kFieldCount: return d.count;
    case kFieldStep: return d.step;
    default: return field >= 0 && field < d.count * TableStride(t) ? TableValues(t)[field] : std::nan("");
  }
}

int32_t EditorLength(Obj** editor) { return static_cast<int32_t>(strnlen(LeafText(editor), kLeafTextSize - 1)); }

// Makes the editor's selection the one given, alone among the editor's entries.
void SelectEditor(Notebook& nb, Obj** t, int32_t from, int32_t to) {
  Obj** editor = TableEditor(t);
  Unselect(nb, editor);
  SelectStr(nb, editor, from, to);
}

// Grows the table by one empty row, journalled for undo.
void AppendEmptyRow(Obj** t) {
  ForeModify(t);
  ResizeTable(t, TableRec(t)->count + 1, true);
}

// A table whose height changes moves the statements below it: the whole view is drawn again,
// over the notebook's new extent (the window draws nothing below the extent it last had).
void RedrawTable(Obj** t) {
  if (StatementHooks().dropTableDrawing) StatementHooks().dropTableDrawing(t);
  DeSizeNDraw(t);
  Notebook& nb = HoldingNotebook(t);
  oPane* view = OwnView(nb);
  ResizeToBirddog(nb, view, nullptr, kWhole, nullptr);
  if (view) {
    const oZone vis = VisibleZone(view);
    InvalidateView(view, &vis);
  }
}

}  // namespace

void ReSelectTable(DrawContext& dc, Obj** t, int32_t field) {
  RefreshTable(t);
  TableData* d = TableRec(t);
  d->selected = field;
  d->flags &= static_cast<uint8_t>(~kTableEditPending);
  if (field != kFieldNone) {
    char buf[48];
    FormatReal(FieldValue(t, field), buf, false, 0);
    SetEditorText(t, buf);
  }
  PlaceTableEditor(dc, t);
  RedrawTable(t);
}

void detailshandler(DrawContext& dc, Obj** t) {
  TableData* d = TableRec(t);
  d->flags ^= kTableDetails;
  if (d->selected != kFieldNone) {
    RefreshTable(t);
    d = TableRec(t);
    d->selected = kFieldNone;
    d->flags &= static_cast<uint8_t>(~kTableEditPending);
    Unselect(HoldingNotebook(t), TableEditor(t));
  }
  PlaceTableEditor(dc, t);
  RedrawTable(t);
  Notebook& nb = HoldingNotebook(t);
  ChangeNotebook(nb);
  ScrollToSel(nb, OwnView(nb), t, kWhole);
}

bool ClickTable(DrawContext& dc, Obj** t, oPoint* anchor, oPoint* point, Sel* entry) {
  const oZone tz = dc.tWhere;
  const int32_t m = dc.dMainSize, l = TableLineHeight(dc);
  oZone button;
  GetTableDetailsZone(dc, t, &button);
  oOffsetZone(&button, tz.left, tz.top);
  oInsetZone(&button, dc.dHalf, dc.dHalf);
  if (oPtInZone(&button, anchor)) {
    TrackRectButton(&button, [&dc, t] { detailshandler(dc, t); });
    ZeroSel(entry);
    return true;
  }
  TableData d = *TableRec(t);
  if (!(d.flags & kTableDetails)) return false;
  const int32_t tb = tz.top + d.stripHeight;
  if (anchor->v >= tb && anchor->v <= tb + m + 6) {
    const int32_t bw = (tz.right - tz.left - dc.dDoubleSize[0]) / 4;
    const int32_t k = bw > 0 ? (anchor->h - tz.left - m) / bw : -1;
    ZeroSel(entry);
    if (k >= 0 && k <= 3 && anchor->h >= tz.left + m) {
      const int32_t left = tz.left + m + 1 + k * bw;
      const oZone b{left, tb + 2, left + bw - 3, tb + m + 4, 0, 0};
      TrackRectButton(&b, [&dc, t, k] {
        switch (k) {
          case 0: TableSave(t); break;
          case 1: TableLoad(dc, t); break;
          case 2: TableCopy(t); break;
          default: TablePaste(dc, t); break;
        }
      });
    }
    return true;
  }
  const int32_t h0 = tb + m + dc.dEight;
  if (anchor->v < h0) return false;
  int32_t field = kFieldNone;
  if (anchor->v <= h0 + 3 * l) {
    oZone s;
    GetTableCellLocation(dc, t, kFieldStart, &s);
    oOffsetZone(&s, tz.left, tz.top);
    const bool left = anchor->h < s.right;
    if (anchor->v > s.bottom) field = left ? kFieldCount : kFieldStep;
    else field = left ? kFieldStart : kFieldEnd;
  } else {
    oZone z;
    GetTableCellLocation(dc, t, 0, &z);
    oOffsetZone(&z, tz.left, tz.top);
    if (anchor->h < z.left) return false;
    if (d.count > 0) {
      const int32_t row = std::clamp((anchor->v - z.top) / l, 0, d.count - 1);
      field = (d.flags & kTableComplex) ? 2 * row + (anchor->h > z.right ? 1 : 0) : row;
    }
  }
  if (field != d.selected) ReSelectTable(dc, t, field);
  Obj** editor = TableEditor(t);
  if (editor == nullptr || field == kFieldNone) return false;
  // A press in the cell beside the editor's text places the caret at the text's nearer end.
  oZone cell;
  GetTableCellLocation(dc, t, field, &cell);
  oOffsetZone(&cell, tz.left, tz.top);
  if (oPtInZone(&cell, anchor)) {
    oZone ez = ObjZone(editor);
    oOffsetZone(&ez, tz.left, tz.top);
    auto clamp = [&](oPoint* p) {
      p->h = std::max(ez.left + dc.dOne, std::min(p->h, ez.right - dc.dOne));
      p->v = std::max(ez.top, std::min(p->v, ez.bottom - dc.dOne));
    };
    clamp(anchor);
    clamp(point);
  }
  return ClickIsIn(dc, editor, anchor, point, entry);
}

bool RClickTable(DrawContext& dc, Obj** t, oPoint* anchor, oPoint* point, Sel* entry) { return ClickTable(dc, t, anchor, point, entry); }

void TableKeystroke(DrawContext& dc, Notebook& nb, int32_t code) {
  Sel entry{};
  if (!TakeEditorEntry(nb, &entry)) return;
  Sel* pair = &entry;
  Obj** editor = pair->obj;
  Obj** t = EditorTable(editor);
  switch (code) {
    case '?':
    case 0xB0: {
      const bool negative = code == 0xB0 && LeafText(editor)[0] == '-';
      SetEditorText(t, code == '?' ? "?" : negative ? "-\xB0" : "\xB0");
      editor = TableEditor(t);
      SelectEditor(nb, t, 0, 1);
      KChangeObj(editor);
      RefreshTable(t);
      return;
    }
    case '-':
      InsStr(pair, code);
      RefreshTable(t);
      return;
    case 9: case kCmdSelectNext: case ',': case ' ': case ';': case 13: case kCmdNewRowOrField: {
      const TableData& d = *TableRec(t);
      int32_t field = d.selected;
      if (field == kFieldNone) return;
      if (field < kFieldStep) {
        ++field;
      } else if (field == kFieldStep) {
        RefreshTable(t);
        if (TableRec(t)->count == 0) AppendEmptyRow(t);
        field = 0;
      } else {
        RefreshTable(t);
        if (field >= TableRec(t)->count * TableStride(t) - 1) AppendEmptyRow(t);
        ++field;
      }
      ReSelectTable(dc, t, field);
      editor = TableEditor(t);
      SelectEditor(nb, t, 0, EditorLength(editor));
      return;
    }
    default:
      Select(nb, editor, pair->where);
  }
}

void TableBS(DrawContext& dc, Notebook& nb) {
  Sel entry{};
  if (!TakeEditorEntry(nb, &entry)) return;
  Sel* pair = &entry;
  Obj** editor = pair->obj;
  Obj** t = EditorTable(editor);
  if (LeafText(editor)[0] != 0) {
    ForeModify(t);
    SetLeafText(editor, "");
    SelectEditor(nb, t, 0, 0);
    KChangeObj(editor);
    return;
  }
  const int32_t field = TableRec(t)->selected;
  if (field < 0) {
    if (field != kFieldNone) {
      SetEditorText(t, "?");
      Unselect(nb, TableEditor(t));
    }
    return;
  }
  ForeModify(t);
  const int32_t stride = TableStride(t);
  const int32_t row = field / stride;
  ReSelectTable(dc, t, kFieldNone);
  DeleteTableRow(t, row);
  const int32_t k = row * stride;
  ReSelectTable(dc, t, k == 0 ? kFieldStep : k - 1);
  editor = TableEditor(t);
  const int32_t n = EditorLength(editor);
  SelectEditor(nb, t, n, n);
  KChangeObj(t);
  RedrawTable(t);
}

// ---- the panel's buttons ------------------------------------------------------------------------

namespace {

// Reads the values of text into the table. The text is read into a copy first, so that text the
// reader refuses raises its error and leaves the table as it was.
// The values read (by read, into a copy of the table) replace the table's; on an error the
// table keeps those it had.
template <class Read>
void ReadValuesInto(DrawContext& dc, Obj** t, Read read) {
  ReSelectTable(dc, t, kFieldNone);
  Owned scratch(DupObj(t));
  const TableReadResult result = read(scratch.h);
  const int32_t n = TableRec(scratch.h)->count;
  const int32_t stride = TableStride(t);
  ResizeTable(t, n, false);
  std::memcpy(TableValues(t), TableValues(scratch.h), sizeof(double) * static_cast<size_t>(n) * stride);
  TableRec(t)->start = TableRec(scratch.h)->start;
  TableRec(t)->step = TableRec(scratch.h)->step;
  if (result.uneven) oErrorDialog(kInfoTableUneven);
}

void ValuesChanged(Obj** t) {
  KChangeObj(t);
  RedrawTable(t);
  Notebook& nb = HoldingNotebook(t);
  ScrollToCurrentSel(nb, OwnView(nb));
  ChangeNotebook(nb);
}

}  // namespace

void TableSave(Obj** t) {
  RefreshTable(t);
  const char* name = oGetString(170);
  oFilename target(std::string(), name ? name : "");
  const char* prompt = oGetString(171);
  if (!oSaveFileDialog(prompt ? prompt : "", target)) return;
  const std::string text = TableText(t);
  oOFileStream* out = nullptr;
  const int16_t code = oCatchError([&] {
    out = oNewOFileStream(target, true);
    out->putBytes(text.data(), static_cast<int32_t>(text.size()));
    oOFileStream* closing = out;
    out = nullptr;
    closing->close();
  });
  // A stream that did not close deletes its temporary file; the target stays as it was.
  delete out;
  if (code != 0) {
    oErrorDialog(code);  // naming the file, the error's extra
    oDropError();
    return;
  }
  oSetFileType(target, 't', 't');
}

namespace {
// A file taken byte by byte as it stands (a carriage return is a separator in table text, not a
// line end), read a piece at a time.
class FilePieces : public oIStream {
 public:
  explicit FilePieces(oIFileStream& file) : file_(file) {}
  int getChar() override {
    if (at_ == got_) {
      at_ = got_ = 0;
      file_.getBinary(piece_, sizeof piece_, got_);
      if (got_ <= 0) {
        got_ = 0;
        return -1;
      }
    }
    return static_cast<uint8_t>(piece_[at_++]);
  }

 private:
  oIFileStream& file_;
  char piece_[65536];
  int32_t at_ = 0, got_ = 0;
};
}  // namespace

void TableLoad(DrawContext& dc, Obj** t) {
  oFilename name;
  const char* prompt = oGetString(182);
  if (!oOpenFileDialog(prompt ? prompt : "", name, "t")) return;
  const int16_t code = oCatchError([&] {
    oIFileStream* in = oNewIFileStream(name);
    ResetUndo(HoldingNotebook(t));
    ForeModify(t);
    // The file is read in pieces as the values are taken: a file of any size holds no more
    // memory than a piece and the rows a table may take (kMaxTableRows), then stops with a
    // sentence.
    FilePieces pieces(*in);
    const int16_t readCode =
        oCatchError([&] { ReadValuesInto(dc, t, [&](Obj** into) { return ReadInTable(into, -1, &pieces); }); });
    in->close();
    if (readCode != 0) oError(readCode);
  });
  if (code != 0) {
    oErrorDialog(code);  // naming the file, the error's extra
    oDropError();
    return;
  }
  ValuesChanged(t);
}

void TableCopy(Obj** t) {
  RefreshTable(t);
  const std::string text = TableText(t);
  if (!oStartToCopy()) {
    oFlushCopy();
    return;
  }
  char* buffer = static_cast<char*>(oAllocMem(text.size() + 1));
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  oSetClipboardText(buffer, static_cast<int32_t>(text.size()), kFlavourText, 0);
  oFlushCopy();
}

void TablePaste(DrawContext& dc, Obj** t) {
  int32_t mask = 0;
  oGetClipboardInfo(&mask);
  if (!(mask & kFlavourText)) return;
  const std::string text = ClipboardPlainText();
  Notebook& nb = HoldingNotebook(t);
  HiliteSel(nb, OwnView(nb), 0);
  ResetUndo(nb);
  ForeModify(t);
  ReadValuesInto(dc, t, [&](Obj** into) { return ReadTableText(into, text.data(), static_cast<int32_t>(text.size())); });
  ValuesChanged(t);
}

// ---- start-up ----------------------------------------------------------------------------------

void InstallTableCommands() {
  NotebookHooks().ClickTable = [](DrawContext& dc, Obj** t, oPoint* anchor, oPoint* point, Sel* entry) {
    return ClickTable(dc, t, anchor, point, entry);
  };
  NotebookHooks().RClickTable = [](DrawContext& dc, Obj** t, oPoint* anchor, oPoint* point, Sel* entry) {
    return RClickTable(dc, t, anchor, point, entry);
  };
  auto& sh = StatementHooks();
  sh.sizeTable = SizeTable;
  sh.drawTable = DrawTable;
  auto& ke = KnowledgeEffects();
  ke.RefreshTable = RefreshTable;
  ke.TableOptions = [](Obj** t) { return TableRec(t)->flags; };
  ke.SetTableOptions = [](Obj** t, uint8_t options) {
    const uint8_t was = TableRec(t)->flags;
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
  RegisterCommand("DoNewTable", DoNewTable);
  RegisterCommand("TableKeystroke", [](CommandContext& ctx) {
    if (ctx.notebook) TableKeystroke(ctx.dc(), ctx.nb(), ctx.code());
  });
  RegisterCommand("TableBS", [](CommandContext& ctx) {
    if (ctx.notebook) TableBS(ctx.dc(), ctx.nb());
  });
  RegisterCommand("PasteNewTable", [](CommandContext& ctx) {
    if (!ctx.notebook) return;
    const std::string text = ClipboardPlainText();
    PasteNewTable(ctx.nb(), ctx.view, text.data(), static_cast<int32_t>(text.size()));
  });
}
