/*
 * Exercises the dialog item accessors on a small dialog built from template text, and the number
 * parsing and formatting without any dialog. Each fixture test gets a new oDialog, published
 * through the global mTheDialog, because the accessors take item numbers and no dialog. The
 * changed-item hook records into changedItems and the assertion log starts empty, so a test can
 * check the value, the notification and the complaint of one call. Results are read back through
 * the accessors or directly from the item state.
 */
#include "platform/dialog_items.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "core/assertion_log.h"
#include "core/errors.h"
#include "core/resources.h"

namespace {

// At namespace scope because the hook's lambda captures nothing; SetUp empties it for each test.
std::vector<int32_t> changedItems;

// A dialog with a text, a number, two radio groups sharing nothing, a check box and a user item.
class DialogItems : public ::testing::Test {
 protected:
  void SetUp() override {
    oResourceFile file;
    // A template that fails to load stops SetUp here, before dialog_ is set; TearDown still runs
    // and then deletes a null pointer, which does nothing.
    ASSERT_EQ(oCatchError([&] {
                file.LoadText(
                    "== DLOG 900\ntitle\tT\nsize\t300\t300\n"
                    "== DITL 900\n"
                    "1\tbutton\t0 0 10 10\tOK\n"
                    "2\tedit\t0 0 10 10\tstart\n"
                    "3\tstatic\t0 0 10 10\tlabel\n"
                    "4\tradio\t0 0 10 10\tA\n"
                    "5\tradio\t0 0 10 10\tB\n"
                    "6\tradio\t0 0 10 10\tC\n"
                    "7\tcheck\t0 0 10 10\tShow\n"
                    "8\tuser\t0 0 10 10\n",
                    "t.rsrc");
                oLoadDialogTemplate(file, 900, t_);
              }),
              0);
    dialog_ = new oDialog(t_);
    mTheDialog = dialog_;
    changedItems.clear();
    oSetDialogItemChangedHook([](int32_t item) { changedItems.push_back(item); });
    oResetAssertionLog();
  }
  void TearDown() override {
    oSetDialogItemChangedHook(nullptr);
    // The global is cleared before the delete, so it never points at a destroyed dialog.
    mTheDialog = nullptr;
    delete dialog_;
  }
  oDialogTemplate t_;
  oDialog* dialog_ = nullptr;
};

// A group is named by its first and last item, and its value counts from 0 within it: in 4 to 6,
// item 5 is 1 and item 6 is 2. With no button on, the value is -1.
TEST_F(DialogItems, RadioGroupsAndCheckBoxes) {
  EXPECT_EQ(oGetRadio(4, 6), -1);
  oSetRadio(4, 6, 1);
  EXPECT_EQ(oGetRadio(4, 6), 1);
  mClickRadio(4, 6, 6);
  EXPECT_EQ(oGetRadio(4, 6), 2);
  EXPECT_EQ(dialog_->Item(5)->value, 0);
  mClickRadio(4, 6, 7);  // outside the group
  mClickRadio(4, 6, 3);
  EXPECT_EQ(oGetRadio(4, 6), 2);
  // A reversed range holds no items, so it reads as a group with nothing on.
  EXPECT_EQ(oGetRadio(6, 4), -1);
  // Setting B reports 5; clicking C then reports 5 going off and 6 going on. Reads and the two
  // clicks outside the group add nothing.
  EXPECT_EQ(changedItems, (std::vector<int32_t>{5, 5, 6}));

  EXPECT_EQ(oGetCheck(7), 0);
  mClickCheck(7);
  EXPECT_EQ(oGetCheck(7), 1);
  oSetCheck(7, 0);
  EXPECT_EQ(oGetCheck(7), 0);
  EXPECT_EQ(loggedInfo(), "");
}

TEST_F(DialogItems, WrongKindsAndMissingItemsAreLoggedNotRaised) {
  struct Case {
    void (*operation)();
    const char* logged;
  } cases[] = {
      {[] { oSetRadio(3, 4, 0); }, "oSetRadio"},
      {[] { oGetRadio(7, 7); }, "oGetRadio"},
      {[] { oSetCheck(4, 1); }, "oSetCheck"},
      {[] { oGetCheck(2); }, "oGetCheck"},
      {[] { oGetCheck(99); }, "oGetCheck"},
      {[] { oSetDText(9, "x"); }, "oSetDText"},
      {[] { oGetDNum(8); }, "oGetDNum"},
      {[] { oEnableDItem(0, 1); }, "oEnableDItem"},
  };
  for (const Case& c : cases) {
    // Emptied for each case, since an operation may appear twice (oGetCheck does) and an earlier
    // complaint would satisfy the search.
    oResetAssertionLog();
    EXPECT_EQ(oCatchError(c.operation), 0) << c.logged;
    EXPECT_NE(loggedInfo().find(c.logged), std::string::npos) << c.logged << ": " << loggedInfo();
  }
  // The operation goes on with an item of the wrong kind.
  oSetCheck(4, 1);
  EXPECT_EQ(dialog_->Item(4)->value, 1);
  // Only the global is cleared; dialog_ keeps the pointer, so TearDown still deletes the dialog.
  // Without a current dialog the text comes back as an empty string, not null.
  mTheDialog = nullptr;
  oResetAssertionLog();
  EXPECT_STREQ(oGetDText(2), "");
  EXPECT_NE(loggedInfo().find("oGetDText"), std::string::npos);
}

// Storing and reading have different limits: of 300 bytes the item keeps 255, and oGetDText hands
// out the first 239 of those.
TEST_F(DialogItems, TextsKeep255AndGiveBack239Bytes) {
  std::string long300(300, 'x');
  oSetDText(2, long300.c_str());
  EXPECT_EQ(dialog_->Item(2)->text.size(), 255u);
  EXPECT_EQ(std::string(oGetDText(2)), std::string(239, 'x'));
  // Null is not an empty text: the stored 255 bytes stay.
  oSetDText(2, nullptr);
  EXPECT_EQ(dialog_->Item(2)->text.size(), 255u);
  oSetDText(3, "static");
  EXPECT_STREQ(oGetDText(3), "static");
  EXPECT_EQ(loggedInfo(), "");
}

TEST_F(DialogItems, SettingTheFocusedTextWithTheCaretAtTheEndSelectsAll) {
  oDialogItemState* item = dialog_->Item(2);
  dialog_->focus = 2;
  oSelectDText(2, 5, 5);  // caret after "start"
  oSetDText(2, "a longer text");
  // The caret stood at 5, the end of "start", so the new text of 13 bytes is selected from 0 to
  // 13.
  EXPECT_EQ(item->selStart, 0);
  EXPECT_EQ(item->selEnd, 13);

  oSelectDText(2, 1, 2);  // selection elsewhere: left alone
  oSetDText(2, "abc");
  EXPECT_EQ(item->selStart, 1);
  EXPECT_EQ(item->selEnd, 2);

  dialog_->focus = 0;  // without the focus nothing is selected
  oSelectDText(2, 3, 3);
  oSetDText(2, "abcdef");
  EXPECT_EQ(item->selStart, 3);
  EXPECT_EQ(item->selEnd, 3);

  oSelectDText(2, 0, 30000);  // selecting far past the end selects all
  EXPECT_EQ(item->selEnd, 6);
  dialog_->keystrokeField = 2;
  // In the keystroke field a partial selection is widened: asking for 2 to 3 gives the whole text,
  // 0 to 6.
  oSelectDText(2, 2, 3);
  EXPECT_EQ(item->selStart, 0);
  EXPECT_EQ(item->selEnd, 6);
}

// Parsing takes the leading number and ignores the rest, gives 0 when there is none, and holds
// integers at the int32_t limits. Formatting keeps six significant digits, so 123456 stays plain
// while 1234567 becomes 1.23457e+06.
TEST(DialogNumbers, ReadAndWrittenInTheCLocale) {
  struct IntCase {
    const char* text;
    int32_t value;
  } ints[] = {{"12abc", 12}, {"", 0}, {"abc", 0}, {"  -7", -7}, {"+5", 5}, {"-", 0},
              {"99999999999", INT32_MAX}, {"-99999999999", INT32_MIN}, {"1.9", 1}};
  struct RealCase {
    const char* text;
    double value;
  } reals[] = {{"1e-3", 0.001}, {"", 0.0}, {"abc", 0.0}, {" 2.5x", 2.5}, {"1,5", 1.0}, {"-0.25", -0.25}};
  struct FormatCase {
    double value;
    const char* text;
  } formats[] = {{0.1, "0.1"}, {2000000, "2e+06"}, {123456, "123456"}, {1234567, "1.23457e+06"},
                 {-0.5, "-0.5"}, {1e-5, "1e-05"}};
  // Under a locale with a decimal comma the texts stay the same. The build provides one when
  // the system has the locale sources.
  const char* commaLocale = getenv("QUANTORA_DECIMAL_COMMA_LOCALE");
  if (!commaLocale) std::cout << "[ NOTE     ] no decimal-comma locale: only the C locale is tried\n";
  // Copied, because later setlocale calls may overwrite the returned string. The locale belongs to
  // the whole process and must be put back at the end.
  std::string saved = setlocale(LC_ALL, nullptr);
  for (const char* locale : {"C", commaLocale}) {
    if (!locale) continue;
    ASSERT_NE(setlocale(LC_ALL, locale), nullptr) << locale;
    // Comparing pointers is enough, as the list holds this very pointer. Without a real decimal
    // comma the second pass would prove nothing.
    if (locale == commaLocale) {
      ASSERT_STREQ(localeconv()->decimal_point, ",");
    }
    for (const IntCase& c : ints) EXPECT_EQ(oParseDNum(c.text), c.value) << c.text << " " << locale;
    for (const RealCase& c : reals) EXPECT_EQ(oParseDReal(c.text), c.value) << c.text << " " << locale;
    for (const FormatCase& c : formats) EXPECT_EQ(oFormatDReal(c.value), c.text) << locale;
    EXPECT_EQ(oFormatDNum(-2147483647 - 1), "-2147483648");
  }
  setlocale(LC_ALL, saved.c_str());
}

}  // namespace
