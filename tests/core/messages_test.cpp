#include "core/messages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "core/effects.h"
#include "core/errors.h"
#include "core/resources.h"

namespace {

struct AlertRecord {
  int16_t dialogId;
  int16_t code;
  std::string text;
  bool beeped;
};

class Messages : public ::testing::Test {
 protected:
  void SetUp() override {
    oAppResources().Clear();
    // Lists 9999..10001 and 256..257 with their items named after list and item.
    std::string text = "== STR# 9999\n";
    for (int i = 0; i < 32; ++i) text += std::to_string(i) + "\tL9999 I" + std::to_string(i) + "\n";
    for (int list : {10000, 10001, 256, 257}) {
      text += "== STR# " + std::to_string(list) + "\n";
      for (int i = 0; i < 32; ++i)
        text += std::to_string(i) + "\tL" + std::to_string(list) + " I" + std::to_string(i) + "\n";
    }
    text += "== STR# 300\n0\ta\n1\tb\n2\tc\n3\td\n4\te\n";
    oAppResources().LoadText(text, "test");
    beeped_ = false;
    alerts_.clear();
    oEffects().beep = [this](int16_t) { beeped_ = true; };
    oEffects().alert = [this](int16_t id, int16_t code, const char* t) -> int16_t {
      alerts_.push_back({id, code, t, beeped_});
      return 1;
    };
  }
  void TearDown() override {
    oResetEffects();
    oAppResources().Clear();
  }
  bool beeped_ = false;
  std::vector<AlertRecord> alerts_;
};

std::string str(const char* s) { return s ? s : "(null)"; }

TEST_F(Messages, NumberToListAndItem) {
  struct Case {
    int16_t n;
    const char* expected;
  } cases[] = {
      {0, "L10000 I0"},   {31, "L10000 I31"}, {32, "L10001 I0"},
      {-1, "L9999 I31"},  {-32, "L9999 I0"},  {63, "L10001 I31"},
  };
  for (const Case& c : cases) EXPECT_EQ(str(GetOneString(c.n, 10000)), c.expected) << c.n;
  EXPECT_EQ(str(oGetString(33)), "L257 I1");
  EXPECT_EQ(GetOneString(-33, 10000), nullptr);   // list 9998 is missing
  EXPECT_EQ(GetOneString(5, 300), nullptr);       // a list of 5 items has no item 5
  EXPECT_EQ(str(GetOneString(4, 300)), "e");
}

TEST_F(Messages, ErrorStringFallsBackToTheFormatMessage) {
  oAppResources().LoadText(
      "== messages 10000\n13092\tError number %d.\n13100\t\n13101\tReal text\n", "more");
  EXPECT_EQ(str(oErrorString(13101)), "Real text");
  EXPECT_EQ(str(oErrorString(13100)), "Error number 13100.");  // empty text
  EXPECT_EQ(str(oErrorString(13200)), "Error number 13200.");  // no text
}

TEST_F(Messages, FallbackFormatWithStrayConversionsIsSafe) {
  oAppResources().LoadText("== messages 10000\n13092\t%s went wrong: %d %d %% %n\n", "more");
  EXPECT_EQ(str(oErrorString(13300)), "%s went wrong: 13300 %d % %n");
}

// The figures given for one message fill only that message's "^0": another message whose caller
// fills "^0" itself (a preference's name, say) must not pick up a number left from an estimate.
TEST_F(Messages, MessageArgumentFillsOnlyItsOwnMessage) {
  oAppResources().LoadText("== messages 10000\n13445\tAn estimate (^0).\n13150\tNo ^0 here.\n", "more");
  oSetMessageArgument(13445, "2.0, error about 3e-07");
  EXPECT_EQ(str(oErrorString(13445)), "An estimate (2.0, error about 3e-07).");
  EXPECT_EQ(str(oErrorString(13150)), "No ^0 here.");
  oSetMessageArgument(13150, "name");
  EXPECT_EQ(str(oErrorString(13150)), "No name here.");
  EXPECT_EQ(str(oErrorString(13445)), "An estimate (^0).");
}

TEST_F(Messages, ASystemFailureNamesTheFileAndTheReason) {
  oAppResources().Clear();
  oAppResources().LoadText("== messages 10000\n28\t“%s” could not be saved: the disk is full.\n"
                           "13344\t“%s” is not a notebook file.\n", "more");
  const struct {
    int16_t code;
    const char* name;
    std::string text;
  } cases[] = {
      {28, "a.vnb", "\xD2" "a.vnb\xD3 could not be saved: the disk is full."},
      {28, nullptr, "The file could not be saved: the disk is full."},
      // Without a message of its own: the C library's reason, in English.
      {95, "a.vnb", "\xD2" "a.vnb\xD3 could not be used: Operation not supported."},
      {13344, "dev", "\xD2" "dev\xD3 is not a notebook file."},
  };
  for (const auto& c : cases) {
    oErrorAuxString(c.name);
    EXPECT_EQ(str(oErrorString(c.code)), c.text) << c.code;
    oDropError();
  }
}

TEST_F(Messages, ErrorDialogBeepsAndInfoDialogDoesNot) {
  oAppResources().LoadText("== messages 10000\n13136\tBad data\n", "more");
  oErrorDialog(13136);
  oInfoDialog(13136);
  ASSERT_EQ(alerts_.size(), 2u);
  EXPECT_EQ(alerts_[0].dialogId, kErrorDialogId);
  EXPECT_EQ(alerts_[0].text, "Bad data");
  EXPECT_TRUE(alerts_[0].beeped);
  EXPECT_EQ(alerts_[1].dialogId, kInfoDialogId);
  EXPECT_EQ(alerts_[1].code, 13136);
  EXPECT_EQ(mInhibitDialogRepaint, 0);

  beeped_ = false;
  oInfoDialog(13136);
  EXPECT_FALSE(alerts_.back().beeped);
}

// The product line says the name and the version in plain words: the update a version text
// names in brackets is spelled out, none when it is 0; a text of another form stands as it is.
// Metadata carry the name and the version number alone, never the build in brackets.
TEST_F(Messages, ProductLineInPlainWords) {
  const struct {
    const char* version;
    const char* line;
    const char* metadata;
  } cases[] = {{"3.0.0 [U1]", "Quantora 3.0.0, update 1", "Quantora 3.0.0"},
               {"3.1.2 [U0]", "Quantora 3.1.2", "Quantora 3.1.2"},
               {"4.0.1", "Quantora 4.0.1", "Quantora 4.0.1"},
               {"build 7", "Quantora build 7", "Quantora"}};
  for (const auto& c : cases) {
    oAppResources().Clear();
    oAppResources().LoadText(std::string("== messages 256\n630\t") + c.version + "\n632\tQuantora\n633\t2.1\n", "p");
    mInitErrors();
    EXPECT_EQ(oProductVersion, c.line) << c.version;
    EXPECT_EQ(oNameAndVersion(), c.metadata) << c.version;
  }
}

// Every shipped resource file loads, in name order as at start-up, so no file gives an item that
// another already gave; together they give every code the runtime raises a text of its own.
TEST(ShippedResources, RuntimeCodesHaveTexts) {
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(std::string(QUANTORA_SOURCE_DIR) + "/resources"))
    if (entry.path().extension() == ".rsrc") files.push_back(entry.path().string());
  std::sort(files.begin(), files.end());
  ASSERT_FALSE(files.empty());
  oAppResources().Clear();
  for (const std::string& f : files) {
    int16_t code = oCatchError([&] { oAppResources().Load(f); });
    const char* aux = code ? oGetErrorAuxString() : nullptr;
    EXPECT_EQ(code, 0) << f << ": " << (aux ? aux : "");
  }
  for (int16_t code : {kErrFileNotFound, kErrMemFull, kErrCancel, kErrNoTextFormat, kErrLowMemory,
                       kErrTooManyFrames, kErrUnimplemented, kErrBadData, kErrNoMemoryQuit}) {
    const char* text = GetOneString(code, kErrorMessages);
    EXPECT_TRUE(text && *text) << code;
  }
  for (int16_t n : {630, 632, 633}) EXPECT_NE(oGetString(n), nullptr) << n;
  oAppResources().Clear();
}

}  // namespace
