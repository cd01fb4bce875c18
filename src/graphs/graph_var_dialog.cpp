// The graph-variable dialogs.
#include "graphs/graph_var_dialog.h"

#include <utility>

#include "algebra/definitions.h"
#include "core/assertion_log.h"
#include "core/messages.h"
#include "expr/constructors.h"
#include "expr/leaves.h"
#include "expr/tree_ops.h"
#include "expr/variables.h"
#include "commands/var_list_box.h"
#include "graphs/graph_kind.h"
#include "graphs/graph_vars.h"
#include "notebook/dialog_seams.h"
#include "platform/dialog_engine.h"
#include "platform/dialog_items.h"
#include "platform/list_box.h"
#include "typeset/display.h"
#include "typeset/draw_context.h"
#include "typeset/graph_port.h"

namespace {

constexpr int32_t kMsgSpaceRow = 619, kMsgOtherRow = 620, kMsgAmplitudeRow = 621, kMsgReal = 622,
                  kMsgImaginary = 623, kMsgArbitrary = 629;

// What one query works with: the labels of the lists' null entries, the kind asked about and,
// while the dialog is open, the context of the command that opened it (its labels draw there).
struct Query {
  std::string arbitraryLabel, realLabel, imagLabel;
  int32_t minor = 0;
  DrawContext* dc = nullptr;
};
Query& TheQuery() {
  static Query q;
  return q;
}

std::string Message(int32_t n) {
  const char* s = GetOneString(static_cast<int16_t>(n), kProgramMessages);
  return s != nullptr ? s : "";
}

int32_t CheckItem(int32_t row) { return 8 + 3 * row; }

// The variable of a row: space variable i for the first rows, then the abstract ones.
Obj** RowVar(int32_t row) {
  const GraphVarState& s = GraphVars();
  if (row < s.spaces.wanted) return s.spaces.at(row);
  return s.abstracts.at(row - s.spaces.wanted);
}

oListBox* InitGraphVarListBox(int32_t item, int32_t row) {
  const Query& q = TheQuery();
  Obj** var = RowVar(row);
  if (var != nullptr && !IsKnowable(var)) var = nullptr;
  if (q.minor == kComplex && row < 2) {
    NewVarListBox(item, nullptr, (row == 0 ? q.realLabel : q.imagLabel).c_str());
    // The complex plane's axis comes chosen: with no row chosen, OK would leave the graph
    // without its two axes and refuse it.
    oListBox* box = oListBoxOnItem(item);
    if (box != nullptr) box->setValue(0);
    return box;
  }
  NewVarListBox(item, var, q.arbitraryLabel.c_str());
  return oListBoxOnItem(item);
}

// Adds one row's answer to the lists.
void update(int32_t minor, int32_t choice, int32_t row, uint8_t dependent) {
  if (choice < 0) return;
  GraphVarState& s = GraphVars();
  ObjHolder var(GetVarListBox(choice));
  if (var == nullptr) {
    if (minor == kComplex && row < 2) var.reset(NewSym(Message(row == 0 ? kMsgReal : kMsgImaginary).c_str()));
    else var.reset(NewArbitraryConstant('v'));
  }
  gnAddToList(row >= s.spaces.wanted ? &s.abstracts : &s.spaces, var.get());
  gnAddToList(dependent ? &s.deps : &s.indeps, var.get());
}

// The dialog shows the statement's relation (nothing without a statement).
template <int N>
bool RunQuery(int32_t minor, Obj** statement) {
  GraphVarAnswers<N> a{};
  const GraphVarState& s = GraphVars();
  for (int32_t i = 0; i < N; ++i) {
    Obj** v = RowVar(i);
    a.rows[i].row = -1;
    if (v == nullptr) {
      a.rows[i].chosen = i < 7 ? s.depdefaults[i] : 0;
      continue;
    }
    bool dep = false, indep = false;
    for (int32_t k = 0; k < s.deps.count; ++k) dep = dep || s.deps.at(k) == v;
    for (int32_t k = 0; k < s.indeps.count; ++k) indep = indep || s.indeps.at(k) == v;
    a.rows[i].chosen = i == N - 1 ? !(indep && !dep) : (dep && !indep);
  }
  Obj** shown = statement != nullptr && (*statement)->count > FirstSubObj(statement)
                    ? SubObj(statement, FirstSubObj(statement))
                    : nullptr;
  if (RunNotebookDialog(static_cast<int16_t>(851 + N - 2), &a, shown) != 1) return false;
  // Keep the wanted counts: the lists are rebuilt from the answers.
  gnResetLists();
  for (int32_t i = 0; i < N; ++i) update(minor, a.rows[i].row, i, a.rows[i].chosen);
  return true;
}

}  // namespace

bool gnQueryVariable(DrawContext& dc, Obj** statement, int32_t minor) {
  Query& q = TheQuery();
  ScopedValue<DrawContext*> opener(q.dc, &dc);
  q.arbitraryLabel = Message(kMsgArbitrary);
  q.realLabel = Message(kMsgReal);
  q.imagLabel = Message(kMsgImaginary);
  q.minor = minor;
  GraphVarState& s = GraphVars();
  for (int32_t i = 0; i < s.spaces.count; ++i)
    if (Obj** v = s.spaces.at(i); v != nullptr && (*v)->type != oKind::Symbol) PreflightVarListBox(v);
  for (int32_t i = 0; i < s.abstracts.count; ++i)
    if (Obj** v = s.abstracts.at(i)) PreflightVarListBox(v);
  PrepVarListBox(true, false, true, true);
  switch (s.spaces.wanted + s.abstracts.wanted) {
    case 2: return RunQuery<2>(minor, statement);
    case 3: return RunQuery<3>(minor, statement);
    case 4: return RunQuery<4>(minor, statement);
    case 5: return RunQuery<5>(minor, statement);
    case 6: return RunQuery<6>(minor, statement);
    default: _oAssertionFailure(__FILE__, __LINE__, "too many"); return false;
  }
}

void gnvUpdateChecks(int32_t row, int32_t rows) {
  if (rows <= 0) return;
  const int32_t wanted = GraphVars().deps.wanted;
  auto count = [&] {
    int32_t n = 0;
    for (int32_t i = 0; i < rows; ++i) n += oGetCheck(CheckItem(i)) ? 1 : 0;
    return n;
  };
  // Walks on from the clicked row, checking or unchecking boxes until the count is right.
  for (int32_t guard = 0; count() != wanted && guard < 2 * rows; ++guard) {
    row = (row + 1) % rows;
    const int32_t n = count();
    if (n < wanted && !oGetCheck(CheckItem(row))) oSetCheck(CheckItem(row), 1);
    else if (n > wanted && oGetCheck(CheckItem(row))) oSetCheck(CheckItem(row), 0);
  }
  if (!GraphVars().depChangeAllowed)
    for (int32_t i = 0; i < rows; ++i) oEnableDItem(CheckItem(i), 0);
}

std::string GraphVarLabelText(int32_t row) {
  const GraphVarState& s = GraphVars();
  const char letter = row >= 0 && row < 7 ? s.spacelabel[row] : '?';
  const std::string text = Message(row < s.spaces.wanted ? kMsgSpaceRow : letter == 'A' ? kMsgAmplitudeRow : kMsgOtherRow);
  const size_t at = text.find("%c");
  if (at == std::string::npos) return text + letter;
  return text.substr(0, at) + letter + text.substr(at + 2);
}

void DrawGraphVarLabel(DrawContext& dc, int32_t row, oDlgWidget* widget) {
  if (widget == nullptr) return;
  oZone z = widget->portZone;
  z.left += 1, z.top += 1, z.right -= 1, z.bottom -= 1;
  z.math = (z.bottom - z.top) / 2;
  oGraphPort* saved = dc.DrawPort;
  SetDrawPort(dc, widget);
  // The letter is a character of the program's set, so theta and phi draw as Greek letters.
  DrawTxt(dc, 0, dc.dPlain, GraphVarLabelText(row).c_str(), &z);
  SetDrawPort(dc, saved);
}

void InstallGraphVarDialog() {
  oDialogSeams& ds = DialogSeams();
  ds.InitGraphVarListBox = InitGraphVarListBox;
  ds.DrawGraphVarLabel = [](int32_t row, oDlgWidget* widget) {
    if (DrawContext* dc = TheQuery().dc) DrawGraphVarLabel(*dc, row, widget);
  };
  ds.gnvUpdateChecks = gnvUpdateChecks;
}
