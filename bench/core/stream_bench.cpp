// Speed of the compact integer form and of appending to a memory stream.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "core/input_streams.h"
#include "core/memory.h"
#include "core/output_streams.h"

namespace {
// Shared by the writing and reading loops: BM_GetInt must take exactly as many integers from the
// stream as were put there.
constexpr int32_t kValues = 1000000;

// A spread of magnitudes, so every form of the compact integer is exercised.
std::vector<int32_t> sampleValues() {
  std::vector<int32_t> v;
  v.reserve(kValues);
  uint32_t x = 12345;
  for (int32_t i = 0; i < kValues; ++i) {
    x = x * 1664525u + 1013904223u;
    // The shift runs from 0 to 30 and keeps the sign, so both signs occur at every size: a shift
    // of 0 leaves the full 32 bits, a shift of 30 only -2 to 1.
    v.push_back(static_cast<int32_t>(x) >> (x % 31));
  }
  return v;
}

void BM_PutInt(benchmark::State& state) {
  std::vector<int32_t> values = sampleValues();
  for (auto _ : state) {
    oOMemoryStream* s = oNewOMemoryStream(0);
    for (int32_t v : values) s->putInt(v);
    char* text;
    int32_t length;
    s->finish(text, length);
    benchmark::DoNotOptimize(text);
    _oDisposeMem(text);
  }
}
BENCHMARK(BM_PutInt)->Unit(benchmark::kMillisecond);

// The values are encoded once, untimed. Each round opens a new stream at the start of the same
// bytes, so the text is released only after the last round.
void BM_GetInt(benchmark::State& state) {
  std::vector<int32_t> values = sampleValues();
  oOMemoryStream* out = oNewOMemoryStream(0);
  for (int32_t v : values) out->putInt(v);
  char* text;
  int32_t length;
  out->finish(text, length);
  for (auto _ : state) {
    oIStream* in = oNewIMemoryStream(text, length);
    int32_t sum = 0;
    // Exclusive or makes the result depend on every value and, unlike a signed sum, cannot
    // overflow.
    for (int32_t i = 0; i < kValues; ++i) sum ^= in->getInt();
    benchmark::DoNotOptimize(sum);
    in->close();
  }
  _oDisposeMem(text);
}
BENCHMARK(BM_GetInt)->Unit(benchmark::kMillisecond);

void BM_AppendTenMegabytes(benchmark::State& state) {
  char piece[100];
  // Every tenth character is a line end, the last one included, so a piece is ten lines of nine
  // letters; 100,000 pieces of 100 bytes make the ten million bytes.
  for (int i = 0; i < 100; ++i) piece[i] = static_cast<char>(i % 10 == 9 ? '\n' : 'a' + i % 26);
  for (auto _ : state) {
    oOMemoryStream* s = oNewOMemoryStream(0);
    for (int32_t i = 0; i < 100000; ++i) s->putText(piece, 100);
    char* text;
    int32_t length;
    s->finish(text, length);
    benchmark::DoNotOptimize(text);
    _oDisposeMem(text);
  }
}
BENCHMARK(BM_AppendTenMegabytes)->Unit(benchmark::kMillisecond);
}  // namespace
