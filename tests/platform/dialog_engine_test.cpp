// The modal dialog engine on the headless host, driven by queued events.
#include "platform/dialog_engine.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/assertion_log.h"
#include "core/errors.h"
#include "core/messages.h"
#include "core/resources.h"
#include "platform/fonts.h"
#include "platform/host/headless/headless_host.h"
#include "platform/menu_model.h"
#include "platform/menu_primitives.h"
#include "platform/popup_values.h"
#include "platform/window.h"
#include "test_fonts_env.h"

namespace {

// 900: OK, Cancel, a text, a button "apply", a check box, a user item, a button "Again".
// 901: Cancel only, with buttons. 902: a keystroke field.
const char* kDialogs =
    "== DLOG 900 T\ntitle\tTest\nsize\t300\t200\n"
    "== DITL 900 T\n"
    "1\tbutton\t200 160 280 180\tOK\n"
    "2\tbutton\t100 160 180 180\tCancel\n"
    "3\tedit\t20 20 200 40\tabc\n"
    "4\tbutton\t20 60 100 80\tapply\n"
    "5\tcheck\t20 90 200 110\tAuto\n"
    "6\tuser\t20 120 200 140\n"
    "7\tbutton\t120 60 200 80\tAgain\n"
    "== DLOG 901 T\ntitle\tTest\nsize\t300\t200\n"
    "== DITL 901 T\n"
    "1\tbutton\t100 160 180 180\tCancel\n"
    "2\tbutton\t20 60 100 80\tApply\n"
    "3\tbutton\t120 60 200 80\tall\n"
    "4\tuser\t20 100 200 120\n"
    "== DLOG 902 T\ntitle\tKey\nsize\t300\t200\n"
    "== DITL 902 T\n"
    "1\tbutton\t200 160 280 180\tOK\n"
    "2\tbutton\t100 160 180 180\tCancel\n"
    "3\tedit\t20 20 200 40\n"
    "== MENU 130 Edit\ntitle\tEdit\n1\tUndo\n2\t-\n3\tCut\n4\tCopy\n"
    "== MENU 214 Speed\ntitle\tSpeed\n1\t2\n2\t4\n3\t6\n4\t10\n5\t15\n6\t30\n7\t60\n8\t120\n";

struct NoMoreEvents {};

class DialogEngine : public ::testing::Test {
 protected:
  void SetUp() override {
    auto h = std::make_unique<oHeadlessHost>();
    host = h.get();
    oSetHost(std::move(h));
    oAppResources().Clear();
    oAppResources().LoadText(kDialogs, "dialogs-test.rsrc");
    oAppMenus().Load(oAppResources());
    mLastMenuInBar = 130;
    oDialogEngineHooks() = oDialogHooks{};
    // Headless, the loop ends the test when the queue runs dry.
    oDialogEngineHooks().noEvent = [] { oError(1); };
    oResetAssertionLog();
  }
  void TearDown() override {
    if (mTheDialog) mCloseDialog();
    oDialogEngineHooks() = oDialogHooks{};
    oAppMenus().Clear();
    oAppResources().Clear();
    oSetHost(nullptr);
  }
  void open(int16_t id, int16_t ok, int16_t cancel, int16_t key = -1) {
    mOpenDialog(id, ok, cancel, key, nullptr, &position);
    mPrepareDialog();
  }
  void key(uint32_t k, int32_t mods = 0) {
    oHostEvent e;
    e.kind = oHostEvent::KeyDown;
    e.window = mDialogWindow->id;
    e.key = k;
    e.modifiers = mods;
    host->postEvent(e);
  }
  void mouse(oHostEvent::Kind kind, int32_t window, oPoint p) {
    oHostEvent e;
    e.kind = kind;
    e.window = window;
    e.where = p;
    host->postEvent(e);
  }
  // The item hit, or -1 when the events ran out without one.
  int16_t run() {
    int16_t hit = 0;
    if (oCatchError([&] { mRunDialog(&hit, &position); }) == 1) return -1;
    return hit;
  }
  int beeps() const {
    int n = 0;
    for (const auto& s : host->log) n += s == "beep";
    return n;
  }
  oHeadlessHost* host = nullptr;
  oPoint position{0, 0};
};

TEST_F(DialogEngine, KeysHitTheirButtons) {
  open(900, 1, 2);
  oEnableDItem(1, 0);
  key(13);  // Return with OK inactive: Cancel
  EXPECT_EQ(run(), 2);
  oEnableDItem(1, 1);
  key(3);  // Enter
  EXPECT_EQ(run(), 1);
  key(27);
  EXPECT_EQ(run(), 2);
  key('.', kModCommand);
  EXPECT_EQ(run(), 2);
  // With a text item focused, letters go into it and report the item.
  key('z');
  EXPECT_EQ(run(), 3);
  EXPECT_STREQ(oGetDText(3), "z");
  // Ctrl+a: a button's initial, also with the focus in a text item.
  key('a', kModCommand);
  EXPECT_EQ(run(), 4);
  oEnableDItem(4, 0);
  key('a', kModCommand);
  EXPECT_EQ(run(), 5);  // the check box "Auto" comes before the button "Again"
}

TEST_F(DialogEngine, CommandQEndsTheDialogAndQuits) {
  int quits = 0;
  oDialogEngineHooks().initiateQuit = [&] { ++quits; };
  open(900, 1, 2);
  key('Q', kModCommand | kModShift);
  EXPECT_EQ(run(), -1);
  EXPECT_EQ(oDialogStatus, -1);
  EXPECT_EQ(quits, 0);
  key('q', kModCommand);
  EXPECT_EQ(run(), 2);
  EXPECT_EQ(oDialogStatus, 0);
  EXPECT_EQ(quits, 1);
}

TEST_F(DialogEngine, LettersPressButtonsWithoutAFocusedText) {
  open(901, -1, 1);
  key('x');
  EXPECT_EQ(run(), -1);
  // Cancel is the default button: no keystroke field, no OK.
  EXPECT_EQ(mDefaultItem, 1);
  key('a');
  EXPECT_EQ(run(), 2);
  oEnableDItem(2, 0);
  key('A');  // a capital matches only capitals
  EXPECT_EQ(run(), -1);
  key('a');
  EXPECT_EQ(run(), 3);
}

TEST_F(DialogEngine, PasteOnEveryPressReportsTheText) {
  std::string clip = "xy";
  oDialogEngineHooks().getClipboardText = [&] { return clip; };
  oDialogEngineHooks().setClipboardText = [&](const std::string& s) { clip = s; };
  open(900, 1, 2);
  key('v', kModCommand);
  EXPECT_EQ(run(), 3);
  key('V', kModCommand);
  EXPECT_EQ(run(), 3);
  EXPECT_STREQ(oGetDText(3), "xyxy");
  oSelectDText(3, 0, 2);
  key('x', kModCommand);  // cut: no hit
  EXPECT_EQ(run(), -1);
  EXPECT_EQ(clip, "xy");
  EXPECT_STREQ(oGetDText(3), "xy");
}

TEST_F(DialogEngine, WithoutAHostClipboardTextIsCopiedInMemory) {
  open(900, 1, 2);
  oSelectDText(3, 1, 3);
  key('c', kModCommand);
  EXPECT_EQ(run(), -1);
  mCloseDialog();
  // The copied text outlives its dialog.
  open(900, 1, 2);
  oSetDText(3, "");
  key('v', kModCommand);
  EXPECT_EQ(run(), 3);
  EXPECT_STREQ(oGetDText(3), "bc");
}

TEST_F(DialogEngine, ACapturedKeyWithoutDepictionBeeps) {
  open(902, 1, 2, 3);
  key(0x2318);
  EXPECT_EQ(run(), 3);
  EXPECT_STREQ(oGetDText(3), "k2318");
  EXPECT_EQ(mKeystrokeValue, 0x2318);
  EXPECT_EQ(beeps(), 1);
  oDialogEngineHooks().depictKeystroke = [](int32_t) { return std::string("Ctrl+K"); };
  key('k');
  EXPECT_EQ(run(), 3);
  EXPECT_STREQ(oGetDText(3), "Ctrl+K");
  EXPECT_EQ(beeps(), 1);
}

class CountingWindow : public oWindow {
 public:
  void repaint() override { ++repaints; }
  int repaints = 0;
};

TEST_F(DialogEngine, OtherWindowsAreRepaintedButTakeNoInput) {
  auto* other = new CountingWindow;
  other->initWindow("Other", oZone{0, 0, 200, 100, 0, 0}, 0);
  open(900, 1, 2);
  mouse(oHostEvent::MouseDown, other->window->id, {10, 10});
  oHostEvent u;
  u.kind = oHostEvent::Update;
  u.window = other->window->id;
  host->postEvent(u);
  EXPECT_EQ(run(), -1);
  EXPECT_EQ(beeps(), 1);
  EXPECT_EQ(other->repaints, 1);
  mInhibitDialogRepaint = 1;
  host->postEvent(u);
  EXPECT_EQ(run(), -1);
  mInhibitDialogRepaint = 0;
  EXPECT_EQ(other->repaints, 1);
  mCloseDialog();
  delete other;
}

TEST_F(DialogEngine, ClicksHitItemsAndDraggingMovesTheDialog) {
  open(900, 1, 2);
  mouse(oHostEvent::MouseDown, mDialogWindow->id, {30, 95});
  EXPECT_EQ(run(), 5);
  mouse(oHostEvent::MouseDown, mDialogWindow->id, {30, 125});
  EXPECT_EQ(run(), 6);
  const oZone before = host->contentBounds(mDialogWindow);
  mouse(oHostEvent::MouseDown, mDialogWindow->id, {10, -5});
  mouse(oHostEvent::MouseUp, mDialogWindow->id, {40, 15});
  EXPECT_EQ(run(), -1);
  EXPECT_EQ(position.h, before.left + 30);
  EXPECT_EQ(position.v, before.top + 20);
  // Opened again, it comes where it was dragged.
  mCloseDialog();
  open(900, 1, 2);
  const oZone after = host->contentBounds(mDialogWindow);
  EXPECT_EQ(after.left, position.h);
  EXPECT_EQ(after.top, position.v);
}

TEST_F(DialogEngine, ClosingEnablesTheEditMenu) {
  open(900, 1, 2);
  oEnableMenu(130, 0);
  oEnableMenu(oItemCode(130, 3), 0);
  mCloseDialog();
  EXPECT_TRUE(oAppMenus().Find(130)->enabled);
  EXPECT_TRUE(oAppMenus().Item(130, 3)->enabled);
  EXPECT_EQ(mTheDialog, nullptr);
  // Menus 128 and 129 are missing from this menu list.
  EXPECT_NE(loggedInfo().find("EnableMostMenus"), std::string::npos);
}

TEST_F(DialogEngine, BePatientWaitsOrEndsOnInput) {
  const uint32_t t0 = host->tickCount();
  EXPECT_FALSE(oBePatient(2));
  EXPECT_EQ(host->tickCount() - t0, 120u);
  int calls = 0;
  oDialogEngineHooks().userAnxious = [&] { return ++calls == 2; };
  EXPECT_TRUE(oBePatient(2));
  EXPECT_EQ(host->tickCount() - t0, 160u);
}

TEST_F(DialogEngine, PopupsOnUserItems) {
  open(900, 1, 2);
  static mDialogPopup speed;
  mInitDlgPopup(&speed, 6, 214, 30);
  EXPECT_EQ(oGetPopup(6), 30);
  oSetPopup(6, 120);
  EXPECT_EQ(oGetPopup(6), 120);
  EXPECT_EQ(speed.p.itemCode, oItemCode(214, 8));
  oResetAssertionLog();
  EXPECT_EQ(oGetPopup(5), 0);
  EXPECT_NE(loggedInfo().find("GetPop"), std::string::npos);
}

TEST_F(DialogEngine, UserItemsDrawThroughTheirWidgets) {
  open(900, 1, 2);
  // Item 6 is (20, 120)-(200, 140): its widget's (0, 0) is that corner.
  mRegisterUserItem(6, [](int16_t n) {
    std::unique_ptr<oDlgWidget> w(mInitDlgWidget(n));
    const oZone z{0, 0, 10, 5, 0, 0};
    w->paintZone(&z, &oRed);
    EXPECT_EQ(w->portZone.right, 180);
  });
  key(27);
  EXPECT_EQ(run(), 2);
  EXPECT_EQ(pixelAt(mDialogWindow->surface, 25, 122), (oColor{255, 0, 0, 255}));
  EXPECT_EQ(pixelAt(mDialogWindow->surface, 31, 122), (oColor{255, 255, 255, 255}));
  mouse(oHostEvent::MouseMove, mDialogWindow->id, {30, 125});
  key(27);
  EXPECT_EQ(run(), 2);
  std::unique_ptr<oDlgWidget> w(mInitDlgWidget(6));
  int32_t x = 0, y = 0;
  w->getMouse(&x, &y);
  EXPECT_EQ(x, 10);
  EXPECT_EQ(y, 5);
  // A widget over an item that is no user item is logged.
  oResetAssertionLog();
  std::unique_ptr<oDlgWidget> wrong(mInitDlgWidget(3));
  EXPECT_NE(loggedInfo().find("mInitDlgWidget"), std::string::npos);
  mRegisterUserItem(6, nullptr);
}

TEST_F(DialogEngine, FontProblemTexts) {
  const char* kFontDialog =
      "== DLOG 811 T\ntitle\tFont\nsize\t300\t200\n== DITL 811 T\n"
      "1\tbutton\t0 0 10 10\tOK\n2\tstatic\t0 0 1 1\n3\tstatic\t0 0 1 1\n4\tstatic\t0 0 1 1\n"
      "5\tstatic\t0 0 1 1\n6\tstatic\t0 0 1 1\n7\tcheck\t0 0 1 1\tA\n8\tcheck\t0 0 1 1\tB\n"
      "9\tstatic\t0 0 1 1\n10\tstatic\t0 0 1 1\n11\tstatic\t0 0 1 1\n";
  oAppResources().LoadText(kFontDialog, "font.rsrc");
  FontProblemName = "Symbol";
  FontProblemPath = "/usr/share/fonts/s.t1";
  FontProblemInfo = "no glyphs";
  open(811, 1, -1);
  SetupFontProblemInfo();
  EXPECT_STREQ(oGetDText(9), "Symbol");
  EXPECT_STREQ(oGetDText(10), "/usr/share/fonts/s.t1");
  EXPECT_STREQ(oGetDText(11), "no glyphs");
  FontProblemName = FontProblemPath = FontProblemInfo = "";
}

}  // namespace
