// The dialogs about names on a real notebook, shown by the program's own dialog runner on the
// headless host: naming a predefined constant (817, 818 and the refusals between them), the
// declare dialogs that offer a name's built-in meanings (814 to 816), and the variable lists.
#include <gtest/gtest.h>

#include <cairo.h>

#include <cstddef>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/dialog_runner.h"
#include "app/dialog_start.h"
#include "commands/name_dialogs.h"
#include "commands/var_list_box.h"
#include "core/effects.h"
#include "core/errors.h"
#include "core/memory.h"
#include "core/resources.h"
#include "expr/leaves.h"
#include "expr/predef.h"
#include "expr/theories.h"
#include "expr/tree_ops.h"
#include "expr/variables.h"
#include "algebra/knowledge.h"
#include "notebook_fixture.h"
#include "platform/dialog_engine.h"
#include "platform/dialog_items.h"
#include "platform/host/headless/headless_host.h"
#include "platform/list_box.h"
#include "platform/menu_model.h"
#include "shipped_resources.h"
#include "typeset/display_metrics.h"

namespace {

// A dialog with one list item, beside the shipped ones.
const char* kListDialog =
    "== DLOG 30001 T\ntitle\tList\nsize\t300\t260\n"
    "== DITL 30001 T\n"
    "1\tbutton\t200 220 280 242\tOK\n"
    "2\tuser\t20 20 220 200\n";

// How many pixels of the dialog's surface in zone are not white.
int32_t Ink(const oZone& z) {
  cairo_surface_t* s = mDialogWindow->surface;
  cairo_surface_flush(s);
  const uint8_t* data = cairo_image_surface_get_data(s);
  const int32_t stride = cairo_image_surface_get_stride(s);
  int32_t n = 0;
  for (int32_t v = z.top; v < z.bottom; ++v) {
    for (int32_t h = z.left; h < z.right; ++h) {
      uint32_t px;
      std::memcpy(&px, data + v * stride + 4 * h, 4);
      if ((px & 0xFFFFFF) != 0xFFFFFF) ++n;
    }
  }
  return n;
}

// The ink of item's zone in the open dialog.
int32_t ItemInk(int32_t item) {
  const oDialogItemState* it = mTheDialog->Item(item);
  return Ink(oZone{it->left + 1, it->top + 1, it->right - 1, it->bottom - 1, 0, 0});
}

class NameDialogs : public NotebookTest {
 protected:
  void SetUp() override {
    NotebookTest::SetUp();
    auto h = std::make_unique<oHeadlessHost>();
    host_ = h.get();
    oSetHost(std::move(h));
    LoadShippedResources();
    oAppResources().LoadText(kListDialog, "list-dialog.rsrc");
    oAppMenus().Clear();
    oAppMenus().Load(oAppResources());
    InitPredefTable();
    InstallDialogSeams();
    InstallPredefNaming();
    // Each refusal is shown by the real alert; the test keeps its code.
    oEffects().alert = [alert = oEffects().alert, this](int16_t id, int16_t code, const char* text) {
      alerts_.push_back(code);
      return alert(id, code, text);
    };
    // The user: whenever a dialog waits, the next answer looks at it and names the item hit.
    oDialogEngineHooks() = oDialogHooks{};
    oDialogEngineHooks().noEvent = [this] {
      ASSERT_NE(mTheDialog, nullptr);
      shown_.push_back(mTheDialog->id);
      if (answers_.empty()) oError(1);
      const std::function<int32_t()> answer = answers_.front();
      answers_.erase(answers_.begin());
      oHostEvent e;
      e.kind = oHostEvent::DialogItem;
      e.window = mDialogWindow->id;
      e.key = static_cast<uint32_t>(answer());
      e.when = host_->tickCount();
      host_->postEvent(e);
    };
    NewActive();
    UseEngineDefaults();
  }
  void TearDown() override {
    if (mTheDialog) mCloseDialog();
    oDialogEngineHooks() = oDialogHooks{};
    ResetVarList();
    FreePredefTable();
    oAppMenus().Clear();
    oAppResources().Clear();
    oSetHost(nullptr);
    NotebookTest::TearDown();
  }
  // An answer that hits item, typing text into item 6 first when given.
  void Hit(int32_t item, const char* typed = nullptr) {
    answers_.push_back([item, typed] {
      if (typed) oSetDText(6, typed);
      return item;
    });
  }
  static std::string Text(int32_t item) {
    const oDialogItemState* it = mTheDialog ? mTheDialog->Item(item) : nullptr;
    return it ? it->text : std::string("(no item)");
  }
  static std::string LongName(int32_t id) {
    char name[256];
    IDToLongName(id, name);
    return name;
  }
  static std::string ShortName(int32_t id) {
    char name[64];
    IDToShortName(id, name);
    return name;
  }

  oHeadlessHost* host_ = nullptr;
  std::vector<std::function<int32_t()>> answers_;
  std::vector<int16_t> shown_;
  std::vector<int16_t> alerts_;
};

// OK on 817 declares the proposed short name in the main theory, bound to the id; the question
// names the id's long name and the answer area shows the proposal, and a second use finds the
// declaration without asking.
TEST_F(NameDialogs, ConfirmingTheProposalDeclaresTheName) {
  const std::string shortName = ShortName(kPredefE);
  ASSERT_EQ(NameLookup(MainTheory, shortName.c_str()), nullptr);
  std::string question;
  int32_t shown = 0;
  answers_.push_back([&] {
    question = Text(4);
    shown = ItemInk(5);
    return 1;
  });
  ObjHolder ref(NewPredef(kPredefE));
  ASSERT_EQ((*ref)->type, 'v');
  EXPECT_EQ((*VarRefDecl(ref.get()))->parent, MainTheory);
  EXPECT_EQ(PredefID(ref.get()), kPredefE);
  EXPECT_EQ(std::string(LeafText(SubObj(VarRefDecl(ref.get()), 0))), shortName);
  EXPECT_NE(question.find(LongName(kPredefE)), std::string::npos) << question;
  EXPECT_EQ(question.find("%s"), std::string::npos) << question;
  EXPECT_GT(shown, 0) << "the proposal drawn in the answer area";

  ObjHolder again(NewPredef(kPredefE));
  EXPECT_EQ(VarRefDecl(again.get()), VarRefDecl(ref.get()));
  EXPECT_EQ(shown_, (std::vector<int16_t>{817}));
  EXPECT_TRUE(alerts_.empty());
}

// Choose Another (817 item 3) opens 818 with the proposal typed; an empty name, one that is no
// name and one declared already are each refused with their message and asked again (the
// declared one from the start), until a good one is declared.
TEST_F(NameDialogs, AnotherNameIsAskedForUntilItCanBeDeclared) {
  Declare("taken", 2, MainTheory);
  Compile(MainTheory);
  std::string proposed, question;
  Hit(3);
  answers_.push_back([&] {
    proposed = Text(6);
    question = Text(3);
    oSetDText(6, "");
    return 1;
  });
  Hit(1);  // the alert
  Hit(1, "a-b");
  Hit(1);
  Hit(1, "taken");
  Hit(1);
  Hit(3);
  Hit(1, "ee");
  ObjHolder ref(NewPredef(kPredefE));
  EXPECT_EQ(std::string(LeafText(SubObj(VarRefDecl(ref.get()), 0))), "ee");
  EXPECT_EQ(PredefID(ref.get()), kPredefE);
  EXPECT_EQ(proposed, ShortName(kPredefE));
  EXPECT_NE(question.find(LongName(kPredefE)), std::string::npos) << question;
  EXPECT_EQ(alerts_, (std::vector<int16_t>{kErrBadName, kErrBadName, kErrNameDeclared}));
  EXPECT_EQ(shown_, (std::vector<int16_t>{817, 818, 803, 818, 803, 818, 803, 817, 818}));
  EXPECT_TRUE(answers_.empty());
}

// Cancel on either dialog stops with the cancel error and declares nothing; with the short name
// declared already (to something else) nothing is proposed, drawn or typed.
TEST_F(NameDialogs, CancelDeclaresNothing) {
  const std::string shortName = ShortName(kPredefI);
  struct Case {
    const char* what;
    std::vector<int32_t> hits;
  };
  for (const Case& c : {Case{"cancel the question", {2}}, Case{"cancel the choice", {3, 2}}}) {
    SCOPED_TRACE(c.what);
    for (int32_t item : c.hits) Hit(item);
    EXPECT_EQ(oCatchError([] { DisposeObj(NewPredef(kPredefI)); }), kErrCancel);
    EXPECT_EQ(NameLookup(MainTheory, shortName.c_str()), nullptr);
    EXPECT_TRUE(answers_.empty());
  }
  Declare(shortName.c_str(), 2, MainTheory);
  std::string typed = "?";
  int32_t shown = -1;
  answers_.push_back([&] {
    shown = ItemInk(5);
    return 3;
  });
  answers_.push_back([&] {
    typed = Text(6);
    return 2;
  });
  EXPECT_EQ(oCatchError([] { DisposeObj(NewPredef(kPredefI)); }), kErrCancel);
  EXPECT_EQ(PredefNameProposal(), "");
  EXPECT_EQ(typed, "");
  EXPECT_EQ(shown, 0) << "no proposal to draw";
}

// The declare dialogs with built-in meanings name each meaning in its item and make the item of
// the first meaning's choice active.
TEST_F(NameDialogs, DeclareDialogsNameTheBuiltInMeanings) {
  struct Case {
    int16_t id;
    int32_t enabled;
    std::vector<std::pair<int32_t, int32_t>> named;  // item, id
  };
  const Case cases[] = {
      {814, 3, {{6, kPredefSin}}},
      {815, 4, {{7, kPredefSin}, {8, kPredefCos}}},
      {816, 4, {{8, kPredefSin}, {9, kPredefCos}, {10, kPredefLn}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    std::vector<std::string> texts;
    uint8_t highlight = 255;
    answers_.push_back([&] {
      for (const auto& [item, id] : c.named) texts.push_back(Text(item));
      highlight = mTheDialog->Item(c.enabled)->highlight;
      return 2;
    });
    DeclareNormalAnswers a{nullptr, 2, nullptr, {kPredefSin, kPredefCos, kPredefLn}};
    oRunDialog(c.id, &a);
    ASSERT_EQ(texts.size(), c.named.size());
    for (size_t i = 0; i < texts.size(); ++i) {
      EXPECT_NE(texts[i].find(LongName(c.named[i].second)), std::string::npos) << texts[i];
      EXPECT_EQ(texts[i].find("%s"), std::string::npos) << texts[i];
    }
    EXPECT_EQ(highlight, 0);
  }
}

// A variable list with a label row: the row of the variable asked for is selected, the label
// row shows its label over a rule and the other rows their variables. Before the list is
// prepared nothing is made.
TEST_F(NameDialogs, VariableListShowsLabelRowAndVariables) {
  NewVarListBox(2, nullptr, nullptr);
  EXPECT_TRUE(Logged("must call PrepVarListBox"));
  EXPECT_TRUE(oLiveListBoxes().empty());

  Declare("x", 2, MainTheory);
  Declare("y", 2, MainTheory);
  Compile(MainTheory);
  PrepVarListBox(false, false, false, true);
  ASSERT_EQ(VarListRows(), 3);
  // The last row's variable (x or y: the list is in knowledge order) is the one asked for.
  ObjHolder last(GetVarListBox(2));
  ASSERT_NE(last.get(), nullptr);

  struct ListAnswers {
    int32_t value;
    oListBox* list;
  } record{};
  oDialogRow row;
  row.id = 30001;
  row.ok = 1;
  oSetupStep list;
  list.kind = oSetupKind::List;
  list.item = 2;
  list.value = offsetof(ListAnswers, value);
  list.slot = offsetof(ListAnswers, list);
  static Obj** selectedVar = nullptr;
  selectedVar = last.get();
  list.makeList = [](int32_t item, void*) {
    NewVarListBox(item, selectedVar, "none");
    return oListBoxOnItem(item);
  };
  row.setup = {list};
  row.hits = {{1, 1}};
  int32_t selected = -1, cells = 0, rowHeight = 0;
  int32_t labelRule = 0, labelInk = 0, entryInk = 0;
  answers_.push_back([&] {
    oListBox* box = oListBoxOnItem(2);
    selected = box->getValue();
    cells = box->cellCount;
    rowHeight = box->cellHeight;
    const int32_t left = box->itemZone.left + 2, right = box->itemZone.right - 20;
    const oPoint label = box->rowCentre(0), entry = box->rowCentre(1);
    const int32_t labelBottom = label.v + box->cellHeight / 2 + box->cellHeight % 2;
    labelRule = Ink(oZone{left, labelBottom - 1, right, labelBottom, 0, 0});
    labelInk = Ink(oZone{left, labelBottom - box->cellHeight + 1, right, labelBottom - 2, 0, 0});
    entryInk = Ink(oZone{left, entry.v - box->cellHeight / 2 + 1, right, entry.v + box->cellHeight / 2 - 1,
                         0, 0});
    return 1;
  });
  EXPECT_EQ(oRunDialogRow(row, &record), 1);
  EXPECT_EQ(cells, 3);
  EXPECT_EQ(selected, 2);
  EXPECT_EQ(rowHeight, VarListRowHeight(ShownContext()));  // the rows of the notebook's window
  EXPECT_GT(rowHeight, 0);
  EXPECT_GT(labelRule, (220 - 20 - 20 - 2) / 2) << "the label row's rule";
  EXPECT_GT(labelInk, 0) << "the label";
  EXPECT_GT(entryInk, 0) << "the first variable";
  EXPECT_TRUE(oLiveListBoxes().empty());
}

}  // namespace
