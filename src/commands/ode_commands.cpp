// Solve Differential Equation and the actions of its dialog.
#include "commands/ode_commands.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "algebra/conclusions.h"
#include "algebra/definitions.h"
#include "algebra/derivative.h"
#include "algebra/integral_var.h"
#include "algebra/knowledge.h"
#include "commands/declare_commands.h"
#include "core/effects.h"
#include "core/errors.h"
#include "core/real_to_int.h"
#include "expr/constructors.h"
#include "expr/error_obj.h"
#include "expr/kinds.h"
#include "expr/leaves.h"
#include "expr/theories.h"
#include "expr/tree_ops.h"
#include "notebook/command_registry.h"
#include "notebook/dialog_seams.h"
#include "notebook/hilite.h"
#include "notebook/notebook.h"
#include "notebook/selection.h"
#include "notebook/session.h"
#include "notebook/shown_notebook.h"
#include "notebook/undo.h"
#include "numeric/calculate.h"
#include "numeric/ode.h"
#include "numeric/tables.h"
#include "platform/dialog_items.h"
#include "typeset/invalidate.h"

namespace {

// Items of dialog 824.
constexpr int32_t kItemFrom = 8, kItemTo = 10, kItemPoints = 12, kItemStep = 15;

// One selected equation: its statement, y, f (a copy the calculator may bind in place) and the
// table made for it.
struct Equation {
  Obj** statement = nullptr;
  ObjHolder variable;
  ObjHolder rate;
  Obj** table = nullptr;
};

void FormatReal(double v, char* buf, size_t size) { std::snprintf(buf, size, "%g", v); }

// Reads the first x, the last x, the number of points and the increment from their texts. A
// number of points that is not whole is rounded to the nearest whole number; one that is no
// number at all leaves the count as it was. Puts the count's text into shown and answers whether
// it differs from what was read (so that the dialog can show the count in use).
bool ReadNumbers(const char* from, const char* to, const char* points, const char* step, char* shown,
                 size_t size) {
  RangeLoop& r = ODESettingsOf().rangeloop;
  r.start = StringToReal(from);
  r.end = StringToReal(to);
  r.step = StringToReal(step);
  const int32_t n = oRealToInt32(std::floor(StringToReal(points) + 0.5));
  if (n != INT32_MIN) r.last = n;
  std::snprintf(shown, size, "%d", r.last);
  return std::strcmp(shown, points) != 0;
}

// GetNumbers: the four items of the open dialog.
void GetNumbers() {
  // Each text copied before the next is read: oGetDText answers one buffer it reuses.
  const std::string from = oGetDText(kItemFrom), to = oGetDText(kItemTo), points = oGetDText(kItemPoints),
                    step = oGetDText(kItemStep);
  char shown[24];
  if (ReadNumbers(from.c_str(), to.c_str(), points.c_str(), step.c_str(), shown, sizeof shown))
    oSetDText(kItemPoints, shown);
}

// Whether e can take a temporary value.
bool CanHoldValue(Obj** e) { return e != nullptr && IsKnowable(e); }

// y and x of the left side of equation e, or an error showing what is wrong.
void ReadDerivative(Obj** e, Obj*** y, Obj*** x) {
  const int32_t first = FirstSubObj(e);
  Obj** left = SubObj(e, first);
  if (left != nullptr && (*left)->type == oKind::Quotient && (*left)->count - FirstSubObj(left) == 2) {
    Obj** top = SubObj(left, FirstSubObj(left));
    Obj** bottom = SubObj(left, FirstSubObj(left) + 1);
    if (IsDifferential(top) && IsDifferential(bottom)) {
      *y = SubObj(top, 1);
      *x = SubObj(bottom, 1);
      return;
    }
    ErrorNObj(kErrODENotDerivative, IsDifferential(top) ? bottom : top);
  }
  if (left != nullptr && (*left)->type == oKind::Product && (*left)->count - FirstSubObj(left) == 2) {
    Obj** op = SubObj(left, FirstSubObj(left));
    Obj** of = SubObj(left, FirstSubObj(left) + 1);
    if (op != nullptr && (*op)->type == oKind::Derivative) {
      Obj** v = (*op)->count > FirstSubObj(op) ? SubObj(op, FirstSubObj(op)) : nullptr;
      if (!CanHoldValue(v)) ErrorNObj(kErrDerivativeVariable, op);
      if (!CanHoldValue(of)) ErrorNObj(kErrODENotDerivative, of);
      *y = of;
      *x = v;
      return;
    }
  }
  ErrorNObj(kErrODENotDerivative, left ? left : e);
}

// Removes a table made by this command from its theory.
void DropTable(Obj** t) {
  Obj** theory = (*t)->parent;
  const int32_t index = (*t)->index;
  PropFuneral(t);
  LiteDeSize(t);
  DeleteObj(theory, index, index + 1);
}

// InvalidateStuff: each table made a definition, re-sized and selected; the notebook redrawn
// when two or more came, and the first brought into view.
void InvalidateStuff(Notebook& nb, oPane* view, const std::vector<Equation>& eqs) {
  ResetUndo(nb);
  for (const Equation& q : eqs) {
    MakeDefinition(q.table, 1, 1);
    UndoSavePropIns(q.table);
    DeSizeNDraw(q.table);
    Select(nb, TableHead(q.table), kWhole);
  }
  if (eqs.size() >= 2) DeDrawNotebook(&nb);
  ScrollToSel(nb, view, TableHead(eqs.front().table), kWhole);
  ChangeNotebook(nb);
}

}  // namespace

ODESettings& ODESettingsOf() {
  static ODESettings settings;
  return settings;
}

void ResetODESettings() { ODESettingsOf() = ODESettings{}; }

void ODERecalcIncr() {
  GetNumbers();
  RangeLoop& r = ODESettingsOf().rangeloop;
  if (r.last > 1) {
    r.step = (r.end - r.start) / (r.last - 1);
    char buf[40];
    FormatReal(r.step, buf, sizeof buf);
    oSetDText(kItemStep, buf);
  }
}

void ODERecalcNPoints(int32_t) {
  GetNumbers();
  RangeLoop& r = ODESettingsOf().rangeloop;
  // An increment of 0 (or one that is no number) gives no count: the count stays as it was.
  const int32_t n = oRealToInt32(std::floor((r.end - r.start) / r.step + 0.5) + 1);
  if (n == INT32_MIN) return;
  r.last = n;
  if (n > 1) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "%d", n);
    oSetDText(kItemPoints, buf);
  }
}

void DoODE(CommandContext& ctx) {
  if (ctx.notebook == nullptr) return;
  Notebook& nb = ctx.nb();
  NameQuestionsFor questions(nb);
  CheckReCompile();
  if (questions.cancelled()) return;
  // Every selected entry stands for its statement, each statement once.
  std::vector<Obj**> statements;
  for (int32_t i = 0; nb.sel[i].obj; ++i) {
    Obj** s = GetObjProp(nb.sel[i].obj);
    if (s == nullptr || !IsEquation(s)) ErrorNObj(kErrODENotEquation, nb.sel[i].obj);
    if (std::find(statements.begin(), statements.end(), s) == statements.end()) statements.push_back(s);
  }
  if (statements.empty()) oError(kErrODENothingSelected);
  std::vector<Equation> eqs(statements.size());
  ObjHolder XX;
  for (size_t k = 0; k < statements.size(); ++k) {
    Obj** s = statements[k];
    Obj** e = SubObj(s, FirstSubObj(s));
    if (e == nullptr || (*e)->type != oKind::Equal || (*e)->count - FirstSubObj(e) < 2) ErrorNObj(kErrODENotEquation, e ? e : s);
    Obj** y = nullptr;
    Obj** x = nullptr;
    ReadDerivative(e, &y, &x);
    eqs[k].statement = s;
    eqs[k].variable.reset(DupObj(y));
    eqs[k].rate.reset(DupObj(SubObj(e, FirstSubObj(e) + 1)));
    // The independent variable is that of the last equation.
    XX.reset(DupObj(x));
  }

  ODESettings& settings = ODESettingsOf();
  RangeLoop& r = settings.rangeloop;
  ODEIndepAnswers indep{};
  indep.algorithm = settings.algorithm;
  FormatReal(r.start, indep.from, sizeof indep.from);
  FormatReal(r.end, indep.to, sizeof indep.to);
  std::snprintf(indep.points, sizeof indep.points, "%d", r.last);
  FormatReal(r.step, indep.step, sizeof indep.step);
  Obj** firstEquation = SubObj(statements[0], FirstSubObj(statements[0]));
  if (RunNotebookDialog(824, &indep, firstEquation) != 1) return;
  char shown[24];
  ReadNumbers(indep.from, indep.to, indep.points, indep.step, shown, sizeof shown);
  settings.algorithm = indep.algorithm;
  const int32_t n = r.last;
  // Refused before anything is made: with no point there is no row for the start value.
  if (n < 1) oError(kErrODETooFewPoints);

  if (settings.startValues.size() < eqs.size()) settings.startValues.resize(eqs.size(), 0.0);
  std::vector<double> start(eqs.size());
  for (size_t k = 0; k < eqs.size(); ++k) {
    ODEDepAnswers dep{};
    FormatReal(settings.startValues[k], dep.initial, sizeof dep.initial);
    if (RunNotebookDialog(825, &dep, SubObj(eqs[k].statement, FirstSubObj(eqs[k].statement))) != 1) return;
    settings.startValues[k] = start[k] = StringToReal(dep.initial);
  }

  HiliteSel(nb, ctx.view, 0);
  ZeroTheSel(nb, ctx.view);
  for (Equation& q : eqs) {
    Obj** t = NewR1Table(r.start, r.step, n, nullptr);
    SetObj(t, kTableHead, NewBin(';', DupObj(q.variable.get()), DupObj(XX.get())));
    InsertProp(t, q.statement);
    (*t)->level = static_cast<uint8_t>(RowLevel(q.statement) + 1);
    q.table = t;
  }

  Obj** saved = ResetTheory();
  SetTheory(GetObjTheory(statements[0]));
  int32_t stored = 0;
  const int16_t code = oCatchError([&] {
    SolveODE(
        settings.algorithm, r.start, r.step, n, start,
        // CalcDerivs: x and every y at their trial values, each f calculated as a real.
        [&](double x, const double* trial, double* slope) {
          SetTempValue(XX.get(), x);
          for (size_t k = 0; k < eqs.size(); ++k) SetTempValue(eqs[k].variable.get(), trial[k]);
          for (size_t k = 0; k < eqs.size(); ++k) {
            slope[k] = CalcToReal(eqs[k].rate.get());
            oTakeABreath();
          }
        },
        [&](int32_t i, const double* values) {
          for (size_t k = 0; k < eqs.size(); ++k) SetTableRow(eqs[k].table, i, cx{values[k], 0});
          stored = i + 1;
        });
  });
  ResetTempValue(XX.get());
  for (Equation& q : eqs) ResetTempValue(q.variable.get());
  ResetTheory();
  SetTheory(saved);
  if (code != 0 && stored < 2) {
    for (Equation& q : eqs) DropTable(q.table);
    DeDrawNotebook(&nb);
    oError(code);
  }
  InvalidateStuff(nb, ctx.view, eqs);
  if (code != 0) oError(code);
}

void InstallODECommands() {
  RegisterCommand("DoODE", DoODE);
  oDialogSeams& d = DialogSeams();
  d.ODERecalcNPoints = ODERecalcNPoints;
  d.ODERecalcIncr = ODERecalcIncr;
}
