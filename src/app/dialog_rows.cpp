// The table of dialogs the runner executes: the messages, the questions commands ask, the About
// box, the starter-notebook chooser and its story page, and the pages of the guided examples.
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "algebra/taylor.h"
#include "algebra/transform.h"
#include "app/dialog_row_steps.h"
#include "app/dialog_runner.h"
#include "app/starter_download.h"
#include "core/messages.h"
#include "commands/name_dialogs.h"
#include "commands/var_list_box.h"
#include "expr/variables.h"
#include "commands/engine_commands.h"
#include "commands/info_commands.h"
#include "notebook/manip_steps.h"

Obj**& TaylorDialogVariable() {
  static Obj** variable = nullptr;
  return variable;
}

std::string& oAlertText() {
  static std::string text;
  return text;
}

namespace {

using namespace dialog_rows;

constexpr int16_t kClassMenu = 196;
constexpr int16_t kMsgVersionLine = 637;

// "Version 3.0.0, update 1": the version as the About box and the starter chooser show it.
std::string VersionLine() {
  // Copied first: the version's own lookup reuses the buffer messages come back in.
  const char* text = oGetString(kMsgVersionLine);
  const std::string format = text ? text : "%s";
  const std::string version = oVersionInWords();
  char line[256];
  std::snprintf(line, sizeof line, format.c_str(), version.c_str());
  return line;
}

void drawError(oDlgWidget* w, int32_t) {
  oZone z = w->portZone;
  mErrorDialogAuxDraw(w, &z);
}
void drawConfirmName(oDlgWidget* w, int32_t) { ConfirmNameDrawShortName(w); }
// Candidate i of the choice dialog's page, drawn as the dialog's expression.
void drawTransAmbig(oDlgWidget* w, int32_t i) {
  if (Obj** candidate = TransAmbigCandidate(i)) {
    DialogWidgetObj = candidate;
    DrawDialogWidgetObj(w);
  }
}

// A dialog's row: its id and resource name, its OK and Cancel items (-1: none), what set-up does
// and the status each ending item gives.
oDialogRow Row(int16_t id, const char* name, int16_t ok, int16_t cancel, std::vector<oSetupStep> setup,
               std::vector<std::pair<int16_t, int32_t>> hits) {
  oDialogRow r;
  r.id = id;
  r.name = name;
  r.ok = ok;
  r.cancel = cancel;
  r.setup = std::move(setup);
  r.hits = std::move(hits);
  return r;
}

oDialogRow Declare(int16_t id, const char* name, int16_t widget, int16_t popup,
                   void (*init)(const std::array<int32_t, 3>& meanings), int16_t cancel,
                   std::vector<std::pair<int16_t, int32_t>> hits) {
  oDialogRow r =
      Row(id, name, id == 813 ? 1 : -1, cancel,
          {Widget(widget, offsetof(DeclareNormalAnswers, widget)),
           Popup(popup, kClassMenu, offsetof(DeclareNormalAnswers, cls), offsetof(DeclareNormalAnswers, clsPopup))},
          std::move(hits));
  if (init)
    r.setup.push_back(InitFromRecord([init](void* record) { init(static_cast<DeclareNormalAnswers*>(record)->meanings); }));
  return r;
}

oDialogRow Alert(int16_t id, const char* name) {
  return Row(id, name, 1, -1,
             {Widget(4, offsetof(WidgetAnswers, widget), drawError), Init([] { oSetDText(2, oAlertText().c_str()); })},
             {{1, 1}});
}

// The Taylor dialog's lists: the variables with the expansion variable selected (item 4), and
// the same variables as possible points with none selected (item 8).
oListBox* InitTaylorVarList(int32_t item) {
  NewVarListBox(item, TaylorDialogVariable(), nullptr);
  return oListBoxOnItem(item);
}
oListBox* InitTaylorEvalVarList(int32_t item) {
  NewVarListBox(item, nullptr, nullptr);
  return oListBoxOnItem(item);
}
// The order of item 10 brought into 1..99; item 12 shows the number of terms it gives.
void TaylorMaxTCheck() {
  const char* text = oGetDText(10);
  char* end = nullptr;
  long long order = std::strtoll(text, &end, 10);
  if (end == text || order < kTaylorMinOrder) order = kTaylorMinOrder;
  if (order > kTaylorMaxOrder) order = kTaylorMaxOrder;
  oSetDText(12, std::to_string(order + 1).c_str());
}

// Dialog 830 from the facts of the part described: the items' texts are templates.
void InitGetInfoDialog() {
  const GetInfoFacts& f = CurrentInfoFacts();
  oEnableDItem(2, f.disableMore ? 0 : 1);
  const std::string subs = oGetDText(6), props = oGetDText(7), cls = oGetDText(5),
                    kind = oGetDText(4);
  oSetDText(6, f.subExpressions != 0 ? oFillDialogFormat(subs, {{nullptr, f.subExpressions}}).c_str()
                                     : "");
  std::string held;
  if (f.statements >= 0)
    held = oFillDialogFormat(props, {{nullptr, f.statements}, {f.statements == 1 ? "" : "s", 0}});
  else if (f.rows != 0 || f.cols != 0)
    held = oFillDialogFormat(oGetString(598), {{nullptr, static_cast<int16_t>(f.rows)},
                                               {nullptr, static_cast<int16_t>(f.cols)}});
  oSetDText(7, held.c_str());
  oSetDText(5, f.classTitle.empty() ? "" : oFillDialogFormat(cls, {{f.classTitle.c_str(), 0}}).c_str());
  oSetDText(4, oFillDialogFormat(kind, {{f.kindText.c_str(), 0}}).c_str());
}
// Row n of a More dialog drawn as the dialog's expression; the shared expression is put back.
void DrawInfoRow(oDlgWidget* w, Obj** row) {
  if (!row) return;
  Obj** saved = DialogWidgetObj;
  DialogWidgetObj = row;
  DrawDialogWidgetObj(w);
  DialogWidgetObj = saved;
}
void DrawMoreVarInfoW(oDlgWidget* w, int32_t row) { DrawInfoRow(w, MoreInfoRow(row)); }
void DrawMoreContigW(oDlgWidget* w, int32_t row) { DrawInfoRow(w, MoreContigRow(row)); }

// A More dialog of clickable expression rows: widget k (from 1) on items[k - 1], its slot in the
// record's widget array at offset; OK ends it with 1, a click in row k with k + 1.
oDialogRow MoreInfoRows(int16_t id, const char* name, std::vector<int16_t> items, size_t offset,
                        void (*draw)(oDlgWidget*, int32_t), bool (*accept)(int32_t),
                        void (*init)()) {
  oDialogRow r = Row(id, name, 1, -1, {}, {{1, 1}});
  for (size_t k = 0; k < items.size(); ++k)
    r.setup.push_back(Widget(items[k], static_cast<int32_t>(offset + sizeof(oDlgWidget*) * k), draw,
                             static_cast<int32_t>(k + 1), accept));
  r.setup.push_back(Init(init));
  return r;
}

oListBox* starterList(int32_t item, int32_t column) {
  auto& h = StarterDialogHooks().InitStarterListBox;
  return h ? h(item, column) : oNewListBox(item, 0, -1, 16, nullptr);
}

std::vector<oDialogRow> makeRows() {
  std::vector<oDialogRow> rows;
  // The question naming the notebook takes the place of the general one: it is asked once.
  rows.push_back(Row(802, "DomSaveChangesDialog", 1, 2, {Init([] {
                       if (oAlertText().empty()) return;
                       oSetDText(4, oAlertText().c_str());
                       oSetDText(5, "");
                     })},
                     {{1, 1}, {2, 0}, {3, 2}}));
  rows.push_back(Alert(803, "DomErrorDialog"));
  rows.push_back(Alert(804, "DomInfoDialog"));
  // The offer of a recovery copy: Open (item 1) or Discard (item 2). No Cancel item, so
  // Escape never discards unsaved work.
  rows.push_back(
      Row(806, "DomRecoverDialog", 1, -1, {Init([] { oSetDText(3, oAlertText().c_str()); })}, {{1, 1}, {2, 2}}));
  // Files of a web page about to be replaced: Replace (item 1) or Cancel (item 2).
  rows.push_back(
      Row(846, "DomReplaceFilesDialog", 1, 2, {Init([] { oSetDText(3, oAlertText().c_str()); })}, {{1, 1}, {2, 2}}));
  // A save over a file another program changed: Replace (1), Cancel (2) or Save As (3).
  rows.push_back(Row(1031, "DomChangedOnDiskDialog", 2, 2, {Init([] { oSetDText(4, oAlertText().c_str()); })},
                     {{1, 1}, {2, 2}, {3, 3}}));
  // A notebook another copy of the program has open: Open (1) or Cancel (2).
  rows.push_back(
      Row(1032, "DomAlreadyOpenDialog", 1, 2, {Init([] { oSetDText(3, oAlertText().c_str()); })}, {{1, 1}, {2, 2}}));
  rows.push_back(Declare(813, "DoDeclareNormalDialog", 3, 4, nullptr, 2, {{1, 2}, {2, 3}}));
  rows.push_back(Declare(814, "DoDeclareSpecialDialog", 4, 5, InitDeclareSpecial, 2, {{1, 1}, {2, 3}, {3, 2}}));
  rows.push_back(
      Declare(815, "DoDeclareSpecial2Dialog", 5, 6, InitDeclareSpecial2, 3, {{1, 1}, {2, 5}, {3, 3}, {4, 2}}));
  rows.push_back(
      Declare(816, "DoDeclareSpecial3Dialog", 6, 7, InitDeclareSpecial3, 4, {{1, 1}, {2, 5}, {3, 6}, {4, 3}, {5, 2}}));
  rows.push_back(
      Row(817, "DoConfirmPredefNameDialog", 1, 2,
          {Widget(5, offsetof(ConfirmPredefNameAnswers, widget), drawConfirmName), Init(InitConfirmPredefNameDialog)},
          {{1, 1}, {5, 1}, {2, 0}, {3, 2}}));
  rows.push_back(Row(818, "DoChoosePredefNameDialog", 1, 2,
                     {Text(6, offsetof(ChoosePredefNameAnswers, name)), Init(InitChoosePredefNameDialog)},
                     {{1, 1}, {2, 0}}));
  // OK is Expand: Return does what the default button says.
  rows.push_back(Row(819, "DoBigExpandDialog", 1, 2,
                     {Widget(4, offsetof(BigExpandAnswers, widget)), Check(6, offsetof(BigExpandAnswers, dontAsk)),
                      Init(InitBigExpandDialog)},
                     {{1, 1}, {2, 0}, {3, 2}}));
  {
    oDialogRow r = Row(820, "DoTransformAmbiguityDialog", -1, 4,
                       {Widget(3, offsetof(TransformAmbiguityAnswers, widgets))}, {{4, 0}, {9, 5}, {10, 6}});
    const int16_t items[] = {5, 6, 7, 8};
    for (int32_t i = 0; i < 4; ++i)
      r.setup.push_back(Widget(items[i],
                               static_cast<int32_t>(offsetof(TransformAmbiguityAnswers, widgets) +
                                                    sizeof(oDlgWidget*) * static_cast<size_t>(i + 1)),
                               drawTransAmbig, i, TransAmbigClickable));
    r.setup.push_back(Init(InitTransAmbigDialog));
    rows.push_back(r);
  }
  {
    oDialogRow r = Row(821, "DoTransformAmbigShortDialog", -1, 4,
                       {Widget(3, offsetof(TransformAmbigShortAnswers, widgets))}, {{4, 0}});
    for (int32_t i = 0; i < 2; ++i)
      r.setup.push_back(Widget(static_cast<int16_t>(5 + i),
                               static_cast<int32_t>(offsetof(TransformAmbigShortAnswers, widgets) +
                                                    sizeof(oDlgWidget*) * static_cast<size_t>(i + 1)),
                               drawTransAmbig, i, TransAmbigClickable));
    rows.push_back(r);
  }
  {
    oSetupStep radio = Step(oSetupKind::Radio, 6);
    radio.last = 7;
    radio.value = offsetof(TaylorAnswers, radio);
    oDialogRow r = Row(822, "DoTaylorDialog", 13, 14,
                       {Widget(2, offsetof(TaylorAnswers, widget)),
                        List(4, offsetof(TaylorAnswers, varRow), offsetof(TaylorAnswers, varList),
                             [](int32_t item, void*) { return InitTaylorVarList(item); }),
                        radio,
                        List(8, offsetof(TaylorAnswers, pointRow), offsetof(TaylorAnswers, pointList),
                             [](int32_t item, void*) { return InitTaylorEvalVarList(item); }),
                        Text(10, offsetof(TaylorAnswers, terms)), Step(oSetupKind::Disable, 7), Init(TaylorMaxTCheck)},
                       {{13, 1}, {14, 0}});
    r.actions = {{10, [](int32_t) { TaylorMaxTCheck(); }}};
    // Choosing a point turns "The Value Chosen Below" on.
    r.listClicked = [](int32_t item) {
      if (item == 8) oSetRadio(6, 7, 1);
    };
    rows.push_back(r);
  }
  rows.push_back(Row(828, "DoAckDialog", 1, -1, {}, {{1, 1}}));
  rows.push_back(Row(830, "DoGetInfoDialog", 1, -1,
                     {Widget(3, offsetof(GetInfoAnswers, widget)), Init(InitGetInfoDialog)}, {{1, 1}, {2, 2}}));
  rows.push_back(MoreInfoRows(831, "DoMoreVarInfoDialog", {3, 5, 7, 8, 10, 12}, offsetof(MoreVarInfoAnswers, widgets),
                              DrawMoreVarInfoW, MoreInfoClickable, InitMoreVarInfo));
  rows.push_back(Row(832, "DoMorePdefInfoDialog", 1, -1,
                     {Widget(2, offsetof(MorePdefInfoAnswers, widget), nullptr, 1, MorePdefClickable), Init([] {
                        InitMorePdefInfo();
                        DialogWidgetObj = MoreInfoRow(1);
                      })},
                     {{1, 1}}));
  rows.push_back(MoreInfoRows(833, "DoMoreContigInfoDialog", {3, 4, 5, 6, 7, 8, 9},
                              offsetof(MoreContigInfoAnswers, widgets), DrawMoreContigW, MoreContigClickable,
                              InitMoreContigDialog));
  rows.push_back(
      Row(1047, "DoAboutDialog", 6, -1, {Init([] { oSetDText(3, VersionLine().c_str()); })}, {{6, 1}, {5, 2}}));
  {
    oDialogRow r = Row(1048, "DoStarterNotebookDialog", 5, 6,
                       {List(20, offsetof(StarterNotebookAnswers, row0), offsetof(StarterNotebookAnswers, list0),
                             [](int32_t item, void*) { return starterList(item, 0); }),
                        List(21, offsetof(StarterNotebookAnswers, row1), offsetof(StarterNotebookAnswers, list1),
                             [](int32_t item, void*) { return starterList(item, 1); }),
                        List(22, offsetof(StarterNotebookAnswers, row2), offsetof(StarterNotebookAnswers, list2),
                             [](int32_t item, void*) { return starterList(item, 2); }),
                        Init([] {
                          if (StarterDialogHooks().InitStarterDlg) StarterDialogHooks().InitStarterDlg();
                        }),
                        Init([] { oSetDText(18, VersionLine().c_str()); })},
                       {{5, 1}, {6, 0}, {7, 4}});
    r.listClicked = [](int32_t item) {
      if (StarterDialogHooks().ClickStarterListBox) StarterDialogHooks().ClickStarterListBox(item, item - 20);
    };
    rows.push_back(r);
  }
  {
    // The starter-library download: Download starts a transfer that goes on in idle turns;
    // Close (or Escape, Ctrl+period) ends the dialog and abandons a transfer.
    oDialogRow r = Row(kDownloadDialog, "DoDownloadStarters", 4, 5,
                       {Widget(2, -1, DrawStarterBar), Init(InitDownloadDialog)}, {{5, 0}});
    r.actions = {{4, [](int32_t) { StartStarterDownload(); }}};
    r.idle = IdleStarterDownload;
    rows.push_back(r);
  }
  {
    oDialogRow r = Row(1049, "DoTellKZStoryDialog", 16, -1, {}, {{16, 1}});
    r.actions = {{17, [](int32_t) { oSurfTopic("download"); }}};
    rows.push_back(r);
  }
#define QUANTORA_PAGE_ROW(pname, pid, pok, pcancel, pwidget)                        \
  {                                                                                 \
    oDialogRow r = Row(pid, "Do" #pname "Dialog", pok, pcancel, {}, {{pok, 1}});    \
    if (pwidget) r.setup = {Widget(pwidget, offsetof(PageAnswers, widget))};        \
    if (pcancel > 0) r.hits.push_back({pcancel, 0});                                \
    rows.push_back(r);                                                              \
  }
  QUANTORA_DIALOG_PAGES(QUANTORA_PAGE_ROW)
#undef QUANTORA_PAGE_ROW
  AddCommandDialogRows(rows);
  for (oDialogRow& r : rows) {
    if (r.id == 1000) r.actions = {{2, [](int32_t) { oSurfTopic("userslib"); }}};
    if (r.id == 1012)
      r.actions = {{9, [](int32_t) { oSurfTopic("download"); }},
                   {20, [](int32_t) { oSurfTopic("download"); }}};
  }
  return rows;
}

}  // namespace

const std::vector<oDialogRow>& oDialogRows() {
  static const std::vector<oDialogRow> rows = makeRows();
  return rows;
}
