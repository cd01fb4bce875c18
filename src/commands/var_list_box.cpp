// The variable lists of dialogs.
#include "commands/var_list_box.h"

#include <map>
#include <string>

#include "core/assertion_log.h"
#include "expr/variables.h"
#include "platform/fonts.h"
#include "platform/list_box.h"
#include "typeset/display.h"
#include "typeset/display_metrics.h"
#include "typeset/graph_port.h"
#include "typeset/size_draw.h"

namespace {

// The label of each item's label row, as the last NewVarListBox on the item gave it.
std::map<int32_t, std::string>& Labels() {
  static std::map<int32_t, std::string> labels;
  return labels;
}

}  // namespace

int32_t VarListRowHeight(const DrawContext& dc) { return 3 * dc.dMainDescent + dc.dMainSize; }

void NewVarListBox(int32_t item, Obj** var, const char* label) {
  if (!VarListPrepared()) {
    _oAssertionFailure(__FILE__, __LINE__, "must call PrepVarListBox");
    return;
  }
  if (label) {
    Labels()[item] = label;
  } else {
    Labels().erase(item);
  }
  // A dialog has no context of a view: the rows are as high as the main level of the display
  // source their variables are drawn in (DrawExprInDialog), at the screen's resolution.
  DrawContext own(TheDisplayStyle);
  UseDialogDisplaySource(own, var);
  oMeasurePort screen(TheDisplayStyle.oScreenSixteenPoints, false);
  SetSizePort(own, &screen);
  oNewListBox(item, VarListRows(), VarListRowOf(var), VarListRowHeight(own),
              [](oListBox* box, int32_t row) { drawNameItem(box->item, row, box->portZone); });
}

void drawNameItem(int32_t item, int32_t row, const oZone& cell) {
  if (!TheListBox) return;
  if (VarListHasLabelRow() && row == 0) {
    auto it = Labels().find(item);
    const std::string label = it == Labels().end() ? std::string() : it->second;
    const int32_t font = oGetDefaultFont('d');
    TheListBox->drawString(label.c_str(), font, cell.left + 3, cell.bottom - 4);
    TheListBox->moveTo(cell.left, cell.bottom - 1);
    TheListBox->lineTo(cell.right, cell.bottom - 1);
    return;
  }
  if (Obj** entry = VarListEntry(row)) DrawExprInDialog(TheListBox, cell, entry);
}
