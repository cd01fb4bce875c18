// The dialog runner over the shipped dialogs, list boxes and clickable dialog items, on the
// headless host with queued events.
#include "app/dialog_runner.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>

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
#include "expr/tree_ops.h"
#include "notebook/manip_steps.h"
#include "notebook/dialog_seams.h"
#include "notebook/notebook_hooks.h"
#include "commands/ode_commands.h"
#include "commands/pref_commands.h"
#include "notebook/session.h"
#include "platform/host/headless/headless_host.h"
#include "platform/event_script.h"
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
      // The command and preference dialogs.
      {801, 1, 1}, {805, 2, 1}, {805, 1, 0}, {807, 4, 1}, {809, 2, 1}, {809, 3, 0}, {810, 1, 1},
      {811, 1, 1}, {812, 1, 1}, {812, 2, 0}, {825, 1, 1}, {825, 2, 0}, {826, 1, 1}, {826, 2, 0},
      {827, 1, 1}, {827, 2, 0}, {829, 1, 1}, {829, 2, 0}, {834, 1, 1}, {834, 2, 0}, {835, 1, 1},
      {836, 2, 0}, {837, 13, 1}, {837, 14, 0}, {838, 1, 1}, {839, 1, 1}, {840, 2, 0}, {841, 1, 1},
      {842, 2, 1}, {842, 1, 0}, {845, 1, 1}, {845, 2, 0}, {848, 8, 1}, {848, 9, 0}, {849, 1, 1},
      {850, 1, 1}, {850, 2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.id << " item " << c.item);
    // Large enough for every record the rows use.
    alignas(8) unsigned char record[2048] = {};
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
  alignas(8) unsigned char record[256] = {};
  // Page 995 has no Cancel and OK is its only button: Escape answers OK, as Return does.
  post(oHostEvent::KeyDown, 27);
  arm();
  EXPECT_EQ(oRunDialog(995, record), 1);
  post(oHostEvent::KeyDown, 13);
  arm();
  EXPECT_EQ(oRunDialog(995, record), 1);
  // Ctrl-Q ends any dialog with 0.
  post(oHostEvent::KeyDown, 'q', {}, 0, kModCommand);
  arm();
  EXPECT_EQ(oRunDialog(1047, record), 0);
  // The Return and Enter keys dialog has OK on item 2 and Cancel on item 1.
  post(oHostEvent::KeyDown, 13);
  arm();
  EXPECT_EQ(oRunDialog(842, record), 1);
  post(oHostEvent::KeyDown, 27);
  arm();
  EXPECT_EQ(oRunDialog(842, record), 0);
}

TEST_F(DialogRunner, ResultsComeBackAfterCancelAndSlotsAreCleared) {
  DeclareNormalAnswers a{nullptr, 3, nullptr, {}};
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

// The starter-notebook chooser. Doubles stand for its list initialisers and click handler, so
// that the runner's part is seen alone.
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
  EXPECT_EQ(text18, "Version 3.0.0, update 1");  // the version in plain words, as the About box has it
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

// The cubic and quartic questions reuse the large-expansion dialog with longer texts: each is
// titled by its question, shows the polynomial it asks about, and keeps its renamed buttons whole
// inside the window.
TEST_F(DialogRunner, TheFormulaQuestionsAreTitledAndShowThePolynomialAndWholeButtons) {
  struct Question {
    int16_t text;
    const char* title;
  };
  for (const Question q : {Question{kCubicQuestionText, "Cubic Formula"}, Question{kQuarticQuestionText, "Quartic Formula"}}) {
    SCOPED_TRACE(q.title);
    Session.ConfirmText = q.text;
    Session.NumOption = 1;
    ObjHolder x(NewSym("x"));
    std::string title;
    int32_t ink = 0;
    std::vector<std::string> cut;
    oDialogEngineHooks().noEvent = [&] {
      if (!title.empty()) oError(1);
      title = mDialogWindow->title;
      ink = inkIn(4);
      for (int16_t n : {1, 2, 3}) {
        const oDialogItemState* it = mTheDialog->Item(n);
        const oPoint need = oHost().dialogItemSize(it->kind, it->text, 0);
        if (it->right > mTheDialog->width || it->right - it->left < need.h) cut.push_back(it->text);
      }
      post(oHostEvent::DialogItem, 2);
      arm();
    };
    uint8_t remember = 0;
    EXPECT_EQ(NotebookHooks().BigExpandDialog(x.get(), 1, &remember), 0);
    EXPECT_EQ(title, q.title);
    EXPECT_GT(ink, 10) << "the polynomial is not drawn";
    EXPECT_TRUE(cut.empty()) << cut.front();
  }
  Session.ConfirmText = 0;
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

// ---- the command and preference dialogs ----

// Runs each step in turn while the dialog waits; a step acts on the open dialog and may post
// events to it. After the last step the queue running dry ends the dialog with an error.
class CommandDialogs : public DialogRunner {
 protected:
  void TearDown() override {
    DialogSeams() = oDialogSeams{};
    DialogRunner::TearDown();
  }
  void steps(std::vector<std::function<void()>> s) {
    script = std::move(s);
    next = 0;
    oDialogEngineHooks().noEvent = [this] {
      if (next >= script.size()) oError(1);
      script[next++]();
    };
  }
  // Posts a hit of item to the open dialog.
  void hit(int32_t item) {
    oHostEvent e;
    e.kind = oHostEvent::DialogItem;
    e.window = mDialogWindow->id;
    e.key = static_cast<uint32_t>(item);
    e.when = host->tickCount();
    host->postEvent(e);
  }
  // Types text into item and hits it, as a person changing the field does.
  void type(int32_t item, const char* text) {
    oSetDText(item, text);
    hit(item);
  }
  // A click on a list row (twice at once: a double click).
  void clickRow(int32_t item, int32_t row, bool twice = false) {
    const oPoint where = oListBoxOnItem(item)->rowCentre(row);
    uint32_t at = host->tickCount();
    for (int32_t n = 0; n < (twice ? 2 : 1); ++n)
      for (oHostEvent::Kind kind : {oHostEvent::MouseDown, oHostEvent::MouseUp}) {
        oHostEvent e;
        e.kind = kind;
        e.window = mDialogWindow->id;
        e.where = where;
        e.when = at++;
        host->postEvent(e);
      }
  }
  std::string text(int32_t item) { return mTheDialog->Item(item)->text; }
  bool enabled(int32_t item) { return mTheDialog->Item(item)->highlight != 255; }
  std::vector<std::function<void()>> script;
  size_t next = 0;
  std::vector<std::string> calls;
  // Recording initialisers and actions of the parts that own them.
  void recordSeams() {
    oDialogSeams& d = DialogSeams();
    d.SetupFSS = [this] { calls.push_back("SetupFSS"); };
    d.InitNTBox = [this](int32_t item) {
      calls.push_back("InitNTBox " + std::to_string(item));
      return oNewListBox(item, 5, -1, 16, nullptr);
    };
    d.NTRecalcIncr = [this](int32_t item) { calls.push_back("NTRecalcIncr " + std::to_string(item)); };
    d.NTChangeSeparation = [this] { calls.push_back("NTChangeSeparation"); };
    d.ODERecalcNPoints = [this](int32_t item) { calls.push_back("ODERecalcNPoints " + std::to_string(item)); };
    d.ODERecalcIncr = [this] { calls.push_back("ODERecalcIncr"); };
    d.InitGraphVarListBox = [this](int32_t item, int32_t row) {
      calls.push_back("InitGraphVarListBox " + std::to_string(item) + " " + std::to_string(row));
      return oNewListBox(item, 3, -1, 16, nullptr);
    };
    d.DrawGraphVarLabel = [this](int32_t row, oDlgWidget* w) {
      calls.push_back("DrawGraphVarLabel " + std::to_string(row) + " " + std::to_string(w->item));
    };
    d.gnvUpdateChecks = [this](int32_t row, int32_t rows) {
      calls.push_back("gnvUpdateChecks " + std::to_string(row) + " " + std::to_string(rows));
    };
    d.InitPrintWide = [this] { calls.push_back("InitPrintWide"); };
  }
  bool called(const std::string& c) { return std::find(calls.begin(), calls.end(), c) != calls.end(); }
};

TEST_F(CommandDialogs, DialogsWhoseInitialisersAreMissingAreNotShown) {
  alignas(8) unsigned char record[2048] = {};
  for (int16_t id : {808, 823, 824, 847, 851, 852, 853, 854, 855}) {
    SCOPED_TRACE(id);
    const size_t shown = oScriptAnswer().shown.size();
    EXPECT_EQ(oCatchError([&] { oRunDialog(id, record); }), kErrUnimplemented);
    EXPECT_EQ(oScriptAnswer().shown.size(), shown);
    EXPECT_EQ(mTheDialog, nullptr);
  }
}

TEST_F(CommandDialogs, FontStyleDialogKeepsTheFamilyAndTheKeepCheckApart) {
  recordSeams();
  FSSAnswers a{};
  std::snprintf(a.family, sizeof a.family, "%s", oFontFamilies().at(1).c_str());
  a.sizeMode = 1;
  a.bold = 2;  // menu 192's value of its third row
  steps({[&] {
           EXPECT_EQ(oListBoxOnItem(5)->getValue(), 1);
           oSetCheck(6, 0);
           hit(6);  // checking 6 removes the family selection
         },
         [&] {
           EXPECT_EQ(oListBoxOnItem(5)->getValue(), -1);
           EXPECT_EQ(oGetCheck(6), 1);
           clickRow(5, 2);  // choosing a family clears 6
         },
         [&] {
           EXPECT_EQ(oGetCheck(6), 0);
           oSetRadio(7, 9, 2);
           hit(19);  // More Styles
         }});
  EXPECT_EQ(DoFSSDialog(&a), 100);
  EXPECT_TRUE(called("SetupFSS"));
  // The record holds the current choices for the caller to keep while it shows 809.
  EXPECT_EQ(a.familyRow, 2);
  EXPECT_EQ(a.keepFamilies, 0);
  EXPECT_EQ(a.sizeMode, 2);
  EXPECT_EQ(a.bold, 2);
  EXPECT_EQ(a.familyList, nullptr);
  EXPECT_TRUE(oLiveListBoxes().empty());
}

TEST_F(CommandDialogs, TableDialogEndsOnADoubleClickWithThatRow) {
  recordSeams();
  NewTableAnswers a{};
  a.varRow = -1;
  steps({[&] { type(13, "0"); }, [&] { type(20, "2"); }, [&] { clickRow(11, 3, true); }});
  EXPECT_EQ(DoNewTableDialog(&a), 1);
  EXPECT_EQ(a.varRow, 3);
  EXPECT_TRUE(called("InitNTBox 11"));
  EXPECT_TRUE(called("NTRecalcIncr 13"));
  EXPECT_TRUE(called("NTChangeSeparation"));

  ODEIndepAnswers o{};
  steps({[&] { type(10, "5"); }, [&] { type(12, "21"); }, [&] { type(15, "0.1"); }, [&] { hit(1); }});
  EXPECT_EQ(DoODEIndepDialog(&o), 1);
  EXPECT_TRUE(called("ODERecalcNPoints 10"));
  EXPECT_TRUE(called("ODERecalcIncr"));
  EXPECT_TRUE(called("ODERecalcNPoints 15"));
  // Item 12 is the number of points, item 15 the increment.
  EXPECT_STREQ(o.points, "21");
  EXPECT_STREQ(o.step, "0.1");
}

// The number of points (item 12) and the increment (item 15) of dialog 824 follow each other as
// they are typed, with the differential-equation command's own actions.
TEST_F(CommandDialogs, DifferentialEquationDialogKeepsPointsAndIncrementInStep) {
  ResetODESettings();
  DialogSeams().ODERecalcNPoints = ODERecalcNPoints;
  DialogSeams().ODERecalcIncr = ODERecalcIncr;
  ODEIndepAnswers a{};
  for (char* t : {a.from, a.to, a.points, a.step}) std::snprintf(t, kDialogTextSize, "0");
  steps({[&] { type(8, "0"); },
         [&] { type(10, "1"); },
         // An increment of 0 gives no count: the count stays.
         [&] {
           EXPECT_EQ(text(12), "0");
           type(12, "21");
         },
         [&] {
           EXPECT_EQ(text(15), "0.05");
           type(15, "0.1");
         },
         [&] {
           EXPECT_EQ(text(12), "11");
           type(12, "7.6");  // rounded to a whole count
         },
         [&] {
           EXPECT_EQ(text(12), "8");
           EXPECT_EQ(text(15), "0.142857");
           type(15, "0");
         },
         [&] {
           EXPECT_EQ(text(12), "8");
           type(12, "1");
         },
         // One point has no increment of its own: it stays.
         [&] {
           EXPECT_EQ(text(15), "0");
           hit(1);
         }});
  EXPECT_EQ(DoODEIndepDialog(&a), 1);
  EXPECT_STREQ(a.points, "1");
  EXPECT_EQ(ODESettingsOf().rangeloop.last, 1);
  ResetODESettings();
}

TEST_F(CommandDialogs, GraphVariableDialogsPlaceEachRowOnItsItems) {
  recordSeams();
  GraphVarAnswers<3> a{};
  steps({[&] { hit(14); }, [&] { hit(1); }});
  EXPECT_EQ(DoGraphVar3Dialog(&a), 1);
  // The third row: label 12, list 13, check 14.
  EXPECT_TRUE(called("DrawGraphVarLabel 2 12"));
  EXPECT_TRUE(called("InitGraphVarListBox 13 2"));
  EXPECT_TRUE(called("gnvUpdateChecks 0 3"));
  EXPECT_TRUE(called("gnvUpdateChecks 2 3"));
  EXPECT_EQ(a.rows[2].chosen, 1);
  EXPECT_EQ(a.rows[1].chosen, 0);
  EXPECT_EQ(a.rows[2].list, nullptr);
  GraphVarAnswers<6> six{};
  steps({[&] { hit(2); }});
  EXPECT_EQ(DoGraphVar6Dialog(&six), 0);
  EXPECT_TRUE(called("InitGraphVarListBox 22 5"));
  PrintWideAnswers p;
  steps({[&] { hit(1); }});
  EXPECT_EQ(DoPrintWideDialog(&p), 1);
  EXPECT_TRUE(called("InitPrintWide"));
}

TEST_F(CommandDialogs, PopUpsAnswerTheValuesOfTheirMenus) {
  EnterKeyPrefsAnswers k{};
  k.returnKey = 0x6641;
  k.enterKey = 0x6642;
  k.shiftReturnKey = 0x6603;
  k.shiftEnterKey = 0x6642;
  steps({[&] {
    EXPECT_EQ(oGetPopup(5), 0x6641);
    EXPECT_EQ(oGetPopup(9), 0x6603);
    oSetPopup(5, 0x6642);
    hit(12);
    hit(2);
  }});
  EXPECT_EQ(DoEnterKeyPrefsDialog(&k), 1);
  EXPECT_EQ(k.returnKey, 0x6642);
  EXPECT_EQ(k.shiftReturnKey, 0x6603);
  EXPECT_EQ(k.flags, 1);

  InsertIJAnswers ij{};
  ij.direction = 3;
  std::snprintf(ij.start, sizeof ij.start, "%s", "1");
  steps({[&] {
    EXPECT_EQ(oGetRadio(3, 7), 3);
    oSetPopup(9, 2);
    hit(5);
    hit(1);
  }});
  EXPECT_EQ(DoInsertIJDialog(&ij), 1);
  EXPECT_EQ(ij.depth, 2);
  EXPECT_EQ(ij.direction, 2);

  // The colour pop-up's "Other…" row (value -1) ends the new-graph dialog with 9.
  NewGraphPrefsAnswers g{};
  steps({[&] {
    oSetPopup(5, -1);
    hit(5);
  }});
  EXPECT_EQ(DoNewGraphPrefsDialog(&g), 9);
  EXPECT_EQ(g.colour, -1);
}

TEST_F(CommandDialogs, CommentRulerUnitsConvertTheWidth) {
  CommentPrefsAnswers a{};
  std::snprintf(a.width, sizeof a.width, "%s", "6.5");
  a.unit = 0;
  a.wrap = 1;
  std::vector<std::string> widths;
  auto then = [&](int32_t item) {
    return [this, item, &widths] {
      widths.push_back(text(3));
      hit(item);
    };
  };
  steps({[&] { hit(6); }, then(7), then(8), then(5),
         [&] {
           widths.push_back(text(3));
           type(3, "50");
         },
         [&] { hit(7); }, then(10),
         [&] {
           EXPECT_EQ(oGetCheck(10), 1);  // cannot be switched off
           hit(13);
         }});
  EXPECT_EQ(DoCommentPrefsDialog(&a), 1);
  // 6.5 inches in centimetres, points, picas and inches again; 50 inches in points: the limit.
  EXPECT_EQ(widths, (std::vector<std::string>{"16.51", "468", "39", "6.5", "2000"}));
  EXPECT_EQ(a.unit, 2);
  EXPECT_EQ(a.wrap, 1);
}

TEST_F(CommandDialogs, NumericToleranceFollowsTheFirstAndGuardsOK) {
  NumIntPrefsAnswers a{};
  std::snprintf(a.tolerances[0], kDialogTextSize, "%s", "1e-8");
  std::snprintf(a.tolerances[1], kDialogTextSize, "%s", "0.0001");
  std::snprintf(a.tolerances[2], kDialogTextSize, "%s", "0.01");
  std::vector<std::string> seen;
  auto note = [&] { seen.push_back(text(8) + " " + text(10) + (enabled(1) ? " ok" : " no")); };
  steps({[&] { type(6, "1e-6"); }, [&] { note(); type(6, "0.7"); },
         [&] { note(); type(6, "abc"); }, [&] { note(); type(6, "-2"); },
         [&] { note(); type(8, "0.04"); }, [&] { note(); hit(2); }});
  EXPECT_EQ(DoNumIntPrefsDialog(&a), 0);
  EXPECT_EQ(seen, (std::vector<std::string>{"0.001 0.03 ok", "0.8 0.9 no", "0.8 0.9 no",
                                           "0.8 0.9 no", "0.04 0.2 ok"}));
}

TEST_F(CommandDialogs, ArbitraryNamesListShowTheirNamesAndFreeTheLists) {
  ArbitraryNameList(0) = {"c", "d"};
  ArbitraryNameList(1) = {"n"};
  ArbitraryNameList(2) = {"k", "l", "m"};
  ArbitraryNamesAnswers a{};
  std::vector<int32_t> cells;
  steps({[&] {
    for (int32_t item : {3, 4, 5}) cells.push_back(oListBoxOnItem(item)->cellCount);
    clickRow(5, 1);
    hit(1);
  }});
  EXPECT_EQ(DoArbitraryNamesDialog(&a), 1);
  EXPECT_EQ(cells, (std::vector<int32_t>{2, 1, 3}));
  EXPECT_EQ(a.variableRow, 1);
  for (int32_t k = 0; k < 3; ++k) EXPECT_TRUE(ArbitraryNameList(k).empty());
}

// Every main size typed keeps the three sizes in order and within the fonts' range.
TEST_F(CommandDialogs, FontSizesFollowTheMainSize) {
  ExprFontAnswers a{};
  a.familyRow = -1;
  std::snprintf(a.mainSize, sizeof a.mainSize, "%s", "12");
  std::snprintf(a.smallSize, sizeof a.smallSize, "%s", "9");
  std::snprintf(a.tinySize, sizeof a.tinySize, "%s", "7");
  std::vector<std::string> seen;
  std::vector<std::function<void()>> s;
  auto sizes = [&] { return text(7) + " " + text(9) + " " + text(11); };
  s.push_back([&] { type(7, "24"); });
  s.push_back([&] { seen.push_back(sizes()); type(9, "30"); });  // above the main size
  s.push_back([&] { seen.push_back(sizes()); type(11, "20"); });
  s.push_back([&] { seen.push_back(sizes()); type(7, "200"); });
  s.push_back([&] { seen.push_back(sizes()); type(7, "4"); });
  s.push_back([&] { seen.push_back(sizes()); type(7, "6"); });
  for (int32_t m = 6; m <= 200; ++m)
    s.push_back([&, m] {
      const int32_t main = std::atoi(text(7).c_str()), small = std::atoi(text(9).c_str()),
                    tiny = std::atoi(text(11).c_str());
      EXPECT_TRUE(127 >= main && main >= small && small >= tiny && tiny >= 6) << m - 1 << ": " << sizes();
      type(7, std::to_string(m).c_str());
    });
  s.push_back([&] { hit(2); });
  steps(s);
  EXPECT_EQ(DoExprFontDialog(&a), 0);
  EXPECT_EQ(seen, (std::vector<std::string>{"24 19 14", "24 24 18", "24 24 20", "127 87 60", "4 87 60"}));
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
