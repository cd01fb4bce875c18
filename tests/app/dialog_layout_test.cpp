// Every shipped dialog opened as the program opens it and laid out for the host's controls on
// the headless host: the layout holds (no overlaps, nothing outside, no half-empty window, one
// choice per radio group, OK right of Cancel) and every text fits its item, also after long
// texts are set; a picture of each dialog is written to dialog-dumps/ in the build folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/charset.h"
#include "core/resources.h"
#include "dialog_layout_check.h"
#include "platform/dialog_engine.h"
#include "platform/dialog_layout.h"
#include "platform/host/headless/headless_host.h"
#include "platform/menu_model.h"
#include "platform/menu_primitives.h"
#include "shipped_resources.h"

namespace {

class DialogLayout : public ::testing::Test {
 protected:
  void SetUp() override {
    oSetHost(std::make_unique<oHeadlessHost>());
    LoadShippedResources();
    oAppMenus().Clear();
    oAppMenus().Load(oAppResources());
    mLastMenuInBar = 127;
  }
  void TearDown() override {
    if (mTheDialog) mCloseDialog();
    oAppMenus().Clear();
    oAppResources().Clear();
    oSetHost(nullptr);
  }
};

const char* kindName(uint8_t kind) { return oDialogItemKindName(kind) ? oDialogItemKindName(kind) : "?"; }

// The faults of the open dialog's layout, and texts that do not fit their items.
std::vector<std::string> faultsOfOpenDialog() {
  const oDialog& d = *mTheDialog;
  std::vector<oLaidOutItem> items;
  std::vector<std::string> faults;
  for (int32_t n = 1; n <= static_cast<int32_t>(d.items.size()); ++n) {
    const oDialogItemState& it = d.items[static_cast<size_t>(n - 1)];
    items.push_back({n, kindName(it.kind), it.left, it.top, it.right, it.bottom, it.visible,
                     it.kind == kRadioDItem && it.value != 0, oMacRomanToUtf8(it.text)});
    const int32_t w = it.right - it.left, h = it.bottom - it.top;
    if (!it.visible || w <= 0 || h <= 0 || it.kind == kUserDItem) continue;
    const oPoint need = oHost().dialogItemSize(it.kind, oMacRomanToUtf8(it.text), w);
    if (need.h > w || need.v > h)
      faults.push_back("dialog " + std::to_string(d.id) + ": item " + std::to_string(n) + " (" + kindName(it.kind) +
                       ") needs " + std::to_string(need.h) + "x" + std::to_string(need.v) + " for \"" +
                       oMacRomanToUtf8(it.text) + "\" but has " + std::to_string(w) + "x" + std::to_string(h));
  }
  for (const std::string& f : DialogLayoutFaults(d.id, d.width, d.height, items, oRadioGroups(d))) faults.push_back(f);
  return faults;
}

// A text as long as a dialog function may put into a static item: its format with long
// arguments, or a message of three lines' worth for an item the template leaves empty.
std::string longTextFor(const std::string& format) {
  const std::string name = "a_rather_long_variable_name_of_forty_chars";
  if (format.empty())
    return "The expression cannot be changed this way because one of its parts is not defined for every "
           "value of the variables it uses; choose a part that is defined everywhere and try again.";
  std::string out;
  for (size_t i = 0; i < format.size(); ++i)
    if (format[i] == '%' && i + 1 < format.size() && (format[i + 1] == 's' || format[i + 1] == 'd')) {
      out += format[i + 1] == 's' ? name : "1234567";
      ++i;
    } else {
      out += format[i];
    }
  return out;
}

TEST_F(DialogLayout, EveryDialogIsLaidOutForItsControlsAndDumped) {
  std::filesystem::create_directories("dialog-dumps");
  int32_t dialogs = 0;
  for (int32_t id = 128; id <= 32767; ++id) {
    if (!oAppResources().Find("DLOG", static_cast<int16_t>(id))) continue;
    SCOPED_TRACE(testing::Message() << "dialog " << id);
    ++dialogs;
    mOpenDialog(static_cast<int16_t>(id), 1, -1, -1, nullptr, nullptr);
    for (const std::string& f : faultsOfOpenDialog()) ADD_FAILURE() << f;
    const std::string png = "dialog-dumps/dialog-" + std::to_string(id) + ".png";
    EXPECT_TRUE(oHost().dumpWindow(mDialogWindow, png)) << png;
    // Texts the dialog functions set later take the room they need: the dialog is laid out
    // again and the window follows.
    for (int32_t n = 1; n <= static_cast<int32_t>(mTheDialog->items.size()); ++n) {
      const oDialogItemState& it = *mTheDialog->Item(n);
      if (it.kind == kStaticTextDItem && it.right > it.left) oSetDText(n, longTextFor(it.text).c_str());
    }
    for (const std::string& f : faultsOfOpenDialog()) ADD_FAILURE() << "with long texts: " << f;
    const oZone shown = oHost().contentBounds(mDialogWindow);
    EXPECT_EQ(shown.right - shown.left, mTheDialog->width);
    EXPECT_EQ(shown.bottom - shown.top, mTheDialog->height);
    mCloseDialog();
  }
  EXPECT_GT(dialogs, 0) << "no dialog resources were loaded";
}

}  // namespace
