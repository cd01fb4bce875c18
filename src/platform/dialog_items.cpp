// The open dialog's items and the operations of the dialog functions on them.
#include "platform/dialog_items.h"

#include <locale.h>

#include <charconv>
#include <cstdlib>
#include <cstring>

#include "core/assertion_log.h"

// Keeps the state of one dialog's items in memory and lets callers read and change it by item
// number. Each operation looks its item up in mTheDialog through itemFor, logs a missing item or
// an unexpected kind, and for a missing item does nothing or answers a neutral value. Setters
// write the state first and call the change hook last, so whoever mirrors the dialog sees the
// finished item. Number items are text items underneath: the setters format into oSetDText, the
// getters parse the stored text. The pointer is only read here; creating and freeing the dialog is
// up to other code.
oDialog* mTheDialog = nullptr;

namespace {

oDialogItemChangedHook changedHook = nullptr;

// Item texts hold at most 255 bytes; callers get at most 239 of them back.
constexpr size_t kMaxItemText = 255;
constexpr size_t kMaxReturnedText = 239;

void changed(int32_t item) {
  if (changedHook) changedHook(item);
}

// Item n of the open dialog; a missing dialog or item logs op and answers null.
oDialogItemState* itemFor(int32_t n, const char* op) {
  // The pointer leads into the dialog's items vector, so it holds only until that vector is
  // resized or the dialog goes.
  oDialogItemState* item = mTheDialog ? mTheDialog->Item(n) : nullptr;
  // The file and line logged are those of this helper for every caller; op alone tells which
  // operation failed.
  if (!item) _oAssertionFailure(__FILE__, __LINE__, op);
  return item;
}

// Logs op when the item is not of one of the kinds; the operation goes on with it all the same.
void checkKind(const oDialogItemState* item, uint8_t kind, const char* op) {
  if (item->kind != kind) _oAssertionFailure(__FILE__, __LINE__, op);
}

bool isText(const oDialogItemState* item) {
  return item->kind == kStaticTextDItem || item->kind == kEditTextDItem;
}

// Calls the hook only on a real change, unlike the enabling, selection and text setters, which
// call it every time.
void setValue(int32_t n, oDialogItemState* item, int16_t value) {
  if (item->value != value) {
    item->value = value;
    changed(n);
  }
}

size_t skipSpace(const std::string& s) {
  size_t p = 0;
  while (p < s.size() && (s[p] == ' ' || (s[p] >= '\t' && s[p] <= '\r'))) ++p;
  return p;
}

locale_t cLocale() {
  // Created on first use and kept for the life of the program, so parsing never switches the
  // process's own locale.
  static locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  return c;
}

}  // namespace

// Copies the template twice: into live items that the operations change, and untouched into
// templateItems for laying out again. Values, highlight, visibility and selection keep their
// defaults, so controls start off, active and shown.
oDialog::oDialog(const oDialogTemplate& t)
    : id(t.id), title(t.title), width(t.width), height(t.height), templateItems(t.items),
      templateWidth(t.width), templateHeight(t.height) {
  for (const oDialogItem& d : t.items) {
    oDialogItemState s;
    s.kind = d.kind;
    s.left = d.left;
    s.top = d.top;
    s.right = d.right;
    s.bottom = d.bottom;
    s.text = d.text;
    items.push_back(s);
  }
}

oDialogItemState* oDialog::Item(int32_t n) {
  // Item numbers start at 1, so 0, which stands for no focus, finds nothing.
  if (n < 1 || n > static_cast<int32_t>(items.size())) return nullptr;
  return &items[static_cast<size_t>(n - 1)];
}

void oSetDialogItemChangedHook(oDialogItemChangedHook hook) { changedHook = hook; }

void oSetRadio(int32_t first, int32_t last, int32_t index) {
  for (int32_t n = first; n <= last; ++n) {
    oDialogItemState* item = itemFor(n, "oSetRadio");
    if (!item) continue;
    checkKind(item, kRadioDItem, "oSetRadio");
    // With first 5, last 7 and index 1, item 6 goes on. An index outside the group, such as the -1
    // of oGetRadio, turns all off. The hook runs item by item, so moving from 6 to 5 briefly shows
    // both on.
    setValue(n, item, n == first + index ? 1 : 0);
  }
}

int32_t oGetRadio(int32_t first, int32_t last) {
  for (int32_t n = first; n <= last; ++n) {
    oDialogItemState* item = itemFor(n, "oGetRadio");
    if (!item) continue;
    checkKind(item, kRadioDItem, "oGetRadio");
    if (item->value) return n - first;
  }
  return -1;
}

void mClickRadio(int32_t first, int32_t last, int32_t clicked) {
  if (clicked < first || clicked > last) return;
  oSetRadio(first, last, clicked - first);
}

void oSetCheck(int32_t n, uint8_t on) {
  if (oDialogItemState* item = itemFor(n, "oSetCheck")) {
    checkKind(item, kCheckDItem, "oSetCheck");
    setValue(n, item, on ? 1 : 0);
  }
}

uint8_t oGetCheck(int32_t n) {
  oDialogItemState* item = itemFor(n, "oGetCheck");
  if (!item) return 0;
  checkKind(item, kCheckDItem, "oGetCheck");
  return static_cast<uint8_t>(item->value & 255);
}

void mClickCheck(int32_t n) {
  if (oDialogItemState* item = itemFor(n, "mClickCheck")) {
    checkKind(item, kCheckDItem, "mClickCheck");
    setValue(n, item, item->value ? 0 : 1);
  }
}

void oEnableDItem(int32_t n, uint8_t on) {
  if (oDialogItemState* item = itemFor(n, "oEnableDItem")) {
    item->highlight = on ? 0 : 255;
    changed(n);
  }
}

void oEnableEditTextItem(int32_t n, uint8_t on) {
  if (oDialogItemState* item = itemFor(n, "oEnableEditTextItem")) {
    item->visible = on != 0;
    changed(n);
  }
}

void oSelectDText(int32_t n, int32_t start, int32_t end) {
  oDialogItemState* item = itemFor(n, "oSelectDText");
  if (!item) return;
  // The 32000 is cut to the text's length below. A dialog without a keystroke field holds -1
  // there, which no item number matches.
  if (n == mTheDialog->keystrokeField) start = 0, end = 32000;
  auto length = static_cast<int32_t>(item->text.size());
  item->selStart = start < 0 ? 0 : start > length ? length : start;
  // The end is held at or after the clamped start: in a 5-byte text, 9 to 2 becomes an empty
  // selection at 5.
  item->selEnd = end < item->selStart ? item->selStart : end > length ? length : end;
  changed(n);
}

void oSetDText(int32_t n, const char* text) {
  if (!text) return;
  oDialogItemState* item = itemFor(n, "oSetDText");
  if (!item) return;
  if (!isText(item)) _oAssertionFailure(__FILE__, __LINE__, "oSetDText");
  // Must be worked out before the text is replaced, since it compares with the old length. A bare
  // caret at the end counts too: after "abc" with the caret at 3, setting "hello" selects 0 to 5.
  bool selectAll = mTheDialog->focus == n && item->selEnd == static_cast<int32_t>(item->text.size());
  // Longer texts keep their first 255 bytes: the length of an item text is one byte.
  item->text.assign(text, strnlen(text, kMaxItemText));
  auto length = static_cast<int32_t>(item->text.size());
  if (selectAll) {
    item->selStart = 0;
    item->selEnd = length;
  } else {
    // The end is cut before the start so that the start never passes it: 2 to 4 becomes 2 to 3
    // when the new text has 3 bytes.
    if (item->selEnd > length) item->selEnd = length;
    if (item->selStart > item->selEnd) item->selStart = item->selEnd;
  }
  changed(n);
}

const char* oGetDText(int32_t n) {
  static char buffer[kMaxReturnedText + 1];
  buffer[0] = 0;
  oDialogItemState* item = itemFor(n, "oGetDText");
  if (!item) return buffer;
  if (!isText(item)) _oAssertionFailure(__FILE__, __LINE__, "oGetDText");
  size_t count = item->text.size() < kMaxReturnedText ? item->text.size() : kMaxReturnedText;
  std::memcpy(buffer, item->text.data(), count);
  buffer[count] = 0;
  return buffer;
}

void oSetDNum(int32_t n, int32_t value) { oSetDText(n, oFormatDNum(value).c_str()); }

int32_t oGetDNum(int32_t n) {
  oDialogItemState* item = itemFor(n, "oGetDNum");
  if (!item) return 0;
  if (!isText(item)) _oAssertionFailure(__FILE__, __LINE__, "oGetDNum");
  // Parses the stored text itself, so the shared buffer of oGetDText stays as it was.
  return oParseDNum(item->text);
}

void oSetDReal(int32_t n, double x) { oSetDText(n, oFormatDReal(x).c_str()); }

double oGetDReal(int32_t n) {
  oDialogItemState* item = itemFor(n, "oGetDReal");
  if (!item) return 0.0;
  if (!isText(item)) _oAssertionFailure(__FILE__, __LINE__, "oGetDReal");
  return oParseDReal(item->text);
}

std::string oFormatDNum(int32_t n) {
  char buffer[16];
  // The longest result, "-2147483648", takes 11 bytes, so the conversion cannot fail. It writes no
  // closing zero; result.ptr marks the end.
  auto result = std::to_chars(buffer, buffer + sizeof buffer, n);
  return std::string(buffer, result.ptr);
}

int32_t oParseDNum(const std::string& text) {
  size_t p = skipSpace(text);
  bool negative = p < text.size() && text[p] == '-';
  if (p < text.size() && (text[p] == '-' || text[p] == '+')) ++p;
  int64_t value = 0;
  bool any = false;
  // Digits beyond the 32-bit range saturate instead of wrapping.
  for (; p < text.size() && text[p] >= '0' && text[p] <= '9'; ++p) {
    any = true;
    // Once past 2^32 further digits are skipped, which keeps the 64-bit value from overflowing yet
    // leaves it out of 32-bit range: "99999999999" stops at 9999999999 and gives INT32_MAX.
    if (value <= INT64_C(1) << 32) value = value * 10 + (text[p] - '0');
  }
  if (!any) return 0;
  if (negative) value = -value;
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(value);
}

std::string oFormatDReal(double x) {
  char buffer[32];
  // The "%g" form with its default six significant digits, independent of the locale.
  auto result = std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::general, 6);
  return std::string(buffer, result.ptr);
}

double oParseDReal(const std::string& text) {
  const char* start = text.c_str();
  char* end = nullptr;
  double x = strtod_l(start, &end, cLocale());
  // An unmoved end means no number was found. The decimal sign is always a point, so "1,5" gives
  // 1.
  return end == start ? 0.0 : x;
}
