// Calculating sums over ranges, a recursive user-defined function and the minimum of a long list,
// on the engine as the program starts it.
#include <benchmark/benchmark.h>

#include <string>

#include "algebra/conclusions.h"
#include "algebra/definitions.h"
#include "bench_engine.h"
#include "expr/leaves.h"
#include "numeric/calculate.h"

namespace {

// The sum over k from 1 to n of k^2.
void BM_SumOfSquares(benchmark::State& state) {
  BenchEngine engine({{"k"}});
  ObjHolder sum(engine.Read("@s[k, 1, " + std::to_string(state.range(0)) + "]*k^2"));
  for (auto _ : state) benchmark::DoNotOptimize(CalcToReal(sum.get()));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_SumOfSquares)->Arg(1000)->Arg(10000)->Arg(100000)->Complexity();

// f(100) of a function that calls itself 100 deep.
void BM_RecursiveFunction(benchmark::State& state) {
  BenchEngine engine({{"f", 0, 5}});
  ObjHolder definition(engine.Read("f(`n) = @{[[0, `n < 1; 1 + f(`n - 1), `n >= 1]]"));
  Obj** statement = NewAssum(definition.release());
  InsertObj(engine.theory, (*engine.theory)->count, statement);
  Compile(engine.theory);
  MakeDefinition(statement, 1, 1);
  ObjHolder call(engine.Read("f(100)"));
  for (auto _ : state) benchmark::DoNotOptimize(CalcToReal(call.get()));
}
BENCHMARK(BM_RecursiveFunction);

// The minimum of a list of 4,096 elements.
void BM_MinimumOfList(benchmark::State& state) {
  BenchEngine engine({});
  std::string list = "min([";
  for (int32_t i = 0; i < 4096; ++i) list += (i ? ", " : "") + std::to_string((i * 7919) % 4096);
  list += "])";
  ObjHolder call(engine.Read(list));
  for (auto _ : state) benchmark::DoNotOptimize(CalcToReal(call.get()));
}
BENCHMARK(BM_MinimumOfList);

}  // namespace
