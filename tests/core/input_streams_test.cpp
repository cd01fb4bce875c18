/*
 * Checks how a memory input stream turns bytes into characters, lines, compact integers, hex
 * values and raw blocks, with most attention to the end of the data and to malformed input. A test
 * builds a stream over its own bytes with an explicit length, reads from it and closes it. Each
 * read starts where the previous one stopped, so the order of calls within a test matters. Compact
 * integers make a round trip through the output stream first. Errors are caught with oCatchError,
 * and the stream is still closed afterwards.
 */
#include "core/input_streams.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/memory.h"
#include "core/output_streams.h"

namespace {
// Reads every character of a memory stream over bytes, ending with the -1 it stops at.
std::vector<int> readAll(const std::string& bytes) {
  oIStream* s = oNewIMemoryStream(bytes.data(), static_cast<int32_t>(bytes.size()));
  std::vector<int> got;
  int c;
  // The result is kept as an int so that the byte 0xFF, read as 255, differs from the end mark -1.
  // The mark is stored too, which is why the expected lists end with it.
  do got.push_back(c = s->getChar());
  while (c >= 0);
  // The end is lasting: reading again gives -1 again.
  EXPECT_EQ(s->getChar(), -1);
  s->close();
  return got;
}
}  // namespace

TEST(InputStreams, MemoryStreamNormalisesLineEnds) {
  // The explicit length of 7 brings the NUL into the string. A CR LF pair, a lone CR and the NUL
  // each come out as one 10.
  EXPECT_EQ(readAll(std::string("a\r\nb\rc\0", 7)),
            (std::vector<int>{'a', 10, 'b', 10, 'c', 10, -1}));
  EXPECT_EQ(readAll("\xB0\xFF"), (std::vector<int>{176, 255, -1}));
  // The five bytes group as LF, CR, CR LF, LF, which makes four line ends.
  EXPECT_EQ(readAll("\n\r\r\n\n"), (std::vector<int>{10, 10, 10, 10, -1}));
  EXPECT_EQ(readAll(""), (std::vector<int>{-1}));
}

TEST(InputStreams, CompactIntegersReadBackExactly) {
  std::vector<int32_t> values = {0, 1, -1, 5, 31, -31, 32, -32, 100, -100, 2047, -2048, 2048,
                                 131071, -131072, 131072, 8388607, -8388608, 8388608,
                                 536870911, -536870912, 536870912, INT32_MAX, INT32_MIN};
  for (int k = 0; k < 31; ++k) {
    // Stopping at k = 30 keeps p - 1 and -p - 1 within 32 bits. The extreme values are in the list
    // above.
    int32_t p = static_cast<int32_t>(1u << k);
    for (int32_t v : {p - 1, p, -p, -p - 1}) values.push_back(v);
  }
  oOMemoryStream* out = oNewOMemoryStream(0);
  for (int32_t v : values) out->putInt(v);
  out->putChar('}');
  char* text;
  int32_t length;
  out->finish(text, length);

  oIStream* in = oNewIMemoryStream(text, length);
  for (int32_t v : values) EXPECT_EQ(in->getInt(), v);
  EXPECT_EQ(in->getInt(), 0);  // the brace ends the list without being read
  EXPECT_EQ(in->getChar(), '}');
  EXPECT_EQ(in->getChar(), -1);
  in->close();
  // The buffer handed out by finish is released by the test, after the stream over it has been
  // closed.
  _oDisposeMem(text);
}

TEST(InputStreams, MalformedCompactIntegers) {
  struct Case {
    std::string text;
    int16_t error;  // 0: reads without error
    int32_t value;
  } cases[] = {
      {"a", kErrBadData, 0},
      {"", kErrBadData, 0},
      {"\x7F", kErrBadData, 0},
      {"b!", kErrBadData, 0},        // truncated long form
      {"f", kErrBadData, 0},
      {"f?_____", 0, -1},            // 31 x 2^30 + (2^30 - 1): beyond 32 bits, wraps
      {"b\x7F\x7F", 0, 31 * 64 + 31},  // group characters are taken modulo 64
  };
  for (const Case& c : cases) {
    oIStream* s = oNewIMemoryStream(c.text.data(), static_cast<int32_t>(c.text.size()));
    int32_t got = 12345;
    // When getInt raises an error the assignment does not happen and got keeps its marker, so the
    // value is compared just for the rows that succeed. An empty stream is an error here, whereas
    // a closing brace reads as 0.
    int16_t code = oCatchError([&] { got = s->getInt(); });
    EXPECT_EQ(code, c.error) << c.text;
    if (c.error == 0) {
      EXPECT_EQ(got, c.value) << c.text;
    }
    s->close();
  }
}

TEST(InputStreams, GetLine) {
  struct Case {
    std::string text;
    // The size counts the terminator: with 5, four characters are stored and 'e' is left for the
    // next read. A line end is consumed but not stored, and a size of 1 leaves room for the
    // terminator alone.
    int32_t size;
    int32_t result;
    std::string line;
    int next;  // the character read after the line
  } cases[] = {
      {"abcdefg", 5, 4, "abcd", 'e'},
      {"ab", 5, 2, "ab", -1},
      {"ab\ncd", 10, 2, "ab", 'c'},
      {"ab\r\ncd", 10, 2, "ab", 'c'},
      {"abc", 1, 0, "", 'a'},
  };
  for (const Case& c : cases) {
    oIStream* s = oNewIMemoryStream(c.text.data(), static_cast<int32_t>(c.text.size()));
    char buffer[16];
    // Filling the buffer first means that the terminator found below was written by getLine.
    memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(s->getLine(buffer, c.size, '\n'), c.result) << c.text;
    EXPECT_STREQ(buffer, c.line.c_str()) << c.text;
    EXPECT_EQ(s->getChar(), c.next) << c.text;
    s->close();
  }
  // A size of 0 or less stores nothing at all.
  for (int32_t size : {0, -3}) {
    oIStream* s = oNewIMemoryStream("abc", 3);
    char sentinel = '#';
    EXPECT_EQ(s->getLine(&sentinel, size, '\n'), 0);
    EXPECT_EQ(sentinel, '#');
    s->close();
  }
}

TEST(InputStreams, HexForms) {
  auto read16 = [](const char* text) {
    oIStream* s = oNewIMemoryStream(text, static_cast<int32_t>(strlen(text)));
    // Starting from 0xFFFF shows that invalid digits really store 0 and do not just leave the
    // variable alone.
    uint16_t v = 0xFFFF;
    s->getHexUINT16(v);
    s->close();
    return v;
  };
  // Digit pairs are bytes with the lowest first: 34 then 12 gives 0x1234.
  EXPECT_EQ(read16("3412"), 0x1234);
  EXPECT_EQ(read16("zz"), 0);
  EXPECT_EQ(read16("aBcD"), 0xCDAB);

  // The three literals join into one text, read in turn as 8, 16 and 6 digits.
  const char text[] = "78563412" "04030201D0C0B0A0" "41427a";
  oIStream* s = oNewIMemoryStream(text, static_cast<int32_t>(strlen(text)));
  uint32_t v32, first, second;
  s->getHexUINT32(v32);
  EXPECT_EQ(v32, 0x12345678u);
  // The 64-bit value arrives as two 32-bit words in text order, each with its lowest byte first.
  s->getHexUINT64(first, second);
  EXPECT_EQ(first, 0x01020304u);
  EXPECT_EQ(second, 0xA0B0C0D0u);
  uint8_t bytes[3];
  // Here the bytes keep the order of the text, with no reversal.
  s->getHexText(bytes, 3);
  EXPECT_EQ(bytes[0], 0x41);
  EXPECT_EQ(bytes[1], 0x42);
  EXPECT_EQ(bytes[2], 0x7A);
  s->close();
}

TEST(InputStreams, SkipToCharAndGetText) {
  const char text[] = "ab;cd";
  oIStream* s = oNewIMemoryStream(text, 5);
  // The semicolon itself is consumed, so the next read starts at "cd".
  s->skipToChar(';');
  char buffer[8] = {};
  int32_t got = -1;
  s->getText(buffer, 0, got);
  EXPECT_EQ(got, 0);
  s->getText(buffer, -2, got);
  EXPECT_EQ(got, 0);
  // Asking for more than is left is no error: the return value and got both report the 2 bytes
  // copied.
  EXPECT_EQ(s->getText(buffer, 8, got), 2);
  EXPECT_EQ(got, 2);
  EXPECT_STREQ(buffer, "cd");
  s->close();

  s = oNewIMemoryStream(text, 5);
  EXPECT_EQ(oCatchError([&] { s->skipToChar('!'); }), kErrBadData);
  s->close();
}

TEST(InputStreams, PushBackNeverWritesIntoTheData) {
  static const char kReadOnly[] = "xyz";  // in read-only memory: a write would crash
  oIStream* s = oNewIMemoryStream(kReadOnly, 3);
  EXPECT_EQ(s->getChar(), 'x');
  EXPECT_EQ(s->getChar(), 'y');
  EXPECT_EQ(s->tell(), 2);
  s->unGetChar('p');
  s->unGetChar('q');
  // Each pushed-back character lowers the position by one, from 2 to 0, even though 'p' and 'q'
  // are not the bytes stored there.
  EXPECT_EQ(s->tell(), 0);
  EXPECT_EQ(s->getChar(), 'q');
  EXPECT_EQ(s->getChar(), 'p');
  EXPECT_EQ(s->getChar(), 'z');
  EXPECT_EQ(s->getChar(), -1);
  s->unGetChar('e');  // at the end of the data too
  EXPECT_EQ(s->getChar(), 'e');
  EXPECT_STREQ(kReadOnly, "xyz");
  s->close();
}

TEST(InputStreams, GetBinaryCopiesWhatIsLeft) {
  const char text[] = "ab\r\ncd";
  oIStream* s = oNewIMemoryStream(text, 6);
  EXPECT_EQ(s->getChar(), 'a');
  s->unGetChar('A');
  char buffer[16] = {};
  int32_t got = -1;
  s->getBinary(buffer, 16, got);
  // The pushed-back 'A' comes first, followed by the five remaining bytes. Line ends are copied
  // unchanged, unlike in getChar.
  EXPECT_EQ(got, 6);
  EXPECT_EQ(std::string(buffer, 6), "Ab\r\ncd");
  s->getBinary(buffer, 4, got);
  EXPECT_EQ(got, 0);
  // Seeking works after the end was reached. Offset 2 is the CR, and reading one line end from
  // there consumes both bytes, so the position becomes 4.
  s->seek(2);
  EXPECT_EQ(s->getChar(), '\n');
  EXPECT_EQ(s->tell(), 4);
  s->close();
}
