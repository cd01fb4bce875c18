// The dialogs' start-up.
#include "app/dialog_start.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "algebra/rule_hooks.h"
#include "app/dialog_runner.h"
#include "core/effects.h"
#include "core/errors.h"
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
#include "typeset/font_table.h"
#include "typeset/graph_port.h"

namespace {

// The error's extra text (where a reading stopped, what it kept as text, the line of a damaged
// record) in the alert's extra area below the message, in the system font, wrapped at blanks. A
// name the message already shows in quotation marks is not shown again.
void PaintAlertExtra(oGraphPort* port, oZone* zone, const char* text) {
  if (port == nullptr || zone == nullptr || text == nullptr || *text == 0) return;
  const std::string extra = text;
  // The message compared here is the one runAlert stores in oAlertText. The bytes D2 and D3 are
  // the curly quotation marks of Mac Roman, so a name in straight quotes doesn't match and is
  // painted.
  if (oAlertText().find("\xD2" + extra + "\xD3") != std::string::npos) return;
  const oFontID sys{mSystemID, static_cast<int16_t>(mSystemFontDSize), 0};
  const int32_t font = oGetFontIndex(&sys, sys.size);
  const int32_t width = zone->right - zone->left;
  const int32_t line = mSystemFontDSize + 4;
  // Text is drawn on its baseline, so the first line sits one font size below the zone's top. At a
  // size of 12, a zone from 100 to 130 takes baselines 112 and 128; the next, 144, is past the
  // bottom, and the words left over are dropped.
  int32_t baseline = zone->top + mSystemFontDSize;
  std::string shown;
  size_t at = 0;
  while (at < extra.size() && baseline <= zone->bottom) {
    size_t end = extra.find(' ', at);
    if (end == std::string::npos) end = extra.size();
    const std::string word = extra.substr(at, end - at);
    const std::string longer = shown.empty() ? word : shown + " " + word;
    // A line is drawn only once the next word no longer fits. A word wider than the whole zone
    // gets a line of its own and runs over the edge; without the test for empty, a blank line
    // would come before it.
    if (!shown.empty() && port->stringWidth(longer.c_str(), font) > width) {
      port->drawString(shown.c_str(), font, zone->left, baseline);
      baseline += line;
      shown = word;
    } else {
      shown = longer;
    }
    // After the last word, end is the text's size, so this steps past it and ends the loop.
    at = end + 1;
  }
  // The last line is still pending here, and the loop may have moved the baseline below the zone.
  if (!shown.empty() && baseline <= zone->bottom) port->drawString(shown.c_str(), font, zone->left, baseline);
}

int16_t runAlert(int16_t dialogId, int16_t, const char* text) {
  // Set before the dialog runs, because PaintAlertExtra looks in this text for the name.
  oAlertText() = text ? text : "";
  WidgetAnswers a{};
  int16_t hit = 0;
  const int32_t status = oRunDialog(dialogId, &a, &hit);
  // The caller reads the item hit; Ctrl-Q (status 0) is the Cancel item where there is one.
  if (status == 0 && (dialogId == 802 || dialogId == 846 || dialogId == 1031 || dialogId == 1032))
    return 2;
  // With no item hit the answer is item 1, so the caller gets a positive number.
  return hit > 0 ? hit : 1;
}

}  // namespace

void InstallDialogSeams() {
  NotebookHooks().DoDeclareDialog = [](Obj** shown, int32_t nMeanings, const std::array<int32_t, 3>& meanings,
                                       int32_t proposedClass) {
    DialogWidgetObj = shown;
    DeclareNormalAnswers a{nullptr, proposedClass, nullptr, meanings};
    // The count is held to 0 through 3, which gives dialogs 813 to 816: 2 meanings open 815, and 5
    // open 816.
    const int16_t id = static_cast<int16_t>(813 + std::max(0, std::min(nMeanings, 3)));
    const int32_t status = oRunDialog(id, &a);
    return oDeclareAnswer{status, a.cls};
  };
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
    // Replaces the 0 from a{}, which would name the first row if rows count from 0.
    a.varRow = -1;
    std::snprintf(a.from, sizeof a.from, "%s", from);
    std::snprintf(a.to, sizeof a.to, "%s", to);
    // The names cross here: the record's step takes the count, and its separation takes the step.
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
    // The record has no part in passing the variable; it goes through this global, which is
    // cleared once the dialog returns.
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
    // Restoring in a destructor covers all three returns below and an exception, so a dialog
    // already showing an object gets it back.
    struct Back {
      Obj** saved;
      ~Back() { DialogWidgetObj = saved; }
    } back{saved};
    // The record reaches oRunDialog as an untyped pointer, so the compiler can't catch a record
    // that doesn't match the id.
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
    // Status 2 from the first dialog leads on to the second, which opens after the first has
    // returned.
    if (DoAboutDialog(&a) == 2) {
      AckAnswers b;
      DoAckDialog(&b);
    }
  };
  oEffects().alert = runAlert;
  oSetAuxTextPainter(PaintAlertExtra);
  DialogSeams().RunDialog = [](int16_t id, void* record) { return oRunDialog(id, record); };
  // Unlike RunDialog, which leaves DialogWidgetObj as it stands, this swaps in shown for the
  // length of the run.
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
