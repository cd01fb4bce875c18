/*
 * Checks what output streams write and count: compact integers, line ends, formatted and hex text,
 * buffer growth, errors and close. Most tests fill an oOMemoryStream and pass it to take(), which
 * finishes it, frees the text and returns a copy. Since finish deletes the stream, count, buffer
 * and limit must be read before take().
 */
#include "core/output_streams.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "core/assertion_log.h"
#include "core/errors.h"
#include "core/memory.h"

namespace {
// Finishes the stream and returns what it held.
std::string take(oOMemoryStream* s) {
  char* text = nullptr;
  int32_t length = -1;
  s->finish(text, length);
  std::string out(text, static_cast<size_t>(length));
  // The zero terminator lies past the reported length, so length counts the text alone.
  EXPECT_EQ(text[length], 0);
  _oDisposeMem(text);
  return out;
}

std::string putIntText(int32_t v) {
  oOMemoryStream* s = oNewOMemoryStream(0);
  s->putInt(v);
  return take(s);
}
}  // namespace

// A magnitude below 32 takes one character, the low six bits plus 32: -31 gives 33 + 32 = 65.
// Longer forms begin with a letter for the number of six-bit digits, "b" for two, high digit
// first: 100 is 1 * 64 + 36, hence 33 and 68.
TEST(OutputStreams, PutIntForms) {
  struct Case {
    int32_t value;
    std::string text;
  } cases[] = {
      {0, " "},
      {5, "%"},
      {-1, "_"},
      {31, "?"},             // one character 63
      {-31, "A"},            // one character 65
      {32, "b @"},
      {-32, "b_@"},
      {100, "b!D"},          // "b", 33, 68
      {-100, "b^<"},         // "b", 94, 60
      {2047, "b?_"},
      {-2048, "c_@ "},
      {2048, "c @ "},
      {536870911, "e?____"},
      {536870912, "f @    "},
      {INT32_MIN, "f^     "},
      {INT32_MAX, "f!_____"},
  };
  for (const Case& c : cases) EXPECT_EQ(putIntText(c.value), c.text) << c.value;
}

TEST(OutputStreams, MemoryStreamStoresLineFeedsAsCarriageReturns) {
  oOMemoryStream* s = oNewOMemoryStream(8);
  s->putText("a\nb", 3);
  s->putLine("c\rd");
  s->putFLine("%d\n%s", 7, "x");
  EXPECT_EQ(s->count, 3 + 4 + 4);
  EXPECT_EQ(take(s), "a\rbc\rd\r7\rx\r");
}

TEST(OutputStreams, BufferFullGrowsToTwiceThePlusTheRequest) {
  oOMemoryStream* s = oNewOMemoryStream(0);
  EXPECT_EQ(s->limit - s->buffer, 32);
  std::string forty(40, 'q');
  s->putText(forty.data(), 40);
  // The old size doubled plus the length asked for: 2 * 32 + 40 = 104.
  EXPECT_EQ(s->limit - s->buffer, 104);
  EXPECT_EQ(s->position - s->buffer, 40);
  EXPECT_EQ(take(s), forty);
}

TEST(OutputStreams, FinishDeletesTheStream) {
  // Static because a local struct's members cannot use the function's automatic variables.
  static bool destroyed;
  struct Watched : oOMemoryStream {
    Watched() : oOMemoryStream(0) {}
    ~Watched() override { destroyed = true; }
  };
  destroyed = false;
  auto* s = new Watched;
  s->putString("hello");
  EXPECT_EQ(take(s), "hello");
  EXPECT_TRUE(destroyed);
}

TEST(OutputStreams, ManyPiecesArriveIntact) {
  oOMemoryStream* s = oNewOMemoryStream(1);
  std::string expected;
  for (int i = 0; i < 2000; ++i) {
    // Lengths run from 0 to 36, so some of the writes are empty.
    std::string piece(static_cast<size_t>(i % 37), static_cast<char>(' ' + i % 90));
    if (i % 5 == 0) piece += '\n';
    s->putText(piece.data(), static_cast<int32_t>(piece.size()));
    for (char c : piece) expected += c == '\n' ? '\r' : c;
  }
  EXPECT_EQ(s->count, static_cast<int32_t>(expected.size()));
  EXPECT_EQ(take(s), expected);
}

TEST(OutputStreams, PutFHasNoLengthLimit) {
  std::string long300(300, 'z');
  oOMemoryStream* s = oNewOMemoryStream(0);
  s->putF("%s", long300.c_str());
  EXPECT_EQ(s->count, 300);
  EXPECT_EQ(take(s), long300);

  s = oNewOMemoryStream(0);
  s->putFLine("<%s>", long300.c_str());
  EXPECT_EQ(take(s), "<" + long300 + ">\r");
}

// Integers come out low byte first, and the 64-bit form writes its first argument before its
// second; putHexText keeps array order.
TEST(OutputStreams, HexForms) {
  oOMemoryStream* s = oNewOMemoryStream(0);
  s->putHexUINT8(0xAB);
  s->putChar('|');
  s->putHexUINT16(0x1234);
  s->putChar('|');
  s->putHexUINT32(0x12345678);
  s->putChar('|');
  s->putHexUINT64(0x01020304, 0xA0B0C0D0);
  s->putChar('|');
  const uint8_t bytes[] = {0x00, 0x7F, 0xFF};
  s->putHexText(bytes, 3);
  EXPECT_EQ(take(s), "AB|3412|78563412|04030201D0C0B0A0|007FFF");
}

TEST(OutputStreams, PutHexTextSwallowsAnErrorAndStops) {
  // A stream that fails after its fourth piece of text.
  struct Failing : oOStream {
    std::string got;
    void putText(const char* text, int32_t length) override {
      // Raised before anything is appended or counted, so got and count both stay at the four
      // characters of the first two bytes.
      if (got.size() >= 4) oError(kErrBadData);
      got.append(text, static_cast<size_t>(length));
      oOStream::putText(text, length);
    }
  };
  Failing s;
  int16_t framesBefore = ErrorCount;
  const uint8_t bytes[] = {1, 2, 3, 4};
  s.putHexText(bytes, 4);
  EXPECT_EQ(s.got, "0102");
  EXPECT_EQ(s.count, 4);
  EXPECT_EQ(ErrorCount, framesBefore);
}

TEST(OutputStreams, CloseOfBaseAndMemoryStreamIsReported) {
  oResetAssertionLog();
  auto* base = new oOStream;
  base->putString("abc");
  EXPECT_EQ(base->count, 3);
  base->close();
  EXPECT_NE(loggedInfo().find("(stream::close)"), std::string::npos);
  delete base;

  oResetAssertionLog();
  oOMemoryStream* s = oNewOMemoryStream(0);
  // The stream outlives close, so take() still has to finish it.
  s->close();
  EXPECT_NE(loggedInfo().find("(oOMemoryStream::close)"), std::string::npos);
  EXPECT_EQ(take(s), "");
  oResetAssertionLog();
}
