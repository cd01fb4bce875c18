// The starter chooser's columns: sorting 100 to 10,000 entries by name (ignoring the case of
// A-Z), and filling a column from a folder of that many entries (the listing keeps 100).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/starter_notebooks.h"

namespace {

// The names come from a linear congruential sequence with a fixed start, so every run gets the
// same ones. The whole seed is printed in hexadecimal and does not recur within the sequence's
// period of 2^32, so the names are distinct and n of them make n files. The top three bits give a
// leading digit from 0 to 7, and the low bit alternates, so "note" and "Note" take turns.
std::vector<oFilename> names(int32_t n) {
  std::vector<oFilename> out;
  uint32_t seed = 12345;
  for (int32_t i = 0; i < n; ++i) {
    seed = seed * 1103515245u + 12345u;
    char name[64];
    std::snprintf(name, sizeof name, "%d) %s_%08X.vnb", static_cast<int>(seed >> 29),
                  (seed & 1) ? "Note" : "note", seed);
    out.emplace_back("/starters", name);
  }
  return out;
}

void BM_SortStarterEntries(benchmark::State& state) {
  const std::vector<oFilename> unsorted = names(static_cast<int32_t>(state.range(0)));
  for (auto _ : state) {
    // A fresh copy each round, since sorting in place would hand the next round sorted input; the
    // copying is part of the measured time.
    std::vector<oFilename> v = unsorted;
    SortStarterEntries(v);
    benchmark::DoNotOptimize(v.data());
  }
}
BENCHMARK(BM_SortStarterEntries)->RangeMultiplier(10)->Range(100, 10000);

void BM_OpenFolder(benchmark::State& state) {
  namespace fs = std::filesystem;
  char pattern[] = "/tmp/quantora-starters-bench-XXXXXX";
  const fs::path dir = mkdtemp(pattern);
  // The temporary stream closes at the end of each statement, so all files are written before the
  // timed loop starts.
  for (const oFilename& f : names(static_cast<int32_t>(state.range(0))))
    std::ofstream(dir / f.get_CFname()) << "~v300 200\n";
  const oFilename folder(dir.string(), "");
  for (auto _ : state) {
    openfolder(folder, 0);
    benchmark::DoNotOptimize(StarterColumn(0).size());
  }
  ResetStarterChooser();
  fs::remove_all(dir);
}
BENCHMARK(BM_OpenFolder)->RangeMultiplier(10)->Range(100, 10000);

}  // namespace
