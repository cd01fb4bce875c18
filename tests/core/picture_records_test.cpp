// Embedded-picture records: base-85 and text records, the order of a picture's records, and
// readers given bad text.
#include "core/picture_records.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "core/errors.h"

// The largest single request made of operator new while watching is on: a reader that believes
// a size field allocates it at once.
namespace {
bool watchingRequests = false;
size_t largestRequest = 0;
}  // namespace

void* operator new(size_t size) {
  if (watchingRequests && size > largestRequest) largestRequest = size;
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }

// The graphics layer's picture object, as the test doubles below make it.
struct mUFO {
  std::string from;  // "native", "png" or "pixels"
  std::string bytes;
  int32_t width = 0, height = 0, sixteenPoints = 0;
  std::string movie;
};

namespace {
const std::string kSep = "|\n|";

class StringStream : public oOStream {
 public:
  std::string text;
  void putText(const char* t, int32_t length) override {
    text.append(t, static_cast<size_t>(length));
    addToCount(length);
  }
};

std::string binaryRecord(char letter, const std::string& bytes, bool bigEndian = true) {
  StringStream s;
  oWriteUFOBinary(&s, kSep, letter, reinterpret_cast<const uint8_t*>(bytes.data()),
                  static_cast<int32_t>(bytes.size()), bigEndian);
  return s.text;
}

std::string textRecord(char letter, const std::string& text) {
  StringStream s;
  oWriteUFOTextual(&s, kSep, letter, text.data(), static_cast<int32_t>(text.size()));
  return s.text;
}

std::string compact(std::initializer_list<int32_t> values) {
  StringStream s;
  for (int32_t v : values) s.putInt(v);
  return s.text;
}

// Pictures made and disposed by the doubles, so a test sees whatever leaks.
struct Doubles : public ::testing::Test {
  int32_t live = 0;
  int32_t pngDecodes = 0;
  bool pngFails = false;

  mUFO* make(const std::string& from, const uint8_t* data, int32_t length) {
    ++live;
    auto* p = new mUFO;
    p->from = from;
    p->bytes.assign(reinterpret_cast<const char*>(data), static_cast<size_t>(length));
    return p;
  }

  void SetUp() override {
    oPictureServices& s = oPictures();
    s.pictHandle = [this](mUFO** place, const uint8_t* data, int32_t length) {
      if (!*place) *place = make("native", data, length);
    };
    s.movieHandle = [](mUFO** place, const uint8_t* data, int32_t length) {
      (*place)->movie.assign(reinterpret_cast<const char*>(data), static_cast<size_t>(length));
    };
    // Pixels gathered as they come; the picture is made only at the end.
    struct Rows : oPixels16Sink {
      Doubles* doubles;
      int32_t width, height;
      std::string bytes;
      Rows(Doubles* d, int32_t w, int32_t h) : doubles(d), width(w), height(h) {}
      void pixels(const uint8_t* data, int32_t count) override {
        bytes.append(reinterpret_cast<const char*>(data), static_cast<size_t>(count) * 2);
      }
      mUFO* finish() override {
        mUFO* p = doubles->make("pixels", reinterpret_cast<const uint8_t*>(bytes.data()),
                                static_cast<int32_t>(bytes.size()));
        p->width = width;
        p->height = height;
        return p;
      }
    };
    s.fromPixels16 = [this](int32_t w, int32_t h, int32_t) -> std::unique_ptr<oPixels16Sink> {
      return std::make_unique<Rows>(this, w, h);
    };
    s.fromPNG = [this](const uint8_t* png, int32_t length, int32_t w, int32_t h, int32_t sixteen,
                       int32_t) {
      ++pngDecodes;
      mUFO* p = make("png", png, length);
      p->width = w;
      p->height = h;
      p->sixteenPoints = sixteen;
      return p;
    };
    s.dispose = [this](mUFO* p) {
      --live;
      delete p;
    };
    s.getInfo = [](mUFO* p) {
      oUFOInfo info;
      info.width = p->width;
      info.height = p->height;
      return info;
    };
    s.writeComponents = [](oOStream* stream, const std::string& sep, mUFO* p) {
      oWriteUFOBinary(stream, sep, 'p', reinterpret_cast<const uint8_t*>(p->bytes.data()),
                      static_cast<int32_t>(p->bytes.size()), true);
    };
    s.encodePNG = [this](mUFO*, int32_t, int32_t) -> std::string {
      if (pngFails) oError(-108);
      return "\x89PNG-data";
    };
  }
  void TearDown() override {
    oResetPictureServices();
    oufoWriteNative = oufoWritePNG = true;
  }

  // Reads text; returns the error code (0 when a picture came back, which *out then owns).
  int16_t read(const std::string& text, mUFO** out) {
    *out = nullptr;
    oIMemoryStream stream(text.data(), static_cast<int32_t>(text.size()));
    return oCatchError([&] { *out = oReadUFO(&stream); });
  }
  void dispose(mUFO* p) { oPictures().dispose(p); }
};
}  // namespace

TEST(PictureRecords, Base85Words) {
  EXPECT_EQ(binaryRecord('3', std::string(4, '\0')), kSep + "3%$" + kSep + "!!!!!");
  EXPECT_EQ(binaryRecord('3', "\xFF\xFF\xFF\xFF"), kSep + "3%$" + kSep + "s8W-!");
  // Stored words are read low byte first; big-endian ones high byte first.
  EXPECT_EQ(binaryRecord('2', std::string("\x01\0\0\0", 4), false).substr(9), "!!!!\"");
  EXPECT_EQ(binaryRecord('3', std::string("\0\0\0\x01", 4)).substr(9), "!!!!\"");
}

TEST(PictureRecords, LinesOfSixtyCharacters) {
  // 5 bytes: 2 words, 10 digits, A = 10, B = 5.
  std::string five = binaryRecord('p', "abcde");
  EXPECT_EQ(five.substr(0, 6), kSep + "p" + compact({10, 5}));
  EXPECT_EQ(five.size(), 3u + 3 + 3 + 10);

  std::string thirteen = binaryRecord('p', std::string(52, 'z'));
  std::string data = thirteen.substr(thirteen.find(kSep, 1) + kSep.size());
  ASSERT_EQ(data.size(), 60u + 3 + 5);
  EXPECT_EQ(data.substr(60, 3), kSep);
  EXPECT_EQ(data.find('|'), 60u);

  const std::string a60(60, 'a');
  EXPECT_EQ(textRecord('1', a60), kSep + "1" + compact({60, 60}) + kSep + a60);
  EXPECT_EQ(textRecord('1', a60 + "b"), kSep + "1" + compact({61, 61}) + kSep + a60 + kSep + "b");
}

TEST_F(Doubles, NativeRecordComesFirstAndWinsOverThePNG) {
  mUFO source;
  source.bytes = "NATIVE";
  source.width = 30;
  source.height = 20;
  StringStream out;
  oWriteUFO(&out, "\n", &source);
  size_t p = out.text.find(kSep + "p"), one = out.text.find(kSep + "1"),
         three = out.text.find(kSep + "3");
  EXPECT_EQ(p, 0u);
  EXPECT_LT(p, one);
  EXPECT_LT(one, three);
  EXPECT_EQ(out.text.substr(out.text.size() - 4), kSep + "9");

  mUFO* picture;
  ASSERT_EQ(read(out.text, &picture), 0);
  EXPECT_EQ(picture->from, "native");
  EXPECT_EQ(picture->bytes, "NATIVE");
  EXPECT_EQ(pngDecodes, 0);
  dispose(picture);

  // Without the native record, the size and the PNG make the picture at the print resolution.
  oufoWriteNative = false;
  out.text.clear();
  oWriteUFO(&out, "\r", &source);
  ASSERT_EQ(read(out.text, &picture), 0);
  EXPECT_EQ(picture->from, "png");
  EXPECT_EQ(picture->bytes, "\x89PNG-data");
  EXPECT_EQ(picture->width, 30);
  EXPECT_EQ(picture->height, 20);
  EXPECT_EQ(picture->sixteenPoints, (96 * 2 + 4) / 9);
  dispose(picture);
  EXPECT_EQ(live, 0);
}

TEST_F(Doubles, AFailingPNGStepOnlyLeavesOutItsRecord) {
  mUFO source;
  source.width = 3;
  source.height = 4;
  oufoWriteNative = false;
  pngFails = true;
  StringStream out;
  oWriteUFO(&out, "\n", &source);
  // The third number is the descent (the double's pictures have none, 0).
  EXPECT_EQ(out.text, textRecord('1', compact({3, 4, 0, -1, -1})) + kSep + "9");
}

TEST_F(Doubles, RecordsReadBack) {
  // Handlers receive B bytes, not the padded words.
  mUFO* picture;
  ASSERT_EQ(read(binaryRecord('p', "abcde") + binaryRecord('q', "MOVIE") + kSep + "9", &picture), 0);
  EXPECT_EQ(picture->bytes, "abcde");
  EXPECT_EQ(picture->movie, "MOVIE");
  dispose(picture);

  // An unknown letter is skipped by its character count, separators not counted.
  std::string unknown = kSep + "x" + compact({7, 0}) + kSep + "abc" + kSep + "defg";
  ASSERT_EQ(read(unknown + binaryRecord('p', "ok") + kSep + "9", &picture), 0);
  EXPECT_EQ(picture->bytes, "ok");
  dispose(picture);

  // Raw 16-bit pixels, as stored, whatever the rows' places in the record's 4-byte words;
  // bytes past the pixels are dropped. The long record spans several of the reader's blocks
  // and pieces, with a line break every few words.
  std::string many;
  for (int32_t i = 0; i < 150 * 101 * 2; ++i) many += static_cast<char>((i * 131 + i / 256) & 0xFF);
  const struct {
    int32_t width, height;
    std::string record, pixels;
  } sixteen[] = {
      {2, 2, "\x01\x02\x03\x04\x05\x06\x07\x08", "\x01\x02\x03\x04\x05\x06\x07\x08"},
      {3, 2, "abcdefghijklm", "abcdefghijkl"},
      {1, 3, "uvwxyz", "uvwxyz"},
      {150, 101, many + "past", many},
  };
  for (const auto& c : sixteen) {
    ASSERT_EQ(read(textRecord('1', compact({c.width, c.height, -1, -1, -1})) +
                       binaryRecord('2', c.record, false) + kSep + "9",
                   &picture),
              0);
    EXPECT_EQ(picture->from, "pixels");
    EXPECT_EQ(picture->bytes, c.pixels) << c.width << " x " << c.height;
    dispose(picture);
  }
  // A native picture wins over the pixels that follow it.
  ASSERT_EQ(read(binaryRecord('p', "ok") + textRecord('1', compact({2, 2, -1, -1, -1})) +
                     binaryRecord('2', "12345678", false) + kSep + "9",
                 &picture),
            0);
  EXPECT_EQ(picture->from, "native");
  dispose(picture);
  EXPECT_EQ(live, 0);
}

TEST_F(Doubles, BadRecordsRaise13136AndLeakNothing) {
  const std::string size = textRecord('1', compact({2, 2, -1, -1, -1}));
  const std::string native = binaryRecord('p', "built");
  struct Case {
    const char* what;
    std::string text;
  } cases[] = {
      {"only a separator and the end", kSep + "9"},
      {"empty text", ""},
      {"movie before any picture", binaryRecord('q', "MOVIE") + native + kSep + "9"},
      {"B of -1", kSep + "p" + compact({0, -1}) + kSep + "9"},
      {"B above 256 MiB", kSep + "p" + compact({5 * (64 * 1024 * 1024 + 1), 256 * 1024 * 1024 + 1}) + kSep},
      {"binary A not 5 words", kSep + "p" + compact({5, 5}) + kSep + "!!!!!!!!!!" + kSep + "9"},
      {"text A not B", kSep + "1" + compact({3, 4}) + kSep + "abcd" + kSep + "9"},
      {"pixels need more bytes", size + binaryRecord('2', "1234567", false) + kSep + "9"},
      {"pixels before any size", binaryRecord('2', "12345678", false) + kSep + "9"},
      {"zero width", textRecord('1', compact({0, 2, -1, -1, -1})) + kSep + "9"},
      {"truncated data", native.substr(0, native.size() - 3)},
      {"digit out of range", kSep + "p" + compact({5, 4}) + kSep + "!!v!!" + kSep + "9"},
      {"word above 32 bits", kSep + "p" + compact({5, 4}) + kSep + "uuuuu" + kSep + "9"},
      {"bad picture after a good one", native + kSep + "p" + compact({0, -1}) + kSep + "9"},
  };
  for (const Case& c : cases) {
    mUFO* picture;
    EXPECT_EQ(read(c.text, &picture), kErrBadData) << c.what;
    EXPECT_EQ(picture, nullptr) << c.what;
    EXPECT_EQ(live, 0) << c.what;
  }
}

TEST_F(Doubles, ASizeClaimAllocatesNothingBeforeItsBytesArrive) {
  // 200 MB announced, five characters present: the record fails at its end without asking for
  // the announced buffer.
  const int32_t claim = 200 * 1000 * 1000;
  const struct {
    const char* what;
    std::string text;
  } cases[] = {
      {"binary", kSep + "p" + compact({5 * (claim / 4), claim}) + kSep + "!!!!!"},
      {"text", kSep + "1" + compact({claim, claim}) + kSep + "abcde"},
      {"16-bit row", textRecord('1', compact({claim / 2, 1, -1, -1, -1})) + kSep + "2" +
                         compact({5 * (claim / 4), claim}) + kSep + "!!!!!"},
  };
  for (const auto& c : cases) {
    mUFO* picture;
    largestRequest = 0;
    watchingRequests = true;
    const int16_t code = read(c.text, &picture);
    watchingRequests = false;
    EXPECT_EQ(code, kErrBadData) << c.what;
    EXPECT_LT(largestRequest, size_t{1} << 20) << c.what;
  }
}
