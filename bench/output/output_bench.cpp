// Pictures out: a 50-frame 400 x 300 animated GIF, quantiser included, and PNG encoding and
// decoding of a 2000 x 2000 picture.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/memory.h"
#include "output/gif_encoder.h"
#include "output/png_codec.h"
#include "typeset/color.h"

namespace {

// A plot-like frame in layout 876: a smooth background with a moving curve.
std::vector<uint8_t> Frame(int32_t w, int32_t h, int32_t k) {
  // Zero-filled, so byte 0 of each pixel, which the loop never writes, stays 0.
  std::vector<uint8_t> p(4 * static_cast<size_t>(w) * h);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      uint8_t* q = &p[4 * (static_cast<size_t>(y) * w + x)];
      // For h = 300 the curve swings between rows 50 and 250; each frame moves it 8 pixels to the
      // left.
      const double curve = h / 2 + h / 3 * std::sin((x + 8 * k) * 0.03);
      const bool ink = std::fabs(y - curve) < 2;
      // At x = 399, w = 400 the integer division gives 54, so the value tops out at 254 and fits a
      // byte; the next line is bounded the same way.
      q[1] = ink ? 20 : static_cast<uint8_t>(200 + x * 55 / w);
      q[2] = ink ? 60 : static_cast<uint8_t>(220 + y * 35 / h);
      q[3] = ink ? 200 : 255;
    }
  return p;
}

void GifAnimation(benchmark::State& state) {
  mInitMemory();
  std::vector<std::vector<uint8_t>> frames;
  // The frames are drawn ahead of the loop, so the time holds only the encoder's work.
  for (int32_t k = 0; k < 50; ++k) frames.push_back(Frame(400, 300, k));
  // The process id keeps two runs at the same time from writing one file.
  const oFilename name("/tmp", "quantora-bench-" + std::to_string(getpid()) + ".gif");
  for (auto _ : state) {
    // Each pass takes a new encoder through the whole sequence, from file name to Finish, under
    // the same file name.
    oGifEncoder gif;
    gif.SetFilename(&name);
    gif.SetSize(400, 300);
    gif.SetFramerate(30);
    gif.Begin();
    for (const auto& f : frames) gif.AddImage(f.data(), 4 * 400, kConfPlatform32, nullptr, "");
    gif.Finish();
  }
  unlink(name.fullPath().c_str());
}
BENCHMARK(GifAnimation)->Unit(benchmark::kMillisecond);

void PngEncode(benchmark::State& state) {
  mInitMemory();
  const std::vector<uint8_t> pixels = Frame(2000, 2000, 0);
  for (auto _ : state) {
    uint8_t* out = nullptr;
    uint32_t length = 0;
    // 8000 is the row length in bytes, 2000 pixels of 4 bytes. The encoder hands back a buffer
    // that is released in every pass, inside the timing.
    opngEncode(&out, &length, pixels.data(), 2000, 2000, 8000, "", 0);
    _oDisposeMem(out);
  }
}
BENCHMARK(PngEncode)->Unit(benchmark::kMillisecond);

void PngDecode(benchmark::State& state) {
  mInitMemory();
  const std::vector<uint8_t> pixels = Frame(2000, 2000, 0);
  uint8_t* png = nullptr;
  uint32_t length = 0;
  // Encoded once, untimed; the loop decodes this one PNG again and again into the same buffer.
  opngEncode(&png, &length, pixels.data(), 2000, 2000, 8000, "", 0);
  std::vector<uint8_t> back(pixels.size());
  for (auto _ : state) opngDecodeOLD(back.data(), 2000, 2000, 8000, png, static_cast<int32_t>(length));
  _oDisposeMem(png);
}
BENCHMARK(PngDecode)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
