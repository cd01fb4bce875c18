// The dialog runner, its table of dialogs and the expressions drawn in dialog items.
#include "app/dialog_runner.h"

#include <cstdint>
#include <cstring>
#include <map>
#include <set>

#include "algebra/transform.h"
#include "notebook/command_registry.h"
#include "core/errors.h"
#include "core/memory.h"
#include "platform/graphics.h"
#include "platform/popup_values.h"
#include "core/messages.h"
#include "expr/variables.h"
#include "notebook/infix_text.h"
#include "notebook/manip_replay.h"
#include "notebook/manip_steps.h"
#include "notebook/notebook.h"
#include "platform/app_hooks.h"
#include "platform/dialog_items.h"
#include "platform/event_script.h"
#include "platform/fonts.h"
#include "typeset/display.h"
#include "typeset/display_metrics.h"
#include "typeset/font_table.h"
#include "typeset/size_draw.h"

// Runs dialogs from rows of data. The wrappers at the end reach oRunDialogRow through oRunDialog;
// it opens the dialog, performs the row's set-up steps in order, then passes hits to handleHit
// until oDialogStatus is no longer negative. After that, finish copies the items' values into the
// answers record and destroys the drawing objects, and the dialog is closed. Repaint callbacks and
// logging find the running dialog through gRow and gMade, which each run saves and puts back so
// that dialogs can nest. DialogWidgetObj must be set before a widget's set-up step, which
// remembers it for later repaints.
Obj** DialogWidgetObj = nullptr;

namespace {

// What set-up made for one item, so that repaint, hits and the end find it.
struct Made {
  // Points into the row's setup vector, so the row must stay alive and unchanged for the whole
  // run.
  const oSetupStep* step;
  oDlgWidget* widget = nullptr;
  oListBox* list = nullptr;
  mDialogPopup* popup = nullptr;
  Obj** shown = nullptr;  // DialogWidgetObj when the widget was made
};

const oDialogRow* gRow = nullptr;
// Points to a local vector of the running oRunDialogRow; null when no dialog runs.
std::vector<Made>* gMade = nullptr;
oDlgWidget* gDrawing = nullptr;
// Last expression text logged for each item, so that repainting an unchanged widget adds no line
// to the log.
std::map<int32_t, std::string> gLoggedWidgets;
std::map<int16_t, oPoint> gPositions;  // one position record per dialog function

// Click tracking of DoWidgetClick.
oDlgWidget* activePort = nullptr;
// The tracking callbacks capture nothing, so the press reaches them through these variables.
oZone activeZone{};
int32_t activeID = 0;
uint8_t buttonOn = 0;

std::string InfixOf(Obj** node) {
  if (!node) return {};
  std::string out;
  // The log's line is one line.
  const int16_t code = oCatchError([&] { out = InfixText(node, 1); });
  // A failed conversion leaves out empty; the error is dropped so that logging cannot stop the
  // drawing.
  if (code) oDropError();
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out;
}

void drawWidget(Made& m) {
  oDlgWidget* saved = gDrawing;
  gDrawing = m.widget;
  struct Back {
    oDlgWidget* s;
    ~Back() { gDrawing = s; }
  } back{saved};
  // A drawing procedure may point DialogWidgetObj elsewhere (a candidate of a list): each
  // widget draws what it was made with, and the pointer is as before afterwards.
  Obj** savedObj = DialogWidgetObj;
  struct BackObj {
    Obj** s;
    ~BackObj() { DialogWidgetObj = s; }
  } backObj{savedObj};
  // Called before portZone is read, so that the zone erased is the one in force after the call.
  m.widget->followItem();
  const oZone z = m.widget->portZone;
  m.widget->eraseZone(&z);
  if (m.step->draw) {
    m.step->draw(m.widget, m.step->index);
  } else {
    // Only this default drawing switches to the expression remembered at set-up; a step's own draw
    // procedure sees DialogWidgetObj as it currently stands.
    DialogWidgetObj = m.shown;
    DrawDialogWidgetObj(m.widget);
  }
}

// The callback receives only an item number, so it searches gMade for what belongs to it. It can
// run while set-up is still under way, hence the test of each pointer.
void RepaintRunnerDialog(int16_t item) {
  if (!gMade) return;
  for (Made& m : *gMade) {
    if (m.step->item != item) continue;
    if (m.widget) drawWidget(m);
    if (m.list) m.list->repaint();
    if (m.popup) mDrawDlgPopup(m.popup);
  }
}

// Nothing checks the offset or the type: T must match the record's member there, and callers first
// rule out the offset -1.
template <class T>
T* field(void* record, int32_t offset) {
  return reinterpret_cast<T*>(static_cast<uint8_t*>(record) + offset);
}

void setUp(const oSetupStep& s, void* record, std::vector<Made>& made) {
  switch (s.kind) {
    case oSetupKind::Widget: {
      mRegisterUserItem(s.item, RepaintRunnerDialog);
      Made m{&s};
      m.widget = mInitDlgWidget(s.item);
      // Kept per widget, so an Init step placed between two Widget steps can change
      // DialogWidgetObj and give each its own expression.
      m.shown = DialogWidgetObj;
      made.push_back(m);
      if (s.slot >= 0) *field<oDlgWidget*>(record, s.slot) = m.widget;
      drawWidget(made.back());
      break;
    }
    case oSetupKind::Popup: {
      mRegisterUserItem(s.item, RepaintRunnerDialog);
      Made m{&s};
      m.popup = new mDialogPopup{};
      // Entered before mInitDlgPopup runs, so that finish deletes the popup even if initialising
      // it raises an error.
      made.push_back(m);
      if (s.slot >= 0) *field<mDialogPopup*>(record, s.slot) = m.popup;
      mInitDlgPopup(m.popup, s.item, s.menu, s.value >= 0 ? *field<int32_t>(record, s.value) : 0);
      break;
    }
    case oSetupKind::List: {
      mRegisterUserItem(s.item, RepaintRunnerDialog);
      Made m{&s};
      made.push_back(m);
      oListBox* box = s.makeList ? s.makeList(s.item, record) : oNewListBox(s.item, 0, -1, 16, nullptr);
      // The vector holds a copy of m, so the list has to be stored in the entry itself. Until
      // makeList returns, that entry has a null list, which repaint and finish both accept.
      made.back().list = box;
      if (s.slot >= 0) *field<oListBox*>(record, s.slot) = box;
      break;
    }
    case oSetupKind::Check:
      oSetCheck(s.item, s.value >= 0 ? *field<uint8_t>(record, s.value) : 0);
      made.push_back(Made{&s});
      break;
    case oSetupKind::Radio:
      oSetRadio(s.item, s.last, s.value >= 0 ? *field<int32_t>(record, s.value) : 0);
      made.push_back(Made{&s});
      break;
    case oSetupKind::Text:
      if (s.value >= 0) oSetDText(s.item, field<char>(record, s.value));
      made.push_back(Made{&s});
      break;
    // Init and Disable steps add no entry to made: they have nothing to copy back or destroy.
    case oSetupKind::Init:
      if (s.init) s.init();
      if (s.initRecord) s.initRecord(record);
      break;
    case oSetupKind::Disable:
      oEnableDItem(s.item, 0);
      break;
  }
}

// Copies the items set up back into the record (copy) and destroys every drawing object made,
// clearing its slot.
void finish(std::vector<Made>& made, void* record, bool copy) {
  // Cleared first, so the list does not lead to popups deleted below.
  mTheDialogPopupList = nullptr;
  for (Made& m : made) {
    const oSetupStep& s = *m.step;
    // Values are read before the objects are deleted, and while the dialog is still open. After an
    // error copy is false: the record keeps its values, but its slots are still cleared.
    if (copy && s.value >= 0) {
      switch (s.kind) {
        case oSetupKind::Check: *field<uint8_t>(record, s.value) = oGetCheck(s.item); break;
        case oSetupKind::Radio: *field<int32_t>(record, s.value) = oGetRadio(s.item, s.last); break;
        case oSetupKind::Popup:
          if (m.popup) *field<int32_t>(record, s.value) = oPopupTableValue(m.popup->p.itemCode);
          break;
        case oSetupKind::List:
          if (m.list) *field<int32_t>(record, s.value) = m.list->getValue();
          break;
        case oSetupKind::Text: {
          char* out = field<char>(record, s.value);
          // Longer input is cut to fit: a 240-byte text holds at most 239 characters and the
          // terminating zero.
          std::snprintf(out, kDialogTextSize, "%s", oGetDText(s.item));
          break;
        }
        default: break;
      }
    }
    delete m.widget;
    delete m.list;
    delete m.popup;
    m.widget = nullptr;
    m.list = nullptr;
    m.popup = nullptr;
    if (s.slot >= 0 && record) *field<void*>(record, s.slot) = nullptr;
  }
  made.clear();
}

void logItems(const oDialogRow& row) {
  if (!mTheDialog) return;
  for (int32_t n = 1; n <= static_cast<int32_t>(mTheDialog->items.size()); ++n) {
    const oDialogItemState* it = mTheDialog->Item(n);
    if ((it->kind == kStaticTextDItem || it->kind == kEditTextDItem) && !it->text.empty())
      oLogCall("dialog %d item %d %s", row.id, n, it->text.c_str());
    else if (it->kind == kButtonDItem && it->highlight == 255)
      oLogCall("dialog %d disabled %d", row.id, n);
  }
  if (!gMade) return;
  for (const Made& m : *gMade) {
    if (m.list)
      oLogCall("dialog %d list %d %d %d", row.id, m.step->item, m.list->cellCount, m.list->getValue());
    else if (m.popup)
      oLogCall("dialog %d popup %d %d", row.id, m.step->item, oPopupTableValue(m.popup->p.itemCode));
  }
}

// Controls respond first, then hits set the status, then actions run. A status from hits therefore
// replaces one set by a list or widget click, and an action runs even when the dialog is about to
// end.
void handleHit(const oDialogRow& row, int16_t hit) {
  for (Made& m : *gMade) {
    const oSetupStep& s = *m.step;
    // Tested before the item comparison because a group covers several items: with items 5 to 8, a
    // hit on 7 differs from s.item, which is 5, and would be skipped below.
    if (s.kind == oSetupKind::Radio) mClickRadio(s.item, s.last, hit);
    if (s.item != hit) continue;
    if (s.kind == oSetupKind::Check) mClickCheck(hit);
    if (m.popup) mClickDlgPopup(m.popup);
    if (m.list && m.list->click()) {
      oLogCall("dialog %d list %d %d %d", row.id, s.item, m.list->cellCount, m.list->getValue());
      if (row.listClicked) row.listClicked(hit);
      if (oDoubleClick && row.listDoubleEnds) oDialogStatus = 1;
    }
    if (m.widget && s.accept) DoWidgetClick(s.accept, m.widget, s.index);
  }
  for (const auto& [item, status] : row.hits)
    if (item == hit) oDialogStatus = status;
  for (const auto& [item, act] : row.actions)
    if (item == hit && act) act(item);
}

}  // namespace

oDlgWidget* oDrawingWidget() { return gDrawing; }

void DrawDialogWidgetObj(oGraphPort* port) {
  if (!DialogWidgetObj || !port) return;
  DrawExprInDialog(port, port->portZone, DialogWidgetObj);
  if (gRow && gDrawing) {
    std::string text = InfixOf(DialogWidgetObj);
    // A new entry starts as an empty string, so an expression whose text is empty is not logged on
    // its first drawing.
    std::string& last = gLoggedWidgets[gDrawing->item];
    if (last != text) {
      last = text;
      oLogCall("dialog %d widget %d %s", gRow->id, gDrawing->item, text.c_str());
    }
  }
}

uint8_t DoWidgetClick(bool (*accept)(int32_t), oDlgWidget* widget, int32_t item) {
  if (!accept(item)) return 0;
  activePort = widget;
  activeZone = widget->portZone;
  activeID = item;
  // The item starts out inverted and buttonOn is set to 1 to match, so the first callback inverts
  // it again only if the mouse has already left the zone.
  widget->invertZone(&activeZone);
  buttonOn = 1;
  const int32_t r = widget->track(
      [](oPoint* p) {
        const uint8_t in = oPtInZone(&activeZone, p) ? 1 : 0;
        if (in != buttonOn) {
          buttonOn = in;
          activePort->invertZone(&activeZone);
        }
      },
      [](oPoint* p) -> int32_t {
        if (!oPtInZone(&activeZone, p)) return 0;
        // Index 0 gives status 1 and index 4 gives 5; any status from 0 up ends the runner's loop.
        oDialogStatus = activeID + 1;
        return 1;
      });
  return static_cast<uint8_t>(r != 0);
}

void DrawVarBox(const DrawContext& dc, char** names, oListBox* list, int32_t index) {
  const int32_t font = dc.dTinySize > 0 ? oGetDefaultFont('p') : oGetDefaultFont('d');
  list->drawString(names[index], font, list->portZone.left + 3, list->portZone.top + 11);
}

// The letter in the format, not the argument, decides which member is used: "%s: %d%" with the
// text "n" and the number 5 gives "n: 5%", since a % not followed by s or d is copied as it is.
std::string oFillDialogFormat(const std::string& format, const std::vector<oFormatArg>& args) {
  std::string out;
  size_t next = 0;
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] == '%' && i + 1 < format.size() && (format[i + 1] == 's' || format[i + 1] == 'd')) {
      // A marker without an argument left is removed from the output; surplus arguments are
      // ignored.
      if (next < args.size()) {
        const oFormatArg& a = args[next++];
        out += format[i + 1] == 's' ? std::string(a.text ? a.text : "") : std::to_string(a.number);
      }
      ++i;
      continue;
    }
    out += format[i];
  }
  return out;
}

namespace {
int32_t& dialogsRun() {
  static int32_t count = 0;
  return count;
}
}  // namespace

int32_t oDialogsRun() { return dialogsRun(); }

int32_t oRunDialogRow(const oDialogRow& row, void* record, int16_t* lastHit) {
  // Counted before the ready test, so a dialog refused there counts too.
  ++dialogsRun();
  if (row.ready && !row.ready()) oError(kErrUnimplemented);
  RefuseQuestionInReplay();
  // References into a std::map survive insertions, so this one stays valid when a nested dialog
  // adds its own position.
  oPoint& position = gPositions[row.id];
  mOpenDialog(row.id, row.ok, row.cancel, -1, record, &position);
  if (!oScriptAnswer().inAlert) oScriptAnswer().shown.emplace_back(row.id, 0);
  oLogCall("dialog %d open", row.id);
  const oDialogRow* savedRow = gRow;
  std::vector<Made>* savedMade = gMade;
  std::vector<Made> made;
  gRow = &row;
  gMade = &made;
  gLoggedWidgets.clear();
  struct Back {
    const oDialogRow* row;
    std::vector<Made>* made;
    ~Back() {
      gRow = row;
      gMade = made;
    }
  } back{savedRow, savedMade};
  int16_t hit = 0;
  mSetDialogIdle(row.idle);
  struct NoIdle {
    ~NoIdle() { mSetDialogIdle(nullptr); }
  } noIdle;
  // Errors from set-up, callbacks and hits are caught here so that the objects can be destroyed
  // and the dialog closed before the error is raised again for the caller.
  const int16_t code = oCatchError([&] {
    for (const oSetupStep& s : row.setup) setUp(s, record, made);
    mPrepareDialog();
    logItems(row);
    while (oDialogStatus < 0) {
      mRunDialog(&hit, &position);
      // The dialog was ended inside mRunDialog, so hit must not be handled as a new click.
      if (oDialogStatus >= 0) break;  // Ctrl-Q
      handleHit(row, hit);
    }
  });
  mResetThePort();
  if (code != 0) {
    finish(made, record, false);
    mCloseDialog();
    oLogCall("dialog %d error %d", row.id, code);
    oError(code);
  }
  // Taken before finish and mCloseDialog, so the result does not depend on what they do to the
  // global.
  const int32_t status = oDialogStatus;
  finish(made, record, true);
  oLogCall("dialog %d end %d", row.id, status);
  mCloseDialog();
  // Written only on a normal end; after an error the caller's variable is untouched.
  if (lastHit) *lastHit = hit;
  return status;
}

int32_t oRunDialog(int16_t id, void* record, int16_t* lastHit) {
  const oDialogRow* row = oDialogRowOf(id);
  // An id without a row raises the same error as a row that is not ready.
  if (!row) oError(kErrUnimplemented);
  return oRunDialogRow(*row, record, lastHit);
}

const oDialogRow* oDialogRowOf(int16_t id) {
  for (const oDialogRow& r : oDialogRows())
    if (r.id == id) return &r;
  return nullptr;
}

oStarterDialogHooks& StarterDialogHooks() {
  static oStarterDialogHooks h;
  return h;
}

void oSurfTopic(const char* topic) {
  CommandCall call;
  call.text = topic;
  RunCommand("oSurfQuantora", call);
}

// ---- the wrappers ----
int32_t DomSaveChangesDialog(SaveChangesAnswers* a) { return oRunDialog(802, a); }
int32_t DomErrorDialog(ErrorAnswers* a) { return oRunDialog(803, a); }
int32_t DomInfoDialog(InfoAnswers* a) { return oRunDialog(804, a); }
int32_t DoDeclareNormalDialog(DeclareNormalAnswers* a) { return oRunDialog(813, a); }
int32_t DoDeclareSpecialDialog(DeclareSpecialAnswers* a) { return oRunDialog(814, a); }
int32_t DoDeclareSpecial2Dialog(DeclareSpecial2Answers* a) { return oRunDialog(815, a); }
int32_t DoDeclareSpecial3Dialog(DeclareSpecial3Answers* a) { return oRunDialog(816, a); }
int32_t DoConfirmPredefNameDialog(ConfirmPredefNameAnswers* a) { return oRunDialog(817, a); }
int32_t DoChoosePredefNameDialog(ChoosePredefNameAnswers* a) { return oRunDialog(818, a); }
int32_t DoBigExpandDialog(BigExpandAnswers* a) { return oRunDialog(819, a); }
int32_t DoTransformAmbiguityDialog(TransformAmbiguityAnswers* a) { return oRunDialog(820, a); }
int32_t DoTransformAmbigShortDialog(TransformAmbigShortAnswers* a) { return oRunDialog(821, a); }
int32_t DoTaylorDialog(TaylorAnswers* a) { return oRunDialog(822, a); }
int32_t DoAckDialog(AckAnswers* a) { return oRunDialog(828, a); }
int32_t DoAboutDialog(AboutAnswers* a) { return oRunDialog(1047, a); }
int32_t DoStarterNotebookDialog(StarterNotebookAnswers* a) { return oRunDialog(1048, a); }
int32_t DoTellKZStoryDialog(TellKZStoryAnswers* a) { return oRunDialog(1049, a); }
#define QUANTORA_DEFINE_PAGE(name, id, ok, cancel, widget) \
  int32_t Do##name##Dialog(PageAnswers* a) { return oRunDialog(id, a); }
// Defines one function per page: X(A11, 856, 2, 3, 0) becomes DoA11Dialog, which runs dialog 856.
// The OK, Cancel and widget numbers are not used in this expansion.
QUANTORA_DIALOG_PAGES(QUANTORA_DEFINE_PAGE)
#undef QUANTORA_DEFINE_PAGE
