// The animated GIF writer: files read back by giflib's own reader and by PIL.
#include "output/gif_encoder.h"

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/errors.h"
#include "core/memory.h"
#include "output/png_codec.h"
#include "picture_support.h"
#include "typeset/color.h"

namespace {

constexpr int32_t kW = 16, kH = 12;

// A frame in layout 876: byte 0 unused, then red, green, blue.
struct Frame {
  std::vector<uint8_t> bytes = std::vector<uint8_t>(4 * kW * kH, 0x77);
  void set(int32_t x, int32_t y, uint8_t r, uint8_t g, uint8_t b) {
    uint8_t* p = &bytes[4 * (y * kW + x)];
    p[1] = r;
    p[2] = g;
    p[3] = b;
  }
  const uint8_t* at(int32_t x, int32_t y) const { return &bytes[4 * (y * kW + x) + 1]; }
};

// Colours in distinct 15-bit cells, each used by whole columns, so the quantiser keeps them
// exactly.
Frame Stripes(int32_t shift) {
  Frame f;
  for (int32_t y = 0; y < kH; ++y)
    for (int32_t x = 0; x < kW; ++x)
      f.set(x, y, static_cast<uint8_t>(((x + shift) % kW) * 16), static_cast<uint8_t>(y < kH / 2 ? 40 : 200),
            static_cast<uint8_t>(255 - x * 8));
  return f;
}

struct GifFile {
  GifFileType* gif = nullptr;
  explicit GifFile(const std::string& path) {
    int error = 0;
    gif = DGifOpenFileName(path.c_str(), &error);
    if (gif && DGifSlurp(gif) == GIF_ERROR) {
      DGifCloseFile(gif, &error);
      gif = nullptr;
    }
  }
  ~GifFile() {
    int error = 0;
    if (gif) DGifCloseFile(gif, &error);
  }
  // The delay of frame i in hundredths, -1 without a graphic control block.
  int32_t delay(int32_t i) const {
    GraphicsControlBlock gcb;
    if (DGifSavedExtensionToGCB(gif, i, &gcb) == GIF_ERROR) return -1;
    return gcb.DelayTime;
  }
};

class GifEncoder : public ::testing::Test {
 protected:
  void SetUp() override {
    mInitMemory();
    dir_ = ScratchFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
    path_ = dir_ + "/a.gif";
    name_ = oFilename(dir_, "a.gif");
  }
  void Start(oGifEncoder& gif, float fps) {
    gif.SetFilename(&name_);
    gif.SetSize(kW, kH);
    gif.SetFramerate(fps);
    gif.Begin();
  }
  void Add(oGifEncoder& gif, const Frame& f) {
    gif.AddImage(f.bytes.data(), 4 * kW, kConfPlatform32, nullptr, "");
  }
  std::string dir_, path_;
  oFilename name_;
};

TEST_F(GifEncoder, FiveFramesAtThirtyFramesASecond) {
  std::vector<Frame> frames;
  {
    oGifEncoder gif;
    Start(gif, 30);
    for (int32_t i = 0; i < 5; ++i) {
      frames.push_back(Stripes(i));
      Add(gif, frames.back());
    }
    gif.Finish();
  }
  const std::vector<uint8_t> bytes = ReadFileBytes(path_);
  ASSERT_GT(bytes.size(), 800u);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 6), "GIF89a");
  // After the screen descriptor and the 256-entry global map: the looping block.
  const uint8_t loop[] = {0x21, 0xFF, 0x0B, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0',
                          0x03, 0x01, 0xFF, 0xFF, 0x00};
  EXPECT_EQ(bytes[10], 0xF7);
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 13 + 768, bytes.begin() + 13 + 768 + 19),
            std::vector<uint8_t>(loop, loop + 19));

  const std::vector<DecodedFrame> decoded = DecodeWithPil(path_);
  ASSERT_EQ(decoded.size(), 5u);
  const int32_t durations[] = {30, 30, 30, 30, 40};
  for (int32_t i = 0; i < 5; ++i) {
    EXPECT_EQ(decoded[i].duration, durations[i]) << i;
    for (int32_t y = 0; y < kH; ++y)
      for (int32_t x = 0; x < kW; ++x)
        for (int32_t k = 0; k < 3; ++k)
          ASSERT_EQ(decoded[i].pixels[3 * (y * kW + x) + k], frames[i].at(x, y)[k]) << i << " " << x << "," << y;
  }
  // giflib's reader agrees: five images, each with a 256-entry local map whose entries past
  // the frame's 16 x 2 colours are black, delays 3, 3, 3, 3, 4.
  GifFile read(path_);
  ASSERT_NE(read.gif, nullptr);
  ASSERT_EQ(read.gif->ImageCount, 5);
  for (int32_t i = 0; i < 5; ++i) {
    EXPECT_EQ(read.delay(i), durations[i] / 10);
    const ColorMapObject* map = read.gif->SavedImages[i].ImageDesc.ColorMap;
    ASSERT_NE(map, nullptr);
    ASSERT_EQ(map->ColorCount, 256);
    for (int32_t k = 32; k < 256; ++k)
      EXPECT_TRUE(map->Colors[k].Red == 0 && map->Colors[k].Green == 0 && map->Colors[k].Blue == 0) << k;
  }
}

TEST_F(GifEncoder, PausesLoopsAndRowOrder) {
  Frame f = Stripes(0);
  {
    oGifEncoder gif;
    gif.SetLoopCount(1);
    gif.SetTopDown(0);
    Start(gif, 0);
    gif.AddPause(25);
    Add(gif, f);
    gif.AddPause(24);
    Add(gif, f);
    Add(gif, f);
    gif.Finish();
  }
  const std::vector<uint8_t> bytes = ReadFileBytes(path_);
  // No looping block with a loop count of 1: the first frame's graphic control follows the map.
  ASSERT_GT(bytes.size(), 790u);
  EXPECT_EQ(bytes[13 + 768], 0x21);
  EXPECT_EQ(bytes[13 + 768 + 1], 0xF9);
  GifFile read(path_);
  ASSERT_NE(read.gif, nullptr);
  ASSERT_EQ(read.gif->ImageCount, 3);
  EXPECT_EQ(read.delay(0), 3);
  EXPECT_EQ(read.delay(1), 2);
  EXPECT_EQ(read.delay(2), -1);  // frame rate 0: no delay after a pause
  const std::vector<DecodedFrame> decoded = DecodeWithPil(path_);
  ASSERT_EQ(decoded.size(), 3u);
  // Rows from the bottom: the picture reads upside down.
  for (int32_t y = 0; y < kH; ++y)
    for (int32_t x = 0; x < kW; ++x)
      for (int32_t k = 0; k < 3; ++k)
        ASSERT_EQ(decoded[0].pixels[3 * (y * kW + x) + k], f.at(x, kH - 1 - y)[k]);
}

TEST_F(GifEncoder, ACustomMapTakesEachPixelToItsNearestEntry) {
  std::vector<uint8_t> map(4 * 3, 0);
  const uint8_t entries[] = {0, 0, 0, 255, 255, 255, 255, 0, 0, 0, 0, 255};
  std::copy(entries, entries + 12, map.begin());
  const Frame f = Stripes(3);
  {
    oGifEncoder gif;
    gif.SetTargetColorCount(4);
    gif.SetCustomColorMap(map.data(), 12);
    Start(gif, 10);
    Add(gif, f);
    gif.Finish();
  }
  const std::vector<DecodedFrame> decoded = DecodeWithPil(path_);
  ASSERT_EQ(decoded.size(), 1u);
  for (int32_t y = 0; y < kH; ++y)
    for (int32_t x = 0; x < kW; ++x) {
      int32_t best = 0, bestD = 1 << 30;
      for (int32_t k = 0; k < 4; ++k) {
        int32_t d = 0;
        for (int32_t c = 0; c < 3; ++c) d += (entries[3 * k + c] - f.at(x, y)[c]) * (entries[3 * k + c] - f.at(x, y)[c]);
        if (d < bestD) {
          bestD = d;
          best = k;
        }
      }
      for (int32_t c = 0; c < 3; ++c) ASSERT_EQ(decoded[0].pixels[3 * (y * kW + x) + c], entries[3 * best + c]) << x << "," << y;
    }
}

TEST_F(GifEncoder, FailuresRaise13155AndLeaveNoFile) {
  oGifEncoder gif;
  const oFilename nowhere(dir_ + "/missing-folder", "a.gif");
  gif.SetFilename(&nowhere);
  gif.SetSize(kW, kH);
  oErrorAuxString(nullptr);
  EXPECT_EQ(oCatchError([&] { gif.Begin(); }), kErrPicture);
  EXPECT_STRNE(oErrorAuxText, "");
  EXPECT_FALSE(nowhere.exists());
  // A colour count giflib cannot take.
  oGifEncoder odd;
  odd.SetTargetColorCount(100);
  Start(odd, 10);
  const Frame f = Stripes(0);
  EXPECT_EQ(oCatchError([&] { Add(odd, f); }), kErrPicture);
}

}  // namespace
