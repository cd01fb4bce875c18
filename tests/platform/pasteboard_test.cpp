// The pasteboard on the headless host's in-memory clipboard.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "core/assertion_log.h"
#include "core/memory.h"
#include "platform/host/headless/headless_host.h"
#include "platform/pasteboard.h"

namespace {
// Each test runs against its own headless host. oSetHost takes ownership, so the host member is a
// borrowed pointer that tests use to plant clipboard contents and read counters, and it must not
// be used once TearDown has installed a null host.
class PasteboardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto h = std::make_unique<oHeadlessHost>();
    // The raw pointer is taken before the move, because h is empty afterwards.
    host = h.get();
    oSetHost(std::move(h));
  }
  void TearDown() override {
    // These globals outlive a test. Setting them back keeps a test that stopped inside an open
    // copy bracket from starting the next one with a bracket already open.
    oStartCopyCount = 0;
    _mThePasteboard = false;
    oSetHost(nullptr);
  }
  // The block has one byte more than the text, and the length passed on leaves that byte out. The
  // buffer is not released here, so bytes must not be empty: a put of length zero leaves the
  // buffer with its caller.
  static void put(const std::string& bytes, int32_t code) {
    char* b = static_cast<char*>(oAllocMem(bytes.size() + 1));
    std::memcpy(b, bytes.data(), bytes.size());
    oSetClipboardText(b, static_cast<int32_t>(bytes.size()), code, 0);
  }
  static int32_t mask() {
    int32_t m = 0;
    oGetClipboardInfo(&m);
    return m;
  }
  // The bytes of a flavour, or "<none>"; checks the uncounted NUL.
  static std::string get(int32_t code) {
    char* b = nullptr;
    // Neither start value is a valid answer, so a missing flavour shows as a null pointer and not
    // as an empty text.
    int32_t n = -1;
    oGetClipboardText(&b, &n, code);
    if (!b) return "<none>";
    EXPECT_EQ(b[n], 0);
    // The counted length is used, so zero bytes inside the data would survive. The copy is made
    // before the buffer, which belongs to the caller, is disposed of.
    std::string s(b, static_cast<size_t>(n));
    _oDisposeMem(b);
    return s;
  }
  oHeadlessHost* host = nullptr;
};

TEST_F(PasteboardTest, FlavoursOfAnotherApplicationAndOfOwnCopy) {
  host->clipboard = {{kClipTextType, "hello"}};
  EXPECT_EQ(mask(), kFlavourText);
  EXPECT_EQ(get(kFlavourExpr), "<none>");

  ASSERT_TRUE(oStartToCopy());
  put("]|Expr|[#b @`b___}^x]|[", kFlavourExpr);
  put("x", kFlavourText);
  EXPECT_TRUE(oFlushCopy());
  EXPECT_TRUE(host->clipboardOwned);
  EXPECT_EQ(mask(), kFlavourText | kFlavourExpr);
  EXPECT_EQ(get(kFlavourExpr), "]|Expr|[#b @`b___}^x]|[");
  EXPECT_EQ(get(kFlavourText), "x");
  EXPECT_EQ(oStartCopyCount, 0);
  EXPECT_FALSE(_mThePasteboard);
}

TEST_F(PasteboardTest, TypesOfOtherApplicationsMapToFlavourBits) {
  struct Case {
    const char* type;
    int32_t bits;
  } cases[] = {
      {"UTF8_STRING", kFlavourText},
      {"text/plain", kFlavourText},
      {"image/png", kFlavourPICT},
      {"application/pdf", kFlavourPDF},
      {"text/rtf", kFlavourRTF},
      {"PUBLIC.RTF", kFlavourRTF},
      {"application/postscript", kFlavourAICB | kFlavourEPSF},
      {"application/x-quantora-omeg", kFlavourOMEG},
      {"application/x-other", 0},
  };
  for (const Case& c : cases) {
    host->clipboard = {{c.type, "data"}};
    EXPECT_EQ(mask(), c.bits) << c.type;
  }
}

TEST_F(PasteboardTest, EmptyPutLeavesTheClipboardAsItWas) {
  host->clipboard = {{kClipTextType, "theirs"}};
  char* b = static_cast<char*>(oAllocMem(4));
  ASSERT_TRUE(oStartToCopy());
  oSetClipboardText(b, 0, kFlavourText, 0);
  oFlushCopy();
  _oDisposeMem(b);  // a put of nothing keeps the buffer
  EXPECT_EQ(get(kFlavourText), "theirs");
  EXPECT_FALSE(host->clipboardOwned);
}

TEST_F(PasteboardTest, NestedBracketsClearOnceSynchroniseTwiceAndPublishAtTheOuterEnd) {
  host->clipboard = {{kClipTextType, "theirs"}};
  ASSERT_TRUE(oStartToCopy());
  put("outer", kFlavourText);
  ASSERT_TRUE(oStartToCopy());
  put("]|Expr|[#b @`b___}_]|[", kFlavourExpr);
  oFlushCopy();
  EXPECT_EQ(get(kFlavourText), "theirs");  // nothing offered before the outermost end
  oFlushCopy();
  // Two nested starts clear the clipboard once but synchronise twice, and the offer made in the
  // inner bracket is published together with the outer one.
  EXPECT_EQ(host->clipboardClears, 1);
  EXPECT_EQ(host->clipboardSyncs, 2);
  EXPECT_EQ(mask(), kFlavourText | kFlavourExpr);
  EXPECT_EQ(get(kFlavourText), "outer");
}

TEST_F(PasteboardTest, CancelAbandonsTheOffers) {
  host->clipboard = {{kClipTextType, "theirs"}};
  ASSERT_TRUE(oStartToCopy());
  ASSERT_TRUE(oStartToCopy());
  put("mine", kFlavourText);
  // A single cancel closes both open brackets: the count goes from 2 to 0, not to 1.
  oCancelCopy();
  EXPECT_EQ(oStartCopyCount, 0);
  EXPECT_EQ(get(kFlavourText), "theirs");
}

TEST_F(PasteboardTest, TextIsUtf8OutsideAndTheProgramsCharacterSetInside) {
  ASSERT_TRUE(oStartToCopy());
  put("x=\xB0", kFlavourText);  // 0xB0 is infinity
  put("a\xB0", kFlavourExpr);   // the expression flavour passes as it stands
  oFlushCopy();
  // The entries stand in the order of the puts, text first. The single byte 0xB0 becomes three
  // UTF-8 bytes in the text entry only.
  ASSERT_EQ(host->clipboard.size(), 2u);
  EXPECT_EQ(host->clipboard[0].second, "x=\xE2\x88\x9E");
  EXPECT_EQ(host->clipboard[1].second, "a\xB0");
  EXPECT_EQ(get(kFlavourText), "x=\xB0");

  // A character with no form in the program's set, and a byte that is not UTF-8, read as '?'.
  host->clipboard = {{kClipTextType, "\xE2\x82\xAC\xFFz"}};
  EXPECT_EQ(get(kFlavourText), "\xDB?z");  // the euro sign has one
  host->clipboard = {{kClipTextType, "\xE4\xB8\x80\xFFz"}};
  // The three bytes E4 B8 80 form one character and give one '?', and the stray FF gives the
  // second.
  EXPECT_EQ(get(kFlavourText), "??z");
}

TEST_F(PasteboardTest, FlushWithoutBracketIsLogged) {
  oResetAssertionLog();
  // The count must stay at 0 here; a drop to -1 would upset the next bracket.
  EXPECT_FALSE(oFlushCopy());
  EXPECT_EQ(oStartCopyCount, 0);
  EXPECT_NE(loggedInfo().find("_mThePasteboard"), std::string::npos);
}
}  // namespace
