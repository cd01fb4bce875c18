// The dialogs' start-up.
#include "app/dialog_start.h"

#include <cstdio>
#include <cstring>

#include "algebra/rule_hooks.h"
#include "app/dialog_runner.h"
#include "core/effects.h"
#include "expr/theory_hooks.h"
#include "expr/variables.h"
#include "commands/info_commands.h"
#include "notebook/dialog_seams.h"
#include "integrals/integral_table.h"
#include "notebook/manip_steps.h"
#include "notebook/notebook_hooks.h"
#include "commands/table_commands.h"
#include "commands/taylor_commands.h"
#include "platform/app_hooks.h"
#include "platform/fonts.h"
#include "typeset/display.h"
#include "typeset/display_metrics.h"
#include "typeset/font_table.h"
#include "typeset/size_draw.h"

namespace {

void drawCenteredInAnswer(const std::string& text) {
  oDlgWidget* w = oDrawingWidget();
  if (!w) return;
  const oFontID sys{mSystemID, static_cast<int16_t>(mSystemFontDSize), 0};
  const int32_t font = oGetFontIndex(&sys, sys.size);
  const oZone& z = w->portZone;
  const int32_t width = w->stringWidth(text.c_str(), font);
  w->drawString(text.c_str(), font, z.left + std::max(0, (z.right - z.left - width) / 2),
                (z.top + z.bottom) / 2 + mSystemFontDSize / 3);
}

int16_t runAlert(int16_t dialogId, int16_t, const char* text) {
  oAlertText() = text ? text : "";
  WidgetAnswers a{};
  int16_t hit = 0;
  const int32_t status = oRunDialog(dialogId, &a, &hit);
  // The caller reads the item hit; Ctrl-Q (status 0) is the Cancel item where there is one.
  if (status == 0 && (dialogId == 802 || dialogId == 846 || dialogId == 1031 || dialogId == 1032))
    return 2;
  return hit > 0 ? hit : 1;
}

}  // namespace

void InstallDialogSeams() {
  NotebookHooks().DoDeclareDialog = [](Obj** shown, int32_t nMeanings, int32_t proposedClass) {
    DialogWidgetObj = shown;
    DeclareNormalAnswers a{nullptr, proposedClass, nullptr};
    const int16_t id = static_cast<int16_t>(813 + std::max(0, std::min(nMeanings, 3)));
    const int32_t status = oRunDialog(id, &a);
    return oDeclareAnswer{status, a.cls};
  };
  oTheoryHooks& t = TheoryHooks();
  t.DoConfirmPredefNameDialog = [] {
    ConfirmPredefNameAnswers a{};
    return DoConfirmPredefNameDialog(&a);
  };
  t.DoChoosePredefNameDialog = [](std::string& name) {
    ChoosePredefNameAnswers a{};
    std::snprintf(a.name, sizeof a.name, "%s", name.c_str());
    const int32_t status = DoChoosePredefNameDialog(&a);
    name = a.name;
    return status;
  };
  t.GetDialogItemText = [](int32_t item) -> std::string {
    const oDialogItemState* it = mTheDialog ? mTheDialog->Item(item) : nullptr;
    return it ? it->text : std::string();
  };
  t.SetDialogItemText = [](int32_t item, const std::string& text) { oSetDText(item, text.c_str()); };
  t.EnableDialogItem = [](int32_t item, bool on) { oEnableDItem(item, on ? 1 : 0); };
  t.DrawCenteredInAnswer = drawCenteredInAnswer;
  // The variable lists draw each row from the prepared list of variables.
  t.oNewListBox = [](int32_t item, int32_t rows, int32_t rowHeight, int32_t selected) {
    oNewListBox(item, rows, selected, rowHeight,
                [](oListBox* box, int32_t row) { drawNameItem(box->item, row, box->portZone); });
  };
  t.DrawListLabel = [](const std::string& label, const oZone& cell) {
    if (!TheListBox) return;
    const int32_t font = oGetDefaultFont('d');
    TheListBox->drawString(label.c_str(), font, cell.left + 3, cell.bottom - 4);
    TheListBox->moveTo(cell.left, cell.bottom - 1);
    TheListBox->lineTo(cell.right, cell.bottom - 1);
  };
  t.DrawListEntry = [](Obj** expr, const oZone& cell) {
    if (TheListBox) DrawExprInZone(TheListBox, cell, expr);
  };
  t.ListRowHeight = [] { return 3 * Metrics.dMainDescent + Metrics.dMainSize; };

  oRuleHooks& r = RuleHooks();
  r.DoTransformAmbiguityDialog = [](Obj** shown) {
    DialogWidgetObj = shown;
    TransformAmbiguityAnswers a{};
    return DoTransformAmbiguityDialog(&a);
  };
  r.DoTransformAmbigShortDialog = [](Obj** shown) {
    DialogWidgetObj = shown;
    TransformAmbigShortAnswers a{};
    return DoTransformAmbigShortDialog(&a);
  };

  NotebookHooks().BigExpandDialog = [](Obj** shown, uint8_t, uint8_t* remember) {
    DialogWidgetObj = shown;
    BigExpandAnswers a{nullptr, 0};
    const int32_t status = DoBigExpandDialog(&a);
    if (remember) *remember = a.dontAsk;
    return status;
  };
  NewTableDialogHook() = [](Obj** shown, const char* from, const char* to, const char* count,
                            const char* step, int32_t radio) {
    DialogWidgetObj = shown;
    NewTableAnswers a{};
    a.radio = radio;
    a.varRow = -1;
    std::snprintf(a.from, sizeof a.from, "%s", from);
    std::snprintf(a.to, sizeof a.to, "%s", to);
    std::snprintf(a.step, sizeof a.step, "%s", count);
    std::snprintf(a.separation, sizeof a.separation, "%s", step);
    NewTableChoice c;
    c.status = DoNewTableDialog(&a);
    DialogWidgetObj = nullptr;
    c.varRow = a.varRow;
    c.radio = a.radio;
    return c;
  };
  TaylorDialogHook() = [](Obj** shown, Obj** variable, int32_t order) {
    DialogWidgetObj = shown;
    TaylorDialogVariable() = variable;
    TaylorAnswers a{};
    a.varRow = -1;
    a.pointRow = -1;
    std::snprintf(a.terms, sizeof a.terms, "%d", order);
    TaylorChoice c;
    c.status = DoTaylorDialog(&a);
    TaylorDialogVariable() = nullptr;
    c.varRow = a.varRow;
    c.radio = a.radio;
    c.pointRow = a.pointRow;
    c.order = a.terms;
    return c;
  };
  GetInfoDialogHook() = [](int16_t id) {
    Obj** saved = DialogWidgetObj;
    DialogWidgetObj = id == 830 ? CurrentInfoFacts().shown : nullptr;
    struct Back {
      Obj** saved;
      ~Back() { DialogWidgetObj = saved; }
    } back{saved};
    if (id == 831) {
      MoreVarInfoAnswers a{};
      return oRunDialog(id, &a);
    }
    if (id == 833) {
      MoreContigInfoAnswers a{};
      return oRunDialog(id, &a);
    }
    WidgetAnswers a{};
    return oRunDialog(id, &a);
  };
  qintegrals::IntegralTableDialogs().load = [] {
    LoadIntTablesAnswers a;
    return DoLoadIntTablesDialog(&a) == 1;
  };
  qintegrals::IntegralTableDialogs().reload = [] {
    ReLoadIntTablesAnswers a;
    return DoReLoadIntTablesDialog(&a) == 1;
  };
  oApp().doAboutDialog = [] {
    AboutAnswers a;
    if (DoAboutDialog(&a) == 2) {
      AckAnswers b;
      DoAckDialog(&b);
    }
  };
  oEffects().alert = runAlert;
  DialogSeams().RunDialog = [](int16_t id, void* record) { return oRunDialog(id, record); };
  DialogSeams().RunDialogShowing = [](int16_t id, void* record, Obj** shown) {
    Obj** saved = DialogWidgetObj;
    DialogWidgetObj = shown;
    struct Back {
      Obj** saved;
      ~Back() { DialogWidgetObj = saved; }
    } back{saved};
    return oRunDialog(id, record);
  };
}

void InstallDialogStart() { oApp().initDialogs = InstallDialogSeams; }
