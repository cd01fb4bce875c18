// Building the whole integral table through its block builders, as the table loader does once
// on the first integral that needs it: every number 1..1400, each tree disposed of afterwards.
#include <benchmark/benchmark.h>

#include <vector>

#include "expr/predef.h"
#include "expr/tree_ops.h"
#include "expr_text.h"
#include "integrals/rule_builders.h"

namespace {

using Builder = Obj** (*)(int32_t);
const Builder kGimme[15] = {GimmeRule1,  GimmeRule2,  GimmeRule3,  GimmeRule4,  GimmeRule5,
                            GimmeRule6,  GimmeRule7,  GimmeRule8,  GimmeRule9,  GimmeRule10,
                            GimmeRule11, GimmeRule12, GimmeRule13, GimmeRule14, GimmeRule15};

int32_t CountNodes(Obj** h) {
  int32_t n = 0;
  TravObj(h, [](Obj**, void* d) { ++*static_cast<int32_t*>(d); }, [](Obj**, void*) {}, &n);
  return n;
}

void BM_BuildWholeTable(benchmark::State& state) {
  SetObjDebugMoves(false);
  // The end marker refers to the declaration of e that the main theory holds; disposing of a
  // rule statement goes through the statement hooks, which the typesetter fills in the program.
  InstallTestStatementHooks();
  Obj** main = NewTestMainTheory({{"e", kPredefE}});
  MainTheory = main;
  std::vector<Obj**> table(1401);
  int64_t nodes = 0;
  for (auto _ : state) {
    for (int32_t k = 1; k <= 1400; ++k) table[k] = kGimme[(k - 1) / 100](k);
    state.PauseTiming();
    for (int32_t k = 1; k <= 1400; ++k) {
      nodes += CountNodes(table[k]);
      DisposeObj(table[k]);
    }
    state.ResumeTiming();
  }
  state.counters["nodes_per_table"] =
      benchmark::Counter(static_cast<double>(nodes) / static_cast<double>(state.iterations()));
  MainTheory = nullptr;
  DisposeObj(main);
}
BENCHMARK(BM_BuildWholeTable)->Unit(benchmark::kMillisecond);

}  // namespace
