/*
 * Checks that the line reader hands each record to the handler installed for its two-character
 * key, skips records without one, and closes the stream even when a handler fails. The handlers
 * and the watched stream report through file-wide variables, which the fixture clears before each
 * test along with the handler table. A separate test at the end covers the translation of foreign
 * characters to Mac Roman.
 */
#include "core/line_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/assertion_log.h"
#include "core/charset.h"
#include "core/errors.h"
#include "core/input_streams.h"

namespace {
// A handler receives nothing but the stream, so its results have to go to a variable outside it,
// and its key is fixed as a template argument.
std::vector<std::string> gRecords;
int gClosed = 0;

// Records its key and the rest of its line.
template <char A, char B>
void recordLine(oIStream* s) {
  char rest[64];
  // The key has already been read when a handler runs, so this takes what follows it on the line,
  // up to 63 characters.
  s->getLine(rest, sizeof rest, '\n');
  gRecords.push_back(std::string{A, B, ':'} + rest);
}

void failingHandler(oIStream*) { oError(kErrLowMemory); }

// A memory stream that counts its closes.
struct WatchedStream : oIMemoryStream {
  using oIMemoryStream::oIMemoryStream;
  void close() override {
    // The count is a global and is raised first, so nothing of the object is used after the base
    // class has closed it.
    ++gClosed;
    oIMemoryStream::close();
  }
};

class LineReader : public ::testing::Test {
 protected:
  void SetUp() override {
    oResetReader();
    gRecords.clear();
    gClosed = 0;
    oInstallReaderHandler("Cb", recordLine<'C', 'b'>);
    oInstallReaderHandler("Cs", recordLine<'C', 's'>);
    oInstallReaderHandler("Ce", recordLine<'C', 'e'>);
    oInstallReaderHandler("Cf", failingHandler);
  }
  void TearDown() override { oResetReader(); }

  static oIStream* over(const std::string& text) {
    // The stream is built over the bytes of text. In the calls below, that string lives until the
    // full expression with oUseReader has ended, which covers the whole reading.
    return new WatchedStream(text.data(), static_cast<int32_t>(text.size()));
  }
};
}  // namespace

TEST_F(LineReader, DispatchesRecordsAndSkipsUnknownOnes) {
  struct Case {
    std::string text;
    std::vector<std::string> records;
  } cases[] = {
      {"\n\nCbone\n\n%%Cstwo\r\nCethree", {"Cb:one", "Cs:two", "Ce:three"}},
      {"XXunknown\n\tmore\n\tand more\nCbafter\n", {"Cb:after"}},
      {"XXunknown\n more\nCbafter\n", {"Cb:after"}},
      {"Cbfirst\nXXunknown at the end", {"Cb:first"}},  // last record has no line end
      {"Cbfirst\nXXunknown\n\tcontinued at the end", {"Cb:first"}},
      {"x\nCbshort line before\n", {"Cb:short line before"}},
      {"%%\nCbafter an empty key\n", {"Cb:after an empty key"}},
      {"%%Cb", {"Cb:"}},
      {"%%C", {}},
      {"", {}},
  };
  // Lines that begin with a tab or a space continue the record before them and are skipped with
  // it. A leading %% is dropped before the key is read. A line too short for a key, such as "x",
  // must not swallow the next one, and an incomplete key at the end, as in "%%C", calls no
  // handler.
  for (const Case& c : cases) {
    gRecords.clear();
    gClosed = 0;
    EXPECT_EQ(oUseReader(over(c.text)), 0) << c.text;
    EXPECT_EQ(gRecords, c.records) << c.text;
    EXPECT_EQ(gClosed, 1) << c.text;
  }
}

TEST_F(LineReader, AHandlersErrorReachesTheCallerAndTheStreamIsClosed) {
  int16_t framesBefore = ErrorCount;
  int16_t code = oCatchError([] { oUseReader(over("Cbone\nCfboom\nCbnever\n")); });
  EXPECT_EQ(code, kErrLowMemory);
  // The record before the failure was handled, while "Cbnever" after it was not reached.
  EXPECT_EQ(gRecords, std::vector<std::string>{"Cb:one"});
  EXPECT_EQ(gClosed, 1);
  // The error must leave no frame behind: the count is back where it was before the call.
  EXPECT_EQ(ErrorCount, framesBefore);
}

TEST_F(LineReader, TableHoldsSixtyFourHandlers) {
  // Drops the four handlers from SetUp, so that 63 keys plus Q1 fill the table exactly.
  oResetReader();
  for (int i = 0; i < 63; ++i) {
    char key[3] = {'a', static_cast<char>('0' + i), 0};
    oInstallReaderHandler(key, recordLine<'a', 'a'>);
  }
  oResetAssertionLog();
  oInstallReaderHandler("Q1", recordLine<'Q', '1'>);
  // The message already appears when the last free slot is taken, although Q1 itself is installed
  // and works.
  EXPECT_NE(loggedInfo().find("(oInstallReaderHandler())"), std::string::npos);
  oResetAssertionLog();
  oInstallReaderHandler("Q2", recordLine<'Q', '2'>);
  EXPECT_EQ(oUseReader(over("Q1a\nQ2b\n")), 0);
  // Q2 was the sixty-fifth handler and was not installed, so its line is skipped like an unknown
  // record.
  EXPECT_EQ(gRecords, std::vector<std::string>{"Q1:a"});
}

TEST(ForeignChars, TranslateToMacRoman) {
  struct Case {
    uint8_t foreign, mac;
  } cases[] = {
      {0xE9, 0x8E}, {0x91, 0xD4}, {0x92, 0xD5}, {0xF1, 0x96}, {0xD7, 0x23},
      {0x41, 0x41}, {0x0A, 0x0A}, {0x80, 0x23}, {0xA0, 0xCA}, {0xFF, 0xD8},
  };
  for (const Case& c : cases) EXPECT_EQ(TranslateForeignChar(c.foreign), c.mac) << int(c.foreign);
  // Every letter of Latin-1's upper half lands on the Mac Roman letter with the same look.
  for (int c = 0xC0; c <= 0xFF; ++c) {
    uint8_t mac = TranslateForeignChar(static_cast<uint8_t>(c));
    // 0x23 is the result for characters without a counterpart, such as 0xD7, so there is nothing
    // to compare for them.
    if (mac != 0x23 && c != 0xD0) {
      // Latin-1 codes equal their Unicode code points, so translating back must give c itself.
      EXPECT_EQ(oMacRomanToUnicode(mac), char32_t(c)) << c;
    }
  }
}
