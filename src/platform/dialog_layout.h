// Laying out the open dialog for the host's controls. The templates give each item a rectangle
// for a small system font; the toolkit's buttons, fields and labels need more room. When a
// dialog opens, every item is sized to what its control needs (asked of the host) and the
// items below or to the right of one that grew move on by as much, keeping the template's
// spacing; the window is then sized to its items plus the template's margins (at most 20
// pixels), so it is never cut off nor half empty.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/dialog_items.h"
#include "typeset/zone.h"

// Resizes and moves the items of d and sets its width and height. Items of zero size (the
// unused numbers) and user items keep their size; user items move with their neighbours.
void oLayoutDialog(oDialog& d);

// The radio groups of d: runs of consecutive radio items, as first and last item number.
std::vector<std::pair<int32_t, int32_t>> oRadioGroups(const oDialog& d);

// Turns on the first radio item of every group that has none on, so that each group shows
// exactly one choice from the start.
void oChooseFirstRadios(oDialog& d);

// Sizes of the toolkit's standard controls as its default theme draws them with the "Sans 10"
// font at 96 dots per inch: the answer of oHostBackend::dialogItemSize on a host without
// widgets of its own. text is UTF-8.
oPoint oModelDialogItemSize(uint8_t kind, const std::string& text, int32_t width);

// Paints a standard item (button, check box, radio button, static or editable text) of the
// open dialog into cr as the model's sizes have it: the headless host's picture of a dialog.
// User items are left to the program; a hidden item is only erased.
void oPaintDialogItem(cairo_t* cr, const oDialogItemState& item, bool isDefault, bool focused);
