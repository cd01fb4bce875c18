// The notebook-level preference commands, Clarify, new page breaks, the notebook information,
// the numbering of matrix entries and the item logic of the preference dialogs.
#include "commands/pref_commands.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "algebra/knowledge.h"
#include "core/effects.h"
#include "core/errors.h"
#include "core/messages.h"
#include "core/resources.h"
#include "core/special_reals.h"
#include "expr/leaves.h"
#include "expr/range_loop.h"
#include "expr/theories.h"
#include "expr/tree_ops.h"
#include "notebook/command_registry.h"
#include "notebook/dialog_seams.h"
#include "notebook/file_head.h"
#include "notebook/file_view.h"
#include "notebook/hilite.h"
#include "notebook/key_edit.h"
#include "notebook/nb_prefs.h"
#include "notebook/notebook.h"
#include "notebook/notebook_hooks.h"
#include "notebook/selection.h"
#include "notebook/session.h"
#include "notebook/shown_notebook.h"
#include "notebook/undo.h"
#include "platform/dialog_engine.h"
#include "platform/dialog_items.h"
#include "platform/dialog_templates.h"
#include "platform/fonts.h"
#include "platform/list_box.h"
#include "typeset/display.h"
#include "typeset/invalidate.h"
#include "typeset/prefs.h"

// Changes the active notebook's preferences, either straight from a command's code or through a
// numbered dialog, and then has the notebook resized, redisplayed or marked as changed. A dialog
// command copies the preferences into an answers record, runs the dialog through a replaceable
// hook, and copies the answers back only after the answer 1 and its own checks. The item routines
// further down run while such a dialog is up and address its items by number. They share the
// current ruler unit and the name lists, so those have to be set before their dialog is shown.
oDialogSeams& DialogSeams() {
  static oDialogSeams seams;
  return seams;
}

// Callers take the answer 1 as OK and any other as cancel. The error call has to leave the
// function when no hook is installed, because the next line calls the hook without a further test.
int32_t RunNotebookDialog(int16_t id, void* record) {
  if (!DialogSeams().RunDialog) oError(kErrUnimplemented);
  return DialogSeams().RunDialog(id, record);
}

// This overload has a hook of its own, so installing RunDialog alone does not serve the callers
// that pass shown.
int32_t RunNotebookDialog(int16_t id, void* record, Obj** shown) {
  if (!DialogSeams().RunDialogShowing) oError(kErrUnimplemented);
  return DialogSeams().RunDialogShowing(id, record, shown);
}

namespace {

// A whole number of 32 bits written alone in text (spaces around it allowed); false for
// anything else, "12abc" and "" included.
bool WholeNumber(const char* text, int32_t* out) {
  while (*text == ' ') ++text;
  const char* end = text + std::strlen(text);
  while (end > text && end[-1] == ' ') --end;
  // from_chars accepts a minus sign but no plus, so a leading plus is stepped over by hand.
  if (text < end && *text == '+') ++text;
  int32_t v = 0;
  const auto r = std::from_chars(text, end, v);
  // The pointer test refuses "12abc", where reading stops at the a, and the error test refuses a
  // number too large for 32 bits, such as 3000000000.
  if (r.ec != std::errc() || r.ptr != end || text == end) return false;
  *out = v;
  return true;
}

// The label of item of dialog id, without its colon (the field a message names).
std::string ItemLabel(int16_t id, int32_t item) {
  oDialogTemplate t;
  // A template that cannot be loaded costs only the field's name: the error is dropped and the
  // message goes out with an empty label.
  if (oCatchError([&] { oLoadDialogTemplate(oAppResources(), id, t); }) != 0) {
    oDropError();
    return {};
  }
  // Dialog items count from 1 and the vector from 0, hence the range test here and the subtraction
  // below.
  if (item < 1 || item > static_cast<int32_t>(t.items.size())) return {};
  std::string s = t.items[static_cast<size_t>(item - 1)].text;
  while (!s.empty() && (s.back() == ':' || s.back() == ' ')) s.pop_back();
  return s;
}

// Shows message code as an error alert, "^0" replaced by name.
void ShowFieldMessage(int16_t code, const std::string& name) {
  std::string text = oErrorString(code);
  // Only the first "^0" is replaced; a message without one is shown as it stands.
  if (size_t at = text.find("^0"); at != std::string::npos) text.replace(at, 2, name);
  oBeep(10);
  // The alert is an optional hook, and with none installed the beep is the whole message.
  if (oEffects().alert) oEffects().alert(kErrorDialogId, code, text.c_str());
}

void RefreshAfterDigits(Notebook& nb, oPane* view) {
  DeSizeNotebook(&nb);
  DeSizeObj(nb.mainTheory);
  ChangeNotebook(nb);
  ScrollToCurrentSel(nb, view);
  ActualizePrefs(nb);
}

// ---- the arbitrary-names lists (838) ----
std::vector<std::string> gArbitraryNames[3];
// The names on show are kept here because the list box calls DrawShownName later with nothing but
// the box and a row.
std::vector<std::string> gShownNames[3];

void DrawShownName(oListBox* box, int32_t row) {
  // Items 3, 4 and 5 show lists 0, 1 and 2; a box on another item, or a row past the end, draws
  // nothing.
  const int32_t which = box->item - 3;
  if (which < 0 || which > 2 || row < 0 || row >= static_cast<int32_t>(gShownNames[which].size())) return;
  const oZone& z = box->portZone;
  // The text sits a quarter of the row's height above its bottom: a row from 0 to 16 gives (3 * 16
  // + 0) / 4 = 12.
  box->drawString(gShownNames[which][static_cast<size_t>(row)].c_str(), oGetDefaultFont('d'), z.left + 3,
                  (3 * z.bottom + z.top) / 4);
}

oListBox* NameList(int32_t item, int32_t which) {
  // The names are moved out, so the source list has to be filled again before each showing. The
  // clear that follows is needed because a moved-from vector has no promised content.
  gShownNames[which] = std::move(gArbitraryNames[which]);
  gArbitraryNames[which].clear();
  return oNewListBox(item, static_cast<int32_t>(gShownNames[which].size()), -1, 16, DrawShownName);
}

// ---- the comment ruler's unit (837) ----
int32_t gRulerUnit = 0;
// Indexed by unit number. An inch of 72 points makes 72 / 2.54 = 28.3465 points to the centimetre
// and 12 to the pica.
constexpr double kPointsPerUnit[4] = {72.0, 28.3465, 1.0, 12.0};

// Scales by the power of ten at or below x: 0.00316 has scale 0.001, rounds 3.16 to 3 and gives
// 0.003. Zero, negative numbers and NaN have no usable logarithm and come back unchanged.
double RoundToOneDigit(double x) {
  if (!(x > 0)) return x;
  const double scale = std::pow(10.0, std::floor(std::log10(x)));
  return std::round(x / scale) * scale;
}

void EnableOKFor(double tolerance) {
  // Item 1 is the OK button. NaN fails both comparisons, so an unreadable tolerance disables it
  // too.
  oEnableDItem(1, tolerance > oROUNDOFFERROR && tolerance < 0.5 ? 1 : 0);
}

}  // namespace

// The index is not checked and must be 0 to 2. The reference lets the caller fill the list in
// place before the dialog builds its boxes.
std::vector<std::string>& ArbitraryNameList(int32_t which) { return gArbitraryNames[which]; }

// ---- preference commands ----

void DoSetPrecision(CommandContext& ctx) {
  if (!ctx.notebook) return;
  ctx.prefs().displayedDigits = ctx.code();
  RefreshAfterDigits(ctx.nb(), ctx.view);
}

void DoShowIcons(CommandContext& ctx) {
  if (!ctx.notebook) return;
  ctx.prefs().iconMode = ctx.code();
  PrefsChanged(ctx.nb(), ctx.view);
  DeSizeNotebook(&ctx.nb());
}

void SetActivePalette(CommandContext& ctx) {
  const int32_t n = ctx.code();
  if (!ctx.notebook || n < 1 || n > 4) return;
  Prefs* p = &ctx.prefs();
  // With palette 3 shown, code 3 stores 0 and hides it, while code 2 switches to 2.
  p->palette = p->palette == n ? 0 : n;
  // The current palette is kept outside the notebook as well, so both values have to change
  // together.
  CurrentPalette() = p->palette;
  PrefsChanged(ctx.nb(), ctx.view);
}

void FlipRulerMode(CommandContext& ctx) {
  if (!ctx.notebook) return;
  Notebook& nb = ctx.nb();
  nb.prefs.rulerMode = nb.prefs.rulerMode ? 0 : 1;
  DeSizeNotebook(&nb);
  ChangeNotebook(nb);
  ScrollToCurrentSel(nb, ctx.view);
  ActualizePrefs(nb);
}

void DoEnterKeyPrefs(CommandContext& ctx) {
  if (!ctx.notebook) return;
  Prefs* p = &ctx.prefs();
  EnterKeyPrefsAnswers a{};
  // The four key commands are stored in the order Return, Enter, Shift-Return, Shift-Enter; the
  // copy back after the dialog must use the same indexes.
  a.returnKey = p->keyCommands[0];
  a.enterKey = p->keyCommands[1];
  a.shiftReturnKey = p->keyCommands[2];
  a.shiftEnterKey = p->keyCommands[3];
  a.flags = p->enterKeyFlags & 1;
  if (RunNotebookDialog(842, &a) != 1) return;
  p->keyCommands[0] = a.returnKey;
  p->keyCommands[1] = a.enterKey;
  p->keyCommands[2] = a.shiftReturnKey;
  p->keyCommands[3] = a.shiftEnterKey;
  p->enterKeyFlags = a.flags ? 1 : 0;
  PrefsChanged(ctx.nb(), ctx.view);
}

void DoNumIntPrefs(CommandContext& ctx) {
  if (!ctx.notebook) return;
  Prefs* p = &ctx.prefs();
  NumIntPrefsAnswers a{};
  // The tolerances travel as text and are read back even when untouched, so the six significant
  // digits of %g are what survives an OK.
  for (int32_t i = 0; i < 3; ++i) std::snprintf(a.tolerances[i], sizeof a.tolerances[i], "%g", p->numIntTolerances[i]);
  a.minimum = p->numIntMinLevels;
  a.maximum = p->numIntLevels;
  if (RunNotebookDialog(841, &a) != 1) return;
  // OK is enabled only while the tolerance edited last is usable; the others are checked here.
  double tolerances[3];
  for (int32_t i = 0; i < 3; ++i) {
    tolerances[i] = StringToReal(a.tolerances[i]);
    // The negated test also refuses NaN. Since all three values are collected first, one unusable
    // tolerance leaves every preference as it was.
    if (!(tolerances[i] >= oROUNDOFFERROR && tolerances[i] <= 0.5)) return;
  }
  for (int32_t i = 0; i < 3; ++i) p->numIntTolerances[i] = tolerances[i];
  p->numIntLevels = a.maximum;
  // The fewest levels may not exceed the most: a minimum of 8 with a maximum of 5 is stored as 5
  // and 5.
  p->numIntMinLevels = std::min(a.minimum, a.maximum);
  PrefsChanged(ctx.nb(), ctx.view);
}

void DoNotebookFontPrefs(CommandContext& ctx) {
  if (!ctx.notebook) return;
  Notebook& nb = ctx.nb();
  Prefs* p = &nb.prefs;
  HiliteSel(nb, ctx.view, 0);
  // The destructor puts the highlight back on every way out, a cancel or an error raised by the
  // dialog included.
  struct BackOn {
    CommandContext& ctx;
    ~BackOn() { HiliteSel(ctx.nb(), ctx.view, 1); }
  } backOn{ctx};
  ExprFontAnswers a{};
  // A row of -1 means that no family has been picked; if it is still negative after OK, the stored
  // family stays.
  a.familyRow = -1;
  a.family = p->fontFamily;
  std::snprintf(a.mainSize, sizeof a.mainSize, "%d", p->fontSizes[0]);
  std::snprintf(a.smallSize, sizeof a.smallSize, "%d", p->fontSizes[1]);
  std::snprintf(a.tinySize, sizeof a.tinySize, "%d", p->fontSizes[2]);
  a.italicNames = p->italicNames;
  int32_t sizes[3] = {};
  for (;;) {
    if (RunNotebookDialog(829, &a) != 1) return;
    // A size that is not a whole number from 1 to 127 is named, and the dialog comes back with
    // what was typed; nothing changes until every size is one.
    const char* texts[3] = {a.mainSize, a.smallSize, a.tinySize};
    int32_t bad = -1;
    for (int32_t i = 0; i < 3 && bad < 0; ++i)
      if (!WholeNumber(texts[i], &sizes[i]) || sizes[i] < 1 || sizes[i] > 127) bad = i;
    if (bad < 0) break;
    // Labels stand on the items just before their fields, so bad values 0, 1 and 2 name items 6, 8
    // and 10 for the sizes in 7, 9 and 11.
    ShowFieldMessage(kErrFontSizeField, ItemLabel(829, 6 + 2 * bad));
  }
  for (int32_t i = 0; i < 3; ++i) p->fontSizes[i] = sizes[i];
  p->italicNames = a.italicNames ? 1 : 0;
  if (a.familyRow >= 0) {
    char family[256];
    oGetFamily(a.familyRow, family);
    // Family names longer than the record's field are cut, as the file reader cuts them.
    if (family[0]) {
      // One byte of the field is held back for the closing zero written two lines below.
      const size_t n = std::min(std::strlen(family), sizeof p->fontFamily - 1);
      std::memcpy(p->fontFamily, family, n);
      p->fontFamily[n] = 0;
    }
  }
  // The fonts are worked out from the sizes and family just stored, so this call has to follow
  // those assignments.
  PrecalcFonts(p, 0);
  TakeNotebookPrefs(nb);
  DeSizeNotebook(&nb);
  ScrollToCurrentSel(nb, ctx.view);
  NBMAYBE(DeDrawAllGraphs);
  PrefsChanged(nb, ctx.view);
}

oListBox* InitExprFontListBox(int32_t item, void* record) {
  auto* a = static_cast<ExprFontAnswers*>(record);
  oListBox* box = oListFamilies(item, a ? a->family : nullptr);
  // A row already in the record wins over the family name, so a choice survives when the dialog
  // returns after a refused size. A row outside the list is ignored.
  if (a && a->familyRow >= 0 && a->familyRow < box->cellCount) box->setValue(a->familyRow);
  if (a) a->familyList = box;
  return box;
}

// Each size limits the next smaller one: changing the main size sets both others, changing the
// small size sets the tiny one, and changing the tiny size only caps it.
void AdjustExprFontSizeProgression(int32_t item) {
  auto field = [](int32_t n) {
    const int32_t v = oGetDNum(n);
    // An empty or non-positive field counts as 6, so it still gives its neighbours a usable limit.
    return v < 1 ? 6 : v;
  };
  if (item == 7) {
    int32_t m = field(7);
    // Sizes up to 5 change nothing, so typing the 1 of 12 does not yet disturb the other fields.
    if (m <= 5) return;
    if (m > 127) {
      m = 127;
      oSetDNum(7, m);
    }
    // A main size of 12 gives a small size of 24 / 3 + 3 = 11 and, in the next line, a tiny size
    // of 48 / 9 + 4 = 9 in whole-number division. The minimum matters for small values: 6 would
    // otherwise give 7.
    oSetDNum(9, std::min(m, 2 * m / 3 + 3));
    oSetDNum(11, 4 * m / 9 + 4);
  } else if (item == 9) {
    int32_t s = field(9);
    if (s <= 5) return;
    s = std::min(s, field(7));
    oSetDNum(9, s);
    // A small size of 11 gives 22 / 3 + 2 = 9, the same tiny size that a main size of 12 leads to.
    oSetDNum(11, 2 * s / 3 + 2);
  } else if (item == 11) {
    int32_t t = field(11);
    if (t <= 5) return;
    oSetDNum(11, std::min(t, field(9)));
  }
}

void DoClarify(CommandContext& ctx) {
  if (!ctx.notebook) return;
  Notebook& nb = ctx.nb();
  NBMAYBE(DeQualifyAllGraphs);
  NBMAYBE(FlushPixCaches);
  if (ctx.view) ctx.view->invalidate(nullptr);
  HiliteSel(nb, ctx.view, 0);
  ForceReCompile();
  ScrollToCurrentSel(nb, ctx.view);
  HiliteSel(nb, ctx.view, 1);
  // Clarify changes no statement: inside a command made of steps the journal goes on.
  StartUndo();
}

Obj** NewPageBreak() { return NewObj('B', 0); }

void DoNewPageBreak(CommandContext& ctx) {
  if (!ctx.notebook) return;
  Notebook& nb = ctx.nb();
  Obj** first = nb.sel[0].obj;
  // The insertion place has to be read before ZeroTheSel empties the selection it comes from.
  Obj** after = first ? GetObjProp(first) : nullptr;
  ZeroTheSel(nb, ctx.view);
  Obj** page = NewPageBreak();
  InsertProp(page, after);
  DeSizeNDraw(page);
  // The old undo record is reset before the insertion is noted, so that Undo refers to this page
  // break.
  ResetUndo(nb);
  UndoSavePropIns(page);
  // The new page break is selected, as every New item selects what it inserts, so the next
  // command (Clear, Cut, a move) acts on it.
  Select(nb, page, kWhole);
  ScrollToCurrentSel(nb, ctx.view);
  ChangeNotebook(nb);
}

// ---- the notebook information ----

NotebookCounts cntm(Obj** mainTheory) {
  NotebookCounts c;
  if (!mainTheory) return c;
  TravObj(
      mainTheory,
      [](Obj** node, void* data) {
        auto* k = static_cast<NotebookCounts*>(data);
        ++k->objects;
        const uint8_t t = (*node)->type;
        // Statement types are the capital letters; a node of another type counts as an object
        // only.
        if (t < 'A' || t > 'Z') return;
        ++k->statements;
        if (t == oKind::Comment) ++k->comments;
        if (t == oKind::Rule) ++k->rules;
        if (IsTheory(node)) ++k->theories;
        if (t == oKind::Graph2D) ++k->graphs2D;
        if (t == oKind::Graph3D) ++k->graphs3D;
      },
      [](Obj**, void*) {}, &c);
  // Names are counted in a loop of their own because the traversal would also take in declarations
  // inside nested theories.
  for (int32_t i = FirstSubObj(mainTheory); i < (*mainTheory)->count; ++i)
    if (Obj** s = SubObj(mainTheory, i); s && (*s)->type == oKind::Declaration) ++c.names;
  return c;
}

std::string OldProgramVersionText(int32_t n) {
  if (n == 200) return "2.50";
  char text[16];
  // 301 becomes "3.0.1". Each remainder by 10 keeps a position to one digit, so digits above the
  // hundreds are not shown.
  std::snprintf(text, sizeof text, "%c.%c.%c", '0' + n / 100 % 10, '0' + n / 10 % 10, '0' + n % 10);
  return text;
}

std::string NotebookInfoFileName(const Notebook& nb) {
  // The cast gives null when the first view is not a file view, which then reads like an untitled
  // one.
  auto* view = nb.viewCount > 0 ? dynamic_cast<FileView*>(nb.views[0]) : nullptr;
  if (!view || view->untitled) return {};
  char name[256];
  oGetFriendlyFilename(name, sizeof name, view->file);
  return name;
}

std::string NotebookInfoHeader(const Notebook& nb) {
  if (!nb.headerString1 || !nb.headerString1[0]) return {};
  return std::string(nb.headerString1) + " <" + (nb.headerString2 ? nb.headerString2 : "") + ">";
}

void DoNotebookInfo(CommandContext& ctx) {
  if (!ctx.notebook) return;
  // The record only carries the notebook to the dialog; nothing is copied back, so the answer is
  // not looked at.
  GetNotebookInfoAnswers a{&ctx.nb()};
  RunNotebookDialog(849, &a);
}

// ---- the numbering of matrix entries ----

int32_t PrepInsertIJ() {
  // Directions 0..4 and their row and column factors.
  static constexpr int32_t kFactors[5][2] = {{1, 0}, {0, 1}, {1, 1}, {1, -1}, {-1, 1}};
  InsertIJAnswers a{};
  // Turns the stored factors back into a direction number, so that the dialog opens on the current
  // setting.
  for (int32_t d = 0; d < 5; ++d)
    if (kFactors[d][0] == InsertIJSettings().rowFactor && kFactors[d][1] == InsertIJSettings().colFactor)
      a.direction = d;
  a.depth = InsertIJSettings().nestDepth;
  std::snprintf(a.start, sizeof a.start, "%d", InsertIJSettings().startIndex);
  int32_t start = 0;
  for (;;) {
    if (RunNotebookDialog(812, &a) != 1) return 0;
    if (WholeNumber(a.start, &start)) break;
    ShowFieldMessage(kErrFirstIndexField, ItemLabel(812, 10));
  }
  // A direction outside 0 to 4 falls back to 0, which keeps the table access in range. Settings
  // are written only from here on, so a cancel leaves them all alone.
  const int32_t d = a.direction >= 0 && a.direction < 5 ? a.direction : 0;
  InsertIJSettings().startIndex = start;
  InsertIJSettings().nestDepth = a.depth;
  InsertIJSettings().rowFactor = kFactors[d][0];
  InsertIJSettings().colFactor = kFactors[d][1];
  return 1;
}

// ---- item logic of the preference dialogs that no command shows ----

void SetCommentRulerUnit(int32_t unit) { gRulerUnit = unit >= 0 && unit < 4 ? unit : 0; }

void RulerUnitChange(int32_t unit) {
  if (unit < 0 || unit > 3) return;
  double points = oGetDReal(3) * kPointsPerUnit[gRulerUnit];
  // The width is held between 20 and 2000 points whatever the unit, so a field reading 0 becomes
  // 20 points. One inch, 72 points, converts to 72 / 28.3465 = 2.54 centimetres.
  points = std::clamp(points, 20.0, 2000.0);
  double value = points / kPointsPerUnit[unit];
  const double step = FindInc(value / 1000);
  // Rounds the converted width to a step of about a thousandth of its size; a step that is not
  // positive would divide by zero, so rounding is then left out.
  if (step > 0) value = std::round(value / step) * step;
  oSetDReal(3, value);
  oSelectDText(3, 0, 32767);
  // The unit changes last because the conversion above still needs the old one.
  gRulerUnit = unit;
}

void NIEpsilonType(int32_t which) {
  if (which == 1) {
    // A first tolerance that is not a positive number has no square root to offer: the others
    // stay and OK waits for a usable one.
    const double e = oGetDReal(6);
    if (!(e > 0) || !std::isfinite(e)) {
      oEnableDItem(1, 0);
      return;
    }
    // A first tolerance of 1e-6 puts 0.001 in item 8. Item 10 is then worked out from that rounded
    // value: the root 0.0316 becomes 0.03.
    oSetDReal(8, RoundToOneDigit(std::sqrt(e)));
    oSetDReal(10, RoundToOneDigit(std::sqrt(oGetDReal(8))));
    EnableOKFor(e);
  } else if (which == 2) {
    const double e = oGetDReal(8);
    if (e > 0 && std::isfinite(e)) oSetDReal(10, RoundToOneDigit(std::sqrt(e)));
    // An unusable second tolerance leaves item 10 as it is, and this call then disables OK.
    EnableOKFor(e);
  } else {
    EnableOKFor(oGetDReal(10));
  }
}

void ngpPopup() {
  if (oGetPopup(5) < 0) oDialogStatus = 9;
}

// The list number has to be the item number less 3, because DrawShownName finds the names from the
// item alone.
oListBox* InitRealCmplxList(int32_t item) { return NameList(item, 0); }
oListBox* InitIntegerList(int32_t item) { return NameList(item, 1); }
oListBox* InitVariableList(int32_t item) { return NameList(item, 2); }

// ---- registration ----

namespace {
void Nothing() {}
}  // namespace

void InstallPrefCommands() {
  RegisterCommand("DoSetPrecision", DoSetPrecision);
  RegisterCommand("DoShowIcons", DoShowIcons);
  RegisterCommand("FlipRulerMode", FlipRulerMode);
  RegisterCommand("SetActivePalette", SetActivePalette);
  RegisterCommand("DoEnterKeyPrefs", DoEnterKeyPrefs);
  RegisterCommand("DoNotebookFontPrefs", DoNotebookFontPrefs);
  RegisterCommand("DoClarify", DoClarify);
  RegisterCommand("DoNewPageBreak", DoNewPageBreak);
  RegisterCommand("DoNotebookInfo", DoNotebookInfo);
  // PrepInsertIJ needs no context, so the wrapper drops it and passes the 0 or 1 back as the
  // command's result.
  RegisterCommand("PrepInsertIJ", [](CommandContext&) { return PrepInsertIJ(); });
  RegisterCommand("DoNumIntPrefs", DoNumIntPrefs);
  // Present so that the menus and palettes have something to call; they do nothing.
  RegisterPlainCommand("PrepNPrintPrefs", Nothing);
  RegisterPlainCommand("DoShowGreek", Nothing);
  RegisterPlainCommand("nsDoSaveAs", Nothing);
  RegisterPlainCommand("nsDoEdit", Nothing);
}
