// The PNG codec: encoded pictures decoded by an independent decoder, the text chunk, the strict
// and the self-describing readers, and bad input.
#include "output/png_codec.h"

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core/effects.h"
#include "core/errors.h"
#include "core/memory.h"
#include "picture_support.h"

namespace {

// Holds its own copy of an encoded file, so the block the encoder returned can be disposed of
// before the checks begin.
struct Png {
  std::vector<uint8_t> bytes;
};

// rowBytes may exceed 4 * w; the encoder gets the real row stride and the tests use this to pass
// rows with slack. An error raised by the encoder goes straight through to the caller, which is
// how a test can wrap this in Raised.
Png Encode(const std::vector<uint8_t>& pixels, int32_t w, int32_t h, int32_t rowBytes,
           const std::string& text, bool alpha) {
  uint8_t* out = nullptr;
  uint32_t length = 0;
  opngEncode(&out, &length, pixels.data(), w, h, rowBytes, text, alpha);
  Png png{std::vector<uint8_t>(out, out + length)};
  // The encoder's block goes back through the program's own allocator, unlike the pixels from
  // opngDecode, which the tests free with delete[]. The two must not be exchanged.
  _oDisposeMem(out);
  return png;
}

// The noise depends on the seed alone, so a failing case fails the same way on the next run. The
// slack bytes at the ends of rows are random too, so an encoder that read them as pixels would
// show it.
std::vector<uint8_t> RandomPixels(int32_t h, int32_t rowBytes, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> p(static_cast<size_t>(rowBytes) * h);
  for (uint8_t& b : p) b = static_cast<uint8_t>(rng());
  return p;
}

struct Chunk {
  std::string type;
  std::vector<uint8_t> data;
};

// PNG stores its numbers with the high byte first. Each byte is widened before the shift, so a
// first byte of 0x80 or more does not run into the sign bit of an int. The bytes 0, 1, 0x86, 0xA0
// give 65536 + 34464 = 100000.
uint32_t Be32(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

// Splits a complete PNG into its chunks. The length in each chunk is taken as it stands, so the
// input must be a whole, well-formed file.
std::vector<Chunk> Chunks(const std::vector<uint8_t>& png) {
  std::vector<Chunk> out;
  // The walk starts behind the 8-byte signature. Twelve bytes are the least a chunk takes: length,
  // type and CRC at four bytes each, with no data, as in IEND.
  for (size_t at = 8; at + 12 <= png.size();) {
    const uint32_t n = Be32(&png[at]);
    out.push_back({std::string(png.begin() + at + 4, png.begin() + at + 8),
                   std::vector<uint8_t>(png.begin() + at + 8, png.begin() + at + 8 + n)});
    at += 12 + n;
  }
  return out;
}

// A chunk with its length and CRC, to splice into a file.
std::vector<uint8_t> MakeChunk(const std::string& type, const std::vector<uint8_t>& data) {
  std::vector<uint8_t> c;
  c.reserve(12 + data.size());
  auto put32 = [&c](uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) c.push_back(static_cast<uint8_t>(v >> shift));
  };
  put32(static_cast<uint32_t>(data.size()));
  for (char ch : type) c.push_back(static_cast<uint8_t>(ch));
  c.insert(c.end(), data.begin(), data.end());
  // The CRC covers the type and the data but not the length, so it starts four bytes in. It has to
  // be right, or a decoder would refuse the chunk for its CRC and the test would prove something
  // else.
  put32(static_cast<uint32_t>(crc32(0, c.data() + 4, static_cast<uInt>(type.size() + data.size()))));
  return c;
}

// The code a call raises (0 for none) and the error's text.
template <class F>
int16_t Raised(F&& f, std::string* text = nullptr) {
  // Done before the call, so that the text read afterwards belongs to this call and not to an
  // earlier failure.
  oErrorAuxString(nullptr);
  const int16_t code = oCatchError(f);
  if (text) *text = oErrorAuxText;
  return code;
}


// An Adam7-interlaced PNG of the pixels (rows of 4 * w bytes, RGBA), written by libpng itself.
std::vector<uint8_t> InterlacedRgba(const std::vector<uint8_t>& pixels, int32_t w, int32_t h) {
  std::vector<uint8_t> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // The callback has to be a plain function pointer and so can capture nothing; the output vector
  // reaches it as libpng's I/O pointer instead.
  png_set_write_fn(png, &out, [](png_structp p, png_bytep data, size_t n) {
    auto* o = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(p));
    o->insert(o->end(), data, data + n);
  }, nullptr);
  png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), 8,
               PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_ADAM7, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  // Interlaced writing goes over the picture several times, so libpng needs a pointer to every row
  // at once rather than one row after another.
  std::vector<png_bytep> rows(static_cast<size_t>(h));
  for (int32_t y = 0; y < h; ++y) rows[static_cast<size_t>(y)] = const_cast<png_bytep>(&pixels[static_cast<size_t>(y) * 4 * w]);
  // Runs all seven Adam7 passes by itself.
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

// Rows as the row-by-row decoder hands them on, with the size it was told first.
struct RowsSeen {
  // The size stays -1 until the sink's start is called, so a decoder that never announced the
  // picture cannot pass for one that did.
  int32_t width = -1, height = -1;
  bool alpha = false;
  // Row numbers in the order they arrived; a row left out, repeated or out of turn shows up here
  // even when the pixels come out right.
  std::vector<int32_t> order;
  std::vector<uint8_t> pixels;
};

int16_t DecodeRows(const std::vector<uint8_t>& png, size_t bandBytes, RowsSeen* seen,
                   std::string* text, int32_t failAtRow = -1) {
  opngRowSink sink;
  // Start must come before the first row: it sizes the pixel buffer, and the row callback below
  // copies into that buffer using the width stored here.
  sink.start = [&](int32_t w, int32_t h, bool alpha) {
    seen->width = w;
    seen->height = h;
    seen->alpha = alpha;
    seen->pixels.assign(static_cast<size_t>(w) * h * 4, 0);
  };
  sink.row = [&](int32_t y, const uint8_t* row) {
    // Raised before the row is recorded, so failing at row 11 leaves exactly rows 0 to 10 in the
    // order list. The default of -1 matches no row.
    if (y == failAtRow) oError(kErrMemFull);
    seen->order.push_back(y);
    std::memcpy(&seen->pixels[static_cast<size_t>(y) * 4 * seen->width], row, static_cast<size_t>(4 * seen->width));
  };
  return Raised([&] { opngDecodeRows(png.data(), static_cast<int32_t>(png.size()), sink, text, nullptr, bandBytes); });
}

class PngCodec : public ::testing::Test {
 protected:
  void SetUp() override {
    mInitMemory();
    // The effects are global and one test installs a breath callback that refers to its own
    // locals. They are reset here and again in TearDown, so a test that stops early does not hand
    // its callback to the next one.
    oResetEffects();
    // Each test gets a folder under its own name, so files with the same name in two tests do not
    // meet.
    dir_ = ScratchFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
  }
  void TearDown() override { oResetEffects(); }
  std::string dir_;
};

// Reads the encoder's output with PIL rather than the codec's own decoder, since a mistake made
// the same way in both directions would cancel out in a round trip.
TEST_F(PngCodec, EncodedPicturesDecodeToTheirPixelsElsewhere) {
  struct Case {
    int32_t w, h;
    bool alpha;
  };
  // 64 x 64 noise compresses to far more than the first 1024-byte block.
  const Case cases[] = {{1, 1, false}, {3, 2, false}, {257, 3, false}, {64, 64, false},
                        {1, 1, true},  {3, 2, true},  {257, 3, true},  {64, 64, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + (c.alpha ? " alpha" : ""));
    const int32_t rowBytes = 4 * c.w + 8;  // rows with slack, as pixmaps have
    const std::vector<uint8_t> pixels = RandomPixels(c.h, rowBytes, c.w * 31 + c.h);
    const Png png = Encode(pixels, c.w, c.h, rowBytes, "", c.alpha);
    if (c.w == 64) {
      EXPECT_GT(png.bytes.size(), 1024u);
    }
    // The block holds the whole file: its chunks end exactly at its end, with IEND.
    size_t at = 8;
    std::string last;
    // Steps from chunk to chunk by the stored lengths. A block reported too long would leave the
    // position short of the size, or the last chunk would be something other than IEND.
    while (at + 12 <= png.bytes.size()) {
      last = std::string(png.bytes.begin() + at + 4, png.bytes.begin() + at + 8);
      at += 12 + Be32(&png.bytes[at]);
    }
    EXPECT_EQ(at, png.bytes.size());
    EXPECT_EQ(last, "IEND");
    const std::string path = dir_ + "/p.png";
    WriteFileBytes(path, png.bytes.data(), png.bytes.size());
    const std::vector<DecodedFrame> frames = DecodeWithPil(path);
    ASSERT_EQ(frames.size(), 1u);
    ASSERT_EQ(frames[0].width, c.w);
    ASSERT_EQ(frames[0].height, c.h);
    const int32_t channels = c.alpha ? 4 : 3;
    ASSERT_EQ(frames[0].mode, c.alpha ? "RGBA" : "RGB");
    // The source steps by rowBytes, slack included, while PIL's rows are packed. With alpha the
    // four bytes are taken in order; without it the first byte of each pixel is skipped. For x =
    // 1, y = 0, k = 0 that is pixels[4] with alpha and pixels[5] without.
    for (int32_t y = 0; y < c.h; ++y)
      for (int32_t x = 0; x < c.w; ++x)
        for (int32_t k = 0; k < channels; ++k)
          ASSERT_EQ(frames[0].pixels[(y * c.w + x) * channels + k],
                    pixels[y * rowBytes + 4 * x + (c.alpha ? k : k + 1)])
              << "pixel " << x << "," << y;
  }
}

// Pins down the bytes of the text chunk: an empty text still gets a plain tEXt chunk holding the
// keyword alone, and the longer one is stored compressed as zTXt.
TEST_F(PngCodec, TheTextChunk) {
  const std::vector<uint8_t> pixels(4 * 2 * 2, 128);
  std::vector<Chunk> chunks = Chunks(Encode(pixels, 2, 2, 8, "", false).bytes);
  ASSERT_GE(chunks.size(), 4u);
  EXPECT_EQ(chunks[0].type, "IHDR");
  EXPECT_EQ(chunks[1].type, "tEXt");
  // Twelve letters and the zero that ends the keyword make 13 bytes. The length is given outright
  // because the literal would otherwise stop at that zero.
  EXPECT_EQ(std::string(chunks[1].data.begin(), chunks[1].data.end()), std::string("ExprEncoding\0", 13));

  const std::string text = "]|Expr|[ x^2+1 ]|[ and more text to compress";
  chunks = Chunks(Encode(pixels, 2, 2, 8, text, false).bytes);
  ASSERT_EQ(chunks[1].type, "zTXt");
  // In a zTXt chunk the keyword and its zero fill bytes 0 to 12, the compression method is byte
  // 13, and the zlib stream starts at byte 14.
  const std::vector<uint8_t>& z = chunks[1].data;
  ASSERT_EQ(std::string(z.begin(), z.begin() + 13), std::string("ExprEncoding\0", 13));
  EXPECT_EQ(z[13], 0);  // deflate
  std::vector<uint8_t> inflated(1000);
  // Goes in as the room in the buffer and comes back as the number of bytes inflated.
  uLongf n = inflated.size();
  ASSERT_EQ(uncompress(inflated.data(), &n, z.data() + 14, static_cast<uLong>(z.size() - 14)), Z_OK);
  EXPECT_EQ(std::string(inflated.begin(), inflated.begin() + n), text);

  // A zero byte ends the text; the self-describing reader gives it back.
  const Png cut = Encode(pixels, 2, 2, 8, std::string("abc\0def", 7), false);
  uint8_t* out = nullptr;
  int32_t w = 0, h = 0, rb = 0;
  std::string back;
  opngDecode(&out, &w, &h, &rb, cut.bytes.data(), static_cast<int32_t>(cut.bytes.size()), &back);
  delete[] out;
  EXPECT_EQ(back, "abc");
}

TEST_F(PngCodec, WithoutAlphaTheFirstByteOfEachPixelLeavesNoTrace) {
  std::vector<uint8_t> a = RandomPixels(4, 20, 7), b = a;
  // Inverting the byte changes it whatever its value. With width 5 and 20 bytes a row there is no
  // slack, so every fourth byte is the first of a pixel.
  for (size_t i = 0; i < b.size(); i += 4) b[i] = static_cast<uint8_t>(~b[i]);
  // Whole files are compared, so this also requires the encoder to give the same bytes for the
  // same picture; a time stamp in the file would break it.
  EXPECT_EQ(Encode(a, 5, 4, 20, "t", false).bytes, Encode(b, 5, 4, 20, "t", false).bytes);
  EXPECT_NE(Encode(a, 5, 4, 20, "t", true).bytes, Encode(b, 5, 4, 20, "t", true).bytes);
}

// Foreign pictures made by PIL: grey, palette and 16-bit.
class ForeignPictures : public PngCodec {
 protected:
  void SetUp() override {
    // The base set-up comes first because it makes the folder that the script below is written to.
    PngCodec::SetUp();
    // The palette has 256 entries of three bytes: the six given and 762 zeros make 768. Pixels
    // (1,0) and (2,1) use entry 1 and the rest entry 0, so a reader that ignored the indices would
    // be noticed.
    const std::string script =
        "from PIL import Image\n"
        "d='" + dir_ + "'\n"
        "Image.new('L',(3,2),77).save(d+'/grey.png')\n"
        "p=Image.new('P',(3,2)); p.putpalette([10,20,30, 200,100,50]+[0]*762)\n"
        "p.putpixel((1,0),1); p.putpixel((2,1),1); p.save(d+'/palette.png')\n"
        "Image.new('I;16',(3,2),4000).save(d+'/deep.png')\n";
    WriteFileBytes(dir_ + "/make.py", reinterpret_cast<const uint8_t*>(script.data()), script.size());
    int status = 0;
    RunCommand("/usr/bin/python3 " + dir_ + "/make.py", &status);
    // A fatal failure here keeps the test body from running, so missing pictures are reported as
    // such and not as decoder errors.
    ASSERT_EQ(status, 0);
  }
  std::vector<uint8_t> File(const char* name) { return ReadFileBytes(dir_ + "/" + name); }
};

TEST_F(ForeignPictures, TheStrictReaderTakesOnlyEightBitRgbOfTheExpectedSize) {
  std::vector<uint8_t> buffer(4 * 3 * 2);
  for (const char* name : {"grey.png", "palette.png", "deep.png"}) {
    SCOPED_TRACE(name);
    const std::vector<uint8_t> png = File(name);
    ASSERT_FALSE(png.empty());
    std::string text;
    EXPECT_EQ(Raised([&] { opngDecodeOLD(buffer.data(), 3, 2, 12, png.data(), static_cast<int32_t>(png.size())); }, &text),
              kErrPicture);
    EXPECT_EQ(text, "bit depth or color type unusable");
  }
  const std::vector<uint8_t> pixels = RandomPixels(2, 12, 3);
  const Png rgb = Encode(pixels, 3, 2, 12, "", false);
  // One size is wrong in width alone and the other in height alone, so each dimension has to be
  // checked. The 48-byte buffer holds either one at 16 bytes a row.
  for (auto [w, h] : {std::pair{4, 2}, std::pair{3, 3}}) {
    std::vector<uint8_t> big(4 * 4 * 3);
    std::string text;
    EXPECT_EQ(Raised([&] { opngDecodeOLD(big.data(), w, h, 16, rgb.bytes.data(), static_cast<int32_t>(rgb.bytes.size())); }, &text),
              kErrPicture);
    EXPECT_EQ(text, "height or width don't conform to other clues");
  }
  // Filled with 0xEE so that the zero expected in the first byte of each pixel must have been
  // written by the decoder and not left over from the buffer.
  std::vector<uint8_t> back(12 * 2, 0xEE);
  opngDecodeOLD(back.data(), 3, 2, 12, rgb.bytes.data(), static_cast<int32_t>(rgb.bytes.size()));
  for (size_t i = 0; i < back.size(); ++i) EXPECT_EQ(back[i], i % 4 == 0 ? 0 : pixels[i]) << i;
}

TEST_F(ForeignPictures, TheSelfDescribingReaderConvertsAndFindsTheFirstText) {
  const std::vector<uint8_t> palette = File("palette.png");
  uint8_t* out = nullptr;
  int32_t w = 0, h = 0, rb = 0;
  // Starts with something in it, so the empty result below shows that the reader clears the string
  // when the picture has no text.
  std::string text = "stale";
  opngDecode(&out, &w, &h, &rb, palette.data(), static_cast<int32_t>(palette.size()), &text);
  ASSERT_EQ(w, 3);
  ASSERT_EQ(h, 2);
  EXPECT_EQ(rb, 12);
  EXPECT_EQ(text, "");
  const std::vector<DecodedFrame> pil = DecodeWithPil(dir_ + "/palette.png");
  ASSERT_EQ(pil.size(), 1u);
  // The decoder gives four bytes a pixel with the colour behind the first, PIL gives three. The
  // last comparison, i = 5 and k = 2, is out[23] against byte 17.
  for (int32_t i = 0; i < 6; ++i)
    for (int32_t k = 0; k < 3; ++k) EXPECT_EQ(out[4 * i + 1 + k], pil[0].pixels[3 * i + k]) << i;
  delete[] out;

  // Two text chunks: the first one's text counts.
  Png png = Encode(std::vector<uint8_t>(16, 9), 2, 2, 8, "first", false);
  const std::string key = "ExprEncoding";
  std::vector<uint8_t> data(key.begin(), key.end());
  data.push_back(0);
  for (char ch : std::string("second")) data.push_back(static_cast<uint8_t>(ch));
  const std::vector<uint8_t> extra = MakeChunk("tEXt", data);
  // IEND has no data and takes the last 12 bytes, so this puts the second text chunk just before
  // it, behind the image data.
  png.bytes.insert(png.bytes.end() - 12, extra.begin(), extra.end());
  out = nullptr;
  opngDecode(&out, &w, &h, &rb, png.bytes.data(), static_cast<int32_t>(png.bytes.size()), &text);
  delete[] out;
  EXPECT_EQ(text, "first");
}

TEST_F(PngCodec, BadInputRaises13155AndLeavesTheCodecUsable) {
  const std::vector<uint8_t> pixels = RandomPixels(7, 36, 11);
  const Png png = Encode(pixels, 9, 7, 36, "some text", true);
  std::vector<uint8_t> buffer(36 * 7);
  // Every truncation: the decoder reads nothing past the end (AddressSanitizer watches a copy
  // of exactly that length) and leaks nothing.
  for (size_t n = 0; n < png.bytes.size(); ++n) {
    std::vector<uint8_t> cut(png.bytes.begin(), png.bytes.begin() + n);
    ASSERT_EQ(Raised([&] { opngDecodeOLD(buffer.data(), 9, 7, 36, cut.data(), static_cast<int32_t>(n)); }), kErrPicture) << n;
    uint8_t* out = nullptr;
    int32_t w = 0, h = 0, rb = 0;
    std::string text;
    ASSERT_EQ(Raised([&] { opngDecode(&out, &w, &h, &rb, cut.data(), static_cast<int32_t>(n), &text); }), kErrPicture) << n;
    EXPECT_EQ(out, nullptr);
  }
  // A bad CRC in the image data.
  std::vector<uint8_t> bad = png.bytes;
  bad[bad.size() - 13] ^= 0x55;  // the last byte of the last IDAT's CRC
  std::string text;
  EXPECT_EQ(Raised([&] { opngDecodeOLD(buffer.data(), 9, 7, 36, bad.data(), static_cast<int32_t>(bad.size())); }, &text), kErrPicture);
  EXPECT_FALSE(text.empty());
  // A header announcing 100000 x 100000 pixels is refused before anything is allocated.
  std::vector<uint8_t> huge(png.bytes.begin(), png.bytes.begin() + 8);
  // Width and height are both 0, 1, 0x86, 0xA0, which is 100000; then 8 bits and colour type 2,
  // RGB. MakeChunk gives it a correct CRC, so the CRC is no reason for refusing it.
  const std::vector<uint8_t> ihdr = MakeChunk("IHDR", {0, 1, 0x86, 0xA0, 0, 1, 0x86, 0xA0, 8, 2, 0, 0, 0});
  huge.insert(huge.end(), ihdr.begin(), ihdr.end());
  // The signature takes 8 bytes and the old IHDR 12 + 13 = 25, so the chunks after it start at
  // byte 33.
  huge.insert(huge.end(), png.bytes.begin() + 33, png.bytes.end());
  uint8_t* out = nullptr;
  int32_t w = 0, h = 0, rb = 0;
  EXPECT_EQ(Raised([&] { opngDecode(&out, &w, &h, &rb, huge.data(), static_cast<int32_t>(huge.size()), &text); }), kErrPicture);
  EXPECT_EQ(out, nullptr);
  // After the failures an encode and a decode work.
  const Png again = Encode(pixels, 9, 7, 36, "", true);
  std::vector<uint8_t> back(36 * 7);
  opngDecodeOLD(back.data(), 9, 7, 36, again.bytes.data(), static_cast<int32_t>(again.bytes.size()));
  for (int32_t y = 0; y < 7; ++y)
    for (int32_t i = 0; i < 36; ++i) EXPECT_EQ(back[y * 36 + i], pixels[y * 36 + i]);
}

TEST_F(PngCodec, ACancelBetweenRowsUnwindsThroughTheLibrary) {
  const std::vector<uint8_t> pixels = RandomPixels(30, 80, 5);
  // Encoded before the callback is installed, since the encoder calls it too.
  const Png png = Encode(pixels, 20, 30, 80, "", false);
  int32_t breaths = 0;
  oEffects().breath = [&] {
    // Raises on the tenth call alone. The picture has 30 rows, so the tenth breath falls while
    // there is still work to do.
    if (++breaths == 10) oError(kErrCancel);
  };
  uint8_t* out = nullptr;
  uint32_t length = 0;
  EXPECT_EQ(Raised([&] { opngEncode(&out, &length, pixels.data(), 20, 30, 80, "", false); }), kErrCancel);
  EXPECT_EQ(out, nullptr);
  // Without this the count would already be past 10 and the decoder would run through uncancelled.
  breaths = 0;
  std::vector<uint8_t> back(80 * 30);
  EXPECT_EQ(Raised([&] { opngDecodeOLD(back.data(), 20, 30, 80, png.bytes.data(), static_cast<int32_t>(png.bytes.size())); }), kErrCancel);
  oEffects().breath = nullptr;
  EXPECT_EQ(Raised([&] { opngDecodeOLD(back.data(), 20, 30, 80, png.bytes.data(), static_cast<int32_t>(png.bytes.size())); }), 0);
}

TEST_F(PngCodec, AMemoryShortageInsideTheLibraryIsRaisedAfterTheCleanUp) {
  const std::vector<uint8_t> pixels = RandomPixels(30, 120, 13);
  const Png png = Encode(pixels, 30, 30, 120, "", false);
  std::vector<uint8_t> back(120 * 30);
  const int64_t budget = mMemoryBudget();
  for (int32_t direction = 0; direction < 2; ++direction) {
    // The next allocation measures and finds memory exhausted.
    mSetMemoryBudget(mAllocatedBytes() + 50000);
    memcounter = 1 << 20;
    uint8_t* out = nullptr;
    uint32_t length = 0;
    const int16_t code = Raised([&] {
      if (direction == 0)
        opngEncode(&out, &length, pixels.data(), 30, 30, 120, "", false);
      else
        opngDecodeOLD(back.data(), 30, 30, 120, png.bytes.data(), static_cast<int32_t>(png.bytes.size()));
    });
    // Put back before the checks, so that neither they nor the next round run under the small
    // budget.
    mSetMemoryBudget(budget);
    EXPECT_EQ(code, kErrMemFull) << direction;
    EXPECT_EQ(out, nullptr);
  }
  EXPECT_EQ(Raised([&] { Encode(pixels, 30, 30, 120, "", false); }), 0);
}

// The row-by-row decoder hands on the same rows as the whole-picture decoder, each once and in
// order: plain and interlaced pictures, the latter in bands of one row, of a few rows, and of
// more rows than the picture has. A cut picture and a sink that raises end it with their code.
TEST_F(PngCodec, RowByRowDecodingGivesTheWholeDecodersRows) {
  // Neither side is a multiple of 8, so the Adam7 pattern is cut off at the right and bottom
  // edges.
  const int32_t w = 37, h = 29;
  const std::vector<uint8_t> pixels = RandomPixels(h, 4 * w, 23);
  struct Case {
    const char* name;
    std::vector<uint8_t> png;
    // The room given to the decoder for a band. A row takes 4 * 37 = 148 bytes: 1 is less than a
    // row and still has to work, and 5 * 148 + 3 = 743 holds five rows with a remainder that must
    // not become a sixth.
    size_t bandBytes;
  };
  const std::vector<Case> cases = {
      {"plain RGB", Encode(pixels, w, h, 4 * w, "rows", false).bytes, kPngBandBytes},
      {"plain RGBA", Encode(pixels, w, h, 4 * w, "rows", true).bytes, 1},
      {"interlaced, one row a band", InterlacedRgba(pixels, w, h), 1},
      {"interlaced, 5 rows a band", InterlacedRgba(pixels, w, h), 5 * 4 * w + 3},
      {"interlaced, one band", InterlacedRgba(pixels, w, h), kPngBandBytes},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    uint8_t* whole = nullptr;
    int32_t ww = 0, wh = 0, rb = 0;
    std::string wholeText, rowsText;
    bool alpha = false;
    opngDecode(&whole, &ww, &wh, &rb, c.png.data(), static_cast<int32_t>(c.png.size()), &wholeText, &alpha);
    // Takes over the array at once, so it is freed even when one of the ASSERTs below leaves the
    // test.
    std::unique_ptr<uint8_t[]> owned(whole);
    RowsSeen seen;
    ASSERT_EQ(DecodeRows(c.png, c.bandBytes, &seen, &rowsText), 0);
    EXPECT_EQ(seen.width, w);
    EXPECT_EQ(seen.height, h);
    EXPECT_EQ(seen.alpha, alpha);
    EXPECT_EQ(rowsText, wholeText);
    ASSERT_EQ(seen.order.size(), static_cast<size_t>(h));
    // With exactly h entries, each equal to its position, no row can be missing, doubled or out of
    // order.
    for (int32_t y = 0; y < h; ++y) EXPECT_EQ(seen.order[static_cast<size_t>(y)], y);
    EXPECT_EQ(std::memcmp(seen.pixels.data(), whole, seen.pixels.size()), 0);
    // The decoded pixels are the picture's own (RGBA as encoded; RGB after a zero byte).
    for (size_t i = 0; i < pixels.size(); ++i)
      ASSERT_EQ(seen.pixels[i], alpha || i % 4 != 0 ? pixels[i] : 0) << i;

    RowsSeen failed;
    EXPECT_EQ(DecodeRows(c.png, c.bandBytes, &failed, &rowsText, 11), kErrMemFull);
    EXPECT_EQ(failed.order.size(), 11u);
    // Cut once in the middle and once 13 bytes from the end, which takes away IEND and the last
    // byte of the CRC before it. Rows may have been handed on by then, but the call must still end
    // with the error.
    for (size_t cut : {c.png.size() / 2, c.png.size() - 13}) {
      const std::vector<uint8_t> part(c.png.begin(), c.png.begin() + static_cast<ptrdiff_t>(cut));
      RowsSeen some;
      EXPECT_EQ(DecodeRows(part, c.bandBytes, &some, &rowsText), kErrPicture) << cut;
    }
  }
}

}  // namespace

