// The modal dialog engine on the headless host, driven by queued events.
#include "platform/dialog_engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/assertion_log.h"
#include "core/errors.h"
#include "core/messages.h"
#include "core/resources.h"
#include "platform/dialog_layout.h"
#include "platform/fonts.h"
#include "platform/list_box.h"
#include "platform/host/headless/headless_host.h"
#include "platform/menu_model.h"
#include "platform/menu_primitives.h"
#include "platform/popup_values.h"
#include "platform/window.h"
#include "test_fonts_env.h"

namespace {

// 900: OK, Cancel, a text, a button "apply", a check box, a user item, a button "Again".
// 901: Cancel only, with buttons. 902: a keystroke field. 909: an alert, OK alone. Their items
// are as large as the toolkit's controls, so that laying them out moves nothing.
const char* kDialogs =
    "== DLOG 900 T\ntitle\tTest\nsize\t300\t200\n"
    "== DITL 900 T\n"
    "1\tbutton\t200 160 280 194\tOK\n"
    "2\tbutton\t100 160 180 194\tCancel\n"
    "3\tedit\t20 20 200 54\tabc\n"
    "4\tbutton\t20 56 100 90\tapply\n"
    "5\tcheck\t20 90 200 112\tAuto\n"
    "6\tuser\t20 120 200 140\n"
    "7\tbutton\t120 56 200 90\tAgain\n"
    "== DLOG 901 T\ntitle\tTest\nsize\t300\t200\n"
    "== DITL 901 T\n"
    "1\tbutton\t100 160 180 194\tCancel\n"
    "2\tbutton\t20 60 100 94\tApply\n"
    "3\tbutton\t120 60 200 94\tall\n"
    "4\tuser\t20 100 200 120\n"
    "== DLOG 902 T\ntitle\tKey\nsize\t300\t200\n"
    "== DITL 902 T\n"
    "1\tbutton\t200 160 280 194\tOK\n"
    "2\tbutton\t100 160 180 194\tCancel\n"
    "3\tedit\t20 20 200 54\n"
    "== DLOG 909 T\ntitle\tAlert\nsize\t300\t200\n"
    "== DITL 909 T\n"
    "1\tbutton\t200 160 280 194\tOK\n"
    "2\tstatic\t20 20 280 54\tSaid.\n"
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

// Escape answers an alert's lone OK as it answers Cancel elsewhere; with other buttons and no
// Cancel it presses nothing.
TEST_F(DialogEngine, EscapeClosesAnAlertWithOnlyOk) {
  open(909, 1, -1);
  key(27);
  EXPECT_EQ(run(), 1);
  mCloseDialog();
  open(901, 2, -1);
  key(27);
  EXPECT_EQ(run(), -1);
}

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
  // Ctrl+A in a text item selects its whole text and presses no button.
  oSelectDText(3, 1, 1);
  key('a', kModCommand);
  EXPECT_EQ(run(), -1);
  EXPECT_EQ(mTheDialog->Item(3)->selStart, 0);
  EXPECT_EQ(mTheDialog->Item(3)->selEnd, 1);
  // Without a focused text item Ctrl+a is a button's initial.
  mTheDialog->focus = 0;
  key('a', kModCommand);
  EXPECT_EQ(run(), 4);
  oEnableDItem(4, 0);
  key('a', kModCommand);
  EXPECT_EQ(run(), 5);  // the check box "Auto" comes before the button "Again"
}

// The window manager's close button answers with the safe choice: Cancel where the dialog has
// one, else its default button (a message with only OK). A dialog whose answering button is
// dimmed stays open; a close of another window is not the dialog's.
TEST_F(DialogEngine, TheWindowManagersCloseAnswersWithTheSafeButton) {
  struct Case {
    const char* what;
    int16_t dialog, ok, cancel, dimmed, expected;  // expected -1: no answer
  } const cases[] = {
      {"OK and Cancel", 900, 1, 2, 0, 2},
      {"Cancel dimmed: not OK instead", 900, 1, 2, 2, -1},
      {"OK only", 900, 1, 0, 0, 1},
      {"OK only, dimmed", 900, 1, 0, 1, -1},
      {"Cancel only", 901, -1, 1, 0, 1},
      {"no answering button", 900, 0, 0, 0, -1},
  };
  for (const Case& c : cases) {
    open(c.dialog, c.ok, c.cancel);
    if (c.dimmed) oEnableDItem(c.dimmed, 0);
    oHostEvent close;
    close.kind = oHostEvent::Close;
    close.window = mDialogWindow->id + 1000;
    host->postEvent(close);
    EXPECT_EQ(run(), -1) << c.what << ": another window's close answered the dialog";
    close.window = mDialogWindow->id;
    host->postEvent(close);
    EXPECT_EQ(run(), c.expected) << c.what;
    mCloseDialog();
  }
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

TEST_F(DialogEngine, APopupsBoxIsDrawnWhole) {
  open(900, 1, 2);
  // Item 6 is (20, 120)-(200, 140); the menu's box reaches three pixels above and below it, and
  // its top edge, a thin line just inside the box, must show like its left edge.
  static mDialogPopup speed;
  mInitDlgPopup(&speed, 6, 214, 30);
  const auto darkIn = [](int32_t x0, int32_t x1, int32_t y0, int32_t y1) {
    for (int32_t y = y0; y <= y1; ++y)
      for (int32_t x = x0; x <= x1; ++x)
        if (pixelAt(mDialogWindow->surface, x, y).red < 128) return true;
    return false;
  };
  EXPECT_TRUE(darkIn(40, 40, 116, 120)) << "top edge";
  EXPECT_TRUE(darkIn(20, 22, 130, 130)) << "left edge";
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

// 903: text fields numbered out of their layout order (5 and 4 on the first row, 3 on the
// second, 6 on the third) and two radio groups split by a check box.
const char* kLayoutOrderDialog =
    "== DLOG 903 T\ntitle\tOrder\nsize\t400\t300\n== DITL 903 T\n"
    "1\tbutton\t300 250 380 284\tOK\n2\tbutton\t200 250 280 284\tCancel\n"
    "3\tedit\t20 60 380 94\tsecond row\n4\tedit\t200 20 380 54\tright\n5\tedit\t20 20 180 54\tleft\n"
    "6\tedit\t20 100 380 134\tthird row\n"
    "7\tradio\t20 140 200 162\tOne\n8\tradio\t20 164 200 186\tTwo\n9\tcheck\t20 190 200 212\tBox\n"
    "10\tradio\t20 216 200 238\tThree\n11\tradio\t200 216 380 238\tFour\n";

TEST_F(DialogEngine, TabMovesThroughEveryControlInLayoutOrder) {
  oAppResources().LoadText(kLayoutOrderDialog, "order.rsrc");
  open(903, 1, 2);
  EXPECT_EQ(mTheDialog->focus, 3);  // the first field by number has the focus at first
  oEnableDItem(6, 0);
  struct Step {
    int32_t mods;
    int32_t focus;
  };
  // From the second row: each radio group is one stop (its chosen button), the check box
  // between them another, then the buttons left to right, wrapping to the top left; the
  // inactive third-row field is passed over. Shift+Tab goes back.
  const Step steps[] = {{0, 7},         {0, 9},         {0, 10}, {0, 2}, {0, 1}, {0, 5}, {0, 4},
                        {kModShift, 5}, {kModShift, 1}, {kModShift, 2}, {0, 1}, {0, 5}, {0, 4}};
  for (const Step& st : steps) {
    SCOPED_TRACE(testing::Message() << "to " << st.focus);
    key(9, st.mods);
    EXPECT_EQ(run(), -1);
    ASSERT_EQ(mTheDialog->focus, st.focus);
    const oDialogItemState& it = *mTheDialog->Item(st.focus);
    if (it.kind == kEditTextDItem) {
      EXPECT_EQ(it.selStart, 0);
      EXPECT_EQ(it.selEnd, static_cast<int32_t>(it.text.size()));
    }
  }
  // Typing replaces the whole text of the field Tab came to.
  key('z');
  EXPECT_EQ(run(), 4);
  EXPECT_STREQ(oGetDText(4), "z");
  // Shift+Tab as the keyboard sends it goes back as well.
  key(0xFE20);
  EXPECT_EQ(run(), -1);
  EXPECT_EQ(mTheDialog->focus, 5);
}

TEST_F(DialogEngine, KeysActOnTheFocusedControl) {
  oAppResources().LoadText(kLayoutOrderDialog, "order.rsrc");
  open(903, 1, 2);
  auto focusOn = [&](int32_t n) {
    for (int i = 0; i < 12 && mTheDialog->focus != n; ++i) {
      key(9);
      run();
    }
    ASSERT_EQ(mTheDialog->focus, n);
  };
  // Space clicks the focused check box; Return from it answers the default button.
  focusOn(9);
  key(' ');
  EXPECT_EQ(run(), 9);
  key(13);
  EXPECT_EQ(run(), 1);
  // Without a text field focused a letter still presses the control it starts ("Box"), and
  // one that starts none does nothing.
  key('b');
  EXPECT_EQ(run(), 9);
  key('x');
  EXPECT_EQ(run(), -1);
  // The arrows choose within the focused radio group, wrapping; the focus goes with the choice.
  focusOn(7);
  const std::pair<uint32_t, int32_t> arrows[] = {{0xFF54, 8}, {0xFF54, 7}, {0xFF51, 8}, {0xFF53, 7}};
  for (const auto& [k, hit] : arrows) {
    key(k);
    EXPECT_EQ(run(), hit);
    EXPECT_EQ(mTheDialog->focus, hit);
    mClickRadio(7, 8, hit);  // what the dialog function does with the hit
  }
  // Return on a focused push button presses that button, not the default; Space too.
  focusOn(2);
  key(13);
  EXPECT_EQ(run(), 2);
  key(' ');
  EXPECT_EQ(run(), 2);
  // Back in a text field, Return answers the default button and Space types.
  focusOn(5);
  key(' ');
  EXPECT_EQ(run(), 5);
  EXPECT_STREQ(oGetDText(5), " ");
  key(13);
  EXPECT_EQ(run(), 1);
}

TEST_F(DialogEngine, AListBoxTakesTheFocusAndItsKeys) {
  const char* kList =
      "== DLOG 905 T\ntitle\tList\nsize\t300\t260\n== DITL 905 T\n"
      "1\tbutton\t200 210 280 244\tOK\n2\tbutton\t100 210 180 244\tCancel\n"
      "3\tedit\t20 20 280 54\tname\n4\tuser\t20 70 280 134\n";
  oAppResources().LoadText(kList, "list.rsrc");
  open(905, 1, 2);
  std::unique_ptr<oListBox> list(oNewListBox(4, 10, -1, 16, nullptr));
  ASSERT_EQ(list->visibleRows, 4);
  key(9);
  EXPECT_EQ(run(), -1);
  ASSERT_EQ(mTheDialog->focus, 4);  // the list box follows the field
  // The ring beside the frame shows the focus on the program's own drawing.
  const auto ring = [&] {
    cairo_surface_t* s = mDialogWindow->surface;
    cairo_surface_flush(s);
    const unsigned char* px = cairo_image_surface_get_data(s) +
                              (list->itemZone.top + 10) * cairo_image_surface_get_stride(s) + (list->itemZone.left - 3) * 4;
    return px[0] != 255 || px[1] != 255 || px[2] != 255;
  };
  EXPECT_TRUE(ring());
  struct Step {
    uint32_t key;
    int32_t row;
  };
  // Down from no selection takes the first row; End the last (scrolled into view); Page Up a
  // screenful back; Up at the top stays.
  const Step steps[] = {{0xFF54, 1}, {0xFF52, 0}, {0xFF52, 0}, {0xFF57, 9}, {0xFF55, 6}, {0xFF50, 0}};
  key(0xFF54);
  EXPECT_EQ(run(), 4);
  EXPECT_TRUE(list->click());
  EXPECT_EQ(list->getValue(), 0);
  for (const Step& st : steps) {
    SCOPED_TRACE(testing::Message() << "key " << std::hex << st.key);
    key(st.key);
    EXPECT_EQ(run(), 4);
    const int32_t before = list->getValue();
    EXPECT_EQ(list->click(), st.row != before);
    EXPECT_EQ(list->getValue(), st.row);
    EXPECT_GE(st.row, list->top);
    EXPECT_LT(st.row, list->top + list->visibleRows);
  }
  // Return on the list answers the default button; Tab moves on and takes the ring away.
  key(13);
  EXPECT_EQ(run(), 1);
  key(9);
  EXPECT_EQ(run(), -1);
  EXPECT_EQ(mTheDialog->focus, 2);
  EXPECT_FALSE(ring());
}

TEST_F(DialogEngine, HidingOrShowingAnItemLaysTheDialogOutAgain) {
  oAppResources().LoadText(kLayoutOrderDialog, "order.rsrc");
  open(903, 1, 2);
  const int16_t wide = mTheDialog->width, tall = mTheDialog->height;
  const oZone before = host->contentBounds(mDialogWindow);
  ASSERT_EQ(before.bottom - before.top, tall);
  // The buttons are the lowest items: hidden, the window ends below the radio buttons.
  oEnableEditTextItem(1, 0);
  oEnableEditTextItem(2, 0);
  EXPECT_EQ(mTheDialog->height, mTheDialog->Item(11)->bottom + 20);
  EXPECT_LT(mTheDialog->height, tall);
  oZone shown = host->contentBounds(mDialogWindow);
  EXPECT_EQ(shown.bottom - shown.top, mTheDialog->height);
  // Shown again, the window is as it was.
  oEnableEditTextItem(1, 1);
  oEnableEditTextItem(2, 1);
  EXPECT_EQ(mTheDialog->height, tall);
  EXPECT_EQ(mTheDialog->width, wide);
  shown = host->contentBounds(mDialogWindow);
  EXPECT_EQ(shown.bottom - shown.top, tall);
  // A hidden field gives up the focus: typed letters no longer go into it.
  ASSERT_EQ(mTheDialog->focus, 3);
  oEnableEditTextItem(3, 0);
  EXPECT_EQ(mTheDialog->focus, 0);
  key(9);
  EXPECT_EQ(run(), -1);
  EXPECT_EQ(mTheDialog->focus, 5);
}

TEST_F(DialogEngine, ReturnPressesTheButtonShownAsDefault) {
  struct Case {
    int16_t ok, cancel;
    bool okActive;
    int16_t shown;
  };
  const Case cases[] = {{1, 2, true, 1}, {1, 2, false, 2}, {-1, 1, true, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "ok " << c.ok << " active " << c.okActive);
    open(c.ok > 0 ? 900 : 901, c.ok, c.cancel);
    if (!c.okActive) oEnableDItem(c.ok, 0);
    key(13);
    EXPECT_EQ(run(), c.shown);
    EXPECT_EQ(mDefaultItem, c.shown);
    mCloseDialog();
  }
}

TEST_F(DialogEngine, EachRadioGroupStartsWithOneChoice) {
  oAppResources().LoadText(kLayoutOrderDialog, "order.rsrc");
  open(903, 1, 2);
  const auto groups = oRadioGroups(*mTheDialog);
  ASSERT_EQ(groups, (std::vector<std::pair<int32_t, int32_t>>{{7, 8}, {10, 11}}));
  EXPECT_EQ(oGetRadio(7, 8), 0);
  EXPECT_EQ(oGetRadio(10, 11), 0);
  mClickRadio(10, 11, 11);
  EXPECT_EQ(mTheDialog->Item(10)->value + mTheDialog->Item(11)->value, 1);
}

TEST_F(DialogEngine, ItemsGrowToTheirControlsAndPushTheirNeighbours) {
  // Rectangles for a smaller font: a short label with a long text beside a field, a block of
  // text below, an OK button 22 high, and a window far larger than its items.
  const char* kSmall =
      "== DLOG 904 T\ntitle\tSmall\nsize\t600\t400\n== DITL 904 T\n"
      "1\tbutton\t200 100 280 122\tOK\n"
      "2\tstatic\t20 20 60 36\tA rather long label:\n"
      "3\tedit\t70 18 280 40\n"
      "4\tstatic\t20 50 280 82\tA block of text that takes more than two lines of this width once "
      "the toolkit's font draws it, so the block grows.\n";
  oAppResources().LoadText(kSmall, "small.rsrc");
  open(904, 1, -1);
  const oDialog& d = *mTheDialog;
  auto at = [&](int32_t n) { return *mTheDialog->Item(n); };
  auto need = [&](int32_t n, int32_t width) {
    return oHost().dialogItemSize(at(n).kind, at(n).text, width);
  };
  // Each item is as large as its control needs.
  EXPECT_GE(at(2).right - at(2).left, need(2, 0).h);
  EXPECT_GE(at(3).bottom - at(3).top, need(3, 210).v);
  EXPECT_GE(at(4).bottom - at(4).top, need(4, 260).v);
  EXPECT_GE(at(1).bottom - at(1).top, need(1, 80).v);
  // The field moved right by as much as the label widened, keeping the 10-pixel gap; the label
  // is centred on the taller field.
  EXPECT_EQ(at(3).left, at(2).right + 10);
  EXPECT_LE(std::abs((at(2).top + at(2).bottom) - (at(3).top + at(3).bottom)), 1);
  // The block and the button keep their gaps below what grew.
  EXPECT_EQ(at(4).top, at(3).bottom + 10);
  EXPECT_EQ(at(1).top, at(4).bottom + 18);
  // The window holds its items with margins of at most 20 pixels.
  int32_t right = 0, bottom = 0;
  for (const oDialogItemState& it : d.items) {
    right = std::max<int32_t>(right, it.right);
    bottom = std::max<int32_t>(bottom, it.bottom);
  }
  EXPECT_EQ(d.width, right + 20);
  EXPECT_EQ(d.height, bottom + 20);
  const oZone shown = host->contentBounds(mDialogWindow);
  EXPECT_EQ(shown.right - shown.left, d.width);
  EXPECT_EQ(shown.bottom - shown.top, d.height);
}

// A host that notes how each window looks when it first shows on the screen.
class FirstSightHost : public oHeadlessHost {
 public:
  struct Sight {
    int32_t window;
    std::string title;
    int32_t width, height;
  };
  std::vector<Sight> sights;
  oHostWindow* newWindow(const oHostWindowSpec& spec) override {
    oHostWindow* w = oHeadlessHost::newWindow(spec);
    if (w->visible) note(w);
    return w;
  }
  void showWindow(oHostWindow* w, bool show) override {
    const bool was = w->visible;
    oHeadlessHost::showWindow(w, show);
    if (show && !was) note(w);
  }

 private:
  void note(oHostWindow* w) {
    const oZone b = contentBounds(w);
    sights.push_back(Sight{w->id, w->title, b.right - b.left, b.bottom - b.top});
  }
};

// A set-up that gives the dialog longer texts and another title lays it out larger. A window
// system applies a new title at once and a new size later, so a window shown before the set-up
// showed the new title at the old size for a while: the window shows only once set up.
TEST_F(DialogEngine, ADialogFirstShowsAsItsSetUpLeftIt) {
  auto h = std::make_unique<FirstSightHost>();
  FirstSightHost* sight = h.get();
  host = sight;
  oSetHost(std::move(h));
  oAppResources().LoadText("== DLOG 905 T\ntitle\tPlain\nsize\t300\t90\n== DITL 905 T\n"
                           "1\tbutton\t200 50 280 84\tOK\n2\tstatic\t20 16 280 32\tShort.\n",
                           "question.rsrc");
  mOpenDialog(905, 1, -1, -1, nullptr, &position);
  const int16_t templateWidth = mTheDialog->width, templateHeight = mTheDialog->height;
  oSetDText(2, "A question whose text takes several lines of the dialog's width, so that the window "
               "grows taller once the set-up has put it in.");
  oSetDialogTitle("Long Question");
  oSetDText(1, "Answer With a Longer Title Than Fits");
  ASSERT_GT(mTheDialog->height, templateHeight);
  ASSERT_GT(mTheDialog->width, templateWidth);
  mPrepareDialog();
  key(13);
  EXPECT_EQ(run(), 1);
  std::string seen;
  for (const FirstSightHost::Sight& s : sight->sights)
    seen += " \"" + s.title + "\" " + std::to_string(s.width) + " x " + std::to_string(s.height);
  ASSERT_EQ(sight->sights.size(), 1u) << "shown as" << seen;
  const FirstSightHost::Sight& first = sight->sights[0];
  EXPECT_EQ(first.window, mDialogWindow->id);
  EXPECT_EQ(first.title, "Long Question");
  EXPECT_EQ(first.width, mTheDialog->width);
  EXPECT_EQ(first.height, mTheDialog->height);
}

}  // namespace
