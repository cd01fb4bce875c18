// The dialog runner over the shipped dialogs, list boxes and clickable dialog items, on the
// headless host with queued events.
#include "app/dialog_runner.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "algebra/transform.h"
#include "app/dialog_start.h"
#include "core/errors.h"
#include "core/messages.h"
#include "core/resources.h"
#include "expr/constructors.h"
#include "expr/theory_hooks.h"
#include "expr/tree_ops.h"
#include "notebook/manip_steps.h"
#include "notebook/notebook_hooks.h"
#include "notebook/session.h"
#include "platform/host/headless/headless_host.h"
#include "platform/menu_model.h"
#include "platform/menu_primitives.h"
#include "shipped_resources.h"
#include "test_fonts_env.h"

namespace {

// A dialog with a 100-pixel list item and a push-button item, beside the shipped ones.
const char* kTestDialog =
    "== DLOG 30000 T\ntitle\tTest\nsize\t440\t300\n"
    "== DITL 30000 T\n"
    "1\tbutton\t340 260 420 282\tOK\n"
    "2\tuser\t20 20 220 120\n"
    "3\tuser\t240 20 440 120\n";

struct DryQueue {};

class DialogRunner : public ::testing::Test {
 protected:
  void SetUp() override {
    auto h = std::make_unique<oHeadlessHost>();
    host = h.get();
    oSetHost(std::move(h));
    LoadShippedResources();
    oAppResources().LoadText(kTestDialog, "test-dialog.rsrc");
    oAppMenus().Clear();
    oAppMenus().Load(oAppResources());
    mLastMenuInBar = 127;
    oDialogEngineHooks() = oDialogHooks{};
    // The queue running dry ends the dialog with an error (the test's "nothing more").
    oDialogEngineHooks().noEvent = [] { oError(1); };
    InstallDialogSeams();
    // The notebook layer's name conversions, which the name dialogs draw through.
    TheoryHooks().ApostropheToVorn = [](const std::string& s) { return s; };
    TheoryHooks().VornToApostrophe = [](const std::string& s) { return s; };
    DialogWidgetObj = nullptr;
  }
  void TearDown() override {
    if (mTheDialog) mCloseDialog();
    oDialogEngineHooks() = oDialogHooks{};
    oAppMenus().Clear();
    oAppResources().Clear();
    oSetHost(nullptr);
  }
  void post(oHostEvent::Kind kind, uint32_t key = 0, oPoint where = {}, uint32_t later = 0,
            int32_t mods = 0) {
    oHostEvent e;
    e.kind = kind;
    e.window = kind == oHostEvent::KeyDown ? 0 : -1;  // filled when the dialog is open
    e.key = key;
    e.where = where;
    e.modifiers = mods;
    e.when = host->tickCount() + later;
    queued.push_back(e);
  }
  // Opens the queued events on the dialog once it is open.
  void arm() {
    oDialogEngineHooks().noEvent = [this] {
      if (queued.empty()) oError(1);
      for (oHostEvent e : queued) {
        if (e.window == -1) e.window = mDialogWindow->id;
        if (e.kind == oHostEvent::KeyDown) e.window = mDialogWindow->id;
        e.when = std::max(e.when, host->tickCount());
        host->postEvent(e);
      }
      queued.clear();
    };
  }
  oHeadlessHost* host = nullptr;
  std::vector<oHostEvent> queued;
};

TEST_F(DialogRunner, EveryEndingItemAnswersItsStatus) {
  struct Case {
    int16_t id;
    int16_t item;
    int32_t status;
  };
  const Case cases[] = {
      {813, 1, 2}, {813, 2, 3}, {814, 1, 1}, {814, 3, 2}, {815, 2, 5}, {816, 3, 6}, {816, 5, 2},
      {817, 5, 1}, {817, 3, 2}, {817, 2, 0}, {818, 1, 1}, {819, 1, 1}, {819, 2, 0}, {819, 3, 2}, {820, 9, 5},
      {820, 10, 6}, {820, 4, 0}, {821, 4, 0}, {828, 1, 1}, {1047, 5, 2}, {1047, 6, 1},
      {802, 3, 2}, {802, 2, 0}, {803, 1, 1}, {856, 2, 1}, {856, 3, 0}, {1014, 23, 0},
      {1048, 5, 1}, {1048, 6, 0}, {1048, 7, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.id << " item " << c.item);
    // Large enough for every record the rows use.
    alignas(8) unsigned char record[512] = {};
    post(oHostEvent::DialogItem, static_cast<uint32_t>(c.item));
    arm();
    EXPECT_EQ(oRunDialog(c.id, record), c.status);
    EXPECT_EQ(mTheDialog, nullptr);
    EXPECT_TRUE(oLiveListBoxes().empty());
  }
  // Every page has a row with its OK item.
  for (const oDialogRow& r : oDialogRows()) ASSERT_TRUE(r.ok > 0 || r.id == 800 || r.id == 826 || r.id == 827 || r.id == 819 || (r.id >= 814 && r.id <= 816) || r.id == 820 || r.id == 821) << r.id;
}

TEST_F(DialogRunner, KeysEndDialogsAsTheirOkAndCancelItems) {
  alignas(8) unsigned char record[64] = {};
  // Page 995 has no Cancel: Escape is ignored, Return is OK.
  post(oHostEvent::KeyDown, 27);
  post(oHostEvent::KeyDown, 13);
  arm();
  EXPECT_EQ(oRunDialog(995, record), 1);
  // Ctrl-Q ends any dialog with 0.
  post(oHostEvent::KeyDown, 'q', {}, 0, kModCommand);
  arm();
  EXPECT_EQ(oRunDialog(1047, record), 0);
}

TEST_F(DialogRunner, ResultsComeBackAfterCancelAndSlotsAreCleared) {
  DeclareNormalAnswers a{nullptr, 3, nullptr};
  post(oHostEvent::DialogItem, 2);
  arm();
  EXPECT_EQ(DoDeclareNormalDialog(&a), 3);
  EXPECT_EQ(a.cls, 3);  // the pop-up's value, read back from its menu's values
  EXPECT_EQ(a.widget, nullptr);
  EXPECT_EQ(a.clsPopup, nullptr);

  ChoosePredefNameAnswers c{};
  std::snprintf(c.name, sizeof c.name, "%s", "e");
  post(oHostEvent::DialogItem, 2);
  arm();
  EXPECT_EQ(DoChoosePredefNameDialog(&c), 0);
  EXPECT_STREQ(c.name, "");  // the initialiser put the (empty) proposal there
}

TEST_F(DialogRunner, TheBigExpandQuestionOffersNumbersOnlyWhenAsked) {
  for (uint8_t numeric : {0, 1}) {
    Session.NumOption = numeric;
    uint8_t remember = 0;
    uint8_t offered = 2;
    post(oHostEvent::DialogItem, 6);  // Do Not Ask Again
    post(oHostEvent::DialogItem, 2);
    arm();
    auto feed = oDialogEngineHooks().noEvent;
    oDialogEngineHooks().noEvent = [&] {
      if (offered == 2) offered = mTheDialog->Item(3)->highlight == 0;
      feed();
    };
    EXPECT_EQ(NotebookHooks().BigExpandDialog(nullptr, numeric, &remember), 0);
    EXPECT_EQ(offered, numeric);
    EXPECT_EQ(remember, 1);
  }
}

TEST_F(DialogRunner, AnErrorInSetUpLeavesNoWidgetOrListBox) {
  struct Rec {
    oDlgWidget* widget;
    int32_t row;
    oListBox* list;
  } rec{};
  oDialogRow row;
  row.id = 30000;
  row.ok = 1;
  oSetupStep w;
  w.kind = oSetupKind::Widget;
  w.item = 3;
  w.slot = offsetof(Rec, widget);
  oSetupStep l;
  l.kind = oSetupKind::List;
  l.item = 2;
  l.value = offsetof(Rec, row);
  l.slot = offsetof(Rec, list);
  l.makeList = [](int32_t item, void*) { return oNewListBox(item, 10, 2, 16, nullptr); };
  oSetupStep boom;
  boom.kind = oSetupKind::Init;
  boom.init = [] {
    EXPECT_EQ(oLiveListBoxes().size(), 1u);
    oError(13091);
  };
  row.setup = {w, l, boom};
  const int16_t code = oCatchError([&] { oRunDialogRow(row, &rec); });
  EXPECT_EQ(code, 13091);
  EXPECT_EQ(mTheDialog, nullptr);
  EXPECT_TRUE(oLiveListBoxes().empty());
  EXPECT_EQ(rec.widget, nullptr);
  EXPECT_EQ(rec.list, nullptr);
}

// The starter-notebook chooser. Its list initialisers and click handler come with the
// starter-notebook command, which is not built: doubles stand for them here.
TEST_F(DialogRunner, TheStarterChooserPassesListClicksOnAndLeavesNoListBox) {
  std::vector<std::pair<int32_t, int32_t>> clicks;
  StarterDialogHooks().InitStarterListBox = [](int32_t item, int32_t column) {
    return oNewListBox(item, 8 + column, 0, 16, nullptr);
  };
  StarterDialogHooks().ClickStarterListBox = [&](int32_t item, int32_t column) {
    clicks.emplace_back(item, column);
  };
  std::string text18;
  int32_t idle = 0;
  oDialogEngineHooks().noEvent = [&] {
    // Idle turns between the timed presses; the queue running dry ends the dialog.
    if (!text18.empty()) {
      if (++idle > 20) oError(1);
      return;
    }
    text18 = mTheDialog->Item(18)->text;
    uint32_t at = host->tickCount();
    auto click = [&](int32_t item, int32_t row, uint32_t later) {
      const oPoint where = oListBoxOnItem(item)->rowCentre(row);
      for (oHostEvent::Kind kind : {oHostEvent::MouseDown, oHostEvent::MouseUp}) {
        oHostEvent e;
        e.kind = kind;
        e.window = mDialogWindow->id;
        e.where = where;
        e.when = at + later++;
        host->postEvent(e);
      }
    };
    click(21, 3, 0);    // a new row: passed on
    click(21, 3, 100);  // the selected row again, long after: nothing
    click(22, 1, 200);  // a new row, then at once again: a double click, passed on twice
    click(22, 1, 202);
    oHostEvent open;
    open.kind = oHostEvent::DialogItem;
    open.window = mDialogWindow->id;
    open.key = 5;
    open.when = at + 300;
    host->postEvent(open);
  };
  StarterNotebookAnswers a{};
  EXPECT_EQ(DoStarterNotebookDialog(&a), 1);
  EXPECT_EQ(text18, oGetString(630));
  EXPECT_FALSE(text18.empty());
  EXPECT_EQ(clicks, (std::vector<std::pair<int32_t, int32_t>>{{21, 1}, {22, 2}, {22, 2}}));
  EXPECT_EQ(a.row0, 0);
  EXPECT_EQ(a.row1, 3);
  EXPECT_EQ(a.row2, 1);
  EXPECT_EQ(a.list0, nullptr);
  EXPECT_EQ(a.list1, nullptr);
  EXPECT_EQ(a.list2, nullptr);
  EXPECT_TRUE(oLiveListBoxes().empty());
  StarterDialogHooks() = oStarterDialogHooks{};
}

// Non-white pixels of a dialog item on the open dialog's window.
int32_t inkIn(int16_t item) {
  const oDialogItemState* it = mTheDialog->Item(item);
  cairo_surface_t* s = mDialogWindow->surface;
  cairo_surface_flush(s);
  int32_t ink = 0;
  for (int32_t y = it->top; y < it->bottom; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(s) +
                                                        y * cairo_image_surface_get_stride(s));
    for (int32_t x = it->left; x < it->right; ++x) ink += (row[x] & 0xFFFFFF) != 0xFFFFFF;
  }
  return ink;
}

// The short choice (two results and a text): each is drawn in its item, and a press and
// release inside the second chooses it.
TEST_F(DialogRunner, TheShortChoiceShowsBothResultsAndAClickChooses) {
  ObjHolder a(NewSym("a")), b(NewSym("b"));
  std::vector<int32_t> inks;
  oDialogEngineHooks().noEvent = [&] {
    if (!inks.empty()) oError(1);
    for (int16_t item : {3, 5, 6}) inks.push_back(inkIn(item));
    const oDialogItemState* it = mTheDialog->Item(6);
    const oPoint centre{(it->left + it->right) / 2, (it->top + it->bottom) / 2};
    for (oHostEvent::Kind kind : {oHostEvent::MouseDown, oHostEvent::MouseUp}) {
      oHostEvent e;
      e.kind = kind;
      e.window = mDialogWindow->id;
      e.where = centre;
      e.when = host->tickCount();
      host->postEvent(e);
    }
  };
  EXPECT_EQ(Trace(a.get(), b.get(), "step"), 2);
  ASSERT_EQ(inks.size(), 3u);
  for (int32_t ink : inks) EXPECT_GT(ink, 10);
  EXPECT_EQ(mTheDialog, nullptr);
}

class ListBoxes : public DialogRunner {
 protected:
  void SetUp() override {
    DialogRunner::SetUp();
    mOpenDialog(30000, 1, -1, -1, nullptr, &position);
  }
  void TearDown() override {
    for (oListBox* b : std::vector<oListBox*>(oLiveListBoxes())) delete b;
    DialogRunner::TearDown();
  }
  oPoint position{};
};

std::vector<int32_t> drawnRows;
void recordRow(oListBox*, int32_t row) { drawnRows.push_back(row); }

TEST_F(ListBoxes, ShowWholeRowsAndAnswerClicks) {
  std::unique_ptr<oListBox> box(oNewListBox(2, 20, 0, 16, recordRow));
  EXPECT_EQ(box->visibleRows, 6);
  EXPECT_TRUE(box->hasBar);
  const oPoint row0 = box->rowCentre(0), row3 = box->rowCentre(3);
  EXPECT_FALSE(box->click(row0, 100));     // the selected row again
  EXPECT_TRUE(box->click(row0, 105));      // twice in a row: a double click
  EXPECT_TRUE(box->click(row3, 300));      // a new row
  EXPECT_EQ(box->getValue(), 3);
  box->setValue(-1);
  EXPECT_EQ(box->getValue(), -1);

  std::unique_ptr<oListBox> few(oNewListBox(3, 5, 1, 16, recordRow));
  EXPECT_FALSE(few->hasBar);
  // Below the last row: nothing changes.
  EXPECT_FALSE(few->click(oPoint{300, few->rowCentre(5).v}, 500));
  EXPECT_EQ(few->getValue(), 1);
  drawnRows.clear();
  few->setNCells(3);
  EXPECT_EQ(drawnRows, (std::vector<int32_t>{0, 1, 2}));
}

TEST_F(ListBoxes, FontFamiliesAreSortedAndAnUnknownOneSelectsNothing) {
  const auto& names = oFontFamilies();
  ASSERT_FALSE(names.empty());
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
  std::unique_ptr<oListBox> unknown(oListFamilies(2, "No Such Family"));
  EXPECT_EQ(unknown->getValue(), -1);
  std::unique_ptr<oListBox> known(oListFamilies(3, names.back().c_str()));
  EXPECT_EQ(known->getValue(), static_cast<int32_t>(names.size()) - 1);
}

bool acceptAll(int32_t) { return true; }
bool acceptNone(int32_t) { return false; }

TEST_F(ListBoxes, APushButtonItemEndsOnlyWhenReleasedInside) {
  std::unique_ptr<oDlgWidget> w(mInitDlgWidget(3));
  cairo_surface_t* s = mDialogWindow->surface;
  auto pixel = [&] {
    cairo_surface_flush(s);
    const unsigned char* d = cairo_image_surface_get_data(s);
    return d[static_cast<size_t>(60) * cairo_image_surface_get_stride(s) + 300 * 4];
  };
  const unsigned char white = pixel();
  oDialogStatus = -1;
  EXPECT_EQ(DoWidgetClick(acceptNone, w.get(), 4), 0);
  EXPECT_EQ(pixel(), white);
  EXPECT_EQ(oDialogStatus, -1);

  struct Step {
    oHostEvent::Kind kind;
    oPoint where;
    uint32_t at;
  };
  auto press = [&](std::vector<Step> steps) {
    oHostEvent down;
    down.kind = oHostEvent::MouseDown;
    down.window = mDialogWindow->id;
    down.where = {300, 60};
    host->postEvent(down);
    oHostEvent taken;
    host->nextEvent(&taken, 0);
    for (const Step& st : steps) {
      oHostEvent e;
      e.kind = st.kind;
      e.window = mDialogWindow->id;
      e.where = st.where;
      e.when = host->tickCount() + st.at;
      host->postEvent(e);
    }
    oDialogStatus = -1;
    return DoWidgetClick(acceptAll, w.get(), 4);
  };
  // Out and back in, released inside: inverted, back, inverted again (three times in all).
  EXPECT_EQ(press({{oHostEvent::MouseMove, {5, 5}, 4}, {oHostEvent::MouseMove, {300, 60}, 8},
                   {oHostEvent::MouseUp, {300, 60}, 12}}),
            1);
  EXPECT_EQ(oDialogStatus, 5);
  EXPECT_NE(pixel(), white);
  // Dragged out and released there: the dialog goes on waiting, the item shown as the drag
  // left it.
  const oZone z = w->portZone;
  w->invertZone(&z);
  EXPECT_EQ(press({{oHostEvent::MouseMove, {5, 5}, 4}, {oHostEvent::MouseUp, {5, 5}, 8}}), 0);
  EXPECT_EQ(oDialogStatus, -1);
  EXPECT_EQ(pixel(), white);
}

TEST(DialogFormats, FillTextsAndNumbersInOrder) {
  EXPECT_EQ(oFillDialogFormat("%s has %d meanings, %s", {{"tan", 0}, {nullptr, 2}, {"ok", 0}}),
            "tan has 2 meanings, ok");
  EXPECT_EQ(oFillDialogFormat("100% %s", {}), "100% ");
}

}  // namespace
