// The items of the open dialog as a model: kinds, texts, control values, enabling, keyboard
// focus and text selection. The dialog functions read and set items through the operations
// below; the host layer builds its widgets from the model and mirrors every change (through
// the change hook), and a headless run keeps the model alone. Numbers in text items are written
// and read in the C locale whatever the user's locale is.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/dialog_templates.h"

struct oDialogItemState {
  uint8_t kind = kUserDItem;
  int16_t left = 0, top = 0, right = 0, bottom = 0;
  std::string text;         // title or text, in the program's character set, at most 255 bytes
  int16_t value = 0;        // check boxes and radio buttons: 1 on, 0 off
  uint8_t highlight = 0;    // 0 active, 255 inactive
  bool visible = true;
  int32_t selStart = 0, selEnd = 0;  // selection of a text item, clamped to the text
};

// The open dialog.
class oDialog {
 public:
  explicit oDialog(const oDialogTemplate& t);

  int16_t id = 0;
  std::string title;
  int16_t width = 0, height = 0;
  std::vector<oDialogItemState> items;  // items[0] is item 1
  int32_t focus = 0;                    // the item holding the keyboard focus, 0 for none
  int16_t okButton = -1, cancelButton = -1, keystrokeField = -1;
  // The template's rectangles and size, from which the dialog is laid out (again when a text
  // set later needs more room).
  std::vector<oDialogItem> templateItems;
  int16_t templateWidth = 0, templateHeight = 0;

  // Item n (from 1), or null.
  oDialogItemState* Item(int32_t n);
};

// The open dialog, or null; only one is open at a time.
extern oDialog* mTheDialog;

// Called after an item's state changed, so that the host mirrors it; null for none.
using oDialogItemChangedHook = void (*)(int32_t item);
void oSetDialogItemChangedHook(oDialogItemChangedHook hook);

// Radio items first..last: item first + index on, the others off.
void oSetRadio(int32_t first, int32_t last, int32_t index);
// Index from 0 of the first radio item of first..last that is on; -1 when none is or first > last.
int32_t oGetRadio(int32_t first, int32_t last);
// When first <= clicked <= last: the clicked item on, the others of the group off.
void mClickRadio(int32_t first, int32_t last, int32_t clicked);
void oSetCheck(int32_t item, uint8_t on);
uint8_t oGetCheck(int32_t item);
void mClickCheck(int32_t item);
// Active (on) or inactive.
void oEnableDItem(int32_t item, uint8_t on);
// Shown (on) or hidden.
void oEnableEditTextItem(int32_t item, uint8_t on);
// Selects characters start..end of a text item (the keystroke field always selects all).
void oSelectDText(int32_t item, int32_t start, int32_t end);
// Sets the text (its first 255 bytes); nothing for a null text. When the item has the focus
// and its selection ends at the end of its text, the whole new text is selected.
void oSetDText(int32_t item, const char* text);
// The text, cut to 239 bytes, in a buffer overwritten by the next call.
const char* oGetDText(int32_t item);
void oSetDNum(int32_t item, int32_t n);
// The leading integer of the text ("12abc" gives 12); 0 for a text that does not start with
// one, and the nearest 32-bit value for one out of range.
int32_t oGetDNum(int32_t item);
// Up to six significant digits, as "%g" writes them ("0.1", "2e+06").
void oSetDReal(int32_t item, double x);
// The leading number of the text; 0 for a text that does not start with one.
double oGetDReal(int32_t item);

// The number conversions of text items, in the C locale.
std::string oFormatDNum(int32_t n);
int32_t oParseDNum(const std::string& text);
std::string oFormatDReal(double x);
double oParseDReal(const std::string& text);
