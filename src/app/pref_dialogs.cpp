// The preference dialogs of the File, Notebook, Calculus and Graph menus: each fills its dialog
// from the active notebook's preferences and, when confirmed, writes the answers back, so that
// they are saved with the notebook. Without an active notebook the commands do nothing.
#include "app/pref_dialogs.h"

#include <cmath>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/dialog_runner.h"
#include "commands/pref_commands.h"
#include "core/messages.h"
#include "notebook/command_registry.h"
#include "notebook/dialog_seams.h"
#include "notebook/nb_prefs.h"
#include "notebook/notebook.h"
#include "notebook/selection.h"
#include "notebook/session.h"
#include "platform/platform_services.h"
#include "typeset/color.h"
#include "typeset/invalidate.h"
#include "typeset/prefs.h"

namespace {

constexpr double kPointsPerUnit[4] = {72.0, 28.3465, 1.0, 12.0};

// Copies from into the buffer of size bytes, cut to fit and always ended.
void CopyField(char* to, size_t size, const char* from) {
  const size_t n = std::min(std::strlen(from), size - 1);
  std::memcpy(to, from, n);
  to[n] = 0;
}

// A real typed into a field, or false when the field holds anything else.
bool ParseReal(const char* text, double* out) {
  char* end = nullptr;
  const double v = std::strtod(text, &end);
  while (end && (*end == ' ' || *end == '\t')) ++end;
  if (end == text || !end || *end != 0 || !std::isfinite(v)) return false;
  *out = v;
  return true;
}

void Changed() {
  ChangeNotebook();
  PrefsChanged();
}

// File > Print Preferences…: the header and footer pattern of printed pages.
void DoPrintPrefsDialog() {
  Prefs* p = WorkingPrefs();
  if (!p) return;
  TextAnswers a{};
  CopyField(a.text, sizeof a.text, p->headerPattern);
  if (RunNotebookDialog(840, &a) != 1) return;
  if (std::strcmp(a.text, p->headerPattern) == 0) return;
  CopyField(p->headerPattern, sizeof p->headerPattern, a.text);
  Changed();
}

// Notebook > Comments…: the width of new comments in the ruler's unit, the unit, and whether the
// ruler shows. Comments are always shown and always wrap, so those items only say so.
void DoCommentsDialog() {
  Prefs* p = WorkingPrefs();
  if (!p) return;
  CommentPrefsAnswers a{};
  a.showComments = 1;
  a.wrap = 1;
  a.ruler = p->rulerMode ? 1 : 0;
  a.quotes = 0;
  a.unit = p->rulerUnits >= 0 && p->rulerUnits < 4 ? p->rulerUnits : 0;
  std::snprintf(a.width, sizeof a.width, "%.4g", p->commentWidth / kPointsPerUnit[a.unit]);
  if (RunNotebookDialog(837, &a) != 1) return;
  const int32_t unit = a.unit >= 0 && a.unit < 4 ? a.unit : 0;
  double width = 0;
  int32_t points = p->commentWidth;
  if (ParseReal(a.width, &width)) {
    const double pt = std::round(width * kPointsPerUnit[unit]);
    points = static_cast<int32_t>(pt < 20 ? 20 : (pt > 2000 ? 2000 : pt));
  }
  const uint8_t ruler = a.ruler ? 1 : 0;
  if (points == p->commentWidth && unit == p->rulerUnits && ruler == p->rulerMode) return;
  p->commentWidth = points;
  p->rulerUnits = unit;
  p->rulerMode = ruler;
  DeSizeNotebook(WorkingNotebook());
  Changed();
  ScrollToCurrentSel();
}

// Notebook > Show Steps: conclusions show the steps they recorded, or only their results.
void DoShowSteps() {
  Prefs* p = WorkingPrefs();
  if (!p) return;
  p->showSteps = p->showSteps ? 0 : 1;
  DeSizeNotebook(WorkingNotebook());
  Changed();
  ScrollToCurrentSel();
}

// The names offered for arbitrary constants of each kind; the notebook's own comes first.
std::vector<std::string> ConstantChoices(const char* current, std::initializer_list<const char*> more) {
  std::vector<std::string> out{current};
  for (const char* m : more)
    if (std::strcmp(m, current) != 0) out.emplace_back(m);
  return out;
}

// Calculus > Arbitrary Constants…: the names of new arbitrary constants (real or complex,
// integer, others) and the number the next one carries.
void DoArbConDlg() {
  Prefs* p = WorkingPrefs();
  if (!p) return;
  const std::vector<std::string> choices[3] = {ConstantChoices(p->realConstName, {"c", "C", "a", "b", "k"}),
                                               ConstantChoices(p->intConstName, {"n", "m", "j", "k", "N"}),
                                               ConstantChoices(p->otherConstName, {"k", "K", "c", "d"})};
  for (int32_t i = 0; i < 3; ++i) ArbitraryNameList(i) = choices[i];
  ArbitraryNamesAnswers a{};
  a.realRow = a.integerRow = a.variableRow = -1;
  std::snprintf(a.prefix, sizeof a.prefix, "%d", p->nextConstNumber);
  if (RunNotebookDialog(838, &a) != 1) return;
  bool changed = false;
  auto take = [&](int32_t row, int32_t which, char* field, size_t size) {
    if (row < 0 || row >= static_cast<int32_t>(choices[which].size())) return;
    if (choices[which][row] == field) return;
    CopyField(field, size, choices[which][row].c_str());
    changed = true;
  };
  take(a.realRow, 0, p->realConstName, sizeof p->realConstName);
  take(a.integerRow, 1, p->intConstName, sizeof p->intConstName);
  take(a.variableRow, 2, p->otherConstName, sizeof p->otherConstName);
  char* end = nullptr;
  const long next = std::strtol(a.prefix, &end, 10);
  if (end != a.prefix && *end == 0 && next >= 0 && next <= 999999999 && next != p->nextConstNumber) {
    p->nextConstNumber = static_cast<int32_t>(next);
    changed = true;
  }
  if (changed) Changed();
}

// Graph > New Graph Preferences…: the colour of new axes, grids and tags, and whether new axes
// cross at zero when zero is in range. "Other…" in the colour pop-up asks the colour wheel.
void DoNewGraphPrefs() {
  Prefs* p = WorkingPrefs();
  if (!p) return;
  NewGraphPrefsAnswers a{};
  oColor colour = p->colour;
  a.colour = static_cast<int32_t>(oPackColor(&colour, kConfPacked) & 0xFFFFFF);
  a.axes = p->axesThroughZero ? 1 : 0;
  int32_t status = 0;
  for (;;) {
    status = RunNotebookDialog(834, &a);
    if (status != 9) break;
    const char* prompt = oGetString(308);
    if (oColorWheelDialog(prompt ? prompt : "", &colour))
      a.colour = static_cast<int32_t>(oPackColor(&colour, kConfPacked) & 0xFFFFFF);
    else
      a.colour = static_cast<int32_t>(oPackColor(&p->colour, kConfPacked) & 0xFFFFFF);
  }
  if (status != 1) return;
  if (a.colour >= 0) oUnpackColor(&colour, static_cast<uint32_t>(a.colour) & 0xFFFFFF, kConfPacked);
  colour.alpha = 255;
  p->colour = colour;
  p->axesThroughZero = a.axes ? 1 : 0;
  Changed();
}

// Graph > Graph Saving…: whether the computed points of plots are kept in the notebook's file
// and in copied text.
void DoGraphSavingPrefs() {
  Prefs* p = WorkingPrefs();
  if (!p) return;
  GrSavPrefsAnswers a{};
  a.saving = p->graphSaving & 3;
  if (RunNotebookDialog(835, &a) != 1) return;
  if (a.saving < 0 || a.saving > 3 || a.saving == p->graphSaving) return;
  p->graphSaving = static_cast<uint8_t>(a.saving);
  Changed();
}

// Graph > Graph Settings…: how pictures of graphs are made, what is saved of them, and where new
// axes cross.
void DoGraphDialog() {
  Prefs* p = WorkingPrefs();
  if (!p) return;
  GraphPrefsAnswers a{};
  a.checks[0] = p->graphPictScreenRes ? 1 : 0;
  a.checks[1] = p->graphPictSwitch ? 1 : 0;
  a.checks[2] = p->postScriptInPict ? 1 : 0;
  a.checks[3] = (p->graphSaving & 1) ? 1 : 0;
  a.checks[4] = (p->graphSaving & 2) ? 1 : 0;
  a.checks[5] = p->axesThroughZero ? 1 : 0;
  if (RunNotebookDialog(836, &a) != 1) return;
  p->graphPictScreenRes = a.checks[0] ? 1 : 0;
  p->graphPictSwitch = a.checks[1] ? 1 : 0;
  p->postScriptInPict = a.checks[2] ? 1 : 0;
  p->graphSaving = static_cast<uint8_t>((a.checks[3] ? 1 : 0) | (a.checks[4] ? 2 : 0));
  p->axesThroughZero = a.checks[5] ? 1 : 0;
  Changed();
}

}  // namespace

void RegisterPrefDialogCommands() {
  RegisterPlainCommand("DoPrintPrefsDialog", DoPrintPrefsDialog);
  RegisterPlainCommand("DoCommentsDialog", DoCommentsDialog);
  RegisterPlainCommand("DoShowSteps", DoShowSteps);
  RegisterPlainCommand("DoArbConDlg", DoArbConDlg);
  RegisterPlainCommand("DoNewGraphPrefs", DoNewGraphPrefs);
  RegisterPlainCommand("DoGraphSavingPrefs", DoGraphSavingPrefs);
  RegisterPlainCommand("DoGraphDialog", DoGraphDialog);
}
