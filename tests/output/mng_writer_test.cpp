// The MNG writer: the chunk structure walked with every CRC checked, and the frames read back by
// ImageMagick.
#include "output/mng_writer.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <memory>
#include <string>
#include <vector>

#include "core/memory.h"
#include "picture_support.h"
#include "platform/pixmap.h"

namespace {

// Builds small animations with the MNG writer and checks them twice: byte by byte as a list of
// chunks, and as pictures. MakeFrame paints pixmaps whose colours depend on column, row and frame
// number, so a swapped axis or frame order shows up as a wrong pixel. Walk splits the finished
// bytes into chunks and recomputes each CRC. One test writes to a file and has ImageMagick and PIL
// decode it; the other names no file and reads the animation from the writer's stream.
constexpr int32_t kW = 10, kH = 6;

// A frame pixmap with its own pattern.
std::unique_ptr<oPixMap> MakeFrame(int32_t k) {
  oZone z{0, 0, kW, kH, 0, 0};
  std::unique_ptr<oPixMap> pm(oNewPixMap(&z, 16, kConfPlatform32));
  uint8_t* base = nullptr;
  int32_t rowBytes = 0;
  pm->get24Data(&base, &rowBytes);
  for (int32_t y = 0; y < kH; ++y)
    for (int32_t x = 0; x < kW; ++x) {
      // Rows are stepped by the pixmap's own rowBytes, which need not equal 4 * kW. Byte 0 of each
      // pixel is left as it is.
      uint8_t* p = base + y * rowBytes + 4 * x;
      // The formulas must stay within a byte, as the comparison after decoding does not wrap: at x
      // = 9, k = 2 red is 227, at y = 5 green is 200.
      p[1] = static_cast<uint8_t>(25 * x + k);
      p[2] = static_cast<uint8_t>(40 * y);
      p[3] = static_cast<uint8_t>(80 * k);
    }
  pm->set24Data(base, true);
  return pm;
}

uint32_t Be32(const uint8_t* p) {
  // Each byte is widened before the shift; a plain int would overflow for a top byte of 0x80 or
  // more.
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

struct Chunk {
  std::string type;
  std::vector<uint8_t> data;
  bool crcOk;
};

// The chunks after the signature; a chunk that runs past the end stops the walk.
std::vector<Chunk> Walk(const std::vector<uint8_t>& bytes) {
  std::vector<Chunk> out;
  // 12 bytes are the least a chunk takes: length, type and CRC, with no data. The condition also
  // keeps the subtraction below from wrapping.
  for (size_t at = 8; at + 12 <= bytes.size();) {
    const uint32_t n = Be32(&bytes[at]);
    if (n > bytes.size() - at - 12) break;
    // The CRC covers the type and the data but not the length, hence n + 4 bytes starting 4 in.
    const uint32_t crc = static_cast<uint32_t>(crc32(0, &bytes[at + 4], n + 4));
    out.push_back({std::string(bytes.begin() + at + 4, bytes.begin() + at + 8),
                   std::vector<uint8_t>(bytes.begin() + at + 8, bytes.begin() + at + 8 + n),
                   crc == Be32(&bytes[at + 8 + n])});
    // With 28 data bytes, a chunk at 8 is followed by one at 48.
    at += 12 + n;
  }
  return out;
}

class MngWriter : public ::testing::Test {
 protected:
  void SetUp() override {
    mInitMemory();
    dir_ = ScratchFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
  }
  std::string dir_;
};

TEST_F(MngWriter, ThreeFramesAtTwelveFramesASecond) {
  std::vector<std::unique_ptr<oPixMap>> frames;
  const oFilename name(dir_, "m.mng");
  {
    oMNGManager mng;
    mng.SetSize(kW, kH);
    EXPECT_TRUE(mng.SetFramerate(12));
    // Rates that give no whole number of ticks of at least one are refused and change nothing.
    for (float bad : {0.0f, -1.0f, 0.5f}) EXPECT_FALSE(mng.SetFramerate(bad)) << bad;
    EXPECT_EQ(mng.getFramerate(), 12.0f);
    mng.SetFilename(&name);
    mng.Begin();
    for (int32_t k = 0; k < 3; ++k) {
      frames.push_back(MakeFrame(k));
      mng.AddFrame(frames.back().get());
      mng.AddPause(500);  // no effect
    }
    EXPECT_FALSE(name.exists());  // the file appears complete or not at all
    mng.Finish();
  }
  const std::vector<uint8_t> bytes = ReadFileBytes(dir_ + "/m.mng");
  const uint8_t signature[] = {0x8A, 'M', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  ASSERT_GT(bytes.size(), 8u);
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 8), std::vector<uint8_t>(signature, signature + 8));
  const std::vector<Chunk> chunks = Walk(bytes);
  std::vector<std::string> types;
  for (const Chunk& c : chunks) {
    EXPECT_TRUE(c.crcOk) << c.type;
    // Only runs of IDAT collapse into one entry, since the compressor may split a picture's data;
    // a repeat of another type still shows.
    if (types.empty() || types.back() != c.type || c.type != "IDAT") types.push_back(c.type);
  }
  const std::vector<std::string> expected = {"MHDR", "TERM", "IHDR", "tEXt", "IDAT", "IEND", "IHDR", "tEXt",
                                             "IDAT", "IEND", "IHDR", "tEXt", "IDAT", "IEND", "MEND"};
  EXPECT_EQ(types, expected);
  ASSERT_GE(chunks.size(), 2u);
  ASSERT_EQ(chunks[0].data.size(), 28u);
  EXPECT_EQ(Be32(&chunks[0].data[0]), uint32_t{kW});
  EXPECT_EQ(Be32(&chunks[0].data[4]), uint32_t{kH});
  EXPECT_EQ(Be32(&chunks[0].data[8]), 12u);  // ticks per second
  // The last four bytes are the repeat limit, 0x03E8 = 1000.
  EXPECT_EQ(chunks[1].data, (std::vector<uint8_t>{3, 0, 0, 0, 0, 0, 0, 0, 0x03, 0xE8}));
  // The explicit length 13 keeps the NUL that ends the keyword; the text after it is empty.
  EXPECT_EQ(std::string(chunks[3].data.begin(), chunks[3].data.end()), std::string("ExprEncoding\0", 13));
  // Read back by ImageMagick: three frames equal to the sources.
  int status = 0;
  RunCommand("/usr/bin/convert '" + dir_ + "/m.mng' '" + dir_ + "/frame-%d.png' 2>&1", &status);
  ASSERT_EQ(status, 0);
  for (int32_t k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    const std::vector<DecodedFrame> d = DecodeWithPil(dir_ + "/frame-" + std::to_string(k) + ".png");
    ASSERT_EQ(d.size(), 1u);
    ASSERT_EQ(d[0].width, kW);
    ASSERT_EQ(d[0].height, kH);
    // The converted PNG may carry an alpha channel, which changes the stride between pixels.
    const int32_t channels = d[0].mode == "RGBA" ? 4 : 3;
    for (int32_t y = 0; y < kH; ++y)
      for (int32_t x = 0; x < kW; ++x) {
        const uint8_t* p = &d[0].pixels[channels * (y * kW + x)];
        EXPECT_EQ(p[0], 25 * x + k);
        EXPECT_EQ(p[1], 40 * y);
        EXPECT_EQ(p[2], 80 * k);
      }
  }
  // Together with the loop this proves exactly three frames.
  EXPECT_FALSE(oFilename(dir_, "frame-3.png").exists());
}

TEST_F(MngWriter, WithoutAFileTheStreamHoldsTheWholeAnimation) {
  oMNGManager mng;
  mng.SetSize(kW, kH);
  mng.Begin();
  const std::unique_ptr<oPixMap> frame = MakeFrame(1);
  mng.AddFrame(frame.get());
  mng.Finish();
  EXPECT_EQ(mng.getFilename(), nullptr);
  const std::vector<uint8_t> stream = mng.GetStream();
  const std::vector<Chunk> chunks = Walk(stream);
  ASSERT_GE(chunks.size(), 3u);
  EXPECT_EQ(chunks.front().type, "MHDR");
  EXPECT_EQ(Be32(&chunks.front().data[8]), 1u);  // the default rate
  EXPECT_EQ(chunks.back().type, "MEND");
  size_t total = 0;
  // The callback form hands over pieces, whose sizes must add up to the whole stream.
  mng.GetStream([&](const uint8_t*, size_t n) {
    total += n;
    return true;
  });
  EXPECT_EQ(total, stream.size());
  EXPECT_EQ(RunCommand("ls -A '" + dir_ + "'"), "");
}

}  // namespace
