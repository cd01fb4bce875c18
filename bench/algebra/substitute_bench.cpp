// Substitution of a = 3 into a sum of n terms a*x_k (n = 100 to 10,000 matches); union and
// intersection of two lists of n integers (n = 10 to 2,000); the divisor search of factor pairs
// for the largest 32-bit prime. Copies of the inputs are made outside the timing.
#include <benchmark/benchmark.h>

#include <string>

#include "algebra/conclusions.h"
#include "algebra/definitions.h"
#include "algebra/lists.h"
#include "algebra/macro_steps.h"
#include "algebra/substitute.h"
#include "bench_engine.h"
#include "core/errors.h"
#include "expr/theories.h"
#include "expr/tree_ops.h"

namespace {

// One engine is built at the first call and shared by the benchmarks here, so a benchmark that
// adds to its theory has to take the addition out again.
BenchEngine& TheEngine() {
  static BenchEngine engine({{"a"}, {"x"}});
  return engine;
}

void BM_SubstituteIntoSum(benchmark::State& state) {
  BenchEngine& engine = TheEngine();
  const int64_t n = state.range(0);
  Obj** def = NewAssum(engine.Read("a = 3"));
  AppendProp(def, engine.theory);
  // For n = 3 the text is a*x + a*x^2 + a*x^3: one a per term, hence n matches.
  std::string sum = "a*x";
  for (int64_t i = 1; i < n; ++i) sum += " + a*x^" + std::to_string(i + 1);
  ObjHolder target(engine.Read(sum));
  oSubstitution s;
  AddSubstDefinition(s, def);
  for (auto _ : state) {
    state.PauseTiming();
    Obj** copy = DupObj(target.get());
    state.ResumeTiming();
    // The holder releases the result at the end of the iteration, while the clock runs, so that
    // release is part of the time.
    ObjHolder result(SubstituteInPart(s, copy, engine.theory));
    benchmark::DoNotOptimize(result.get());
  }
  SetTheory(nullptr);
  // Removes the last entry of the theory, which is the assumption appended above as long as
  // nothing was added after it.
  DeleteObj(engine.theory, (*engine.theory)->count - 1, (*engine.theory)->count);
}
BENCHMARK(BM_SubstituteIntoSum)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

std::string ListOf(int64_t n, int64_t step) {
  std::string s = "[";
  for (int64_t i = 0; i < n; ++i) s += (i ? ", " : "") + std::to_string(i * step);
  return s + "]";
}

// With n = 10 the lists run 0 to 18 by 2 and 0 to 27 by 3; they share 0, 6, 12 and 18.
void Combine(benchmark::State& state, int32_t kind) {
  BenchEngine& engine = TheEngine();
  const int64_t n = state.range(0);
  ObjHolder a(engine.Read(ListOf(n, 2))), b(engine.Read(ListOf(n, 3)));
  for (auto _ : state) {
    state.PauseTiming();
    Obj** first = DupObj(a.get());
    Obj** second = DupObj(b.get());
    state.ResumeTiming();
    // The inner call starts from no list and takes in the first; its result is then combined with
    // the second, and both calls are timed.
    ObjHolder r(ProcessList(ProcessList(nullptr, first, kind), second, kind));
    benchmark::DoNotOptimize(r.get());
  }
}
void BM_UnionLists(benchmark::State& state) { Combine(state, kListUnion); }
void BM_IntersectLists(benchmark::State& state) { Combine(state, kListIntersect); }
BENCHMARK(BM_UnionLists)->Arg(10)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IntersectLists)->Arg(10)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond);

void BM_FactorPairsOfLargestPrime(benchmark::State& state) {
  TheEngine();
  for (auto _ : state) {
    int32_t pairs = 0;
    // The prime itself counts as the first pair, so the total stays 1 only if the first search
    // finds no further positive divisor.
    for (int32_t d = 2147483647; d > 0; d = NextPairDivisor(2147483647, d)) ++pairs;
    if (pairs != 1) state.SkipWithError("a prime has one pair");
    benchmark::DoNotOptimize(pairs);
  }
}
BENCHMARK(BM_FactorPairsOfLargestPrime)->Unit(benchmark::kMillisecond);

}  // namespace
