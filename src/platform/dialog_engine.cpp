// The modal dialog engine and the dialog items that draw.
#include "platform/dialog_engine.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "core/assertion_log.h"
#include "core/charset.h"
#include "core/effects.h"
#include "core/errors.h"
#include "core/messages.h"
#include "core/resources.h"
#include "platform/dialog_layout.h"
#include "platform/dialog_templates.h"
#include "platform/fonts.h"
#include "platform/graphics.h"
#include "platform/key_codes.h"
#include "platform/list_box.h"
#include "platform/menu_model.h"
#include "platform/menu_primitives.h"
#include "platform/popup_values.h"
#include "platform/window.h"
#include "typeset/font_table.h"

int16_t mOkButton = -1, mCancelButton = -1, mKeystrokeField = -1;
int16_t mKeystrokeValue = 0;
void* mTheAnswerStruct = nullptr;
int32_t oDialogStatus = -1;
int16_t mDefaultItem = 0;
oUserItemProc useritemproc = nullptr;
oHostWindow* mDialogWindow = nullptr;
mDialogPopup* mTheDialogPopupList = nullptr;

namespace {

std::unique_ptr<oDialog> openDialog;
oHostEvent mTheEvent;    // the last event the filter saw
oZone lastBounds{};      // where the dialog's content was last seen on the screen
std::string memoryClipboard;

constexpr uint8_t kReturn = 13, kEnter = 3, kEscape = 27, kBackspace = 8, kDelete = 127;

oDialogItemState* item(int32_t n) { return mTheDialog ? mTheDialog->Item(n) : nullptr; }

bool activeButton(int32_t n) {
  const oDialogItemState* it = item(n);
  return n > 0 && it && it->kind == kButtonDItem && it->highlight == 0;
}

// The OK button of a dialog whose only button it is (an alert): Escape answers it, as Cancel
// would where there is one. 0 when the dialog has a Cancel button or other buttons.
int32_t loneOkButton() {
  if (!mTheDialog || mCancelButton > 0 || !activeButton(mOkButton)) return 0;
  for (int32_t n = 1; n <= static_cast<int32_t>(mTheDialog->items.size()); ++n)
    if (n != mOkButton && item(n)->kind == kButtonDItem && item(n)->visible) return 0;
  return mOkButton;
}

// Shows the part of the dialog's backing surface that an item drew into.
void presentItem(int32_t n) {
  const oDialogItemState* it = item(n);
  if (it && mDialogWindow)
    oHost().present(mDialogWindow, oZone{it->left, it->top - 3, it->right, it->bottom + 3, 0, 0});
}

bool dialogRunning = false;  // the dialog waits for input (its set-up is done)
bool relayingOut = false;
std::vector<bool> shownAtLayout;  // which items the last layout placed as shown
void drawAll();
void drawListFocus(int32_t n, bool on);
bool isTextField(int32_t n);

void noteLayout() {
  shownAtLayout.clear();
  if (!mTheDialog) return;
  for (const oDialogItemState& it : mTheDialog->items) shownAtLayout.push_back(it.visible);
}

// Lays the open dialog out again: the items move, the window takes its new size, and what the
// program draws (user items, pop-ups) is drawn again at the new places.
void relayout() {
  relayingOut = true;
  oLayoutDialog(*mTheDialog);
  noteLayout();
  const oZone b = oHost().contentBounds(mDialogWindow);
  oHost().placeWindow(mDialogWindow, oZone{b.left, b.top, b.left + mTheDialog->width, b.top + mTheDialog->height, 0, 0});
  lastBounds = oHost().contentBounds(mDialogWindow);
  cairo_t* cr = cairo_create(mDialogWindow->surface);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  cairo_destroy(cr);
  for (int32_t k = 1; k <= static_cast<int32_t>(mTheDialog->items.size()); ++k)
    oHost().dialogItemChanged(mDialogWindow, k);
  for (mDialogPopup* p = mTheDialogPopupList; p; p = p->next)
    if (const oDialogItemState* at = item(p->item)) {
      p->p.zone = oZone{at->left, at->top - 3, at->right, at->bottom + 3, 0, 0};
      mDrawDlgPopup(p);
    }
  if (dialogRunning) drawAll();
  for (oListBox* box : oLiveListBoxes())
    if (const oDialogItemState* at = item(box->item)) {
      box->itemZone = oZone{at->left, at->top, at->right, at->bottom, 0, 0};
      box->repaint();
    }
  if (mTheDialog->focus > 0) drawListFocus(mTheDialog->focus, true);
  oHost().present(mDialogWindow, oZone{0, 0, mTheDialog->width, mTheDialog->height, 0, 0});
  relayingOut = false;
}

// A static text, or a button's, check box's or radio button's title, set after the dialog was
// laid out that needs more room than its item has lays the dialog out again.
bool textNeedsRoom(const oDialogItemState* it) {
  switch (it->kind) {
    case kStaticTextDItem:
    case kButtonDItem:
    case kCheckDItem:
    case kRadioDItem: break;
    default: return false;
  }
  if (!it->visible || it->right <= it->left || it->text.empty()) return false;
  const int32_t w = it->right - it->left, h = it->bottom - it->top;
  const oPoint need = oHost().dialogItemSize(it->kind, oMacRomanToUtf8(it->text), w);
  return need.h > w || need.v > h;
}

// An item shown or hidden after the layout lays the dialog out again, so that a shown item
// takes its room and the window fits what is shown.
bool shownChanged(int32_t n, const oDialogItemState* it) {
  const auto i = static_cast<size_t>(n - 1);
  return i < shownAtLayout.size() && shownAtLayout[i] != it->visible;
}

void itemChanged(int32_t n) {
  if (!mDialogWindow) return;
  oDialogItemState* it = item(n);
  // A hidden item gives up the keyboard focus.
  if (it && !it->visible && mTheDialog->focus == n) mTheDialog->focus = 0;
  oHost().dialogItemChanged(mDialogWindow, n);
  if (relayingOut || !it) return;
  if (textNeedsRoom(it) || shownChanged(n, it)) relayout();
}

std::string clipboardText() {
  auto& h = oDialogEngineHooks();
  return h.getClipboardText ? h.getClipboardText() : memoryClipboard;
}

void setClipboardText(const std::string& s) {
  auto& h = oDialogEngineHooks();
  if (h.setClipboardText)
    h.setClipboardText(s);
  else
    memoryClipboard = s;
}

// Replaces the selection of a text item by text (the item keeps at most 255 bytes); the caret
// ends after the inserted text.
void replaceSelection(int32_t n, const std::string& text) {
  oDialogItemState* it = item(n);
  if (!it) return;
  const size_t len = it->text.size();
  size_t a = static_cast<size_t>(std::min<int32_t>(std::max(it->selStart, 0), static_cast<int32_t>(len)));
  size_t b = static_cast<size_t>(std::min<int32_t>(std::max(it->selEnd, 0), static_cast<int32_t>(len)));
  if (a > b) std::swap(a, b);
  std::string s = it->text.substr(0, a) + text;
  if (s.size() > 255) s.resize(255);
  const auto caret = static_cast<int32_t>(s.size());
  s += it->text.substr(b);
  if (s.size() > 255) s.resize(255);
  it->text = s;
  it->selStart = it->selEnd = std::min(caret, static_cast<int32_t>(s.size()));
  itemChanged(n);
}

std::string selectedText(int32_t n) {
  const oDialogItemState* it = item(n);
  if (!it) return {};
  const int32_t len = static_cast<int32_t>(it->text.size());
  int32_t a = std::min(std::max(it->selStart, 0), len), b = std::min(std::max(it->selEnd, 0), len);
  if (a > b) std::swap(a, b);
  return it->text.substr(static_cast<size_t>(a), static_cast<size_t>(b - a));
}

void copyText(int32_t n) { setClipboardText(selectedText(n)); }
void cutText(int32_t n) {
  copyText(n);
  replaceSelection(n, {});
}
void pasteText(int32_t n) { replaceSelection(n, clipboardText()); }

// A key the filter left to the focused text item.
void typeIntoText(int32_t n, const oHostEvent& e) {
  oDialogItemState* it = item(n);
  if (!it) return;
  if (e.key == kBackspace || e.key == kDelete) {
    if (it->selStart == it->selEnd && it->selStart > 0) --it->selStart;
    replaceSelection(n, {});
    return;
  }
  if (e.key < 32) return;
  const uint8_t c = e.key < 128 ? static_cast<uint8_t>(e.key) : oUnicodeToMacRoman(e.key);
  if (c) replaceSelection(n, std::string(1, static_cast<char>(c)));
}

bool inside(const oDialogItemState& it, oPoint p) {
  return p.h >= it.left && p.h < it.right && p.v >= it.top && p.v < it.bottom;
}

// What the toolkit does with an event of the dialog that the filter left: a click hits an item
// (a text item takes the focus), a key goes into the focused text item.
bool dialogSelect(const oHostEvent& e, int16_t* itemHit) {
  if (!mTheDialog) return false;
  if (e.kind == oHostEvent::DialogItem) {
    *itemHit = static_cast<int16_t>(e.key);
    return true;
  }
  if (e.kind == oHostEvent::MouseDown) {
    for (int32_t n = 1; n <= static_cast<int32_t>(mTheDialog->items.size()); ++n) {
      oDialogItemState& it = *item(n);
      if (!it.visible || !inside(it, e.where)) continue;
      switch (it.kind) {
        case kButtonDItem:
        case kCheckDItem:
        case kRadioDItem:
          if (it.highlight != 0) return false;
          *itemHit = static_cast<int16_t>(n);
          return true;
        case kEditTextDItem:
          mTheDialog->focus = n;
          it.selStart = it.selEnd = static_cast<int32_t>(it.text.size());
          itemChanged(n);
          *itemHit = static_cast<int16_t>(n);
          return true;
        case kUserDItem:
          *itemHit = static_cast<int16_t>(n);
          return true;
        default:
          return false;
      }
    }
    return false;
  }
  if (e.kind == oHostEvent::KeyDown && isTextField(mTheDialog->focus)) {
    typeIntoText(mTheDialog->focus, e);
    *itemHit = static_cast<int16_t>(mTheDialog->focus);
    return true;
  }
  return false;
}

void drawAll() {
  if (!mTheDialog) return;
  for (int32_t n = 1; n <= static_cast<int32_t>(mTheDialog->items.size()); ++n)
    if (item(n)->kind == kUserDItem) MyUserItemProc(static_cast<int16_t>(n));
}

// The default button is the one Return presses: OK while it is active, else Cancel. A
// keystroke field takes Return as a key, so its dialog shows none.
void defaultButtonRule() {
  if (mKeystrokeField >= 0) return;
  if (mOkButton > 0 && activeButton(mOkButton))
    mDrawOKOutline(mOkButton);
  else if (mCancelButton > 0 && (mOkButton <= 0 || activeButton(mCancelButton)))
    mDrawOKOutline(mCancelButton);
}

// ---- keyboard focus ------------------------------------------------------------------------

bool isListBox(int32_t n) { return oListBoxOnItem(n) != nullptr; }

mDialogPopup* popupOn(int32_t n) {
  for (mDialogPopup* p = mTheDialogPopupList; p; p = p->next)
    if (p->item == n) return p;
  return nullptr;
}

bool isTextField(int32_t n) {
  const oDialogItemState* it = item(n);
  return it && it->kind == kEditTextDItem;
}

// A control the keyboard can operate: shown, active, of some size, and a text field, button,
// check box, radio button, list box or pop-up menu.
bool focusable(int32_t n) {
  const oDialogItemState* it = item(n);
  if (!it || !it->visible || it->highlight == 255 || it->right <= it->left || it->bottom <= it->top) return false;
  switch (it->kind) {
    case kEditTextDItem:
    case kButtonDItem:
    case kCheckDItem:
    case kRadioDItem: return true;
    case kUserDItem: return isListBox(n) || popupOn(n) != nullptr;
    default: return false;
  }
}

// The radio group (first, last) that holds item n, or (0, 0).
std::pair<int32_t, int32_t> groupOf(int32_t n) {
  for (const auto& g : oRadioGroups(*mTheDialog))
    if (n >= g.first && n <= g.second) return g;
  return {0, 0};
}

// The stops of Tab in layout order: top to bottom by the middle of each control, then left to
// right. A radio group is one stop: the focused button of it, else its chosen one, else its
// first that can take the focus.
std::vector<int32_t> tabStops() {
  std::vector<int32_t> stops;
  const auto count = static_cast<int32_t>(mTheDialog->items.size());
  for (int32_t n = 1; n <= count; ++n) {
    if (!focusable(n)) continue;
    if (item(n)->kind == kRadioDItem) {
      const auto [first, last] = groupOf(n);
      int32_t stop = 0;
      const int32_t focus = mTheDialog->focus;
      if (focus >= first && focus <= last && focusable(focus)) stop = focus;
      for (int32_t k = first; k <= last && !stop; ++k)
        if (focusable(k) && item(k)->value) stop = k;
      for (int32_t k = first; k <= last && !stop; ++k)
        if (focusable(k)) stop = k;
      if (stop != n) continue;
    }
    stops.push_back(n);
  }
  std::stable_sort(stops.begin(), stops.end(), [](int32_t a, int32_t b) {
    const oDialogItemState &x = *item(a), &y = *item(b);
    const int32_t mx = x.top + x.bottom, my = y.top + y.bottom;
    return mx != my ? mx < my : x.left < y.left;
  });
  return stops;
}

// The ring around a list box or pop-up menu that holds the focus, drawn beside its frame (both
// are the program's own drawing, on both hosts); off erases it.
void drawListFocus(int32_t n, bool on) {
  const oDialogItemState* it = item(n);
  if (!it || !mDialogWindow || !mDialogWindow->surface) return;
  oZone z;
  if (oListBox* box = oListBoxOnItem(n)) {
    z = box->itemZone;
    z.bottom = box->itemZone.top + box->visibleRows * box->cellHeight;
  } else if (mDialogPopup* p = popupOn(n)) {
    z = p->p.zone;
  } else {
    return;
  }
  cairo_t* cr = cairo_create(mDialogWindow->surface);
  cairo_set_line_width(cr, 2);
  if (on)
    cairo_set_source_rgb(cr, 0x35 / 255.0, 0x84 / 255.0, 0xE4 / 255.0);
  else
    cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_rectangle(cr, z.left - 3, z.top - 3, z.right - z.left + 6, z.bottom - z.top + 6);
  cairo_stroke(cr);
  cairo_destroy(cr);
  oHost().present(mDialogWindow, oZone{z.left - 5, z.top - 5, z.right + 5, z.bottom + 5, 0, 0});
}

// Gives the keyboard focus to item to (0: none). A text field shows its whole text selected.
void moveFocus(int32_t to) {
  const int32_t previous = mTheDialog->focus;
  mTheDialog->focus = to;
  if (previous > 0 && previous != to) {
    drawListFocus(previous, false);
    itemChanged(previous);
  }
  if (to <= 0) return;
  if (isTextField(to))
    oSelectDText(to, 0, 32000);
  else
    itemChanged(to);
  drawListFocus(to, true);
}

// Tab and Shift+Tab move the focus to the next or previous control in layout order, wrapping
// around. True when the key was one of them.
bool tabToControl(const oHostEvent& e) {
  constexpr uint32_t kTab = 9;
  const bool tab = e.key == kTab || e.key == keysym::Tab || e.keyval == keysym::Tab;
  const bool backTab = e.key == keysym::ISO_Left_Tab || e.keyval == keysym::ISO_Left_Tab;
  if (!tab && !backTab) return false;
  if ((e.modifiers & (kModCommand | kModOption | kModControl)) != 0) return false;
  const bool back = backTab || (e.modifiers & kModShift) != 0;
  const std::vector<int32_t> stops = tabStops();
  if (stops.empty()) return true;
  const auto at = std::find(stops.begin(), stops.end(), mTheDialog->focus);
  const auto count = static_cast<int32_t>(stops.size());
  int32_t index = at == stops.end() ? (back ? 0 : -1) : static_cast<int32_t>(at - stops.begin());
  index = ((back ? index - 1 : index + 1) % count + count) % count;
  moveFocus(stops[static_cast<size_t>(index)]);
  return true;
}

bool keyIs(const oHostEvent& e, uint32_t sym) { return e.key == sym || e.keyval == sym; }

// The arrows on a focused radio button choose the previous or next button of its group (as a
// click on it would), wrapping around; the focus goes with the choice. 0 when the key is none of
// them.
int16_t radioArrow(const oHostEvent& e, int32_t focused) {
  const bool back = keyIs(e, keysym::Up) || keyIs(e, keysym::Left);
  const bool forward = keyIs(e, keysym::Down) || keyIs(e, keysym::Right);
  if (!back && !forward) return 0;
  const auto [first, last] = groupOf(focused);
  if (first == 0) return 0;
  const int32_t size = last - first + 1;
  for (int32_t step = 1; step < size; ++step) {
    const int32_t k = first + ((focused - first + (back ? -step : step)) % size + size) % size;
    if (focusable(k)) {
      moveFocus(k);
      return static_cast<int16_t>(k);
    }
  }
  return static_cast<int16_t>(focused);
}

// A move of the dialog (by the window manager, or headless by a drag in its title bar) is
// written to the position record as the content's global top-left.
void noteMove(oPoint* position) {
  if (!mDialogWindow) return;
  const oZone b = oHost().contentBounds(mDialogWindow);
  if (b.left == lastBounds.left && b.top == lastBounds.top) return;
  lastBounds = b;
  if (position) *position = oPoint{b.left, b.top};
}

void repaintOther(const oHostEvent& e) {
  if (mInhibitDialogRepaint) return;
  oHostWindow* hw = nullptr;
  for (oHostWindow* w : oHost().frontToBack())
    if (w->id == e.window) hw = w;
  if (oWindow* w = hw ? oWindowOf(hw) : nullptr) w->repaint();
  oHost().setCursor(0);
}

}  // namespace

oDialogHooks& oDialogEngineHooks() {
  static oDialogHooks hooks;
  return hooks;
}

void mInitDialogs() {}

const oHostEvent& mLastDialogEvent() { return mTheEvent; }

void SetupForDialog() { mResetThePort(); }

void mOpenDialog(int16_t id, int16_t ok, int16_t cancel, int16_t keystroke, void* answers,
                 oPoint* position) {
  mHiliteMenu(0);
  if (mSplashUp && oDialogEngineHooks().disposeSplash) oDialogEngineHooks().disposeSplash();
  oDialogTemplate t;
  oLoadDialogTemplate(oAppResources(), id, t);
  if (mTheDialog) mCloseDialog();
  dialogRunning = false;
  openDialog = std::make_unique<oDialog>(t);
  mTheDialog = openDialog.get();
  mOkButton = ok;
  mCancelButton = cancel;
  mKeystrokeField = keystroke;
  mTheDialog->okButton = ok;
  mTheDialog->cancelButton = cancel;
  mTheDialog->keystrokeField = keystroke;
  mTheAnswerStruct = answers;
  mTheDialogPopupList = nullptr;
  mDefaultItem = 0;
  // The items take the sizes of the host's controls, and each radio group starts with one
  // choice shown.
  oLayoutDialog(*mTheDialog);
  noteLayout();
  oChooseFirstRadios(*mTheDialog);
  const int16_t width = mTheDialog->width, height = mTheDialog->height;
  for (int32_t n = 1; n <= static_cast<int32_t>(mTheDialog->items.size()); ++n) {
    oDialogItemState& it = *item(n);
    if (it.kind == kEditTextDItem) {
      it.selStart = 0;
      it.selEnd = static_cast<int32_t>(it.text.size());
      if (!mTheDialog->focus) mTheDialog->focus = n;
    } else {
      it.highlight = 0;
    }
  }
  // Where it was last dragged when that point is on the screen, else centred on the front
  // window (on the work area without one). Its title bar stays below the front window's title
  // bar and menu bar (a gap below the top of the window's content) as far as the work area has
  // room: centred on a small window such as the start window it would hide them.
  const oZone work = oHost().workArea();
  oZone place{0, 0, width, height, 0, 0};
  if (position && (position->h || position->v) && position->h >= work.left &&
      position->h < work.right && position->v >= work.top && position->v < work.bottom) {
    oOffsetZone(&place, position->h, position->v);
  } else {
    oZone over = work;
    bool front = false;
    for (oHostWindow* w : oHost().frontToBack())
      if (!w->utility && w->visible) {
        over = oHost().contentBounds(w);
        front = true;
        break;
      }
    int32_t top = std::max<int32_t>(work.top, (over.top + over.bottom - height) / 2);
    if (front)
      top = std::max(top, std::min<int32_t>(over.top + oHost().titleBarHeight() + 16, work.bottom - height));
    const int32_t left = std::max<int32_t>(work.left, std::min<int32_t>((over.left + over.right - width) / 2,
                                                                         work.right - width));
    oOffsetZone(&place, left, top);
  }
  oHostWindowSpec spec;
  spec.title = oMacRomanToUtf8(t.title);
  spec.placement = place;
  spec.kind = kDialogWindowKind;
  // Hidden until it runs: a window manager applies a new size later than it shows a new title,
  // so a window shown now and grown by the set-up would for a while show its final title at
  // the template's size.
  spec.hidden = true;
  mDialogWindow = oHost().newWindow(spec);
  lastBounds = oHost().contentBounds(mDialogWindow);
  mModalDialogOpen = 1;
  oSetDialogItemChangedHook(itemChanged);
}

namespace {
std::function<void()> gDialogIdle;
}  // namespace

void mSetDialogIdle(std::function<void()> idle) { gDialogIdle = std::move(idle); }

void mShowDialog() {
  if (mDialogWindow && !mDialogWindow->visible) oHost().showWindow(mDialogWindow, true);
}

void mPrepareDialog() {
  mShowDialog();
  oHost().setCursor(0);
  oDialogStatus = -1;
}

void mRunDialog(int16_t* itemHit, oPoint* position) {
  mShowDialog();
  dialogRunning = true;
  mResetThePort();
  oHost().setCursor(0);
  // The filter sees a null event first: it only redraws.
  oHostEvent none;
  int16_t ignored = 0;
  mFilterProc(&none, &ignored);
  drawAll();
  defaultButtonRule();
  for (;;) {
    // A quit signal ends the program here rather than wait for an answer that may never come.
    if (oQuitSignal && oDialogEngineHooks().quitSignal) oDialogEngineHooks().quitSignal();
    oHostEvent e;
    if (!oHost().nextEvent(&e, 30)) {
      noteMove(position);
      if (gDialogIdle) gDialogIdle();
      if (oDialogStatus >= 0) return;
      if (oDialogEngineHooks().noEvent) oDialogEngineHooks().noEvent();
      continue;
    }
    noteMove(position);
    if (ExternalEvent(e, itemHit, position)) continue;
    // The dialog is the front window while it runs: every key is its own.
    const bool mine = e.window == mDialogWindow->id || e.kind == oHostEvent::KeyDown ||
                      (e.window == 0 && e.kind == oHostEvent::DialogItem);
    if (!mine) continue;
    if (mFilterProc(&e, itemHit)) return;
    if (dialogSelect(e, itemHit)) break;
  }
  drawAll();
}

void oSetDialogTitle(const char* title) {
  if (mDialogWindow && title) oHost().setTitle(mDialogWindow, oMacRomanToUtf8(title));
}

void mCloseDialog() {
  dialogRunning = false;
  shownAtLayout.clear();
  oSetDialogItemChangedHook(nullptr);
  if (mDialogWindow) oHost().disposeWindow(mDialogWindow);
  mDialogWindow = nullptr;
  openDialog.reset();
  mTheDialog = nullptr;
  mTheDialogPopupList = nullptr;
  mModalDialogOpen = 0;
  for (int16_t id = 128; id <= mLastMenuInBar; ++id)
    if (!oAppMenus().Find(id)) _oAssertionFailure(__FILE__, __LINE__, "EnableMostMenus");
  if (oMenu* edit = oAppMenus().Find(mEditMenuID)) {
    oEnableMenu(mEditMenuID, 1);
    for (int32_t i = 1; i <= static_cast<int32_t>(edit->items.size()); ++i)
      if (!edit->items[static_cast<size_t>(i - 1)].separator) oEnableMenu(oItemCode(mEditMenuID, i), 1);
  }
  mMenuBarRepaint = 1;
}

bool ExternalEvent(const oHostEvent& e, int16_t*, oPoint* position) {
  if (!mDialogWindow) return false;
  const bool mine = e.window == mDialogWindow->id;
  switch (e.kind) {
    case oHostEvent::Update:
      if (mine) return false;
      repaintOther(e);
      return true;
    case oHostEvent::MouseDown:
      if (mine) {
        if (e.where.v >= 0) return false;
        // A press in the title bar drags the dialog until the button comes up, within the
        // work area inset by 4.
        oHostEvent up;
        while (!oHost().takeMouseUp(&up))
          if (!oHost().nextEvent(&up, 30) || up.kind == oHostEvent::MouseUp) break;
        if (up.kind != oHostEvent::MouseUp) return true;
        const oZone work = oHost().workArea();
        oZone b = oHost().contentBounds(mDialogWindow);
        const int32_t w = b.right - b.left, h = b.bottom - b.top;
        int32_t left = b.left + up.where.h - e.where.h, top = b.top + up.where.v - e.where.v;
        left = std::max(work.left + 4, std::min(left, work.right - 4 - w));
        top = std::max(work.top + 4, std::min(top, work.bottom - 4 - h));
        oHost().placeWindow(mDialogWindow, oZone{left, top, left + w, top + h, 0, 0});
        noteMove(position);
        return true;
      }
      oHost().beep();
      return true;
    case oHostEvent::Suspend:
    case oHostEvent::Resume:
      if (oDialogEngineHooks().osEvent) oDialogEngineHooks().osEvent(e);
      return true;
    default:
      return false;
  }
}

bool mFilterProc(oHostEvent* e, int16_t* itemHit) {
  if (!mTheDialog) return false;
  mTheEvent = *e;
  switch (e->kind) {
    case oHostEvent::MouseDown:
      return false;
    case oHostEvent::Update:
      if (mDialogWindow && e->window == mDialogWindow->id)
        defaultButtonRule();
      else
        repaintOther(*e);
      return false;
    case oHostEvent::KeyDown:
      break;
    case oHostEvent::Close:
      // The window manager's close button answers as the safe choice: the dialog's Cancel where
      // it has one, else its default button (a message with only OK or Continue is
      // acknowledged). A dialog whose answer button is dimmed stays open.
      if (mDialogWindow && e->window == mDialogWindow->id) {
        const int16_t safe = mCancelButton > 0 ? mCancelButton : mOkButton;
        if (safe > 0 && activeButton(safe)) {
          *itemHit = safe;
          return true;
        }
      }
      return false;
    default:
      return false;
  }
  auto& hooks = oDialogEngineHooks();
  const uint8_t c = static_cast<uint8_t>(e->key & 0xFF);
  if (hooks.snoopKeystroke) hooks.snoopKeystroke(c);
  const int32_t focused = mTheDialog->focus;
  const bool command = (e->modifiers & kModCommand) != 0;
  if (mKeystrokeField >= 1 && focused == mKeystrokeField) {
    mKeystrokeValue = static_cast<int16_t>(hooks.overKeyCode ? hooks.overKeyCode(*e)
                                                             : static_cast<int32_t>(e->key));
    std::string text = hooks.depictKeystroke ? hooks.depictKeystroke(mKeystrokeValue) : "";
    if (text.empty()) {
      oHost().beep();
      char buf[16];
      std::snprintf(buf, sizeof buf, "k%x", static_cast<unsigned>(static_cast<uint16_t>(mKeystrokeValue)));
      text = buf;
    }
    oSetDText(mKeystrokeField, text.c_str());
    *itemHit = mKeystrokeField;
    return true;
  }
  const bool plain = (e->modifiers & (kModCommand | kModOption | kModControl | kModShift)) == 0;
  const oDialogItemState* focusedItem = focused > 0 && focusable(focused) ? item(focused) : nullptr;
  const bool textFocus = focused > 0 && isTextField(focused);
  // A focused push button answers Return; Space clicks the focused button, check box or radio
  // button. From a text field, a check box, a radio button or a list box Return answers the
  // default button.
  if (focusedItem && plain && !textFocus && focusedItem->kind != kUserDItem &&
      (e->key == ' ' || (focusedItem->kind == kButtonDItem && (e->key == kReturn || e->key == kEnter)))) {
    *itemHit = static_cast<int16_t>(focused);
    return true;
  }
  if (focusedItem && focusedItem->kind == kRadioDItem && plain) {
    if (const int16_t hit = radioArrow(*e, focused)) {
      *itemHit = hit;
      return true;
    }
  }
  // The arrows, Home, End and the page keys move a focused list box's selection; the program
  // hears a hit of the list, which reads the key.
  if (focusedItem && focusedItem->kind == kUserDItem &&
      (keyIs(*e, keysym::Up) || keyIs(*e, keysym::Down) || keyIs(*e, keysym::Home) || keyIs(*e, keysym::End) ||
       keyIs(*e, keysym::Page_Up) || keyIs(*e, keysym::Page_Down))) {
    *itemHit = static_cast<int16_t>(focused);
    return true;
  }
  // Space and the up and down arrows open a focused pop-up menu.
  if (focusedItem && focusedItem->kind == kUserDItem && popupOn(focused) && plain &&
      (e->key == ' ' || keyIs(*e, keysym::Up) || keyIs(*e, keysym::Down))) {
    *itemHit = static_cast<int16_t>(focused);
    return true;
  }
  if (e->key == kReturn || e->key == kEnter) {
    if (mOkButton > 0 && activeButton(mOkButton)) {
      *itemHit = mOkButton;
      return true;
    }
    if (mCancelButton > 0 && activeButton(mCancelButton)) {
      *itemHit = mCancelButton;
      return true;
    }
  }
  if (e->key == kEscape || (c == '.' && command)) {
    if (mCancelButton > 0 && activeButton(mCancelButton)) {
      *itemHit = mCancelButton;
      return true;
    }
    if (const int32_t ok = loneOkButton()) {
      *itemHit = static_cast<int16_t>(ok);
      return true;
    }
  }
  if (c == 'q' && e->key == 'q' && (e->modifiers & (kModCommand | kModShift | kModOption | kModControl)) == kModCommand) {
    if (hooks.initiateQuit) hooks.initiateQuit();
    *itemHit = mCancelButton;
    oDialogStatus = 0;
    return true;
  }
  if (tabToControl(*e)) {
    e->kind = oHostEvent::NoEvent;
    return false;
  }
  if (command && textFocus) {
    if (c == 'a' || c == 'A') {
      oSelectDText(focused, 0, 32000);
      e->kind = oHostEvent::NoEvent;
      return false;
    }
    if (c == 'c' || c == 'C') {
      mHiliteMenu(mEditMenuID);
      copyText(focused);
      mHiliteMenu(0);
      e->kind = oHostEvent::NoEvent;
      return false;
    }
    if (c == 'x' || c == 'X') {
      mHiliteMenu(mEditMenuID);
      cutText(focused);
      mHiliteMenu(0);
      e->kind = oHostEvent::NoEvent;
      return false;
    }
    if (c == 'v' || c == 'V') {
      mHiliteMenu(mEditMenuID);
      pasteText(focused);
      mHiliteMenu(0);
      *itemHit = static_cast<int16_t>(focused);
      return true;
    }
    if (const int16_t hit = KeystrokeButton(c)) {
      *itemHit = hit;
      return true;
    }
    e->kind = oHostEvent::NoEvent;
    return false;
  }
  if (textFocus && !command) return false;
  if (const int16_t hit = KeystrokeButton(c)) {
    *itemHit = hit;
    return true;
  }
  // Keys that name no button are ignored.
  e->kind = oHostEvent::NoEvent;
  return false;
}

int16_t KeystrokeButton(uint8_t c) {
  if (!mTheDialog) return 0;
  const uint8_t upper = c >= 'a' && c <= 'z' ? static_cast<uint8_t>(c - 'a' + 'A') : c;
  for (int32_t n = 1; n <= static_cast<int32_t>(mTheDialog->items.size()); ++n) {
    oDialogItemState& it = *item(n);
    if (it.kind != kButtonDItem && it.kind != kCheckDItem && it.kind != kRadioDItem) continue;
    if (it.highlight != 0 || it.text.empty()) continue;
    const auto first = static_cast<uint8_t>(it.text[0]);
    if (first != c && first != upper) continue;
    it.highlight = 1;
    itemChanged(n);
    oHost().delay(10);
    it.highlight = 0;
    itemChanged(n);
    return static_cast<int16_t>(n);
  }
  return 0;
}

void mDrawOKOutline(int16_t n) {
  mDefaultItem = n;
  itemChanged(n);
}

void mRegisterUserItem(int16_t, oUserItemProc proc) { useritemproc = proc; }

void MyUserItemProc(int16_t n) {
  if (useritemproc) useritemproc(n);
  presentItem(n);
  mResetThePort();
  oHost().setCursor(0);
}

bool oBePatient(int32_t n) {
  auto& anxious = oDialogEngineHooks().userAnxious;
  for (int32_t i = 0; i < n; ++i)
    for (int k = 0; k < 3; ++k) {
      oHost().delay(20);
      oTakeABreath();
      if (anxious && anxious()) return true;
    }
  return false;
}

oDlgWidget::oDlgWidget(int32_t n, const oZone& z)
    : oWidget(mDialogWindow, oZone{0, 0, z.right - z.left, z.bottom - z.top, 0, 0}, z.left, z.top),
      item(n) {}

void oDlgWidget::followItem() {
  followSurface();
  if (const oDialogItemState* it = ::item(item)) {
    initWidget(oZone{0, 0, it->right - it->left, it->bottom - it->top, 0, 0});
    originH = it->left;
    originV = it->top;
  }
}

void oDlgWidget::getMouse(int32_t* x, int32_t* y) {
  const oPoint p = mDialogWindow ? oHost().pointer(mDialogWindow) : oPoint{0, 0};
  *x = p.h - originH;
  *y = p.v - originV;
}

oDlgWidget* mInitDlgWidget(int32_t n) {
  const oDialogItemState* it = item(n);
  oZone z{0, 0, 0, 0, 0, 0};
  if (it) z = oZone{it->left, it->top, it->right, it->bottom, 0, 0};
  if (!it || it->kind != kUserDItem) _oAssertionFailure(__FILE__, __LINE__, "mInitDlgWidget");
  return new oDlgWidget(n, z);
}

void mInitDlgPopup(mDialogPopup* popup, int16_t n, int32_t menu, int32_t value) {
  oInitPopup(&popup->p, menu, oLookupPopupValue(menu, value));
  const oDialogItemState* it = item(n);
  if (!it || it->kind != kUserDItem)
    _oAssertionFailure(__FILE__, __LINE__, "mInitDlgPopup Res File Mismatch");
  if (it) popup->p.zone = oZone{it->left, it->top - 3, it->right, it->bottom + 3, 0, 0};
  popup->item = n;
  mDrawDlgPopup(popup);
  popup->next = mTheDialogPopupList;
  mTheDialogPopupList = popup;
}

void mDrawDlgPopup(mDialogPopup* popup) {
  if (!mDialogWindow) return;
  const bool focused = mTheDialog && mTheDialog->focus == popup->item;
  if (focused) drawListFocus(popup->item, false);
  // The menu's box reaches three pixels above and below its item (as presentItem shows it), so it
  // is drawn on a widget of that height: one of the item's own height would clip its top edge.
  const oDialogItemState* it = item(popup->item);
  if (!it || it->kind != kUserDItem) _oAssertionFailure(__FILE__, __LINE__, "mDrawDlgPopup");
  std::unique_ptr<oDlgWidget> w(new oDlgWidget(popup->item, oZone{it->left, it->top - 3, it->right, it->bottom + 3, 0, 0}));
  oZone z = popup->p.zone;
  oOffsetZone(&z, -w->originH, -w->originV);
  w->eraseZone(&z);
  const oFontID sys{mSystemID, static_cast<int16_t>(mSystemFontDSize), 0};
  const int32_t font = oGetFontIndex(&sys, sys.size);
  popup->p.zone = z;
  oSizePopup(&popup->p, w.get(), font);
  oDrawPopup(&popup->p, w.get(), font, 0, 0);
  oOffsetZone(&popup->p.zone, w->originH, w->originV);
  mResetThePort();
  presentItem(popup->item);
  // A choice may change the menu's width: its focus ring follows.
  if (focused) drawListFocus(popup->item, true);
}

void mClickDlgPopup(mDialogPopup* popup) {
  // Opened from the keyboard it opens where it is, wherever the pointer is.
  const oPoint where = mTheEvent.kind == oHostEvent::KeyDown
                           ? oPoint{(popup->p.zone.left + popup->p.zone.right) / 2, (popup->p.zone.top + popup->p.zone.bottom) / 2}
                       : mDialogWindow ? oHost().pointer(mDialogWindow)
                                       : oPoint{0, 0};
  oPopupWindow = mDialogWindow;
  mClickPopup(&popup->p, &where, 0, 0);
  oPopupWindow = nullptr;
  mDrawDlgPopup(popup);
}

namespace {
mDialogPopup* popupOf(int32_t n) {
  for (mDialogPopup* p = mTheDialogPopupList; p; p = p->next)
    if (p->item == n) return p;
  _oAssertionFailure(__FILE__, __LINE__, "GetPop");
  return nullptr;
}
}  // namespace

void oSetPopup(int32_t n, int32_t value) {
  if (mDialogPopup* p = popupOf(n)) {
    p->p.itemCode = oLookupPopupValue(p->p.menuId, value);
    p->p.value = p->p.itemCode ? oPopupTableValue(p->p.itemCode) : 0;
    mDrawDlgPopup(p);
  }
}

int32_t oGetPopup(int32_t n) {
  const mDialogPopup* p = popupOf(n);
  return p ? oPopupTableValue(p->p.itemCode) : 0;
}

void oEnablePopupMenuItem(int32_t n, uint8_t on) {
  if (oDialogItemState* it = item(n)) {
    it->highlight = on ? 0 : 255;
    itemChanged(n);
  }
}

void oSetDTextFont(int32_t, const char*) {}

void oSetDKeystroke(int32_t n, int32_t keyCode) {
  mKeystrokeValue = static_cast<int16_t>(keyCode);
  auto& depict = oDialogEngineHooks().depictKeystroke;
  oSetDText(n, depict ? depict(keyCode).c_str() : "");
}

int16_t oGetDKeystroke() { return mKeystrokeValue; }

void mDrawDlgSicn(int16_t id, int16_t n) {
  const oDialogItemState* it = item(n);
  if (!it || !mDialogWindow) return;
  oNativePort port(mDialogWindow->surface, oZone{it->left, it->top, it->left + 16, it->top + 16, 0, 0}, 16, 0, 0);
  const oZone z{it->left, it->top, it->left + 16, it->top + 16, 0, 0};
  port.drawImage(id, &z, &oBlack, &oWhite, 0);
  mResetThePort();
  presentItem(n);
}

void SetupFontProblemInfo() {
  oSetDText(9, FontProblemName.c_str());
  oSetDText(10, FontProblemPath.c_str());
  oSetDText(11, FontProblemInfo.c_str());
}
